// The swap input in the level scene, driven by injected touches: accepted
// swaps cost a move and resolve into matches and cascades, refused ones swing
// back for free, short drags and blocked pairs do nothing; specials go off
// alone or pick their combination; a double tap fires a special in place;
// leaving a level in the middle of a swap does not hold the next one.
#include "SkillFixture.h"
#include "board/mechanics/MoveFinder.h"

using namespace boardtest;

namespace {

// No line or square anywhere; "@W" on top: nothing refills, so every
// board after a move is known.
const std::vector<std::string> kPlain = {"D@W C@W E@W",
                                         "E D C",
                                         "C A D",
                                         "A B A"};

}  // namespace

class SwapTest : public LevelPlayTest {};

TEST_F(SwapTest, AnAcceptedSwapCostsAMoveAndItsMatchGoes) {
    auto* b = Play({kPlain});
    ASSERT_NE(b, nullptr);
    // What the swap leaves has no move: no dead-board shuffle while it is looked at.
    b->stalemateTime = 1e9f;
    Watch w;
    Swap({1, 1}, {0, 1});
    ASSERT_EQ(w.swaps.size(), 1u);
    EXPECT_TRUE(w.swaps[0].accepted);
    EXPECT_EQ(At(w.swaps[0].from), "1,1");
    EXPECT_EQ(At(w.swaps[0].to), "0,1");
    EXPECT_EQ(LevelManage::Instance().iMove, 19);
    ASSERT_TRUE(Settle());
    ASSERT_EQ(w.matches.size(), 1u);
    EXPECT_EQ(w.matches[0].skill, SkillType::None);
    EXPECT_EQ(At(w.matches[0].host), "0,1") << "the swapped piece";
    EXPECT_EQ(CellsOf(w.matches[0].cells), (std::vector<std::string>{"0,0", "0,1", "0,2"}));
    EXPECT_EQ(Keys(b), (std::vector<std::string>{". . .", "D C E", "E D C", "C B D"}));
    EXPECT_EQ(Logged("RefreshMove").size(), 1u);
}

TEST_F(SwapTest, ARefusedSwapSwingsBackForFree) {
    auto* b = Play({kPlain});
    Watch w;
    Swap({3, 0}, {3, 1});
    ASSERT_EQ(w.swaps.size(), 1u);
    EXPECT_FALSE(w.swaps[0].accepted);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Keys(b), (std::vector<std::string>{"D C E", "E D C", "C A D", "A B A"}));
    EXPECT_EQ(LevelManage::Instance().iMove, 20);
    EXPECT_TRUE(w.matches.empty());
    EXPECT_EQ(Logged("sound switch_sound_2").size(), 1u) << "the failure sound";
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) {
            const auto at = b->GetCandy(r, c)->transform()->localPosition();
            EXPECT_NEAR(at.x, GameManage::GetPositionByRowCol(r, c).x, 1e-4);
            EXPECT_NEAR(at.y, GameManage::GetPositionByRowCol(r, c).y, 1e-4);
        }
}

TEST_F(SwapTest, WhatTheBoardDoesNotTakeAsASwap) {
    auto* b = Play({kPlain});
    Watch w;
    const engine::Vec2 from = Screen(1, 1);
    Drag(from, {from.x + 40, from.y});  // 40 pixels is not enough
    Drag(from, {from.x + 30, from.y - 40});
    EXPECT_TRUE(w.swaps.empty());
    // With no moves left nothing is judged.
    LevelManage::Instance().iMove = 0;
    Swap({1, 1}, {0, 1});
    EXPECT_TRUE(w.swaps.empty());
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Keys(b), (std::vector<std::string>{"D C E", "E D C", "C A D", "A B A"}));
}

