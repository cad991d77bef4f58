#pragma once
// The first scene's windows.
//
// LoadErrWindow reports a failed fetch of the story pack. Closing it (its
// button or a tap beside it) lets the first scene make its next attempt.
// Children: text, title (texts); btn (the button, with a text child "Text").
//
// LoadArchiveWindow is the cloud-save choice, opened by the social side when
// the cloud copy of the progress belongs to another install: it sets the
// local level and gold against the cloud record's and takes one of them.
// Children: the texts localLevelText, serverLevelText, localGoldText,
// serverGoldText, serverTimeText, txt_LoadCompleted, txt_title1, txt_title2,
// txt_SavedOnDevice1, txt_SavedOnDevice2, txt_Btn1, txt_Btn2; the buttons
// ServerBtn (keep the cloud copy) and LocalBtn (keep this device's).
//
// MainWindow has one play button (PlayBtn) that goes to the lobby.
//
// LevelSceneExitGameWindow asks whether to leave the game (the lobby's back
// key with nothing open). Children: the texts LevelSceneExitGame_title,
// LevelSceneExitGame_info, LevelSceneExitGame_btn; the buttons ExitBtn and
// CloseBtn.
//
// PrivacyPolicyWindow has a close button (CloseBtn) only; nothing opens it.
//
// LobbyStandInWindow stands in for a window the game does not have yet:
// its title (text "title") names the window; CloseBtn closes it.
#include <string>

#include "engine/Graphic.h"
#include "framework/UIWindowBase.h"
#include "lobby/LobbyWindowKit.h"

class LoadErrWindow : public UIWindowBase {
public:
    engine::Ref<engine::Text> text, title, btn;

    void InitContent(const std::string& content);

    void OnInit() override;
    void OnOpen() override;
    void OnRefresh() override {}
    LOBBY_STANDARD_ANIMS
};

class LoadArchiveWindow : public UIWindowBase {
public:
    engine::Ref<engine::Text> localLevelText, serverLevelText, localGoldText, serverGoldText, serverTimeText,
        txt_LoadCompleted, txt_title1, txt_title2, txt_SavedOnDevice1, txt_SavedOnDevice2, txt_Btn1, txt_Btn2;

    void OnClickGetServerData();
    void OnClickGetLoaclData();

    void OnInit() override;
    void OnOpen() override;
    void OnRefresh() override {}
    LOBBY_STANDARD_ANIMS
};

class MainWindow : public UIWindowBase {
public:
    void OnInit() override;
    void OnOpen() override {}
    void OnRefresh() override {}
    LOBBY_STANDARD_ANIMS
};

class LevelSceneExitGameWindow : public UIWindowBase {
public:
    engine::Ref<engine::Text> LevelSceneExitGame_title, LevelSceneExitGame_info, LevelSceneExitGame_btn;

    // The exit button: the partner's quit and exit events when a level was
    // played in this run, then the game ends.
    void ExitGame();

    void OnInit() override;
    void OnOpen() override;
    void OnRefresh() override {}
    LOBBY_STANDARD_ANIMS
};

class PrivacyPolicyWindow : public UIWindowBase {
public:
    void OnInit() override;
    void OnOpen() override {}
    void OnRefresh() override {}
    LOBBY_STANDARD_ANIMS
};

class LobbyStandInWindow : public UIWindowBase {
public:
    engine::Ref<engine::Text> title;
    void SetTitle(const std::string& name);

    void OnInit() override;
    void OnOpen() override {}
    void OnRefresh() override {}
    LOBBY_STANDARD_ANIMS
};

