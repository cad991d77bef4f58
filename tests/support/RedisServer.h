#pragma once
// A redis-server of the test's own: loopback only, a free port, a temporary
// folder, no snapshots; with `appendOnly` its data survive Restart(). Its
// users are kept in an ACL file in the folder, as a shared set-up's are. The
// process is killed when the object goes.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "EngineFixture.h"
#include "LoopbackPort.h"

extern char** environ;

namespace testsupport {

class RedisServer {
public:
    explicit RedisServer(bool appendOnly = false) : appendOnly_(appendOnly), dir_(MakeTempDir("redis")) {
        // Another process may take the port between the check and the
        // server's bind: the server then exits and another port is tried.
        for (int attempt = 0; attempt < 20 && pid_ <= 0; ++attempt) {
            port_ = CandidatePort();
            Spawn();
        }
        if (pid_ <= 0) ADD_FAILURE() << "redis-server did not start (is the package redis-server installed?)";
    }
    ~RedisServer() { Kill(); }

    bool Running() const { return pid_ > 0; }
    std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
    const std::filesystem::path& Dir() const { return dir_; }

    void Kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGCONT);
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    // Returns once the server is stopped: the signal lands a moment after
    // kill() returns, and a command sent in between would still be answered.
    void Pause() {
        ::kill(pid_, SIGSTOP);
        WaitFor([this] { return Stopped(); }, std::chrono::seconds(30), std::chrono::milliseconds(5));
    }
    void Resume() { ::kill(pid_, SIGCONT); }
    // Starts again on the same port; `empty` drops what it had kept.
    void Restart(bool empty = false) {
        Kill();
        if (empty) {
            std::filesystem::remove_all(dir_);
            std::filesystem::create_directories(dir_);
        }
        // The same port: clients reconnect to it. It may still be held for a
        // moment by the killed server's last connections.
        for (int attempt = 0; attempt < 20 && pid_ <= 0; ++attempt) {
            if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
            Spawn();
        }
        if (pid_ <= 0) ADD_FAILURE() << "redis-server did not start again on port " << port_;
    }

private:
    bool Exited() {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
        pid_ = -1;
        return true;
    }

    bool Stopped() const {
        std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const auto close = text.rfind(')');
        return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'T';
    }

    // A port below the kernel's range for outgoing connections (32768 and
    // up), so that no test's client socket can be handed the port while the
    // server is down between a Kill and a Restart; random, so that test
    // processes started together do not all try the same one.
    static int CandidatePort() {
        std::random_device rd;
        for (;;) {
            const int port = 20000 + static_cast<int>(rd() % 12000);
            if (LoopbackPortFree(port)) return port;
        }
    }

    bool Accepts() const {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(port_));
        bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        // Ready means answering: a server still loading its file says so.
        if (ok) {
            timeval tv{1, 0};
            ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
            char buf[64] = {};
            // A server whose default user is off answers too, asking for a login.
            ok = ::write(s, "PING\r\n", 6) == 6 && ::read(s, buf, sizeof buf - 1) > 0 &&
                 (std::string(buf).rfind("+PONG", 0) == 0 || std::string(buf).rfind("-NOAUTH", 0) == 0);
        }
        ::close(s);
        return ok;
    }

    // Starts the server on port_ and waits until it answers (its start, not a
    // timing: the bound only keeps a broken machine from hanging the test);
    // pid_ stays -1 when it exits instead, a port already taken among others.
    void Spawn() {
        const auto acl = dir_ / "users.acl";
        if (!std::filesystem::exists(acl)) std::ofstream(acl).flush();
        std::vector<std::string> args = {"redis-server", "--port", std::to_string(port_), "--bind", "127.0.0.1",
                                         "--dir", dir_.string(), "--save", "", "--appendonly",
                                         appendOnly_ ? "yes" : "no", "--appendfsync", "always", "--daemonize", "no",
                                         "--logfile", (dir_ / "redis.log").string(), "--aclfile", acl.string()};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (::posix_spawnp(&pid_, "redis-server", nullptr, nullptr, argv.data(), environ) != 0) {
            pid_ = -1;
            return;
        }
        WaitFor([this] { return Exited() || Accepts(); }, std::chrono::seconds(60), std::chrono::milliseconds(5));
        if (pid_ > 0 && !Accepts()) {
            ADD_FAILURE() << "redis-server did not answer on port " << port_ << " within a minute";
            Kill();
        }
    }

    bool appendOnly_;
    std::filesystem::path dir_;
    int port_ = 0;
    pid_t pid_ = -1;
};

}  // namespace testsupport
