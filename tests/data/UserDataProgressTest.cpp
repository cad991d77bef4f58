// First run, normal levels, the champion stage and the level count file.
#include <gtest/gtest.h>

#include <filesystem>

#include "PlayerStateFixture.h"
#include "data/DatedKeys.h"

namespace {

using Progress = PlayerStateTest;
using LevelCount = PlayerStateFilesTest;

// lives, gold and level are stored values; select is derived by UserData from the level.
struct FirstRun {
    std::int32_t lives, gold, level, select;
};

FirstRun Read() {
    auto& u = UserData::Instance();
    // The braces fill FirstRun by position. All four are the same integer type, so a changed order
    // would compile and mix up the values silently.
    return {u.GetUserLife(), u.GetUserGold(), u.GetUserLevel(), u.GetUserSelectLevel()};
}

}  // namespace

TEST_F(Progress, FirstRunWritesItsValuesOnce) {
    EXPECT_FALSE(RecordManager::GetBoolRecord("UserData", "InitUserData", false));
    // InitUserData is guarded by its own stored flag, which is what makes the later calls below
    // harmless.
    U().InitUserData();
    EXPECT_TRUE(RecordManager::GetBoolRecord("UserData", "InitUserData", false));
    auto v = Read();
    EXPECT_EQ(v.lives, 5);
    EXPECT_EQ(v.gold, 0);
    EXPECT_EQ(v.level, 0);
    // The level to play is the one after the last level won: 0 + 1 = 1.
    EXPECT_EQ(v.select, 1);
    // Written, not merely absent: the stored entry carries them.
    EXPECT_TRUE(Has("UserData", "UserLife") && Has("UserData", "UserGold") && Has("UserData", "UserLevel"));
    // The whole list is compared, so it also fixes the order, gold before level, and shows that
    // the lives are not uploaded.
    EXPECT_EQ(cloud_->calls, (std::vector<std::string>{"UpUserGold gold=0", "UpUserLevel level=0 ticket=0"}));

    // Later calls, in this run, after a restart and after an update, change nothing.
    U().DelUserLife(2);
    U().AddUserGold(40);
    U().SetUserLevel(7);
    struct Case {
        const char* when;
        bool restart;
    };
    for (const Case c : {Case{"same run", false}, Case{"after a restart", true}}) {
        if (c.restart) RestartAt(T + 60);
        // The changes above made uploads of their own. Clearing here leaves only what InitUserData
        // itself would send.
        cloud_->calls.clear();
        U().InitUserData();
        v = Read();
        EXPECT_EQ(v.lives, 3) << c.when;
        EXPECT_EQ(v.gold, 40) << c.when;
        EXPECT_EQ(v.level, 7) << c.when;
        EXPECT_TRUE(cloud_->calls.empty()) << c.when;
    }

    // Clearing every record makes a new player again.
    RecordManager::CleanAllRecord();
    U().InitUserData();
    v = Read();
    EXPECT_EQ(v.lives, 5);
    EXPECT_EQ(v.gold, 0);
    EXPECT_EQ(v.level, 0);
}

TEST_F(Progress, LevelsStopAtTheMaximum) {
    struct Case {
        const char* what;
        std::int32_t stored;
        enum { None, Add, Set, Cache } op;
        std::int32_t arg;
        std::int32_t level, select, cache;
    };
    // The select level is the level plus one, held at 1200: 1199 won gives level 1200 and select
    // 1200, not 1201. Only the upper end is limited, so a level of -3 is kept and gives select -2.
    const Case cases[] = {
        {"fresh", 0, Case::None, 0, 0, 1, 0},
        {"last normal level won", 1199, Case::Add, 0, 1200, 1200, 0},
        {"champion stages: stays at the maximum", 1200, Case::Add, 0, 1200, 1200, 0},
        {"set above the maximum", 0, Case::Set, 5000, 1200, 1200, 0},
        {"smaller values are stored as given", 10, Case::Set, -3, -3, -2, 0},
        {"cache above the maximum", 0, Case::Cache, 5000, 0, 1, 1200},
        {"cache below it", 0, Case::Cache, 12, 0, 1, 12},
    };
    for (const auto& c : cases) {
        // The stored values are written directly, past the setters, so a case can start anywhere
        // without an upload or a limit getting in the way.
        SaveInt("UserData", "UserLevel", c.stored);
        SaveInt("UserData", "UserLevelCache", 0);
        cloud_->calls.clear();
        switch (c.op) {
            case Case::Add: U().AddUserLevel(); break;
            case Case::Set: U().SetUserLevel(c.arg); break;
            case Case::Cache: U().AddCacheUserLevel(c.arg); break;
            case Case::None: break;
        }
        EXPECT_EQ(U().GetUserLevel(), c.level) << c.what;
        EXPECT_EQ(U().GetUserSelectLevel(), c.select) << c.what;
        EXPECT_EQ(U().GetCacheUserLevel(), c.cache) << c.what;
        // Level changes go to the cloud copy with the new level; the cache does not.
        const bool uploads = c.op == Case::Add || c.op == Case::Set;
        // This one is an ASSERT because calls[0] is read below and must exist.
        ASSERT_EQ(cloud_->calls.size(), uploads ? 1u : 0u) << c.what;
        if (uploads) {
            // The upload carries the limited level, not the argument: setting 5000 sends
            // level=1200.
            EXPECT_EQ(cloud_->calls[0], "UpUserLevel level=" + std::to_string(c.level) + " ticket=0");
        }
    }
}

