#pragma once
// The board mechanics in the board model's seam: fill, swap input, matching,
// gravity and refill, the dead-board check with its shuffle, the hint and the
// combinations of swapped specials.
#include <memory>

#include "board/model/BoardServices.h"

class BoardMechanicsImpl : public BoardMechanics {
public:
    void InitCandy() override;
    void Refresh() override;
    Candy* CandyInstantiate(int row, int col, const std::string& key, bool setPostion, bool isSetCandy) override;
    float GetOneTime() override;
    void OnUpdata() override;
    void CheckRemove() override;
    void checkStrawberryLock() override;
    void ChckShakeRemove() override;
    void checkGameObj() override;
    int GetRemoveSeq() override;
    void FallingObject() override;
    void ExitGame() override;
    void CheckStalemate() override;
    void CheckTip() override;
};

namespace board {

// Puts the mechanics into the seam of the current runtime. Call once the
// runtime exists, at start-up (and in tests that play the real rules).
void RegisterMechanics();

}  // namespace board
