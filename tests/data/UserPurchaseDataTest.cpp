// Purchase records and the day's gift-bag offer.
#include <gtest/gtest.h>

#include <set>

#include "PlayerStateFixture.h"
#include "data/UserPurchaseData.h"

namespace {

class Purchases : public PlayerStateTest {
protected:
    static UserPurchaseData& P() { return UserPurchaseData::Instance(); }
};

}  // namespace

// The history picks the pair of bags on offer. A pack above 10 decides first, then a total above
// 10, then any payment at all. A player who never paid gets bags 1 and 2, joined by 3 and 4 only
// with at least 1000 coins and 15 boosters together. Bags already bought are then taken out, which
// can leave the list empty.
TEST_F(Purchases, CandidatesFromTheHistory) {
    struct Case {
        const char* what;
        bool above10;
        float paid;
        std::int32_t gold, boosters;  // boosters 1 to 6 together
        std::vector<std::int32_t> bought, candidates;
    };
    const Case cases[] = {
        {"bought a pack above 10", true, 4.99f, 0, 0, {}, {6, 5}},
        {"... and bag 6", true, 4.99f, 0, 0, {6}, {5}},
        {"paid 12.5 in all", false, 12.5f, 0, 0, {}, {4, 5}},
        {"paid exactly 10", false, 10.0f, 0, 0, {}, {3, 4}},
        {"paid 0.99", false, 0.99f, 5000, 50, {}, {3, 4}},
        {"never paid, 500 coins", false, 0, 500, 50, {}, {1, 2}},
        {"never paid, 999 coins", false, 0, 999, 50, {}, {1, 2}},
        {"never paid, 1000 coins, 14 boosters", false, 0, 1000, 14, {}, {1, 2}},
        {"never paid, 1000 coins, 15 boosters", false, 0, 1000, 15, {}, {1, 2, 3, 4}},
        {"never paid, rich, bags 1 and 2 bought", false, 0, 2000, 20, {1, 2}, {3, 4}},
        {"paid 12.5, bags 4 and 5 bought", false, 12.5f, 0, 0, {4, 5}, {}},
    };
    for (const auto& c : cases) {
        // UserPurchaseData is one shared instance, so the cases are kept apart by wiping the
        // records, not by making a new object.
        RecordManager::CleanAllRecord();
        if (c.above10) P().SetPurchase10Above();
        P().AddPurchaseNum(c.paid);
        U().SetUserGold(c.gold);
        // The count is split over the first and last booster that matter: 15 becomes 7 and 8, so
        // neither reaches the limit unless the two are summed.
        SaveInt("UserData", "UserPropByID_1", c.boosters / 2);
        SaveInt("UserData", "UserPropByID_6", c.boosters - c.boosters / 2);
        // If these 500 counted, the row with 14 boosters would wrongly offer four bags.
        SaveInt("UserData", "UserPropByID_9", 500);  // the windmill does not count
        for (std::int32_t id : c.bought) P().SetBuyGiftBagByID(id);
        // Comparing vectors checks the order as well: 6 comes before 5.
        EXPECT_EQ(P().GetGiftBagCandidates(), c.candidates) << c.what;
    }
}

// With 500 coins and no payment the candidates are bags 1 and 2. Leaving out yesterday's choice
// makes them alternate, so six days are sure to offer both.
TEST_F(Purchases, OneOfferADayAndAnotherOneTheNextDay) {
    U().SetUserGold(500);
    std::set<std::int32_t> offered;
    std::int32_t yesterday = 0;
    for (int day = 0; day < 6; ++day) {
        SetNow(T + day * kDay);
        const std::int32_t id = P().GetGiftBagID();
        ASSERT_TRUE(id == 1 || id == 2) << day;
        if (day > 0) {
            EXPECT_NE(id, yesterday) << day;  // the last choice is left out
        }
        // The first query of a day stores its choice and later ones return it, so the offer cannot
        // change while the player looks at it.
        for (int again = 0; again < 5; ++again) EXPECT_EQ(P().GetGiftBagID(), id) << day;
        EXPECT_EQ(P().GetTodayGiftBagID(), id);
        EXPECT_EQ(P().GetNowGiftBagID(), id);
        offered.insert(id);
        yesterday = id;
    }
    EXPECT_EQ(offered.size(), 2u);

    // The only bag left is offered day after day.
    P().SetBuyGiftBagByID(2);
    // Leaving out the last choice would now empty the list, so a sole candidate is offered again
    // even if it was yesterday's.
    for (int day = 6; day < 8; ++day) {
        SetNow(T + day * kDay);
        EXPECT_EQ(P().GetGiftBagID(), 1) << day;
    }
}

