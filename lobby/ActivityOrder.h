#pragma once
// The order of the lobby's activity column. Each shown button comes with a
// sort key "hours:minutes:seconds" (fixed for the events, the time left for
// the offers); the column runs by ascending value, so the piggy bank leads
// and the weekend gift closes it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/GameObject.h"

namespace activity {

using SortPair = std::pair<engine::Ref<engine::GameObject>, std::string>;

// hours × 3600 + minutes × 60 + seconds; none unless the key is three
// integers joined by ":".
std::optional<std::int64_t> SortKeyValue(std::string_view key);

// Sorts the pairs by key value, ascending; equal values keep their order.
// A key that does not parse goes after every other button and is logged, so
// the order stays a strict weak one whatever the keys.
void SortColumn(std::vector<SortPair>& pairs);

// SortColumn, then each button takes its place in the list as its sibling
// index: the sorted buttons lead the column, in that order.
void OrderColumn(std::vector<SortPair>& pairs);

}  // namespace activity
