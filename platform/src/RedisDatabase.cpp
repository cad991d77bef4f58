// The Redis back end (Redis 7, hiredis 0.14's synchronous API, RESP2).
//
// How the tree sits in Redis. Each node of path P (parts joined by "/") has:
//   {T}n:P     a string: the node's JSON when it is a single value
//   {T}c:P     a sorted set (all scores 0): the names of its children, so
//              they come in byte order
//   {T}x:P     a set: the children's members that P's children are indexed by
//   {T}i:P|C   a sorted set (scores 0) ordering P's children by their member
//              C: each entry is the value's sort form followed by the child's
//              key, so lexicographic ranges give the database's type order
//              with ties by key
//   {T}m:P|C   a hash: child key -> its entry in i:P|C
//   {T}ev:P    the channel told of every write at or below P
// T, the hash tag, is the team for every node of one team ("Team", "TeamUsers",
// "Messages", "TeamOnlineUsers", "TeamBlacklist" and the month's
// "TeamHelpCount" below a team id), else the first two parts of the path
// (one player's records), else the path itself.
//
// Every operation is one call of one function of the library in
// RedisDatabase.lua, so a write, its index changes and its reports happen
// together or not at all; the server's own clock gives the server time.
// Indexes are made the first time a query asks for them and kept by every
// write after that. With a database user per player (options.user) the
// library was loaded by whoever provisioned the server, with a secret part
// in every data key's name; without users the client loads it itself.
// The cloud copies of social accounts sit apart from the tree, one hash per
// account under its own tag: {Cloud/<id>}<secret>cloud, fields "copy" (its
// JSON) and "level". On a cluster too: that tag, not a bucket, picks the
// copy's slot.
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <hiredis/hiredis.h>

#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <tuple>
#include <utility>

#include "DatabaseBackend.h"
#include "RedisLibrary.h"
#include "engine/Log.h"
#include "platform/SocialSdk.h"

