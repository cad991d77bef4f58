// Gift codes with the whole shop underneath: the Android side's answers
// reach the gift codes with or without the settings window, and a code is
// written once into the purchase ledger whatever it gives.
#include "PurchaseFixture.h"

#include "lobby/GiftCodes.h"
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
