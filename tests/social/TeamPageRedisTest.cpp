// The team page on a redis-server of the test's own, and what the server can
// do to it: killed in the middle of a registration, stopped past the veil's
// time-out, restarted empty, gone before the page opens.
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>

#include "RedisRaw.h"
#include "SocialFixture.h"
#include "engine/Log.h"

using namespace socialtest;
using platform::DbJson;

namespace {

constexpr const char* kNoTeam = "00010";
constexpr const char* kNoInternet = "00100";

class TeamPageRedisTest : public SocialTest {
protected:
    void SetUp() override {
        server = std::make_unique<testsupport::RedisServer>(/*appendOnly=*/true);
        SocialTest::SetUp();
    }
    void TearDown() override {
        SocialTest::TearDown();
        server.reset();
    }
};

TEST_F(TeamPageRedisTest, RegistrationAndTheNoTeamPanel) {
    OpenLobby(30);
    EXPECT_EQ(Panels(), "01000");  // the empty server has no switch yet
    Write("TeamState", true);
    OpenLobby(30);
    EXPECT_EQ(Panels(), kNoTeam);
    veil->Open();
    Db().CreateUser("Ann");
    Frames(5);
    const std::string uid = StoredUserId();
    ASSERT_FALSE(uid.empty());
    EXPECT_FALSE(veil->Showing());
    EXPECT_EQ(Read("Users/" + uid + "/name"), "Ann");
}

TEST_F(TeamPageRedisTest, KilledMidRegistrationNothingIsKept) {
    Write("TeamState", true);
    OpenLobby(30);
    veil->Open();
    Db().CreateUser("Ann");
    server->Kill();
    Frames(5);
    EXPECT_FALSE(veil->Showing());      // failure answered, veil closed
    EXPECT_EQ(StoredUserId(), "");      // no registration kept
    EXPECT_EQ(Db().PendingTimeouts(), 0u);
    // With the server gone the probe fails before any network action.
    OpenLobby(30);
    EXPECT_EQ(Panels(), kNoInternet);
    EXPECT_FALSE(Tm()->isInitTeam);
}

TEST_F(TeamPageRedisTest, RestartedEmptyOffersRegistration) {
    Write("TeamState", true);
    OpenLobby(30);
    veil->Open();
    Db().CreateUser("Ann");
    Frames(5);
    ASSERT_FALSE(StoredUserId().empty());
    server->Restart(/*empty=*/true);
    Frames(3);  // the client sees the connection go and comes back
    Write("TeamState", true);
    OpenLobby(30);
    EXPECT_EQ(Panels(), kNoTeam);
    EXPECT_EQ(StoredUserId(), "");
}

class TeamPageStoppedServerTest : public TeamPageRedisTest {
protected:
    void SetUp() override {
        // The client's own thread, as in the game; its command time-out is
        // far past the veil's, so the late answer comes.
        deterministic = false;
        commandTimeoutMs = 60000;
        TeamPageRedisTest::SetUp();
    }
    // Real answers come from the worker thread: waits (bounded) until one is
    // handed over.
    bool AwaitHandOver(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (Db()._actionQueue->Size() == 0 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
        return Db()._actionQueue->Size() > 0;
    }
};

TEST_F(TeamPageStoppedServerTest, StoppedPastTheTimeoutTheLateAnswerActsOnce) {
    Write("TeamState", true);
    OpenLobby(25, 1);
    // Lets the start-up chain reach its panel.
    for (int i = 0; i < 10 && Panels() != kNoTeam; ++i) {
        AwaitHandOver();
        rt().Step(1);
    }
    ASSERT_EQ(Panels(), kNoTeam);
    // The finder's list of teams is asked for too; its answer goes first.
    if (AwaitHandOver(std::chrono::milliseconds(500))) rt().Step(1);
    server->Pause();
    veil->Open();
    Db().CreateUser("Bob");
    rt().Step(16 * 60);  // 16 s of game time with the server stopped
    EXPECT_FALSE(veil->Showing());
    EXPECT_EQ(StoredUserId(), "");
    const auto closes = veil->calls.size();
    server->Resume();
    ASSERT_TRUE(AwaitHandOver());
    rt().Step(2);
    const std::string uid = StoredUserId();
    EXPECT_FALSE(uid.empty());
    EXPECT_EQ(veil->calls.size(), closes);
    rt().Step(20);
    EXPECT_EQ(StoredUserId(), uid);
    EXPECT_EQ(Db()._actionQueue->Size(), 0u);
}

// A server that asks for a login (its default user off, as scripts/redis-users
// leaves it): a game with none says so and has its teams on the embedded
// store; a login the server refuses is an error, and nothing is written under
// another id, on the server or in the embedded store.
class TeamPageLoginTest : public SocialTest {
protected:
    void SetUp() override {
        server = std::make_unique<testsupport::RedisServer>();
        testsupport::RedisRaw raw(server->Address());
        for (const char* user : {"operator", "p_ann"})
            EXPECT_EQ(raw.Run({"ACL", "SETUSER", user, "on", std::string(">") + user + "-pass", "~*", "&*", "+@all"}), "OK");
        EXPECT_EQ(raw.Run({"ACL", "SETUSER", "default", "off"}), "OK");
        receiver_ = engine::Log::AddReceiver([this](engine::LogLevel, const std::string& line) {
            std::lock_guard lock(logMutex_);
            log_.push_back(line);
        });
        SocialTest::SetUp();
    }
    void TearDown() override {
        SocialTest::TearDown();
        engine::Log::RemoveReceiver(receiver_);
        server.reset();
    }
    platform::DatabaseOptions ClientOptions() override {
        auto o = SocialTest::ClientOptions();
        o.user = user_;
        o.password = password_;
        return o;
    }
    // The game again, with this login.
    void StartWith(const std::string& user, const std::string& password) {
        user_ = user;
        password_ = password;
        StopRuntime();
        StartRuntime();
        Boot();
    }
    bool Logged(const std::string& part) {
        std::lock_guard lock(logMutex_);
        return std::any_of(log_.begin(), log_.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }
    std::string ServerKeys() { return testsupport::RedisRaw(server->Address(), "operator", "operator-pass").Run({"DBSIZE"}); }

    std::string user_, password_;
    std::uint64_t receiver_ = 0;
    std::mutex logMutex_;
    std::vector<std::string> log_;
};

TEST_F(TeamPageLoginTest, WithoutALoginTheTeamsRunOnTheEmbeddedStore) {
    OpenLobby(30);
    EXPECT_TRUE(Logged("asks for a login and this game has none"));
    EXPECT_TRUE(Logged("the teams run on the embedded store"));
    EXPECT_FALSE(Db().Client().IsRedis());
    EXPECT_EQ(Panels(), kNoTeam);  // a fresh embedded store has its teams on
    veil->Open();
    Db().CreateUser("Ann");
    Frames(5);
    const std::string uid = StoredUserId();
    ASSERT_FALSE(uid.empty());
    EXPECT_EQ(Read("Users/" + uid + "/name"), "Ann");
    EXPECT_TRUE(std::filesystem::exists(dataDir_ / DBManager::StoreFileName));
    EXPECT_EQ(ServerKeys(), "0");
}

TEST_F(TeamPageLoginTest, ALoginTheServerRefusesIsAnErrorAndWritesNothing) {
    RecordManager::SaveRecord(TeamManager::RecordTable, TeamManager::UserIdKey, std::string("-Nann"));
    StartWith("p_ann", "not-the-password");
    OpenLobby(30);
    EXPECT_TRUE(Logged("the server refused the login of user p_ann"));
    EXPECT_FALSE(Logged("not-the-password"));
    EXPECT_FALSE(Logged("the teams run on the embedded store"));
    EXPECT_EQ(Panels(), kNoInternet);
    // Registering anyway goes nowhere: no second id here, none there.
    veil->Open();
    Db().CreateUser("Ann");
    Frames(5);
    EXPECT_FALSE(veil->Showing());
    EXPECT_EQ(StoredUserId(), "-Nann");
    EXPECT_EQ(ServerKeys(), "0");
    EXPECT_FALSE(std::filesystem::exists(dataDir_ / DBManager::StoreFileName));
}

}  // namespace
