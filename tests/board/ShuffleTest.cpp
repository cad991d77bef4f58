// The dead-board check and the shuffle in a level being played: a dead board
// is dealt again until it has a move and nothing stands ready, the pieces glide
// home and play resumes 2 s after the passing deal; a board no deal can save is
// built after a bounded number of deals; the windmill deals once, keeps what
// is no plain piece where it is and resumes at 2.8 s.
#include <map>

#include "SkillFixture.h"
#include "board/mechanics/MoveFinder.h"
#include "board/mechanics/Shuffle.h"

using namespace boardtest;

namespace {

// No swap makes a line or a square; three pieces of every colour.
const std::vector<std::string> kDead = {"A@W B@W C@W D@W",
                                        "C D A B",
                                        "A B C D"};

// No colour has three pieces: no deal can ever give it a move. The E in the
// corner gets a crate (Pin), and cannot be dealt.
const std::vector<std::string> kHopeless = {"A@W B@W C@W E@W",
                                            "D E A F",
                                            "B C D F"};

std::map<std::string, int> KeyCount(GameManage* b) {
    std::map<std::string, int> out;
    for (const auto& ref : b->AllCandies())
        if (Candy* p = ref.Get()) ++out[p->key];
    return out;
}

bool AnyReady(GameManage* b) {
    for (const auto& ref : b->AllCandies())
        if (Shuffle::IsMatch3(ref.Get())) return true;
    return false;
}

// A crate over the piece: it can no longer move.
Candy* Pin(GameManage* b, int row, int col) {
    TopManage::Instance().TopInstantiate(row, col, "B1");
    return b->GetCandy(row, col);
}

struct ShuffleWatch {
    std::vector<float> deals;  // game time of each deal
    engine::Delegate<>::Handle h;
    ShuffleWatch() { h = BoardEvents::OnShuffle().Add([this] { deals.push_back(engine::Time::time()); }); }
    ~ShuffleWatch() { BoardEvents::OnShuffle().Remove(h); }
};

}  // namespace

class ShuffleTest : public LevelPlayTest {
protected:
    // Frames until a shuffle has begun and ended; false when none does in time.
    bool RunShuffle(CandyGameManage* b, const ShuffleWatch& w, double seconds = 8) {
        const int frames = static_cast<int>(seconds * 60);
        for (int i = 0; i < frames; ++i) {
            if (!w.deals.empty() && !b->isGameStalemate) return true;
            rt().Step(1);
        }
        return false;
    }
};

TEST_F(ShuffleTest, ADeadBoardIsDealtIntoAPlayableOne) {
    ShuffleWatch w;
    auto* b = Play({kDead});
    ASSERT_NE(b, nullptr);
    const auto before = KeyCount(b);
    ASSERT_TRUE(RunShuffle(b, w));
    auto& finder = MoveFinder::Instance();
    EXPECT_TRUE(finder.ChekRemoveCandy());
    EXPECT_FALSE(finder.RealMoves().empty());
    EXPECT_FALSE(AnyReady(b));
    EXPECT_EQ(KeyCount(b), before) << "the same pieces, on other cells";
    EXPECT_FALSE(Shuffle::Instance().lastBuilt());
    EXPECT_EQ(static_cast<int>(w.deals.size()), Shuffle::Instance().lastDeals());
    // Each piece has glided to its own cell, and is drawn under the mask again.
    for (const auto& ref : b->AllCandies()) {
        Candy* p = ref.Get();
        const auto at = p->transform()->localPosition(), cell = GameManage::GetPositionByRowCol(p->row, p->col);
        EXPECT_NEAR(at.x, cell.x, 1e-4);
        EXPECT_NEAR(at.y, cell.y, 1e-4);
        EXPECT_EQ(p->candySprite->sortingOrder(), 6);
    }
    // Play resumed 2 s after the passing deal and its 0.02 s wait.
    EXPECT_NEAR(engine::Time::time() - w.deals.back(), 2.02, 0.05);
    Run(3);
    EXPECT_EQ(static_cast<int>(w.deals.size()), Shuffle::Instance().lastDeals()) << "a playable board is not dealt again";
}

TEST_F(ShuffleTest, TheBoardIsFrozenWhileTheShuffleRuns) {
    ShuffleWatch w;
    auto* b = Play({kDead});
    ASSERT_NE(b, nullptr);
    for (int i = 0; i < 300 && w.deals.empty(); ++i) rt().Step(1);
    ASSERT_FALSE(w.deals.empty());
    ASSERT_TRUE(b->isGameStalemate);
    // A press and drag during the glide is no swap.
    Watch swaps;
    Swap({0, 0}, {0, 1});
    EXPECT_TRUE(swaps.swaps.empty());
    EXPECT_EQ(LevelManage::Instance().iMove, 20);
}

