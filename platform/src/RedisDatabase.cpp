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
// Every operation is one call of one Lua script, so a write, its index
// changes and its reports happen together or not at all; the server's own
// clock gives the server time. Indexes are made the first time a query asks
// for them and kept by every write after that.
#include <poll.h>
#include <sys/time.h>

#include <hiredis/hiredis.h>

#include <chrono>
#include <cstring>
#include <set>
#include <utility>

#include "DatabaseBackend.h"
#include "engine/Log.h"

namespace platform {
namespace {

const char* const kScript = R"LUA(
local SV = '{".sv":"timestamp"}'
local TEAM = {Team=true, TeamUsers=true, Messages=true, TeamOnlineUsers=true, TeamBlacklist=true}

local function split(p)
  local t = {}
  for s in string.gmatch(p, '[^/]+') do t[#t + 1] = s end
  return t
end
local function sub(parts, n)
  local t = {}
  for i = 1, n do t[i] = parts[i] end
  return t
end
local function with(parts, name)
  local t = sub(parts, #parts)
  t[#t + 1] = name
  return t
end
local function tag(parts)
  local n = #parts
  local t
  if n >= 2 and TEAM[parts[1]] then t = parts[2]
  elseif n >= 3 and parts[1] == 'TeamHelpCount' then t = parts[3]
  elseif n >= 2 then t = parts[1] .. '/' .. parts[2]
  else t = parts[1] or '' end
  return (string.gsub(t, '[{}]', '_'))
end
local function K(kind, parts)
  return '{' .. tag(parts) .. '}' .. kind .. ':' .. table.concat(parts, '/')
end

local function jsonName(s)
  s = string.gsub(s, '\\', '\\\\')
  s = string.gsub(s, '"', '\\"')
  return '"' .. s .. '"'
end

local function exists(parts)
  return redis.call('EXISTS', K('n', parts)) == 1 or redis.call('EXISTS', K('c', parts)) == 1
end

local function text(parts)
  local v = redis.call('GET', K('n', parts))
  if v then return v end
  local kids = redis.call('ZRANGE', K('c', parts), 0, -1)
  if #kids == 0 then return nil end
  local out = {}
  for _, name in ipairs(kids) do
    local t = text(with(parts, name))
    if t then out[#out + 1] = jsonName(name) .. ':' .. t end
  end
  if #out == 0 then return nil end
  return '{' .. table.concat(out, ',') .. '}'
end

local function esc(s)
  s = string.gsub(s, '\1', '\1\2')
  s = string.gsub(s, '%z', '\1\1')
  return s
end
local function numEnc(x)
  local b = {string.byte(struct.pack('>d', x), 1, 8)}
  if b[1] >= 128 then
    for i = 1, 8 do b[i] = 255 - b[i] end
  else
    b[1] = b[1] + 128
  end
  return string.char(unpack(b))
end
-- The sort form of a stored value (its JSON text, '{' for an object, nil).
local function sortForm(t)
  if t == nil then return '0' end
  if t == 'false' then return '1' end
  if t == 'true' then return '2' end
  local c = string.sub(t, 1, 1)
  if c == '"' then return '4' .. esc(cjson.decode(t)) .. '\0' end
  if c == '{' then return '5' end
  return '3' .. numEnc(tonumber(t))
end
local function keyOf(m)
  local c = string.sub(m, 1, 1)
  if c == '3' then return string.sub(m, 10) end
  if c == '4' then
    local z = string.find(m, '%z', 2)
    return string.sub(m, z + 1)
  end
  return string.sub(m, 2)
end

local function memberValue(parts)
  local v = redis.call('GET', K('n', parts))
  if v then return v end
  if redis.call('EXISTS', K('c', parts)) == 1 then return '{' end
  return nil
end

local function reindexOne(g, r, c)
  local ik = K('i', g) .. '|' .. c
  local mk = K('m', g) .. '|' .. c
  local old = redis.call('HGET', mk, r)
  local rp = with(g, r)
  local new = nil
  if exists(rp) then new = sortForm(memberValue(with(rp, c))) .. r end
  if old == new then return end
  if old then redis.call('ZREM', ik, old) end
  if new then
    redis.call('ZADD', ik, 0, new)
    redis.call('HSET', mk, r, new)
  else
    redis.call('HDEL', mk, r)
  end
end
local function reindex(g, r)
  for _, c in ipairs(redis.call('SMEMBERS', K('x', g))) do reindexOne(g, r, c) end
end

local function delTree(parts)
  redis.call('DEL', K('n', parts))
  local ck = K('c', parts)
  for _, name in ipairs(redis.call('ZRANGE', ck, 0, -1)) do delTree(with(parts, name)) end
  redis.call('DEL', ck)
  local xk = K('x', parts)
  for _, c in ipairs(redis.call('SMEMBERS', xk)) do
    redis.call('DEL', K('i', parts) .. '|' .. c, K('m', parts) .. '|' .. c)
  end
  redis.call('DEL', xk)
end

-- Replaces the node at `parts` with the leaves (relative path, JSON text).
local function write(parts, leaves, now)
  delTree(parts)
  local n = #parts
  for i = 1, #leaves, 2 do
    local rel = split(leaves[i])
    local t = leaves[i + 1]
    if t == SV then t = tostring(now) end
    local node = sub(parts, n)
    for _, name in ipairs(rel) do
      redis.call('ZADD', K('c', node), 0, name)
      node = with(node, name)
    end
    redis.call('SET', K('n', node), t)
  end
  local present = #leaves > 0
  for i = n, 1, -1 do
    local parent = sub(parts, i - 1)
    local child = parts[i]
    if present then
      -- A single value above a new child gives way to it.
      redis.call('DEL', K('n', parent))
      redis.call('ZADD', K('c', parent), 0, child)
    elseif not exists(sub(parts, i)) then
      redis.call('ZREM', K('c', parent), child)
    end
    reindex(parent, child)
  end
  for i = 0, n do redis.call('PUBLISH', K('ev', sub(parts, i)), table.concat(parts, '/')) end
end

local function ensureIndex(g, c)
  if redis.call('SISMEMBER', K('x', g), c) == 1 then return end
  redis.call('SADD', K('x', g), c)
  for _, r in ipairs(redis.call('ZRANGE', K('c', g), 0, -1)) do reindexOne(g, r, c) end
end

local function leavesFrom(argv, from)
  local l = {}
  for i = from, #argv do l[#l + 1] = argv[i] end
  return l
end

local function serverNow()
  local t = redis.call('TIME')
  return tonumber(t[1]) * 1000 + math.floor(tonumber(t[2]) / 1000)
end

local op = ARGV[1]
local parts = split(ARGV[2])
if op == 'set' then
  write(parts, leavesFrom(ARGV, 3), serverNow())
  return 1
elseif op == 'get' then
  return text(parts) or false
elseif op == 'cas' then
  local cur = text(parts) or 'null'
  if cur ~= ARGV[3] then return {0, cur} end
  write(parts, leavesFrom(ARGV, 4), serverNow())
  return {1}
elseif op == 'query' then
  -- ARGV: op, path, order ('key' or child), start sort text or '', end or '', first, last
  local order = ARGV[3]
  local first = tonumber(ARGV[6])
  local last = tonumber(ARGV[7])
  local zk
  local lo, hi = '-', '+'
  if order == '' then
    zk = K('c', parts)
    if ARGV[4] ~= '' then lo = '[' .. string.sub(ARGV[4], 2) end
    if ARGV[5] ~= '' then hi = '[' .. string.sub(ARGV[5], 2) end
  else
    ensureIndex(parts, order)
    zk = K('i', parts) .. '|' .. order
    if ARGV[4] ~= '' then lo = '[' .. sortForm(string.sub(ARGV[4], 2)) end
    if ARGV[5] ~= '' then hi = '[' .. sortForm(string.sub(ARGV[5], 2)) .. '\255' end
  end
  local ms
  if last > 0 then
    ms = redis.call('ZREVRANGEBYLEX', zk, hi, lo, 'LIMIT', 0, last)
    local r = {}
    for i = #ms, 1, -1 do r[#r + 1] = ms[i] end
    ms = r
  elseif first > 0 then
    ms = redis.call('ZRANGEBYLEX', zk, lo, hi, 'LIMIT', 0, first)
  else
    ms = redis.call('ZRANGEBYLEX', zk, lo, hi)
  end
  local out = {}
  for _, m in ipairs(ms) do
    local k = m
    if order ~= '' then k = keyOf(m) end
    local t = text(with(parts, k))
    if t then
      out[#out + 1] = k
      out[#out + 1] = t
    end
  end
  return out
end
return redis.error_reply('unknown operation')
)LUA";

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
        Connect();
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
        if (text != "null") out = DbJson::parse(text);
        return {};
    }

    std::string ReadText(const DbPath& path, std::string& text) override {
        Reply r;
        std::string err = Eval({"get", JoinPath(path)}, r);
        if (!err.empty()) return err;
        text = r->type == REDIS_REPLY_STRING ? std::string(r->str, r->len) : "null";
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
        for (std::size_t i = 0; i + 1 < r->elements; i += 2) {
            const redisReply* k = r->element[i];
            const redisReply* t = r->element[i + 1];
            out.emplace_back(std::string(k->str, k->len), DbJson::parse(std::string(t->str, t->len)));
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
        if (r->type != REDIS_REPLY_ARRAY || r->elements < 1) return "unexpected answer to a compare-and-set";
        swapped = r->element[0]->integer == 1;
        if (!swapped && r->elements > 1) current.assign(r->element[1]->str, r->element[1]->len);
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

    bool Maintain() override {
        if ((!cmd_ || !sub_) && SteadyMs() >= nextAttempt_) Connect();
        return std::exchange(fresh_, false);
    }

    int NextMaintainMs() override {
        if (cmd_ && sub_) return -1;
        return static_cast<int>(std::max<std::int64_t>(0, nextAttempt_ - SteadyMs()));
    }

private:
    std::string Channel(const DbPath& path) const { return "{" + TagOf(path) + "}ev:" + JoinPath(path); }

    bool Connect() {
        Drop();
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

    redisContext* Open(bool subscriber = false) {
        redisContext* c = redisConnectWithTimeout(host_.c_str(), port_, Tv(o_.connectTimeoutMs));
        if (!c || c->err) {
            if (c) redisFree(c);
            return nullptr;
        }
        redisSetTimeout(c, Tv(o_.commandTimeoutMs));
        redisEnableKeepAlive(c);
        if (!subscriber) {
            Reply r(static_cast<redisReply*>(redisCommand(c, "SCRIPT LOAD %s", kScript)));
            if (!r || r->type != REDIS_REPLY_STRING) {
                if (r && r->type == REDIS_REPLY_ERROR) engine::Log::Error(std::string("database script: ") + r->str);
                redisFree(c);
                return nullptr;
            }
            sha_.assign(r->str, r->len);
        }
        return c;
    }

    void Drop() {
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
            if (r->type == REDIS_REPLY_ARRAY && r->elements >= 1 && std::string(r->element[0]->str) == "subscribe")
                return;
            HandleMessage(std::move(r));
        }
    }

    void HandleMessage(Reply r) {
        if (!r || r->type != REDIS_REPLY_ARRAY || r->elements < 3) return;
        if (std::string(r->element[0]->str, r->element[0]->len) != "message") return;
        const redisReply* payload = r->element[2];
        if (notify && payload->type == REDIS_REPLY_STRING) notify(std::string(payload->str, payload->len));
    }

    std::string Eval(const std::vector<std::string>& args, Reply& out) {
        if (!cmd_ && SteadyMs() >= nextAttempt_) Connect();
        if (!cmd_) return "no connection to the database";
        std::vector<const char*> argv{"EVALSHA", sha_.c_str(), "0"};
        std::vector<size_t> lens{7, sha_.size(), 1};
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
            if (out->type == REDIS_REPLY_ERROR && std::strncmp(out->str, "NOSCRIPT", 8) == 0) {
                // An emptied server forgot the script.
                Reply load(static_cast<redisReply*>(redisCommand(cmd_, "SCRIPT LOAD %s", kScript)));
                if (!load || load->type != REDIS_REPLY_STRING) return "the database script could not be loaded";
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
    std::string sha_;
    std::set<std::string> watched_;
    int backoff_ = 0;
    std::int64_t nextAttempt_ = 0;
    bool loggedDown_ = false;
    bool fresh_ = false;
};

}  // namespace

std::unique_ptr<DatabaseBackend> MakeRedisBackend(const DatabaseOptions& options, std::string& error) {
    error.clear();
    return std::make_unique<RedisBackend>(options);
}

}  // namespace platform
