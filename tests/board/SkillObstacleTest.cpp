// The obstacles' own skills: what the honey jar, the magic ball, the balloon
// and the rollers clear, in which order and with which delays, where the jam
// goes, and that a skill whose piece or board has gone does nothing more.
#include <cmath>
#include <set>

#include "SkillFixture.h"
#include "board/model/CandyObj.h"
#include "board/model/TopManage.h"

using namespace boardtest;

namespace {

using Lines = std::vector<std::string>;

// Equal, where '?' in the expected text stands for any character.
bool Matches(const Lines& got, const Lines& want) {
    if (got.size() != want.size()) return false;
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (got[i].size() != want[i].size()) return false;
        for (std::size_t j = 0; j < got[i].size(); ++j)
            if (want[i][j] != '?' && want[i][j] != got[i][j]) return false;
    }
    return true;
}

}  // namespace

class SkillObstacleTest : public SkillTest {
protected:
    void SetUp() override {
        SkillTest::SetUp();
        hfTime_ = BoardEvents::OnFire().Add([this](const SkillFired& f) {
            fireAt_[EnumName(f.skill) + " " + std::to_string(f.cell.row) + "," + std::to_string(f.cell.col)] =
                static_cast<int>(std::lround((engine::Time::time() - t0_) * 100));
        });
    }
    void TearDown() override {
        BoardEvents::OnFire().Remove(hfTime_);
        SkillTest::TearDown();
    }

    // One character a cell, rows top first.
    template <class F>
    Lines Pattern(F mark) {
        Lines out;
        for (int r = board_->CandyObjArray.height() - 1; r >= 0; --r) {
            std::string line;
            for (int c = 0; c < board_->CandyObjArray.width(); ++c) line += mark(r, c);
            out.push_back(line);
        }
        return out;
    }
    // 'x' where a piece is on its way out.
    Lines Taken() {
        return Pattern([&](int r, int c) {
            Candy* p = At(r, c);
            return p && p->GetState() != CandyState::None ? 'x' : '.';
        });
    }
    // 'x' where the cell is marked to take jam when its piece goes.
    Lines Marked() {
        return Pattern([&](int r, int c) { return board_->affectDInfo[r][c] ? 'x' : '.'; });
    }
    // 'D' where jam lies, 'I' where ice lies.
    Lines Downs() {
        return Pattern([&](int r, int c) {
            Down* d = board_->GetDown(r, c);
            return !d ? '.' : d->key == "D" ? 'D' : 'I';
        });
    }
    // The queued removals as "r,c@hundredths tag", in queue order.
    Lines QueuedWithTags() const {
        Lines out;
        const auto plain = Queued();
        for (std::size_t i = 0; i < plain.size(); ++i)
            out.push_back(plain[i] + " " + EnumName(board_->vecWaitRemoveQueneInfos[i].removeBySkill));
        return out;
    }
    void Clear() {
        board_->vecWaitRemoveQueneInfos.clear();
        engine::Destroy(board_->gameObject());
        rt().Step(1);
        Calls().clear();
        fires_.clear();
        fireAt_.clear();
    }
    void StartClock() { t0_ = engine::Time::time(); }
    // The distance between two cells' centres in world units.
    float Dist(int r1, int c1, int r2, int c2) {
        const engine::Vec3 a = At(r1, c1)->transform()->position(), b = At(r2, c2)->transform()->position();
        return std::hypot(a.x - b.x, a.y - b.y);
    }
    // Frames until the log holds the line; hundredths from StartClock, or -1.
    int WhenLogged(const std::string& line, double maxSeconds) {
        const int frames = static_cast<int>(std::lround(maxSeconds * 60));
        for (int i = 0; i <= frames; ++i) {
            if (!Logged(line).empty()) return static_cast<int>(std::lround((engine::Time::time() - t0_) * 100));
            rt().Step(1);
        }
        return -1;
    }
    // Puts a magic ball into the state its last charge leaves it in, then fires it.
    void FireBall(int r, int c) {
        Candy* ball = At(r, c);
        ASSERT_NE(ball, nullptr);
        ball->SetState(CandyState::WaitRemove, false);
        ball->SetState(CandyState::Remove, false);
        doubles_.scene->usingMQ = true;
        StartClock();
        SkillManage::Instance().UseSkill(ball, SkillType::Skill_MQ, 10, nullptr, nullptr);
    }

