#include "board/mechanics/RemoveManage.h"

#include <algorithm>
#include <exception>

#include "board/mechanics/BoardEvents.h"
#include "board/mechanics/BoardLook.h"
#include "board/mechanics/CandyChange.h"
#include "board/model/BoardServices.h"
#include "board/model/CandyObjClock.h"
#include "board/model/DataManage.h"
#include "board/model/GameManage.h"
#include "board/model/Top.h"
#include "engine/Log.h"
#include "engine/Runtime.h"

namespace {

GameManage* Board() { return GameManage::Instance(); }

struct SeqCounter {
    explicit SeqCounter(engine::Runtime&) {}
    int value = 0;
};
int& Seq() { return engine::Runtime::Get().Service<SeqCounter>().value; }

bool Contains(const CandyList& list, const Candy* p) {
    return std::any_of(list.begin(), list.end(), [p](const engine::Ref<Candy>& r) { return r.Get() == p; });
}

void AddMissing(CandyList& list, const CandyList& more) {
    for (const auto& r : more)
        if (Candy* p = r.Get(); p && !Contains(list, p)) list.push_back(r);
}

bool IsClock(const Candy* p) { return p->iBaseType() != -1; }

// Every piece of the board, rows from the bottom and columns from the left,
// read from the grid as it stands when asked, until f says false.
template <class F>
void EachCellWhile(F&& f) {
    auto* board = Board();
    if (!board) return;
    bool going = true;
    const int h = DataManage::GribHeight, w = DataManage::GribWidth;
    const auto& grid = board->CandyObjArray;
    if (grid.height() == h && grid.width() == w) {
        // A grid of the board's size holds its cells in this order: walked
        // by index, without the two bounds checks of every GetCandy.
        const std::size_t n = h > 0 && w > 0 ? static_cast<std::size_t>(h * w) : 0;
        for (std::size_t i = 0; i < n && going; ++i)
            if (Candy* p = grid.At(i)) going = f(p);
        return;
    }
    for (int r = 0; r < h && going; ++r)
        for (int c = 0; c < w && going; ++c)
            if (Candy* p = board->GetCandy(r, c)) going = f(p);
}

// Every piece, as EachCellWhile, to the end.
template <class F>
void EachCell(F&& f) {
    EachCellWhile([&](Candy* p) {
        f(p);
        return true;
    });
}

// A pass that built no shape changed nothing but its own scratch, so while
// the board reads the same (BoardLook holds all the match pass reads of a
// cell) the next pass would build none either: a settled board nothing
// touched is not scanned again. A swap, booster, skill, fall or shuffle
// changes some cell.
struct QuietBoard {
    explicit QuietBoard(engine::Runtime&) {}
    BoardLook look;  // the board the last pass found nothing on
    BoardLook now;   // this frame's board, kept to save its allocation
    bool valid = false;
    unsigned shapes = 0;  // shapes built so far
};
QuietBoard& Quiet() { return engine::Runtime::Get().Service<QuietBoard>(); }

// The shape checks build a shape only where some idle piece of the group they
// walk stands in a line of three or completes a 2 by 2 square, and every piece
// of such a group is idle. A board with no idle piece like that gets no shape
// from a pass, and a pass without a shape changes nothing but scratch, so the
// pass is left out there: a cascade's board, new every frame while pieces
// land, is mostly such a board, and asking each piece about its own runs costs
// a fraction of walking every group.
// The length of GetRow(p, true) and GetCol(p, true), from the same walks,
// without making the lists.
std::size_t RowLength(Candy* p) {
    const auto left = p->GetLeft(false).size();
    const auto right = p->GetRight(false).size();
    return left == 0 && right == 0 ? 0 : left + right + 1;
}
std::size_t ColLength(Candy* p) {
    const auto up = p->GetUp(false).size();
    const auto down = p->GetDown(false).size();
    return up == 0 && down == 0 ? 0 : up + down + 1;
}

bool ShapeCanForm(RemoveManage& rm) {
    auto* board = Board();
    if (!board) return false;
    for (int r = 0; r < DataManage::GribHeight; ++r)
        for (int c = 0; c < DataManage::GribWidth; ++c) {
            Candy* p = board->GetCandy(r, c);
            if (!p || !p->GetIsNone()) continue;
            const auto rows = RowLength(p);
            const auto cols = ColLength(p);
            if (rows > 2 || cols > 2 || (rows > 0 && cols > 0 && rm.CheckF(p))) return true;
        }
    return false;
}


}  // namespace

