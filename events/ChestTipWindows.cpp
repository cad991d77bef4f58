/*
 * Fills the two chest hints with the player's current figures and runs the entry window of the
 * limited-time chest. OnInit binds the buttons and OnOpen writes the texts. In the entry window,
 * OpenBaoxiang sets isOpen and starts the close, and ExitAnim turns that flag into a delayed
 * opening of the chest; its close button leaves the flag false, so the window just goes away.
 */
#include "events/ChestTipWindows.h"

#include "data/UserData.h"
#include "framework/LanguageManager.h"
#include "framework/Timer.h"
#include "framework/UIManager.h"
#include "level/LevelUI.h"

// A name without a button is skipped. The handler keeps a Ref and tests it at the click.
void StandardTipWindow::BindClose(const char* name) {
    const engine::Ref<StandardTipWindow> self(this);
    if (auto* b = GetButton(name))
        b->onClick.Add([self] {
            if (self) self->OnClickClose();
        });
}

void StarChestTipWindow::OnInit() {
    BindClose("OkBtn");
    BindClose("CloseBtn");
}

void StarChestTipWindow::OnOpen() {
    UserData& user = UserData::Instance();
    levelui::SetText(GetText("StarChestTip_title"), LanguageManager::GetTextByKey("StarChestTip_title"));
    // Stars still missing: a need of 20 with 15 collected shows 5.
    levelui::SetText(GetText("StarChestTip_tip"),
                     levelui::TextWith("StarChestTip_tip",
                                       std::to_string(user.GetUserStarBoxNeedNum() - user.GetUserStarBox())));
    levelui::SetText(GetText("StarChestTip_btn"), LanguageManager::GetTextByKey("StarChestTip_btn"));
}

void LevelChestTipWindow::OnInit() {
    BindClose("OkBtn");
    BindClose("CloseBtn");
}

void LevelChestTipWindow::OnOpen() {
    const std::string level = std::to_string(UserData::Instance().GetNexMagicBoxLevel());
    levelui::SetText(GetText("infoText"), levelui::TextWith("ReachLevelChest", level));
    levelui::SetText(GetText("LevelChest_title"), LanguageManager::GetTextByKey("LevelChest_title"));
    levelui::SetText(GetText("LevelChest_tip"), levelui::TextWith("LevelChest_tip", level));
    levelui::SetText(GetText("LevelChest_btn"), LanguageManager::GetTextByKey("LevelChest_btn"));
}

void XianshibaoxiangWindow::OnInit() {
    const engine::Ref<XianshibaoxiangWindow> self(this);
    if (auto* b = GetButton("OpenBtn"))
        b->onClick.Add([self] {
            if (self) self->OpenBaoxiang();
        });
    if (auto* b = GetButton("CloseBtn"))
        b->onClick.Add([self] {
            if (self) self->OnClickClose();
        });
}

// A reused window starts without the request of its last opening, so a
// later close never opens a chest nobody asked for.
void XianshibaoxiangWindow::OnOpen() { isOpen = false; }

void XianshibaoxiangWindow::OpenBaoxiang() {
    // Set before the close starts, because ExitAnim reads it.
    isOpen = true;
    UIManager::CloseUIWindow(this, true);
}

engine::Routine XianshibaoxiangWindow::ExitAnim(UIAnimCallBack c, UICallBack cb, ObjectArray o) {
    // Copied before c completes the close, so nothing c does to the window can change the
    // decision.
    const bool open = isOpen;
    c(this, cb, o);
    // A timer of its own: the closed window may be dropped from the cache
    // before the chest is due.
    if (open) Timer::DelayCallBack(0.2f, [] { UIManager::OpenTreasureChest(3); });
    // The co_await also makes this function a coroutine; without one it would lack a return value.
    co_await engine::NextFrame{};
}
