/*
 * Null-tolerant helpers for looking up template parts, reading their properties and setting them,
 * so a missing part leaves a window incomplete instead of stopping it.
 */
#include "level/LevelUI.h"

#include <nlohmann/json.hpp>

#include "framework/LanguageManager.h"
#include "framework/StringUtils.h"

namespace levelui {

engine::GameObject* Resolve(engine::GameObject* from, std::string_view path) {
    if (!from) return nullptr;
    engine::Transform* at = from->transform();
    // From a child of Root, "../Panel/Title" goes to Root, then Panel, then Title. Going above the
    // top object gives null, which ends the walk.
    for (const auto& part : StringUtils::Split(path, '/')) {
        if (!at) return nullptr;
        if (part.empty() || part == ".") continue;
        at = part == ".." ? at->parent() : at->Find(part);
    }
    return at ? at->gameObject() : nullptr;
}

std::string PathProp(const nlohmann::json& props, const char* key) {
    auto it = props.find(key);
    return it != props.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::vector<std::string> PathListProp(const nlohmann::json& props, const char* key) {
    std::vector<std::string> out;
    auto it = props.find(key);
    if (it == props.end() || !it->is_array()) return out;
    // A non-text entry becomes an empty string instead of being dropped, because callers such as
    // LianshengWindow pick entries by position.
    for (const auto& v : *it) out.push_back(v.is_string() ? v.get<std::string>() : std::string());
    return out;
}

std::string TextWith(std::string_view key, const std::string& value) {
    return StringUtils::Replace(LanguageManager::GetTextByKey(key), "^", value);
}

void SetText(engine::Text* text, const std::string& value) {
    if (text) text->SetText(value);
}

void SetActive(engine::GameObject* go, bool on) {
    if (go) go->SetActive(on);
}

void SetLocal(engine::GameObject* go, engine::Vec3 position) {
    if (go) go->transform()->SetLocalPosition(position);
}

}  // namespace levelui
