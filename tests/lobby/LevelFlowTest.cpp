// A level as a player goes through it, started from the lobby: every press
// is a click on a window's or the HUD's button by its path in the template,
// and the records are read afterwards. A level is decided once: a quit, a
// lost offer and a win never book each other's records, and a booster only
// takes presses meant for the board.
#include "LobbyFixture.h"

#include "BoardIdle.h"

#include <algorithm>
#include <functional>

#include "board/mechanics/MechanicsEntry.h"
#include "board/model/BoardServices.h"
#include "board/model/Candy.h"
#include "board/model/CandyGameManage.h"
#include "board/model/GameManage.h"
#include "board/model/LevelManage.h"
#include "engine/Time.h"
#include "framework/ButtonAnimation.h"
#include "framework/RecordManager.h"
#include "level/GameScene.h"
#include "level/GameSceneProp.h"
#include "level/GameSceneSetting.h"
#include "level/LevelComponents.h"
#include "level/PlayWindow.h"
#include "level/WinWindow.h"
#include "lobby/LevelScene.h"

using namespace lobbytest;

namespace {

// Plays whole levels from the lobby by clicking buttons and stepping frames, then reads the
// player's records. EnterLevel goes through the play window and WaitForPlay holds until the board
// takes input; from there a test sets moves or goals directly to reach a win or a loss quickly.
// Most checks circle around one rule: once a level is won or given up, later events must not book
// a second result. The player's level is the last one finished, so SetUserLevel(4) leads into
// level 5 and a win moves the player to 5.
class LevelFlowTest : public LobbyTest {
protected:
    void SetUp() override {
        LobbyTest::SetUp();
        // The level's mechanics and windows are registered on top of the lobby fixture, before any
        // test can press Play.
        board::RegisterMechanics();
        level::RegisterLevelWindows();
    }

    static UIWindowBase* Window(const char* name) { return UIManager::GetUI(name); }
    static bool IsOpen(const char* name) {
        auto* w = UIManager::GetUI(name);
        // A window that exists but is hidden counts as closed. Tests that wait for GetUI to be
        // non-null ask only whether the window exists.
        return w && w->gameObject()->activeInHierarchy();
    }
    // A click on a button of an open window, by its path inside the window's
    // template, and the frames an animated button needs to report it.
    void Press(const char* window, const std::string& path, int frames = 15) {
        auto* w = Window(window);
        // A failed assertion leaves only this helper. The calling test runs on, so tests check
        // IsOpen themselves where the next steps depend on it.
        ASSERT_NE(w, nullptr) << window << " is not open";
        // The path is relative to the window: "imageBG/Close" is appended to wherever the window's
        // object sits in the scene.
        engine::Automation::Click(w->gameObject()->Path() + "/" + path);
        rt().Step(frames);
    }
    // A click on a part of the level's HUD (the scene component's own object).
    void PressHud(engine::Component* part, const std::string& path, int frames = 15) {
        ASSERT_NE(part, nullptr);
        // An empty path clicks the component's own object, without a trailing slash.
        engine::Automation::Click(part->gameObject()->Path() + (path.empty() ? "" : "/" + path));
        rt().Step(frames);
    }
    void Back() {
        engine::Automation::Key("Escape");
        rt().Step(2);
    }

