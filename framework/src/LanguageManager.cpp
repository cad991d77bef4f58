/*
 * Serves translated text through two separate lookups that share one lazily created state. The
 * first finds a key's row in a replaceable text source and picks the column named by the stored
 * language code; LanguageText labels use it. The second loads one data table per module for a
 * chosen language and fills numbered placeholders; LanguageComponent labels use it and refresh on
 * its change event. The first throws on a missing key, while the second logs and returns an error
 * string. Each lookup has its own current language, and changing one does not change the other.
 */
#include "framework/LanguageManager.h"

#include <algorithm>
#include <exception>

#include "engine/Log.h"
#include "engine/Runtime.h"
#include "framework/DataTable.h"
#include "framework/GlobalEvent.h"
#include "framework/RecordManager.h"
#include "framework/StringUtils.h"

namespace {

// Stands in while no source is set, so lookups need no null check and simply find nothing.
class EmptyLanguageTextSource : public LanguageTextSource {
public:
    const std::string* Find(std::string_view, std::string_view) const override { return nullptr; }
};

struct LanguageState {
    std::shared_ptr<const LanguageTextSource> source;
    int language = 0;  // cached column of the stored code; 0: not yet found

    // Module lookup.
    std::vector<std::string> s_LanguageList;
    std::vector<std::string> s_modelList;
    std::string s_defaultlanguage;
    std::string s_currentLanguage;
    std::string systemLanguage = "English";
    // Keyed by the bare module name. The tables belong to DataManager; only their addresses are
    // kept here.
    std::map<std::string, const DataTable*> s_languageDataDict;
    bool isInit = false;
};

std::unique_ptr<LanguageState> g_state;

// Creates the state on first use and has the engine's teardown drop it. A call after that starts
// again from defaults, so references to the state must not be kept across a teardown.
LanguageState& State() {
    if (!g_state) {
        g_state = std::make_unique<LanguageState>();
        engine::RegisterTeardown([] { g_state.reset(); });
    }
    return *g_state;
}

// Rebuilds the dictionary from nothing, so no table of the previous language stays reachable. A
// table's name is the prefix, the language, an underscore and the module.
void LoadLanguage(LanguageState& s, const std::string& language) {
    s.s_languageDataDict.clear();
    for (const auto& module : s.s_modelList) {
        const std::string name = std::string(LanguageManager::c_DataFilePrefix) + language + "_" + module;
        s.s_languageDataDict[module] = &DataManager::GetData(name);
    }
    s.s_currentLanguage = language;
}

// Runs on the first module lookup and takes the language from systemLanguage, which must therefore
// be set before then. Config keys that are absent give an empty default or an empty list.
void EnsureModuleInit() {
    auto& s = State();
    if (s.isInit) return;
    engine::Log::Info("当前语言: " + s.systemLanguage);
    const auto& config = ConfigManager::GetData(LanguageManager::c_configFileName);
    auto text = [&](const char* key) -> const SingleField* { return config.Find(key); };
    s.s_defaultlanguage = text(LanguageManager::c_defaultLanguageKey)
                              ? text(LanguageManager::c_defaultLanguageKey)->GetString()
                              : std::string();
    s.s_LanguageList = text(LanguageManager::c_languageListKey)
                           ? text(LanguageManager::c_languageListKey)->GetStringArray()
                           : std::vector<std::string>{};
    s.s_modelList = text(LanguageManager::c_moduleListKey) ? text(LanguageManager::c_moduleListKey)->GetStringArray()
                                                           : std::vector<std::string>{};
    // Must be set before SetLanguage, whose event makes LanguageComponent labels look up their
    // text and come back into this function. With the flag still false they would start the setup
    // again without end.
    s.isInit = true;
    LanguageManager::SetLanguage(s.systemLanguage);
}

}  // namespace

// ---- in-memory table ------------------------------------------------------------

void MapLanguageTextSource::Set(const std::string& key, const std::string& column, const std::string& text) {
    // Setting the same key and column again replaces the text. The key is also stored as a cell of
    // its own row, so it can be read like any other column.
    auto& row = rows_[key];
    row["Key"] = key;
    row[column] = text;
}

// Gives null when either the row or the column is absent. The result points into the table and is
// not a copy.
const std::string* MapLanguageTextSource::Find(std::string_view key, std::string_view column) const {
    auto row = rows_.find(key);
    if (row == rows_.end()) return nullptr;
    auto cell = row->second.find(column);
    return cell == row->second.end() ? nullptr : &cell->second;
}

// ---- the language table ---------------------------------------------------------

void LanguageManager::SetTextSource(std::shared_ptr<const LanguageTextSource> source) {
    State().source = std::move(source);
}

const LanguageTextSource& LanguageManager::TextSource() {
    static const EmptyLanguageTextSource empty;  // stateless
    const auto& s = State().source;
    return s ? *s : empty;
}

std::string LanguageManager::GetStoredLanguage() {
    return RecordManager::GetStringRecord(RecordTable, RecordKey, DefaultLanguage);
}

