#pragma once
// The win-streak window: three steps (one, two, three wins in a row), shown
// as crowns on crown days and flowers on flower days, with a progress bar
// and an arrow at the step reached. After a win that grew the streak to 1,
// 2 or 3 the lobby opens it with the step-up (InitWinning(true)); the
// lobby's streak button shows the step reached at once (InitWinning(false)).
//
// Children (m_objectList): winningArrow, winningProgress (a filled image),
// winning1_down .. winning3_down (highlights, with a CanvasGroup or an
// Image), winning1_crown .. winning3_crown (images), Liansheng_title,
// Liansheng_info, Liansheng_btn (texts), Close (button). Template property
// "crownImages": 6 sprite paths (steps 1 to 3 of crown days, then of
// flower days).
#include <array>
#include <string>
#include <vector>

#include "engine/Graphic.h"
#include "framework/UIWindowBase.h"

class LianshengWindow : public UIWindowBase {
public:
    static constexpr const char* SparkleLoop = "FXPre/UI/fx_ui_liansheng_boomlizi_loop/fx_ui_liansheng_boomlizi_loop";
    static constexpr const char* SparkleBurst = "FXPre/UI/fx_ui_liansheng_boomlizi/fx_ui_liansheng_boomlizi";
    // Fill and arrow height of steps 1 to 3.
    static constexpr std::array<float, 3> StepFill{0.15f, 0.5f, 1.0f};
    static constexpr std::array<float, 3> StepArrowY{-150, 0, 170};

    engine::Ref<engine::GameObject> winningArrow;
    engine::Ref<engine::Image> winningProgress;
    std::array<engine::Ref<engine::Image>, 3> down, crown;
    engine::Ref<engine::Text> Liansheng_title, Liansheng_info, Liansheng_btn;
    std::vector<std::string> crownImages;
    engine::Ref<engine::GameObject> fx_ui_liansheng_boomlizi_loop;

    void InitWinning(bool isAdd);

    void OnInit() override;
    void OnOpen() override;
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
    void Load(const nlohmann::json& props) override;

private:
    engine::Routine StepUp(int s);
    void Sparkle(int step);
    void ArrowAt(float y);
};
