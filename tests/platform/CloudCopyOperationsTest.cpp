// The cloud copy's operations on every kind of store: the embedded one, a
// redis-server with a database user per player (set up by
// scripts/redis-users, which holds the key of the social tokens), one
// without users (whose first client gives the key), and a three-master
// cluster (each copy on the master of its own tag's slot). An account's copy
// is read and written only with that account's token; a friend gets its
// level.
#include <optional>
#include <string>

#include "EngineFixture.h"
#include "RedisCluster.h"
#include "RedisPlayers.h"
#include "RedisRaw.h"
#include "RedisServer.h"
#include "platform/Database.h"
#include "platform/SocialSdk.h"

using platform::DatabaseClient;
using platform::DatabaseOptions;
using platform::DbJson;
using platform::DbOperationResult;
using platform::SocialToken;

namespace {

enum class Store { Embedded, RedisUsers, RedisOpen, Cluster };

constexpr const char* kKey = "k0123456789abcdef0123456789";

class CloudCopyOperations : public testsupport::EngineTest, public ::testing::WithParamInterface<Store> {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (GetParam() == Store::RedisUsers || GetParam() == Store::RedisOpen)
            server_ = std::make_unique<testsupport::RedisServer>(/*appendOnly=*/true);
        if (GetParam() == Store::Cluster) {
            auto& c = testsupport::SharedCluster();
            ASSERT_TRUE(c.Up());
            address_ = c.Address();
            ports_ = c.Ports();
            // The program's other tests loaded the library without a key:
            // these clients load it again with theirs.
            for (int port : ports_) testsupport::RedisCluster::Command(port, {"FUNCTION", "FLUSH"});
        }
        if (server_) address_ = server_->Address();
        key_ = kKey;
        if (GetParam() == Store::RedisUsers) {
            // Two players, say two devices of one account, each a user of its own.
            first_ = testsupport::ProvisionRedisPlayer(*server_, dataDir_ / "device-a");
            second_ = testsupport::ProvisionRedisPlayer(*server_, dataDir_ / "device-b");
            key_ = first_.socialTokenKey;
        }
        a_ = Make(first_, key_);
        b_ = Make(second_, key_);
    }
    void TearDown() override {
        for (auto* c : {&a_, &b_})
            if (*c) (*c)->Shutdown();
        server_.reset();
        EngineTest::TearDown();
    }

    std::shared_ptr<DatabaseClient> Make(const testsupport::RedisLogin& login, const std::string& key,
                                         const std::string& store = "realtime.json") {
        DatabaseOptions o;
        o.deterministic = true;
        o.storeFile = dataDir_ / store;
        o.address = address_;
        o.user = login.user;
        o.password = login.password;
        o.cloudKey = key;
        o.commandTimeoutMs = 2000;
        return DatabaseClient::Create(o);
    }
    DbOperationResult Op(DatabaseClient& c, const std::string& name, DbJson args) {
        std::optional<DbOperationResult> got;
        c.Root().RunOperation(name, std::move(args), [&](const DbOperationResult& r) { got = r; });
        for (int i = 0; i < 100 && !got; ++i) c.Pump();
        EXPECT_TRUE(got.has_value());
        return got.value_or(DbOperationResult{});
    }
    static DbJson Copy(const std::string& id, int level, int gold = 100) {
        return DbJson{{"randomid", 4711}, {"id", id},   {"name", "You"},          {"level", level},
                      {"gold", gold},     {"prop2", 4}, {"uptime", "27.12.2026"}, {"strPlotRecord", "eJwLSS0u0U1PTQEAEh8DnQ=="}};
    }
    DbOperationResult Save(DatabaseClient& c, const std::string& id, const std::string& token, DbJson copy) {
        return Op(c, "cloudSave", {{"id", id}, {"token", token}, {"copy", std::move(copy)}});
    }
    DbOperationResult Load(DatabaseClient& c, const std::string& id, const std::string& token) {
        return Op(c, "cloudRead", {{"id", id}, {"token", token}});
    }
    std::string Token(const std::string& id) const { return SocialToken(key_, id); }

    std::unique_ptr<testsupport::RedisServer> server_;
    std::string address_;
    std::vector<int> ports_;
    testsupport::RedisLogin first_, second_;
    std::string key_;
    std::shared_ptr<DatabaseClient> a_, b_;
};

