#pragma once
// Team tests: the game as the executable starts it, in the lobby, with the
// social layer registered, a recording veil and the database client in
// deterministic mode (answers held until the test pumps them) on the
// embedded store, or on a redis-server of the test's own.
#include <atomic>
#include <chrono>
#include <thread>

#include "LobbyFixture.h"
#include "RedisCluster.h"
#include "RedisServer.h"
#include "framework/RecordManager.h"
#include "lobby/LevelScene.h"
#include "social/DBManager.h"
#include "social/SocialStart.h"
#include "social/TeamManager.h"
#include "social/testing/RecordingVeil.h"

namespace socialtest {

// The path of an object from its root, as a click names it.
inline std::string PathOf(engine::GameObject* go) {
    std::string path;
    for (engine::Transform* t = go ? go->transform() : nullptr; t; t = t->parent())
        path = t->gameObject()->name() + (path.empty() ? "" : "/" + path);
    return path;
}

// The cluster is the test program's one (started once), without users.
enum class Backend { Embedded, Redis, Cluster };
inline const char* BackendName(Backend b) { return b == Backend::Redis ? "Redis" : b == Backend::Cluster ? "Cluster" : "Embedded"; }

class SocialTest : public lobbytest::LobbyTest {
protected:
    void Prepare() override {
        social::RegisterSocialComponents();
        social::RegisterServices();
        // After the services, which put the shop's veil in place.
        veil = social::InstallRecordingVeil();
        DBManager::SetClientOptions(ClientOptions());
    }

    virtual platform::DatabaseOptions ClientOptions() {
        platform::DatabaseOptions o;
        o.deterministic = deterministic;
        o.storeFile = dataDir_ / DBManager::StoreFileName;
        if (server) o.address = server->Address();
        if (cluster) o.address = cluster->Address();
        o.commandTimeoutMs = commandTimeoutMs;
        o.backoffMinMs = 1;
        o.backoffMaxMs = 20;
        return o;
    }

    DBManager& Db() { return *DBManager::Instance(); }
    TeamManager* Tm() { return TeamManager::Instance(); }
    platform::DatabaseReference Root() { return Db().Client().Root(); }

    // Frames, with the client's held answers let through before each.
    void Frames(int n, bool pump = true) {
        for (int i = 0; i < n; ++i) {
            if (pump && DBManager::Instance() && Db().app) Db().app->Pump(Remote() ? 5 : 0);
            rt().Step(1);
        }
    }
    // The lobby again with the player at `levelsPassed`, then the chain run.
    void OpenLobby(std::int32_t levelsPassed, int frames = 30) {
        SetLevelsPassed(levelsPassed);
        rt().LoadSceneNow(ApplicationManager::LevelScene);
        Frames(frames);
    }
    // Straight into the record: this build may ship fewer levels than the
    // team page asks for.
    void SetLevelsPassed(std::int32_t n) { RecordManager::SaveRecord(UserData::c_table, "UserLevel", n); }
    // Writes straight through the client, waiting for its answer.
    void Write(const std::string& path, platform::DbJson v) {
        auto done = std::make_shared<std::atomic<bool>>(false);
        Root().Child(path).SetValue(std::move(v), [done](const platform::DbResult& r) {
            EXPECT_TRUE(r.ok) << r.error;
            *done = true;
        });
        ASSERT_TRUE(AwaitClient([&] { return done->load(); }));
    }
    platform::DbJson Read(const std::string& path) {
        auto got = std::make_shared<platform::DbJson>();
        auto done = std::make_shared<std::atomic<bool>>(false);
        Root().Child(path).GetValue([got, done](const platform::DbResult& r) {
            *got = r.snapshot.Value();
            *done = true;
        });
        EXPECT_TRUE(AwaitClient([&] { return done->load(); }));
        return *got;
    }
    // Deterministic: pumps until `done`; threaded: waits (bounded) for the
    // client's own thread.
    template <class F>
    bool AwaitClient(F done) {
        if (deterministic) {
            for (int i = 0; i < 200 && !done(); ++i) Db().app->Pump(Remote() ? 5 : 0);
            return done();
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
        return done();
    }
    // One of the database's team operations as another player `uid`.
    platform::DbOperationResult As(const std::string& uid, const std::string& op, platform::DbJson args) {
        args["uid"] = uid;
        std::optional<platform::DbOperationResult> got;
        Root().RunOperation(op, std::move(args), [&](const platform::DbOperationResult& r) { got = r; });
        EXPECT_TRUE(AwaitClient([&] { return got.has_value(); }));
        return got.value_or(platform::DbOperationResult{});
    }
    // Another player, registered at `level`; returns its uid.
    std::string Other(const std::string& name, int level) {
        const std::string uid = "-Nu" + std::to_string(others_++) + name;
        EXPECT_TRUE(As(uid, "register", {{"user", {{"name", name}, {"level", level}}}}).ok);
        return uid;
    }
    // Which of the five panels show: lock, loading, no internet, create, my team.
    std::string Panels() {
        TeamManager* t = Tm();
        if (!t) return "none";
        std::string s;
        for (auto* p : {&t->lockParent, &t->loadingParent, &t->nointernetParent, &t->createTeamParent, &t->myTeamParent})
            s += (*p && (*p)->activeSelf()) ? '1' : '0';
        return s;
    }
    std::string StoredUserId() { return RecordManager::GetStringRecord(TeamManager::RecordTable, TeamManager::UserIdKey, ""); }

    // The server (or cluster) of the backend asked for; none for the embedded store.
    void UseBackend(Backend b, bool appendOnly = false) {
        if (b == Backend::Redis) server = std::make_unique<testsupport::RedisServer>(appendOnly);
        if (b == Backend::Cluster) {
            cluster = &testsupport::SharedCluster();
            ASSERT_TRUE(cluster->Up());
        }
    }
    bool Remote() const { return server || cluster; }

    bool deterministic = true;
    int others_ = 0;
    int commandTimeoutMs = 2000;
    std::unique_ptr<testsupport::RedisServer> server;
    testsupport::RedisCluster* cluster = nullptr;
    std::shared_ptr<social::RecordingVeil> veil;
};

}  // namespace socialtest
