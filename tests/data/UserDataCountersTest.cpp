// Advert, offer, social and analytics counters.
#include <gtest/gtest.h>

#include "PlayerStateFixture.h"

namespace {

using Counters = PlayerStateTest;

}  // namespace

TEST_F(Counters, VideoCountsPerWindowAndDay) {
    struct Family {
        const char* prefix;
        std::int32_t (UserData::*get)() const;
        void (UserData::*add)();
    };
    const Family families[] = {
        {"RePlayWindow_", &UserData::GetRePlayADNum, &UserData::AddRePlayADNum},
        {"WinWindow_", &UserData::GetWinADNum, &UserData::AddWinADNum},
        {"RePlayWinWindow_", &UserData::GetRePlayWinADNum, &UserData::AddRePlayWinADNum},
        {"BuyLivesWindow_", &UserData::GetBuyLivesADNum, &UserData::AddBuyLivesADNum},
        {"PlayWindow_", &UserData::GetPlayADNum, &UserData::AddPlayADNum},
        {"BuyMoveWindow_", &UserData::GetBuyMoveADNum, &UserData::AddBuyMoveADNum},
    };
    // The start-up steps are not run in this test, so the zeros after midnight come from the new
    // date in the key and not from a sweep.
    SetNow(2026, 3, 7, 23, 59, 59);
    // Each family gets a different count, one for the first up to six for the last, so a getter
    // that read another family's key would show the wrong number.
    for (std::size_t i = 0; i < std::size(families); ++i)
        for (std::size_t n = 0; n <= i; ++n) (U().*families[i].add)();
    for (std::size_t i = 0; i < std::size(families); ++i) {
        EXPECT_EQ((U().*families[i].get)(), static_cast<std::int32_t>(i + 1)) << families[i].prefix;
        // The date part is month and day without padding or year, so 7 March gives
        // "RePlayWindow_3_7".
        EXPECT_EQ(Int("NoADS", families[i].prefix + std::string("3_7")), static_cast<std::int32_t>(i + 1));
    }
    SetNow(2026, 3, 8, 0, 0, 0);  // the key is built anew on every call
    for (const auto& f : families) EXPECT_EQ((U().*f.get)(), 0) << f.prefix;

    EXPECT_FALSE(U().GetNoADS());
    U().SetNoADS();
    EXPECT_TRUE(U().GetNoADS());
}

TEST_F(Counters, AdsWindowCooldownAfterEachVideo) {
    EXPECT_TRUE(U().GetCanPlayVideo());
    U().AddPlayVideoCountByADSWindow();
    // Thirty seconds in, the first video's wait still runs. Adding does not check it: the second
    // video is counted all the same, and callers have to ask GetCanPlayVideo first.
    SetNow(T + 30);
    U().AddPlayVideoCountByADSWindow();
    EXPECT_EQ(U().GetPlayVideoCountByADSWindow(), 2);
    // The timer's name ends in the day's count, so the second video starts a countdown of its own,
    // and the full two minutes run from T + 30.
    EXPECT_TRUE(Has("CountDownTimer", "StartTime_PlayVideoTime_2"));
    EXPECT_FALSE(U().GetCanPlayVideo());
    EXPECT_EQ(U().GetPlayVideoTimeByADSWindow(), "02:00");
    // One second before the end the wait still blocks; at exactly 120 seconds it is over.
    SetNow(T + 30 + 119);
    EXPECT_EQ(U().GetPlayVideoTimeByADSWindow(), "00:01");
    EXPECT_FALSE(U().GetCanPlayVideo());
    SetNow(T + 30 + 120);
    EXPECT_TRUE(U().GetCanPlayVideo());

    // The next day's first video is always allowed, and its cooldown is its own.
    SetNow(2026, 1, 2, 9);
    EXPECT_EQ(U().GetPlayVideoCountByADSWindow(), 0);
    EXPECT_TRUE(U().GetCanPlayVideo());
    // The count is 1 again, so this reuses the timer name of yesterday's first video. The old
    // start time has to be replaced, or the wait would read as long over.
    U().AddPlayVideoCountByADSWindow();
    EXPECT_FALSE(U().GetCanPlayVideo());  // "PlayVideoTime_1" started again now
    EXPECT_EQ(U().GetADSWindowCountDownTime(), 120);

    U().SetADSWindowRandmoReward("8_30|1_1");
    EXPECT_TRUE(U().GetADSWindowRandmoReward());
    EXPECT_EQ(U().GetADSWindosRewards(), "8_30|1_1");
    // This empties the whole table, so the reward's flag and its text go together.
    U().DelADSWindow();
    EXPECT_TRUE(RecordManager::GetData("ADSWindow").empty());
    EXPECT_FALSE(U().GetADSWindowRandmoReward());
    EXPECT_EQ(U().GetADSWindosRewards(), "");
}

