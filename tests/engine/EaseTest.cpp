/*
 * Checks easing functions and keyed animation curves against numbers worked out by hand. An ease
 * is reached by name or by index, and both routes must lead to the same Ease value, which
 * EaseValue then applies to a time from 0 to 1. Curves are built by the Linear and EaseInOut
 * factories, from explicit keys, through AddKey or from JSON, and are then sampled with Evaluate.
 * The tests share only a constant table, so their order doesn't matter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/AnimationCurve.h"
#include "engine/Ease.h"

using engine::Ease;

namespace {

// Holds just the inner samples; the values at 0 and 1 are the same for each row and are checked in
// the test. Inner values may leave the range 0 to 1, as OutBack does with 1.087697 at the middle.
struct EaseCase {
    const char* name;
    float at[3];  // values at t = 0.25, 0.5, 0.75
};

// Worked out separately from the classic easing equations (start 0, change 1,
// duration 1), not from our code.
const EaseCase kCases[] = {
    {"Linear", {0.25f, 0.5f, 0.75f}},
    {"InSine", {0.076120f, 0.292893f, 0.617317f}},
    {"OutSine", {0.382683f, 0.707107f, 0.923880f}},
    {"InOutSine", {0.146447f, 0.500000f, 0.853553f}},
    {"InQuad", {0.062500f, 0.250000f, 0.562500f}},
    {"OutQuad", {0.437500f, 0.750000f, 0.937500f}},
    {"InOutQuad", {0.125000f, 0.500000f, 0.875000f}},
    {"InCubic", {0.015625f, 0.125000f, 0.421875f}},
    {"OutCubic", {0.578125f, 0.875000f, 0.984375f}},
    {"InOutCubic", {0.062500f, 0.500000f, 0.937500f}},
    {"OutQuart", {0.683594f, 0.937500f, 0.996094f}},
    {"InOutQuint", {0.015625f, 0.500000f, 0.984375f}},
    {"InExpo", {0.005524f, 0.031250f, 0.176777f}},
    {"OutExpo", {0.823223f, 0.968750f, 0.994476f}},
    {"InOutExpo", {0.015625f, 0.500000f, 0.984375f}},
    {"InCirc", {0.031754f, 0.133975f, 0.338562f}},
    {"OutCirc", {0.661438f, 0.866025f, 0.968246f}},
    {"InOutCirc", {0.066987f, 0.500000f, 0.933013f}},
    {"InBack", {-0.064137f, -0.087698f, 0.182590f}},
    {"OutBack", {0.817410f, 1.087697f, 1.064137f}},
    {"InOutBack", {-0.099682f, 0.500000f, 1.099682f}},
    {"InElastic", {-0.005524f, -0.015625f, 0.088388f}},
    {"OutElastic", {0.911612f, 1.015625f, 1.005524f}},
    {"InOutElastic", {0.011969f, 0.500000f, 0.988031f}},
    {"InBounce", {0.027344f, 0.234375f, 0.527344f}},
    {"OutBounce", {0.472656f, 0.765625f, 0.972656f}},
    {"InOutBounce", {0.117188f, 0.500000f, 0.882812f}},
};

TEST(Eases, ValuesMatchTheClassicEquations) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        auto ease = engine::EaseFromName(c.name);
        // Must stop on an unknown name, because the optional is dereferenced below.
        ASSERT_TRUE(ease.has_value());
        EXPECT_FLOAT_EQ(engine::EaseValue(*ease, 0), 0);
        // The table is rounded to six decimals, so an exact match can't be expected. InOutCubic at
        // 0.25, for example, is 4 * 0.25^3 = 0.0625.
        EXPECT_NEAR(engine::EaseValue(*ease, 0.25f), c.at[0], 2e-5f);
        EXPECT_NEAR(engine::EaseValue(*ease, 0.5f), c.at[1], 2e-5f);
        EXPECT_NEAR(engine::EaseValue(*ease, 0.75f), c.at[2], 2e-5f);
        EXPECT_FLOAT_EQ(engine::EaseValue(*ease, 1), 1);
    }
}

TEST(Eases, EveryEaseEndsAtZeroAndOneAndClampsItsInput) {
    // The last index is included, and index 0 is Unset, so the fallback ease is held to the same
    // ends.
    for (int i = 0; i <= engine::kLastEaseIndex; ++i) {
        const Ease e = engine::EaseFromIndex(i);
        SCOPED_TRACE(engine::EaseName(e));
        EXPECT_EQ(engine::EaseValue(e, -3), 0);
        EXPECT_EQ(engine::EaseValue(e, 0), 0);
        EXPECT_EQ(engine::EaseValue(e, 1), 1);
        EXPECT_EQ(engine::EaseValue(e, 7), 1);
        // NaN compares false with every number, so a plain pair of range comparisons would let it
        // through; it has to come out as the start value.
        EXPECT_EQ(engine::EaseValue(e, std::numeric_limits<float>::quiet_NaN()), 0);
    }
}

TEST(Eases, NamesAndNumbersAddressTheSameEase) {
    struct Row {
        int index;
        const char* name;
    };
    const Row rows[] = {{0, "Unset"},     {1, "Linear"},     {4, "InOutSine"},  {6, "OutQuad"},
                        {17, "InExpo"},   {23, "InElastic"}, {27, "OutBack"},   {31, "InOutBounce"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // The enum's integer value is the index itself, so reordering the enum would change what
        // stored numbers mean.
        EXPECT_EQ(static_cast<int>(engine::EaseFromIndex(r.index)), r.index);
        EXPECT_EQ(engine::EaseFromName(r.name), engine::EaseFromIndex(r.index));
        EXPECT_STREQ(engine::EaseName(engine::EaseFromIndex(r.index)), r.name);
    }
    // Names match without regard to case. An unknown name gives an empty optional, unlike an
    // unknown number, which turns into Unset.
    EXPECT_EQ(engine::EaseFromName("outback"), Ease::OutBack);
    EXPECT_FALSE(engine::EaseFromName("OutWobble").has_value());
    EXPECT_FALSE(engine::EaseFromName("").has_value());
    // Numbers past the table (data may pick any of 0..34) fall back to the default.
    EXPECT_EQ(engine::EaseFromIndex(34), Ease::Unset);
    EXPECT_EQ(engine::EaseFromIndex(-1), Ease::Unset);
    // Unset stays a value of its own but moves like the default: OutQuad at 0.5 gives 0.75.
    EXPECT_FLOAT_EQ(engine::EaseValue(Ease::Unset, 0.5f), engine::EaseValue(engine::kDefaultEase, 0.5f));
    EXPECT_EQ(engine::kDefaultEase, Ease::OutQuad);
}

TEST(EaseCurves, HermiteSegmentsWithTangents) {
    // From (0, 0) to (2, 4) the slope is 2, so time 0.5 gives 1 and time 1.5 gives 3.
    const auto line = engine::AnimationCurve::Linear(0, 0, 2, 4);
    EXPECT_FLOAT_EQ(line.Evaluate(0.5f), 1);
    EXPECT_FLOAT_EQ(line.Evaluate(1.5f), 3);

    const auto smooth = engine::AnimationCurve::EaseInOut(0, 0, 1, 1);
    // With s = 0.25 this is 3 * 0.0625 - 2 * 0.015625 = 0.1875 - 0.03125.
    EXPECT_FLOAT_EQ(smooth.Evaluate(0.25f), 0.15625f);  // 3s^2 - 2s^3
    EXPECT_FLOAT_EQ(smooth.Evaluate(0.5f), 0.5f);

    // Leaving the first key at slope 2: h10 * dt * 2 + h01 = 0.25 + 0.5.
    engine::AnimationCurve steep({{1, 1, 0, 0}, {0, 0, 0, 2}});  // keys sorted on the way in
    ASSERT_EQ(steep.length(), 2);
    EXPECT_EQ(steep.keys()[0].time, 0);
    EXPECT_FLOAT_EQ(steep.Evaluate(0.5f), 0.75f);
}

TEST(EaseCurves, EndsHoldStepsJumpAndEmptyIsZero) {
    engine::AnimationCurve c;
    EXPECT_EQ(c.Evaluate(3), 0);
    c.AddKey(1, 5);
    c.AddKey(2, 9);
    EXPECT_EQ(c.Evaluate(-10), 5);
    EXPECT_EQ(c.Evaluate(10), 9);
    // AddKey returns the key's index, here 1 for the second key. The old value 9 is gone and the
    // length stays 2.
    EXPECT_EQ(c.AddKey(2, 7), 1);  // same time replaces
    EXPECT_EQ(c.length(), 2);
    EXPECT_EQ(c.Evaluate(2), 7);

    const float inf = std::numeric_limits<float>::infinity();
    // An infinite outgoing slope marks a step. The Hermite formula would yield infinity or NaN
    // with it, so the segment holds 1 until time 1 is reached.
    engine::AnimationCurve step({{0, 1, 0, inf}, {1, 3, 0, 0}});
    EXPECT_EQ(step.Evaluate(0.99f), 1);
    EXPECT_EQ(step.Evaluate(1), 3);
}

TEST(EaseCurves, FromJsonRejectsKeysWithoutTime) {
    const auto c = engine::AnimationCurve::FromJson(nlohmann::json::parse(R"([{"time":0,"value":2},{"time":1,"value":4}])"));
    // Halfway between 2 and 4; the JSON keys need no slopes.
    EXPECT_FLOAT_EQ(c.Evaluate(0.5f), 3);
    EXPECT_THROW(engine::AnimationCurve::FromJson(nlohmann::json::parse(R"([{"value":2}])")), std::runtime_error);
    // A lone key object is refused even though it has a time, as the keys must come in an array.
    EXPECT_THROW(engine::AnimationCurve::FromJson(nlohmann::json::parse(R"({"time":0})")), std::runtime_error);
}

}  // namespace
