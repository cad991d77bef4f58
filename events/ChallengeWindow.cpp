/*
 * Wires the invitation's two buttons; play logs the event, closes this window and then opens the
 * ladder.
 */
#include "events/ChallengeWindow.h"

#include "events/DifficultLevelWindow.h"
#include "framework/UIManager.h"
#include "lobby/LobbyServices.h"

void ChallengeWindow::OnInit() {
    // The handlers hold this reference and test it, so a click after the window is gone does
    // nothing.
    const engine::Ref<ChallengeWindow> self(this);
    if (auto* play = GetButton("PlayBtn"))
        play->onClick.Add([self] {
            if (self) self->OnClickPlay();
        });
    if (auto* close = GetButton("CloseBtn"))
        close->onClick.Add([self] {
            if (self) self->OnClickClose();
        });
}

void ChallengeWindow::OnClickPlay() {
    LobbyServices::Analytics().EventLog("challenge", "popup");
    UIManager::CloseUIWindow(this, true);
    UIManager::OpenUIWindow<DifficultLevelWindow>();
}