TEST_F(Counters, OffersShowTwiceADayUntilBought) {
    struct Offer {
        const char* what;
        bool (UserData::*open)() const;
        void (UserData::*shown)();
        void (UserData::*bought)();
    };
    const Offer offers[] = {
        {"buy-moves offer", &UserData::GetSpecialOfferBuyMoveOpen, &UserData::AddSpecialOfferBuyMoveNum,
         &UserData::SetSpecialOfferBuyMove},
        {"limited offer", &UserData::GetLimitedOfferOpen, &UserData::AddLimitedOfferNum, &UserData::SetLimitedOffer},
    };
    for (const auto& o : offers) {
        // The previous offer left the clock a day ahead. Without this step back, T + kDay would be
        // the same day for the second offer, and its two showings would still close it.
        SetNow(T);
        EXPECT_TRUE((U().*o.open)()) << o.what;
        (U().*o.shown)();
        EXPECT_TRUE((U().*o.open)()) << o.what;
        (U().*o.shown)();
        EXPECT_FALSE((U().*o.open)()) << o.what;
        SetNow(T + kDay);
        // A new day clears the showings but not a purchase: once bought, the offer is closed even
        // with none of today's showings used.
        EXPECT_TRUE((U().*o.open)()) << o.what;
        (U().*o.bought)();
        EXPECT_FALSE((U().*o.open)()) << o.what;
    }
    EXPECT_TRUE(U().GetSpecialOfferBuyMove());
    EXPECT_TRUE(U().GetLimitedOffer());
}

TEST_F(Counters, RatingPromptNeverReturnsOnceRated) {
    const auto lobbyAsks = [] { RecordManager::SaveRecord("Huodong", "RateUs", true); };
    EXPECT_FALSE(U().GetRateUs());
    lobbyAsks();
    EXPECT_TRUE(U().GetRateUs());
    // False only takes the current request back, so the lobby can ask again. True is remembered
    // apart from the request, and a later request no longer counts.
    U().SetRateUs(false);
    EXPECT_FALSE(U().GetRateUs());
    lobbyAsks();
    EXPECT_TRUE(U().GetRateUs());
    U().SetRateUs(true);
    lobbyAsks();
    EXPECT_FALSE(U().GetRateUs());

    U().SetFacebookLike();
    U().SetFacebookLikeOpen();
    EXPECT_TRUE(U().GetFacebookLike());
    EXPECT_TRUE(U().GetFacebookLikeOpen());
}

TEST_F(Counters, TodaysResultsAndLevelLogs) {
    for (int i = 0; i < 3; ++i) U().AddGameWinNum();
    U().AddGameLoseNum();
    U().AddGameLoseNum();
    EXPECT_EQ(U().GetGameWinNum(), 3);
    EXPECT_EQ(U().GetGameLoseNum(), 2);
    U().RestarGameLoseNum();
    EXPECT_EQ(U().GetGameLoseNum(), 0);
    // Resetting the losses leaves the day's wins in place.
    EXPECT_EQ(Int("GameWinNum", "Win_1_1"), 3);

    // UserLevel holds the levels passed, so the level being played is one higher, and the tip
    // looks at the failures of level 5.
    SaveInt("UserData", "UserLevel", 4);  // select level 5
    for (int fails = 1; fails <= 3; ++fails) {
        U().AddAliyunFailCount(5);
        EXPECT_EQ(U().ShowPropTip(), fails == 3) << fails;
    }
    // The level's own marker outranks its failures: the count is still 3, yet the tip stays away.
    RecordManager::SaveRecord("GameData", "haveShowTip_5", true);
    EXPECT_FALSE(U().ShowPropTip());
    U().AddAliYunEntryCount(10005);
    EXPECT_EQ(U().GetAliYunEntryCount(10005), 1);
    EXPECT_EQ(U().GetAliyunFailCount(5), 3);

    EXPECT_FALSE(U().isNewUser());
    SaveInt("UserData", "UserLevel", 0);
    EXPECT_TRUE(U().isNewUser());
    EXPECT_EQ(UserData::getUserRegion(), "HK");
    EXPECT_EQ(UserData::GetPlatformPath(), "Android");
}

