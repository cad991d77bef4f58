// The pet and the weekly schedule of daily tasks.
#include <gtest/gtest.h>

#include <array>

#include "PlayerStateFixture.h"
#include "data/DatedKeys.h"

namespace {

using Pet = PlayerStateTest;
using DailyTasks = PlayerStateTest;

// The fallback "(none)" keeps a missing entry apart from one stored as an empty text, so comparing
// with a date or a count text fails clearly when nothing was written.
std::string Text(const std::string& key) { return RecordManager::GetStringRecord("DailyTaskData", key, "(none)"); }

}  // namespace

TEST_F(Pet, ExperienceTableByLevel) {
    // Entry level - 1 is the experience needed to leave that level: level 1 needs 10, level 2
    // needs 20, then it rises by 20 up to 200 at level 11 and by 40 up to 360 at level 15.
    const std::int32_t need[] = {10, 20, 40, 60, 80, 100, 120, 140, 160, 180, 200, 240, 280, 320, 360};
    for (std::int32_t level = 1; level <= 15; ++level) {
        SaveInt("Pet", "PetLevel", level);
        EXPECT_EQ(U().GetAddPetLevelExp(), need[level - 1]) << level;
    }
    // Levels outside the table share one value, 400. That holds below it too: level 0 reads 400,
    // not the 10 of level 1.
    for (std::int32_t level : {0, 16, 17, 100}) {
        SaveInt("Pet", "PetLevel", level);
        EXPECT_EQ(U().GetAddPetLevelExp(), 400) << level;
    }
}

TEST_F(Pet, FeedingAndLevels) {
    EXPECT_EQ(U().GetPetLevel(), 1);
    EXPECT_EQ(U().GetPetName(), "Kitty");
    U().ChangePetName("Mochi");
    EXPECT_EQ(U().GetPetName(), "Mochi");

    // AddPetExp turns the whole food store into experience at 10 each and empties it: 5 stored + 3
    // * 10 = 35, food 0.
    U().AddPetFoodNum(3);
    SaveInt("Pet", "PetExp", 5);
    U().AddPetExp();
    EXPECT_EQ(U().GetPetExp(), 35);
    EXPECT_EQ(U().GetPetFoodNum(), 0);

    // 35 is less than 40, so AddPetLevel must leave both the level and the experience as they are.
    SaveInt("Pet", "PetLevel", 3);  // needs 40
    U().AddPetLevel();
    EXPECT_EQ(U().GetPetLevel(), 3);
    EXPECT_EQ(U().GetPetExp(), 35);
    // The cost is taken off and the rest kept: 145 - 40 = 105. Level 4 needs 60, so the 105 left
    // would pay for another level, yet the level stays at 4 until the next call.
    SaveInt("Pet", "PetExp", 145);
    U().AddPetLevel();  // one level per call, however much is stored
    EXPECT_EQ(U().GetPetLevel(), 4);
    EXPECT_EQ(U().GetPetExp(), 105);
    U().DelPetExp(100);
    EXPECT_EQ(U().GetPetExp(), 5);

    // Food is added again first because AddPetExp had already emptied the store; without it the
    // zero below would prove nothing about RestarFoodNum.
    U().AddPetFoodNum(4);
    U().RestarFoodNum();
    EXPECT_EQ(U().GetPetFoodNum(), 0);
}

TEST_F(Pet, ClothesByType) {
    struct Case {
        std::int32_t type;
        const char* key;  // "" : ignored
    };
    for (const Case c :
         {Case{1, "HaveMaozi_hat3"}, Case{2, "HaveYifu_hat3"}, Case{3, "HaveShipin_hat3"}, Case{4, ""}, Case{0, ""}}) {
        // Each case needs an empty record, because the size check below counts what this one
        // AddPetClothing call wrote.
        RecordManager::CleanRecord("Pet");
        EXPECT_FALSE(U().GetHavePetClothing(c.type, "hat3")) << c.type;
        U().AddPetClothing(c.type, "hat3");
        EXPECT_EQ(U().GetHavePetClothing(c.type, "hat3"), *c.key != '\0') << c.type;
        // The size shows that an unknown type writes nothing at all, not even under some other
        // key, which the getter alone could not tell.
        EXPECT_EQ(RecordManager::GetData("Pet").size(), *c.key ? 1u : 0u) << c.type;
        if (*c.key) {
            EXPECT_TRUE(RecordManager::GetBoolRecord("Pet", c.key, false)) << c.type;
        }
    }
}

