#pragma once
// A fresh player on the engine fixture: recording doubles for the cloud copy
// and the shop, a count of the player-state broadcasts, and the full 1200
// levels of a phone build unless a test asks for the desktop's level file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "EngineFixture.h"
#include "data/AppInfo.h"
#include "data/Startup.h"
#include "data/UserData.h"
#include "data/UserDataDifficult.h"
#include "data/testing/RecordingCloudCopy.h"
#include "engine/Clock.h"
#include "framework/ApplicationManager.h"
#include "framework/GlobalEvent.h"
#include "framework/RecordManager.h"
#include "framework/testing/RecordingServices.h"

class PlayerStateTest : public testsupport::EngineTest {
protected:
    static constexpr double T = kStartTime;  // Thursday 2026-01-01 09:00 UTC
    static constexpr double kDay = 86400;

    void SetUp() override {
        EngineTest::SetUp();
        Install();
    }

    // Registrations last for one runtime: a restart installs them again.
    void Install() {
        services_ = RecordingServices{};
        services_.Install();
        cloud_ = RecordingCloudCopy::Install();
        events_.clear();
        for (auto e : {GameEventEnum::GoldChange, GameEventEnum::LifeChange, GameEventEnum::Ticket})
            GlobalEvent::AddEvent(e, EventHandle([this, e](const ObjectArray&) { ++events_[e]; }));
        data::AppInfo::SetPlatform(platform_);
    }

    // A process restart at `now` (Unix seconds) on the same data folder.
    void RestartAt(double now) {
        Restart(now);
        Install();
    }

    static void SetNow(double unixSeconds) { engine::Clock::Set(unixSeconds); }
    // Unix seconds of a local time (the fixture's zone is UTC).
    static double At(int y, int m, int d, int h = 12, int min = 0, int s = 0) {
        return static_cast<double>(engine::Clock::FromLocal(y, m, d, h, min, s));
    }
    static void SetNow(int y, int m, int d, int h = 12, int min = 0, int s = 0) { SetNow(At(y, m, d, h, min, s)); }

    // The game's start as the executable runs it: the hub, then the player
    // state's start-up steps (the day sweep and its watch among them).
    static void StartGame() {
        ApplicationManager::Init();
        data::RunStartupSteps();
    }
    // A process restart at `now` followed by the game's start.
    void RestartGameAt(double now) {
        RestartAt(now);
        StartGame();
    }
    static UserData& U() { return UserData::Instance(); }
    static UserDataDifficult& Hard() { return UserDataDifficult::Instance(); }

    int Events(GameEventEnum e) const {
        auto it = events_.find(e);
        return it == events_.end() ? 0 : it->second;
    }
    void ClearCalls() {
        events_.clear();
        cloud_->calls.clear();
        services_.shop->events.clear();
    }

    static void SaveInt(const std::string& table, const std::string& key, std::int32_t v) {
        RecordManager::SaveRecord(table, key, v);
    }
    static std::int32_t Int(const std::string& table, const std::string& key, std::int32_t def = -999) {
        return RecordManager::GetIntRecord(table, key, def);
    }
    static bool Has(const std::string& table, const std::string& key) {
        return RecordManager::GetData(table).Contains(key);
    }

    data::AppPlatform platform_ = data::AppPlatform::Mobile;
    RecordingServices services_;
    std::shared_ptr<RecordingCloudCopy> cloud_;
    std::map<GameEventEnum, int> events_;
};

// The same with an assets folder of the test's own, for the level-count file.
class PlayerStateFilesTest : public PlayerStateTest {
protected:
    PlayerStateFilesTest() {
        assetsDir_ = testsupport::MakeTempDir("playerassets");
        std::filesystem::create_directories(assetsDir_ / "StreamingAssets");
        platform_ = data::AppPlatform::Other;
    }
    ~PlayerStateFilesTest() override {
        std::error_code ec;
        std::filesystem::remove_all(assetsDir_, ec);
    }
    void WriteMaxLevel(const std::string& text) {
        std::ofstream(assetsDir_ / "StreamingAssets" / "maxLevel.txt", std::ios::binary) << text;
    }
    void RemoveMaxLevel() { std::filesystem::remove(assetsDir_ / "StreamingAssets" / "maxLevel.txt"); }
};
