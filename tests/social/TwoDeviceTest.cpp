// Two devices of one player: two data folders on one redis-server of the
// test's own, both with the desktop stand-in's accounts file naming the same
// account. The second device logs in, is offered the cloud-save choice,
// keeps the cloud copy and restarts with the first device's progress; then
// the devices write in turn and each one that finds the other's copy asks.
// The server keeps the copy only for the token of its account.
#include <fstream>
#include <optional>

#include "SocialFixture.h"
#include "engine/Settings.h"
#include "framework/UIManager.h"
#include "platform/SocialSdk.h"
#include "social/FacebookManager.h"

namespace {

using socialtest::SocialTest;

class TwoDeviceTest : public SocialTest {
protected:
    void SetUp() override {
        server = std::make_unique<testsupport::RedisServer>();
        shared_ = testsupport::MakeTempDir("two-devices");
        std::ofstream(shared_ / "accounts.json")
            << R"({"login": "1001", "accounts": [{"id": "1001", "name": "Ann"}]})";
        deviceA_ = dataDir_;
        deviceB_ = testsupport::MakeTempDir("device-b");
        SocialTest::SetUp();
    }
    void TearDown() override {
        SocialTest::TearDown();
        std::error_code ec;
        std::filesystem::remove_all(deviceB_, ec);
        std::filesystem::remove_all(shared_, ec);
        server.reset();
    }
    void Prepare() override {
        SocialTest::Prepare();
        // Both installs hold the key of the social tokens that the server
        // was given, as the operator's login gives it.
        engine::Settings::SetString(DBManager::TokenKeySetting, kKey);
        platform::DesktopSocialOptions o;
        o.accountsFile = shared_ / "accounts.json";
        o.tokenKey = [] { return DBManager::CloudTokenKey(); };
        sdk_ = std::make_shared<platform::DesktopSocialSdk>(o);
        platform::Social::SetSdk(sdk_);
        sdk_->Init({}, {});
    }
    // The game on that device's data folder, started in the lobby.
    void StartDevice(const std::filesystem::path& dir) {
        StopRuntime();
        dataDir_ = dir;
        StartRuntime();
        Boot();
        OpenLobby(U().GetUserLevel());
        ASSERT_TRUE(Db().GetDBReference().IsValid());
        FacebookManager::Init();
    }
    void LogIn() {
        FacebookManager::Instance()->OnFacebookLogin();
        Frames(5);
    }
    bool Asks() { return UIManager::GetUI("LoadArchiveWindow") != nullptr; }
    // A member of the account's copy, as the server gives it to the account.
    platform::DbJson Cloud(const char* member) {
        std::optional<platform::DbOperationResult> got;
        Root().RunOperation("cloudRead", {{"id", "1001"}, {"token", platform::SocialToken(kKey, "1001")}},
                            [&](const platform::DbOperationResult& r) { got = r; });
        EXPECT_TRUE(AwaitClient([&] { return got.has_value(); }));
        if (!got || !got->ok) return {};
        return got->answer.value("copy", platform::DbJson::object()).value(member, platform::DbJson());
    }

    static constexpr const char* kKey = "kTwoDevicesShareThisKey";

    std::filesystem::path shared_, deviceA_, deviceB_;
    std::shared_ptr<platform::DesktopSocialSdk> sdk_;
};

TEST_F(TwoDeviceTest, TheSecondDeviceTakesTheFirstDevicesProgress) {
    Write("TeamState", true);
    // Device A plays and logs in: nothing in the cloud yet, so it uploads.
    StartDevice(deviceA_);
    SetLevelsPassed(42);
    U().SetUserGold(4321);
    U().AddUserPropByID(3, 7);
    const std::int32_t boosters = U().GetUserPropByID(3);
    LogIn();
    EXPECT_FALSE(Asks());
    EXPECT_EQ(Cloud("level"), 42);
    U().AddUserGold(9);  // a change after the login goes up too
    Frames(2);
    EXPECT_EQ(Cloud("gold"), 4330);

    // Device B, a fresh install with its own progress, logs into the same
    // account: it is asked, and keeping the cloud copy restarts the game.
    StartDevice(deviceB_);
    SetLevelsPassed(3);
    U().SetUserGold(15);
    LogIn();
    ASSERT_TRUE(Asks());
    Frames(30);
    loaded.clear();
    engine::Automation::Click("ServerBtn");
    Frames(120);
    EXPECT_NE(std::find(loaded.begin(), loaded.end(), ApplicationManager::MainScene), loaded.end());
    EXPECT_EQ(U().GetUserLevel(), 42);
    EXPECT_EQ(U().GetUserGold(), 4330);
    EXPECT_EQ(U().GetUserPropByID(3), boosters);
    // And so it stays after a real restart of device B, which does not ask
    // again: its random id is the copy's now.
    StartDevice(deviceB_);
    EXPECT_EQ(U().GetUserGold(), 4330);
    LogIn();
    EXPECT_FALSE(Asks());

    // The devices write in turn: B's change is the last one, so A, whose
    // random id no longer matches, is asked when it logs in again.
    U().SetUserGold(5000);
    Frames(2);
    EXPECT_EQ(Cloud("gold"), 5000);
    StartDevice(deviceA_);
    EXPECT_EQ(U().GetUserGold(), 4330);
    LogIn();
    ASSERT_TRUE(Asks());
    Frames(30);
    engine::Automation::Click("LocalBtn");
    Frames(10);
    EXPECT_EQ(Cloud("gold"), 4330);  // A kept its own and wrote it
}

}  // namespace
