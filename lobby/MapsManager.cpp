/*
 * Builds a tall map of numbered level buttons from copied slice templates and rearranges it as the
 * player scrolls. Load stores child paths and numbers from the template, Awake turns the paths
 * into references, and InitMap copies the slices into panels. From then on a move of the content,
 * reported by MapScrollRect, reaches UpMap, which places, scales or hides the slices by their
 * index in panels. UpMap returns early until InitMap has set isInit, so the order is Load, Awake,
 * InitMap.
 */
#include "lobby/MapsManager.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/Canvas.h"
#include "engine/EventSystem.h"
#include "engine/Graphic.h"
#include "engine/Resources.h"
#include "engine/Runtime.h"
#include "engine/Selectable.h"
#include "framework/UIManager.h"

namespace {

// A null object, or one with no Canvas, is left alone, so callers can pass a child lookup on
// unchecked.
void SetOrder(engine::GameObject* go, int order) {
    if (auto* canvas = go ? go->GetComponent<engine::Canvas>() : nullptr) {
        canvas->SetOverrideSorting(true);
        canvas->SetSortingOrder(order);
    }
}

// The slice's picture: one of the three map pictures, drawn from its pivot
// at the bottom left.
void SetPicture(engine::GameObject* slice, const std::string& sprite) {
    if (auto* bg = levelui::Find<engine::Image>(slice, "bg")) bg->SetSprite(sprite);
}

}  // namespace

// ---- MapBtn ----------------------------------------------------------------------------------

void MapBtn::SetText(std::int32_t level) {
    index = level;
    levelui::SetText(levelui::Find<engine::Text>(gameObject(), "Text"), std::to_string(level));
}

void MapBtn::OnClick(engine::GameObject*) { MapsManager::iSelectLevel = index; }

// ---- MapsManager -------------------------------------------------------------------------------

void MapsManager::Load(const nlohmann::json& p) {
    Behaviour::Load(p);
    if (auto it = p.find("positionCurve"); it != p.end()) positionCurve = engine::AnimationCurve::FromJson(*it);
    if (auto it = p.find("scaleCurve"); it != p.end()) scaleCurve = engine::AnimationCurve::FromJson(*it);
    viewPath_ = levelui::PathProp(p, "viewRootTrans");
    cloudsPath_ = levelui::PathProp(p, "cloudsRootTrans");
    endPath_ = levelui::PathProp(p, "mapEndObj");
    slicePaths_ = levelui::PathListProp(p, "mapObjList");
    bgPaths_ = levelui::PathListProp(p, "mapBgList");
    // A key missing from the template keeps the member's default: 10 slices, 1100 apart, offset
    // 50.
    if (auto it = p.find("mapSliceCount"); it != p.end()) mapSliceCount = it->get<std::int32_t>();
    if (auto it = p.find("spacing"); it != p.end()) spacing = it->get<std::int32_t>();
    if (auto it = p.find("offsetLength"); it != p.end()) offsetLength = it->get<std::int32_t>();
}

void MapsManager::Awake() {
    s_instance.Set(this);
    // The choice is static and outlives a map object, so a new map has to clear it.
    iSelectLevel = 0;
    engine::GameObject* self = gameObject();
    viewRootTrans = engine::Ref<engine::RectTransform>(levelui::Find<engine::RectTransform>(self, viewPath_));
    cloudsRootTrans = engine::Ref<engine::GameObject>(levelui::Resolve(self, cloudsPath_));
    mapEndObj = engine::Ref<engine::GameObject>(levelui::Resolve(self, endPath_));
    for (const auto& path : slicePaths_) mapObjList.emplace_back(levelui::Resolve(self, path));
    for (const auto& path : bgPaths_) mapBgList.emplace_back(levelui::Resolve(self, path));
}

// Copies a template under the slices' parent and appends the copy to panels, whose order UpMap
// relies on. With no template or no parent it returns null and appends nothing.
engine::GameObject* MapsManager::AddPanel(engine::GameObject* source, float y, int order) {
    engine::GameObject* parent = cloudsRootTrans.Get();
    if (!source || !parent) return nullptr;
    engine::GameObject* panel = engine::Instantiate(*source, parent->transform());
    panel->SetActive(true);
    panel->transform()->SetLocalPosition({0, y, 0});
    panel->transform()->SetLocalEulerAngles({0, 0, 0});
    SetOrder(panel, order);
    panels.emplace_back(panel);
    return panel;
}

