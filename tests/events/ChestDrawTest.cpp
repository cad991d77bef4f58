// The chests' weighted draw over every value of r, and the check of the three
// chest tables.
#include <gtest/gtest.h>

#include <map>

#include "EngineFixture.h"
#include "engine/Random.h"
#include "events/ChestTables.h"

using namespace chest;

namespace {

// Every r from -1 to total: which key wins each.
std::string Walk(const ChestPool& pool) {
    std::string out;
    for (std::int32_t r = -1; r <= PoolTotal(pool); ++r) {
        const std::string k = KeyForDraw(pool, r);
        out += (out.empty() ? "" : " ") + (k.empty() ? std::string("-") : k);
    }
    return out;
}

TEST(ChestDraw, EachRowWinsExactlyItsWeightsShareOfR) {
    struct Case {
        const char* what;
        ChestPool pool;
        const char* wins;  // r = -1, 0, 1, ... total
    };
    const Case cases[] = {
        {"weights 3 and 7", {{"A", 3}, {"B", 7}}, "- A A A B B B B B B B -"},
        {"weights 0 and 5: the zero row never wins", {{"A", 0}, {"B", 5}}, "- B B B B B -"},
        {"weights 5 and 0", {{"A", 5}, {"B", 0}}, "- A A A A A -"},
        {"one row", {{"A", 4}}, "- A A A A -"},
        {"weights 1 and 1", {{"A", 1}, {"B", 1}}, "- A B -"},
        {"a middle row of weight 0", {{"A", 2}, {"B", 0}, {"C", 1}}, "- A A C -"},
        {"a negative weight counts as none", {{"A", -3}, {"B", 2}}, "- B B -"},
        {"all weights 0: nothing can win", {{"A", 0}, {"B", 0}}, "- -"},
        {"no rows", {}, "- -"},
    };
    for (const auto& c : cases) EXPECT_EQ(Walk(c.pool), c.wins) << c.what;
}

class ChestTablesTest : public testsupport::EngineTest {};

// Through the game's generator a row of weight 0 is never drawn, and over a
// long run each row wins about its share.
TEST_F(ChestTablesTest, TheGeneratorsDrawsFollowTheWeights) {
    engine::Random::Seed(7);
    const ChestPool pool{{"A1", 0}, {"A2", 3}, {"A3", 7}};
    std::map<std::string, int> wins;
    for (int i = 0; i < 2000; ++i) ++wins[GetRandomKey(pool)];
    EXPECT_EQ(wins.count("A1"), 0u);
    EXPECT_EQ(wins["A2"] + wins["A3"], 2000);
    EXPECT_NEAR(wins["A2"] / 2000.0, 0.3, 0.05);
    EXPECT_EQ(GetRandomKey({{"A1", 0}}), "");
}

TEST_F(ChestTablesTest, TheShippedTablesHaveEveryCardAndKnownRewards) {
    EXPECT_EQ(CheckChestTables(), std::vector<std::string>{});
    for (std::int32_t type = 1; type <= 3; ++type) {
        const auto rows = ChestRows(type);
        for (std::int32_t pos = 1; pos <= 3; ++pos) EXPECT_GT(PoolTotal(PoolOf(rows, pos)), 0) << type << " " << pos;
    }
    // Card 3 is the locked video card in every chest.
    for (const auto& r : ChestRows(1))
        if (r.pos == 3) {
            EXPECT_EQ(r.name, "Prop") << r.key;
        }
}

TEST_F(ChestTablesTest, TheCheckNamesEveryFault) {
    const std::vector<ChestRow> rows{
        {"A1", 1, "Coins", 8, 50, 10},
        {"A2", 4, "Coins", 8, 50, 10},  // no card 4
        {"A3", 2, "life", 12, 1, 0},    // unknown reward, and card 2's only weight is 0
        {"A4", 3, "Prop", 4, 0, 5},     // a count of 0
        {"A5", 3, "Prop", 5, 1, -1},
    };
    EXPECT_EQ(CheckChestRows("ConfigStarChest", rows), (std::vector<std::string>{
                                                           "ConfigStarChest row A2: Pos is not a card 1 to 3",
                                                           "ConfigStarChest row A3: Reward is no known reward id",
                                                           "ConfigStarChest row A4: Number is not above 0",
                                                           "ConfigStarChest row A5: Weight is below 0",
                                                           "ConfigStarChest: card 2 has no row with a weight above 0",
                                                       }));
}

// Weights that each pass but together go past what a draw can take: the check
// names the card, as the draw would give it nothing.
TEST_F(ChestTablesTest, TheCheckRefusesACardWhoseWeightsAddUpPastADraw) {
    const std::vector<ChestRow> rows{
        {"A1", 1, "Coins", 8, 50, INT32_MAX},
        {"A2", 1, "Coins", 8, 60, 1},
        {"A3", 2, "Coins", 8, 50, INT32_MAX},
        {"A4", 3, "Prop", 4, 1, 5},
    };
    EXPECT_EQ(CheckChestRows("ConfigStarChest", rows),
              std::vector<std::string>{"ConfigStarChest: card 1's weights add up past 2147483647"});
    EXPECT_EQ(GetRandomKey(PoolOf(rows, 1)), "");
    EXPECT_EQ(GetRandomKey(PoolOf(rows, 2)), "A3");
}

}  // namespace
