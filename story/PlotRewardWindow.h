#pragma once
// The popup that pays one reward bag of the house page's progress panel. It
// credits the bag's row and marks the bag claimed in one write group before
// any animation, so a kill during the show neither loses the bag nor pays it
// twice; a bag already claimed pays nothing, however often it was opened.
// It then pulses the rewards, plays its fireworks and closes itself after
// 2.5 s, which parks the progress panel again.
//
// Children: "libaoObj" (parent of the fireworks), "titleImage", "Props" (the
// row of the nine slots in the panel's slot order, each with a "Text").
#include <array>
#include <cstdint>
#include <vector>

#include "engine/Graphic.h"
#include "framework/Timer.h"
#include "framework/UIWindowBase.h"
#include "level/LevelServices.h"

class PlotRewardWindow : public UIWindowBase {
public:
    static constexpr int kSlots = 9;
    static constexpr float kCloseAfter = 2.5f;
    static constexpr std::int32_t kGoldLogId = 8;
    static constexpr const char* kFireworks = "FXPre/UI/fx_ui_libao/fx_ui_libao_yanhua";

    engine::Ref<engine::GameObject> libaoObj;
    engine::Ref<engine::Image> titleImage;
    std::array<engine::Ref<engine::GameObject>, kSlots> props;
    std::vector<RewardObj> rewardlist;
    engine::Ref<engine::GameObject> libaoYanhuaObj;

    // typ 0: the 60 % bag, else the 100 % bag. False when the bag had been
    // claimed already (nothing paid).
    bool InitReward(std::int32_t plotId, std::int32_t typ);

    void OnInit() override;
    void OnOpen() override {}
    void OnClose() override;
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

private:
    engine::Routine ShowLiBaoYanHua();
    engine::GameObject* row() const;
    TimerHandle closeTimer_;
};
