// The lobby's free rewards as the advert side pays them: the day's set field
// by field, at most three paid videos a day, the tip after a closed video,
// and the rewards whose asker has gone.
#include "RewardFixture.h"

#include "framework/RecordManager.h"
#include "lobby/LevelScene.h"
#include "lobby/LobbyServices.h"

namespace shoptest {
namespace {

class FreeRewardTest : public RewardTest {
protected:
    // One free-reward video of today, its place by the videos paid so far.
    void Video(bool toTheEnd) {
        static const char* places[] = {"adswindows1_1", "adswindows1_2", "adswindows1_3"};
        const std::int32_t n = U().GetPlayVideoCountByADSWindow();
        ASSERT_TRUE(LevelServices::Shop().ShowRewardVideo(places[std::min(n, 2)]));
        Watch("vaddailylist", toTheEnd);
    }
    std::int32_t Count() { return U().GetPlayVideoCountByADSWindow(); }
    // Frames until the tip is due, at most `max`; -1 when it never is.
    int FramesToTip(int max) {
        for (int f = 1; f <= max; ++f) {
            rt().Step(1);
            if (log_->Contains("the advert tip is due")) return f;
        }
        return -1;
    }
};

TEST_F(FreeRewardTest, EachVideoPaysItsFieldAndTheThirdPaysTheLastTwo) {
    struct Case {
        const char* name;
        const char* set;
        std::int32_t gold;                         // after the third video
        std::map<std::int32_t, std::int32_t> props;  // after the third video
        bool coinsFly;
    };
    const Case cases[] = {
        {"neither is gold", "8|100#1|1#2|2#3|1#1", 0, {{2, 2}, {3, 1}}, false},
        {"both are gold", "8|100#1|1#8|30#8|20#2", 50, {}, true},
        {"one is gold", "8|100#1|1#4|1#8|40#3", 40, {{4, 1}}, true},
        {"a life and a booster", "8|100#1|1#7|1#9|2#1", 0, {{9, 2}}, false},
    };
    double day = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A day of its own: the day's count starts at 0.
        RestartAt(kStartTime + 86400 * day++);
        U().SetUserLife(1);
        U().SetADSWindowRandmoReward(c.set);
        // No advert tip over the lobby: a covered lobby is credited without a flight.
        RecordManager::SaveRecord(RewardManager::ADSTable, "adsTipisShowOVe", true);
        const std::int32_t gold = U().GetUserGold(), hammer = Prop(1);

        Video(true);
        EXPECT_EQ(U().GetUserGold(), gold + 100);
        EXPECT_EQ(Count(), 1);
        EXPECT_TRUE(R().isFinish);
        Video(true);
        EXPECT_EQ(Prop(1), hammer + 1);
        EXPECT_EQ(Count(), 2);
        rt().Step(400);  // the flights land

        std::map<std::int32_t, std::int32_t> before;
        for (const auto& [id, n] : c.props) before[id] = Prop(id);
        const std::int32_t gold2 = U().GetUserGold();
        Video(true);
        EXPECT_EQ(U().GetUserGold(), gold2 + c.gold);
        for (const auto& [id, n] : c.props) EXPECT_EQ(Prop(id), before[id] + n) << "booster " << id;
        if (std::string(c.set).find("7|1") != std::string::npos) {
            EXPECT_EQ(U().GetUserLife(), 2);
        }
        EXPECT_EQ(Count(), 3);
        EXPECT_TRUE(Flying());
        if (c.coinsFly) {
            EXPECT_EQ(LevelScene::Instance()->Top_GoldText->text(), std::to_string(gold2));
        }
        EXPECT_TRUE(RecordManager::GetBoolRecord(RewardManager::ADSTable, "adsTipisShow", false));
    }
}

TEST_F(FreeRewardTest, AFourthVideoOfTheDayCreditsNothing) {
    U().SetADSWindowRandmoReward("8|100#8|100#8|100#8|100#1");
    for (int i = 0; i < 3; ++i) Video(true);
    ASSERT_EQ(Count(), 3);
    const std::int32_t gold = U().GetUserGold();
    Video(true);
    EXPECT_EQ(U().GetUserGold(), gold);
    EXPECT_EQ(Count(), 3);
    EXPECT_TRUE(log_->Contains("3 videos paid today already"));
}

TEST_F(FreeRewardTest, ASetTooShortOrUnreadablePaysNothingAndCountsNothing) {
    double day = 0;
    for (const char* set : {"", "8|x#1|1#2|2#3|3#1", "12|1#1|1#2|2#3|3#1", "8|0#1|1#2|2#3|3#1"}) {
        SCOPED_TRACE(set);
        RestartAt(kStartTime + 86400 * day++);
        U().SetADSWindowRandmoReward(set);
        const std::int32_t gold = U().GetUserGold();
        Video(true);
        EXPECT_EQ(U().GetUserGold(), gold);
        EXPECT_EQ(Count(), 0);
    }
    // The third video needs fields 3 and 4.
    RestartAt(kStartTime + 86400 * day);
    U().SetADSWindowRandmoReward("8|100#1|1#2|2");
    Video(true);
    Video(true);
    const std::int32_t hammer = Prop(1), brush = Prop(2);
    Video(true);
    EXPECT_EQ(Prop(2), brush);
    EXPECT_EQ(Prop(1), hammer);
    EXPECT_EQ(Count(), 2);
}

TEST_F(FreeRewardTest, AFreeRewardUnderAWindowIsCreditedWithoutAFlight) {
    U().SetADSWindowRandmoReward("8|100#1|1#2|2#3|1#1");
    const std::int32_t gold = U().GetUserGold();
    ASSERT_TRUE(LevelServices::Shop().ShowRewardVideo("adswindows1_1"));
    LobbyServices::Windows().Open("SigninWindow");
    rt().Step(30);
    ASSERT_EQ(TopOf(UIType::Normal), "SigninWindow");
    Watch("vaddailylist", true);
    EXPECT_EQ(U().GetUserGold(), gold + 100);
    EXPECT_EQ(Count(), 1);
    EXPECT_FALSE(Flying());
}

TEST_F(FreeRewardTest, TheTipWaitsLongerOnceARewardWasPaidAndIsShownOnce) {
    struct Case {
        const char* name;
        bool paidBefore;
        bool watched;
        bool tipShownOnce;
        double seconds;  // -1: never
    };
    const Case cases[] = {
        {"closed early, nothing paid since start-up", false, false, false, 0.6},
        {"watched to its end", false, true, false, 2.5},
        {"closed early after a paid one", true, false, false, 2.5},
        {"the tip window was shown once", false, false, true, -1},
    };
    double day = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A day of its own: the day's count starts at 0.
        RestartAt(kStartTime + 86400 * day++);
        U().SetADSWindowRandmoReward("8|100#1|1#2|2#3|1#1");
        // The tip window marks itself shown when it opens, and the mark outlives a restart.
        RecordManager::SaveRecord(RewardManager::ADSTable, "adsTipisShowOVe", c.tipShownOnce);
        if (c.paidBefore) {
            Video(true);
            rt().Step(200);
            // That video's own tip has come and gone.
            if (UIManager::GetUI("AdsShowTipWindow")) UIManager::CloseUIWindow("AdsShowTipWindow", false);
            RecordManager::SaveRecord(RewardManager::ADSTable, "adsTipisShowOVe", false);
        }
        log_->Clear();
        Video(c.watched);
        // Watch() ran one frame past the close.
        const int due = FramesToTip(200);
        if (c.seconds < 0) {
            EXPECT_EQ(due, -1);
        } else {
            ASSERT_GT(due, 0);
            EXPECT_NEAR((due + 1) / 60.0, c.seconds, 1.5 / 60);
            rt().Step(2);
            EXPECT_TRUE(UIManager::GetUI("AdsShowTipWindow"));
            EXPECT_TRUE(RecordManager::GetBoolRecord(RewardManager::ADSTable, "adsTipisShowOVe", false));
        }
        EXPECT_TRUE(RecordManager::GetBoolRecord(RewardManager::ADSTable, "adsTipisShow", false));
    }
}

TEST_F(FreeRewardTest, AMovesVideoWhoseWindowWentCountsTheWatchAndDropsTheMoves) {
    const std::int32_t watched = U().GetBuyMoveADNum();
    ASSERT_TRUE(LevelServices::Shop().ShowRewardVideo("buymoves"));
    Watch("vadbuymoves", true);
    EXPECT_EQ(U().GetBuyMoveADNum(), watched + 1);
    EXPECT_TRUE(log_->Contains("the moves are dropped"));
}

}  // namespace
}  // namespace shoptest
