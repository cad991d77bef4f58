// Chests, wins and losses, and the win streak by day of the week.
#include <gtest/gtest.h>

#include <fstream>

#include "PlayerStateFixture.h"

namespace {

using Results = PlayerStateTest;

// Local midday of a January 2026 date (the fixture runs at UTC offset 0).
double Jan(int day) { return static_cast<double>(engine::Clock::FromLocal(2026, 1, day, 12)); }

}  // namespace

TEST_F(Results, DayTypesOfTheWeek) {
    // 4 January 2026 is a Sunday.
    const std::int32_t expected[7] = {2, 1, 1, 0, 0, 0, 2};
    for (int i = 0; i < 7; ++i) {
        SetNow(Jan(4 + i));
        EXPECT_EQ(UserData::GetWinningType(), expected[i]) << "weekday " << i;
    }
}

TEST_F(Results, StreakCountsWithinARunOfDaysOfOneType) {
    // Streaks are closed below level 50, and then every step would read 0.
    SaveInt("UserData", "UserLevel", 50);
    struct Step {
        int day;  // of January 2026
        bool win;
        std::int32_t before, after, stored;  // GetNowWinningStreak before and after, stored count
    };
    // The steps build on each other's records, so their order matters. The stored count can
    // outlive its run: on Monday the 5th it is still 2, but its day type is the weekend's, so the
    // streak reads 0 until a win overwrites it with 1.
    const Step steps[] = {
        {3, true, 0, 1, 1},   // Saturday: a run begins
        {4, true, 1, 2, 2},   // Sunday continues it
        {5, false, 0, 0, 2},  // Monday: another type, the weekend's streak reads 0
        {5, true, 0, 1, 1},   // and the first win starts again at 1
        {6, true, 1, 2, 2},   // Tuesday continues Monday
        {7, true, 0, 0, 0},   // Wednesday: no streak that day
        {10, true, 0, 1, 1},  // Saturday after
    };
    for (const auto& s : steps) {
        SetNow(Jan(s.day));
        EXPECT_EQ(U().GetNowWinningStreak(), s.before) << s.day;
        if (s.win) U().AddWinningStreak();
        EXPECT_EQ(U().GetNowWinningStreak(), s.after) << s.day;
        EXPECT_EQ(Int("UserData", "NowWinningStreak"), s.stored) << s.day;
    }
}

TEST_F(Results, StreakOpensAtLevelFifty) {
    struct Case {
        std::int32_t level;
        bool open;
        std::int32_t streak;
        bool lianSheng;
    };
    for (const Case c : {Case{49, false, 0, false}, Case{50, true, 1, true}, Case{1200, true, 1, true}}) {
        // An entry left by the previous level would make the Has check below succeed for the wrong
        // reason.
        RecordManager::CleanRecord("UserData");
        SaveInt("UserData", "UserLevel", c.level);
        SetNow(Jan(3));
        U().AddWinningStreak();
        EXPECT_EQ(U().OpenWinningStreak(), c.open) << c.level;
        EXPECT_EQ(U().GetNowWinningStreak(), c.streak) << c.level;
        // Below level 50 a win writes nothing, not even the day type; the entry first appears once
        // streaks are open.
        EXPECT_EQ(Has("UserData", "LastWinningStreakTyp"), c.open) << c.level;
        U().SetLianShengState(true);
        EXPECT_EQ(U().GetIsLianShengState(), c.lianSheng) << c.level;
        // The fallback is true, so reading false at level 49 proves that a false is really stored,
        // not that the entry is missing.
        EXPECT_EQ(RecordManager::GetBoolRecord("UserData", "isLianSheng", true), c.lianSheng) << c.level;
    }
}

TEST_F(Results, StarChestOpensAtTwentyStars) {
    // Each star is uploaded with the new total, so 23 stars make 23 calls and the last one says
    // 23.
    for (int i = 0; i < 23; ++i) U().AddUserStarBox();
    EXPECT_EQ(cloud_->calls.size(), 23u);
    EXPECT_EQ(cloud_->calls.back(), "UpUserNextStarBox nextStarBox=23");
    EXPECT_TRUE(U().CanUseStarBox());
    // A chest takes 20 stars: 23 - 20 = 3. Used again with only 3, the count stops at 0 and does
    // not go negative.
    U().UseStarBox();
    EXPECT_EQ(U().GetUserStarBox(), 3);  // stars beyond 20 count toward the next chest
    EXPECT_FALSE(U().CanUseStarBox());
    U().UseStarBox();
    EXPECT_EQ(U().GetUserStarBox(), 0);
    // Still 23: using a chest changes the stored count without an upload.
    EXPECT_EQ(cloud_->calls.size(), 23u);
}

