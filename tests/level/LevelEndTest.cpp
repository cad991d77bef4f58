// The end of a level: what a win books, the bonus phase's rockets, firing
// order, score and skip, and running out of moves with a continue or without.
#include "LevelFixture.h"

#include <cmath>

#include "board/model/BoardServices.h"
#include "board/model/Candy.h"
#include "board/model/DataManage.h"
#include "board/model/GameManage.h"
#include "board/model/TopManage.h"
#include "framework/RecordManager.h"
#include "framework/ScreenShakeManager.h"
#include "engine/Camera.h"
#include "engine/RectClip2D.h"
#include "engine/Screen.h"
#include "level/DailyTaskFly.h"

using namespace leveltest;

namespace {

// Records every special the board fires, in order, and fires it as the
// board's default does.
struct FiringRecorder : BoardSkills {
    // The cell is kept as plain numbers, because a piece may move or leave the board after it
    // fires.
    std::vector<std::pair<SkillType, CellPos>> fired;
    void UseSkill(Candy* piece, SkillType type, int candyType, Candy* exclude, const std::vector<CellPos>* skip) override {
        // Recorded before the call is passed on, so a special set off by this one comes after it
        // in the list. A call without a piece is forwarded but not recorded.
        if (piece) fired.push_back({type, {piece->row, piece->col}});
        // The qualified name calls the base version directly; an unqualified call would come back
        // here without end.
        BoardSkills::UseSkill(piece, type, candyType, exclude, skip);
    }
};

class LevelEndTest : public LevelSceneTest {
protected:
    // A level scene whose one goal is met by counting once, with `moves` left.
    GameScene* StartWithMoves(std::int32_t moves) {
        // Goals and moves replace the loaded level's own, so they are set after StartLevel.
        // RefreshMove follows the assignment so that the scene takes up the new count.
        auto* g = StartLevel();
        SetGoals(g, {{20, "", 1}});
        LevelManage::Instance().iMove = moves;
        g->RefreshMove(false);
        return g;
    }
    // Lets the ready-go window close and play open.
    void OpenPlay() {
        // A failed ASSERT in a helper leaves just the helper: the calling test goes on, with a
        // failure recorded.
        ASSERT_TRUE(RunUntil([] { return CandyGameManage::InstanceManage()->isInitGame; }));
    }
    std::shared_ptr<FiringRecorder> RecordFiring() {
        auto r = std::make_shared<FiringRecorder>();
        // Firing is recorded from this call on. The test and the board share the recorder, so the
        // list can be read while the board still uses it.
        BoardServices::SetSkills(r);
        return r;
    }
    // A key that was not written reads as 0, so a count of 0 and a missing record look the same.
    static int Record(const std::string& key) { return RecordManager::GetIntRecord("GameData", key, 0); }
};

TEST_F(LevelEndTest, AWinBooksTheLevelAndTheBonusMovesScore) {
    auto* g = StartWithMoves(4);
    OpenPlay();
    auto& user = U();
    // Values from before the win are kept, so the checks compare differences and do not depend on
    // the fixture's starting user.
    const std::int32_t passed = user.GetUserLevel();
    const std::int32_t wins = user.GetWinNumByLevel();
    const std::int32_t scoreBefore = g->toScore;
    // Counting once meets the single goal, so the level is won inside this call, before the bonus
    // phase has run.
    g->CheckRemoveTarget20();
    ASSERT_TRUE(g->isWin);
    // The cached level moves on at once, while the result stays 0 until the bonus phase ends. The
    // two are therefore checked on either side of the wait below.
    EXPECT_EQ(user.GetCacheUserLevel(), passed + 1) << "the next level is cached before the win window";
    EXPECT_EQ(user.GetWinNumByLevel(), wins + 1);
    EXPECT_EQ(g->roundCollect[4], 4);
    EXPECT_EQ(BoardServices::Scene().LevelResult(), 0) << "not recorded before the bonus phase ends";
    ASSERT_TRUE(RunUntil([&] { return BoardServices::Scene().LevelResult() == 1; }, 3000));
    // Four moves at 3120 make 12480. It is a lower bound, since pieces cleared by the bonus may
    // add to the score.
    EXPECT_GE(g->toScore - scoreBefore, 4 * 3120);
    EXPECT_EQ(g->iMoveNum, 0);
    EXPECT_EQ(LevelManage::Instance().iMove, 4) << "the bonus counts down the shown moves only";
    EXPECT_EQ(user.GetUserLevel(), passed + 1);
    EXPECT_TRUE(g->isLianSheng);
    EXPECT_GE(g->roundCollect[5], 1);
    EXPECT_TRUE(shop->Called("PassLevel " + std::to_string(passed + 1))) << "the pass event names the level just won";
    // Comparing the whole list fixes the order of the windows and also fails on an extra one.
    EXPECT_EQ(windows->calls,
              (std::vector<std::string>{"TipWinWindow", "Interstitial InterstitialWin", "WinWindow"}));
    EXPECT_EQ(BoardServices::Scene().StarNum(), U().GetNowStar());
}

TEST_F(LevelEndTest, TheBonusFiresRowRocketsThenColumnRocketsThenTheRest) {
    // With no moves left there are none to turn into bonus rockets, so the specials placed below
    // come first in the record.
    auto* g = StartWithMoves(0);
    OpenPlay();
    auto fired = RecordFiring();
    // Specials laid out of order on the board.
    const std::pair<CellPos, SkillType> specials[] = {
        {{2, 4}, SkillType::SkillV}, {{0, 6}, SkillType::SkillT}, {{5, 1}, SkillType::SkillH}, {{1, 0}, SkillType::SkillH},
        {{0, 2}, SkillType::SkillV},
    };
    for (const auto& [cell, skill] : specials) Piece(cell.row, cell.col)->ChangeToSkill(skill, false, false);
    g->CheckRemoveTarget20();
    ASSERT_TRUE(RunUntil([&] { return BoardServices::Scene().LevelResult() == 1; }, 3000));
    // More specials may fire later, so the size is a minimum. The check must stop the test here,
    // because begin() + 5 on a shorter list would run past its end.
    ASSERT_GE(fired->fired.size(), 5u);
    std::vector<std::pair<SkillType, CellPos>> first(fired->fired.begin(), fired->fired.begin() + 5);
    // Within a kind the lower row goes first: (1,0) before (5,1), and (0,2) before (2,4). SkillT
    // is last although it stands on row 0. The cells are those where the pieces were placed, so
    // the five fire before a fall moves them: clearing row 1 would bring (2,4) down to (1,4).
    const std::vector<std::pair<SkillType, CellPos>> expected = {
        {SkillType::SkillH, {1, 0}}, {SkillType::SkillH, {5, 1}}, {SkillType::SkillV, {0, 2}},
        {SkillType::SkillV, {2, 4}}, {SkillType::SkillT, {0, 6}},
    };
    EXPECT_EQ(first, expected);
}

TEST_F(LevelEndTest, ASkipScoresTheMovesLeftAndEverySpecialStillStanding) {
    auto* g = StartWithMoves(6);
    OpenPlay();
    g->CheckRemoveTarget20();
    // Two bonus moves, then the skip.
    ASSERT_TRUE(RunUntil([&] { return g->iMoveNum == 4; }, 1200));
    // Two of the six moves are spent by now, so the skip has four left to score.
    g->WinContinue();
    // The limit of 60 is far below the 3000 of a full bonus phase, so a skip that merely let the
    // phase run on would fail here.
    ASSERT_TRUE(RunUntil([&] { return BoardServices::Scene().LevelResult() == 1; }, 60));
    // Specials are counted after the result is in. With two of them the bound is 6 * 3120 + 2 *
    // 120 = 18960.
    std::int32_t specials = 0;
    for (const auto& ref : GameManage::Instance()->AllCandies())
        if (Candy* c = ref.Get(); c && c->nowSkillType != SkillType::None) ++specials;
    EXPECT_GE(specials, 2) << "the two bonus rockets stay on the board";
    EXPECT_FALSE(g->WinContinueBtn->activeSelf());
    // 6 moves at 3120 and 120 a special; removals before the skip may add more.
    EXPECT_GE(g->toScore, 6 * 3120 + specials * 120);
}

TEST_F(LevelEndTest, OutOfMovesRecordsHowCloseAndADeclineLosesTheLevel) {
    auto* g = StartLevel();
    // The record holds the sum over the goals, 7 + 3 = 10, while GoalsLeft reports them one by
    // one.
    SetGoals(g, {{5, "A", 7}, {19, "", 3}});
    const std::string L = std::to_string(U().GetUserSelectLevel());
    g->GameOver();
    EXPECT_EQ(Record("ShowTipWindow_" + L), 10);
    ASSERT_EQ(windows->calls, std::vector<std::string>{"BuyMoveWindow"});
    // A second check while the offer is open does nothing.
    g->GameOver();
    EXPECT_EQ(windows->calls.size(), 1u);
    // The level is lost by the answer to the offer and not by running out of moves, so result 2 is
    // expected after this call.
    windows->offer.Decline();
    EXPECT_EQ(BoardServices::Scene().LevelResult(), 2);
    EXPECT_EQ(BoardServices::Scene().GoalsLeft(), (std::vector<std::int32_t>{7, 3}));
}

TEST_F(LevelEndTest, TheSmallestRemainderIsKeptAndHardLevelsCountTheirFailures) {
    // The first hard level is searched for, not written down, so the test follows the difficulty
    // rule. 0 means none was found, and the ASSERT then stops the test.
    std::int32_t hard = 0;
    for (std::int32_t l = 2; l < 1200 && !hard; ++l)
        if (LevelManage::GetDifficult(l)) hard = l;
    ASSERT_GT(hard, 0);
    auto* g = StartLevel();
    SetGoals(g, {{19, "", 3}});
    // hard - 1 levels passed makes hard the level in play, whose number ends both record keys.
    U().SetUserLevel(hard - 1);
    const std::string L = std::to_string(hard);
    g->GameOver();
    windows->offer.Continue(5, false);
    // The moves arrive some time after the offer is answered. Waiting for them makes the next
    // GameOver a fresh one.
    ASSERT_TRUE(RunUntil([] { return LevelManage::Instance().iMove == 5; }));
    // A remainder of 8 after one of 3 must leave 3 in the record, while the failure count still
    // goes from 1 to 2: a continue does not take back the first failure.
    SetGoals(g, {{19, "", 8}});
    g->GameOver();
    EXPECT_EQ(Record("ShowTipWindow_" + L), 3) << "a larger remainder later does not replace it";
    EXPECT_EQ(Record("LevelFailNum_" + L), 2);
}

TEST_F(LevelEndTest, AContinueSetsTheMovesItGivesAndCountsHowItWasPaid) {
    struct Case {
        std::int32_t moves;
        bool byVideo;
    };
    for (const Case c : {Case{5, false}, Case{3, true}}) {
        // A new level for each case, so the purchase counters are expected to start from zero:
        // buyMoveNum is 1 in both rounds, not 2 in the second.
        auto* g = StartLevel();
        SetGoals(g, {{19, "", 3}});
        LevelManage::Instance().iMove = 0;
        g->GameOver();
        ASSERT_FALSE(windows->calls.empty());
        windows->offer.Continue(c.moves, c.byVideo);
        EXPECT_EQ(LevelManage::Instance().iMove, 0) << "the moves land with their icon";
        // The icon in the air: the daily task's moves picture and the count.
        DailyTaskFly* fly = nullptr;
        // The flying icon hangs under the move counter, so it is found among that object's
        // children.
        engine::Transform* counter = g->moveParent->transform();
        for (int i = 0; i < counter->childCount(); ++i)
            if (auto* f = counter->GetChild(i)->gameObject()->GetComponent<DailyTaskFly>()) fly = f;
        ASSERT_NE(fly, nullptr);
        ASSERT_TRUE(fly->baseImg && fly->baseImg->sprite());
        EXPECT_EQ(fly->baseImg->sprite()->name(), "UI/DailyTaskWindow/task_icon_3");
        EXPECT_EQ(fly->numTxt->text(), "+" + std::to_string(c.moves));
        EXPECT_TRUE(fly->numTxt->gameObject()->activeSelf());
        ASSERT_TRUE(RunUntil([&] { return LevelManage::Instance().iMove == c.moves; }));
        EXPECT_EQ(g->moveText->text(), std::to_string(c.moves));
        EXPECT_EQ(g->buyMoveNum, 1);
        // For the second case this is 3, with one continue counted by video and none by coins.
        EXPECT_EQ(g->buyMoveTotal, c.moves);
        EXPECT_EQ(g->buyMoveNumByAD, c.byVideo ? 1 : 0);
        EXPECT_EQ(g->buyMoveNumByCoin, c.byVideo ? 0 : 1);
        EXPECT_EQ(BoardServices::Scene().LevelResult(), 0) << "play goes on";
        // The window list outlives the scene. Left as it is, the first round's entry would satisfy
        // the ASSERT of the second round even if no offer opened.
        windows->calls.clear();
    }
}

TEST_F(LevelEndTest, OutOfMovesIsIgnoredOnceTheGoalsAreMetWhileIconsFly) {
    auto* g = StartLevel();
    SetGoals(g, {{5, "A", 1}});
    // The search takes the first piece with key "A", the one kind that the goal counts.
    Candy* a = nullptr;
    for (const auto& ref : GameManage::Instance()->AllCandies())
        if (Candy* c = ref.Get(); c && c->key == "A" && !a) a = c;
    ASSERT_NE(a, nullptr);
    // This meets the goal, but the win waits for the icon to land. In between isWin is still
    // false, so running out of moves has to be judged by GetGameWinByChange.
    g->CheckRemoveTarget5(a);
    ASSERT_FALSE(g->isWin);
    EXPECT_TRUE(BoardServices::Scene().GetGameWinByChange()) << "the swap input takes no new press from here";
    g->GameOver();
    EXPECT_TRUE(windows->calls.empty());
    EXPECT_EQ(BoardServices::Scene().LevelResult(), 0);
    ASSERT_TRUE(RunUntil([&] { return g->isWin; }));
}

TEST_F(LevelEndTest, HardLevelsPayGoldAndTheLastLevelCachesTheNextStage) {
    std::int32_t veryHard = 0;
    // As with the hard level above, the number comes from the difficulty rule, and 0 stands for
    // none found.
    for (std::int32_t l = 2; l < 1200 && !veryHard; ++l)
        if (LevelManage::GetVeryDifficult(l)) veryHard = l;
    ASSERT_GT(veryHard, 0);
    {
        auto* g = StartLevel();
        SetGoals(g, {{19, "", 3}});
        // One short of the very hard level, so this win is the one that pays. The gold is read
        // after this and before GameWin, so the difference is the reward alone.
        U().SetUserLevel(veryHard - 1);
        const std::int32_t gold = U().GetUserGold();
        g->GameWin();
        EXPECT_EQ(U().GetUserGold(), gold + 10);
        EXPECT_EQ(GameScene::addGold, 10);
        EXPECT_EQ(RecordManager::GetIntRecord("UserData", "UserHardLevelRewardGold", 0), 10);
    }
    {
        auto* g = StartLevel();
        SetGoals(g, {{19, "", 3}});
        // With the highest level already passed there is no next level to cache, so the win moves
        // the stage from 4 to 5 instead.
        U().SetUserLevel(U().GetMaxLevel());
        U().SetUserStageLevel(4);
        g->GameWin();
        EXPECT_EQ(U().GetCacheUserStageLevel(), 5);
    }
}

TEST_F(LevelEndTest, ShakesStopOnceTheLevelIsWon) {
    auto* g = StartLevel();
    auto* shaker = ScreenShakeManager::GetShaker("Main Camera");
    ASSERT_NE(shaker, nullptr);
    BoardServices::Scene().CameraShaker(2, 6, 1);
    EXPECT_EQ(shaker->ShakeCount(), 1);
    // The flag is set directly, so no win sequence runs. No time passes between the two calls
    // either, so the first shake is still counted and a second one would make 2.
    g->isWin = true;
    BoardServices::Scene().CameraShaker(2, 6, 1);
    EXPECT_EQ(shaker->ShakeCount(), 1);
}

}  // namespace