    float t0_ = 0;
    std::map<std::string, int> fireAt_;
    engine::Delegate<const SkillFired&>::Handle hfTime_;
};

// ---- honey jar -------------------------------------------------------------------

TEST_F(SkillObstacleTest, HoneySweepsTakeMarkAndJamByWhatTheyMeet) {
    struct Case {
        const char* name;
        Lines rows;
        CellPos jar;
        bool column;  // RemoveMFGV, else RemoveMFGH
        Lines taken, marked, jamNow;
        int time;  // returned, hundredths
    } cases[] = {
        {"empty cells take jam at once", {"A . MFG1 . B"}, {0, 2}, false, {"x...x"}, {"xx.xx"}, {".D.D."}, 30},
        {"right of the jar a refusing piece shields its cell", {"H A MFG1 A H"}, {0, 2}, false, {".x.x."},
         {"xx.x."}, {"D...."}, 30},
        {"above and below it does not", {"H", "A", "MFG1", "A", "H"}, {2, 0}, true, {".", "x", ".", "x", "."},
         {"x", "x", ".", "x", "x"}, {"D", ".", ".", ".", "D"}, 60},
        {"moving colour pieces are marked, not taken", {"QQ~ B~ A MFG1 A~ B"}, {0, 3}, false, {"..x..x"},
         {".xx.xx"}, {"......"}, 30},
        {"a blocker ends its side, moving or not", {"A HCZD1 A MFG1 A HCZD1~ A"}, {0, 3}, false, {".?x.x.."},
         {"..x.x.."}, {"......."}, 30},
        {"holes get nothing", {"A # MFG1 # A"}, {0, 2}, false, {"x...x"}, {"x...x"}, {"....."}, 30},
        {"a covered colour piece is not marked", {"A^ MFG1 B"}, {0, 1}, false, {"?.x"}, {"..x"}, {"..."}, 30},
        {"the longest delay is at least 0.2 s", {"MFG1 A B C D E F A B"}, {0, 0}, false, {".xxxxxxxx"},
         {".xxxxxxxx"}, {"........."}, 50},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        LayBoard(k.rows);
        auto& skills = SkillManage::Instance();
        const float t = k.column ? skills.RemoveMFGV(k.jar.row, k.jar.col) : skills.RemoveMFGH(k.jar.row, k.jar.col);
        EXPECT_PRED2(Matches, Taken(), k.taken);
        EXPECT_EQ(Marked(), k.marked);
        EXPECT_EQ(Downs(), k.jamNow);
        EXPECT_EQ(std::lround(t * 100), k.time);
        Clear();
    }
}

TEST_F(SkillObstacleTest, APassedMovingPieceGetsItsJamWhenTheSweepArrives) {
    LayBoard({". A B~"});
    SkillManage::Instance().RemoveMFGH(0, 0);
    Run(0.08);
    EXPECT_EQ(Downs(), (Lines{".D."})) << "the taken piece took its jam with it; the moving one waits 0.1 s";
    Run(0.05);
    EXPECT_EQ(Downs(), (Lines{".DD"}));
    EXPECT_EQ(At(0, 2)->GetState(), CandyState::None) << "the moving piece itself stays";
}

TEST_F(SkillObstacleTest, AClearedHoneyJarJamsItsCrossCellByCell) {
    LayBoard({"A B C D E", "B C D E A", "C D MFG1 E B", "D E A B C", "E A B C D"});
    Fire(2, 2);
    EXPECT_EQ(fires_, (Lines{"Skill_MFG 2,2"}));
    EXPECT_EQ(BusyLeft(), 60) << "the column sweep's 0.2 s plus 0.4";
    EXPECT_EQ(board_->GetDown(2, 2)->key, "D") << "the jar's own cell at once";
    const auto left = LeaveTimes(0.5);
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c) {
            const std::string cell = std::to_string(r) + "," + std::to_string(c);
            const int away = std::abs(r - 2) + std::abs(c - 2);
            if (r != 2 && c != 2) {
                EXPECT_EQ(left.count(cell), 0u) << cell << " lies off the cross";
            } else if (away > 0) {
                ASSERT_EQ(left.count(cell), 1u) << cell;
                EXPECT_NEAR(left.at(cell), 5 * away, 2) << cell;
            }
        }
    EXPECT_EQ(Downs(), (Lines{"..D..", "..D..", "DDDDD", "..D..", "..D.."}));
}