// Returns the index of the column named by the stored code, or 0 when none matches. Column 0 must
// therefore never be a language, since callers read 0 as not found.
int LanguageManager::FindLanguageColumn(const std::string_view* columns, std::size_t count) {
    const std::string code = GetStoredLanguage();
    for (std::size_t i = 0; i < count; ++i)
        if (columns[i] == code) return static_cast<int>(i);
    return 0;
}

int LanguageManager::GetLanguageType() {
    auto& s = State();
    if (s.language != 0) return s.language;
    // Only a found column is cached: an unknown stored code is read again on
    // every lookup, so storing a valid one later takes effect at once.
    s.language = FindLanguageColumn(LanguageColumns.data(), LanguageColumns.size());
    return s.language;
}

// With an unknown stored code the index is 0, so this names the first column.
std::string_view LanguageManager::CurrentLanguage() { return LanguageColumns[static_cast<std::size_t>(GetLanguageType())]; }

void LanguageManager::ResetLanguage() { State().language = 0; }

// The order matters: the code is saved and the cached column dropped before the event goes out, so
// a handler that looks up text already gets the new language. This is the GameEventEnum event;
// LanguageComponent listens for the LanguageEventEnum one sent by SetLanguage.
void LanguageManager::ChangeLanguage(const std::string& code) {
    RecordManager::SaveRecord(RecordTable, RecordKey, code);
    ResetLanguage();
    GlobalEvent::DispatchEvent(GameEventEnum::LanguageChange, {std::any(code)});
}

// Throws LanguageKeyException when the row or the column is missing, which includes every key
// while no source is set. Cells write a comma as "@", so "1@000" comes out as "1,000".
std::string LanguageManager::GetTextByKey(std::string_view keyName) {
    const std::string_view column = CurrentLanguage();
    const std::string* cell = TextSource().Find(keyName, column);
    if (!cell)
        throw LanguageKeyException("LanguageEN: ->" + std::string(keyName) + "<- is not a value of ->LanguageENKey<-");
    return StringUtils::Replace(*cell, "@", ",");
}

// Cells spell a line break as the four plain characters /r/n, which become a real carriage return
// and line feed here.
std::string LanguageManager::GetLabelTextByKey(std::string_view keyName) {
    return StringUtils::Replace(GetTextByKey(keyName), "/r/n", "\r\n");
}

// ---- module lookup --------------------------------------------------------------

const std::string& LanguageManager::SystemLanguage() { return State().systemLanguage; }
void LanguageManager::SetSystemLanguage(const std::string& language) { State().systemLanguage = language; }
const std::string& LanguageManager::CurrentModuleLanguage() { return State().s_currentLanguage; }
bool LanguageManager::IsModuleLookupInit() { return State().isInit; }

// A language that is not in the configured list falls back to the default. Both come from
// EnsureModuleInit and are empty until it has run. The tables are loaded before the event, so
// handlers read the new ones.
void LanguageManager::SetLanguage(const std::string& language) {
    auto& s = State();
    const bool known = std::find(s.s_LanguageList.begin(), s.s_LanguageList.end(), language) != s.s_LanguageList.end();
    const std::string chosen = known ? language : s.s_defaultlanguage;
    LoadLanguage(s, chosen);
    GlobalEvent::DispatchEvent(LanguageEventEnum::LanguageChange, {std::any(chosen)});
}

std::string LanguageManager::GetContentByKey(const std::string& key, const std::vector<std::string>& args) {
    if (key.empty()) return "Error : key is null";
    if (key.find('/') == std::string::npos) {
        engine::Log::Error("多语言key格式错误 ：" + key);
        return "Error : format is error！";
    }
    // The first part names the module and the others are joined with underscores:
    // "menu/shop/title" looks up shop_title in the module menu.
    const auto parts = StringUtils::Split(key, "/");
    std::vector<std::string> rest(parts.begin() + 1, parts.end());
    return GetContent(parts[0], StringUtils::Join(rest, "_"), args);
}

std::string LanguageManager::GetContent(const std::string& contentID, const std::vector<std::string>& args) {
    return GetContent(c_DefaultModuleKey, contentID, args);
}

std::string LanguageManager::GetContent(const std::string& moduleName, const std::string& contentID,
                                        const std::vector<std::string>& args) {
    EnsureModuleInit();
    auto& s = State();
    const SingleData* row = nullptr;
    if (auto it = s.s_languageDataDict.find(moduleName); it != s.s_languageDataDict.end() && it->second)
        row = it->second->Find(contentID);
    if (!row) {
        engine::Log::Error("Dont find language moduleName:->" + moduleName + "<- contentID: ->" + contentID + "<-");
        return "Dont find language : ->" + contentID + "<-";
    }
    std::string text = row->GetString(c_valueKey);
    // Argument i replaces {i}, so "{0} of {1}" with 3 and 5 gives "3 of 5". The passes run one
    // after another, so an argument that itself contains "{1}" is filled by the next pass.
    // Placeholders without an argument stay as they are.
    for (std::size_t i = 0; i < args.size(); ++i)
        text = StringUtils::Replace(text, "{" + std::to_string(i) + "}", args[i]);
    return text;
}

