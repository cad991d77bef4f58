#pragma once
// Small helpers of the team pages' components.
#include <functional>

#include "engine/Selectable.h"
#include "level/LevelUI.h"

namespace social {

// Adds `fn` to the click of the button at `path` below `root` ("" the root).
inline void OnClick(engine::GameObject* root, std::string_view path, std::function<void()> fn) {
    if (auto* b = levelui::Find<engine::Button>(root, path)) b->onClick.Add(std::move(fn));
}

}  // namespace social
