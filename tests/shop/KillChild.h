#pragma once
// The kill tables' child runs: this test program again, running one disabled
// test (`filter`) that plays in `dir` and kills itself after its `after`-th
// store write. Returns the wait status.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace shoptest {

inline constexpr const char* kKillDirVar = "SWAPSTEAD_KILL_DIR";
inline constexpr const char* kKillAfterVar = "SWAPSTEAD_KILL_AFTER";

inline int RunKilledChild(const std::string& filter, const std::filesystem::path& dir, long after) {
    const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    std::filesystem::create_directories(dir);
    const pid_t pid = fork();
    if (pid == 0) {
        setenv(kKillDirVar, dir.c_str(), 1);
        setenv(kKillAfterVar, std::to_string(after).c_str(), 1);
        const std::string arg = "--gtest_filter=" + filter;
        execl(exe.c_str(), exe.c_str(), arg.c_str(), "--gtest_also_run_disabled_tests", static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

// A number a child wrote to a file; -1 when there is none.
inline long ReadNumber(const std::filesystem::path& file) {
    long v = -1;
    std::ifstream(file) >> v;
    return v;
}

}  // namespace shoptest