TEST_F(Results, LevelChestEveryTenLevels) {
    EXPECT_EQ(U().GetNexMagicBoxLevel(), 10);
    struct Case {
        std::int32_t level;  // select level = level + 1
        bool open;
    };
    // The select level is compared with the next chest level, 10: level 8 selects 9 and is too
    // low, level 9 selects 10 and opens it. A player far past it, at 30, can still open it.
    for (const Case c : {Case{8, false}, Case{9, true}, Case{30, true}}) {
        SaveInt("UserData", "UserLevel", c.level);
        EXPECT_EQ(U().GetCanUseMgicBox(), c.open) << c.level;
    }
    // The next chest is ten levels after the previous one, not after the player's level: 10
    // becomes 20 although level 30 is stored.
    U().AddNexMagicBoxLevel();
    EXPECT_EQ(U().GetNexMagicBoxLevel(), 20);
    EXPECT_EQ(cloud_->calls, std::vector<std::string>{"UpUserNextLevelBox nextLevelBox=20"});
    SaveInt("UserData", "UserLevel", 18);
    EXPECT_FALSE(U().GetCanUseMgicBox());
}

TEST_F(Results, WinsCountUnlessTheLevelIsHard) {
    SaveInt("Christmas", "nowTaskIndex", 4);
    // On a hard level GameWin leaves no trace: no flag, no stars for the pet task and no entry for
    // the number of wins.
    Hard().isDifficultLevel = true;
    U().GameWin(3);
    EXPECT_FALSE(U().gameWin);
    EXPECT_FALSE(Has("PetTask_1_1", "TaskNum_6"));
    EXPECT_FALSE(Has("UserData", "GameWin"));

    Hard().isDifficultLevel = false;
    U().GameWin(3);
    // The argument is the stars of the win. Both tasks add them up, 3 + 2 = 5, while "GameWin"
    // counts the wins, 2.
    U().GameWin(2);
    EXPECT_TRUE(U().gameWin);
    EXPECT_EQ(Int("PetTask_1_1", "TaskNum_6"), 5);
    EXPECT_EQ(Int("Christmas", "TaskNum"), 5);
    EXPECT_EQ(Int("UserData", "GameWin"), 2);
}

// Where a loss happens is read from the active scene's name; the scenes here are
// empty ones of the test's own, so the player state needs no board or lobby.
class ResultsInScenes : public PlayerStateFilesTest {
protected:
    // The scene files and the platform come first and the base SetUp last, so both are in place
    // when the base sets up the game. assetsDir_ must therefore already be valid before SetUp
    // runs.
    void SetUp() override {
        std::filesystem::create_directories(assetsDir_ / "Scenes");
        // Each stream is a temporary that closes at the end of its statement, so the file is
        // complete before a scene is loaded from it.
        for (const char* s : {"GameScene", "MainScene"})
            std::ofstream(assetsDir_ / "Scenes" / (std::string(s) + ".json")) << R"({"objects":[]})";
        platform_ = data::AppPlatform::Mobile;  // 1200 levels, as on a phone
        PlayerStateFilesTest::SetUp();
    }
};

TEST_F(ResultsInScenes, LossesByKindOfLevelAndWhereTheyHappen) {
    rt().RegisterScene("GameScene");
    rt().RegisterScene("MainScene");
    struct Case {
        const char* what;
        bool hard;
        // The loss is counted under the select level, so a stored 6 gives the key ending in 7. At
        // 1200 the champion stage is used in its place.
        std::int32_t level;  // 1200: champion stages
        const char* scene;
        const char* lossKey;  // counted once per loss
        bool endsStreak;
    };
    const Case cases[] = {
        {"normal level in the level", false, 6, "GameScene", "LoseNumByLevel_7", true},
        {"normal level given up in the lobby", false, 6, "MainScene", "LoseNumByLevel_7", false},
        {"hard level", true, 6, "GameScene", "DifficultLoseNumByLevel_7", false},
        {"champion stage 7", false, 1200, "GameScene", "ChampionLoseNumByLevel_720000", true},
        {"champion stage 7 in the lobby", false, 1200, "MainScene", "ChampionLoseNumByLevel_720000", false},
    };
    for (const auto& c : cases) {
        RecordManager::CleanAllRecord();
        rt().LoadSceneNow(c.scene);
        SaveInt("UserData", "UserLevel", c.level);
        U().SetUserStageLevel(7);
        // Both start above zero so that a reset can be told from a value never touched. They are
        // cleared together, and only by a loss in GameScene on a level that is not hard.
        SaveInt("UserData", "NowWinningStreak", 2);
        SaveInt("UserData", "GameWin", 4);
        Hard().isDifficultLevel = c.hard;
        U().GameLose();
        U().GameLose();
        EXPECT_EQ(Int("UserData", c.lossKey), 2) << c.what;
        // The total of the day counts every loss, whatever the kind of level and wherever it
        // happened.
        EXPECT_EQ(Int("GameWinNum", "Lose_1_1"), 2) << c.what;
        EXPECT_EQ(Int("UserData", "NowWinningStreak"), c.endsStreak ? 0 : 2) << c.what;
        EXPECT_EQ(Int("UserData", "GameWin"), c.endsStreak ? 0 : 4) << c.what;
        // One kind of loss count per case.
        int counted = 0;
        // The hard and champion keys contain this text too, so the search finds all three kinds,
        // and exactly one may be present.
        for (const auto& [key, field] : RecordManager::GetData("UserData"))
            if (key.find("LoseNumByLevel_") != std::string::npos) ++counted;
        EXPECT_EQ(counted, 1) << c.what;
    }
}

