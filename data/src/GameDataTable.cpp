#include "data/GameDataTable.h"

#include "engine/Resources.h"
#include "framework/StringUtils.h"

namespace data::detail {
namespace {

// Columns the board and champion readers parse as plain decimal integers.
bool IsIntegerColumn(std::string_view table, std::string_view column) {
    if (column.starts_with("i_")) return true;
    if (column == "id") return table == "GameObj" || table == "GameDown";
    if (column == "type") return table == "GameTop";
    if (column == "Level") return table == "ChampionLevel";
    return false;
}

// The readers take these cells with the framework's integer parse (which
// allows surrounding white space, such as the carriage return a CRLF file
// leaves on its last cell): a cell passes exactly when that parse takes it.
bool ParsesAsInt(std::string_view cell) { return StringUtils::ParseInt(cell).has_value(); }

}  // namespace

std::vector<std::vector<std::string>> LoadTable(std::string_view table, const std::string_view* keys,
                                                std::size_t keyCount, const std::string_view* columns,
                                                std::size_t columnCount) {
    const std::string name(table);
    const std::string path = "Data/GameData/" + name;
    auto asset = engine::Resources::LoadText(path);
    if (!asset) throw GameDataError("data table ->" + name + "<- is missing (resource " + path + ")");
    const std::string& text = asset->text;

    std::vector<std::string_view> lines;
    lines.reserve(keyCount + 3);
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.emplace_back(text.data() + start, text.size() - start);
            break;
        }
        lines.emplace_back(text.data() + start, end - start);
        start = end + 1;
    }

    // Which columns are checked as whole numbers: the same for every row.
    std::vector<char> integer(columnCount);
    for (std::size_t t = 0; t < columnCount; ++t) integer[t] = IsIntegerColumn(table, columns[t]);

    std::vector<std::vector<std::string>> rows;
    rows.reserve(keyCount);
    for (std::size_t k = 0; k < keyCount; ++k) {
        // Written out only for an error: thousands of rows pass every start.
        auto where = [&] {
            return "data table ->" + name + "<- row ->" + std::string(keys[k]) + "<- (line " + std::to_string(k + 3) + ")";
        };
        if (k + 2 >= lines.size()) throw GameDataError(where() + " is missing: the table is too short");
        std::vector<std::string> cells;
        cells.reserve(columnCount);
        std::string_view line = lines[k + 2];
        std::size_t from = 0;
        while (cells.size() < columnCount) {
            const std::size_t comma = line.find(',', from);
            if (comma == std::string_view::npos) {
                if (from <= line.size()) cells.emplace_back(line.substr(from));
                break;
            }
            cells.emplace_back(line.substr(from, comma - from));
            from = comma + 1;
        }
        if (cells.size() < columnCount)
            throw GameDataError(where() + " has " + std::to_string(cells.size()) + " cells; column ->" +
                                 std::string(columns[cells.size()]) + "<- is missing");
        for (std::size_t t = 0; t < columnCount; ++t)
            if (integer[t] && !ParsesAsInt(cells[t]))
                throw GameDataError(where() + " column ->" + std::string(columns[t]) + "<-: '" + cells[t] +
                                     "' is not a whole number");
        rows.push_back(std::move(cells));
    }
    return rows;
}

}  // namespace data::detail
