// The support desk: the profile's buckets, the settings that make it
// available, and the calls that reach the desk.
#include "ShopFixture.h"


#include "framework/FrameworkServices.h"
#include "framework/RecordManager.h"
#include "shop/AIHelpMgr.h"

namespace shoptest {
namespace {

// Tests both edges of the buckets, where an off-by-one would show: 200 is the last of coin1 and
// 201 the first of coin2.
TEST(SupportBuckets, GoldAndLevelBucketsHaveNoGaps) {
    const std::pair<int, const char*> gold[] = {{0, "coin1"},    {200, "coin1"},  {201, "coin2"},  {500, "coin2"},
                                                {501, "coin3"},  {1000, "coin3"}, {1001, "coin4"}, {1999, "coin4"},
                                                {2000, "coin5"}, {4999, "coin5"}, {5000, "coin6"}, {99999, "coin6"}};
    for (const auto& [g, bucket] : gold) EXPECT_EQ(AIHelpMgr::GoldBucket(g), bucket) << g;
    // A level bucket spans 100 levels: 901 to 1000 give level10 and 1001 starts level11. Level 0
    // lies before the first bucket and gives an empty text.
    const std::pair<int, const char*> level[] = {{0, ""},          {1, "level1"},    {100, "level1"},
                                                 {101, "level2"},  {901, "level10"}, {1000, "level10"},
                                                 {1001, "level11"}};
    for (const auto& [l, bucket] : level) EXPECT_EQ(AIHelpMgr::LevelBucket(l), bucket) << l;
}

class SupportTest : public ShopTest {};

// The manager exists even without settings, so callers need no null check; its calls simply end
// before the desk, and not even an Init is recorded.
TEST_F(SupportTest, WithoutItsSettingsTheDeskIsUnavailableAndNothingReachesIt) {
    auto* help = AIHelpMgr::Instance();
    ASSERT_TRUE(help);
    EXPECT_FALSE(help->available());
    help->showAllFAQSections(3);
    help->updateUserInfo();
    FrameworkServices::Shop().UpdateSupportLanguage("zh_CN");
    EXPECT_TRUE(desk->calls.empty());
}

// The shipped assets with a settings file that sets the desk up.
class ConfiguredSupportTest : public ShopTest {
protected:
    // GoogleTest runs the constructor before SetUp, so the overlay is in place by the time the
    // fixture starts the game.
    ConfiguredSupportTest() {
        assetsDir_ = MakeOverlayAssets(
            {{"Resources/Data/Config/GameSettings.json",
              R"({"supportAppKey":"KEY_app_0123","supportDomain":"help.example","supportAppId":"APP_platform_1"})"}});
    }
    ~ConfiguredSupportTest() override {
        // With an error code remove_all reports a failure there instead of throwing, which a
        // destructor must not do.
        std::error_code ec;
        std::filesystem::remove_all(assetsDir_, ec);
    }
};

TEST_F(ConfiguredSupportTest, PagesProfileAndLanguageReachTheDesk) {
    auto* help = AIHelpMgr::Instance();
    ASSERT_TRUE(help->available());
    U().InitUserData();
    // 500 is the top edge of coin2, the bucket expected in the profile below.
    U().AddUserGold(500);
    help->showAllFAQSections(1);
    help->showConversation(1);
    // 51 and 50 lie on either side of a limit: the first opens operation 1 with its texts, the
    // second operation 0 with empty ones.
    help->showOperation(51);
    help->showOperation(50);
    help->updateUserInfo();
    FrameworkServices::Shop().UpdateSupportLanguage("zh_TW");
    // The whole list is compared, so order counts and an extra call would fail too.
    EXPECT_EQ(desk->calls,
              (std::vector<std::string>{"Init KEY_app_0123 help.example APP_platform_1", "FAQ conversation human",
                                        "Conversation -", "Operation 1 Support human CUSTOM WELCOME MSG FROM OPERATION",
                                        "Operation 0  - ", "UserInfo", "Language zh_TW"}));
    EXPECT_EQ(desk->profile.userName, "AIHelper");
    EXPECT_EQ(desk->profile.tags, "recharge,vip1,paid3");
    EXPECT_EQ(desk->profile.customData, R"({"vip":false,"channel":"GP","resource":"coin2","gameLevel":"level1",)"
                                        R"("version":"1.0.0","device":"Desktop","from":"ori_setting"})");
    // The player's id is the game's own install id, the same on every call
    // and across restarts; never the network address.
    const std::string id = desk->profile.userId;
    EXPECT_EQ(id.size(), 32u);
    // With an address set, an id derived from it would differ after the restart.
    U().ip = "203.0.113.9";
    RestartGame();
    // The instance is fetched anew, as the pointer taken above belongs to the run before the
    // restart.
    AIHelpMgr::Instance()->updateUserInfo();
    EXPECT_EQ(desk->profile.userId, id);
}

}  // namespace
}  // namespace shoptest
