/*
 * Converts JSON values into colours and vectors for the property readers. ParseHexColor reports
 * bad text with nullopt, while the To functions throw a runtime_error that says what was expected.
 */
#include "Props.h"

namespace engine::props {

std::optional<Color> ParseHexColor(std::string_view s) {
    if (s.empty() || s[0] != '#') return std::nullopt;
    s.remove_prefix(1);
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    // Every character is checked here, so the code below can use hex() without meeting its -1.
    for (char c : s)
        if (hex(c) < 0) return std::nullopt;
    auto byte = [&](std::size_t i) { return (hex(s[i]) * 16 + hex(s[i + 1])) / 255.0f; };
    // Times 17 doubles a digit: in #f80, f gives 15 * 17 = 255 and 8 gives 136, the same as
    // #ff8800. Lengths other than 3, 6 and 8 end in nullopt.
    if (s.size() == 3)
        return Color{hex(s[0]) * 17 / 255.0f, hex(s[1]) * 17 / 255.0f, hex(s[2]) * 17 / 255.0f, 1};
    if (s.size() == 6) return Color{byte(0), byte(2), byte(4), 1};
    if (s.size() == 8) return Color{byte(0), byte(2), byte(4), byte(6)};
    return std::nullopt;
}

Color ToColor(const nlohmann::json& j) {
    if (j.is_string()) {
        if (auto c = ParseHexColor(j.get<std::string>())) return *c;
        throw std::runtime_error("bad colour ->" + j.get<std::string>() + "<- (expected #rrggbb or #rrggbbaa)");
    }
    if (j.is_array() && (j.size() == 3 || j.size() == 4))
        return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j.size() == 4 ? j[3].get<float>() : 1.0f};
    throw std::runtime_error("bad colour (expected \"#rrggbb\" or [r, g, b, a] from 0 to 1)");
}

// Elements after the second are ignored, so an [x, y, z] array is accepted too.
Vec2 ToVec2(const nlohmann::json& j) {
    if (!j.is_array() || j.size() < 2) throw std::runtime_error("expected [x, y]");
    return {j[0].get<float>(), j[1].get<float>()};
}

Vec3 ToVec3(const nlohmann::json& j) {
    if (!j.is_array() || j.size() < 2) throw std::runtime_error("expected [x, y] or [x, y, z]");
    // Two elements are enough; z is then 0, not the value the caller had before.
    return {j[0].get<float>(), j[1].get<float>(), j.size() > 2 ? j[2].get<float>() : 0.0f};
}

}  // namespace engine::props
