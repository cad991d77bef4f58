// A game killed at every store write of a sandbox purchase, from the Buy
// press to the end of its write group: after the next start the pack is in
// the purse exactly once and the sandbox has been told it is done.
#include <csignal>
#include <fstream>

#include "KillChild.h"
#include "PurchaseFixture.h"

#include "engine/Paths.h"
#include "engine/Settings.h"
#include "platform/DesktopAndroidSide.h"
#include "shop/SandboxPayWindow.h"

using namespace shoptest;

namespace {

constexpr const char* kDirVar = kKillDirVar;
constexpr const char* kAfterVar = kKillAfterVar;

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
    KillAfterStoreWrites(k, dataDir_ / "group_end");
    Click(std::string(kTopBar) + "SandboxPayWindow/Panel/BuyBtn", 10);
    std::_Exit(0);  // no tear-down: the folder belongs to the kill table
}

TEST_F(SandboxGame, AKillAtAnyStoreWriteOfAPurchaseCreditsItOnceAfterTheNextStart) {
    const long end = RunKillTable("SandboxGame.DISABLED_ChildBuysAndIsKilled", testsupport::MakeTempDir("killtable"),
                                  [&](const std::filesystem::path& dir) {
        const long startGold = ReadLong(dir / "start_gold");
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
    });
    RecordProperty("groupEnd", std::to_string(end));
}

}  // namespace
