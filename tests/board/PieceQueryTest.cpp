// The piece's state rules and its neighbour, run and area queries, on small
// boards written as text (top row first).
#include "BoardFixture.h"

using namespace boardtest;

class PieceQueryTest : public BoardTest {};

TEST_F(PieceQueryTest, StateOnlyMovesUpUnlessForced) {
    auto* b = TextBoard({"A"});
    Candy* p = b->GetCandy(0, 0);
    struct Case {
        CandyState from, asked;
        bool execute;
        CandyState to;
        bool lockShake;
    };
    using S = CandyState;
    // Without execute, a state from ShakeRemove upwards can only be raised. With it, SkilRemove
    // does fall back to WaitRemove, but RemoveEnd stays whatever is asked.
    const Case cases[] = {
        {S::None, S::WaitRemove, false, S::WaitRemove, false},
        {S::WaitRemove, S::None, false, S::None, false},  // below ShakeRemove anything goes
        {S::SkilRemove, S::WaitRemove, false, S::SkilRemove, false},
        {S::SkilRemove, S::WaitRemove, true, S::WaitRemove, false},
        {S::SkilRemove, S::ShakeRemove, false, S::SkilRemove, true},  // kept, but locked
        {S::ShakeRemove, S::RemoveEnd, false, S::RemoveEnd, false},
        {S::RemoveEnd, S::None, true, S::RemoveEnd, false},  // final
        {S::RemoveEnd, S::ShakeRemove, true, S::RemoveEnd, false},
    };
    for (const auto& k : cases) {
        // The fields are written directly because one piece serves all rows and SetState would
        // refuse to leave RemoveEnd. The lock is reset as well: the fifth row sets it and the
        // sixth expects it clear.
        p->state = k.from;
        p->isLockShake = false;
        p->SetState(k.asked, k.execute);
        EXPECT_EQ(p->state, k.to) << EnumName(k.from) << " asked " << EnumName(k.asked) << (k.execute ? " forced" : "");
        EXPECT_EQ(p->isLockShake, k.lockShake) << EnumName(k.from) << " asked " << EnumName(k.asked);
    }
}

TEST_F(PieceQueryTest, NeighboursByColourAndIdleness) {
    // Around the B at [1,1]: B left (waiting), B above, A right, B below (moving).
    auto* b = TextBoard({"C B C", "B! B A", "C B~ C"});
    Candy* p = b->GetCandy(1, 1);
    struct Case {
        const char* name;
        // A pointer to member lets one table drive all eight getters, which share the same
        // signature.
        Candy* (Candy::*get)(bool, bool);
        bool equalType, isNone;
        const char* expected;  // "r,c" or "null"
    };
    // The two filters add up: the B below passes for colour alone, but fails once idleness is
    // asked too because it is moving. The A on the right is the reverse, idle but of another
    // colour.
    const Case cases[] = {
        {"left, any", &Candy::GetLeftCandy, false, false, "1,0"},
        {"left, idle only", &Candy::GetLeftCandy, false, true, "null"},
        {"left, same colour", &Candy::GetLeftCandy, true, false, "1,0"},
        {"right, same colour", &Candy::GetRightCandy, true, false, "null"},
        {"right, idle", &Candy::GetRightCandy, false, true, "1,2"},
        {"up, same and idle", &Candy::GetUpCandy, true, true, "2,1"},
        {"down, same colour", &Candy::GetDownCandy, true, false, "0,1"},
        {"down, same and idle", &Candy::GetDownCandy, true, true, "null"},
        {"left up", &Candy::GetLeftUpCandy, false, false, "2,0"},
        {"right up, same", &Candy::GetRightUpCandy, true, false, "null"},
        {"left down", &Candy::GetLeftDwonCandy, false, true, "0,0"},
        {"right down", &Candy::GetRightDownCandy, false, false, "0,2"},
    };
    for (const auto& k : cases) {
        // A null neighbour is turned into the text "null" by Cells, so found and missing
        // neighbours are compared in the same way.
        Candy* n = (p->*k.get)(k.equalType, k.isNone);
        EXPECT_EQ(Cells({n})[0], k.expected) << k.name;
    }
    // Off the board there is nothing.
    EXPECT_EQ(b->GetCandy(0, 0)->GetLeftCandy(false, false), nullptr);
    EXPECT_EQ(b->GetCandy(2, 2)->GetRightUpCandy(false, false), nullptr);
}

