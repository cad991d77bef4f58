#pragma once
// The settings store: texts under names, kept in one SQLite file. Each write is
// its own transaction, so a killed process never leaves a half-written value.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class SettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SettingsStore {
public:
    // Opens or creates the database. A file that is not a database (damaged) is
    // renamed to "<file>.damaged" (or "-2", "-3", ...), logged, and a fresh
    // store starts in its place; SettingsError naming the path when the file
    // cannot be opened or created at all.
    explicit SettingsStore(const std::filesystem::path& file);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    std::string GetString(const std::string& name, const std::string& def = "") const;
    std::optional<std::string> Find(const std::string& name) const;
    // Throws SettingsError when the write did not reach the file.
    void SetString(const std::string& name, const std::string& value);
    // The same, keeping the given text instead of a copy (a big record table).
    void SetString(const std::string& name, std::string&& value);
    // Replaces `count` bytes at `offset` of the entry's text with `text`, as one
    // write. Long texts are kept in parts of a few kilobytes, so this writes the
    // part it changes rather than the whole text. Throws SettingsError (and
    // changes nothing) when the entry is absent, the range is outside its text
    // or the write did not reach the file.
    void Splice(const std::string& name, std::size_t offset, std::size_t count, std::string_view text);
    // Changes on every write or deletion of the entry, so a caller that keeps
    // its own copy of a text can tell that nobody else wrote it since.
    std::uint64_t Revision(const std::string& name) const;
    bool HasKey(const std::string& name) const;
    void DeleteKey(const std::string& name);
    void DeleteAll();
    // Writes go through at once; Save exists for callers that expect it.
    void Save() {}

    // A write group: every write from BeginGroup to the matching CommitGroup
    // is one SQLite transaction, so goods and the bookkeeping that pays for
    // them land together or not at all. A process killed before CommitGroup
    // leaves the file as it was before BeginGroup. Groups nest; only the
    // outermost commits. RollbackGroup (at any depth) throws the whole group
    // away, restores what reads return to the state before BeginGroup, and a
    // later CommitGroup of the same group throws instead of committing.
    // CommitGroup throws SettingsError (having rolled back) when the commit
    // did not reach the file.
    void BeginGroup();
    void CommitGroup();
    void RollbackGroup();
    bool InGroup() const { return groupDepth_ > 0; }
    // Called after every write that reached SQLite (inside a group too) and
    // after each commit of a group (groupEnd true): what a test needs to stop
    // the process at a given write. Null removes it.
    void SetWriteHook(std::function<void(bool groupEnd)> hook) { writeHook_ = std::move(hook); }

    int GetInt(const std::string& name, int def = 0) const;
    void SetInt(const std::string& name, int value);
    float GetFloat(const std::string& name, float def = 0) const;
    void SetFloat(const std::string& name, float value);

    std::map<std::string, std::string> All() const;
    const std::filesystem::path& path() const { return path_; }

private:
    // Opens path_ into db_ and reads every entry; the SQLite result code, with
    // `why` set when it is not SQLITE_OK (db_ is then closed).
    int Open(std::string& why);
    void Exec(const char* sql);
    void Write(const std::string& name, const std::string& value);
    std::filesystem::path path_;
    sqlite3* db_ = nullptr;
    // Kept prepared: the record store writes several times per move.
    sqlite3_stmt* upsert_ = nullptr;

    // Texts from kPartsFrom bytes on live in the table "parts" as ordered
    // pieces (name, seq, data) instead of one row of "entries".
    static constexpr std::size_t kPartsFrom = 16 * 1024;
    struct Part {
        std::int64_t seq;
        std::size_t size;
        std::string data;  // the part's bytes, size of them
    };
    struct PartStatements;
    void LoadParts();
    // The whole text in one transaction (null: the entry deleted).
    void WriteWhole(const std::string& name, const std::string* value);
    void ClosePartStatements();
    void Bump(const std::string& name);
    std::unordered_map<std::string, std::vector<Part>> parts_;
    PartStatements* partStatements_ = nullptr;
    std::unordered_map<std::string, std::uint64_t> revisions_;
    std::uint64_t lastRevision_ = 0;
    // What reads return. A text kept in parts is changed in its parts only,
    // and joined here anew when it is next read (`stale_` names those):
    // moving the tail of a long text at every small change cost a save more
    // than its write.
    mutable std::unordered_map<std::string, std::string> cache_;
    mutable std::unordered_set<std::string> stale_;
    void Refresh(const std::string& name) const;
    void RefreshAll() const;

    void RefuseInFailedGroup(const std::string& name) const;
    void Wrote(bool groupEnd = false) {
        if (writeHook_) writeHook_(groupEnd);
    }
    std::function<void(bool)> writeHook_;
    int groupDepth_ = 0;
    bool groupFailed_ = false;
    // What reads returned when the outermost group began.
    std::unordered_map<std::string, std::string> groupCache_;
    std::unordered_map<std::string, std::vector<Part>> groupParts_;
    std::unordered_set<std::string> groupStale_;
};

// The current runtime's store.
class Settings {
public:
    static SettingsStore& Store();
    static std::string GetString(const std::string& name, const std::string& def = "") { return Store().GetString(name, def); }
    static void SetString(const std::string& name, const std::string& v) { Store().SetString(name, v); }
    static bool HasKey(const std::string& name) { return Store().HasKey(name); }
    static void DeleteKey(const std::string& name) { Store().DeleteKey(name); }
    static void DeleteAll() { Store().DeleteAll(); }
    static void Save() { Store().Save(); }
    static int GetInt(const std::string& name, int def = 0) { return Store().GetInt(name, def); }
    static void SetInt(const std::string& name, int v) { Store().SetInt(name, v); }
    static float GetFloat(const std::string& name, float def = 0) { return Store().GetFloat(name, def); }
    static void SetFloat(const std::string& name, float v) { Store().SetFloat(name, v); }
};

}  // namespace engine
