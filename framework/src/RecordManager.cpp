#include "framework/RecordManager.h"

#include <fstream>
#include <map>
#include <sstream>

#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/Runtime.h"
#include "framework/ResourceManager.h"

namespace {

// Parsed tables of the running game; a new runtime starts with an empty cache.
struct RecordState {
    explicit RecordState(engine::Runtime&) {}
    std::map<std::string, RecordTable> cache;
};

RecordState& State() { return engine::Runtime::Get().Service<RecordState>(); }
engine::SettingsStore& Store() { return engine::Runtime::Get().settings(); }

std::optional<std::string> ReadLegacy(const std::string& table) {
    const auto file = RecordManager::LegacyFile(table);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

const RecordTable& Load(const std::string& table) {
    auto& cache = State().cache;
    if (auto it = cache.find(table); it != cache.end()) return it->second;
    std::string text;
    if (auto v = Store().Find(table)) text = std::move(*v);
    else if (auto legacy = ReadLegacy(table)) text = std::move(*legacy);
    RecordTable parsed = text.empty() ? RecordTable{} : RecordManager::Parse(table, text);
    return cache.emplace(table, std::move(parsed)).first->second;
}

void Write(const std::string& table, const RecordTable& t) {
    State().cache.erase(table);
    const std::string text = RecordManager::Serialize(t);
    try {
        Store().SetString(table, text);
    } catch (const std::exception& e) {
        throw RecordException("SaveRecord ->" + table + "<- did not reach the store: " + e.what());
    }
}

}  // namespace

std::filesystem::path RecordManager::LegacyFile(const std::string& table) {
    return engine::Paths::PersistentDataPath() / c_directoryName / (table + "." + c_expandName);
}

std::string RecordManager::Serialize(const RecordTable& table) { return JsonTool::Dictionary2Json(table); }

RecordTable RecordManager::Parse(const std::string& table, const std::string& text) {
    RecordTable out;
    auto v = FrameWork::Json::Deserialize(text);
    if (!v || !v->is_object()) {
        KeepBroken(table, text, "is not a JSON object");
        return out;
    }
    std::vector<std::string> broken;
    for (const auto& [key, member] : v->items()) {
        try {
            out.Set(key, JsonObject<SingleField>::FromJson(JsonTool::ParseObjectText(JsonTool::MemberText(member))));
        } catch (const std::exception&) {
            broken.push_back(key);
        }
    }
    if (!broken.empty()) KeepBroken(table, text, "has broken values ->" + StringUtils::Join(broken, ", ") + "<-");
    return out;
}

void RecordManager::KeepBroken(const std::string& table, const std::string& text, const std::string& why) {
    auto& store = Store();
    std::string name = table + ".broken";
    for (int n = 2; ; ++n) {
        auto existing = store.Find(name);
        if (!existing) break;
        if (*existing == text) {
            engine::Log::Error("Record table ->" + table + "<- " + why + "; its text is kept under ->" + name + "<-");
            return;
        }
        name = table + ".broken." + std::to_string(n);
    }
    try {
        store.SetString(name, text);
        engine::Log::Error("Record table ->" + table + "<- " + why + "; its text is kept under ->" + name + "<-");
    } catch (const std::exception& e) {
        engine::Log::Error("Record table ->" + table + "<- " + why + "; keeping its text failed: " + e.what());
    }
}

const RecordTable& RecordManager::GetData(const std::string& table) { return Load(table); }

const SingleField* RecordManager::Find(const std::string& table, const std::string& key) {
    return Load(table).Find(key);
}

std::string RecordManager::Where(const std::string& table, const std::string& key) {
    return "Record ->" + table + "<- key ->" + key + "<-: ";
}

namespace {
template <class F>
auto Read(const std::string& table, const std::string& key, F&& get) {
    try {
        return get();
    } catch (const SingleFieldError& e) {
        throw RecordException("Record ->" + table + "<- key ->" + key + "<-: " + e.what());
    }
}
}  // namespace

std::int32_t RecordManager::GetIntRecord(const std::string& table, const std::string& key, std::int32_t def) {
    const SingleField* f = Find(table, key);
    return f ? Read(table, key, [&] { return f->GetInt(); }) : def;
}

std::int64_t RecordManager::GetLongRecord(const std::string& table, const std::string& key, std::int64_t def) {
    const SingleField* f = Find(table, key);
    return f ? Read(table, key, [&] { return f->GetInt64(); }) : def;
}

std::string RecordManager::GetStringRecord(const std::string& table, const std::string& key, const std::string& def) {
    const SingleField* f = Find(table, key);
    return f ? f->m_content : def;
}

bool RecordManager::GetBoolRecord(const std::string& table, const std::string& key, bool def) {
    const SingleField* f = Find(table, key);
    return f ? Read(table, key, [&] { return f->GetBool(); }) : def;
}

float RecordManager::GetFloatRecord(const std::string& table, const std::string& key, float def) {
    const SingleField* f = Find(table, key);
    return f ? Read(table, key, [&] { return f->GetFloat(); }) : def;
}

void RecordManager::SaveField(const std::string& table, const std::string& key, const SingleField& field) {
    RecordTable t = Load(table);
    t.Set(key, field);
    Write(table, t);
}

void RecordManager::SaveRecord(const std::string& table, const std::string& key, const std::string& value) {
    SaveField(table, key, SingleField::FromString(value));
}
void RecordManager::SaveRecord(const std::string& table, const std::string& key, const char* value) {
    SaveField(table, key, SingleField::FromString(value ? value : ""));
}
void RecordManager::SaveRecord(const std::string& table, const std::string& key, std::string_view value) {
    SaveField(table, key, SingleField::FromString(std::string(value)));
}
void RecordManager::SaveRecord(const std::string& table, const std::string& key, std::int32_t value) {
    SaveField(table, key, SingleField::FromInt(value));
}
void RecordManager::SaveRecord(const std::string& table, const std::string& key, bool value) {
    SaveField(table, key, SingleField::FromBool(value));
}
void RecordManager::SaveRecord(const std::string& table, const std::string& key, float value) {
    SaveField(table, key, SingleField::FromFloat(value));
}

void RecordManager::CleanRecord(const std::string& table) { Write(table, RecordTable{}); }

void RecordManager::CleanAllRecord() {
    const auto folder = engine::Paths::PersistentDataPath() / c_directoryName;
    std::error_code ec;
    if (std::filesystem::is_directory(folder, ec)) FileTool::DeleteDirectory(folder.string());
    State().cache.clear();
    Store().DeleteAll();
    Store().Save();
}

std::string RecordManager::GetRecordJsonData(const std::string& table) {
    auto& cache = State().cache;
    if (auto it = cache.find(table); it != cache.end()) return Serialize(it->second);
    if (auto v = Store().Find(table)) return *v;
    if (auto legacy = ReadLegacy(table)) return *legacy;
    return "";
}

void RecordManager::SaveRecordDataFile(const std::string& table, const std::string& text) {
    State().cache.erase(table);
    try {
        Store().SetString(table, text);
    } catch (const std::exception& e) {
        throw RecordException("SaveRecordDataFile ->" + table + "<- did not reach the store: " + e.what());
    }
}

void RecordManager::CleanCache() { State().cache.clear(); }
