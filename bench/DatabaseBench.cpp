// The team finder's query, the first 70 teams by member count, over 10,000
// teams: on the embedded store, and on a redis-server the benchmark starts
// on a free loopback port (skipped when redis-server is not installed).
// Each iteration is one query asked and answered (deterministic client, so
// the answer is pumped on this thread); the Redis figure includes the round
// trip over loopback.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/Database.h"

// Passed to posix_spawnp so that the server inherits this process's environment; POSIX leaves the
// declaration to the program.
extern char** environ;

namespace {

constexpr int kTeams = 10000;

// The process id keeps benchmarks running at the same time apart, and the tag separates the
// folders within one process. The caller removes the folder.
std::filesystem::path BenchDir(const char* tag) {
    auto dir = std::filesystem::temp_directory_path() / ("swapstead-" + std::string(tag) + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

// A redis-server of the benchmark's own, killed when it ends.
struct BenchRedis {
    pid_t pid = -1;
    int port = 0;
    // Initialised before the constructor's body runs, which needs the path for the server's
    // arguments.
    std::filesystem::path dir = BenchDir("redis");
    BenchRedis() {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        // The zeroed address leaves the port at 0, which makes bind pick a free one. getsockname
        // reads it back, and the socket is closed so that the server can bind the same port.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
        ::close(s);
        port = ntohs(a.sin_port);
        std::vector<std::string> args = {"redis-server", "--port", std::to_string(port), "--bind", "127.0.0.1",
                                         "--dir", dir.string(), "--save", "", "--appendonly", "no",
                                         "--logfile", (dir / "redis.log").string()};
        // These pointers lead into the strings of `args`, which must stay unchanged until the
        // spawn returns. The list has to end with a null pointer.
        std::vector<char*> argv;
        for (auto& x : args) argv.push_back(x.data());
        argv.push_back(nullptr);
        // posix_spawnp returns an error number and may leave the pid unspecified, so -1 is set
        // again for the destructor and the benchmark to test.
        if (::posix_spawnp(&pid, "redis-server", nullptr, nullptr, argv.data(), environ) != 0) pid = -1;
    }
    // Waiting after the kill reaps the child and makes sure it has ended before its folder is
    // removed.
    ~BenchRedis() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

// Pumps the client on this thread until the callback has filled `got`, which must be the same
// object the callback writes to. The first pump passes 0, later ones 5. After 1000 pumps without
// an answer the result is a default DbResult.
platform::DbResult Wait(platform::DatabaseClient& c, std::optional<platform::DbResult>& got) {
    for (int i = 0; i < 1000 && !got; ++i) c.Pump(i ? 5 : 0);
    return got.value_or(platform::DbResult{});
}

void Seed(benchmark::State& state, platform::DatabaseClient& c) {
    platform::DbJson teams = platform::DbJson::object();
    for (int i = 0; i < kTeams; ++i) {
        // Starting at 100000 gives all keys the same length, t100000 to t109999, so their text
        // order is also their number order.
        const std::string key = "t" + std::to_string(100000 + i);
        // As 37 and 50 share no factor, userNum runs through 1 to 50 in each 50 teams: 1, 38, 25
        // and so on. Each value occurs 200 times, so the first 70 teams all tie at 1.
        teams[key] = {{"teamId", key}, {"name", "team" + std::to_string(i)}, {"userNum", (i * 37) % 50 + 1},
                      {"isOpen", i % 3 != 0}, {"score", i}};
    }
    std::optional<platform::DbResult> got;
    c.Root().Child("Team").SetValue(teams, [&](const platform::DbResult& r) { got = r; });
    // After SkipWithError the timed loop of RunQuery makes no iterations, so the callers need not
    // stop here themselves.
    if (!Wait(c, got).ok) state.SkipWithError(("seeding failed: " + got.value_or(platform::DbResult{}).error).c_str());
}

// The query is built once, outside the timing. Each iteration has a fresh `got`, otherwise Wait
// would return at once with the previous answer.
void RunQuery(benchmark::State& state, platform::DatabaseClient& c) {
    auto query = c.Root().Child("Team").OrderByChild("userNum").LimitToFirst(70);
    for (auto _ : state) {
        std::optional<platform::DbResult> got;
        query.GetValue([&](const platform::DbResult& r) { got = r; });
        platform::DbResult r = Wait(c, got);
        // Counting the children keeps a short or empty answer from being timed as a fast one.
        if (!r.ok || r.snapshot.ChildrenCount() != 70) {
            state.SkipWithError("the query did not answer 70 teams");
            break;
        }
        benchmark::DoNotOptimize(r);
    }
}

void BM_FirstSeventyTeams_Embedded(benchmark::State& state) {
    const auto dir = BenchDir("db");
    platform::DatabaseOptions o;
    o.deterministic = true;
    o.storeFile = dir / "realtime.json";
    // A fixed clock gives the embedded store the same time in every run.
    o.embeddedClockMs = [] { return std::int64_t{1767258000000}; };
    auto c = platform::DatabaseClient::Create(o);
    Seed(state, *c);
    RunQuery(state, *c);
    // The store file lies in the folder removed below, so the client is shut down first.
    c->Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_FirstSeventyTeams_Embedded)->Unit(benchmark::kMicrosecond);

void BM_FirstSeventyTeams_Redis(benchmark::State& state) {
    // Declared before the client, so it is destroyed after it and the server outlives the
    // connection.
    BenchRedis server;
    if (server.pid <= 0) {
        state.SkipWithError("redis-server is not installed");
        for (auto _ : state) {
        }
        return;
    }
    platform::DatabaseOptions o;
    o.deterministic = true;
    o.address = "127.0.0.1:" + std::to_string(server.port);
    std::shared_ptr<platform::DatabaseClient> c;
    // The server's start, not a measurement.
    for (int i = 0; i < 500; ++i) {
        // Each try makes a new client, with 10 ms between tries, so the sleeps add up to at most
        // about five seconds.
        c = platform::DatabaseClient::Create(o);
        if (c->IsConnected()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Seed(state, *c);
    // The first query builds the index; the timed ones read it.
    {
        std::optional<platform::DbResult> got;
        c->Root().Child("Team").OrderByChild("userNum").LimitToFirst(70).GetValue([&](const platform::DbResult& r) { got = r; });
        Wait(*c, got);
    }
    RunQuery(state, *c);
    c->Shutdown();
}
BENCHMARK(BM_FirstSeventyTeams_Redis)->Unit(benchmark::kMicrosecond);

}  // namespace
