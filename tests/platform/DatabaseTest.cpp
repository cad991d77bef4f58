// The database client's one contract, run on the embedded store and on a
// redis-server of the test's own; then what only Redis can do to a client
// (killed, restarted with and without its data).
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <set>
#include <thread>

#include "EngineFixture.h"
#include "RedisCluster.h"
#include "RedisServer.h"
#include "engine/Clock.h"
#include "platform/Database.h"

namespace {

using platform::DatabaseClient;
using platform::DatabaseOptions;
using platform::DbJson;
using platform::DbResult;

enum class Backend { Embedded, Redis, Cluster };

class DatabaseContract : public testsupport::EngineTest, public ::testing::WithParamInterface<Backend> {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (GetParam() == Backend::Redis) server_ = std::make_unique<testsupport::RedisServer>();
        if (GetParam() == Backend::Cluster) {
            auto& c = testsupport::SharedCluster();
            ASSERT_TRUE(c.Up());
            address_ = c.Address();
            ports_ = c.Ports();
        }
        if (server_) address_ = server_->Address();
        client_ = Make();
    }
    void TearDown() override {
        for (auto& c : clients_) c->Shutdown();
        clients_.clear();
        client_.reset();
        server_.reset();
        EngineTest::TearDown();
    }

    std::shared_ptr<DatabaseClient> Make(bool deterministic = true) {
        DatabaseOptions o;
        o.deterministic = deterministic;
        o.storeFile = dataDir_ / "realtime.json";
        o.address = address_;
        o.commandTimeoutMs = 2000;
        auto c = DatabaseClient::Create(o);
        clients_.push_back(c);
        return c;
    }

    // Pumps until `done` (the server's reports may take a moment to arrive).
    template <class F>
    bool PumpUntil(F done, DatabaseClient* c = nullptr) {
        c = c ? c : client_.get();
        for (int i = 0; i < 200 && !done(); ++i) c->Pump(i == 0 ? 0 : 20);
        return done();
    }

    DbResult Run(std::function<void(platform::DbDone)> op) {
        std::optional<DbResult> got;
        op([&](const DbResult& r) { got = r; });
        EXPECT_TRUE(PumpUntil([&] { return got.has_value(); }));
        return got.value_or(DbResult{});
    }
    DbResult Set(const std::string& path, DbJson v) {
        return Run([&](platform::DbDone d) { client_->Root().Child(path).SetValue(v, d); });
    }
    DbResult Get(const platform::DatabaseQuery& q) {
        return Run([&](platform::DbDone d) { q.GetValue(d); });
    }
    std::vector<std::string> Keys(const DbResult& r) {
        std::vector<std::string> out;
        for (const auto& c : r.snapshot.Children()) out.push_back(c.Key());
        return out;
    }

    std::unique_ptr<testsupport::RedisServer> server_;
    std::string address_;
    std::vector<int> ports_;  // a cluster's masters
    std::shared_ptr<DatabaseClient> client_;
    std::vector<std::shared_ptr<DatabaseClient>> clients_;
};

TEST_P(DatabaseContract, WritesReadsAndRemovals) {
    auto root = client_->Root();
    ASSERT_TRUE(Set("Users/u1", DbJson::parse(R"({"name":"Ann","level":7,"open":true,"gone":null,"list":[1,2]})")).ok);
    DbResult r = Get(root.Child("Users/u1"));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.snapshot.GetRawJsonValue(), R"({"level":7,"list":{"0":1,"1":2},"name":"Ann","open":true})");
    EXPECT_EQ(Get(root.Child("Users/u1/open")).snapshot.ValueText(), "True");
    EXPECT_EQ(Get(root.Child("Users/u1/level")).snapshot.ValueText(), "7");

    // A single value below, then the whole node replaced by a single value.
    ASSERT_TRUE(Set("Users/u1/level", 8).ok);
    EXPECT_EQ(Get(root.Child("Users/u1/level")).snapshot.Value(), 8);
    ASSERT_TRUE(Set("Users/u2", "plain").ok);
    ASSERT_TRUE(Set("Users/u2/name", "Bob").ok);
    EXPECT_EQ(Get(root.Child("Users/u2")).snapshot.GetRawJsonValue(), R"({"name":"Bob"})");

    ASSERT_TRUE(Run([&](platform::DbDone d) { root.Child("Users/u1").RemoveValue(d); }).ok);
    EXPECT_FALSE(Get(root.Child("Users/u1")).snapshot.Exists());
    EXPECT_EQ(Get(root.Child("Users/u1")).snapshot.GetRawJsonValue(), "");
    // Removing the last child removes the emptied parent.
    ASSERT_TRUE(Run([&](platform::DbDone d) { root.Child("Users/u2/name").RemoveValue(d); }).ok);
    EXPECT_FALSE(Get(root.Child("Users")).snapshot.Exists());
}

