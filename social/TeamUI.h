#pragma once
// Small helpers of the team pages' components.
#include <functional>
#include <string>
#include <vector>

#include "engine/Graphic.h"

#include "engine/Selectable.h"
#include "level/LevelUI.h"

namespace social {

// Adds `fn` to the click of the button at `path` below `root` ("" the root).
inline void OnClick(engine::GameObject* root, std::string_view path, std::function<void()> fn) {
    if (auto* b = levelui::Find<engine::Button>(root, path)) b->onClick.Add(std::move(fn));
}

// Three tabs: each tab's content and info strip show by its flag, and its
// button takes pictures[0] when shown, pictures[1] when not.
struct Tab {
    engine::GameObject* button;
    engine::GameObject* info;
    engine::GameObject* view;
};
inline void ShowTabs(const Tab (&tabs)[3], const bool (&shown)[3], const std::vector<std::string>& pictures) {
    for (int i = 0; i < 3; ++i) {
        levelui::SetActive(tabs[i].view, shown[i]);
        levelui::SetActive(tabs[i].info, shown[i]);
        auto* image = tabs[i].button ? tabs[i].button->GetComponent<engine::Image>() : nullptr;
        const std::size_t pick = shown[i] ? 0 : 1;
        if (image && pick < pictures.size()) image->SetSprite(pictures[pick]);
    }
}

}  // namespace social
