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
    void RemoveC(Candy* candy1, Candy* candy2, bool delay) override;
    void RemoveCC(Candy* candy1, Candy* candy2) override;
    void RemoveHV(Candy* candy1, Candy* candy2) override;
    void Remove3HV(Candy* candy1, Candy* candy2) override;
    void Remove3H(Candy* candy1, Candy* candy2) override;
    void Remove3V(Candy* candy1, Candy* candy2) override;
    void RemoveFT(Candy* candy1, Candy* candy2) override;
    void RemoveTT(Candy* candy1, Candy* candy2) override;
    void RemoveFF(Candy* candy1, Candy* candy2) override;
};

namespace board {

// Puts the mechanics into the seam of the current runtime. Call once the
// runtime exists, at start-up (and in tests that play the real rules).
void RegisterMechanics();

}  // namespace board
