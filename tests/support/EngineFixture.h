#pragma once
// Test fixture shared by every layer's tests: a fresh runtime on a temporary
// data folder, fixed seed, fixed clock (UTC, 2026-01-01 09:00, a Thursday), the
// shipped assets, and the log captured instead of printed.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "engine/Runtime.h"

namespace testsupport {

std::filesystem::path MakeTempDir(const std::string& tag);

// The numbers of the shipped level files under Resources/Data/<folder>
// ("Level" or "DifficultLevel"), from 1 up to the first missing one. Walks of
// every shipped level are parameterised on this, one test per level, so that
// CTest spreads them over the cores.
std::vector<int> ShippedLevels(const std::string& folder = "Level");

// Collects log lines while alive.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    std::vector<std::string> Lines() const;
    bool Contains(const std::string& fragment) const;
    void Clear();

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    std::uint64_t id_;
};

class EngineTest : public ::testing::Test {
public:
    static constexpr double kStartTime = 1767258000;  // 2026-01-01 09:00:00 UTC

protected:
    void SetUp() override;
    void TearDown() override;

    // Override to change what the runtime starts with.
    virtual engine::RuntimeOptions MakeOptions();

    engine::Runtime& rt() { return *runtime_; }
    // Tears the game down and starts it again on the same data folder, as a
    // process restart does; the clock goes on from where it was unless `now`.
    void Restart(std::optional<double> now = std::nullopt);
    void StopRuntime();
    void StartRuntime(std::optional<double> now = std::nullopt);

    std::filesystem::path dataDir_;
    std::filesystem::path assetsDir_ = SWAPSTEAD_TEST_ASSETS;
    std::unique_ptr<engine::Runtime> runtime_;
    std::unique_ptr<LogCapture> log_;
};

}  // namespace testsupport
