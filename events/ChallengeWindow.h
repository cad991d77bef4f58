#pragma once
// An invitation to the hard-level ladder: its play button opens the ladder.
// Nothing in the game opens it at present.
//
// Children: PlayBtn, CloseBtn.
#include "lobby/LobbyWindowKit.h"
#include "framework/UIWindowBase.h"

class ChallengeWindow : public UIWindowBase {
public:
    void OnClickPlay();

    void OnInit() override;
    void OnOpen() override {}
    void OnRefresh() override {}
    LOBBY_STANDARD_ANIMS
};
