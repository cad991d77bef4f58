/*
 * Maps progress t between 0 and 1 to an eased value through one switch over the curve kinds, and
 * converts those kinds to and from names and indices. The curves are stateless formulas; the ends
 * are pinned to exactly 0 and 1 before the switch, but Back and Elastic leave that range in
 * between. The name table is indexed by the enum's value, so the two must keep the same order.
 */
#include "engine/Ease.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iterator>

namespace engine {
namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kBack = 1.70158f;  // overshoot of about 10 %

// Four parabolas of equal curvature that meet at height 1. Since n equals d * d, the first arc
// reaches 1 at t = 1 / d; the later ones dip to 0.75, 0.9375 and 0.984375 at their middles and
// return to 1.
float OutBounce(float t) {
    constexpr float n = 7.5625f, d = 2.75f;
    if (t < 1 / d) return n * t * t;
    if (t < 2 / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

// In/out pairs for the power families: the in-out form mirrors the in form.
float InPow(float t, int p) { return std::pow(t, static_cast<float>(p)); }
float OutPow(float t, int p) { return 1 - std::pow(1 - t, static_cast<float>(p)); }
float InOutPow(float t, int p) {
    return t < 0.5f ? std::pow(2.0f, static_cast<float>(p - 1)) * std::pow(t, static_cast<float>(p))
                    : 1 - std::pow(-2 * t + 2, static_cast<float>(p)) / 2;
}

constexpr const char* kNames[] = {
    "Unset",     "Linear",     "InSine",      "OutSine",      "InOutSine",    "InQuad",      "OutQuad",
    "InOutQuad", "InCubic",    "OutCubic",    "InOutCubic",   "InQuart",      "OutQuart",    "InOutQuart",
    "InQuint",   "OutQuint",   "InOutQuint",  "InExpo",       "OutExpo",      "InOutExpo",   "InCirc",
    "OutCirc",   "InOutCirc",  "InElastic",   "OutElastic",   "InOutElastic", "InBack",      "OutBack",
    "InOutBack", "InBounce",   "OutBounce",   "InOutBounce",
};
// Compares lengths only: two names in swapped order would still compile and give wrong lookups.
static_assert(std::size(kNames) == kLastEaseIndex + 1);

}  // namespace

float EaseValue(Ease ease, float t) {
    // Written as a negated test because comparisons with NaN are false, so t <= 0 would let it
    // through. The pinned ends also matter to the formulas: InExpo at 0 would give 2^-10, not 0.
    if (!(t > 0)) return 0;  // also NaN
    if (t >= 1) return 1;
    switch (ease) {
        // Recurses once, provided kDefaultEase is not Unset itself; otherwise this would never
        // end.
        case Ease::Unset: return EaseValue(kDefaultEase, t);
        case Ease::Linear: return t;
        case Ease::InSine: return 1 - std::cos(t * kPi / 2);
        case Ease::OutSine: return std::sin(t * kPi / 2);
        case Ease::InOutSine: return -(std::cos(kPi * t) - 1) / 2;
        case Ease::InQuad: return InPow(t, 2);
        case Ease::OutQuad: return OutPow(t, 2);
        case Ease::InOutQuad: return InOutPow(t, 2);
        case Ease::InCubic: return InPow(t, 3);
        case Ease::OutCubic: return OutPow(t, 3);
        case Ease::InOutCubic: return InOutPow(t, 3);
        case Ease::InQuart: return InPow(t, 4);
        case Ease::OutQuart: return OutPow(t, 4);
        case Ease::InOutQuart: return InOutPow(t, 4);
        case Ease::InQuint: return InPow(t, 5);
        case Ease::OutQuint: return OutPow(t, 5);
        case Ease::InOutQuint: return InOutPow(t, 5);
        case Ease::InExpo: return std::pow(2.0f, 10 * t - 10);
        case Ease::OutExpo: return 1 - std::pow(2.0f, -10 * t);
        case Ease::InOutExpo:
            return t < 0.5f ? std::pow(2.0f, 20 * t - 10) / 2 : (2 - std::pow(2.0f, -20 * t + 10)) / 2;
        case Ease::InCirc: return 1 - std::sqrt(1 - t * t);
        case Ease::OutCirc: return std::sqrt(1 - (t - 1) * (t - 1));
        case Ease::InOutCirc:
            return t < 0.5f ? (1 - std::sqrt(1 - 4 * t * t)) / 2
                            : (std::sqrt(1 - (-2 * t + 2) * (-2 * t + 2)) + 1) / 2;
        case Ease::InElastic: {
            constexpr float c = 2 * kPi / 3;  // period 0.3
            // The phase of 10.75 puts the sine at -1 when t is 1, so the curve lands on 1.
            return -std::pow(2.0f, 10 * t - 10) * std::sin((t * 10 - 10.75f) * c);
        }
        case Ease::OutElastic: {
            constexpr float c = 2 * kPi / 3;
            return std::pow(2.0f, -10 * t) * std::sin((t * 10 - 0.75f) * c) + 1;
        }
        case Ease::InOutElastic: {
            constexpr float c = 2 * kPi / 4.5f;  // period 0.45 over the doubled time
            return t < 0.5f ? -(std::pow(2.0f, 20 * t - 10) * std::sin((20 * t - 11.125f) * c)) / 2
                            : std::pow(2.0f, -20 * t + 10) * std::sin((20 * t - 11.125f) * c) / 2 + 1;
        }
        // Dips to about -0.1 near t = 0.42 before rising, so callers must accept values below 0.
        case Ease::InBack: return (kBack + 1) * t * t * t - kBack * t * t;
        case Ease::OutBack: {
            const float u = t - 1;
            return 1 + (kBack + 1) * u * u * u + kBack * u * u;
        }
        case Ease::InOutBack: {
            // Each half is scaled down by 2, which would halve the overshoot too; the larger
            // constant brings it back to about 10 %.
            constexpr float c = kBack * 1.525f;
            return t < 0.5f ? (std::pow(2 * t, 2.0f) * ((c + 1) * 2 * t - c)) / 2
                            : (std::pow(2 * t - 2, 2.0f) * ((c + 1) * (t * 2 - 2) + c) + 2) / 2;
        }
        case Ease::InBounce: return 1 - OutBounce(1 - t);
        case Ease::OutBounce: return OutBounce(t);
        case Ease::InOutBounce: return t < 0.5f ? (1 - OutBounce(1 - 2 * t)) / 2 : (1 + OutBounce(2 * t - 1)) / 2;
    }
    // Reached only by a value outside the enum's cases, which then acts as Linear.
    return t;
}

std::optional<Ease> EaseFromName(std::string_view name) {
    auto same = [](std::string_view a, std::string_view b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   // The casts are needed because tolower is undefined for negative char values
                   // other than EOF.
                   return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
               });
    };
    for (int i = 0; i <= kLastEaseIndex; ++i)
        if (same(name, kNames[i])) return static_cast<Ease>(i);
    return std::nullopt;
}

Ease EaseFromIndex(int index) {
    return index >= 0 && index <= kLastEaseIndex ? static_cast<Ease>(index) : Ease::Unset;
}

const char* EaseName(Ease ease) {
    const int i = static_cast<int>(ease);
    return i >= 0 && i <= kLastEaseIndex ? kNames[i] : "Unset";
}

}  // namespace engine
