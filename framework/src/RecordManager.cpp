#include "framework/RecordManager.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>
#include <unordered_map>
#include <vector>

#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/Runtime.h"
#include "framework/ResourceManager.h"

namespace {

// A parsed table of the running game. From its first save on it also keeps the
// stored text of each member ("key":"{...}", by table position), so a save
// writes the changed member anew and hands the store only that member's bytes:
// the cost of a save does not grow with the number of keys in the table.
struct CachedTable {
    RecordTable table;
    std::vector<std::string> members;  // empty until the first save
    std::size_t memberBytes = 0;
    // The store's revision of the table's entry when that entry last held
    // exactly the members joined; 0 when it is not known to.
    std::uint64_t revision = 0;

    std::size_t TextSize() const { return 2 + memberBytes + (members.empty() ? 0 : members.size() - 1); }
    // Where member i starts in the stored text: the opening brace, then each
    // member before it with its comma. Summed through `spans`, so a save into a
    // table of thousands of keys does not walk every member before its own.
    std::size_t Offset(std::size_t i) const {
        std::size_t at = 1;
        for (std::size_t k = i; k > 0; k &= k - 1) at += spans[k];
        return at;
    }
    // After `members` was filled anew.
    void IndexMembers() {
        spans.assign(members.size() + 1, 0);
        for (std::size_t k = 1; k < spans.size(); ++k) {
            spans[k] += members[k - 1].size() + 1;
            if (const std::size_t up = k + (k & (~k + 1)); up < spans.size()) spans[up] += spans[k];
        }
    }
    // Member i's text changed from `before` bytes to its present size.
    void MemberResized(std::size_t i, std::size_t before) {
        const std::size_t after = members[i].size();
        for (std::size_t k = i + 1; k < spans.size(); k += k & (~k + 1)) spans[k] = spans[k] - before + after;
    }
    // A member was pushed at the end.
    void MemberAdded() {
        const std::size_t k = members.size();
        // Slot k sums the members from k - lowbit(k) + 1 to k: the new one and
        // those before it that the slot covers.
        const std::size_t low = k & (~k + 1);
        spans.push_back(members[k - 1].size() + 1 + (Offset(k - 1) - Offset(k - low)));
    }

private:
    // Fenwick sums of the members' lengths plus their commas, from index 1.
    std::vector<std::size_t> spans{0};
};

// Tables of the running game; a new runtime starts with an empty cache.
struct RecordState {
    explicit RecordState(engine::Runtime&) {}
    std::unordered_map<std::string, CachedTable> cache;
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

// ---- a field's own text ------------------------------------------------------
// The platform's object writer gives {"m_type":N,"m_content":"...","m_enumType":"..."}
// with standard JSON escapes. Written here directly for well-formed UTF-8 (the
// case of every value the game saves); anything else goes through the general
// writer, which replaces broken sequences as the platform does.

bool WellFormedUtf8(std::string_view s) {
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        int more;
        unsigned char lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) more = 1;
        else if (c == 0xE0) more = 2, lo = 0xA0;
        else if (c >= 0xE1 && c <= 0xEC) more = 2;
        else if (c == 0xED) more = 2, hi = 0x9F;
        else if (c >= 0xEE && c <= 0xEF) more = 2;
        else if (c == 0xF0) more = 3, lo = 0x90;
        else if (c >= 0xF1 && c <= 0xF3) more = 3;
        else if (c == 0xF4) more = 3, hi = 0x8F;
        else return false;
        if (n - i <= static_cast<std::size_t>(more)) return false;
        for (int k = 1; k <= more; ++k) {
            const auto t = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if (t < lo || t > hi) return false;
            lo = 0x80;
            hi = 0xBF;
        }
        i += static_cast<std::size_t>(more) + 1;
    }
    return true;
}

