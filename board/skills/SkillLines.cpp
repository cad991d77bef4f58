// Rockets and line sweeps. A sweep queues each piece of its line on the
// board's wait-remove queue with a delay of 0.05 s a cell outward from the
// rocket, so it may take pieces that are still falling or shaking: they leave
// once they come to rest. A blocker (a train station standing free) is taken
// and ends its side; the effect library's rocket halves stop there too.
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "board/model/CandyGameManage.h"
#include "board/model/CandyObj.h"
#include "board/model/FloorManage.h"
#include "board/model/GameManage.h"
#include "board/skills/EffectManage.h"
#include "board/skills/SkillManage.h"
#include "engine/Skeleton.h"
#include "framework/DebugHelper.h"
#include "framework/Json.h"
#include "framework/StringUtils.h"

namespace {

GameManage* Board() { return GameManage::Instance(); }

// One sweep call: its tag, its spared piece and the multi-cell pieces it took.
struct Sweep {
    GameManage* board = nullptr;
    Candy* noClear = nullptr;
    SkillType removeBySkill = SkillType::None;
    bool checkRepeat = false;
    int tag = 0;
    float step = 0.05f;
    CandyList taken;
    // The delay of the last piece queued, left side (or upward) first.
    float time = 0.05f;

    // One cell of a side at `cells` from the origin; false ends the side.
    bool Visit(int r, int c, int cells, bool& jam) {
        // jam belongs to the caller and lasts for the whole side: the first spreading cell turns
        // it on, and that cell and those farther out are all hit with it.
        if (SkillManage::DownSpreads(r, c)) jam = true;
        Candy* p = board->GetCandy(r, c);
        // Idleness is not asked for here, unlike in TakeOrigin, because the queue can hold a piece
        // that is still moving.
        if (p && p != noClear && p->RemoveBySkill()) {
            // A piece of several cells lying across the line goes once.
            if (board->CheckRepeatRemove(p, taken)) return true;
            // With a step of 0.05 the third cell out gets 0.15 s.
            const float delay = static_cast<float>(cells) * step;
            if (auto* queue = CandyGameManage::InstanceManage()) {
                WaitRemoveQueneInfo e;
                e.candy = engine::Ref<Candy>(p);
                e.removeBySkill = removeBySkill;
                e.isCheckGround = true;
                e.state = CandyState::WaitRemove;
                e.removeByType = tag;
                e.isAffectD = jam;
                e.fDelay = delay;
                e.bIsDelay = true;
                queue->AddWaitRemoveQueue(e, checkRepeat);
            }
            time = delay;
            // The cell is marked as affected only if no Top lies on it and the piece has no next
            // level to fall back to.
            if (jam && !board->GetTop(r, c) && !p->HasNextLevel()) board->SetAffectDInfo(r, c, true);
            // A blocker has been queued like other pieces by now; the false only keeps the sweep
            // from the cells behind it.
            return !SkillManage::IsBlocker(p);
        }
        // A piece that refuses skills shields its cell as well.
        if (!FloorManage::isNullGrid(r, c) && (!p || p == noClear)) SkillManage::HitEmptyCell(r, c, jam);
        return true;
    }

