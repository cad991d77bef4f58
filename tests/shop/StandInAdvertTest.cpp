// The desktop's stand-in adverts as a player meets them in the window: the
// doubled sign-in is paid only for a video whose countdown ran out, a video
// closed early pays nothing, and an interstitial shows 2 s and pays nothing.
#include "RewardFixture.h"
#include "ShopFixture.h"

#include <fstream>
#include <iterator>

#include "engine/Time.h"
#include "framework/StringUtils.h"
#include "framework/RecordManager.h"
#include "lobby/LobbyServices.h"
#include "platform/DesktopAndroidSide.h"
#include "shop/StandInAdvert.h"

namespace shoptest {
namespace {

constexpr const char* kAdvert = "UIManager/DefaultUI/Canvas/PopUp/StandInAdvertWindow/Screen/";
constexpr const char* kSignin = "UIManager/DefaultUI/Canvas/Normal/SigninWindow/Panel/";
constexpr int kFrames = 60;  // a second

class StandInAdvertTest : public RewardTest {
protected:
    // The desktop's side, wrapped as the executable does when it has a window.
    void InstallSide() override {
        side = nullptr;
        std::shared_ptr<platform::AndroidSide> desktop =
            std::make_shared<platform::DesktopAndroidSide>(platform::DesktopSideOptions{});
        platform::AndroidBridge::SetSide(window ? std::make_shared<shop::StandInAdvertSide>(desktop) : desktop);
    }
    bool window = true;
    static StandInAdvertWindow* Advert() {
        auto* w = dynamic_cast<StandInAdvertWindow*>(UIManager::GetUI("StandInAdvertWindow"));
        return w && w->gameObject()->activeInHierarchy() ? w : nullptr;
    }
    static std::string Countdown() {
        auto* go = engine::GameObject::Find(std::string(kAdvert) + "countdown");
        return go ? go->GetComponent<engine::Text>()->text() : "<none>";
    }
    std::int32_t Cycle() { return RecordManager::GetIntRecord(UserData::c_table, "SigninNum", 1); }
};

TEST_F(StandInAdvertTest, TheSigninVideoPaysTheDoubledDayOnlyOnceItsCountdownRanOut) {
    const std::int32_t gold = U().GetUserGold();  // day 1: 50 gold
    LobbyServices::Windows().Open("SigninWindow");
    rt().Step(30);

    // Closed a moment before its end: nothing.
    Click(std::string(kSignin) + "ADBtn", 2);
    ASSERT_NE(Advert(), nullptr);
    EXPECT_EQ(engine::Time::timeScale(), 0.0f);
    EXPECT_EQ(Countdown(), "Reward in 5 s (closing now earns nothing)");
    rt().Step(5 * kFrames - 10);
    EXPECT_FALSE(Advert()->Earned());
    Click(std::string(kAdvert) + "CloseBtn", 3);
    EXPECT_EQ(Advert(), nullptr);
    EXPECT_EQ(engine::Time::timeScale(), 1.0f);
    EXPECT_EQ(U().GetUserGold(), gold);
    EXPECT_FALSE(U().GetTodaySinin());
    EXPECT_EQ(TopOf(UIType::Normal), "SigninWindow");

    // Watched to its end: the doubled day, once, when it is closed.
    Click(std::string(kSignin) + "ADBtn", 2);
    ASSERT_NE(Advert(), nullptr);
    rt().Step(5 * kFrames + 2);
    EXPECT_TRUE(Advert()->Earned());
    EXPECT_EQ(Countdown(), "Reward earned: close the advert");
    EXPECT_EQ(U().GetUserGold(), gold);
    Click(std::string(kAdvert) + "CloseBtn", 3);
    EXPECT_EQ(U().GetUserGold(), gold + 100);
    EXPECT_EQ(Cycle(), 2);
    rt().Step(60);
    EXPECT_EQ(U().GetUserGold(), gold + 100);
    EXPECT_NE(TopOf(UIType::Normal), "SigninWindow");
}

TEST_F(StandInAdvertTest, AnInterstitialShowsTwoSecondsAndPaysNothing) {
    U().SetUserLevel(8);  // the next level is 9
    const std::int32_t gold = U().GetUserGold();
    LevelServices::Shop().ShowInterstitial("InterstitialWin");
    rt().Step(2);
    ASSERT_NE(Advert(), nullptr);
    EXPECT_EQ(engine::Time::timeScale(), 0.0f);
    rt().Step(2 * kFrames - 10);
    EXPECT_NE(Advert(), nullptr);
    rt().Step(15);
    EXPECT_EQ(Advert(), nullptr);
    EXPECT_EQ(engine::Time::timeScale(), 1.0f);
    EXPECT_EQ(U().GetUserGold(), gold);
}

TEST_F(StandInAdvertTest, OneAdvertAtATimeAndTheCountdownIsASetting) {
    std::vector<bool> answers;
    ASSERT_TRUE(LevelServices::Shop().PlayRewardVideo("buymoves", [&](bool w) { answers.push_back(w); }));
    rt().Step(2);
    // A second ask while the first shows is told no advert played.
    ASSERT_TRUE(LevelServices::Shop().PlayRewardVideo("buymoves", [&](bool w) { answers.push_back(w); }));
    rt().Step(2);
    EXPECT_EQ(answers, std::vector<bool>{false});
    Click(std::string(kAdvert) + "CloseBtn", 3);
    EXPECT_EQ(answers, (std::vector<bool>{false, false}));

    struct Case {
        const char* setting;
        float seconds;
    };
    for (const Case& c : {Case{"2", 2.0f}, Case{"abc", 5.0f}, Case{"0", 5.0f}}) {
        SCOPED_TRACE(c.setting);
        std::ifstream in(std::string(SWAPSTEAD_TEST_ASSETS) + "/Resources/Data/Config/GameSettings.json");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        text = StringUtils::Replace(text, R"("standInAdvertSeconds": "5")",
                                    std::string(R"("standInAdvertSeconds": ")") + c.setting + "\"");
        assetsDir_ = MakeOverlayAssets({{"Resources/Data/Config/GameSettings.json", text}});
        Restart();
        Boot();
        EXPECT_EQ(StandInAdvertWindow::VideoSeconds(), c.seconds);
    }
}

TEST_F(StandInAdvertTest, HeadlessTheDesktopHasNoAdvertReady) {
    window = false;
    Restart();
    Boot();
    EXPECT_FALSE(LevelServices::Shop().ShowRewardVideo("signday"));
    rt().Step(2);
    EXPECT_EQ(Advert(), nullptr);
}

}  // namespace
}  // namespace shoptest