void AppendStandardString(std::string& out, std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (std::size_t i = 0; i < s.size(); ++i) {
        // A run that needs no escape goes at once.
        std::size_t run = i;
        while (run < s.size() && static_cast<unsigned char>(s[run]) >= 0x20 && s[run] != '"' && s[run] != '\\') ++run;
        if (run > i) {
            out.append(s.data() + i, run - i);
            i = run - 1;
            continue;
        }
        const char ch = s[i];
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out += kHex[c >> 4];
                    out += kHex[c & 15];
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
}

// The field's object text; `exact` is false when the general writer had to
// mend the content, so the stored value differs from the one given.
std::string FieldText(const SingleField& f, bool& exact) {
    exact = WellFormedUtf8(f.m_content) && WellFormedUtf8(f.m_enumType);
    if (!exact) return JsonTool::Object2Json(f);
    std::string out;
    out.reserve(f.m_content.size() + f.m_enumType.size() + 48);
    out += "{\"m_type\":";
    out += std::to_string(static_cast<std::int32_t>(f.m_type));
    out += ",\"m_content\":";
    AppendStandardString(out, f.m_content);
    out += ",\"m_enumType\":";
    AppendStandardString(out, f.m_enumType);
    out += '}';
    return out;
}

// A member of the stored table: the key and the field's text, each as a string
// of the framework writer.
std::string MemberText(const std::string& key, const SingleField& f, bool& exact) {
    std::string out;
    FrameWork::Json::WriteString(out, key);
    out += ':';
    FrameWork::Json::WriteString(out, FieldText(f, exact));
    return out;
}

// A string as the framework reader takes it; `exact` takes only the writer's
// own form of a field's text (no control bytes, no \u escapes). Defined below.
bool ReadString(std::string_view s, std::size_t& pos, std::string& out, bool exact);

// Reads a field's text in exactly the writer's form (the three members in
// order, no white space, simple escapes, UTF-8); nullopt for anything else,
// which the general reader then takes or refuses.
std::optional<SingleField> ReadFieldPlain(std::string_view s) {
    auto take = [&](std::size_t& pos, std::string_view lit) {
        if (s.substr(pos, lit.size()) != lit) return false;
        pos += lit.size();
        return true;
    };
    std::size_t pos = 0;
    if (!take(pos, "{\"m_type\":")) return std::nullopt;
    int type = 0;
    if (pos < s.size() && s[pos] == '0') {
        ++pos;
    } else {
        int digits = 0;
        while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9' && digits < 3) type = type * 10 + (s[pos++] - '0'), ++digits;
        if (digits == 0) return std::nullopt;
    }
    if (type > static_cast<int>(FieldType::Vector3Array)) return std::nullopt;
    SingleField f;
    f.m_type = static_cast<FieldType>(type);
    if (!take(pos, ",\"m_content\":") || !ReadString(s, pos, f.m_content, true)) return std::nullopt;
    if (!take(pos, ",\"m_enumType\":") || !ReadString(s, pos, f.m_enumType, true)) return std::nullopt;
    if (!take(pos, "}") || pos != s.size()) return std::nullopt;
    // The platform's reader refuses text that is not UTF-8.
    if (!WellFormedUtf8(f.m_content) || !WellFormedUtf8(f.m_enumType)) return std::nullopt;
    return f;
}

SingleField ReadField(std::string_view text) {
    if (auto f = ReadFieldPlain(text)) return std::move(*f);
    return JsonObject<SingleField>::FromJson(JsonTool::ParseObjectText(text));
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Four hex digits at pos (advanced past them); -1 when they are not.
int HexUnit(std::string_view s, std::size_t& pos) {
    if (pos + 4 > s.size()) return -1;
    int v = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const int h = HexDigit(s[pos + i]);
        if (h < 0) return -1;
        v = v * 16 + h;
    }
    pos += 4;
    return v;
}

// A string as the framework reader takes it: its escapes, \u with surrogate
// pairs, a lone surrogate read as U+FFFD, any other byte as it is. False where
// that reader fails (it then decides), and with `exact` for anything the
// writer never writes.
bool ReadString(std::string_view s, std::size_t& pos, std::string& out, bool exact) {
    if (pos >= s.size() || s[pos] != '"') return false;
    ++pos;
    out.clear();
    while (true) {
        std::size_t run = pos;
        while (run < s.size() && s[run] != '"' && s[run] != '\\') {
            if (exact && static_cast<unsigned char>(s[run]) < 0x20) return false;
            ++run;
        }
        if (run == s.size()) return false;
        out.append(s.data() + pos, run - pos);
        pos = run + 1;
        if (s[run] == '"') return true;
        if (pos >= s.size()) return false;
        switch (s[pos++]) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                if (exact) return false;
                const int unit = HexUnit(s, pos);
                if (unit < 0) return false;
                char32_t cp = static_cast<char32_t>(unit);
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    // A high surrogate pairs with a following \uDC00..\uDFFF.
                    std::size_t after = pos + 2;
                    const int low = pos + 6 <= s.size() && s[pos] == '\\' && s[pos + 1] == 'u' ? HexUnit(s, after) : -1;
                    if (low >= 0xDC00 && low <= 0xDFFF) {
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<char32_t>(low) - 0xDC00);
                        pos = after;
                    } else {
                        cp = 0xFFFD;
                    }
                } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                    cp = 0xFFFD;
                }
                StringUtils::AppendUtf8(out, cp);
                break;
            }
            default: return false;
        }
    }
}