TEST_P(CloudCopyOperations, AnAccountsOwnCopyIsSavedAndReadBackOnEveryDevice) {
    ASSERT_FALSE(Token("1001").empty());
    // Nothing there yet: an answer without a copy.
    auto r = Load(*a_, "1001", Token("1001"));
    ASSERT_TRUE(r.ok) << r.error << r.refused;
    EXPECT_FALSE(r.answer.contains("copy"));

    ASSERT_TRUE(Save(*a_, "1001", Token("1001"), Copy("1001", 42)).ok);
    // The other device of the account reads it whole, and replaces it.
    r = Load(*b_, "1001", Token("1001"));
    ASSERT_TRUE(r.ok) << r.error << r.refused;
    EXPECT_EQ(r.answer["copy"], Copy("1001", 42));
    ASSERT_TRUE(Save(*b_, "1001", Token("1001"), Copy("1001", 43, 7)).ok);
    EXPECT_EQ(Load(*a_, "1001", Token("1001")).answer["copy"], Copy("1001", 43, 7));

    // A friend reads only the level, with no token; no copy, no level.
    r = Op(*b_, "cloudLevel", {{"id", "1001"}});
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.answer, (DbJson{{"ok", true}, {"level", 43}}));
    r = Op(*b_, "cloudLevel", {{"id", "2002"}});
    ASSERT_TRUE(r.ok);
    EXPECT_FALSE(r.answer.contains("level"));

    if (GetParam() == Store::Cluster) {
        // The whole copy is one key, on the one master of its tag's slot
        // (the others send the asker there).
        int holders = 0;
        for (int port : ports_) holders += testsupport::RedisCluster::Command(port, {"EXISTS", "{Cloud/1001}cloud"}) == "1";
        EXPECT_EQ(holders, 1);
    }
}

TEST_P(CloudCopyOperations, AnotherAccountsCopyIsRefusedToSaveAndToRead) {
    ASSERT_TRUE(Save(*a_, "1001", Token("1001"), Copy("1001", 42)).ok);
    // Account 2002's token names 2002, whoever sends it.
    EXPECT_EQ(Save(*b_, "1001", Token("2002"), Copy("1001", 1)).refused, "token");
    EXPECT_EQ(Load(*b_, "1001", Token("2002")).refused, "token");
    // A copy naming another account than the call's is no copy of it.
    EXPECT_EQ(Save(*b_, "2002", Token("2002"), Copy("1001", 1)).refused, "copy");
    EXPECT_FALSE(Load(*b_, "2002", Token("2002")).answer.contains("copy"));
    EXPECT_EQ(Load(*a_, "1001", Token("1001")).answer["copy"], Copy("1001", 42));
}