TEST_F(PieceQueryTest, AClockMatchesAsItsBaseColourBothWays) {
    auto* b = TextBoard({"C NZC3 C"});
    Candy* clock = b->GetCandy(0, 1);
    // The base type stands in for the clock's colour, and 2 makes it equal to C. The next two
    // checks ask from the clock and from its neighbour, since either may be the piece that starts
    // a match; with -1 it equals no C.
    clock->SetBaseType(2);
    EXPECT_EQ(Cells({clock->GetLeftCandy(true, false)})[0], "0,0");
    EXPECT_EQ(Cells({b->GetCandy(0, 0)->GetRightCandy(true, false)})[0], "0,1");
    clock->SetBaseType(-1);
    EXPECT_EQ(clock->GetLeftCandy(true, false), nullptr);
}

TEST_F(PieceQueryTest, Runs) {
    struct Case {
        const char* name;
        std::vector<std::string> board;
        int row, col;
        bool vertical, checkNum;
        std::vector<std::string> expected;
    };
    // Runs grow from the start piece in both directions until something stops them. In the column
    // D, D, A, D the start is row 3, so rows 3 and 2 are listed and the D at row 0 behind the A is
    // not. checkNum only empties a run of one; a run of two is still returned, so whoever needs
    // three must count them.
    const std::vector<Case> cases = {
        {"five in a row, left to right", {"C C C C C E"}, 0, 2, false, true, {"0,0", "0,1", "0,2", "0,3", "0,4"}},
        {"a waiting piece ends the run", {"C C! C C C"}, 0, 2, false, true, {"0,2", "0,3", "0,4"}},
        {"a moving piece ends the run", {"C C C~ C"}, 0, 1, false, true, {"0,0", "0,1"}},
        {"a hole ends the run", {"C # C C"}, 0, 2, false, true, {"0,2", "0,3"}},
        {"a crate top over a neighbour ends it", {"C C^ C C"}, 0, 2, false, true, {"0,2", "0,3"}},
        {"jelly lets matches through", {"C C+ C"}, 0, 0, false, true, {"0,0", "0,1", "0,2"}},
        {"no neighbour with checkNum", {"A C B"}, 0, 1, false, true, {}},
        {"no neighbour without checkNum", {"A C B"}, 0, 1, false, false, {"0,1"}},
        {"a piece under a crate has no run", {"C C^ C"}, 0, 1, false, true, {}},
        {"a column runs top to bottom", {"D", "D", "A", "D"}, 3, 0, true, true, {"3,0", "2,0"}},
        {"a whole column", {"E", "E", "E"}, 1, 0, true, true, {"2,0", "1,0", "0,0"}},
        {"objects never match", {"S1 S1 S1"}, 0, 1, false, true, {}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        auto* b = TextBoard(k.board);
        Candy* p = b->GetCandy(k.row, k.col);
        // The piece is passed to its own query as the one to compare with, so the run is that of
        // its own colour.
        auto got = k.vertical ? p->GetCol(p, k.checkNum) : p->GetRow(p, k.checkNum);
        EXPECT_EQ(Cells(got), k.expected);
        engine::DestroyImmediate(b->gameObject());
    }
}

TEST_F(PieceQueryTest, WholeLinesListEveryCellToTheEdge) {
    auto* b = TextBoard({"A . B C"});
    // The piece itself is not listed, so entry i stands for column i + 1. The empty cell keeps its
    // place as null, and entries must be tested before use.
    auto& right = b->GetCandy(0, 0)->GetRight(true);
    EXPECT_EQ(Cells(right), (std::vector<std::string>{"null", "0,2", "0,3"}));
    EXPECT_TRUE(b->GetCandy(0, 3)->GetRight(true).empty());
}

TEST_F(PieceQueryTest, Areas) {
    std::vector<std::string> rows(7, "A A A A A A A");
    auto* b = TextBoard(rows);
    Candy* mid = b->GetCandy(4, 4);
    struct Case {
        int type;
        std::size_t count;
        const char* first;
        const char* last;
    };
    // GetRound2 grows the 3 by 3 square by one cell on one side.
    const Case cases[] = {{1, 12, "3,2", "5,5"}, {2, 12, "3,3", "5,6"}, {3, 12, "2,3", "5,5"},
                          {4, 12, "3,3", "6,5"}, {0, 0, "", ""},      {5, 0, "", ""}};
    for (const auto& k : cases) {
        // Around [4,4] the square covers rows and columns 3 to 5. Type 1 adds column 2, type 2
        // column 6, type 3 row 2 and type 4 row 6, each giving 3 times 4 = 12 cells. Types outside
        // 1 to 4 give an empty list.
        auto got = Cells(mid->GetRound2(k.type, false, 1));
        // An assertion and not an expectation, because front and back below may not be called on
        // an empty list.
        ASSERT_EQ(got.size(), k.count) << "type " << k.type;
        if (k.count) {
            EXPECT_EQ(got.front(), k.first) << "type " << k.type;
            EXPECT_EQ(got.back(), k.last) << "type " << k.type;
        }
    }
    EXPECT_EQ(mid->GetRound(false, 1).size(), 9u);
    EXPECT_EQ(b->GetCandy(0, 0)->GetRound(false, 1).size(), 4u);  // the corner's square is cut by the edge
    // Asked by cell with a reach of 2, the top right corner keeps rows and columns 4 to 6, which
    // is 9 of the 25 cells.
    EXPECT_EQ(b->GetRound(6, 6, 2).size(), 9u);
    // The ring around the 2 by 2 block: 6 by 6 less the block is 32 cells.
    EXPECT_EQ(b->GetCandy(4, 2)->GetSurround().size(), 32u);
    // At the bottom row the rows below the board are skipped.
    auto bottom = b->GetCandy(0, 2)->GetSurround();
    // The block hangs from row 0 downwards, so only rows 0 to 2 of the ring exist: 18 cells, less
    // the 2 block cells that lie on the board, leaves 16.
    EXPECT_EQ(bottom.size(), 3u * 6u - 2u);
    EXPECT_TRUE(log_->Contains("run fourcolor ,find suround len:16 by:0,2"));
}

TEST_F(PieceQueryTest, EqualTypeAreasKeepOneKind) {
    auto* b = TextBoard({"A B A", "B A B", "A B A"});
    // The centre piece is part of its own area, and the list runs row by row from the bottom.
    EXPECT_EQ(Cells(b->GetCandy(1, 1)->GetRound(true, 1)), (std::vector<std::string>{"0,0", "0,2", "1,1", "2,0", "2,2"}));
}

TEST_F(PieceQueryTest, WhoCanMove) {
    auto* b = TextBoard({"A A~ A! A^ S1 A%"});
    // In order: plain, moving, waiting, under a crate, an object, and a piece with the "%" mark,
    // which does not hold it.
    const bool expected[] = {true, false, false, false, false, true};
    for (int c = 0; c < 6; ++c) EXPECT_EQ(b->GetCandy(0, c)->IsCanMove(), expected[c]) << "col " << c;
    // A top that is about to leave holds nothing.
    b->GetTop(0, 3)->willDestroy = true;
    EXPECT_TRUE(b->GetCandy(0, 3)->IsCanMove());
    // Remove: only while a colour ball takes it.
    Candy* p = b->GetCandy(0, 0);
    p->state = CandyState::Remove;
    EXPECT_FALSE(p->IsCanMove());
    p->removeByC = true;
    EXPECT_TRUE(p->IsCanMove());
}

TEST_F(PieceQueryTest, ASquarePieceIsHitOnceBySweep) {
    auto* b = TextBoard({"A CM CM A", "A CM CM A"});
    // The level's part numbers for the block.
    const int parts[2][2] = {{3, 4}, {1, 2}};
    // The block begins at column 1, hence c + 1. Row 1 is the upper row, so part 1 ends up at
    // [1,1].
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) b->GetCandy(r, c + 1)->iIndex = parts[r][c];
    CandyList seen;
    std::vector<bool> answers;
    // The sweep starts at the upper left cell. That first cell is noted in seen and answers false;
    // the other three find their block there and answer true, so it is hit once.
    for (int r = 1; r >= 0; --r)
        for (int c = 1; c <= 2; ++c) answers.push_back(b->CheckRepeatRemove(b->GetCandy(r, c), seen));
    EXPECT_EQ(answers, (std::vector<bool>{false, true, true, true}));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].Get(), b->GetCandy(1, 1));
    // Plain pieces are never repeats.
    EXPECT_FALSE(b->CheckRepeatRemove(b->GetCandy(0, 0), seen));
    EXPECT_FALSE(b->CheckRepeatRemove(nullptr, seen));
    // A sweep's list may outlive the block: its entry then reads null.
    engine::DestroyImmediate(b->GetCandy(1, 1)->gameObject());
    EXPECT_EQ(seen[0].Get(), nullptr);
}

