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
// JSON) and "level".
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <hiredis/hiredis.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <set>
#include <stdexcept>
#include <utility>

#include "DatabaseBackend.h"
#include "RedisLibrary.h"
#include "engine/Log.h"
#include "platform/SocialSdk.h"

namespace platform {
namespace {

constexpr const char* kLibrary = "swapstead1";

// The library with its secret part of the key names and the key of the
// social tokens, both letters and digits.
std::string LibraryWithPrefix(const std::string& prefix, const std::string& cloudKey = {}) {
    std::string lib = detail::kRedisLibrary;
    for (const auto& [name, value] : {std::pair{"PREFIX", prefix}, {"CLOUDKEY", cloudKey}}) {
        const std::string from = std::string("local ") + name + " = ''";
        const auto at = lib.find(from);
        if (at != std::string::npos) lib.replace(at, from.size(), std::string("local ") + name + " = '" + value + "'");
    }
    return lib;
}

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
    bool Connected() override { return cmd_ != nullptr; }

    std::string Write(const DbPath& path, const DbJson& value, std::int64_t) override {
        std::vector<std::string> args{"set", JoinPath(path)};
        Flatten(value, "", args);
        Reply r;
        return Eval(args, r);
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
        Reply r;
        std::string err = Eval({"get", JoinPath(path)}, r);
        if (!err.empty()) return err;
        text = IsText(r.get()) ? std::string(r->str, r->len) : "null";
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
        Reply r;
        std::string err = Eval(args, r);
        if (!err.empty()) return err;
        out.clear();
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

    std::string CompareAndSet(const DbPath& path, const std::string& expected, const DbJson& value, std::int64_t,
                              bool& swapped, std::string& current) override {
        std::vector<std::string> args{"cas", JoinPath(path), expected};
        Flatten(value, "", args);
        Reply r;
        std::string err = Eval(args, r);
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

    std::string Operate(const std::string& name, const DbJson& args, std::int64_t, DbJson& answer) override {
        Reply r;
        const std::string text = args.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
        std::string err;
        if (IsCloudOperation(name)) {
            // The copy's one key names its slot; the server adds the secret part.
            const DbJson id = args.is_object() ? args.value("id", DbJson()) : DbJson();
            if (!id.is_string() || !IsPlainSocialId(id.get<std::string>())) {
                answer = DbJson{{"ok", false}, {"why", "id"}};
                return {};
            }
            err = Eval({"cloud", name, text}, r, {"{Cloud/" + id.get<std::string>() + "}"});
        } else {
            err = Eval({"op", name, text}, r);
        }
        if (!err.empty()) return err;
        if (!IsText(r.get())) return "unexpected answer to an operation";
        auto a = ParseStored(r->str, r->len, "the answer of " + name);
        if (!a) return "the answer of " + name + " could not be read";
        answer = std::move(*a);
        return {};
    }

    void Watch(const DbPath& path) override {
        const std::string channel = Channel(path);
        if (!watched_.insert(channel).second) return;
        if (sub_) Subscribe(channel);
    }

    int EventFd() override { return sub_ ? sub_->fd : -1; }

    void DrainEvents() override {
        if (!sub_) return;
        pollfd p{sub_->fd, POLLIN, 0};
        if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR))) {
            if (redisBufferRead(sub_) != REDIS_OK) {
                LostSubscription();
                return;
            }
        }
        for (;;) {
            void* raw = nullptr;
            if (redisGetReplyFromReader(sub_, &raw) != REDIS_OK) {
                LostSubscription();
                return;
            }
            if (!raw) break;
            HandleMessage(Reply(static_cast<redisReply*>(raw)));
        }
    }

    // The server answers a PING on the subscription connection after every
    // report it queued there before, so the pong marks the point reached.
    void CatchUp() override {
        if (!sub_) return;
        const char* argv[] = {"PING", kCatchUp};
        const size_t lens[] = {4, std::strlen(kCatchUp)};
        if (redisAppendCommandArgv(sub_, 2, argv, lens) != REDIS_OK) return LostSubscription();
        for (;;) {
            void* raw = nullptr;
            if (redisGetReply(sub_, &raw) != REDIS_OK || !raw) return LostSubscription();
            Reply r(static_cast<redisReply*>(raw));
            // Subscribed, the pong is a report of its own; before the first
            // subscription it is a plain answer.
            const bool pong = r->type == REDIS_REPLY_ARRAY ? r->elements >= 2 && r->element[0]->type == REDIS_REPLY_STRING &&
                                                                 std::string(r->element[0]->str, r->element[0]->len) == "pong"
                                                           : r->type == REDIS_REPLY_STRING && std::string(r->str, r->len) == kCatchUp;
            if (pong) return;
            HandleMessage(std::move(r));
        }
    }