TEST_P(DatabaseContract, BadKeysAreRefusedAndTouchNothing) {
    auto root = client_->Root();
    for (const std::string& bad : std::vector<std::string>{"a.b", "a#", "$x", "[1]", "x]", std::string("c\x01", 2), std::string(769, 'k')}) {
        DbResult r = Run([&](platform::DbDone d) { root.Child("Users").Child(bad).SetValue(1, d); });
        EXPECT_FALSE(r.ok) << bad;
    }
    // An id holding "/" is two parts to Child: callers check parts first.
    EXPECT_FALSE(platform::IsValidKey("team/other"));
    DbResult member = Set("Users/u9", DbJson::parse(R"({"ok":1,"bad/name":2})"));
    EXPECT_FALSE(member.ok);
    EXPECT_FALSE(Get(root.Child("Users/u9")).snapshot.Exists());
    EXPECT_TRUE(platform::IsValidKey(std::string(768, 'k')));
}

TEST_P(DatabaseContract, TeamStateReadsAsItsText) {
    struct Case {
        DbJson value;
        const char* text;
    };
    for (const Case& c : {Case{true, "True"}, Case{"true", "true"}, Case{"True", "True"}, Case{"TRUE", "TRUE"}}) {
        ASSERT_TRUE(Set("TeamState", c.value).ok);
        EXPECT_EQ(Get(client_->Root().Child("TeamState")).snapshot.ValueText(), c.text);
    }
    ASSERT_TRUE(Run([&](platform::DbDone d) { client_->Root().Child("TeamState").RemoveValue(d); }).ok);
    DbResult missing = Get(client_->Root().Child("TeamState"));
    EXPECT_TRUE(missing.ok);
    EXPECT_FALSE(missing.snapshot.Exists());
}

TEST_P(DatabaseContract, ServerTimeReplacesThePlaceholder) {
    engine::Clock::Set(kStartTime + 5);
    DbJson msg = {{"text", ""}, {"timestamp", platform::ServerTimestamp()}};
    ASSERT_TRUE(Set("Messages/t1/m1", msg).ok);
    DbJson stored = Get(client_->Root().Child("Messages/t1/m1/timestamp")).snapshot.Value();
    ASSERT_TRUE(stored.is_number_integer()) << stored.dump();
    if (GetParam() == Backend::Embedded) EXPECT_EQ(stored.get<std::int64_t>(), engine::Clock::NowMillis());
    else EXPECT_GT(stored.get<std::int64_t>(), 1600000000000);  // the server's own clock
}

