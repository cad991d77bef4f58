// The buy-moves window in a running level: its prices, the free moves and
// their single use, giving up with and without a streak, and what follows.
#include "LevelFixture.h"
#include "engine/Input.h"
#include "framework/LanguageManager.h"
#include "framework/RecordManager.h"
#include "level/BuyMoveWindow.h"
#include "level/LevelComponents.h"
#include "level/PropShowTipsWindow.h"
#include "level/RePlayWindow.h"

using namespace leveltest;

namespace {

// A level is started and taken past its opening, then the buy-moves window is opened as though the
// moves had run out. Each test sets gold, failures or a streak first, presses the window's
// buttons, and reads back the gold, the granted moves, the declines and which windows are up. The
// granted amounts and declines pile up for the length of a test, so a test that opens the window
// more than once has to look at the latest entry or expect the whole list.
class BuyMoveWindowTest : public LevelSceneTest {
protected:
    void SetUp() override {
        LevelSceneTest::SetUp();
        level::RegisterLevelWindows();
        g = StartLevel();
        // A fatal failure in SetUp keeps the test body from running, so the tests need not check g
        // themselves.
        ASSERT_TRUE(PastReadyGo());
    }
    // The level ran out of moves: the scene's own offer, through the window.
    BuyMoveWindow* OutOfMoves() {
        MoveOffer offer;
        // The grant is noted and then passed to the scene, so the level really gets its moves and
        // can be played on.
        offer.Continue = [this](std::int32_t m, bool v) {
            continued.push_back(m);
            g->AdThreeBtnCallback(m, v);
        };
        // This only counts. A replay window seen after giving up therefore does not come from this
        // callback.
        offer.Decline = [this] { ++declined; };
        auto* w = BuyMoveWindow::Open(offer);
        rt().Step(30);
        return w;
    }
    bool Shown(const char* name) { return UIManager::GetUI(name) != nullptr; }
    static constexpr const char* kBuy = "root/buymove1/MainBtn/buymoveBtn";
    static constexpr const char* kClose = "root/buymove1/Close";
    void Fail(int times) {
        // The count adds up over a test: Fail(1) called twice leaves two failures on the selected
        // level.
        for (int i = 0; i < times; ++i) U().AddAliyunFailCount(U().GetUserSelectLevel());
    }
    GameScene* g = nullptr;
    std::vector<std::int32_t> continued;
    int declined = 0;
};

}  // namespace

TEST_F(BuyMoveWindowTest, FiveMovesCostMoreWithEveryContinueUpToFiveHundred) {
    struct Case {
        std::int32_t continues, price;
        const char* info;
    };
    // The price is 100 plus 100 for each continue, held at 500: 3 continues give 400, 4 give 500
    // and 9 still 500. The text has its own steps and stays at the third one from 3 continues on.
    const Case cases[] = {{0, 100, "Add5Moves0"}, {1, 200, "Add5Moves1"}, {3, 400, "Add5Moves2"},
                          {4, 500, "Add5Moves2"}, {9, 500, "Add5Moves2"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.continues);
        // Set outright each round, so the price does not depend on what the purchase of the round
        // before left in it.
        g->buyMoveNum = c.continues;
        // Gold is refilled to cover the dearest pack, so the difference below is one purchase and
        // not a running total.
        U().SetUserGold(1000);
        auto* w = OutOfMoves();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->goldNumText->text(), std::to_string(c.price));
        EXPECT_EQ(w->BuyMove_info->text(), LanguageManager::GetTextByKey(c.info));
        Press(w, kBuy);
        EXPECT_EQ(U().GetUserGold(), 1000 - c.price);
        EXPECT_EQ(continued.back(), 5);
        // The moves fly to the counter before the level can run out again.
        rt().Step(180);
        EXPECT_FALSE(Shown("BuyMoveWindow"));
        EXPECT_FALSE(Shown("RePlayWindow")) << "a continue is no give-up";
        EXPECT_FALSE(shop->Called("Interstitial InterstitialFail"));
    }
}

TEST_F(BuyMoveWindowTest, ShortOfGoldOpensTheShopAndWritesNothing) {
    // 50 is under even the lowest price, 100, so the purchase must stop whatever the continue
    // count is.
    U().SetUserGold(50);
    auto* w = OutOfMoves();
    const std::string key = std::to_string(U().GetUserSelectLevel()) + "_isBuyMove";
    Press(w, kBuy);
    EXPECT_TRUE(shop->Called("GameShopWindow"));
    EXPECT_EQ(U().GetUserGold(), 50);
    // The default is false, so a record that was never written passes just as a stored false does.
    EXPECT_FALSE(RecordManager::GetBoolRecord(UserData::c_table, key, false)) << "nothing marked bought";
    EXPECT_FALSE(shop->Called("AliyunLevelLog fail")) << "nothing logged as failed";
    EXPECT_TRUE(continued.empty());
    EXPECT_TRUE(Shown("BuyMoveWindow"));
}

