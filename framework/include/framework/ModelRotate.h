#pragma once
// Drag to spin: each drag on the object turns it about y by the pointer's
// horizontal travel times rotateSpeed. The last pointer position is kept
// between drags, so a new drag turns by the distance from where the last one
// ended.
#include "engine/EventSystem.h"
#include "engine/GameObject.h"

class ModelRotate : public engine::Behaviour, public engine::IDragHandler {
public:
    float rotateSpeed = 1;
    engine::Vec2 mousePos{};

    void OnDrag(engine::PointerEventData& e) override;
    // The drag step with a pointer position (what OnDrag runs).
    void Rotate(engine::Vec2 pointer);
    void Load(const nlohmann::json& props) override;
};
