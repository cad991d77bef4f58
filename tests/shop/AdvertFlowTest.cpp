// Rewarded videos and interstitials as the level and the lobby ask for them:
// the place the Android side is asked for, scripted advert message sequences
// (each video pays its own asker once, whatever arrives twice or late), the
// interstitial rule, and the game silenced and stopped while an advert shows.
#include "PurchaseFixture.h"
#include "ShopFixture.h"

#include "engine/Time.h"
#include "framework/AudioPlayManager.h"
#include "framework/Common.h"
#include "shop/AdjustSdk.h"
#include "framework/RecordManager.h"
#include "level/LevelServices.h"
#include "level/PlayWindow.h"
#include "shop/AdsSdkMgr.h"

namespace shoptest {
namespace {

// Plays the Android side's part in rewarded videos and interstitials and checks what the game does
// in return. A test asks for an advert through LevelServices::Shop() or a window button, then
// queues ADAgent messages whose JSON comes from Ad, and a frame step delivers them. The page in
// that JSON decides which request a message belongs to. Requests, answers, events, lives, time
// scale and volumes are then compared. A restarted game needs its user data set up again, and
// hasVideo too where a video should start.
std::string Ad(const std::string& type, const std::string& page) {
    return R"({"type":")" + type + R"(","name":"admob","page":")" + page + R"(","adId":"ad7"})";
}

class AdvertFlowTest : public ShopTest {
protected:
    void SetUp() override {
        ShopTest::SetUp();
        U().InitUserData();
        // Without this answer a request is refused and returns false, as the test with no video
        // ready shows.
        side->answers["hasVideo"] = true;
        // Cleared last, so calls made while the game was set up do not count as requests of the
        // test.
        side->calls.clear();
    }

    // One advert message from the Android side, delivered at the next frame.
    // Steps: "show", "reward", "close", "fail"; `page` is the place it names.
    void Message(const std::string& step, const std::string& page, const std::string& type = "video") {
        // An unknown step makes at() throw, so a misspelt step fails the test instead of queueing
        // nothing.
        static const std::map<std::string, std::string> methods{
            {"show", "onAdShow"}, {"reward", "onRewarded"}, {"close", "onAdClosed"}, {"fail", "onAdError"}};
        side->Queue("ADAgent", methods.at(step), Ad(type, page));
        rt().Step(1);
    }

    // A video for the level's `place`, its answers recorded in `answers`.
    bool Play(const std::string& place, std::vector<bool>& answers) {
        // The callback keeps a reference to the caller's vector, so that vector must outlive the
        // request or the request must be answered first.
        return LevelServices::Shop().PlayRewardVideo(place, [&answers](bool w) { answers.push_back(w); });
    }