    void Interrupt() override {
        std::lock_guard lock(fdMutex_);
        interrupted_ = true;
        for (int fd : fds_)
            if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
    }

    bool Maintain() override {
        if ((!cmd_ || !sub_) && SteadyMs() >= nextAttempt_) Connect();
        return std::exchange(fresh_, false);
    }

    bool NeedsLogin() const override { return needsLogin_; }

    int NextMaintainMs() override {
        if (cmd_ && sub_) return -1;
        return static_cast<int>(std::max<std::int64_t>(0, nextAttempt_ - SteadyMs()));
    }

private:
    static constexpr const char* kCatchUp = "catch-up";

    std::string Channel(const DbPath& path) const { return "{" + TagOf(path) + "}ev:" + JoinPath(path); }

    bool Connect() {
        Drop();
        if (Interrupted()) return false;
        cmd_ = Open();
        if (cmd_) sub_ = Open(/*subscriber=*/true);
        if (!cmd_ || !sub_) {
            Drop();
            backoff_ = backoff_ ? std::min(backoff_ * 2, o_.backoffMaxMs) : o_.backoffMinMs;
            nextAttempt_ = SteadyMs() + backoff_;
            if (!loggedDown_) engine::Log::Warning("database: no connection to " + host_ + ":" + std::to_string(port_));
            loggedDown_ = true;
            return false;
        }
        backoff_ = 0;
        if (loggedDown_) engine::Log::Info("database: connected again to " + host_ + ":" + std::to_string(port_));
        loggedDown_ = false;
        fresh_ = true;
        for (const auto& ch : watched_) Subscribe(ch);
        return sub_ != nullptr;
    }

    bool Interrupted() {
        std::lock_guard lock(fdMutex_);
        return interrupted_;
    }
    // The sockets a quitting game shuts to end a wait for the server.
    void Track(redisContext* c, bool subscriber) {
        std::lock_guard lock(fdMutex_);
        fds_[subscriber ? 1 : 0] = c ? c->fd : -1;
        if (c && interrupted_) ::shutdown(c->fd, SHUT_RDWR);
    }

    redisContext* Open(bool subscriber = false) {
        redisContext* c = redisConnectWithTimeout(host_.c_str(), port_, Tv(o_.connectTimeoutMs));
        if (!c || c->err) {
            if (c) redisFree(c);
            return nullptr;
        }
        Track(c, subscriber);
        redisSetTimeout(c, Tv(o_.commandTimeoutMs));
        redisEnableKeepAlive(c);
        if (!o_.user.empty()) {
            Reply r(static_cast<redisReply*>(redisCommand(c, "AUTH %b %b", o_.user.data(), o_.user.size(),
                                                          o_.password.data(), o_.password.size())));
            if (!r || r->type == REDIS_REPLY_ERROR) {
                // The user's name may be told; its password never is.
                if (!loggedAuth_) engine::Log::Error("database: the server refused the login of user " + o_.user);
                loggedAuth_ = true;
                Track(nullptr, subscriber);
                redisFree(c);
                return nullptr;
            }
            loggedAuth_ = false;
        } else if (!subscriber && !LoadLibrary(c, CloudKey(), &needsLogin_)) {
            if (needsLogin_ && !loggedNoLogin_)
                engine::Log::Error("database: the server asks for a login and this game has none "
                                   "(scripts/redis-users makes one for a data folder)");
            loggedNoLogin_ = loggedNoLogin_ || needsLogin_;
            Track(nullptr, subscriber);
            redisFree(c);
            return nullptr;
        }
        return c;
    }

    // Loads the library unless the server has it (a provisioned one keeps
    // its own, with its secret).
    static bool LoadLibrary(redisContext* c, const std::string& cloudKey, bool* needsLogin = nullptr) {
        const std::string lib = LibraryWithPrefix("", cloudKey);
        Reply r(static_cast<redisReply*>(redisCommand(c, "FUNCTION LOAD %b", lib.data(), lib.size())));
        if (r && r->type == REDIS_REPLY_STRING) return true;
        if (r && r->type == REDIS_REPLY_ERROR && std::strstr(r->str, "already exists")) return true;
        // (A server with no default user refuses the library's size before
        // it says a login is missing.)
        if (r && r->type == REDIS_REPLY_ERROR && (std::strncmp(r->str, "NOAUTH", 6) == 0 || std::strstr(r->str, "unauthenticated"))) {
            if (needsLogin) *needsLogin = true;
        }
        else if (r && r->type == REDIS_REPLY_ERROR)
            engine::Log::Error(std::string("database library: ") + r->str);
        return false;
    }

