#pragma once
// The kill tables' child runs: this test program started again on one
// disabled test, with the given environment, waited for.
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace shoptest {

inline constexpr const char* kKillDirVar = "SWAPSTEAD_KILL_DIR";
inline constexpr const char* kKillAfterVar = "SWAPSTEAD_KILL_AFTER";

// The child's wait status.
inline int RunChildTest(const std::string& test, const std::map<std::string, std::string>& env) {
    const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string filter = "--gtest_filter=" + test;
    const pid_t pid = fork();
    if (pid == 0) {
        for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
        execl(exe.c_str(), exe.c_str(), filter.c_str(), "--gtest_also_run_disabled_tests", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

// One disabled test (`filter`) that plays in `dir` and kills itself after its
// `after`-th store write.
inline int RunKilledChild(const std::string& filter, const std::filesystem::path& dir, long after) {
    std::filesystem::create_directories(dir);
    return RunChildTest(filter, {{kKillDirVar, dir.string()}, {kKillAfterVar, std::to_string(after)}});
}

// A number a child wrote to a file; -1 when there is none.
inline long ReadNumber(const std::filesystem::path& file) {
    long v = -1;
    std::ifstream(file) >> v;
    return v;
}

}  // namespace shoptest
