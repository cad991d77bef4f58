#pragma once
// Inside the database client: what each back end does, called on the
// client's worker thread only (or the pumping thread in deterministic mode).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Database.h"

namespace platform {

using DbPath = std::vector<std::string>;
using DbRows = std::vector<std::pair<std::string, DbJson>>;

std::string JoinPath(const DbPath& parts);
// Children of a node as written: arrays become objects keyed "0", "1"...,
// nulls and empty objects vanish (a node that ends empty is a removal), and
// member names are checked against the key rule. With `serverTimeMs` the
// server-time placeholder becomes that number; without, it is kept.
// Throws std::invalid_argument on a bad member name.
DbJson NormalizeValue(const DbJson& value, std::optional<std::int64_t> serverTimeMs);
bool IsServerTimestamp(const DbJson& value);
// Well-formed UTF-8 without control characters (C0, DEL, C1): what the team
// operations take for a name or a description (the server's library checks
// the same).
bool IsCleanText(std::string_view text);
// -1, 0, 1 in the database's order of values (null < false < true <
// numbers < texts < objects).
int CompareDbValues(const DbJson& a, const DbJson& b);

class DatabaseBackend {
public:
    virtual ~DatabaseBackend() = default;
    virtual bool Connected() = 0;
    virtual bool IsRedis() const { return false; }
    // Every operation returns "" on success, else the error. `issueMs` is
    // the caller's clock when the operation was asked for.
    virtual std::string Write(const DbPath& path, const DbJson& value, std::int64_t issueMs) = 0;
    virtual std::string Read(const DbPath& path, std::optional<DbJson>& out) = 0;
    // The node's text as the compare-and-set compares it; "null" when absent.
    virtual std::string ReadText(const DbPath& path, std::string& text) = 0;
    virtual std::string Query(const DbPath& path, const DatabaseQuery::Bounds& bounds, DbRows& out) = 0;
    // Writes `value` only while the node's text is still `expected`; else
    // `current` gets the node's text now.
    virtual std::string CompareAndSet(const DbPath& path, const std::string& expected, const DbJson& value,
                                      std::int64_t issueMs, bool& swapped, std::string& current) = 0;

    // A team operation; `answer` gets its JSON answer.
    virtual std::string Operate(const std::string& name, const DbJson& args, std::int64_t issueMs, DbJson& answer) = 0;

    // Change reports: the back end calls `notify` with the path of each
    // write it learns of. `Watch` asks for the writes under a path.
    std::function<void(const std::string&)> notify;
    virtual void Watch(const DbPath& /*path*/) {}
    // The sockets to wait on for reports (a cluster has one per master).
    virtual std::vector<int> EventFds() { return {}; }
    // Reads the reports that have arrived, without waiting.
    virtual void DrainEvents() {}
    // Reads, waiting for them, the reports of every write the server made
    // before this call (deterministic mode: a test's pump then sees its
    // writes' reports at once, however slow the machine).
    virtual void CatchUp() {}
    // Reconnects when due; true when a connection came back (listeners
    // then read their windows again).
    virtual bool Maintain() { return false; }
    // Milliseconds until Maintain has something to do; -1: nothing.
    virtual int NextMaintainMs() { return -1; }
    // The server asked for a login, and this client has none.
    virtual bool NeedsLogin() const { return false; }
    // The one call from another thread: the client is quitting; a wait for
    // the server ends at once and no connection is made again.
    virtual void Interrupt() {}
};

// The embedded tree: the node at a path (null when none), and setting or
// (with null) removing one, parents that end empty going too.
const DbJson* FindNode(const DbJson& root, const DbPath& path);
void PlaceNode(DbJson& root, const DbPath& path, const DbJson& value);

// The team operations over a tree in hand (the embedded store); `touched`
// gets every path written.
DbJson RunTeamOperation(DbJson& root, const std::string& name, const DbJson& args, std::int64_t nowMs,
                        std::vector<std::string>& touched);

// The cloud copy's operations over a tree in hand (the embedded store),
// checked with the social tokens' `key`; the copies sit at "Facebook" / id.
bool IsCloudOperation(const std::string& name);
DbJson RunCloudOperation(DbJson& root, const std::string& name, const DbJson& args, const std::string& key,
                         std::vector<std::string>& touched);

std::unique_ptr<DatabaseBackend> MakeEmbeddedBackend(const DatabaseOptions& options, std::string& error);
std::unique_ptr<DatabaseBackend> MakeRedisBackend(const DatabaseOptions& options, std::string& error);

}  // namespace platform
