// Boosters, gold and tickets: caps, the floor at 0, and who is told in what order.
#include <gtest/gtest.h>

#include "PlayerStateFixture.h"
#include "data/DataTables.h"
#include "framework/ApplicationManager.h"

namespace {

using Currency = PlayerStateTest;

::AdjustEventKey Key(data::AdjustEventKey k) { return static_cast<::AdjustEventKey>(static_cast<std::int32_t>(k)); }

}  // namespace

// Each row seeds a balance, runs one gold method and checks what it leaves behind. Earning stops
// at 99999, so 99994 + 10 gives 99999 and not 100004. Buying ignores that cap, so 99994 + 75000
// gives 174994. Spending 500 out of 300 leaves 0, not -200.
TEST_F(Currency, GoldStaysBetweenZeroAndTheCapUnlessBought) {
    ApplicationManager::SetAppMode(AppMode::Developing);  // debug lines on
    enum Op { Add, Del, Set, Buy };
    struct Case {
        const char* what;
        std::int32_t stored;
        Op op;
        std::int32_t amount;
        std::int32_t expected;
        // negativeLine expects the negative-balance text in the log, and shortfall expects the
        // DelUserGold text. Adding -20 to 5 gives the first alone; spending 500 of 300 gives both.
        bool negativeLine, shortfall;
    };
    // The two extreme rows guard the arithmetic. INT32_MAX - 5 plus 75000 does not fit in 32 bits,
    // so the sum must stop at INT32_MAX. 300 minus INT32_MAX still fits, as a large negative
    // number, and must end at 0.
    const Case cases[] = {
        {"add up to the cap", 99994, Add, 10, 99999, false, false},
        // Bought gold passes the cap; earning more keeps it, and adds nothing.
        {"earned gold over bought gold above the cap", 120000, Add, 1, 120000, false, false},
        {"bought gold past the cap", 99994, Buy, 75000, 174994, false, false},
        {"bought gold up to the most an int holds", INT32_MAX - 5, Buy, 75000, INT32_MAX, false, false},
        {"add a negative amount below 0", 5, Add, -20, 0, true, false},
        {"spend part", 300, Del, 120, 180, false, false},
        {"spend all", 300, Del, 300, 0, false, false},
        {"spend more than there is", 300, Del, 500, 0, true, true},
        {"spend from nothing", 0, Del, 1, 0, true, true},
        {"spend the most an int holds", 300, Del, INT32_MAX, 0, true, true},
        {"set a negative value", 100, Set, -5, 0, true, false},
        {"set", 100, Set, 77, 77, false, false},
    };
    for (const auto& c : cases) {
        SaveInt("UserData", "UserGold", c.stored);
        // Clearing comes after the seeding, so the checks below count just what the one operation
        // did.
        ClearCalls();
        log_->Clear();
        switch (c.op) {
            case Add: U().AddUserGold(c.amount); break;
            case Del: U().DelUserGold(c.amount); break;
            case Set: U().SetUserGold(c.amount); break;
            case Buy: U().AddBoughtGold(c.amount); break;
        }
        EXPECT_EQ(U().GetUserGold(), c.expected) << c.what;
        // Comparing the whole list asks for exactly one upload, and with the new total. It is due
        // even when the balance stays put, as when 1 is earned on top of 120000.
        EXPECT_EQ(cloud_->calls, std::vector<std::string>{"UpUserGold gold=" + std::to_string(c.expected)}) << c.what;
        // Setting the balance uploads but raises no GoldChange. The other three raise it once,
        // even for a spend from 0.
        EXPECT_EQ(Events(GameEventEnum::GoldChange), c.op == Set ? 0 : 1) << c.what;
        const std::vector<::AdjustEventKey> spent{Key(data::AdjustEventKey::EM1_usecoins_resource_user)};
        // Spending is what sends the analytics event, and it does so for a spend that found too
        // little gold as well.
        EXPECT_EQ(services_.shop->events, c.op == Del ? spent : std::vector<::AdjustEventKey>{}) << c.what;
        EXPECT_EQ(log_->Contains("用户金币出现负数"), c.negativeLine) << c.what;
        EXPECT_EQ(log_->Contains("DelUserGold"), c.shortfall) << c.what;
    }
}

