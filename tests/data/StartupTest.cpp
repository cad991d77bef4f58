// The player state's start-up steps, as the executable runs them.
#include <gtest/gtest.h>

#include <stdexcept>

#include "PlayerStateFixture.h"
#include "data/Startup.h"
#include "engine/Settings.h"
#include "framework/ApplicationManager.h"
#include "framework/CountDownTimerManager.h"
#include "framework/FrameworkServices.h"

namespace {

using Startup = PlayerStateTest;
using StartupFiles = PlayerStateFilesTest;

}  // namespace

TEST_F(Startup, AnEmptyDataFolderEndsWithTheFirstRunValuesOnDisk) {
    data::RegisterServices();
    ApplicationManager::Init();
    data::RunStartupSteps();
    rt().Step(60);
    StopRuntime();

    // Read back from the settings file itself, as a later run would find it.
    RecordTable user;
    {
        engine::SettingsStore store(dataDir_ / "settings.db");
        user = RecordManager::Parse("UserData", store.GetString("UserData"));
    }
    struct Want {
        const char* key;
        FieldType type;
        const char* content;
    };
    for (const Want w : {Want{"InitUserData", FieldType::Bool, "True"}, Want{"UserLife", FieldType::Int, "5"},
                         Want{"UserGold", FieldType::Int, "0"}, Want{"UserLevel", FieldType::Int, "0"}}) {
        const SingleField* f = user.Find(w.key);
        ASSERT_NE(f, nullptr) << w.key;
        EXPECT_EQ(f->m_type, w.type) << w.key;
        EXPECT_EQ(f->m_content, w.content) << w.key;
    }
}

TEST_F(Startup, TheFrameworkAsksThePlayerStateAndCountdownsHaveTheirManager) {
    ApplicationManager::Init();
    data::RunStartupSteps();
    EXPECT_EQ(FrameworkServices::Player().GetUserSelectLevel(), 1);
    U().SetUserLevel(8);
    EXPECT_EQ(FrameworkServices::Player().GetUserSelectLevel(), 9);

    // The manager sits on the entry object and stays across scene changes.
    auto* entry = engine::GameObject::Find("[GameEntry]");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetComponent<CountDownTimerManager>(), CountDownTimerManager::Instance());
    rt().RegisterScene("LoadingScene");
    rt().LoadSceneNow("LoadingScene");
    EXPECT_NE(CountDownTimerManager::Instance(), nullptr);
    // A second start-up in the same run adds no second manager.
    data::RunStartupSteps();
    EXPECT_EQ(engine::GameObject::Find("[GameEntry]")->GetComponents<CountDownTimerManager>().size(), 1u);
}

// A player's store never stops the game: a value that does not read as its
// kind reads as absent, its table's text is kept aside, and the start goes on.
TEST_F(Startup, UnreadableStoredValuesReadAsAbsentAndTheStartGoesOn) {
    struct Case {
        const char* key;
        FieldType type;
        const char* content;
        std::int32_t level, gold, lives;  // after the start
    };
    // The first-run flag lost: the player keeps what was earned.
    const Case cases[] = {
        {"UserLevel", FieldType::Int, "", 0, 40, 3},      {"UserLevel", FieldType::Int, "seven", 0, 40, 3},
        {"InitUserData", FieldType::Bool, "", 7, 40, 3}, {"UserGold", FieldType::Int, "", 7, 0, 3},
        {"UserLife", FieldType::Int, "1.5", 7, 40, 0},
    };
    for (const auto& c : cases) {
        RestartAt(T);
        RecordManager::CleanAllRecord();
        RecordManager::SaveRecord("UserData", "InitUserData", true);
        RecordManager::SaveRecord("UserData", "UserLevel", 7);
        RecordManager::SaveRecord("UserData", "UserGold", 40);
        RecordManager::SaveRecord("UserData", "UserLife", 3);
        // Installed long ago: the hub's launch reads the select level too.
        RecordManager::SaveRecord("AdjustEvent", "FirstInstall", static_cast<std::int64_t>(T - 30 * kDay));
        RecordManager::SaveField("UserData", c.key, SingleField(c.type, c.content));
        const std::string what = std::string(c.key) + " = '" + c.content + "'";
        const std::string stored = engine::Settings::GetString("UserData");
        RestartAt(T + 60);
        log_->Clear();

        EXPECT_NO_THROW({
            data::RegisterServices();
            ApplicationManager::Init();
            data::RunStartupSteps();
            rt().Step(2);
        }) << what;
        EXPECT_EQ(U().GetUserLevel(), c.level) << what;
        EXPECT_EQ(U().GetUserGold(), c.gold) << what;
        EXPECT_EQ(U().GetUserLife(), c.lives) << what;
        EXPECT_TRUE(RecordManager::GetBoolRecord("UserData", "InitUserData", false)) << what;
        EXPECT_EQ(engine::Settings::GetString("UserData.broken"), stored) << what;
        EXPECT_TRUE(log_->Contains(c.key)) << what;
    }
}