TEST_P(DatabaseContract, QueriesByChildAndKey) {
    DbJson teams = DbJson::object();
    for (int i = 0; i < 120; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "t%03d", i);
        teams[key] = {{"userNum", (i * 7) % 50}, {"level", i % 10}, {"score", i * 3}, {"name", std::string("n") + key},
                      {"timestamp", 1000 + i}};
    }
    teams["t050"]["name"] = "bear";
    teams["t051"]["name"] = "b";
    teams["t052"]["name"] = "cat";
    teams["t053"]["name"] = "bz";
    ASSERT_TRUE(Set("Team", teams).ok);
    auto team = client_->Root().Child("Team");

    // The model's order, ties by key.
    auto expect = [&](const platform::DatabaseQuery& q) {
        std::vector<std::string> want;
        for (const auto& [k, v] : platform::RunQueryOn(teams, q.GetBounds())) want.push_back(k);
        return want;
    };
    struct Case {
        const char* what;
        platform::DatabaseQuery q;
        std::size_t size;
    };
    const Case cases[] = {
        {"userNum first 70", team.OrderByChild("userNum").LimitToFirst(70), 70},
        {"level last 50", team.OrderByChild("level").LimitToLast(50), 50},
        {"score last 50", team.OrderByChild("score").LimitToLast(50), 50},
        {"timestamp last 60", team.OrderByChild("timestamp").LimitToLast(60), 60},
        {"name prefix b", team.OrderByChild("name").StartAt("b").EndAt("b\xf4\x8f\xbf\xbf").LimitToFirst(50), 3},
        {"name from b on", team.OrderByChild("name").StartAt("b"), 120},
        {"score up to 30", team.OrderByChild("score").EndAt(30), 11},
        {"keys last 30", team.OrderByKey().LimitToLast(30), 30},
        {"keys from t100", team.OrderByKey().StartAt("t100"), 20},
    };
    for (const auto& c : cases) {
        DbResult r = Get(c.q);
        ASSERT_TRUE(r.ok) << c.what << ": " << r.error;
        EXPECT_EQ(Keys(r), expect(c.q)) << c.what;
        EXPECT_EQ(r.snapshot.ChildrenCount(), c.size) << c.what;
    }
    EXPECT_EQ(Keys(Get(cases[4].q)), (std::vector<std::string>{"t051", "t050", "t053"}));

    // Mixed types: missing, false, true, numbers, texts, objects; ties by key.
    ASSERT_TRUE(Set("Mixed", DbJson::parse(R"({"a":{"v":"x"},"b":{"v":2},"c":{"w":1},"d":{"v":true},
        "e":{"v":false},"f":{"v":{"deep":1}},"g":{"v":-3.5},"h":{"v":2},"i":{"v":""}})")).ok);
    auto mixed = client_->Root().Child("Mixed").OrderByChild("v");
    EXPECT_EQ(Keys(Get(mixed)), (std::vector<std::string>{"c", "e", "d", "g", "b", "h", "i", "a", "f"}));
    EXPECT_EQ(Keys(Get(mixed.StartAt(2).EndAt("x"))), (std::vector<std::string>{"b", "h", "i", "a"}));

    // The index follows later writes.
    ASSERT_TRUE(Set("Team/t000/userNum", 99).ok);
    ASSERT_TRUE(Set("Team/zzz", DbJson{{"userNum", -1}}).ok);
    DbResult after = Get(team.OrderByChild("userNum").LimitToFirst(3));
    EXPECT_EQ(Keys(after).front(), "zzz");
    EXPECT_EQ(Keys(Get(team.OrderByChild("userNum").LimitToLast(1))), (std::vector<std::string>{"t000"}));
}

