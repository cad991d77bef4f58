#pragma once
// An invitation to the hard-level ladder: its play button opens the ladder.
// Nothing in the game opens it at present.
//
// Children: PlayBtn, CloseBtn.
#include "framework/UIWindowBase.h"

class ChallengeWindow : public UIWindowBase {
public:
    void OnClickPlay();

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
