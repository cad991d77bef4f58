// The win window: what a win books (once, however often the window opens),
// what it offers, how a video's reward reaches the player whatever covers or
// closed the window, and the win the lobby pays after a restart.
#include "LevelFixture.h"
#include "engine/Input.h"
#include "data/DataTables.h"
#include "framework/RecordManager.h"
#include "level/LevelComponents.h"
#include "level/WinWindow.h"

using namespace leveltest;

namespace {

// Opens the win window the way the level scene does and follows a win from its booking to the
// lobby's payment. Opening books the level, the life and the pending stars. Pressing an offer
// leaves a request in the fixture's shop, which Finish answers whenever the test chooses, even
// after the window is gone. RestartGame stands for a closed game, so what is paid after it must
// come from the saved record. Player data outlives a window, so tests with several cases set it
// again or read it before each one.
class WinWindowTest : public LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        level::RegisterLevelWindows();
    }
    // A won level with this many stars, opened as the level scene opens it.
    WinWindow* Win(std::int32_t stars) {
        // The stars must be set before the opening, since the opening books them.
        U().SetNowStar(stars);
        auto* w = WinWindow::OpenForWin();
        rt().Step(2);
        return w;
    }
    // Frames until the star sequence has played.
    bool StarsPlayed(WinWindow* w) { return rt().RunUntil([&] { return w->initEnd; }, 600); }
    // The number is that of levels already passed, so the level being won is the next one:
    // Passed(5) gives a window titled 6.
    void Passed(std::int32_t n) { U().SetUserLevel(n); }
    std::int32_t Lives() { return U().GetUserLife(); }
    std::int32_t Stage() { return U().GetUserStageLevel(); }
    std::int32_t WinsToday() { return U().GetGameWinNum(); }
    static constexpr const char* kPlay = "Panel/playBtn";
    static constexpr const char* kClose = "Panel/Close";
    static constexpr const char* kOffer = "Panel/offerGroup/adBtn";
};

}  // namespace