    static CandyGameManage* Board() { return CandyGameManage::InstanceManage(); }
    static bool Idle() { return testsupport::BoardIdle(); }
    // From the lobby's Play button through the play window into the level,
    // until the board takes input with every start bonus dropped.
    GameScene* EnterLevel() {
        ClickAndWait("LevelSceneCanvas/Pages/Content/MainPage/PlayButton");
        EXPECT_TRUE(IsOpen("PlayWindow"));
        // A gtest ASSERT cannot be used in a function that returns a value, so the failure is
        // reported by EXPECT and handed on as null. Callers must check the result before using it.
        if (!IsOpen("PlayWindow")) return nullptr;
        Press("PlayWindow", "imageBG/playBtnObj");
        return WaitForPlay();
    }
    GameScene* WaitForPlay() {
        // Waits at most 1800 frames. The scene being active is not enough: scene and board must
        // both be initialised, the board idle and no window showing, or the first press could land
        // on something still moving or covered. The null checks come before the members they
        // guard.
        const bool ok = rt().RunUntil(
            [] {
                auto* g = GameScene::Instance();
                return rt_active() == "GameScene" && g && g->isInit && Board() && Board()->isInitGame && Idle() &&
                       !UIManager::IsHasUIShowing();
            },
            60 * 30);
        EXPECT_TRUE(ok) << "the level never opened for play";
        return ok ? GameScene::Instance() : nullptr;
    }
    // Asks the global runtime, so the lambda above can call it without capturing the fixture.
    static std::string rt_active() { return engine::Runtime::Get().activeScene(); }
    // The level's goals replaced by these, as the level file would give them.
    static void SetGoals(GameScene* g, const std::vector<std::pair<int, std::pair<std::string, int>>>& goals) {
        auto& level = LevelManage::Instance();
        // Types and targets are matched by index, so both are filled in the same loop. With {21,
        // {"CANDY_1", 1}} as the only goal, iLevelType holds just 21 and target[0] holds CANDY_1
        // with a count of 1.
        level.iLevelType.clear();
        for (std::size_t i = 0; i < goals.size(); ++i) {
            level.iLevelType.push_back(goals[i].first);
            level.target[i] = {goals[i].second.first, goals[i].second.second};
        }
        // Must follow the loop, since the scene sets up its goals from the lists just filled.
        g->InitTargets();
    }
    static Candy* PieceWithKey(const std::string& key) {
        // Skips empty cells and pieces that carry a skill, and returns the first match in board
        // order, or null when no plain piece has the key.
        for (Candy* p : Board()->CandyObjArray.All())
            if (p && p->key == key && p->nowSkillType == SkillType::None && p->GetIsNone()) return p;
        return nullptr;
    }
    // A one-piece colour goal whose piece is now flying to its slot: the
    // level's win is under way but not yet booked.
    void LastGoalInFlight(GameScene* g) {
        // One piece is enough to finish the level. The goal is named CANDY_1 while the pieces that
        // count for it carry the key "A".
        SetGoals(g, {{21, {"CANDY_1", 1}}});
        Candy* piece = PieceWithKey("A");
        ASSERT_NE(piece, nullptr);
        g->CheckRemoveCandyTarget(21, piece);
        // The callers test the gap between the last piece being counted and the win being booked.
        // If isWin were already set here, they would no longer test that gap.
        ASSERT_FALSE(g->isWin) << "the icon is still flying";
    }
    // The default limit is 1200 frames. It returns false when the time runs out, so the result has
    // to be asserted.
    bool RunUntil(const std::function<bool()>& done, int frames = 60 * 20) { return rt().RunUntil(done, frames); }

    // Takes no level number and so depends on the player's current one. After a win has moved the
    // player on, tests read the record by its key instead.
    std::int32_t Losses() { return U().GetLoseNumByLevel(); }
    std::int32_t Wins() { return U().GetWinNumByLevel(); }
};

}  // namespace

// ---- the booster introduction and level 11 -------------------------------------------------