TEST_F(Pet, TaskCountersOfToday) {
    SetNow(2026, 3, 7);
    // The text is month and day without leading zeros and without the year. It is the tail of the
    // record name, so the counters of 7 March live in "PetTask_3_7" and those of 8 March in
    // another record that starts empty.
    EXPECT_EQ(UserData::GetTimeStr(), "_3_7");
    U().AddTaskNumByType(6, 2);
    U().AddTaskNumByType(6, 1);
    EXPECT_EQ(U().GetTaskNumByKey(6), 3);
    EXPECT_EQ(Int("PetTask_3_7", "TaskNum_6"), 3);
    SetNow(2026, 3, 8);
    EXPECT_EQ(U().GetTaskNumByKey(6), 0);
}

TEST_F(DailyTasks, ScheduleStartsOnTheMondayOfTheFirstWeek) {
    // -1 stands for "no start day stored"; an index can also be negative for a clock set before
    // the start, as further down.
    EXPECT_EQ(U().GetDailyTaskIndex(), -1);
    struct Case {
        int y, m, d;  // the day the lobby first finds the daily task open
        const char* start;
        std::int32_t index;
    };
    const Case cases[] = {
        {2026, 1, 1, "2025-12-29", 3},  // Thursday
        {2026, 1, 4, "2025-12-29", 6},  // Sunday: the Monday six days before
        {2026, 1, 5, "2026-01-05", 0},  // Monday
        {2026, 3, 1, "2026-02-23", 6},
    };
    // The index is the number of days from the stored Monday to today: from 2025-12-29 to
    // 2026-01-01 is 3.
    for (const auto& c : cases) {
        RecordManager::CleanRecord("DailyTaskData");
        SetNow(c.y, c.m, c.d, 23);
        U().SetDailyTaskOpenDay();
        EXPECT_EQ(Text("dailytaskinfos_start_day"), c.start) << c.start;
        EXPECT_EQ(U().GetDailyTaskIndex(), c.index) << c.start;
        // From 23 o'clock to one second past midnight is little more than an hour, yet the index
        // goes up by one: it counts calendar days, not spans of 24 hours.
        SetNow(c.y, c.m, c.d + 1, 0, 0, 1);
        U().SetDailyTaskOpenDay();  // fixed once
        EXPECT_EQ(Text("dailytaskinfos_start_day"), c.start) << c.start;
        EXPECT_EQ(U().GetDailyTaskIndex(), c.index + 1) << c.start;
    }
    // The start is never moved, even when the clock goes back before it.
    SetNow(2026, 2, 20);
    // The start is still 2026-02-23 from the last case, and 20 February is three days before it.
    EXPECT_EQ(U().GetDailyTaskIndex(), -3);
    // Both outputs begin at -1 to show that the calls write them even for a day without a task:
    // need becomes 0 and type becomes 1. A caller can therefore read them without checking the
    // index first.
    std::int32_t need = -1, type = -1;
    EXPECT_EQ(U().GetDailyTaskDataIndex(-3, need), -1);
    EXPECT_EQ(need, 0);
    EXPECT_EQ(U().GetDailyTaskRewardNum(-3, type), 30);
    EXPECT_EQ(type, 1);
    EXPECT_EQ(U().CheckDailyProgress(-3), (std::array<std::int32_t, 2>{0, 0}));
    EXPECT_EQ(U().GetLastDailyTaskAdd(-3), 0);

    // A stored start too short to be a date counts as none.
    RecordManager::SaveRecord("DailyTaskData", "dailytaskinfos_start_day", "2026-1-5");
    EXPECT_EQ(U().GetDailyTaskIndex(), -1);
    // The unusable text does not block a new start. 20 February 2026 is a Friday, so the Monday of
    // its week, the 16th, replaces it.
    U().SetDailyTaskOpenDay();
    EXPECT_EQ(Text("dailytaskinfos_start_day"), "2026-02-16");
}

