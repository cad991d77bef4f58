#include "engine/Random.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// xoshiro256** seeded through splitmix64: small, fast, and the same sequence on
// every compiler (std distributions are not).
struct Generator {
    std::uint64_t s[4] = {0x9E3779B97F4A7C15ull, 0xBF58476D1CE4E5B9ull, 0x94D049BB133111EBull, 1};

    static std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

    void Seed(std::uint64_t seed) {
        for (auto& word : s) {
            seed += 0x9E3779B97F4A7C15ull;
            std::uint64_t z = seed;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            word = z ^ (z >> 31);
        }
    }

    std::uint64_t Next() {
        const std::uint64_t result = Rotl(s[1] * 5, 7) * 9;
        const std::uint64_t t = s[1] << 17;
        s[2] ^= s[0];
        s[3] ^= s[1];
        s[1] ^= s[2];
        s[0] ^= s[3];
        s[2] ^= t;
        s[3] = Rotl(s[3], 45);
        return result;
    }

    int Range(int minInclusive, int maxExclusive) {
        if (maxExclusive <= minInclusive) return minInclusive;
        const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
        // Rejection keeps every value equally likely.
        const std::uint64_t limit = UINT64_MAX - UINT64_MAX % span;
        std::uint64_t r;
        do r = Next();
        while (r >= limit);
        return static_cast<int>(minInclusive + static_cast<std::int64_t>(r % span));
    }

    float Value() { return static_cast<float>(Next() >> 40) / 16777215.0f; }

    float Range(float minInclusive, float maxInclusive) {
        const float v = Value();
        // The ends are the ends, exactly: rounding in the sum could otherwise land
        // one unit past the top (about once in 17 million draws).
        if (v <= 0) return minInclusive;
        if (v >= 1) return maxInclusive;
        float r = minInclusive + (maxInclusive - minInclusive) * v;
        if (!std::isfinite(r))  // a span wider than a float holds
            r = static_cast<float>(double(minInclusive) + (double(maxInclusive) - double(minInclusive)) * double(v));
        const float lo = std::min(minInclusive, maxInclusive), hi = std::max(minInclusive, maxInclusive);
        return std::clamp(r, lo, hi);
    }
};

Generator game;
Generator looks;

// The looks' stream starts elsewhere than the game's for the same seed.
constexpr std::uint64_t kLooksStream = 0x4C6F6F6B73ull;  // "Looks"

}  // namespace

void Random::Seed(std::uint64_t seed) {
    game.Seed(seed);
    looks.Seed(seed ^ kLooksStream);
}
std::uint64_t Random::Next() { return game.Next(); }
int Random::Range(int minInclusive, int maxExclusive) { return game.Range(minInclusive, maxExclusive); }
float Random::Value() { return game.Value(); }
float Random::Range(float minInclusive, float maxInclusive) { return game.Range(minInclusive, maxInclusive); }

void LooksRandom::Seed(std::uint64_t seed) { looks.Seed(seed ^ kLooksStream); }
std::uint64_t LooksRandom::Next() { return looks.Next(); }
int LooksRandom::Range(int minInclusive, int maxExclusive) { return looks.Range(minInclusive, maxExclusive); }
float LooksRandom::Value() { return looks.Value(); }
float LooksRandom::Range(float minInclusive, float maxInclusive) { return looks.Range(minInclusive, maxInclusive); }

}  // namespace engine
