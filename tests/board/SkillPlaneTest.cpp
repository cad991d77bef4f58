// The plane at work: its take-off hit, its flight and landing, flying on from
// an empty cell, carrying a partner, and the three planes of a plane pair.
#include <algorithm>
#include <set>

#include "SkillFixture.h"
#include "board/skills/EffectManage.h"
#include "engine/ComponentRegistry.h"
#include "engine/Random.h"

using namespace boardtest;

namespace {

using Lines = std::vector<std::string>;

// Leaves one A (the goal) far from the plane at 0,2.
const std::vector<std::string> kField = {"B C D E A", "C D E B C", "D B C D E", "E C F/4 B D"};

// A piece counts as gone when its handle is empty, when its removal has ended or when its cell no
// longer holds it. The last also holds for a piece that merely moved, so the caller must pass the
// cell where the piece started. The null test comes first because the others need a live piece.
bool Gone(GameManage* b, const engine::Ref<Candy>& piece, int r, int c) {
    Candy* p = piece.Get();
    return !p || p->GetState() == CandyState::RemoveEnd || b->GetCandy(r, c) != p;
}

}  // namespace

// The tests watch a plane through three traces: the log of sounds, the fired skills and the
// register of targets, which is emptied before each test because it belongs to a singleton.
class SkillPlaneTest : public SkillTest {
protected:
    void SetUp() override {
        SkillTest::SetUp();
        // The pooled plane's part.
        engine::ComponentRegistry::Register<CandyParPool>("CandyParPool");
        SkillManage::Instance().airSelected.clear();
    }
    // Makes one colour the only goal. The key is stored on the board, so the board must be laid
    // first and the call repeated for each new one.
    void ColourGoal(const std::string& key) {
        LevelManage::Instance().iLevelType = {21};
        board_->sCreateTargetKey = {{21, key}};
    }
    // Counts over the whole log since it was last cleared, so a test that plays several rounds
    // must clear it between them.
    std::size_t Count(const std::string& line) { return Logged(line).size(); }
    bool PlaneInFlight() const { return !board_->CheckAirPlaneNoFly(); }
};

TEST_F(SkillPlaneTest, FlightTimesAndThreePlaneSpreads) {
    struct Time {
        float distance, seconds;
    };
    // The time is the distance divided by 2.5, held between 0.9 and 1.8 seconds: 3 gives 1.2, 4.5
    // just reaches the upper limit, and 0 and 10 land on the limits.
    for (const auto& tc : std::vector<Time>{{0, 0.9f}, {3, 1.2f}, {4.5f, 1.8f}, {10, 1.8f}})
        EXPECT_FLOAT_EQ(SkillManage::PlaneFlyTime(tc.distance), tc.seconds) << tc.distance;

    struct Spread {
        const char* what;
        std::array<float, 3> in;
        // Tells whether the three targets share a column. The rows below matter only in that case.
        bool sameColumn;
        std::array<int, 3> rows;
        std::array<float, 3> out;
    };
    // The gap kept for plane 2 is 0.1: 1 + 0.1 = 1.1 in the second case, 1.2 + 0.1 = 1.3 in the
    // third and 1.2 - 0.1 = 1.1 in the fourth. In one column the three times are dealt out anew,
    // so row 8 gets the shortest, 1.0, row 5 gets 1.3 and row 2 the longest, 1.6.
    const std::vector<Spread> cases = {
        {"three equal flights to different columns", {1, 1, 1}, false, {0, 0, 0}, {1, 1.11f, 0.9f}},
        {"plane 1 well behind: plane 2 lands just after plane 0", {1, 1.5f, 1.05f}, false, {0, 0, 0}, {1, 1.5f, 1.1f}},
        {"plane 1 well ahead: plane 2 lands just after plane 1", {1.5f, 1.2f, 1.45f}, false, {0, 0, 0}, {1.5f, 1.2f, 1.3f}},
        {"plane 1 a little behind: plane 2 lands before plane 0", {1.2f, 1.35f, 1.25f}, false, {0, 0, 0}, {1.2f, 1.35f, 1.1f}},
        {"one column: the top target first, the lowest last", {1.3f, 1.0f, 1.6f}, true, {5, 2, 8}, {1.3f, 1.6f, 1.0f}},
    };
    for (const auto& tc : cases) {
        const auto got = SkillManage::SpreadThreeDurations(tc.in, tc.sameColumn, tc.rows);
        for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(got[i], tc.out[i], 1e-5f) << tc.what << ", plane " << i;
    }
}

