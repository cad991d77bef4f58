/*
 * Turns pointer presses into PressDown, LongPress and PressUp events for the OnLongPress callback.
 * Pointer down restarts the timer, Update adds frame time while the press lasts, and pointer up
 * ends it.
 */
#include "framework/LongPressAcceptor.h"

#include <nlohmann/json.hpp>

#include "engine/Time.h"

void LongPressAcceptor::Load(const nlohmann::json& props) {
    Behaviour::Load(props);
    if (auto it = props.find("LongPressTime"); it != props.end() && it->is_number())
        LongPressTime = it->get<float>();
}

void LongPressAcceptor::Report(InputUIEventType type) {
    if (OnLongPress) OnLongPress(type);
}

void LongPressAcceptor::OnPointerDown(engine::PointerEventData&) {
    isPress = true;
    isDispatch = false;
    m_Timer = 0;
    Report(InputUIEventType::PressDown);
}

void LongPressAcceptor::OnPointerUp(engine::PointerEventData&) {
    isPress = false;
    Report(InputUIEventType::PressUp);
}

void LongPressAcceptor::Update() {
    if (!isPress || isDispatch) return;
    m_Timer += engine::Time::deltaTime();
    if (m_Timer > LongPressTime) {
        // Marks this press as reported, so holding on gives no second LongPress.
        isDispatch = true;
        Report(InputUIEventType::LongPress);
    }
}