void MapsManager::InitMap() {
    panels.clear();
    buttons.clear();
    for (std::int32_t i = 0; i < mapSliceCount; ++i) {
        engine::GameObject* source = static_cast<std::size_t>(i) < mapObjList.size() ? mapObjList[i].Get() : nullptr;
        // Higher slices sort lower: slice 0 gets order 60 at height 50, slice 1 gets 55 at 1150.
        engine::GameObject* panel = AddPanel(source, static_cast<float>(offsetLength + i * spacing), 60 - 5 * i);
        if (!panel) continue;
        SetPicture(panel, "LevelScene/Map/Bg_Clip" + std::to_string(i % 3 + 1));
        engine::GameObject* canvas = levelui::Resolve(panel, "BtnCanvas");
        SetOrder(canvas, 61 - 5 * i);
        // Counting down gives Button3 the lowest level: 1, 2, 3 go to Button3, Button2, Button1 of
        // the first slice, and 4 to Button3 of the second.
        for (int k = 3; k >= 1; --k) {
            engine::GameObject* go = levelui::Resolve(canvas, "Button" + std::to_string(k));
            if (!go) continue;
            auto* btn = go->AddComponent<MapBtn>();
            if (auto* button = go->GetComponent<engine::Button>()) {
                const engine::Ref<MapBtn> ref(btn);
                button->onClick.Add([ref] {
                    if (MapBtn* b = ref.Get()) b->OnClick(b->gameObject());
                });
            }
            buttons.emplace_back(btn);
            // The button was just appended, so the list's size is its level, counted from 1
            // without gaps.
            btn->SetText(static_cast<std::int32_t>(buttons.size()));
        }
    }
    if (engine::GameObject* end =
            AddPanel(mapEndObj.Get(), static_cast<float>(offsetLength + mapSliceCount * spacing), 60 - 5 * mapSliceCount)) {
        SetPicture(end, "LevelScene/Map/Bg_Clip1");
        SetOrder(levelui::Resolve(end, "BtnCanvas"), 66 - 5 * static_cast<int>(panels.size()));
    }
    if (engine::RectTransform* view = viewRootTrans.Get()) {
        const auto* own = gameObject()->GetComponent<engine::RectTransform>();
        // The size is cast to int before the subtraction, because an unsigned size below 2 would
        // wrap round. Eleven panels make the content 9 * 1100 + 2 * 50 = 10000 units taller than
        // this object.
        const float height = (own ? own->rect().height : 0) +
                             static_cast<float>(spacing) * static_cast<float>(static_cast<int>(panels.size()) - 2) +
                             2.0f * static_cast<float>(offsetLength);
        view->SetSizeDelta({view->sizeDelta().x, height});
    }
    // Set before the call, since UpMap does nothing while it is false.
    isInit = true;
    UpMap();
}

float MapsManager::Progress(std::size_t panel, float y) const {
    // Neighbouring slices are 0.25 apart. At y = 0 slices 0, 1 and 2 get 0.75, 0.5 and 0.25; at y
    // = 1100 slice 0 reaches 1.
    return 1.0f - 0.25f * (static_cast<float>(panel) + 1.0f - y / static_cast<float>(spacing));
}

void MapsManager::UpMap() {
    if (!isInit) return;
    engine::RectTransform* view = viewRootTrans.Get();
    if (!view) return;
    const float viewY = view->localPosition().y;
    // The content's y falls as the map advances: viewY = -1150 gives y = 1100, one full spacing.
    const float y = -viewY - static_cast<float>(offsetLength);
    for (std::size_t j = 0; j < panels.size(); ++j) {
        engine::GameObject* panel = panels[j].Get();
        if (!panel) continue;
        const float t = Progress(j, y);
        if (t > 1 || t < 0.1f) {
            panel->SetActive(false);
            continue;
        }
        panel->SetActive(true);
        engine::Transform* tr = panel->transform();
        // The curve counts in thousands of units, and the view's displacement is added: 0.5 at
        // viewY = -1150 gives 500 + 1150 = 1650.
        tr->SetLocalPosition({tr->localPosition().x, 1000 * positionCurve.Evaluate(t) + std::abs(viewY), 0});
        const float s = scaleCurve.Evaluate(t);
        tr->SetLocalScale({s, s, 0});
    }
    // y = 2750 gives slice 2 and a remainder of 550. The spacing must not be 0, as this is an
    // integer division.
    currentMap = static_cast<std::int32_t>(y) / spacing;
    currentValue = std::fmod(y, static_cast<float>(spacing));
    if (currentMap >= 8) {
        // From slice 8 on the backgrounds grow by a fifth per spacing: y = 9350 gives c = 0.5 and
        // a scale of 1.1.
        const float c = currentValue / static_cast<float>(spacing) + static_cast<float>(currentMap - 8);
        for (const auto& bg : mapBgList)
            if (bg) bg->transform()->SetLocalScale({1 + 0.2f * c, 1 + 0.2f * c, 0});
    }
}

// ---- MapScrollRect -------------------------------------------------------------------------------

void MapScrollRect::Awake() {
    ScrollRect::Awake();
    onValueChanged.Add([](engine::Vec2) {
        if (MapsManager* map = MapsManager::Instance()) map->UpMap();
    });
}

void MapScrollRect::OnBeginDrag(engine::PointerEventData& e) {
    // The base class gets scaled positions from start to end, so a finger going from 100 to 110
    // counts as 120 to 132. Mixing scaled and unscaled events would make the content jump.
    e.position = e.position * mapSpeed;
    lastPostion = e.position;
    isDraging = true;
    ScrollRect::OnBeginDrag(e);
}

void MapScrollRect::OnDrag(engine::PointerEventData& e) {
    if (isDraging) {
        // The first drag event repeats the start position, so the base class sees no movement in
        // it.
        e.position = lastPostion;
        isDraging = false;
    } else {
        e.position = e.position * mapSpeed;
    }
    ScrollRect::OnDrag(e);
}

void MapScrollRect::OnEndDrag(engine::PointerEventData& e) {
    e.position = e.position * mapSpeed;
    ScrollRect::OnEndDrag(e);
}

// ---- the demo scene ---------------------------------------------------------------------------------

namespace lobby {

void RegisterLevelMapDemo(engine::Runtime& rt) {
    rt.RegisterScene(kLevelMapDemoScene, [] {
        if (MapsManager* map = MapsManager::Instance()) map->InitMap();
    });
}

}  // namespace lobby
