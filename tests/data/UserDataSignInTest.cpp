// The seven-day sign-in, the limited-time chest and the piggy bank.
#include <gtest/gtest.h>

#include "PlayerStateFixture.h"

namespace {

using SignIn = PlayerStateTest;

}  // namespace

// These values are what the getters give before anything is claimed or saved. The chest target of
// 25 is the starting point the limited-time chest test below builds on.
TEST_F(SignIn, FreshPlayer) {
    EXPECT_EQ(U().GetSigninNum(), 1);
    EXPECT_FALSE(U().GetTodaySinin());
    EXPECT_EQ(U().GetNextXinshibaoxiang(), 25);
    EXPECT_EQ(U().GetXianshibaoxiangYaoshiNum(), 0);
    EXPECT_EQ(U().GetJinzhuGold(), 0);
    EXPECT_FALSE(U().GetJinzhuLock());
    EXPECT_FALSE(U().GetJinzhuWindowOpen());
}

// GetSigninNum names the day the next claim will pay, not the last one paid. SetTodySignin both
// marks the current date and moves that number on, so claiming on day 7 leaves 1, and a missed
// date changes neither.
TEST_F(SignIn, CycleMovesOnlyOnDaysSignedIn) {
    struct Day {
        int date;  // of January 2026
        bool signs;
        std::int32_t numAfter;
    };
    // Day 2 is missed: the cycle waits for the next sign-in, and after the
    // seventh it starts again at 1.
    const Day days[] = {{1, true, 2}, {2, false, 2}, {3, true, 3}, {4, true, 4},  {5, true, 5},
                        {6, true, 6}, {7, true, 7},  {8, true, 1}, {9, false, 1}, {10, true, 2}};
    for (const auto& d : days) {
        SetNow(2026, 1, d.date, 10);
        // Read before signing: yesterday's mark must not carry over to a new date.
        EXPECT_FALSE(U().GetTodaySinin()) << d.date;
        if (d.signs) U().SetTodySignin();
        EXPECT_EQ(U().GetTodaySinin(), d.signs) << d.date;
        EXPECT_EQ(U().GetSigninNum(), d.numAfter) << d.date;
        // The mark is one flag per date, with month and day unpadded in the key: 8 January gives
        // SigninDay2026_1_8. A missed day reads as the default, false.
        EXPECT_EQ(RecordManager::GetBoolRecord("UserData", "SigninDay2026_1_" + std::to_string(d.date), false), d.signs)
            << d.date;
    }
    // The clock still stands on 10 January. Clearing removes that day's mark but does not take the
    // cycle back, so the number stays 2.
    U().ClearTodySignin();
    EXPECT_FALSE(U().GetTodaySinin());
    EXPECT_EQ(U().GetSigninNum(), 2);

    // A stored day outside the cycle (a broken or older save) reads as day 1,
    // and the next claim moves on from there.
    SaveInt("UserData", "SigninNum", 9);
    // The step starts from the corrected value, not the stored one: 9 reads as 1 and moves to 2,
    // not to 10.
    EXPECT_EQ(U().GetSigninNum(), 1);
    U().AddSigninNum();
    EXPECT_EQ(U().GetSigninNum(), 2);

    // Sign-in opens at level 5; 4 is the last level without it.
    SaveInt("UserData", "UserLevel", 4);
    EXPECT_FALSE(U().GetTodaySininOpen());
    SaveInt("UserData", "UserLevel", 5);
    EXPECT_TRUE(U().GetTodaySininOpen());
}

// Both countdowns give the time to the next midnight as padded HH:MM:SS. At 14:50:51, 53451 of
// 86400 seconds are gone, and the 32949 left read 09:09:09. Midnight itself belongs to the new
// day, so it shows a full 24:00:00 and not zero.
TEST_F(SignIn, TimeLeftUntilMidnight) {
    struct Case {
        int h, m, s;
        const char* left;
    };
    for (const Case c : {Case{9, 0, 0, "15:00:00"}, Case{23, 59, 59, "00:00:01"}, Case{0, 0, 0, "24:00:00"},
                         Case{14, 50, 51, "09:09:09"}}) {
        SetNow(2026, 1, 1, c.h, c.m, c.s);
        EXPECT_EQ(U().GetNextSigninTime(), c.left) << c.left;
        EXPECT_EQ(U().GetDailyTaskTime(), c.left) << c.left;
    }
}

