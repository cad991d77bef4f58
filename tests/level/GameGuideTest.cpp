// The level tutorial: each step type's gates, the taught swap taken and
// others refused with real input, input held until the board settles, the
// panel's and button's arrival, the fingers and the arrow, and what hiding
// leaves behind.
#include <algorithm>

#include "GuideFixture.h"
#include "board/mechanics/BoardEvents.h"
#include "board/mechanics/CandyChange.h"
#include "board/model/LevelManage.h"
#include "engine/Skeleton.h"
#include "engine/Time.h"
#include "level/GameSceneProp.h"
#include "level/LevelServices.h"

using namespace leveltest;

namespace {

// The tutorial is checked from two sides. Some tests play a level or hand in steps of their own
// and ask the guide which swaps, taps and boosters it lets through; others call the panel and
// finger methods directly and measure their motion frame by frame, at 60 frames a second. The step
// counter, which reads 1 while the first step is up, says which step rules the input, and
// checkNextGuide shuts the board between a taken gesture and the next step. HidePanel clears one
// step's visuals before the next are made.
class GameGuideTest : public GuideSceneTest {
protected:
    static engine::Vec3 Cell(int row, int col) { return GameManage::GetPositionByRowCol(row, col); }
    // The panel and button are read in anchored coordinates, the same ones ShowPanel is given.
    // GameGuide must exist already, so tests call Ensure first.
    static engine::Vec2 PanelAt() {
        return dynamic_cast<engine::RectTransform*>(GameGuide::Instance()->guidePanel->transform())->anchoredPosition();
    }
    static engine::Vec2 ButtonAt() {
        return dynamic_cast<engine::RectTransform*>(GameGuide::Instance()->guidePanelBtn->transform())->anchoredPosition();
    }
    // The wider tolerance is for a finger that has already moved for a frame when it is read.
    static void ExpectNear(engine::Vec3 a, engine::Vec3 b, float tol = 1e-3f) {
        EXPECT_NEAR(a.x, b.x, tol);
        EXPECT_NEAR(a.y, b.y, tol);
        EXPECT_NEAR(a.z, b.z, tol);
    }
    // Inactive children are searched too. A missing object or skeleton gives an empty name, so a
    // comparison fails instead of crashing.
    static std::string Playing(engine::GameObject* go) {
        auto* sk = go ? go->GetComponentInChildren<engine::SkeletonAnimation>(true) : nullptr;
        return sk ? sk->AnimationName() : "";
    }
};

using Marks = std::map<std::pair<int, int>, std::string>;
// Keys are row and column. The two cells marked "2" are the pair to be swapped, and those marked
// "1" are lit but not part of it. These four marks are also the four raised tiles counted further
// down.
const Marks kMarks{{{4, 2}, "1"}, {{4, 4}, "2"}, {{4, 5}, "2"}, {{6, 6}, "1"}};

}  // namespace

