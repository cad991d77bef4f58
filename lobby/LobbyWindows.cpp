/*
 * Connects the child texts and buttons of the windows to code. OnInit stores references to the
 * texts and binds the clicks; OnOpen then writes translated strings through those references, so
 * OnInit has to come first. Texts that depend on the opener arrive through InitContent or SetTitle
 * instead. A click closes a window, hands the save choice to the social service, changes the scene
 * or ends the game.
 */
#include "lobby/LobbyWindows.h"

#include "data/UserData.h"
#include "framework/ApplicationManager.h"
#include "framework/LanguageManager.h"
#include "framework/UIManager.h"
#include "engine/Clock.h"
#include "engine/Log.h"
#include "engine/Runtime.h"
#include "level/GameScene.h"
#include "level/LevelServices.h"
#include "level/LevelUI.h"
#include "lobby/LobbyWindowKit.h"
#include "lobby/GameEntry.h"
#include "lobby/LobbyServices.h"

namespace {

using lobbyui::OnClick;
using lobbyui::Text;

}  // namespace

// ---- the load-error window ------------------------------------------------------------

void LoadErrWindow::OnInit() {
    text = engine::Ref<engine::Text>(GetText("text"));
    title = engine::Ref<engine::Text>(GetText("title"));
    btn = engine::Ref<engine::Text>(GetText("btnText"));
    // The template argument is spelled out because this is a LoadErrWindow pointer while
    // OnClickClose belongs to UIWindowBase. Left to deduction, W would get two different types and
    // the call would not compile.
    OnClick<UIWindowBase>(this, GetButton("btn"), &UIWindowBase::OnClickClose);
    OnClick<UIWindowBase>(this, GetButton("Bg"), &UIWindowBase::OnClickNull);
}

// Writes the title and the button label only. The message is the opener's to give, through
// InitContent, as MainScene::ShowError does from its open callback.
void LoadErrWindow::OnOpen() {
    levelui::SetText(title.Get(), Text("LoadFailTip"));
    levelui::SetText(btn.Get(), Text("Liansheng_btn"));
}

void LoadErrWindow::InitContent(const std::string& content) { levelui::SetText(text.Get(), content); }

// ---- the cloud-save choice ------------------------------------------------------------

void LoadArchiveWindow::OnInit() {
    // Each row pairs the address of a member with the name of its child, so the loop below writes
    // into the window's own fields. A new text needs its member and one row here; a misspelt name
    // still compiles.
    const std::pair<engine::Ref<engine::Text>*, const char*> texts[] = {
        {&localLevelText, "localLevelText"},       {&serverLevelText, "serverLevelText"},
        {&localGoldText, "localGoldText"},         {&serverGoldText, "serverGoldText"},
        {&serverTimeText, "serverTimeText"},       {&txt_LoadCompleted, "txt_LoadCompleted"},
        {&txt_title1, "txt_title1"},               {&txt_title2, "txt_title2"},
        {&txt_SavedOnDevice1, "txt_SavedOnDevice1"}, {&txt_SavedOnDevice2, "txt_SavedOnDevice2"},
        {&txt_Btn1, "txt_Btn1"},                   {&txt_Btn2, "txt_Btn2"}};
    for (const auto& [field, name] : texts) *field = engine::Ref<engine::Text>(GetText(name));
    OnClick(this, GetButton("ServerBtn"), &LoadArchiveWindow::OnClickGetServerData);
    OnClick(this, GetButton("LocalBtn"), &LoadArchiveWindow::OnClickGetLoaclData);
}

// Local values come from UserData, cloud values from the social service's record. Without a record
// the cloud level and gold are blank and the sync line ends after its colon, so an empty record is
// not read through.
void LoadArchiveWindow::OnOpen() {
    auto& user = UserData::Instance();
    levelui::SetText(localLevelText.Get(), std::to_string(user.GetUserSelectLevel()));
    levelui::SetText(localGoldText.Get(), std::to_string(user.GetUserGold()));
    const auto cloud = LobbyServices::Social().ServerRecord();
    // The cloud level is shown one higher than recorded: 4 in the record reads 5 here. Gold is
    // shown as recorded.
    levelui::SetText(serverLevelText.Get(), cloud ? std::to_string(cloud->level + 1) : "");
    levelui::SetText(serverGoldText.Get(), cloud ? std::to_string(cloud->gold) : "");
    levelui::SetText(serverTimeText.Get(), Text("LastSync") + ":" + (cloud ? cloud->uptime : ""));
    levelui::SetText(txt_LoadCompleted.Get(), Text("LoadCompleted"));
    levelui::SetText(txt_title1.Get(), Text("AttentonSyncing"));
    levelui::SetText(txt_title2.Get(), Text("WouldYouLike"));
    levelui::SetText(txt_SavedOnDevice1.Get(), Text("SavedOnDevice"));
    levelui::SetText(txt_SavedOnDevice2.Get(), Text("SavedOnServer"));
    levelui::SetText(txt_Btn1.Get(), Text("LoadGame"));
    levelui::SetText(txt_Btn2.Get(), Text("LoadGame"));
}

