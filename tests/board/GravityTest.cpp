// Gravity: falls, diagonal slides, see-through holes, the refill from each
// column's spawn cell, portals, and the collect line that pieces to bring
// down stop above. One gravity step decides every target at once, so the
// grid is read right after it.
#include "MechanicsFixture.h"

#include "board/mechanics/BoardCheck.h"
#include "engine/Random.h"

using namespace boardtest;

class GravityTest : public MechanicsTest {
protected:
    std::vector<std::string> Step(GameManage* b) {
        DropManage::Instance().FallingObject();
        return Keys(b);
    }
    // Pieces under the piece parent that stand in no cell (portal copies).
    int Loose(GameManage* b) {
        int n = 0;
        auto* parent = b->CandyObjParent.Get();
        for (int i = 0; i < parent->childCount(); ++i) {
            auto* go = parent->GetChild(i)->gameObject();
            auto* p = go->GetComponent<Candy>();
            if (go->activeSelf() && p && b->GetCandy(p->row, p->col) != p) ++n;
        }
        return n;
    }
};

TEST_F(GravityTest, FallsSlidesHolesAndRefills) {
    using V = std::vector<std::string>;
    struct Case {
        const char* name;
        V rows, after;
    };
    // Refills draw "F"; "@W" floors take no refill, so a column topped by one
    // is fed by nothing but falls and slides.
    const std::vector<Case> cases = {
        {"a piece falls to the lowest empty cell", {"A@W", ".", "."}, {".", ".", "A"}},
        {"every gap of a column closes in one step", {"A@W", ".", "B", ".", "C"}, {".", ".", "A", "B", "C"}},
        {"the refill fills what the fall left", {"A", ".", "."}, {"F", "F", "A"}},
        {"a blocked piece slides into a cell nothing above can fill", {"A@W S1@W", "B ."}, {". S1", "B A"}},
        {"a cell a piece above will fill takes no slide",
         {"S1@W C@W", "A .", "B ."},
         {"S1 .", "A .", "B C"}},
        {"a see-through hole is passed", {"A@W", "e", "."}, {".", ".", "A"}},
        {"a plain hole holds", {"A@W", "#", "."}, {"A", ".", "."}},
        {"a piece that cannot drop stays", {"S1@W", "."}, {"S1", "."}},
        {"a moving piece waits", {"A~@W", "."}, {"A", "."}},
        {"a column topped by a hole takes no refill; its neighbour slides in",
         {"# A@W", ". B", ". S1"},
         {". .", ". B", "A S1"}},
        {"a no-feed top cell gives no refill", {".@W", "."}, {".", "."}},
    };
    for (const auto& c : cases) {
        auto* b = Lay(c.rows);
        EXPECT_EQ(Step(b), c.after) << c.name;
        engine::DestroyImmediate(b->gameObject());
    }
}

TEST_F(GravityTest, BothSidesFreeEachSideHalfTheTime) {
    int left = 0;
    for (std::uint64_t seed = 1; seed <= 200; ++seed) {
        // The slide's draw is the step's first: below 50 goes left.
        engine::Random::Seed(seed);
        const bool goesLeft = engine::Random::Range(0, 100) < 50;
        engine::Random::Seed(seed);
        auto* b = Lay({"S1@W A@W S1@W", ". B ."});
        const auto after = Step(b);
        EXPECT_EQ(after[1], goesLeft ? "A B ." : ". B A") << "seed " << seed;
        left += goesLeft;
        engine::DestroyImmediate(b->gameObject());
    }
    EXPECT_NEAR(left, 100, 20);
}

TEST_F(GravityTest, NewPiecesOfOneRefillStartAboveTheSpawnCellInOrder) {
    auto* b = Lay({".", ".", "."});
    DropManage::Instance().FallingObject();
    // The first lands lowest and starts one row above the spawn cell (row 2).
    for (int r = 0; r < 3; ++r) {
        Candy* p = b->GetCandy(r, 0);
        ASSERT_NE(p, nullptr) << r;
        EXPECT_FLOAT_EQ(p->transform()->localPosition().y, GameManage::GetPositionByRowCol(3 + r, 0).y) << r;
        EXPECT_EQ(p->moveState, CandyMoveState::Move);
    }
    Run(1.0);
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(b->GetCandy(r, 0)->moveState, CandyMoveState::None);
        EXPECT_FLOAT_EQ(b->GetCandy(r, 0)->transform()->localPosition().y, GameManage::GetPositionByRowCol(r, 0).y);
    }
}