TEST_P(DatabaseContract, ChildListenerOnALastWindow) {
    DbJson chat = DbJson::object();
    for (int i = 0; i < 40; ++i) chat["m" + std::to_string(100 + i)] = {{"n", i}};
    ASSERT_TRUE(Set("Messages/t1", chat).ok);
    std::vector<std::string> added, changed;
    auto reg = client_->Root().Child("Messages/t1").LimitToLast(30).AddChildListener(
        {[&](const platform::DataSnapshot& s) { added.push_back(s.Key()); },
         [&](const platform::DataSnapshot& s) { changed.push_back(s.Key()); }, {}});
    ASSERT_TRUE(PumpUntil([&] { return added.size() >= 30; }));
    EXPECT_EQ(added.front(), "m110");
    EXPECT_EQ(added.back(), "m139");

    ASSERT_TRUE(Set("Messages/t1/m140", DbJson{{"n", 40}}).ok);
    ASSERT_TRUE(PumpUntil([&] { return added.size() == 31; }));
    EXPECT_EQ(added.back(), "m140");
    ASSERT_TRUE(Set("Messages/t1/m120/n", 99).ok);
    ASSERT_TRUE(PumpUntil([&] { return changed.size() == 1; }));
    EXPECT_EQ(changed, (std::vector<std::string>{"m120"}));
    ASSERT_TRUE(Set("Messages/t1/m100/n", 99).ok);  // outside the window
    ASSERT_TRUE(Run([&](platform::DbDone d) { client_->Root().Child("Messages/t1/m130").RemoveValue(d); }).ok);
    // Another client's write arrives through the server's reports.
    auto other = Make();
    std::optional<DbResult> late;
    other->Root().Child("Messages/t1/m141").SetValue(DbJson{{"n", 41}}, [&](const DbResult& r) { late = r; });
    ASSERT_TRUE(PumpUntil([&] { return late.has_value(); }, other.get()));
    ASSERT_TRUE(PumpUntil([&] { return added.size() == 33; }));
    for (int i = 0; i < 5; ++i) client_->Pump(10);
    // The removal is not reported; its place in the last 30 goes to the
    // newest entry outside, which enters the window as added.
    EXPECT_EQ(std::vector<std::string>(added.begin() + 31, added.end()), (std::vector<std::string>{"m110", "m141"}));
    EXPECT_EQ(changed, (std::vector<std::string>{"m120"}));
    reg.Remove();
    ASSERT_TRUE(Set("Messages/t1/m142", DbJson{{"n", 42}}).ok);
    for (int i = 0; i < 3; ++i) client_->Pump(10);
    EXPECT_EQ(added.size(), 33u);
}

TEST_P(DatabaseContract, TransactionsRacedByTwoClients) {
    auto a = Make(false), b = Make(false);
    std::atomic<int> commits{0}, aborts{0};
    constexpr int kSlots = 20;
    std::atomic<int> done{0};
    auto claim = [&](DatabaseClient& c, const std::string& who) {
        for (int i = 0; i < kSlots; ++i) {
            c.Root().Child("Slots/s" + std::to_string(i)).RunTransaction(
                [who](platform::MutableData& d) {
                    if (!d.value.is_null()) return platform::TransactionOutcome::Abort;
                    d.value = who;
                    return platform::TransactionOutcome::Success;
                },
                [&](const platform::TransactionResult& r) {
                    (r.committed ? commits : aborts)++;
                    done++;
                });
            c.Root().Child("Counter").RunTransaction([](platform::MutableData& d) {
                d.value = (d.value.is_number() ? d.value.get<int>() : 0) + 1;
                return platform::TransactionOutcome::Success;
            }, [&](const platform::TransactionResult& r) {
                EXPECT_TRUE(r.committed) << r.error;
                done++;
            });
        }
    };
    std::thread ta([&] { claim(*a, "a"); }), tb([&] { claim(*b, "b"); });
    ta.join();
    tb.join();
    while (done < 4 * kSlots) std::this_thread::yield();
    EXPECT_EQ(commits, kSlots);
    EXPECT_EQ(aborts, kSlots);
    EXPECT_EQ(Get(client_->Root().Child("Counter")).snapshot.Value(), 2 * kSlots);
    EXPECT_EQ(Get(client_->Root().Child("Slots")).snapshot.ChildrenCount(), static_cast<std::size_t>(kSlots));
    // An aborted transaction writes nothing and says so.
    std::optional<platform::TransactionResult> r;
    client_->Root().Child("Slots/s0").RunTransaction([](platform::MutableData&) { return platform::TransactionOutcome::Abort; },
                                                     [&](const platform::TransactionResult& t) { r = t; });
    ASSERT_TRUE(PumpUntil([&] { return r.has_value(); }));
    EXPECT_FALSE(r->committed);
    EXPECT_TRUE(r->error.empty());
}

