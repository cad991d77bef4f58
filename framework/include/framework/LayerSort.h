#pragma once
// Two components that fix drawing order. LayerSort: when its object starts,
// its canvas (if any) gets its own sorting at `order`, else every renderer in
// the object and its children gets sorting order `order`. SZUIRenderQueue:
// the render queue of its renderer's material, once or every frame.
#include "engine/GameObject.h"
#include "engine/Render.h"

class LayerSort : public engine::Behaviour {
public:
    int order = 0;
    void Load(const nlohmann::json& props) override;

protected:
    void Start() override;
};

// The engine draws without materials, so the queue is kept for the data
// that sets it and the step only honours runOnlyOnce.
class SZUIRenderQueue : public engine::Behaviour {
public:
    int renderQueue = 3000;
    bool runOnlyOnce = false;
    engine::Ref<engine::Renderer> renderer;
    void Load(const nlohmann::json& props) override;

protected:
    void Start() override;
    void Update() override;

private:
    void Step();
};
