#pragma once
// Base of the generated data-table classes (DataAudio, DataGameObj, ...): one
// comma-separated table read once from "Data/GameData/<Table>" at the first use
// of its singleton, then answered by key and column.
//
// Table file: lines cut at every line feed, nothing trimmed; lines 1 and 2 are
// headers; the row of key value k is line k + 2 whatever its first cell says;
// cells cut at every comma, no quoting ("@" stands for a comma in texts and is
// handed out unchanged). Integer columns ("id", "type", "Level" of the board and
// champion tables, and every column named i_...) are checked when the table
// loads, so a bad shipped cell fails at start, naming table, row and column.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "framework/Singleton.h"

namespace data {

class GameDataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace detail {
// Loads and checks one table; rows[k][t] is the cell of key k and column t.
std::vector<std::vector<std::string>> LoadTable(std::string_view table, const std::string_view* keys,
                                                std::size_t keyCount, const std::string_view* columns,
                                                std::size_t columnCount);
}  // namespace detail

template <class Self, class Key, class Type, class Names>
class GameDataTable : public Singleton<Self> {
public:
    using Row = std::vector<std::string>;  // indexed by the column enum
    static constexpr std::string_view loadPath = "Data/GameData/";
    static constexpr std::size_t kKeyCount = Names::keys.size();
    static constexpr std::size_t kColumnCount = Names::columns.size();

    void Init() override { InitDate(); }

    void InitDate() {
        if (loaded_) return;
        dDataObj = detail::LoadTable(Names::table, Names::keys.data(), kKeyCount, Names::columns.data(),
                                     kColumnCount);
        loaded_ = true;
    }

    const Row& GetContentByKey(Key k) const { return dDataObj[static_cast<std::size_t>(k)]; }
    const std::string& GetContentByKeyAndType(Key k, Type t) const {
        return dDataObj[static_cast<std::size_t>(k)][static_cast<std::size_t>(t)];
    }
    // By key name exactly as declared; an unknown name throws.
    const Row& GetContentByKey(std::string_view keyName) const { return GetContentByKey(KeyOf(keyName)); }
    const std::string& GetContentByKeyAndType(std::string_view keyName, Type t) const {
        return GetContentByKeyAndType(KeyOf(keyName), t);
    }
    // The cell cut at every separator; empty parts stay.
    std::vector<std::string> GetContentArr(Key k, Type t, char separator) const {
        std::vector<std::string> parts;
        const std::string& cell = GetContentByKeyAndType(k, t);
        std::size_t start = 0;
        for (std::size_t i = 0; i <= cell.size(); ++i)
            if (i == cell.size() || cell[i] == separator) {
                parts.push_back(cell.substr(start, i - start));
                start = i + 1;
            }
        return parts;
    }

    static std::optional<Key> FindKey(std::string_view keyName) {
        static const auto index = [] {
            std::unordered_map<std::string_view, std::int32_t> m;
            for (std::size_t i = 0; i < kKeyCount; ++i) m.emplace(Names::keys[i], static_cast<std::int32_t>(i));
            return m;
        }();
        auto it = index.find(keyName);
        if (it == index.end()) return std::nullopt;
        return static_cast<Key>(it->second);
    }
    static std::string_view KeyName(Key k) { return Names::keys[static_cast<std::size_t>(k)]; }
    static std::string_view ColumnName(Type t) { return Names::columns[static_cast<std::size_t>(t)]; }

    // The whole table in key order; never changed after the load.
    std::vector<Row> dDataObj;

private:
    static Key KeyOf(std::string_view keyName) {
        if (auto k = FindKey(keyName)) return *k;
        throw GameDataError("table ->" + std::string(Names::table) + "<- has no key ->" + std::string(keyName) + "<-");
    }
    bool loaded_ = false;
};

}  // namespace data
