// The game's generator and the looks' generator: one seed starts both, each
// repeats with its seed, and drawing for looks never moves the game's sequence.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/Random.h"

namespace {

std::vector<std::uint64_t> GameDraws(int n) {
    std::vector<std::uint64_t> out;
    for (int i = 0; i < n; ++i) out.push_back(engine::Random::Next());
    return out;
}

TEST(RandomStreams, LooksDrawsNeverMoveTheGamesSequence) {
    engine::Random::Seed(42);
    const auto alone = GameDraws(50);
    engine::Random::Seed(42);
    std::vector<std::uint64_t> mixed;
    for (int i = 0; i < 50; ++i) {
        engine::LooksRandom::Range(-0.04f, 0.04f);
        engine::LooksRandom::Range(0, 1000);
        mixed.push_back(engine::Random::Next());
    }
    EXPECT_EQ(mixed, alone);
}

TEST(RandomStreams, EachRepeatsWithItsSeedAndTheyDiffer) {
    engine::Random::Seed(7);
    const auto looksA = engine::LooksRandom::Next(), gameA = engine::Random::Next();
    engine::Random::Seed(7);
    EXPECT_EQ(engine::LooksRandom::Next(), looksA);
    EXPECT_EQ(engine::Random::Next(), gameA);
    EXPECT_NE(looksA, gameA);
    engine::Random::Seed(8);
    EXPECT_NE(engine::LooksRandom::Next(), looksA);
    // The looks' ranges keep the game's rules: the top of an int range is left out.
    for (int i = 0; i < 1000; ++i) {
        const int v = engine::LooksRandom::Range(0, 3);
        EXPECT_TRUE(v >= 0 && v < 3);
        const float f = engine::LooksRandom::Range(1.0f, 2.0f);
        EXPECT_TRUE(f >= 1.0f && f <= 2.0f);
    }
    EXPECT_EQ(engine::LooksRandom::Range(5, 5), 5);
}

}  // namespace
