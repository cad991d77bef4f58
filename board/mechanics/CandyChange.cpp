/*
 * Turns finger input into swaps and double taps, judges them and resolves them a moment later.
 * OnUpdata leads through TouchStep to PressAndDrag while the button is held and to Release when it
 * comes up. A swap goes through ChangeRuleChecker, which exchanges the pieces on the grid, undoes
 * that when no rule accepts it, and otherwise starts ResolveLater, which ends in CandyProcess. The
 * shared Flags carry the selection and the input lock between frames, and the level generation
 * stops routines that outlive their level.
 */
#include "board/mechanics/CandyChange.h"

#include <string>

#include "board/mechanics/BoardEvents.h"
#include "board/mechanics/CandyManage.h"
#include "board/mechanics/RemoveManage.h"
#include "board/model/CandyObj.h"
#include "board/model/CandyObjClock.h"
#include "board/model/GameManage.h"
#include "board/model/LevelManage.h"
#include "board/model/TopManage.h"
#include "engine/Input.h"
#include "engine/Routine.h"
#include "engine/Time.h"
#include "framework/UIManager.h"
#include "framework/UIStackManager.h"
#include "framework/UIWindowBase.h"

namespace {

GameManage* Board() { return GameManage::Instance(); }

float OneTime() { return CandyManage::Instance().GetOneTime(); }

bool IsLineOrBomb(SkillType t) { return t == SkillType::SkillH || t == SkillType::SkillV || t == SkillType::SkillT; }

// Both ends count: 159 is colourless, 160 is not. PressAndDrag uses this to exempt such kinds from
// its limit on what a ColourBall may be swapped with.
bool Colourless(int kind) { return kind >= CandyId::Plane && kind <= 159; }

bool HasSkill(Candy* a, Candy* b, SkillType t) { return a->nowSkillType == t || b->nowSkillType == t; }

engine::Vec2 Flat(engine::Vec3 v) { return {v.x, v.y}; }

// The resolution of a valid swap, planned on the board so that it ends with
// the board; the pieces are held as they were when the swap was made, and a
// resolution from an earlier level never runs.
engine::Routine ResolveLater(float delay, PieceHandle a, PieceHandle b, ExchangeType type, std::uint64_t generation) {
    co_await engine::WaitForSeconds{delay};
    auto& change = CandyChange::Instance();
    // ResetForLevel raises the counter, so a routine started under generation 3 finds 4 after a
    // reload and leaves before it can touch the new level's flags.
    if (change.levelGeneration() != generation) co_return;
    // Either handle may come back empty after the wait; CandyProcess then skips the exchange but
    // still lowers its flags.
    Candy* c1 = a.Get();
    Candy* c2 = b.Get();
    change.CandyProcess(c1, c2, type);
    if (auto* board = Board(); board && board->bCheckCreateTarget) {
        board->bCheckCreateTarget = false;
        board->bCreateTarget = true;
    }
}

// After a move every clock on the board counts; one hit in that move is left alone by its own tick.
engine::Routine TickClocks(float delay, std::uint64_t generation) {
    co_await engine::WaitForSeconds{delay};
    if (CandyChange::Instance().levelGeneration() != generation) co_return;
    auto* board = Board();
    if (!board) co_return;
    for (const auto& ref : board->AllCandies())
        if (auto* clock = dynamic_cast<CandyObjClock*>(ref.Get())) {
            // The tick comes before the hit mark is cleared; the other way round a clock hit in
            // this move would count as well.
            clock->ToNextLevel();
            clock->SetBeAttack(false);
        }
}

// The top window of the Normal layer, when any is stacked.
std::string TopNormalWindow() {
    // An empty name matches none of the windows Release looks for, so having no window stacked
    // does not block a tap.
    if (!UIManager::IsInit() || UIManager::GetNormalUICount() < 1) return {};
    UIWindowBase* top = UIManager::s_UIStackManager()->GetLastUI(UIType::Normal);
    return top ? top->UIName() : std::string();
}

}  // namespace

