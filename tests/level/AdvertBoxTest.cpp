// The in-level advert box: when it shows (moves and goals at their edges,
// once per level number, two a day, never on hard levels), and what a video
// that completes, one closed early and none at all each bring.
#include "HudFixture.h"

#include <cmath>

#include "board/model/LevelManage.h"
#include "framework/RecordManager.h"

using namespace leveltest;
using S = SkillType;

namespace {

class AdvertBoxTest : public HudTest {
protected:
    // A level of `moves` moves with one goal of 10 items of which `missing`
    // are still to collect, and `left` moves left.
    GameScene* Level(std::int32_t moves, std::int32_t left, std::int32_t missing, std::int32_t passed = 30) {
        auto* g = Play(passed);
        SetGoals(g, {{5, "A", 10}});
        g->iTargetNum[0] = 10 - missing;
        g->iAliyunMoveNum = moves;
        LevelManage::Instance().iMove = left;
        return g;
    }
    bool BoxShown(GameScene* g) const { return Shown(g->adsRewardBtn) && Shown(g->popList); }
    // The player presses the box.
    void PressBox(GameScene* g) {
        engine::Automation::Click(g->adsRewardBtn->Path());
        rt().Step(1);
    }
    std::string ShownKey() { return "Level" + std::to_string(U().GetUserSelectLevel()) + "AdsBtnShow"; }
};

TEST(AdvertBoxRule, MovesAtMostFourTenthsAndMoreThanThreeTenthsOfTheGoalsMissing) {
    struct Case {
        std::int32_t left, start, total, missing;
        bool shown;
    };
    const Case cases[] = {
        {8, 20, 10, 4, true},  {9, 20, 10, 4, false}, {0, 20, 10, 10, true}, {8, 20, 10, 3, false},
        {8, 20, 0, 0, false},  {0, 0, 10, 10, false}, {2, 5, 100, 31, true}, {2, 5, 100, 30, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GameScene::AdsBoxWanted(c.left, c.start, c.total, c.missing), c.shown)
            << c.left << "/" << c.start << " moves, " << c.missing << "/" << c.total << " missing";
}

TEST(AdvertBoxFlight, TheControlPointBendsToOneSideAndStaysOnTheBoard) {
    struct Case {
        engine::Vec3 b, e;
        float rate, offset;
        engine::Vec3 c;
    };
    const Case cases[] = {
        // Rightwards beyond 2.5: the normal turns left of the way, upwards.
        {{-2, 0, 0}, {2, 0, 0}, 0.5f, 2, {0, 2, 0}},
        // Otherwise the other side.
        {{0, 4, 0}, {0, 0, 0}, 0.5f, 1, {-1, 2, 0}},
        {{1, 0, 0}, {3, 0, 0}, 0.5f, 1, {2, -1, 0}},
        // A bend that would leave the board's width gives the zero point.
        {{0, 4, 0}, {0, 0, 0}, 0.5f, 7, {0, 0, 0}},
        {{1, 1, 0}, {1, 1, 0}, 0.5f, 1, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        const engine::Vec3 got = GameScene::CaluateAdsRewardFlyControl(c.b, c.e, c.rate, c.offset);
        EXPECT_NEAR(got.x, c.c.x, 1e-4f);
        EXPECT_NEAR(got.y, c.c.y, 1e-4f);
        EXPECT_EQ(got.z, 0.0f);
    }
}

TEST_F(AdvertBoxTest, TheBoxShowsOncePerLevelNumberWhenMovesRunShort) {
    auto* g = Level(20, 9, 5);
    g->CheckShowAdsRewardBtn();
    EXPECT_FALSE(BoxShown(g)) << "9 of 20 moves is too many";
    LevelManage::Instance().iMove = 8;
    g->CheckShowAdsRewardBtn();
    ASSERT_TRUE(BoxShown(g));
    EXPECT_TRUE(g->ShowedBag);
    EXPECT_TRUE(RecordManager::GetBoolRecord("GameData", ShownKey(), false));
    EXPECT_EQ(shop->Count("AddEvent EM2_inlevel_video_ad_imp"), 1);
    EXPECT_TRUE(shop->Called("OndelAdsLog video checkerboardads show_button admob"));
    // The same level number, played again, never shows it again.
    g = Level(20, 8, 5);
    g->CheckShowAdsRewardBtn();
    EXPECT_FALSE(BoxShown(g));
}

TEST_F(AdvertBoxTest, NoBoxAfterTwoTodayNorWhenTheGoalsAreNearlyMet) {
    auto* g = Level(20, 4, 3);
    g->CheckShowAdsRewardBtn();
    EXPECT_FALSE(BoxShown(g)) << "3 of 10 missing is not above 30 %";
    U().AddGameSceneAdNum(2);
    g->iTargetNum[0] = 0;
    g->CheckShowAdsRewardBtn();
    EXPECT_FALSE(BoxShown(g));
}

TEST_F(AdvertBoxTest, HardLevelsNeverShowTheBox) {
    std::int32_t hard = 0;
    for (std::int32_t l = 2; l <= 1200 && hard == 0; ++l)
        if (LevelManage::GetDifficult(l) || LevelManage::GetVeryDifficult(l)) hard = l;
    ASSERT_GT(hard, 0);
    auto* g = Level(20, 2, 10, hard - 1);
    g->CheckShowAdsRewardBtn();
    EXPECT_FALSE(BoxShown(g));
}

// Pressing the box: a completed video pays the reel's special on the board;
// one closed early or none at all pays nothing and brings the box back after
// 2 s; only a video that started counts against the day.
TEST_F(AdvertBoxTest, OnlyACompletedVideoPaysTheReelsSpecial) {
    struct Case {
        bool available;
        bool watched;
        std::int32_t dayCount;
    };
    for (const Case c : {Case{true, true, 1}, Case{true, false, 1}, Case{false, false, 0}}) {
        SCOPED_TRACE(std::to_string(c.available) + std::to_string(c.watched));
        U().AddGameSceneAdNum(-U().GetGameSceneAdNum());
        RecordManager::SaveRecord("GameData", "Level31AdsBtnShow", false);
        auto* g = Level(20, 4, 8);
        g->CheckShowAdsRewardBtn();
        ASSERT_TRUE(BoxShown(g));
        shop->videoAvailable = c.available;
        shop->pending.clear();
        const auto before = Specials();
        HideTip();
        PressBox(g);
        EXPECT_EQ(TipShown().empty(), c.available) << "no video: the player is told so";
        EXPECT_FALSE(Shown(g->popList));
        EXPECT_EQ(U().GetGameSceneAdNum(), c.dayCount);
        if (Shown(g->adsRewardBtn)) PressBox(g);
        EXPECT_EQ(shop->pending.size(), c.available ? 1u : 0u) << "one video at a time";
        if (c.available) {
            shop->Finish(c.watched);
            shop->Finish(c.watched);
        }
        rt().Step(240);
        const S expected = g->AdRewardType == 0 ? S::SkillV : g->AdRewardType == 1 ? S::SkillT : S::SkillC;
        if (c.watched) {
            EXPECT_EQ(Added(before), Kinds({expected})) << "paid once";
            EXPECT_FALSE(Shown(g->adsRewardBtn));
            EXPECT_TRUE(Board()->isInitGame);
            EXPECT_TRUE(shop->Called("OndelPropLog resget prop_get_checkerboard " +
                                     std::to_string(g->AdRewardType == 0 ? 1 : g->AdRewardType == 1 ? 2 : 3) +
                                     " 1 add Prop"));
        } else {
            EXPECT_TRUE(Added(before).empty());
            EXPECT_TRUE(BoxShown(g)) << "back after 2 s";
        }
    }
}

TEST_F(AdvertBoxTest, ARewardWithNoPieceToCarryItEndsQuietlyAndGivesInputBack) {
    auto* g = Level(20, 4, 8);
    g->CheckShowAdsRewardBtn();
    ASSERT_TRUE(BoxShown(g));
    shop->videoAvailable = true;
    PressBox(g);
    // Every piece is on the move when the box opens: none can take the special.
    for (Candy* p : Board()->CandyObjArray.All()) p->moveState = CandyMoveState::Move;
    const auto before = Specials();
    shop->Finish(true);
    EXPECT_FALSE(Board()->isInitGame) << "the reward holds the board while it flies";
    rt().Step(180);
    EXPECT_TRUE(Board()->isInitGame);
    EXPECT_TRUE(Added(before).empty());
    EXPECT_FALSE(Shown(g->adsRewardBtn));
    for (Candy* p : Board()->CandyObjArray.All()) p->moveState = CandyMoveState::None;
}

TEST_F(AdvertBoxTest, TheWinPutsTheBoxAway) {
    auto* g = Level(20, 4, 8);
    g->CheckShowAdsRewardBtn();
    ASSERT_TRUE(BoxShown(g));
    SetGoals(g, {{20, "", 1}});
    g->CheckRemoveTarget20();
    ASSERT_TRUE(g->isWin);
    EXPECT_FALSE(Shown(g->adsRewardBtn));
}

}  // namespace
