// Bombs, colour balls and their pairs: what each clears, when, and what the
// colour ball chooses and turns its pieces into.
#include "SkillFixture.h"

using namespace boardtest;

namespace {

using Lines = std::vector<std::string>;

// The last string is row 0 and the bomb stands at 3,3. A and B alternate, so no line stands, and a
// piece that leaves does so because of the blast.
const std::vector<std::string> k7 = {"A B A B A B A", "B A B A B A B", "A B A B A B A", "B A B C/3 B A B",
                                     "A B A B A B A", "B A B A B A B", "A B A B A B A"};

// The larger of the row and column distances, so equal values form a square around R,C: 1,2
// against 3,3 gives max(2, 1) = 2, the outer ring of a 5 x 5 square.
int Ring(int r, int c, int R, int C) { return std::max(std::abs(r - R), std::abs(c - C)); }

}  // namespace

class SkillAreaTest : public SkillTest {};

TEST_F(SkillAreaTest, ABombClearsItsFiveByFiveSquareAfterAFifthOfASecond) {
    LayBoard(k7);
    // The partner must be set before the bomb fires. It stands next to the bomb, well inside the
    // square, and is still expected to stay.
    At(3, 3)->cachedCandy = engine::Ref<Candy>(At(3, 4));
    Fire(3, 3);
    // Read before any frame runs, because the time left shrinks as the game steps.
    EXPECT_EQ(BusyLeft(), 60);
    EXPECT_EQ(fires_, (Lines{"SkillT 3,3"}));
    const auto left = LeaveTimes(0.8);
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 7; ++c) {
            const std::string cell = std::to_string(r) + "," + std::to_string(c);
            const int ring = Ring(r, c, 3, 3);
            // Three outcomes: outside ring 2 and the partner stay, rings 1 and 2 leave at about
            // 20, the fifth of a second in the test's name, and the bomb's own cell is checked
            // after the loop.
            if (ring > 2 || cell == "3,4") {
                EXPECT_EQ(left.count(cell), 0u) << cell << (ring > 2 ? " lies outside" : " is the partner");
            } else if (ring > 0) {
                // The assertion comes first because at() throws for a cell that never left.
                ASSERT_EQ(left.count(cell), 1u) << cell;
                EXPECT_NEAR(left.at(cell), 20, 2) << cell;
            }
        }
    ASSERT_EQ(left.count("3,3"), 1u);
    EXPECT_LE(left.at("3,3"), 5) << "the bomb itself goes first";
    EXPECT_EQ(Logged("sound bombUse").size(), 1u);
}

TEST_F(SkillAreaTest, ABombCarriedByAPlaneBlastsAtOnce) {
    LayBoard(k7);
    // The flag has to be set before the firing. It drops the wait: the corner of the square at 1,1
    // leaves within 3 instead of about 20, and the busy time is 40 instead of 60.
    At(3, 3)->isTakeFly = true;
    Fire(3, 3);
    EXPECT_EQ(BusyLeft(), 40);
    const auto left = LeaveTimes(0.3);
    ASSERT_EQ(left.count("1,1"), 1u);
    EXPECT_LE(left.at("1,1"), 3);
}

TEST_F(SkillAreaTest, ABombOnJamSpreadsJamOverItsSquareAndIntoItsEmptyCells) {
    LayBoard({"A B A B A", "B A . A B", "A B C/3 B A", "B A B A B", "A B A B A"});
    // Jam lies under the bomb alone at the start. The board is exactly the 5 x 5 square around
    // 2,2, so the loop expects it in every cell, the hole at 3,2 included.
    PutDown(2, 2, "D");
    Fire(2, 2);
    Run(1.0);
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c) {
            Down* d = board_->GetDown(r, c);
            EXPECT_TRUE(d && d->key == "D") << r << "," << c;
        }
}

TEST_F(SkillAreaTest, ABombAtTheCornerTakesWhatLiesOnTheBoard) {
    LayBoard({"A B A B", "B A B A", "A B A B", "C/3 A B A"});
    Fire(0, 0);
    Run(0.8);
    // The square around 0,0 is cut to rows 0 to 2 and columns 0 to 2. Row 3 is printed first and
    // stays above the holes, since nothing falls during this run.
    EXPECT_EQ(Keys(board_), (Lines{"A B A B", ". . . A", ". . . B", ". . . A"}));
}