// The query has a side effect: the call that answers true also stores the day, so a second call on
// the same day answers false. The rows share one record and depend on their order.
TEST_F(SignIn, FirstGameOfEachDay) {
    struct Call {
        int y, m, d, h;
        bool first;
    };
    const Call calls[] = {
        {2026, 1, 1, 9, true}, {2026, 1, 1, 9, false}, {2026, 1, 1, 23, false},   {2026, 12, 31, 23, true},
        {2027, 1, 1, 0, true}, {2027, 1, 1, 8, false}, {2026, 12, 31, 12, false},  // the clock set back: that day was
                                                                                   // already counted
    };
    for (const auto& c : calls) {
        SetNow(c.y, c.m, c.d, c.h);
        EXPECT_EQ(U().GetTodayFisrtGame(), c.first) << c.y << "-" << c.m << "-" << c.d << " " << c.h;
    }
    // The day is kept as one number, year, month and day side by side. Going back to 20261231
    // neither counts as a new day nor lowers the stored 20270101.
    EXPECT_EQ(Int("UserData", "Day_first_game"), 20270101);
}

TEST_F(SignIn, LimitedTimeChestMovesOnWhenPaid) {
    struct Case {
        std::int32_t passed;
        bool shown;
    };
    // The chest shows only when the level passed is exactly one below its target: 24 for the
    // target 25, but neither 23 nor 25.
    for (const Case c : {Case{23, false}, Case{24, true}, Case{25, false}}) {
        SaveInt("UserData", "UserLevel", c.passed);
        EXPECT_EQ(U().ShowXianshibaoxian(), c.shown) << c.passed;
    }
    EXPECT_EQ(U().GetXianshibaoxiangNeedYaoshiNum(), 10);
    EXPECT_EQ(U().GetXinshibaoxiangNum(), 25);
    EXPECT_FALSE(U().GetXianshibaoxiangOpen());
    for (int i = 0; i < 3; ++i) U().AddXianshibaoxiangYaoshiNum();
    EXPECT_EQ(U().GetXianshibaoxiangYaoshiNum(), 3);
    // Keys are counted under the chest's own target, which is why the next chest starts from 0
    // while this count survives.
    EXPECT_EQ(Int("Activity", "XianshibaoxiangYaoshiNum_25"), 3);

    // Its 72 hours start at the first query and repeat.
    EXPECT_EQ(U().GetXianshibaoxiangTime(), "72:00:00");
    SetNow(T + 1);
    EXPECT_EQ(U().GetXianshibaoxiangTime(), "71:59:59");
    SetNow(T + 3 * kDay - 1);
    EXPECT_EQ(U().GetXianshibaoxiangTime(), "00:00:01");
    // The end of one period is the start of the next, so 00:00:00 is never shown here: one second
    // earlier reads 00:00:01, this one 72:00:00.
    SetNow(T + 3 * kDay);
    EXPECT_EQ(U().GetXianshibaoxiangTime(), "72:00:00");

    // Ending the chest marks target 25 as done, moves the target to 50 and sends exactly one cloud
    // update.
    U().SetXinshibaoxiangEnd();
    EXPECT_TRUE(RecordManager::GetBoolRecord("Activity", "NextXinshibaoxiang_end_25", false));
    EXPECT_EQ(U().GetNextXinshibaoxiang(), 50);
    EXPECT_EQ(U().GetXianshibaoxiangYaoshiNum(), 0);
    EXPECT_EQ(cloud_->calls, std::vector<std::string>{"UpUserNextXinshibaoxiang"});
    EXPECT_EQ(U().GetXianshibaoxiangTime(), "72:00:00");  // the new chest's own countdown
    EXPECT_EQ(Int("Activity", "XianshibaoxiangYaoshiNum_25"), 3);

    // Above level 159 the chest no longer shows.
    SaveInt("Activity", "NextXinshibaoxiang", 175);
    // 174 is one below 175, so the usual rule would show the chest and only the upper limit hides
    // it. The pair 150 and 149 shows that the rule still holds under the limit.
    SaveInt("UserData", "UserLevel", 174);
    EXPECT_FALSE(U().ShowXianshibaoxian());
    SaveInt("Activity", "NextXinshibaoxiang", 150);
    SaveInt("UserData", "UserLevel", 149);
    EXPECT_TRUE(U().ShowXianshibaoxian());
}

