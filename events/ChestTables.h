#pragma once
// The three chest tables (star chest 1, level chest 2, limited-time chest 3)
// share their columns: Key, Pos (the card, 1 to 3), Name (the card's title;
// "Prop" marks the locked video card), Reward (an id of RewardObj), Number
// and Weight. Each card draws one row of its own pool by weight.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace chest {

struct ChestRow {
    std::string key;  // "A1", ...
    std::int32_t pos = 0;
    std::string name;
    std::int32_t reward = 0;
    std::int32_t number = 0;
    std::int32_t weight = 0;
};

// Row key name -> weight, in the table's key order.
using ChestPool = std::vector<std::pair<std::string, std::int32_t>>;

// The rows of a chest type's table in key order (cells that are not whole
// numbers read as 0). An unknown type has none.
std::vector<ChestRow> ChestRows(std::int32_t chestType);
// The row of a key, or null.
const ChestRow* FindRow(const std::vector<ChestRow>& rows, const std::string& key);
// The pool of card `pos` (1 to 3): its rows' keys and weights.
ChestPool PoolOf(const std::vector<ChestRow>& rows, std::int32_t pos);

// The weighted draw: with r in [0, total), the first row whose running sum
// of weights exceeds r wins, so each row wins exactly its weight's share of
// the values of r and a row of weight 0 never wins. "" when nothing can win
// (no row, or no weight above 0) or r is outside [0, total).
std::string KeyForDraw(const ChestPool& pool, std::int32_t r);
std::int64_t PoolTotal(const ChestPool& pool);
// KeyForDraw with r from the game's generator.
std::string GetRandomKey(const ChestPool& pool);

// Reward ids a chest may pay: boosters 1 to 6 and 9, 7 lives, 8 gold.
bool KnownReward(std::int32_t id);

// What is wrong with a chest table (or the shipped ones), one line per fault ("" when
// sound): every card 1 to 3 needs a row with a weight above 0, every row a
// card 1 to 3, a known reward id, a count above 0 and a weight of 0 or more.
std::vector<std::string> CheckChestRows(const std::string& table, const std::vector<ChestRow>& rows);
std::vector<std::string> CheckChestTable(std::int32_t chestType);
std::vector<std::string> CheckChestTables();

}  // namespace chest
