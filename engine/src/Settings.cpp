#include "engine/Settings.h"

#include <sqlite3.h>

#include <charconv>
#include <cstdio>
#include <system_error>

#include "engine/Log.h"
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

namespace {

// A file that SQLite cannot read as a database at all, as opposed to one it
// cannot reach (permissions, a missing folder, a full disk).
bool IsDamage(int code) { return code == SQLITE_NOTADB || code == SQLITE_CORRUPT; }

// The first free "<file>.damaged", "<file>.damaged-2", ... beside the file.
std::filesystem::path DamagedName(const std::filesystem::path& file) {
    std::error_code ec;
    for (int n = 1;; ++n) {
        auto p = file;
        p += n == 1 ? ".damaged" : ".damaged-" + std::to_string(n);
        if (!std::filesystem::exists(p, ec)) return p;
    }
}

}  // namespace

SettingsStore::SettingsStore(const std::filesystem::path& file) : path_(file) {
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    std::string why;
    int code = Open(why);
    if (code != SQLITE_OK && IsDamage(code)) {
        // A damaged store must not stop every start: the player's game goes on
        // with a fresh store, and the old file stays beside it for support.
        const auto kept = DamagedName(file);
        std::filesystem::rename(file, kept, ec);
        if (ec) throw SettingsError("cannot open the settings store ->" + file.string() + "<-: " + why +
                                    "; moving it aside failed: " + ec.message());
        Log::Error("the settings store ->" + file.string() + "<- is damaged (" + why + "); kept as ->" + kept.string() +
                   "<-, starting with a fresh store");
        code = Open(why);
    }
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
        throw SettingsError("the settings store ->" + file.string() + "<- is in use by another running game");
    if (code != SQLITE_OK) throw SettingsError("cannot open the settings store ->" + file.string() + "<-: " + why);
}

