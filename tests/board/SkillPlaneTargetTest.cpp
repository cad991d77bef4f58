// Where planes fly: the ranked candidates by goal kind, the choice among them
// with the register of planes in flight, the random fallback, the cells a
// neighbourhood hit bars, and the scores of a carried rocket or bomb.
#include <algorithm>
#include <set>

#include "SkillFixture.h"

using namespace boardtest;

namespace {

using Lines = std::vector<std::string>;

// The recording level scene, with the goals it counts as met.
struct GoalScene : RecordingScene {
    using RecordingScene::RecordingScene;
    // Goal codes reported as met. While it stays empty, every goal counts as open.
    std::set<int> met;
    bool GetTargetWin(int code) override { return met.count(code) > 0; }
};

// Turns a candidate into the form the expectations use. The hit count is appended only when it is
// not zero, so level 1 at 0,0 with isCM 3 reads "1 0,0 x3" and with isCM 0 just "1 0,0".
std::string Text(const SkillManage::CandyLv& c) {
    return std::to_string(c.lv) + " " + std::to_string(c.row) + "," + std::to_string(c.col) +
           (c.isCM ? " x" + std::to_string(c.isCM) : "");
}

// Sorts the candidates as text, so the expectations fix which cells are ranked and at what level,
// but not the order in which the list returns them.
Lines Sorted(const std::vector<SkillManage::CandyLv>& list) {
    Lines out;
    for (const auto& c : list) out.push_back(Text(c));
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

// The register of planes lives in the SkillManage singleton and outlasts a single test, so it is
// emptied for each one. Otherwise planes registered by an earlier test would count against cells
// of this one.
class SkillPlaneTargetTest : public SkillTest {
protected:
    // The base set-up runs first, so nothing it installs can replace the goal scene set here.
    void SetUp() override {
        SkillTest::SetUp();
        scene_ = std::make_shared<GoalScene>(doubles_.log);
        BoardServices::SetScene(scene_);
        SkillManage::Instance().airSelected.clear();
    }
    // Writes the goal kinds to the level and the piece keys to the current board, so it must
    // follow LayBoard and be repeated for each new board. Leaving out the keys clears those set
    // before.
    void Goals(std::vector<std::int32_t> kinds, std::map<int, std::string> keys = {}) {
        LevelManage::Instance().iLevelType = std::move(kinds);
        board_->sCreateTargetKey = std::move(keys);
    }
    // Lists the candidates without choosing one, so nothing is added to the register and a test
    // can call it repeatedly on the same board.
    std::vector<SkillManage::CandyLv> List(bool jam = false, const std::vector<CellPos>* unclude = nullptr,
                                           CellPos fire = {}, CellPos fire2 = {}) {
        return SkillManage::Instance().GetRandomCanyByPrivotyList(jam, unclude, fire.row, fire.col, fire2.row,
                                                                 fire2.col);
    }
    // Shared with BoardServices but held by its derived type, so a test can change the met goals
    // and target counts after installation.
    std::shared_ptr<GoalScene> scene_;
};

// ---- the ranked list, goal by goal ---------------------------------------------------

struct RankCase {
    const char* what;
    std::vector<std::string> rows;
    std::vector<std::int32_t> goals;
    std::map<int, std::string> keys;
    std::set<int> met;
    // Cells passed as the exclusion list. It does not bind every kind of goal: the barred bear at
    // 1,1 below stays a candidate.
    std::vector<CellPos> barred;
    CellPos fire;
    Lines expected;  // "lv r,c [xN]", sorted
};

// Rows are written top first while row 0 is the bottom one. "A B C" over "B A B" therefore puts
// the A pieces at 1,0 and 0,1.
TEST_F(SkillPlaneTargetTest, RanksWhatOpenGoalsStillNeed) {
    // The firing cell raises a rank by an amount that depends on the kind: the colour piece at 0,1
    // goes from 1 to 2, the cookie there from 4 to 6. In the pots case SJ2 hides SJ3 and SJ7 hides
    // SJ8, which leaves 1,0 and 0,1 from the first row of pots and 1,2 from the second.
    const std::vector<RankCase> cases = {
        {"a colour goal: its pieces rank 1, on the firing cell 2",
         {"A B C", "B A B"}, {21}, {{21, "A"}}, {}, {}, {0, 1}, {"1 1,0", "2 0,1"}},
        {"a barred colour piece is no candidate",
         {"A B C", "B A B"}, {21}, {{21, "A"}}, {}, {{1, 0}}, {}, {"1 0,1"}},
        {"a met colour goal ranks nothing",
         {"A B C", "B A B"}, {21}, {{21, "A"}}, {21}, {}, {}, {}},
        {"bears: the lowest kind ranks 1, a higher kind 2 even when barred",
         {"S1 S2 A", "B S1 C"}, {5}, {}, {}, {{1, 1}}, {}, {"1 0,1", "1 1,0", "2 1,1"}},
        {"colour goal 11 still ranks its colour once it is met",
         {"A B C", "B A B"}, {11}, {{11, "A"}}, {11}, {}, {}, {"1 0,1", "1 1,0"}},
        {"fixed obstacles: only the highest cookie kind, at level 4",
         {"Y1 Y2 A", "B Y2 C"}, {21}, {{21, "F"}}, {}, {}, {0, 1}, {"4 1,1", "6 0,1"}},
        {"pots: the lowest kind of each row of pots, at level 4",
         {"SJ2 SJ3 SJ7", "SJ8 SJ2 A"}, {}, {}, {}, {}, {}, {"4 0,1", "4 1,0", "4 1,2"}},
        {"honey jars: the full jar hides the half ones",
         {"MFG1 MFG2 A", "B MFG1 C"}, {1}, {}, {}, {}, {}, {"1 1,1"}},
        {"fish boxes: with a full box, the others rank 2",
         {"YU1 YU2 A", "B YU3 C"}, {7}, {}, {}, {}, {}, {"1 1,0", "2 0,1", "2 1,1"}},
    };
    // Each case replaces the board, the goals and the met set together, so a goal met in one case
    // cannot silence the next.
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.what);
        LayBoard(tc.rows);
        Goals(tc.goals, tc.keys);
        scene_->met = tc.met;
        EXPECT_EQ(Sorted(List(false, &tc.barred, tc.fire)), tc.expected);
    }
}

