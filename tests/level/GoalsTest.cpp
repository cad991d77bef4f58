// Level goals: each kind's set-up count and win test, what the board's
// reports add, the slot's count changing as icons land, and the flights'
// timing figures.
#include "LevelFixture.h"

#include <algorithm>
#include <climits>

#include "board/model/Candy.h"
#include "board/model/GameManage.h"
#include "level/LevelServices.h"

using namespace leveltest;

namespace {

// Fixture that hands out pieces of the live board, so that tests can give them other keys and
// report them as removed. The pointers are plain and stay good only while the piece exists, so
// they should be fetched again after the board has changed.
class GoalsTest : public LevelSceneTest {
protected:
    // Pieces of the live board with that key, bottom row first.
    std::vector<Candy*> PiecesOf(const std::string& key) const {
        // An entry of AllCandies may refer to nothing, so each one is resolved and checked before
        // its key is read.
        std::vector<Candy*> out;
        for (const auto& ref : GameManage::Instance()->AllCandies())
            if (Candy* c = ref.Get(); c && c->key == key) out.push_back(c);
        return out;
    }
    // Returns the first n pieces whatever their key, or fewer when the board has fewer. Repeated
    // calls on an unchanged board return the same pieces.
    std::vector<Candy*> AnyPieces(std::size_t n) const {
        std::vector<Candy*> out;
        for (const auto& ref : GameManage::Instance()->AllCandies())
            if (Candy* c = ref.Get(); c && out.size() < n) out.push_back(c);
        return out;
    }
    // The text the player sees, which can lag behind iTargetNum while icons are in flight.
    static std::string Shown(GameScene* g, int slot) { return g->targetNum[static_cast<std::size_t>(slot)]->text(); }
};

TEST(GoalLetters, CandyKeysNameTheirColourLetter) {
    // The number picks the letter, 1 for A up to 6 for F. Zero, a missing or non-numeric ending
    // and a key without the prefix all give an empty string rather than a wrong letter.
    const std::pair<const char*, const char*> cases[] = {
        {"CANDY_1", "A"}, {"CANDY_2", "B"}, {"CANDY_6", "F"}, {"CANDY_0", ""}, {"CANDY_", ""}, {"A", ""}, {"CANDY_x", ""},
    };
    for (const auto& [key, letter] : cases) EXPECT_EQ(GameScene::ColourLetter(key), letter) << key;
}

TEST(GoalFlights, TimesAndDrawingOrdersStayInRange) {
    struct Case {
        int row;
        bool rowTerm;
        float distance, k, time;
    };
    // The time is distance / k, plus 0.02 s for each row below row 8 when the row term is on. Row
    // 3 at distance 20 and speed 10 gives 2 + 5 * 0.02 = 2.1.
    const Case cases[] = {
        {8, true, 0, 10, 0},        // the top row of nine adds nothing
        {0, true, 0, 10, 0.16f},    // each row below adds 0.02 s
        {3, true, 20, 10, 2.1f},    //
        {12, true, 10, 10, 1.0f},   // rows above the ninth never shorten the flight
        {0, false, 16, 8, 2.0f},    // no row term
        {0, true, -5, 10, 0.16f},   // a distance below 0 counts as 0
        {4, true, 10, 0, 0.08f},    // no speed: only the row term
    };
    for (const auto& c : cases)
        EXPECT_NEAR(GameScene::FlightTime(c.row, c.rowTerm, c.distance, c.k), c.time, 1e-5f)
            << "row " << c.row << " d " << c.distance;

    // The order is held between 100 and 32767, the largest signed 16-bit value. Inputs such as
    // 1e30 have to be limited before the conversion, because a float that large does not fit an
    // int.
    const std::tuple<float, float, int> orders[] = {
        {0.5f, 10.0f, 160}, {0, 0, 100}, {-3, 0, 100}, {0, -1000, 100}, {1, 1e9f, 32767}, {1e30f, 0, 32767},
    };
    for (const auto& [t, now, order] : orders) EXPECT_EQ(GameScene::FlightSortingOrder(t, now), order) << t << " " << now;
}

// Each kind: what its set-up requires, what a report adds and when its test passes.
TEST_F(GoalsTest, EachKindCountsItsReportsAndKnowsWhenItIsMet) {
    auto* g = StartLevel();
    ASSERT_NE(g, nullptr);
    LevelManage::Instance().iDownCollectIndex = 20;
    // Each case puts one goal in slot 0, sends its report and compares the count and the win test
    // straight away, before any icon has landed.
    struct Case {
        const char* name;
        Goal goal;
        std::function<void(GameScene*)> report;  // reports one item, or the test's items
        std::int32_t counted;
        bool met;
    };
    // Renames the first piece of the board, so nearly every case works on the same piece. That is
    // why marks and skills set by one case have to be undone before the next.
    auto pieceWithKey = [this](const std::string& key) {
        Candy* c = AnyPieces(1).front();
        c->key = key;
        return c;
    };
    const Case cases[] = {
        {"5 by key", {5, "A", 1}, [&](GameScene* s) { s->CheckRemoveTarget5(pieceWithKey("A")); }, 1, true},
        {"5 other key", {5, "A", 1}, [&](GameScene* s) { s->CheckRemoveTarget5(pieceWithKey("B")); }, 0, false},
        {"4 brought down", {4, "S1", 1}, [&](GameScene* s) { s->CheckRemoveTarget4(pieceWithKey("S1")); }, 1, true},
        {"7 fish", {7, "Y1", 2}, [&](GameScene* s) { s->CheckRemoveTarget7(pieceWithKey("Y1")); }, 1, false},
        {"8 bread stops when met",
         {8, "MB", 1},
         [&](GameScene* s) {
             // The second report comes after the goal of 1 is met and must leave the count at 1.
             s->CheckRemoveTarget8(pieceWithKey("MB"));
             s->CheckRemoveTarget8(pieceWithKey("MB"));
         },
         1,
         true},
        {"10 train", {10, "HCT", 1}, [&](GameScene* s) { s->CheckRemoveTarget10(pieceWithKey("HCT")); }, 1, true},
        {"11 once per piece",
         {11, "CANDY_1", 3},
         [&](GameScene* s) {
             // The same piece is reported twice towards a goal of 3, and only the first report
             // counts.
             Candy* c = pieceWithKey("A");
             s->CheckRemoveTarget11(c);
             s->CheckRemoveTarget11(c);
         },
         1,
         false},
        {"11 a special adds nothing",
         {11, "CANDY_1", 1},
         [&](GameScene* s) {
             Candy* c = pieceWithKey("A");
             // Goal 11 counts plain pieces, so a piece with a skill adds nothing even when its
             // colour fits. The skill is taken off again because later cases reuse the piece.
             c->nowSkillType = SkillType::SkillH;
             s->CheckRemoveTarget11(c);
             c->nowSkillType = SkillType::None;
         },
         0,
         false},
        {"23 its own colour", {23, "CANDY_3", 1}, [&](GameScene* s) { s->CheckRemoveCandyTarget(23, pieceWithKey("C")); }, 1, true},
        {"23 not another", {23, "CANDY_3", 1}, [&](GameScene* s) { s->CheckRemoveCandyTarget(23, pieceWithKey("A")); }, 0, false},
        {"13 only HP2",
         {13, "", 1},
         [&](GameScene* s) {
             // HP1 is ignored, and HP2 is counted only after a delay, so the count read right
             // after the report is still 0.
             s->CheckTargetRemove12And13(pieceWithKey("HP1"));
             s->CheckTargetRemove12And13(pieceWithKey("HP2"));
         },
         0,  // counted 0.3 s later, below
         false},
        {"18 a ring at once", {18, "", 1}, [&](GameScene* s) { s->CheckTargetRemove12And13(pieceWithKey("JZ01")); }, 1, true},
        {"16 crates", {16, "", 0}, [](GameScene* s) { s->CheckRemoveTarget16(); }, 1, true},
        {"19 chippers", {19, "", 2}, [](GameScene* s) { s->CheckRemoveTarget19(); }, 1, false},
        {"20 lantern lights", {20, "", 1}, [](GameScene* s) { s->CheckRemoveTarget20(); }, 1, true},
    };
    for (const auto& c : cases) {
        SetGoals(g, {c.goal});
        c.report(g);
        EXPECT_EQ(g->iTargetNum[0], c.counted) << c.name;
        EXPECT_EQ(g->GetGameWinByChange(), c.met) << c.name;
        // Reset what the case changed on the board so the next one starts clean.
        for (Candy* p : AnyPieces(81)) p->unCollect = false;
    }
}

TEST_F(GoalsTest, HPAndCDCountAFifthOfASecondLaterAndOnlyUntilMet) {
    auto* g = StartLevel();
    // Goal 12 sits in slot 0 and goal 13 in slot 1, so one pair of reports shows that each kind
    // reaches its own counter.
    SetGoals(g, {{12, "CD", 1}, {13, "", 1}});
    auto pieces = AnyPieces(3);
    pieces[0]->key = "CD";
    pieces[1]->key = "HP2";
    pieces[2]->key = "CD";
    g->CheckTargetRemove12And13(pieces[0]);
    g->CheckTargetRemove12And13(pieces[1]);
    // The repeat arrives while the first count is still waiting, so it must be refused at report
    // time, not when the delay runs out.
    g->CheckTargetRemove12And13(pieces[1]);  // counted once
    EXPECT_EQ(g->iTargetNum[0], 0);
    EXPECT_EQ(g->iTargetNum[1], 0);
    rt().Step(20);  // 0.33 s
    EXPECT_EQ(g->iTargetNum[0], 1);
    EXPECT_EQ(g->iTargetNum[1], 1);
    // Goal 12 met: a further CD piece counts nothing.
    g->CheckTargetRemove12And13(pieces[2]);
    rt().Step(20);
    EXPECT_EQ(g->iTargetNum[0], 1);
}

TEST_F(GoalsTest, BoardCountedKindsTakeTheirTotalsFromTheBoard) {
    auto* g = StartLevel();
    auto pieces = AnyPieces(3);
    // The keys are changed before SetGoals because the totals for kinds 3 and 16 are taken from
    // the board at set-up. The 99 given below for each is ignored.
    pieces[0]->key = "J";
    pieces[1]->key = "J";
    pieces[2]->key = "Crate11";
    SetGoals(g, {{3, "", 99}, {16, "", 99}});
    EXPECT_EQ(g->iTargetMaxCount[0], 2) << "J pieces on the board, not the file's count";
    EXPECT_EQ(g->iTargetMaxCount[1], 1) << "crates on the board";
    // GetTargetWin takes the goal's kind, not its slot.
    EXPECT_FALSE(g->GetTargetWin(3));
    // No report is sent here: the test for kind 3 looks at the board itself, so it passes once
    // both J pieces have another key.
    pieces[0]->key = pieces[1]->key = "A";
    EXPECT_TRUE(g->GetTargetWin(3)) << "met as soon as no J piece is left";
    // The next level's totals never carry over from this one.
    SetGoals(g, {{5, "A", 7}});
    EXPECT_EQ(g->iTargetMaxCount[0], 7);
    EXPECT_EQ(g->iTargetNum[0], 0);
    EXPECT_EQ(Shown(g, 0), "7");
}

TEST_F(GoalsTest, AGoalWithoutATestBlocksTheWinOnlyInTheFirstSlot) {
    auto* g = StartLevel();
    // Kind 14 has no win test, while kind 20 with a count of 0 is met at once. An untested kind in
    // slot 0 makes the whole check fail, but in a later slot it is passed over, so swapping the
    // order changes the answer.
    SetGoals(g, {{14, "", 1}, {20, "", 0}});
    EXPECT_FALSE(g->GetGameWinByChange());
    SetGoals(g, {{20, "", 0}, {14, "", 1}});
    EXPECT_TRUE(g->GetGameWinByChange());
}

TEST_F(GoalsTest, ADuplicateCodeSharesTheFirstSlotsCounters) {
    auto* g = StartLevel();
    // Reports find their slot by kind, and the first match is used. Both A pieces therefore go to
    // slot 0, slot 1 stays at 0, and the level still counts as won although no B was removed.
    SetGoals(g, {{5, "A", 2}, {5, "B", 1}});
    auto a = PiecesOf("A");
    ASSERT_GE(a.size(), 2u);
    g->CheckRemoveTarget5(a[0]);
    g->CheckRemoveTarget5(a[1]);
    EXPECT_EQ(g->iTargetNum[0], 2);
    EXPECT_EQ(g->iTargetNum[1], 0);
    EXPECT_TRUE(g->GetGameWinByChange());
    // The win is set as the icons land, not when the goal is counted, so frames have to run first.
    ASSERT_TRUE(RunUntil([&] { return g->isWin; }));
    // GoalsLeft keeps one entry per slot, including goals already met.
    EXPECT_EQ(g->GoalsLeft().size(), 2u);
}

TEST_F(GoalsTest, TheCountFallsAsEachIconLandsAndTheLastLandingWins) {
    auto* g = StartLevel();
    SetGoals(g, {{5, "A", 3}});
    auto a = PiecesOf("A");
    ASSERT_GE(a.size(), 3u);
    for (int i = 0; i < 3; ++i) g->CheckRemoveTarget5(a[static_cast<std::size_t>(i)]);
    // Counted at once, shown as the icons land.
    EXPECT_EQ(g->iTargetMoveNum[0], 3);
    // Adds up the icons still in flight; with a single goal it equals that slot's own number.
    EXPECT_EQ(g->GetAllITargetMoveNum(), 3);
    EXPECT_EQ(Shown(g, 0), "3");
    // The goal is already met by count, yet isWin stays false until the flights are over. The two
    // answers differ on purpose during that time.
    EXPECT_TRUE(g->GetGameWinByChange());
    EXPECT_FALSE(g->isWin);
    std::int32_t lastShown = 3;
    for (int frame = 0; frame < 600 && g->iTargetMoveNum[0] > 0; ++frame) {
        rt().Step(1);
        const std::int32_t shown = std::stoi(Shown(g, 0));
        // The slot shows the total less what has landed. All 3 of 3 are already counted, so what
        // is shown equals the icons still flying.
        EXPECT_EQ(shown, g->iTargetMoveNum[0]) << "frame " << frame;
        EXPECT_LE(shown, lastShown);
        lastShown = shown;
        if (g->iTargetMoveNum[0] > 0) {
            EXPECT_FALSE(g->isWin) << "the win waits for the last icon";
        }
    }
    EXPECT_EQ(g->GetAllITargetMoveNum(), 0);
    EXPECT_TRUE(g->isWin);
    // A met goal hides its number and shows the slot's fourth child instead, so the order of the
    // slot's children matters.
    EXPECT_FALSE(g->targetNum[0]->gameObject()->activeSelf());
    EXPECT_TRUE(g->targetSubParent[0]->transform()->GetChild(3)->gameObject()->activeSelf()) << "the met mark";
    EXPECT_EQ(g->GoalsLeft(), std::vector<std::int32_t>{0});
}

TEST_F(GoalsTest, AGoalMetAtSetUpStartsTheWin) {
    auto* g = StartLevel();
    // Kind 2 takes its total from the board, so the 5 is ignored and the total is 0. Nothing will
    // ever land to trigger the win, so set-up itself has to start it.
    SetGoals(g, {{2, "", 5}});  // no collectibles on this board
    EXPECT_EQ(g->iTargetMaxCount[0], 0);
    EXPECT_TRUE(g->isWin);
}

TEST_F(GoalsTest, TheClockFliesThreeMovesToTheCounter) {
    auto* g = StartLevel();
    const std::int32_t before = LevelManage::Instance().iMove;
    auto* source = AnyPieces(1).front()->gameObject();
    g->FlyMoveToMoveTable(source, 4, 2);
    // The moves are added on arrival, not on launch, so the count must be unchanged right after
    // the call.
    EXPECT_EQ(LevelManage::Instance().iMove, before);
    ASSERT_TRUE(RunUntil([&] { return LevelManage::Instance().iMove == before + 3; }));
    EXPECT_EQ(g->moveText->text(), std::to_string(before + 3));
    // These flights must leave no goal icons counted as in flight, since a leftover would hold
    // back a win.
    EXPECT_EQ(g->GetAllITargetMoveNum(), 0);
}

}  // namespace