void RemoveManage::ResetSeq() { Seq() = 0; }
int RemoveManage::GetRemoveSeq() { return ++Seq(); }
int RemoveManage::removeSeq() { return Seq(); }

void RemoveManage::CheckObj(Candy* mCanady, bool automatic) { CheckCreateSkillAndRemove(mCanady, automatic); }

CandyList& RemoveManage::GetCandyRound(Candy* candy) {
    candylist1.clear();
    if (!candy) return candylist1;
    for (Candy* n : {candy->GetUpCandy(true, true), candy->GetDownCandy(true, true), candy->GetLeftCandy(true, true),
                     candy->GetRightCandy(true, true)})
        if (n) candylist1.emplace_back(n);
    return candylist1;
}

// ---- the shape checks ------------------------------------------------------------

void RemoveManage::CheckCreateSkillAndRemove(Candy* candy, bool automatic) {
    if (!candy || !candy->GetIsNone()) return;
    candyList.clear();
    candyList.emplace_back(candy);
    if (automatic && (candy->candyType < 6 || IsClock(candy))) {
        // The whole same-kind group around the piece, breadth first.
        for (std::size_t i = 0; i < candyList.size(); ++i) {
            Candy* m = candyList[i].Get();
            if (!m) continue;
            AddMissing(candyList, CandyList(GetCandyRound(m)));
            AddMissing(candyList, m->GetCol(nullptr, true));
            AddMissing(candyList, m->GetRow(nullptr, true));
        }
    }
    checkSkill = SkillType::None;
    checkTempList.clear();
    if (automatic && candyList.size() < 3) return;

    const CandyList group = candyList;
    for (const auto& ref : group) {
        Candy* member = ref.Get();
        if (!member) continue;
        rowList = member->GetRow(member, true);
        colList = member->GetCol(member, true);
        const auto rows = rowList.size(), cols = colList.size();
        auto host = [&](Candy* autoHost) { return automatic ? autoHost : member; };
        if (rows > 4 && checkSkill <= SkillType::SkillT)
            Shape(rowList, SkillType::SkillC, host(rowList[(rows - 1) / 2].Get()), 0, 3);
        if (cols > 4 && checkSkill <= SkillType::SkillT)
            Shape(colList, SkillType::SkillC, host(colList[(cols - 1) / 2].Get()), 1, 3);
        if (rows > 2 && cols > 2 && checkSkill <= SkillType::SkillV) {
            CandyList pieces = rowList;
            AddMissing(pieces, colList);
            Shape(pieces, SkillType::SkillT, member, -1, 2);
        }
        if (rows > 3 && checkSkill <= SkillType::SkillH) Shape(rowList, SkillType::SkillV, host(rowList.front().Get()), -1, 1);
        if (cols > 3 && checkSkill <= SkillType::SkillF) Shape(colList, SkillType::SkillH, host(colList.back().Get()), -1, 1);
        if (rows > 0 && cols > 0 && checkSkill == SkillType::None && CheckF(member)) {
            CandyList pieces = SquarePieces();
            Shape(pieces, SkillType::SkillF, host(GetSkillFCandy(pieces, candy)), -1, 0);
        }
        if (rows > 2 && checkSkill == SkillType::None)
            Shape(rowList, SkillType::None, host(GetLatestMoveCandy(candyList, member)), -1, -1);
        if (cols > 2 && checkSkill == SkillType::None)
            Shape(colList, SkillType::None, host(GetLatestMoveCandy(candyList, member)), -1, -1);
    }
    Mark();
}

