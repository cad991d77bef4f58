// The game's entry: its start steps, the framework's view of it, the sound
// switches, the tall-screen test and the IP lookup.
#include "LobbyFixture.h"
#include "engine/Screen.h"
#include "engine/Time.h"
#include "framework/AudioPlayManager.h"
#include "framework/CountDownTimerManager.h"
#include "framework/FrameworkServices.h"
#include "framework/RecordManager.h"
#include "framework/GameSettings.h"
#include "lobby/LevelScene.h"
#include "lobby/LoadingScene.h"

using namespace lobbytest;

namespace {

// Checks the game's entry object after the fixture has booted the game to the lobby. The tests
// read the singletons and player data that the start left behind, then drive the entry through its
// static calls, the framework's seam or runtime events, and compare memory with the saved records.
// The IP lookup runs during the start itself, so a test that wants another answer has to restart
// the runtime and boot again. Feeding an answer straight to ApplyIpAnswer skips the request and
// tests only the validation.
class GameEntryTest : public LobbyTest {};

}  // namespace

TEST_F(GameEntryTest, TheGameStartsThroughItsEntry) {
    engine::GameObject* entry = engine::GameObject::Find("[GameEntry]");
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->dontDestroyOnLoad());
    // Both components sit on the one object that survives scene loads, and each static instance
    // must be that very component, not a second copy.
    EXPECT_EQ(entry->GetComponent<GameEntry>(), GameEntry::Instance());
    EXPECT_EQ(entry->GetComponent<CountDownTimerManager>(), CountDownTimerManager::Instance());
    EXPECT_NE(ApplicationManager::Instance(), nullptr);
    EXPECT_NE(engine::GameObject::Find("UIManager"), nullptr);
    EXPECT_NE(AudioPlayManager::Instance(), nullptr);
    EXPECT_EQ(engine::Time::targetFrameRate(), 60);
    // The player's first-run values.
    EXPECT_EQ(U().GetUserLife(), 5);
    EXPECT_EQ(U().GetUserGold(), 0);
    // The online clock started with the entry.
    EXPECT_LE(std::abs(GameEntry::Instance()->gameStartTime - GameEntry::LocalTicks()), 10'000'000);
    EXPECT_NE(GameEntry::loadingBG(), nullptr);
    // The lobby is the first scene.
    EXPECT_EQ(rt().activeScene(), "LevelScene");
    EXPECT_NE(LevelScene::Instance(), nullptr);
}

TEST_F(GameEntryTest, TheFrameworkReachesTheEntryForTheLatchAndSceneChanges) {
    auto& seam = FrameworkServices::Entry();
    // The value is written through the seam and read from the entry's own field, which proves the
    // two share one latch and not a copy each.
    seam.SetButtonDown(true);
    EXPECT_TRUE(GameEntry::Instance()->isButtonDown);
    EXPECT_TRUE(seam.IsButtonDown());
    seam.SetButtonDown(false);
    seam.ChangeScene("MainScene");
    ASSERT_TRUE(Settle());
    // The whole list is compared, so a change of scene must pass through LoadingScene first and
    // load nothing else.
    EXPECT_EQ(loaded, (std::vector<std::string>{"LoadingScene", "MainScene"}));
}

TEST_F(GameEntryTest, StaticInstancesAreClearedWhenTheirObjectsGo) {
    EXPECT_NE(LevelScene::Instance(), nullptr);
    GameEntry::ChangeScene("MainScene");
    // Stops at the moment the loading scene exists. The lobby's instance must already be null
    // then, before the target scene has loaded.
    ASSERT_TRUE(rt().RunUntil([] { return LoadingScene::Instance() != nullptr; }, 30));
    EXPECT_EQ(LevelScene::Instance(), nullptr);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(LoadingScene::Instance(), nullptr);
    engine::Destroy(engine::GameObject::Find("[GameEntry]"));
    // The instance is checked one frame after the destroy call, not straight after it.
    rt().Step(1);
    EXPECT_EQ(GameEntry::Instance(), nullptr);
}

TEST_F(GameEntryTest, TallScreens) {
    // Height over width is 2.0, about 1.89, and 1.78 for the last two, so the limit lies between
    // 1.78 and 1.89. 540x960 has the shape of 1080x1920 at half the size and must give the same
    // result.
    const struct {
        int w, h;
        bool tall;
    } cases[] = {{1080, 2160, true}, {1080, 2040, true}, {1080, 1920, false}, {540, 960, false}};
    for (const auto& c : cases) {
        engine::Screen::SetResolution(c.w, c.h);
        EXPECT_EQ(GameEntry::GetFullWindow(), c.tall) << c.w << "x" << c.h;
    }
}