// Must run when a level starts. Raising the generation cancels pending routines, and since a
// cancelled ResolveLater never reaches CandyProcess, the flags that one would have lowered are
// cleared here.
void CandyChange::ResetForLevel() {
    ++levelGeneration_;
    Flags() = CandyChangeFlags{};
    isSwitchMove = isChange = exChangeSkill = false;
    startFingerPos = nowFingerPos = {};
    candyDbclick = nullptr;
    clickTime = 0;
    pairDone_ = false;
    direction_ = 0;
}

// An accepted swap or a firing double tap raises isSwitch, which shuts out further input.
// CandyProcess itself lowers checkRemove and isSwitchMove but not this one.
bool CandyChange::isCanTouch() {
    const auto& f = Flags();
    return !f.isSwitch && !f.checkTrigger && !f.shopOn;
}

bool CandyChange::Movable(Candy* p) const { return p && p->GetIsNone() && p->IsCanMove() && p->IsCanChange(); }

// ---- the input step ------------------------------------------------------------------

void CandyChange::OnUpdata() {
    if (!isCanTouch()) return;
    auto& f = Flags();
    // An accepted swap raises this flag together with isSwitch, so the clocks tick on the first
    // step that takes input again, not while the swap is being resolved. Lowering it first gives
    // one tick per swap.
    if (f.bCheckRemoveClock) {
        f.bCheckRemoveClock = false;
        if (auto* board = Board()) board->StartRoutine(TickClocks(0.1f, levelGeneration_));
    }
    TouchStep();
}

void CandyChange::TouchStep() {
    auto* board = Board();
    if (!board) return;
    const engine::Vec3 mouse = engine::Input::mousePosition();
    const engine::Vec2 touch{mouse.x, mouse.y};
    if (engine::Input::GetMouseButton(0)) {
        // While the button is down the selection survives, even on frames where a window or a won
        // game keeps the drag from being read.
        if (!UIManager::IsHasUIShowing() && !board->GetGameWinByChange()) PressAndDrag(touch);
        return;
    }
    if (engine::Input::GetMouseButtonUp(0)) Release(touch);
    auto& f = Flags();
    f.SelectCandy = nullptr;
    f.ChangeCandy = nullptr;
    pairDone_ = false;
}

// Works across frames: one frame picks the piece under the finger, and a later one finds the
// neighbour the drag points to and judges the pair at once.
void CandyChange::PressAndDrag(engine::Vec2 touch) {
    auto* board = Board();
    auto& f = Flags();
    auto& cm = CandyManage::Instance();
    if (!f.SelectCandy) {
        // Until a piece is picked the start point follows the finger, so a press that begins
        // beside the pieces can slide onto one, and the drag is measured from there.
        startFingerPos = touch;
        Candy* p = cm.CandyTouchChecker({touch.x, touch.y, 0});
        if (Movable(p) && board->GridCanMove(p->row, p->col)) {
            f.SelectCandy = engine::Ref<Candy>(p);
            pairDone_ = false;
        }
        return;
    }
    Candy* select = f.SelectCandy.Get();
    if (!select) return;
    if (!f.ChangeCandy) {
        nowFingerPos = touch;
        Candy* n = cm.GetChangeObj(select, startFingerPos, nowFingerPos);
        // Nothing is stored for an unusable neighbour, so the same press can still turn towards
        // another one.
        if (!Movable(n)) return;
        f.ChangeCandy = engine::Ref<Candy>(n);
        // A neighbour the tutorial does not offer keeps the pair refused until release.
        if (!board->GridCanMove(n->row, n->col)) pairDone_ = true;
    }
    Candy* other = f.ChangeCandy.Get();
    // One judgement per press: a finger held after a refused swap does not swap again.
    if (!other || isChange || pairDone_) return;
    pairDone_ = true;
    const int k1 = select->candyType, k2 = other->candyType;
    // A ColourBall with kind 3 goes on to the rules; with kind 160, above 6 and not colourless, it
    // is turned away. That costs no move, and pairDone_ is already set, so the pair stays refused
    // until release.
    if ((k1 == CandyId::ColourBall && k2 > 6 && !Colourless(k2)) || (k1 > 6 && !Colourless(k1) && k2 == CandyId::ColourBall))
        return;
    // Guards against a second judgement while this one runs. Each path from here reaches the line
    // that lowers it; an early return added in between would block all later swaps until the level
    // is reset.
    isChange = true;
    TopManage::Instance().vecCurRoundClearJuanLian.clear();
    if (cm.DistanceChecker(select, other)) {
        auto& level = LevelManage::Instance();
        // With no moves left the pair is not judged at all, and a count below zero is brought back
        // to 0.
        if (level.iMove <= 0) {
            level.iMove = 0;
        } else {
            // Read before the judgement, because ChangeRuleChecker already sets the pieces moving.
            const engine::Vec3 otherPos = other->transform()->position();
            const bool valid = ChangeRuleChecker(select, other);
            // Asked for after a refused swap too. With a OneTime of 0.25 this is 0.45 s.
            board->SetDelayTime(OneTime() + 0.2f);
            if (valid) {
                // Everything in this block is the price and the follow-up of an accepted swap; a
                // refused one costs no move.
                f.bCheckRemoveClock = true;
                board->removeIndex = 1;
                level.iMove -= 1;
                board->RefreshMove();
                board->GuideCandyChange();
                board->ResetTipTime();
                board->playCombo = true;
                board->candyswitched = true;
                board->CandyChangeComplete(exChangeSkill, Flat(otherPos));
            }
        }
    }
    isChange = false;
}