const char* BackendName(Backend b) { return b == Backend::Redis ? "Redis" : b == Backend::Cluster ? "Cluster" : "Embedded"; }

INSTANTIATE_TEST_SUITE_P(Backends, DatabaseContract, ::testing::Values(Backend::Embedded, Backend::Redis, Backend::Cluster),
                         [](const auto& info) { return BackendName(info.param); });

// A cluster moves a slot from one master to another while two clients
// use a record in it: each call follows the cluster's redirections (ASK
// while the slot is on its way, MOVED once it is there) and the listener of
// the second client goes on hearing the first one's writes.
class ClusterRouting : public DatabaseContract {
protected:
    static std::string Cmd(int port, const std::vector<std::string>& args) {
        return testsupport::RedisCluster::Command(port, args);
    }
    // The items of a list answer.
    static std::vector<std::string> Items(const std::string& text) {
        std::vector<std::string> out;
        std::size_t from = 0;
        while (from < text.size()) {
            const auto nl = text.find('|', from);
            out.push_back(text.substr(from, nl == std::string::npos ? std::string::npos : nl - from));
            if (nl == std::string::npos) break;
            from = nl + 1;
        }
        return out;
    }
    // The master whose keys hold `part`.
    int Holder(const std::string& part) {
        for (int port : ports_)
            if (!Cmd(port, {"KEYS", "*" + part + "*"}).empty()) return port;
        return -1;
    }
};

TEST_P(ClusterRouting, ASlotMovedUnderTwoClients) {
    auto root = client_->Root();
    ASSERT_TRUE(Set("Messages/t1/m1", DbJson{{"n", 1}}).ok);
    auto other = Make();
    std::vector<std::string> added;
    auto reg = other->Root().Child("Messages/t1").LimitToLast(30).AddChildListener(
        {[&](const platform::DataSnapshot& s) { added.push_back(s.Key()); }, {}, {}});
    ASSERT_TRUE(PumpUntil([&] { return added.size() == 1; }, other.get()));

    const int from = Holder("Messages/t1");
    ASSERT_GT(from, 0);
    const int to = from == ports_[0] ? ports_[1] : ports_[0];
    const std::string key = Items(Cmd(from, {"KEYS", "*Messages/t1*"})).front();
    const std::string slot = Cmd(from, {"CLUSTER", "KEYSLOT", key});
    const std::string fromId = Cmd(from, {"CLUSTER", "MYID"}), toId = Cmd(to, {"CLUSTER", "MYID"});
    ASSERT_EQ(Cmd(to, {"CLUSTER", "SETSLOT", slot, "IMPORTING", fromId}), "OK");
    ASSERT_EQ(Cmd(from, {"CLUSTER", "SETSLOT", slot, "MIGRATING", toId}), "OK");
    // Key by key (a name may hold "|", which joins a list's answer).
    for (int moved = 0;; ++moved) {
        const std::string k = Cmd(from, {"CLUSTER", "GETKEYSINSLOT", slot, "1"});
        if (k.empty()) break;
        ASSERT_LT(moved, 100000);
        ASSERT_EQ(Cmd(from, {"MIGRATE", "127.0.0.1", std::to_string(to), k, "0", "5000"}), "OK");
    }

    // On its way: the old master sends each call on (ASK).
    ASSERT_TRUE(Set("Messages/t1/m2", DbJson{{"n", 2}}).ok);
    EXPECT_EQ(Keys(Get(root.Child("Messages/t1").OrderByKey())), (std::vector<std::string>{"m1", "m2"}));
    EXPECT_EQ(Holder("Messages/t1"), to);

    // There: the client's map is out of date until the MOVED.
    for (int port : ports_) ASSERT_EQ(Cmd(port, {"CLUSTER", "SETSLOT", slot, "NODE", toId}), "OK");
    ASSERT_TRUE(Set("Messages/t1/m3", DbJson{{"n", 3}}).ok);
    EXPECT_EQ(Keys(Get(root.Child("Messages/t1").OrderByKey())), (std::vector<std::string>{"m1", "m2", "m3"}));
    EXPECT_EQ(Holder("Messages/t1"), to);

    // The listener's channel went with the slot. Its client learns so at its
    // own next MOVED (or its next look at the map), listens again on the
    // new master, reads the window again, and hears what comes next.
    std::optional<DbResult> own;
    other->Root().Child("Messages/t1/m4").SetValue(DbJson{{"n", 4}}, [&](const DbResult& r) { own = r; });
    ASSERT_TRUE(PumpUntil([&] { return own.has_value() && added.size() == 4; }, other.get()));
    ASSERT_TRUE(own->ok) << own->error;
    ASSERT_TRUE(Set("Messages/t1/m5", DbJson{{"n", 5}}).ok);
    ASSERT_TRUE(PumpUntil([&] { return added.size() == 5; }, other.get()));
    EXPECT_EQ(added, (std::vector<std::string>{"m1", "m2", "m3", "m4", "m5"}));
    reg.Remove();
}

