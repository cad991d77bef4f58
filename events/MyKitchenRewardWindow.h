#pragma once
// The kitchen's reward popup, kept beside the kitchen window: all it shows
// lies in its template, and nothing in the game opens it.
#include "framework/UIWindowBase.h"

class MyKitchenRewardWindow : public UIWindowBase {
public:
    // Its close button.
    void OnInit() override;
    void OnOpen() override {}
    void OnRefresh() override {}
    engine::Routine EnterAnim(UIAnimCallBack c, UICallBack cb, ObjectArray o) override {
        return StandardEnterAnim(std::move(c), std::move(cb), std::move(o));
    }
    engine::Routine PauserAnim(UIAnimCallBack c, UICallBack cb, ObjectArray o) override {
        return StandardPauserAnim(std::move(c), std::move(cb), std::move(o));
    }
    engine::Routine ExitAnim(UIAnimCallBack c, UICallBack cb, ObjectArray o) override {
        return StandardExitAnim(std::move(c), std::move(cb), std::move(o));
    }
};
