/*
 * Reads typed values out of template JSON and finds objects by relative paths. The getters share
 * one rule: a missing or null member returns false and leaves the caller's value as it was, so
 * defaults set beforehand survive. A value of the wrong kind ends in Bad, which throws with the
 * key in the text. GetColor hands its value to ParseColor, which can also be called directly.
 */
#include "UIProps.h"

#include <stdexcept>

namespace uiprops {
namespace {

[[noreturn]] void Bad(const char* key, const char* what) {
    throw std::runtime_error(std::string("\"") + key + "\" must be " + what);
}

int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

bool GetString(const nlohmann::json& p, const char* key, std::string& out) {
    auto it = p.find(key);
    if (it == p.end() || it->is_null()) return false;
    if (!it->is_string()) Bad(key, "a text");
    out = it->get<std::string>();
    return true;
}

bool GetBool(const nlohmann::json& p, const char* key, bool& out) {
    auto it = p.find(key);
    if (it == p.end() || it->is_null()) return false;
    if (!it->is_boolean()) Bad(key, "true or false");
    out = it->get<bool>();
    return true;
}

bool GetInt(const nlohmann::json& p, const char* key, int& out) {
    auto it = p.find(key);
    if (it == p.end() || it->is_null()) return false;
    // A number written as 3.0 is refused too, because the JSON library keeps it as a
    // floating-point value.
    if (!it->is_number_integer()) Bad(key, "a whole number");
    out = it->get<int>();
    return true;
}

bool GetFloat(const nlohmann::json& p, const char* key, float& out) {
    auto it = p.find(key);
    if (it == p.end() || it->is_null()) return false;
    if (!it->is_number()) Bad(key, "a number");
    out = it->get<float>();
    return true;
}

engine::Color ParseColor(const nlohmann::json& v, const char* key) {
    if (v.is_string()) {
        const std::string s = v.get<std::string>();
        // The length is checked first, so s[0] is not read from an empty text and the digits below
        // come in full pairs.
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#') Bad(key, "a colour \"#rrggbb\" or \"#rrggbbaa\"");
        float ch[4] = {1, 1, 1, 1};
        // Each step takes the two digits after position i. "#ff8000" gives 255, 128 and 0, so
        // about 1, 0.502 and 0, and alpha keeps its preset 1.
        for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
            const int hi = Hex(s[i + 1]), lo = Hex(s[i + 2]);
            if (hi < 0 || lo < 0) Bad(key, "a colour \"#rrggbb\" or \"#rrggbbaa\"");
            ch[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
        }
        return {ch[0], ch[1], ch[2], ch[3]};
    }
    if (v.is_array() && (v.size() == 3 || v.size() == 4)) {
        float ch[4] = {1, 1, 1, 1};
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (!v[i].is_number()) Bad(key, "a colour of numbers");
            ch[i] = v[i].get<float>();
        }
        return {ch[0], ch[1], ch[2], ch[3]};
    }
    Bad(key, "a colour");
}

bool GetColor(const nlohmann::json& p, const char* key, engine::Color& out) {
    auto it = p.find(key);
    if (it == p.end() || it->is_null()) return false;
    out = ParseColor(*it, key);
    return true;
}

bool GetStrings(const nlohmann::json& p, const char* key, std::vector<std::string>& out) {
    auto it = p.find(key);
    if (it == p.end() || it->is_null()) return false;
    if (!it->is_array()) Bad(key, "a list of texts");
    // The list replaces what the caller had instead of adding to it.
    out.clear();
    for (const auto& e : *it) {
        // A null entry stands for a slot the template left empty.
        if (e.is_null()) out.emplace_back();
        else if (e.is_string()) out.push_back(e.get<std::string>());
        else Bad(key, "a list of texts");
    }
    return true;
}

engine::GameObject* Resolve(const engine::GameObject* from, const std::string& path) {
    if (!from) return nullptr;
    const engine::Transform* t = from->transform();
    std::string_view rest = path;
    // Parents are climbed before anything is searched: "../../A/B" goes up twice and then looks
    // for "A/B". Climbing past the root gives null.
    while (rest.starts_with("../")) {
        t = t->parent();
        if (!t) return nullptr;
        rest.remove_prefix(3);
    }
    // A final ".." has no slash after it, so the loop above leaves it for this case.
    if (rest == "..") {
        t = t->parent();
        return t ? t->gameObject() : nullptr;
    }
    // Reached with an empty path, or with one such as "../" that was used up by climbing.
    if (rest.empty()) return t->gameObject();
    engine::Transform* found = t->Find(rest);
    return found ? found->gameObject() : nullptr;
}

}  // namespace uiprops