TEST_F(Counters, BoughtMovesByTheLevelBeingPlayed) {
    struct Case {
        const char* what;
        bool hard;
        std::int32_t passed, hardPassed, stage;
        std::int32_t level;
    };
    // A normal or hard level is the passed count of its own table plus one: 6 gives 7, 3 gives 4.
    // With all 1200 levels passed, stage 9 gives 20009, a range apart from the level numbers.
    const Case cases[] = {
        {"normal level", false, 6, 3, 0, 7},
        {"hard level", true, 6, 3, 0, 4},
        {"champion stage", false, 1200, 3, 9, 20009},
    };
    for (const auto& c : cases) {
        SaveInt("UserData", "UserLevel", c.passed);
        SaveInt("UserDataDifficult", "UserLevel", c.hardPassed);
        U().SetUserStageLevel(c.stage);
        // Set in every case because the object is shared: left true by the hard case, it would
        // carry over into the champion stage.
        Hard().isDifficultLevel = c.hard;
        EXPECT_EQ(UserData::GetLevel(), c.level) << c.what;
        // The mark is kept under the level's number, so the purchase made in the case before does
        // not show here.
        EXPECT_FALSE(U().GetIsBuyMove()) << c.what;
        U().saveIsBuyMove();
        EXPECT_TRUE(U().GetIsBuyMove()) << c.what;
        EXPECT_TRUE(RecordManager::GetBoolRecord("UserData", std::to_string(c.level) + "_isBuyMove", false)) << c.what;
    }
    // With an argument the value itself is saved, so this mark can also be taken back.
    U().saveIsBuyMove(true);
    EXPECT_TRUE(U().getIsBuyMove());
    U().saveIsBuyMove(false);
    EXPECT_FALSE(U().getIsBuyMove());
}

TEST_F(Counters, StarVideoIsLimitedToThreeADay) {
    for (int taken = 0; taken < 3; ++taken) {
        EXPECT_TRUE(U().GetWinADStarOpen()) << taken;
        // Nothing here adds to the video count directly; it rises as part of this call, so a
        // caller must make it once per video.
        U().ChangeDailyTask3Star(U().GetDailyTaskIndex());  // the video has paid its stars
    }
    EXPECT_EQ(U().GetWinADStarNum(), 3);
    EXPECT_FALSE(U().GetWinADStarOpen());
    SetNow(T + kDay);
    EXPECT_TRUE(U().GetWinADStarOpen());
}

TEST_F(Counters, PartnerCountersAndOnceADayMarkers) {
    for (int day = 0; day < 3; ++day) {
        // Two starts a day, an hour apart, make six starts but three login days.
        // AddUserLoginDaysTotal has to leave the day's marker itself, since the loop only reads
        // it.
        for (int start = 0; start < 2; ++start) {
            SetNow(T + day * kDay + start * 3600);
            if (!U().isSaveRecoredCurrentDay("logindays")) U().AddUserLoginDaysTotal();
        }
    }
    EXPECT_EQ(U().getUserLoginDaysTotal(), 3);
    EXPECT_TRUE(RecordManager::GetBoolRecord("ODDATA", "2026-01-03_logindays", false));
    U().Addpurchase_totaltimes();
    U().AddODUserData("video_times");
    U().AddODUserData("video_times");
    EXPECT_EQ(U().getpurchase_totaltimes(), 1);
    EXPECT_EQ(U().GetODUserData("video_times"), 2);

    // The loop left the clock on 3 January, which is the date in both keys below. The argument is
    // the amount added, not a number of calls.
    U().AddWinADCoinNum(2);
    U().AddGameSceneAdNum(3);
    EXPECT_EQ(Int("UserData", "WinWindowCoinAd_2026-01-03"), 2);
    EXPECT_EQ(Int("GameData", "GameScenePack_2026-01-03"), 3);
    EXPECT_EQ(U().GetWinADCoinNum(), 2);
    EXPECT_EQ(U().GetGameSceneAdNum(), 3);
}

TEST_F(Counters, TimeStampAndRevenue) {
    SetNow(10);
    EXPECT_EQ(UserData::getTimestamp(true), 10);
    EXPECT_EQ(UserData::getTimestamp(false), 10000);
    // Whole seconds drop the fraction, while milliseconds keep it: 0.75 adds 750.
    SetNow(T + 0.75);
    EXPECT_EQ(UserData::getTimestamp(true), static_cast<std::int64_t>(T));
    EXPECT_EQ(UserData::getTimestamp(false), static_cast<std::int64_t>(T) * 1000 + 750);

    SetNow(T);
    EXPECT_EQ(U().GetAdRevenueOneDay(), 0.0);
    U().SetAdRevenueOneDay(0.0123);
    EXPECT_EQ(U().GetAdRevenueOneDay(), 0.0123);
    // Revenue is stored as text that reads back to exactly the same double. Text that is no number
    // counts as 0.0.
    EXPECT_EQ(RecordManager::GetStringRecord("AdsRevenue", "AdRevenue20260101", ""), "0.0123");
    RecordManager::SaveRecord("AdsRevenue", "AdRevenue20260101", "not a number");
    EXPECT_EQ(U().GetAdRevenueOneDay(), 0.0);
}
