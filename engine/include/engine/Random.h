#pragma once
// The engine's one random generator. Same seed, same sequence, on every machine.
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

}  // namespace engine