namespace platform {
namespace {

constexpr const char* kLibrary = "swapstead1";

// The library with its secret part of the key names and the key of the
// social tokens (both letters and digits), for a cluster or one server.
std::string LibraryWithPrefix(const std::string& prefix, const std::string& cloudKey = {}, bool cluster = false) {
    std::string lib = detail::kRedisLibrary;
    auto replace = [&lib](const std::string& from, const std::string& to) {
        const auto at = lib.find(from);
        if (at != std::string::npos) lib.replace(at, from.size(), to);
    };
    replace("local PREFIX = ''", "local PREFIX = '" + prefix + "'");
    replace("local CLOUDKEY = ''", "local CLOUDKEY = '" + cloudKey + "'");
    if (cluster) replace("local CLUSTER = false", "local CLUSTER = true");
    return lib;
}

// A cluster's records are spread over these buckets, each a hash tag of
// its own, spread over the slot range (the library holds the same table).
constexpr int kBuckets = 16;
constexpr const char* kBucketTags[kBuckets] = {"b22", "b13", "b1", "b62", "b23", "b12", "b0", "b63",
                                               "b20", "b11", "b3", "b60", "b21", "b10", "b2", "b61"};
constexpr int kSlots = 16384;

int BucketOfId(const std::string& id) {
    std::uint32_t h = 0;
    for (unsigned char c : id) h = (h * 31 + c) % 65521;
    return static_cast<int>(h % kBuckets);
}

DbPath SplitPath(const std::string& path) {
    DbPath parts;
    std::size_t from = 0;
    while (from <= path.size()) {
        const auto slash = path.find('/', from);
        const auto to = slash == std::string::npos ? path.size() : slash;
        if (to > from) parts.push_back(path.substr(from, to - from));
        if (slash == std::string::npos) break;
        from = slash + 1;
    }
    return parts;
}

}  // namespace

// The cluster's slot of a key: CRC16 (XMODEM) of the key, or of its hash
// tag (what stands between the first "{" and the next "}", when not empty).
int RedisKeySlot(std::string_view key) {
    const auto open = key.find('{');
    if (open != std::string_view::npos) {
        const auto close = key.find('}', open + 1);
        if (close != std::string_view::npos && close > open + 1) key = key.substr(open + 1, close - open - 1);
    }
    std::uint16_t crc = 0;
    for (unsigned char c : key) {
        crc ^= static_cast<std::uint16_t>(c << 8);
        for (int i = 0; i < 8; ++i) crc = static_cast<std::uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc % kSlots;
}

namespace {

int SlotOf(const std::string& tag) { return RedisKeySlot(tag); }

struct ReplyDeleter {
    void operator()(redisReply* r) const {
        if (r) freeReplyObject(r);
    }
};
using Reply = std::unique_ptr<redisReply, ReplyDeleter>;

timeval Tv(int ms) { return timeval{ms / 1000, static_cast<suseconds_t>((ms % 1000) * 1000)}; }

std::int64_t SteadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A stored text the client cannot read: logged once per path and kind, and
// the caller keeps what it had (a row is left out of its window).
std::optional<DbJson> ParseStored(const char* text, std::size_t len, const std::string& where) {
    try {
        return DbJson::parse(text, text + len);
    } catch (const std::exception& e) {
        engine::Log::Warning("database: the record at " + where + " is not readable JSON; skipped (" + e.what() + ")");
        return std::nullopt;
    }
}

bool IsText(const redisReply* r) { return r && (r->type == REDIS_REPLY_STRING || r->type == REDIS_REPLY_STATUS) && r->str; }

std::string TagOf(const DbPath& p) {
    static const std::set<std::string> team = {"Team", "TeamUsers", "Messages", "TeamOnlineUsers", "TeamBlacklist"};
    std::string t;
    if (p.size() >= 2 && team.count(p[0])) t = p[1];
    else if (p.size() >= 3 && p[0] == "TeamHelpCount") t = p[2];
    else if (p.size() >= 2) t = p[0] + "/" + p[1];
    else if (!p.empty()) t = p[0];
    for (char& c : t)
        if (c == '{' || c == '}') c = '_';
    return t;
}

// The leaves of a normalised value: (path below the node, JSON text).
void Flatten(const DbJson& v, const std::string& prefix, std::vector<std::string>& out) {
    if (IsServerTimestamp(v)) {
        out.push_back(prefix);
        out.push_back(R"({".sv":"timestamp"})");
        return;
    }
    if (v.is_object()) {
        for (auto it = v.begin(); it != v.end(); ++it)
            Flatten(it.value(), prefix.empty() ? it.key() : prefix + "/" + it.key(), out);
        return;
    }
    if (v.is_null()) return;
    out.push_back(prefix);
    out.push_back(v.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict));
}

// One server of the back end: its command connection and, when a watched
// channel's slot is its own, its subscription connection.
struct RedisNode {
    std::string host;
    int port = 0;
    redisContext* cmd = nullptr;
    redisContext* sub = nullptr;
    std::set<std::string> channels;
};

class RedisBackend : public DatabaseBackend {
public:
    explicit RedisBackend(const DatabaseOptions& o) : o_(o) {
        std::string a = o.address;
        if (a.rfind("redis://", 0) == 0) a = a.substr(8);
        const auto colon = a.rfind(':');
        host_ = colon == std::string::npos ? a : a.substr(0, colon);
        port_ = colon == std::string::npos ? 6379 : std::atoi(a.c_str() + colon + 1);
        if (host_.empty()) host_ = "127.0.0.1";
        // The first connection is made on the database's own thread (at its
        // first Maintain), so a stalled server never holds up a frame.
    }
    ~RedisBackend() override { Drop(); }

    bool IsRedis() const override { return true; }
    bool Connected() override { return up_; }

    std::string Write(const DbPath& path, const DbJson& value, std::int64_t) override {
        std::vector<std::string> leaves;
        Flatten(value, "", leaves);
        const auto bucket = BucketOf(path);
        if (!cluster_ || bucket) {
            std::vector<std::string> args{"set", JoinPath(path)};
            args.insert(args.end(), leaves.begin(), leaves.end());
            Reply r;
            return Eval(args, bucket.value_or(0), r);
        }
        // Above the records each bucket keeps its own part: each is replaced
        // by the leaves that belong to it (none: that part goes).
        std::vector<std::vector<std::string>> parts(kBuckets);
        for (std::size_t i = 0; i + 1 < leaves.size(); i += 2) {
            DbPath full = path;
            for (auto& p : SplitPath(leaves[i])) full.push_back(std::move(p));
            auto& to = parts[BucketOf(full).value_or(0)];
            to.push_back(leaves[i]);
            to.push_back(leaves[i + 1]);
        }
        for (int b = 0; b < kBuckets; ++b) {
            std::vector<std::string> args{"set", JoinPath(path)};
            args.insert(args.end(), parts[b].begin(), parts[b].end());
            Reply r;
            if (auto err = Eval(args, b, r); !err.empty()) return err;
        }
        return {};
    }

    std::string Read(const DbPath& path, std::optional<DbJson>& out) override {
        std::string text;
        std::string err = ReadText(path, text);
        if (!err.empty()) return err;
        out.reset();
        if (text == "null") return {};
        out = ParseStored(text.data(), text.size(), JoinPath(path));
        if (!out) return "the record at " + JoinPath(path) + " could not be read";
        return {};
    }

    std::string ReadText(const DbPath& path, std::string& text) override {
        const auto bucket = BucketOf(path);
        if (!cluster_ || bucket) {
            Reply r;
            std::string err = Eval({"get", JoinPath(path)}, bucket.value_or(0), r);
            if (!err.empty()) return err;
            text = IsText(r.get()) ? std::string(r->str, r->len) : "null";
            return {};
        }
        // Above the records: every bucket's part, put together.
        DbJson all;
        for (int b = 0; b < kBuckets; ++b) {
            Reply r;
            if (auto err = Eval({"get", JoinPath(path)}, b, r); !err.empty()) return err;
            if (!IsText(r.get())) continue;
            auto v = ParseStored(r->str, r->len, JoinPath(path));
            if (!v) continue;
            if (all.is_null() || !all.is_object() || !v->is_object()) {
                if (all.is_null() || v->is_object()) all = std::move(*v);
            } else {
                all.merge_patch(*v);
            }
        }
        text = all.is_null() ? "null" : all.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        return {};
    }

    std::string Query(const DbPath& path, const DatabaseQuery::Bounds& bounds, DbRows& out) override {
        auto bound = [&](const std::optional<DbJson>& v) -> std::string {
            if (!v) return {};
            if (bounds.order == DatabaseQuery::Order::Key) return "=" + (v->is_string() ? v->get<std::string>() : v->dump());
            return "=" + v->dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
        };
        std::vector<std::string> args{"query",
                                      JoinPath(path),
                                      bounds.order == DatabaseQuery::Order::Key ? std::string() : bounds.child,
                                      bound(bounds.start),
                                      bound(bounds.end),
                                      std::to_string(bounds.first),
                                      std::to_string(bounds.last)};
        // Objects sort as objects, whatever is in them.
        for (int i : {3, 4})
            if (args[i].size() > 1 && args[i][1] == '{') args[i] = "={}";
        const auto bucket = BucketOf(path);
        out.clear();
        if (!cluster_ || bucket) return QueryOne(path, args, bucket.value_or(0), out);
        // Above the records each bucket answers its own window; the window
        // of them all is taken from their union, in the same order.
        DbJson all = DbJson::object();
        for (int b = 0; b < kBuckets; ++b) {
            DbRows rows;
            if (auto err = QueryOne(path, args, b, rows); !err.empty()) return err;
            for (auto& [k, v] : rows) all[k] = std::move(v);
        }
        out = RunQueryOn(all, bounds);
        return {};
    }

    std::string CompareAndSet(const DbPath& path, const std::string& expected, const DbJson& value, std::int64_t,
                              bool& swapped, std::string& current) override {
        // Above the records a cluster compares bucket 0's part: a single
        // value there (a counter) is all of the node.
        const auto bucket = path.size() == 1 ? std::optional<int>(0) : BucketOf(path);
        if (cluster_ && !bucket) return "a compare-and-set above one record is not possible on a cluster";
        std::vector<std::string> args{"cas", JoinPath(path), expected};
        Flatten(value, "", args);
        Reply r;
        std::string err = Eval(args, bucket.value_or(0), r);
        if (!err.empty()) return err;
        if (r->type != REDIS_REPLY_ARRAY || r->elements < 1 || r->element[0]->type != REDIS_REPLY_INTEGER)
            return "unexpected answer to a compare-and-set";
        swapped = r->element[0]->integer == 1;
        if (!swapped) {
            if (r->elements < 2 || !IsText(r->element[1])) return "unexpected answer to a compare-and-set";
            current.assign(r->element[1]->str, r->element[1]->len);
            if (!ParseStored(current.data(), current.size(), JoinPath(path)))
                return "the record at " + JoinPath(path) + " could not be read";
        }
        return {};
    }

    // On a cluster an operation may go on as steps on other slots (the
    // answer's "steps", each signed by the server): they run in order, and
    // the answer is the first's with what the others add.
    std::string Operate(const std::string& name, const DbJson& args, std::int64_t, DbJson& answer) override {
        if (IsCloudOperation(name)) return OperateCloud(name, args, answer);
        const std::string uid = args.is_object() && args.contains("uid") && args["uid"].is_string() ? args["uid"].get<std::string>() : "";
        std::vector<std::tuple<std::string, std::string, int>> todo{
            {name, args.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict), BucketOfId(uid)}};
        answer = DbJson();
        for (std::size_t i = 0; i < todo.size(); ++i) {
            if (i >= kMaxSteps) return "the operation " + name + " did not end";
            const auto [op, text, bucket] = todo[i];
            Reply r;
            std::string err = Eval({"op", op, text}, bucket, r);
            if (!err.empty()) return err;
            if (!IsText(r.get())) return "unexpected answer to an operation";
            auto a = ParseStored(r->str, r->len, "the answer of " + name);
            if (!a || !a->is_object()) return "the answer of " + name + " could not be read";
            if (a->contains("steps") && (*a)["steps"].is_array()) {
                for (const auto& s : (*a)["steps"])
                    if (s.is_object() && s.value("id", DbJson()).is_string() && s.value("op", DbJson()).is_string() &&
                        s.contains("args"))
                        todo.emplace_back(s["op"].get<std::string>(), s["args"].dump(), BucketOfId(s["id"].get<std::string>()));
            }
            a->erase("steps");
            // A refusal ends the operation; what ran before it stays.
            if (!a->value("ok", false) || answer.is_null()) {
                answer = std::move(*a);
                if (!answer.value("ok", false)) return {};
                continue;
            }
            for (auto it = a->begin(); it != a->end(); ++it)
                if (!answer.contains(it.key())) answer[it.key()] = it.value();
        }
        return {};
    }

    // A cloud copy is one key, {Cloud/<id>} and the secret part: its call
    // names it and runs on its slot's master, a cluster's as one server's.
    std::string OperateCloud(const std::string& name, const DbJson& args, DbJson& answer) {
        const DbJson id = args.is_object() ? args.value("id", DbJson()) : DbJson();
        if (!id.is_string() || !IsPlainSocialId(id.get<std::string>())) {
            answer = DbJson{{"ok", false}, {"why", "id"}};
            return {};
        }
        Reply r;
        const std::string text = args.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
        if (auto err = Call({"cloud", name, text}, "{Cloud/" + id.get<std::string>() + "}", true, r); !err.empty())
            return err;
        if (!IsText(r.get())) return "unexpected answer to an operation";
        auto a = ParseStored(r->str, r->len, "the answer of " + name);
        if (!a) return "the answer of " + name + " could not be read";
        answer = std::move(*a);
        return {};
    }

    // Whether a cluster is there is known once connected: the channels of
    // a path are worked out then.
    void Watch(const DbPath& path) override {
        if (!watched_.insert(path).second || !up_) return;
        for (auto& channel : Channels(path)) {
            if (!up_) return;
            Subscribe(channel);
        }
    }

    std::vector<int> EventFds() override {
        std::vector<int> fds;
        for (auto& [name, n] : nodes_)
            if (n.sub) fds.push_back(n.sub->fd);
        return fds;
    }

    void DrainEvents() override {
        for (auto& [name, n] : nodes_) {
            if (!up_) return;
            if (!n.sub) continue;
            redisContext* sub = n.sub;
            pollfd p{sub->fd, POLLIN, 0};
            if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR))) {
                if (redisBufferRead(sub) != REDIS_OK) return LostSubscription();
            }
            for (;;) {
                void* raw = nullptr;
                if (redisGetReplyFromReader(sub, &raw) != REDIS_OK) return LostSubscription();
                if (!raw) break;
                if (!HandleMessage(Reply(static_cast<redisReply*>(raw)))) return LostSubscription();
            }
        }
    }

    // The server answers a PING on the subscription connection after every
    // report it queued there before, so the pong marks the point reached.
    void CatchUp() override {
        for (auto& [name, n] : nodes_) {
            if (!up_) return;
            if (n.sub && !CatchUp(n.sub)) return LostSubscription();
        }
    }

    void Interrupt() override {
        std::lock_guard lock(fdMutex_);
        interrupted_ = true;
        for (int fd : fds_) ::shutdown(fd, SHUT_RDWR);
    }

    bool Maintain() override {
        // A cluster's map is looked at now and then, and after every MOVED:
        // a watched channel whose slot went to another master is listened
        // to there, every window read again (reports may have been missed).
        if (up_ && cluster_ && SteadyMs() >= nextMapCheck_) {
            nextMapCheck_ = SteadyMs() + kMapCheckMs;
            if (RefreshSlots()) Moved();
        }
        if (up_ && moved_) Drop();
        if (!up_ && SteadyMs() >= nextAttempt_) Connect();
        return std::exchange(fresh_, false);
    }

    bool NeedsLogin() const override { return needsLogin_; }

    int NextMaintainMs() override {
        if (up_ && !cluster_) return -1;
        const std::int64_t at = up_ ? nextMapCheck_ : nextAttempt_;
        return static_cast<int>(std::max<std::int64_t>(0, at - SteadyMs()));
    }

