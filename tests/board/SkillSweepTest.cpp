// Rockets and line sweeps: what a sweep queues, with which delays, where it
// stops, the time it returns, and the rocket executors end to end.
#include "SkillFixture.h"

using namespace boardtest;

namespace {

using Lines = std::vector<std::string>;

// One row sweep and its expected result. The single text row is row 0 and its tokens are columns 0
// upwards, so "0,2@10" means the piece at (0,2) is queued with a delay of 0.10 s.
struct RowCase {
    const char* name;
    std::vector<std::string> rows;
    int col;          // the rocket's column on row 0
    int spareCol;     // -1: no piece spared
    Lines queued;     // "r,c@hundredths", left side first
    // In these cases this is the last delay queued plus 0.10 s: the first row ends on 15 and
    // returns 25. With nothing queued it is 15, the same as after one neighbour at 5.
    int time;         // what RemoveH returns, in hundredths
};

}  // namespace

class SkillSweepTest : public SkillTest {};

// Calls RemoveH directly, so the queue is judged and not the removals. The left side is walked to
// its end before the right one, and a delay is 0.05 s times the distance from the rocket. A cell
// passed by still counts as a step: in "B # A/1" the hole uses up one, so B waits 0.10 s.
TEST_F(SkillSweepTest, ARowSweepQueuesOutwardAndStopsAtBlockers) {
    const RowCase cases[] = {
        {"first column sweeps right only", {"A/1 B C D"}, 0, -1, {"0,1@5", "0,2@10", "0,3@15"}, 25},
        {"nothing to take", {"A/1 . ."}, 0, -1, {}, 15},
        {"a free blocker is taken and ends its side", {"A B HCZD1 C A/1 D"}, 4, -1, {"0,3@5", "0,2@10", "0,5@5"}, 15},
        {"a blocker under a top is taken and passed", {"B HCZD1^ C A/1"}, 3, -1, {"0,2@5", "0,1@10", "0,0@15"}, 25},
        {"a moving blocker still stops the sweep", {"B HCZD1~ A/1"}, 2, -1, {"0,1@5"}, 15},
        {"a piece refusing skills is passed by", {"B H A/1 C"}, 2, -1, {"0,0@10", "0,3@5"}, 15},
        {"a hole is passed by", {"B # A/1"}, 2, -1, {"0,0@10"}, 20},
        {"the partner is spared", {"B C A/1 D"}, 2, 1, {"0,0@10", "0,3@5"}, 15},
        // The time is the last delay queued (the right side's), not the largest.
        {"column 7 of 9", {"A B C D E F A A/1 B"}, 7, -1,
         {"0,6@5", "0,5@10", "0,4@15", "0,3@20", "0,2@25", "0,1@30", "0,0@35", "0,8@5"}, 15},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        LayBoard(k.rows);
        Candy* spare = k.spareCol >= 0 ? At(0, k.spareCol) : nullptr;
        const float t = SkillManage::Instance().RemoveH(0, k.col, At(0, k.col), false, SkillType::SkillH, spare, false);
        EXPECT_EQ(Queued(), k.queued);
        // Rounding to whole hundredths keeps float error out of the comparison with the integer
        // table.
        EXPECT_EQ(std::lround(t * 100), k.time);
        for (const auto& e : board_->vecWaitRemoveQueneInfos) {
            EXPECT_EQ(e.removeBySkill, SkillType::SkillH);
            EXPECT_EQ(e.state, CandyState::WaitRemove);
            EXPECT_TRUE(e.isCheckGround && e.bIsDelay);
            // The tag is the removal sequence times 1000 plus the kind, so 2157 would be sequence
            // 2 of kind 157. The remainder gives the kind; a tag above 1000 shows that a sequence
            // was added.
            EXPECT_EQ(e.removeByType % 1000, 157) << "the tag carries the rocket's kind";
            EXPECT_GT(e.removeByType, 1000) << "and a fresh removal sequence";
        }
        board_->vecWaitRemoveQueneInfos.clear();
        engine::Destroy(board_->gameObject());
        rt().Step(1);
    }
}

