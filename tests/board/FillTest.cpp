// The fill at level start, the weighted choice of new keys with what the
// landing cell leaves out, reserved refills and fish boxes, and the small
// board queries the swap and the matching share.
#include "MechanicsFixture.h"

#include <deque>
#include <set>

#include "board/model/CandyObjClock.h"
#include "engine/Random.h"

using namespace boardtest;

namespace {

// The first line of three or 2 by 2 square of one key, "" when none.
std::string FirstPattern(GameManage* b) {
    // The scan starts at row 0, the bottom of the board, so the pattern reported is the lowest one
    // and, within its row, the leftmost.
    const int h = b->CandyObjArray.height(), w = b->CandyObjArray.width();
    auto key = [&](int r, int c) {
        // GetCandy gives null off the board as well as on an empty cell, so both read as "". That
        // is why the checks below can look at r + 2 or c + 2 without testing the bounds.
        Candy* p = b->GetCandy(r, c);
        return p ? p->key : std::string();
    };
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            const std::string k = key(r, c);
            // Without this skip, three empty cells in a row would compare equal and be reported as
            // a line.
            if (k.empty()) continue;
            const std::string at = " at " + std::to_string(r) + "," + std::to_string(c);
            if (key(r, c + 1) == k && key(r, c + 2) == k) return "row" + at;
            if (key(r + 1, c) == k && key(r + 2, c) == k) return "column" + at;
            // The current cell is the lower-left corner of the square, so each square is tested
            // from one cell only.
            if (key(r, c + 1) == k && key(r + 1, c) == k && key(r + 1, c + 1) == k) return "square" + at;
        }
    return {};
}

// A board whose reserved refills and fish goal the test sets.
class RefillBoard : public GameManage {
public:
    std::deque<std::string> reserved;
    int reservedAsked = 0;
    int fishNeeded = 0;
    std::string GetYuliuKey(int) override {
        // Counted even when the queue is empty, so a test can tell "never asked" from "asked and
        // got nothing".
        ++reservedAsked;
        // "@" stands for no reserved key: the draw then goes on to its other sources, as the third
        // refill in ReservedRefillsComeFirstAndOnlyInRefills shows.
        if (reserved.empty()) return "@";
        std::string k = reserved.front();
        reserved.pop_front();
        return k;
    }
    int GetTarget7() override { return fishNeeded; }
};

// Collects the distinct keys of n draws. A row and col of -1 mean a draw with no landing cell, as
// in the fill; out lists keys the caller wants left out.
std::set<std::string> Draws(int n, int row, int col, const std::vector<std::string>* out = nullptr) {
    std::set<std::string> seen;
    for (int i = 0; i < n; ++i) seen.insert(CandyManage::Instance().GetRandomCandy(out, row, col));
    return seen;
}

}  // namespace

class FillTest : public MechanicsTest {};

TEST_F(FillTest, TheFillNeverLeavesALineOrASquare) {
    LevelManage::Instance().gemSpawnChance = {{"A", 100}, {"B", 100}, {"C", 100}, {"D", 100}, {"E", 100}};
    const std::vector<std::string> rows(9, ". . . . . . . . .");
    for (std::uint64_t seed = 1; seed <= 60; ++seed) {
        // Seeding before the board is laid makes each round repeatable, so the seed in a failure
        // message is enough to run that board again.
        engine::Random::Seed(seed);
        auto* b = Lay(rows, {}, false);
        BoardServices::Mechanics().InitCandy();
        // 9 by 9 cells, all floor: the fill may not avoid a pattern by leaving a cell empty.
        EXPECT_EQ(static_cast<int>(b->AllCandies().size()), 81) << "seed " << seed;
        EXPECT_EQ(FirstPattern(b), "") << "seed " << seed;
        engine::DestroyImmediate(b->gameObject());
    }
}

TEST_F(FillTest, PresetPiecesSpecialsHolesAndStartEmptyFloors) {
    // The digit after the slash changes the key and stays with the piece: A/1 ends as H/1, B/2 as
    // V/2, C/3 as T/3 and D/4 as F/4. G stays as written. The hole "#" and the floor of key K get
    // no piece, and the plain "." cells draw F, the only key this level gives.
    auto* b = Lay({"A/1 B/2 C/3",
                   "D/4 G   #",
                   ".@K .   ."},
                  {}, false);
    BoardServices::Mechanics().InitCandy();
    EXPECT_EQ(Keys(b), (std::vector<std::string>{"H/1 V/2 T/3", "F/4 G .", ". F F"}));
    EXPECT_EQ(CandyManage::Instance().iCandyNum, 8);
}

