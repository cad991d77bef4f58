// The lobby's developer tools: the developer buttons and their debug switch
// (LevelSceneActivity), the panel and instant-win buttons and the developer
// keys (LevelScene). None of them exists, and nothing is sent, outside a
// developer build.
#include "data/UserData.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Selectable.h"
#include "engine/Settings.h"
#include "framework/ApplicationManager.h"
#include "framework/DebugHelper.h"
#include "framework/Log.h"
#include "framework/UIManager.h"
#include "framework/UIStackManager.h"
#include "level/GameSceneProp.h"
#include "level/LevelServices.h"
#include "lobby/CDKWindow.h"
#include "lobby/LevelScene.h"
#include "lobby/LevelSceneActivity.h"
#include "lobby/LevelSceneEvent.h"
#include "lobby/LevelSceneFX.h"

namespace {

bool Developing() { return ApplicationManager::appMode() == AppMode::Developing; }

void BindTo(engine::GameObject* go, void (LevelScene::*handler)()) {
    auto* button = go ? go->GetComponent<engine::Button>() : nullptr;
    if (!button) return;
    button->onClick.Add([handler] {
        if (LevelScene* lobby = LevelScene::Instance()) (lobby->*handler)();
    });
}

}  // namespace

// ---- the developer buttons and the debug switch ---------------------------------------------

void LevelSceneActivity::ShowDeveloperButtons(bool show) {
    levelui::SetActive(cdkObj.Get(), show);
    levelui::SetActive(winObj.Get(), show);
}

void LevelSceneActivity::StartDebugSwitch() {
    const bool developing = Developing();
    ShowDeveloperButtons(developing);
    if (!developing) return;
    BindTo(cdkObj.Get(), &LevelScene::ClickTest);
    BindTo(winObj.Get(), &LevelScene::ClickWin);
    // The level scene's switch and this one answer to the same endpoints.
    const std::string host = engine::Settings::GetString(GameSceneProp::DebugHostSetting);
    if (host.empty()) return;
    LoadCDK(host + "/debug.php");
    LoadCDK(host + "/login.jsp");
}

void LevelSceneActivity::LoadCDK(const std::string& url) {
    if (!Developing()) return;
    const std::string reply = engine::Settings::GetString(GameSceneProp::DebugReplySetting);
    const engine::Ref<LevelSceneActivity> self(this);
    LevelServices::Http().Get(url, [self, reply](int status, const std::string& body) {
        if (status == 0) {
            DebugHelper::Log("debug switch: " + body);
            return;
        }
        if (status == 200) DebugHelper::Log("debug switch answered: " + body);
        // An empty reply word would let any empty answer through.
        if (status != 200 || reply.empty() || body != reply) return;
        if (!Developing()) return;
        if (LevelSceneActivity* column = self.Get()) column->ShowDeveloperButtons(true);
        Log::Init(true);
    });
}

// ---- the panel, the instant win and the keys --------------------------------------------------

void LevelScene::ClickTest() {
    if (Developing()) UIManager::OpenUIWindow<CDKWindow>();
}

void LevelScene::WinNow() {
    auto& user = UserData::Instance();
    // The sequence lets the mask go when it ends.
    LobbyMask::Hold();
    user.GameWin(3);
    user.nowStar = 3;
    user.gameWin = true;
    // The after-win sequence pays what the win window would have booked.
    user.AddPendingWin(3, user.GetDailyTaskOpen() ? user.GetDailyTaskIndex() : -1);
    if (LevelSceneEvent* events = LevelSceneEvent::Instance()) events->StartAfterWin();
}

void LevelScene::ClickWin() {
    if (!Developing()) return;
    auto& user = UserData::Instance();
    user.AddWinNumByLevel();
    user.AddMiniGardenWinNum(1);
    user.AddPaintColorWinNum(1);
    user.AddMyKitchenFoodInWin(1, 0);
    user.AddUserTicket(1);
    // The ticket flies in with the sequence.
    levelui::SetText(Top_TicketText.Get(), std::to_string(user.GetUserTicket() - 1));
    LevelSceneFX::iFlyTicket += 1;
    if (user.GetUserLevel() < user.GetMaxLevel()) {
        user.AddUserLevel();
        if (user.GetUserLevel() == user.GetMaxLevel()) user.AddUserStageLevel();
    }
    if (LevelSceneEvent* events = LevelSceneEvent::Instance()) {
        events->SetPlayBtnAnimColorChg(2);
        events->SetPlayBtnColor();
    }
    WinNow();
}

void LevelScene::DeveloperKeys() {
    UIStackManager* stacks = UIManager::s_UIStackManager();
    if (UIWindowBase* top = stacks ? stacks->GetLastUI(UIType::TopBar) : nullptr; top && top->UIName() == "ShopLoadingWindow")
        return;
    if (engine::Input::GetKeyDown(engine::KeyCode::Q)) OnBackKey(true);
    if (engine::Input::GetKeyDown(engine::KeyCode::T)) WinNow();
}