void CandyChange::Release(engine::Vec2 touch) {
    // Not checked for null: TouchStep has already returned when there is no board. DoubleTap
    // relies on the same check.
    auto* board = Board();
    if (BoardServices::Guide().CurrGuideType() == 1 || BoardServices::Scene().isWin() || LevelManage::Instance().iMove <= 0)
        return;
    const std::string top = TopNormalWindow();
    if (top == "BuyMoveWindow" || top == "RePlayWindow" || top == "PropShowTipsWindow") return;
    Candy* piece = CandyManage::Instance().CandyTouchChecker({touch.x, touch.y, 0});
    // A piece the grid does not allow to be tapped counts as no piece, and the earlier tap stays
    // remembered.
    if (piece && !board->GridCanDbClick(piece->row, piece->col)) piece = nullptr;
    if (!piece) return;
    const float now = engine::Time::unscaledTime();
    if (candyDbclick.Get() != piece) {
        candyDbclick = engine::Ref<Candy>(piece);
        clickTime = now;
        return;
    }
    const float since = now - clickTime;
    // Taps at 10.0 and 10.5 s are 0.5 apart and make a double tap. With the second at 11.0 the gap
    // is too long, so that tap becomes the new first one. The time is unscaled, so slowing or
    // pausing the game does not stretch the window.
    if (since > 0.00001f && since < 0.8f) DoubleTap(piece);
    else clickTime = now;
}

void CandyChange::DoubleTap(Candy* piece) {
    auto* board = Board();
    const SkillType s = piece->nowSkillType;
    // SkillF must also be in state None; the line, bomb and SkillC pieces fire by their skill
    // alone. A Top over the piece stops any of them.
    const bool fires = (s == SkillType::SkillF && piece->state == CandyState::None) || IsLineOrBomb(s) || s == SkillType::SkillC;
    if (fires && !board->GetTop(piece->row, piece->col)) {
        board->GuideCandyClick();
        // AffectD is asked while the piece is still in its old state, before WaitRemove begins;
        // CallSkill keeps the same order.
        piece->isAffectD = RemoveManage::Instance().AffectD(piece);
        TopManage::Instance().vecCurRoundClearJuanLian.clear();
        piece->SetState(CandyState::WaitRemove, false);
        piece->WaitRemove(false, piece->candyType, 0.01f, false);
        Flags().isSwitch = true;
        board->removeIndex = 1;
        // Cannot go below zero, since Release has turned away a tap made without moves.
        LevelManage::Instance().iMove -= 1;
        board->RefreshMove();
        board->ResetTipTime();
        board->CandyChangeComplete(true, Flat(piece->transform()->position()));
    }
    // Forgotten even when nothing fired, so the next double tap needs two new taps.
    candyDbclick = nullptr;
    clickTime = 0;
}

