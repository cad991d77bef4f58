// Match detection: every shape with the special it earns and the piece it
// lands on, in a cascade and for a swapped piece; the marking under one
// removal sequence number; the per-frame release, the two-stage release of
// shaking pieces, lock clearing and the stray clean-up at the end of a move.
#include "MechanicsFixture.h"

#include <functional>

#include "board/model/CandyObjClock.h"

using namespace boardtest;

namespace {

// One board and the single match a pass should report on it. Rows are written top line first while
// row 0 is the bottom, so in {"A", "A", "A", "A", "S1"} the bear sits at 0,0 and the four pieces
// at rows 1 to 4.
struct Shape {
    const char* name;
    std::vector<std::string> rows;
    SkillType skill;
    const char* host;
    // Compared as a whole with what CellsOf returns, which does not keep the match's own order:
    // the match lists its host first, here the cells run by row and then column.
    std::vector<std::string> cells;  // sorted "r,c"
};

// Only feeds the failure message of the cell comparison, so that a wrong group also shows which
// special and host were chosen.
std::string Describe(const MatchMarked& m) {
    return EnumName(m.skill) + " host " + At(m.host) + " of " + std::to_string(m.cells.size());
}

}  // namespace

class MatchTest : public MechanicsTest {};

TEST_F(MatchTest, ShapesInACascade) {
    using S = SkillType;
    // "S1" is a bear: idle, but it never matches.
    const std::vector<Shape> cases = {
        // Each piece of the group checks in turn; with no landing times the last one hosts.
        {"three in a row", {"A A A"}, S::None, "0,2", {"0,0", "0,1", "0,2"}},
        {"four in a row: column clearer on the leftmost", {"S1 A A A A"}, S::SkillV, "0,1", {"0,1", "0,2", "0,3", "0,4"}},
        {"four in a column: row clearer on the lowest", {"A", "A", "A", "A", "S1"}, S::SkillH, "1,0",
         {"1,0", "2,0", "3,0", "4,0"}},
        {"five in a row: colour ball in the middle", {"A A A A A"}, S::SkillC, "0,2",
         {"0,0", "0,1", "0,2", "0,3", "0,4"}},
        {"six in a row: the third from the left", {"A A A A A A"}, S::SkillC, "0,2",
         {"0,0", "0,1", "0,2", "0,3", "0,4", "0,5"}},
        {"six in a column: the third from the top", {"A", "A", "A", "A", "A", "A"}, S::SkillC, "3,0",
         {"0,0", "1,0", "2,0", "3,0", "4,0", "5,0"}},
        {"an L: bomb where the lines cross", {"A . .", "A . .", "A A A"}, S::SkillT, "0,0",
         {"0,0", "0,1", "0,2", "1,0", "2,0"}},
        {"a T", {"A A A", ". A .", ". A ."}, S::SkillT, "2,1", {"0,1", "1,1", "2,0", "2,1", "2,2"}},
        {"an L with a long arm of four is still a bomb", {"A . .", "A . .", "A . .", "A A A"}, S::SkillT, "0,0",
         {"0,0", "0,1", "0,2", "1,0", "2,0", "3,0"}},
        {"five crossed by three: only the five", {". . A . .", "A A A A A", ". . A . ."}, S::SkillC, "1,2",
         {"1,0", "1,1", "1,2", "1,3", "1,4"}},
        {"a square: plane on its lower-left piece", {"A A", "A A"}, S::SkillF, "0,0", {"0,0", "0,1", "1,0", "1,1"}},
        {"a square with a fifth piece in its row takes it along", {"A A .", "A A A"}, S::SkillF, "0,0",
         {"0,0", "0,1", "0,2", "1,0", "1,1"}},
    };
    for (const auto& c : cases) {
        // Made anew for each board, and before the pass, so that matches[0] can only come from the
        // shape under test.
        Watch w;
        auto* b = Lay(c.rows);
        RemoveManage::Instance().CheckRemove();
        // Exactly one match matters as much as its content: the five crossed by three must not
        // report the three as a second group. The assertion also guards the index below, and ends
        // the whole test when it fails.
        ASSERT_EQ(w.matches.size(), 1u) << c.name;
        const auto& m = w.matches[0];
        EXPECT_EQ(m.skill, c.skill) << c.name;
        EXPECT_EQ(At(m.host), c.host) << c.name;
        EXPECT_EQ(At(m.cells.front()), c.host) << c.name << ": the host comes first";
        EXPECT_EQ(CellsOf(m.cells), c.cells) << c.name << ": " << Describe(m);
        // The board goes at once rather than at the end of a frame, as no frame is stepped here
        // and the next case lays its own.
        engine::DestroyImmediate(b->gameObject());
    }
}

