#pragma once
// Kill tables for the events' windows: a fixture that starts the game again
// on a child's data folder, and the child's start (skipped unless the kill
// table runs it).
#include <cstdlib>
#include <filesystem>
#include <string>

#include "../shop/KillChild.h"

namespace eventstest {

template <class Base>
class KillTest : public Base {
protected:
    void StartOn(const std::filesystem::path& dir) {
        this->StopRuntime();
        std::error_code ec;
        std::filesystem::remove_all(this->dataDir_, ec);
        this->dataDir_ = dir;
        this->StartRuntime();
        this->Boot();
    }
    // In the child: the store write to die at, after starting on the
    // folder the table gave; 0 when not run by a kill table.
    long StartChild() {
        const char* dir = std::getenv(shoptest::kKillDirVar);
        const char* after = std::getenv(shoptest::kKillAfterVar);
        if (!dir || !after) return 0;
        StartOn(dir);
        return std::atol(after);
    }
};

}  // namespace eventstest
