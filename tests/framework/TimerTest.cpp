/*
 * Steps the runtime by whole frames and records which callbacks ran, fixing when one-shot and
 * repeating timers fire and how they are removed. A step walks the timers in the order they were
 * added. Removing one moves its follower into a slot already passed, so that follower waits a
 * frame, while a timer added during the walk is still reached. The zero delays in these tests make
 * that order visible.
 */
#include <gtest/gtest.h>

#include "FrameworkFixture.h"
#include "engine/Time.h"
#include "framework/ApplicationManager.h"
#include "framework/Timer.h"

namespace {

// Timers stepped by the hub, as in the game.
class Timers : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        ApplicationManager::Init();
        calls.clear();
    }
    std::vector<std::string> calls;
    // The label is copied into the callback and added to calls only on firing, so calls lists the
    // firings in order.
    std::function<void()> Note(std::string what) {
        return [this, what] { calls.push_back(what); };
    }
};

}  // namespace

TEST_F(Timers, OneShotFiresOnceNoEarlierThanItsDelay) {
    Timer::DelayCallBack(0.1f, Note("a"));  // 6 frames of 1/60 s
    // Five frames are about 0.083 s, short of the delay. Two more make about 0.117 s, which leaves
    // a frame of slack for rounding in the summed time.
    rt().Step(5);
    EXPECT_TRUE(calls.empty());
    rt().Step(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"a"}));
    rt().Step(30);
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(Timer::Count(), 0u);

    Timer::DelayCallBack(0, Note("zero"));  // fires in the next step
    rt().Step(1);
    EXPECT_EQ(calls.back(), "zero");
}

TEST_F(Timers, TheTimerAfterARemovedOneWaitsAFrame) {
    // Both due in the same frame: the second moved into the first's slot and is
    // advanced in the next frame only.
    Timer::DelayCallBack(0, Note("first"));
    Timer::DelayCallBack(0, Note("second"));
    rt().Step(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
    rt().Step(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
}

TEST_F(Timers, IntervalTimerDestroyedInsideItsOwnCallback) {
    // Declared before the timer is made because the callback captures it by reference and reads it
    // on the second firing, when the handle has long been assigned.
    TimerHandle self;
    int fired = 0;
    self = Timer::CallBackOfIntervalTimer(0, [&] {
        ++fired;
        if (fired == 2) Timer::DestroyTimer(self);
    });
    Timer::DelayCallBack(0, Note("follower"));
    rt().Step(1);  // interval fires; the follower is advanced and fires too
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"follower"}));

    Timer::DelayCallBack(0, Note("next"));
    rt().Step(1);  // the interval removes itself; "next" slides into its slot and waits
    EXPECT_EQ(fired, 2);
    EXPECT_EQ(calls, (std::vector<std::string>{"follower"}));
    rt().Step(3);
    EXPECT_EQ(fired, 2);
    EXPECT_EQ(calls, (std::vector<std::string>{"follower", "next"}));
}

TEST_F(Timers, IntervalFiresAtMostOncePerFrameAndRestartsFromZero) {
    int fired = 0;
    // Elapsed time returns to zero after each firing, so 12 frames give 12 / 3 = 4 calls.
    auto t = Timer::CallBackOfIntervalTimer(0.05f, [&] { ++fired; });  // 3 frames, rounded up to whole frames
    rt().Step(12);
    EXPECT_EQ(fired, 4);
    Timer::DestroyTimer(t);
    rt().Step(12);
    EXPECT_EQ(fired, 4);
}

TEST_F(Timers, ScaledTimersStandStillAtTimeScaleZero) {
    Timer::DelayCallBack(0.2f, Note("scaled"));
    // The true argument makes this timer count real time, independent of the time scale.
    Timer::DelayCallBack(0.2f, true, Note("unscaled"));
    engine::Time::SetTimeScale(0);
    // 120 frames are 2 s, ten times the delay, yet the scaled timer has gathered nothing. It then
    // needs its full 12 frames, plus one for rounding.
    rt().Step(120);
    EXPECT_EQ(calls, (std::vector<std::string>{"unscaled"}));
    engine::Time::SetTimeScale(1);
    rt().Step(13);
    EXPECT_EQ(calls, (std::vector<std::string>{"unscaled", "scaled"}));
}

TEST_F(Timers, DestroyWithCallBackAndDestroyTwice) {
    auto t = Timer::DelayCallBack(5, Note("now"));
    // With true the callback runs inside this call. The 400 frames that follow, over 6 s, pass the
    // original 5 s delay and show that it does not run again.
    Timer::DestroyTimer(t, true);
    EXPECT_EQ(calls, (std::vector<std::string>{"now"}));
    rt().Step(400);
    EXPECT_EQ(calls.size(), 1u);
    log_->Clear();
    Timer::DestroyTimer(t);
    EXPECT_TRUE(log_->Contains("Timer DestroyTimer error: dont exist timer " + t->m_timerName));
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(Timers, ThrowingCallbackCountsAsFiredAndArgumentsComeBack) {
    int count = 0;
    // The exception is logged and does not leave the step, so the other timers carry on.
    Timer::DelayCallBack(0, [](const ObjectArray&) { throw std::runtime_error("boom in timer"); });
    // The stored argument comes back as std::any, and the cast needs the exact type int. Each
    // firing adds 5.
    Timer::CallBackOfIntervalTimer(0, [&](const ObjectArray& objs) { count += std::any_cast<int>(objs.at(0)); },
                                   ObjectArray{5});
    rt().Step(1);  // the thrower is removed; the interval slid into its slot and waits
    EXPECT_TRUE(log_->Contains("boom in timer"));
    EXPECT_EQ(count, 0);
    rt().Step(1);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(Timer::Count(), 1u);

    // With true each remaining timer fires once before the list is emptied, which takes count from
    // 5 to 10.
    Timer::DestroyAllTimer(true);
    EXPECT_EQ(count, 10);
    EXPECT_EQ(Timer::Count(), 0u);
}

TEST_F(Timers, ATimerAddedByACallbackRunsInTheSameStep) {
    TimerHandle outer = Timer::CallBackOfIntervalTimer(0, [this] {
        calls.push_back("outer");
        Timer::DelayCallBack(0, Note("inner"));
    });
    rt().Step(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"outer", "inner"}));
    // The repeating timer would add another "inner" on each further step.
    Timer::DestroyTimer(outer);
}

TEST_F(Timers, NoTimerSurvivesTheRuntime) {
    // A repeating timer is not used up by firing, so a count of zero must come from the restart.
    Timer::CallBackOfIntervalTimer(1, Note("x"));
    Restart();
    EXPECT_EQ(Timer::Count(), 0u);
}