TEST_F(PieceQueryTest, ListsKeptPastAFrameForgetPiecesThatAreGone) {
    auto* b = TextBoard({"B A B", "A A A"});
    Candy* p = b->GetCandy(0, 1);
    // What a delayed callback may keep: query results and the piece's own
    // scratch lists.
    const CandyList row = p->GetRow(p, false);
    const CandyList round = p->GetRound(false, 1);
    const CandyList area = b->GetRound(0, 1, 1);
    const CandyList all = b->AllCandies();
    // Called only for what they leave behind: tmpLeft then holds [0,0] and tmpCandy holds [1,1],
    // the two pieces destroyed below.
    p->GetLeft(false);
    p->GetUpCandy(false, false);
    ASSERT_EQ(Cells(row), (std::vector<std::string>{"0,0", "0,1", "0,2"}));
    engine::DestroyImmediate(b->GetCandy(0, 0)->gameObject());
    engine::DestroyImmediate(b->GetCandy(1, 1)->gameObject());
    EXPECT_EQ(Cells(row), (std::vector<std::string>{"null", "0,1", "0,2"}));
    // Entries of destroyed pieces compare equal to null but are not taken out, so the lists keep
    // their length and the positions of the others.
    auto gone = [](const CandyList& list) { return std::count(list.begin(), list.end(), nullptr); };
    EXPECT_EQ(gone(round), 2);
    EXPECT_EQ(gone(area), 2);
    EXPECT_EQ(gone(all), 2);
    EXPECT_EQ(Cells(p->tmpLeft), (std::vector<std::string>{"null"}));
    EXPECT_EQ(p->tmpCandy.Get(), nullptr);
}