TEST_F(Currency, SpendingTellsCloudThenEventThenAnalytics) {
    // Seen from the handlers: by the broadcast the value is stored and uploaded,
    // and the analytics event has not been sent yet.
    struct Seen {
        // These defaults fail the checks below if the handler never runs: -1 is no expected
        // balance, 0 uploads is not 1, and 99 analytics events is not 0.
        std::int32_t value = -1;
        std::size_t uploads = 0, analytics = 99;
    };
    Seen gold, ticket;
    // The handler writes to a local through a reference, so it must not be called after this test
    // body has returned.
    GlobalEvent::AddEvent(GameEventEnum::GoldChange, EventHandle([&](const ObjectArray&) {
                              gold = {U().GetUserGold(), cloud_->calls.size(), services_.shop->events.size()};
                          }));
    GlobalEvent::AddEvent(GameEventEnum::Ticket, EventHandle([&](const ObjectArray&) {
                              ticket = {U().GetUserTicket(), cloud_->calls.size(), services_.shop->events.size()};
                          }));
    SaveInt("UserData", "UserGold", 50);
    SaveInt("Plot", "Ticket", 8);

    U().DelUserGold(20);
    EXPECT_EQ(gold.value, 30);
    EXPECT_EQ(gold.uploads, 1u);
    EXPECT_EQ(gold.analytics, 0u);
    // There were 0 events during the broadcast and there is 1 after the call, which places the
    // analytics event last.
    EXPECT_EQ(services_.shop->events.size(), 1u);

    // Without this the upload from the gold spend would still be counted, and ticket.uploads would
    // be 2.
    ClearCalls();
    U().DelUserTicket(3);
    EXPECT_EQ(ticket.value, 5);
    EXPECT_EQ(ticket.uploads, 1u);
    EXPECT_EQ(ticket.analytics, 0u);
    EXPECT_EQ(services_.shop->events,
              std::vector<::AdjustEventKey>{Key(data::AdjustEventKey::EM2_usecoins_resource_op)});
}

// Adding tickets stops at 999, so 997 + 5 gives 999, and spending 5 of 3 stops at 0. Setting keeps
// the floor but not the cap: -1 becomes 0, while 4000 is stored as it is.
TEST_F(Currency, TicketsStayBetweenZeroAndTheCap) {
    enum Op { Add, Del, Set };
    struct Case {
        std::int32_t stored;
        Op op;
        std::int32_t amount, expected;
    };
    const Case cases[] = {
        {997, Add, 5, 999}, {3, Add, 4, 7}, {3, Del, 5, 0}, {10, Del, 4, 6}, {10, Set, -1, 0}, {10, Set, 4000, 4000},
    };
    SaveInt("UserData", "UserLevel", 6);
    for (const auto& c : cases) {
        SaveInt("Plot", "Ticket", c.stored);
        ClearCalls();
        switch (c.op) {
            case Add: U().AddUserTicket(c.amount); break;
            case Del: U().DelUserTicket(c.amount); break;
            case Set: U().SetUserTicket(c.amount); break;
        }
        EXPECT_EQ(U().GetUserTicket(), c.expected) << c.stored << " " << c.amount;
        // Reading the record beside the getter shows that the limited value was stored, not merely
        // limited on the way out.
        EXPECT_EQ(Int("Plot", "Ticket"), c.expected);
        // The ticket count travels with the level upload.
        EXPECT_EQ(cloud_->calls, std::vector<std::string>{"UpUserLevel level=6 ticket=" + std::to_string(c.expected)});
        EXPECT_EQ(Events(GameEventEnum::Ticket), c.op == Set ? 0 : 1);
        EXPECT_EQ(Events(GameEventEnum::GoldChange), 0);
    }
}

TEST_F(Currency, BoostersAreCappedAndSpentOneAtATime) {
    // One booster change uploads the whole set in a single call. Booster 7 has no place in this
    // text.
    const std::string all = "UpUserProp prop1=0 prop2=0 prop3=0 prop4=999 prop5=0 prop6=0 prop9=0";
    SaveInt("UserData", "UserPropByID_4", 998);
    U().AddUserPropByID(4, 3);
    EXPECT_EQ(U().GetUserPropByID(4), 999);
    EXPECT_EQ(cloud_->calls, std::vector<std::string>{all});

    struct Case {
        std::int32_t id, stored;
        std::int32_t left, petTask, used;  // after one use
        bool uploads;
    };
    // A stock of 0 or less blocks the use, and a negative one is left as found: -3 stays -3 and is
    // not raised to 0.
    const Case cases[] = {
        {5, 0, 0, 0, 0, false},  // none left: nothing at all
        {1, 2, 1, 1, 1, true},
        {7, 1, 0, 1, 0, true},   // booster 7 is not counted as used
        {9, -3, -3, 0, 0, false},
    };
    for (const auto& c : cases) {
        SaveInt("UserData", "UserPropByID_" + std::to_string(c.id), c.stored);
        SaveInt("UserData", "UsePropNum", 0);
        // The pet task count and UsePropNum both go up with use, so they start again from nothing
        // for each row.
        RecordManager::CleanRecord("PetTask_1_1");
        ClearCalls();
        U().DelUsePropByID(c.id);
        EXPECT_EQ(U().GetUserPropByID(c.id), c.left) << c.id;
        EXPECT_EQ(Int("PetTask_1_1", "TaskNum_7", 0), c.petTask) << c.id;
        EXPECT_EQ(Int("UserData", "UsePropNum"), c.used) << c.id;
        EXPECT_EQ(cloud_->calls.size(), c.uploads ? 1u : 0u) << c.id;
    }

    // The developer window's fill and empty upload nothing.
    ClearCalls();
    U().AddUserAllPropByID(2);
    EXPECT_EQ(U().GetUserPropByID(2), 999);
    U().DelUseAllPropByID(2);
    EXPECT_EQ(U().GetUserPropByID(2), 0);
    EXPECT_TRUE(cloud_->calls.empty());
}
