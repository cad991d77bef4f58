#pragma once
// Resource and booster ids as analytics lines and the per-level count of
// boosters used name them. Booster id n is the member prop<n>, whose value
// is n + 1.
#include <cstdint>

enum class EMProps : std::int32_t {
    coins = 0,
    life = 1,
    prop1 = 2,
    prop2 = 3,
    prop3 = 4,
    prop4 = 5,
    prop5 = 6,
    prop6 = 7,
    prop7 = 8,
    prop8 = 9,
    prop9 = 10,
    none = 11,
};

// The member of booster id 1 to 9; none for any other id.
constexpr EMProps PropKey(std::int32_t id) {
    return id >= 1 && id <= 9 ? static_cast<EMProps>(id + 1) : EMProps::none;
}
