/*
 * Checks the shared helpers for time stamps, points on lines and curves, and the control points of
 * curved flights. The control points contain randomness, so those tests repeat the call and check
 * ranges instead of exact values.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "FrameworkFixture.h"
#include "engine/Random.h"
#include "framework/Common.h"

namespace {
class CommonTest : public FrameworkTest {};
}  // namespace

// The start time is even, so +0.5 rounds down to it, while +1.5 lies between 1 and 2 and goes to
// the even 2.
TEST_F(CommonTest, TimeStampRoundsHalvesToEvenAndGoesPast2038) {
    EXPECT_EQ(Common::GetTimeStamp(), "1767258000");
    SetNow(kStartTime + 0.5);
    EXPECT_EQ(Common::GetNowTime(), 1767258000);
    SetNow(kStartTime + 1.5);
    EXPECT_EQ(Common::GetNowTime(), 1767258002);
    SetNow(kStartTime + 2.6);
    EXPECT_EQ(Common::GetNowTime(), 1767258003);
    SetNow(4102444800.0);
    EXPECT_EQ(Common::GetTimeStamp(), "4102444800");
}

TEST_F(CommonTest, PointsOnLinesAndCurves) {
    // A quarter of the way from x = 0 to 4 is 1. The z of 5 is dropped to 0.
    EXPECT_EQ(Common::GetPosInLine({0, 1, 5}, {4, 1, 5}, 0.25f), engine::Vec3(1, 1, 0));
    EXPECT_EQ(Common::GetPosInLine({2, 0, 0}, {2, -8, 0}, 0.5f), engine::Vec3(2, -4, 0));
    const engine::Vec3 s{1, 2, 3}, c{-4, 9, 0}, e{7, -1, 2};
    EXPECT_EQ(Common::Bezier2(s, c, e, 0), s);
    EXPECT_EQ(Common::Bezier2(s, c, e, 1), e);
    // At t = 0.5 the weights are 1/4, 1/2 and 1/4: x = 0.5 + 0.5 and y = 0.5 * 2.
    const auto mid = Common::Bezier2({0, 0, 0}, {1, 2, 0}, {2, 0, 0}, 0.5f);
    EXPECT_FLOAT_EQ(mid.x, 1);
    EXPECT_FLOAT_EQ(mid.y, 1);
}

TEST_F(CommonTest, ControlPointsOfFlights) {
    for (int i = 0; i < 20; ++i) {
        // A flight of no length has no direction, so the control point lies 4 above or below: 5 or
        // -3.
        const auto p = Common::CaluateBezier2ControlPos({1, 1, 3}, {1, 1, 3});
        EXPECT_NEAR(p.x, 1, 1e-5);
        EXPECT_TRUE(std::fabs(p.y - 5) < 1e-5 || std::fabs(p.y + 3) < 1e-5) << p.y;
        EXPECT_EQ(p.z, 3);
    }
    // A flight along +x bends to its right (down), about halfway.
    for (int i = 0; i < 20; ++i) {
        const auto p = Common::CaluateBezier2ControlPos({-2, 0, 0}, {2, 0, 0});
        EXPECT_NEAR(p.x, 0, 0.04f + 1e-5);
        EXPECT_LE(p.y, -1.6f + 1e-5);
        EXPECT_GE(p.y, -2.4f - 1e-5);
    }
    // Upward from x = 5 to x = 5.5: the control point would fall past |x| = 6.
    EXPECT_EQ(Common::CaluateBezier2ControlPos({5, -3, 0}, {5.5f, 3, 0}), engine::Vec3(0, 0, 0));
    // Where a flight bends is looks: the game's generator is left alone.
    engine::Random::Seed(7);
    Common::CaluateBezier2ControlPos({-2, 0, 0}, {2, 0, 0});
    Common::CaluateBezier2ControlPos({1, 1, 3}, {1, 1, 3});
    const std::uint64_t drawn = engine::Random::Next();
    engine::Random::Seed(7);
    // Equal draws after equal seeds show that neither call used up a number.
    EXPECT_EQ(drawn, engine::Random::Next());
}
