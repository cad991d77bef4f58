#pragma once
// The realtime database client: a tree of JSON nodes addressed by paths of
// keys, shared by every player of the teams, chat and leaderboards.
//
// One contract, two back ends:
//   embedded  the default: a single-player store kept in one JSON file in
//             the data folder, rewritten atomically after each write; a
//             fresh file holds "TeamState" true so a lone player has teams.
//   Redis     when an address is given: Redis 7 through hiredis, on the
//             client's worker thread (one command connection, one
//             subscription connection, timeouts, reconnection with
//             back-off). Every write, with the index changes it implies,
//             is one server-side script; see RedisBackend.cpp for the keys.
//
// Answers and listener reports run on the client's worker thread, never on
// the caller's: a caller hands what it needs to its own thread (the game's
// hand-over queues). In deterministic mode there is no thread: work is held
// until Pump() runs it on the pumping thread, so tests decide when answers
// come.
//
// Keys. Every path part must pass IsValidKey (no ".", "#", "$", "[", "]",
// "/" or control character, not empty, at most 768 bytes); a reference with
// a bad part answers every operation with an error and touches nothing.
// Member names inside written JSON follow the same rule. Children are in
// byte order of their keys.
//
// Ordering of queries by a child: children lacking it first, then false,
// true, numbers (ascending), texts (byte order), objects; ties by key.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace platform {

using DbJson = nlohmann::json;

// The highest `level` the team operations take: levels passed plus one at
// the last level that ships on any platform (the server's library holds the
// same bound).
constexpr int kMaxTeamLevel = 1201;
// The largest cloud copy the cloud operations keep, as JSON text.
constexpr std::size_t kMaxCloudCopyBytes = 1024 * 1024;

// The key rule of the database, for one path part.
bool IsValidKey(std::string_view part);

// The server-time placeholder: written in place of a value, the server
// stores its own time of the write in milliseconds since 1970.
DbJson ServerTimestamp();

struct DatabaseOptions {
    // "" for the embedded store; else "host:port" (or "redis://host:port")
    // of a Redis 7 server.
    std::string address;
    // The embedded store's file (ignored with an address).
    std::filesystem::path storeFile;
    // Work is held until Pump() (tests).
    bool deterministic = false;
    int connectTimeoutMs = 3000;
    // A command with no answer for this long fails and the connection is
    // dropped and made again.
    int commandTimeoutMs = 30000;
    int backoffMinMs = 100;
    int backoffMaxMs = 5000;
    // The embedded store's server time; the engine's clock by default.
    std::function<std::int64_t()> embeddedClockMs;
    // Redis: the player's own database user and password ("" for a server
    // without users). Never logged.
    std::string user;
    std::string password;
    // The key of the social tokens (platform/SocialSdk.h) that the cloud
    // operations check. The embedded store checks with it; a Redis server
    // without users gets it with the library this client loads there (the
    // first client to load it sets it); a provisioned server holds its own
    // (scripts/redis-users). Never logged.
    std::string cloudKey;
    // With an address and no user: when the server asks for a login, the
    // client says so (a log line) and runs on the embedded store at
    // storeFile from then on. A login the server refuses never falls back.
    bool embeddedWithoutLogin = false;
};

// What a read found at one node.
class DataSnapshot {
public:
    DataSnapshot() = default;
    DataSnapshot(std::string key, std::optional<DbJson> value);
    // Children in a query's order.
    DataSnapshot(std::string key, std::vector<std::pair<std::string, DbJson>> ordered);

    const std::string& Key() const { return key_; }
    bool Exists() const { return exists_; }
    // The node's JSON; null when it does not exist.
    const DbJson& Value() const { return value_; }
    // The node's JSON text; "" when it does not exist.
    std::string GetRawJsonValue() const;
    // The value as the game prints it: texts as they are, numbers as their
    // digits, booleans as "True" or "False", objects as JSON; "" when absent.
    std::string ValueText() const;
    // Children: in the query's order for a query's answer, else by key.
    std::vector<DataSnapshot> Children() const;
    std::size_t ChildrenCount() const;
    DataSnapshot Child(const std::string& key) const;

private:
    std::string key_;
    bool exists_ = false;
    DbJson value_;
    std::vector<std::pair<std::string, DbJson>> ordered_;
    bool isQuery_ = false;
};

struct DbResult {
    bool ok = false;
    std::string error;  // why, when not ok
    DataSnapshot snapshot;
};

using DbDone = std::function<void(const DbResult&)>;

// A transaction's handler works on the current value (null when none) and
// says whether to write it back.
struct MutableData {
    DbJson value;
};
enum class TransactionOutcome { Success, Abort };
struct TransactionResult {
    bool ok = false;          // false: failed (error) or aborted
    bool committed = false;   // the new value was written
    std::string error;        // "" when aborted or committed
    DataSnapshot snapshot;    // the value after the transaction
};

// What a team operation answered: ok, refused with the data's reason, or
// failed (no connection, a caller the server does not believe).
struct DbOperationResult {
    bool ok = false;
    std::string refused;  // why the data did not allow it ("full", "closed"...)
    std::string error;    // why it did not run
    DbJson answer;        // the operation's answer when ok (or refused)
};

enum class DependencyStatus { Available, UnavailableOther };
const char* DependencyStatusName(DependencyStatus s);

class DatabaseCore;
class DatabaseReference;

