#pragma once
// Texts in the player's language. Every text the game's own UI shows is a row
// of the table "LanguageEN" (one column per language); the framework reads it
// through a LanguageTextSource that the data layer registers at start-up
// (data::RegisterFrameworkTables), so the framework never depends on the
// generated tables. Without a registered source the table is empty.
//
// Cells cannot hold a comma, so a text writes "@" where a comma is shown and
// every lookup turns each "@" into ","; "^" marks a place the caller fills and
// is handed out unchanged.
//
// The language is the code stored in record "UserData"/"Language" ("EN" when
// absent). Its column is looked up once and cached; ChangeLanguage stores a new
// code, clears the cache and announces GameEventEnum::LanguageChange.
//
// A second, module-based lookup (GetContentByKey, GetContent) reads per-module
// data files "LangData_<language>_<module>" named by the config "LanguageConfig".
//
// All state belongs to the current runtime and goes with it.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Graphic.h"
#include "framework/Json.h"
#include "framework/Timer.h"

// The rows of the language table, by key name and column name ("Key", "EN",
// "CN", ...).
class LanguageTextSource {
public:
    virtual ~LanguageTextSource() = default;
    // The cell as stored ("@" not replaced); null when the table has no row of
    // that key name or no such column.
    virtual const std::string* Find(std::string_view key, std::string_view column) const = 0;
};

// An in-memory table: for tests and tools.
class MapLanguageTextSource : public LanguageTextSource {
public:
    // Sets one cell; the row's "Key" cell is its key.
    void Set(const std::string& key, const std::string& column, const std::string& text);
    const std::string* Find(std::string_view key, std::string_view column) const override;

private:
    std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>> rows_;
};

// A key name that is not a row of the language table.
class LanguageKeyException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The module lookup's announcement (its handlers refresh LanguageComponent
// labels); the language name is the argument.
enum class LanguageEventEnum : std::int32_t { LanguageChange = 0 };

template <>
struct EnumInfo<LanguageEventEnum> {
    static constexpr std::string_view name = "LanguageEventEnum";
    static constexpr std::pair<LanguageEventEnum, std::string_view> entries[] = {
        {LanguageEventEnum::LanguageChange, "LanguageChange"}};
};

class LanguageManager {
public:
    static constexpr const char* RecordTable = "UserData";
    static constexpr const char* RecordKey = "Language";
    static constexpr const char* DefaultLanguage = "EN";
    // The language table's columns in order; 0 is the key column, 1..10 the
    // language codes.
    static constexpr std::array<std::string_view, 11> LanguageColumns = {
        "Key", "EN", "CN", "CNC", "ES", "PT", "FR", "BE", "DE", "ITA", "JP"};

    // The table's rows; null makes it empty.
    static void SetTextSource(std::shared_ptr<const LanguageTextSource> source);
    static const LanguageTextSource& TextSource();

    // The stored code ("EN" when absent).
    static std::string GetStoredLanguage();
    // The column of the stored code in LanguageColumns, cached once found;
    // 0 (and nothing cached) when the code names no column, so lookups then
    // give the key column.
    static int GetLanguageType();
    // The index of the stored code among `columns` (exact, case-sensitive,
    // from 0 up), or 0 when none equals it. For tables with other language
    // column orders.
    static int FindLanguageColumn(const std::string_view* columns, std::size_t count);
    // LanguageColumns[GetLanguageType()]: the code in use ("Key" when the
    // stored code names no column).
    static std::string_view CurrentLanguage();
    // Forgets the cached column so the next lookup reads the stored code again.
    static void ResetLanguage();
    // Stores the code under "UserData"/"Language", forgets the cached column
    // and dispatches GameEventEnum::LanguageChange with the code (a
    // std::string) as its argument.
    static void ChangeLanguage(const std::string& code);