TEST_F(SkillAreaTest, TwoBombsClearNineByNineAndOnlyFiveByFiveInTheBonusPhase) {
    std::vector<std::string> rows(9, "A B A B A B A B A");
    rows[4] = "A B A B C B A B A";
    for (bool win : {false, true}) {
        SCOPED_TRACE(win ? "bonus phase" : "in play");
        // The same piece fires in both passes; the scene's won flag alone decides the reach. In
        // play the blast covers the whole 9 x 9 board from its centre, while the bonus phase
        // leaves 81 - 25 = 56 pieces.
        doubles_.scene->won = win;
        LayBoard(rows);
        At(4, 4)->nowSkillType = SkillType::Skill_T_T;
        Fire(4, 4);
        Run(1.0);
        int left = 0, outside = 0;
        for (int r = 0; r < 9; ++r)
            for (int c = 0; c < 9; ++c)
                if (board_->GetCandy(r, c)) {
                    ++left;
                    if (Ring(r, c, 4, 4) > 2) ++outside;
                }
        EXPECT_EQ(left, win ? 81 - 25 : 0);
        EXPECT_EQ(outside, left) << "what stays lies outside the 5 x 5 square";
        // The next pass lays a board of its own, so this one is destroyed and given a frame to go.
        engine::Destroy(board_->gameObject());
        rt().Step(1);
    }
}

TEST_F(SkillAreaTest, AColourBallClearsItsColourAndItsPartner) {
    LayBoard({"A C B", "C G A", "B A C"});
    Candy* partner = At(1, 2);
    At(1, 1)->cachedCandy = engine::Ref<Candy>(partner);
    // The 2 stands for colour C. The three Cs go, and so does the partner, an A, while the other
    // two As stay: it leaves as the partner and not for its colour.
    Hit(1, 1, 2);
    EXPECT_EQ(fires_, (Lines{"SkillC 1,1"}));
    Run(1.5);
    EXPECT_EQ(Keys(board_), (Lines{"A . B", ". . .", "B A ."}));
}