TEST_F(SwapTest, ACascadeFollowsTheSwap) {
    // The swap makes a column of three; its column drops three cells and
    // brings a row of three with it.
    auto* b = Play({{"D@W E@W D@W",
                     "E C E",
                     "A B D",
                     "B A E",
                     "C A C"}});
    Watch w;
    Swap({2, 0}, {2, 1});
    ASSERT_TRUE(Settle());
    ASSERT_EQ(w.matches.size(), 2u);
    EXPECT_EQ(CellsOf(w.matches[0].cells), (std::vector<std::string>{"0,1", "1,1", "2,1"}));
    EXPECT_EQ(At(w.matches[0].host), "2,1");
    EXPECT_EQ(CellsOf(w.matches[1].cells), (std::vector<std::string>{"0,0", "0,1", "0,2"}));
    EXPECT_GT(w.matches[1].seq, w.matches[0].seq);
    // Nothing refills; the emptied column takes pieces sliding in from its sides.
    EXPECT_EQ(b->AllCandies().size(), 9u);
    EXPECT_EQ(Keys(b)[0], ". . .");
    EXPECT_EQ(b->removeIndex, 3) << "one for the swap, one per pass that released pieces";
}

TEST_F(SwapTest, SwappedSpecials) {
    struct Case {
        const char* a;
        const char* b;
        const char* logged;  // the combination hook, or the skill that went off
    };
    // The pressed piece (left) lands on the right cell: hooks get (pressed, other).
    const std::vector<Case> cases = {
        {"A/1", "B/1", "RemoveHV 1,1 1,0"},   {"A/1", "B/2", "RemoveHV 1,1 1,0"},
        {"A/2", "B/2", "RemoveHV 1,1 1,0"},   {"A/1", "B/3", "Remove3HV 1,1 1,0"},
        {"A/3", "B/2", "Remove3HV 1,1 1,0"},  {"A/1", "B/4", "Remove3H 1,1 1,0"},
        {"A/4", "B/2", "Remove3V 1,1 1,0"},   {"A/4", "B/3", "RemoveFT 1,1 1,0"},
        {"A/3", "B/3", "RemoveTT 1,1 1,0"},   {"A/4", "B/4", "RemoveFF 1,1 1,0"},
        {"G", "B", "RemoveC 1,1 1,0"},        {"B", "G", "RemoveC 1,1 1,0"},
        {"G", "G", "RemoveCC 1,1 1,0"},       {"G", "A/1", "RemoveC 1,1 1,0"},
        {"A/1", "B", "UseSkill SkillH"},      {"A/2", "B", "UseSkill SkillV"},
        {"A/3", "B", "UseSkill SkillT"},      {"A/4", "B", "UseSkill SkillF"},
    };
    for (const auto& c : cases) {
        const std::string pair = std::string(c.a) + " " + c.b;
        auto* b = Play({{"C@W D@W E@W", pair + " D", "D E C"}});
        ASSERT_NE(b, nullptr);
        Watch w;
        Swap({1, 0}, {1, 1});
        Run(0.6);
        ASSERT_EQ(w.swaps.size(), 1u) << pair;
        EXPECT_TRUE(w.swaps[0].accepted) << pair;
        EXPECT_EQ(LevelManage::Instance().iMove, 19) << pair;
        const std::string logged = c.logged;
        const auto found = Logged(logged.substr(0, logged.find(' ')));
        ASSERT_FALSE(found.empty()) << pair << " logged no " << logged;
        EXPECT_EQ(found[0].substr(0, logged.size()), logged) << pair;
    }
}

TEST_F(SwapTest, AColourBallRefusesMostObstacleKinds) {
    Play({{"C@W D@W E@W", "G H D", "D E C"}});
    Watch w;
    Swap({1, 0}, {1, 1});
    Swap({1, 1}, {1, 0});
    EXPECT_TRUE(w.swaps.empty());
    EXPECT_EQ(LevelManage::Instance().iMove, 20);
}

TEST_F(SwapTest, ADoubleTapFiresASpecialInPlace) {
    Play({{"C@W D@W E@W", "A/1 B D", "D E C"}});
    Tap({1, 0});
    Run(1.0);
    Tap({1, 0});
    EXPECT_TRUE(Logged("UseSkill").empty()) << "a second tap 0.8 s or more later starts the wait again";
    Tap({1, 1});
    Tap({1, 1});
    EXPECT_TRUE(Logged("UseSkill").empty()) << "a plain piece does not fire";
    EXPECT_EQ(LevelManage::Instance().iMove, 20);
    Tap({1, 0});
    Tap({1, 0});
    Run(0.1);
    EXPECT_EQ(Logged("UseSkill"), (std::vector<std::string>{"UseSkill SkillH 157 at 1,0"}));
    EXPECT_EQ(LevelManage::Instance().iMove, 19);
}