// Nothing runs between the two calls, so both find B and C on the board and queue them again:
// entries 0 and 1 belong to the first sweep, 2 and 3 to the second.
TEST_F(SkillSweepTest, EachSweepCallTakesAFreshSequence) {
    LayBoard({"A/1 B C"});
    auto& skills = SkillManage::Instance();
    skills.RemoveH(0, 0, At(0, 0), false, SkillType::SkillH, nullptr, false);
    skills.RemoveH(0, 0, At(0, 0), false, SkillType::SkillH, nullptr, false);
    const auto& q = board_->vecWaitRemoveQueneInfos;
    ASSERT_EQ(q.size(), 4u);
    EXPECT_EQ(q[0].removeByType, q[1].removeByType);
    // Integer division drops the kind and leaves the sequence, which must be exactly one higher
    // for the second sweep.
    EXPECT_EQ(q[2].removeByType / 1000, q[0].removeByType / 1000 + 1);
}

// Row 0 is the last text row, so "up" means towards the first string. The time here is the last
// delay plus 0.40 s: 10 gives 50, 5 gives 45, and an empty sweep also returns 45.
TEST_F(SkillSweepTest, AColumnSweepGoesUpThenDownAndPassesTheRocketBombCells) {
    struct ColCase {
        const char* name;
        std::vector<std::string> rows;
        // Kept apart from the swept column because a rocket + bomb at (2,1) also sweeps column 2,
        // where it does not stand itself.
        CellPos firing;  // the firing piece
        int col;         // the swept column
        bool is3HV;
        Lines queued;
        int time;
    } cases[] = {
        {"top row sweeps downward only", {"A/2", "B", "C"}, {2, 0}, 0, false, {"1,0@5", "0,0@10"}, 50},
        {"nothing to take", {"A/2"}, {0, 0}, 0, false, {}, 45},
        // The row sweeps took (3,2) and (1,2): the cell above is two steps
        // away, the one below only one.
        {"outer column of rocket + bomb", {"A A A", "B B B", "C C C", "D D D", "E E E"}, {2, 1}, 2, true,
         {"4,2@10", "0,2@5"}, 45},
        {"centre column of rocket + bomb is whole", {"A A A", "B B B", "C C C", "D D D", "E E E"}, {2, 1}, 1, true,
         {"3,1@5", "4,1@10", "1,1@5", "0,1@10"}, 50},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        LayBoard(k.rows);
        // The start row comes from the firing piece and the column from the case, so the sweep can
        // begin beside the piece that causes it.
        const float t = SkillManage::Instance().RemoveV(k.firing.row, k.col, At(k.firing.row, k.firing.col), false,
                                                        SkillType::SkillV, nullptr, true, k.is3HV);
        EXPECT_EQ(Queued(), k.queued);
        EXPECT_EQ(std::lround(t * 100), k.time);
        board_->vecWaitRemoveQueneInfos.clear();
        engine::Destroy(board_->gameObject());
        rt().Step(1);
    }
}

// The lantern covers columns 0 and 1 of both rows. The sweep along row 0 meets it first at (0,1),
// one step from the rocket, and must not queue it again at (0,0).
TEST_F(SkillSweepTest, APieceOfSeveralCellsAcrossTheLineIsQueuedOnce) {
    board_ = TextBoard<SkillBoard>({"Lantern:1 Lantern:2 B", "Lantern:3 Lantern:4 A"});
    At(0, 2)->ChangeToSkill(SkillType::SkillH, false, true);
    SkillManage::Instance().RemoveH(0, 2, At(0, 2), false, SkillType::SkillH, nullptr, false);
    EXPECT_EQ(Queued(), (Lines{"0,1@5"}));
}

