// The per-frame board step: what it calls, in which order, under which gates;
// the end of a swap and of a move; running out of moves.
#include "BoardFixture.h"

#include "board/model/CandyObj.h"
#include "board/model/Down.h"
#include "engine/Time.h"
#include "framework/ApplicationManager.h"

using namespace boardtest;

// Loads a level scene, steps it frame by frame and compares the names the board step leaves in
// Calls() with exact lists. Play brings a board to an open, idle state, a test then sets flags,
// and Frame or GravityFrame returns what the next frame called. Those flags live on the board, on
// the scene and guide doubles, and in the shared BoardServices::Mechanics(). Play loads the scene
// again for each case, but a test that loops over cases puts the doubles and the mechanics back
// itself.
class BoardStepTest : public BoardTest {
protected:
    void SetUp() override {
        BoardTest::SetUp();
        rt().RegisterScene("GameScene");
    }

    // Starts `level` and opens play once the start's busy time has passed.
    CandyGameManage* Play(int level = 1) {
        // The stored level is one below the level played, so Play(7) writes 6. It is written
        // before the load so that it is in place when the scene starts.
        doubles_.player->userLevel = level - 1;
        rt().LoadSceneNow("GameScene");
        rt().Step(1);
        auto* b = CandyGameManage::InstanceManage();
        b->isInitGame = true;
        b->playCombo = false;
        rt().Step(20);
        return b;
    }

    // Clearing first makes the result the calls of exactly one frame. It is returned by value, so
    // a later clear does not empty a list the caller still holds.
    std::vector<std::string> Frame() {
        Calls().clear();
        rt().Step(1);
        return Calls();
    }
    // The next frame in which gravity runs (at 60 frames a second it runs
    // every other frame: the step keeps 0.02 s between two).
    std::vector<std::string> GravityFrame() {
        // One frame is 0.0167 s, short of the 0.02 s gap, and two are 0.033 s, so the second try
        // is enough and the third is slack. The calls of a frame without gravity are dropped.
        for (int i = 0; i < 3; ++i) {
            auto calls = Frame();
            if (std::find(calls.begin(), calls.end(), "FallingObject") != calls.end()) return calls;
        }
        // The ASSERT macros need a function returning void, so the failure is recorded here and an
        // empty list goes back to the caller.
        ADD_FAILURE() << "gravity never ran";
        return {};
    }
    static bool Has(const std::vector<std::string>& calls, const std::string& c) {
        return std::find(calls.begin(), calls.end(), c) != calls.end();
    }
};