// Five loaves lie on the board, but 5 wanted less 3 collected leaves 2. Only the first two in scan
// order are ranked, and 0,2, 1,0 and 1,1 are left out.
TEST_F(SkillPlaneTargetTest, BreadRanksOnlyAsManyAsTheGoalStillNeeds) {
    LayBoard({"MB MB A", "MB MB MB"});
    Goals({8});
    scene_->targetMax[0] = 5;
    scene_->targetNum[0] = 3;
    // Scan order runs from row 0, column 0.
    EXPECT_EQ(Sorted(List()), (Lines{"1 0,0", "1 0,1"}));
}

// With jam, the cells 0,0, 0,2 and 1,2 are free of it and rank at once. Of the other three, 0,1
// holds an A and joins through the goal scan, 1,0 is barred there and 1,1 holds a B, which makes
// four candidates.
TEST_F(SkillPlaneTargetTest, JamFreeCellsComeBeforeEveryGoalPiece) {
    LayBoard({"A B A", "B A B"});
    Goals({21}, {{21, "A"}});
    PutDown(1, 0, "D");
    PutDown(0, 1, "D");
    // The cell 1,1 has no down of its own. The flag alone is enough to keep it from counting as
    // jam-free.
    board_->SetAffectDInfo(1, 1, true);
    const std::vector<CellPos> barred{{1, 2}, {1, 0}};
    // Jam ignores the exclusion list (1,2 stays); cells under jam or flagged
    // for it go on to the goal scan, where the barred A of 1,0 is passed by.
    EXPECT_EQ(Sorted(List(true, &barred)), (Lines{"1 0,0", "1 0,1", "1 0,2", "1 1,2"}));
    // Without jam only the goal scan runs and the list bars two of the three A pieces, so 0,1 is
    // all that remains.
    EXPECT_EQ(Sorted(List(false, &barred)), (Lines{"1 0,1"}));
}

// The same board gives no candidate or six, depending on the jam argument alone: once the goal is
// met, only the jam rule can still supply cells.
TEST_F(SkillPlaneTargetTest, ABoardWithoutGoalsOrObstaclesRanksNothing) {
    LayBoard({"A B C", "B A B"});
    Goals({21}, {{21, "A"}});
    scene_->met = {21};
    EXPECT_TRUE(List().empty());
    EXPECT_EQ(List(true).size(), 6u) << "with jam every jam-free cell is a target";
}

