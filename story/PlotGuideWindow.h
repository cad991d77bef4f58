#pragma once
// The story guide, shown when the story has run out of missions: three
// pictures pop in 0.85 s apart, each beside a row that starts to breathe,
// then the continue button pulses until the player closes the guide, which
// slides the panel away and closes the window. Opening it stores
// "DailyTaskData"/"GuideFOrPlotIsOpen", after which a finished story shows
// the completion window instead.
//
// Children: "guideObj" (the panel) with "guideImg", "guideImg2",
// "guideImg3", "row0", "row1", "row2" and "continueObj" (the continue
// button, OnClicCloseGuide); "guideButtonObj" (shows the guide again,
// OnClickShowGuide).
#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "framework/UIWindowBase.h"
#include "lobby/LobbyWindowKit.h"

class PlotGuideWindow : public UIWindowBase {
public:
    static constexpr const char* kTable = "DailyTaskData";
    static constexpr const char* kSeenKey = "GuideFOrPlotIsOpen";

    engine::Ref<engine::GameObject> guideObj, guideImg, guideImg2, guideImg3, guideButtonObj, continueObj;
    engine::Ref<engine::GameObject> row0, row1, row2;
    bool isHidenGuiden = true;

    void OnInit() override;
    void OnOpen() override;
    void OnRefresh() override {}
    void OnClickShowGuide();
    void OnClicCloseGuide();
    // A scale from the present one to it + `growth` on each axis and back,
    // `seconds` one way, for ever.
    static void HuxiDeng(engine::GameObject* target, float growth, float seconds);
    LOBBY_STANDARD_ANIMS

private:
    engine::Routine showGude2();
    engine::Routine showGude3();
    void Grow(engine::GameObject* img, std::function<void()> grown = {});
    engine::Vec3 ownScale_[3]{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
};
