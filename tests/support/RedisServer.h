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
#include <string>
#include <thread>
#include <vector>

#include "EngineFixture.h"

extern char** environ;

namespace testsupport {

class RedisServer {
public:
    explicit RedisServer(bool appendOnly = false) : appendOnly_(appendOnly), dir_(MakeTempDir("redis")) {
        port_ = FreePort();
        Start();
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
        for (int i = 0; i < 500 && !Stopped(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void Resume() { ::kill(pid_, SIGCONT); }
    // Starts again on the same port; `empty` drops what it had kept.
    void Restart(bool empty = false) {
        Kill();
        if (empty) {
            std::filesystem::remove_all(dir_);
            std::filesystem::create_directories(dir_);
        }
        Start();
    }

private:
    bool Stopped() const {
        std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const auto close = text.rfind(')');
        return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'T';
    }

    static int FreePort() {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
        ::close(s);
        return ntohs(a.sin_port);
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

    void Start() {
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
            ADD_FAILURE() << "redis-server could not be started (is the package redis-server installed?)";
            return;
        }
        // Waits for the server to take connections (its start, not a timing).
        for (int i = 0; i < 500 && !Accepts(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!Accepts()) ADD_FAILURE() << "redis-server did not start on port " << port_;
    }

    bool appendOnly_;
    std::filesystem::path dir_;
    int port_ = 0;
    pid_t pid_ = -1;
};

}  // namespace testsupport
