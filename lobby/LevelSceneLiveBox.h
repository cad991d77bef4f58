#pragma once
// The count of lives on their way to the lobby's life counter. A stored extra
// life may be taken only while the lives and those in flight stay below five.
// The count lives with the lobby: each lobby starts with none in flight (the
// component's wake, and LevelScene's for a scene without the component).
#include <cstdint>

#include "data/UserData.h"
#include "engine/GameObject.h"
#include "level/LevelUI.h"

class LevelSceneLiveBox : public engine::Behaviour {
public:
    static inline std::int32_t flyLife = 0;

    static LevelSceneLiveBox* Instance() { return s_instance.Get(); }
    static void AddFlyLife() { ++flyLife; }
    static void DelFlyLife() { --flyLife; }
    static bool GetCanAdd() {
        return static_cast<std::int64_t>(UserData::Instance().GetUserLife()) + flyLife < UserData::c_maxLife;
    }

protected:
    void Awake() override {
        s_instance.Set(this);
        flyLife = 0;
    }

private:
    static inline StaticInstance<LevelSceneLiveBox> s_instance;
};
