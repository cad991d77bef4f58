/*
 * Takes a press on quit through one or two confirmations to the end of the level.
 * ExitGameWindow::OnClickQuit either calls ConfirmedQuit itself or hands over to
 * ExitGameLianshengWindow, whose own confirm calls it with the streak flag set. Both paths depend
 * on LevelCanBeQuit, which asks the level scene, because the level can be won or decided while a
 * window is still open. ConfirmedQuit marks the scene as quit before it does anything else.
 */
#include "level/ExitGameWindow.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "board/model/BoardServices.h"
#include "data/UserData.h"
#include "data/UserDataDifficult.h"
#include "engine/Clock.h"
#include "engine/Log.h"
#include "framework/LanguageManager.h"
#include "framework/UIManager.h"
#include "level/GameScene.h"
#include "level/LevelServices.h"
#include "level/LevelUI.h"
#include "level/RePlayWindow.h"

namespace {

void SetBlocked(bool on) { BoardServices::Mechanics().candyChange.shopOn = on; }

std::int64_t SecondsPlayed() {
    auto* g = GameScene::Instance();
    return g ? engine::Clock::Now() - g->startTime : 0;
}

// An index past the list leaves the picture as it is. The native size is taken after the sprite is
// set, because it depends on the new sprite.
void SetSprite(engine::Image* img, const std::vector<std::string>& sprites, std::size_t i) {
    if (!img || i >= sprites.size()) return;
    img->SetSprite(sprites[i]);
    img->SetNativeSize();
}

}  // namespace

bool LevelCanBeQuit() {
    auto* g = GameScene::Instance();
    return !g || (!g->Decided() && !g->WinUnderWay());
}

bool ConfirmedQuit(bool fromStreakWarning) {
    if (!LevelCanBeQuit()) return false;
    // Decided before the interstitial and the replay window, so that a further confirm stops at
    // the check above.
    if (auto* g = GameScene::Instance()) g->Decide(GameScene::LevelState::Quit);
    auto& shop = LevelServices::Shop();
    // A failing interstitial is only logged, because the quit still has to reach the replay
    // window.
    try {
        shop.ShowInterstitial("InterstitialQuit");
    } catch (const std::exception& e) {
        engine::Log::Info(std::string("interstitial: ") + e.what());
    }
    UIManager::OpenUIWindow<RePlayWindow>();
    // Moves used are the starting moves plus the bought ones less those left: 20 + 5 - 3 gives 22.
    if (auto* g = GameScene::Instance()) g->iAliyunUseMoveNum = g->iAliyunMoveNum + g->buyMoveTotal - g->iMoveNum;
    shop.AliyunLevelLog("pause_quit_quit", SecondsPlayed());
    if (fromStreakWarning) {
        shop.OndelLevelLogFailQuit(true);
        auto& user = UserData::Instance();
        user.AddAliyunFailCount(user.GetUserSelectLevel());
    }
    return true;
}

// ---- the quit confirmation ---------------------------------------------------------------

void ExitGameWindow::OnInit() {
    ExitGame_title = engine::Ref<engine::Text>(GetText("ExitGame_title"));
    ExitGame_info = engine::Ref<engine::Text>(GetText("ExitGame_info"));
    ExitGame_btn = engine::Ref<engine::Text>(GetText("ExitGame_btn"));
    const engine::Ref<ExitGameWindow> self(this);
    GetButton("Confirm")->onClick.Add([self] {
        if (self) self->OnClickQuit();
    });
    GetButton("Close")->onClick.Add([self] {
        if (self) self->OnClickClose();
    });
}

void ExitGameWindow::OnOpen() {
    levelui::SetText(ExitGame_title.Get(), LanguageManager::GetTextByKey("ExitGame_title"));
    levelui::SetText(ExitGame_info.Get(), LanguageManager::GetTextByKey("ExitGame_info"));
    levelui::SetText(ExitGame_btn.Get(), LanguageManager::GetTextByKey("ExitGame_btn"));
}

void ExitGameWindow::OnShow() {
    UIWindowBase::OnShow();
    SetBlocked(true);
}

void ExitGameWindow::OnHide() {
    UIWindowBase::OnHide();
    SetBlocked(false);
}

void ExitGameWindow::OnClose() {
    UIWindowBase::OnClose();
    SetBlocked(false);
}

void ExitGameWindow::OnClickQuit() {
    // One confirmation per opening: the replay window opens over this one.
    if (UIManager::s_UIStackManager()->GetLastUI(UIType::Normal) != this) return;
    // Won, or already given up: there is nothing left to quit.
    if (!LevelCanBeQuit()) {
        UIManager::CloseUIWindow(this, true);
        return;
    }
    // Without a streak to lose, or on a difficult level, no warning is needed. The result of
    // ConfirmedQuit can be ignored, as LevelCanBeQuit was tested just above.
    if (UserData::Instance().GetNowWinningStreak() <= 0 || UserDataDifficult::Instance().isDifficultLevel) {
        ConfirmedQuit(false);
    } else {
        // Closed before the warning opens, so that closing the warning does not lead back to this
        // question.
        UIManager::CloseUIWindow(this, true);
        UIManager::OpenUIWindow<ExitGameLianshengWindow>();
    }
    // Written for both branches, so it records the press on Confirm, even when only the warning
    // has been opened.
    LevelServices::Shop().OndelLevelLog("quit", SecondsPlayed());
}

// ---- the streak warning ------------------------------------------------------------------

void ExitGameLianshengWindow::Load(const nlohmann::json& p) {
    UIWindowBase::Load(p);
    lianshengSprite = levelui::PathListProp(p, "lianshengSprite");
    roleSprite = levelui::PathListProp(p, "roleSprite");
}

void ExitGameLianshengWindow::OnInit() {
    PropImage = engine::Ref<engine::Image>(GetImage("PropImage"));
    RoleImage = engine::Ref<engine::Image>(GetImage("RoleImage"));
    Crown_txt = engine::Ref<engine::Text>(GetText("Crown_txt"));
    const engine::Ref<ExitGameLianshengWindow> self(this);
    GetButton("Confirm")->onClick.Add([self] {
        if (self) self->OnClickQuit();
    });
    GetButton("Close")->onClick.Add([self] {
        if (self) self->OnClickClose();
    });
}

void ExitGameLianshengWindow::OnOpen() {
    const std::int32_t t = UserData::GetWinningType();
    const std::int32_t s = UserData::Instance().GetNowWinningStreak();
    if (s > 0) {
        // Streaks of 1, 2 and 3 or more give steps 0, 1 and 2. Type 2 uses the second half of
        // roleSprite, so a streak of 5 shows entry 2 + 3 = 5 there, while lianshengSprite stays at
        // entry 2.
        const auto step = static_cast<std::size_t>(std::min(s, 3) - 1);
        SetSprite(PropImage.Get(), lianshengSprite, step);
        SetSprite(RoleImage.Get(), roleSprite, t == 2 ? step + 3 : step);
    }
    // Other types leave the text as it was.
    if (t == 2) levelui::SetText(Crown_txt.Get(), LanguageManager::GetTextByKey("Flower_title"));
    else if (t == 1) levelui::SetText(Crown_txt.Get(), LanguageManager::GetTextByKey("Crown"));
}

void ExitGameLianshengWindow::OnClickQuit() {
    if (UIManager::s_UIStackManager()->GetLastUI(UIType::Normal) != this) return;
    // When the level can no longer be quit, the warning just closes and nothing is recorded.
    if (!ConfirmedQuit(true)) UIManager::CloseUIWindow(this, true);
}