void RemoveManage::Shape(CandyList pieces, SkillType skill, Candy* host, int hv, int collectIndex) {
    ++Quiet().shapes;
    host = GetSkillCandy(host);
    if (!host) return;
    if (skill != SkillType::None) pieces = ClearCheckTmpList(pieces, host, skill, hv);
    checkTempList = std::move(pieces);
    checkSkill = skill;
    tempCandy = engine::Ref<Candy>(host);
    if (skill != SkillType::None)
        BoardServices::Scene().addRoundCollect(collectIndex, skill == SkillType::SkillC ? -1 : host->candyType, skill,
                                               host->row, host->col);
}

CandyList RemoveManage::SquarePieces() {
    CandyList out;
    const bool byRow = colList.size() < rowList.size();
    out = byRow ? rowList : colList;
    const CandyList cross = byRow ? colList : rowList;
    for (const auto& ref : cross) {
        Candy* p = ref.Get();
        if (!p) continue;
        // Runs taken without the neighbour test, so a lone piece brings itself.
        const CandyList first = byRow ? p->GetRow(p, false) : p->GetCol(p, false);
        const CandyList second = byRow ? p->GetCol(p, false) : p->GetRow(p, false);
        AddMissing(out, first);
        AddMissing(out, second);
    }
    return out;
}

bool RemoveManage::CheckF(Candy* candy) {
    if (!candy) return false;
    auto ok = [](Candy* p) { return p && p->isCanMatchRemove(); };
    Candy* left = candy->GetLeftCandy(true, true);
    Candy* right = candy->GetRightCandy(true, true);
    Candy* up = candy->GetUpCandy(true, true);
    Candy* down = candy->GetDownCandy(true, true);
    if (ok(candy->GetLeftUpCandy(true, true)) && ok(left) && ok(up)) return true;
    if (ok(candy->GetLeftDwonCandy(true, true)) && ok(left) && ok(down)) return true;
    if (ok(candy->GetRightUpCandy(true, true)) && ok(right) && ok(up)) return true;
    return ok(candy->GetRightDownCandy(true, true)) && ok(right) && ok(down);
}

// ---- placement ---------------------------------------------------------------------

Candy* RemoveManage::GetSkillCandy(Candy* x) {
    if (!x || x->nowSkillType == SkillType::None) return x;
    for (Candy* n : {x->GetLeftCandy(true, true), x->GetRightCandy(true, true), x->GetUpCandy(true, true),
                     x->GetDownCandy(true, true)})
        if (n && n->nowSkillType == SkillType::None) return n;
    return x;
}

Candy* RemoveManage::GetLatestMoveCandy(const CandyList& list, Candy* x) {
    Candy* best = x;
    for (const auto& ref : list) {
        Candy* m = ref.Get();
        if (m && best && m->nowSkillType == SkillType::None && m->GetIsNone() && m->moveStopTime > best->moveStopTime)
            best = m;
    }
    return best;
}

Candy* RemoveManage::GetSkillFCandy(const CandyList& list, Candy* x) {
    for (const auto& ref : list) {
        Candy* p = ref.Get();
        if (!p) continue;
        Candy* right = p->GetRightCandy(true, true);
        Candy* rightUp = p->GetRightUpCandy(true, true);
        Candy* up = p->GetUpCandy(true, true);
        if (right && rightUp && up && Contains(list, right) && Contains(list, rightUp) && Contains(list, up)) return p;
    }
    return x;
}