TEST_F(LevelFlowTest, AfterTenLevelsTheBoostersAreIntroducedChosenAndLevelElevenStarts) {
    // Ten levels finished makes the next one level 11, where the boosters come in.
    U().SetUserLevel(10);
    ClickAndWait("LevelSceneCanvas/Pages/Content/MainPage/PlayButton");
    ASSERT_TRUE(IsOpen("PlayWindow"));
    ASSERT_TRUE(IsOpen("PropUnlock2Window")) << "the introduction";
    // The three of each kind are already credited while the introduction is still open, not when
    // it closes.
    for (int id = 1; id <= 3; ++id) EXPECT_EQ(U().GetUserPropByID(id), 3);
    Press("PropUnlock2Window", "maskBG/Bottom/Panel/Close");
    ASSERT_FALSE(IsOpen("PropUnlock2Window"));
    // A row pressed twice is chosen and put back; the bomb stays chosen.
    Press("PlayWindow", "imageBG/PropList/SelectProp1/Btn");
    EXPECT_TRUE(U().GetSelectProp(1));
    Press("PlayWindow", "imageBG/PropList/SelectProp1/Btn");
    EXPECT_FALSE(U().GetSelectProp(1));
    Press("PlayWindow", "imageBG/PropList/SelectProp2/Btn");
    EXPECT_TRUE(U().GetSelectProp(2));
    // The play button must be back in its usual state once the introduction is gone, or the level
    // could not be started.
    EXPECT_EQ(PlayWindow::Instance()->playBtnObj->GetComponent<ButtonAnimation>()->btnstate, BtnState::Nomal);

    Press("PlayWindow", "imageBG/playBtnObj");
    GameScene* g = WaitForPlay();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(U().GetUserSelectLevel(), 11);
    // Choosing does not spend: the stock goes from 3 to 2 only with the start of the level.
    // Booster 1 was put back and stays at 3.
    EXPECT_EQ(U().GetUserPropByID(2), 2) << "the chosen bomb is used";
    EXPECT_EQ(U().GetUserPropByID(1), 3);
    // The choice is cleared with its use, so the next level does not start with the bomb again.
    EXPECT_FALSE(U().GetSelectProp(2));
    const auto pieces = Board()->CandyObjArray.All();
    // Empty cells come back as null and are skipped. At least one bomb is asked for, not exactly
    // one.
    const auto bombs =
        std::count_if(pieces.begin(), pieces.end(), [](Candy* p) { return p && p->nowSkillType == SkillType::SkillT; });
    EXPECT_GE(bombs, 1);
}

TEST_F(LevelFlowTest, AWindowClosedDuringTheIntroductionStillPlaysWhenOpenedAgain) {
    U().SetUserLevel(10);
    ClickAndWait("LevelSceneCanvas/Pages/Content/MainPage/PlayButton");
    Press("PropUnlock2Window", "maskBG/Bottom/Panel/Close");
    // Leaves before playing, so the gift has been handed out but no level has started. The second
    // opening must neither repeat the introduction nor leave the play button blocked.
    Press("PlayWindow", "imageBG/Close");
    ASSERT_FALSE(IsOpen("PlayWindow"));
    ClickAndWait("LevelSceneCanvas/Pages/Content/MainPage/PlayButton");
    ASSERT_TRUE(IsOpen("PlayWindow"));
    EXPECT_FALSE(IsOpen("PropUnlock2Window")) << "given once";
    EXPECT_EQ(PlayWindow::Instance()->playBtnObj->GetComponent<ButtonAnimation>()->btnstate, BtnState::Nomal);
    Press("PlayWindow", "imageBG/playBtnObj");
    EXPECT_NE(WaitForPlay(), nullptr);
}

// ---- the windows' buttons -------------------------------------------------------------------

TEST_F(LevelFlowTest, ThePlayWindowsRowsBuyAndChooseBoosters) {
    // Level 13 comes next, past the introduction, so no free boosters arrive and the third row
    // starts empty.
    U().SetUserLevel(12);
    U().SetUserGold(1000);
    ClickAndWait("LevelSceneCanvas/Pages/Content/MainPage/PlayButton");
    ASSERT_EQ(U().GetUserPropByID(3), 0);
    // An empty row sells its booster.
    Press("PlayWindow", "imageBG/PropList/SelectProp3/Btn", 30);
    ASSERT_TRUE(IsOpen("BuyPropWindow"));
    Press("BuyPropWindow", "Panel/Buy3", 30);
    EXPECT_EQ(U().GetUserPropByID(3), 3);
    // Only a drop in gold is checked, so a change of price does not break the test.
    EXPECT_LT(U().GetUserGold(), 1000);
    EXPECT_FALSE(IsOpen("BuyPropWindow"));
    // The same button now chooses instead of selling, because the row has stock.
    Press("PlayWindow", "imageBG/PropList/SelectProp3/Btn");
    EXPECT_TRUE(U().GetSelectProp(3));
    // Closing the window puts the choice back.
    Press("PlayWindow", "imageBG/Close");
    EXPECT_FALSE(U().GetSelectProp(3));
    // Undoing the choice costs nothing: the three bought stay in stock.
    EXPECT_EQ(U().GetUserPropByID(3), 3);
}