TEST_F(SwapTest, LeavingALevelDuringASwapLeavesNothingBehind) {
    Play({kPlain});
    Swap({1, 1}, {0, 1});
    ASSERT_TRUE(CandyChange::Flags().isSwitch);
    // The scene goes before the swap is resolved; the next level opens.
    auto* b = Play({kPlain});
    ASSERT_NE(b, nullptr);
    b->stalemateTime = 1e9f;  // what the swap leaves is dead: no shuffle
    EXPECT_FALSE(CandyChange::Flags().isSwitch);
    EXPECT_FALSE(CandyChange::Instance().isSwitchMove);
    Watch w;
    Swap({1, 1}, {0, 1});
    ASSERT_EQ(w.swaps.size(), 1u);
    EXPECT_TRUE(w.swaps[0].accepted);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Keys(b), (std::vector<std::string>{". . .", "D C E", "E D C", "C B D"}));
}

// A rocket, bomb or plane swapped with a plain piece without a match goes off
// and spares the piece it was swapped with, wherever its blast reaches.
TEST_F(SwapTest, ALoneSpecialSwappedWithoutAMatchSparesItsPartner) {
    struct Case {
        const char* special;
        CellPos to;  // the partner's cell; the special lands there
    };
    const std::vector<Case> cases = {
        {"A/1", {2, 1}},  // row rocket, swapped along its row
        {"A/2", {1, 2}},  // column rocket, swapped along its column
        {"A/3", {2, 1}},  // bomb
        {"A/4", {2, 1}},  // plane: the partner stands beside its take-off
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.special);
        UseRealSkills(doubles_.log);
        auto* b = Play({{"D@W C@W E@W D@W", "E B " + std::string(c.special) + " C", "C D E B", "B E C D"}});
        ASSERT_NE(b, nullptr);
        Candy* partner = b->GetCandy(c.to.row, c.to.col);
        ASSERT_NE(partner, nullptr);
        const PieceHandle kept(partner);
        Watch w;
        Swap({2, 2}, c.to);
        ASSERT_EQ(w.swaps.size(), 1u);
        ASSERT_TRUE(w.swaps[0].accepted);
        ASSERT_TRUE(w.matches.empty()) << "no match: the special goes off alone";
        for (int i = 0; i < 240; ++i) rt().Step(1);
        ASSERT_TRUE(Settle());
        Candy* p = kept.Get();
        ASSERT_NE(p, nullptr) << "the partner went";
        EXPECT_EQ(b->GetCandy(p->row, p->col), p);
    }
}

// A row rocket walled in by bears has no swap, but a double tap fires it: the
// board counts as playable (no shuffle), the finder offers the tap, and the
// tap clears the row.
TEST_F(SwapTest, AWalledInRocketKeepsTheBoardPlayableAndGoesOffByADoubleTap) {
    int deals = 0;
    const auto h = BoardEvents::OnShuffle().Add([&] { ++deals; });
    auto* b = Play({{"D@W C@W E@W D@W", "S1 S1 S1 C", "S1 A/1 S1 E", "D S1 E C"}});
    ASSERT_NE(b, nullptr);
    Run(3);
    EXPECT_EQ(deals, 0) << "a board with a rocket to fire is not dead";
    const auto best = board::BestMove();
    ASSERT_TRUE(best.has_value());
    EXPECT_EQ(At(best->from), "1,1");
    EXPECT_EQ(best->from, best->to) << "a double tap";
    Tap({1, 1});
    Tap({1, 1});
    Run(0.1);
    EXPECT_EQ(LevelManage::Instance().iMove, 19);
    EXPECT_EQ(Logged("UseSkill").size(), 1u);
    BoardEvents::OnShuffle().Remove(h);
}