// A special under a curtain cannot go off while the curtain shields it: the
// bonus phase neither fires it nor turns a covered piece into a rocket, and
// the win still ends.
TEST_F(LevelEndTest, ASpecialUnderACurtainDoesNotHoldTheBonusPhase) {
    auto* g = StartWithMoves(3);
    OpenPlay();
    // A curtain of three segments down column 4 from row 7, a row rocket under its middle.
    auto& top = LevelManage::Instance().top;
    for (const auto& [row, key] : std::vector<std::pair<int, std::string>>{{7, "CL1"}, {6, "CL2"}, {5, "CL3"}})
        top[static_cast<std::size_t>(row)][4] = key;
    // A separate loop, so that the three keys are in the level data before the first segment is
    // built.
    for (const auto& [row, key] : std::vector<std::pair<int, std::string>>{{7, "CL1"}, {6, "CL2"}, {5, "CL3"}})
        TopManage::Instance().TopInstantiate(row, 4, key);
    Candy* shielded = Piece(6, 4);
    ASSERT_NE(shielded, nullptr);
    shielded->ChangeToSkill(SkillType::SkillH, false, false);
    g->CheckRemoveTarget20();
    // The wait is the main check: a phase that kept waiting for the shielded rocket to fire would
    // run into the limit.
    ASSERT_TRUE(RunUntil([&] { return BoardServices::Scene().LevelResult() == 1; }, 3000)) << "the bonus phase never ended";
    // Row 6 is left out because the test itself put a rocket there. The rows above and below it
    // must not have been chosen for a bonus rocket.
    for (int row : {5, 7}) {
        Candy* p = Piece(row, 4);
        if (!p) continue;
        EXPECT_FALSE(p->isWinRandomCandy) << "a covered piece became a bonus rocket";
    }
}

