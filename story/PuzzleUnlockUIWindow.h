#pragma once
// The window at the end of a plot: over the decorated room, the plot's name
// pops in letter by letter (letter i at 1.2 + 0.04 i s), then two buttons
// offer to look at the finished room (btnVrs, choice 1) or to go on
// (btnTrs, choice 2). The choice goes to the house page's compStatu, which
// the decoration step reads once no window shows; going on also opens the
// story guide the first time.
//
// Children: "text" (the letter template, hidden), "textParent",
// "background" (a RawImage), "jiesuo" (an Animator), "btnTrs", "btnVrs",
// "PuzzleUnlock_btn".
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/Animator.h"
#include "engine/Graphic.h"
#include "engine/Routine.h"
#include "framework/UIWindowBase.h"

class PuzzleUnlockUIWindow : public UIWindowBase {
public:
    static constexpr const char* kLightState = "fx_chuanhuajiesuo_light";

    engine::Ref<engine::GameObject> text, textParent;
    engine::Ref<engine::RawImage> background;
    engine::Ref<engine::Animator> jiesuo;
    engine::Ref<engine::GameObject> btnTrs, btnVrs;
    std::vector<engine::Ref<engine::GameObject>> list;
    engine::Ref<engine::Text> PuzzleUnlock_btn;
    float nowX = 0;

    // Who waits for the choice (the decoration step): runs once, with the
    // choice, or with 2 when the window goes without one.
    std::function<void(std::int32_t)> chosen;

    // The plot whose name the title spells.
    std::int32_t FinishedPlot() const { return finished_; }

    void OnInit() override;
    void OnOpen() override;
    void OnClose() override;
    void OnRefresh() override {}
    void OnViewClick();
    void OnReturnClick();

    engine::Routine EnterAnim(UIAnimCallBack c, UICallBack cb, ObjectArray objs) override;
    engine::Routine PauserAnim(UIAnimCallBack c, UICallBack cb, ObjectArray objs) override;
    engine::Routine ExitAnim(UIAnimCallBack c, UICallBack cb, ObjectArray objs) override;

protected:
    void Update() override;

private:
    engine::Routine showTitle(std::vector<std::string> letters, std::vector<float> widths);
    engine::Routine CreateText(std::int32_t i, float centre, std::string letter);
    void Choose(std::int32_t choice);
    std::int32_t finished_ = 0;
};