TEST_F(LevelFlowTest, ThePauseSwitchesAndTheLevelMenuShowTheSameState) {
    GameScene* g = EnterLevel();
    ASSERT_NE(g, nullptr);
    auto* menu = GameSceneSetting::Instance();
    ASSERT_NE(menu, nullptr);
    // Opened by a direct call, since this test is about the switches and not about the way to the
    // window.
    UIManager::OpenUIWindow("GamePauseWindow");
    rt().Step(30);
    ASSERT_TRUE(IsOpen("GamePauseWindow"));
    struct Step {
        const char* button;
        bool musicOff, sfxOff;
    };
    // The rows build on each other, and each gives the state of both switches after its press.
    // Music goes off, effects go off, then each comes back, so the run ends with both on as it
    // began.
    const Step steps[] = {{"Panel/Music", true, false}, {"Panel/SFX", true, true}, {"Panel/Music", false, true},
                          {"Panel/SFX", false, false}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.button);
        Press("GamePauseWindow", s.button);
        // MusicClose is the mark shown while music is off. The level menu must follow each press
        // in the pause window without being opened itself.
        EXPECT_EQ(menu->MusicClose->activeSelf(), s.musicOff);
        EXPECT_EQ(menu->SFXClose->activeSelf(), s.sfxOff);
    }
    Press("GamePauseWindow", "Panel/Continue", 40);
    EXPECT_FALSE(IsOpen("GamePauseWindow"));
    EXPECT_EQ(Losses(), 0);
}