TEST_F(FillTest, AOneColourLevelStillFillsAndStopsDrawing) {
    // Every draw gives the same key: after its last permitted draw a piece
    // stays, whatever line it stands in.
    auto* b = Lay({". . .", ". . .", ". . ."}, {}, false);
    // The redraws have to be limited: with one key no draw can ever break the line, and a fill
    // that insisted on a clean board would not return.
    BoardServices::Mechanics().InitCandy();
    EXPECT_EQ(Keys(b), (std::vector<std::string>{"F F F", "F F F", "F F F"}));
}

TEST_F(FillTest, WeightedChoiceLeavesOutWhatTheLandingCellWouldComplete) {
    // The top text row is row 2. Cell (0,1) has B on both sides and two C above it, so either key
    // would complete a line there. Cell (0,3) has a single B to its left and an empty cell above,
    // so no key completes anything.
    Lay({". C . B .",
         ". C . . .",
         "B . B . ."});
    auto& lv = LevelManage::Instance();
    const std::vector<std::string> noD{"D"}, noBC{"B", "C"};
    struct Case {
        const char* name;
        std::vector<LevelObject> weights;
        int row, col;
        // Keys the caller leaves out, on top of those the landing cell rules out; null for none.
        // When the two together leave no key, the first weighted key is drawn after all, even
        // though it completes a line: B in the second and third cases.
        const std::vector<std::string>* out;
        std::set<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"between two B and under two C", {{"B", 1}, {"C", 1}, {"D", 1}}, 0, 1, nullptr, {"D"}},
        {"every key left out: the first one", {{"B", 1}, {"C", 1}}, 0, 1, nullptr, {"B"}},
        {"the rest left out by the caller", {{"B", 1}, {"C", 1}, {"D", 1}}, 0, 1, &noD, {"B"}},
        {"nothing around: any", {{"B", 1}, {"C", 1}, {"D", 1}}, 0, 3, nullptr, {"B", "C", "D"}},
        {"the fill: only the caller's exclusions", {{"B", 1}, {"C", 1}, {"D", 1}}, -1, -1, &noBC, {"D"}},
        {"a weight of 0 never comes", {{"B", 0}, {"C", 5}}, -1, -1, nullptr, {"C"}},
    };
    for (const auto& c : cases) {
        lv.gemSpawnChance = c.weights;
        // The sets must be equal, so a key that never comes fails as much as a forbidden one. With
        // three even keys, the chance that a given one is missing from 200 draws is (2/3)^200, far
        // too small to matter.
        EXPECT_EQ(Draws(200, c.row, c.col, c.out), c.expected) << c.name;
    }
}

TEST_F(FillTest, DrawsFollowTheWeights) {
    LevelManage::Instance().gemSpawnChance = {{"A", 1}, {"B", 3}};
    int b = 0;
    for (int i = 0; i < 4000; ++i) b += CandyManage::Instance().GetRandomCandy(nullptr, -1, -1) == "B";
    // B has 3 of the 4 weight units, so 4000 draws give about 3000. The standard deviation is the
    // root of 4000 * 0.75 * 0.25, about 27, which puts the tolerance of 150 beyond five
    // deviations.
    EXPECT_NEAR(b, 3000, 150);
}

TEST_F(FillTest, WeightsThatGiveNothingFallBackToAnEvenChoice) {
    Lay({". ."});
    auto& lv = LevelManage::Instance();
    lv.gemSpawnChance = {{"A", 0}, {"B", 0}};
    // The weights are all 0 but the list still names its keys, so the even choice is between A and
    // B only. With the list empty, further down, it widens to the six keys A to F.
    EXPECT_EQ(Draws(200, -1, -1), (std::set<std::string>{"A", "B"}));
    EXPECT_TRUE(log_->Contains("gives no piece a weight"));
    lv.gemSpawnChance.clear();
    EXPECT_EQ(Draws(400, -1, -1), (std::set<std::string>{"A", "B", "C", "D", "E", "F"}));
}

