#pragma once
// The count of lives on their way to the lobby's life counter. A stored extra
// life may be taken only while the lives and those in flight stay below five.
// The count lives with the lobby: each lobby starts with none in flight.
#include <cstdint>

#include "data/UserData.h"

class LevelSceneLiveBox {
public:
    static inline std::int32_t flyLife = 0;

    static void AddFlyLife() { ++flyLife; }
    static void DelFlyLife() { --flyLife; }
    static bool GetCanAdd() {
        return static_cast<std::int64_t>(UserData::Instance().GetUserLife()) + flyLife < UserData::c_maxLife;
    }
};