// A plain text of the settings store is not a broken record table: the
// start leaves it as it is, sets nothing aside and logs nothing of it (the
// token keys once came out as ".broken" copies and an error at every start).
TEST_F(Startup, APlainSettingIsNotTakenForABrokenTable) {
    const std::pair<const char*, const char*> plain[] = {
        {"AliyunRegTime", "1700000000"},   {"databaseUser", "p_ab12"},
        {"databasePassword", "pw0123"},    {"databaseUid", "1234567"},
        {"socialTokenKey", "k0123456789abcdef"}, {"socialOwnTokenKey", "k2d1ecff4eba4dc1c1e73e3adfea719b2"}};
    for (const auto& [name, text] : plain) engine::Settings::SetString(name, text);
    log_->Clear();
    data::RegisterServices();
    for (const auto& [name, text] : plain) {
        EXPECT_EQ(engine::Settings::GetString(name), text) << name;
        EXPECT_FALSE(engine::Settings::HasKey(std::string(name) + ".broken")) << name;
        EXPECT_FALSE(log_->Contains(name)) << name;
    }
}

TEST_F(StartupFiles, AMissingLevelCountStopsTheStartBeforeAnythingIsWritten) {
    RemoveMaxLevel();
    ApplicationManager::Init();
    try {
        data::RunStartupSteps();
        FAIL() << "started without maxLevel.txt";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("maxLevel.txt"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(Has("UserData", "InitUserData"));

    // With the file shipped, the next start is a normal first run.
    WriteMaxLevel("12\n");
    RestartAt(T + 1);
    ApplicationManager::Init();
    data::RunStartupSteps();
    EXPECT_TRUE(RecordManager::GetBoolRecord("UserData", "InitUserData", false));
    EXPECT_EQ(U().GetUserLife(), 5);
}

// A win killed before the lobby paid it: the cold start pays its stars and
// leaves no streak, whatever streak the win would have made.
TEST_F(Startup, AColdStartPaysAPendingWinButNoStreak) {
    SetNow(2026, 1, 3);  // a Saturday: the weekend's streak
    struct Case {
        const char* what;
        std::int32_t streakBefore, steps;
    };
    const Case cases[] = {
        {"a streak going on", 3, 1},
        {"the first win of a streak", 0, 1},
        {"two wins unpaid", 2, 2},
        {"nothing unpaid", 4, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RestartAt(At(2026, 1, 3));
        RecordManager::CleanAllRecord();
        SaveInt("UserData", "UserLevel", 60);
        SaveInt("UserData", "NowWinningStreak", c.streakBefore);
        SaveInt("UserData", "LastWinningStreakTyp", 2);
        SaveInt("UserData", "PendingWinStars", 2 * c.steps);
        SaveInt("UserData", "PendingWinStreakSteps", c.steps);
        RestartGameAt(At(2026, 1, 3, 13));
        EXPECT_EQ(U().GetNowWinningStreak(), 0);
        EXPECT_EQ(U().GetUserStarBox(), 2 * c.steps);
        EXPECT_TRUE(U().GetPendingWin().Empty());
    }
}

// A win decided and noted, the game closed before the win window booked it:
// the next start books it whole (the level, the day's win, the life, its
// stars) once; a note whose win was booked, or that has no cache ahead of
// it, books nothing.
TEST_F(Startup, AWinNotedButNotBookedIsBookedWholeAtTheNextStart) {
    struct Case {
        const char* what;
        bool hard;
        std::int32_t cacheAhead;  // the cache's lead over the level passed
        std::int32_t level, starBox, lives, winsToday, hardLevel;
    };
    const Case cases[] = {
        {"a normal level", false, 1, 5, 2, 4, 1, 0},
        {"a hard level", true, 1, 4, 0, 4, 1, 1},
        {"already booked", false, 0, 4, 0, 3, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RestartAt(T);
        RecordManager::CleanAllRecord();
        StartGame();
        U().SetUserLevel(4);
        U().SetUserLife(3);
        if (c.hard) Hard().AddCacheUserLevel(c.cacheAhead);
        else U().AddCacheUserLevel(4 + c.cacheAhead);
        U().NoteOwedWin(c.hard, 2);
        for (int start = 0; start < 2; ++start) {  // and again: nothing more
            RestartGameAt(T + 60 + start);
            EXPECT_EQ(U().GetUserLevel(), c.level);
            EXPECT_EQ(Hard().GetUserLevel(), c.hardLevel);
            EXPECT_EQ(U().GetUserStarBox(), c.starBox);
            EXPECT_EQ(U().GetUserLife(), c.lives);
            EXPECT_EQ(U().GetGameWinNum(), c.winsToday);
            EXPECT_FALSE(U().GetOwedWin().has_value());
            EXPECT_TRUE(U().GetPendingWin().Empty());
        }
    }
}
