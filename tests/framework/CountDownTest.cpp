/*
 * Tests two kinds of countdown. The named ones belong to CountDownTimerManager, run on the wall
 * clock and keep start and length in the "CountDownTimer" records, so they go on while the program
 * is closed. CountDownMgr runs on game time and can be paused. The tests move the clock, drop the
 * cache or restart the program, then fetch the countdown again and compare its periods and time
 * left with hand-worked numbers.
 */
#include <gtest/gtest.h>

#include "FrameworkFixture.h"
#include "engine/Settings.h"
#include "framework/CountDownTimerManager.h"
#include "framework/RecordManager.h"

namespace {

class CountDowns : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        MakeManager();
    }
    // The entry object carries the manager, as at start-up.
    CountDownTimerManager& MakeManager() {
        auto* go = engine::GameObject::Create("[GameEntry]");
        engine::DontDestroyOnLoad(go);
        go->AddComponent<CountDownTimerManager>();
        // Instance() is available once the component has been added. A restart needs this call
        // again before M() can be used.
        return *CountDownTimerManager::Instance();
    }
    CountDownTimerManager& M() { return *CountDownTimerManager::Instance(); }
    static constexpr double T = kStartTime;
};

}  // namespace

// Periods follow one another without a gap. At 4000 s two periods of 1800 are over and 400 s of
// the third have run, leaving 1400. At exactly 1800 the time left is already that of the new
// period, not 0.
TEST_F(CountDowns, PeriodsAndTimeLeftOverTime) {
    M().AddCountDownTimer("Life", 1800);
    struct Case {
        double at;
        bool up;
        std::int64_t count;
        std::int64_t left;
    };
    const Case cases[] = {
        {T, false, 0, 1800},       {T + 1799, false, 0, 1},  {T + 1800, true, 1, 1800},
        {T + 4000, true, 2, 1400},
    };
    for (const auto& c : cases) {
        SetNow(c.at);
        CountDown* cd = M().GetCountDownTimer("Life");
        ASSERT_NE(cd, nullptr);
        EXPECT_EQ(cd->IsTimeUp(), c.up) << c.at - T;
        EXPECT_EQ(cd->GetCoolDownCount(), c.count) << c.at - T;
        EXPECT_EQ(cd->GetCurrentTime(), c.left) << c.at - T;
    }
    EXPECT_EQ(M().GetCountDownTimer("Never"), nullptr);
}

// A clock set back before a countdown's start: the start is taken as the new
// now, so the countdown shows its own length at most and ends that long after,
// in this run and the next, and setting the clock forward again does not
// bring the old start back.
TEST_F(CountDowns, AClockSetBackNeverMakesACountdownLonger) {
    M().AddCountDownTimer("Gift", 7200);
    struct Case {
        const char* what;
        double at;
        bool restart, up;
        std::int64_t count, left;
    };
    // The rows build on each other and must stay in this order. The second moves the start to T -
    // 86400, and later rows count from there. In the last, 86460 s have passed: 12 periods of 7200
    // and 60 s more, leaving 7140.
    const Case cases[] = {
        {"opened", T, false, false, 0, 7200},
        {"the clock a day back", T - 86400, false, false, 0, 7200},
        {"an hour later", T - 86400 + 3600, false, false, 0, 3600},
        {"restarted", T - 86400 + 3605, true, false, 0, 3595},
        {"its length after the setback", T - 86400 + 7200, false, true, 1, 7200},
        {"the clock forward again", T + 60, true, true, 12, 7140},
    };
    for (const auto& c : cases) {
        if (c.restart) {
            Restart(c.at);
            MakeManager();
        }
        SetNow(c.at);
        CountDown* cd = M().GetCountDownTimer("Gift");
        ASSERT_NE(cd, nullptr) << c.what;
        EXPECT_EQ(cd->GetCurrentTime(), c.left) << c.what;
        EXPECT_EQ(cd->IsTimeUp(), c.up) << c.what;
        EXPECT_EQ(cd->GetCoolDownCount(), c.count) << c.what;
        EXPECT_LE(cd->GetCurrentTime(), cd->CoolDownTime()) << c.what;
    }
    // A setback seen first by the time-up test alone moves the start too.
    M().AddCountDownTimer("Life", 1800);
    // Dropping the cached countdown makes IsTimeUp the first call to meet the earlier clock. With
    // the old start kept, the check 1800 s later would still lie before it and find the time not
    // up.
    M().ClearAllCountDown();
    SetNow(T + 60 - 3600);
    EXPECT_FALSE(M().GetCountDownTimer("Life")->IsTimeUp());
    SetNow(T + 60 - 3600 + 1800);
    EXPECT_TRUE(M().GetCountDownTimer("Life")->IsTimeUp());
}