TEST_F(SkillSweepTest, EmptyCellsAreHitAndJamSpreadsFromWhereItIsMet) {
    // Ice on the empty cells, under the refusing piece and under the spared
    // partner; jam under (0,1), so the left side carries it from there outward.
    LayBoard({". D H . A/1 B . C"});
    // "D" is a piece in the text row but jam when passed to PutDown; the two keys are unrelated.
    PutDown(0, 1, "D");
    for (int c : {2, 3, 5, 6}) PutDown(0, c, "ICE1");
    SkillManage::Instance().RemoveH(0, 4, At(0, 4), false, SkillType::SkillH, At(0, 5), false);
    // Looks the cell up anew on each call and gives "-" when it has no lower object. No frame runs
    // after RemoveH, so these checks show that ice and jam change during the call, not when the
    // delays expire.
    auto downKey = [&](int c) {
        Down* d = board_->GetDown(0, c);
        return d ? d->key : std::string("-");
    };
    EXPECT_EQ(downKey(3), "-") << "an empty cell's ice is hit";
    EXPECT_EQ(downKey(2), "ICE1") << "a piece refusing skills shields its cell";
    EXPECT_EQ(downKey(5), "-") << "the spared partner's cell counts as empty";
    EXPECT_EQ(downKey(6), "-");
    EXPECT_EQ(downKey(0), "D") << "jam spreads into the empty cell beyond the jam";
    const auto& q = board_->vecWaitRemoveQueneInfos;
    // Both pieces stand three cells from the rocket at column 4, hence 15 on either side; the
    // cells passed on the way queue nothing.
    ASSERT_EQ(Queued(), (Lines{"0,1@15", "0,7@15"}));
    EXPECT_TRUE(q[0].isAffectD) << "jam met on the left side";
    EXPECT_FALSE(q[1].isAffectD) << "the right side starts again from the rocket's cell";
    EXPECT_TRUE(board_->affectDInfo[0][1]);
    EXPECT_FALSE(board_->affectDInfo[0][7]);
}

// Unlike jam met on one side, jam in the starting cell is carried both ways. This goes through the
// whole executor, so the row must be empty and all five cells jammed at the end.
TEST_F(SkillSweepTest, JamUnderTheRocketGoesWithEveryPieceItSweeps) {
    LayBoard({"A B A/1 C D"});
    PutDown(0, 2, "D");
    Fire(0, 2);
    Run(1.0);
    EXPECT_EQ(Keys(board_), (Lines{". . . . ."}));
    for (int c = 0; c < 5; ++c) {
        Down* d = board_->GetDown(0, c);
        EXPECT_TRUE(d && d->key == "D") << "column " << c;
    }
}

// The stop points follow another rule than the sweep itself: RemoveH ends its side at a moving
// blocker, while here column 6 is skipped and column 7 found. On the left, column 2 hides the
// blocker at column 1.
TEST_F(SkillSweepTest, StopPointsAreTheFirstIdleBlockerOnEachSide) {
    LayBoard({"A HCZD1 HCZD1 B A/1 C HCZD1~ HCZD1 D"});
    auto& skills = SkillManage::Instance();
    const auto stops = skills.CheckRemoveHStopPos(0, 4, At(0, 4));
    ASSERT_EQ(stops.size(), 2u);
    EXPECT_FLOAT_EQ(stops[0].x, GameManage::GetPositionByRowCol(0, 2).x) << "left side first, nearest blocker";
    EXPECT_FLOAT_EQ(stops[1].x, GameManage::GetPositionByRowCol(0, 7).x) << "a moving blocker is passed by";
    LayBoard({"B", "A/2", "C"});
    // A line without blockers yields no point at all, not the edge of the board.
    EXPECT_TRUE(skills.CheckRemoveVStopPos(1, 0, At(1, 0), false, SkillType::SkillV).empty());
}