TEST_F(SkillAreaTest, AColourBallPicksItsColour) {
    // The numbers 0, 1 and 2 stand for A, B and C. With 1 the single B goes. No C is on the board,
    // so 2 falls back to the commonest colour, just as a tag does.
    struct Case {
        const char* name;
        int by;  // what removed the ball
        Lines after;
    } cases[] = {
        {"a plain kind is the colour", 1, {"A D . D", "D . A D"}},
        // Sweeps and blasts pass a tag: the commonest colour goes (D, four of them).
        {"a sweep's tag takes the commonest", 3157, {"A . B .", ". . A ."}},
        {"an absent colour gives way to the commonest", 2, {"A . B .", ". . A ."}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        LayBoard({"A D B D", "D G A D"});
        Hit(0, 1, k.by);
        Run(1.5);
        EXPECT_EQ(Keys(board_), k.after);
        engine::Destroy(board_->gameObject());
        rt().Step(1);
    }
}

TEST_F(SkillAreaTest, WithNoColourLeftTheBallReachesOnlyItsPartner) {
    LayBoard({"A/1 G B/2 C/3"});
    At(0, 1)->cachedCandy = engine::Ref<Candy>(At(0, 2));
    // C is asked for, but the one C is a special and does not count as a colour piece, nor do the
    // others. The partner's column sweep meets nothing else on a one-row board, so both end pieces
    // stay.
    Hit(0, 1, 2);
    Run(1.0);
    EXPECT_EQ(Keys(board_), (Lines{"H/1 . . T/3"}));
    EXPECT_EQ(fires_, (Lines{"SkillC 0,1", "SkillV 0,2"})) << "a special partner fires as it goes";
}

TEST_F(SkillAreaTest, ATieGoesToTheLowestKind) {
    LayBoard({"C B C B", "G A . A"});
    // A, B and C have two pieces apiece, and the As go because theirs is the lowest number.
    Hit(0, 0, 3157);
    Run(1.5);
    EXPECT_EQ(Keys(board_), (Lines{"C B C B", ". . . ."}));
}

TEST_F(SkillAreaTest, AColourBallFiresOnce) {
    LayBoard({"G A A", "B B A"});
    Candy* ball = At(1, 0);
    Hit(1, 0, 0);
    ASSERT_NE(ball, nullptr);
    // No frame runs between the two calls. The second passes a different number, and the two Bs
    // left on row 0 show that it added nothing.
    SkillManage::Instance().UseSkill(ball, SkillType::SkillC, 1, nullptr, nullptr);
    Run(1.5);
    EXPECT_EQ(fires_, (Lines{"SkillC 1,0"})) << "the second call is turned away";
    EXPECT_EQ(Keys(board_), (Lines{". . .", "B B ."}));
}

TEST_F(SkillAreaTest, AColourBallTurnsItsPiecesIntoThePartnersSpecial) {
    struct Case {
        SkillType partner;
        std::vector<SkillType> become;
    } cases[] = {
        {SkillType::SkillH, {SkillType::SkillH, SkillType::SkillV}},
        {SkillType::SkillT, {SkillType::SkillT}},
        {SkillType::SkillF, {SkillType::SkillF}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(EnumName(k.partner));
        // Colour C stands apart, one piece a column, so no sweep or blast of a
        // turned piece reaches another before its bolt arrives.
        LayBoard({"C A A A C", "A A G A A", "A A A A A", "A C A A A"});
        // The three Cs are taken as handles before the hit, because they leave the board during
        // the frames below and a handle then gives null.
        std::vector<PieceHandle> reached = {PieceHandle(At(3, 0)), PieceHandle(At(3, 4)), PieceHandle(At(0, 1))};
        At(2, 2)->removeCBySkil = k.partner;
        Hit(2, 2, 2);
        std::vector<SkillType> seen(reached.size(), SkillType::None);
        for (int i = 0; i < 120; ++i) {
            rt().Step(1);
            // Keeps the first special seen on a piece and ignores later changes. A piece that
            // never turns stays at None, which no case accepts.
            for (std::size_t j = 0; j < reached.size(); ++j)
                if (Candy* p = reached[j].Get(); p && p->nowSkillType != SkillType::None && seen[j] == SkillType::None)
                    seen[j] = p->nowSkillType;
        }
        for (std::size_t j = 0; j < reached.size(); ++j)
            EXPECT_NE(std::find(k.become.begin(), k.become.end(), seen[j]), k.become.end()) << "piece " << j;
        // Each turned piece fires its new special where it stands.
        int turnedFired = 0;
        // rfind with position 0 is a prefix test, so the ball's own firing is left out of the
        // count.
        for (const auto& f : fires_)
            if (f.rfind("SkillC", 0) != 0) ++turnedFired;
        EXPECT_GE(turnedFired, 3);
        // The list grows across cases; left uncleared, it would let an earlier case's firings
        // satisfy the next count.
        fires_.clear();
        engine::Destroy(board_->gameObject());
        rt().Step(1);
    }
}

TEST_F(SkillAreaTest, TwoColourBallsClearTheBoardInWideningRings) {
    auto scene = std::make_shared<ShakeCountingScene>(doubles_.log);
    BoardServices::SetScene(scene);
    LayBoard({"A B A B A B", "B A B A B A", "A B G A B A", "B A B A B A", "A B A B A B"});
    // The second ball lay to the right: each ring is one column wider there.
    At(2, 2)->removeTypeByCC = 2;
    At(2, 2)->nowSkillType = SkillType::Skill_C_C;
    // Drops what was logged while the board was laid, so the shakes counted at the end belong to
    // this firing.
    Calls().clear();
    Fire(2, 2);
    const auto left = LeaveTimes(1.5);
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 6; ++c) {
            if (r == 2 && c == 2) continue;
            const std::string cell = std::to_string(r) + "," + std::to_string(c);
            // Columns 2 and 3 together form the centre: 2,5 is in ring 2 and leaves at 20. The
            // partner's cell 2,3 comes out as ring 0 but leaves with ring 1 at 10, hence the max
            // below.
            const int ring = std::max(std::abs(r - 2), c > 2 ? c - 3 : 2 - c);
            ASSERT_EQ(left.count(cell), 1u) << cell;
            EXPECT_NEAR(left.at(cell), 10 * std::max(ring, 1), 2) << cell << " in ring " << ring;
        }
    EXPECT_EQ(Logged("shake").size(), 9u) << "nine shakes, 0.1 s apart";
}