TEST_F(WinWindowTest, AWinBooksTheLevelTheStageOrTheLadderLevelAndWhatTheLobbyPays) {
    struct Case {
        const char* name;
        std::int32_t passed, stage;
        bool ladder;
        std::int32_t passedAfter, stageAfter, ladderAfter;
        bool gameWin;
        const char* titleKey;
        std::string titleValue;
    };
    // At 1199 passed the win reaches 1200 and the stage goes from 0 to 1. At 1200 the level number
    // stays and the stage goes from 3 to 4, while the title names stage 3, the one played. A
    // ladder win leaves 40 as it is and moves the ladder from 0 to 1.
    const Case cases[] = {
        {"a normal level", 5, 0, false, 6, 0, 0, true, "Win_title", "6"},
        {"the last normal level raises the stage from 0 to 1", 1199, 0, false, 1200, 1, 0, true, "Win_title", "1200"},
        {"a level of the champion stage names the stage played", 1200, 3, false, 1200, 4, 0, true, "Stage", "3"},
        {"a hard ladder level moves the ladder only and records no win", 40, 0, true, 40, 0, 1, false, "Win_title", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Passed(c.passed);
        U().SetUserStageLevel(c.stage);
        UserDataDifficult::Instance().SetUserLevel(0);
        UserDataDifficult::Instance().isDifficultLevel = c.ladder;
        U().SetGameWin(false);
        U().ClearPendingWin();
        // Starting at 3 makes the life given back visible as 4 in each case, whatever the case
        // before left.
        RecordManager::SaveRecord(UserData::c_table, "UserLife", 3);
        // Both counters grow from case to case, so they are compared with their values just before
        // the win.
        const std::int32_t wins = WinsToday(), gameWins = RecordManager::GetIntRecord(UserData::c_table, "GameWin", 0);
        auto* w = Win(2);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(U().GetUserLevel(), c.passedAfter);
        EXPECT_EQ(Stage(), c.stageAfter);
        EXPECT_EQ(UserDataDifficult::Instance().GetUserLevel(), c.ladderAfter);
        EXPECT_EQ(Lives(), 4) << "a won level gives a life back";
        EXPECT_EQ(WinsToday(), wins + 1);
        EXPECT_EQ(U().GetGameWin(), c.gameWin);
        EXPECT_EQ(RecordManager::GetIntRecord(UserData::c_table, "GameWin", 0), gameWins + (c.gameWin ? 1 : 0));
        EXPECT_EQ(w->Win_title->text(), levelui::TextWith(c.titleKey, c.titleValue));
        const auto pending = U().GetPendingWin();
        EXPECT_EQ(pending.stars, c.ladder ? 0 : 2) << "the lobby's stars are kept until it pays them";
        // A ladder win leaves the lobby neither stars nor a streak step. The other wins leave
        // both.
        EXPECT_EQ(pending.streakSteps, c.ladder ? 0 : 1);
        UIManager::CloseAllUI(false);
        rt().Step(1);
    }
}

TEST_F(WinWindowTest, OpeningTheWindowAgainBooksNothingAndShowsTheSameWin) {
    Passed(5);
    auto* w = Win(1);
    const std::string title = w->Win_title->text();
    const std::int32_t lives = Lives(), wins = WinsToday();
    // Another window on top, then the window asked for again (as a purchase
    // does), then closed and opened again from the cache.
    UIManager::OpenUIWindow("ExitGameWindow");
    rt().Step(2);
    // The window is asked for by the plain open call and not by OpenForWin, so it has to show the
    // win again without booking it.
    auto* again = UIManager::OpenUIWindow<WinWindow>();
    rt().Step(2);
    ASSERT_NE(again, nullptr);
    UIManager::CloseAllUI(false);
    rt().Step(1);
    auto* third = UIManager::OpenUIWindow<WinWindow>();
    rt().Step(2);
    EXPECT_EQ(U().GetUserLevel(), 6);
    EXPECT_EQ(Lives(), lives);
    EXPECT_EQ(WinsToday(), wins);
    EXPECT_EQ(again->Win_title->text(), title);
    EXPECT_EQ(third->Win_title->text(), title);
    // The success log is counted over all three openings, which shows that the booking ran only
    // for the first.
    EXPECT_EQ(shop->Count("OndelLevelLogSuccess"), 1);
}

TEST_F(WinWindowTest, EachWinMakesOneOfferByItsStarsAndTodaysCounts) {
    struct Case {
        const char* name;
        std::int32_t stars;
        std::int32_t pressesToday;  // of the reward offer after a three-star win
        std::int32_t starVideosToday;
        bool starterBought;
        bool pack;
        bool rewardVideo;
    };
    // The stars choose the kind of offer and the day's count can replace it with a pack: three
    // presses for the reward video, three videos for the star video. The two counts are separate.
    const Case cases[] = {
        {"three stars: the reward video", 3, 0, 0, false, false, true},
        {"three stars after three presses today: a pack", 3, 3, 0, false, true, false},
        {"one star: the star video", 1, 0, 0, false, false, false},
        {"one star after three star videos today: a pack", 1, 0, 3, false, true, false},
        {"with the starter pack bought the pack is one of the others", 1, 0, 3, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Passed(5);
        U().toScore = 0;
        // A score of 0 against 1000 keeps the score from choosing the pack, so only the stars and
        // the counts decide.
        U().score3Star = 1000;
        // Both loops only raise a count to the wanted value. The counts last from case to case, so
        // a case that needs a low one must come before those that raise it.
        for (std::int32_t i = U().GetWinADCoinNum(); i < c.pressesToday; ++i) U().AddWinADCoinNum(1);
        for (std::int32_t i = U().GetWinADNum(); i < c.starVideosToday; ++i) U().AddWinADNum();
        RecordManager::SaveRecord(UserData::c_table, "shop1", c.starterBought);
        shop->calls.clear();
        auto* w = Win(c.stars);
        EXPECT_EQ(w->isShowPacakage, c.pack);
        EXPECT_EQ(w->isBegin3TimesCoin, c.rewardVideo);
        if (c.pack) {
            if (c.starterBought) {
                // With the starter pack already bought, another pack must be chosen. Without it
                // the test leaves the choice open.
                EXPECT_NE(w->skuID, WinWindow::StarterPack());
            }
            EXPECT_FALSE(shop->Called("AddEvent EM2_wintool_video_ad_imp"));
        } else if (c.rewardVideo) {
            ASSERT_TRUE(w->reward.has_value());
            // The reward is taken as the window chose it, and the type and label are checked
            // against it, so no fixed reward is expected.
            EXPECT_EQ(w->ADType, WinWindow::TypeOf(w->reward->rewardID));
            EXPECT_EQ(w->adNumText->text(), "+" + std::to_string(w->reward->rewardNum));
        } else {
            EXPECT_EQ(w->ADType, 1);
            // The label shows the stars still missing: a one-star win reads "+2".
            EXPECT_EQ(w->adNumText->text(), "+" + std::to_string(3 - c.stars));
            EXPECT_TRUE(shop->Called("AddEvent EM2_fullstar_video_ad_imp"));
        }
        UIManager::CloseAllUI(false);
        rt().Step(1);
    }
}

TEST_F(WinWindowTest, ThePositionDrawIsFiftyThirtyTwentyAndRewardIdsNameTheirType) {
    int counts[4] = {};
    // Each roll from 1 to 100 is used once, so the counts are exact percentages. The result
    // indexes the array and must lie within 0 to 3. The three expected counts add up to 100, which
    // leaves none for index 0.
    for (int r = 1; r <= 100; ++r) ++counts[WinWindow::PositionFor(r)];
    EXPECT_EQ(counts[1], 50);
    EXPECT_EQ(counts[2], 30);
    EXPECT_EQ(counts[3], 20);
    EXPECT_EQ(WinWindow::TypeOf(7), 4);
    EXPECT_EQ(WinWindow::TypeOf(8), 3);
    EXPECT_EQ(WinWindow::TypeOf(2), 2);
    // The place name depends on the amount as well as the id: 20 coins still belong to the first
    // band and 21 to the second.
    EXPECT_EQ(WinWindow::PlaceOf({8, 20}), "winproppropcoins1");
    EXPECT_EQ(WinWindow::PlaceOf({8, 21}), "winproppropcoins2");
    EXPECT_EQ(WinWindow::PlaceOf({8, 51}), "winproppropcoins4");
    EXPECT_EQ(WinWindow::PlaceOf({7, 1}), "winpropproplife");
}

TEST_F(WinWindowTest, TheCloseWaitsForTheLastStarWhileThePlayButtonAlwaysLeaves) {
    Passed(5);
    // Win runs just two frames, so the star sequence is still playing when the button is pressed.
    Press(Win(1), kPlay);
    EXPECT_EQ(entry->sceneChanges, std::vector<std::string>{"LevelScene"}) << "before any star has played";
    UIManager::CloseAllUI(false);
    rt().Step(1);
    // The recorded change is dropped so that the checks below see only what the close button does.
    entry->sceneChanges.clear();
    auto* w = Win(3);
    Press(w, kClose);
    EXPECT_TRUE(entry->sceneChanges.empty()) << "the stars have not played yet";
    ASSERT_TRUE(StarsPlayed(w));
    Press(w, kClose);
    EXPECT_EQ(entry->sceneChanges, std::vector<std::string>{"LevelScene"});
}

TEST_F(WinWindowTest, AGoldRewardFliesAndPaysOnceEvenUnderAnotherWindow) {
    Passed(5);
    shop->videoAvailable = true;
    auto* w = Win(3);
    ASSERT_TRUE(StarsPlayed(w));
    w->reward = RewardObj(8, 25);
    // The type is set by hand along with the reward, because replacing the reward does not derive
    // it again. It must agree with TypeOf(8), which is 3.
    w->ADType = 3;
    const std::int32_t gold = U().GetUserGold();
    EXPECT_EQ(w->goldText->text(), std::to_string(gold)) << "the gold button shows the player's gold";
    Press(w, kOffer);
    ASSERT_TRUE(shop->Called("PlayRewardVideo vadwinpool"));
    // The result comes back while the coin shop covers the window.
    UIManager::OpenUIWindow("ExitGameWindow");
    rt().Step(2);
    shop->Finish(true);
    // The result is taken in although another window is on top, and this flag marks the reward as
    // on its way.
    EXPECT_TRUE(w->isShowProp);
    UIManager::CloseUIWindow(UIManager::GetUI("ExitGameWindow"), false);
    rt().Step(2);
    Press(w, kClose);
    EXPECT_TRUE(entry->sceneChanges.empty()) << "no leaving while the reward flies";
    // The flag falls when the flight ends, and the gold is checked after that. Two seconds are
    // allowed.
    ASSERT_TRUE(rt().RunUntil([&] { return !w->isShowProp; }, 120));
    EXPECT_EQ(U().GetUserGold(), gold + 25);
    EXPECT_EQ(w->goldText->text(), "+35");
    shop->Finish(true);
    rt().Step(60);
    EXPECT_EQ(U().GetUserGold(), gold + 25) << "a result that comes twice pays once";
}

TEST_F(WinWindowTest, AVideoThatEndsAfterTheWindowClosedPaysItsStoredRewardOnce) {
    struct Case {
        const char* name;
        std::int32_t stars;
    };
    for (const Case& c : {Case{"the star video raises the stars to three", 1}, Case{"a booster reward", 3}}) {
        SCOPED_TRACE(c.name);
        Passed(5);
        shop->videoAvailable = true;
        // An emptied list makes the count below speak of this press alone.
        shop->pending.clear();
        U().toScore = 0;
        U().score3Star = 1000;
        auto* w = Win(c.stars);
        if (c.stars == 3) {
            // The booster is put in by hand so that the payment can be checked on one known id.
            // The one-star case keeps the offer it opened with.
            w->reward = RewardObj(2, 1);
            w->ADType = 2;
        }
        const std::int32_t boosters = U().GetUserPropByID(2);
        Press(w, kOffer);
        ASSERT_EQ(shop->pending.size(), 1u);
        // The player leaves before the video ends.
        Press(w, kPlay);
        UIManager::CloseAllUI(false);
        rt().Step(1);
        shop->Finish(true);
        // The second result must change nothing, although no window is left to remember the first.
        shop->Finish(true);
        if (c.stars == 1) {
            EXPECT_EQ(U().GetNowStar(), 3);
            // One star becomes three and not one plus three. The star case must run first, because
            // the other case adds its own three stars to the same pending sum.
            EXPECT_EQ(U().GetPendingWin().stars, 3) << "the lobby pays three stars";
        } else {
            EXPECT_EQ(U().GetUserPropByID(2), boosters + 1);
        }
    }
}

TEST_F(WinWindowTest, AStarterPackBoughtHereIsNotSoldTwice) {
    Passed(5);
    shop->storeAvailable = true;
    U().toScore = 2000;
    U().score3Star = 1000;  // a three-star score on a one-star win: the pack
    auto* w = Win(1);
    ASSERT_TRUE(w->isShowPacakage);
    // The window may have picked another pack, so the starter pack is set to make the purchase a
    // known one.
    w->skuID = WinWindow::StarterPack();
    Press(w, kOffer);
    shop->Finish(true);
    EXPECT_EQ(shop->Count("Pay " + std::string(WinWindow::StarterPack()) + " 16"), 1);
    Press(w, kOffer);
    // The count still stands at one after the second press, so a bought starter pack is not
    // charged again.
    EXPECT_EQ(shop->Count("Pay " + std::string(WinWindow::StarterPack()) + " 16"), 1);
    EXPECT_EQ(entry->sceneChanges, std::vector<std::string>{"LevelScene"}) << "the second press leaves";
}

TEST_F(WinWindowTest, WithoutAStoreOrAnAdvertNothingIsPaid) {
    Passed(5);
    auto* w = Win(3);
    ASSERT_TRUE(StarsPlayed(w));
    const std::int32_t gold = U().GetUserGold();
    w->reward = RewardObj(8, 25);
    Press(w, kOffer);
    // The shop keeps the availability the fixture gave it. A second is run so that a late credit
    // would be seen.
    rt().Step(60);
    EXPECT_EQ(U().GetUserGold(), gold);
    EXPECT_FALSE(w->isShowProp);
}

TEST_F(WinWindowTest, AGameClosedBeforeTheLobbyPaysTheWinOnTheNextStart) {
    Passed(60);  // the streak counts from level 50
    // The running streak of 1 would become 2 in the lobby. The cold start must end it at 0 and not
    // pay the step on top.
    SetStreak(1, 1);
    const std::int32_t starBox = U().GetUserStarBox();
    Win(3);
    ASSERT_EQ(U().GetPendingWin().stars, 3);
    // Closed between the win and the lobby.
    RestartGame();
    EXPECT_EQ(U().GetUserStarBox(), starBox + 3);
    EXPECT_EQ(U().GetNowWinningStreak(), 0) << "a streak ends with a cold start, the win's own step with it";
    EXPECT_TRUE(U().GetPendingWin().Empty());
    // The second start shows that the first one removed the pending win when it paid it.
    RestartGame();
    EXPECT_EQ(U().GetUserStarBox(), starBox + 3) << "paid once";
}

TEST_F(WinWindowTest, WinsBeforeTheLobbyAddUpAndArePaidOnce) {
    struct Case {
        const char* name;
        std::vector<std::int32_t> stars;
    };
    const Case cases[] = {
        {"two three-star wins", {3, 3}},
        {"three wins of one, two and three stars", {1, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Passed(60);  // the streak counts from level 50
        SetStreak(0, 1);
        // Nothing may be pending when a case begins, or the total below would include an earlier
        // win.
        U().ClearPendingWin();
        const std::int32_t starBox = U().GetUserStarBox();
        std::int32_t total = 0;
        for (const std::int32_t s : c.stars) {
            Win(s);
            total += s;
            UIManager::CloseAllUI(false);
            rt().Step(1);
        }
        // Wins without a lobby visit between them are summed: one, two and three stars leave 6
        // stars and 3 streak steps.
        EXPECT_EQ(U().GetPendingWin().stars, total);
        EXPECT_EQ(U().GetPendingWin().streakSteps, static_cast<std::int32_t>(c.stars.size()));
        RestartGame();
        EXPECT_EQ(U().GetUserStarBox(), starBox + total) << "every win's stars reach the chest";
        EXPECT_EQ(U().GetNowWinningStreak(), 0) << "no streak outlives a cold start";
        EXPECT_TRUE(U().GetPendingWin().Empty());
        RestartGame();
        EXPECT_EQ(U().GetUserStarBox(), starBox + total) << "paid once";
    }
}

TEST_F(WinWindowTest, AnOlderSavesSingleWinIsStillPaid) {
    Passed(60);
    SetStreak(0, 1);
    const std::int32_t starBox = U().GetUserStarBox();
    // What a save of the one-win record holds.
    RecordManager::SaveRecord(UserData::c_table, "PendingWinStars", 2);
    RecordManager::SaveRecord(UserData::c_table, "PendingWinStreak", true);
    // The older record holds one flag and one task index instead of sums, and -1 stands for no
    // daily task.
    RecordManager::SaveRecord(UserData::c_table, "PendingWinDailyTask", -1);
    // The new win is added to the old record and does not replace it: 2 stars and 3 stars make the
    // 5 paid after the restart.
    Win(3);
    UIManager::CloseAllUI(false);
    rt().Step(1);
    RestartGame();
    EXPECT_EQ(U().GetUserStarBox(), starBox + 5);
    EXPECT_EQ(U().GetNowWinningStreak(), 0);
    EXPECT_TRUE(U().GetPendingWin().Empty());
}
