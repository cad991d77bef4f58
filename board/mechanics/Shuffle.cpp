#include "board/mechanics/Shuffle.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "board/mechanics/BoardEvents.h"
#include "board/mechanics/CandyManage.h"
#include "board/mechanics/MoveFinder.h"
#include "board/mechanics/RemoveManage.h"
#include "board/model/BoardServices.h"
#include "board/model/CandyGameManage.h"
#include "board/model/DataManage.h"
#include "board/model/TopManage.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "engine/Tween.h"

namespace {

GameManage* Board() { return GameManage::Instance(); }

bool Plain(const Candy* p) {
    return p && p->candyType >= 0 && p->candyType <= 5 && p->nowSkillType == SkillType::None;
}

bool SameColour(Candy* p, int type) {
    return p && (p->candyType == type || p->iBaseType() == type) && p->GetIsNone() &&
           TopManage::CheckObjMatch(p->row, p->col);
}

// The piece on (row, col) would stand in a line of three or a 2 by 2 square
// if it had colour `type` (every member counts, not only the middle one).
bool WouldStandReady(int row, int col, int type) {
    auto* b = Board();
    if (!b) return false;
    auto same = [&](int r, int c) { return SameColour(b->GetCandy(r, c), type); };
    auto run = [&](int dr, int dc) {
        int n = 0;
        for (int i = 1; i <= 2 && same(row + dr * i, col + dc * i); ++i) ++n;
        return n;
    };
    if (run(0, -1) + run(0, 1) >= 2 || run(-1, 0) + run(1, 0) >= 2) return true;
    for (int dr : {-1, 1})
        for (int dc : {-1, 1})
            if (same(row + dr, col) && same(row, col + dc) && same(row + dr, col + dc)) return true;
    return false;
}

struct Colour {
    std::string key;
    int type = 0;
};

// The colours the plain pieces of the deal carry, in order of first sight.
std::vector<Colour> Palette(const CandyList& pieces) {
    std::vector<Colour> out;
    for (const auto& ref : pieces)
        if (Candy* p = ref.Get(); Plain(p))
            if (std::none_of(out.begin(), out.end(), [&](const Colour& c) { return c.type == p->candyType; }))
                out.push_back({p->key, p->candyType});
    return out;
}

void Recolour(Candy* p, const Colour& c) {
    if (p->candyType != c.type) p->ChangeTo(c.key);
}

// Recolours every plain piece of `pieces` but the protected ones that stands
// ready, to the first colour of the palette (from a drawn start) that leaves
// it standing alone; true when none stands ready afterwards.
bool ClearReadyLines(const CandyList& pieces, const std::vector<Candy*>& keep, const std::vector<Colour>& palette) {
    bool clean = true;
    const int n = static_cast<int>(palette.size());
    for (const auto& ref : pieces) {
        Candy* p = ref.Get();
        if (!Plain(p) || std::find(keep.begin(), keep.end(), p) != keep.end()) continue;
        if (!WouldStandReady(p->row, p->col, p->candyType)) continue;
        const int start = engine::Random::Range(0, n);
        bool placed = false;
        for (int i = 0; i < n && !placed; ++i) {
            const Colour& c = palette[static_cast<std::size_t>((start + i) % n)];
            if (WouldStandReady(p->row, p->col, c.type)) continue;
            Recolour(p, c);
            placed = true;
        }
        clean = clean && placed;
    }
    for (Candy* p : keep)
        if (p && WouldStandReady(p->row, p->col, p->candyType)) clean = false;
    return clean;
}

// The glide: every dealt piece moves from where it is drawn to its new cell,
// above the board's mask on the way.
void Glide(const CandyList& pieces, bool allowmatch3) {
    for (const auto& ref : pieces) {
        Candy* p = ref.Get();
        if (!p) continue;
        if (auto* s = p->candySprite.Get()) s->SetSortingOrder(20);
        if (auto* s = p->candySkillSprite.Get()) s->SetSortingOrder(21);
        auto tween = engine::Tweens::LocalMove(p->transform(), GameManage::GetPositionByRowCol(p->row, p->col), 1.0f);
        if (allowmatch3) tween.SetEase(engine::Ease::OutBack).SetDelay(1.5f);
        engine::Ref<Candy> back(p);
        tween.OnComplete([back] {
            Candy* c = back.Get();
            if (!c) return;
            if (auto* s = c->candySprite.Get()) s->SetSortingOrder(6);
            if (auto* s = c->candySkillSprite.Get()) s->SetSortingOrder(7);
        });
    }
}

// The windmill's whirl: the pieces spiral into the board's centre, the
// farthest starting last, and rest there until their glide begins.
engine::Routine CanyRoundMove(CandyGameManage& /*board*/, float time, CandyList moveCandy) {
    const float W = static_cast<float>(DataManage::GribWidth), H = static_cast<float>(DataManage::GribHeight);
    const engine::Vec3 target{((W - 1) * 0.5f + 0.5f) * 0.76f - W * 0.5f * 0.76f, ((H - 1) * 0.5f + 1) * 0.76f, 0};
    std::vector<float> len, delay;
    for (const auto& ref : moveCandy) {
        Candy* p = ref.Get();
        const float l = p ? (p->transform()->localPosition() - target).Length() : 0;
        len.push_back(l);
        delay.push_back(std::min(0.05f * l * l, time - 0.4f));
    }
    float runtime = 0;
    bool first = true;
    co_await engine::NextFrame{};
    for (;;) {
        if (!first) runtime += engine::Time::deltaTime();
        first = false;
        if (runtime > time) co_return;
        for (std::size_t i = 0; i < moveCandy.size(); ++i) {
            Candy* p = moveCandy[i].Get();
            if (!p || delay[i] >= runtime) continue;
            auto* t = p->transform();
            const engine::Vec3 at = t->localPosition();
            const float dx = at.x - target.x, dy = at.y - target.y;
            const float a = 2.0f * 3.14159265f / 180.0f;
            float rx = dx * std::cos(a) - dy * std::sin(a), ry = dx * std::sin(a) + dy * std::cos(a);
            const float l = std::sqrt(rx * rx + ry * ry);
            if (l <= 1e-5f) rx = ry = 0;
            else rx /= l, ry /= l;
            const float k = (runtime - delay[i]) / (time - delay[i]);
            const float r = (1 - k * k) * len[i];
            t->SetLocalPosition({target.x + r * rx, target.y + r * ry, at.z});
        }
        co_await engine::NextFrame{};
    }
}

}  // namespace

