// Specials that come without a move: the start bonuses by streak, chosen
// boosters and the pre-level video, the bonuses of later continues, the
// clock's moves, and the gift bag that pays only for a watched video.
#include "HudFixture.h"

#include "data/UserDataDifficult.h"
#include "level/GameSceneFX.h"

using namespace leveltest;

namespace {

using S = SkillType;

// Puts a level into a known state, lets special pieces drop, and compares the specials on the
// board before and after. The start-bonus tests go through Hold, then the player's setup, then a
// Specials snapshot, then Release; the continue, clock and gift bag tests begin with Play and call
// the scene directly. Board()->isInitGame is the signal they share: it is false while drops hold
// the input, so Release can time the bonuses by how long it stays false. Many tests loop over
// cases within one fixture, so recorded calls are cleared or snapshots retaken before the step
// being checked.
class BonusTest : public HudTest {
protected:
    // The level scene with play open but the start bonuses held back, as a
    // tutorial holds them, so the test can set the player up first.
    GameScene* Hold() {
        // Set before StartLevel, because the bonuses could otherwise run during the wait below and
        // there would be nothing left to hold back.
        guide->guide = true;
        auto* g = StartLevel();
        // The two flags differ: isInitGame says the board takes input, while isInit says the start
        // bonuses have been dealt with.
        EXPECT_TRUE(RunUntil([] { return Board()->isInitGame; }, 900));
        EXPECT_FALSE(g->isInit);
        return g;
    }
    // Lets the start bonuses run to their end; the seconds they held input
    // (0 when there was nothing to drop).
    float Release(GameScene* g) {
        guide->guide = false;
        // One step is enough for the scene to notice the guide is gone. If anything is to drop,
        // isInitGame is already false after it, so a board still open means nothing was due.
        rt().Step(1);
        EXPECT_TRUE(g->isInit);
        if (Board()->isInitGame) return 0;
        // The clock starts after that first step, so the result can be a frame short; callers
        // allow 0.1 s.
        const float from = engine::Time::time();
        EXPECT_TRUE(RunUntil([] { return Board()->isInitGame; }, 600));
        return engine::Time::time() - from;
    }
};

TEST_F(BonusTest, StartBonusesFollowTheWinStreak) {
    struct Case {
        std::int32_t streak;
        std::vector<S> kinds;
        float seconds;  // input held: 0.2 s, 0.4 s a bonus, 0.6 s after any
    };
    // Each win adds one kind until the third, and a longer streak adds no more. A streak of 2
    // gives two drops: 0.2 + 2 * 0.4 + 0.6 = 1.6 s.
    const Case cases[] = {
        {0, {}, 0},
        {1, {S::SkillH}, 1.2f},
        {2, {S::SkillH, S::SkillT}, 1.6f},
        {3, {S::SkillH, S::SkillT, S::SkillC}, 2.0f},
        {5, {S::SkillH, S::SkillT, S::SkillC}, 2.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.streak);
        SetStreak(c.streak, 1);
        auto* g = Hold();
        const auto before = Specials();
        shop->calls.clear();
        const float held = Release(g);
        EXPECT_NEAR(held, c.seconds, 0.1f);
        EXPECT_EQ(Added(before), Kinds(c.kinds));
        // The tool event goes with a streak bonus, while the level-enter log is written even at
        // streak 0.
        EXPECT_EQ(shop->Called("AddEvent EM1_front_tool_user"), c.streak >= 1);
        EXPECT_TRUE(shop->Called("OndelLevelLog levelenter"));
    }
}

// A streak of 2 brings SkillH and SkillT, and boosters 1 and 3 add SkillH and SkillC: four drops,
// 2.4 s in all.
TEST_F(BonusTest, ChosenBoostersDropFirstAndAreTakenFromTheStock) {
    SetStreak(2, 1);
    U().AddUserPropByID(1, 2);
    U().AddUserPropByID(3, 2);
    // Read after the top-up, so the checks rest on the difference and not on what the player
    // already owned.
    const std::int32_t rockets = U().GetUserPropByID(1), balls = U().GetUserPropByID(3);
    U().SelectProp(1);
    U().SelectProp(3);
    auto* g = Hold();
    const auto before = Specials();
    EXPECT_NEAR(Release(g), 0.2f + 4 * 0.4f + 0.6f, 0.1f);
    EXPECT_EQ(Added(before), (std::vector<S>{S::SkillH, S::SkillH, S::SkillT, S::SkillC}));
    EXPECT_EQ(U().GetUserPropByID(1), rockets - 1);
    EXPECT_EQ(U().GetUserPropByID(3), balls - 1);
    EXPECT_FALSE(U().GetSelectProp(1));
    EXPECT_FALSE(U().GetSelectProp(3));
    EXPECT_EQ(g->dicUsePropCount[EMProps::prop1], 1);
    EXPECT_EQ(g->dicUsePropCount[EMProps::prop3], 1);
    // Uses count because operator[] would insert a zero entry for the booster that was never used.
    EXPECT_EQ(g->dicUsePropCount.count(EMProps::prop2), 0u);
}

TEST_F(BonusTest, WithoutAPlainPieceNothingDropsAndTheChoiceKeepsItsStock) {
    SetStreak(1, 1);
    U().AddUserPropByID(2, 1);
    const std::int32_t bombs = U().GetUserPropByID(2);
    U().SelectProp(2);
    auto* g = Hold();
    // Turns every piece of types 0 to 5 into a special, so no bonus finds a place to land. The
    // snapshot has to follow, or these changes would count as drops.
    for (Candy* p : Board()->CandyObjArray.All())
        if (p->candyType >= 0 && p->candyType <= 5) p->ChangeToSkill(S::SkillF, false, false);
    const auto before = Specials();
    // The lead of 0.2 s and the tail of 0.6 s still pass, but no 0.4 s step is spent on a drop.
    EXPECT_NEAR(Release(g), 0.2f + 0.6f, 0.1f);
    EXPECT_EQ(Specials(), before);
    EXPECT_EQ(U().GetUserPropByID(2), bombs);
    EXPECT_FALSE(U().GetSelectProp(2));
    EXPECT_TRUE(shop->Called("AddEvent EM1_front_tool_user"));
}

TEST_F(BonusTest, ALadderLevelTakesNoStreakBonus) {
    struct Case {
        bool bombChosen;
        float seconds;
        std::vector<S> kinds;
    };
    // A streak of 3 would bring three kinds elsewhere; here only the chosen booster counts, so one
    // drop takes 1.2 s and no choice takes no time.
    for (const Case& c : {Case{false, 0, {}}, Case{true, 0.2f + 0.4f + 0.6f, {S::SkillT}}}) {
        SCOPED_TRACE(c.bombChosen);
        SetStreak(3, 1);
        U().AddUserPropByID(2, 1);
        if (c.bombChosen) U().SelectProp(2);
        auto* g = Hold();
        UserDataDifficult::Instance().isDifficultLevel = true;
        const auto before = Specials();
        shop->calls.clear();
        EXPECT_NEAR(Release(g), c.seconds, 0.1f);
        EXPECT_EQ(Added(before), c.kinds);
        EXPECT_FALSE(shop->Called("AddEvent EM1_front_tool_user"));
        // The flag sits in a singleton that outlives this pass, so it is put back for the next
        // case and later tests.
        UserDataDifficult::Instance().isDifficultLevel = false;
    }
}

TEST_F(BonusTest, ThePreLevelVideoDropsItsSpecialWithoutTakingStock) {
    struct Case {
        std::int32_t index;
        S kind;
        std::int32_t logged;
    };
    // Index 7 lies past the three known choices and gets the same special and log number as index
    // 2.
    for (const Case c : {Case{0, S::SkillH, 1}, Case{1, S::SkillT, 2}, Case{2, S::SkillC, 3}, Case{7, S::SkillC, 3}}) {
        SCOPED_TRACE(c.index);
        // Without a streak the video's special is the only drop that can appear.
        SetStreak(0, 1);
        auto* g = Hold();
        U().playGameAD = true;
        U().playGameADIndex = c.index;
        const auto before = Specials();
        Release(g);
        EXPECT_EQ(Added(before), std::vector<S>{c.kind});
        EXPECT_FALSE(U().playGameAD);
        EXPECT_TRUE(shop->Called("OndelPropLog resget prop_get_vad " + std::to_string(c.logged) + " 1 add Prop"));
    }
}

TEST_F(BonusTest, EachContinueFromTheSecondOnBringsMoreSpecials) {
    struct Case {
        std::int32_t continues;
        std::vector<S> kinds;
    };
    const Case cases[] = {
        {1, {}},
        {2, {S::SkillF}},
        {3, {S::SkillF, S::SkillH}},
        {4, {S::SkillF, S::SkillH, S::SkillT}},
        {5, {S::SkillF, S::SkillH, S::SkillT, S::SkillC}},
        {7, {S::SkillF, S::SkillH, S::SkillT, S::SkillC}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.continues);
        auto* g = Play(0);
        const auto before = Specials();
        // AddMoveRealive raises the count itself, so it starts one below the continue under test.
        g->buyMoveNum = c.continues - 1;
        g->AddMoveRealive(5);
        EXPECT_EQ(g->buyMoveNum, c.continues);
        // The hold begins inside the call, with no frame in between; the first continue has
        // nothing to drop and leaves the board open.
        EXPECT_EQ(Board()->isInitGame, c.continues == 1) << "input waits for the drops";
        ASSERT_TRUE(RunUntil([] { return Board()->isInitGame; }, 300));
        EXPECT_EQ(Added(before), Kinds(c.kinds));
        EXPECT_EQ(LevelManage::Instance().iMove, 5);
    }
}

TEST_F(BonusTest, ClockMovesAfterSeveralContinuesDropNothing) {
    auto* g = Play(0);
    // With this count a bought continue would bring specials, which shows that AddMove does not go
    // by it.
    g->buyMoveNum = 3;
    const auto before = Specials();
    const std::int32_t moves = LevelManage::Instance().iMove;
    g->AddMove(2);
    EXPECT_TRUE(Board()->isInitGame) << "the clock's moves do not hold the board";
    rt().Step(120);
    EXPECT_EQ(Specials(), before);
    EXPECT_EQ(LevelManage::Instance().iMove, moves + 2);
    EXPECT_FALSE(g->isLianSheng);
}

TEST_F(BonusTest, TheGiftBagIsEarnedOnceLateInTheLevelFromLevel21On) {
    struct Case {
        std::int32_t passed, moves;
        bool earned;
    };
    // The first two cases each miss one condition: 20 levels passed is too few, and 10 moves left
    // is too many.
    for (const Case c : {Case{20, 9, false}, Case{21, 10, false}, Case{21, 9, true}, Case{40, 1, true}}) {
        SCOPED_TRACE(std::to_string(c.passed) + " " + std::to_string(c.moves));
        auto* g = Play(c.passed);
        log->clear();
        g->iMoveNum = c.moves;
        auto* fx = GameSceneFX::Instance();
        // Called twice so that the single sound below proves the second call earns nothing.
        BoardServices::Scene().PlayADSLibao(0, 0);
        BoardServices::Scene().PlayADSLibao(0, 0);
        EXPECT_EQ(fx->addADSReward, c.earned);
        EXPECT_EQ(Shown(fx->adsObj), c.earned);
        EXPECT_EQ(Count("sound ui_item_reward"), c.earned ? 1 : 0);
    }
}

TEST_F(BonusTest, TheGiftBagPaysAColourBallOnlyForAWatchedVideo) {
    struct Case {
        bool available, watched;
        std::size_t balls;
    };
    // The three cases are no video to show, a video left early, and a video watched to the end.
    for (const Case c : {Case{false, false, 0}, Case{true, false, 0}, Case{true, true, 1}}) {
        SCOPED_TRACE(std::to_string(c.available) + std::to_string(c.watched));
        auto* g = Play(25);
        g->iMoveNum = 5;
        BoardServices::Scene().PlayADSLibao(0, 0);
        auto* fx = GameSceneFX::Instance();
        const auto before = Specials();
        shop->videoAvailable = c.available;
        // Old requests and the old tip are cleared, so whatever is found after the click comes
        // from the click.
        shop->pending.clear();
        HideTip();
        engine::Automation::Click(fx->adsObj->Path());
        rt().Step(1);
        EXPECT_EQ(shop->pending.size(), c.available ? 1u : 0u);
        EXPECT_EQ(TipShown().empty(), c.available) << "no video: the player is told so";
        shop->Finish(c.watched);
        // A second answer of the same video pays nothing more.
        shop->Finish(c.watched);
        rt().Step(90);
        // The count constructor gives an empty list for 0 and one SkillC for 1.
        EXPECT_EQ(Added(before), std::vector<S>(c.balls, S::SkillC));
        EXPECT_EQ(Shown(fx->adsObj), c.balls == 0) << "the bag goes with its reward";
        EXPECT_TRUE(Board()->isInitGame);
    }
}

}  // namespace
