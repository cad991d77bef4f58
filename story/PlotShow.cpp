/*
 * Clones a room under the holder and keeps at most one clone alive. Load stores the holder's path,
 * Awake resolves it, and changeShowScene then swaps the clone and records its id, which freshObj
 * checks before it copies visibility.
 */
#include "story/PlotShow.h"

#include <algorithm>

#include "engine/RectTransform.h"
#include "engine/Resources.h"
#include "level/LevelUI.h"
#include "lobby/GameEntry.h"

void PlotShow::Load(const nlohmann::json& p) { sceneHolderPath_ = levelui::PathProp(p, "sceneHolder"); }

void PlotShow::Awake() {
    sceneHolder_ = engine::Ref<engine::GameObject>(levelui::Resolve(gameObject(), sceneHolderPath_));
}

void PlotShow::Start() {
    // A tall screen leaves room for its notch.
    if (GameEntry::GetFullWindow())
        if (auto* rt = dynamic_cast<engine::RectTransform*>(transform())) rt->SetOffsetMax({rt->offsetMax().x, -35});
}

void PlotShow::changeShowScene(engine::GameObject* obj, std::int32_t currId) {
    PlotId = currId;
    // The old copy goes before the null check, so a null `obj` just clears the display.
    DestoryScene();
    engine::GameObject* holder = sceneHolder_.Get();
    if (!obj || !holder) return;
    objScene_ = engine::Ref<engine::GameObject>(engine::Instantiate(*obj, holder->transform()));
}

void PlotShow::DestoryScene() {
    if (engine::GameObject* old = objScene_.Get()) engine::Destroy(old);
    objScene_ = {};
}

void PlotShow::freshObj(std::int32_t id, engine::GameObject* obj) {
    engine::GameObject* copy = objScene_.Get();
    if (id != PlotId || !copy || !obj) return;
    // With 5 pieces in the copy and 7 in the room, only the first 5 are synced.
    const int n = std::min(copy->transform()->childCount(), obj->transform()->childCount());
    for (int i = 0; i < n; ++i)
        copy->transform()->GetChild(i)->gameObject()->SetActive(obj->transform()->GetChild(i)->gameObject()->activeSelf());
}