    // The piece on the sweep's own cell, taken at once.
    void TakeOrigin(int r, int c, Candy* candy) {
        Candy* p = board->GetCandy(r, c);
        // Visit starts one cell out, so the sweep's own cell is handled here. The removal is
        // direct rather than queued, and so the piece has to be idle.
        if (!p || p == noClear || !p->GetIsNone() || !p->RemoveBySkill()) return;
        p->removeBySkil = removeBySkill;
        p->SetCheckGround(true);
        p->SetState(CandyState::WaitRemove, false);
        // Uses the rocket's bare type as the tag, not the sweep's sequence tag, and no delay.
        p->WaitRemove(false, candy->candyType, 0, candy->isAffectD);
    }
};

Sweep StartSweep(GameManage* board, Candy* candy, SkillType removeBySkill, Candy* noClear, bool checkRepeat) {
    Sweep s;
    s.board = board;
    s.noClear = noClear;
    s.removeBySkill = removeBySkill;
    s.checkRepeat = checkRepeat;
    s.step = SkillManage::Instance().delayTime;
    // A new sequence number for each sweep: number 12 and type 4 give 12004. The rows or columns
    // of a triple rocket therefore have different tags.
    s.tag = SkillManage::FreshSeq() * 1000 + candy->candyType;
    return s;
}

// The rocket's own launch; the only step whose failure is let pass.
void PlayLaunch(Candy* candy) {
    // The missing holder and the missing animation are thrown inside the try, so both end in the
    // log line and the rocket still fires. A null candy takes the same way, which is why the log
    // text tests for it.
    try {
        auto* fx = candy ? candy->fxParent.Get() : nullptr;
        if (!fx || fx->childCount() == 0) throw std::runtime_error("no launch holder");
        auto* anim = fx->GetChild(0)->gameObject()->GetComponentInChildren<engine::SkeletonAnimation>();
        if (!anim) throw std::runtime_error("no launch animation");
        anim->state().SetTimeScale(1.5f);
        anim->SetAnimation(0, "launch", false);
    } catch (const std::exception&) {
        DebugHelper::LogError(std::string("Candy is null ? ") + StringUtils::FormatBool(candy == nullptr) + "candy.fxParent is null ? " +
                              StringUtils::FormatBool(!candy || !candy->fxParent) +
                              "candy.state:" + (candy ? EnumName(candy->GetState()) : std::string("nullcandy")));
    }
}

}  // namespace

float SkillManage::RemoveH(int row, int col, Candy* candy, bool removeMyself, SkillType removeBySkill, Candy* noClear,
                           bool checkRepeat) {
    auto* board = Board();
    // The same value a sweep returns when it has queued nothing, so callers can pass it to Busy
    // without a special case.
    if (!board || !candy) return 0.05f + 0.1f;
    Sweep s = StartSweep(board, candy, removeBySkill, noClear, checkRepeat);
    // Kept in its own variable because Visit may turn jam on along the first side, and the second
    // side must start from the origin's value again.
    const bool jamAtOrigin = candy->isAffectD || DownSpreads(row, col);
    bool jam = jamAtOrigin;
    for (int c = col - 1; c >= 0; --c)
        if (!s.Visit(row, c, col - c, jam)) break;
    // Each side picks jam up on its own, from the origin outward.
    jam = jamAtOrigin;
    const bool roller = candy->key == "GT10";
    // Counts visited cells instead of taking c - col, so the roller's skipped cell adds no delay:
    // the first cell beyond it still gets one step.
    int cells = 0;
    for (int c = col + 1; c < board->CandyObjArray.width(); ++c) {
        // The roller itself stands on the next cell.
        if (roller && c == col + 1) continue;
        if (!s.Visit(row, c, ++cells, jam)) break;
    }
    if (removeMyself) s.TakeOrigin(row, col, candy);
    // If the last piece queued was 6 cells out at 0.05 s a cell, the result is 0.3 + 0.1 = 0.4 s;
    // if nothing was queued it is 0.15 s.
    return s.time + 0.1f;
}

float SkillManage::RemoveV(int row, int col, Candy* candy, bool removeMyself, SkillType removeBySkill, Candy* noClear,
                           bool checkRepeat, bool is3HV) {
    auto* board = Board();
    if (!board || !candy) return 0.05f + 0.4f;
    Sweep s = StartSweep(board, candy, removeBySkill, noClear, checkRepeat);
    // The row sweeps of rocket + bomb have already taken these cells.
    auto takenByRows = [&](int r) {
        // These are the four diagonal neighbours of the rocket: for a rocket at 4, 4 the cells 3,3
        // and 3,5 and 5,3 and 5,5. The cells straight above and below it are not skipped, since
        // the outer rows start beside them and leave them to the middle column.
        return is3HV && (r == candy->row + 1 || r == candy->row - 1) && (col == candy->col + 1 || col == candy->col - 1);
    };
    const bool jamAtOrigin = candy->isAffectD || DownSpreads(row, col);
    bool jam = jamAtOrigin;
    for (int r = row + 1; r < board->CandyObjArray.height(); ++r) {
        // Skipping does not end the side. Upward the delay still follows the true distance, so the
        // cell after a skipped one gets two steps.
        if (takenByRows(r)) continue;
        if (!s.Visit(r, col, r - row, jam)) break;
    }
    jam = jamAtOrigin;
    const bool roller = candy->key == "GT20";
    int cells = 0;
    for (int r = row - 1; r >= 0; --r) {
        if ((roller && r == row - 1) || takenByRows(r)) continue;
        // Downward the delay follows the cells visited, so neither the roller's cell nor a skipped
        // one adds a step.
        if (!s.Visit(r, col, ++cells, jam)) break;
    }
    if (removeMyself) s.TakeOrigin(row, col, candy);
    // A column keeps a tail of 0.4 s where a row has 0.1 s, so a column that queued nothing
    // returns 0.45 s.
    return s.time + 0.4f;
}

