/*
 * Converts between text and string lists, vectors and colours, and adds helpers for scaling a
 * transform and rotating a vector. Number parsing goes through Floats, which throws with the
 * caller's prefix, the text and the cause, so callers can index its result up to their minimum
 * without checks. Vectors and colours are read with commas, while ToSaveString joins with '|', the
 * separator of String2StringArray.
 */
#include "framework/ParseTool.h"

#include <cmath>
#include <stdexcept>

#include "framework/StringUtils.h"

namespace {

// Returns from min to max numbers or throws. Parts past max are not parsed: with a max of 3,
// "1,2,3,x" gives 1, 2, 3, while "1,x,3" throws.
std::vector<float> Floats(const std::string& text, std::size_t min, std::size_t max, const char* what) {
    const auto parts = StringUtils::Split(text, ',');
    std::string cause;
    std::vector<float> out;
    if (parts.size() < min) {
        cause = "Index was outside the bounds of the array.";
    } else {
        for (std::size_t i = 0; i < parts.size() && i < max; ++i) {
            auto f = StringUtils::ParseFloat(parts[i]);
            if (!f) {
                cause = "Input string was not in a correct format.";
                break;
            }
            out.push_back(*f);
        }
    }
    if (!cause.empty())
        throw std::runtime_error(std::string(what) + text + "\n" + cause);
    return out;
}

}  // namespace

std::vector<std::string> ParseTool::String2StringArray(const std::string& text) {
    if (text.empty() || text == "null" || text == "Null" || text == "NULL" || text == "None") return {};
    return StringUtils::Split(text, '|');
}

engine::Vec2 ParseTool::String2Vector2(const std::string& text) {
    auto f = Floats(text, 2, 2, "ParseVector2: Don't convert value to Vector2 value:");
    return {f[0], f[1]};
}

engine::Vec3 ParseTool::String2Vector3(const std::string& text) {
    auto f = Floats(text, 3, 3, "ParseVector3: Don't convert value to Vector3 value:");
    return {f[0], f[1], f[2]};
}

engine::Color ParseTool::String2Color(const std::string& text) {
    auto f = Floats(text, 3, 4, "ParseColor: Don't convert value to Color value:");
    // Alpha is optional: "1,0,0" gives an alpha of 1.
    return {f[0], f[1], f[2], f.size() > 3 ? f[3] : 1.0f};
}

using StringUtils::FormatFloat;

std::string ExpandMethod::ToSaveString(engine::Vec2 v) { return FormatFloat(v.x) + "|" + FormatFloat(v.y); }
std::string ExpandMethod::ToSaveString(engine::Vec3 v) {
    return FormatFloat(v.x) + "|" + FormatFloat(v.y) + "|" + FormatFloat(v.z);
}
std::string ExpandMethod::ToSaveString(engine::Color c) {
    return FormatFloat(c.r) + "|" + FormatFloat(c.g) + "|" + FormatFloat(c.b) + "|" + FormatFloat(c.a);
}
std::string ExpandMethod::ToSaveString(const std::vector<std::string>& list) { return StringUtils::Join(list, "|"); }

void ExpandMethod::SetScale(engine::Transform* t, engine::Vec3 scale, bool recursion) {
    if (!t) return;
    t->SetLocalScale(scale);
    if (!recursion) return;
    // Each descendant gets the same local scale as the root, not a share of it.
    for (int i = 0; i < t->childCount(); ++i) SetScale(t->GetChild(i), scale, true);
}

engine::Vec3 ExpandMethod::Vector3RotateInXZ(engine::Vec3 dir, float angleDegrees) {
    const float a = angleDegrees * engine::kDeg2Rad;
    // At 90 degrees (1, 0, 0) becomes about (0, 0, 1), so a positive angle turns X towards Z; y is
    // kept.
    return {dir.x * std::cos(a) - dir.z * std::sin(a), dir.y, dir.x * std::sin(a) + dir.z * std::cos(a)};
}