TEST_F(SignIn, PiggyBankFillsAfterLevel34UpTo600) {
    struct Case {
        std::int32_t passed, before, stars, after;
    };
    // A star is worth 15 coins and the total is cut at 600: 590 with 3 stars would be 635 and
    // becomes 600. At level 34 nothing is added. A stored 700 is brought down to 600 even when 0
    // stars are added.
    const Case cases[] = {{35, 0, 2, 30}, {35, 590, 3, 600}, {35, 600, 1, 600}, {34, 100, 3, 100}, {35, 700, 0, 600}};
    for (const auto& c : cases) {
        SaveInt("UserData", "UserLevel", c.passed);
        SaveInt("Activity", "JinzhuGold", c.before);
        U().AddJinzhuGold(c.stars);
        EXPECT_EQ(U().GetJinzhuGold(), c.after) << c.passed << " " << c.before << "+" << c.stars;
    }
    SaveInt("UserData", "UserLevel", 34);
    EXPECT_FALSE(U().GetJinzhuShow());
    U().AddJinzhuGoldCDK(30);  // the developer's coins ignore the level
    // The last case left 600, so these 30 coins are cut off by the cap. After emptying, 700 is cut
    // in the same way.
    EXPECT_EQ(U().GetJinzhuGold(), 600);
    U().DelJinzhuGold();
    U().AddJinzhuGoldCDK(700);
    EXPECT_EQ(U().GetJinzhuGold(), 600);
    EXPECT_EQ(U().GetJinzhuMaxGold(), 600);
}

TEST_F(SignIn, PiggyBankLocksForTwoDaysAfterBuyOut) {
    SaveInt("UserData", "UserLevel", 40);
    EXPECT_TRUE(U().GetJinzhuShow());
    // 14 wins of 3 stars make 630 coins, just enough to reach the cap; 13 would stop at 585.
    for (int i = 0; i < 14; ++i) U().AddJinzhuGold(3);
    EXPECT_EQ(U().GetJinzhuGold(), 600);
    EXPECT_FALSE(U().GetJinzhuWindowOpen());
    U().SetJinzhuWindowOpen();
    EXPECT_TRUE(U().GetJinzhuWindowOpen());

    // Bought out: locked and emptied.
    U().SetJinzhuLock();
    // Emptying the bank leaves the opened mark alone, so the window counts as open again when the
    // lock ends.
    U().DelJinzhuGold();
    // While locked the bank acts as if it did not exist; a lock set again a
    // day in restarts the 48 hours from then.
    const auto expectLocked = [&](double at, bool locked, const char* what) {
        SetNow(at);
        const std::int32_t before = U().GetJinzhuGold();
        U().AddJinzhuGold(3);
        EXPECT_EQ(U().GetJinzhuLock(), locked) << what;
        EXPECT_EQ(U().GetJinzhuShow(), !locked) << what;
        EXPECT_EQ(U().GetJinzhuWindowOpen(), !locked) << what;  // "JinzhuOpen" is read again once over
        EXPECT_EQ(U().GetJinzhuGold(), locked ? before : before + 45) << what;
    };
    expectLocked(T, true, "just locked");
    expectLocked(T + 2 * kDay - 1, true, "the last second of the lock");
    expectLocked(T + 2 * kDay, false, "48 hours on");
    SetNow(T + 3 * kDay);
    U().SetJinzhuLock();
    expectLocked(T + 4 * kDay, true, "locked again, a day in");
    SetNow(T + 4 * kDay);
    // The lock set at day 3 would have ended at day 5. Set again at day 4 it runs to day 6, so the
    // check one second before day 6 passes only if the lock restarted.
    U().SetJinzhuLock();  // restarts while it runs
    expectLocked(T + 6 * kDay - 1, true, "restarted lock, its last second");
    expectLocked(T + 6 * kDay, false, "restarted lock over");
}