void LoadArchiveWindow::OnClickGetServerData() {
    // The service call after the close uses no member of this window, so it does not depend on the
    // window outliving the close. The same holds for the local choice below.
    UIManager::CloseUIWindow(this, true);
    LobbyServices::Social().GetServerData();
}

void LoadArchiveWindow::OnClickGetLoaclData() {
    UIManager::CloseUIWindow(this, true);
    LobbyServices::Social().GetLoaclData();
}

// ---- the one-button window ------------------------------------------------------------

void MainWindow::OnInit() {
    // The handler captures nothing, so unlike the OnClick bindings it needs no reference back to
    // the window.
    if (engine::Button* play = GetButton("PlayBtn"))
        play->onClick.Add([] { GameEntry::ChangeScene(ApplicationManager::LevelScene); });
}

// ---- leaving the game -----------------------------------------------------------------

void LevelSceneExitGameWindow::OnInit() {
    LevelSceneExitGame_title = engine::Ref<engine::Text>(GetText("LevelSceneExitGame_title"));
    LevelSceneExitGame_info = engine::Ref<engine::Text>(GetText("LevelSceneExitGame_info"));
    LevelSceneExitGame_btn = engine::Ref<engine::Text>(GetText("LevelSceneExitGame_btn"));
    OnClick(this, GetButton("ExitBtn"), &LevelSceneExitGameWindow::ExitGame);
    OnClick<UIWindowBase>(this, GetButton("CloseBtn"), &UIWindowBase::OnClickClose);
    OnClick<UIWindowBase>(this, GetButton("Bg"), &UIWindowBase::OnClickNull);
}

void LevelSceneExitGameWindow::OnOpen() {
    levelui::SetText(LevelSceneExitGame_title.Get(), Text("LevelSceneExitGame_title"));
    levelui::SetText(LevelSceneExitGame_info.Get(), Text("LevelSceneExitGame_info"));
    levelui::SetText(LevelSceneExitGame_btn.Get(), Text("LevelSceneExitGame_btn"));
}

void LevelSceneExitGameWindow::ExitGame() {
    // The partner hears how long the last level ran, and that the player
    // left; without a level played in this run there is nothing to say.
    try {
        // Empty when no level has started. The span sent runs from the last level's start to this
        // click: a start at 12:00 and a click at 12:05 give five minutes.
        if (const auto started = GameScene::LastLevelStartTime()) {
            auto& shop = LevelServices::Shop();
            shop.OndelLevelLog("quit", engine::Clock::Now() - *started);
            shop.OndelLaunchAndUserExit("exit", "None");
        }
    } catch (const std::exception& e) {
        // A failed report is logged and dropped so that it cannot keep the player from quitting.
        // If the first event throws, the second is not sent.
        engine::Log::Warning(std::string("exit events not sent: ") + e.what());
    }
    // Stands outside the try and the condition, so the quit is requested with or without a played
    // level.
    engine::Runtime::Get().RequestQuit();
}

// ---- the privacy window ----------------------------------------------------------------

void PrivacyPolicyWindow::OnInit() {
    OnClick<UIWindowBase>(this, GetButton("CloseBtn"), &UIWindowBase::OnClickClose);
}

// ---- the stand-in ---------------------------------------------------------------------

void LobbyStandInWindow::OnInit() {
    title = engine::Ref<engine::Text>(GetText("title"));
    OnClick<UIWindowBase>(this, GetButton("CloseBtn"), &UIWindowBase::OnClickClose);
    // Here the background closes the window just as CloseBtn does, where the windows above bind it
    // to OnClickNull.
    OnClick<UIWindowBase>(this, GetButton("Bg"), &UIWindowBase::OnClickClose);
}

// OnOpen writes nothing for this window, so the title is what the opener passes here, shown as
// given.
void LobbyStandInWindow::SetTitle(const std::string& name) { levelui::SetText(title.Get(), name); }