namespace {

bool StopsRocket(GameManage* board, int r, int c) {
    // Asks for an idle piece, which Visit does not; these stops feed the rocket effects and do not
    // steer the sweep itself.
    Candy* p = board->GetCandy(r, c);
    return p && p->GetIsNone() && p->RemoveBySkill() && SkillManage::IsBlocker(p);
}

}  // namespace

std::vector<engine::Vec3> SkillManage::CheckRemoveHStopPos(int row, int col, Candy* candy) {
    // Holds at most one stop for each side, left before right. A side without a stop adds no
    // entry, so a single entry can belong to either side.
    std::vector<engine::Vec3> out;
    auto* board = Board();
    if (!board) return out;
    for (int c = col - 1; c >= 0; --c)
        if (StopsRocket(board, row, c)) {
            out.push_back(GameManage::GetPositionByRowCol(row, c));
            break;
        }
    const bool roller = candy && candy->key == "GT10";
    // The roller's own cell is passed over just as in RemoveH, so that the effect and the sweep
    // start from the same cell.
    for (int c = col + (roller ? 2 : 1); c < board->CandyObjArray.width(); ++c)
        if (StopsRocket(board, row, c)) {
            out.push_back(GameManage::GetPositionByRowCol(row, c));
            break;
        }
    return out;
}

std::vector<engine::Vec3> SkillManage::CheckRemoveVStopPos(int row, int col, Candy* candy, bool /*removeMyself*/,
                                                           SkillType /*removeBySkill*/) {
    std::vector<engine::Vec3> out;
    auto* board = Board();
    if (!board) return out;
    for (int r = row + 1; r < board->CandyObjArray.height(); ++r)
        if (StopsRocket(board, r, col)) {
            // Uses the piece's own local position, where the row version computes the position
            // from row and column.
            out.push_back(board->GetCandy(r, col)->transform()->localPosition());
            break;
        }
    const bool roller = candy && candy->key == "GT20";
    for (int r = row - (roller ? 2 : 1); r >= 0; --r)
        if (StopsRocket(board, r, col)) {
            out.push_back(board->GetCandy(r, col)->transform()->localPosition());
            break;
        }
    return out;
}

// ---- rockets --------------------------------------------------------------------

void SkillManage::UseSkillH(Candy* candy) {
    PlayLaunch(candy);
    Busy(0.8f);
    const int row = candy->row, col = candy->col, type = candy->candyType;
    // Looked up before the sweep queues anything, so the stops describe the board as it was when
    // the rocket fired.
    const auto stops = CheckRemoveHStopPos(row, col, candy);
    // The sweep starts 0.15 s later, so the partner it must spare waits in a handle and the
    // piece's own link is cleared now.
    const PieceHandle partner(candy->cachedCandy.Get());
    candy->cachedCandy = nullptr;
    EffectSkills::Guard("PlaySkillEff_H", [&](EffectManage& m) { m.PlaySkillEff_H(row, col, type, stops); });
    const PieceHandle self(candy);
    After(0.15f, [self, partner, row, col] {
        Candy* c = self.Get();
        // If the rocket has gone within the 0.15 s, no cells are swept, though its effect is
        // already playing.
        if (!c) return;
        // The sweep comes before the rocket's own removal because it reads isAffectD, candyType
        // and key from the rocket. removeMyself is false, since the rocket removes itself just
        // below.
        SkillManage::Instance().RemoveH(row, col, c, false, SkillType::SkillH, partner.Get(), false);
        c->SetState(CandyState::SkilRemove, false);
        c->WaitRemove(false, c->candyType, 0.01f, false);
        Sound(data::AudioKey::line_blast1);
        Shake();
    });
}

