// A game killed at every store write of a sign-in claim, from the press to
// the end of its write group: after the next start the day is either paid and
// marked, or neither, and claiming again pays it exactly once.
#include <csignal>

#include "KillChild.h"
#include "RewardFixture.h"

#include "engine/Settings.h"
#include "framework/RecordManager.h"
#include "lobby/LobbyServices.h"

using namespace shoptest;

namespace {

constexpr const char* kClaim = "UIManager/DefaultUI/Canvas/Normal/SigninWindow/Panel/MainBtn";

class SigninKill : public RewardTest {
protected:
    void StartOn(const std::filesystem::path& dir) {
        StopRuntime();
        std::error_code ec;
        std::filesystem::remove_all(dataDir_, ec);
        dataDir_ = dir;
        StartRuntime();
        Boot();
        Ready();
    }
    void OpenAndClaim() {
        LobbyServices::Windows().Open("SigninWindow");
        rt().Step(30);
        Click(kClaim, 2);
    }
    std::int32_t Cycle() { return RecordManager::GetIntRecord(UserData::c_table, "SigninNum", 1); }
};

// The child: claims day 1 (50 gold) and is killed after the k-th store write
// from the press on. It notes the gold it started with and the write that
// ended the claim's group.
TEST_F(SigninKill, DISABLED_ChildClaimsAndIsKilled) {
    const char* dir = std::getenv(kKillDirVar);
    const char* after = std::getenv(kKillAfterVar);
    if (!dir || !after) GTEST_SKIP() << "run by the kill table only";
    StartOn(dir);
    std::ofstream(dataDir_ / "start_gold") << U().GetUserGold();
    LobbyServices::Windows().Open("SigninWindow");
    rt().Step(30);
    const long k = std::atol(after);
    long writes = 0;
    const std::filesystem::path note = dataDir_ / "group_end";
    engine::Settings::Store().SetWriteHook([&](bool groupEnd) {
        ++writes;
        if (groupEnd) std::ofstream(note) << writes;
        if (writes == k) raise(SIGKILL);
    });
    Click(kClaim, 2);
    std::_Exit(0);
}

TEST_F(SigninKill, AKillAtAnyStoreWriteOfAClaimLeavesTheDayPaidOnce) {
    const std::filesystem::path root = testsupport::MakeTempDir("signinkill");
    auto runChild = [](const std::filesystem::path& dir, long k) {
        return RunKilledChild("SigninKill.DISABLED_ChildClaimsAndIsKilled", dir, k);
    };
    auto readLong = ReadLong;

    const auto whole = root / "whole";
    const int status = runChild(whole, 1L << 30);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const long end = readLong(whole / "group_end");
    ASSERT_GT(end, 0);

    for (long k = 1; k <= end; ++k) {
        SCOPED_TRACE("killed after store write " + std::to_string(k) + " of " + std::to_string(end));
        const auto dir = root / std::to_string(k);
        const int st = runChild(dir, k);
        ASSERT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGKILL) << st;
        const long startGold = readLong(dir / "start_gold");
        ASSERT_GE(startGold, 0);
        StartOn(dir);
        const bool signed_ = U().GetTodaySinin();
        if (signed_) {
            EXPECT_EQ(U().GetUserGold(), startGold + 50);
            EXPECT_EQ(Cycle(), 2);
        } else {
            EXPECT_EQ(U().GetUserGold(), startGold);
            EXPECT_EQ(Cycle(), 1);
        }
        // The claim again, as the player would (a signed day shows no claim
        // button): paid once in all.
        if (!signed_) OpenAndClaim();
        EXPECT_EQ(U().GetUserGold(), startGold + 50);
        EXPECT_EQ(Cycle(), 2);
    }
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}

}  // namespace