// The same shapes checked from one given piece instead of by a pass over the board. The host must
// then be that piece, even where a cascade picks another: 0,2 instead of the leftmost for four in
// a row, 0,4 instead of the middle for five, 1,1 instead of the lower left for a square.
TEST_F(MatchTest, ASwappedPieceHostsItsShape) {
    using S = SkillType;
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        CellPos swapped;
        SkillType skill;
        std::vector<std::string> cells;
    };
    const std::vector<Case> cases = {
        {"four in a row", {"A A A A"}, {0, 2}, S::SkillV, {"0,0", "0,1", "0,2", "0,3"}},
        {"four in a column", {"A", "A", "A", "A"}, {2, 0}, S::SkillH, {"0,0", "1,0", "2,0", "3,0"}},
        {"five in a row", {"A A A A A"}, {0, 4}, S::SkillC, {"0,0", "0,1", "0,2", "0,3", "0,4"}},
        {"three", {"A A A"}, {0, 2}, S::None, {"0,0", "0,1", "0,2"}},
        {"a square", {"A A", "A A"}, {1, 1}, S::SkillF, {"0,0", "0,1", "1,0", "1,1"}},
    };
    for (const auto& c : cases) {
        Watch w;
        auto* b = Lay(c.rows);
        // The pieces are laid in their final places, so no swap is played; the piece handed in is
        // what makes the check treat that cell as the swapped one.
        RemoveManage::Instance().CheckObj(b->GetCandy(c.swapped.row, c.swapped.col), false);
        ASSERT_EQ(w.matches.size(), 1u) << c.name;
        EXPECT_EQ(w.matches[0].skill, c.skill) << c.name;
        EXPECT_EQ(w.matches[0].host, c.swapped) << c.name;
        EXPECT_EQ(CellsOf(w.matches[0].cells), c.cells) << c.name;
        engine::DestroyImmediate(b->gameObject());
    }
}

// Each board lacks just one condition of a match, so a rule that is dropped by mistake shows up as
// a match on its own row.
TEST_F(MatchTest, WhatIsNoMatch) {
    const std::vector<std::vector<std::string>> boards = {
        {"A A B"},                 // two of a kind
        {"A B A"},                 // not contiguous
        {"A A~ A"},                // a moving piece breaks the line
        {"A A", "A B"},            // three of a square
        {"S1 S1 S1"},              // kinds that never match
        {"A A A^"},                // a piece under a crate
    };
    for (const auto& rows : boards) {
        Watch w;
        auto* b = Lay(rows);
        RemoveManage::Instance().CheckRemove();
        EXPECT_TRUE(w.matches.empty()) << rows[0];
        engine::DestroyImmediate(b->gameObject());
    }
}