TEST_F(CountDowns, NowRoundsHalvesToEven) {
    SetNow(T + 0.5);  // T is even: stays T
    EXPECT_EQ(CountDown::GetTimeStamp(), static_cast<std::int64_t>(T));
    SetNow(T + 1.5);
    EXPECT_EQ(CountDown::GetTimeStamp(), static_cast<std::int64_t>(T) + 2);
    SetNow(T + 0.25);
    // With false the stamp is in milliseconds, so the quarter second survives as 250.
    EXPECT_EQ(CountDown::GetTimeStamp(false), static_cast<std::int64_t>(T) * 1000 + 250);
}

// Passing false moves the start on by whole periods only: 4000 s hold two of 1800, so it becomes T
// + 3600 and the 1400 s left do not change.
TEST_F(CountDowns, RestartKeepingThePhase) {
    M().AddCountDownTimer("Life", 1800);
    SetNow(T + 4000);
    CountDown* cd = M().GetCountDownTimer("Life");
    cd->RestarCurrentTime(false);
    EXPECT_EQ(cd->StartTime(), static_cast<std::int64_t>(T) + 3600);
    EXPECT_EQ(cd->GetCurrentTime(), 1400);
    // Re-based start times are stored as int values.
    const auto& table = RecordManager::GetData("CountDownTimer");
    EXPECT_EQ(table.Find("StartTime_Life")->m_type, FieldType::Int);
    // Emptying the cache forces the next lookup to read the records, which proves the new start
    // was stored.
    M().ClearAllCountDown();
    EXPECT_EQ(M().GetCountDownTimer("Life")->StartTime(), static_cast<std::int64_t>(T) + 3600);
}

// Adding a known name writes the new numbers to the records but leaves the cached countdown alone.
// The 900 s and the later start appear only after the cache is cleared.
TEST_F(CountDowns, AddingACachedNameKeepsTheCachedNumbers) {
    M().AddCountDownTimer("Chest", 600);
    EXPECT_EQ(M().GetCountDownTimer("Chest")->CoolDownTime(), 600);
    SetNow(T + 100);
    M().AddCountDownTimer("Chest", 900);
    EXPECT_EQ(M().GetCountDownTimer("Chest")->CoolDownTime(), 600);
    EXPECT_EQ(M().GetCountDownTimer("Chest")->StartTime(), static_cast<std::int64_t>(T));
    M().ClearAllCountDown();
    EXPECT_EQ(M().GetCountDownTimer("Chest")->CoolDownTime(), 900);
    EXPECT_EQ(M().GetCountDownTimer("Chest")->StartTime(), static_cast<std::int64_t>(T) + 100);

    SetNow(T + 500);
    M().ResetCountDownTimer("Chest", 0);  // 0 keeps the period
    // Unlike adding, a reset reaches the cached countdown at once, with no clearing in between.
    EXPECT_EQ(M().GetCountDownTimer("Chest")->StartTime(), static_cast<std::int64_t>(T) + 500);
    EXPECT_EQ(M().GetCountDownTimer("Chest")->CoolDownTime(), 900);
    M().ResetCountDownTimer("Ghost", 60);  // never added: only the period is stored
    EXPECT_EQ(M().GetCountDownTimer("Ghost"), nullptr);
    EXPECT_EQ(RecordManager::GetIntRecord("CountDownTimer", "CoolDownTime_Ghost", 0), 60);
}

