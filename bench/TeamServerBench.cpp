// The server's own time per player for the team writes that come most
// often: a presence, a message (a request for lives, the chat entry every
// member asks with) and a help, with 10,000 players in 1,000 teams of ten,
// on one redis-server and on a three-master Redis Cluster the benchmark
// starts on loopback ports (skipped when redis-server is not installed).
// The figure is the server's: the time its FCALLs took as INFO
// commandstats counts it (a cluster's operation is two calls, the player's
// slot and the team's), per operation asked; "calls" is the FCALLs per
// operation. The wall time per iteration includes the client and the
// round trips.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <hiredis/hiredis.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackPort.h"
#include "platform/Database.h"

extern char** environ;

namespace {

constexpr int kPlayers = 10000;
constexpr int kTeamSize = 10;

std::string Command(int port, const std::vector<std::string>& args) {
    redisContext* c = redisConnect("127.0.0.1", port);
    if (!c || c->err) {
        if (c) redisFree(c);
        return {};
    }
    std::vector<const char*> argv;
    std::vector<size_t> lens;
    for (const auto& a : args) {
        argv.push_back(a.data());
        lens.push_back(a.size());
    }
    auto* r = static_cast<redisReply*>(redisCommandArgv(c, static_cast<int>(argv.size()), argv.data(), lens.data()));
    std::string out = !r ? std::string()
                      : r->type == REDIS_REPLY_INTEGER ? std::to_string(r->integer)
                      : r->str ? std::string(r->str, r->len)
                               : std::string();
    if (r) freeReplyObject(r);
    redisFree(c);
    return out;
}

pid_t Spawn(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (::posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

// One server, or three masters made a cluster; killed when it ends.
struct Servers {
    std::vector<int> ports;
    std::vector<pid_t> pids;
    std::filesystem::path dir;
    bool up = false;

    explicit Servers(int masters) {
        dir = std::filesystem::temp_directory_path() / ("swapstead-teambench-" + std::to_string(::getpid()) + "-" + std::to_string(masters));
        std::filesystem::create_directories(dir);
        std::random_device rd;
        while (static_cast<int>(ports.size()) < masters) {
            const int port = 12000 + static_cast<int>(rd() % 10000);
            if (testsupport::LoopbackPortFree(port) && testsupport::LoopbackPortFree(port + 10000)) ports.push_back(port);
        }
        for (int port : ports) {
            const auto d = dir / std::to_string(port);
            std::filesystem::create_directories(d);
            std::vector<std::string> args = {"redis-server", "--port", std::to_string(port), "--bind", "127.0.0.1", "--dir", d.string(),
                                             "--save", "", "--appendonly", "no", "--logfile", (d / "redis.log").string()};
            if (masters > 1)
                args.insert(args.end(), {"--cluster-enabled", "yes", "--cluster-config-file", (d / "nodes.conf").string()});
            const pid_t pid = Spawn(args);
            if (pid <= 0) return;
            pids.push_back(pid);
        }
        for (int port : ports)
            if (!testsupport::WaitFor([&] { return Command(port, {"PING"}) == "PONG"; }, std::chrono::seconds(60))) return;
        if (masters > 1) {
            std::vector<std::string> create = {"redis-cli", "--cluster", "create"};
            for (int port : ports) create.push_back("127.0.0.1:" + std::to_string(port));
            create.insert(create.end(), {"--cluster-replicas", "0", "--cluster-yes"});
            int status = 0;
            const pid_t cli = Spawn(create);
            if (cli <= 0 || ::waitpid(cli, &status, 0) != cli || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return;
            const bool ok = testsupport::WaitFor(
                [&] {
                    for (int port : ports)
                        if (Command(port, {"CLUSTER", "INFO"}).find("cluster_state:ok") == std::string::npos) return false;
                    return true;
                },
                std::chrono::seconds(60));
            if (!ok) return;
        }
        up = true;
    }
    ~Servers() {
        for (pid_t pid : pids) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string Address() const { return "127.0.0.1:" + std::to_string(ports.front()); }

    // The FCALLs every server ran and the microseconds they took.
    std::pair<long long, long long> Calls() const {
        long long calls = 0, usec = 0;
        for (int port : ports) {
            const std::string stats = Command(port, {"INFO", "commandstats"});
            const auto at = stats.find("cmdstat_fcall:");
            if (at == std::string::npos) continue;
            calls += std::atoll(stats.c_str() + stats.find("calls=", at) + 6);
            usec += std::atoll(stats.c_str() + stats.find("usec=", at) + 5);
        }
        return {calls, usec};
    }
};

struct World {
    std::shared_ptr<platform::DatabaseClient> client;
    std::vector<std::string> uids;
    std::vector<std::string> requests;  // each player's own request for lives
    std::string error;

    bool Op(const std::string& name, platform::DbJson args) {
        std::optional<platform::DbOperationResult> got;
        client->Root().RunOperation(name, std::move(args), [&](const platform::DbOperationResult& r) { got = r; });
        for (int i = 0; i < 1000 && !got; ++i) client->Pump(i ? 5 : 0);
        if (got && got->ok) return true;
        error = name + ": " + (got ? got->error + got->refused : std::string("no answer"));
        return false;
    }
    std::string Key() { return client->Root().Push().Key(); }
};

// 10,000 registered players, in teams of ten; each player has asked once.
bool Seed(World& w, const Servers& s) {
    platform::DatabaseOptions o;
    o.deterministic = true;
    o.address = s.Address();
    w.client = platform::DatabaseClient::Create(o);
    for (int i = 0; i < kPlayers; ++i) {
        const std::string uid = "p" + std::to_string(100000 + i);
        w.uids.push_back(uid);
        if (!w.Op("register", {{"uid", uid}, {"user", {{"name", "Player " + std::to_string(i)}, {"level", 1 + i % 900}}}})) return false;
        if (i % kTeamSize == 0) {
            const std::string id = w.Key() + "_Team" + std::to_string(i / kTeamSize);
            if (!w.Op("create", {{"uid", uid}, {"teamId", id}, {"name", "Team" + std::to_string(i / kTeamSize)}, {"badge", "badge_1"},
                                 {"isOpen", true}, {"openLevel", 0}}))
                return false;
            w.requests.push_back(id);  // the team id, for the joins below
        } else if (!w.Op("join", {{"uid", uid}, {"teamId", w.requests.back()}, {"messageId", w.Key()}})) {
            return false;
        }
    }
    w.requests.clear();
    for (const auto& uid : w.uids) {
        const std::string id = w.Key();
        if (!w.Op("ask", {{"uid", uid}, {"messageId", id}})) return false;
        w.requests.push_back(id);
    }
    return true;
}

enum class Kind { Presence, Message, Help };

void Run(benchmark::State& state, int masters, Kind kind) {
    Servers s(masters);
    World w;
    if (!s.up || !Seed(w, s)) {
        state.SkipWithError(s.up ? ("seeding failed: " + w.error).c_str() : "no redis-server to start");
        for (auto _ : state) {
        }
        return;
    }
    const auto before = s.Calls();
    std::int64_t n = 0;
    for (auto _ : state) {
        // Round the players; a help is the next member's help on this
        // player's request (four helps of every request at most).
        const int round = static_cast<int>(n / kPlayers);
        const int i = static_cast<int>(n % kPlayers);
        bool ok = true;
        if (kind == Kind::Presence) {
            ok = w.Op("presence", {{"uid", w.uids[i]}});
        } else if (kind == Kind::Message) {
            const std::string id = w.Key();
            ok = w.Op("ask", {{"uid", w.uids[i]}, {"messageId", id}});
            w.requests[i] = id;
        } else {
            const int team = i / kTeamSize, member = i % kTeamSize;
            const int helper = team * kTeamSize + (member + 1 + round % (kTeamSize - 1)) % kTeamSize;
            ok = w.Op("help", {{"uid", w.uids[helper]}, {"messageId", w.requests[i]}});
        }
        if (!ok) {
            state.SkipWithError(w.error.c_str());
            break;
        }
        ++n;
    }
    const auto after = s.Calls();
    // What the world takes, per player: keys and the servers' memory.
    long long keys = 0, bytes = 0;
    for (int port : s.ports) {
        keys += std::atoll(Command(port, {"DBSIZE"}).c_str());
        const std::string mem = Command(port, {"INFO", "memory"});
        const auto at = mem.find("used_memory:");
        if (at != std::string::npos) bytes += std::atoll(mem.c_str() + at + 12);
    }
    state.counters["keys_per_player"] = static_cast<double>(keys) / kPlayers;
    state.counters["bytes_per_player"] = static_cast<double>(bytes) / kPlayers;
    if (n > 0) {
        state.counters["server_us"] = static_cast<double>(after.second - before.second) / static_cast<double>(n);
        state.counters["calls"] = static_cast<double>(after.first - before.first) / static_cast<double>(n);
    }
    w.client->Shutdown();
}

void BM_TeamPresence_Redis(benchmark::State& state) { Run(state, 1, Kind::Presence); }
void BM_TeamMessage_Redis(benchmark::State& state) { Run(state, 1, Kind::Message); }
void BM_TeamHelp_Redis(benchmark::State& state) { Run(state, 1, Kind::Help); }
void BM_TeamPresence_Cluster(benchmark::State& state) { Run(state, 3, Kind::Presence); }
void BM_TeamMessage_Cluster(benchmark::State& state) { Run(state, 3, Kind::Message); }
void BM_TeamHelp_Cluster(benchmark::State& state) { Run(state, 3, Kind::Help); }
// Seeding takes a while: a fixed count of players, not a timed search.
BENCHMARK(BM_TeamPresence_Redis)->Iterations(kPlayers)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TeamMessage_Redis)->Iterations(kPlayers)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TeamHelp_Redis)->Iterations(kPlayers)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TeamPresence_Cluster)->Iterations(kPlayers)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TeamMessage_Cluster)->Iterations(kPlayers)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TeamHelp_Cluster)->Iterations(kPlayers)->Unit(benchmark::kMicrosecond);

}  // namespace
