#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>

#include "EngineFixture.h"
#include "engine/Clock.h"
#include "engine/GameObject.h"
#include "engine/Random.h"
#include "engine/Time.h"

using engine::Clock;

namespace {

class TimeAndClock : public testsupport::EngineTest {};

TEST_F(TimeAndClock, HeadlessFramesStepOneSixtiethAndMoveTheClock) {
    rt().Step(60);
    EXPECT_EQ(engine::Time::frameCount(), 60);
    EXPECT_NEAR(engine::Time::timeAsDouble(), 1.0, 1e-5);
    EXPECT_NEAR(engine::Time::realtimeSinceStartupAsDouble(), 1.0, 1e-9);
    EXPECT_EQ(Clock::Now(), static_cast<std::int64_t>(kStartTime) + 1);
    engine::Time::SetTimeScale(0.5f);
    rt().Step(60);
    EXPECT_NEAR(engine::Time::timeAsDouble(), 1.5, 1e-4);
    EXPECT_NEAR(engine::Time::unscaledTimeAsDouble(), 2.0, 1e-6);
    EXPECT_EQ(Clock::MonotonicMillis(), 2000);
    Clock::Set(0);  // moving the wall clock does not move the monotonic one
    EXPECT_EQ(Clock::MonotonicMillis(), 2000);
}

TEST_F(TimeAndClock, LocalCalendarAndWeeks) {
    struct Case {
        int y, m, d;
        int weekday, dayOfYear, week, isoYear, isoWeek;
    };
    const Case cases[] = {
        {2026, 1, 1, 4, 1, 1, 2026, 1},      // Thursday
        {2026, 1, 5, 1, 5, 2, 2026, 2},      // first Monday starts week 2
        {2027, 1, 1, 5, 1, 1, 2026, 53},     // Friday: still ISO week 53 of 2026
        {2024, 12, 30, 1, 365, 53, 2025, 1}, // Monday of ISO week 1 of 2025
        {2038, 1, 20, 3, 20, 4, 2038, 3},    // after the 32-bit limit
    };
    for (const auto& c : cases) {
        const auto t = Clock::FromLocal(c.y, c.m, c.d, 12);
        const auto l = Clock::ToLocal(static_cast<double>(t));
        EXPECT_EQ(l.year, c.y);
        EXPECT_EQ(l.month, c.m);
        EXPECT_EQ(l.day, c.d);
        EXPECT_EQ(l.hour, 12);
        EXPECT_EQ(l.weekday, c.weekday) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_EQ(l.dayOfYear, c.dayOfYear);
        EXPECT_EQ(Clock::WeekOfYear(l), c.week) << c.y << "-" << c.m << "-" << c.d;
        int iy = 0, iw = 0;
        Clock::IsoWeek(l, iy, iw);
        EXPECT_EQ(iy, c.isoYear);
        EXPECT_EQ(iw, c.isoWeek);
    }
    Clock::SetUtcOffset(8 * 3600);
    const auto l = Clock::ToLocal(kStartTime + 15 * 3600);  // 00:00 UTC next day + 8 h
    EXPECT_EQ(l.day, 2);
    EXPECT_EQ(l.hour, 8);
}

TEST_F(TimeAndClock, RandomRangesAndRepeatability) {
    std::set<int> seen;
    for (int i = 0; i < 1000; ++i) {
        const int v = engine::Random::Range(0, 6);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 6);
        seen.insert(v);
        const float f = engine::Random::Range(1.0f, 2.0f);
        ASSERT_GE(f, 1.0f);
        ASSERT_LE(f, 2.0f);
    }
    EXPECT_EQ(seen.size(), 6u);
    EXPECT_EQ(engine::Random::Range(5, 5), 5);
    engine::Random::Seed(7);
    const auto a = engine::Random::Next();
    engine::Random::Seed(7);
    EXPECT_EQ(engine::Random::Next(), a);
}

struct FixedCounter : engine::Behaviour {
    int steps = 0;
    void FixedUpdate() override { ++steps; }
};

// Slow frames lose no fixed steps: the fixed clock keeps up with game time,
// which a frame advances by at most maximumDeltaTime.
TEST_F(TimeAndClock, FixedStepsKeepUpAtLowFrameRates) {
    struct Row {
        double fps;
        int frames;
        int steps;  // 0.02 s each
    };
    const Row rows[] = {
        {60, 600, 500},
        {20, 200, 500},
        {3, 30, 500},   // a frame of 1/3 s: about 17 steps each
        {1, 10, 166},   // game time is capped at 1/3 s a frame: 10 frames are 3.33 s
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.fps);
        Restart();
        auto* c = engine::GameObject::Create("Fixed")->AddComponent<FixedCounter>();
        for (int i = 0; i < r.frames; ++i) rt().Frame(1.0 / r.fps);
        EXPECT_NEAR(c->steps, r.steps, 1);
        EXPECT_NEAR(engine::Time::fixedDeltaTime() * c->steps, engine::Time::timeAsDouble(), 0.021);
    }
}

// Seeds whose first few thousand draws include the generator's very top or
// very bottom value, over ranges where plain arithmetic lands past the top.
TEST_F(TimeAndClock, FloatRangesHoldBothEndsExactly) {
    struct Row {
        std::uint64_t seed;
        float lo, hi;
        bool reachesLo, reachesHi;
    };
    const Row rows[] = {
        {12841, -0.3f, 0.9f, false, true},
        {3718, -1.7f, 0.2f, false, true},
        {12950, -5.5f, 3.3f, false, true},
        {156, -5.5f, 3.3f, true, false},
        {12841, -3e38f, 3e38f, false, true},  // wider than a float can span
        {156, -3e38f, 3e38f, true, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.seed << ": " << r.lo << ".." << r.hi);
        engine::Random::Seed(r.seed);
        float lowest = r.hi, highest = r.lo;
        for (int i = 0; i < 3000; ++i) {
            const float f = engine::Random::Range(r.lo, r.hi);
            ASSERT_TRUE(f >= r.lo && f <= r.hi) << "draw " << i << " gave " << f;
            lowest = std::min(lowest, f);
            highest = std::max(highest, f);
        }
        if (r.reachesLo) {
            EXPECT_EQ(lowest, r.lo);
        }
        if (r.reachesHi) {
            EXPECT_EQ(highest, r.hi);
        }
    }
}

}  // namespace
