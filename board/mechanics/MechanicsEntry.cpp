/*
 * Forwards the board model's mechanics calls to the singletons that do the work: filling,
 * swapping, removing, gravity, move search, shuffling and combining specials. The forwarding
 * object holds no data, so what lasts between calls lives in those singletons and outlives a
 * level. InitCandy therefore has to clear it before the new board is filled.
 */
#include "board/mechanics/MechanicsEntry.h"

#include "board/mechanics/CandyChange.h"
#include "board/mechanics/CandyCombine.h"
#include "board/mechanics/CandyManage.h"
#include "board/mechanics/DropManage.h"
#include "board/mechanics/MoveFinder.h"
#include "board/mechanics/RemoveManage.h"
#include "board/mechanics/Shuffle.h"

void BoardMechanicsImpl::InitCandy() {
    // Every level starts from nothing: a swap still being resolved when the
    // last level was left, its flags and its pieces must not hold this one.
    CandyChange::Instance().ResetForLevel();
    RemoveManage::ResetSeq();
    // Leaving a level makes this same call; repeating it here means gravity's lists are remade
    // even if the last level ended without it.
    DropManage::Instance().ExitGame();
    // Drops the listed moves and the remembered board look, so the first search of the level walks
    // the board instead of returning an earlier answer.
    MoveFinder::Instance().ResetForLevel();
    Shuffle::Instance().ResetForLevel();
    CandyManage::Instance().InitCandy();
}

void BoardMechanicsImpl::Refresh() { CandyManage::Instance().Refresh(); }

Candy* BoardMechanicsImpl::CandyInstantiate(int row, int col, const std::string& key, bool setPostion, bool isSetCandy) {
    return CandyManage::Instance().CandyInstantiate(row, col, key, setPostion, isSetCandy);
}

float BoardMechanicsImpl::GetOneTime() { return CandyManage::Instance().GetOneTime(); }
void BoardMechanicsImpl::OnUpdata() { CandyChange::Instance().OnUpdata(); }
void BoardMechanicsImpl::CheckRemove() { RemoveManage::Instance().CheckRemove(); }
void BoardMechanicsImpl::checkStrawberryLock() { RemoveManage::Instance().checkStrawberryLock(); }
void BoardMechanicsImpl::ChckShakeRemove() { RemoveManage::Instance().ChckShakeRemove(); }
void BoardMechanicsImpl::checkGameObj() { RemoveManage::Instance().checkGameObj(); }
int BoardMechanicsImpl::GetRemoveSeq() { return RemoveManage::GetRemoveSeq(); }
void BoardMechanicsImpl::FallingObject() { DropManage::Instance().FallingObject(); }
void BoardMechanicsImpl::ExitGame() { DropManage::Instance().ExitGame(); }
void BoardMechanicsImpl::CheckStalemate() { Shuffle::Instance().CheckStalemate(); }
// Can be called every frame: with tipTime at 10, a call at 14.9 returns at once, while one at 15
// sets tipTime to 15 before searching, so a search without a hint also waits five seconds.
void BoardMechanicsImpl::CheckTip() { MoveFinder::Instance().CheckTip(); }
void BoardMechanicsImpl::RemoveC(Candy* a, Candy* b, bool delay) { CandyCombine::Instance().RemoveC(a, b, delay); }
void BoardMechanicsImpl::RemoveCC(Candy* a, Candy* b) { CandyCombine::Instance().RemoveCC(a, b); }
void BoardMechanicsImpl::RemoveHV(Candy* a, Candy* b) { CandyCombine::Instance().RemoveHV(a, b); }
void BoardMechanicsImpl::Remove3HV(Candy* a, Candy* b) { CandyCombine::Instance().Remove3HV(a, b); }
void BoardMechanicsImpl::Remove3H(Candy* a, Candy* b) { CandyCombine::Instance().Remove3H(a, b); }
void BoardMechanicsImpl::Remove3V(Candy* a, Candy* b) { CandyCombine::Instance().Remove3V(a, b); }
void BoardMechanicsImpl::RemoveFT(Candy* a, Candy* b) { CandyCombine::Instance().RemoveFT(a, b); }
void BoardMechanicsImpl::RemoveTT(Candy* a, Candy* b) { CandyCombine::Instance().RemoveTT(a, b); }
void BoardMechanicsImpl::RemoveFF(Candy* a, Candy* b) { CandyCombine::Instance().RemoveFF(a, b); }

namespace board {

// Registering again replaces only the forwarder; the singletons keep their state.
void RegisterMechanics() { BoardServices::SetMechanics(std::make_shared<BoardMechanicsImpl>()); }

}  // namespace board
