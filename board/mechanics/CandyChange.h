#pragma once
// Turns touches on the board into moves. A press selects a piece, a drag of
// more than 40 screen pixels picks the neighbour in the drag's direction, and
// the pair is judged by the swap rules: a valid swap animates, costs one move
// and is resolved a fixed time later, as a combination of two specials (or a
// colour ball with anything) or as a plain swap whose matches RemoveManage
// marks; a single special swapped with a plain piece goes off, match or not;
// any other pair animates there and back. A quick second tap on a special
// fires it in place for one move. The board step drives it once per frame and
// ends each move by clearing its flags.
//
// The flags the board step reads (isSwitch, checkRemove, checkTrigger,
// isDebug, bCheckRemoveClock, shopOn and the two selected pieces) live in the
// mechanics seam (BoardMechanics::candyChange); Flags() reaches them.
#include <cstdint>

#include "board/model/BoardServices.h"
#include "board/model/BoardTypes.h"
#include "board/model/Candy.h"
#include "engine/Math.h"
#include "framework/Singleton.h"

class CandyChange : public Singleton<CandyChange> {
public:
    static CandyChangeFlags& Flags() { return BoardServices::Mechanics().candyChange; }

    // A swap is animating: the per-frame match pass waits.
    bool isSwitchMove = false;
    // Guard: the drag step is judging a pair.
    bool isChange = false;
    engine::Vec2 startFingerPos, nowFingerPos;
    // The piece of the first tap of a possible double tap, and when it was
    // (unscaled seconds).
    engine::Ref<Candy> candyDbclick;
    float clickTime = 0;
    // The last valid swap was a combination.
    bool exChangeSkill = false;

    // The input step; the board step calls it on frames the board is not busy.
    void OnUpdata();
    // No move is being resolved or settled and no blocking window is shown.
    bool isCanTouch();
    // Judges an adjacent pair and starts the swap; true when it is valid.
    bool ChangeRuleChecker(Candy* candy1, Candy* candy2);
    // The pair's specials are {type1, type2} in either order.
    bool GetGroup(Candy* candy1, Candy* candy2, SkillType type1, SkillType type2);
    // Fires whichever of the pair carries typ (Candy1 first).
    void CallSkill(Candy* Candy1, Candy* Candy2, SkillType typ, bool delay);
    // The delayed resolution of a valid swap.
    void CandyProcess(Candy* Candy1, Candy* Candy2, ExchangeType type);
    // Each piece of the pair that completes a line or a square is matched.
    void CheckSkillOrRemove(Candy* Candy1, Candy* Candy2);
    void CheckAffectD(Candy* candy1, Candy* candy2, int type);
    void PlaySwopEff(Candy* candy1, Candy* candy2);

    // Forgets every flag, piece and pending resolution: a new level starts.
    void ResetForLevel();
    // Counts level starts, so a resolution planned in an earlier level never runs.
    std::uint64_t levelGeneration() const { return levelGeneration_; }

private:
    void TouchStep();
    void PressAndDrag(engine::Vec2 touch);
    void Release(engine::Vec2 touch);
    void DoubleTap(Candy* piece);
    void AnimateExchange(Candy* candy1, Candy* candy2);
    bool Movable(Candy* p) const;

    // The pair of this press has been judged (or refused): nothing more
    // happens until the finger lets go.
    bool pairDone_ = false;
    // The drag direction of the pair being judged: 1 left, 2 right, 3 down, 4 up.
    int direction_ = 0;
    CellPos firstCell_;
    std::uint64_t levelGeneration_ = 0;
};