// A board the pass found nothing on is not scanned again until a cell
// changes; each way a settled board changes brings the scan back.
TEST_F(MatchTest, ASettledBoardIsScannedAgainOnceSomethingChangesIt) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        // Applied to a board that has already been passed over without result, and must leave
        // exactly one match on it.
        std::function<void(GameManage*)> change;
    };
    const std::vector<Case> cases = {
        {"a booster or skill turns a piece into another kind", {"A A B"},
         [](GameManage* b) { b->GetCandy(0, 2)->ChangeTo("A"); }},
        {"a falling piece comes to rest", {"A A~ A"}, [](GameManage* b) { b->GetCandy(0, 1)->moveState = CandyMoveState::None; }},
        {"a falling piece completes a square, no line of three", {"A A", "A A~"},
         [](GameManage* b) { b->GetCandy(0, 1)->moveState = CandyMoveState::None; }},
        {"a shuffle deals two pieces to each other's cells", {"A A B", "B C A"},
         [](GameManage* b) {
             // Both pointers are read before either cell is written, or the first SetCandy would
             // lose a piece. The upper B and the lower A trade places, which makes row 1 read A A
             // A.
             Candy* top = b->GetCandy(1, 2);
             Candy* bottom = b->GetCandy(0, 2);
             b->SetCandy(1, 2, bottom);
             b->SetCandy(0, 2, top);
             // The grid and the piece's own position must agree. Both pieces are in column 2, so
             // only their rows change.
             std::swap(top->row, bottom->row);
         }},
        {"a piece moves into an empty cell", {"A A .", ". . A"},
         [](GameManage* b) {
             Candy* p = b->GetCandy(0, 2);
             b->SetCandy(0, 2, nullptr);
             b->SetCandy(1, 2, p);
             // The column stays 2; only the row follows the piece from 0 up to 1, where it
             // completes A A A.
             p->row = 1;
         }},
    };
    for (const auto& c : cases) {
        Watch w;
        auto* b = Lay(c.rows);
        RemoveManage::Instance().CheckRemove();
        // The second pass meets a board already found empty. The change that follows must undo
        // that, or the third pass would skip the scan and report nothing.
        RemoveManage::Instance().CheckRemove();
        EXPECT_TRUE(w.matches.empty()) << c.name << ": nothing to find before the change";
        c.change(b);
        RemoveManage::Instance().CheckRemove();
        EXPECT_EQ(w.matches.size(), 1u) << c.name;
        engine::DestroyImmediate(b->gameObject());
    }
}

TEST_F(MatchTest, ACascadeLineHostsThePieceThatLandedLast) {
    auto* b = Lay({"A A A"});
    // The middle piece gets the later time, 5 against 3. Without times the host would be 0,2, so
    // the result can only come from the landing order.
    b->GetCandy(0, 1)->moveStopTime = 5;
    b->GetCandy(0, 2)->moveStopTime = 3;
    Watch w;
    RemoveManage::Instance().CheckRemove();
    ASSERT_EQ(w.matches.size(), 1u);
    EXPECT_EQ(At(w.matches[0].host), "0,1");
}

TEST_F(MatchTest, MarkingSharesOneSequenceAndTheHostBecomesTheSpecial) {
    auto* b = Lay({"B B B .",
                   "A A A A"});
    Watch w;
    RemoveManage::Instance().CheckRemove();
    ASSERT_EQ(w.matches.size(), 2u);
    // Each match has its own number, 1 and 2 within one pass, while the board's removeIndex below
    // stands at 1: the two must not be taken for the same counter.
    EXPECT_EQ(w.matches[0].seq, 1);
    EXPECT_EQ(w.matches[1].seq, 2);
    EXPECT_EQ(b->removeIndex, 1) << "the pass released pieces";
    EXPECT_EQ(Logged("AddScore").size(), 1u);
    // The matched pieces leave; the host of the four stays as its special.
    Run(0.5);
    // The three in row 1 leave nothing behind. Of the four below, the leftmost cell keeps its
    // piece, whose key is now V in place of A.
    EXPECT_EQ(Keys(b), (std::vector<std::string>{". . . .", "V/2 . . ."}));
}

TEST_F(MatchTest, ClocksInAMatchWakeAndStay) {
    auto* b = Lay({"A NZA3 A"});
    Watch w;
    // The clock bridges the two A pieces: with a plain piece of another kind between them, as in
    // "A B A", there would be no match. It counts towards the line but is not among the cells to
    // be removed.
    RemoveManage::Instance().CheckCreateSkillAndRemove(b->GetCandy(0, 0), true);
    ASSERT_EQ(w.matches.size(), 1u);
    EXPECT_EQ(CellsOf(w.matches[0].cells), (std::vector<std::string>{"0,0", "0,2"}));
    auto* clock = dynamic_cast<CandyObjClock*>(b->GetCandy(0, 1));
    ASSERT_NE(clock, nullptr);
    EXPECT_TRUE(clock->bCanActivity);
}