// ---- magic ball ------------------------------------------------------------------

TEST_F(SkillObstacleTest, AMagicBallBoltsTheCommonestColourTopRowFirst) {
    // B is the commonest idle colour (the moving B does not count); rows with
    // B: 3, at most 2 in a row, so T = 0.16 x 3 + 0.08 x 2.
    LayBoard({"B A B C", "A C A B", "MQ B~ C B"});
    const float s = Dist(0, 0, 0, 1);
    FireBall(0, 0);
    EXPECT_EQ(fires_, (Lines{"Skill_MQ 0,0"}));
    const float T = 0.64f;
    // Each piece waits for the farthest bolt met so far, its own included.
    const float d20 = 2 * s, d22 = std::sqrt(8.0f) * s, d13 = std::sqrt(10.0f) * s;
    const std::map<std::string, float> due = {
        {"2,0", T + d20 / 18 + 0.3f}, {"2,2", T + d22 / 18 + 0.3f},
        {"1,3", T + d13 / 18 + 0.3f}, {"0,3", T + d13 / 18 + 0.3f}};
    const auto left = LeaveTimes(1.5);
    for (const auto& [cell, at] : due) {
        ASSERT_EQ(left.count(cell), 1u) << cell;
        EXPECT_NEAR(left.at(cell), std::lround(at * 100), 2) << cell;
    }
    EXPECT_EQ(Keys(board_), (Lines{". A . C", "A C A .", "MQ B C ."}))
        << "the ball stays, the moving B is passed by";
    EXPECT_FALSE(doubles_.scene->usingMQ);
    EXPECT_EQ(Logged("sound magic_compose").size(), 1u);
}