TEST_F(LevelEndTest, TheBuyMovesWindowWeighsAgainstThisLevelsGoalTotal) {
    // Level 2 counts 24 and 24 pieces, level 1 twenty: each level its own total.
    const std::pair<std::int32_t, std::int32_t> levels[] = {{1, 48}, {0, 20}, {1, 48}};
    // passed is one less than the level played: 1 gives level 2 with 24 + 24 = 48. Going back to
    // level 2 at the end shows that the total of level 1 is not kept.
    for (const auto& [passed, total] : levels) {
        SCOPED_TRACE(passed + 1);
        U().SetUserLevel(passed);
        StartLevel();
        EXPECT_EQ(LevelServices::BuyMoveCurrentTarget(), total);
    }
}

// ---- what the board draws ------------------------------------------------------------------

namespace {

// The board's own area on the screen, in frame pixels (rows from the top).
struct PixelBox {
    // The left and top edges belong to the box, the right and bottom ones do not, so boxes from 0
    // to 10 hold pixels 0 to 9.
    int x0, y0, x1, y1;
    bool Inside(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

PixelBox BoardBox(engine::Transform* candies) {
    const auto* clip = candies->gameObject()->GetComponent<engine::RectClip2D>();
    const engine::Rect r = clip->rect();
    const engine::Camera* cam = engine::Camera::main();
    // Two opposite corners of the clip rectangle go from the pieces' local space through the world
    // to the screen. The min and max below sort them, whichever corner lands lower.
    const engine::Vec3 a = cam->WorldToScreenPoint(candies->TransformPoint({r.x, r.y, 0}));
    const engine::Vec3 b = cam->WorldToScreenPoint(candies->TransformPoint({r.xMax(), r.yMax(), 0}));
    // Screen points count up from the bottom but bitmap rows count down from the top, so y is
    // subtracted from the height: at height 1920, screen y 1500 is row 420.
    const int h = engine::Screen::height();
    // One pixel of slack for the edge's rounding.
    return {static_cast<int>(std::floor(std::min(a.x, b.x))) - 1, h - static_cast<int>(std::ceil(std::max(a.y, b.y))) - 1,
            static_cast<int>(std::ceil(std::max(a.x, b.x))) + 1, h - static_cast<int>(std::floor(std::min(a.y, b.y))) + 1};
}

// A piece still above the board's top row, on its way in.
bool PieceAbove(engine::Transform* candies) {
    // The edge and the children's positions are both in the local space of the candies object, so
    // they compare directly. The margin of 0.05 keeps rounding at the edge from counting as a
    // piece above.
    const float top = candies->gameObject()->GetComponent<engine::RectClip2D>()->rect().yMax();
    for (int i = 0; i < candies->childCount(); ++i) {
        engine::Transform* t = candies->GetChild(i);
        if (t->gameObject()->activeSelf() && t->localPosition().y > top + 0.05f) return true;
    }
    return false;
}

// The frame with the pieces and without them: outside the board's area the
// two must not differ by a pixel.
::testing::AssertionResult DrawnInsideTheBoard(engine::Transform* candies) {
    // No time passes between the two captures, so hiding the pieces is the one change between
    // them.
    const engine::Bitmap with = engine::ScreenCapture::CaptureScreenshotAsBitmap();
    candies->gameObject()->SetActive(false);
    const engine::Bitmap without = engine::ScreenCapture::CaptureScreenshotAsBitmap();
    // The pieces are shown again before the result is worked out, so play continues whichever
    // return is taken.
    candies->gameObject()->SetActive(true);
    const PixelBox box = BoardBox(candies);
    int outside = 0, inside = 0;
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x)
            if (!(with.At(x, y) == without.At(x, y))) ++(box.Inside(x, y) ? inside : outside);
    // Checked first, because two equal frames would also have no pixel outside, and the test would
    // pass without a piece in view.
    if (inside == 0) return ::testing::AssertionFailure() << "no piece drawn at all";
    if (outside > 0) return ::testing::AssertionFailure() << outside << " pixels of pieces outside the board";
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST_F(LevelEndTest, NewPiecesShowOnlyInsideTheBoardDuringARefillAndTheBonusPhase) {
    auto* g = StartWithMoves(3);
    OpenPlay();
    CandyGameManage* board = CandyGameManage::InstanceManage();
    engine::Transform* candies = board->CandyObjParent.Get();
    // BoardBox and PieceAbove use the clip component without testing it for null, so its absence
    // has to stop the test here.
    ASSERT_TRUE(candies && candies->gameObject()->GetComponent<engine::RectClip2D>());
    // A rocket clears the top row: its column refills from above.
    Candy* top = board->GetCandy(DataManage::GribHeight - 1, DataManage::GribWidth / 2);
    ASSERT_NE(top, nullptr);
    BoardServices::Skills().UseSkill(top, SkillType::SkillH, top->candyType, nullptr, nullptr);
    // The wait ends as soon as a piece is above the edge, which is when an unclipped piece would
    // show outside the board.
    ASSERT_TRUE(RunUntil([&] { return PieceAbove(candies); }, 300)) << "the refill brings pieces in from above";
    EXPECT_TRUE(DrawnInsideTheBoard(candies));

    // The bonus phase's rockets clear and refill the board again.
    g->CheckRemoveTarget20();
    ASSERT_TRUE(g->isWin);
    int checked = 0;
    ASSERT_TRUE(RunUntil([&] {
        // The condition runs while the phase plays, so it also serves to sample it. At most three
        // moments are compared, as each costs two full captures.
        if (PieceAbove(candies) && checked < 3) {
            ++checked;
            EXPECT_TRUE(DrawnInsideTheBoard(candies));
        }
        return BoardServices::Scene().LevelResult() == 1;
    }, 3000));
    // Without this the test could pass although no piece was seen above the board and no frame was
    // compared.
    EXPECT_GT(checked, 0) << "the bonus phase refilled the board";
}