    // The key's text in the current language with every "@" turned into ",".
    // Throws LanguageKeyException for a key name that is not a row.
    static std::string GetTextByKey(std::string_view keyName);
    // The same by a key enum of the data layer (data::LanguageENKey); the
    // enum's namespace provides LanguageKeyName(key).
    template <class E>
        requires std::is_enum_v<E> && requires(E e) { LanguageKeyName(e); }
    static std::string GetTextByKey(E key) {
        return GetTextByKey(std::string_view(LanguageKeyName(key)));
    }
    // GetTextByKey with "/r/n" (the four characters) turned into a line break,
    // as labels show it.
    static std::string GetLabelTextByKey(std::string_view keyName);

    // ---- module lookup -----------------------------------------------------
    static constexpr const char* c_configFileName = "LanguageConfig";
    static constexpr const char* c_defaultLanguageKey = "DefaultLanguage";
    static constexpr const char* c_languageListKey = "languageFields";
    static constexpr const char* c_moduleListKey = "Module";
    static constexpr const char* c_DataFilePrefix = "LangData_";
    static constexpr const char* c_DefaultModuleKey = "default";
    static constexpr const char* c_mainKey = "key";
    static constexpr const char* c_valueKey = "value";

    // The device's language (a language name such as "English"); what the
    // module lookup selects when it starts. Default "English".
    static const std::string& SystemLanguage();
    static void SetSystemLanguage(const std::string& language);

    // "module/id" (more parts: module, then the rest joined by "_"). An empty
    // key gives "Error : key is null", one without "/" "Error : format is error！".
    static std::string GetContentByKey(const std::string& key, const std::vector<std::string>& args = {});
    // The id's "value" in the module's data with each "{i}" replaced by
    // args[i]; an unknown module or id logs an error and gives
    // "Dont find language : ->" + id + "<-".
    static std::string GetContent(const std::string& moduleName, const std::string& contentID,
                                  const std::vector<std::string>& args);
    static std::string GetContent(const std::string& contentID, const std::vector<std::string>& args = {});
    // Loads the language's modules (the default language when it is not in
    // the list) and dispatches LanguageEventEnum::LanguageChange with it.
    static void SetLanguage(const std::string& language);
    static const std::string& CurrentModuleLanguage();
    static bool IsModuleLookupInit();
};

enum class LanguageTableType : std::int32_t { DataLanguageEN = 0, None = 1 };

template <>
struct EnumInfo<LanguageTableType> {
    static constexpr std::string_view name = "LanguageTableType";
    static constexpr std::pair<LanguageTableType, std::string_view> entries[] = {
        {LanguageTableType::DataLanguageEN, "DataLanguageEN"}, {LanguageTableType::None, "None"}};
};

// On a text label: when the label starts, its text becomes the key's text (for
// DataLanguageEN; None keeps the template's text). It does not follow later
// language changes (a language change restarts the game). Template properties:
// "m_tableType" (name or number), "m_key", "m_args" (what fills the text's
// "^" marks, in order: a price, a count), "m_lines" (further texts of their
// own "m_key" and "m_args", each on a line of its own after the key's). A
// label whose text code changed before it starts keeps that text.
class LanguageText : public engine::Behaviour {
public:
    struct Line {
        std::string key;
        std::vector<std::string> args;
    };
    LanguageTableType m_tableType = LanguageTableType::DataLanguageEN;
    std::string m_key;
    std::vector<std::string> m_args;
    std::vector<Line> m_lines;

    void Load(const nlohmann::json& props) override;
    void Refresh();

protected:
    void Awake() override;
    void Start() override;

private:
    std::string templateText_;
};

// On a text label, module lookup: shows GetContentByKey(languageKey) and
// follows LanguageEventEnum::LanguageChange. Template properties:
// "languageKey", "m_text" (path of the label; its own Text when absent).
class LanguageComponent : public engine::Behaviour {
public:
    std::string languageKey;
    engine::Ref<engine::Text> m_text;

    void Load(const nlohmann::json& props) override;
    void RefreshText();

protected:
    void Start() override;
    void OnDestroy() override;

private:
    void OnLanguageChange(const ObjectArray& args);
    std::string textPath_;
    bool registered_ = false;
};
