#pragma once
// The settings store: texts under names, kept in one SQLite file. Each write is
// its own transaction, so a killed process never leaves a half-written value.
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>

struct sqlite3;

namespace engine {

class SettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SettingsStore {
public:
    // Opens or creates the database; throws SettingsError naming the path when it
    // cannot be opened or is not a settings database.
    explicit SettingsStore(const std::filesystem::path& file);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    std::string GetString(const std::string& name, const std::string& def = "") const;
    std::optional<std::string> Find(const std::string& name) const;
    // Throws SettingsError when the write did not reach the file.
    void SetString(const std::string& name, const std::string& value);
    bool HasKey(const std::string& name) const;
    void DeleteKey(const std::string& name);
    void DeleteAll();
    // Writes go through at once; Save exists for callers that expect it.
    void Save() {}

    int GetInt(const std::string& name, int def = 0) const;
    void SetInt(const std::string& name, int value);
    float GetFloat(const std::string& name, float def = 0) const;
    void SetFloat(const std::string& name, float value);

    std::map<std::string, std::string> All() const;
    const std::filesystem::path& path() const { return path_; }

private:
    void Exec(const char* sql);
    std::filesystem::path path_;
    sqlite3* db_ = nullptr;
    std::unordered_map<std::string, std::string> cache_;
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