TEST_F(ShuffleTest, ABoardNoDealCanSaveIsBuiltAfterABoundedNumberOfDeals) {
    ShuffleWatch w;
    auto* b = Play({kHopeless});
    ASSERT_NE(b, nullptr);
    Candy* pinned = Pin(b, 2, 3);
    ASSERT_NE(pinned, nullptr);
    ASSERT_FALSE(pinned->IsCanMove());
    ASSERT_TRUE(RunShuffle(b, w));
    EXPECT_EQ(static_cast<int>(w.deals.size()), Shuffle::kMaxDeals);
    EXPECT_TRUE(Shuffle::Instance().lastBuilt());
    auto& finder = MoveFinder::Instance();
    EXPECT_TRUE(finder.ChekRemoveCandy());
    EXPECT_FALSE(finder.RealMoves().empty());
    EXPECT_FALSE(AnyReady(b));
    EXPECT_EQ(b->GetCandy(2, 3), pinned) << "a pinned piece keeps its cell";
    EXPECT_EQ(pinned->key, "E");
    // The move it was given is one the board takes, and it clears a line.
    const auto best = board::BestMove();
    ASSERT_TRUE(best.has_value());
    Watch played;
    Swap(best->from, best->to);
    ASSERT_TRUE(Settle());
    ASSERT_EQ(played.swaps.size(), 1u);
    EXPECT_TRUE(played.swaps[0].accepted);
    EXPECT_FALSE(played.matches.empty());
}

TEST_F(ShuffleTest, TheWindmillDealsOnceAndKeepsWhatIsNoPlainPiece) {
    ShuffleWatch w;
    auto* b = Play({{"A@W B@W C@W E@W", "D G A F", "B C D F"}});
    ASSERT_NE(b, nullptr);
    Candy* ball = b->GetCandy(1, 1);
    Candy* pinned = Pin(b, 2, 3);
    Shuffle::Instance().ResetCandys();
    ASSERT_TRUE(b->isGameStalemate);
    Shuffle::Instance().ResetCandys();  // a second windmill while it runs starts nothing
    ASSERT_TRUE(RunShuffle(b, w));
    EXPECT_EQ(w.deals.size(), 1u) << "ready matches may stand: the first deal with a move passes";
    EXPECT_EQ(b->GetCandy(1, 1), ball);
    EXPECT_EQ(b->GetCandy(2, 3), pinned);
    EXPECT_NEAR(engine::Time::time() - w.deals.back(), 2.82, 0.05);
}

// Two planes swapped on a board that their landings leave without a move
// (every refill a waffle): the dead-board check waits until all three planes
// are down, every deal happens with none in flight, and the board settles
// with every piece in its own cell (Settle's board check).
TEST_F(ShuffleTest, NoDealWhilePlanesFly) {
    struct DealWatch {
        std::vector<bool> planesDown;
        engine::Delegate<>::Handle h;
        DealWatch() {
            h = BoardEvents::OnShuffle().Add([this] {
                auto* b = CandyGameManage::InstanceManage();
                planesDown.push_back(b && b->CheckAirPlaneNoFly());
            });
        }
        ~DealWatch() { BoardEvents::OnShuffle().Remove(h); }
    } deals;
    // Waffles and two pieces of each colour: once the planes are gone, no
    // deal can give the board a move.
    LevelPlan plan({"H A H B H C", "D H E H A H", "H B H C H D", "E H H H H H", "H H H H H H", "F/4 F/4 H H H H"});
    plan.weights = {{"H", 100}};
    UseRealSkills(doubles_.log);
    auto* b = Play(plan);
    ASSERT_NE(b, nullptr);
    Swap({0, 0}, {0, 1});
    bool flew = false;
    for (int i = 0; i < 600; ++i) {
        flew = flew || !b->CheckAirPlaneNoFly();
        rt().Step(1);
    }
    ASSERT_TRUE(flew);
    ASSERT_TRUE(Settle(1800));
    EXPECT_FALSE(deals.planesDown.empty()) << "the board the planes left has no move";
    for (std::size_t i = 0; i < deals.planesDown.size(); ++i) EXPECT_TRUE(deals.planesDown[i]) << "deal " << i;
}

// A shuffle deals the board's own pieces: each colour keeps its count, no
// line stands and a move exists, with few colours or many.
TEST_F(ShuffleTest, AShuffleKeepsEveryColoursCount) {
    for (int colours : {3, 4, 5}) {
        SCOPED_TRACE(std::to_string(colours) + " colours");
        std::vector<std::string> rows;
        const std::string keys = "ABCDE";
        for (int r = 0; r < 9; ++r) {
            std::string line;
            for (int c = 0; c < 9; ++c) {
                line += c ? " " : "";
                line += keys[static_cast<std::size_t>((r + 2 * c) % colours)];
                if (r == 0) line += "@W";
            }
            rows.push_back(line);
        }
        auto* b = Play({rows});
        ASSERT_NE(b, nullptr);
        const auto before = KeyCount(b);
        ShuffleWatch w;
        Shuffle::Instance().StartShuffle(false);
        ASSERT_TRUE(RunShuffle(b, w));
        EXPECT_EQ(KeyCount(b), before);
        EXPECT_FALSE(Shuffle::Instance().lastBuilt());
        EXPECT_FALSE(AnyReady(b));
        EXPECT_TRUE(board::BestMove().has_value());
        ASSERT_TRUE(Settle());
        EXPECT_EQ(KeyCount(b), before) << "nothing stood ready to go once play resumed";
    }
}
