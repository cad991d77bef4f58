/*
 * Reads optional properties out of a JSON object into variables that already hold their defaults.
 * The Get overloads pick the conversion from the type of the output variable, and they and GetEnum
 * look the key up through Find, so absence means the same for every type. Conversion failures
 * leave as exceptions.
 */
#pragma once
// Internal: reading component properties from template JSON. A missing key
// leaves the value as it is; a value of the wrong kind throws, and the template
// loader names the file.
#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/Math.h"

namespace engine::props {

std::optional<Color> ParseHexColor(std::string_view s);
Color ToColor(const nlohmann::json& j);
Vec2 ToVec2(const nlohmann::json& j);
Vec3 ToVec3(const nlohmann::json& j);

// An explicit null counts as missing, and so does any key when p is not an object. The pointer
// goes into p itself, so it holds only while p lives and is not changed.
inline const nlohmann::json* Find(const nlohmann::json& p, const char* key) {
    if (!p.is_object()) return nullptr;
    auto it = p.find(key);
    return it == p.end() || it->is_null() ? nullptr : &*it;
}

inline void Get(const nlohmann::json& p, const char* key, float& out) {
    if (auto* v = Find(p, key)) out = v->get<float>();
}
inline void Get(const nlohmann::json& p, const char* key, int& out) {
    if (auto* v = Find(p, key)) out = v->get<int>();
}
inline void Get(const nlohmann::json& p, const char* key, bool& out) {
    if (auto* v = Find(p, key)) out = v->get<bool>();
}
inline void Get(const nlohmann::json& p, const char* key, std::string& out) {
    if (auto* v = Find(p, key)) out = v->get<std::string>();
}
inline void Get(const nlohmann::json& p, const char* key, Vec2& out) {
    if (auto* v = Find(p, key)) out = ToVec2(*v);
}
inline void Get(const nlohmann::json& p, const char* key, Vec3& out) {
    if (auto* v = Find(p, key)) out = ToVec3(*v);
}
inline void Get(const nlohmann::json& p, const char* key, Color& out) {
    if (auto* v = Find(p, key)) out = ToColor(*v);
}

// An enum by its name (case-insensitive) or its number.
template <class E>
void GetEnum(const nlohmann::json& p, const char* key, E& out, std::initializer_list<std::pair<const char*, E>> names) {
    auto* v = Find(p, key);
    if (!v) return;
    // A number with a fraction part, such as 1.0, is not an integer to the JSON library; it falls
    // through to get<std::string>() and throws there.
    if (v->is_number_integer()) {
        const int n = v->get<int>();
        for (auto& [name, e] : names)
            if (static_cast<int>(e) == n) {
                out = e;
                return;
            }
        throw std::runtime_error(std::string(key) + ": no value numbered " + std::to_string(n));
    }
    const std::string s = v->get<std::string>();
    for (auto& [name, e] : names) {
        std::string_view a = name;
        // The sizes are compared first because std::equal gets no end for s and would run past a
        // shorter one.
        if (a.size() == s.size() && std::equal(a.begin(), a.end(), s.begin(), [](char x, char y) {
                // tolower is undefined for negative values other than EOF, which a plain char
                // above 127 can be; hence the casts.
                return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
            })) {
            out = e;
            return;
        }
    }
    throw std::runtime_error(std::string(key) + ": unknown value ->" + s + "<-");
}

}  // namespace engine::props