void SkillManage::UseSkillV(Candy* candy) {
    PlayLaunch(candy);
    Busy(0.8f);
    const int row = candy->row, col = candy->col, type = candy->candyType;
    const auto stops = CheckRemoveVStopPos(row, col, candy, false, SkillType::SkillV);
    const PieceHandle partner(candy->cachedCandy.Get());
    candy->cachedCandy = nullptr;
    EffectSkills::Guard("PlaySkillEff_V", [&](EffectManage& m) { m.PlaySkillEff_V(row, col, type, stops); });
    const PieceHandle self(candy);
    After(0.15f, [self, partner, row, col] {
        Candy* c = self.Get();
        if (!c) return;
        const float t = SkillManage::Instance().RemoveV(row, col, c, false, SkillType::SkillV, partner.Get(), false, false);
        // A rocket set off by another skill lives inside that skill's busy time.
        if (c->removeBySkil == SkillType::None) Busy(t);
        c->SetState(CandyState::SkilRemove, false);
        c->WaitRemove(false, c->candyType, 0.01f, false);
        Sound(data::AudioKey::line_blast1);
        Shake();
    });
}

void SkillManage::UseSkillHV(Candy* candy) {
    const int row = candy->row, col = candy->col, type = candy->candyType;
    // Both sets of stops are taken before the first sweep, so pieces queued by the row cannot
    // change what the column's effect sees.
    const auto stopsH = CheckRemoveHStopPos(row, col, candy);
    const auto stopsV = CheckRemoveVStopPos(row, col, candy, false, SkillType::SkillV);
    RemoveH(row, col, candy, false, SkillType::SkillH, nullptr, false);
    // The column's time is the one passed to Busy. Both sweeps leave the shared origin cell alone,
    // because the rocket standing there is removed once, after them.
    const float t = RemoveV(row, col, candy, false, SkillType::SkillV, nullptr, false, false);
    candy->SetState(CandyState::SkilRemove, false);
    candy->WaitRemove(false, type, 0, false);
    Sound(data::AudioKey::line_blast2);
    Shake();
    Busy(t);
    EffectSkills::Guard("PlaySkillEff_H", [&](EffectManage& m) { m.PlaySkillEff_H(row, col, type, stopsH); });
    EffectSkills::Guard("PlaySkillEff_V", [&](EffectManage& m) { m.PlaySkillEff_V(row, col, type, stopsV); });
}

void SkillManage::UseSkill3HV(Candy* candy) {
    const int row = candy->row, col = candy->col, type = candy->candyType;
    const auto s1 = CheckRemoveHStopPos(row - 1, col, candy);
    const auto s2 = CheckRemoveHStopPos(row, col, candy);
    const auto s3 = CheckRemoveHStopPos(row + 1, col, candy);
    // The three rows go first and the columns follow in UseSkill3HV2. The middle row also takes
    // the cells left and right of the rocket, where the outer columns start.
    const float t = RemoveH(row, col, candy, false, SkillType::SkillH, nullptr, false);
    RemoveH(row + 1, col, candy, false, SkillType::SkillH, nullptr, false);
    // removeMyself is false for the outer rows, so their middle cells, straight above and below
    // the rocket, wait for the middle column.
    RemoveH(row - 1, col, candy, false, SkillType::SkillH, nullptr, false);
    Sound(data::AudioKey::line_blast3);
    const PieceHandle self(candy);
    // The rocket is not removed here, since the column sweeps still read their type, jam and
    // position from it. If it has gone by then, the columns do not fire.
    After(0.01f, [self, row, col, type] {
        if (Candy* c = self.Get()) SkillManage::Instance().UseSkill3HV2(row, col, type, c);
    });
    Busy(t + 0.2f);
    Shake();
    EffectSkills::Guard("PlaySkillEff_3H", [&](EffectManage& m) { m.PlaySkillEff_3H(row, col, type, s1, s2, s3); });
}

