// A game killed at every store write of a sign-in claim, from the press to
// the end of its write group: after the next start the day is either paid and
// marked, or neither, and claiming again pays it exactly once.
#include <fstream>

#include "KillChild.h"
#include "RewardFixture.h"

#include "framework/RecordManager.h"
#include "lobby/LobbyServices.h"

using namespace shoptest;

namespace {

constexpr const char* kClaim = "UIManager/DefaultUI/Canvas/Normal/SigninWindow/Panel/MainBtn";

class SigninKill : public RewardTest {
protected:
    void StartOn(const std::filesystem::path& dir) {
        PurchaseTest::StartOn(dir);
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
    KillAfterStoreWrites(std::atol(after), dataDir_ / "group_end");
    Click(kClaim, 2);
    std::_Exit(0);
}

TEST_F(SigninKill, AKillAtAnyStoreWriteOfAClaimLeavesTheDayPaidOnce) {
    RunKillTable("SigninKill.DISABLED_ChildClaimsAndIsKilled", testsupport::MakeTempDir("signinkill"),
                 [&](const std::filesystem::path& dir) {
        const long startGold = ReadLong(dir / "start_gold");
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
    });
}

}  // namespace
