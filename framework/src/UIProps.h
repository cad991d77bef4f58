#pragma once
// Reading the template properties of the window and widget components, and
// finding the objects those properties name by a path from the component's
// own object.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/GameObject.h"
#include "engine/Math.h"

namespace uiprops {

// Each reads the member when it is there and of the right kind; a member of
// the wrong kind throws std::runtime_error naming it (the template loader
// adds the file).
bool GetString(const nlohmann::json& p, const char* key, std::string& out);
bool GetBool(const nlohmann::json& p, const char* key, bool& out);
bool GetInt(const nlohmann::json& p, const char* key, int& out);
bool GetFloat(const nlohmann::json& p, const char* key, float& out);
// "#rrggbb", "#rrggbbaa" or [r, g, b] / [r, g, b, a] in 0..1.
bool GetColor(const nlohmann::json& p, const char* key, engine::Color& out);
bool GetStrings(const nlohmann::json& p, const char* key, std::vector<std::string>& out);
engine::Color ParseColor(const nlohmann::json& v, const char* key);

// "" is `from` itself, "A/B" a path below it, each leading "../" one parent
// up first. Null when nothing is there.
engine::GameObject* Resolve(const engine::GameObject* from, const std::string& path);

}  // namespace uiprops