// ---- the choice and the register -------------------------------------------------------

TEST_F(SkillPlaneTargetTest, EachCellTakesOnePlaneThenOneMoreThenTheChoiceFails) {
    // Two goal cells, 1,0 and 0,1, with room for two planes each: one in the first pass and one
    // more in the second. Four choices fill them and the fifth must fail.
    LayBoard({"A B", "B A"});
    Goals({21}, {{21, "A"}});
    auto& skills = SkillManage::Instance();
    std::vector<std::string> keys;
    std::multiset<std::string> cells;
    for (int i = 0; i < 4; ++i) {
        std::string key;
        // The key is an output that names the new register entry. The last argument tells what the
        // plane carries: 0 for nothing here, 2 for a row rocket in a later test.
        const auto c = skills.GetRandomCanyByPrivoty(key, false, nullptr, -1, -1, -1, -1, 0);
        ASSERT_EQ(c.lv, 1) << "choice " << i;
        keys.push_back(key);
        cells.insert(std::to_string(c.row) + "," + std::to_string(c.col));
        // After two choices both cells must hold one plane. The final counts alone would not show
        // this, since two planes on one cell followed by two on the other also end at 2 and 2.
        if (i == 1) {
            EXPECT_EQ(skills.CheckAirSelectedContain(0, 1), 1);
            EXPECT_EQ(skills.CheckAirSelectedContain(1, 0), 1) << "the first pass spreads the planes";
        }
    }
    EXPECT_EQ(cells.count("0,1"), 2u);
    EXPECT_EQ(cells.count("1,0"), 2u);
    // Filled beforehand, so that the check below proves a failed choice empties the key instead of
    // leaving it untouched.
    std::string key = "stale";
    const auto failed = skills.GetRandomCanyByPrivoty(key, false, nullptr, -1, -1, -1, -1, 0);
    EXPECT_EQ(failed.lv, -1);
    EXPECT_EQ(key, "");
    // The failed fifth choice registers nothing, so the size stays at four.
    EXPECT_EQ(skills.airSelected.size(), 4u);
    // Keys count the level's choices: never a clash, the same on every run.
    EXPECT_EQ(keys[0].substr(0, 2), "1_");
    EXPECT_EQ(keys[3].substr(0, 2), "4_");
    EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), 4u);
}

// The hit count sets how many planes a candidate can take. Three hits allow 3 + 1 = 4 planes in
// the first pass and one more in the second, so five of the six attempts succeed.
TEST_F(SkillPlaneTargetTest, AMultiHitCandidateTakesAsManyPlanesAsItsHitsAllow) {
    LayBoard({"JZ03 A"});
    Goals({18});
    auto& skills = SkillManage::Instance();
    const auto list = List();
    ASSERT_EQ(Sorted(list), (Lines{"1 0,0 x3"}));
    int chosen = 0;
    for (int i = 0; i < 6; ++i) {
        std::string key;
        if (skills.GetRandomCanyByPrivoty(key, false, nullptr, -1, -1, -1, -1, 0).lv > 0) ++chosen;
    }
    EXPECT_EQ(chosen, 5) << "one plane more than its three hits in the first pass, one more in the second";
}

// The register and the key counter must both restart with a new board, though SkillManage itself
// lives on. If the old entry stayed, the size would be 2 after the second choice and the key would
// not begin with "1_".
TEST_F(SkillPlaneTargetTest, ANewBoardStartsTheRegisterEmpty) {
    LayBoard({"A B", "B A"});
    Goals({21}, {{21, "A"}});
    auto& skills = SkillManage::Instance();
    std::string key;
    skills.GetRandomCanyByPrivoty(key, false, nullptr, -1, -1, -1, -1, 0);
    ASSERT_EQ(skills.airSelected.size(), 1u);
    // Destroyed at once, so the old board is gone before its successor is laid.
    engine::DestroyImmediate(board_->gameObject());
    LayBoard({"A B", "B A"});
    Goals({21}, {{21, "A"}});
    skills.GetRandomCanyByPrivoty(key, false, nullptr, -1, -1, -1, -1, 0);
    EXPECT_EQ(skills.airSelected.size(), 1u) << "a plane of the old board counts against no cell";
    EXPECT_EQ(key.substr(0, 2), "1_");
}

