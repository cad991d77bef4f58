#pragma once
// The standard animations of an events window (the window base's, each as a
// routine of the window that ends one frame later), written once.
#define EVENTS_STANDARD_ANIMS                                                             \
    engine::Routine EnterAnim(UIAnimCallBack c, UICallBack cb, ObjectArray o) override {   \
        return StandardEnterAnim(std::move(c), std::move(cb), std::move(o));               \
    }                                                                                      \
    engine::Routine PauserAnim(UIAnimCallBack c, UICallBack cb, ObjectArray o) override {  \
        return StandardPauserAnim(std::move(c), std::move(cb), std::move(o));              \
    }                                                                                      \
    engine::Routine ExitAnim(UIAnimCallBack c, UICallBack cb, ObjectArray o) override {    \
        return StandardExitAnim(std::move(c), std::move(cb), std::move(o));                \
    }
