/*
 * Offers small helpers for whole-second timestamps and for curved paths in the xy plane.
 * CaluateBezier2ControlPos picks a random control point beside the line from begin to end, which
 * can then be passed to Bezier2.
 */
#include "framework/Common.h"

#include <cmath>

#include "engine/Clock.h"
#include "engine/Random.h"
#include "framework/DebugHelper.h"
#include "framework/StringUtils.h"

std::int64_t Common::GetNowTime() {
    // nearbyint rounds halves to even in the default rounding mode.
    return static_cast<std::int64_t>(std::nearbyint(engine::Clock::NowPrecise()));
}

std::string Common::GetTimeStamp() { return std::to_string(GetNowTime()); }

// The weights add up to 1: t = 0.5 gives 0.25, 0.5 and 0.25.
engine::Vec3 Common::Bezier2(engine::Vec3 start, engine::Vec3 control, engine::Vec3 end, float t) {
    const float u = 1 - t;
    return start * (u * u) + control * (2 * t * u) + end * (t * t);
}

engine::Vec3 Common::GetPosInLine(engine::Vec3 begin, engine::Vec3 end, float rate) {
    return {begin.x + rate * (end.x - begin.x), begin.y + rate * (end.y - begin.y), 0};
}

engine::Vec3 Common::CaluateBezier2ControlPos(engine::Vec3 begin, engine::Vec3 end) {
    const float dx = end.x - begin.x, dy = end.y - begin.y;
    const float d = std::sqrt(dx * dx + dy * dy);
    // Points that coincide have no direction and would divide by zero. The control point goes 4
    // above begin for k = 0 and 4 below for k = 1.
    if (d < 0.0001f) {
        const int k = engine::LooksRandom::Range(0, 2);
        const float angle = (static_cast<float>(k) + 0.5f) * 3.14159265358979f;
        return {begin.x + 4 * std::cos(angle), begin.y + 4 * std::sin(angle), begin.z};
    }
    // Unit normal of the line. From (0,0) to (4,0) it is (0,-1), so the control point lands near
    // (2,-2).
    const engine::Vec3 n{(end.y - begin.y) / d, (begin.x - end.x) / d, 0};
    const float rate = engine::LooksRandom::Range(0.49f, 0.51f);
    const float range = engine::LooksRandom::Range(0.4f * d, 0.6f * d);
    const engine::Vec3 p = GetPosInLine(end, begin, rate);
    engine::Vec3 c = p + n * range;
    c.z = 0;
    // A control point this far out sideways is replaced by the origin.
    if (std::fabs(c.x) >= 6) return {0, 0, 0};
    using StringUtils::FormatFloat;
    DebugHelper::Log("caluate, begin:[" + FormatFloat(begin.x) + "," + FormatFloat(begin.y) + "]control:[" +
                     FormatFloat(c.x) + "," + FormatFloat(c.y) + "]end:[" + FormatFloat(end.x) + "," +
                     FormatFloat(end.y) + "]random1:" + FormatFloat(rate) + "random2:" + FormatFloat(range));
    return c;
}