TEST_F(BoardStepTest, CallOrderUnderEachGate) {
    using V = std::vector<std::string>;
    struct Case {
        const char* name;
        std::function<void(BoardStepTest&, CandyGameManage&)> set;
        V expected;
    };
    const V full = {"checkStrawberryLock", "OnUpdata", "CheckRemove", "FallingObject", "ChckShakeRemove", "CheckStalemate",
                    "CheckTip"};
    const std::vector<Case> cases = {
        {"playing", [](auto&, auto&) {}, full},
        {"won: no input and no match pass, no hint",
         [](auto& t, auto&) { t.doubles_.scene->won = true; }, {"FallingObject", "ChckShakeRemove"}},
        {"a tutorial: no hint, no dead-board check",
         [](auto& t, auto&) { t.doubles_.guide->guide = true; },
         {"checkStrawberryLock", "OnUpdata", "CheckRemove", "FallingObject", "ChckShakeRemove"}},
        {"a piece moving: no idle work",
         [](auto&, auto& b) { b.AllCandies().front()->moveState = CandyMoveState::Move; },
         {"checkStrawberryLock", "OnUpdata", "CheckRemove", "FallingObject", "ChckShakeRemove"}},
        {"settings open", [](auto& t, auto&) { t.doubles_.scene->settingShown = true; }, {"checkStrawberryLock"}},
        {"a booster selected", [](auto& t, auto&) { t.doubles_.scene->propSelected = true; },
         {"checkStrawberryLock", "UseProp"}},
        {"developer free moves", [](auto&, auto&) { BoardServices::Mechanics().candyChange.isDebug = true; },
         {"checkStrawberryLock", "OnUpdata"}},
        {"the combo banner and the end of a move",
         [](auto&, auto& b) {
             b.playCombo = true;
             b.removeIndex = 5;
             b.candyswitched = true;
         },
         {"checkStrawberryLock", "OnUpdata", "CheckRemove", "FallingObject", "ChckShakeRemove", "CheckStalemate",
          "CheckTip", "PlayCombo 5", "checkGameObj"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        auto* b = Play();
        k.set(*this, *b);
        // These three gates stop the step before gravity, so GravityFrame would find no
        // FallingObject and report a failure; a single frame is taken instead. The cases are
        // picked by their text, so renaming one in the table means renaming it here too. The
        // std::string makes this a comparison of text and not of pointers.
        const auto calls = k.name == std::string("settings open") || k.name == std::string("a booster selected") ||
                                   k.name == std::string("developer free moves")
                               ? Frame()
                               : GravityFrame();
        EXPECT_EQ(calls, k.expected);
        EXPECT_FALSE(b->playCombo);
        EXPECT_FALSE(b->candyswitched);
        // The doubles and the mechanics outlive the board, so a flag left set would still gate the
        // frames of the next case. The flags set on the board itself need no reset, as Play
        // fetches a new one.
        doubles_.scene->won = doubles_.scene->settingShown = doubles_.scene->propSelected = false;
        doubles_.guide->guide = false;
        BoardServices::Mechanics().candyChange.isDebug = false;
    }
}

TEST_F(BoardStepTest, NothingButTheQueueRunsBeforePlayOpensOrWhileItIsHeld) {
    struct Case {
        const char* name;
        std::function<void(BoardStepTest&, CandyGameManage&)> set;
    };
    const Case cases[] = {
        {"play not open", [](auto&, auto& b) { b.isInitGame = false; }},
        {"a shuffle running", [](auto&, auto& b) { b.isGameStalemate = true; }},
        {"no level scene", [](auto& t, auto&) { t.doubles_.scene->exists = false; }},
        {"the win-continue phase", [](auto& t, auto&) { t.doubles_.scene->winContinue = true; }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        auto* b = Play();
        k.set(*this, *b);
        EXPECT_TRUE(Frame().empty());
        // A second frame is checked because gravity is due only every other frame; together the
        // two cover both kinds.
        EXPECT_TRUE(Frame().empty());
        doubles_.scene->exists = true;
        doubles_.scene->winContinue = false;
    }
}

TEST_F(BoardStepTest, WhileBusyOnlyTheMatchPassRuns) {
    auto* b = Play();
    b->SetDelayTime(0.2f);
    // 0.2 s is 12 frames, so these 10 and the one after them are still busy. The five steps that
    // follow bring the total to 16 frames, or 0.267 s, and the board is idle again.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(Frame(), (std::vector<std::string>{"checkStrawberryLock", "CheckRemove"}));
    // Winning drops the match pass and being busy drops gravity, so with both nothing is left to
    // call.
    doubles_.scene->won = true;
    EXPECT_TRUE(Frame().empty());
    doubles_.scene->won = false;
    rt().Step(5);
    EXPECT_TRUE(Has(GravityFrame(), "CheckTip"));
}

TEST_F(BoardStepTest, GravityRunsAtMostOnceIn002Seconds) {
    Play();
    int gravity = 0;
    // The wait starts anew at each run and the remainder is not carried over: a step that caught
    // up would run gravity up to 50 times in this second (1 / 0.02), not 30.
    for (int i = 0; i < 60; ++i) gravity += Has(Frame(), "FallingObject");
    // 60 frames of 1/60 s: every other frame.
    EXPECT_EQ(gravity, 30);
}

// The swap ends over separate frames. While checkRemove is set, isSwitch stays. Once it is clear,
// one frame ends the swap and raises checkTrigger, and the frame after that consumes checkTrigger
// as the end of the move. SelectCandy has to survive the first of these two and is dropped only in
// the second.
TEST_F(BoardStepTest, TheEndOfASwapAndTheEndOfTheMove) {
    auto* b = Play();
    auto& swap = BoardServices::Mechanics().candyChange;
    swap.isSwitch = true;
    swap.checkRemove = true;
    swap.SelectCandy = b->AllCandies()[0];
    Frame();
    EXPECT_TRUE(swap.isSwitch);  // the match check is still pending
    swap.checkRemove = false;
    Frame();
    EXPECT_FALSE(swap.isSwitch);
    EXPECT_TRUE(swap.checkTrigger);
    EXPECT_TRUE(swap.SelectCandy);
    Frame();
    EXPECT_FALSE(swap.checkTrigger);
    EXPECT_FALSE(swap.SelectCandy);
}

TEST_F(BoardStepTest, OutOfMovesWaitsForAFlyingPlaneThenEndsTheLevel) {
    auto* b = Play();
    LevelManage::Instance().iMove = 0;
    auto* plane = engine::GameObject::Create("fx_swap_with_plane(Clone)", b->FXObjParent.Get());
    auto& swap = BoardServices::Mechanics().candyChange;
    swap.checkTrigger = true;
    Frame();
    EXPECT_TRUE(b->checkGameOver);
    EXPECT_FALSE(b->CheckAirPlaneNoFly());
    // Two seconds, far longer than the delay measured below, so it is the plane that holds the end
    // back and not the delay.
    rt().Step(120);
    EXPECT_FALSE(Has(Calls(), "GameOver"));
    engine::DestroyImmediate(plane);
    EXPECT_TRUE(b->CheckAirPlaneNoFly());
    Calls().clear();
    rt().Step(20);  // 0.33 s: not yet
    EXPECT_FALSE(Has(Calls(), "GameOver"));
    // Now 30 frames, or 0.5 s, have passed since the plane went, so the delay lies between 0.33 s
    // and 0.5 s. Counting the calls, rather than looking for one, also rules out a second
    // GameOver.
    rt().Step(10);
    EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "GameOver"), 1);
    EXPECT_FALSE(b->checkGameOver);
    EXPECT_TRUE(log_->Contains("SIJICHK  run checkgameover check cycle end,will stop game"));
    // With moves left the end of a move starts nothing.
    LevelManage::Instance().iMove = 3;
    swap.checkTrigger = true;
    Frame();
    EXPECT_FALSE(b->checkGameOver);
}

TEST_F(BoardStepTest, AMoveThatClearedNoBubbleGrowsOne) {
    struct Case {
        const char* name;
        bool cleared;
        int collected, required;
        bool grows;
    };
    const Case cases[] = {
        {"no bubble cleared", false, 0, 6, true},
        {"a bubble cleared", true, 0, 6, false},
        {"the goal already met", false, 6, 6, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        auto* b = Play(7);  // bubbles are goal slot 2 of level 7
        ASSERT_EQ(LevelManage::Instance().TargetIndex(LevelTargetType::Bubbles), 2);
        doubles_.scene->targetNum[2] = k.collected;
        doubles_.scene->targetMax[2] = k.required;
        auto bubbles = [&] {
            int n = 0;
            for (int r = 0; r < DataManage::GribHeight; ++r)
                for (int c = 0; c < DataManage::GribWidth; ++c)
                    if (Down* d = b->GetDown(r, c); d && d->key == "PP") ++n;
            return n;
        };
        const int before = bubbles();
        b->candyswitched = true;
        b->ppcleard = k.cleared;
        const auto calls = GravityFrame();
        EXPECT_EQ(bubbles(), before + (k.grows ? 1 : 0));
        // The goal grows along with the board: a new bubble turns 6 required into 7, so it has to
        // be collected as well.
        EXPECT_EQ(doubles_.scene->targetMax[2], k.required + (k.grows ? 1 : 0));
        EXPECT_EQ(Has(calls, "RefreshTarget9"), k.grows);
        EXPECT_FALSE(b->ppcleard);
        if (k.grows) {
            Down* grown = nullptr;
            // Zero scale tells the new bubble from those already on the board, so this search must
            // come before any further step lets it grow.
            for (int r = 0; r < DataManage::GribHeight && !grown; ++r)
                for (int c = 0; c < DataManage::GribWidth; ++c)
                    if (Down* d = b->GetDown(r, c); d && d->key == "PP" && d->transform()->localScale().x == 0) grown = d;
            ASSERT_NE(grown, nullptr);
            // 31 frames are 0.517 s, one frame past the half second.
            rt().Step(31);  // the bubble settles 0.5 s later
            EXPECT_EQ(grown->transform()->localScale().x, 1);
        }
    }
}

TEST_F(BoardStepTest, TrainsAreToldToDriveWhenTheBoardIsIdle) {
    struct Train : CandyObj {
        int drives = 0;
        bool fail = false;
        void hcMoveOn() override {
            // Counted before the throw, so a train that fails still shows that it was told to
            // drive.
            ++drives;
            if (fail) throw std::runtime_error("stuck");
        }
    };
    ApplicationManager::SetAppMode(AppMode::Developing);
    auto* b = Play();
    auto* t1 = engine::GameObject::Create("t1")->AddComponent<Train>();
    auto* t2 = engine::GameObject::Create("t2")->AddComponent<Train>();
    auto* t3 = engine::GameObject::Create("t3")->AddComponent<Train>();
    t1->fail = true;
    t3->isHuocheMove = true;  // already driving
    for (auto* t : {t1, t2, t3}) b->huocheList.emplace_back(t);
    GravityFrame();
    EXPECT_EQ(t1->drives, 1);
    EXPECT_EQ(t2->drives, 1);  // the failing train does not stop the next
    EXPECT_EQ(t3->drives, 0);
    EXPECT_TRUE(log_->Contains("stuck"));
}

TEST_F(BoardStepTest, SwapFeedback) {
    struct Case {
        int moves;
        bool skillChange;
        std::vector<std::string> expected;
    };
    // The move count is looked at first: at 3 the static_3bu animation plays even for a special,
    // and skill_compose is left to specials with more moves, here 8. At 2 a special plays no
    // animation. PlayADSLibao shows up only in the rows without a special, and the sound comes
    // last in every row.
    const Case cases[] = {
        {3, false, {"PlayAnim static_3bu static", "PlayADSLibao", "sound switch_sound_1"}},
        {3, true, {"PlayAnim static_3bu static", "sound switch_sound_1"}},
        {8, true, {"PlayAnim skill_compose static", "sound switch_sound_1"}},
        {8, false, {"PlayADSLibao", "sound switch_sound_1"}},
        {2, true, {"sound switch_sound_1"}},
    };
    auto* b = Play();
    for (const auto& k : cases) {
        doubles_.scene->moveNum = k.moves;
        Calls().clear();
        b->CandyChangeComplete(k.skillChange, {1, 2});
        EXPECT_EQ(Calls(), k.expected) << k.moves << (k.skillChange ? " special" : "");
    }
    Calls().clear();
    b->CandyChangeFailure();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"sound switch_sound_2"}));
}

TEST_F(BoardStepTest, PlayOpensWithTheTutorialAndTheLevelMusic) {
    auto* b = Play();
    // Play has already opened the board by hand, so this is taken back to let InitEnd be what sets
    // it.
    b->isInitGame = false;
    Calls().clear();
    b->InitEnd();
    EXPECT_TRUE(b->isInitGame);
    ASSERT_EQ(Calls().size(), 2u);
    EXPECT_EQ(Calls()[0], "InitGuid");
    EXPECT_TRUE(Calls()[1] == "music bg_music_game1 channel 0 loop fade 5" ||
                Calls()[1] == "music bg_music_game2 channel 0 loop fade 5")
        << Calls()[1];
}
