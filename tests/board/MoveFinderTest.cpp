// The move finder on small boards: what each kind of move is listed as, which
// swap a player that plays by itself takes, when a board counts as dead, and
// the hint after five idle seconds in a level being played.
#include <set>

#include "MechanicsFixture.h"
#include "board/mechanics/MoveFinder.h"

using namespace boardtest;

namespace {

struct FinderCase {
    const char* name;
    std::vector<std::string> rows;  // top row first; "^" pins a piece under a crate
    std::set<int> codes;            // every code listed
    bool playable;
    const char* best;               // "r,c>r,c", or "" for none
};

std::string Best() {
    auto m = board::BestMove();
    return m ? At(m->from) + ">" + At(m->to) : std::string();
}

const FinderCase kCases[] = {
    {"FiveInALine",
     {"C D E D C",
      "A A B A A",
      "D C A C D"},
     {400, 402, 100}, true, "0,2>1,2"},
    {"TShape",
     {"C A D E",
      "A B A A",
      "D A E C"},
     {401, 402, 100}, true, "1,0>1,1"},
    {"Square",
     {"C A D",
      "A B E",
      "A A C"},
     {403, 100}, true, "2,1>1,1"},
    {"TwoSpecialsListedFromBothSides",
     {"C D C",
      "A/1 B/2 E",
      "D C D"},
     {306}, true, "1,0>1,1"},
    {"ColourBallBesidePlainPieces",
     {"C D",
      "G E"},
     {216}, true, "0,0>0,1"},
    {"ColourBallBesideASpecial",
     {"C D",
      "G E/3"},
     {316, 306}, true, "0,0>0,1"},
    // A piece under a crate cannot stand in the five; the four and the three still can.
    {"PinnedPieceBreaksTheShape",
     {"C D E D C",
      "A A B A A^",
      "D C A C D"},
     {402, 100}, true, "0,2>1,2"},
    // Only lone pieces are listed: nothing can be swapped. With three or more
    // loose pieces a lone colour ball leaves the board dead; a lone rocket
    // keeps it playable, since a double tap fires it (the pick: from == to).
    {"LoneColourBallAmongLoosePieces",
     {"A B C D",
      "E^ D^ E^ F^",
      "D^ G D^ E^",
      "E^ D^ E^ F^"},
     {206}, false, ""},
    {"LoneSpecialAmongLoosePieces",
     {"A B C D",
      "E^ D^ E^ F^",
      "D^ A/1 D^ E^",
      "E^ D^ E^ F^"},
     {200}, true, "1,1>1,1"},
    {"LoneColourBallAlone",
     {"C^ D^ C^",
      "D^ G D^",
      "C^ D^ C^"},
     {206}, true, ""},
    // A clock of the colour would close the line only by moving into it,
    // which the board refuses: no move, so the board is dealt again.
    {"ClockMovedIntoALineIsNoMove",
     {"D E F D",
      "C C A NZC5",
      "E F D E"},
     {}, false, ""},
    // No candidate at all: eight loose pieces are dead, seven are let be.
    {"EightLoosePiecesWithoutAMove",
     {"A B C D",
      "E F A B"},
     {}, false, ""},
    {"SevenLoosePiecesWithoutAMove",
     {"A B C D",
      "E F A ."},
     {}, true, ""},
};

}  // namespace

class MoveFinderTest : public MechanicsTest, public ::testing::WithParamInterface<FinderCase> {};

TEST_P(MoveFinderTest, ListsDecidesAndPicks) {
    const FinderCase& c = GetParam();
    Lay(c.rows);
    auto& finder = MoveFinder::Instance();
    EXPECT_EQ(finder.ChekRemoveCandy(), c.playable);
    const std::set<int> codes(finder.canRemoveCandyTyp.begin(), finder.canRemoveCandyTyp.end());
    EXPECT_EQ(codes, c.codes);
    ASSERT_EQ(finder.canRemoveCandy.size(), finder.canRemoveCandyTyp.size());
    // Better bands come first.
    EXPECT_TRUE(std::is_sorted(finder.canRemoveCandyTyp.begin(), finder.canRemoveCandyTyp.end(),
                               [](int a, int b) { return a / 100 > b / 100; }));
    EXPECT_EQ(Best(), c.best);
}