TEST_F(GameGuideTest, EachStepTypeOpensOnlyItsOwnGesture) {
    Play(3);
    // One row holds the answers expected of every gate for a step type. Only the swap step frees a
    // "2" cell for moving, only the double-tap step takes a tap, and only on a "1" cell, and only
    // the booster-on-a-cell step turns an unmarked cell away. The settings stay shut in all of
    // them.
    struct Case {
        int type;
        bool swapTaught, swapLit, swapElsewhere;
        bool tapLit, tapTaught;
        bool cellMarked, cellUnmarked;  // a booster applied to a cell
        bool settings;
    };
    // Cells: (4,4) marked "2", (4,2) marked "1", (0,0) unmarked.
    const Case cases[] = {
        {GuideSwap, true, false, false, false, false, true, true, false},
        {GuideGoals, false, false, false, false, false, true, true, false},
        {GuideHammer, false, false, false, false, false, true, true, false},
        {GuidePropOnCell, false, false, false, false, false, true, false, false},
        {GuideLitCells, false, false, false, false, false, true, true, false},
        {GuideDoubleTap, false, false, false, true, false, true, true, false},
        {GuideMessage, false, false, false, false, false, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // Each round must start afresh: checkNextGuide is left set by the round before, and if it
        // carried over, the double-tap row could not get its one allowed tap.
        RunSteps({MakeStep(c.type, kMarks)});
        EXPECT_EQ(guide->CurrGuideType(), c.type);
        EXPECT_EQ(guide->GridCanMove(4, 4), c.swapTaught);
        EXPECT_EQ(guide->GridCanMove(4, 2), c.swapLit);
        EXPECT_EQ(guide->GridCanMove(0, 0), c.swapElsewhere);
        EXPECT_EQ(guide->GridCanDbClick(4, 2), c.tapLit);
        EXPECT_EQ(guide->GridCanDbClick(4, 4), c.tapTaught);
        EXPECT_EQ(guide->UseProp2(4, 2), c.cellMarked);
        EXPECT_EQ(guide->UseProp2(0, 0), c.cellUnmarked);
        EXPECT_EQ(guide->UseStting(), c.settings);
        // While a gesture settles nothing is taken anywhere.
        guide->checkNextGuide = true;
        // The same cells had just been open under the swap and the double-tap step, so it is the
        // flag that closes them.
        EXPECT_FALSE(guide->GridCanMove(4, 4));
        EXPECT_FALSE(guide->GridCanDbClick(4, 2));
    }
    // No tutorial: everything goes, and the type reads as none.
    RunSteps({});
    guide->isGuide = false;
    EXPECT_TRUE(guide->GridCanMove(0, 0));
    EXPECT_TRUE(guide->GridCanDbClick(0, 0));
    EXPECT_TRUE(guide->UseProp(4));
    EXPECT_EQ(guide->CurrGuideType(), -1);
    // A tutorial left running past its steps answers without reading a step.
    RunSteps({MakeStep(GuideSwap, kMarks)});
    // There is one step and the counter says 5 while isGuide is still on. The gates must notice
    // the range and refuse, unlike the case without a tutorial, where they allow everything.
    guide->iStep = 5;
    EXPECT_FALSE(guide->GridCanMove(4, 4));
    EXPECT_FALSE(guide->GridCanDbClick(4, 2));
    EXPECT_FALSE(guide->UseProp(4));
    EXPECT_EQ(guide->CurrGuideType(), -1);
}

TEST_F(GameGuideTest, OnlyTheTaughtBoosterButtonIsTakenAndItAdvancesAtOnce) {
    Play(3);
    struct Case {
        int type, taught;
    };
    const Case cases[] = {{GuideHammer, 4}, {GuideBrush, 5}, {GuideGlove, 6}, {GuideWindmill, 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // The second step gives the press somewhere to go, so the counter can be seen to move from
        // 1 to 2.
        RunSteps({MakeStep(c.type), MakeStep(GuidePropOnCell, kMarks)});
        for (int id : {4, 5, 6, 9})
            if (id != c.taught) {
                // A refused button must also leave the counter alone, which is checked once after
                // all of them.
                EXPECT_FALSE(guide->UseProp(id)) << id;
            }
        EXPECT_EQ(guide->iStep, 1);
        // The press moves on before the booster's own handling runs.
        EXPECT_TRUE(guide->UseProp(c.taught));
        EXPECT_EQ(guide->iStep, 2);
        EXPECT_TRUE(guide->isGuide);
        // The current step now asks for a cell, so even the taught booster's button is refused.
        EXPECT_FALSE(guide->UseProp(c.taught));
    }
    // The booster's effect ends: the tutorial moves past its last step, and
    // every later end repeats the end without applying the boosters twice.
    guide->PropEnd();
    // The panel goes at the first end already. That the tutorial is over is asked only after
    // PropEnd2.
    EXPECT_FALSE(GameGuide::Instance()->guidePanel->activeSelf());
    guide->PropEnd2();
    EXPECT_FALSE(guide->isGuide);
    EXPECT_TRUE(GameScene::Instance()->isInit);
    guide->PropEnd2();
    EXPECT_FALSE(guide->isGuide);
}

TEST_F(GameGuideTest, TheTaughtSwapIsTakenOthersAreRefusedAndInputWaitsForTheBoard) {
    // Here the level's own tutorial runs, a swap step followed by a goals step, and not steps made
    // by the test.
    Play(1);
    ASSERT_EQ(guide->CurrGuideType(), GuideSwap);
    auto* board = GameManage::Instance();
    EXPECT_TRUE(board->GuideMask->activeSelf());
    EXPECT_EQ(board->GuidObjArray.All().size(), 4u);
    const int moves = LevelManage::Instance().iMove;
    int judged = 0;
    // Counts each swap the board gets as far as judging, so a refused swipe shows as no change.
    auto handle = BoardEvents::OnSwap().Add([&](const SwapJudged&) { ++judged; });
    struct Case {
        const char* what;
        int r1, c1, r2, c2;
    };
    // Each pair breaks the rule in a different way: no taught cell, a taught cell only at the far
    // end, or a taught cell left in a wrong direction. Only a swap with a "2" at both ends may
    // pass.
    const Case refused[] = {{"an unlit pair", 0, 0, 0, 1}, {"from a lit cell to a taught one", 4, 3, 4, 4},
                            {"from a taught cell to an unlit one", 4, 5, 4, 6}, {"from a taught cell upwards", 4, 4, 5, 4}};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        Swipe(c.r1, c.c1, c.r2, c.c2);
        // Half a second is waited so that a swap that starts late would still be caught.
        rt().Step(30);
        EXPECT_EQ(judged, 0);
        EXPECT_EQ(LevelManage::Instance().iMove, moves);
        EXPECT_EQ(guide->iStep, 1);
    }
    Swipe(4, 4, 4, 5);
    // The swap is judged before any further frame is stepped here. The mask and panel go at once
    // too, but the counter stays at 1 until the board is quiet.
    EXPECT_EQ(judged, 1);
    EXPECT_EQ(LevelManage::Instance().iMove, moves - 1);
    EXPECT_TRUE(guide->checkNextGuide);
    EXPECT_FALSE(board->GuideMask->activeSelf());
    EXPECT_FALSE(GameGuide::Instance()->guidePanel->activeSelf());
    // Held while anything moves: every frame until the next step shows, no
    // swap is taken and pieces are still busy or icons still fly.
    bool sawBusy = false;
    for (int frames = 0; guide->iStep == 1; ++frames) {
        // The bound is 50 seconds of frames, so a tutorial that never moves on fails instead of
        // hanging.
        ASSERT_LT(frames, 3000);
        EXPECT_FALSE(guide->GridCanMove(4, 4));
        sawBusy = sawBusy || !BoardIdle();
        rt().Step(1);
    }
    // Without this the loop could pass although no piece ever moved, and the waiting would not
    // have been tested.
    EXPECT_TRUE(sawBusy);
    EXPECT_TRUE(BoardIdle());
    // A settled board is not enough: target icons still in flight must have landed as well before
    // the next step.
    EXPECT_EQ(GameScene::Instance()->GetAllITargetMoveNum(), 0);
    EXPECT_FALSE(guide->checkNextGuide);
    EXPECT_EQ(guide->CurrGuideType(), GuideGoals);
    EXPECT_TRUE(board->GuidObjArray.All().empty());
    // The goals step takes no swap either.
    Swipe(0, 0, 0, 1);
    EXPECT_EQ(judged, 1);
    // The handler refers to the local counter, so it has to go before the test returns.
    BoardEvents::OnSwap().Remove(handle);
}

TEST_F(GameGuideTest, ThePanelSlidesInOvershootsAndThenTheButtonDrops) {
    Play(3);
    auto* g = GameGuide::Ensure();
    ASSERT_NE(g, nullptr);
    g->ShowPanel(GuideMessage, "Read me", 100, -200, true);
    EXPECT_TRUE(g->guidePanel->activeSelf());
    EXPECT_FALSE(g->guidePanelBtn->gameObject()->activeSelf());
    EXPECT_EQ(g->guidePanelText->text(), "Read me");
    EXPECT_FLOAT_EQ(PanelAt().x, 100);
    // The panel starts 1000 below its place, -200 - 1000 = -1200, with x already final, so it only
    // travels upwards.
    EXPECT_FLOAT_EQ(PanelAt().y, -1200);
    float highest = -1e9f, lowest = 1e9f;
    int framesToRest = 0;
    // The button turning active is the sign that the panel has come to rest, so the frame it
    // happens on gives the length of the slide.
    for (int f = 1; f <= 60 && !g->guidePanelBtn->gameObject()->activeSelf(); ++f) {
        rt().Step(1);
        framesToRest = f;
        // Frame 22 is past 1/3 s. Counting earlier frames would make the starting -1200 the lowest
        // point and hide the undershoot.
        if (f > 21) {  // past the first third of a second
            highest = std::max(highest, PanelAt().y);
            lowest = std::min(lowest, PanelAt().y);
        }
    }
    // 1/3 s in, then +10 and -10 for 0.1 s each, back in 0.09 s: about 0.62 s.
    EXPECT_NEAR(framesToRest / 60.0f, 0.623f, 0.04f);
    // The turning points are 10 either side of -200. Positions are seen once a frame and can miss
    // the exact peak, hence the tolerance.
    EXPECT_NEAR(highest, -190, 2.5f);
    EXPECT_NEAR(lowest, -210, 2.5f);
    EXPECT_FLOAT_EQ(PanelAt().y, -200);
    // The button appears at 0 and then drops to -180, reached within the 30 frames that follow.
    EXPECT_FLOAT_EQ(ButtonAt().y, 0);
    rt().Step(30);
    EXPECT_FLOAT_EQ(ButtonAt().x, 0);
    EXPECT_FLOAT_EQ(ButtonAt().y, -180);
    {
        // Where it drops to, the button sits inside the panel's box.
        engine::Vec3 panel[4], button[4];
        dynamic_cast<engine::RectTransform*>(g->guidePanel->transform())->GetWorldCorners(panel);
        dynamic_cast<engine::RectTransform*>(g->guidePanelBtn->transform())->GetWorldCorners(button);
        // Corner 0 is the bottom left and corner 2 the top right, so these two pairs are enough to
        // show that the box is contained.
        EXPECT_GE(button[0].y, panel[0].y) << "below the panel";
        EXPECT_GE(button[0].x, panel[0].x);
        EXPECT_LE(button[2].x, panel[2].x);
        EXPECT_LE(button[2].y, panel[2].y);
    }
    // Without the button the panel comes to rest alone.
    g->HidePanel();
    g->ShowPanel(GuideSwap, "Swap", 0, 300, false);
    // 60 frames are well over the 0.62 s the slide takes, so this is the place of rest.
    rt().Step(60);
    EXPECT_FLOAT_EQ(PanelAt().y, 300);
    EXPECT_FALSE(g->guidePanelBtn->gameObject()->activeSelf());
}

TEST_F(GameGuideTest, TheSwapFingerSlidesBetweenTheCellsWithTheArrowAtItsStart) {
    Play(3);
    auto* g = GameGuide::Ensure();
    const engine::Vec3 F = GameGuide::kFingerOffset;
    // The finger's path does not depend on the order of the cells: it runs from column 2 to column
    // 3, or from row 4 to row 3, either way. Only the arrow tells the orders apart. Across, it
    // turns by 90 or -90 and moves 0.2 to the left for the first; up and down, it keeps its angle
    // and moves up by 0.2 or not at all.
    struct Case {
        const char* what;
        std::pair<int, int> a, b;
        engine::Vec3 from, to, arrow;
        float turn;
    };
    const Case cases[] = {
        {"left to right", {4, 2}, {4, 3}, Cell(4, 2) + F, Cell(4, 3) + F, Cell(4, 2) + engine::Vec3{-0.2f, 0, 0}, 90},
        {"right cell first", {4, 3}, {4, 2}, Cell(4, 2) + F, Cell(4, 3) + F, Cell(4, 2), -90},
        {"lower cell first", {3, 5}, {4, 5}, Cell(4, 5) + F, Cell(3, 5) + F, Cell(4, 5) + engine::Vec3{0, 0.2f, 0}, 0},
        {"upper cell first", {4, 5}, {3, 5}, Cell(4, 5) + F, Cell(3, 5) + F, Cell(4, 5), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The finger of the round before is removed first, so the references read below belong to
        // this case.
        g->HidePanel();
        g->ShowShouZhi({c.a, c.b});
        engine::GameObject* finger = g->shouzhi.Get();
        engine::GameObject* arrow = g->hint.Get();
        ASSERT_TRUE(finger && arrow);
        EXPECT_EQ(finger->transform()->parent(), GameManage::Instance()->GuideObjParent.Get());
        // The arrow is placed and turned while still hidden and comes on with the first frame.
        EXPECT_FALSE(arrow->activeSelf());
        ExpectNear(arrow->transform()->localPosition(), c.arrow);
        EXPECT_FLOAT_EQ(arrow->transform()->localEulerAngles().z, c.turn);
        rt().Step(1);
        EXPECT_TRUE(arrow->activeSelf());
        EXPECT_EQ(Playing(finger), GameGuide::SlideAnim);
        // One frame of the slide has already passed, so the finger is a little beyond its start.
        ExpectNear(finger->transform()->localPosition(), c.from, 0.05f);
        // One second of slide, a rest at the end, and the next round 1.4525 s
        // after the first.
        int arrived = 0, again = 0;
        std::string atEnd;
        // 100 frames are about 1.67 s, enough to see the second round begin at 1.4525 s, near
        // frame 87.
        for (int f = 2; f <= 100 && !again; ++f) {
            rt().Step(1);
            const engine::Vec3 p = finger->transform()->localPosition();
            const engine::Vec3 d = p - c.to, e = p - c.from;
            // The first frame at the far end is kept. The return to the start counts only after
            // it, or the opening frames would be taken for the second round.
            if (!arrived && std::abs(d.x) + std::abs(d.y) < 1e-3f) arrived = f;
            // Read five frames into the rest, when the finger stands still and its closing
            // animation should be playing.
            if (arrived && f == arrived + 5) atEnd = Playing(finger);
            if (arrived && std::abs(e.x) + std::abs(e.y) < 0.05f) again = f;
        }
        EXPECT_NEAR(arrived / 60.0f, 1.0f, 0.05f);
        EXPECT_EQ(atEnd, GameGuide::SlideOutAnim);
        EXPECT_NEAR(again / 60.0f, 1.4525f, 0.05f);
        EXPECT_EQ(Playing(finger), GameGuide::SlideAnim);
    }
    // One cell: nothing is made.
    g->HidePanel();
    const int children = GameManage::Instance()->GuideObjParent->childCount();
    g->ShowShouZhi({{4, 2}});
    EXPECT_EQ(GameManage::Instance()->GuideObjParent->childCount(), children);
    // HidePanel dropped the earlier finger, and a single cell gives no pair to slide between, so
    // the reference stays empty.
    EXPECT_FALSE(g->shouzhi);
}

TEST_F(GameGuideTest, TapFingersStandBelowRightOfTheirPointAndLoop) {
    Play(3);
    auto* g = GameGuide::Ensure();
    struct Case {
        bool twice;
        const char* anim;
    };
    for (const Case c : {Case{false, GameGuide::TapAnim}, Case{true, GameGuide::DoubleTapAnim}}) {
        SCOPED_TRACE(c.anim);
        const engine::Vec3 p = Cell(2, 6);
        if (c.twice) g->ShowShouZhiShuangji(p.x, p.y, p.z);
        else g->ShowShouZhiDianji(p.x, p.y, p.z);
        engine::GameObject* finger = g->shouzhi.Get();
        ASSERT_NE(finger, nullptr);
        ExpectNear(finger->transform()->localPosition(), p + engine::Vec3{0.6f, -1, 0});
        auto* sk = finger->GetComponentInChildren<engine::SkeletonAnimation>(true);
        ASSERT_NE(sk, nullptr);
        EXPECT_EQ(sk->AnimationName(), c.anim);
        // The finger has to go on tapping until the step is hidden, so its animation must loop.
        EXPECT_TRUE(sk->state().GetCurrent(0)->loop());
        g->HidePanel();
    }
}

TEST_F(GameGuideTest, HidingLeavesNothingOfTheStepVisible) {
    Play(3);
    RunSteps({MakeStep(GuideGoals), MakeStep(GuideSwap, kMarks)});
    // With the counter back at 0, NextStep brings up the first step.
    guide->iStep = 0;
    guide->NextStep();
    auto* g = GameGuide::Instance();
    auto* board = GameManage::Instance();
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->targetGuid->activeSelf());
    // The goals are lifted by raising the sorting order of their parent's canvas, which is why
    // hiding must put that order back.
    EXPECT_EQ(g->targetGuid->transform()->parent()->gameObject()->GetComponent<engine::Canvas>()->sortingOrder(),
              GameGuideManage::kRaisedOrder);
    // The button comes only after the panel's 0.62 s slide, so it cannot be pressed before this
    // wait.
    rt().Step(60);
    EXPECT_TRUE(g->guidePanelBtn->gameObject()->activeSelf());
    PressContinue();
    // The continue button moves to the swap step: tiles, finger, arrow, panel, mask.
    EXPECT_EQ(guide->CurrGuideType(), GuideSwap);
    EXPECT_EQ(board->GuidObjArray.All().size(), 4u);
    EXPECT_TRUE(board->GuideMask->activeSelf());
    rt().Step(5);
    // A reference of the test's own is kept, because g->shouzhi may be cleared by the hiding. This
    // one turning empty shows that the object itself is gone.
    engine::Ref<engine::GameObject> finger(g->shouzhi.Get());
    ASSERT_TRUE(finger);
    g->HidePanel();
    rt().Step(1);
    EXPECT_FALSE(finger);
    // Unlike the finger, the arrow is kept and only switched off, so it can still be asked here.
    EXPECT_FALSE(g->hint->activeSelf());
    EXPECT_TRUE(board->GuidObjArray.All().empty());
    EXPECT_FALSE(g->guidePanel->activeSelf());
    EXPECT_FALSE(g->guidePanelBtn->gameObject()->activeSelf());
    EXPECT_FALSE(g->targetGuid->activeSelf());
    EXPECT_FALSE(g->targetMove->activeSelf());
    EXPECT_FALSE(board->GuideMask->activeSelf());
    EXPECT_EQ(g->targetGuid->transform()->parent()->gameObject()->GetComponent<engine::Canvas>()->sortingOrder(),
              GameGuideManage::kNormalOrder);
}

TEST_F(GameGuideTest, ABoosterTutorialIsPlayedToItsEndOnAFreshProfile) {
    // A fresh player entering the level directly: the taught booster is still
    // locked by the levels passed, and none is in stock.
    for (const auto& [level, booster] : {std::pair{8, 4}, std::pair{13, 5}}) {
        SCOPED_TRACE(level);
        U().SetUserLevel(0);
        Play(level);
        ASSERT_TRUE(guide->isGuide);
        ASSERT_TRUE(guide->Teaches(booster));
        auto* props = GameSceneProp::Instance();
        ASSERT_NE(props, nullptr);
        const std::string button = props->gameObject()->Path() + "/Prop" + std::to_string(booster);
        // At most ten steps are played, so a tutorial that keeps going ends the loop and fails the
        // check after it.
        for (int guard = 0; guide->isGuide && guard < 10; ++guard) {
            const GuideData* step = guide->CurrentStep();
            ASSERT_NE(step, nullptr);
            SCOPED_TRACE(step->guideType);
            const int before = guide->iStep;
            // The step type decides the gesture: a booster's button if the step teaches one, a tap
            // on the marked cell, or else the continue button.
            if (GameGuideManage::PropOfStep(step->guideType) != 0) {
                engine::Automation::Click(button);
            } else if (step->guideType == GuidePropOnCell) {
                // If no cell is marked "1", row stays -1 and the assertion stops the test before a
                // tap is aimed off the board.
                int row = -1, col = -1;
                for (int r = 0; r < DataManage::GribHeight; ++r)
                    for (int c = 0; c < DataManage::GribWidth; ++c)
                        if (step->Mark(r, c) == "1") row = r, col = c;
                ASSERT_GE(row, 0);
                // The tap waits until the pieces have settled, since the board may still be moving
                // when the step comes up.
                ASSERT_TRUE(RunUntil([&] { return BoardIdle(); }));
                engine::Automation::Tap(CellOnScreen(row, col));
            } else {
                // The guide and its button may not exist yet in the first frames of a step, so
                // each is checked before it is asked.
                ASSERT_TRUE(RunUntil([] {
                    auto* g = GameGuide::Instance();
                    return g && g->guidePanelBtn && g->guidePanelBtn->gameObject()->activeInHierarchy();
                }));
                PressContinue();
            }
            // Either sign will do, as the last step may end the tutorial instead of moving the
            // counter. The limit is 600 frames, ten seconds.
            ASSERT_TRUE(RunUntil([&] { return guide->iStep != before || !guide->isGuide; }, 60 * 10))
                << "step " << before << " did not move on";
        }
        EXPECT_FALSE(guide->isGuide) << "the tutorial ran to its end";
        // None was in stock before, so zero means that the use was neither charged nor left a
        // spare booster behind.
        EXPECT_EQ(U().GetUserPropByID(booster), 0) << "free inside its tutorial";
        EXPECT_EQ(LevelServices::PropGuide().Teaches(booster), false) << "and locked again after it";
    }
}
