#pragma once
// Fits the camera to the screen and places the board. The board's set-up adds
// this component to the board's own object once per level.
#include <array>

#include "engine/GameObject.h"
#include "engine/Object.h"

class Resolution : public engine::Behaviour {
public:
    // The component added last.
    static Resolution* Instance() { return s_instance.Get(); }
    // World rectangle (x min, x max, y min, y max) in which the windmill
    // booster takes a touch.
    static inline std::array<float, 4> touchRange{};

    engine::Ref<engine::Transform> m_tranform;
    // World width that must fit across the screen.
    float devWidth = 7.2f;

    // Fits the main camera's size to the screen aspect, places the board at
    // y = 0.4 - 0.38 * GribHeight and sets touchRange.
    void InitScale();
    // The board's world y.
    float GetPosY() const;

    // The camera size for a screen aspect (width / height), and whether the
    // screen is too narrow for devWidth at the given size.
    static float FitSize(float size, float aspect, float devWidth, bool& narrow);

protected:
    void Awake() override;

private:
    static inline engine::Ref<Resolution> s_instance;
};