TEST_F(Results, CountsPerSelectLevel) {
    // Stored level 4 means select level 5, so all three calls write keys ending in 5.
    SaveInt("UserData", "UserLevel", 4);
    U().AddWinNumByLevel();
    U().AddLoseNumByLevel();
    U().AddLoseNumByLevel();
    EXPECT_EQ(U().GetWinNumByLevel(), 1);
    EXPECT_EQ(U().GetLoseNumByLevel(), 2);
    EXPECT_EQ(Int("UserData", "LoseNumByLevel_5"), 2);
    // One level on, the current count is read from the key for 6 and is 0, while the "last level"
    // getters look one back and find the counts of 5.
    SaveInt("UserData", "UserLevel", 5);
    EXPECT_EQ(U().GetLoseNumByLevel(), 0);
    EXPECT_EQ(U().GetLoseNumByLastLevel(), 2);
    EXPECT_EQ(U().GetWinNumByLastLevel(), 1);
}

TEST_F(Results, APendingWinLeftHalfPaidByAKillPaysTheRestOnce) {
    // What a kill can leave between two writes of the payment, and what the
    // next payment makes of it: the whole win, once.
    struct Case {
        // The cases follow the order of payment: the stars are noted as owed to the piggy bank,
        // then the chest gets them and the pending stars are cleared, then the piggy bank and the
        // streak are paid. In the second case the note already exists and must not grow to 4, or
        // the gold would be doubled.
        const char* name;
        std::int32_t pendingStars, owedToPiggy, steps;
        std::int32_t boxBefore;
    };
    const Case cases[] = {
        {"nothing paid yet", 2, 0, 1, 0},
        {"killed after the piggy bank's note", 2, 2, 1, 0},
        {"killed after the star chest's write", 0, 2, 1, 2},
        {"killed before the streak step", 0, 0, 1, 2},
        {"all paid", 0, 0, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordManager::CleanRecord("UserData");
        RecordManager::CleanRecord("Activity");
        SaveInt("UserData", "UserLevel", 50);
        // A Saturday at level 50 is needed for the streak step to count; 3 January also matches
        // the day type 2 stored below for a streak already paid.
        SetNow(Jan(3));
        SaveInt("UserData", "StarBox", c.boxBefore);
        SaveInt("UserData", "PendingWinStars", c.pendingStars);
        SaveInt("UserData", "PendingWinStreakSteps", c.steps);
        SaveInt("Activity", "JinzhuOwedStars", c.owedToPiggy);
        const bool streakPaid = c.steps == 0;
        if (streakPaid) {
            SaveInt("UserData", "NowWinningStreak", 1);
            SaveInt("UserData", "LastWinningStreakTyp", 2);
        }
        // The gold is there already only if no stars are pending and none are owed; either one
        // means its 30 for the two stars is still to come.
        const bool piggyPaid = c.pendingStars == 0 && c.owedToPiggy == 0;
        SaveInt("Activity", "JinzhuGold", piggyPaid ? 30 : 0);
        U().PayPendingWin();
        EXPECT_EQ(U().GetUserStarBox(), 2);
        EXPECT_EQ(U().GetJinzhuGold(), 30);
        EXPECT_EQ(U().GetNowWinningStreak(), 1);
        EXPECT_TRUE(U().GetPendingWin().Empty());
        // Paying again changes nothing.
        U().PayPendingWin();
        EXPECT_EQ(U().GetUserStarBox(), 2);
        EXPECT_EQ(U().GetJinzhuGold(), 30);
        EXPECT_EQ(U().GetNowWinningStreak(), 1);
    }
}

TEST_F(Results, AHeldBackBoosterUnlockIsCreditedOnceWithItsClearing) {
    RecordManager::CleanRecord("UserData");
    U().AddWaitingPropUnlock(7);
    U().AddWaitingPropUnlock(12);
    // The repeated 7 is not listed twice, so its boosters can be credited only once, and the order
    // of first arrival is kept.
    U().AddWaitingPropUnlock(7);
    EXPECT_EQ(U().GetWaitingPropUnlocks(), (std::vector<std::int32_t>{7, 12}));
    // Entry 7 leaves the list and booster 4 gets 3 pieces in the same call; the other entry, 12,
    // goes on waiting.
    U().CreditPropUnlock(7, 4, 3);
    EXPECT_EQ(U().GetUserPropByID(4), 3);
    EXPECT_EQ(U().GetWaitingPropUnlocks(), std::vector<std::int32_t>{12});
    // A broken list waits for nothing rather than something absurd.
    RecordManager::SaveRecord("UserData", "PropUnlockWaiting", "x,,-3,12");
    EXPECT_EQ(U().GetWaitingPropUnlocks(), std::vector<std::int32_t>{12});
}
