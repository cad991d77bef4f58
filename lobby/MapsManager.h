#pragma once
// The level map: numbered level buttons on picture slices stacked upwards in
// a scroll view, the slices growing and shifting along two curves as the
// player scrolls. No flow of the game builds it yet; the demo scene
// "LevelMapDemo" does (InitMap), and until then scrolling changes nothing.
//
// MapsManager template properties: "positionCurve" and "scaleCurve"
// (keyframes), "viewRootTrans" (the scrolled content), "cloudsRootTrans"
// (the slices' parent), "mapObjList" (one slice template per slice),
// "mapEndObj" (the top piece), "mapBgList" (three background layers),
// "mapSliceCount", "spacing", "offsetLength". A slice template has "bg" (an
// Image) and "BtnCanvas" (a Canvas) with "Button1" to "Button3", each with
// a "Text".
#include <cstdint>
#include <string>
#include <vector>

#include "engine/AnimationCurve.h"
#include "engine/GameObject.h"
#include "engine/RectTransform.h"
#include "engine/ScrollRect.h"
#include "level/LevelUI.h"

class MapBtn : public engine::Behaviour {
public:
    std::int32_t index = 0;
    // The level it shows, written into its child "Text".
    void SetText(std::int32_t level);
    // The level to play becomes this one; nothing else.
    void OnClick(engine::GameObject* obj);
};

class MapsManager : public engine::Behaviour {
public:
    static MapsManager* Instance() { return s_instance.Get(); }

    engine::AnimationCurve positionCurve, scaleCurve;
    engine::Ref<engine::RectTransform> viewRootTrans;
    engine::Ref<engine::GameObject> cloudsRootTrans;
    std::vector<engine::Ref<engine::GameObject>> mapObjList;
    engine::Ref<engine::GameObject> mapEndObj;
    std::vector<engine::Ref<engine::GameObject>> mapBgList;
    std::int32_t mapSliceCount = 10;
    std::int32_t spacing = 1100;
    std::int32_t offsetLength = 50;
    std::int32_t currentMap = 0;
    float currentValue = 0;
    std::vector<engine::Ref<engine::GameObject>> panels;
    bool isInit = false;
    std::vector<engine::Ref<MapBtn>> buttons;
    // The level a map button chose to play (0 until one is pressed).
    static inline std::int32_t iSelectLevel = 0;

    void InitMap();
    void UpMap();
    // A slice's progress for the view scrolled `y` units past the first
    // slice's foot: 1 at the view's foot, shown from 0.1 to 1.
    float Progress(std::size_t panel, float y) const;

    void Load(const nlohmann::json& props) override;

protected:
    void Awake() override;

private:
    engine::GameObject* AddPanel(engine::GameObject* source, float y, int order);
    std::string viewPath_, cloudsPath_, endPath_;
    std::vector<std::string> slicePaths_, bgPaths_;
    static inline StaticInstance<MapsManager> s_instance;
};

// The map's scroll view: the content moves 1.2 times as far as the finger,
// and every move of the content updates the map.
class MapScrollRect : public engine::ScrollRect {
public:
    float mapSpeed = 1.2f;
    engine::Vec2 lastPostion;
    bool isDraging = false;

    void OnBeginDrag(engine::PointerEventData& e) override;
    void OnDrag(engine::PointerEventData& e) override;
    void OnEndDrag(engine::PointerEventData& e) override;

protected:
    void Awake() override;
};

namespace lobby {
// The demo scene that shows the map ("--scene LevelMapDemo").
inline constexpr const char* kLevelMapDemoScene = "LevelMapDemo";
void RegisterLevelMapDemo(engine::Runtime& rt);
}  // namespace lobby