TEST_F(DailyTasks, WeeklySchedule) {
    struct Task {
        // counter is a position in the seven counts of a day, as GetDailyTaskNum returns them;
        // rewardType is what GetDailyTaskRewardNum writes to its second argument.
        std::int32_t counter, need, rewardType, rewardCount;
    };
    // Monday to Sunday.
    const Task week[7] = {{1, 20, 0, 30}, {6, 5, 1, 1},  {2, 10, 0, 30}, {4, 20, 2, 1},
                          {3, 8, 3, 1},   {5, 3, 0, 30}, {0, 30, 9, 1}};
    // Three weeks show that the schedule repeats by day % 7: days 2, 9 and 16 are all Wednesdays
    // with counter 2 and need 10.
    for (std::int32_t day = 0; day < 21; ++day) {
        const Task& t = week[day % 7];
        std::int32_t need = -1, type = -1;
        EXPECT_EQ(U().GetDailyTaskDataIndex(day, need), t.counter) << day;
        EXPECT_EQ(need, t.need) << day;
        EXPECT_EQ(U().GetDailyTaskRewardNum(day, type), t.rewardCount) << day;
        EXPECT_EQ(type, t.rewardType) << day;
        EXPECT_EQ(U().CheckDailyProgress(day), (std::array<std::int32_t, 2>{0, t.need})) << day;
    }
}

TEST_F(DailyTasks, WonLevelsFillTheDaysCounters) {
    const std::int32_t day = 9;  // a Wednesday: big bombs
    // Five counts of the level, then its stars. Stars are not summed: the sixth stored number goes
    // up by one only for a three-star win, and the seventh by one for each win.
    const std::int32_t first[6] = {1, 2, 0, 0, 7, 3}, second[6] = {0, 1, 5, 0, 5, 2};
    U().AddDailyTaskNum(day, first, 0);
    EXPECT_EQ(Text("dailytaskinfos_compnum_9"), "1-2-0-0-7-1-1");
    EXPECT_EQ(Text("dailytaskinfos_compnumadd_9"), "1-2-0-0-7-1-1");
    // compnum holds the day's sums while compnumadd is replaced by the last level alone. The third
    // count goes 0 + 5 = 5, and two stars leave the sixth at 1.
    U().AddDailyTaskNum(day, second, 4);
    EXPECT_EQ(Text("dailytaskinfos_compnum_9"), "1-3-5-0-12-1-2");
    EXPECT_EQ(Text("dailytaskinfos_compnumadd_9"), "0-1-5-0-5-0-1");
    EXPECT_EQ(U().GetDailyTaskNum(day), (std::array<std::int32_t, 7>{1, 3, 5, 0, 12, 1, 2}));
    // Day 9 uses counter 2, so the progress is the third sum, 5, out of 10, and the last addition
    // is the third number of compnumadd, also 5.
    EXPECT_EQ(U().CheckDailyProgress(day), (std::array<std::int32_t, 2>{5, 10}));
    EXPECT_EQ(U().GetLastDailyTaskAdd(day), 5);

    // The star video raises the last level to three stars.
    U().ChangeDailyTask3Star(day);
    EXPECT_EQ(Text("dailytaskinfos_compnum_9"), "1-3-5-0-12-2-2");
    EXPECT_EQ(Text("dailytaskinfos_compnumadd_9"), "0-1-5-0-5-1-1");
    EXPECT_EQ(U().GetLastDailyTaskAdd(12), 0);  // a Saturday without wins

    // Damaged texts: short ones are left alone, missing parts read 0.
    RecordManager::SaveRecord("DailyTaskData", "dailytaskinfos_compnum_10", "4-4");
    U().ChangeDailyTask3Star(10);
    EXPECT_EQ(Text("dailytaskinfos_compnum_10"), "4-4");
    EXPECT_EQ(U().GetDailyTaskNum(10), (std::array<std::int32_t, 7>{4, 4, 0, 0, 0, 0, 0}));
    EXPECT_EQ(U().GetLastDailyTaskAdd(10), 0);

    // Before the start nothing is counted for the day that does not exist.
    U().AddDailyTaskNum(-1, first, 0);
    U().ChangeDailyTask3Star(-1);
    EXPECT_FALSE(Has("DailyTaskData", "dailytaskinfos_compnum_-1"));

    // The two slots are separate entries of one day; a write to slot 1 must not disturb the 4 in
    // slot 0.
    U().SaveDailyTaskPrevProgress(day, 4, 0);
    U().SaveDailyTaskPrevProgress(day, 2, 1);
    EXPECT_EQ(U().GetDailyTaskPrevProgress(day, 0), 4);
    EXPECT_EQ(U().GetDailyTaskPrevProgress(day, 1), 2);
    EXPECT_EQ(Int("DailyTaskData", "dailytaskinfos_prevprogress1_9"), 2);
}

