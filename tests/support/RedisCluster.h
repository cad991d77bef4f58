#pragma once
// A Redis Cluster of the test program's own: three masters on loopback
// ports, no replicas, no users, started once for the whole program (its
// start costs seconds) and emptied for each test that asks for it.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "EngineFixture.h"
#include "RedisRaw.h"
#include "RedisServer.h"

extern char** environ;

namespace testsupport {

class RedisCluster {
public:
    static constexpr int kMasters = 3;

    RedisCluster() : dir_(MakeTempDir("redis-cluster")) {
        for (int attempt = 0; attempt < 20 && !Up(); ++attempt) {
            Kill();
            Start();
        }
        if (!Up()) ADD_FAILURE() << "no Redis Cluster could be started (is the package redis-server installed?)";
    }
    ~RedisCluster() {
        Kill();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    bool Up() const { return up_; }
    // The first master: a client finds the others from it.
    std::string Address() const { return "127.0.0.1:" + std::to_string(ports_.empty() ? 0 : ports_[0]); }
    const std::vector<int>& Ports() const { return ports_; }

    // Every master emptied (the libraries stay).
    void Empty() {
        for (int port : ports_) Command(port, {"FLUSHALL"});
    }

    // One command to one master; the answer's text (see RedisRaw).
    static std::string Command(int port, const std::vector<std::string>& args) {
        return RedisRaw("127.0.0.1:" + std::to_string(port)).Run(args);
    }

private:
    // A port whose cluster bus port (10000 up) is free too, both below the
    // kernel's range for outgoing connections.
    static int CandidatePort() {
        std::random_device rd;
        for (;;) {
            const int port = 12000 + static_cast<int>(rd() % 10000);
            if (LoopbackPortFree(port) && LoopbackPortFree(port + 10000)) return port;
        }
    }

    static pid_t Spawn(const std::vector<std::string>& args, bool quiet) {
        std::vector<std::string> copy = args;
        std::vector<char*> argv;
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        if (quiet) posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        if (::posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&fa);
        return pid;
    }

    void Start() {
        ports_.clear();
        for (int i = 0; i < kMasters; ++i) {
            int port = CandidatePort();
            // Three tries of one program must not pick the same port twice.
            while (std::find(ports_.begin(), ports_.end(), port) != ports_.end()) port = CandidatePort();
            ports_.push_back(port);
            const auto d = dir_ / std::to_string(port);
            std::filesystem::create_directories(d);
            const pid_t pid = Spawn({"redis-server", "--port", std::to_string(port), "--bind", "127.0.0.1", "--dir", d.string(),
                                     "--save", "", "--appendonly", "no", "--daemonize", "no", "--cluster-enabled", "yes",
                                     "--cluster-config-file", (d / "nodes.conf").string(), "--cluster-node-timeout", "5000",
                                     "--logfile", (d / "redis.log").string()},
                                    false);
            if (pid <= 0) return;
            pids_.push_back(pid);
        }
        // Each answers before the cluster is made of them.
        for (int port : ports_)
            if (!WaitFor([&] { return LoopbackAccepts(port) && Command(port, {"PING"}) == "PONG"; }, std::chrono::seconds(60))) return;
        std::vector<std::string> create = {"redis-cli", "--cluster", "create"};
        for (int port : ports_) create.push_back("127.0.0.1:" + std::to_string(port));
        create.insert(create.end(), {"--cluster-replicas", "0", "--cluster-yes"});
        const pid_t cli = Spawn(create, true);
        if (cli <= 0) return;
        int status = 0;
        ::waitpid(cli, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return;
        // Made, it is ready once every master says so and knows every slot.
        auto ready = [this] {
            for (int port : ports_) {
                const std::string info = Command(port, {"CLUSTER", "INFO"});
                if (info.find("cluster_state:ok") == std::string::npos ||
                    info.find("cluster_slots_assigned:16384") == std::string::npos ||
                    info.find("cluster_known_nodes:" + std::to_string(kMasters)) == std::string::npos)
                    return false;
            }
            return true;
        };
        up_ = WaitFor(ready, std::chrono::seconds(60));
    }

    void Kill() {
        for (pid_t pid : pids_) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        pids_.clear();
        up_ = false;
    }

    std::filesystem::path dir_;
    std::vector<int> ports_;
    std::vector<pid_t> pids_;
    bool up_ = false;
};

namespace detail {
inline std::unique_ptr<RedisCluster>& ClusterSlot() {
    static std::unique_ptr<RedisCluster> cluster;
    return cluster;
}
// Stops the program's cluster once every test ran.
class ClusterEnvironment : public ::testing::Environment {
public:
    void TearDown() override { ClusterSlot().reset(); }
};
inline ::testing::Environment* const kClusterEnvironment = ::testing::AddGlobalTestEnvironment(new ClusterEnvironment);
}  // namespace detail

// The program's cluster, started on first use, emptied for the caller.
inline RedisCluster& SharedCluster() {
    auto& c = detail::ClusterSlot();
    if (!c) c = std::make_unique<RedisCluster>();
    if (c->Up()) c->Empty();
    return *c;
}

}  // namespace testsupport