TEST_F(PieceQueryTest, GridMovesAndPlainPieces) {
    auto* b = TextBoard({"A B", "C ."});
    Candy* a = b->GetCandy(1, 0);
    // This move clears the cell it leaves, unlike ChangeRowAndCol below.
    a->SetRowAndCol(0, 1);
    EXPECT_EQ(b->GetCandy(1, 0), nullptr);
    EXPECT_EQ(b->GetCandy(0, 1), a);
    // A swap overwrites both cells without clearing either.
    Candy* c = b->GetCandy(0, 0);
    // Clearing would spoil the swap: a takes [0,0] first, and if c then emptied the cell it came
    // from, a would vanish from the grid.
    a->ChangeRowAndCol(0, 0);
    c->ChangeRowAndCol(0, 1);
    EXPECT_EQ(b->GetCandy(0, 0), a);
    EXPECT_EQ(b->GetCandy(0, 1), c);
    // Only uncovered plain pieces without a special are offered for a placed special.
    auto* b2 = TextBoard({"S1 A^ G", "B . S2"});
    // Asked twenty times so that a pick that varies would show itself; the B is the one piece that
    // qualifies.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(Cells({b2->GetNoneCandy()})[0], "0,0");
    b2->GetCandy(0, 0)->nowSkillType = SkillType::SkillH;
    // With no candidate left the answer is null, which a caller has to expect.
    EXPECT_EQ(b2->GetNoneCandy(), nullptr);
}

TEST_F(PieceQueryTest, PortalExits) {
    auto* b = TextBoard({"A A A", "A A A"});
    auto& lv = LevelManage::Instance();
    // Filled in after the board is built, which works because the portals are read when asked.
    // Only "B" entries count as exits: for 1 the answer is [1,0], although "A#1" comes earlier in
    // the bottom row.
    lv.chuansong = {{"N#0", "B#2", "A#1"}, {"B#1", "A#2", "B#2"}};
    EXPECT_EQ(b->GetChuanSongOut(2), (CellPos{0, 1}));  // rows from the bottom first
    EXPECT_EQ(b->GetChuanSongOut(1), (CellPos{1, 0}));
    // A number without an exit gives row and column -1, which must not be used as a cell.
    EXPECT_EQ(b->GetChuanSongOut(3), (CellPos{-1, -1}));
    EXPECT_EQ(b->GetChuanSong(1, 1), std::optional<std::string>("A#2"));
    EXPECT_EQ(b->GetChuanSong(2, 0), std::nullopt);
}
