// The social login and the cloud copy: the cloud check's cases, the choice
// in the cloud-save window, and the checks a copy passes before it replaces
// anything. The social SDK is the recording double; the database runs on
// the embedded store in deterministic mode.
#include "SocialLoginFixture.h"
#include "data/CloudCopy.h"
#include "data/UserDataDifficult.h"
#include "engine/Settings.h"
#include "framework/RecordManager.h"
#include "framework/UIManager.h"
#include "social/FacebookManager.h"

namespace {

using social::FaceBookUser;
using socialtest::SocialLoginTest;

// These tests drive a social login through the recording SDK and compare the database node
// "Facebook/<id>" with the local records. A test usually seeds a copy with Put, and Login then
// makes the manager look at that node. The copy's randomid against the stored "RandomID" decides
// between a direct upload and the LoadArchiveWindow, where LocalBtn or ServerBtn picks the side
// that wins. The record tables and the manager outlive a loop round, so loops log out and reset
// what they depend on before the next case. Answers arrive over frames, so a check has to follow a
// Frames call.
class CloudCopyTest : public SocialLoginTest {
protected:
    void SetUp() override {
        SocialLoginTest::SetUp();
        OpenLobby(30);
        ASSERT_TRUE(Db().GetDBReference().IsValid());
        FacebookManager::Init();
    }

