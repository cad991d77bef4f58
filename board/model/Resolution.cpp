/*
 * Sizes the camera so that the board's width fits, then places the board and its touch area from
 * the grid size. InitScale reads that size from DataManage, so it must run after the level's size
 * is set.
 */
#include "board/model/Resolution.h"

#include "board/model/DataManage.h"
#include "engine/Camera.h"
#include "engine/Log.h"
#include "engine/Runtime.h"
#include "engine/Screen.h"
#include "framework/StringUtils.h"

namespace {
bool s_resetRegistered = false;
}  // namespace

void Resolution::Awake() {
    s_instance = engine::Ref<Resolution>(this);
    m_tranform = engine::Ref<engine::Transform>(transform());
    if (!s_resetRegistered) {
        s_resetRegistered = true;
        engine::RegisterTeardown([] {
            s_instance = nullptr;
            touchRange = {};
            s_resetRegistered = false;
        });
    }
}

float Resolution::FitSize(float size, float aspect, float devWidth, bool& narrow) {
    narrow = 2 * size * aspect < devWidth;
    // Half the height that makes the visible width equal devWidth: size 6.4 at aspect 0.5 shows
    // 6.4 of 7.2, so the size becomes 7.2.
    if (narrow) return devWidth / (2 * aspect);
    // A wide screen shows a little more than the board's width: 0.9 * devWidth.
    return aspect * 1.8f * (devWidth / (2 * aspect));
}

void Resolution::InitScale() {
    if (!m_tranform) m_tranform = engine::Ref<engine::Transform>(transform());
    if (auto* cam = engine::Camera::main()) {
        const float aspect = static_cast<float>(engine::Screen::width()) / static_cast<float>(engine::Screen::height());
        bool narrow = false;
        const float size = FitSize(cam->orthographicSize(), aspect, devWidth, narrow);
        if (narrow) engine::Log::Info("new orthographicSize = " + StringUtils::FormatFloat(size));
        cam->SetOrthographicSize(size);
    }
    const float w = static_cast<float>(DataManage::GribWidth);
    const float h = static_cast<float>(DataManage::GribHeight);
    m_tranform->SetPosition({0, 0.4f - 0.38f * h, 0});
    // Each cell adds 0.38 on both sides of the centre: a 9 by 9 board gives x from -3.42 to 3.42
    // and y from -3.29 to 3.55.
    touchRange = {-0.38f * w, 0.38f * w, 0.13f - 0.38f * h, 0.13f + 0.38f * h};
}

float Resolution::GetPosY() const { return m_tranform ? m_tranform->position().y : transform()->position().y; }
