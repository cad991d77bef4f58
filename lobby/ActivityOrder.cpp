/*
 * Turns the text keys of the column's buttons into seconds, sorts by them and writes the result
 * into the scene as sibling indices. Keys are parsed once, before sorting, so the comparison works
 * on plain numbers.
 */
#include "lobby/ActivityOrder.h"

#include <algorithm>
#include <limits>

#include "engine/Log.h"
#include "framework/StringUtils.h"

namespace activity {

// "1:30:05" gives 3600 + 1800 + 5 = 5405. Parts have no upper limit of 59, so "0:90:0" and
// "1:30:0" both give 5400.
std::optional<std::int64_t> SortKeyValue(std::string_view key) {
    const auto parts = StringUtils::Split(key, ':');
    if (parts.size() != 3) return std::nullopt;
    constexpr std::int64_t kScale[] = {3600, 60, 1};
    std::int64_t value = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        const auto part = StringUtils::ParseInt(parts[i]);
        if (!part) return std::nullopt;
        value += *part * kScale[i];
    }
    return value;
}

void SortColumn(std::vector<SortPair>& pairs) {
    std::vector<std::pair<std::int64_t, SortPair>> keyed;
    keyed.reserve(pairs.size());
    for (auto& pair : pairs) {
        auto value = SortKeyValue(pair.second);
        if (!value) {
            engine::Log::Warning("activity column: sort key ->" + pair.second + "<- is not hours:minutes:seconds");
            value = std::numeric_limits<std::int64_t>::max();
        }
        keyed.emplace_back(*value, std::move(pair));
    }
    // Stable, so several unreadable keys, which share the largest value, also keep their order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    pairs.clear();
    for (auto& k : keyed) pairs.push_back(std::move(k.second));
}

void OrderColumn(std::vector<SortPair>& pairs) {
    SortColumn(pairs);
    int index = 0;
    // The index moves on only for a button that still exists: with the second of three gone, the
    // others get 0 and 1, leaving no gap.
    for (const auto& pair : pairs)
        if (engine::GameObject* go = pair.first.Get()) go->transform()->SetSiblingIndex(index++);
}

}  // namespace activity