INSTANTIATE_TEST_SUITE_P(Cluster, ClusterRouting, ::testing::Values(Backend::Cluster), [](const auto&) { return "Cluster"; });

// The cluster's slot of a key, as the servers compute it.
TEST(ClusterSlots, KeysAndHashTags) {
    struct Case {
        const char* key;
        int slot;
    };
    for (const Case& c : {Case{"123456789", 12739}, Case{"{b22}", 237}, Case{"{b61}x", 15434}}) {
        EXPECT_EQ(platform::RedisKeySlot(c.key), c.slot) << c.key;
    }
    auto& cluster = testsupport::SharedCluster();
    ASSERT_TRUE(cluster.Up());
    for (const std::string key : {"123456789", "{user1000}.following", "foo{}{bar}", "foo{{bar}}zap", "{b3}n:Team/x"})
        EXPECT_EQ(std::to_string(platform::RedisKeySlot(key)), testsupport::RedisCluster::Command(cluster.Ports()[0], {"CLUSTER", "KEYSLOT", key}))
            << key;
}

TEST(PushKeys, ThousandInOneMillisecondStayOrdered) {
    platform::PushKeyGenerator gen;
    std::vector<std::string> keys;
    for (int i = 0; i < 1000; ++i) keys.push_back(gen.Next(1767258000123));
    keys.push_back(gen.Next(1767258000124));
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), keys.size());
    for (const auto& k : keys) EXPECT_TRUE(platform::IsValidKey(k));
    // Two generators in the same millisecond do not collide.
    platform::PushKeyGenerator other;
    EXPECT_NE(other.Next(1767258000123), keys.front());
}

class EmbeddedStore : public testsupport::EngineTest {};

TEST_F(EmbeddedStore, SeededKeptAndRepaired) {
    const auto file = dataDir_ / "realtime.json";
    auto make = [&] {
        DatabaseOptions o;
        o.deterministic = true;
        o.storeFile = file;
        return DatabaseClient::Create(o);
    };
    auto read = [](DatabaseClient& c, const std::string& path) {
        std::optional<DbResult> got;
        c.Root().Child(path).GetValue([&](const DbResult& r) { got = r; });
        c.Pump();
        return got.value();
    };
    {
        auto c = make();
        EXPECT_EQ(read(*c, "TeamState").snapshot.ValueText(), "True");
        c->Root().Child("Users/u1/name").SetValue("Ann");
        c->Pump();
    }
    {
        auto c = make();  // a restart keeps the lone player's records
        EXPECT_EQ(read(*c, "Users/u1/name").snapshot.ValueText(), "Ann");
    }
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".tmp"));
    std::ofstream(file) << "{\"Users\": [broken";
    {
        auto c = make();
        EXPECT_EQ(read(*c, "TeamState").snapshot.ValueText(), "True");
        EXPECT_FALSE(read(*c, "Users").snapshot.Exists());
    }
    EXPECT_TRUE(std::filesystem::exists(file.string() + ".broken"));
}

