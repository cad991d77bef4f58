#pragma once
// The mini garden, a weekend event: six flowers grow with the week's wins,
// their stages ending at 3, 8, 16, 26, 38 and 53. This overview shows each
// stage's flower and progress, a gift icon over every stage not finished, a
// tip per stage, a three-step guide and the play button. The gifts are paid
// by the garden's gift window.
//
// Children (template "UI/MiniGardenNewWindow/MiniGardenNewWindow"):
// flower1..6, flowerText1..6, libaoObj1..6 (buttons: their stage's tip),
// tipObj1..6, playBtn, CloseBtn and the guide's parts.
#include <array>
#include <cstdint>
#include <string>

#include "engine/Graphic.h"
#include "events/WeeklyGuide.h"
#include "lobby/LobbyWindowKit.h"
#include "framework/UIWindowBase.h"
#include "lobby/LobbyServices.h"

class MiniGardenNewWindow : public UIWindowBase, public LobbyBackKeyHandler {
public:
    static constexpr float kTipTime = 1.25f;

    // What stage k (1..6) shows for a week's total: its text, its picture,
    // and whether its gift icon stays.
    struct Stage {
        std::string text, picture;
        bool gift = true;
    };
    static Stage StageOf(std::int32_t k, std::int32_t total);

    WeeklyGuide guide;
    std::array<engine::Ref<engine::Text>, 6> flowerText{};
    std::array<engine::Ref<engine::Image>, 6> flower{};
    std::array<engine::Ref<engine::GameObject>, 6> libaoObj{};
    // tipObj1..6.
    WeeklyTips tipObj;
    std::int32_t winNum = 0;

    void OnClickShowGuide();
    void OnClicCloseGuide();
    void OnClickTip(std::int32_t index);
    void OnClickHideHit();
    void OnClickPlay();
    bool OnLobbyBackKey() override { return guide.Showing(); }

    void OnInit() override;
    void OnOpen() override;
    void OnRefresh() override {}
    LOBBY_STANDARD_ANIMS
};