private:
    static constexpr const char* kCatchUp = "catch-up";
    static constexpr std::size_t kMaxSteps = 8;
    static constexpr int kMapCheckMs = 60000;

    // Whether a watched channel is now another master's than the one it is
    // listened to on.
    void Moved() {
        for (auto& [name, n] : nodes_)
            for (const auto& ch : n.channels)
                if (slots_[static_cast<std::size_t>(SlotOf(ch.substr(1, ch.find('}') - 1)))] != name) moved_ = true;
    }

    // The bucket whose slot holds the node at `path`; none above the
    // records (a cluster then asks every bucket).
    std::optional<int> BucketOf(const DbPath& p) const {
        if (!cluster_) return 0;
        static const std::set<std::string> team = {"Team", "TeamUsers", "Messages", "TeamOnlineUsers", "TeamBlacklist"};
        const std::size_t n = p.size();
        if (n == 0) return std::nullopt;
        const std::string& c = p[0];
        if (team.count(c)) return n >= 2 ? std::optional<int>(BucketOfId(p[1])) : std::nullopt;
        if (c == "TeamHelpCount" || c == "UserHelpCount") return n >= 3 ? std::optional<int>(BucketOfId(p[2])) : std::nullopt;
        if (c.rfind("Users", 0) == 0) return n >= 2 ? std::optional<int>(BucketOfId(p[1])) : std::nullopt;
        // A single part may be a value ("TeamState") or a collection: it is
        // read from every bucket, and its value is bucket 0's.
        if (n == 1) return std::nullopt;
        return BucketOfId(c + "/" + p[1]);
    }

    std::vector<std::string> Channels(const DbPath& path) const {
        if (!cluster_) return {"{" + TagOf(path) + "}ev:" + JoinPath(path)};
        if (auto b = BucketOf(path)) return {"{" + std::string(kBucketTags[*b]) + "}ev:" + JoinPath(path)};
        std::vector<std::string> all;
        for (const char* t : kBucketTags) all.push_back("{" + std::string(t) + "}ev:" + JoinPath(path));
        return all;
    }

    std::string QueryOne(const DbPath& path, const std::vector<std::string>& args, int bucket, DbRows& out) {
        Reply r;
        std::string err = Eval(args, bucket, r);
        if (!err.empty()) return err;
        if (r->type != REDIS_REPLY_ARRAY) return "unexpected answer to a query";
        // One row that cannot be read is left out; the window keeps the rest.
        for (std::size_t i = 0; i + 1 < r->elements; i += 2) {
            const redisReply* k = r->element[i];
            const redisReply* t = r->element[i + 1];
            if (!IsText(k) || !IsText(t)) continue;
            std::string key(k->str, k->len);
            auto v = ParseStored(t->str, t->len, JoinPath(path) + "/" + key);
            if (v) out.emplace_back(std::move(key), std::move(*v));
        }
        return {};
    }

    static std::string NodeName(const std::string& host, int port) { return host + ":" + std::to_string(port); }

    void Connect() {
        Drop();
        if (Interrupted()) return;
        if (!Open()) {
            Drop();
            backoff_ = backoff_ ? std::min(backoff_ * 2, o_.backoffMaxMs) : o_.backoffMinMs;
            nextAttempt_ = SteadyMs() + backoff_;
            if (!loggedDown_) engine::Log::Warning("database: no connection to " + host_ + ":" + std::to_string(port_));
            loggedDown_ = true;
            return;
        }
        backoff_ = 0;
        if (loggedDown_) engine::Log::Info("database: connected again to " + host_ + ":" + std::to_string(port_));
        loggedDown_ = false;
        fresh_ = true;
        up_ = true;
        nextMapCheck_ = SteadyMs() + kMapCheckMs;
        for (const auto& path : watched_)
            for (const auto& ch : Channels(path)) {
                if (!up_) return;
                Subscribe(ch);
            }
    }

    // The first server tells whether it is one of a cluster; on a cluster
    // every master gets a command connection and the library.
    bool Open() {
        redisContext* seed = OpenContext(host_, port_);
        if (!seed) return false;
        Reply info(static_cast<redisReply*>(redisCommand(seed, "INFO cluster")));
        cluster_ = IsText(info.get()) && std::strstr(info->str, "cluster_enabled:1");
        if (!cluster_) {
            RedisNode& n = nodes_[NodeName(host_, port_)];
            n.host = host_;
            n.port = port_;
            n.cmd = seed;
            if (o_.user.empty() && !LoadLibrary(seed)) return false;
            seedNode_ = NodeName(host_, port_);
            // Open from the start, so a server that goes is seen at once.
            n.sub = OpenContext(host_, port_);
            return n.sub != nullptr;
        }
        const bool mapped = ReadSlots(seed, host_);
        Close(seed);
        if (!mapped) return false;
        for (auto& [name, n] : nodes_) {
            if (!n.cmd) n.cmd = OpenContext(n.host, n.port);
            if (!n.cmd || (o_.user.empty() && !LoadLibrary(n.cmd))) return false;
            if (!n.sub) n.sub = OpenContext(n.host, n.port);
            if (!n.sub) return false;
        }
        return true;
    }

    // The map of slots to masters, as CLUSTER SLOTS gives it.
    bool ReadSlots(redisContext* c, const std::string& askedHost) {
        Reply r(static_cast<redisReply*>(redisCommand(c, "CLUSTER SLOTS")));
        if (!r || r->type != REDIS_REPLY_ARRAY || r->elements == 0) {
            engine::Log::Warning("database: the cluster gave no map of its slots");
            return false;
        }
        std::vector<std::string> owners(kSlots);
        for (std::size_t i = 0; i < r->elements; ++i) {
            const redisReply* e = r->element[i];
            if (e->type != REDIS_REPLY_ARRAY || e->elements < 3 || e->element[0]->type != REDIS_REPLY_INTEGER ||
                e->element[1]->type != REDIS_REPLY_INTEGER || e->element[2]->type != REDIS_REPLY_ARRAY ||
                e->element[2]->elements < 2 || !IsText(e->element[2]->element[0]) ||
                e->element[2]->element[1]->type != REDIS_REPLY_INTEGER)
                continue;
            std::string host(e->element[2]->element[0]->str, e->element[2]->element[0]->len);
            // An empty address is the server that answered.
            if (host.empty() || host == "?") host = askedHost;
            const int port = static_cast<int>(e->element[2]->element[1]->integer);
            const std::string name = NodeName(host, port);
            RedisNode& n = nodes_[name];
            n.host = host;
            n.port = port;
            const long long from = std::max<long long>(0, e->element[0]->integer);
            const long long to = std::min<long long>(kSlots - 1, e->element[1]->integer);
            for (long long s = from; s <= to; ++s) owners[static_cast<std::size_t>(s)] = name;
        }
        slots_ = std::move(owners);
        return true;
    }

    // After a MOVED: the map is read again from any master that answers.
    bool RefreshSlots() {
        for (auto& [name, n] : nodes_) {
            if (!n.cmd) continue;
            if (ReadSlots(n.cmd, n.host)) return true;
        }
        return false;
    }

    RedisNode* NodeFor(int bucket) {
        if (!cluster_) {
            auto it = nodes_.find(seedNode_);
            return it == nodes_.end() ? nullptr : &it->second;
        }
        const std::string& name = slots_[static_cast<std::size_t>(SlotOf(kBucketTags[bucket]))];
        return NodeNamed(name);
    }

    // A node named by the map or by a redirection; connected (with the
    // library loaded) on first use.
    RedisNode* NodeNamed(const std::string& name) {
        const auto colon = name.rfind(':');
        if (name.empty() || colon == std::string::npos) return nullptr;
        RedisNode& n = nodes_[name];
        if (n.host.empty()) {
            n.host = name.substr(0, colon);
            n.port = std::atoi(name.c_str() + colon + 1);
        }
        if (!n.cmd) {
            n.cmd = OpenContext(n.host, n.port);
            if (n.cmd && o_.user.empty() && !LoadLibrary(n.cmd)) {
                Close(n.cmd);
                n.cmd = nullptr;
            }
        }
        return n.cmd ? &n : nullptr;
    }

    bool Interrupted() {
        std::lock_guard lock(fdMutex_);
        return interrupted_;
    }

    redisContext* OpenContext(const std::string& host, int port) {
        if (Interrupted()) return nullptr;
        redisContext* c = redisConnectWithTimeout(host.c_str(), port, Tv(o_.connectTimeoutMs));
        if (!c || c->err) {
            if (c) redisFree(c);
            return nullptr;
        }
        {
            // The sockets a quitting game shuts to end a wait for the server.
            std::lock_guard lock(fdMutex_);
            fds_.insert(c->fd);
            if (interrupted_) ::shutdown(c->fd, SHUT_RDWR);
        }
        redisSetTimeout(c, Tv(o_.commandTimeoutMs));
        redisEnableKeepAlive(c);
        if (!o_.user.empty()) {
            Reply r(static_cast<redisReply*>(redisCommand(c, "AUTH %b %b", o_.user.data(), o_.user.size(),
                                                          o_.password.data(), o_.password.size())));
            if (!r || r->type == REDIS_REPLY_ERROR) {
                // The user's name may be told; its password never is.
                if (!loggedAuth_) engine::Log::Error("database: the server refused the login of user " + o_.user);
                loggedAuth_ = true;
                Close(c);
                return nullptr;
            }
            loggedAuth_ = false;
        }
        return c;
    }

    void Close(redisContext* c) {
        if (!c) return;
        {
            std::lock_guard lock(fdMutex_);
            fds_.erase(c->fd);
        }
        redisFree(c);
    }

    // Loads the library unless the server has it (a provisioned one keeps
    // its own, with its secret).
    bool LoadLibrary(redisContext* c) {
        const std::string lib = LibraryWithPrefix("", CloudKey(), cluster_);
        Reply r(static_cast<redisReply*>(redisCommand(c, "FUNCTION LOAD %b", lib.data(), lib.size())));
        if (r && r->type == REDIS_REPLY_STRING) return true;
        if (r && r->type == REDIS_REPLY_ERROR && std::strstr(r->str, "already exists")) return true;
        // (A server with no default user refuses the library's size before
        // it says a login is missing.)
        if (r && r->type == REDIS_REPLY_ERROR && (std::strncmp(r->str, "NOAUTH", 6) == 0 || std::strstr(r->str, "unauthenticated"))) {
            if (!needsLogin_)
                engine::Log::Error("database: the server asks for a login and this game has none "
                                   "(scripts/redis-users makes one for a data folder)");
            needsLogin_ = true;
        } else if (r && r->type == REDIS_REPLY_ERROR)
            engine::Log::Error(std::string("database library: ") + r->str);
        return false;
    }

    void Drop() {
        for (auto& [name, n] : nodes_) {
            Close(n.cmd);
            Close(n.sub);
        }
        nodes_.clear();
        slots_.clear();
        up_ = false;
        moved_ = false;
    }

    void LostSubscription() {
        // Every connection goes, so the next one reads every window again.
        Drop();
        nextAttempt_ = 0;
    }

    bool CatchUp(redisContext* sub) {
        const char* argv[] = {"PING", kCatchUp};
        const size_t lens[] = {4, std::strlen(kCatchUp)};
        if (redisAppendCommandArgv(sub, 2, argv, lens) != REDIS_OK) return false;
        for (;;) {
            void* raw = nullptr;
            if (redisGetReply(sub, &raw) != REDIS_OK || !raw) return false;
            Reply r(static_cast<redisReply*>(raw));
            // Subscribed, the pong is a report of its own; before the first
            // subscription it is a plain answer.
            const bool pong = r->type == REDIS_REPLY_ARRAY ? r->elements >= 2 && IsText(r->element[0]) &&
                                                                 std::string(r->element[0]->str, r->element[0]->len) == "pong"
                                                           : IsText(r.get()) && std::string(r->str, r->len) == kCatchUp;
            if (pong) return true;
            if (!HandleMessage(std::move(r))) return false;
        }
    }

    void Subscribe(const std::string& channel) {
        RedisNode* node = nullptr;
        if (!cluster_) {
            node = NodeFor(0);
        } else {
            const auto close = channel.find('}');
            node = NodeNamed(slots_[static_cast<std::size_t>(SlotOf(channel.substr(1, close - 1)))]);
        }
        if (!node) return LostSubscription();
        if (!node->sub) {
            node->sub = OpenContext(node->host, node->port);
            if (!node->sub) return LostSubscription();
        }
        // A cluster carries the reports on the channel's own master.
        const char* verb = cluster_ ? "SSUBSCRIBE" : "SUBSCRIBE";
        const char* argv[] = {verb, channel.c_str()};
        const size_t lens[] = {std::strlen(verb), channel.size()};
        redisContext* sub = node->sub;
        if (redisAppendCommandArgv(sub, 2, argv, lens) != REDIS_OK) return LostSubscription();
        // Read up to its confirmation; reports on the way are kept.
        for (;;) {
            void* raw = nullptr;
            if (redisGetReply(sub, &raw) != REDIS_OK || !raw) return LostSubscription();
            Reply r(static_cast<redisReply*>(raw));
            if (r->type == REDIS_REPLY_ARRAY && r->elements >= 1 && IsText(r->element[0])) {
                const std::string kind(r->element[0]->str, r->element[0]->len);
                if (kind == "subscribe" || kind == "ssubscribe") {
                    node->channels.insert(channel);
                    return;
                }
            }
            // A slot that moved is refused here: the map is read again.
            if (r->type == REDIS_REPLY_ERROR) return LostSubscription();
            if (!HandleMessage(std::move(r))) return LostSubscription();
        }
    }

    // A key of a server without users goes into the library loaded there.
    std::string CloudKey() const { return IsSocialTokenKey(o_.cloudKey) ? o_.cloudKey : std::string(); }

    // False when the subscription no longer holds (the cluster moved a
    // watched channel's slot away and unsubscribed it).
    bool HandleMessage(Reply r) {
        // Anything else on the channel (a server's odd answer) is no report.
        if (!r || r->type != REDIS_REPLY_ARRAY || r->elements < 3 || !IsText(r->element[0])) return true;
        const std::string kind(r->element[0]->str, r->element[0]->len);
        if (kind == "sunsubscribe") return false;
        if (kind != "message" && kind != "smessage") return true;
        const redisReply* payload = r->element[2];
        if (notify && IsText(payload)) notify(std::string(payload->str, payload->len));
        return true;
    }

    // Runs one call of the library on the master of `bucket`'s slot (the
    // only server when there is no cluster), following the cluster's
    // redirections. One server is called with no key (the library works
    // out its own); a cluster's call names its bucket.
    std::string Eval(const std::vector<std::string>& args, int bucket, Reply& out) {
        return Call(args, "{" + std::string(kBucketTags[bucket]) + "}", false, out);
    }

    // Runs one call that names `key` (always when `named`, else on a cluster
    // only) on the master of its slot.
    std::string Call(const std::vector<std::string>& args, const std::string& key, bool named, Reply& out) {
        if (!up_ && SteadyMs() >= nextAttempt_ && !Interrupted()) Connect();
        if (!up_) return "no connection to the database";
        const bool withKey = named || cluster_;
        std::vector<const char*> argv{"FCALL", kLibrary, withKey ? "1" : "0"};
        std::vector<size_t> lens{5, std::strlen(kLibrary), 1};
        if (withKey) {
            argv.push_back(key.data());
            lens.push_back(key.size());
        }
        for (const auto& a : args) {
            argv.push_back(a.data());
            lens.push_back(a.size());
        }
        RedisNode* node = cluster_ ? NodeNamed(slots_[static_cast<std::size_t>(RedisKeySlot(key))]) : NodeFor(0);
        bool asking = false;
        for (int attempt = 0; attempt < 6; ++attempt) {
            if (!node) {
                Drop();
                nextAttempt_ = 0;
                return "no connection to the database server of this record";
            }
            redisContext* c = node->cmd;
            if (asking) {
                // ASK: this one call goes to the slot's new master, told so.
                const char* a[] = {"ASKING"};
                const size_t l[] = {6};
                redisAppendCommandArgv(c, 1, a, l);
            }
            redisAppendCommandArgv(c, static_cast<int>(argv.size()), argv.data(), lens.data());
            void* raw = nullptr;
            bool lost = false;
            if (asking) {
                lost = redisGetReply(c, &raw) != REDIS_OK || !raw;
                if (raw) freeReplyObject(raw);
                raw = nullptr;
            }
            if (!lost) lost = redisGetReply(c, &raw) != REDIS_OK || !raw;
            out.reset(static_cast<redisReply*>(raw));
            if (lost) {
                const std::string why = c->errstr[0] ? c->errstr : "no answer";
                // The command may or may not have run; the caller is told it
                // failed and nothing is sent again.
                // A lost connection is made again at once; only failed
                // attempts back off.
                Drop();
                nextAttempt_ = 0;
                return "database connection lost: " + why;
            }
            asking = false;
            if (out->type != REDIS_REPLY_ERROR) return {};
            const std::string error(out->str, out->len);
            if (error.find("Function not found") != std::string::npos && o_.user.empty()) {
                // An emptied server forgot the library.
                if (!LoadLibrary(c)) return "the database library could not be loaded";
                continue;
            }
            // "MOVED <slot> <host:port>": the slot is another master's for
            // good; "ASK <slot> <host:port>": it is on its way there, and
            // this call is asked of the new one.
            if (cluster_ && (error.rfind("MOVED ", 0) == 0 || error.rfind("ASK ", 0) == 0)) {
                const auto space = error.rfind(' ');
                const std::string to = error.substr(space + 1);
                if (error[0] == 'M') {
                    if (RefreshSlots()) Moved();
                    node = NodeNamed(to);
                } else {
                    node = NodeNamed(to);
                    asking = true;
                }
                continue;
            }
            // A slot being moved may answer so for a moment.
            if (cluster_ && error.rfind("TRYAGAIN", 0) == 0) continue;
            return "database error: " + error;
        }
        return "the database script could not be run";
    }

    DatabaseOptions o_;
    std::string host_;
    int port_ = 6379;
    bool cluster_ = false;
    bool up_ = false;
    bool moved_ = false;
    std::int64_t nextMapCheck_ = 0;
    std::string seedNode_;
    std::map<std::string, RedisNode> nodes_;
    std::vector<std::string> slots_;
    bool loggedAuth_ = false;
    bool needsLogin_ = false;
    std::set<DbPath> watched_;
    int backoff_ = 0;
    std::int64_t nextAttempt_ = 0;
    bool loggedDown_ = false;
    bool fresh_ = false;
    // Shared with the quitting thread: the open sockets, and whether it quit.
    std::mutex fdMutex_;
    std::set<int> fds_;
    bool interrupted_ = false;
};

}  // namespace

std::string RedisLibrarySource(const std::string& prefix) {
    for (char c : prefix)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) throw std::invalid_argument("a key prefix is letters and digits");
    return LibraryWithPrefix(prefix);
}

std::unique_ptr<DatabaseBackend> MakeRedisBackend(const DatabaseOptions& options, std::string& error) {
    error.clear();
    return std::make_unique<RedisBackend>(options);
}

}  // namespace platform
