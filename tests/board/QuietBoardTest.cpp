// A settled board is not walked again by the gravity step, the match pass and
// the move search while it reads the same: each answers from its last run.
// These tests hold that to what a full walk does: the same random draws and
// the same board on a settled board, and every change the game makes to a
// cell (a new piece, a recolour, a fall, a shuffle's exchange, a piece that
// lands, an obstacle or floor hit) seen by the first pass after it.
#include "MechanicsFixture.h"

#include <functional>

#include "board/mechanics/MoveFinder.h"
#include "engine/Random.h"

using namespace boardtest;

namespace {

using Change = std::function<void(GameManage&)>;

Candy* At(GameManage& b, int r, int c) { return b.GetCandy(r, c); }

void Exchange(GameManage& b, CellPos x, CellPos y) {
    CandyManage::Instance().SwapCandyPosition(b.GetCandy(x.row, x.col), b.GetCandy(y.row, y.col));
}

void TakeTop(GameManage& b, int r, int c) {
    Top* t = b.GetTop(r, c);
    ASSERT_NE(t, nullptr);
    t->RemoveEnd();
}

}  // namespace

class QuietBoardTest : public MechanicsTest {
protected:
    // Gravity steps with the pieces' motions played out between them.
    void Settle() {
        for (int i = 0; i < 12; ++i) {
            DropManage::Instance().FallingObject();
            Run(1.0);
        }
    }
};

TEST_F(QuietBoardTest, ASettledBoardDrawsAndStaysAsAFullGravityStepLeavesIt) {
    struct Case {
        const char* name;
        std::vector<std::string> rows, portals;
    };
    // Every piece above the bottom row that cannot fall straight tries to
    // slide and draws for the side it tries first.
    const Case cases[] = {
        {"a full board", {"A B C", "B C A", "C A B"}, {}},
        {"pieces pinned by crates and a bear", {"A^ S1 C", "B C^ A", "C A B"}, {}},
        {"a cell no piece can reach beside a blocked piece", {"A@W #", "B ."}, {}},
        {"holes, a see-through hole and a no-feed floor", {"A@W B@W .@W", "# e C", "D . E"}, {}},
        {"a portal pair", {"C", "B", "A", "#", ".@W", "."}, {".", ".", "B1", ".", "A1", "."}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        auto* b = Lay(k.rows, k.portals);
        Settle();
        const auto settled = Keys(b);
        auto& drop = DropManage::Instance();
        // The full walk: a gravity step that starts from nothing.
        engine::Random::Seed(7);
        for (int i = 0; i < 3; ++i) {
            drop.ExitGame();
            drop.FallingObject();
        }
        const int full = engine::Random::Range(0, 1 << 30);
        EXPECT_EQ(Keys(b), settled);
        // The same steps answered from the last one.
        engine::Random::Seed(7);
        for (int i = 0; i < 3; ++i) drop.FallingObject();
        EXPECT_EQ(engine::Random::Range(0, 1 << 30), full);
        EXPECT_EQ(Keys(b), settled);
        for (const auto& p : b->AllCandies()) EXPECT_EQ(p->moveState, CandyMoveState::None) << At(CellPos{p->row, p->col});
        engine::DestroyImmediate(b->gameObject());
    }
    // The full board above does draw: six pieces stand above its bottom row.
    Lay({"A B C", "B C A", "C A B"});
    Settle();
    engine::Random::Seed(7);
    DropManage::Instance().FallingObject();
    const int afterStep = engine::Random::Range(0, 1 << 30);
    engine::Random::Seed(7);
    for (int i = 0; i < 6; ++i) engine::Random::Range(0, 100);
    EXPECT_EQ(engine::Random::Range(0, 1 << 30), afterStep);
}

TEST_F(QuietBoardTest, TheMatchPassFindsALineTheFirstPassAfterTheChangeThatMadeIt) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        Change change;
    };
    // Each board has no line until the change; the change completes the
    // bottom row "C C C".
    const Case cases[] = {
        {"a new piece in an empty cell", {"A B A", "B A B", "C C ."},
         [](GameManage&) { BoardServices::Mechanics().CandyInstantiate(0, 2, "C", true, true); }},
        {"a recolour (a booster's or a skill's) of the same piece", {"A B A", "B A B", "C C D"},
         [](GameManage& b) { At(b, 0, 2)->ChangeTo("C"); }},
        {"a fall into the gap", {"A B C", "B A .", "C C ."},
         [](GameManage& b) { At(b, 2, 2)->SetRowAndCol(0, 2); }},
        {"a shuffle's exchange", {"A B A", "B A C", "C C B"}, [](GameManage& b) { Exchange(b, {1, 2}, {0, 2}); }},
        {"a piece that lands", {"A B A", "B A B", "C C C~"},
         [](GameManage& b) { At(b, 0, 2)->moveState = CandyMoveState::None; }},
        {"the crate over a piece is broken", {"A B A", "B A B", "C C C^"}, [](GameManage& b) { TakeTop(b, 0, 2); }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Watch w;
        auto* b = Lay(k.rows);
        auto& rm = RemoveManage::Instance();
        rm.CheckRemove();
        rm.CheckRemove();
        ASSERT_TRUE(w.matches.empty());
        k.change(*b);
        rm.CheckRemove();
        ASSERT_EQ(w.matches.size(), 1u);
        EXPECT_EQ(CellsOf(w.matches[0].cells), (std::vector<std::string>{"0,0", "0,1", "0,2"}));
        engine::DestroyImmediate(b->gameObject());
    }
}