// The stored text exactly as the writer gives it (no white space, every value a
// string, no key twice); false, with `out` to be thrown away, for any other
// text, which the general reader then reads.
bool ParsePlain(std::string_view s, RecordTable& out, std::vector<std::string>& broken) {
    std::size_t pos = 0;
    if (s.empty() || s[pos++] != '{') return false;
    if (pos < s.size() && s[pos] == '}') return pos + 1 == s.size();
    std::string key, value;
    while (true) {
        if (!ReadString(s, pos, key, false)) return false;
        if (pos >= s.size() || s[pos++] != ':') return false;
        if (!ReadString(s, pos, value, false)) return false;
        if (out.Contains(key) || std::find(broken.begin(), broken.end(), key) != broken.end()) return false;
        try {
            out.Set(key, ReadField(value));
        } catch (const std::exception&) {
            broken.push_back(key);
        }
        if (pos >= s.size()) return false;
        const char c = s[pos++];
        if (c == '}') return pos == s.size();
        if (c != ',') return false;
    }
}

// ---- tables ------------------------------------------------------------------

CachedTable& Load(const std::string& table) {
    auto& cache = State().cache;
    if (auto it = cache.find(table); it != cache.end()) return it->second;
    std::string text;
    if (auto v = Store().Find(table)) text = std::move(*v);
    else if (auto legacy = ReadLegacy(table)) text = std::move(*legacy);
    CachedTable parsed;
    if (!text.empty()) parsed.table = RecordManager::Parse(table, text);
    return cache.emplace(table, std::move(parsed)).first->second;
}

void EnsureMembers(CachedTable& c) {
    if (c.members.size() == c.table.size()) return;
    c.revision = 0;
    c.members.clear();
    c.members.reserve(c.table.size());
    c.memberBytes = 0;
    for (auto& [key, field] : c.table) {
        bool exact = true;
        c.members.push_back(MemberText(key, field, exact));
        c.memberBytes += c.members.back().size();
    }
    c.IndexMembers();
}

// The stored text of the table with member `at` replaced by `piece` (npos:
// `piece` appended; null piece: the table as it stands).
std::string Compose(const CachedTable& c, std::size_t at, const std::string* piece) {
    std::string text;
    text.reserve(c.memberBytes + (piece ? piece->size() : 0) + c.members.size() + 3);
    text += '{';
    for (std::size_t i = 0; i < c.members.size(); ++i) {
        if (i) text += ',';
        text += i == at ? *piece : c.members[i];
    }
    if (piece && at == RecordTable::npos) {
        if (!c.members.empty()) text += ',';
        text += *piece;
    }
    text += '}';
    return text;
}

void Put(const char* what, const std::string& table, std::string text) {
    try {
        Store().SetString(table, std::move(text));
    } catch (const std::exception& e) {
        throw RecordException(std::string(what) + " ->" + table + "<- did not reach the store: " + e.what());
    }
}

}  // namespace

bool RecordManager::IsPlainSetting(const std::string& name) {
    // The analytics registration time is kept as a bare number; the shared
    // database's login and the keys the social tokens are signed with
    // (social/DBManager.h) as bare texts.
    static constexpr std::string_view plain[] = {"AliyunRegTime",   "databaseUser",   "databasePassword",
                                                 "databaseUid",     "socialTokenKey", "socialOwnTokenKey"};
    return std::find(std::begin(plain), std::end(plain), name) != std::end(plain);
}