void SkillManage::UseSkill3HV2(int row, int col, int candyType, Candy* candy) {
    if (!candy) return;
    const auto s1 = CheckRemoveVStopPos(row, col - 1, candy, false, SkillType::SkillV);
    const auto s2 = CheckRemoveVStopPos(row, col, candy, false, SkillType::SkillV);
    const auto s3 = CheckRemoveVStopPos(row, col + 1, candy, false, SkillType::SkillV);
    // checkRepeat is on for the columns because they cross rows that were queued a moment earlier,
    // and is3HV skips the diagonal cells. The busy time comes from the middle column, with 0.2 s
    // added.
    const float t = RemoveV(row, col, candy, false, SkillType::SkillV, nullptr, true, true);
    // The outer columns leave out their own starting cells, which the middle row has already
    // swept.
    RemoveV(row, col - 1, candy, false, SkillType::SkillV, nullptr, true, true);
    RemoveV(row, col + 1, candy, false, SkillType::SkillV, nullptr, true, true);
    Sound(data::AudioKey::line_blast3, true);
    Busy(t + 0.2f);
    // The rocket goes only now, after the last of the six sweeps that needed it.
    candy->SetState(CandyState::SkilRemove, false);
    candy->WaitRemove(true, candyType, 0, false);
    Shake();
    EffectSkills::Guard("PlaySkillEff_3V", [&](EffectManage& m) { m.PlaySkillEff_3V(row, col, candyType, s1, s2, s3); });
}

void SkillManage::UseSkill3H(Candy* candy) {
    const int row = candy->row, col = candy->col, type = candy->candyType;
    const auto s1 = CheckRemoveHStopPos(row - 1, col, candy);
    const auto s2 = CheckRemoveHStopPos(row, col, candy);
    const auto s3 = CheckRemoveHStopPos(row + 1, col, candy);
    // The middle row leaves its origin alone, as that is the rocket's own cell and the rocket is
    // removed below.
    const float t = RemoveH(row, col, candy, false, SkillType::SkillH, nullptr, false);
    // No columns follow here, so the outer rows must take their middle cells themselves. With
    // removeMyself false, the pieces straight above and below the rocket would stay.
    RemoveH(row + 1, col, candy, true, SkillType::SkillH, nullptr, false);
    RemoveH(row - 1, col, candy, true, SkillType::SkillH, nullptr, false);
    Sound(data::AudioKey::line_blast3);
    candy->SetState(CandyState::SkilRemove, false);
    candy->WaitRemove(true, type, 0, false);
    Busy(t);
    Shake();
    EffectSkills::Guard("PlaySkillEff_3H", [&](EffectManage& m) { m.PlaySkillEff_3H(row, col, type, s1, s2, s3); });
}

void SkillManage::UseSkill3V(Candy* candy) {
    const int row = candy->row, col = candy->col, type = candy->candyType;
    const auto s1 = CheckRemoveVStopPos(row, col - 1, candy, false, SkillType::SkillV);
    const auto s2 = CheckRemoveVStopPos(row, col, candy, false, SkillType::SkillV);
    const auto s3 = CheckRemoveVStopPos(row, col + 1, candy, false, SkillType::SkillV);
    // The middle column leaves out the rocket's cell, and its time alone sets the busy time.
    const float t = RemoveV(row, col, candy, false, SkillType::SkillV, nullptr, false, false);
    // As with three rows, the outer columns take their starting cells directly, since no row sweep
    // crosses them.
    RemoveV(row, col - 1, candy, true, SkillType::SkillV, nullptr, false, false);
    RemoveV(row, col + 1, candy, true, SkillType::SkillV, nullptr, false, false);
    Sound(data::AudioKey::line_blast3);
    candy->SetState(CandyState::SkilRemove, false);
    candy->WaitRemove(true, type, 0, false);
    Busy(t);
    Shake();
    EffectSkills::Guard("PlaySkillEff_3V", [&](EffectManage& m) { m.PlaySkillEff_3V(row, col, type, s1, s2, s3); });
}
