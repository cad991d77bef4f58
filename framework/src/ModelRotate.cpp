/*
 * Changes the object's local Y angle as the pointer is dragged sideways, by the distance moved
 * times rotateSpeed.
 */
#include "framework/ModelRotate.h"

#include <cmath>

#include "UIProps.h"

void ModelRotate::Load(const nlohmann::json& props) {
    Behaviour::Load(props);
    uiprops::GetFloat(props, "rotateSpeed", rotateSpeed);
}

void ModelRotate::OnDrag(engine::PointerEventData& e) { Rotate(e.position); }

void ModelRotate::Rotate(engine::Vec2 pointer) {
    engine::Vec2 delta{};
    // A zero mousePos stands for no earlier position, so the first drag only records the pointer.
    if (mousePos == engine::Vec2{}) {
        mousePos = pointer;
    } else {
        delta = pointer - mousePos;
        if (delta.x != 0 || delta.y != 0) mousePos = pointer;
    }
    auto positive = [](float a) {
        // fmod keeps the sign: -390 gives -30, which then becomes 330.
        a = std::fmod(a, 360.0f);
        return a < 0 ? a + 360.0f : a;
    };
    engine::Vec3 e = transform()->localEulerAngles();
    e = {positive(e.x), positive(e.y), positive(e.z)};
    e.y -= delta.x * rotateSpeed;
    transform()->SetLocalEulerAngles(e);
}