TEST_F(GravityTest, PiecesToBringDownStopAboveTheCollectLine) {
    LevelManage::Instance().iDownCollectIndex = 2;
    auto* b = Lay({"H@W", ".", ".", "."});
    EXPECT_EQ(Step(b), (std::vector<std::string>{".", ".", "H", "."}));
    engine::DestroyImmediate(b->gameObject());
    // A refill's path starts on an empty cell: nothing there to hold back.
    LevelManage::Instance().iDownCollectIndex = 3;
    b = Lay({".", ".", "."});
    EXPECT_EQ(Step(b), (std::vector<std::string>{"F", "F", "F"}));
}

TEST_F(GravityTest, ThePortalTakesPiecesFromItsExitColumnLowestFirst) {
    // The exit "B1" is the bottom of the upper part; the entrance "A1" (a
    // no-feed floor) is the top of the lower part, fed only through the portal.
    auto* b = Lay({"C", "B", "A", "#", ".@W", "."}, {".", ".", "B1", ".", "A1", "."});
    EXPECT_EQ(Step(b), (std::vector<std::string>{"C", ".", ".", ".", "B", "A"}));
    // Each piece that went through left a copy falling out of the exit.
    EXPECT_EQ(Loose(b), 2);
    Run(2.0);
    EXPECT_EQ(Loose(b), 0);
    EXPECT_FALSE(log_->Contains("Repeat Destroy")) << "no copy went back to the pool twice";
    EXPECT_EQ(Keys(b)[4], "B");
    EXPECT_EQ(Keys(b)[5], "A");
    EXPECT_EQ(b->GetCandy(0, 0)->moveState, CandyMoveState::None);
    // The upper part falls and refills; the entrance is taken, so no more go through.
    EXPECT_EQ(Step(b), (std::vector<std::string>{"F", "F", "C", ".", "B", "A"}));
}

TEST_F(GravityTest, APortalWhoseExitPieceCannotMoveMovesNothing) {
    auto* b = Lay({"S1", "#", ".@W", "."}, {"B1", ".", "A1", "."});
    EXPECT_EQ(Step(b), (std::vector<std::string>{"S1", ".", ".", "."}));
    engine::DestroyImmediate(b->gameObject());
    // Row 0 is never an entrance.
    b = Lay({"A", "#", ".@W"}, {"B1", ".", "A1"});
    EXPECT_EQ(Step(b), (std::vector<std::string>{"A", ".", "."}));
}

TEST_F(GravityTest, ACopyReturnedEarlyByTheEndOfMoveSweepIsNotReturnedAgain) {
    auto* b = Lay({"C", "B", "A", "#", ".@W", "."}, {".", ".", "B1", ".", "A1", "."});
    Step(b);
    ASSERT_EQ(Loose(b), 2);
    RemoveManage::Instance().checkGameObj();
    EXPECT_EQ(Loose(b), 0);
    Run(2.0);
    EXPECT_FALSE(log_->Contains("Repeat Destroy"));
    EXPECT_EQ(Keys(b)[4], "B");
    EXPECT_EQ(Keys(b)[5], "A");
}

// A cell below a plain hole is fed only by a slide from beside the hole; the
// pieces above the hole never reach it. Each board is stepped until nothing
// moves, and then no cell that a fall, a slide or a refill can reach is left
// empty.
TEST_F(GravityTest, CellsUnderHolesAreFilledBySlides) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        std::vector<CellPos> filled, empty;
    };
    const std::vector<Case> cases = {
        {"a single hole with pieces above and beside it", {"A B C", "D # E", "B . C"}, {{0, 1}}, {}},
        {"a single hole in a column that refills", {"A . C", "D # E", "B . C"}, {{0, 1}}, {}},
        {"a wall of holes with one gap: the cells beside the gap fill, those under the wall's ends cannot",
         {"A B C D E", "# # B # #", ". . . . .", "A C D E A"},
         {{1, 1}, {1, 2}, {1, 3}},
         {{1, 0}, {1, 4}}},
        {"a see-through hole lets the piece above fall through", {"A B C", "D e E", "B . C"}, {{0, 1}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (std::uint64_t seed : {1, 2, 3}) {
            engine::Random::Seed(seed);
            auto* b = Lay(c.rows);
            for (int i = 0; i < 20; ++i) {
                DropManage::Instance().FallingObject();
                Run(0.5);
            }
            for (CellPos cell : c.filled) EXPECT_NE(b->GetCandy(cell.row, cell.col), nullptr) << At(cell) << " seed " << seed;
            for (CellPos cell : c.empty) EXPECT_EQ(b->GetCandy(cell.row, cell.col), nullptr) << At(cell) << " seed " << seed;
            EXPECT_EQ(board::CheckBoardText(true), "") << "seed " << seed;
            engine::DestroyImmediate(b->gameObject());
        }
    }
}