int SettingsStore::Open(std::string& why) {
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    cache_.clear();
    stale_.clear();
    if (sqlite3_open_v2(path_.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        why = db_ ? sqlite3_errmsg(db_) : "out of memory";
        const int code = db_ ? sqlite3_extended_errcode(db_) & 0xff : SQLITE_NOMEM;
        sqlite3_close(db_);
        db_ = nullptr;
        return code == SQLITE_OK ? SQLITE_ERROR : code;
    }
    sqlite3_busy_timeout(db_, 2000);
    try {
        // WAL with synchronous NORMAL: a committed write survives the process
        // being killed at any point; only a power cut can lose the last commits.
        // The game keeps the file to itself while it runs: a write then takes
        // no file locks (they were a third of a save's time), and a second game
        // on the same data folder is refused instead of writing over the
        // tables this one keeps in memory.
        Exec("PRAGMA locking_mode=EXCLUSIVE");
        Exec("PRAGMA journal_mode=WAL");
        Exec("PRAGMA synchronous=NORMAL");
        // Takes the lock now, so a second game is refused at its start rather
        // than at its first write.
        Exec("BEGIN IMMEDIATE");
        Exec("COMMIT");
        Exec("CREATE TABLE IF NOT EXISTS entries(name TEXT PRIMARY KEY, value TEXT NOT NULL)");
        Statement q(db_, "SELECT name, value FROM entries");
        if (!q.s) throw SettingsError(sqlite3_errmsg(db_));
        int rc;
        while ((rc = sqlite3_step(q.s)) == SQLITE_ROW) cache_[Column(q.s, 0)] = Column(q.s, 1);
        if (rc != SQLITE_DONE) throw SettingsError(sqlite3_errmsg(db_));
        LoadParts();
    } catch (const SettingsError& e) {
        why = e.what();
        int code = sqlite3_extended_errcode(db_) & 0xff;
        if (code == SQLITE_OK) code = SQLITE_ERROR;
        sqlite3_close(db_);
        db_ = nullptr;
        cache_.clear();
        return code;
    }
    return SQLITE_OK;
}

SettingsStore::~SettingsStore() {
    sqlite3_finalize(upsert_);
    ClosePartStatements();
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

void SettingsStore::Refresh(const std::string& name) const {
    auto s = stale_.find(name);
    if (s == stale_.end()) return;
    std::string text;
    if (auto p = parts_.find(name); p != parts_.end()) {
        std::size_t size = 0;
        for (const Part& part : p->second) size += part.size;
        text.reserve(size);
        for (const Part& part : p->second) text += part.data;
    }
    cache_[name] = std::move(text);
    stale_.erase(s);
}

void SettingsStore::RefreshAll() const {
    while (!stale_.empty()) Refresh(*stale_.begin());
}

std::string SettingsStore::GetString(const std::string& name, const std::string& def) const {
    Refresh(name);
    auto it = cache_.find(name);
    return it == cache_.end() ? def : it->second;
}

std::optional<std::string> SettingsStore::Find(const std::string& name) const {
    Refresh(name);
    auto it = cache_.find(name);
    if (it == cache_.end()) return std::nullopt;
    return it->second;
}

void SettingsStore::Write(const std::string& name, const std::string& value) {
    RefuseInFailedGroup(name);
    Bump(name);
    if (value.size() >= kPartsFrom || parts_.count(name)) return WriteWhole(name, &value);
    // One statement is one transaction in SQLite's autocommit mode.
    if (!upsert_ && sqlite3_prepare_v3(db_,
                                       "INSERT INTO entries(name, value) VALUES(?1, ?2) "
                                       "ON CONFLICT(name) DO UPDATE SET value = excluded.value",
                                       -1, SQLITE_PREPARE_PERSISTENT, &upsert_, nullptr) != SQLITE_OK) {
        sqlite3_finalize(upsert_);
        upsert_ = nullptr;
        throw SettingsError("settings store ->" + path_.string() + "<-: " + sqlite3_errmsg(db_));
    }
    // The texts are only read during the step, so SQLite need not copy them.
    sqlite3_bind_text(upsert_, 1, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
    sqlite3_bind_text(upsert_, 2, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
    const int rc = sqlite3_step(upsert_);
    sqlite3_reset(upsert_);
    sqlite3_clear_bindings(upsert_);
    if (rc != SQLITE_DONE)
        throw SettingsError("cannot write ->" + name + "<- to the settings store ->" + path_.string() + "<-: " +
                            sqlite3_errmsg(db_));
    Wrote();
}

void SettingsStore::SetString(const std::string& name, const std::string& value) {
    Write(name, value);
    cache_[name] = value;
    stale_.erase(name);
}

void SettingsStore::SetString(const std::string& name, std::string&& value) {
    Write(name, value);
    cache_[name] = std::move(value);
    stale_.erase(name);
}

bool SettingsStore::HasKey(const std::string& name) const { return cache_.count(name) != 0; }

void SettingsStore::DeleteKey(const std::string& name) {
    RefuseInFailedGroup(name);
    Bump(name);
    if (parts_.count(name)) {
        WriteWhole(name, nullptr);
        cache_.erase(name);
        stale_.erase(name);
        return;
    }
    Statement q(db_, "DELETE FROM entries WHERE name = ?1");
    if (!q.s) throw SettingsError(sqlite3_errmsg(db_));
    q.Bind(1, name);
    if (sqlite3_step(q.s) != SQLITE_DONE)
        throw SettingsError("cannot delete ->" + name + "<- from the settings store: " + sqlite3_errmsg(db_));
    cache_.erase(name);
    stale_.erase(name);
    Wrote();
}

void SettingsStore::DeleteAll() {
    if (InGroup()) {
        // The group's transaction holds both deletions already.
        Exec("DELETE FROM entries");
        Exec("DELETE FROM parts");
        cache_.clear();
        stale_.clear();
        parts_.clear();
        revisions_.clear();
        ++lastRevision_;
        Wrote();
        return;
    }
    Exec("BEGIN IMMEDIATE");
    try {
        Exec("DELETE FROM entries");
        Exec("DELETE FROM parts");
        Exec("COMMIT");
    } catch (const SettingsError&) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    cache_.clear();
    stale_.clear();
    parts_.clear();
    revisions_.clear();
    ++lastRevision_;
    Wrote();
}

void SettingsStore::RefuseInFailedGroup(const std::string& name) const {
    // Past a rollback the group's transaction is gone: a write now would reach
    // the file on its own, outside the group that was thrown away.
    if (groupFailed_)
        throw SettingsError("cannot write ->" + name + "<-: its write group was rolled back");
}

void SettingsStore::BeginGroup() {
    if (groupDepth_++ > 0) return;
    try {
        Exec("BEGIN IMMEDIATE");
    } catch (const SettingsError& e) {
        groupDepth_ = 0;
        throw SettingsError("cannot begin a write group in the settings store ->" + path_.string() + "<-: " + e.what());
    }
    groupFailed_ = false;
    // Purchases and rewards are rare next to moves: a copy of what reads
    // return is the simplest undo there is.
    groupCache_ = cache_;
    groupParts_ = parts_;
    groupStale_ = stale_;
}

void SettingsStore::RollbackGroup() {
    if (groupDepth_ == 0) return;
    if (!groupFailed_) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        // Every entry counts as changed: a caller's copy made inside the
        // group no longer matches the store.
        for (const auto& [name, value] : cache_) Bump(name);
        cache_ = std::move(groupCache_);
        parts_ = std::move(groupParts_);
        stale_ = std::move(groupStale_);
        for (const auto& [name, value] : cache_) Bump(name);
        groupCache_.clear();
        groupParts_.clear();
        groupStale_.clear();
        groupFailed_ = true;
    }
    if (--groupDepth_ == 0) groupFailed_ = false;
}

void SettingsStore::CommitGroup() {
    if (groupDepth_ == 0) throw SettingsError("settings store: a write group was committed that was never begun");
    if (groupFailed_) {
        if (--groupDepth_ == 0) groupFailed_ = false;
        throw SettingsError("settings store: the write group was rolled back and cannot commit");
    }
    if (groupDepth_ > 1) {
        --groupDepth_;
        return;
    }
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        const std::string why = sqlite3_errmsg(db_);
        RollbackGroup();
        throw SettingsError("cannot commit a write group to the settings store ->" + path_.string() + "<-: " + why);
    }
    groupDepth_ = 0;
    groupCache_.clear();
    groupParts_.clear();
    groupStale_.clear();
    Wrote(true);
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

std::map<std::string, std::string> SettingsStore::All() const {
    RefreshAll();
    return {cache_.begin(), cache_.end()};
}

SettingsStore& Settings::Store() { return Runtime::Get().settings(); }

}  // namespace engine
