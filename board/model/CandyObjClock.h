#pragma once
// The clock: a coloured piece that sleeps until its first hit, then counts
// down one with every move. Hitting an awake clock takes it off the board and
// sends its icon to the move counter, which gives the player three more moves;
// a clock whose count runs out breaks and counts no more. It matches pieces of
// its colour (iBaseType) and is drawn by its skeletal animation, whose skin is
// its count.
//
// Keys: "NZ" + the colour's own key ("A" to "F") + the count, and "NZBK" for
// the broken clock. A key holding a "1" is a clock on its last count: its
// first valid hit, asleep or awake, takes it with the moves.
#include <cstdint>
#include <string>

#include "board/model/CandyObj.h"

namespace engine {
class SkeletonAnimation;
class TrackEntry;
}  // namespace engine

class CandyObjClock : public CandyObj {
public:
    enum class EMClockState : std::int32_t { Init = 0, WaitActivity = 1, Activity = 2, Bad = 3, none = 4 };

    // Hit during the current move: the move's tick leaves it alone.
    bool bBeAttack() const { return bBeAttack_; }
    void SetBeAttack(bool on) { bBeAttack_ = on; }

    EMClockState clockState = EMClockState::none;
    engine::Ref<engine::SkeletonAnimation> anim;
    // The clock's colour id, handed to the icon's flight.
    int iAddMoveIndex = -1;
    // A neighbouring match may hit it.
    bool bByGroundRemove = false;
    // Part of a match, or hit by the hammer: a plain removal wakes or takes it.
    bool bCanActivity = false;

    void InitRes(bool isSetCandy, int index) override;
    void Reset() override;
    void InitResByKey(const std::string& key) override;
    bool CanMatch3() override { return true; }
    bool ByGroundRemove() override { return bByGroundRemove; }
    void RemoveObj(bool isScale) override;
    // A hit: wakes a sleeping clock, takes an awake one (or one on its last
    // count) with its moves.
    void ChangeToNextLevel(int removeby) override;

    // The tick after a move: an awake clock not hit in that move counts one down.
    void ToNextLevel();
    // The awake loop, in the skin of its count.
    void CandyObjClock_Complete();

private:
    void Play(const std::string& name, bool loop);
    bool bBeAttack_ = false;
};
