#pragma once
// Easing functions for tweens: the usual in/out/in-out families in a fixed
// order, so data and code can name an ease by enum, by text ("OutBack") or by
// number (27).
#include <optional>
#include <string_view>

namespace engine {

enum class Ease : int {
    Unset = 0,  // "no ease chosen": a tween uses kDefaultEase
    Linear = 1,
    InSine, OutSine, InOutSine,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InQuint, OutQuint, InOutQuint,
    InExpo, OutExpo, InOutExpo,
    InCirc, OutCirc, InOutCirc,
    InElastic, OutElastic, InOutElastic,
    InBack, OutBack, InOutBack,
    InBounce, OutBounce, InOutBounce,  // 29, 30, 31
};

// What a tween uses when nobody picked an ease.
inline constexpr Ease kDefaultEase = Ease::OutQuad;
inline constexpr int kLastEaseIndex = static_cast<int>(Ease::InOutBounce);

// Eased progress for t in 0..1 (t is clamped). Back and Elastic leave 0..1 on
// the way, as they should; every ease maps 0 to 0 and 1 to 1. Unset evaluates
// as kDefaultEase.
float EaseValue(Ease ease, float t);

// "OutBack", "inoutsine" (case does not matter); nullopt for an unknown name.
std::optional<Ease> EaseFromName(std::string_view name);
// The enum value; a number outside 0..kLastEaseIndex is Unset, so a tween built
// from it runs with the default ease instead of failing.
Ease EaseFromIndex(int index);
const char* EaseName(Ease ease);

}  // namespace engine