// ---- the swap rules -------------------------------------------------------------------

bool CandyChange::GetGroup(Candy* candy1, Candy* candy2, SkillType type1, SkillType type2) {
    // Either order counts, which is why the pair table in ChangeRuleChecker lists each combination
    // once.
    return (candy1->nowSkillType == type1 && candy2->nowSkillType == type2) ||
           (candy1->nowSkillType == type2 && candy2->nowSkillType == type1);
}

// Judges the pair on the already exchanged grid, so the match checks see the board as it would be.
// The first branch that fits decides: a SkillC, two specials, a match, a lone SkillF, another lone
// special; otherwise the swap is refused. Returns true only for an accepted swap whose resolution
// has been planned.
bool CandyChange::ChangeRuleChecker(Candy* candy1, Candy* candy2) {
    auto* board = Board();
    auto& f = Flags();
    auto& cm = CandyManage::Instance();
    if (!board || !candy1 || !candy2) return false;
    exChangeSkill = false;
    f.checkRemove = false;
    f.isSwitch = false;
    candy1->isSelect = true;
    candy2->isSelect = false;
    // Both cells are taken before the exchange, so the direction, the effect and the reported
    // event all speak of where the pieces started.
    firstCell_ = {candy1->row, candy1->col};
    const CellPos secondCell{candy2->row, candy2->col};
    // From row 3, column 4, the neighbour at column 5 gives 2 and the one at column 3 gives 1; row
    // 2 gives 3 and row 5 gives 4.
    direction_ = secondCell.col < firstCell_.col ? 1 : secondCell.col > firstCell_.col ? 2 : secondCell.row < firstCell_.row ? 3 : 4;
    // In debug mode any pair changes places and stays so. Returning false means no move is charged
    // and no resolution is planned.
    if (f.isDebug) {
        AnimateExchange(candy1, candy2);
        cm.SwapCandyPosition(candy1, candy2);
        return false;
    }
    const float T = OneTime();
    board->SetDelayTime(T + 0.12f);
    cm.SwapCandyPosition(candy1, candy2);

    ExchangeType type = ExchangeType::None;
    bool valid = false;
    const SkillType s1 = candy1->nowSkillType, s2 = candy2->nowSkillType;
    if (s1 == SkillType::SkillC) {
        type = s2 == SkillType::SkillC ? ExchangeType::EX_C_C : ExchangeType::EX_C;
        valid = true;
    } else if (s2 == SkillType::SkillC) {
        type = ExchangeType::EX_C;
        valid = true;
    } else if (s1 != SkillType::None && s2 != SkillType::None) {
        // Valid before the table is searched: a pair it did not list would keep type None and be
        // resolved like an ordinary match.
        valid = true;
        using S = SkillType;
        struct Pair {
            S a, b;
            ExchangeType t;
        };
        const Pair pairs[] = {{S::SkillH, S::SkillH, ExchangeType::EX_H_V}, {S::SkillH, S::SkillV, ExchangeType::EX_H_V},
                              {S::SkillV, S::SkillV, ExchangeType::EX_H_V}, {S::SkillH, S::SkillT, ExchangeType::EX_3_HV},
                              {S::SkillV, S::SkillT, ExchangeType::EX_3_HV}, {S::SkillH, S::SkillF, ExchangeType::EX_3_H},
                              {S::SkillV, S::SkillF, ExchangeType::EX_3_V},  {S::SkillF, S::SkillT, ExchangeType::EX_F_T},
                              {S::SkillT, S::SkillT, ExchangeType::EX_T_T},  {S::SkillF, S::SkillF, ExchangeType::EX_F_F}};
        for (const auto& p : pairs)
            if (GetGroup(candy1, candy2, p.a, p.b)) {
                type = p.t;
                break;
            }
    } else if (cm.CheckCanRemvoe(candy1) || cm.CheckCanRemvoe(candy2)) {
        valid = true;
        // At most one of the two is special here, as the branch above took the pairs, so the order
        // of this list does not change the outcome. The type stays None, which sends the match
        // itself to CheckSkillOrRemove.
        for (SkillType t : {SkillType::SkillF, SkillType::SkillT, SkillType::SkillH, SkillType::SkillV}) {
            if (!HasSkill(candy1, candy2, t)) continue;
            Candy* special = candy1->nowSkillType == t ? candy1 : candy2;
            Candy* partner = special == candy1 ? candy2 : candy1;
            special->cachedCandy = engine::Ref<Candy>(partner);
            if (t == SkillType::SkillV && candy1->row != candy2->row) board->SetDelayTime(0.3f);
            CallSkill(candy1, candy2, t, false);
            break;
        }
    } else if (HasSkill(candy1, candy2, SkillType::SkillF)) {
        valid = true;
        // The type for two planes also serves a single one; CandyProcess tells them apart by
        // looking at both skills again.
        type = ExchangeType::EX_F_F;
    } else {
        for (SkillType t : {SkillType::SkillT, SkillType::SkillH, SkillType::SkillV})
            if (HasSkill(candy1, candy2, t)) {
                valid = true;
                // The piece it was swapped with is spared, as with a match:
                // the player swapped it to set the special off, not to lose it.
                Candy* special = candy1->nowSkillType == t ? candy1 : candy2;
                special->cachedCandy = engine::Ref<Candy>(special == candy1 ? candy2 : candy1);
                CallSkill(candy1, candy2, t, false);
                break;
            }
    }

    // Handlers run while the grid still holds the exchange, even for a swap about to be undone,
    // but the cells they get are the original ones.
    BoardEvents::OnSwap().Invoke(SwapJudged{firstCell_, secondCell, valid});
    if (!valid) {
        // Must precede the swap back: the effect plays on whatever piece the grid holds at the
        // first cell, which is the neighbour at this point.
        PlaySwopEff(candy1, candy2);
        cm.SwapCandyPosition(candy1, candy2);
        candy1->SetBackAnimation(candy2, true);
        candy2->SetBackAnimation(candy1, false);
        board->CandyChangeFailure();
        return false;
    }
    AnimateExchange(candy1, candy2);
    board->SetDelayTime(T + 0.12f);
    // With T at 0.2 the resolution runs after 0.25 s, inside the 0.32 s just asked of the board.
    board->StartRoutine(ResolveLater(T + 0.05f, PieceHandle(candy1), PieceHandle(candy2), type, levelGeneration_));
    f.checkRemove = true;
    isSwitchMove = true;
    exChangeSkill = type != ExchangeType::None;
    f.isSwitch = true;
    return true;
}