TEST_F(Progress, PassingALevelCountsForPetAndChristmasTasks) {
    // With task index 0 a passed level counts for the Christmas task. Starting at 28, three levels
    // would make 31, and the count stops at 30, while the pet counter below has no such stop
    // within the three.
    SaveInt("Christmas", "nowTaskIndex", 0);
    SaveInt("Christmas", "TaskNum", 28);
    U().AddUserLevel();
    U().AddUserLevel();
    U().AddUserLevel();
    EXPECT_EQ(U().GetUserLevel(), 3);
    EXPECT_EQ(Int("Christmas", "TaskNum"), 30);  // at most 30
    EXPECT_EQ(Int("PetTask_1_1", "TaskNum_9"), 3);
    // Another Christmas task, or none stored, is not counted.
    SaveInt("Christmas", "nowTaskIndex", 2);
    SaveInt("Christmas", "TaskNum", 0);
    U().AddUserLevel();
    EXPECT_EQ(Int("Christmas", "TaskNum"), 0);
    // Called directly, the count goes up under task index 2 as well; the choice by index is made
    // on the way from AddUserLevel.
    U().AddChristmasTaskNum(5);
    EXPECT_EQ(Int("Christmas", "TaskNum"), 5);
}

TEST_F(Progress, StageProgressIsKeptPerAppVersion) {
    EXPECT_EQ(data::AppInfo::Version(), data::AppInfo::kDefaultVersion);
    U().AddUserStageLevel();
    U().AddUserStageLevel();
    U().AddCacheUserStageLevel(9);
    EXPECT_EQ(U().GetUserStageLevel(), 2);
    // The version is part of the key, so each version has its own entry and a change of version
    // neither moves nor erases the old one.
    EXPECT_EQ(Int("UserData", std::string("UserStageLevel_") + data::AppInfo::kDefaultVersion), 2);
    EXPECT_EQ(cloud_->calls,
              (std::vector<std::string>{"UpUserStageLevel stageLevel=1", "UpUserStageLevel stageLevel=2"}));

    data::AppInfo::SetVersion("1.1.0");
    EXPECT_EQ(U().GetUserStageLevel(), 0);
    EXPECT_EQ(U().GetCacheUserStageLevel(), 0);
    // AddUserStageLevel uploads but SetUserStageLevel does not, which is why the number of calls
    // stays at 2.
    U().SetUserStageLevel(4);  // stored, no upload
    EXPECT_EQ(cloud_->calls.size(), 2u);

    // Going back to the first version finds its 2 and its cached 9 again, untouched by the 4
    // stored in between.
    data::AppInfo::SetVersion(data::AppInfo::kDefaultVersion);
    EXPECT_EQ(U().GetUserStageLevel(), 2);
    EXPECT_EQ(U().GetCacheUserStageLevel(), 9);
}

