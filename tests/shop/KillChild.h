#pragma once
// Kill tables: this test program runs one of its own disabled tests as a
// child in a data folder, which stops itself with SIGKILL after the k-th
// store write (see the children in the kill tests), and the parent starts the
// game again on what the child left.
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/Settings.h"

namespace shoptest {

// The folder and the write to die at reach the child through these.
inline constexpr const char* kKillDirVar = "SWAPSTEAD_KILL_DIR";
inline constexpr const char* kKillAfterVar = "SWAPSTEAD_KILL_AFTER";

// This test program started again on one disabled test, with the given
// environment; its process id.
inline pid_t StartChildTest(const std::string& test, const std::map<std::string, std::string>& env) {
    const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string filter = "--gtest_filter=" + test;
    const pid_t pid = fork();
    if (pid == 0) {
        for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
        execl(exe.c_str(), exe.c_str(), filter.c_str(), "--gtest_also_run_disabled_tests", static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    return pid;
}

inline int WaitForChild(pid_t pid) {
    int status = 0;
    if (pid > 0) waitpid(pid, &status, 0);
    return status;
}

// The same, waited for; its wait status.
inline int RunChildTest(const std::string& test, const std::map<std::string, std::string>& env) {
    return WaitForChild(StartChildTest(test, env));
}

// Children 1 to `count`, started by `start(k)`, each checked by `check(k,
// status)` in order once it has ended, a few of them running ahead while the
// parent checks what the earlier ones left: each is a whole start of the
// game, and one after another they made the longest tests of the suite.
inline void RunAhead(long count, const std::function<pid_t(long)>& start, const std::function<void(long, int)>& check) {
    constexpr long kAhead = 3;
    std::map<long, pid_t> running;
    long next = 1;
    for (long k = 1; k <= count; ++k) {
        for (; next <= count && next < k + kAhead; ++next) running[next] = start(next);
        const int status = WaitForChild(running[k]);
        running.erase(k);
        check(k, status);
    }
}

// Runs the disabled test `childTest` ("Suite.DISABLED_Name") on `dir`, to be
// killed after store write `k`; its wait status.
inline int RunKilledChild(const std::string& childTest, const std::filesystem::path& dir, long k) {
    std::filesystem::create_directories(dir);
    return RunChildTest(childTest, {{kKillDirVar, dir.string()}, {kKillAfterVar, std::to_string(k)}});
}

// In the child: counts the store writes from now on, notes in `groupEnd`
// the count at each commit of a write group, and dies at write `k`.
inline void KillAfterStoreWrites(long k, const std::filesystem::path& groupEnd) {
    engine::Settings::Store().SetWriteHook([k, groupEnd, writes = 0L](bool end) mutable {
        ++writes;
        if (end) std::ofstream(groupEnd) << writes;
        if (writes == k) raise(SIGKILL);
    });
}

// A number a child wrote to a file; -1 when there is none.
inline long ReadLong(const std::filesystem::path& file) {
    long v = -1;
    std::ifstream(file) >> v;
    return v;
}

// The table: the child once unkilled (its credit's group ends at some store
// write), then killed after each write up to that one, each in a folder of
// its own under `root`; `check(dir)` looks at what each killed child left.
// The write the group ended at; 0 when the unkilled run failed.
inline long RunKillTable(const std::string& childTest, const std::filesystem::path& root,
                         const std::function<void(const std::filesystem::path& dir)>& check) {
    const auto whole = root / "whole";
    const int status = RunKilledChild(childTest, whole, 1L << 30);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const long end = ReadLong(whole / "group_end");
    EXPECT_GT(end, 1);
    if (end <= 1) return 0;
    RunAhead(end, [&](long k) {
        const auto dir = root / std::to_string(k);
        std::filesystem::create_directories(dir);
        return StartChildTest(childTest, {{kKillDirVar, dir.string()}, {kKillAfterVar, std::to_string(k)}});
    }, [&](long k, int st) {
        SCOPED_TRACE("killed after store write " + std::to_string(k) + " of " + std::to_string(end));
        EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGKILL) << st;
        if (WIFSIGNALED(st)) check(root / std::to_string(k));
    });
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return end;
}

}  // namespace shoptest
