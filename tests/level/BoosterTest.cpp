// The in-level boosters: unlock levels, what each clears, the stock and its
// free uses, the purchase window when out, the selection rules, the
// windmill's touch rectangle and the developer switch.
#include "HudFixture.h"

#include "board/mechanics/CandyChange.h"
#include "engine/Input.h"
#include "engine/Settings.h"
#include "engine/SpriteRenderer.h"
#include "board/model/GameManage.h"
#include "board/model/ResManage.h"
#include "framework/ApplicationManager.h"
#include "framework/UIManager.h"
#include "level/GameSceneProp.h"
#include "level/testing/RecordingLevelHttp.h"

using namespace leveltest;

namespace {

// Drives the in-level boosters through GameSceneProp, by taps and clicks or by direct calls, and
// checks the pieces, stock, sounds, logs and windows that follow. A booster is first selected,
// then in use once released, then neither; since effects run over several frames, tests wait on
// those flags instead of assuming an instant result. Stock is set before the level starts. The
// last tests cover the developer switch, the developer buttons and the task icon; the switch and
// buttons depend on static state such as the app mode, which has to be put back.
class BoosterTest : public HudTest {
protected:
    // Looked up afresh at each call, because each Play starts the level anew and a kept pointer
    // could outlive its scene.
    static GameSceneProp* P() { return GameSceneProp::Instance(); }
    // A level where `id` is open but not on its unlock level, with `stock` of it.
    GameScene* PlayWith(int id, std::int32_t stock) {
        // Adds the difference, which may be negative, so the stock ends at exactly the wanted
        // number whatever the player held before.
        U().AddUserPropByID(id, stock - U().GetUserPropByID(id));
        // Two past the unlock level keeps clear of the free use: booster 4 unlocks at 8, so 10
        // levels are passed here, while its free use comes at 7 passed.
        return Play(GameSceneProp::UnlockLevel(id) + 2);
    }
    // Taken off the board by a booster (waiting for its turn or going).
    static bool Marked(Candy* p) { return p && p->isRemoveByProp && p->state != CandyState::None; }
};

TEST(GameScenePropUnlock, EachBoosterOpensTheLevelBeforeItsUnlockLevelIsPassed) {
    struct Case {
        int id, unlock;
    };
    // The argument counts levels passed. Booster 4 unlocks at 8: with 6 passed the next level is 7
    // and it stays locked, with 7 passed the next is 8 and it opens.
    for (const Case c : {Case{4, 8}, Case{5, 13}, Case{6, 18}, Case{9, 24}}) {
        EXPECT_EQ(GameSceneProp::UnlockLevel(c.id), c.unlock);
        EXPECT_FALSE(GameSceneProp::IsUnlocked(c.id, c.unlock - 2)) << c.id;
        EXPECT_TRUE(GameSceneProp::IsUnlocked(c.id, c.unlock - 1)) << c.id << ": the unlock level is the next one";
    }
    EXPECT_FALSE(GameSceneProp::IsUnlocked(7, 500)) << "7 is no booster";
}

TEST_F(BoosterTest, LockedBoostersShowTheirLockAndDoNotSelect) {
    // With stock in hand, only the lock can be what refuses the click below.
    U().AddUserPropByID(5, 3);
    Play(11);  // next level 12: the hammer is open, the brush one level short
    auto* b5 = P()->Find(5);
    EXPECT_TRUE(Shown(b5->lock));
    EXPECT_FALSE(Shown(b5->unlock));
    EXPECT_FALSE(Shown(P()->Find(4)->lock));
    P()->OnClickProp(5);
    EXPECT_FALSE(P()->selectProp);
}

TEST_F(BoosterTest, EachLineBoosterMarksItsWholeLineAndNothingElse) {
    struct Case {
        int id, dir;
    };
    // Direction 1 sweeps the target's column and direction 2 its row; booster 5 goes with the
    // first and booster 6 with the second.
    for (const Case c : {Case{5, 1}, Case{6, 2}}) {
        SCOPED_TRACE(c.id);
        auto* g = PlayWith(c.id, 2);
        Candy* target = Piece(4, 4);
        ASSERT_NE(target, nullptr);
        // One method serves both line boosters. The marks are checked straight after the call,
        // before any frame runs.
        P()->UseProp5(target, c.dir);
        auto* b = Board();
        for (Candy* p : b->CandyObjArray.All()) {
            const bool onLine = c.dir == 1 ? p->col == 4 : p->row == 4;
            // A piece on the line that RemoveBySkill refuses has to stay unmarked, so being on the
            // line is not enough.
            EXPECT_EQ(Marked(p), onLine && p->RemoveBySkill()) << p->row << "," << p->col;
        }
        EXPECT_EQ(U().GetUserPropByID(c.id), 1);
        EXPECT_EQ(g->dicUsePropCount[PropKey(c.id)], 1);
        EXPECT_TRUE(shop->Called("OndelPropLog resuse prop_use_lv " + std::to_string(c.id) + " 1 use Prop"));
        // The sweep ends by itself and gives the board back.
        ASSERT_TRUE(RunUntil([] { return !P()->selectProp && !P()->InUse(5) && !P()->InUse(6); }, 600));
        EXPECT_TRUE(CandyChange::Flags().bCheckRemoveClock);
    }
}

TEST_F(BoosterTest, TheHammerOnATappedPieceMarksItAfterItsSwing) {
    auto* g = PlayWith(4, 1);
    P()->OnClickProp(4);
    ASSERT_TRUE(P()->IsSelected(4));
    EXPECT_EQ(P()->ButtonOrder(4), GameSceneProp::kRaisedOrder);
    EXPECT_TRUE(Shown(P()->propMask));
    EXPECT_TRUE(Shown(P()->propTip));
    Candy* target = Piece(3, 3);
    TapCell(3, 3);
    EXPECT_TRUE(P()->InUse(4));
    // The stock drops at once, while the piece is marked only when the swing lands, so the two are
    // checked at different times.
    EXPECT_EQ(U().GetUserPropByID(4), 0) << "taken at the release";
    const float released = engine::Time::time();
    ASSERT_TRUE(RunUntil([&] { return target->isRemoveByProp; }, 90));
    EXPECT_GE(engine::Time::time() - released, 0.74f) << "the swing lands first";
    // Adds up the flags over the whole board, so a neighbour hit by mistake would raise the count
    // above one.
    int marked = 0;
    for (Candy* p : Board()->CandyObjArray.All()) marked += p->isRemoveByProp;
    EXPECT_EQ(marked, 1);
    EXPECT_FALSE(P()->selectProp);
    EXPECT_FALSE(Shown(P()->propMask));
    EXPECT_EQ(P()->ButtonOrder(4), GameSceneProp::kRestOrder);
    EXPECT_EQ(g->dicUsePropCount[EMProps::prop4], 1);
    EXPECT_TRUE(shop->Called("AddEvent EM1_inside_tool_user"));
    EXPECT_EQ(Count("sound prop_hammer"), 1);
}

TEST_F(BoosterTest, ATapOffTheBoardKeepsTheBoosterSelected) {
    PlayWith(4, 1);
    P()->OnClickProp(4);
    // A point in the corner of the screen, off the board: the miss uses up neither the selection
    // nor the stock.
    engine::Automation::Tap({5, 5});
    rt().Step(2);
    EXPECT_TRUE(P()->IsSelected(4));
    EXPECT_FALSE(P()->InUse(4));
    EXPECT_EQ(U().GetUserPropByID(4), 1);
}

TEST_F(BoosterTest, AnEmptyStockOpensThePurchaseWindowExceptOnTheUnlockLevel) {
    struct Case {
        int id;
        std::int32_t passed;  // levels passed
        bool free;
    };
    // A use is free only when the next level is the unlock level. Booster 4 unlocks at 8, so 7
    // passed is free and 8 passed opens the purchase window.
    for (const Case c : {Case{4, 7, true}, Case{4, 8, false}, Case{5, 12, true}, Case{6, 18, false}, Case{9, 23, true}}) {
        SCOPED_TRACE(std::to_string(c.id) + " after " + std::to_string(c.passed));
        // Adding the negative of the current stock empties it.
        U().AddUserPropByID(c.id, -U().GetUserPropByID(c.id));
        Play(c.passed);
        auto* b = P()->Find(c.id);
        EXPECT_EQ(Shown(b->unlock2), c.free) << "the free badge";
        EXPECT_EQ(Shown(b->add), !c.free) << "the plus badge";
        P()->OnClickProp(c.id);
        EXPECT_EQ(P()->IsSelected(c.id), c.free);
        EXPECT_EQ(UIManager::GetUI("BuyPropWindow") != nullptr, !c.free);
        if (c.free) {
            // Booster 9 acts on the whole board and takes no target piece.
            if (c.id == 9) P()->UseProp9();
            else P()->UseProp4(Piece(2, 2));
            EXPECT_EQ(U().GetUserPropByID(c.id), 0) << "a free use takes nothing";
        }
        // Closes the purchase window of this pass, or the next case's lookup could find it and
        // misread a free use.
        UIManager::CloseAllUI(false);
        rt().Step(2);
    }
}

TEST_F(BoosterTest, OnlyTheHammerSelectsWhilePiecesMove) {
    for (int id : {4, 5, 6, 9}) U().AddUserPropByID(id, 2);
    Play(30);
    Candy* moving = Piece(0, 0);
    // One moving piece is enough to block the other boosters. The state is set by hand and no
    // frame is stepped before the clicks, so the board has no chance to settle it.
    moving->moveState = CandyMoveState::Move;
    for (int id : {5, 6, 9}) {
        P()->OnClickProp(id);
        EXPECT_FALSE(P()->IsSelected(id)) << id;
    }
    P()->OnClickProp(4);
    EXPECT_TRUE(P()->IsSelected(4));
    // Cleared first, so that the refusal of booster 6 below is due to the chosen hammer and not to
    // the moving piece.
    moving->moveState = CandyMoveState::None;
    // Another booster's button does nothing while one is chosen; the chosen
    // one's button puts it back.
    P()->OnClickProp(6);
    EXPECT_FALSE(P()->IsSelected(6));
    P()->OnClickProp(4);
    EXPECT_FALSE(P()->selectProp);
    EXPECT_FALSE(Shown(P()->propMask));
    // Of all the clicks above only the hammer's first selects anything, so the refused ones are
    // silent as well.
    EXPECT_EQ(Count("sound game_useprops"), 1) << "a deselect is silent";
}

TEST_F(BoosterTest, TheWindmillActsOnlyInsideTheBoardAndDealsTheBoardAgain) {
    PlayWith(9, 1);
    P()->OnClickProp(9);
    // A miss leaves the windmill selected and silent; the sound count of 0 here makes the later 1
    // belong to the tap on the board.
    engine::Automation::Tap({3, 3});
    EXPECT_TRUE(P()->IsSelected(9));
    EXPECT_EQ(Count("sound fengche"), 0);
    TapCell(4, 4);
    EXPECT_TRUE(P()->InUse(9));
    EXPECT_EQ(Count("sound fengche"), 1);
    EXPECT_EQ(U().GetUserPropByID(9), 0);
    ASSERT_TRUE(RunUntil([] { return Board()->isGameStalemate; }, 60)) << "the deal starts after 0.3 s";
    // Waits for both the selection and the deal to end, since either alone could finish while the
    // other still holds the board.
    ASSERT_TRUE(RunUntil([] { return !P()->selectProp && !Board()->isGameStalemate; }, 900));
    EXPECT_FALSE(P()->InUse(9));
}

TEST_F(BoosterTest, WhileABoosterIsChosenTheBackKeyPutsItBack) {
    PlayWith(4, 1);
    P()->OnClickProp(4);
    // The press and the release fall in separate steps, so a frame runs with the key down.
    engine::Automation::KeyDown("Escape");
    rt().Step(1);
    engine::Automation::KeyUp("Escape");
    rt().Step(1);
    EXPECT_FALSE(P()->selectProp);
    // The key is used up by the deselection and does not also open the exit window.
    EXPECT_EQ(UIManager::GetUI("ExitGameWindow"), nullptr);
}

TEST_F(BoosterTest, ABoosterIsNotChosenOnceTheLevelIsWon) {
    auto* g = PlayWith(4, 1);
    // Set directly, so that the win flag alone is what stops a booster that is open and in stock.
    g->isWin = true;
    P()->OnClickProp(4);
    EXPECT_FALSE(P()->selectProp);
}

// The developer switch asks only in a developer build and only a host set by
// a developer; only the exact reply word shows the developer buttons.
TEST_F(BoosterTest, TheDeveloperSwitchAnswersOnlyTheReplyWordInADeveloperBuild) {
    struct Case {
        bool developing;
        std::string host, reply;
        int status;
        std::string body;
        std::size_t asked;
        bool shown;
    };
    // The first row is a release build and the second has no host, so neither sends a request. The
    // third switches debug on. The rest each break one condition: a body longer than the reply
    // word, a failed status, and an empty reply word that an empty body would otherwise match.
    const Case cases[] = {
        {false, "http://dev.example", "open", 200, "open", 0, false},
        {true, "", "open", 200, "open", 0, true},
        {true, "http://dev.example", "open", 200, "open", 2, true},
        {true, "http://dev.example", "open", 200, "opened", 2, true},
        {true, "http://dev.example", "open", 500, "open", 2, true},
        {true, "http://dev.example", "", 200, "", 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host + " " + c.reply + " " + c.body);
        ApplicationManager::SetAppMode(c.developing ? AppMode::Developing : AppMode::Release);
        engine::Settings::SetString(GameSceneProp::DebugHostSetting, c.host);
        engine::Settings::SetString(GameSceneProp::DebugReplySetting, c.reply);
        // Installed before StartLevel, because the requests go out as the level starts.
        auto http = InstallRecordingLevelHttp();
        http->status = c.status;
        http->body = c.body;
        StartLevel();
        rt().Step(2);
        ASSERT_NE(P(), nullptr);
        EXPECT_EQ(http->asked.size(), c.asked);
        // Both addresses are built from the host as it stands, and the order of the two requests
        // is checked too.
        if (c.asked == 2) {
            EXPECT_EQ(http->asked[0], c.host + "/debug.php");
            EXPECT_EQ(http->asked[1], c.host + "/login.jsp");
        }
        // A developer build shows its buttons anyway; the switch decides isDebug.
        EXPECT_EQ(P()->IsShowDebugBT(), c.shown);
        // Works out the expected flag from the case itself; of the six rows only the third makes
        // it true.
        const bool switched = c.asked == 2 && c.status == 200 && !c.reply.empty() && c.body == c.reply;
        EXPECT_EQ(GameSceneProp::isDebug, switched);
        // The flag is static, so a switched-on case would otherwise leak into the next one.
        GameSceneProp::isDebug = false;
    }
    ApplicationManager::SetAppMode(AppMode::Release);
}

TEST_F(BoosterTest, TheDeveloperButtonsWinOrEndTheLevelInADeveloperBuildOnly) {
    ApplicationManager::SetAppMode(AppMode::Developing);
    auto* g = Play(4);
    ASSERT_TRUE(P()->IsShowDebugBT());
    const std::string buttons = P()->gameObject()->Path() + "/debugObj/";
    engine::Automation::Click(buttons + "Lose");
    rt().Step(2);
    // Comparing the whole list also proves that no other window was opened.
    EXPECT_EQ(windows->calls, std::vector<std::string>{"BuyMoveWindow"}) << "out of moves: the offer";
    windows->calls.clear();
    engine::Automation::Click(buttons + "Win");
    rt().Step(2);
    EXPECT_TRUE(g->isWin);
    EXPECT_EQ(U().GetWinNumByLevel(), 1);
    // A repeated win must not count again, so the number of wins stays at 1.
    engine::Automation::Click(buttons + "Win");
    rt().Step(2);
    EXPECT_EQ(U().GetWinNumByLevel(), 1) << "a level is won once";

    // A release build never wins or ends a level through them.
    ApplicationManager::SetAppMode(AppMode::Release);
    g = Play(5);
    EXPECT_FALSE(P()->IsShowDebugBT());
    // Called directly because the buttons are not shown: the handlers themselves have to refuse in
    // a release build.
    g->OnClickWin();
    g->OnClickLose();
    rt().Step(2);
    EXPECT_FALSE(g->isWin);
    EXPECT_EQ(U().GetWinNumByLevel(), 0);
}

TEST_F(BoosterTest, ASpecialForTodaysTaskPopsItsIconOverItsCell) {
    auto* g = Play(4);
    auto* fx = GameManage::Instance()->FXObjParent.Get();
    ASSERT_NE(fx, nullptr);
    // Searches the effect parent anew at each call, since icons come and go between steps. The
    // rfind with position 0 tests for a name prefix.
    auto pops = [&] {
        std::vector<engine::GameObject*> out;
        for (int i = 0; i < fx->transform()->childCount(); ++i)
            if (auto* go = fx->transform()->GetChild(i)->gameObject(); go->name().rfind("TaskObj", 0) == 0)
                out.push_back(go);
        return out;
    };
    // The first two numbers are the row and column, matching the cell looked up below. One step
    // takes the entry off the list and turns it into an icon.
    g->task.push_back({4, 5, 3, static_cast<std::int32_t>(SkillType::SkillT)});
    rt().Step(1);
    ASSERT_EQ(pops().size(), 1u);
    engine::GameObject* pop = pops().front();
    const engine::Vec3 cell = GameManage::GetPositionByRowCol(4, 5);
    // The icon starts 0.19 up and to the right of the cell's centre, in the effect parent's own
    // space.
    EXPECT_NEAR(pop->transform()->localPosition().x, cell.x + 0.19f, 1e-4);
    EXPECT_NEAR(pop->transform()->localPosition().y, cell.y + 0.19f, 1e-4);
    EXPECT_EQ(pop->GetComponent<engine::SpriteRenderer>()->sprite(), ResManage::At(ResManage::Instance()->Skill_T, 6));
    EXPECT_TRUE(g->task.empty());
    // It rises, fades and is gone after 1.3 s.
    rt().Step(60);
    // Checked before the pointer is used again, because a finished icon is removed and the pointer
    // would then be stale.
    ASSERT_EQ(pops().size(), 1u);
    EXPECT_GT(pop->transform()->localPosition().y, cell.y + 0.19f + 0.2f);
    // These steps carry the icon past its 1.3 s, so only the child list is read afterwards.
    rt().Step(30);
    EXPECT_TRUE(pops().empty());
}

}  // namespace
