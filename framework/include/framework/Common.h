#pragma once
// Small shared operations: Unix time stamps and the curve arithmetic of curved
// flights (quadratic Bezier curves with a random control point beside the line).
#include <cstdint>
#include <string>

#include "engine/Math.h"

class Common {
public:
    // Seconds since 1970-01-01 UTC, rounded to the nearest second (halves to
    // even), as decimal text.
    static std::string GetTimeStamp();
    // The same number; 64-bit, so it goes on past 2038.
    static std::int64_t GetNowTime();

    static engine::Vec3 Bezier2(engine::Vec3 start, engine::Vec3 control, engine::Vec3 end, float t);
    // begin + rate * (end - begin) in x and y, z = 0.
    static engine::Vec3 GetPosInLine(engine::Vec3 begin, engine::Vec3 end, float rate);
    // A random control point for a flight from begin to end: about the middle
    // of the line, moved to its right by 0.4 to 0.6 of its length; the origin
    // when that falls at |x| >= 6; 4 units straight up or down when begin and
    // end meet.
    static engine::Vec3 CaluateBezier2ControlPos(engine::Vec3 begin, engine::Vec3 end);
};