// Three rounds of a call followed by one frame: the first lifts the lock, the second is held up by
// the moving neighbour, the third fires the special. The interruption does not bring the lock
// back, so one quiet frame is enough afterwards.
TEST_F(MatchTest, ShakingPiecesGoOnlyAfterAQuietFrameWithoutLocks) {
    auto* b = Lay({"A/1 B"});
    Candy* rocket = b->GetCandy(0, 0);
    rocket->SetState(CandyState::ShakeRemove, false);
    // Checks the starting point: without the lock set by SetState, the first round would have
    // nothing to lift.
    ASSERT_TRUE(rocket->isLockShake);
    auto& rm = RemoveManage::Instance();
    rm.ChckShakeRemove();
    rt().Step(1);
    EXPECT_TRUE(Logged("UseSkill").empty()) << "the first quiet frame only lifts the locks";
    EXPECT_FALSE(rocket->isLockShake);
    // A moving piece keeps the board from being quiet.
    b->GetCandy(0, 1)->moveState = CandyMoveState::Move;
    rm.ChckShakeRemove();
    rt().Step(1);
    EXPECT_TRUE(Logged("UseSkill").empty());
    b->GetCandy(0, 1)->moveState = CandyMoveState::None;
    rm.ChckShakeRemove();
    rt().Step(1);
    EXPECT_EQ(Logged("UseSkill"), (std::vector<std::string>{"UseSkill SkillH 157 at 0,0"}));
}

TEST_F(MatchTest, LocksAndStrawberryHolds) {
    auto* b = Lay({"A B C"});
    for (const auto& ref : b->AllCandies()) ref->bStrawberryLock = true;
    auto& rm = RemoveManage::Instance();
    // Written straight to the field, so that the hold check sees the state alone. Remove blocks
    // the release of the holds, ShakeRemove further down does not.
    b->GetCandy(0, 0)->state = CandyState::Remove;
    rm.checkStrawberryLock();
    EXPECT_TRUE(b->GetCandy(0, 1)->bStrawberryLock) << "a piece on its way out keeps every hold";
    b->GetCandy(0, 0)->state = CandyState::ShakeRemove;
    rm.checkStrawberryLock();
    for (const auto& ref : b->AllCandies()) EXPECT_FALSE(ref->bStrawberryLock);
    // A locked piece is freed by the next match pass.
    b->GetCandy(0, 0)->state = CandyState::None;
    b->GetCandy(0, 2)->isLock = true;
    // The three kinds differ, so this pass finds no match; the lock must be lifted all the same.
    rm.CheckRemove();
    EXPECT_FALSE(b->GetCandy(0, 2)->isLock);
}

TEST_F(MatchTest, PiecesPushedOffTheGridAreReleased) {
    auto* b = Lay({"A B"});
    // Created for cell 0,0 but not put into the grid, where A stays. Only Outlist leads the pass
    // to it, so the release must not look the piece up by its row and column.
    Candy* pushed = BoardServices::Mechanics().CandyInstantiate(0, 0, "C", true, false);
    b->Outlist.emplace_back(pushed);
    // The counter is compared with its value before the pass, so the test does not depend on where
    // it starts.
    const int before = b->removeIndex;
    RemoveManage::Instance().CheckRemove();
    EXPECT_EQ(pushed->state, CandyState::RemoveEnd);
    EXPECT_EQ(b->removeIndex, before + 1);
    EXPECT_EQ(b->GetCandy(0, 0)->key, "A") << "the piece on the cell is not the one that goes";
}

