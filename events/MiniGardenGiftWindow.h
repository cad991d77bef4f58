#pragma once
// The mini garden's gift: opened by the lobby's after-win sequence while a
// garden gift is owed. Opening pays every stage end reached and not yet
// paid, in stage order, with its disarm, in one write group before anything
// shows; then a watering can waters the last stage's flower, it grows, its
// gift box stands, and a tap opens it with fireworks and its reward
// picture; 2.5 s later the window closes and the boosters fly to the lobby.
//
// Children (template "UI/MiniGardenGiftWindow/MiniGardenGiftWindow"):
// jiaoshuiObj, libaoObj (a button: the tap on the box), titleImage,
// continueObj, rewardObj1..6.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Graphic.h"
#include "framework/Timer.h"
#include "events/WeeklyGuide.h"
#include "framework/UIWindowBase.h"
#include "level/LevelServices.h"
#include "lobby/LobbyServices.h"

class MiniGardenGiftWindow : public WeeklyGiftWindow, public LobbyBackKeyHandler {
public:
    static constexpr float kCloseAfter = 2.5f;

    struct Gift {
        std::vector<std::int32_t> boosters;
        std::int32_t lifeMinutes = 0;
        const char* skin;
        const char* flower;
    };
    // Stage 1..6's gift, box skin and flower.
    static Gift GiftOf(std::int32_t stage);

    engine::Ref<engine::GameObject> jiaoshuiObj, libaoObj, titleImage, continueObj;
    std::array<engine::Ref<engine::GameObject>, 6> rewardObj{};
    std::string libaoIndex = "libao1", flowerNmae = "shuixian";
    std::vector<RewardObj> rewardlist;
    // The stage shown, 0 when none was owed.
    std::int32_t stage = 0;
    // The fireworks are libaoYanhuaObj of the base.
    engine::Ref<engine::GameObject> animjiaoshui, particleObj, animzhiwu, animlibao, libaoGrowObj, libaoOpenanim;

    void OnClickShowLibao();
    // The tap on the box is the way out: the back key waits for it.
    bool OnLobbyBackKey() override { return true; }

    void OnInit() override;
    void OnOpen() override;
    void OnRefresh() override {}
    void OnClose() override;
    MiniGardenGiftWindow() { dropFireworksOnPause_ = false; }

private:
    void Grant();
    void Watered();
    void Grown();
    void BoxStands();
    engine::Routine Fireworks();
    bool boxStanding_ = false;
    TimerHandle closeTimer_;
};
