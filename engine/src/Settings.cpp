#include "engine/Settings.h"

#include <sqlite3.h>

#include <charconv>
#include <cstdio>
#include <system_error>

#include "engine/Runtime.h"

namespace engine {
namespace {

struct Statement {
    sqlite3_stmt* s = nullptr;
    Statement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) s = nullptr;
    }
    ~Statement() { sqlite3_finalize(s); }
    void Bind(int i, const std::string& v) { sqlite3_bind_text(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT); }
};

std::string Column(sqlite3_stmt* s, int i) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(s, i))) : std::string();
}

}  // namespace

SettingsStore::SettingsStore(const std::filesystem::path& file) : path_(file) {
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    if (sqlite3_open_v2(file.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw SettingsError("cannot open the settings store ->" + file.string() + "<-: " + why);
    }
    sqlite3_busy_timeout(db_, 2000);
    try {
        // WAL with synchronous NORMAL: a committed write survives the process
        // being killed at any point; only a power cut can lose the last commits.
        Exec("PRAGMA journal_mode=WAL");
        Exec("PRAGMA synchronous=NORMAL");
        Exec("CREATE TABLE IF NOT EXISTS entries(name TEXT PRIMARY KEY, value TEXT NOT NULL)");
        Statement q(db_, "SELECT name, value FROM entries");
        if (!q.s) throw SettingsError(sqlite3_errmsg(db_));
        int rc;
        while ((rc = sqlite3_step(q.s)) == SQLITE_ROW) cache_[Column(q.s, 0)] = Column(q.s, 1);
        if (rc != SQLITE_DONE) throw SettingsError(sqlite3_errmsg(db_));
    } catch (const SettingsError& e) {
        sqlite3_close(db_);
        db_ = nullptr;
        throw SettingsError("cannot open the settings store ->" + file.string() + "<-: " + e.what());
    }
}

SettingsStore::~SettingsStore() {
    if (db_) sqlite3_close(db_);
}

void SettingsStore::Exec(const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::string why = err ? err : sqlite3_errmsg(db_);
        sqlite3_free(err);
        throw SettingsError(why);
    }
}

std::string SettingsStore::GetString(const std::string& name, const std::string& def) const {
    auto it = cache_.find(name);
    return it == cache_.end() ? def : it->second;
}

std::optional<std::string> SettingsStore::Find(const std::string& name) const {
    auto it = cache_.find(name);
    if (it == cache_.end()) return std::nullopt;
    return it->second;
}

void SettingsStore::SetString(const std::string& name, const std::string& value) {
    // One statement is one transaction in SQLite's autocommit mode.
    Statement q(db_, "INSERT INTO entries(name, value) VALUES(?1, ?2) "
                     "ON CONFLICT(name) DO UPDATE SET value = excluded.value");
    if (!q.s) throw SettingsError("settings store ->" + path_.string() + "<-: " + sqlite3_errmsg(db_));
    q.Bind(1, name);
    q.Bind(2, value);
    if (sqlite3_step(q.s) != SQLITE_DONE)
        throw SettingsError("cannot write ->" + name + "<- to the settings store ->" + path_.string() + "<-: " +
                            sqlite3_errmsg(db_));
    cache_[name] = value;
}

bool SettingsStore::HasKey(const std::string& name) const { return cache_.count(name) != 0; }

void SettingsStore::DeleteKey(const std::string& name) {
    Statement q(db_, "DELETE FROM entries WHERE name = ?1");
    if (!q.s) throw SettingsError(sqlite3_errmsg(db_));
    q.Bind(1, name);
    if (sqlite3_step(q.s) != SQLITE_DONE)
        throw SettingsError("cannot delete ->" + name + "<- from the settings store: " + sqlite3_errmsg(db_));
    cache_.erase(name);
}

void SettingsStore::DeleteAll() {
    Exec("DELETE FROM entries");
    cache_.clear();
}

int SettingsStore::GetInt(const std::string& name, int def) const {
    auto v = Find(name);
    if (!v) return def;
    int out = def;
    auto [p, ec] = std::from_chars(v->data(), v->data() + v->size(), out);
    return ec == std::errc() && p == v->data() + v->size() ? out : def;
}

void SettingsStore::SetInt(const std::string& name, int value) { SetString(name, std::to_string(value)); }

float SettingsStore::GetFloat(const std::string& name, float def) const {
    auto v = Find(name);
    if (!v) return def;
    float out = def;
    auto [p, ec] = std::from_chars(v->data(), v->data() + v->size(), out);
    return ec == std::errc() && p == v->data() + v->size() ? out : def;
}

void SettingsStore::SetFloat(const std::string& name, float value) {
    char buf[32];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, value);
    SetString(name, std::string(buf, p));
}

std::map<std::string, std::string> SettingsStore::All() const { return {cache_.begin(), cache_.end()}; }

SettingsStore& Settings::Store() { return Runtime::Get().settings(); }

}  // namespace engine
