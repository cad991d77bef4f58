/*
 * Turns separated text into keyed tables of rows and caches them by name. On a cache miss, GetData
 * loads the text, parses it with Analysis and stores the table only once parsing has succeeded.
 * The first line of the text names the columns, then come optional title rows for notes, defaults
 * and types, then the data rows. Each row keeps a pointer to its table, through which GetString
 * reaches the column defaults, so rows must not outlive the table. ConfigManager caches JSON
 * configs along the same path.
 */
#include "framework/DataTable.h"

#include <stdexcept>

#include "engine/Resources.h"
#include "engine/Runtime.h"
#include "framework/ResourceManager.h"

namespace {

const char* const kIndexError = "Index was outside the bounds of the array.";

// Matching is exact and case-sensitive: "null" counts as no text, while "None" or " null" is kept
// as a real value.
bool IsNullText(const std::string& s) {
    return s.empty() || s == "Null" || s == "null" || s == "NULL" || s == "nu11" || s == "none" || s == "nil";
}

}  // namespace

// The row's own value wins, then the table's default for the key; a key with neither throws.
// Null-like text is turned into an empty string only after that choice, so a cell holding "null"
// gives "" and does not fall through to the default.
std::string SingleData::GetString(const std::string& key) const {
    const std::string table = data ? data->m_tableName : "";
    const std::string* value = Find(key);
    if (!value && data) {
        if (auto it = data->m_defaultValue.find(key); it != data->m_defaultValue.end()) value = &it->second;
    }
    if (!value) {
        const std::string inner = "Don't Exist Value or DefaultValue by ->" + key + "<- TableName is : ->" + table +
                                  "<- singleDataName : ->" + m_SingleDataKey + "<-";
        throw std::runtime_error("SingleData GetString Error TableName is :->" + table + "<- key->" + key +
                                 "<-  singleDataName : ->" + m_SingleDataKey + "<- \n" + inner);
    }
    return IsNullText(*value) ? std::string() : *value;
}

// Splits on c_split outside double quotes and leaves the quotes in the cell. If the separator were
// a comma, a,"b,c" would give two cells, a and "b,c". An empty line still gives one empty cell,
// which is why callers may read row[0] unchecked. An unclosed quote takes in the rest of the line.
std::vector<std::string> DataTable::ConvertStringArray(const std::string& line) {
    std::vector<std::string> cells;
    std::string cell;
    bool quoted = false;
    for (char c : line) {
        if (c == '"') quoted = !quoted;
        if (c == c_split && !quoted) {
            cells.push_back(std::move(cell));
            // A moved-from string has an unspecified value, so it is emptied before the next cell
            // is collected.
            cell.clear();
            continue;
        }
        cell += c;
    }
    cells.push_back(std::move(cell));
    return cells;
}