// ---- labels ---------------------------------------------------------------------

void LanguageText::Load(const nlohmann::json& props) {
    Behaviour::Load(props);
    if (auto it = props.find("m_tableType"); it != props.end()) {
        // The type may be given by name or by number; an unknown name leaves the current value in
        // place.
        if (it->is_string()) {
            if (auto v = ParseEnum<LanguageTableType>(it->get<std::string>())) m_tableType = *v;
        } else if (it->is_number_integer()) {
            m_tableType = static_cast<LanguageTableType>(it->get<int>());
        }
    }
    if (auto it = props.find("m_key"); it != props.end() && it->is_string()) m_key = it->get<std::string>();
    // Items that are not strings are skipped, so the arguments after them move up one place.
    auto readArgs = [](const nlohmann::json& from, std::vector<std::string>& to) {
        if (auto a = from.find("m_args"); a != from.end() && a->is_array())
            for (const auto& v : *a)
                if (v.is_string()) to.push_back(v.get<std::string>());
    };
    readArgs(props, m_args);
    if (auto it = props.find("m_lines"); it != props.end() && it->is_array())
        for (const auto& l : *it) {
            if (!l.is_object() || !l.contains("m_key") || !l["m_key"].is_string()) continue;
            Line line{l["m_key"].get<std::string>(), {}};
            readArgs(l, line.args);
            m_lines.push_back(std::move(line));
        }
}

// Remembers the label's initial text, which Start compares with to tell whether a window has
// written to it in between.
void LanguageText::Awake() {
    if (auto* label = gameObject()->GetComponent<engine::Text>()) templateText_ = label->text();
}

// A label that its window has filled in already (a count, a name) keeps
// what the window put there.
void LanguageText::Start() {
    auto* label = gameObject()->GetComponent<engine::Text>();
    if (label && label->text() != templateText_) return;
    Refresh();
}

namespace {

// The key's label text with each "^" filled by the next argument.
std::string FilledLabel(const std::string& key, const std::vector<std::string>& args) {
    std::string text = LanguageManager::GetLabelTextByKey(key);
    std::string out;
    std::size_t next = 0;
    for (char c : text) {
        // Arguments are used in order, and a "^" left over when they run out stays: "^/^" with
        // only 3 gives "3/^". A "^" inside an argument goes straight to the output and is not
        // filled again.
        if (c == '^' && next < args.size()) out += args[next++];
        else out += c;
    }
    return out;
}

}  // namespace

// Only labels of the DataLanguageEN table are handled. The extra lines follow the main text, with
// a line feed only once there is text before them, so an empty m_key leaves no blank first line.
void LanguageText::Refresh() {
    if (m_tableType != LanguageTableType::DataLanguageEN) return;
    auto* label = gameObject()->GetComponent<engine::Text>();
    if (!label) return;
    std::string text = m_key.empty() ? "" : FilledLabel(m_key, m_args);
    for (const auto& line : m_lines) text += (text.empty() ? "" : "\n") + FilledLabel(line.key, line.args);
    label->SetText(std::move(text));
}

void LanguageComponent::Load(const nlohmann::json& props) {
    Behaviour::Load(props);
    if (auto it = props.find("languageKey"); it != props.end() && it->is_string())
        languageKey = it->get<std::string>();
    if (auto it = props.find("m_text"); it != props.end() && it->is_string()) textPath_ = it->get<std::string>();
}

void LanguageComponent::Start() {
    // A text set beforehand wins, then the one at the configured path, then the one on this
    // object.
    if (!m_text && !textPath_.empty())
        if (auto* t = transform()->Find(textPath_)) m_text = engine::Ref<engine::Text>(t->gameObject()->GetComponent<engine::Text>());
    if (!m_text) m_text = engine::Ref<engine::Text>(gameObject()->GetComponent<engine::Text>());
    GlobalEvent::AddEvent(LanguageEventEnum::LanguageChange, EventHandle::Of(this, &LanguageComponent::OnLanguageChange));
    registered_ = true;
    RefreshText();
}

// Removes the handler with the same object and method that Start registered. The flag covers a
// component destroyed before its Start ran, which has nothing to remove.
void LanguageComponent::OnDestroy() {
    if (registered_)
        GlobalEvent::RemoveEvent(LanguageEventEnum::LanguageChange,
                                 EventHandle::Of(this, &LanguageComponent::OnLanguageChange));
    registered_ = false;
}

void LanguageComponent::OnLanguageChange(const ObjectArray&) { RefreshText(); }

void LanguageComponent::RefreshText() {
    // Without a key the label keeps the text it has.
    if (languageKey.empty()) return;
    if (engine::Text* t = m_text.Get()) t->SetText(LanguageManager::GetContentByKey(languageKey));
}