// A total of 12.5 allows bags 4 and 5, and both are bought. The order of the two GetGiftBagID
// calls matters: the first finds nothing and returns 0, and later ones that day return -1.
TEST_F(Purchases, NoBagLeft) {
    P().AddPurchaseNum(12.5f);
    P().SetBuyGiftBagByID(4);
    P().SetBuyGiftBagByID(5);
    SetNow(T + kDay);
    EXPECT_EQ(P().GetGiftBagID(), 0);  // the query that finds none
    EXPECT_EQ(P().GetGiftBagID(), -1);
    EXPECT_EQ(P().GetNowGiftBagID(), -1);
    // Level 20 is high enough for the button, so it stays hidden only for want of a bag.
    SaveInt("UserData", "UserLevel", 20);
    EXPECT_FALSE(P().GetTodyGiftBagOpen());
}

TEST_F(Purchases, GiftBagButtonShowsUntilABagIsBoughtToday) {
    U().SetUserGold(500);
    struct Case {
        std::int32_t passed;
        int year;
        bool open;
    };
    // The button needs level 11 or more, and a clock in 2019 keeps it hidden whatever the level.
    for (const Case c : {Case{10, 2026, false}, Case{11, 2026, true}, Case{11, 2019, false}}) {
        SaveInt("UserData", "UserLevel", c.passed);
        SetNow(c.year, 1, 1);
        EXPECT_EQ(P().GetTodyGiftBagOpen(), c.open) << c.passed << " " << c.year;
    }
    SetNow(2026, 1, 1);
    const std::int32_t offered = P().GetGiftBagID();
    // A purchase leaves two marks: one for the day, which hides the button until tomorrow although
    // another bag is left, and one for the bag, which keeps it out of later offers.
    P().SetBuyGiftBagByID(offered);
    EXPECT_TRUE(P().GetTodayBuyGiftBag());
    EXPECT_TRUE(P().GetBuyGiftBagByID(offered));
    EXPECT_FALSE(P().GetTodyGiftBagOpen());
    SetNow(2026, 1, 2);
    EXPECT_FALSE(P().GetTodayBuyGiftBag());
    EXPECT_TRUE(P().GetTodyGiftBagOpen());  // the other bag
    EXPECT_NE(P().GetGiftBagID(), offered);

    // The developer command's reset of today.
    P().SetTodayBuyGiftBag(false);
    P().SetTodayGiftBagID(0);
    EXPECT_EQ(P().GetTodayGiftBagID(), 0);
}

TEST_F(Purchases, HistoryOnlyGrows) {
    EXPECT_EQ(P().GetPurchaseNum(), 0.0f);
    EXPECT_FALSE(P().GetIsFirstPurchase());
    EXPECT_FALSE(P().GetPurchase10Above());
    P().AddPurchaseNum(4.99f);
    P().AddPurchaseNum(0.99f);
    EXPECT_FLOAT_EQ(P().GetPurchaseNum(), 5.98f);
    P().SetPurchase10Above();
    EXPECT_TRUE(P().GetPurchase10Above());
    // The flag is written straight to its record, and the getter must see it at once.
    RecordManager::SaveRecord("UserPurchaseData", UserPurchaseData::c_isFirstPurchase, true);
    EXPECT_TRUE(P().GetIsFirstPurchase());
}

TEST_F(Purchases, WinsAndTipsOfTheDay) {
    U().GameWin(3);
    U().GameWin(1);
    Hard().isDifficultLevel = true;
    U().GameWin(2);  // a hard level records nothing
    EXPECT_EQ(P().GetTodayWinNum(), 2);
    // The key ends in the date, so a new day reads a fresh counter and nothing has to be reset at
    // midnight. The three wins count as 2 because the hard level is skipped.
    EXPECT_EQ(Int("UserPurchaseData", "TodayWinNum_1_1"), 2);
    P().AddTodayTipNum();
    EXPECT_EQ(P().GetTodayTipNum(), 1);
    SetNow(T + kDay);
    EXPECT_EQ(P().GetTodayWinNum(), 0);
    EXPECT_EQ(P().GetTodayTipNum(), 0);
}