TEST_F(QuietBoardTest, TheGravityMovesTheFirstStepAfterTheChangeThatFreedAPiece) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        Change change;
        std::vector<std::string> after;
    };
    // "@W" floors take no refill: what moves is the piece freed by the change.
    const Case cases[] = {
        {"the piece below is hammered away", {"A@W", "B"},
         [](GameManage& b) { engine::DestroyImmediate(At(b, 0, 0)->gameObject()); }, {".", "A"}},
        {"the crate over the piece is broken", {"A^@W", "."}, [](GameManage& b) { TakeTop(b, 1, 0); }, {".", "A"}},
        {"the piece lands from its last move", {"A~@W", "."},
         [](GameManage& b) { At(b, 1, 0)->moveState = CandyMoveState::None; }, {".", "A"}},
        {"a hole under it is laid again as see-through", {"A@W", "#", "."},
         [](GameManage& b) { b.GetFloor(1, 0)->Init("E", 1, 0); }, {".", ".", "A"}},
        {"the neighbour's column is emptied", {"A@W S1@W", "B C"},
         [](GameManage& b) { engine::DestroyImmediate(At(b, 0, 1)->gameObject()); }, {". S1", "B A"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        auto* b = Lay(k.rows);
        const auto before = Keys(b);
        auto& drop = DropManage::Instance();
        drop.FallingObject();
        drop.FallingObject();
        ASSERT_EQ(Keys(b), before);
        k.change(*b);
        drop.FallingObject();
        EXPECT_EQ(Keys(b), k.after);
        engine::DestroyImmediate(b->gameObject());
    }
}

TEST_F(QuietBoardTest, TheMoveSearchAnswersForTheBoardAsItNowStands) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        Change change;
        bool before, after;
    };
    // Three pieces of every colour and no swap that makes a line: dead.
    const std::vector<std::string> dead = {"A@W B@W C@W D@W", "C D A B", "A B C D"};
    const Case cases[] = {
        {"a recolour gives a move", dead, [](GameManage& b) { At(b, 1, 1)->ChangeTo("A"); }, false, true},
        {"a shuffle's exchange gives a move", dead, [](GameManage& b) { Exchange(b, {1, 1}, {2, 0}); }, false, true},
        {"breaking the crate frees the partner", {"A@W B@W C@W D@W", "C A^ A B", "A B C D"},
         [](GameManage& b) { TakeTop(b, 1, 1); }, false, true},
        {"the partner starts to move", {"A@W B@W C@W D@W", "C A A B", "D B C D"},
         [](GameManage& b) { At(b, 2, 0)->moveState = CandyMoveState::Move; }, true, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        auto* b = Lay(k.rows);
        auto& finder = MoveFinder::Instance();
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(finder.ChekRemoveCandy(), k.before);
            EXPECT_EQ(board::BestMove().has_value(), k.before);
        }
        k.change(*b);
        EXPECT_EQ(finder.ChekRemoveCandy(), k.after);
        EXPECT_EQ(!finder.RealMoves().empty(), k.after);
        EXPECT_EQ(board::BestMove().has_value(), k.after);
        engine::DestroyImmediate(b->gameObject());
    }
}

class QuietLevelTest : public LevelPlayTest {};

TEST_F(QuietLevelTest, AnIdleBoardStaysIdleThroughTheBoardStep) {
    // One swap makes a line: the bottom row's B with the A above it.
    LevelPlan plan({"D B D B", "C D C A", "B C A D", "A A B C"});
    plan.weights = {{"A", 1}, {"B", 1}, {"C", 1}, {"D", 1}, {"E", 1}};
    auto* b = Play(plan);
    ASSERT_NE(b, nullptr);
    const auto settled = Keys(b);
    Watch w;
    Run(12.0);  // past several dead-board checks and hints
    EXPECT_EQ(Keys(b), settled);
    EXPECT_TRUE(w.matches.empty());
    EXPECT_TRUE(w.swaps.empty());
    EXPECT_TRUE(Quiet(b));
    // A swap on it is played as on any board: the line goes and the board settles again.
    Swap({0, 2}, {1, 2});
    Settle();
    EXPECT_FALSE(w.matches.empty());
    EXPECT_TRUE(Quiet(b));
}