// The pieces a deal takes: every movable, idle piece of kind 0 to 5 that
// stands in its own cell, in scan order, with those cells. A piece a landing
// plane took (or one pooled and handed out again) is not on its cell any more
// and is never dealt.
void Shuffle::Collect(CandyList& pieces, std::vector<CellPos>& cells) {
    pieces.clear();
    cells.clear();
    auto* grid = Board();
    if (!grid) return;
    for (int r = 0; r < grid->CandyObjArray.height(); ++r)
        for (int c = 0; c < grid->CandyObjArray.width(); ++c)
            if (Candy* p = grid->GetCandy(r, c); p && p->row == r && p->col == c && p->candyType >= 0 &&
                                                  p->candyType <= 5 && p->GetIsNone() && p->IsCanMove() &&
                                                  p->gameObject()->activeInHierarchy()) {
                pieces.emplace_back(p);
                cells.push_back({r, c});
            }
}

// The shuffle routine, on the level's board so that it ends with the level.
struct ShuffleRun {
    static engine::Routine GameStalemate(CandyGameManage& board, bool allowmatch3) {
        auto& self = Shuffle::Instance();
        CandyList moveCandy;
        std::vector<CellPos> movePos;
        int deals = 0;
        bool built = false;
        for (;;) {
            // A plane that lands mid-deal would take a piece the deal is
            // placing: deals wait until none flies.
            while (!board.CheckAirPlaneNoFly()) co_await engine::NextFrame{};
            Shuffle::Collect(moveCandy, movePos);
            if (moveCandy.empty()) break;
            Shuffle::Deal(moveCandy, movePos);
            if (!allowmatch3) Shuffle::RepairLines(moveCandy);
            ++deals;
            BoardEvents::OnShuffle().Invoke();
            co_await engine::WaitForSeconds{0.02f};
            if (!board.CheckAirPlaneNoFly()) continue;
            Shuffle::Collect(moveCandy, movePos);
            if (Shuffle::Passes(moveCandy, allowmatch3)) break;
            if (deals >= Shuffle::kMaxDeals) {
                built = Shuffle::BuildMove(moveCandy);
                if (built) {
                    engine::Log::Warning("Shuffle: no deal of the board's own pieces gave a move; pieces were recoloured");
                } else {
                    // Nothing can make a move here; the next checks let the board be.
                    self.stuck_ = true;
                    engine::Log::Warning("Shuffle: no deal and no recolouring gives this board a move");
                }
                break;
            }
        }
        self.lastDeals_ = deals;
        self.lastBuilt_ = built;
        Glide(moveCandy, allowmatch3);
        if (allowmatch3) board.StartRoutine(CanyRoundMove(board, 1.2f, moveCandy));
        co_await engine::WaitForSeconds{allowmatch3 ? 2.8f : 2.0f};
        board.isGameStalemate = false;
    }
};

void Shuffle::CheckStalemate() {
    auto* board = CandyGameManage::InstanceManage();
    if (!board) return;
    const float now = engine::Time::time();
    if (now - board->stalemateTime < 1.0f) return;
    board->stalemateTime = now;
    if (stuck_) return;
    // A plane still in flight will take a piece when it lands, and a queued
    // removal may still launch one: the board is judged once both are done.
    if (!board->CheckAirPlaneNoFly() || !board->vecWaitRemoveQueneInfos.empty()) return;
    if (!MoveFinder::Instance().ChekRemoveCandy()) StartShuffle(false);
}

void Shuffle::ResetCandys() {
    stuck_ = false;
    StartShuffle(true);
}

void Shuffle::StartShuffle(bool allowmatch3) {
    auto* board = CandyGameManage::InstanceManage();
    if (!board || board->isGameStalemate) return;
    BoardServices::Audio().PlaySFX2D(data::AudioKey::candy_shuffling);
    board->isGameStalemate = true;
    board->StartRoutine(ShuffleRun::GameStalemate(*board, allowmatch3));
}

