#pragma once
// A one-time hint shown in place of the replay window once a level has
// failed more than twice: a picture that suggests boosters, picked by how
// close the player came (BuyMoveWindow::getTipImageIndex). Its confirm (and
// its close) opens the replay window on top.
//
// Children (m_objectList): bgTipImg (image), Confirm, Close (buttons).
// Template property "bgTips": at least three sprite paths.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Graphic.h"
#include "framework/UIWindowBase.h"

class PropShowTipsWindow : public UIWindowBase {
public:
    // Set by the buy-moves window before it opens this one (0 to 2).
    static inline std::int32_t ShowTipImg = 0;

    engine::Ref<engine::Image> bgTipImg;
    std::vector<std::string> bgTips;

    void OnclickConfirm();
    void OnClickClose() override { OnclickConfirm(); }

    void OnInit() override;
    void OnOpen() override;
    void OnRefresh() override {}
    engine::Routine EnterAnim(UIAnimCallBack c, UICallBack cb, ObjectArray objs) override {
        return StandardEnterAnim(std::move(c), std::move(cb), std::move(objs));
    }
    engine::Routine PauserAnim(UIAnimCallBack c, UICallBack cb, ObjectArray objs) override {
        return StandardPauserAnim(std::move(c), std::move(cb), std::move(objs));
    }
    engine::Routine ExitAnim(UIAnimCallBack c, UICallBack cb, ObjectArray objs) override {
        return StandardExitAnim(std::move(c), std::move(cb), std::move(objs));
    }
    void Load(const nlohmann::json& props) override;
};
