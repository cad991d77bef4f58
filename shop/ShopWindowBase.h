#pragma once
// The two ways the shop's windows animate, written once:
//   StandardShopWindow: the base window's enter, pause and exit animations,
//     each followed by the end of the frame;
//   StillShopWindow: no motion at all, the completion at once and the end of
//     the frame, so a window opened above leaves it showing (the shop list,
//     the piggy bank's windows).
#include "framework/UIWindowBase.h"
#include "lobby/LobbyWindowKit.h"

class StandardShopWindow : public UIWindowBase {
public:
    LOBBY_STANDARD_ANIMS
};

class StillShopWindow : public UIWindowBase {
public:
    engine::Routine EnterAnim(UIAnimCallBack c, UICallBack cb, ObjectArray o) override { return Still(c, cb, o); }
    engine::Routine PauserAnim(UIAnimCallBack c, UICallBack cb, ObjectArray o) override { return Still(c, cb, o); }
    engine::Routine ExitAnim(UIAnimCallBack c, UICallBack cb, ObjectArray o) override { return Still(c, cb, o); }

private:
    engine::Routine Still(UIAnimCallBack c, UICallBack cb, ObjectArray o) {
        c(this, cb, o);
        co_await engine::NextFrame{};
    }
};
