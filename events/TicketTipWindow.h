#pragma once
// The ticket tip, opened by the lobby's ticket counter: play levels to earn
// tickets, with a Play button that opens the play window on top. Opening it
// ends the new player's opening (the opening story counts as seen).
//
// Children: the texts txt_info and txt_playBtn (on PlayBtn); the buttons
// PlayBtn and CloseBtn; newUserMask and fx_ui_hand, shown on the first
// opening only (the ticket step of the new player's guide).
#include "engine/Graphic.h"
#include "framework/UIWindowBase.h"
#include "lobby/LobbyWindowKit.h"

class TicketTipWindow : public UIWindowBase {
public:
    engine::Ref<engine::Text> txt_info, txt_playBtn;
    engine::Ref<engine::GameObject> newUserMask, fx_ui_hand;

    void OnPlayClickCB();
    void OnCloseClickCB();

    void OnInit() override;
    void OnOpen() override;
    void OnRefresh() override {}
    LOBBY_STANDARD_ANIMS
};
