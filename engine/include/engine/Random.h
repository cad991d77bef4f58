#pragma once
// The engine's two random generators. Same seed, same sequence, on every
// machine.
//
// Random is the game's: every draw that changes the board, the goals or the
// player's state. LooksRandom is for what only shows (jitter, curve control
// points, idle animations, backgrounds, music picks, particles): a draw for
// looks never touches the game's generator, so adding an effect never changes
// how a level plays. Random::Seed seeds both, each with a stream of its own.
#include <cstdint>

namespace engine {

class Random {
public:
    static void Seed(std::uint64_t seed);
    static int Range(int minInclusive, int maxExclusive);  // returns min when max <= min
    static float Range(float minInclusive, float maxInclusive);
    static float Value();  // 0..1 inclusive
    static std::uint64_t Next();
};

class LooksRandom {
public:
    // Seeds the looks' generator alone (Random::Seed already does it).
    static void Seed(std::uint64_t seed);
    static int Range(int minInclusive, int maxExclusive);  // returns min when max <= min
    static float Range(float minInclusive, float maxInclusive);
    static float Value();  // 0..1 inclusive
    static std::uint64_t Next();
};

}  // namespace engine