TEST_F(SkillSweepTest, ARowRocketClearsItsRowCellByCellAndSparesItsPartner) {
    LayBoard({"E E E E E", "A B A/1 C D"});
    // The rocket spares the piece held here, so it has to be set before Fire.
    At(0, 2)->cachedCandy = engine::Ref<Candy>(At(0, 3));
    Fire(0, 2);
    EXPECT_EQ(BusyLeft(), 80);
    EXPECT_EQ(fires_, (Lines{"SkillH 0,2"}));
    // Maps each cell to the hundredth of a second at which its piece left. A piece that stays has
    // no entry, which is why absence is tested with count.
    const auto left = LeaveTimes(1.0);
    EXPECT_EQ(left.count("0,3"), 0u) << "the partner stays";
    for (const char* cell : {"1,0", "1,1", "1,2", "1,3", "1,4"}) EXPECT_EQ(left.count(cell), 0u) << cell;
    ASSERT_EQ(left.count("0,1"), 1u);
    ASSERT_EQ(left.count("0,0"), 1u);
    ASSERT_EQ(left.count("0,4"), 1u);
    // 0.15 s before the sweep, then a frame for the hand-over, then 0.05 s a cell.
    EXPECT_NEAR(left.at("0,1"), 22, 2);
    EXPECT_NEAR(left.at("0,0") - left.at("0,1"), 5, 2);
    EXPECT_EQ(left.at("0,4"), left.at("0,0")) << "two cells out on the right, past the partner";
    EXPECT_EQ(Logged("sound line_blast1").size(), 1u);
    EXPECT_EQ(Keys(board_), (Lines{"E E E E E", ". . . C ."}));
}

TEST_F(SkillSweepTest, AColumnRocketSetOffByASweepAddsNoBusyTimeOfItsOwn) {
    // Alternating letters keep both columns free of matches, so only the rockets remove pieces.
    const std::vector<std::string> column = {"A B", "B A", "A B", "B A", "A B", "B A", "A B", "B A"};
    // Alone, the column rocket at the foot of nine rows holds the board for
    // 0.15 s plus its sweep (0.4 + 0.4 s), longer than its 0.8 s.
    auto rows = column;
    rows.push_back("C A/2");
    LayBoard(rows);
    Fire(0, 1);
    // Runs past the 0.15 s wait, so the sweep has begun and its own time is already part of what
    // is left.
    Run(0.2);
    EXPECT_NEAR(BusyLeft(), 95 - 20, 2);
    engine::Destroy(board_->gameObject());
    rt().Step(1);
    fires_.clear();

    rows = column;
    rows.push_back("A/1 A/2");
    LayBoard(rows);
    Fire(0, 0);
    const auto left = LeaveTimes(1.5);
    EXPECT_EQ(fires_, (Lines{"SkillH 0,0", "SkillV 0,1"})) << "the row rocket's sweep sets the column rocket off";
    ASSERT_EQ(left.count("8,1"), 1u);
    ASSERT_EQ(left.count("1,1"), 1u);
    // (1,1) is one step from the column rocket and (8,1) eight, so they leave 40 - 5 = 35
    // hundredths apart.
    EXPECT_NEAR(left.at("8,1") - left.at("1,1"), 35, 2);
    EXPECT_EQ(left.count("1,0"), 0u);
    EXPECT_LE(BusyLeft(), 0) << "only the 0.8 s of each rocket held the board";
}

TEST_F(SkillSweepTest, CombinedRocketsClearTheirRowsAndColumns) {
    struct Case {
        const char* name;
        SkillType skill;
        Lines after;
    } cases[] = {
        {"rocket + rocket", SkillType::Skill_HV, {"A B . B A", "B A . A B", ". . . . .", "B A . A B", "A B . B A"}},
        {"rocket + bomb", SkillType::Skill_3_HV, {"A . . . A", ". . . . .", ". . . . .", ". . . . .", "A . . . A"}},
        {"three row sweeps", SkillType::Skill_3_H, {"A B A B A", ". . . . .", ". . . . .", ". . . . .", "A B A B A"}},
        {"three column sweeps", SkillType::Skill_3_V, {"A . . . A", "B . . . B", "A . . . A", "B . . . B", "A . . . A"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        LayBoard({"A B A B A", "B A B A B", "A B C B A", "B A B A B", "A B A B A"});
        // The combined kind is put straight on the centre piece, so no swap is needed. Nothing
        // falls or refills afterwards, and the gaps in the expected rows show exactly which lines
        // were swept.
        At(2, 2)->nowSkillType = k.skill;
        Fire(2, 2);
        Run(2.0);
        EXPECT_EQ(fires_.front(), EnumName(k.skill) + " 2,2");
        EXPECT_EQ(Keys(board_), k.after);
        fires_.clear();
        engine::Destroy(board_->gameObject());
        rt().Step(1);
    }
}