TEST_F(SkillPlaneTest, APlaneHitsItsNeighboursThenFliesToTheGoalAndEmptiesItsEntry) {
    LayBoard(kField);
    ColourGoal("A");
    // Swapped with the piece on its right: that one is spared.
    At(0, 2)->cachedCandy = engine::Ref<Candy>(At(0, 3));
    // Held by a handle, not a bare pointer, because the piece may be destroyed before the last
    // check looks at it.
    const engine::Ref<Candy> goal(At(3, 4));
    Fire(0, 2);
    EXPECT_EQ(BusyLeft(), 61);
    EXPECT_EQ(fires_, (Lines{"SkillF 0,2"}));
    // The target is registered as soon as the plane fires, before any time has run, so a plane
    // choosing next already sees it as taken.
    ASSERT_EQ(SkillManage::Instance().airSelected.size(), 1u);
    EXPECT_EQ(SkillManage::Instance().airSelected.begin()->second, (std::vector<int>{3, 4}));
    EXPECT_TRUE(PlaneInFlight());

    const auto left = LeaveTimes(2.0);
    // The neighbours above and to the left go with the take-off hit, long before the plane reaches
    // its goal.
    for (const char* cell : {"1,2", "0,1"}) {
        ASSERT_EQ(left.count(cell), 1u) << cell;
        EXPECT_NEAR(left.at(cell), 31, 3) << cell;
    }
    EXPECT_EQ(left.count("0,3"), 0u) << "the swap partner is no neighbour to hit";
    // 2.74 units at 2.5 a second, a shrink of 0.1 s and the removal's own wait.
    ASSERT_EQ(left.count("3,4"), 1u);
    // 2.74 / 2.5 is about 1.1 seconds, which lies between the limits of the flight time and is
    // therefore used as it is.
    EXPECT_NEAR(left.at("3,4"), 121, 4);
    EXPECT_TRUE(Gone(board_, goal, 3, 4));
    EXPECT_TRUE(SkillManage::Instance().airSelected.empty());
    EXPECT_FALSE(PlaneInFlight());
    EXPECT_EQ(Count("sound AirFlying"), 1u);
    EXPECT_EQ(Count("sound AirHit"), 1u);
}

TEST_F(SkillPlaneTest, APlaneArrivingOnEmptyCellsFliesOnTwiceThenHits) {
    // The plane is the only piece, so wherever it lands it finds an empty cell.
    LayBoard({"F/4 . .", ". . .", ". . ."});
    Fire(2, 0);
    Run(1.0);
    EXPECT_TRUE(PlaneInFlight());
    // Three flights of at most 1.8 seconds take 5.4, so seven seconds in all are enough for the
    // whole journey.
    Run(6.0);
    // One flight from take-off and two more from empty cells. The third arrival ends the journey
    // with the hit even though its cell is empty too, which keeps a plane from flying on forever.
    EXPECT_EQ(Count("sound AirFlying"), 3u);
    EXPECT_EQ(Count("sound AirHit"), 1u);
    EXPECT_FALSE(PlaneInFlight());
}

TEST_F(SkillPlaneTest, APlaneWhoseTargetWentMidFlightFliesOnFromThere) {
    LayBoard(kField);
    ColourGoal("A");
    Fire(0, 2);
    // The flight to 3,4 takes about 1.1 seconds, so the goal is hit while the plane is still under
    // way.
    Run(0.5);
    Hit(3, 4, 0);
    Run(4.0);
    EXPECT_EQ(Count("sound AirFlying"), 2u);
    EXPECT_EQ(Count("sound AirHit"), 1u);
    EXPECT_TRUE(SkillManage::Instance().airSelected.empty()) << "the first entry went when the plane flew on";
    EXPECT_FALSE(PlaneInFlight());
}