void CandyChange::AnimateExchange(Candy* candy1, Candy* candy2) {
    // Both positions are read before either Spawn, so the second piece is sent to where the first
    // one stood, not to where it is heading.
    const engine::Vec3 p1 = candy1->transform()->position();
    const engine::Vec3 p2 = candy2->transform()->position();
    candy1->Spawn(p2, true);
    candy2->Spawn(p1, false);
    PlaySwopEff(candy1, candy2);
}

void CandyChange::PlaySwopEff(Candy* /*candy1*/, Candy* /*candy2*/) {
    auto* board = Board();
    if (Candy* p = board ? board->GetCandy(firstCell_.row, firstCell_.col) : nullptr) p->PlaySwop(direction_);
}

void CandyChange::CallSkill(Candy* Candy1, Candy* Candy2, SkillType typ, bool /*delay*/) {
    if (!Candy1 || !Candy2) return;
    // Candy1 wins when both carry the skill; when neither does, nothing happens.
    Candy* p = Candy1->nowSkillType == typ ? Candy1 : Candy2->nowSkillType == typ ? Candy2 : nullptr;
    if (!p) return;
    p->isAffectD = RemoveManage::Instance().AffectD(p);
    p->SetState(CandyState::WaitRemove, false);
    p->WaitRemove(true, Candy2->candyType, OneTime() - 0.015f, false);
}