CandyList RemoveManage::ClearCheckTmpList(const CandyList& list, Candy* host, SkillType skill, int hv) {
    if (!host) return list;
    auto keep = [&](auto&& pred) {
        CandyList out;
        for (const auto& ref : list)
            if (Candy* p = ref.Get(); p && (p == host || pred(p))) out.push_back(ref);
        return out;
    };
    const int hr = host->row, hc = host->col;
    switch (skill) {
        case SkillType::SkillC:
            if (hv == 0) return keep([&](Candy* p) { return p->row == hr; });
            if (hv == 1) return keep([&](Candy* p) { return p->col == hc; });
            return keep([](Candy*) { return false; });
        case SkillType::SkillT: return keep([&](Candy* p) { return p->row == hr || p->col == hc; });
        case SkillType::SkillV: return keep([&](Candy* p) { return p->row == hr; });
        case SkillType::SkillH: return keep([&](Candy* p) { return p->col == hc; });
        case SkillType::SkillF: {
            Candy* up = host->GetUpCandy(true, true);
            Candy* down = host->GetDownCandy(true, true);
            Candy* left = host->GetLeftCandy(true, true);
            Candy* right = host->GetRightCandy(true, true);
            auto between = [&](Candy* a, Candy* b) { return a && b && Contains(list, a) && Contains(list, b); };
            return keep([&](Candy* p) {
                if (p->row == hr || p->col == hc) return true;
                const int dr = p->row - hr, dc = p->col - hc;
                if (dr == 1 && dc == -1) return between(up, left);
                if (dr == 1 && dc == 1) return between(up, right);
                if (dr == -1 && dc == -1) return between(down, left);
                if (dr == -1 && dc == 1) return between(down, right);
                return false;
            });
        }
        default: return list;
    }
}

// ---- marking -------------------------------------------------------------------------

void RemoveManage::Mark() {
    Candy* h = tempCandy.Get();
    if (!h || IsClock(h) || checkTempList.size() <= 2) return;
    const int s = GetRemoveSeq();
    bool d = AffectD(h);
    for (const auto& ref : checkTempList)
        if (Candy* p = ref.Get(); p && !IsClock(p) && AffectD(p)) d = true;
    if (checkSkill != SkillType::None) {
        h->SetSkill(checkSkill);
        h->ChangeToSkilAnim();
    }
    MatchMarked seen{s, checkSkill, {h->row, h->col}, {{h->row, h->col}}};
    auto mark = [&](Candy* p) {
        p->SetState(CandyState::WaitRemove, false);
        p->removeSeq = s;
        if (d) p->isAffectD = true;
    };
    mark(h);
    auto* board = Board();
    for (const auto& ref : checkTempList) {
        Candy* p = ref.Get();
        if (!p || p == h) continue;
        if (IsClock(p) && !(board && board->GetTop(p->row, p->col))) {
            // A clock in a match is woken, not taken.
            if (auto* clock = dynamic_cast<CandyObjClock*>(p)) clock->bCanActivity = true;
            continue;
        }
        mark(p);
        seen.cells.push_back({p->row, p->col});
        if (checkSkill != SkillType::None && p->nowSkillType == SkillType::None) p->MoveTo(h->transform());
    }
    BoardEvents::OnMatch().Invoke(seen);
}

// ---- the per-frame pass ----------------------------------------------------------------

void RemoveManage::Release(Candy* p) { p->WaitRemove(false, p->candyType, 0.01f, false); }

void RemoveManage::CheckRemove() {
    auto& flags = CandyChange::Flags();
    if (flags.isDebug || CandyChange::Instance().isSwitchMove) return;
    auto* board = Board();
    if (!board) return;
    QuietBoard& quiet = Quiet();
    // The look is taken only to compare with a quiet board's; a pass that
    // builds no shape leaves the board as it found it, so on a board that
    // changes every frame (a cascade) the look is taken only once it settles.
    bool same = false;
    if (quiet.valid) {
        quiet.now.Take(*board);
        same = quiet.now == quiet.look;
    }
    if (!same) {
        const unsigned shapesBefore = quiet.shapes;
        if (ShapeCanForm(*this))
            EachCell([&](Candy* p) {
                if (p->GetIsNone()) CheckCreateSkillAndRemove(p, true);
            });
        const bool taken = quiet.valid;
        quiet.valid = quiet.shapes == shapesBefore;
        if (quiet.valid) {
            if (taken) std::swap(quiet.look, quiet.now);
            else quiet.look.Take(*board);
        }
    }
    bool released = false, locked = false;
    EachCell([&](Candy* p) {
        if (p->isLock) locked = true;
        if (p->state == CandyState::WaitRemove && p->moveState == CandyMoveState::None) {
            Release(p);
            released = true;
        }
    });
    try {
        CandyList out;
        for (const auto& ref : board->Outlist)
            if (Candy* p = ref.Get();
                p && (p->state == CandyState::None ||
                      (p->state == CandyState::WaitRemove && p->moveState == CandyMoveState::None)))
                out.push_back(ref);
        for (const auto& ref : out) {
            Candy* p = ref.Get();
            if (!p) continue;
            p->SetState(CandyState::WaitRemove, false);
            p->isLock = false;
            p->bStrawberryLock = false;
            Release(p);
            released = true;
        }
    } catch (const std::exception& e) {
        engine::Log::Error(e.what());
    }
    if (released) {
        board->removeIndex += 1;
        board->AddScore();
    }
    if (locked) SetLockFlase();
}