TEST_F(Progress, LevelFlagsOnlyKnowBoostersOneToThree) {
    for (int id : {1, 2, 3}) {
        U().SelectProp(id);
        EXPECT_TRUE(U().GetSelectProp(id)) << id;
        U().UnSelectProp(id);
        EXPECT_FALSE(U().GetSelectProp(id)) << id;
    }
    for (int id : {0, 4, 9, -1}) {
        U().SelectProp(id);
        EXPECT_FALSE(U().GetSelectProp(id)) << id;
    }
    // The fields are checked directly because GetSelectProp reads false for an unknown id whatever
    // the flags hold; a stray id must not have set one of the three.
    EXPECT_FALSE(U().selectProp1 || U().selectProp2 || U().selectProp3);
    // The second argument is the score for three stars, and reaching it exactly is enough: 900 of
    // 1000 is not, 1000 of 1000 is.
    U().SetScore(900, 1000);
    EXPECT_FALSE(U().GetWin3Star());
    U().SetScore(1000, 1000);
    EXPECT_TRUE(U().GetWin3Star());
    // Five plots ship: the PlotList rows with a PlotID, plus one.
    EXPECT_EQ(UserData::GetMapCount(), 6);
}

// ---- the level count of a desktop build ----------------------------------------------

TEST_F(LevelCount, DesktopReadsTheFirstLineOfMaxLevelTxt) {
    struct Case {
        const char* text;  // null: no file
        data::AppPlatform platform;
        std::int32_t expected;  // -1: throws
    };
    // A carriage return before the line end does not spoil the number. Zero is raised to 1, but a
    // negative number is refused like text that is no number or an empty file.
    const Case cases[] = {
        {"12\n", data::AppPlatform::Other, 12},
        {"37\r\nanything after the first line\n", data::AppPlatform::Other, 37},
        {"0", data::AppPlatform::Other, 1},
        {nullptr, data::AppPlatform::Other, -1},
        {"twelve\n", data::AppPlatform::Other, -1},
        {"", data::AppPlatform::Other, -1},
        {"-4", data::AppPlatform::Other, -1},
        // The editor and phones play every level; the file is not read.
        {nullptr, data::AppPlatform::Mobile, 1200},
        {"5", data::AppPlatform::Editor, 1200},
    };
    for (const auto& c : cases) {
        if (c.text) WriteMaxLevel(c.text);
        else RemoveMaxLevel();
        // The count is kept for a whole run, so each case needs a new one, with the platform set
        // before its first GetMaxLevel.
        RestartAt(T);
        data::AppInfo::SetPlatform(c.platform);
        const std::string where = c.text ? c.text : "(no file)";
        if (c.expected < 0) {
            for (int attempt = 0; attempt < 2; ++attempt) {  // nothing is cached by a failure
                try {
                    U().GetMaxLevel();
                    ADD_FAILURE() << "no exception for " << where;
                } catch (const std::runtime_error& e) {
                    // The message must name the file, since that is what tells a reader which file
                    // to look at. An exception of another type is not caught here and fails the
                    // test.
                    EXPECT_NE(std::string(e.what()).find("maxLevel.txt"), std::string::npos) << e.what();
                }
            }
        } else {
            EXPECT_EQ(U().GetMaxLevel(), c.expected) << where;
        }
    }
}

TEST_F(LevelCount, TheCountIsReadOncePerRun) {
    WriteMaxLevel("12\n");
    SaveInt("UserData", "UserLevel", 11);
    // This is the first use of the count in the run, and it fixes 12 even though GetMaxLevel is
    // not called by name.
    EXPECT_EQ(U().GetUserSelectLevel(), 12);
    WriteMaxLevel("20\n");
    // From 11 the first call gives 12 and the second stays there; had the rewritten file been
    // read, the level would be 13.
    U().AddUserLevel();
    U().AddUserLevel();
    EXPECT_EQ(U().GetUserLevel(), 12);
    RemoveMaxLevel();
    EXPECT_EQ(U().GetMaxLevel(), 12);
    // The next run reads the file again.
    WriteMaxLevel("20\n");
    RestartAt(T + 10);
    EXPECT_EQ(U().GetMaxLevel(), 20);
}

TEST_F(Progress, ShippedLevelCountMatchesTheShippedLevelFiles) {
    // The platform has to be set to one that reads maxLevel.txt; on a phone the answer would be
    // 1200 whatever the files are. Adding or removing a level file therefore means changing the
    // number in maxLevel.txt too.
    data::AppInfo::SetPlatform(data::AppPlatform::Other);
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(assetsDir_ / "Resources" / "Data" / "Level"))
        if (e.path().extension() == ".json") ++files;
    EXPECT_EQ(U().GetMaxLevel(), files);
}
