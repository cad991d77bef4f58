// The hard-level ladder, and the start-up commit of wins whose window never opened.
#include <gtest/gtest.h>

#include "PlayerStateFixture.h"
#include "data/Startup.h"

namespace {

using HardLevels = PlayerStateTest;

}  // namespace

// With nothing stored, passed levels are 0 and the level to play is 1, one above the passed count.
TEST_F(HardLevels, FreshLadder) {
    EXPECT_EQ(Hard().GetUserLevel(), 0);
    EXPECT_EQ(Hard().GetUserSelectLevel(), 1);
    EXPECT_EQ(Hard().GetMaxLevel(), 20);
    EXPECT_TRUE(Hard().GetFirstDifficult());
    EXPECT_FALSE(Hard().isDifficultLevel);
    EXPECT_EQ(Hard().GetRewardCount(), 0);
    EXPECT_FALSE(Hard().GetHardLvGetGold());
}

// The level to play is the passed level plus one, held at 20: passing level 4 selects 5, but
// passing 20 selects 20 again. Values above the top are cut, so 25 becomes 20 both as progress and
// as cache. Filling the cache leaves progress alone, with level 0 and selection 1.
TEST_F(HardLevels, TheLadderStopsAtTwenty) {
    struct Case {
        std::int32_t stored;
        enum { Add, Set, Cache } op;
        std::int32_t arg;
        std::int32_t level, select, cache;
    };
    const Case cases[] = {
        {19, Case::Add, 0, 20, 20, 0},  {20, Case::Add, 0, 20, 20, 0}, {3, Case::Add, 0, 4, 5, 0},
        {0, Case::Set, 25, 20, 20, 0},  {0, Case::Set, 7, 7, 8, 0},    {0, Case::Cache, 25, 0, 1, 20},
        {0, Case::Cache, 12, 0, 1, 12},
    };
    for (const auto& c : cases) {
        Hard().SetUserLevel(c.stored);
        SaveInt("UserDataDifficult", "UserLevelCache", 0);
        // The seeding goes through SetUserLevel, so the upload list is emptied before the
        // operation under test. Adding a level is expected to upload; setting one or caching one
        // is not.
        cloud_->calls.clear();
        switch (c.op) {
            case Case::Add: Hard().AddUserLevel(); break;
            case Case::Set: Hard().SetUserLevel(c.arg); break;
            case Case::Cache: Hard().AddCacheUserLevel(c.arg); break;
        }
        EXPECT_EQ(Int("UserDataDifficult", "UserLevel"), c.level) << c.stored;
        EXPECT_EQ(Hard().GetUserSelectLevel(), c.select) << c.stored;
        EXPECT_EQ(Hard().GetCacheUserLevel(), c.cache) << c.stored;
        // Every won hard level uploads, even at the top of the ladder.
        const auto expected = c.op == Case::Add
                                  ? std::vector<std::string>{"UpUserDifficultLevel difficultLevel=" +
                                                             std::to_string(c.level)}
                                  : std::vector<std::string>{};
        EXPECT_EQ(cloud_->calls, expected) << c.stored;
    }
}

// These getters also write: the first call answers false and marks the tip as shown, and later
// calls answer true. Calling one just to look uses the tip up. The marks are stored, so they
// outlast a restart.
TEST_F(HardLevels, TipsShowOnceEach) {
    EXPECT_FALSE(Hard().GetFirstDifficult1Tip());
    EXPECT_TRUE(Hard().GetFirstDifficult1Tip());
    EXPECT_FALSE(Hard().GetFirstDifficult2Tip());  // its own flag
    RestartAt(T + 1);
    EXPECT_TRUE(Hard().GetFirstDifficult1Tip());
    EXPECT_TRUE(Hard().GetFirstDifficult2Tip());

    // SetRewardCount takes no value; it adds one per call, so two calls give 2.
    Hard().SetRewardCount();
    Hard().SetRewardCount();
    EXPECT_EQ(Hard().GetRewardCount(), 2);
    Hard().SetHardLvGetGold(true);
    EXPECT_TRUE(Hard().GetHardLvGetGold());
    // The level is part of the record key and the second argument is the stored value. Level 4 was
    // never written and reads as 0.
    Hard().SetDifficultPlayedStatu(3, 2);
    EXPECT_EQ(Int("UserDataDifficult", "hardlv3playedstatus"), 2);
    EXPECT_EQ(Hard().GetDifficultPlayedStatu(4), 0);
}

// The hard level, the normal level and the stage level get the same pair of numbers, and all three
// must end at the larger one: 3 with cache 4 gives 4, 6 with cache 4 stays 6.
TEST_F(HardLevels, StartUpCommitsWinsThatWereNotCommitted) {
    // A level's win is cached when it is decided; the app closes before the win
    // window commits it; the next start raises the progress to the cache.
    struct Case {
        const char* what;
        std::int32_t level, cache;
        std::int32_t after;
    };
    const Case cases[] = {
        {"cache ahead", 3, 4, 4},
        {"already committed", 4, 4, 4},
        {"cache behind", 6, 4, 6},
    };
    for (const auto& c : cases) {
        // Wiping all records first keeps a previous row's progress or cache from deciding this
        // row's result.
        RecordManager::CleanAllRecord();
        Hard().SetUserLevel(c.level);
        Hard().AddCacheUserLevel(c.cache);
        U().SetUserLevel(c.level);
        U().AddCacheUserLevel(c.cache);
        U().SetUserStageLevel(c.level);
        U().AddCacheUserStageLevel(c.cache);
        SaveInt("UserData", "NowWinningStreak", 3);
        SaveInt("UserData", "LastWinningStreakTyp", 1);
        RestartAt(T + 600);
        data::CommitCachedProgress();
        EXPECT_EQ(Hard().GetUserLevel(), c.after) << c.what;
        EXPECT_EQ(U().GetUserLevel(), c.after) << c.what;
        EXPECT_EQ(U().GetUserStageLevel(), c.after) << c.what;
        // A streak does not survive a restart.
        EXPECT_EQ(Int("UserData", "NowWinningStreak"), 0) << c.what;
        EXPECT_EQ(Int("UserData", "LastWinningStreakTyp"), 0) << c.what;
    }
}
