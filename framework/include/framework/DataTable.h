#pragma once
// The framework's two general loaders of text resources by name, each with a
// per-runtime cache: DataManager reads tab-separated tables with a header line
// into DataTables, ConfigManager reads JSON config files into maps of
// SingleField values.
//
// A tab-separated table: line 0 holds the column keys (the first is the main
// key); lines whose first cell is "note", "default" or "type" fill those maps;
// every other non-empty line is a row. A TAB inside double quotes does not end
// a cell (the quotes stay in the cell). An empty cell leaves the column absent,
// so reads fall back to the column's default.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/OrderedMap.h"
#include "framework/SingleField.h"

class DataTable;

class SingleData : public OrderedMap<std::string> {
public:
    const DataTable* data = nullptr;
    std::string m_SingleDataKey;

    // The cell, else the column's default, through the null filter ("Null",
    // "null", "NULL", "nu11", "none", "nil" and "" read as ""). Neither: throws.
    std::string GetString(const std::string& key) const;
};

class DataTable : public OrderedMap<SingleData> {
public:
    DataTable() = default;
    // Rows point back at their table, so a table is never copied.
    DataTable(const DataTable&) = delete;
    DataTable& operator=(const DataTable&) = delete;

    static constexpr char c_split = '\t';
    static constexpr const char* c_newline = "\r\n";
    static constexpr const char* c_defaultValueTableTitle = "default";
    static constexpr const char* c_noteTableTitle = "note";
    static constexpr const char* c_fieldTypeTableTitle = "type";
    static constexpr char c_EnumSplit = '|';
    static constexpr char c_DataFieldAssetTypeSplit = '&';

    std::string m_tableName;
    std::map<std::string, std::string> m_defaultValue;
    std::map<std::string, std::string> m_noteValue;
    std::map<std::string, FieldType> m_tableTypes;
    std::map<std::string, std::string> m_tableEnumTypes;
    // The asset kind named after "&" in the type line, kept as written.
    std::map<std::string, std::string> m_fieldAssetTypes;
    std::vector<std::string> TableKeys;
    std::vector<std::string> TableIDs;

    // Parses a table; a failure throws with the stage, line and column.
    static std::unique_ptr<DataTable> Analysis(const std::string& text);
    // Cells of one line: cut at every TAB outside double quotes.
    static std::vector<std::string> ConvertStringArray(const std::string& line);
};

class DataManager {
public:
    static constexpr const char* c_directoryName = "Data";
    static constexpr const char* c_expandName = "txt";
    // The cached table of that resource name, else read and parsed (nothing
    // is cached for a table that failed). Every failure is raised as
    // "GetData Exception ->" + name + "<- : " + the failure's text.
    static const DataTable& GetData(const std::string& name);
    static void CleanCache();
};

class ConfigManager {
public:
    static constexpr const char* c_directoryName = "Config";
    static constexpr const char* c_expandName = "json";
    // The cached map of that resource name, else the resource read as a map of
    // key to SingleField (the same doubly encoded form as a record table).
    static const OrderedMap<SingleField>& GetData(const std::string& name);
    static void CleanCache();
};
