#pragma once
// Whether the level's board is at rest: past its busy time, not shuffling,
// and every piece still. For the tests of layers that play a level.
#include "board/model/Candy.h"
#include "board/model/CandyGameManage.h"
#include "engine/Time.h"

namespace testsupport {

inline bool BoardIdle() {
    auto* b = CandyGameManage::InstanceManage();
    if (!b || engine::Time::time() < b->delayTime || b->isGameStalemate) return false;
    for (Candy* p : b->CandyObjArray.All())
        if (!p->GetIsNone()) return false;
    return true;
}

}  // namespace testsupport
