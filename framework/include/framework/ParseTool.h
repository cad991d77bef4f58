#pragma once
// Text forms of small values: lists joined by "|", vectors and colours by ",".
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Math.h"

class ParseTool {
public:
    // Split on "|"; "", "null", "Null", "NULL" and "None" give an empty list.
    static std::vector<std::string> String2StringArray(const std::string& text);
    // Two, three, or three or four floats split on "," (alpha 1 when missing);
    // a failure throws "ParseVector2: Don't convert value to Vector2 value:" +
    // text + "\n" + cause (and likewise for Vector3 and Color).
    static engine::Vec2 String2Vector2(const std::string& text);
    static engine::Vec3 String2Vector3(const std::string& text);
    static engine::Color String2Color(const std::string& text);
};

class ExpandMethod {
public:
    static std::string ToSaveString(engine::Vec2 v);
    static std::string ToSaveString(engine::Vec3 v);
    static std::string ToSaveString(engine::Color c);
    static std::string ToSaveString(const std::vector<std::string>& list);
    // Sets the local scale of the object and, with recursion, of every descendant.
    static void SetScale(engine::Transform* t, engine::Vec3 scale, bool recursion);
    // Rotates about the vertical axis; y unchanged.
    static engine::Vec3 Vector3RotateInXZ(engine::Vec3 dir, float angleDegrees);
};