TEST_F(SkillObstacleTest, AMagicBallEndsWhenItsBoltsAreDone) {
    struct Case {
        const char* name;
        Lines rows;
        bool won;
        float T;           // 0.16 x rows + 0.08 x widest row of the colour
        float farthest;    // in cells, of the pieces the bolts meet
        Lines after;
    } cases[] = {
        // The covered B cannot match, so nothing idle counts and the colour is A's.
        {"no idle matchable piece: the colour of A", {"MQ A~ B^"}, false, 0.24f, 1, {"MQ A B"}},
        // The covered A counts for the rows, but the bolts cannot pick through a crate.
        {"a crate hides its piece from the bolts", {"MQ A A^ B"}, false, 0.32f, 1, {"MQ . A B"}},
        {"the bonus phase reaches nothing", {"MQ A A B"}, true, 0, 0, {"MQ A A B"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        doubles_.scene->won = k.won;
        LayBoard(k.rows);
        const float s = Dist(0, 0, 0, 1);
        FireBall(0, 0);
        const float U = k.won ? 0.1f : k.T + k.farthest * s / 18 + 0.31f;
        EXPECT_NEAR(WhenLogged("SetUsingMQ off", 2.0), std::lround(U * 100), 2);
        Run(1.0);
        EXPECT_EQ(Keys(board_), k.after);
        Clear();
    }
}

TEST_F(SkillObstacleTest, OnlyOneMagicBallAtATimeReachesItsLastStage) {
    LayBoard({"MQ A A B", "MQ B B A"});
    auto* first = dynamic_cast<CandyObj*>(At(1, 0));
    auto* second = dynamic_cast<CandyObj*>(At(0, 0));
    ASSERT_TRUE(first && second);
    first->mqLevel = second->mqLevel = 3;
    Hit(1, 0, 0);
    EXPECT_TRUE(doubles_.scene->usingMQ) << "the first takes the last stage";
    Hit(0, 0, 0);
    EXPECT_EQ(second->mqLevel, 3) << "the second does not charge meanwhile";
    StartClock();
    ASSERT_GE(WhenLogged("SetUsingMQ off", 5.0), 0);
    EXPECT_EQ(fires_, (Lines{"Skill_MQ 1,0"}));
    EXPECT_EQ(first->mqLevel, 1);

    // Once the board has settled, the second charges and fires in its turn.
    second->bStrawberryLock = false;
    Calls().clear();
    Hit(0, 0, 0);
    EXPECT_TRUE(doubles_.scene->usingMQ);
    ASSERT_GE(WhenLogged("SetUsingMQ off", 5.0), 0);
    EXPECT_EQ(fires_, (Lines{"Skill_MQ 1,0", "Skill_MQ 0,0"}));
}

TEST_F(SkillObstacleTest, AMagicBallThatDoesNotFireFreesTheLastStage) {
    LayBoard({"MQ A A"});
    doubles_.scene->usingMQ = true;
    SkillManage::Instance().UseSkill(At(0, 0), SkillType::Skill_MQ, 10, nullptr, nullptr);
    EXPECT_FALSE(doubles_.scene->usingMQ) << "a ball not being removed reaches nothing";
    Run(1.0);
    EXPECT_EQ(Keys(board_), (Lines{"MQ A A"}));
}

// ---- balloons --------------------------------------------------------------------

TEST_F(SkillObstacleTest, BalloonsAroundAPoppedOneGoOffOneAfterAnother) {
    // Three balloons in an L around the one that pops.
    LayBoard({"QQ B C", "QQ QQ D", "QQ E A"});
    StartClock();
    Fire(1, 1);
    const auto left = LeaveTimes(2.2);
    // 0.3 s to swell, then the pop; the k-th balloon taken goes 0.3 s x k
    // after it and swells 0.3 s itself.
    const std::map<std::string, int> fired = {
        {"Skill_QQ 1,1", 0}, {"Skill_QQ 0,0", 60}, {"Skill_QQ 1,0", 90}, {"Skill_QQ 2,0", 120}};
    ASSERT_EQ(fireAt_.size(), fired.size());
    for (const auto& [skill, at] : fired) {
        ASSERT_EQ(fireAt_.count(skill), 1u) << skill;
        EXPECT_NEAR(fireAt_.at(skill), at, 2) << skill;
    }
    for (const char* cell : {"0,1", "0,2", "1,2", "2,1", "2,2", "1,1"}) {
        ASSERT_EQ(left.count(cell), 1u) << cell;
        EXPECT_NEAR(left.at(cell), 60, 2) << cell << " goes 0.3 s after the first pop";
    }
    for (const auto& [cell, at] : std::map<std::string, int>{{"0,0", 120}, {"1,0", 150}, {"2,0", 180}}) {
        ASSERT_EQ(left.count(cell), 1u) << cell;
        EXPECT_NEAR(left.at(cell), at, 2) << cell << " leaves 0.3 s after its own pop";
    }
    EXPECT_EQ(Logged("sound wrapped_explosion3").size(), 4u);
}

TEST_F(SkillObstacleTest, AColourBallNextToABalloonGoesOffHalfASecondLater) {
    LayBoard({"A G B", "C QQ D", "E F A"});
    StartClock();
    Fire(1, 1);
    Run(0.31);
    EXPECT_NEAR(BusyLeft(), 30, 2) << "the pop holds the board 0.3 s";
    Run(1.0);
    ASSERT_EQ(fireAt_.count("SkillC 2,1"), 1u);
    EXPECT_NEAR(fireAt_.at("SkillC 2,1"), 110, 2) << "0.8 s after the pop";
}

TEST_F(SkillObstacleTest, ABalloonHitsTheGroundOfCellsItCannotTake) {
    // Ice on an empty cell, on an empty cell under a crate, under a moving
    // colour piece, and under a piece that is taken (its own removal hits it).
    LayBoard({". A~ B", "C QQ .", "A . B"});
    TopManage::Instance().TopInstantiate(1, 2, "B1");
    for (auto [r, c] : {std::pair{2, 0}, {1, 2}, {2, 1}, {0, 1}}) PutDown(r, c, "ICE1");
    StartClock();
    Fire(1, 1);
    Run(0.55);
    EXPECT_EQ(Downs(), (Lines{"II.", "..I", ".I."}));
    Run(0.1);
    EXPECT_EQ(Downs(), (Lines{"...", "...", "..."}));
    EXPECT_EQ(At(2, 1)->GetState(), CandyState::None) << "the moving piece itself stays";
}

TEST_F(SkillObstacleTest, ABalloonOnJamSpreadsItAroundItself) {
    LayBoard({". A B", "C QQ D", "E F ."});
    PutDown(1, 1, "D");
    StartClock();
    Fire(1, 1);
    Run(0.55);
    EXPECT_EQ(Downs(), (Lines{"...", ".D.", "..."}));
    Run(0.1);
    EXPECT_EQ(Downs(), (Lines{"DDD", "DDD", "DDD"})) << "the taken pieces carry it, the empty cells take it";
}

// ---- rollers ---------------------------------------------------------------------

TEST_F(SkillObstacleTest, RollersSweepTheirLinesPastTheirOwnSecondCell) {
    struct Case {
        const char* name;
        Lines rows;
        CellPos roller;
        SkillType skill;
        Lines queued;
    } cases[] = {
        {"horizontal: two columns, then its row",
         {"A B C D E", "B C D E A", "C D GT10 GT10 B", "D E A B C", "E A B C D"},
         {2, 2},
         SkillType::Skill_GT1,
         {"3,2@5 SkillV", "4,2@10 SkillV", "1,2@5 SkillV", "0,2@10 SkillV", "3,3@5 SkillH", "4,3@10 SkillH",
          "1,3@5 SkillH", "0,3@10 SkillH", "2,1@5 SkillH", "2,0@10 SkillH", "2,4@5 SkillH"}},
        {"vertical: its column, then two rows",
         {"A B C D E", "B C GT20 E A", "C D GT20 A B", "D E A B C", "E A B C D"},
         {3, 2},
         SkillType::Skill_GT2,
         {"4,2@5 SkillV", "1,2@5 SkillV", "0,2@10 SkillV", "3,1@5 SkillV", "3,0@10 SkillV", "3,3@5 SkillV",
          "3,4@10 SkillV", "2,1@5 SkillH", "2,0@10 SkillH", "2,3@5 SkillH", "2,4@10 SkillH"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        LayBoard(k.rows);
        Candy* roller = At(k.roller.row, k.roller.col);
        SkillManage::Instance().UseSkill(roller, k.skill, roller->candyType, nullptr, nullptr);
        EXPECT_EQ(QueuedWithTags(), k.queued);
        EXPECT_EQ(BusyLeft(), 70) << "the column sweep's 0.5 s plus 0.2";
        std::set<int> seqs;
        for (const auto& e : board_->vecWaitRemoveQueneInfos) {
            EXPECT_EQ(e.removeByType % 1000, roller->candyType);
            seqs.insert(e.removeByType / 1000);
        }
        EXPECT_EQ(seqs.size(), 3u) << "each sweep takes its own removal sequence";
        EXPECT_EQ(Logged("sound gt_off").size(), 1u);
        Clear();
    }
}

// ---- pieces and boards that are gone -----------------------------------------------

TEST_F(SkillObstacleTest, ABalloonThatLeavesBeforeItPopsClearsNothing) {
    LayBoard({"A B C", "D QQ E", "B C D"});
    Fire(1, 1);
    Run(0.1);
    At(1, 1)->RemoveFromList();
    Run(1.0);
    EXPECT_EQ(Keys(board_), (Lines{"A B C", "D . E", "B C D"}));
    EXPECT_TRUE(Logged("sound wrapped_explosion3").empty());
}

TEST_F(SkillObstacleTest, AMagicBallThatLeavesStillFreesTheLastStage) {
    LayBoard({"MQ A A"});
    FireBall(0, 0);
    At(0, 0)->RemoveFromList();
    Run(1.0);
    EXPECT_FALSE(doubles_.scene->usingMQ);
    EXPECT_EQ(Keys(board_), (Lines{". . ."}));
}

TEST_F(SkillObstacleTest, WaitingStepsDieWithTheBoard) {
    struct Case {
        const char* name;
        Lines rows;
        CellPos at;
        const char* later;  // what the step that never comes would log
    } cases[] = {
        {"balloon", {"A QQ B"}, {0, 1}, "sound wrapped_explosion3"},
        {"magic ball", {"MQ A B"}, {0, 0}, "sound magic_compose"},
        {"honey jar", {"MFG1 A B"}, {0, 0}, "RefreshTarget1"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        LayBoard(k.rows);
        if (At(k.at.row, k.at.col)->key == "MQ") FireBall(k.at.row, k.at.col);
        else Fire(k.at.row, k.at.col);
        Calls().clear();
        engine::Destroy(board_->gameObject());
        rt().Step(120);
        EXPECT_TRUE(Logged(k.later).empty());
        Calls().clear();
    }
}
