#pragma once
// Players of a redis-server of the test's own, each its own database user,
// made by the same provisioning script as a local server's
// (scripts/redis-users).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "RedisServer.h"

extern char** environ;

namespace testsupport {

struct RedisLogin {
    std::string uid, user, password;
    std::string socialTokenKey;  // the server's key of the social tokens
};

// Where the script keeps the operator's login for `server`.
inline std::filesystem::path OperatorFile(const RedisServer& server) { return server.Dir() / "operator-login"; }

// The operator's login, once the script ran for a first player.
inline RedisLogin OperatorLogin(const RedisServer& server) {
    RedisLogin login;
    std::ifstream in(OperatorFile(server));
    in >> login.user >> login.password;
    return login;
}

// Runs the script for one more player (or again for the player of `dir`);
// its login file lands in `dir`.
inline RedisLogin ProvisionRedisPlayer(const RedisServer& server, const std::filesystem::path& dir) {
    const std::string address = server.Address();
    const std::string port = address.substr(address.rfind(':') + 1);
    const std::string script = std::string(SWAPSTEAD_SOURCE_DIR) + "/scripts/redis-users";
    std::vector<std::string> args = {script, "--port", port, "--operator", OperatorFile(server).string(), "--data-dir", dir.string()};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    RedisLogin login;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    const int spawned = ::posix_spawn(&pid, script.c_str(), &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (spawned != 0) {
        ADD_FAILURE() << "could not run " << script;
        return login;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ADD_FAILURE() << script << " failed";
        return login;
    }
    std::ifstream in(dir / "database-login.json");
    std::stringstream text;
    text << in.rdbuf();
    const auto j = nlohmann::json::parse(text.str());
    login.uid = j.at("uid");
    login.user = j.at("user");
    login.password = j.at("password");
    login.socialTokenKey = j.value("socialTokenKey", std::string());
    std::filesystem::remove(dir / "database-login.json");
    return login;
}

}  // namespace testsupport
