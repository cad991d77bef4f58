// The attribution channel: tokens from the shipped table, once-only events,
// the level and story events found by name, and the launch events.
#include "ShopFixture.h"

#include "data/DataTables.h"
#include "framework/ApplicationManager.h"
#include "framework/RecordManager.h"
#include "shop/AdjustSdk.h"

namespace shoptest {
namespace {

using data::AdjustEventKey;
using data::DataAdjustEvent;

// Checks the attribution event table, then raises events through the AdjustSdk singleton and
// compares the tokens that reached the Android side with tokens looked up from the same table. The
// two Token helpers turn a key or a key name into its token, so an expectation fails on a wrong
// event and not on a changed token. The singleton, the records under strRecordName and the side's
// list of calls carry over from step to step, so each loop resets what its cases would otherwise
// inherit.
std::string Token(AdjustEventKey k) { return AdjustSdk::Instance().dicEvent[static_cast<std::size_t>(k)]; }
// The result of FindKey is dereferenced unchecked, so a name passed here must exist in the table.
std::string Token(const std::string& name) { return Token(*DataAdjustEvent::FindKey(name)); }

class AdjustTest : public ShopTest {};

TEST_F(AdjustTest, TheShippedTableHasEveryKeyInOrderAndPassesItsCheck) {
    const auto& rows = DataAdjustEvent::Instance().dDataObj;
    ASSERT_EQ(rows.size(), 512u);
    // A key's number is its row index. Token relies on the same order when it indexes dicEvent by
    // key, so one row out of place would give a wrong token for a valid key.
    for (std::size_t k = 0; k < rows.size(); ++k)
        EXPECT_EQ(rows[k][static_cast<std::size_t>(data::AdjustEventType::EventName)],
                  DataAdjustEvent::KeyName(static_cast<AdjustEventKey>(k)));
    EXPECT_NO_THROW(AdjustSdk::CheckTable(rows));
    EXPECT_EQ(AdjustSdk::Instance().dicEvent.size(), 512u);
}

TEST_F(AdjustTest, TheDataCheckRefusesLooseFlagsAndSharedTokens) {
    const auto shipped = DataAdjustEvent::Instance().dDataObj;
    struct Case {
        std::size_t row;
        data::AdjustEventType column;
        std::string value;
        std::string why;
    };
    // "True " with its trailing space shows that the flag must match exactly. Row 9 is given a
    // cell of row 3, and the message has to name row 3 as the one already holding that token.
    const Case cases[] = {
        {7, data::AdjustEventType::Flag, "true", "neither True nor False"},
        {7, data::AdjustEventType::Flag, "", "neither True nor False"},
        {7, data::AdjustEventType::Flag, "True ", "neither True nor False"},
        {9, data::AdjustEventType::eventGP, shipped[3][2], "token of row ->EM1_1d_rentention_user<-"},
        {9, data::AdjustEventType::eventGP, "", "no event token"},
    };
    for (const auto& c : cases) {
        // Each case spoils its own copy, so the cell broken by one case cannot cause the refusal
        // expected by the next.
        auto rows = shipped;
        rows[c.row][static_cast<std::size_t>(c.column)] = c.value;
        try {
            AdjustSdk::CheckTable(rows);
            ADD_FAILURE() << "accepted '" << c.value << "'";
        } catch (const data::GameDataError& e) {
            EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(std::string(DataAdjustEvent::KeyName(static_cast<AdjustEventKey>(c.row)))),
                      std::string::npos) << e.what();
        }
    }
}

TEST_F(AdjustTest, OnceOnlyEventsAreSentOnceAndOthersEveryTime) {
    struct Case {
        AdjustEventKey key;
        std::size_t sends;
    };
    const Case cases[] = {
        {AdjustEventKey::EM1_1st_signin_user, 1},   // once-only
        {AdjustEventKey::New_5_Finish, 1},          // once-only
        {AdjustEventKey::EM2_all_all_ad_click, 3},  // every time
        {AdjustEventKey::UserOpen_New, 3},          // every time
    };
    for (const auto& c : cases) {
        side->calls.clear();
        for (int i = 0; i < 3; ++i) AdjustSdk::Instance().AddEvent(c.key);
        // The count constructor repeats the token: sends 1 expects one entry after three calls,
        // sends 3 expects three equal entries.
        EXPECT_EQ(Tracked(), std::vector<std::string>(c.sends, Token(c.key))) << DataAdjustEvent::KeyName(c.key);
    }
    // The flag survives a restart.
    RestartGame();
    // The loop above already used up this event, so after the restart even its first raise sends
    // nothing.
    AdjustSdk::Instance().AddEvent(AdjustEventKey::EM1_1st_signin_user);
    EXPECT_TRUE(Tracked().empty());
}

TEST_F(AdjustTest, AOnceOnlyEventRaisedWithoutAnAndroidSideIsStillSentLater) {
    RestartGame(std::nullopt, false);
    AdjustSdk::Instance().AddEvent(AdjustEventKey::EM1_1st_signin_user);
    // The default is true, so this passes when no flag was stored and fails only if the unsent
    // event was marked as spent.
    EXPECT_TRUE(RecordManager::GetBoolRecord(AdjustSdk::strRecordName, Token(AdjustEventKey::EM1_1st_signin_user), true));
    RestartGame();
    AdjustSdk::Instance().AddEvent(AdjustEventKey::EM1_1st_signin_user);
    EXPECT_EQ(Tracked(), std::vector<std::string>{Token(AdjustEventKey::EM1_1st_signin_user)});
}

TEST_F(AdjustTest, LevelAndStoryEventsAreFoundByName) {
    struct Case {
        std::function<void(AdjustSdk&)> call;
        std::vector<std::string> sent;  // key names
    };
    // Levels without an event of their own, such as 31, 0 and -1, send nothing. The "times" event
    // of level 300 is an EM2 key while those of 400 and 1500 are EM1 keys, so a lookup fixed to
    // one prefix would miss some.
    const Case cases[] = {
        {[](AdjustSdk& a) { a.EnterLevel(1); }, {"EM1_lv1_start_user"}},
        {[](AdjustSdk& a) { a.EnterLevel(31); }, {}},
        {[](AdjustSdk& a) { a.PassLevel(0); }, {}},
        {[](AdjustSdk& a) { a.PassLevel(1500); }, {"EM1_lv1500_pass_user"}},
        {[](AdjustSdk& a) { a.FailLevel(31); }, {}},
        {[](AdjustSdk& a) { a.FailLevel(-1); }, {}},
        {[](AdjustSdk& a) { a.FailLevel(300); }, {"EM1_lv300_fail_user", "EM2_lv300_fail_times"}},
        {[](AdjustSdk& a) { a.FailLevel(400); }, {"EM1_lv400_fail_user", "EM1_lv400_fail_times"}},
        {[](AdjustSdk& a) { a.FailLevel(1500); }, {"EM1_lv1500_fail_user", "EM1_lv1500_fail_times"}},
        {[](AdjustSdk& a) { a.Plot3(49); }, {"Plot_49_Finish"}},
        {[](AdjustSdk& a) { a.Plot1(51); }, {}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // A fresh installation each time, so once-only keys count again.
        RecordManager::CleanRecord(AdjustSdk::strRecordName);
        side->calls.clear();
        cases[i].call(AdjustSdk::Instance());
        std::vector<std::string> want;
        for (const auto& n : cases[i].sent) want.push_back(Token(n));
        EXPECT_EQ(Tracked(), want) << "case " << i;
    }
    // Level 31 was both entered and failed above, so a name that is not found must also stay out
    // of the log.
    EXPECT_FALSE(log_->Contains("EM1_lv31"));
}

TEST_F(AdjustTest, LaunchesSendTheRetentionEventsBySecondsSinceTheFirstLaunch) {
    struct Case {
        double after;
        std::vector<std::string> sent;
    };
    // 90000 seconds are 25 hours, past one day but short of three. 700000 seconds are just over
    // eight days, so a single late launch sends all three retention events together.
    const Case cases[] = {
        {0, {"UserOpen_New"}},
        {90000, {"UserOpen_New", "EM1_1d_rentention_user"}},
        {700000, {"UserOpen_New", "EM1_1d_rentention_user", "EM1_3d_rentention_user", "EM1_7d_rentention_user"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.after);
        // A fresh installation, launched once at the start time.
        StopRuntime();
        std::filesystem::remove_all(dataDir_);
        std::filesystem::create_directories(dataDir_);
        StartRuntime(kStartTime);
        Boot();
        ApplicationManager::Init();
        rt().Step(1);
        EXPECT_EQ(RecordManager::GetStringRecord(AdjustSdk::strRecordName, "FirstInstall", ""),
                  std::to_string(static_cast<std::int64_t>(kStartTime)));
        // The second launch keeps the data folder, so it measures from the FirstInstall stored by
        // the first one. With 0 the first launch is itself the one checked.
        if (c.after > 0) {
            StopRuntime();
            StartRuntime(kStartTime + c.after);
            Boot();
            ApplicationManager::Init();
            rt().Step(1);
        }
        std::vector<std::string> want;
        for (const auto& n : c.sent) want.push_back(Token(n));
        // UserOpen_New is expected once even after two launches, because the list holds only what
        // the latest launch sent.
        EXPECT_EQ(Tracked(), want);
    }
}

}  // namespace
}  // namespace shoptest