    std::vector<std::string> AskedFor() const { return side->CallsOf("ShowRewardedVideo"); }
};

TEST_F(AdvertFlowTest, EachPlaceAsksTheAndroidSideForItsOwnPartnerPlace) {
    struct Case {
        const char* place;
        const char* partner;
    };
    // The left name is the one the game uses, the right one is what the Android side must receive.
    // Names with numbers go to a shared place, as adswindows2_3 does to vaddailylist, while
    // gameads and vadonelive pass through unchanged.
    const Case cases[] = {
        {"buymoves", "vadbuymoves"},     {"signday", "vadsignin"},      {"rePlaygamebooster", "vadretey"},
        {"winfreestars", "vadfullstar"}, {"adswindows2_3", "vaddailylist"}, {"chest2", "vadlvbox"},
        // These two once asked for whatever place the previous request left.
        {"gameads", "gameads"},          {"winproppropcoins1", "vadwinpool"}, {"vadonelive", "vadonelive"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.place);
        side->calls.clear();
        std::vector<bool> answers;
        EXPECT_TRUE(Play(c.place, answers));
        EXPECT_EQ(AskedFor(), std::vector<std::string>{std::string("activity.ShowRewardedVideo(") + c.partner + ")"});
        // The flag is already up when the request is made, before any message says that the advert
        // shows.
        EXPECT_TRUE(AdsSdkMgr::Instance()->rewardAdOn);
        // Nothing is answered before the advert says so.
        EXPECT_TRUE(answers.empty());
        // Running the advert to its close settles the request while its answers vector is still in
        // scope, and leaves nothing pending for the next place.
        Message("show", c.partner);
        Message("close", c.partner);
    }
}

TEST_F(AdvertFlowTest, ARequestSendsTheClickEventsOfItsPlaceAndTheEarlyInstallTier) {
    using K = data::AdjustEventKey;
    auto token = [](K k) { return AdjustSdk::Instance().dicEvent[static_cast<std::size_t>(k)]; };
    struct Case {
        const char* name;
        const char* place;
        std::optional<K> click;
        std::int64_t installedAgo;  // seconds; 0: no first install stored
        std::int32_t shown;         // rewarded videos shown so far
        std::optional<K> tier;
    };
    // Four days are 345600 seconds, so 345599 is the last second that still sends a tier event and
    // 345600 the first that does not. Within that time nine shown videos give the _7 event, twenty
    // the _20 event and none shown gives no tier. The sign-in case has nine shown but no install
    // time, so it gets no tier either.
    const Case cases[] = {
        {"sign-in, no install time", "signday", K::EM2_signin_video_ad_click, 0, 9, std::nullopt},
        {"free rewards of rank 3", "adswindows3_2", K::EM2_rank3_video_ad_click, 0, 0, std::nullopt},
        {"the win pool has no click event", "vadwinpool", std::nullopt, 0, 0, std::nullopt},
        {"nine shown, three days in", "buymoves", K::EM2_step_video_ad_click, 3 * 86400, 9, K::EM1_reward_video_ad_click_7},
        {"twenty shown, last second", "buymoves", K::EM2_step_video_ad_click, 345599, 20, K::EM1_reward_video_ad_click_20},
        {"four days in", "buymoves", K::EM2_step_video_ad_click, 345600, 9, std::nullopt},
        {"none shown yet", "buymoves", K::EM2_step_video_ad_click, 60, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RestartGame();
        U().InitUserData();
        // The cases with 0 come first because the data folder is kept: a time stored by an earlier
        // case would still be there.
        if (c.installedAgo > 0)
            RecordManager::SaveRecord(AdjustSdk::strRecordName, "FirstInstall",
                                      std::to_string(Common::GetNowTime() - c.installedAgo));
        RecordManager::SaveRecord(AdjustSdk::strRecordName, "RewardVideoShow", c.shown);
        side->calls.clear();
        // The click events are expected although the request is refused, so they count the
        // player's wish to watch and not a video shown.
        EXPECT_FALSE(LevelServices::Shop().ShowRewardVideo(c.place));  // no video is ready
        // The first advert click of the installation is told once; the
        // data folder lasts across the restarts.
        std::vector<std::string> expected;
        // The case is recognised by its address, which works only because c is a reference into
        // the array; a copy would never match.
        if (&c == &cases[0]) expected.push_back(token(K::EM1_reward_video_ad_click_user));
        expected.push_back(token(K::EM2_all_all_ad_click));
        expected.push_back(token(K::EM2_reward_video_ad_click));
        if (c.click) expected.push_back(token(*c.click));
        if (c.tier) expected.push_back(token(*c.tier));
        // The order counts too: first click of the installation, any advert, rewarded video, the
        // place's own event, then the tier.
        EXPECT_EQ(Tracked(), expected);
    }
}

TEST_F(AdvertFlowTest, WithNoVideoReadyNothingStartsAndNothingIsEverAnswered) {
    side->answers["hasVideo"] = false;
    std::vector<bool> answers;
    EXPECT_FALSE(Play("buymoves", answers));
    EXPECT_FALSE(LevelServices::Shop().PlayRewardVideo("nosuchplace", [&](bool w) { answers.push_back(w); }));
    EXPECT_TRUE(AskedFor().empty());
    // An advert the Android side shows anyway pays nobody.
    Message("show", "vadbuymoves");
    // The refused request must leave no asker behind, or this reward, which names its very place,
    // would be paid to it.
    Message("reward", "vadbuymoves");
    Message("close", "vadbuymoves");
    EXPECT_TRUE(answers.empty());
}

TEST_F(AdvertFlowTest, AScriptedVideoAnswersItsAskerOnce) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> steps;  // step, page
        std::vector<bool> answers;
    };
    const std::string p = "vadbuymoves";
    // The first settled answer stands. In "closed early twice" the first close answers false, and
    // the reward and close after it cannot add a true. In "failed to load" the failure settles the
    // request, so a complete show, reward and close afterwards changes nothing. Messages for
    // another place neither answer nor end the request: a foreign reward does not count, and its
    // own close then gives false.
    const Case cases[] = {
        {"watched to its end", {{"show", p}, {"reward", p}, {"close", p}}, {true}},
        {"closed twice", {{"show", p}, {"reward", p}, {"close", p}, {"close", p}}, {true}},
        {"rewarded and closed again", {{"show", p}, {"reward", p}, {"close", p}, {"reward", p}, {"close", p}}, {true}},
        {"rewarded twice", {{"show", p}, {"reward", p}, {"reward", p}, {"close", p}}, {true}},
        {"shown twice", {{"show", p}, {"show", p}, {"reward", p}, {"close", p}}, {true}},
        {"closed early", {{"show", p}, {"close", p}}, {false}},
        {"closed early twice", {{"show", p}, {"close", p}, {"close", p}, {"reward", p}, {"close", p}}, {false}},
        {"failed to load", {{"fail", p}, {"show", p}, {"reward", p}, {"close", p}}, {false}},
        {"answers for another place", {{"show", "vadplay"}, {"reward", "vadplay"}, {"close", "vadplay"}}, {}},
        {"a reward naming another place", {{"show", p}, {"reward", "vadplay"}, {"close", "vadplay"}, {"close", p}},
         {false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RestartGame();
        U().InitUserData();
        side->answers["hasVideo"] = true;
        std::vector<bool> answers;
        ASSERT_TRUE(Play("buymoves", answers));
        // Every message gets a frame of its own here, unlike the play window test, which delivers
        // five in one frame.
        for (const auto& [step, page] : c.steps) Message(step, page);
        EXPECT_EQ(answers, c.answers);
    }
}

TEST_F(AdvertFlowTest, ALateRewardPaysItsOwnRequestAndNotTheNewerOne) {
    std::vector<bool> moves, replay;
    // Both requests are open at once further down, so the answers go to two vectors to show which
    // asker was paid.
    ASSERT_TRUE(Play("buymoves", moves));
    Message("show", "vadbuymoves");
    // A newer request while the first video is still on screen.
    ASSERT_TRUE(Play("rePlaygamebooster", replay));
    Message("reward", "vadbuymoves");
    Message("close", "vadbuymoves");
    EXPECT_EQ(moves, std::vector<bool>{true});
    // The reward named vadbuymoves, so the newer request is still waiting; paying the latest asker
    // would have put a true here.
    EXPECT_TRUE(replay.empty());

    Message("show", "vadretey");
    Message("reward", "vadretey");
    Message("close", "vadretey");
    // A re-delivered answer of the first video changes nothing.
    Message("reward", "vadbuymoves");
    Message("close", "vadbuymoves");
    EXPECT_EQ(moves, std::vector<bool>{true});
    EXPECT_EQ(replay, std::vector<bool>{true});
}

TEST_F(AdvertFlowTest, TheFreeLifeVideoCreditsOneLifeOnceEvenWhenItsAnswerComesAgain) {
    U().SetUserLife(2);
    // No callback is passed, so the life has to be credited by the shop's own handling of the
    // reward and not by the caller.
    ASSERT_TRUE(LevelServices::Shop().ShowRewardVideo("vadonelive"));
    Message("show", "vadonelive");
    Message("reward", "vadonelive");
    Message("close", "vadonelive");
    Message("reward", "vadonelive");
    Message("close", "vadonelive");
    // 2 + 1 = 3. A reward counted again on the repeated messages would read 4.
    EXPECT_EQ(U().GetUserLife(), 3);
    // Closed early, the next one pays nothing.
    ASSERT_TRUE(LevelServices::Shop().ShowRewardVideo("vadonelive"));
    Message("show", "vadonelive");
    Message("close", "vadonelive");
    EXPECT_EQ(U().GetUserLife(), 3);
}

TEST_F(AdvertFlowTest, InterstitialsWaitForLevelNineAndNeverFollowTheNoAdsPack) {
    struct Case {
        const char* name;
        std::int32_t passed;  // the next level is one more
        bool noAds;
        bool shown;
    };
    // The rule looks at the level to be played next: 7 passed means level 8 and no advert, 8
    // passed means level 9 and the first one allowed. The third case differs from the second only
    // by the no-ads pack.
    const Case cases[] = {
        {"next level 8", 7, false, false},
        {"next level 9", 8, false, true},
        {"next level 9 after the no-ads pack", 8, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RestartGame();
        U().InitUserData();
        U().SetUserLevel(c.passed);
        if (c.noAds) U().SetNoADS();
        side->calls.clear();
        LevelServices::Shop().ShowInterstitial("InterstitialWin");
        EXPECT_EQ(side->CallsOf("ShowInterstitialAd").size(), c.shown ? 1u : 0u);
        // A refused interstitial must not raise the flag, since no close message would follow to
        // end it.
        EXPECT_EQ(AdsSdkMgr::Instance()->interAdOn, c.shown);
    }
}

TEST_F(AdvertFlowTest, AnAdvertStopsTimeAndSoundAndItsCloseBringsBackTheStoredVolumes) {
    RecordManager::SaveRecord("GameSettingData", AudioPlayManager::MusicVolumeKey, 0.4f);
    RecordManager::SaveRecord("GameSettingData", AudioPlayManager::SFXVolumeKey, 0.7f);
    // The live music volume differs from the stored 0.4 on purpose, so the check after the close
    // can tell a reload of the stored value from a return to the value before the advert.
    AudioPlayManager::SetMusicVolume(0.9f);
    // Far enough for the level rule to let the interstitial of the second case through.
    U().SetUserLevel(20);
    struct Case {
        const char* type;
        const char* page;
    };
    const Case cases[] = {{"video", "vadbuymoves"}, {"interstitial", "InterstitialWin"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        std::vector<bool> answers;
        if (std::string(c.type) == "video") ASSERT_TRUE(Play("buymoves", answers));
        else LevelServices::Shop().ShowInterstitial("InterstitialWin");
        Message("show", c.page, c.type);
        EXPECT_EQ(engine::Time::timeScale(), 0.0f);
        EXPECT_EQ(AudioPlayManager::MusicVolume(), 0.0f);
        EXPECT_EQ(AudioPlayManager::SFXVolume(), 0.0f);
        // The close alone restores time and sound; no reward was sent, so even a video given up
        // early does so.
        Message("close", c.page, c.type);
        EXPECT_EQ(engine::Time::timeScale(), 1.0f);
        EXPECT_FLOAT_EQ(AudioPlayManager::MusicVolume(), 0.4f);
        EXPECT_FLOAT_EQ(AudioPlayManager::SFXVolume(), 0.7f);
    }
}

// The play window's video booster, in the lobby, pressed as a player does.
class PlayWindowVideoTest : public PurchaseTest {};

TEST_F(PlayWindowVideoTest, AWatchedBoosterVideoStartsTheLevelWithTheBoosterOnce) {
    U().InitUserData();
    side->answers["hasVideo"] = true;
    // The counter is compared with its value before the press, so the test does not depend on
    // where it starts.
    const std::int32_t watched = U().GetPlayADNum();
    auto* w = UIManager::OpenUIWindow<PlayWindow>();
    ASSERT_NE(w, nullptr);
    rt().Step(30);
    // Cleared after the window is up, so only the press can account for the request checked below.
    side->calls.clear();
    Click(w->gameObject()->Path() + "/adbtn");
    EXPECT_EQ(side->CallsOf("ShowRewardedVideo"), std::vector<std::string>{"activity.ShowRewardedVideo(vadplay)"});
    // Asking for the video is not enough to earn the booster; the flag must wait for the reward.
    EXPECT_FALSE(U().playGameAD);

    // The second reward and close are repeats arriving in the same frame as the first pair. The
    // count must still rise by one only.
    for (const char* m : {"onAdShow", "onRewarded", "onAdClosed", "onRewarded", "onAdClosed"})
        side->Queue("ADAgent", m, Ad("video", "vadplay"));
    rt().Step(1);
    EXPECT_TRUE(U().playGameAD);
    EXPECT_EQ(U().GetPlayADNum(), watched + 1);
    // The change to the game scene is not checked in the frame of the reward but after a few more.
    rt().Step(5);
    EXPECT_EQ(rt().activeScene(), ApplicationManager::GameScene);
}

}  // namespace
}  // namespace shoptest