std::unique_ptr<DataTable> DataTable::Analysis(const std::string& text) {
    auto table = std::make_unique<DataTable>();
    // The position variables live outside the try block so that the handler at the end can report
    // where parsing stopped.
    const char* stage = "";
    std::size_t line = 0, column = 0;
    std::string key;
    try {
        const auto lines = StringUtils::SplitAny(text, c_newline);

        stage = "解析Key";
        const auto header = ConvertStringArray(lines[0]);
        // Empty header cells add no key, so trailing separators in the header do not create
        // columns.
        for (column = 0; column < header.size(); ++column)
            if (!header[column].empty()) table->TableKeys.push_back(header[column]);

        // Besides the bounds check, this records the key in use for the error message.
        auto keyAt = [&](std::size_t j) -> const std::string& {
            if (j >= table->TableKeys.size()) throw std::out_of_range(kIndexError);
            key = table->TableKeys[j];
            return table->TableKeys[j];
        };

        std::size_t i = 1;
        // Title rows may come in any order, but only ahead of the data: the first row with another
        // first cell ends this loop, and i stays on it for the body loop.
        for (; i < lines.size(); ++i) {
            line = i;
            if (lines[i].empty()) continue;
            const auto row = ConvertStringArray(lines[i]);
            if (row[0] == c_noteTableTitle || row[0] == c_defaultValueTableTitle) {
                const bool note = row[0] == c_noteTableTitle;
                stage = note ? "解析注释" : "解析默认值";
                auto& into = note ? table->m_noteValue : table->m_defaultValue;
                // Column 0 holds the row's title, so values start at 1. Empty cells store nothing,
                // which leaves that column without a note or default.
                for (column = 1; column < row.size(); ++column)
                    if (!row[column].empty()) into[keyAt(column)] = row[column];
            } else if (row[0] == c_fieldTypeTableTitle) {
                stage = "解析类型";
                for (column = 1; column < row.size(); ++column) {
                    if (row[column].empty()) continue;
                    const std::string& k = keyAt(column);
                    try {
                        // A type cell is cut twice: first the asset type is split off, then the
                        // enum name is split from the field type. Only the field type is required,
                        // and it must parse as a FieldType.
                        const auto assetParts = StringUtils::Split(row[column], c_DataFieldAssetTypeSplit);
                        const auto typeParts = StringUtils::Split(assetParts[0], c_EnumSplit);
                        auto type = ParseEnum<FieldType>(typeParts[0]);
                        if (!type) throw std::runtime_error("Requested value '" + typeParts[0] + "' was not found.");
                        table->m_tableTypes[k] = *type;
                        if (typeParts.size() > 1) table->m_tableEnumTypes[k] = typeParts[1];
                        if (assetParts.size() > 1) table->m_fieldAssetTypes[k] = assetParts[1];
                    } catch (const std::exception& e) {
                        throw std::runtime_error(std::string("AnalysisFieldType Exception: ") + e.what());
                    }
                }
            } else {
                break;
            }
        }

        stage = "解析正文";
        for (; i < lines.size(); ++i) {
            line = i;
            if (lines[i].empty()) continue;
            const auto row = ConvertStringArray(lines[i]);
            SingleData data;
            // The address stays valid when the table is returned, because moving the unique_ptr
            // does not move the table it owns.
            data.data = table.get();
            for (column = 0; column < table->TableKeys.size(); ++column) {
                const std::string& k = keyAt(column);
                // A row must have a cell for each key, even if it is empty; cells beyond the last
                // key are ignored.
                if (column >= row.size()) throw std::out_of_range(kIndexError);
                // An empty cell is left unset, so GetString can fall back to the default.
                if (!row[column].empty()) data.Set(k, row[column]);
            }
            if (table->TableKeys.empty()) throw std::out_of_range(kIndexError);
            // The first column is the row's identity, so an empty cell there rejects the whole
            // table.
            const std::string* mainKey = data.Find(table->TableKeys[0]);
            if (!mainKey) throw std::runtime_error("Add SingleData fail! The dataTable dont have MainKey!");
            data.m_SingleDataKey = *mainKey;
            // Copied because mainKey points into data, which is moved from on the next line.
            const std::string rowKey = *mainKey;
            if (!table->Add(rowKey, std::move(data)))
                throw std::runtime_error("An item with the same key has already been added. Key: " + rowKey);
            // Keeps the row keys in the order of the text.
            table->TableIDs.push_back(rowKey);
        }
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("DataTable Analysis Error: 错误位置：") + stage + " 行:" +
                                 std::to_string(line) + " 列：" + std::to_string(column) + " key:->" + key +
                                 "<- PropertyName：->" + key + "<-\n" + e.what());
    }
    return table;
}

// ---- caches ------------------------------------------------------------------------

namespace {

struct LoaderState {
    explicit LoaderState(engine::Runtime&) {}
    std::map<std::string, std::unique_ptr<DataTable>> s_dataCache;
    std::map<std::string, std::unique_ptr<OrderedMap<SingleField>>> s_configCache;
};

LoaderState& State() { return engine::Runtime::Get().Service<LoaderState>(); }

}  // namespace

// The returned reference holds until CleanCache. A failed load or parse throws before anything is
// cached, so the next call tries again.
const DataTable& DataManager::GetData(const std::string& name) {
    auto& cache = State().s_dataCache;
    if (auto it = cache.find(name); it != cache.end()) return *it->second;
    std::unique_ptr<DataTable> table;
    try {
        auto asset = engine::Resources::LoadText(name);
        if (!asset || asset->text.empty()) throw std::runtime_error("Dont Find ->" + name + "<-");
        table = DataTable::Analysis(asset->text);
        // Analysis does not know the name, so it is set here; rows see it through their table
        // pointer.
        table->m_tableName = name;
    } catch (const std::exception& e) {
        throw std::runtime_error("GetData Exception ->" + name + "<- : " + e.what());
    }
    return *cache.emplace(name, std::move(table)).first->second;
}

// Destroys the tables, so references from GetData and the table pointers inside rows become
// invalid.
void DataManager::CleanCache() { State().s_dataCache.clear(); }

// Empty text is treated as a missing config and throws. As with tables, nothing is cached on
// failure and the reference lasts until CleanCache.
const OrderedMap<SingleField>& ConfigManager::GetData(const std::string& name) {
    auto& cache = State().s_configCache;
    if (auto it = cache.find(name); it != cache.end()) return *it->second;
    const std::string text = ResourceManager::ReadTextFile(name);
    if (text.empty()) throw std::runtime_error("ConfigManager GetData not find " + name);
    auto map = std::make_unique<OrderedMap<SingleField>>(JsonTool::Json2Dictionary<SingleField>(text));
    return *cache.emplace(name, std::move(map)).first->second;
}

void ConfigManager::CleanCache() { State().s_configCache.clear(); }