// 3725 s are 1 h, 2 min and 5 s. The form without hours carries them into the minutes, 62, and
// hours run past two digits instead of wrapping.
TEST_F(CountDowns, TimeTexts) {
    M().AddCountDownTimer("Piggy", 3725);
    CountDown* cd = M().GetCountDownTimer("Piggy");
    EXPECT_EQ(cd->GetCurrentTimeHMS(), "01:02:05");
    EXPECT_EQ(cd->GetCurrentTimeMS(), "62:05");
    M().AddCountDownTimer("Long", 100 * 3600 + 9);
    EXPECT_EQ(M().GetCountDownTimer("Long")->GetCurrentTimeHMS(), "100:00:09");
}

TEST_F(CountDowns, ExpiryAcrossARestartWithTheClockMoved) {
    M().AddCountDownTimer("Life", 1800);
    Restart(T + 1799);
    MakeManager();
    EXPECT_FALSE(M().GetCountDownTimer("Life")->IsTimeUp());
    // 7260 s after the start: four periods take 7200, and 60 s into the fifth leave 1740.
    Restart(T + 2 * 3600 + 60);
    MakeManager();
    CountDown* cd = M().GetCountDownTimer("Life");
    EXPECT_TRUE(cd->IsTimeUp());
    EXPECT_EQ(cd->GetCoolDownCount(), 4);
    EXPECT_EQ(cd->GetCurrentTime(), 1740);
}

// The date is past 2147483647, the largest signed 32-bit value, so a start time cut to 32 bits
// anywhere on its way to the records and back would fail here.
TEST_F(CountDowns, NothingFailsAfter2038) {
    const double after2038 = 2209032000;  // 2040-01-01 and some
    Restart(after2038);
    MakeManager();
    M().AddCountDownTimer("Life", 1800);
    SetNow(after2038 + 3 * 1800 + 10);
    CountDown* cd = M().GetCountDownTimer("Life");
    EXPECT_EQ(cd->StartTime(), static_cast<std::int64_t>(after2038));
    EXPECT_EQ(cd->GetCoolDownCount(), 3);
    cd->RestarCurrentTime(false);  // stored as an int value past 32 bits
    Restart();
    MakeManager();
    EXPECT_EQ(M().GetCountDownTimer("Life")->StartTime(), static_cast<std::int64_t>(after2038) + 3 * 1800);
    // 5410 s passed, of which three periods are 5400. The start moved on by those, and 10 s of the
    // next period are gone.
    EXPECT_EQ(M().GetCountDownTimer("Life")->GetCurrentTime(), 1790);
}

TEST_F(CountDowns, ManagerGoneWithItsObject) {
    // Destroying the object must clear the static instance too, or callers would be left with a
    // dangling pointer.
    engine::DestroyImmediate(engine::GameObject::Find("[GameEntry]"));
    EXPECT_EQ(CountDownTimerManager::Instance(), nullptr);
}

// The remaining time goes down by the frame's game time, so several readers in one frame must all
// see the same value.
TEST_F(CountDowns, GameTimeCountDownUpdatesOncePerFrame) {
    CountDownMgr cd(300, false, true);
    EXPECT_EQ(cd.CurrentTime(), 300);
    rt().Step(1);
    const float once = cd.CurrentTime();
    EXPECT_NEAR(once, 300 - 1.0f / 60, 1e-4);
    EXPECT_EQ(cd.CurrentTime(), once);  // second read in the same frame: no second subtraction
    cd.Pause();
    rt().Step(60);
    EXPECT_EQ(cd.CurrentTime(), once);
    cd.Continue();
    rt().Step(60);
    // Nothing reads the time during these 60 frames, yet a full second is gone. The paused second
    // before them is not made up.
    EXPECT_NEAR(cd.CurrentTime(), once - 1, 1e-3);
    // The percentage is the share already elapsed, from 0 to 1.
    EXPECT_NEAR(cd.GetPercent(), (300 - cd.CurrentTime()) / 300, 1e-6);

    CountDownMgr cycle(0.05f, true, true);
    // Four frames are about 0.067 s, just past the 0.05 s duration.
    rt().Step(4);
    EXPECT_TRUE(cycle.IsTimeUp());
    rt().Step(1);
    EXPECT_FLOAT_EQ(cycle.CurrentTime(), 0.05f);  // restarted from the full duration
    cycle.End();
    // Ending counts as fully elapsed even though this countdown had just restarted.
    EXPECT_EQ(cycle.GetPercent(), 1);
}
