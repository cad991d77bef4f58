#pragma once
// The kitchen's reward popup, kept beside the kitchen window: all it shows
// lies in its template, and nothing in the game opens it.
#include "lobby/LobbyWindowKit.h"
#include "framework/UIWindowBase.h"

class MyKitchenRewardWindow : public UIWindowBase {
public:
    // Its close button.
    void OnInit() override;
    void OnOpen() override {}
    void OnRefresh() override {}
    LOBBY_STANDARD_ANIMS
};