// ---- what a server can do to its clients ---------------------------------------------------

class RedisFailures : public testsupport::EngineTest {
protected:
    // The command timeout is what a stopped server is found out by; it is
    // long enough that a loaded machine's slow fsync is not taken for one.
    std::shared_ptr<DatabaseClient> Make(testsupport::RedisServer& s) {
        DatabaseOptions o;
        o.deterministic = true;
        o.address = s.Address();
        o.commandTimeoutMs = 3000;
        o.connectTimeoutMs = 3000;
        o.backoffMinMs = 1;
        o.backoffMaxMs = 20;
        return DatabaseClient::Create(o);
    }
    // Pumps until `done`; the bound only keeps a broken build from hanging.
    template <class F>
    static bool PumpUntil(DatabaseClient& c, F done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (bool first = true; !done() && std::chrono::steady_clock::now() < until; first = false) c.Pump(first ? 0 : 20);
        return done();
    }
    static DbResult Set(DatabaseClient& c, const std::string& path, DbJson v) {
        std::optional<DbResult> got;
        c.Root().Child(path).SetValue(std::move(v), [&](const DbResult& r) { got = r; });
        PumpUntil(c, [&] { return got.has_value(); });
        return got.value_or(DbResult{});
    }
};

TEST_F(RedisFailures, KilledStoppedAndRestarted) {
    testsupport::RedisServer server(/*appendOnly=*/true);
    auto c = Make(server);
    ASSERT_TRUE(Set(*c, "Messages/t1/m1", DbJson{{"n", 1}}).ok);
    std::vector<std::string> added;
    auto reg = c->Root().Child("Messages/t1").LimitToLast(30).AddChildListener(
        {[&](const platform::DataSnapshot& s) { added.push_back(s.Key()); }, {}, {}});
    ASSERT_TRUE(PumpUntil(*c, [&] { return added.size() == 1; }));

    // Killed: the next operation fails, nothing is written.
    server.Kill();
    DbResult failed = Set(*c, "Messages/t1/m2", DbJson{{"n", 2}});
    EXPECT_FALSE(failed.ok);
    EXPECT_FALSE(c->IsConnected());

    // Back with its data: entries written meanwhile by another client reach
    // the listener once each.
    server.Restart();
    auto other = Make(server);
    ASSERT_TRUE(Set(*other, "Messages/t1/m3", DbJson{{"n", 3}}).ok);
    ASSERT_TRUE(Set(*other, "Messages/t1/m4", DbJson{{"n", 4}}).ok);
    ASSERT_TRUE(PumpUntil(*c, [&] { return added.size() >= 3; }));
    for (int i = 0; i < 5; ++i) c->Pump(10);
    EXPECT_EQ(added, (std::vector<std::string>{"m1", "m3", "m4"}));
    EXPECT_TRUE(c->IsConnected());

    // Stopped past the command timeout: failure answered, the connection
    // made again once it runs.
    server.Pause();
    DbResult late = Set(*c, "Messages/t1/m5", DbJson{{"n", 5}});
    EXPECT_FALSE(late.ok);
    server.Resume();
    EXPECT_TRUE(Set(*c, "Messages/t1/m6", DbJson{{"n", 6}}).ok);

    // Back empty: the script is loaded again and reads find nothing. The
    // first reads may fail while the client finds the server gone and
    // connects again.
    server.Restart(/*empty=*/true);
    std::optional<DbResult> got;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!(got && got->ok) && std::chrono::steady_clock::now() < until) {
        got.reset();
        c->Pump(20);  // lets the back-off run out
        c->Root().Child("Messages/t1/m1").GetValue([&](const DbResult& r) { got = r; });
        PumpUntil(*c, [&] { return got.has_value(); });
    }
    ASSERT_TRUE(got && got->ok) << (got ? got->error : "");
    EXPECT_FALSE(got->snapshot.Exists());
    EXPECT_TRUE(Set(*c, "TeamState", true).ok);
    reg.Remove();
}

}  // namespace