INSTANTIATE_TEST_SUITE_P(Boards, MoveFinderTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

class MoveFinderDetailTest : public MechanicsTest {};

TEST_F(MoveFinderDetailTest, EntriesHoldTheirPiecesInOrder) {
    auto* b = Lay({"C A D",
                   "A B E",
                   "A A C"});
    auto& finder = MoveFinder::Instance();
    finder.ChekRemoveCandy();
    ASSERT_FALSE(finder.canRemoveCandy.empty());
    ASSERT_EQ(finder.canRemoveCandyTyp[0], 403);
    // move, anchor, then the square's others in template order
    std::vector<std::string> cells;
    for (const auto& p : finder.canRemoveCandy[0]) cells.push_back(std::to_string(p->row) + "," + std::to_string(p->col));
    EXPECT_EQ(cells, (std::vector<std::string>{"1,1", "2,1", "0,1", "1,0", "0,0"}));
    EXPECT_EQ(finder.canRemoveCandy[0][1].Get(), b->GetCandy(2, 1));
}

TEST_F(MoveFinderDetailTest, AtMostFiveShapeMoves) {
    // Every A of the bottom row can rise into a line of five above it.
    Lay({"C D E D C D E D C",
         "A A B A A B A A B",
         "D C A C D A C D A"});
    auto& finder = MoveFinder::Instance();
    ASSERT_TRUE(finder.ChekRemoveCandy());
    const auto shapes = std::count_if(finder.canRemoveCandyTyp.begin(), finder.canRemoveCandyTyp.end(),
                                      [](int code) { return code >= 400; });
    EXPECT_EQ(shapes, 5);
}

TEST_F(MoveFinderDetailTest, MovingPiecesAreNoPartners) {
    // The three is there, but the piece that would come in is still falling.
    Lay({"C D E",
         "B A D",
         "A B~ A"});
    auto& finder = MoveFinder::Instance();
    finder.ChekRemoveCandy();
    EXPECT_TRUE(finder.RealMoves().empty());
}

// ---- the hint, in a level being played ------------------------------------------

namespace {

bool Pulsing(Candy* p) {
    auto* tip = p ? p->tipFX.Get() : nullptr;
    return tip && tip->activeSelf();
}

std::vector<std::string> PulsingCells(GameManage* b) {
    std::vector<std::string> out;
    for (int r = 0; r < b->CandyObjArray.height(); ++r)
        for (int c = 0; c < b->CandyObjArray.width(); ++c)
            if (Pulsing(b->GetCandy(r, c))) out.push_back(std::to_string(r) + "," + std::to_string(c));
    return out;
}

}  // namespace

class HintTest : public LevelPlayTest {};

TEST_F(HintTest, AfterFiveIdleSecondsAndNotBefore) {
    // One move: the D of the top row drops into the middle row's line.
    auto* b = Play({{"C@W D@W E@W", "D A D", "A B C"}});
    ASSERT_NE(b, nullptr);
    b->tipTime = engine::Time::time();
    Run(4.9);
    EXPECT_TRUE(PulsingCells(b).empty());
    Run(0.2);
    // The incoming piece and the line it completes pulse; the swapped one does not.
    EXPECT_EQ(PulsingCells(b), (std::vector<std::string>{"1,0", "1,2", "2,1"}));
}

TEST_F(HintTest, TwoSpecialsSideBySideAreHinted) {
    auto* b = Play({{"C@W D@W", "A/1 B/2"}});
    ASSERT_NE(b, nullptr);
    b->tipTime = engine::Time::time();
    Run(5.1);
    EXPECT_EQ(PulsingCells(b), (std::vector<std::string>{"0,0", "0,1"}));
}

TEST_F(HintTest, SpecialsBesidePlainPiecesAreNeverHinted) {
    auto* b = Play({{"C@W D@W", "A/1 E"}});
    ASSERT_NE(b, nullptr);
    b->tipTime = engine::Time::time();
    Run(5.5);
    EXPECT_TRUE(PulsingCells(b).empty());
}