TEST_F(DailyTasks, ClaimsCombineAndARepeatChangesNothing) {
    struct Sequence {
        const char* what;
        std::vector<std::int32_t> claims;
        std::vector<std::int32_t> states;  // after each claim
    };
    // The state acts as a set of two claims, 1 for the normal one and 2 for the video, with 3
    // meaning both. Plain adding would turn 1, 1, 2 into 4. A claim of 5 is refused as a whole,
    // although it contains the bit of claim 1.
    const Sequence sequences[] = {
        {"normal twice, then video", {1, 1, 2}, {1, 1, 3}},
        {"video twice, then normal", {2, 2, 1}, {2, 2, 3}},
        // Once both are taken no further claim makes it 4 or 5.
        {"both, then each again", {1, 2, 1, 2}, {1, 3, 3, 3}},
        {"unknown claims are ignored", {0, 5, -1, 1}, {0, 0, 0, 1}},
    };
    for (const auto& s : sequences) {
        RecordManager::CleanRecord("DailyTaskData");
        for (std::size_t i = 0; i < s.claims.size(); ++i) {
            U().SetDailyTaskFetched(4, s.claims[i]);
            EXPECT_EQ(U().GetDailyTaskFetched(4), s.states[i]) << s.what << ", claim " << i;
        }
        // Claims belong to one day: those of day 4 leave day 5 at 0.
        EXPECT_EQ(U().GetDailyTaskFetched(5), 0) << s.what;
    }
}

TEST_F(DailyTasks, OpenUntilClaimedToday) {
    SaveInt("UserData", "UserLevel", 17);
    EXPECT_FALSE(U().GetDailyTaskOpen());
    SaveInt("UserData", "UserLevel", 18);
    EXPECT_TRUE(U().GetDailyTaskOpen());
    // The mark carries month and day in its key, so on the next day another key is read and the
    // task is open again with nothing to clear.
    RecordManager::SaveRecord("DailyTaskData", "Finish_1_1", true);
    EXPECT_FALSE(U().GetDailyTaskOpen());
    SetNow(T + kDay);
    EXPECT_TRUE(U().GetDailyTaskOpen());
}

TEST_F(DailyTasks, ADayLaterItsCountersReadNothingAndSetBackReadAgain) {
    StartGame();
    U().SetDailyTaskOpenDay();  // Thursday: day 3
    const std::int32_t level[6] = {30, 0, 0, 0, 0, 3};
    U().AddDailyTaskNum(3, level, 0);
    U().SaveDailyTaskPrevProgress(3, 1, 0);
    U().SaveDailyTaskPrevProgress(3, 1, 1);
    U().SetDailyTaskFetched(3, 1);
    // The frame after each clock change matters: it lets the running game do its work for the new
    // day before the records are read.
    SetNow(2026, 1, 2, 0, 0, 1);
    rt().Step(1);
    EXPECT_EQ(U().GetDailyTaskIndex(), 4);
    EXPECT_EQ(U().GetDailyTaskNum(4)[0], 0);
    EXPECT_TRUE(Has("DailyTaskData", "dailytaskinfos_start_day"));
    // Set back a day, the claimed day cannot be claimed again and its counts
    // are all there.
    SetNow(2026, 1, 1, 12);
    rt().Step(1);
    EXPECT_EQ(U().GetDailyTaskFetched(3), 1);
    EXPECT_EQ(U().GetDailyTaskNum(3)[0], 30);
}