// None of the three added pieces is in the grid. Being in Outlist spares one and isTakeFly
// another; the one with neither is taken back.
TEST_F(MatchTest, StraysGoBackToThePoolAtTheEndOfAMove) {
    auto* b = Lay({"A B"});
    auto& m = BoardServices::Mechanics();
    Candy* stray = m.CandyInstantiate(0, 0, "C", true, false);
    Candy* kept = m.CandyInstantiate(0, 1, "D", true, false);
    Candy* flying = m.CandyInstantiate(0, 1, "E", true, false);
    b->Outlist.emplace_back(kept);
    flying->isTakeFly = true;
    const engine::Ref<Candy> strayRef(stray);
    RemoveManage::Instance().checkGameObj();
    EXPECT_TRUE(log_->Contains("Remove out range to pool"));
    // Going back to the pool switches the object off without destroying it, which is why it can
    // still be asked here.
    EXPECT_FALSE(stray->gameObject()->activeSelf()) << "back in the pool";
    EXPECT_TRUE(kept->gameObject()->activeSelf());
    EXPECT_TRUE(flying->gameObject()->activeSelf());
    EXPECT_EQ(Keys(b), (std::vector<std::string>{"A B"}));
}

TEST_F(MatchTest, PlacementRules) {
    auto* b = Lay({"A A B",
                   "A A A"});
    auto& rm = RemoveManage::Instance();
    Candy* x = b->GetCandy(0, 1);
    EXPECT_EQ(rm.GetSkillCandy(x), x) << "a plain piece hosts its own shape";
    // A host already carrying a special hands it to a plain neighbour: left, right, up, down.
    x->nowSkillType = SkillType::SkillH;
    // The right and upper neighbours are free too, so this shows that the left one is tried first.
    EXPECT_EQ(LoggingMechanics::Cell(rm.GetSkillCandy(x)), "0,0");
    b->GetCandy(0, 0)->nowSkillType = SkillType::SkillV;
    EXPECT_EQ(LoggingMechanics::Cell(rm.GetSkillCandy(x)), "0,2");
    b->GetCandy(0, 2)->nowSkillType = SkillType::SkillV;
    // Row 0 is the bottom, so there is no neighbour below; with left, right and up all carrying
    // specials, no candidate is left.
    b->GetCandy(1, 1)->nowSkillType = SkillType::SkillV;
    EXPECT_EQ(rm.GetSkillCandy(x), x) << "none free: the host itself";
    for (const auto& ref : b->AllCandies()) ref->nowSkillType = SkillType::None;
    // The square's host is the lower-left corner of a complete square in the list.
    const CandyList square{engine::Ref<Candy>(b->GetCandy(1, 1)), engine::Ref<Candy>(b->GetCandy(0, 1)),
                           engine::Ref<Candy>(b->GetCandy(1, 0)), engine::Ref<Candy>(b->GetCandy(0, 0))};
    // The wanted corner is last in the list and differs from the fallback passed in, so neither
    // list order nor fallback can yield 0,0 by chance.
    EXPECT_EQ(LoggingMechanics::Cell(rm.GetSkillFCandy(square, b->GetCandy(1, 1))), "0,0");
    // Two pieces make no complete square, so the second argument, the piece at 1,1, comes back.
    EXPECT_EQ(LoggingMechanics::Cell(rm.GetSkillFCandy({square[0], square[1]}, b->GetCandy(1, 1))), "1,1");
    // The latest landing wins; ties keep the earlier choice.
    b->GetCandy(0, 2)->moveStopTime = 2;
    b->GetCandy(0, 0)->moveStopTime = 2;
    const CandyList row{engine::Ref<Candy>(b->GetCandy(0, 0)), engine::Ref<Candy>(b->GetCandy(0, 1)),
                        engine::Ref<Candy>(b->GetCandy(0, 2))};
    // 0,0 and 0,2 both landed at 2. The first in the list replaces the fallback at 0,1, and the
    // equal time of the last does not displace it.
    EXPECT_EQ(LoggingMechanics::Cell(rm.GetLatestMoveCandy(row, b->GetCandy(0, 1))), "0,0");
}
