#pragma once
// First-scene tests: the game started as a player starts it, at "MainScene",
// on a copy of the shipped assets whose settings name an https version
// server. A player's state is made in an earlier run (in the lobby), then the
// game starts again, as a new process, at the first scene. The delivery, the
// social side and the story are doubles; the version server answers through
// the recording HTTP client.
#include <filesystem>
#include <fstream>

#include "LobbyFixture.h"
#include "engine/SystemInfo.h"
#include "framework/RecordManager.h"
#include "lobby/MainScene.h"
#include "lobby/testing/ScriptedDelivery.h"

namespace lobbytest {

class FirstSceneTest : public LobbyTest {
protected:
    static constexpr const char* kVersionServer = "https://content.test";

    void SetUp() override {
        assetsDir_ = testsupport::MakeTempDir("firstsceneassets");
        std::filesystem::copy(SWAPSTEAD_TEST_ASSETS, assetsDir_, std::filesystem::copy_options::recursive);
        WriteSettings(kVersionServer);
        LobbyTest::SetUp();
    }
    void TearDown() override {
        LobbyTest::TearDown();
        std::error_code ec;
        std::filesystem::remove_all(assetsDir_, ec);
    }

    void WriteSettings(const std::string& versionServer) {
        std::ofstream(assetsDir_ / "Resources/Data/Config/GameSettings.json", std::ios::trunc)
            << R"({"ipLookupAddress": "", "contentVersionAddress": ")" << versionServer << "\"}\n";
    }

    std::string FirstScene() const override { return first_; }
    void Prepare() override {
        LobbyServices::SetDelivery(desktopDelivery ? nullptr : delivery);
        LobbyServices::SetSocial(social);
        LobbyServices::SetStory(story);
        MainScene::SetDevicePath(devicePath);
        engine::SystemInfo::SetLanguage(systemLanguage);
    }

    // A new install: a fresh data folder, the game once in the lobby.
    void NewInstall() {
        StopRuntime();
        std::error_code ec;
        std::filesystem::remove_all(dataDir_, ec);
        dataDir_ = testsupport::MakeTempDir("firstscene");
        delivery = std::make_shared<ScriptedDelivery>();
        social = std::make_shared<RecordingSocial>();
        story = std::make_shared<ScriptedStory>();
        http = std::make_shared<RecordingHttp>();
        first_ = ApplicationManager::LevelScene;
        StartRuntime();
        Boot();
    }
    // The game started again, as a new process, at the first scene; its
    // first frame has run.
    void StartAtFirstScene() {
        first_ = ApplicationManager::MainScene;
        Restart();
        Boot();
    }
    bool ReachLobby(int maxFrames = 600) {
        return rt().RunUntil([] { return engine::Runtime::Get().activeScene() == "LevelScene"; }, maxFrames);
    }

    // The players of the skip test.
    void PastPlotOne() {
        story->plotOne = {1, 2};
        Pass(1, 1);
        Pass(1, 2);
        U().SetUserLevel(5);
    }
    void InPlotOne() {
        story->plotOne = {1, 2};
        Pass(1, 1);
        U().SetUserLevel(5);
    }
    static void Pass(int plot, int mission) {
        RecordManager::SaveRecord("Plot", "MissionIsPass_" + std::to_string(plot) + "_" + std::to_string(mission), true);
    }
    static int StoredVersion() { return RecordManager::GetIntRecord("Version", "versionNo", 0); }
    static bool ErrorShown() { return UIManager::GetUI("LoadErrWindow") != nullptr; }

    std::shared_ptr<ScriptedDelivery> delivery = std::make_shared<ScriptedDelivery>();
    std::shared_ptr<RecordingSocial> social = std::make_shared<RecordingSocial>();
    std::shared_ptr<ScriptedStory> story = std::make_shared<ScriptedStory>();
    bool devicePath = true;
    bool desktopDelivery = false;  // the desktop's own delivery instead of the double
    std::string systemLanguage = "English";
    std::string first_ = ApplicationManager::LevelScene;
};

}  // namespace lobbytest