TEST_F(BuyMoveWindowTest, TheFreeThreeMovesComeAfterTwoFailuresAndOnlyOnceALevel) {
    Fail(1);
    EXPECT_TRUE(OutOfMoves()->MainBtn->activeSelf()) << "one failure: the gold offer";
    UIManager::CloseAllUI(false);
    Fail(1);
    auto* w = OutOfMoves();
    EXPECT_TRUE(w->AdThree->activeSelf());
    EXPECT_FALSE(w->MainBtn->activeSelf());
    // The window says three, as the button does, not the five gold buys.
    EXPECT_EQ(w->BuyMove_info->text(), LanguageManager::GetTextByKey("BuyMove_free3"));
    EXPECT_EQ(w->PropImage->sprite()->name(), "UI/BuyMoveWindow/add_moves_free");
    EXPECT_FALSE(shop->Called("AddEvent EM2_step_video_ad_imp")) << "no advert, no impression";
    // The path is built while the window is up, so the second click needs nothing from w.
    const std::string three = w->gameObject()->Path() + "/root/buymove1/AdThree";
    Press(w, "root/buymove1/AdThree");
    // Taken at the press: the offer is gone, a second press finds nothing.
    EXPECT_THROW(engine::Automation::Click(three), engine::AutomationError);
    rt().Step(30);
    // The whole list is compared, so a grant made twice would show as two threes.
    EXPECT_EQ(continued, std::vector<std::int32_t>{3});
    rt().Step(120);
    // Out of moves again in the same level: the gold offer.
    w = OutOfMoves();
    // The failures still stand at two, so it is the use in this level that rules the free offer
    // out.
    EXPECT_FALSE(w->AdThree->activeSelf());
    EXPECT_TRUE(w->MainBtn->activeSelf());
    EXPECT_EQ(w->PropImage->sprite()->name(), "UI/BuyMoveWindow/add_moves_2") << "the second continue's five";
}

TEST_F(BuyMoveWindowTest, GivingUpOpensTheReplayWindowOrOnceTheBoosterTip) {
    auto* w = OutOfMoves();
    Press(w, kClose, 60);
    // With no streak set, the first press on the close button is already final.
    EXPECT_EQ(declined, 1);
    EXPECT_TRUE(Shown("RePlayWindow"));
    EXPECT_TRUE(shop->Called("Interstitial InterstitialFail"));
    UIManager::CloseAllUI(false);
    // Three counted failures: the tip, once.
    Fail(3);
    Press(OutOfMoves(), kClose, 60);
    EXPECT_TRUE(Shown("PropShowTipsWindow"));
    UIManager::CloseAllUI(false);
    Press(OutOfMoves(), kClose, 60);
    EXPECT_FALSE(Shown("PropShowTipsWindow"));
    // Everything was closed just before, so this replay window belongs to the last give-up.
    EXPECT_TRUE(Shown("RePlayWindow"));
}

TEST_F(BuyMoveWindowTest, WithAStreakTheFirstGiveUpWarnsAndTheSecondEndsIt) {
    U().SetUserLevel(60);
    SetStreak(2, 1);
    auto* w = OutOfMoves();
    // The first press only slides in the second panel: the streak stays at 2 and nothing is
    // declined until giveUp is clicked.
    Press(w, kClose, 40);
    EXPECT_TRUE(w->isClickClose);
    EXPECT_EQ(U().GetNowWinningStreak(), 2);
    EXPECT_EQ(declined, 0);
    EXPECT_NEAR(w->buymove2->transform()->localPosition().x, 0, 1e-3);
    engine::Automation::Click("giveUp");
    rt().Step(60);
    EXPECT_EQ(U().GetNowWinningStreak(), 0);
    EXPECT_EQ(declined, 1);
    EXPECT_TRUE(Shown("RePlayWindow"));
}

TEST_F(BuyMoveWindowTest, TheTipPictureFollowsHowCloseTheBestAttemptCame) {
    auto* w = OutOfMoves();
    LevelServices::BuyMoveCurrentTarget() = 30;
    const std::string key = "ShowTipWindow_" + std::to_string(U().GetUserSelectLevel());
    // The moves left are judged by thirds of the target of 30. 25 is above 20 and gives 2, 20 and
    // 10 both belong to the middle and give 1, and 9 falls under 10 and gives 0.
    for (auto [left, index] : {std::pair{25, 2}, {20, 1}, {10, 1}, {9, 0}}) {
        // The same key is overwritten while the window stays open, so the index must be worked out
        // from the record at each call.
        RecordManager::SaveRecord("GameData", key, left);
        EXPECT_EQ(w->getTipImageIndex(), index) << left;
    }
}