void RemoveManage::WinCheckRemove() {
    EachCell([&](Candy* p) {
        if (p->state == CandyState::WaitRemove && p->moveState == CandyMoveState::None) Release(p);
    });
}

void RemoveManage::ChckShakeRemove() {
    auto* board = Board();
    if (!board || !board->CheckNone(true)) return;
    isCheck = false;
    bool shaking = false;
    EachCell([&](Candy* p) {
        if (p->isLockShake) isCheck = true;
        if (p->state == CandyState::ShakeRemove) shaking = true;
    });
    if (!isCheck) {
        // Without a shaking piece on the board the walk of ShakeRemove would
        // release none: only the pieces off the grid are left to it.
        if (shaking) ShakeRemove();
        else ShakeRemoveOffGrid();
        return;
    }
    // One quiet frame without any lock first: the second stage waits for it.
    EachCell([](Candy* p) { p->isLockShake = false; });
}

void RemoveManage::ShakeRemove() {
    auto* board = Board();
    if (!board) return;
    try {
        EachCell([](Candy* p) {
            if (p->state == CandyState::ShakeRemove && !p->isLockShake)
                p->WaitRemove(false, p->removeByCandyType, 0.01f, false);
        });
    } catch (const std::exception& e) {
        engine::Log::Error(e.what());
        return;
    }
    ShakeRemoveOffGrid();
}

void RemoveManage::ShakeRemoveOffGrid() {
    auto* board = Board();
    if (!board || board->Outlist.empty()) return;
    try {
        const CandyList out = board->Outlist;
        for (const auto& ref : out)
            if (Candy* p = ref.Get(); p && p->state == CandyState::ShakeRemove)
                p->WaitRemove(false, p->removeByCandyType, 0.01f, false);
    } catch (const std::exception& e) {
        engine::Log::Error(e.what());
    }
}

void RemoveManage::checkStrawberryLock() {
    // The question reads only: the walk ends at the first piece that is busy.
    bool quiet = true;
    EachCellWhile([&](Candy* p) {
        quiet = p->state == CandyState::None || p->state == CandyState::ShakeRemove;
        return quiet;
    });
    if (quiet) EachCell([](Candy* p) { p->bStrawberryLock = false; });
}

void RemoveManage::SetLockFlase() {
    auto* board = Board();
    if (!board) return;
    EachCell([](Candy* p) { p->isLock = false; });
    for (Top* t : board->TopObjArray.All()) t->isLock = false;
}

void RemoveManage::checkGameObj() {
    auto* board = Board();
    auto* parent = board ? board->CandyObjParent.Get() : nullptr;
    if (!parent) return;
    CandyList strays;
    for (int i = 0; i < parent->childCount(); ++i) {
        engine::GameObject* go = parent->GetChild(i)->gameObject();
        if (!go->activeSelf()) continue;
        Candy* p = go->GetComponent<Candy>();
        if (!p || board->GetCandy(p->row, p->col) == p || p->isTakeFly) continue;
        const engine::Ref<Candy> ref(p);
        if (std::find(board->Outlist.begin(), board->Outlist.end(), ref) != board->Outlist.end()) continue;
        strays.push_back(ref);
    }
    for (const auto& ref : strays) {
        try {
            if (Candy* p = ref.Get()) {
                engine::Log::Info("Remove out range to pool");
                p->RemoveFromList();
            }
        } catch (const std::exception& e) {
            engine::Log::Error(e.what());
        }
    }
}

bool RemoveManage::AffectD(Candy* candy) { return BoardServices::Mechanics().AffectD(candy); }