    FacebookManager& Fb() { return *FacebookManager::Instance(); }
    // The request has to exist before it can be answered, so OnFacebookLogin comes before
    // AnswerLogin. The five frames then give the cloud check time to read the node and to upload
    // or open the window.
    void Login(const std::string& id) {
        Fb().OnFacebookLogin();
        sdk->AnswerLogin(id);
        Frames(5);
    }
    // Reads the database node itself and not the manager's fbUser, so it shows what was really
    // stored. A null node becomes nullopt, which keeps "no copy" apart from a copy full of zeros.
    std::optional<FaceBookUser> Cloud(const std::string& id) {
        const auto v = Read("Facebook/" + id);
        if (v.is_null()) return std::nullopt;
        return FaceBookUser::FromJson(v.dump());
    }
    // A copy written by another device.
    FaceBookUser OtherDevice(const std::string& id, std::int32_t level, std::int32_t gold, std::int32_t randomid) {
        // The story is packed from this device's "Plot" table at the moment of the call, so
        // whatever a test puts in that table beforehand becomes part of the copy. The ticket
        // member is set separately and may disagree with the story.
        FaceBookUser u;
        u.id = id;
        u.name = "You";
        u.randomid = randomid;
        u.level = level;
        u.gold = gold;
        u.ticket = 9;
        u.prop2 = 4;
        u.strPlotRecord = ApplicationManager::CompressString(RecordManager::GetRecordJsonData("Plot"));
        return u;
    }
    // The value goes through text because the user's JSON and the database's JSON are converted by
    // parsing, not by assignment.
    void Put(const FaceBookUser& u) { Write("Facebook/" + u.id, platform::DbJson::parse(u.ToJson().dump())); }
    bool ArchiveOpen() { return UIManager::GetUI("LoadArchiveWindow") != nullptr; }
    // The default is 0, so a missing record and a stored 0 look the same here: this device has
    // never synced.
    std::int32_t StoredRandomId() { return RecordManager::GetIntRecord("Facebook", "RandomID", 0); }

};

TEST_F(CloudCopyTest, LoginAsksWithTheReadPermissionsAndStoresTheSocialId) {
    Login("4711");
    // Comparing the whole call list also proves that the login made no other SDK call.
    EXPECT_EQ(sdk->calls, std::vector<std::string>{"LogIn public_profile,user_friends,email"});
    EXPECT_EQ(RecordManager::GetStringRecord("Team", "facebookID", ""), "4711");
    // Not initialised: the button does nothing.
    sdk->initialized = false;
    Fb().OnFacebookLogin();
    // Answered requests leave this list, so 0 means that the second press added none, although the
    // first login did ask.
    EXPECT_EQ(sdk->logins.size(), 0u);
}

TEST_F(CloudCopyTest, TheCloudCheckAsksOnlyWhenTheCopyIsAnotherDevices) {
    struct Case {
        const char* name;
        std::int32_t storedRandomId;    // this device's "RandomID"
        std::optional<std::int32_t> copyRandomId;  // none: no copy there
        bool asks;
    };
    // The window opens when a copy exists and its id differs from the stored one, or when the
    // stored one is 0. So 99 against 1234 asks, while 1234 against 1234 uploads at once.
    const Case cases[] = {
        {"first login, no copy", 0, std::nullopt, false},
        {"the same device again", 1234, 1234, false},
        {"a second device", 0, 1234, true},
        {"a device that synced another copy", 99, 1234, true},
        // A stored 0 is "never synced", not a match for a copy's 0.
        {"stored 0 against a copy's 0", 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Logging out comes first: with a session still open, the gold change below would be
        // uploaded over the copy being seeded.
        Fb().LogoutFacebook();
        RecordManager::SaveRecord("Facebook", "RandomID", c.storedRandomId);
        // Writing null removes the node left by the previous case, which the cases without a copy
        // need.
        Write("Facebook/77", nullptr);
        if (c.copyRandomId) Put(OtherDevice("77", 40, 800, *c.copyRandomId));
        U().SetUserGold(123);
        Login("77");
        EXPECT_EQ(ArchiveOpen(), c.asks);
        if (ArchiveOpen()) {
            EXPECT_FALSE(Fb().fbUser);  // nothing uploads until the player chose
            EXPECT_EQ(Cloud("77")->gold, 800);
            // The window is closed without a choice, so no upload follows and the checks below do
            // not apply to this case.
            UIManager::CloseUIWindow(UIManager::GetUI("LoadArchiveWindow"), false);
            Frames(20);
            continue;
        }
        auto copy = Cloud("77");
        ASSERT_TRUE(copy);
        // For the same device again, the seeded 800 has been replaced by the local 123 without a
        // question.
        EXPECT_EQ(copy->gold, 123);
        // The first login starts from a stored 0, so the upload must have made a new id. A 0 left
        // in the copy would count as never synced.
        EXPECT_NE(copy->randomid, 0);
        EXPECT_EQ(copy->randomid, StoredRandomId());
        EXPECT_EQ(copy->level, U().GetUserLevel());
    }
}

TEST_F(CloudCopyTest, KeepingTheLocalProgressOverwritesTheCloudCopy) {
    Put(OtherDevice("77", 40, 800, 555));
    U().SetUserGold(321);
    Login("77");
    ASSERT_TRUE(ArchiveOpen());
    Frames(30);
    engine::Automation::Click("LocalBtn");
    Frames(30);
    EXPECT_FALSE(ArchiveOpen());
    auto copy = Cloud("77");
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->gold, 321);
    EXPECT_EQ(copy->level, 30);
    // The copy and the device now share an id, so by the matching rule the next login here uploads
    // without asking.
    EXPECT_EQ(copy->randomid, StoredRandomId());
    // From now on every change goes up whole.
    U().AddUserGold(9);
    Frames(2);
    // The kept 321 plus 9 gives 330.
    EXPECT_EQ(Cloud("77")->gold, 330);
}

TEST_F(CloudCopyTest, KeepingTheCloudCopyRestoresItAndRestarts) {
    struct Case {
        const char* name;
        // The restored level is the higher of the two: 30 against 60 gives 60, and 95 against 80
        // stays 95. Gold comes from the copy in both cases.
        std::int32_t deviceLevel, copyLevel, expectLevel;
    };
    const Case cases[] = {
        {"the copy is ahead", 30, 60, 60},
        {"a copy of 80 levels on a device at 95", 95, 80, 95},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fb().LogoutFacebook();
        // The first case leaves a stored id behind; this puts the second case back to a device
        // that never synced.
        RecordManager::SaveRecord("Facebook", "RandomID", 0);
        SetLevelsPassed(c.deviceLevel);
        // The copy's story holds 37 tickets; its ticket member says 9.
        U().SetUserTicket(37);
        FaceBookUser other = OtherDevice("88", c.copyLevel, 4000, 31337);
        // Lowered after the copy was packed. The device now holds 2, the copy's ticket member 9
        // and its story 37, so the final count tells which source was applied last.
        U().SetUserTicket(2);
        U().SetUserGold(10);
        Put(other);
        Login("88");
        ASSERT_TRUE(ArchiveOpen());
        Frames(30);
        // Cleared just before the click, so a "MainScene" found later can only come from the
        // restart.
        loaded.clear();
        const std::size_t before = Fb().Uploads();
        engine::Automation::Click("ServerBtn");
        Frames(90);
        EXPECT_EQ(U().GetUserLevel(), c.expectLevel);
        EXPECT_EQ(U().GetUserGold(), 4000);
        EXPECT_EQ(U().GetUserPropByID(2), 4);
        // The story table came after the tickets were set.
        EXPECT_EQ(U().GetUserTicket(), 37);
        // One upload, whole, of the device as restored.
        EXPECT_EQ(Fb().Uploads() - before, 1u);
        auto copy = Cloud("88");
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->level, c.expectLevel);
        EXPECT_EQ(copy->ticket, 37);
        EXPECT_EQ(copy->randomid, StoredRandomId());
        // The restore gives the copy a new id instead of taking over 31337. A device still storing
        // 31337 no longer matches and will be asked at its next login.
        EXPECT_NE(copy->randomid, 31337);
        EXPECT_NE(std::find(loaded.begin(), loaded.end(), "MainScene"), loaded.end());
        // The restart went to MainScene, so the level scene is loaded again to give the next case
        // the same starting point.
        rt().LoadSceneNow(ApplicationManager::LevelScene);
        Frames(30);
    }
}