TEST_F(GameEntryTest, SoundSwitchesAreOnUntilSwitchedOff) {
    EXPECT_TRUE(GameEntry::GetMusic());
    EXPECT_TRUE(GameEntry::GetSFX());
    EXPECT_FLOAT_EQ(GameEntry::Instance()->MusicVolume, 1);
    // SetMusic takes no value: each call flips the switch, so the first turns music off and the
    // second turns it on again.
    GameEntry::SetMusic();
    EXPECT_FALSE(GameEntry::GetMusic());
    // The default of -1 tells a stored 0 from a record that was never written.
    EXPECT_FLOAT_EQ(RecordManager::GetFloatRecord("GameSettingData", "MusicVolume", -1), 0);
    EXPECT_FLOAT_EQ(GameEntry::Instance()->MusicVolume, 0);
    EXPECT_TRUE(GameEntry::GetSFX());
    GameEntry::SetMusic();
    EXPECT_TRUE(GameEntry::GetMusic());
    // Flipping the effects must leave music as it was, just as flipping music left the effects on.
    GameEntry::SetSFX();
    EXPECT_FALSE(GameEntry::GetSFX());
    EXPECT_TRUE(GameEntry::GetMusic());
}

TEST_F(GameEntryTest, FocusChangesAreLoggedAsLoginLines) {
    rt().RaiseFocus(false);
    rt().RaiseFocus(true);
    // Both lines are looked for after both focus changes, so their order is not tested.
    EXPECT_TRUE(shop->Called("AliyunLoginLog leavegame"));
    EXPECT_TRUE(shop->Called("AliyunLoginLog entergame"));
}

TEST_F(GameEntryTest, TheIpLookupAsksTheConfiguredServiceAndFailsQuietly) {
    EXPECT_EQ(GameSettings::Get(GameSettings::IpLookupAddress), "http://ip-api.com");
    // Comparing the full list also shows that one start makes exactly one request.
    EXPECT_EQ(http->urls, (std::vector<std::string>{"http://ip-api.com/json"}));
    // Offline: nothing is stored and the game goes on.
    EXPECT_EQ(U().city, "");
    // The default comes back when there is no record, so this shows that the failed lookup wrote
    // nothing.
    EXPECT_EQ(RecordManager::GetStringRecord("UserData", "city", "none"), "none");
    EXPECT_EQ(rt().activeScene(), "LevelScene");

    // A start that gets an answer stores it.
    StopRuntime();
    StartRuntime();
    // Set after the new runtime exists and before Boot, because the request goes out during the
    // start.
    http->answer = {true, R"({"status":"success","countryCode":"NL","query":"203.0.113.9"})", ""};
    Boot();
    // The city field holds the answer's countryCode, not the name of a city.
    EXPECT_EQ(U().city, "NL");
    EXPECT_EQ(U().ip, "203.0.113.9");
    EXPECT_EQ(RecordManager::GetStringRecord("UserData", "city", ""), "NL");
    EXPECT_EQ(RecordManager::GetStringRecord("UserData", "ip", ""), "203.0.113.9");
}

TEST_F(GameEntryTest, OnlyATwoLetterCountryAndAnAddressAreTaken) {
    struct Case {
        const char* what;
        HttpAnswer answer;
        bool taken;
    };
    const Case cases[] = {
        {"an IPv4 answer", {true, R"({"countryCode":"DE","query":"198.51.100.7"})", ""}, true},
        {"an IPv6 answer", {true, R"({"countryCode":"JP","query":"2001:db8::1"})", ""}, true},
        {"a lower-case country", {true, R"({"countryCode":"de","query":"198.51.100.7"})", ""}, false},
        {"a three-letter country", {true, R"({"countryCode":"DEU","query":"198.51.100.7"})", ""}, false},
        {"a country that is a path", {true, R"({"countryCode":"../","query":"198.51.100.7"})", ""}, false},
        {"no address", {true, R"({"countryCode":"DE"})", ""}, false},
        {"an address that is not one", {true, R"({"countryCode":"DE","query":"drop table"})", ""}, false},
        {"a number for the country", {true, R"({"countryCode":49,"query":"198.51.100.7"})", ""}, false},
        {"not JSON", {true, "<html>", ""}, false},
        {"no answer", {false, "", "timed out"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Memory and store are both seeded anew for each case. A refused answer then shows as the
        // seed left in place, and a value taken by an earlier case cannot pass for this one's.
        U().city = "HK";
        U().ip = "192.0.2.1";
        RecordManager::SaveRecord("UserData", "city", "HK");
        RecordManager::SaveRecord("UserData", "ip", "192.0.2.1");
        GameEntry::ApplyIpAnswer(c.answer);
        // The body is parsed only for taken cases. Parsing "<html>" here would throw and end the
        // test.
        const std::string city = c.taken ? nlohmann::json::parse(c.answer.body)["countryCode"].get<std::string>() : "HK";
        EXPECT_EQ(U().city, city);
        EXPECT_EQ(RecordManager::GetStringRecord("UserData", "city", ""), city);
        // The address must differ from the seed exactly when the answer is taken. With "DE" and no
        // address, city and address both stay, so half an answer is never applied.
        EXPECT_EQ(U().ip == "192.0.2.1", !c.taken);
        EXPECT_EQ(RecordManager::GetStringRecord("UserData", "ip", "") == "192.0.2.1", !c.taken);
    }
}