bool Shuffle::IsMatch3(Candy* candy) {
    if (!candy) return false;
    if (candy->GetLeftCandy(true, true) && candy->GetRightCandy(true, true)) return true;
    if (candy->GetUpCandy(true, true) && candy->GetDownCandy(true, true)) return true;
    return RemoveManage::Instance().CheckF(candy);
}

void Shuffle::ResetForLevel() {
    lastDeals_ = 0;
    lastBuilt_ = false;
    stuck_ = false;
}

void Shuffle::Deal(CandyList& pieces, const std::vector<CellPos>& cells) {
    CandyList left = std::move(pieces);
    pieces.clear();
    for (const CellPos& cell : cells) {
        if (left.empty()) break;
        const int i = engine::Random::Range(0, static_cast<int>(left.size()));
        Candy* p = left[static_cast<std::size_t>(i)].Get();
        left.erase(left.begin() + i);
        if (p) p->ChangeRowAndCol(cell.row, cell.col);
        pieces.emplace_back(p);
    }
}

void Shuffle::RepairLines(const CandyList& pieces) {
    auto* b = Board();
    if (!b) return;
    auto ready = [](Candy* p) { return p && WouldStandReady(p->row, p->col, p->candyType); };
    const int n = static_cast<int>(pieces.size());
    if (n < 2) return;
    // Each exchange leaves both pieces standing alone, so it takes at least
    // one piece out of a line and adds none: the passes end.
    for (bool changed = true; changed;) {
        changed = false;
        for (const auto& ref : pieces) {
            Candy* p = ref.Get();
            if (!ready(p)) continue;
            const int start = engine::Random::Range(0, n);
            for (int i = 0; i < n; ++i) {
                Candy* q = pieces[static_cast<std::size_t>((start + i) % n)].Get();
                if (!q || q == p || q->candyType == p->candyType) continue;
                CandyManage::Instance().SwapCandyPosition(p, q);
                if (!ready(p) && !ready(q)) {
                    changed = true;
                    break;
                }
                CandyManage::Instance().SwapCandyPosition(p, q);
            }
        }
    }
}

bool Shuffle::Passes(const CandyList& pieces, bool allowmatch3) {
    auto& finder = MoveFinder::Instance();
    finder.ChekRemoveCandy();
    if (finder.RealMoves().empty()) return false;
    if (allowmatch3) return true;
    return std::none_of(pieces.begin(), pieces.end(), [](const engine::Ref<Candy>& p) { return IsMatch3(p.Get()); });
}

bool Shuffle::BuildMove(const CandyList& pieces) {
    auto* b = Board();
    if (!b) return false;
    const auto palette = Palette(pieces);
    if (palette.empty()) return false;
    auto dealt = [&](Candy* p) {
        return p && std::any_of(pieces.begin(), pieces.end(), [p](const engine::Ref<Candy>& r) { return r.Get() == p; });
    };
    auto swappable = [](Candy* p) { return p && p->GetIsNone() && p->IsCanMove() && p->IsCanChange(); };
    // A line move: the anchor and its partner stand side by side, the swapped
    // piece beyond the partner gives way to the incoming one beside it.
    struct Line {
        int dr, dc;  // along the line
    };
    // First without any ready match; if the board leaves no room for that, a
    // move with matches standing is still better than a dead board.
    for (bool strict : {true, false}) {
        for (const auto& ref : pieces) {
            Candy* a = ref.Get();
            if (!Plain(a)) continue;
            for (Line l : {Line{0, 1}, Line{0, -1}, Line{1, 0}, Line{-1, 0}}) {
                Candy* o = b->GetCandy(a->row + l.dr, a->col + l.dc);
                Candy* s = b->GetCandy(a->row + 2 * l.dr, a->col + 2 * l.dc);
                if (!Plain(o) || !dealt(o) || !swappable(s) || !TopManage::CheckObjMatch(s->row, s->col)) continue;
                // The incoming piece stands beside the swapped one, off the line.
                for (int side : {1, -1}) {
                    Candy* in = b->GetCandy(s->row + side * l.dc, s->col + side * l.dr);
                    if (!Plain(in) || !dealt(in) || !swappable(in)) continue;
                    const Colour k{a->key, a->candyType};
                    if (s->candyType == k.type || s->iBaseType() == k.type) {
                        if (!Plain(s) || !dealt(s) || palette.size() < 2) continue;
                        for (const Colour& c : palette)
                            if (c.type != k.type) {
                                Recolour(s, c);
                                break;
                            }
                    }
                    Recolour(o, k);
                    Recolour(in, k);
                    const bool clean = ClearReadyLines(pieces, {a, o, s, in}, palette);
                    if (strict && !clean) continue;
                    auto& finder = MoveFinder::Instance();
                    finder.ChekRemoveCandy();
                    if (finder.RealMoves().empty()) continue;
                    if (strict && !Passes(pieces, false)) continue;
                    return true;
                }
            }
        }
    }
    return false;
}
