// The desktop stand-in of the social network: its accounts, friends and
// login, answers that come a frame later, and a share that never pays.
#include <fstream>

#include "EngineFixture.h"
#include "engine/Settings.h"
#include "platform/SocialSdk.h"

namespace {

using platform::DesktopSocialSdk;
using platform::SocialGraphResult;

// Runs the desktop social SDK on a fresh data folder, with or without an accounts file, and reads
// back logins, friends, pictures and shares. Make installs the SDK for the platform layer, Start
// initialises it, and LogIn and Graph each send one request and step one frame for its answer.
// Start has to come before a login can succeed. State kept in the data folder carries the account
// over to a later SDK object.
class SocialSdkTest : public testsupport::EngineTest {
protected:
    std::shared_ptr<DesktopSocialSdk> Make(const std::string& fileText = "") {
        platform::DesktopSocialOptions o;
        o.accountsFile = dataDir_ / "social-accounts.json";
        // Without text no file is written, which is itself a case: the SDK then makes up a local
        // account.
        if (!fileText.empty()) std::ofstream(o.accountsFile) << fileText;
        auto sdk = std::make_shared<DesktopSocialSdk>(o);
        platform::Social::SetSdk(sdk);
        return sdk;
    }
    void Start(DesktopSocialSdk& sdk) {
        bool inited = false;
        sdk.Init([&] { inited = true; }, {});
        EXPECT_FALSE(inited);  // never inside the call
        rt().Step(1);
        EXPECT_TRUE(inited);
    }
    std::string LogIn(DesktopSocialSdk& sdk) {
        // Neither success ("") nor an SDK error, so a callback that did not come within the frame
        // shows up as "none".
        std::string error = "none";
        sdk.LogInWithReadPermissions({"public_profile"}, [&](const platform::SocialLoginResult& r) { error = r.error; });
        rt().Step(1);
        return error;
    }
    SocialGraphResult Graph(DesktopSocialSdk& sdk, const std::string& q) {
        SocialGraphResult got;
        // Set beforehand, so that a missing answer does not pass for an empty, successful one.
        got.error = "unanswered";
        sdk.GraphGet(q, [&](const SocialGraphResult& r) { got = r; });
        rt().Step(1);
        return got;
    }
};

TEST_F(SocialSdkTest, WithoutAFileThereIsOneLocalAccountForTheInstallAndNoFriends) {
    auto sdk = Make();
    EXPECT_FALSE(sdk->IsInitialized());
    EXPECT_EQ(LogIn(*sdk), "the SDK is not initialised");
    Start(*sdk);
    EXPECT_FALSE(sdk->IsLoggedIn());
    EXPECT_EQ(LogIn(*sdk), "");
    ASSERT_TRUE(sdk->IsLoggedIn());
    const std::string id = sdk->AccessTokenUserId();
    // Finding the prefix at position 0 means that the id starts with "local".
    EXPECT_EQ(id.rfind("local", 0), 0u);
    EXPECT_EQ(Graph(*sdk, "/me/friends").result, nlohmann::json({{"data", nlohmann::json::array()}}));
    EXPECT_EQ(Graph(*sdk, "/" + id + "?fields=id,name").result["name"], "You");
    EXPECT_NE(Graph(*sdk, "/" + id + "/picture?redirect=false").error, "");

    // The login and the account outlast a restart; a logout ends the login.
    Restart();
    sdk = Make();
    Start(*sdk);
    // Nobody logged in on this new object: the id comes from what the earlier one stored.
    EXPECT_EQ(sdk->AccessTokenUserId(), id);
    // Kept beside the record store, never in it: every entry there is a
    // record table.
    EXPECT_FALSE(engine::Settings::HasKey("login"));
    sdk->LogOut();
    EXPECT_FALSE(sdk->IsLoggedIn());
    EXPECT_EQ(LogIn(*sdk), "");
    // Logging out forgets the login but not the account, so the next login gets the same id.
    EXPECT_EQ(sdk->AccessTokenUserId(), id);
}

TEST_F(SocialSdkTest, TheAccountsFileGivesTheLoginAndItsFriends) {
    auto sdk = Make(R"({"login": "1001", "accounts": [
        {"id": "1001", "name": "Ann", "friends": ["1002", "1003"]},
        {"id": "1002", "name": "Bo", "picture": "https://pictures.example/bo.png"}]})");
    Start(*sdk);
    EXPECT_EQ(LogIn(*sdk), "");
    EXPECT_EQ(sdk->AccessTokenUserId(), "1001");
    const auto friends = Graph(*sdk, "/me/friends");
    EXPECT_EQ(friends.error, "");
    // Account 1003 is named as a friend but has no entry of its own; it is listed all the same,
    // under the name "Friends".
    EXPECT_EQ(friends.result.dump(),
              R"({"data":[{"id":"1002","name":"Bo"},{"id":"1003","name":"Friends"}]})");
    EXPECT_EQ(Graph(*sdk, "/1002?fields=id,name").result["name"], "Bo");
    EXPECT_EQ(Graph(*sdk, "/1002/picture?redirect=false").result["data"]["url"], "https://pictures.example/bo.png");
    EXPECT_NE(Graph(*sdk, "/9999?fields=id,name").error, "");
    EXPECT_NE(Graph(*sdk, "/me/feed").error, "");
}

TEST_F(SocialSdkTest, ABrokenAccountsFileFallsBackToTheLocalAccount) {
    // Three ways to be unusable: no JSON at all, a login that is not among the accounts, and an id
    // with a path in it.
    const char* files[] = {
        "not json",
        R"({"login": "7", "accounts": [{"id": "1"}]})",
        R"({"accounts": [{"id": "a/../b"}]})",
    };
    for (const char* text : files) {
        SCOPED_TRACE(text);
        // State left by the round before must not decide which account this round sees.
        std::filesystem::remove(dataDir_ / DesktopSocialSdk::kStateFileName);
        auto sdk = Make(text);
        ASSERT_EQ(sdk->Accounts().size(), 1u);
        EXPECT_EQ(sdk->Accounts()[0].name, "You");
        EXPECT_TRUE(sdk->Accounts()[0].friends.empty());
    }
}

TEST_F(SocialSdkTest, ADesktopShareAnswersAnErrorSoNothingPays) {
    auto sdk = Make();
    Start(*sdk);
    LogIn(*sdk);
    // Unset until the callback comes, which keeps "not answered" apart from "does not pay".
    std::optional<bool> paid;
    std::string error;
    platform::Social::Share({"https://swapstead.example/x", "t", "d", "p"},
                            [&](bool pays, const platform::SocialShareResult& r) {
                                paid = pays;
                                error = r.error;
                            });
    rt().Step(1);
    ASSERT_TRUE(paid);
    EXPECT_FALSE(*paid);
    EXPECT_EQ(error, DesktopSocialSdk::kShareError);
}

// The post id decides nothing: a share without one pays, and a cancelled or failed share with one
// does not.
TEST(SharePays, NeitherCancelledNorFailedPaysWithOrWithoutAPostId) {
    struct Case {
        bool cancelled;
        const char* error;
        const char* postId;
        bool pays;
    } cases[] = {
        {false, "", "", true}, {false, "", "123_456", true}, {true, "", "", false}, {false, "network down", "", false},
        {true, "x", "1", false},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::SharePays({c.cancelled, c.error, c.postId}), c.pays) << c.error;
}

}  // namespace
