#pragma once
// A widget component that reports PressDown when the pointer goes down on it,
// LongPress once when it has been held longer than LongPressTime (scaled game
// seconds), and PressUp when the pointer is released.
#include <functional>

#include "engine/EventSystem.h"
#include "engine/GameObject.h"
#include "framework/InputManager.h"

class LongPressAcceptor : public engine::Behaviour, public engine::IPointerDownHandler, public engine::IPointerUpHandler {
public:
    using Callback = std::function<void(InputUIEventType)>;

    float LongPressTime = 1.0f;
    float m_Timer = 0;
    bool isPress = false;
    bool isDispatch = false;
    Callback OnLongPress;

    void Load(const nlohmann::json& props) override;
    void OnPointerDown(engine::PointerEventData& e) override;
    void OnPointerUp(engine::PointerEventData& e) override;

protected:
    void Update() override;

private:
    void Report(InputUIEventType type);
};