// A plane with a special chooses by the score of what it carries and treats a registered cell as
// closed, with no second pass that would let two planes share a cell.
TEST_F(SkillPlaneTargetTest, ACarriedRocketNeverAimsWhereAnotherPlaneAims) {
    LayBoard({"A A A", "B B B"});
    Goals({21}, {{21, "A"}});
    auto& skills = SkillManage::Instance();
    std::string key;
    // A row rocket scores 3 on each cell of the top row.
    auto first = skills.GetRandomCanyByPrivoty(key, false, nullptr, -1, -1, -1, -1, 2);
    ASSERT_EQ(first.row, 1);
    // A set, so three choices reach size 3 only if no column was taken twice.
    std::set<int> cols{first.col};
    for (int i = 0; i < 2; ++i) {
        auto next = skills.GetRandomCanyByPrivoty(key, false, nullptr, -1, -1, -1, -1, 2);
        EXPECT_EQ(next.row, 1);
        cols.insert(next.col);
    }
    EXPECT_EQ(cols.size(), 3u);
    // Every cell left scores 0: still usable, never a taken one.
    const auto fourth = skills.GetRandomCanyByPrivoty(key, false, nullptr, -1, -1, -1, -1, 2);
    EXPECT_EQ(fourth.row, 0);
    // Four of the six cells are taken by now. The first two calls here use up the rest and the
    // third already finds none, so the call after the loop meets a full board.
    for (int i = 0; i < 3; ++i) skills.GetRandomCanyByPrivoty(key, false, nullptr, -1, -1, -1, -1, 2);
    EXPECT_EQ(skills.GetRandomCanyByPrivoty(key, false, nullptr, -1, -1, -1, -1, 2).lv, -1)
        << "with every cell taken the carrying plane falls back to a random cell";
}

// ---- the random fallback ----------------------------------------------------------------

TEST_F(SkillPlaneTargetTest, TheRandomCellSparesPlaneCellsSpecialsAndBarredCells) {
    // From 0,0, the cells 1,0 and 0,1 hold specials, 1,2 is the # cell, 1,1 is the partner's and
    // 1,3 is barred. That leaves 0,3 and the empty cell 0,2, since a cell needs no piece to be
    // drawn.
    LayBoard({"A/1 B # C", "F/4 D/3 . E"});
    auto& skills = SkillManage::Instance();
    const std::vector<CellPos> barred{{1, 3}};
    const CellPos partner{1, 1};
    std::set<std::string> seen;
    // The draw is random, so it is repeated often enough for both remaining cells to turn up and
    // for a forbidden one to show.
    for (int i = 0; i < 40; ++i) {
        int r = -1, c = -1;
        skills.GetRandomCandyPos(CellPos{0, 0}, r, c, &partner, &barred);
        seen.insert(std::to_string(r) + "," + std::to_string(c));
    }
    EXPECT_EQ(seen, (std::set<std::string>{"0,2", "0,3"}));
}

TEST_F(SkillPlaneTargetTest, WithNoCellLeftTheFallbackIsTheDiagonalNeighbourOnTheBoard) {
    struct Case {
        CellPos from, expected;
    };
    // Every piece is a special, so no cell can be drawn. Row and column each step up by one, or
    // down by one where that would leave the board: 0,0 gives 1,1, while 1,2 gives 0,1.
    LayBoard({"A/1 B/2 C/3", "D/1 E/2 F/3"});
    for (const auto& tc : std::vector<Case>{{{0, 0}, {1, 1}}, {{1, 2}, {0, 1}}, {{0, 2}, {1, 1}}}) {
        int r = -1, c = -1;
        SkillManage::Instance().GetRandomCandyPos(tc.from, r, c, nullptr, nullptr);
        EXPECT_EQ((CellPos{r, c}), tc.expected) << tc.from.row << "," << tc.from.col;
    }
}

// ---- cells a neighbourhood hit finishes off -----------------------------------------------