TEST_F(FillTest, ReservedRefillsComeFirstAndOnlyInRefills) {
    auto* b = Lay<RefillBoard>({". . ."});
    b->reserved = {"S1", "C"};
    auto& cm = CandyManage::Instance();
    // A draw without a landing cell belongs to the fill: it must not ask for a reserved key, or
    // the start of the level would use up what is kept for refills.
    EXPECT_EQ(cm.GetRandomCandy(nullptr, -1, -1), "F");
    EXPECT_EQ(b->reservedAsked, 0);
    // Before the fish goal's boxes, too.
    LevelManage::Instance().iLevelType = {7};
    // Three fish are still needed, so a box could come at once, yet both reserved keys are handed
    // out first. Only when the queue answers "@" does a key starting with YU appear.
    b->fishNeeded = 3;
    EXPECT_EQ(cm.GetRandomCandy(nullptr, 0, 1), "S1");
    EXPECT_EQ(cm.GetRandomCandy(nullptr, 0, 1), "C");
    EXPECT_TRUE(StringUtils::StartsWith(cm.GetRandomCandy(nullptr, 0, 1), "YU"));
}

TEST_F(FillTest, AnEmptyFishBoxIsAlwaysFollowedByAFullOne) {
    auto* b = Lay<RefillBoard>({". . ."});
    LevelManage::Instance().iLevelType = {7};
    b->fishNeeded = 4;
    auto& cm = CandyManage::Instance();
    const std::set<std::string> empty{"YU5", "YU6"}, full{"YU2", "YU3"};
    int empties = 0;
    // Starts as "", which is in neither set, so the first draw may be either kind of box.
    std::string last;
    for (int i = 0; i < 300; ++i) {
        const std::string k = cm.GetRandomCandy(nullptr, 0, 1);
        ASSERT_TRUE(empty.count(k) || full.count(k)) << k;
        if (empty.count(last)) {
            EXPECT_TRUE(full.count(k)) << "after " << last << " came " << k;
        }
        empties += static_cast<int>(empty.count(k));
        last = k;
    }
    // Guards the check in the loop: if empty boxes hardly ever came, the rule about what follows
    // them would pass without being tested.
    EXPECT_GT(empties, 30);
    // With as many fish on the board as the goal needs, no box comes.
    b->fishNeeded = 0;
    EXPECT_EQ(cm.GetRandomCandy(nullptr, 0, 1), "F");
}

TEST_F(FillTest, TheMostCommonMatchableKey) {
    // B stands three times, A twice and C once. S1 also stands twice but is not a matchable key
    // and does not count.
    auto* b = Lay({"B B S1",
                   "C . B",
                   "A A S1"});
    EXPECT_EQ(CandyManage::Instance().GetRandomCandy2(), "B");
    // The top-left B becomes a C, which leaves A, B and C with two each.
    b->GetCandy(2, 0)->key = "C";
    // A tie keeps the key counted first (rows from the bottom).
    EXPECT_EQ(CandyManage::Instance().GetRandomCandy2(), "A");
    engine::DestroyImmediate(b->gameObject());
    // No matchable key on the board at all: the answer falls back to A rather than to an empty
    // key.
    Lay({"S1 S1"});
    EXPECT_EQ(CandyManage::Instance().GetRandomCandy2(), "A");
}

TEST_F(FillTest, DragDirections) {
    auto* b = Lay({"A B C",
                   "D E F",
                   "A B C"});
    Candy* centre = b->GetCandy(1, 1);
    struct Case {
        float dx, dy;
        const char* expected;
    };
    // A drag counts only beyond 40 in one direction, so exactly 40 does nothing. The vertical part
    // is looked at first: {41, 41} goes up, while {41, 40} goes right because 40 is not enough. A
    // positive dy leads to the next higher row.
    const std::vector<Case> cases = {
        {41, 0, "1,2"},  {40, 0, "-"},    {-41, 0, "1,0"}, {0, 41, "2,1"},  {0, -41, "0,1"},
        {0, -40, "-"},   {41, 41, "2,1"}, {-41, 41, "2,1"}, {41, 40, "1,2"}, {30, -40, "-"},
    };
    for (const auto& c : cases) {
        Candy* n = CandyManage::Instance().GetChangeObj(centre, {100, 100}, {100 + c.dx, 100 + c.dy});
        EXPECT_EQ(LoggingMechanics::Cell(n), c.expected) << c.dx << "," << c.dy;
    }
    // Off the board there is no neighbour.
    EXPECT_EQ(CandyManage::Instance().GetChangeObj(b->GetCandy(2, 1), {0, 0}, {0, 50}), nullptr);
}