TEST_F(SkillPlaneTest, APlaneCarriesABombToTheGoalsAndDropsItThere) {
    LayBoard({"A A C D E", "A C D E B", "D B C D E", "E C F/4 B/3 D"});
    ColourGoal("A");
    // Handles are taken before firing, since these pieces are expected to be gone when they are
    // checked.
    std::vector<engine::Ref<Candy>> goals{engine::Ref<Candy>(At(3, 0)), engine::Ref<Candy>(At(3, 1)),
                                          engine::Ref<Candy>(At(2, 0))};
    Candy* bomb = At(0, 3);
    SkillManage::Instance().UseSkill(At(0, 2), SkillType::SkillF, -1, bomb, nullptr);
    // Checked before any time runs: the bomb must be off the grid at once, so that nothing else
    // can match, hit or move it during the flight.
    EXPECT_EQ(board_->GetCandy(0, 3), nullptr) << "the partner leaves the grid at take-off";
    Run(0.5);
    EXPECT_TRUE(PlaneInFlight());
    Run(3.0);
    ASSERT_EQ(fires_.size(), 2u);
    EXPECT_EQ(fires_[0], "SkillF 0,2");
    int r = -1, c = -1;
    // The landing cell is read from the log, as more than one is right. Any cell in rows 1 to 3
    // and columns 0 to 2 is within two steps of all three goal pieces.
    ASSERT_EQ(std::sscanf(fires_[1].c_str(), "SkillT %d,%d", &r, &c), 2) << fires_[1];
    for (auto cell : {CellPos{3, 0}, CellPos{3, 1}, CellPos{2, 0}})
        EXPECT_LE(std::max(std::abs(cell.row - r), std::abs(cell.col - c)), 2) << "the bomb reaches every goal piece";
    EXPECT_TRUE(Gone(board_, goals[0], 3, 0) && Gone(board_, goals[1], 3, 1) && Gone(board_, goals[2], 2, 0));
    EXPECT_TRUE(SkillManage::Instance().airSelected.empty());
    EXPECT_FALSE(PlaneInFlight());
}

TEST_F(SkillPlaneTest, TwoPlanesSendThreeToThreeGoals) {
    LayBoard({"A B C D A", "C D E B C", "D B C D E", "E F/4 F/4 B A"});
    ColourGoal("A");
    const std::vector<std::pair<CellPos, engine::Ref<Candy>>> goals{
        {{3, 0}, engine::Ref<Candy>(At(3, 0))}, {{3, 4}, engine::Ref<Candy>(At(3, 4))}, {{0, 4}, engine::Ref<Candy>(At(0, 4))}};
    const std::vector<CellPos> none;
    // The second plane is passed as the partner, and the pair sends out three planes. With exactly
    // three goal pieces on the board, each plane must take a different one.
    SkillManage::Instance().UseSkill(At(0, 1), SkillType::Skill_F_F, -1, At(0, 2), &none);
    Run(0.3);
    EXPECT_TRUE(PlaneInFlight());
    Run(2.5);
    for (const auto& [cell, piece] : goals) EXPECT_TRUE(Gone(board_, piece, cell.row, cell.col)) << boardtest::At(cell);
    EXPECT_EQ(Count("sound AirHit"), 3u);
    EXPECT_FALSE(PlaneInFlight());
    EXPECT_TRUE(SkillManage::Instance().airSelected.empty()) << "the three planes register nothing";
}

// Ten goal pieces of one rank: the three planes draw among all ten, so a
// handful of seeds hits more than three different cells.
TEST_F(SkillPlaneTest, TwoPlanesDrawTheirThreeTargetsAmongTenEqualCandidates) {
    const std::vector<std::string> rows = {"A B A C A", "C A E B C", "A E A D A", "D B C E B", "A C A B A",
                                           "E F/4 F/4 D C"};
    std::set<std::string> hit;
    // If the choice ignored the random draw, every seed would hit the same three cells and the set
    // would stay at size 3.
    for (std::uint64_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // There is no board on the first round. Later the old one is destroyed and one step is
        // run, so that it is gone before the next is laid.
        if (board_) {
            engine::Destroy(board_->gameObject());
            rt().Step(1);
        }
        // Seeded before the board is laid, so each round's random draws start from a known state.
        engine::Random::Seed(seed);
        LayBoard(rows);
        ColourGoal("A");
        SkillManage::Instance().airSelected.clear();
        std::vector<std::pair<CellPos, engine::Ref<Candy>>> goals;
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 5; ++c)
                if (Candy* p = At(r, c); p && p->key == "A") goals.push_back({{r, c}, engine::Ref<Candy>(p)});
        // Guards the layout itself: with fewer goal pieces the final count would say little about
        // the draw.
        ASSERT_EQ(goals.size(), 10u);
        const std::vector<CellPos> none;
        SkillManage::Instance().UseSkill(At(0, 1), SkillType::Skill_F_F, -1, At(0, 2), &none);
        Run(3);
        int gone = 0;
        for (const auto& [cell, piece] : goals)
            if (Gone(board_, piece, cell.row, cell.col)) {
                hit.insert(boardtest::At(cell));
                ++gone;
            }
        // Exactly three pieces must go in each round, so no two planes may share a target.
        EXPECT_EQ(gone, 3);
        Calls().clear();
    }
    EXPECT_GT(hit.size(), 3u) << "the same three cells on every seed";
}
