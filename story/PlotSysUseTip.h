#pragma once
// The story's hint on the lobby's main page: a text and an arrow that point
// the player to the house page until it has been visited. The after-win
// sequence shows it when it is due (IsCanShowTip); the next touch hides it.
// A second, fixed variant has a text and an arrow of its own.
//
// Template properties: "txtTip", "objArrow", "txtTipFix", "objArrowFix".
#include <cstdint>

#include "engine/GameObject.h"
#include "engine/Graphic.h"
#include "framework/UIWindowBase.h"
#include "level/LevelUI.h"

class PlotSysUseTip : public engine::Behaviour {
public:
    static constexpr float kSwing = 50, kLeg = 0.5f;

    static PlotSysUseTip* Instance() { return s_instance.Get(); }

    engine::Ref<engine::Text> txtTip, txtTipFix;
    engine::Ref<engine::GameObject> objArrow, objArrowFix;
    engine::Vec3 vArrowDefault, vArrowDefault2;

    // The level, the tickets and the house page's first showing decide.
    static bool IsCanShowTip();
    void Tip();
    void FixTip();
    void HideTip(std::int32_t = 0);
    void HideTipFix(std::int32_t = 0);
    // Kept for the level scene's calls after a win; the hint no longer counts plays.
    static std::int32_t GetPlayCount() { return 0; }
    static void AddPlayCount() {}
    static void ClearPlayCount(std::int32_t) {}

    void Load(const nlohmann::json& props) override;

protected:
    void Awake() override;
    void Start() override;
    void Update() override;

private:
    void Swing(engine::GameObject* arrow, engine::Vec3 rest);
    std::string tipPath_, arrowPath_, tipFixPath_, arrowFixPath_;
    static inline StaticInstance<PlotSysUseTip> s_instance;
};
