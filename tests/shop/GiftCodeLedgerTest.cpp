// Gift codes with the whole shop underneath: the Android side's answers
// reach the gift codes with or without the settings window, and a code is
// written once into the purchase ledger whatever it gives, even when the
// game is killed at any write of the credit.
#include <csignal>
#include <fstream>

#include "KillChild.h"
#include "PurchaseFixture.h"

#include "engine/Settings.h"

#include "lobby/GiftCodes.h"
#include "lobby/SettingsBridge.h"
#include "shop/PurchaseLedger.h"

using namespace shoptest;

namespace {

class GiftCodeLedgerTest : public PurchaseTest {
protected:
    void Answer(const std::string& text) {
        side->Queue("ADAgent", "JavaCallGameCodeUsedResult", text);
        rt().Step(1);
    }
};

TEST_F(GiftCodeLedgerTest, AKindAnswerIsCreditedOnceUnderItsCode) {
    const int gold = U().GetUserGold();
    ASSERT_TRUE(GiftCodes::Send("SPRING24"));
    EXPECT_EQ(side->calls.back(), "activity.ActivityGameCode(SPRING24)");
    Answer("gold_500");
    Answer("gold_500");  // delivered again
    EXPECT_EQ(U().GetUserGold(), gold + 500);
    EXPECT_TRUE(PurchaseLedger::Has("giftcode:SPRING24"));
    const auto entry = PurchaseLedger::Find("giftcode:SPRING24");
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->productId, "gold_500");
    const auto outcome = GiftCodes::TakeOutcome();
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->count, 500);
    // After a new start the same answer still finds the code's entry.
    RestartGame();
    GiftCodes::Send("SPRING24");
    Answer("gold_500");
    EXPECT_EQ(U().GetUserGold(), gold + 500);
}

TEST_F(GiftCodeLedgerTest, APackAnswerGoesThroughThePurchasePathAlone) {
    const int gold = U().GetUserGold();
    const std::size_t before = PurchaseLedger::Count();
    GiftCodes::Send("PACKCODE");
    Answer("gold1");
    Answer("gold1");
    EXPECT_EQ(PurchaseLedger::Count(), before + 1);
    EXPECT_TRUE(PurchaseLedger::Has("giftcode:PACKCODE"));
    EXPECT_GT(U().GetUserGold(), gold);
    const int after = U().GetUserGold();
    Answer("gold1");
    EXPECT_EQ(U().GetUserGold(), after);
}

}  // namespace

// ---- killed in the middle of the credit ------------------------------------------------

namespace {

constexpr const char* kDirVar = kKillDirVar;
constexpr const char* kAfterVar = kKillAfterVar;

class GiftCodeKillTest : public GiftCodeLedgerTest {};

// The child: redeems a code whose answer is 500 coins and is killed after
// the k-th store write from the answer on; it notes the gold it started with
// and the write that ended the credit's group.
TEST_F(GiftCodeKillTest, DISABLED_ChildRedeemsAndIsKilled) {
    const char* dir = std::getenv(kDirVar);
    const char* after = std::getenv(kAfterVar);
    if (!dir || !after) GTEST_SKIP() << "run by the kill table only";
    StartOn(dir);
    std::ofstream(dataDir_ / "start_gold") << U().GetUserGold();
    GiftCodes::Send("KILLME");
    const long k = std::atol(after);
    KillAfterStoreWrites(k, dataDir_ / "group_end");
    Answer("gold_500");
    std::_Exit(0);  // no tear-down: the folder belongs to the kill table
}

TEST_F(GiftCodeKillTest, AKillAtAnyWriteOfTheCreditLeavesItWholeOrUndoneAndItIsCreditedOnce) {
    const std::filesystem::path root = testsupport::MakeTempDir("giftkill");
    long k = 0;
    const long end = RunKillTable("GiftCodeKillTest.DISABLED_ChildRedeemsAndIsKilled", root,
                                  [&](const std::filesystem::path& dir) {
        ++k;
        const long startGold = ReadLong(dir / "start_gold");
        ASSERT_GE(startGold, 0);
        StartOn(dir);
        const bool credited = PurchaseLedger::Has("giftcode:KILLME");
        // Both or neither: only a kill after the group's commit keeps the credit.
        EXPECT_EQ(U().GetUserGold(), startGold + (credited ? 500 : 0));
        EXPECT_EQ(credited, k == ReadLong(root / "whole" / "group_end"));
        // The answer comes again after the start: credited now if it was not.
        GiftCodes::Send("KILLME");
        Answer("gold_500");
        EXPECT_EQ(U().GetUserGold(), startGold + 500);
        EXPECT_TRUE(PurchaseLedger::Has("giftcode:KILLME"));
    });
    EXPECT_EQ(k, end);
}

}  // namespace

namespace {

TEST_F(GiftCodeLedgerTest, TheRatingDialogIsAskedOfTheAndroidSide) {
    SettingsBridge::Get().NativeRateUs();
    EXPECT_EQ(side->calls.back(), "activity.NativeRateUs()");
}

}  // namespace
