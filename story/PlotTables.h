#pragma once
// The cells of the story tables that the house page reads, by row key text
// ("A12"). A key that the table does not have reads as empty cells, so a
// broken link in the tables is a mission without data, never a crash.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/DataTables.h"
#include "engine/Math.h"

namespace plottables {

const std::string& Item(const std::string& key, data::PlotItemType column);
const std::string& Select(const std::string& key, data::PlotSelectType column);
const std::string& Talk(const std::string& key, data::PlotTalkType column);
const std::string& Expression(const std::string& key, data::PlotExpressionType column);
const std::string& List(const std::string& key, data::PlotListType column);
const std::string& Reward(const std::string& key, data::PlotRewardType column);
bool HasReward(const std::string& key);
bool HasTalk(const std::string& key);
bool HasExpression(const std::string& key);

// The item's text in the player's language.
const std::string& ItemText(const std::string& key);

// "x*y|x*y|...": the entries whose two parts are both integers, in order.
std::vector<engine::Vec2> ParsePoints(const std::string& cell);

}  // namespace plottables