TEST_F(CloudCopyTest, ACopyThatFailsItsChecksIsRefusedAndNothingChanges) {
    // 9 shifted left by 20 bits is 9,437,184 characters. A run of one letter packs very small, so
    // the packed text gives no hint of the size it unpacks to.
    std::string big(9u << 20, 'a');
    struct Case {
        const char* name;
        // Changes one member of an otherwise acceptable copy, so a refusal points to the check for
        // that member.
        std::function<void(FaceBookUser&)> spoil;
    };
    const Case cases[] = {
        {"story text not packed", [](FaceBookUser& u) { u.strPlotRecord = "not base64 at all"; }},
        {"story text past its cap", [&](FaceBookUser& u) { u.strPlotRecord = ApplicationManager::CompressString(big); }},
        {"story text not a record table", [](FaceBookUser& u) { u.strPlotRecord = ApplicationManager::CompressString("[1,2]"); }},
        {"a story member not a stored value",
         [](FaceBookUser& u) { u.strPlotRecord = ApplicationManager::CompressString(R"({"Ticket":"7"})"); }},
        // What the record store would not read back: refused before anything is replaced.
        {"a story member of an unknown kind",
         [](FaceBookUser& u) { u.strPlotRecord = ApplicationManager::CompressString(R"({"Flag":"{\"m_type\":99,\"m_content\":\"1\"}"})"); }},
        {"a yes/no story member reading maybe",
         [](FaceBookUser& u) { u.strPlotRecord = ApplicationManager::CompressString(R"({"Flag":"{\"m_type\":1,\"m_content\":\"maybe\"}"})"); }},
        {"a number story member past any number",
         [](FaceBookUser& u) { u.strPlotRecord = ApplicationManager::CompressString(R"({"Step":"{\"m_type\":2,\"m_content\":\"1e300\"}"})"); }},
        {"a list of numbers with a word in it",
         [](FaceBookUser& u) { u.strPlotRecord = ApplicationManager::CompressString(R"({"Done":"{\"m_type\":9,\"m_content\":\"1|two|3\"}"})"); }},
        {"levels past the last", [](FaceBookUser& u) { u.level = 100000; }},
        {"negative gold", [](FaceBookUser& u) { u.gold = -5; }},
        {"tickets out of range", [](FaceBookUser& u) { u.ticket = 5000; }},
        {"boosters out of range", [](FaceBookUser& u) { u.prop9 = 1000; }},
        {"hard levels out of range", [](FaceBookUser& u) { u.difficultLevel = 21; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fb().LogoutFacebook();
        RecordManager::SaveRecord("Facebook", "RandomID", 0);
        U().SetUserGold(10);
        // Taken after the local values are set and before the login, so the later comparison
        // covers everything the login and the refused restore could have touched.
        const std::string plot = RecordManager::GetRecordJsonData("Plot");
        FaceBookUser copy = OtherDevice("99", 50, 4000, 4242);
        c.spoil(copy);
        Put(copy);
        Login("99");
        // The window still opens for a spoiled copy: the login looks at the ids, 4242 against 0,
        // and the contents are checked once ServerBtn is pressed.
        ASSERT_TRUE(ArchiveOpen());
        Frames(30);
        loaded.clear();
        engine::Automation::Click("ServerBtn");
        Frames(60);
        EXPECT_EQ(U().GetUserGold(), 10);
        EXPECT_EQ(U().GetUserLevel(), 30);
        EXPECT_EQ(RecordManager::GetRecordJsonData("Plot"), plot);
        // The id stays 0, so a refused copy does not count as synced and the next login asks
        // again.
        EXPECT_EQ(StoredRandomId(), 0);
        EXPECT_EQ(Cloud("99")->randomid, 4242);  // the copy stays as it was
        EXPECT_TRUE(loaded.empty());
    }
}

TEST_F(CloudCopyTest, ASecondAccountOnTheSameDeviceGetsItsOwnCopy) {
    U().SetUserGold(50);
    Login("1");
    ASSERT_TRUE(Cloud("1"));
    Fb().LogoutFacebook();
    U().SetUserGold(60);
    Frames(2);
    EXPECT_EQ(Cloud("1")->gold, 50);  // logged out: nothing goes up
    Login("2");
    // The first account left a nonzero id on the device, but without a copy under "2" there is
    // nothing to compare it with, so no question is asked.
    EXPECT_FALSE(ArchiveOpen());
    ASSERT_TRUE(Cloud("2"));
    EXPECT_EQ(Cloud("2")->gold, 60);
    EXPECT_EQ(Cloud("2")->randomid, StoredRandomId());
}

TEST_F(CloudCopyTest, TheServerKeepsNoCopyForATokenThatIsNotTheAccounts) {
    Put(OtherDevice("77", 40, 800, 555));
    // The seeded id 555 against a stored 0 would normally open the window, so a closed window
    // shows that the read was refused. The last two tokens separate the two things a token is
    // bound to: the first has the right key but account 78, the second the right account but
    // another key.
    const struct {
        const char* name;
        std::string token;
    } cases[] = {
        {"no token", ""},
        {"a forged one", std::string(40, '0')},
        {"another account's", platform::SocialToken(DBManager::CloudTokenKey(), "78")},
        {"one of another key", platform::SocialToken("kNotTheKeyOfThisStore", "77")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fb().LogoutFacebook();
        sdk->token = c.token;
        U().SetUserGold(321);
        Login("77");
        // Not read, so not offered, and nothing goes up.
        EXPECT_FALSE(ArchiveOpen());
        EXPECT_FALSE(Fb().fbUser);
        EXPECT_EQ(Cloud("77")->gold, 800);
    }
    // A login whose token stops being taken: its uploads change nothing.
    Fb().LogoutFacebook();
    // Dropping the override lets the double supply a token that is accepted again, as the login
    // below shows.
    sdk->token.reset();
    Write("Facebook/77", nullptr);
    Login("77");
    ASSERT_TRUE(Fb().fbUser);
    EXPECT_EQ(Cloud("77")->gold, 321);
    // The token is swapped while the session stays open, so the unchanged 321 shows that uploads
    // are checked too, not just the login.
    sdk->token = std::string(40, '0');
    U().SetUserGold(999);
    Frames(2);
    EXPECT_EQ(Cloud("77")->gold, 321);
}

// The login and the token keys live in the settings store beside the record
// tables; the start's pass over the tables must know them as plain texts.
TEST_F(CloudCopyTest, TheDatabaseSettingsAreNotTakenForRecordTables) {
    DBManager::CloudTokenKey();  // makes the install's own key
    ASSERT_TRUE(engine::Settings::HasKey(DBManager::OwnTokenKeySetting));
    for (const char* name : {DBManager::LoginUserSetting, DBManager::LoginPasswordSetting, DBManager::LoginUidSetting,
                             DBManager::TokenKeySetting, DBManager::OwnTokenKeySetting})
        EXPECT_TRUE(RecordManager::IsPlainSetting(name)) << name;
}

TEST_F(CloudCopyTest, TheHooksUploadTheirValues) {
    Login("5");
    struct Case {
        const char* name;
        // The change is made through the game's own setters on the device, and seen then looks at
        // the copy read back from the database.
        std::function<void()> change;
        std::function<bool(const FaceBookUser&)> seen;
    };
    const Case cases[] = {
        {"level", [this] { U().SetUserLevel(44); }, [](const FaceBookUser& u) { return u.level == 44; }},
        {"gold", [this] { U().SetUserGold(777); }, [](const FaceBookUser& u) { return u.gold == 777; }},
        {"booster", [this] { U().AddUserPropByID(9, 3); }, [](const FaceBookUser& u) { return u.prop9 == 3; }},
        {"hard level", [] { UserDataDifficult::Instance().AddUserLevel(); },
         [](const FaceBookUser& u) { return u.difficultLevel == 1; }},
        {"story", [] {
             RecordManager::SaveRecord("Plot", "SomeItem", 3);
             PlayerStateServices::CloudCopy().UpUserPlotInfo();
         },
         [](const FaceBookUser& u) {
             // The unpacked text is compared with the whole current table, so the record has to be
             // saved before UpUserPlotInfo is called.
             return ApplicationManager::DecompressString(u.strPlotRecord) == RecordManager::GetRecordJsonData("Plot");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        Frames(2);
        auto copy = Cloud("5");
        ASSERT_TRUE(copy);
        EXPECT_TRUE(c.seen(*copy));
    }
}

TEST_F(CloudCopyTest, TheFirstScenesCloudWaitChecksOnceTheDatabaseIsReady) {
    // The SDK already has a user when the game starts, so no login is pressed or answered. The
    // copy's id 1 against a stored 0 makes the check ask.
    sdk->userId = "321";
    Put(OtherDevice("321", 40, 800, 1));
    Fb().WaitLoadCloudConfig();
    Frames(5);
    EXPECT_EQ(RecordManager::GetStringRecord("Team", "facebookID", ""), "321");
    EXPECT_TRUE(ArchiveOpen());
}

}  // namespace