TEST_F(LevelFlowTest, GivingUpThroughTheWindowsBooksOneLoss) {
    struct Case {
        const char* name;
        std::function<void(GameScene*)> giveUp;
    };
    // The order matters: the cases share one player and one level, so losses add up. The last case
    // expects the tip that comes after three losses, one from each case above it.
    const Case cases[] = {
        {"the quit window", [this](GameScene*) {
             // Escape opens the quit window; the loss is booked by confirming there.
             this->Back();
             this->Press("ExitGameWindow", "Panel/Confirm", 30);
         }},
        {"the pause window's quit", [this](GameScene*) {
             UIManager::OpenUIWindow("GamePauseWindow");
             this->rt().Step(30);
             this->Press("GamePauseWindow", "Panel/Quit", 30);
             this->Press("ExitGameWindow", "Panel/Confirm", 30);
         }},
        {"the level menu's exit", [this](GameScene*) {
             auto* menu = GameSceneSetting::Instance();
             this->PressHud(menu, "SettingBtn", 40);
             this->PressHud(menu, "exitObj", 40);
             this->Press("ExitGameWindow", "Panel/Confirm", 30);
         }},
        {"out of moves, the buy-moves window closed", [this](GameScene* g) {
             // With no moves left, GameOver first offers more moves. Turning the offer down is
             // what makes it a loss.
             LevelManage::Instance().iMove = 0;
             g->RefreshMove(false);
             g->GameOver();
             this->rt().Step(40);
             this->Press("BuyMoveWindow", "root/buymove1/Close", 60);
             // Three losses of this level came before: the booster tip shows
             // first, and its button leads on to the replay window.
             ASSERT_TRUE(this->IsOpen("PropShowTipsWindow"));
             this->Press("PropShowTipsWindow", "Panel/Confirm", 30);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        U().SetUserLevel(4);
        U().SetUserGold(500);
        GameScene* g = EnterLevel();
        ASSERT_NE(g, nullptr);
        // Read after entering, so losses from earlier cases and anything the start changed stay
        // out of the comparison.
        const std::int32_t losses = Losses(), gold = U().GetUserGold();
        // An assertion that fails inside the lambda ends only the lambda. The check for the replay
        // window that follows stops the test in that case.
        c.giveUp(g);
        ASSERT_TRUE(IsOpen("RePlayWindow"));
        EXPECT_EQ(Losses(), losses + 1);
        EXPECT_EQ(Wins(), 0);
        EXPECT_EQ(U().GetUserGold(), gold);
        // A late game-over check after the quit opens nothing more.
        g->GameOver();
        rt().Step(30);
        EXPECT_FALSE(IsOpen("BuyMoveWindow"));
        EXPECT_EQ(Losses(), losses + 1);
        // The replay window's Close leads to the lobby.
        Press("RePlayWindow", "imageBG/Close");
        ASSERT_TRUE(Settle());
        EXPECT_EQ(rt().activeScene(), "LevelScene");
        // Checked a third time in the lobby, because leaving the replay window must not book the
        // same loss again.
        EXPECT_EQ(Losses(), losses + 1);
        EXPECT_EQ(U().GetUserLevel(), 4);
    }
}

TEST_F(LevelFlowTest, TheBuyMovesWindowSellsFiveMovesAndTheLevelGoesOn) {
    U().SetUserLevel(4);
    U().SetUserGold(250);
    GameScene* g = EnterLevel();
    ASSERT_NE(g, nullptr);
    LevelManage::Instance().iMove = 0;
    g->RefreshMove(false);
    g->GameOver();
    rt().Step(40);
    Press("BuyMoveWindow", "root/buymove1/MainBtn/buymoveBtn", 30);
    // Polls for the moves instead of reading them at once, as they need not arrive in the frame of
    // the purchase.
    ASSERT_TRUE(RunUntil([&] { return LevelManage::Instance().iMove == 5; }));
    // Five moves cost 100, so 250 becomes 150.
    EXPECT_EQ(U().GetUserGold(), 150);
    // A bought offer leaves the level open: it can still be won or lost.
    EXPECT_FALSE(g->Decided());
    rt().Step(60);
    EXPECT_FALSE(IsOpen("RePlayWindow"));
    EXPECT_EQ(Losses(), 0);
}

// ---- a level decided once -------------------------------------------------------------------

TEST_F(LevelFlowTest, QuittingWithNoMovesLeftOpensNoOfferOverTheReplayWindow) {
    U().SetUserLevel(4);
    U().SetUserGold(500);
    GameScene* g = EnterLevel();
    ASSERT_NE(g, nullptr);
    // The moves are gone but GameOver has not run yet, so the quit comes first and the check
    // arrives at a level already decided.
    LevelManage::Instance().iMove = 0;
    g->RefreshMove(false);
    Back();
    Press("ExitGameWindow", "Panel/Confirm", 30);
    ASSERT_TRUE(IsOpen("RePlayWindow"));
    // The board's game-over check comes after the quit.
    g->GameOver();
    rt().Step(60);
    EXPECT_FALSE(IsOpen("BuyMoveWindow")) << "no moves are sold for a level given up";
    // Unchanged gold shows that no purchase went through behind the replay window.
    EXPECT_EQ(U().GetUserGold(), 500);
    EXPECT_EQ(Losses(), 1);
    EXPECT_EQ(Wins(), 0);
}

TEST_F(LevelFlowTest, AWinUnderWayIsNeitherQuitNorLeftUnbooked) {
    struct Case {
        const char* name;
        std::function<void(GameScene*)> tryToLeave;
    };
    // Each case tries to leave at a different moment around the win, and all must end in the same
    // win window with the same records.
    const Case cases[] = {
        {"Escape while the last icon flies", [this](GameScene* g) {
             this->LastGoalInFlight(g);
             this->Back();
             EXPECT_FALSE(this->IsOpen("ExitGameWindow"));
         }},
        {"the quit window confirmed while the last icon flies", [this](GameScene* g) {
             // The quit window opens while quitting is still allowed, and the last piece is
             // counted only afterwards. Confirm therefore has to look at the level again instead
             // of relying on the check made at opening.
             this->Back();
             ASSERT_TRUE(this->IsOpen("ExitGameWindow"));
             this->LastGoalInFlight(g);
             this->Press("ExitGameWindow", "Panel/Confirm", 30);
             EXPECT_FALSE(this->IsOpen("RePlayWindow"));
         }},
        {"the menu opened while the last icon flies, its exit pressed after the win", [this](GameScene* g) {
             auto* menu = GameSceneSetting::Instance();
             this->PressHud(menu, "SettingBtn", 40);
             ASSERT_TRUE(menu->isShowSetting);
             this->LastGoalInFlight(g);
             // Waits until the win is booked and the cheer has closed, so that the press reaches
             // the menu and not the window above it.
             ASSERT_TRUE(this->RunUntil([&] { return g->isWin && !IsOpen("TipWinWindow"); }));
             this->PressHud(menu, "exitObj", 40);
             EXPECT_FALSE(menu->isShowSetting) << "the menu closes after the win";
             EXPECT_FALSE(this->IsOpen("ExitGameWindow"));
         }},
        {"the menu closed after the win", [this](GameScene* g) {
             auto* menu = GameSceneSetting::Instance();
             this->PressHud(menu, "SettingBtn", 40);
             this->LastGoalInFlight(g);
             ASSERT_TRUE(this->RunUntil([&] { return g->isWin && !IsOpen("TipWinWindow"); }));
             // The same button that opened the menu must still close it after the win.
             this->PressHud(menu, "SettingBtn", 40);
             EXPECT_FALSE(menu->isShowSetting);
         }},
        {"\"<\" between the cheer and the skip button", [this](GameScene* g) {
             this->LastGoalInFlight(g);
             ASSERT_TRUE(this->RunUntil([&] { return g->isWin && !IsOpen("TipWinWindow"); }));
             // Looks only five frames later, enough to see that the press did not leave the level,
             // while the win sequence is still to come.
             this->PressHud(g, "UI/Back", 5);
             EXPECT_EQ(this->rt().activeScene(), "GameScene");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        U().SetUserLevel(4);
        GameScene* g = EnterLevel();
        ASSERT_NE(g, nullptr);
        c.tryToLeave(g);
        // Allows up to 3600 frames, as the icon's flight, the cheer and the rest of the win
        // sequence come before this window.
        ASSERT_TRUE(RunUntil([] { return UIManager::GetUI("WinWindow") != nullptr; }, 60 * 60));
        // The win moved the player on: level 5's records are read by name.
        EXPECT_EQ(U().GetUserLevel(), 5);
        EXPECT_EQ(RecordManager::GetIntRecord(UserData::c_table, "WinNumByLevel_5", 0), 1);
        EXPECT_EQ(RecordManager::GetIntRecord(UserData::c_table, "LoseNumByLevel_5", 0), 0);
        Press("WinWindow", "Panel/playBtn");
        ASSERT_TRUE(Settle());
        EXPECT_EQ(rt().activeScene(), "LevelScene");
        // Read again after the return to the lobby, so that leaving through the win window cannot
        // add a loss to a level already won.
        EXPECT_EQ(RecordManager::GetIntRecord(UserData::c_table, "LoseNumByLevel_5", 0), 0);
        // The lobby's after-win sequence ends with the popup of reaching
        // level 5, closed before the next case.
        ASSERT_TRUE(RunUntil([] { return LevelScene::Instance() && LevelScene::Instance()->initEnd; }));
        UIManager::CloseAllUI(false);
        // Each case wins level 5 afresh.
        RecordManager::SaveRecord(UserData::c_table, "WinNumByLevel_5", 0);
    }
}

TEST_F(LevelFlowTest, ALevelGivenUpIsNotWonByItsLastIcons) {
    U().SetUserLevel(4);
    GameScene* g = EnterLevel();
    ASSERT_NE(g, nullptr);
    // The single goal is set before quitting, so one piece counted afterwards would be enough to
    // win if the level were still open.
    SetGoals(g, {{21, {"CANDY_1", 1}}});
    Back();
    Press("ExitGameWindow", "Panel/Confirm", 30);
    ASSERT_TRUE(IsOpen("RePlayWindow"));
    // A cascade still running under the window counts the last piece.
    g->CheckRemoveCandyTarget(21, PieceWithKey("A"));
    // Gives an icon time to land and a win sequence time to start, so that finding no win means
    // something.
    rt().Step(240);
    EXPECT_FALSE(g->isWin);
    EXPECT_EQ(UIManager::GetUI("WinWindow"), nullptr);
    EXPECT_EQ(Wins(), 0);
    EXPECT_EQ(Losses(), 1);
    EXPECT_EQ(U().GetUserLevel(), 4);
}

TEST_F(LevelFlowTest, BackLeavesAnUndecidedLevelWithoutRecordingIt) {
    U().SetUserLevel(4);
    GameScene* g = EnterLevel();
    ASSERT_NE(g, nullptr);
    // This button leaves directly, without the quit window. Unlike a confirmed quit, it books no
    // loss.
    PressHud(g, "UI/Back", 2);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(rt().activeScene(), "LevelScene");
    EXPECT_EQ(Losses(), 0);
    EXPECT_EQ(Wins(), 0);
}

// ---- boosters and windows -------------------------------------------------------------------

TEST_F(LevelFlowTest, AChosenHammerDoesNotStrikeThroughTheBuyMovesWindow) {
    U().SetUserLevel(9);
    // Enough for one purchase of moves at 100, which must be the only thing paid for here.
    U().SetUserGold(300);
    U().AddUserPropByID(4, 3);
    GameScene* g = EnterLevel();
    ASSERT_NE(g, nullptr);
    auto* props = GameSceneProp::Instance();
    // With hammers in stock the press only selects one. It is spent later, when a cell is tapped.
    PressHud(props, "Prop4", 5);
    ASSERT_TRUE(props->IsSelected(4));
    // The moves run out while the hammer waits for its cell.
    LevelManage::Instance().iMove = 0;
    g->RefreshMove(false);
    g->GameOver();
    rt().Step(40);
    ASSERT_TRUE(IsOpen("BuyMoveWindow"));
    // The press lands over the board while a hammer is armed, so it must be taken by the window
    // alone.
    Press("BuyMoveWindow", "root/buymove1/MainBtn/buymoveBtn", 90);
    EXPECT_EQ(U().GetUserPropByID(4), 3) << "no hammer spent";
    EXPECT_EQ(g->dicUsePropCount[EMProps::prop4], 0);
    EXPECT_FALSE(props->InUse(4));
    EXPECT_EQ(U().GetUserGold(), 200) << "the moves were bought";
    // On the board again, the hammer still works.
    ASSERT_TRUE(RunUntil([&] { return Idle() && !UIManager::IsHasUIShowing(); }));
    // The selection outlives the window, so the player need not choose the hammer again.
    ASSERT_TRUE(props->IsSelected(4));
    Candy* piece = Board()->GetCandy(4, 4);
    ASSERT_NE(piece, nullptr);
    // Pieces are hit by screen position, not by object path, so the cell's place in the world is
    // turned into screen coordinates for the tap.
    const engine::Vec3 s = engine::Camera::main()->WorldToScreenPoint(piece->transform()->position());
    engine::Automation::Tap({s.x, s.y});
    rt().Step(5);
    // One strike takes the stock from 3 to 2, which shows that the earlier press was held back by
    // the window and not by a broken hammer.
    EXPECT_EQ(U().GetUserPropByID(4), 2);
}

// ---- the wins reach the lobby ---------------------------------------------------------------

TEST_F(LevelFlowTest, TheLobbyPaysTheWinsStarsOnce) {
    U().SetUserLevel(4);
    // Taken before the level, so the final comparison covers both the win and its payment.
    const std::int32_t box = U().GetUserStarBox();
    GameScene* g = EnterLevel();
    ASSERT_NE(g, nullptr);
    SetGoals(g, {{20, {"", 1}}});
    g->CheckRemoveTarget20();
    ASSERT_TRUE(RunUntil([] { return UIManager::GetUI("WinWindow") != nullptr; }, 60 * 60));
    // Read while the win window is open, because the lobby empties the pending win once it has
    // paid.
    const std::int32_t stars = U().GetPendingWin().stars;
    ASSERT_GE(stars, 1);
    Press("WinWindow", "Panel/playBtn");
    ASSERT_TRUE(Settle());
    // The after-win sequence pays them as it flies them.
    ASSERT_TRUE(RunUntil([] { return LevelScene::Instance() && LevelScene::Instance()->initEnd; }));
    EXPECT_EQ(U().GetUserStarBox(), box + stars);
    EXPECT_TRUE(U().GetPendingWin().Empty());
    // A new start reads the saved state. If the pending win were still stored, the lobby would pay
    // the stars a second time here.
    Restart();
    Boot();
    EXPECT_EQ(U().GetUserStarBox(), box + stars) << "paid once";
}

TEST_F(LevelFlowTest, TheReplayWindowRetriesWithABoosterChosenInIt) {
    U().SetUserLevel(12);
    U().AddUserPropByID(1, 2);
    GameScene* g = EnterLevel();
    ASSERT_NE(g, nullptr);
    Back();
    Press("ExitGameWindow", "Panel/Confirm", 30);
    ASSERT_TRUE(IsOpen("RePlayWindow"));
    // Read after the quit, so the difference further down holds only what the retry costs.
    const std::int32_t lives = U().GetUserLife();
    Press("RePlayWindow", "imageBG/PropList/SelectProp1/Btn");
    EXPECT_TRUE(U().GetSelectProp(1));
    Press("RePlayWindow", "imageBG/playBtn");
    // The retry goes straight back into the level without the lobby, so only the wait is needed
    // and not EnterLevel.
    ASSERT_NE(WaitForPlay(), nullptr);
    EXPECT_EQ(U().GetUserLife(), lives - 1) << "the retry costs a life";
    EXPECT_EQ(U().GetUserPropByID(1), 1) << "the rocket chosen there is used";
    // Still the one loss from the quit: the retry starts a new attempt without booking another.
    EXPECT_EQ(Losses(), 1);
}

TEST_F(LevelFlowTest, ClosingAWindowGoesBackWithoutARecord) {
    struct Case {
        const char* name;
        std::function<void()> open;
        const char* window;
        const char* close;
    };
    const Case cases[] = {
        {"the quit window", [this] { Back(); }, "ExitGameWindow", "Panel/Close"},
        {"the pause window", [] { UIManager::OpenUIWindow("GamePauseWindow"); }, "GamePauseWindow", "Panel/Close"},
        {"the booster shop", [this] {
             auto* props = GameSceneProp::Instance();
             // With no hammers in stock, the press opens the shop instead of selecting one.
             PressHud(props, "Prop4", 5);
         }, "BuyPropWindow", "Panel/Close"},
    };
    U().SetUserLevel(9);
    U().SetUserGold(1000);
    GameScene* g = EnterLevel();
    ASSERT_NE(g, nullptr);
    // All cases run in the same level, so a window that decided it or spent gold on closing would
    // also show in the cases after it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.open();
        rt().Step(30);
        ASSERT_TRUE(IsOpen(c.window));
        Press(c.window, c.close, 40);
        EXPECT_FALSE(IsOpen(c.window));
        EXPECT_FALSE(g->Decided());
        EXPECT_EQ(Losses(), 0);
        EXPECT_EQ(U().GetUserGold(), 1000);
        EXPECT_EQ(U().GetUserPropByID(4), 0);
    }
    // The hammer bought in its shop, one and nine at a time.
    PressHud(GameSceneProp::Instance(), "Prop4", 30);
    Press("BuyPropWindow", "Panel/Buy1", 40);
    // One hammer is bought, from a stock that the loop has just shown to be 0.
    EXPECT_EQ(U().GetUserPropByID(4), 1);
    EXPECT_LT(U().GetUserGold(), 1000);
}

TEST_F(LevelFlowTest, TheWinWindowsCloseLeavesOnceTheStarsHavePlayed) {
    U().SetUserLevel(4);
    GameScene* g = EnterLevel();
    ASSERT_NE(g, nullptr);
    SetGoals(g, {{20, {"", 1}}});
    // Meets the only goal, which starts the win without playing any moves.
    g->CheckRemoveTarget20();
    ASSERT_TRUE(RunUntil([] { return UIManager::GetUI("WinWindow") != nullptr; }, 60 * 60));
    // The window exists before its stars have played. Close is pressed only once initEnd is set.
    ASSERT_TRUE(RunUntil([] { return UIManager::GetUI<WinWindow>()->initEnd; }, 60 * 10));
    Press("WinWindow", "Panel/Close", 5);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(rt().activeScene(), "LevelScene");
    EXPECT_EQ(U().GetUserLevel(), 5);
    // Leaving by Close books the same single win as leaving by the play button.
    EXPECT_EQ(RecordManager::GetIntRecord(UserData::c_table, "WinNumByLevel_5", 0), 1);
}