// A child listener's registration; Remove() (or the last copy going) ends
// the reports. After Remove returns no report of it runs any more, unless
// Remove is called from inside one of its own reports.
class ListenerRegistration {
public:
    ListenerRegistration() = default;
    ListenerRegistration(std::weak_ptr<DatabaseCore> core, std::uint64_t id) : core_(std::move(core)), id_(id) {}
    void Remove();
    bool Active() const { return id_ != 0; }

private:
    std::weak_ptr<DatabaseCore> core_;
    std::uint64_t id_ = 0;
};

struct ChildListener {
    std::function<void(const DataSnapshot&)> added;
    std::function<void(const DataSnapshot&)> changed;
    std::function<void(const std::string& error)> error;
};

class DatabaseQuery {
public:
    enum class Order { Key, Child };

    DatabaseQuery OrderByChild(const std::string& child) const;
    DatabaseQuery OrderByKey() const;
    DatabaseQuery LimitToFirst(std::uint32_t n) const;
    DatabaseQuery LimitToLast(std::uint32_t n) const;
    DatabaseQuery StartAt(DbJson value) const;
    DatabaseQuery EndAt(DbJson value) const;

    // One read; the snapshot's children are in the query's order.
    void GetValue(DbDone done) const;
    // Reports every child in the window as added, then each child that
    // enters it as added and each change of a child inside it as changed.
    // Removals are not reported. Only limited queries by key or by child.
    ListenerRegistration AddChildListener(ChildListener listener) const;

    struct Bounds {
        Order order = Order::Key;
        std::string child;
        std::optional<DbJson> start, end;
        std::uint32_t first = 0, last = 0;  // 0: no limit
    };
    const Bounds& GetBounds() const { return bounds_; }
    std::string Path() const;

protected:
    friend class DatabaseReference;
    DatabaseQuery() = default;
    std::shared_ptr<DatabaseCore> core_;
    std::vector<std::string> parts_;
    bool valid_ = false;
    std::string invalidWhy_;
    Bounds bounds_;
};

// The children of `node` (a JSON object in hand) that a query takes, in
// its order: the embedded store's queries, and a model for checking others.
std::vector<std::pair<std::string, DbJson>> RunQueryOn(const DbJson& node, const DatabaseQuery::Bounds& bounds);

class DatabaseReference : public DatabaseQuery {
public:
    DatabaseReference() = default;
    // False for a reference that is null (no client) or holds a bad key.
    bool IsValid() const { return core_ && valid_; }
    explicit operator bool() const { return core_ != nullptr; }

    // A path below this one; "a/b" is two parts.
    DatabaseReference Child(const std::string& path) const;
    // A new child with a fresh push key (unique, ordered by creation time).
    DatabaseReference Push() const;
    // The last part; "" at the root.
    std::string Key() const;

    void SetRawJsonValue(const std::string& jsonText, DbDone done = {}) const;
    void SetValue(DbJson value, DbDone done = {}) const;
    void RemoveValue(DbDone done = {}) const;
    // Compare-and-set, retried up to 25 times; the handler runs on the
    // client's thread and first sees the server's value.
    void RunTransaction(std::function<TransactionOutcome(MutableData&)> handler,
                        std::function<void(const TransactionResult&)> done = {}) const;

    // One of the shared writes of the teams, run whole on the server (see
    // RedisDatabase.lua; the embedded store runs the same ones). `args`
    // holds "uid", the caller, which the server proves rather than believes.
    // Operations: register, level, create, join, change, leave, kick, edit,
    // ask, help, receive, finish, presence.
    //
    // The cloud copy of a social account has three more, which take no uid:
    // the account proves itself with its social token instead. cloudSave
    // {"id", "token", "copy": object} replaces the account's copy; cloudRead
    // {"id", "token"} answers {"copy": object} (no member when there is
    // none); both refuse "token" for a token that is not the account's and
    // "noKey" on a server that holds no key. cloudLevel {"id"} answers the
    // `level` of any account's copy, all a friend may read of it.
    void RunOperation(const std::string& name, DbJson args, std::function<void(const DbOperationResult&)> done = {}) const;

private:
    friend class DatabaseClient;
};

class DatabaseClient {
public:
    static std::shared_ptr<DatabaseClient> Create(DatabaseOptions options);
    ~DatabaseClient();

    // Whether the client's back end can run; answered on the client's thread.
    void CheckDependencies(std::function<void(DependencyStatus)> done);
    DatabaseReference Root();
    // The embedded store always is; Redis while its command connection is up.
    bool IsConnected() const;
    // False also once a client without a login fell back to the embedded store.
    bool IsRedis() const;
    // Deterministic mode: runs held work and reports now; with waitMs, waits
    // up to that long for the server's subscription messages first. Returns
    // how many answers and reports ran. Threaded mode: 0.
    std::size_t Pump(int waitMs = 0);
    // Ends the worker; later calls are answered with an error.
    void Shutdown();

    std::shared_ptr<DatabaseCore> Core() const { return core_; }

private:
    explicit DatabaseClient(std::shared_ptr<DatabaseCore> core) : core_(std::move(core)) {}
    std::shared_ptr<DatabaseCore> core_;
};

// The Redis function library with `prefix` in its data keys' names, for
// whoever provisions a server with a database user per player.
std::string RedisLibrarySource(const std::string& prefix);
// The Redis Cluster slot of a key: CRC16 of the key, or of its hash tag.
int RedisKeySlot(std::string_view key);

// Push keys: 20 characters, the first 8 the time in milliseconds, the rest
// random from the generator's own source; keys made in the same millisecond
// are ordered by making.
class PushKeyGenerator {
public:
    PushKeyGenerator();
    std::string Next(std::int64_t nowMs);
    std::string Next();

private:
    std::int64_t lastMs_ = -1;
    int lastRandom_[12] = {};
    std::uint64_t state_;
};

}  // namespace platform