TEST_F(FillTest, NeighbourQueries) {
    auto* b = Lay({"A B C",
                   "D E .",
                   "A B C"});
    auto& cm = CandyManage::Instance();
    using O = OrientationType;
    // Up means row + 1, since row 0 is at the bottom. NONE gives the cell itself, and Right gives
    // "-" because (1,2) holds no piece.
    const std::vector<std::pair<O, const char*>> cases = {
        {O::NONE, "1,1"},     {O::Up, "2,1"},        {O::Down, "0,1"},     {O::Left, "1,0"},   {O::Right, "-"},
        {O::LeftUp, "2,0"},   {O::LeftDown, "0,0"},  {O::RightUp, "2,2"},  {O::RightDown, "0,2"},
    };
    for (const auto& [o, cell] : cases) EXPECT_EQ(LoggingMechanics::Cell(cm.GetObjByRowCol(1, 1, o)), cell);
    EXPECT_EQ(cm.GetObjByRowCol(2, 2, O::Up), nullptr);
    EXPECT_TRUE(cm.DistanceChecker(b->GetCandy(1, 1), b->GetCandy(2, 1)));
    EXPECT_FALSE(cm.DistanceChecker(b->GetCandy(1, 1), b->GetCandy(2, 2)));
    // The order is up, down, left, right, and the empty cell on the right is skipped instead of
    // being listed as null.
    EXPECT_EQ(Cells(cm.GetCandyRound(b->GetCandy(1, 1))), (std::vector<std::string>{"2,1", "0,1", "1,0"}));
    EXPECT_NEAR(cm.GetOneTime(), 0.1568f, 1e-5);
}

TEST_F(FillTest, WhetherAPieceCompletesAMatch) {
    struct Case {
        std::vector<std::string> rows;
        CellPos cell;
        bool expected;
    };
    // The cell counts from the bottom row. A piece at the end of a line completes it as well as
    // one in the middle, and a 2 by 2 square is enough. In the last case the mark on the middle
    // piece keeps it out of the line, though its key is the same.
    const std::vector<Case> cases = {
        {{"A A A"}, {0, 1}, true},
        {{"A A A"}, {0, 0}, true},
        {{"A A B"}, {0, 0}, false},
        {{"A", "A", "A"}, {1, 0}, true},
        {{"A A", "A A"}, {0, 0}, true},
        {{"A A", "A B"}, {0, 0}, false},
        {{"G A A"}, {0, 0}, false},
        {{"A A~ A"}, {0, 0}, false},
    };
    for (const auto& c : cases) {
        auto* b = Lay(c.rows);
        EXPECT_EQ(CandyManage::Instance().CheckCanRemvoe(b->GetCandy(c.cell.row, c.cell.col)), c.expected)
            << c.rows[0] << " at " << At(c.cell);
        engine::DestroyImmediate(b->gameObject());
    }
}

TEST_F(FillTest, ClockKeysTakeTheClockTemplateAndTheLevelsPartNumber) {
    auto* b = Lay({". ."});
    // The middle field, 3, is the part number that the piece made at (0,1) must take over.
    LevelManage::Instance().obj[0][1] = "CM#3#0";
    auto& cm = CandyManage::Instance();
    EXPECT_NE(dynamic_cast<CandyObjClock*>(cm.CandyInstantiate(0, 0, "NZA3", true, true)), nullptr);
    Candy* part = cm.CandyInstantiate(0, 1, "A", false, false);
    EXPECT_EQ(part->iIndex, 3);
    // With both flags false the piece is created but not entered in the grid, so the cell still
    // reads as empty.
    EXPECT_EQ(b->GetCandy(0, 1), nullptr);
}