// ---- the resolution ---------------------------------------------------------------------

void CandyChange::CandyProcess(Candy* Candy1, Candy* Candy2, ExchangeType type) {
    auto& f = Flags();
    auto* board = Board();
    if (Candy1 && Candy2 && board) {
        auto& cm = CandyManage::Instance();
        if (type == ExchangeType::None) {
            CheckSkillOrRemove(Candy1, Candy2);
        } else {
            CheckAffectD(Candy1, Candy2, 0);
            switch (type) {
                case ExchangeType::EX_C: {
                    // Asked before CheckSkillOrRemove acts on the match, since the answer could
                    // differ afterwards, and RemoveC needs it too.
                    const bool d = cm.CheckCanRemvoe(Candy1) || cm.CheckCanRemvoe(Candy2);
                    if (d) CheckSkillOrRemove(Candy1, Candy2);
                    board->RemoveC(Candy1, Candy2, d);
                    break;
                }
                case ExchangeType::EX_C_C: board->RemoveCC(Candy1, Candy2); break;
                case ExchangeType::EX_H_V: board->RemoveHV(Candy1, Candy2); break;
                case ExchangeType::EX_3_HV: board->Remove3HV(Candy1, Candy2); break;
                case ExchangeType::EX_3_H: board->Remove3H(Candy1, Candy2); break;
                case ExchangeType::EX_3_V: board->Remove3V(Candy1, Candy2); break;
                case ExchangeType::EX_F_T: board->RemoveFT(Candy1, Candy2); break;
                case ExchangeType::EX_T_T: board->RemoveTT(Candy1, Candy2); break;
                case ExchangeType::EX_F_F: {
                    const bool plane1 = Candy1->nowSkillType == SkillType::SkillF;
                    const bool plane2 = Candy2->nowSkillType == SkillType::SkillF;
                    if (plane1 && plane2) {
                        board->RemoveFF(Candy1, Candy2);
                    } else if (plane1 || plane2) {
                        // Lowers the mark on the first piece that the call above the switch may
                        // have raised; a lone plane takes off without it.
                        CheckAffectD(Candy1, Candy2, 1);
                        Candy* plane = plane1 ? Candy1 : Candy2;
                        // Its take-off does not hit the piece it was swapped with.
                        plane->cachedCandy = engine::Ref<Candy>(plane1 ? Candy2 : Candy1);
                        plane->SetState(CandyState::WaitRemove, false);
                        plane->WaitRemove(false, plane->candyType, 0.01f, false);
                    }
                    break;
                }
                case ExchangeType::None: break;
            }
        }
    }
    // Lowered even when a piece or the board is gone, so a swap whose pieces ended early does not
    // leave these two raised.
    isSwitchMove = false;
    f.checkRemove = false;
}

void CandyChange::CheckSkillOrRemove(Candy* Candy1, Candy* Candy2) {
    auto& rm = RemoveManage::Instance();
    // Held as references and fetched again at each use, because handling the first piece may end
    // the second.
    const engine::Ref<Candy> a(Candy1), b(Candy2);
    for (const auto& ref : {a, b})
        if (Candy* p = ref.Get(); p && (p->GetCol(nullptr, true).size() > 1 || p->GetRow(nullptr, true).size() > 1))
            rm.CheckObj(p, false);
    // A second pass, so both pieces have had their column and row runs handled before CheckF is
    // asked about either.
    for (const auto& ref : {a, b})
        if (Candy* p = ref.Get(); p && rm.CheckF(p)) rm.CheckObj(p, false);
}

void CandyChange::CheckAffectD(Candy* candy1, Candy* /*candy2*/, int type) {
    if (!candy1) return;
    // Type 1 clears the mark without asking; any other value takes the answer of RemoveManage.
    // Only the first piece is touched.
    if (type == 1) candy1->isAffectD = false;
    else candy1->isAffectD = RemoveManage::Instance().AffectD(candy1);
}