TEST_F(SkillPlaneTargetTest, ALastHitBarsTheCellAndAToppedPieceIsNotFinished) {
    // The bear S4 at 1,0 and the box YU1 at 1,1 are on their last hit. S3 at 0,0 has a stage to
    // go, and the S4 at 0,1 is kept by its top, which takes the hit first.
    LayBoard({"S4 YU1 A", "S3 S4^ B"});
    auto& skills = SkillManage::Instance();
    std::vector<CellPos> list;
    for (auto cell : {CellPos{1, 0}, CellPos{1, 1}, CellPos{0, 0}, CellPos{0, 1}, CellPos{1, 2}})
        skills.CheckUncludeList(At(cell.row, cell.col), list);
    // A null piece is accepted and adds no cell.
    skills.CheckUncludeList(nullptr, list);
    EXPECT_EQ(CellsOf(list), (Lines{"1,0", "1,1"})) << "the last bear and the full fish box go for good";
}

// ---- scores of a carried special ----------------------------------------------------------

TEST_F(SkillPlaneTargetTest, CarriedSpecialsScoreWhatTheyWouldClearForTheGoals) {
    struct Case {
        const char* what;
        std::vector<std::string> rows;
        int carried;  // 1 column rocket, 2 row rocket, 3 bomb
        CellPos at;
        bool jam;
        int expected;
    };
    // In the first case the A marked ~ adds nothing, so the column's three A pieces score 2. The
    // bomb at 1,0 is cut off by the board's edge to rows 0 to 2 and columns 0 to 2, which hold 3 +
    // 1 + 3 = 7 goal pieces.
    const std::vector<Case> cases = {
        {"a column rocket counts the goal pieces of its column", {"A B", "A~ A", "A C", "B A"}, 1, {0, 0}, false, 2},
        {"a row rocket counts those of its row", {"A A B A", "C D E F"}, 2, {1, 2}, false, 3},
        {"a piece under a top counts nothing", {"A^ A", "B C"}, 2, {1, 0}, false, 1},
        {"with jam each swept cell without a down counts", {"B C", "D E"}, 2, {0, 0}, true, 2},
        {"a bomb counts its five by five square", {"A A A A A A", "A B B B B A", "A A A A A A"}, 3, {1, 0}, false, 7},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.what);
        LayBoard(tc.rows);
        Goals({21}, {{21, "A"}});
        auto& s = SkillManage::Instance();
        // The three scoring methods only compute a number. They are called directly here, without
        // a plane and without a choice being registered.
        const int score = tc.carried == 1   ? s.CheckSkillVRemoveNum(tc.at.row, tc.at.col, tc.jam)
                          : tc.carried == 2 ? s.CheckSkillHRemoveNum(tc.at.row, tc.at.col, tc.jam)
                                            : s.CheckSkillTRemoveNum(tc.at.row, tc.at.col, tc.jam);
        EXPECT_EQ(score, tc.expected);
    }
}

TEST_F(SkillPlaneTargetTest, APieceBroughtDownScoresByWhatHoldsItUp) {
    // H (kind 41) waits at the top of column 1.
    struct Case {
        const char* what;
        std::vector<std::string> rows;
        int carried;
        CellPos at;
        int expected;
    };
    // On the four-row boards H waits at 3,1. Clearing row 0 only lets it drop and scores 1.
    // Clearing row 1, where the topped E blocks the column, scores 2.
    const std::vector<Case> cases = {
        {"a column rocket below it counts it once", {"B H", "C D", "D E", "E F"}, 1, {0, 1}, 1},
        {"a row rocket under it counts 1", {"B H", "C D", "D E", "E F"}, 2, {0, 0}, 1},
        {"a row rocket clearing a piece that cannot fall under it counts 2", {"B H", "C D", "D E^", "E F"}, 2, {1, 0}, 2},
        {"a bomb at row 3 counts a piece at row 5 beside it",
         {"B H", "B C", "C D", "D E", "E F", "F A", "A B"}, 3, {3, 0}, 1},
        {"a bomb at row 4 does not", {"B H", "B C", "C D", "D E", "E F", "F A", "A B"}, 3, {4, 0}, 0},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.what);
        LayBoard(tc.rows);
        // This goal is set without a piece key, unlike the colour goals.
        Goals({4});
        auto& s = SkillManage::Instance();
        const int score = tc.carried == 1   ? s.CheckSkillVRemoveNum(tc.at.row, tc.at.col, false)
                          : tc.carried == 2 ? s.CheckSkillHRemoveNum(tc.at.row, tc.at.col, false)
                                            : s.CheckSkillTRemoveNum(tc.at.row, tc.at.col, false);
        EXPECT_EQ(score, tc.expected);
    }
}
