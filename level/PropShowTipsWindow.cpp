/*
 * Shows a hint picture, records that it was shown for the selected level, and passes on to the
 * replay window.
 */
#include "level/PropShowTipsWindow.h"

#include <algorithm>

#include "data/UserData.h"
#include "framework/RecordManager.h"
#include "framework/UIManager.h"
#include "level/LevelUI.h"
#include "level/RePlayWindow.h"

void PropShowTipsWindow::Load(const nlohmann::json& p) {
    UIWindowBase::Load(p);
    bgTips = levelui::PathListProp(p, "bgTips");
}

void PropShowTipsWindow::OnInit() {
    bgTipImg = engine::Ref<engine::Image>(GetImage("bgTipImg"));
    const engine::Ref<PropShowTipsWindow> self(this);
    GetButton("Confirm")->onClick.Add([self] {
        if (self) self->OnclickConfirm();
    });
    GetButton("Close")->onClick.Add([self] {
        if (self) self->OnClickClose();
    });
}

void PropShowTipsWindow::OnOpen() {
    // Values outside 0 to 2 are pulled to the nearest end, so 5 shows the third picture. A list
    // too short for the index leaves the layout's sprite.
    const auto i = static_cast<std::size_t>(std::clamp(ShowTipImg, 0, 2));
    if (auto* img = bgTipImg.Get(); img && i < bgTips.size()) img->SetSprite(bgTips[i]);
    RecordManager::SaveRecord("GameData", "haveShowTip_" + std::to_string(UserData::Instance().GetUserSelectLevel()), true);
}

void PropShowTipsWindow::OnclickConfirm() {
    // Ignores presses while another normal window is on top, which prevents opening a second
    // replay window.
    if (UIManager::s_UIStackManager()->GetLastUI(UIType::Normal) != this) return;
    UIManager::OpenUIWindow<RePlayWindow>();
}
