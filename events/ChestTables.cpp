/*
 * Reads the three chest tables into plain rows, draws a reward key by weight and checks the tables
 * for bad entries. A draw goes from ChestRows through PoolOf, which picks one card's rows, to
 * GetRandomKey; FindRow leads from the key back to its row. The checks share PoolTotal with the
 * draw, so both agree on which pools can pay.
 */
#include "events/ChestTables.h"

#include "data/DataTables.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "framework/StringUtils.h"

namespace chest {

namespace {

template <class Table, class Names>
std::vector<ChestRow> Read() {
    const auto& t = Table::Instance();
    std::vector<ChestRow> rows;
    rows.reserve(t.dDataObj.size());
    // A cell that is no number becomes 0. The row check reports that for Pos, Reward and Number,
    // but a weight of 0 passes and just means the row is never drawn.
    auto num = [](const std::string& cell) { return StringUtils::ParseInt(cell).value_or(0); };
    for (std::size_t k = 0; k < t.dDataObj.size(); ++k) {
        const auto& r = t.dDataObj[k];
        ChestRow row;
        // Keys and rows are matched by index, so both lists must be in the same order.
        row.key = std::string(Names::keys[k]);
        // Columns Key, Pos, Name, Reward, Number, Weight in every chest table.
        row.pos = num(r[1]);
        row.name = r[2];
        row.reward = num(r[3]);
        row.number = num(r[4]);
        row.weight = num(r[5]);
        rows.push_back(std::move(row));
    }
    return rows;
}

const char* TableName(std::int32_t chestType) {
    switch (chestType) {
        case 1: return "ConfigStarChest";
        case 2: return "ConfigLevelChest";
        case 3: return "ConfigTreasureChest";
        default: return "?";
    }
}

}  // namespace

std::vector<ChestRow> ChestRows(std::int32_t chestType) {
    switch (chestType) {
        case 1: return Read<data::DataConfigStarChest, data::ConfigStarChestNames>();
        case 2: return Read<data::DataConfigLevelChest, data::ConfigLevelChestNames>();
        case 3: return Read<data::DataConfigTreasureChest, data::ConfigTreasureChestNames>();
        default: return {};
    }
}

// The result points into rows and is valid only while that vector lives unchanged; with duplicate
// keys the first row wins.
const ChestRow* FindRow(const std::vector<ChestRow>& rows, const std::string& key) {
    for (const auto& r : rows)
        if (r.key == key) return &r;
    return nullptr;
}

ChestPool PoolOf(const std::vector<ChestRow>& rows, std::int32_t pos) {
    ChestPool pool;
    for (const auto& r : rows)
        if (r.pos == pos) pool.emplace_back(r.key, r.weight);
    return pool;
}

std::int64_t PoolTotal(const ChestPool& pool) {
    std::int64_t total = 0;
    // A negative weight counts as 0, just as KeyForDraw skips it. The sum has 64 bits so that
    // callers can detect a total too large for the draw.
    for (const auto& [key, w] : pool) total += w > 0 ? w : 0;
    return total;
}

std::string KeyForDraw(const ChestPool& pool, std::int32_t r) {
    if (r < 0 || r >= PoolTotal(pool)) return {};
    std::int64_t sum = 0;
    for (const auto& [key, w] : pool) {
        if (w <= 0) continue;
        sum += w;
        // Each key owns as many values of r as its weight. With weights 10, 0 and 30, r 0 to 9
        // gives the first key and 10 to 39 the third.
        if (sum > r) return key;
    }
    return {};
}

std::string GetRandomKey(const ChestPool& pool) {
    const std::int64_t total = PoolTotal(pool);
    if (total <= 0 || total > INT32_MAX) {
        engine::Log::Error("chest: a card's pool has no weight to draw from; the card pays nothing");
        return {};
    }
    // KeyForDraw accepts 0 to total - 1, so the draw relies on Range leaving out its upper bound.
    return KeyForDraw(pool, engine::Random::Range(0, static_cast<int>(total)));
}

bool KnownReward(std::int32_t id) { return id >= 1 && id <= 9; }

// Collects every fault instead of stopping at the first; an empty result means the rows passed.
std::vector<std::string> CheckChestRows(const std::string& table, const std::vector<ChestRow>& rows) {
    std::vector<std::string> faults;
    const auto cell = [&](const ChestRow& r, const char* what) { return table + " row " + r.key + ": " + what; };
    for (const auto& r : rows) {
        if (r.pos < 1 || r.pos > 3) faults.push_back(cell(r, "Pos is not a card 1 to 3"));
        if (!KnownReward(r.reward)) faults.push_back(cell(r, "Reward is no known reward id"));
        if (r.number <= 0) faults.push_back(cell(r, "Number is not above 0"));
        if (r.weight < 0) faults.push_back(cell(r, "Weight is below 0"));
    }
    for (std::int32_t pos = 1; pos <= 3; ++pos) {
        const std::int64_t total = PoolTotal(PoolOf(rows, pos));
        if (total <= 0) faults.push_back(table + ": card " + std::to_string(pos) + " has no row with a weight above 0");
        // The draw takes a number below the total in 32 bits: a larger total
        // could never be drawn from, and the card would pay nothing.
        if (total > INT32_MAX)
            faults.push_back(table + ": card " + std::to_string(pos) + "'s weights add up past " +
                             std::to_string(INT32_MAX));
    }
    return faults;
}

std::vector<std::string> CheckChestTable(std::int32_t chestType) {
    try {
        return CheckChestRows(TableName(chestType), ChestRows(chestType));
    } catch (const std::exception& e) {
        // A table that throws while being read becomes a fault of its own, so CheckChestTables
        // still gets to the remaining ones.
        return {e.what()};
    }
}

std::vector<std::string> CheckChestTables() {
    std::vector<std::string> all;
    for (std::int32_t type = 1; type <= 3; ++type)
        for (auto& f : CheckChestTable(type)) all.push_back(std::move(f));
    return all;
}

}  // namespace chest
