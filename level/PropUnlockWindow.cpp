/*
 * Holds the two booster popups. The first is a darkening laid over the play window, placed to
 * match that window's panel and opened without animation. The second announces an in-level
 * booster: OnOpen finds the unlock, fills in the texts and hands over the credit, and receiveReard
 * passes the same rewards on when Claim is pressed.
 */
#include "level/PropUnlockWindow.h"

#include "data/UserData.h"
#include "framework/LanguageManager.h"
#include "framework/UIManager.h"
#include "level/LevelUI.h"
#include "level/PlayWindow.h"

// ---- the introduction's darkening ---------------------------------------------------

void PropUnlock2Window::OnInit() {
    PropUnlock2_info = engine::Ref<engine::Text>(GetText("PropUnlock2_info"));
    PropUnlock2_btn = engine::Ref<engine::Text>(GetText("PropUnlock2_btn"));
    maskBG = engine::Ref<engine::GameObject>(GetObject("maskBG"));
    engine::Ref<PropUnlock2Window> self(this);
    GetButton("Close")->onClick.Add([self] {
        if (self) self->OnClickClose();
    });
}

void PropUnlock2Window::OnOpen() {
    // The play window's panel stands 110 higher while it shows its video offer.
    PlayWindow* play = PlayWindow::Instance();
    // With no play window alive the mask takes the 0 position.
    levelui::SetLocal(maskBG.Get(), {0, play && play->isShowAD ? 118.0f : 0.0f, 0});
    levelui::SetText(PropUnlock2_info.Get(), LanguageManager::GetTextByKey("PropUnlock2_info"));
    levelui::SetText(PropUnlock2_btn.Get(), LanguageManager::GetTextByKey("PropUnlock2_btn"));
}

// Calls the callback at once instead of playing the standard animation, then ends a frame later;
// the co_await also makes the function a coroutine. The other two work the same way.
engine::Routine PropUnlock2Window::EnterAnim(UIAnimCallBack c, UICallBack cb, ObjectArray objs) {
    if (c) c(this, cb, objs);
    co_await engine::NextFrame{};
}

engine::Routine PropUnlock2Window::PauserAnim(UIAnimCallBack c, UICallBack cb, ObjectArray objs) {
    if (c) c(this, cb, objs);
    co_await engine::NextFrame{};
}

engine::Routine PropUnlock2Window::ExitAnim(UIAnimCallBack c, UICallBack cb, ObjectArray objs) {
    if (c) c(this, cb, objs);
    co_await engine::NextFrame{};
}

// ---- the in-level booster announcement -------------------------------------------------

std::optional<PropUnlockWindow::Unlock> PropUnlockWindow::UnlockAt(std::int32_t passedLevels) {
    using K = data::AdjustEventKey;
    static const Unlock kUnlocks[] = {
        {7, 4, "Prop/target_icon_4c", "PropUnlock_info_text_4", "PropUnlock_info_name_text_4", K::New_38_Finish},
        {12, 5, "Prop/target_icon_5c", "PropUnlock_info_text_5", "PropUnlock_info_name_text_5", K::New_65_Finish},
        {17, 6, "Prop/target_icon_6c", "PropUnlock_info_text_6", "PropUnlock_info_name_text_6", K::New_84_Finish},
        {23, 9, "Prop/target_icon_9c", "PropUnlock_info_text_7", "PropUnlock_info_name_text_7", K::New_84_Finish},
    };
    // The count must match exactly: 12 finds booster 5, while 13 finds nothing.
    for (const auto& u : kUnlocks)
        if (u.passedLevels == passedLevels) return u;
    return std::nullopt;
}

void PropUnlockWindow::OnInit() {
    propIcon = engine::Ref<engine::Image>(GetImage("propIcon"));
    PropUnlock_title = engine::Ref<engine::Text>(GetText("PropUnlock_title"));
    PropUnlock_info_text = engine::Ref<engine::Text>(GetText("PropUnlock_info_text"));
    PropUnlock_info_name_text = engine::Ref<engine::Text>(GetText("PropUnlock_info_name_text"));
    engine::Ref<PropUnlockWindow> self(this);
    GetButton("Claim")->onClick.Add([self] {
        if (self) self->receiveReard();
    });
}

void PropUnlockWindow::OnOpen() {
    rewardlist.clear();
    auto& user = UserData::Instance();
    // The unlock of the level just passed, else one a higher popup held back.
    auto unlock = UnlockAt(user.GetUserLevel());
    // Takes the first held-back entry that has a row in the table, and none if the current level
    // already gave one.
    for (const std::int32_t waiting : user.GetWaitingPropUnlocks()) {
        if (unlock) break;
        unlock = UnlockAt(waiting);
    }
    // The title names the level after the passed ones, so the unlock at 7 reads 8. With no unlock
    // it names the selected level, and rewardlist stays empty.
    const std::int32_t titleLevel = unlock ? unlock->passedLevels + 1 : user.GetUserSelectLevel();
    levelui::SetText(PropUnlock_title.Get(), levelui::TextWith("PropUnlock_title", std::to_string(titleLevel)));
    if (!unlock) return;
    if (engine::Image* icon = propIcon.Get()) icon->SetSprite(unlock->icon);
    levelui::SetText(PropUnlock_info_text.Get(), LanguageManager::GetTextByKey(unlock->infoKey));
    levelui::SetText(PropUnlock_info_name_text.Get(), LanguageManager::GetTextByKey(unlock->nameKey));
    rewardlist.emplace_back(unlock->propId, 3);
    // The credit is made on opening, not on Claim; rewardlist only carries the same three pieces
    // on to receiveReard.
    user.CreditPropUnlock(unlock->passedLevels, unlock->propId, 3);
    auto& shop = LevelServices::Shop();
    shop.AddEvent(unlock->event);
    shop.OndelPropLog("resget", "prop_get_lvbox", unlock->propId, 3, true, "Prop");
}

void PropUnlockWindow::receiveReard() {
    // Works on a copy, so the list stays whole even if the reward path closes or reopens this
    // window, where OnOpen would clear rewardlist.
    const std::vector<RewardObj> rewards = rewardlist;
    LevelServices::Shop().PropUnLockReward(rewards);
    if (onClaim) onClaim(rewards);
    // The reward path closes the window when it is on top; what is left open
    // closes here.
    if (UIManager::GetUI("PropUnlockWindow") == this) OnClickClose();
}
