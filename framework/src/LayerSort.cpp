/*
 * Sets the draw order of UI objects from JSON properties, once at Start. If the object carries a
 * Canvas, the order goes to that canvas alone; otherwise it goes to the renderers beneath it.
 */
#include "framework/LayerSort.h"

#include "UIProps.h"
#include "engine/Canvas.h"

void LayerSort::Load(const nlohmann::json& props) {
    Behaviour::Load(props);
    uiprops::GetInt(props, "order", order);
}

void LayerSort::Start() {
    if (auto* canvas = GetComponent<engine::Canvas>()) {
        canvas->SetOverrideSorting(true);
        canvas->SetSortingOrder(order);
        return;
    }
    for (auto* r : gameObject()->GetComponentsInChildren<engine::Renderer>(true)) r->SetSortingOrder(order);
}

void SZUIRenderQueue::Load(const nlohmann::json& props) {
    Behaviour::Load(props);
    uiprops::GetInt(props, "renderQueue", renderQueue);
    uiprops::GetBool(props, "runOnlyOnce", runOnlyOnce);
}

void SZUIRenderQueue::Start() {
    if (!renderer) renderer = engine::Ref<engine::Renderer>(GetComponent<engine::Renderer>());
    Step();
}

void SZUIRenderQueue::Update() { Step(); }

void SZUIRenderQueue::Step() {
    // With runOnlyOnce set, the call from Start already disables the component.
    if (runOnlyOnce) SetEnabled(false);
}
