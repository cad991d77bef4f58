// A game killed at every store write of a sandbox purchase, from the Buy
// press to the end of its write group: after the next start the pack is in
// the purse exactly once and the sandbox has been told it is done.
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

#include "KillChild.h"
#include "PurchaseFixture.h"

#include "engine/Paths.h"
#include "engine/Settings.h"
#include "platform/DesktopAndroidSide.h"
#include "shop/SandboxPayWindow.h"

using namespace shoptest;

namespace {

constexpr const char* kDirVar = "SWAPSTEAD_KILL_DIR";
constexpr const char* kAfterVar = "SWAPSTEAD_KILL_AFTER";

// The desktop side in developer mode: the sandbox store, asking in its dialog.
class SandboxGame : public PurchaseTest {
protected:
    void InstallSide() override {
        platform::DesktopSideOptions o;
        o.developer = true;
        o.logFile = engine::Paths::PersistentDataPath() / platform::DesktopAndroidSide::kLogFileName;
        o.askToBuy = SandboxPayWindow::Ask;
        o.sandboxFile = engine::Paths::PersistentDataPath() / platform::DesktopAndroidSide::kSandboxFileName;
        o.packageName = shop::StorePackageName();
        platform::AndroidBridge::SetSide(std::make_shared<platform::DesktopAndroidSide>(o));
    }
    // Moves the game to another data folder, as a start with --data-dir.
    void StartOn(const std::filesystem::path& dir) {
        StopRuntime();
        std::error_code ec;
        std::filesystem::remove_all(dataDir_, ec);
        dataDir_ = dir;
        StartRuntime();
        Boot();
    }
    std::size_t Pending() const {
        std::ifstream in(dataDir_ / platform::DesktopAndroidSide::kSandboxFileName);
        if (!in) return 0;
        return nlohmann::json::parse(in).at("pending").size();
    }
};

// The child: buys gold1 through the shop window and the sandbox's Buy, and is
// killed after the k-th store write from the press on. It notes the gold it
// started with and the write that ended the crediting's group.
TEST_F(SandboxGame, DISABLED_ChildBuysAndIsKilled) {
    const char* dir = std::getenv(kDirVar);
    const char* after = std::getenv(kAfterVar);
    if (!dir || !after) GTEST_SKIP() << "run by the kill table only";
    StartOn(dir);
    std::ofstream(dataDir_ / "start_gold") << U().GetUserGold();
    LevelServices::Shop().OpenGameShopWindow();
    rt().Step(2);
    Click(std::string(kNormal) + "GameShopWindow/Panel/Content/gold1(Clone)/BuyBtn");
    const long k = std::atol(after);
    long writes = 0;
    const std::filesystem::path note = dataDir_ / "group_end";
    engine::Settings::Store().SetWriteHook([&](bool groupEnd) {
        ++writes;
        if (groupEnd) std::ofstream(note) << writes;
        if (writes == k) raise(SIGKILL);
    });
    Click(std::string(kTopBar) + "SandboxPayWindow/Panel/BuyBtn", 10);
    std::_Exit(0);  // no tear-down: the folder belongs to the kill table
}

TEST_F(SandboxGame, AKillAtAnyStoreWriteOfAPurchaseCreditsItOnceAfterTheNextStart) {
    const std::filesystem::path root = testsupport::MakeTempDir("killtable");
    auto runChild = [&](const std::filesystem::path& dir, long k) {
        std::filesystem::create_directories(dir);
        return RunChildTest("SandboxGame.DISABLED_ChildBuysAndIsKilled",
                            {{kDirVar, dir.string()}, {kAfterVar, std::to_string(k)}});
    };
    auto readLong = [](const std::filesystem::path& file) {
        long v = -1;
        std::ifstream(file) >> v;
        return v;
    };

    // Unkilled, the purchase runs through: how many writes its group ends at.
    const auto whole = root / "whole";
    const int status = runChild(whole, 1L << 30);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const long end = readLong(whole / "group_end");
    ASSERT_GT(end, 1);
    RecordProperty("groupEnd", std::to_string(end));

    for (long k = 1; k <= end; ++k) {
        SCOPED_TRACE("killed after store write " + std::to_string(k) + " of " + std::to_string(end));
        const auto dir = root / std::to_string(k);
        const int st = runChild(dir, k);
        ASSERT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGKILL) << st;
        const long startGold = readLong(dir / "start_gold");
        ASSERT_GE(startGold, 0);
        StartOn(dir);
        rt().Step(3);  // the start-up's query re-delivers what was not acknowledged
        EXPECT_EQ(U().GetUserGold(), startGold + 500);
        EXPECT_EQ(PurchaseLedger::Count(), 1u);
        EXPECT_EQ(Pending(), 0u);
        // And once more: nothing is left to deliver.
        Restart();
        Boot();
        rt().Step(3);
        EXPECT_EQ(U().GetUserGold(), startGold + 500);
    }
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}

}  // namespace
