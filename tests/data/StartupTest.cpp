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