TEST_P(CloudCopyOperations, ForgedTokensAreRefused) {
    ASSERT_TRUE(Save(*a_, "1001", Token("1001"), Copy("1001", 42)).ok);
    std::string upper = Token("1001");
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const struct {
        const char* name;
        DbJson token;
    } cases[] = {
        {"none", DbJson()},
        {"empty", ""},
        {"not text", 12345},
        {"zeros", std::string(40, '0')},
        {"signed with another key", SocialToken("kanotherkeyofsixteenormore", "1001")},
        {"upper case", upper},
        {"one more digit", Token("1001") + "0"},
        {"one digit short", Token("1001").substr(1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DbJson save{{"id", "1001"}, {"copy", Copy("1001", 1)}}, load{{"id", "1001"}};
        if (!c.token.is_null()) save["token"] = load["token"] = c.token;
        EXPECT_EQ(Op(*b_, "cloudSave", save).refused, "token");
        EXPECT_EQ(Op(*b_, "cloudRead", load).refused, "token");
    }
    EXPECT_EQ(Load(*a_, "1001", Token("1001")).answer["copy"], Copy("1001", 42));
}

TEST_P(CloudCopyOperations, OnlyAPlainCopyWithinItsBoundsIsKept) {
    const auto with = [](const char* member, DbJson v) {
        DbJson c = Copy("1001", 5);
        if (v.is_null()) c.erase(member);
        else c[member] = std::move(v);
        return c;
    };
    DbJson many = Copy("1001", 5);
    for (int i = 0; i < 30; ++i) many["extra" + std::to_string(i)] = i;
    const struct {
        const char* name;
        DbJson copy;
    } cases[] = {
        {"no level", with("level", DbJson())},
        {"a negative level", with("level", -1)},
        {"a level past the last", with("level", platform::kMaxTeamLevel + 1)},
        {"a level of 1e300", with("level", 1e300)},
        {"a part of a level", with("level", 4.5)},
        {"a level as text", with("level", "5")},
        {"a nested object", with("gold", DbJson{{"a", 1}})},
        {"a list", with("gold", DbJson::array({1, 2}))},
        {"a control character", with("name", "Ann\x1b")},
        {"a bad member name", with("a.b", 1)},
        {"too many members", many},
        {"larger than the cap", with("strPlotRecord", std::string(platform::kMaxCloudCopyBytes, 'x'))},
        {"not an object", DbJson::array({1})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Save(*a_, "1001", Token("1001"), c.copy).refused, "copy");
    }
    EXPECT_FALSE(Load(*a_, "1001", Token("1001")).answer.contains("copy"));
    // An id that is no plain id names no account.
    EXPECT_EQ(Op(*a_, "cloudLevel", {{"id", "10 01"}}).refused, "id");
    EXPECT_EQ(Save(*a_, "", "", Copy("", 5)).refused, "id");
}

// A store without a key keeps no copy; a key longer than the hash's block
// signs as well as a short one.
TEST_P(CloudCopyOperations, TheKeyDecides) {
    if (GetParam() == Store::RedisUsers) GTEST_SKIP() << "a provisioned server always holds its key";
    if (GetParam() == Store::Cluster) GTEST_SKIP() << "the program's one cluster keeps the key its first client gave";
    const std::string longKey(100, 'q');
    for (const std::string& key : {std::string(), longKey}) {
        SCOPED_TRACE(key.empty() ? "no key" : "a long key");
        // A store of its own, so that its library gets this key.
        std::unique_ptr<testsupport::RedisServer> own;
        if (server_) own = std::make_unique<testsupport::RedisServer>();
        DatabaseOptions o;
        o.deterministic = true;
        o.storeFile = dataDir_ / ("store-" + std::to_string(key.size()) + ".json");
        if (own) o.address = own->Address();
        o.cloudKey = key;
        auto c = DatabaseClient::Create(o);
        const std::string token = key.empty() ? SocialToken(kKey, "1001") : SocialToken(key, "1001");
        const auto r = Save(*c, "1001", token, Copy("1001", 9));
        if (key.empty()) {
            EXPECT_EQ(r.refused, "noKey");
            EXPECT_EQ(Load(*c, "1001", token).refused, "noKey");
        } else {
            EXPECT_TRUE(r.ok) << r.error << r.refused;
            EXPECT_EQ(Load(*c, "1001", token).answer["copy"], Copy("1001", 9));
            EXPECT_EQ(Load(*c, "1001", SocialToken(longKey + "r", "1001")).refused, "token");
        }
        c->Shutdown();
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, CloudCopyOperations,
                         ::testing::Values(Store::Embedded, Store::RedisUsers, Store::RedisOpen, Store::Cluster), [](const auto& info) {
                             switch (info.param) {
                             case Store::Embedded: return "Embedded";
                             case Store::RedisUsers: return "RedisUsers";
                             case Store::RedisOpen: return "RedisOpen";
                             case Store::Cluster: break;
                             }
                             return "Cluster";
                         });

// A server with a user per player: what a player's own user can do with the
// copies outside the game, and the key kept across a restart and a second
// run of the script.
class CloudCopyRedisUsers : public CloudCopyOperations {};

TEST_P(CloudCopyRedisUsers, APlayersOwnUserReachesCopiesOnlyThroughTheOperations) {
    ASSERT_TRUE(Save(*a_, "1001", Token("1001"), Copy("1001", 42)).ok);
    testsupport::RedisRaw raw(server_->Address(), second_.user, second_.password);
    // The copy's tag may be named to the library and to nothing else.
    EXPECT_EQ(raw.Run({"HSET", "{Cloud/1001}", "copy", "{}"}).rfind("NOPERM", 0), 0u);
    EXPECT_EQ(raw.Run({"HGETALL", "{Cloud/1001}"}).rfind("NOPERM", 0), 0u);
    EXPECT_EQ(raw.Run({"SET", "{Cloud/1001}x", "1"}).rfind("NOPERM", 0), 0u);
    // The tree holds no copy to read.
    EXPECT_EQ(raw.Run({"FCALL", "swapstead1", "0", "get", "Facebook/1001"}), "(nil)");
    // Another account's copy under this one's key, or another key: refused.
    const std::string mine = DbJson{{"id", "2002"}, {"token", Token("2002")}, {"copy", Copy("2002", 1)}}.dump();
    EXPECT_NE(raw.Run({"FCALL", "swapstead1", "1", "{Cloud/1001}", "cloud", "cloudSave", mine}).find("not the copy of"),
              std::string::npos);
    EXPECT_EQ(raw.Run({"FCALL", "swapstead1", "1", "{Users/x}", "cloud", "cloudSave", mine}).rfind("NOPERM", 0), 0u);
    EXPECT_EQ(Load(*a_, "1001", Token("1001")).answer["copy"], Copy("1001", 42));
}

TEST_P(CloudCopyRedisUsers, TheKeySurvivesARestartAndASecondRunOfTheScript) {
    ASSERT_TRUE(Save(*a_, "1001", Token("1001"), Copy("1001", 42)).ok);
    const auto again = testsupport::ProvisionRedisPlayer(*server_, dataDir_ / "device-a");
    EXPECT_EQ(again.socialTokenKey, key_);
    EXPECT_EQ(again.uid, first_.uid);
    a_->Shutdown();
    b_->Shutdown();
    server_->Restart();
    auto c = Make(again, key_);
    const auto r = Load(*c, "1001", Token("1001"));
    EXPECT_TRUE(r.ok) << r.error << r.refused;
    EXPECT_EQ(r.answer["copy"], Copy("1001", 42));
    c->Shutdown();
}

INSTANTIATE_TEST_SUITE_P(Users, CloudCopyRedisUsers, ::testing::Values(Store::RedisUsers), [](const auto&) { return "Redis"; });

}  // namespace