std::filesystem::path RecordManager::LegacyFile(const std::string& table) {
    return engine::Paths::PersistentDataPath() / c_directoryName / (table + "." + c_expandName);
}

std::string RecordManager::Serialize(const RecordTable& table) {
    std::string text = "{";
    bool first = true;
    for (const auto& [key, field] : table) {
        if (!first) text += ',';
        first = false;
        bool exact = true;
        text += MemberText(key, field, exact);
    }
    text += '}';
    return text;
}

RecordTable RecordManager::Parse(const std::string& table, const std::string& text) {
    RecordTable out;
    std::vector<std::string> broken;
    if (ParsePlain(text, out, broken)) {
        if (!broken.empty()) KeepBroken(table, text, "has broken values ->" + StringUtils::Join(broken, ", ") + "<-");
        return out;
    }
    out.Clear();
    broken.clear();
    auto v = FrameWork::Json::Deserialize(text);
    if (!v || !v->is_object()) {
        KeepBroken(table, text, "is not a JSON object");
        return out;
    }
    out.Reserve(v->size());
    for (const auto& [key, member] : v->items()) {
        try {
            if (member.is_string()) out.Set(key, ReadField(member.get_ref<const std::string&>()));
            else out.Set(key, ReadField(JsonTool::MemberText(member)));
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

const RecordTable& RecordManager::GetData(const std::string& table) { return Load(table).table; }

const SingleField* RecordManager::Find(const std::string& table, const std::string& key) {
    return Load(table).table.Find(key);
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
    CachedTable& c = Load(table);
    EnsureMembers(c);
    bool exact = true;
    std::string piece = MemberText(key, field, exact);
    const std::size_t at = c.table.Position(key);
    // Written first: a save that fails leaves the cache as the store has it.
    engine::SettingsStore& store = Store();
    try {
        if (c.revision != 0 && store.Revision(table) == c.revision) {
            // The store holds exactly our members: only the changed one goes.
            if (at != RecordTable::npos) store.Splice(table, c.Offset(at), c.members[at].size(), piece);
            else store.Splice(table, c.TextSize() - 1, 0, c.members.empty() ? piece : "," + piece);
        } else {
            store.SetString(table, Compose(c, at, &piece));
        }
    } catch (const std::exception& e) {
        c.revision = 0;
        throw RecordException("SaveRecord ->" + table + "<- did not reach the store: " + e.what());
    }
    c.revision = store.Revision(table);
    // A content the writer had to mend reads back as it was stored.
    SingleField stored = field;
    if (!exact) {
        const RecordTable back = Parse(table, "{" + piece + "}");
        if (const SingleField* f = back.Find(key)) stored = *f;
    }
    c.memberBytes += piece.size();
    if (at == RecordTable::npos) {
        c.table.Set(key, std::move(stored));
        c.members.push_back(std::move(piece));
        c.MemberAdded();
    } else {
        const std::size_t before = c.members[at].size();
        c.memberBytes -= before;
        c.table[at].second = std::move(stored);
        c.members[at] = std::move(piece);
        c.MemberResized(at, before);
    }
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

void RecordManager::CleanRecord(const std::string& table) {
    Put("SaveRecord", table, "{}");
    CachedTable empty;
    empty.revision = Store().Revision(table);
    State().cache.insert_or_assign(table, std::move(empty));
}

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
    if (auto it = cache.find(table); it != cache.end()) {
        EnsureMembers(it->second);
        return Compose(it->second, RecordTable::npos, nullptr);
    }
    if (auto v = Store().Find(table)) return *v;
    if (auto legacy = ReadLegacy(table)) return *legacy;
    return "";
}

void RecordManager::SaveRecordDataFile(const std::string& table, const std::string& text) {
    State().cache.erase(table);
    Put("SaveRecordDataFile", table, text);
}

void RecordManager::CleanCache() { State().cache.clear(); }

void RecordManager::WriteGroup(const std::function<void()>& body) {
    engine::SettingsStore& store = Store();
    store.BeginGroup();
    try {
        body();
    } catch (...) {
        store.RollbackGroup();
        // Tables changed inside the group hold values the store no longer has.
        State().cache.clear();
        throw;
    }
    try {
        store.CommitGroup();  // closes this level whether or not it commits
    } catch (...) {
        State().cache.clear();
        throw;
    }
}