    void Drop() {
        Track(nullptr, false);
        Track(nullptr, true);
        if (cmd_) redisFree(cmd_);
        if (sub_) redisFree(sub_);
        cmd_ = sub_ = nullptr;
    }

    void LostSubscription() {
        // Both go, so the next connection reads every window again.
        Drop();
        nextAttempt_ = 0;
    }

    void Subscribe(const std::string& channel) {
        const char* argv[] = {"SUBSCRIBE", channel.c_str()};
        const size_t lens[] = {9, channel.size()};
        if (redisAppendCommandArgv(sub_, 2, argv, lens) != REDIS_OK) return LostSubscription();
        // Read up to its confirmation; reports on the way are kept.
        for (;;) {
            void* raw = nullptr;
            if (redisGetReply(sub_, &raw) != REDIS_OK || !raw) return LostSubscription();
            Reply r(static_cast<redisReply*>(raw));
            if (r->type == REDIS_REPLY_ARRAY && r->elements >= 1 && IsText(r->element[0]) &&
                std::string(r->element[0]->str, r->element[0]->len) == "subscribe")
                return;
            HandleMessage(std::move(r));
        }
    }

    void HandleMessage(Reply r) {
        // Anything else on the channel (a server's odd answer) is no report.
        if (!r || r->type != REDIS_REPLY_ARRAY || r->elements < 3 || !IsText(r->element[0])) return;
        if (std::string(r->element[0]->str, r->element[0]->len) != "message") return;
        const redisReply* payload = r->element[2];
        if (notify && IsText(payload)) notify(std::string(payload->str, payload->len));
    }

    // A key of a server without users goes into the library loaded there.
    std::string CloudKey() const { return IsSocialTokenKey(o_.cloudKey) ? o_.cloudKey : std::string(); }

    std::string Eval(const std::vector<std::string>& args, Reply& out, const std::vector<std::string>& keys = {}) {
        if (!cmd_ && SteadyMs() >= nextAttempt_ && !Interrupted()) Connect();
        if (!cmd_) return "no connection to the database";
        const std::string numKeys = std::to_string(keys.size());
        std::vector<const char*> argv{"FCALL", kLibrary, numKeys.c_str()};
        std::vector<size_t> lens{5, std::strlen(kLibrary), numKeys.size()};
        for (const auto& k : keys) {
            argv.push_back(k.data());
            lens.push_back(k.size());
        }
        for (const auto& a : args) {
            argv.push_back(a.data());
            lens.push_back(a.size());
        }
        for (int attempt = 0; attempt < 2; ++attempt) {
            out.reset(static_cast<redisReply*>(
                redisCommandArgv(cmd_, static_cast<int>(argv.size()), argv.data(), lens.data())));
            if (!out) {
                const std::string why = cmd_->errstr[0] ? cmd_->errstr : "no answer";
                // The command may or may not have run; the caller is told it
                // failed and nothing is sent again.
                // A lost connection is made again at once; only failed
                // attempts back off.
                Drop();
                nextAttempt_ = 0;
                return "database connection lost: " + why;
            }
            if (out->type == REDIS_REPLY_ERROR && std::strstr(out->str, "Function not found") && o_.user.empty()) {
                // An emptied server forgot the library.
                if (!LoadLibrary(cmd_, CloudKey())) return "the database library could not be loaded";
                continue;
            }
            if (out->type == REDIS_REPLY_ERROR) return std::string("database error: ") + out->str;
            return {};
        }
        return "the database script could not be run";
    }

    DatabaseOptions o_;
    std::string host_;
    int port_ = 6379;
    redisContext* cmd_ = nullptr;
    redisContext* sub_ = nullptr;
    bool loggedAuth_ = false;
    bool needsLogin_ = false;
    bool loggedNoLogin_ = false;
    std::set<std::string> watched_;
    int backoff_ = 0;
    std::int64_t nextAttempt_ = 0;
    bool loggedDown_ = false;
    bool fresh_ = false;
    // Shared with the quitting thread: the open sockets, and whether it quit.
    std::mutex fdMutex_;
    int fds_[2] = {-1, -1};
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
