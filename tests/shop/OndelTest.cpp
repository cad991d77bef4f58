// The partner channel: event texts byte for byte, user properties, and the
// level results with their counts.
#include "ShopFixture.h"

#include "data/UserDataDifficult.h"
#include "framework/RecordManager.h"
#include "shop/OndelLog.h"

namespace shoptest {
namespace {

using EMEvent = shop::EMEvent;

// PartnerCalls() holds the event lines together with the user property writes ("add", "set") in
// call order, while PartnerEvents() holds the event lines alone, without their "event " prefix.
class OndelTest : public ShopTest {
protected:
    OndelLog& O() { return OndelLog::Instance(); }
    // The log names the level after the stored one, so NextLevel(12) stores 11 and the lines then
    // say level_id:12.
    void NextLevel(std::int32_t level) { U().SetUserLevel(level - 1); }
};

// Additions to the user's properties go out before the event itself. Gold and Prop rows write a
// _sec of 1 and a _num with the count, a Ticket row writes its count of 3 straight into
// get_ticket_sec, and a Life row adds nothing. The id matters only for Prop rows, where 4 becomes
// hammer and 12 becomes rocket; the ids 8, 99 and 7 leave no trace in their lines.
TEST_F(OndelTest, ResourceLinesAndTheirUserAdditions) {
    struct Case {
        EMEvent event;
        ODResource source;
        std::int32_t id, count;
        bool add;
        ODPropType kind;
        std::vector<std::string> calls;
    };
    // The 12 has to agree with NextLevel(12) below.
    const std::string head = "model:normal|level_id:12|";
    const Case cases[] = {
        {EMEvent::resget, ODResource::coin_get_dailytask, 8, 50, true, ODPropType::Gold,
         {"add get_coins_sec:1", "add get_coins_num:50",
          "event resget " + head + "coins:50|res_handle:get|res_type:coins|res_source:coin_get_dailytask|"}},
        {EMEvent::resuse, ODResource::prop_use_lv, 4, 1, false, ODPropType::Prop,
         {"add resuse_prop_sec:1", "add resuse_prop_num:1",
          "event resuse " + head + "res_prop_num:1|res_handle:use|prop_id:hammer|res_type:prop|res_source:prop_use_lv|"}},
        {EMEvent::resget, ODResource::decor_get_lv, 99, 3, true, ODPropType::Ticket,
         {"add get_ticket_sec:3",
          "event resget " + head + "res_prop_num:3|res_handle:get|prop_id:decorticket|res_type:prop|res_source:decor_get_lv|"}},
        {EMEvent::resget, ODResource::prop_get_vad, 12, 1, true, ODPropType::Prop,
         {"add get_prop_sec:1", "add get_prop_num:1",
          "event resget " + head + "res_prop_num:1|res_handle:get|prop_id:rocket|res_type:prop|res_source:prop_get_vad|"}},
        {EMEvent::resuse, ODResource::extralife_use_lv, 7, 1, false, ODPropType::Life,
         {"event resuse " + head + "res_prop_num:1|res_handle:use|prop_id:extralife|res_type:prop|res_source:extralife_use_lv|"}},
    };
    NextLevel(12);
    for (const auto& c : cases) {
        // Without this, each case would also see the calls of the cases before it, and the
        // comparison of whole lists would fail.
        side->calls.clear();
        O().PropLog(c.event, c.source, c.id, c.count, c.add, c.kind);
        EXPECT_EQ(PartnerCalls(), c.calls);
    }
}

// A stored stage of 0 is reported as 1, and the second read of the stage level checks that Head()
// did not save that 1. A stage of 7 is reported unchanged.
TEST_F(OndelTest, TheHeadAtTheChampionStageWritesNothing) {
    U().SetUserLevel(U().GetMaxLevel());
    ASSERT_EQ(U().GetUserStageLevel(), 0);
    EXPECT_EQ(OndelLog::Head(), "model:champion|level_id:1|");
    EXPECT_EQ(U().GetUserStageLevel(), 0);
    U().SetUserStageLevel(7);
    EXPECT_EQ(OndelLog::Head(), "model:champion|level_id:7|");
    // A fresh player: the next level is 1.
    U().SetUserLevel(0);
    EXPECT_EQ(OndelLog::Head(), "model:normal|level_id:1|");
    // A hard level is never the champion stage.
    U().SetUserLevel(U().GetMaxLevel());
    // The flag sits on a singleton, so it is put back by hand below. The check between is an
    // EXPECT, which lets the test run on to that line even when it fails.
    UserDataDifficult::Instance().isDifficultLevel = true;
    EXPECT_EQ(OndelLog::Head(), "model:normal|level_id:" + std::to_string(U().GetUserSelectLevel()) + "|");
    UserDataDifficult::Instance().isDifficultLevel = false;
}

// The bought-moves mark turns the result into revive_failed, which replaces "failed" instead of
// following it. The loss still raises both level_revive_times and level_failed_times to 1.
TEST_F(OndelTest, ALostLevelWithBoughtMovesIsOneReviveFailure) {
    NextLevel(3);
    U().saveIsBuyMove(true);
    O().LevelLogFailQuit(false);
    const auto events = PartnerEvents();
    // An ASSERT, because events[0] must not be read from an empty list.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0],
              "levelresult model:normal|level_id:3|level_target:0|level_event_count:1|level_fail_count:1|"
              "level_move_used:0|level_result:revive_failed|level_time_used:0|");
    // Reporting uses the mark up, so the next result does not count as a revive too.
    EXPECT_FALSE(U().getIsBuyMove());
    EXPECT_EQ(U().GetODUserData("level_revive_times"), 1);
    EXPECT_EQ(U().GetODUserData("level_failed_times"), 1);
    EXPECT_EQ(PartnerCalls().back(), "set last_level_res:revive_failed|exist_coins:0|exist_prop:0");
}

// Both lines carry the same counts of 1: the entry and the failure are counted once per call, not
// once per line. The user properties keep the later result, quit.
TEST_F(OndelTest, AQuitWithoutBoughtMovesSendsFailedThenQuitForOneEntry) {
    NextLevel(3);
    // These amounts come back in the last call as exist_coins:120 and exist_prop:2.
    U().AddUserGold(120);
    U().AddUserPropByID(1, 2);
    O().LevelLogFailQuit(true);
    const auto events = PartnerEvents();
    ASSERT_EQ(events.size(), 2u);
    const std::string common = "levelresult model:normal|level_id:3|level_target:0|level_event_count:1|level_fail_count:1|"
                               "level_move_used:0|level_result:";
    EXPECT_EQ(events[0], common + "failed|level_time_used:0|");
    EXPECT_EQ(events[1], common + "quit|level_time_used:0|");
    EXPECT_EQ(U().GetAliYunEntryCount(3), 1);
    EXPECT_EQ(U().GetAliyunFailCount(3), 1);
    EXPECT_EQ(U().GetODUserData("level_revive_times"), 0);
    EXPECT_EQ(PartnerCalls().back(), "set last_level_res:quit|exist_coins:120|exist_prop:2");
}

// With false as the second argument the line still says level_fail_count:1, the stored 0 plus the
// failure being reported, but the stored count stays 0. Storing it here as well would count the
// failure twice.
TEST_F(OndelTest, AFailureTheCallerCountsIsReportedButNotStored) {
    NextLevel(3);
    O().LevelLogFailQuit(false, false);
    EXPECT_NE(PartnerEvents().at(0).find("level_fail_count:1|"), std::string::npos);
    EXPECT_EQ(U().GetAliyunFailCount(3), 0);
}

// LevelLogSuccess() does not move the player on, so the levelenter line after it still says
// level_id:5. The bought-moves mark makes the win a revive_success and is cleared by it.
TEST_F(OndelTest, AWinAndALevelEntry) {
    NextLevel(5);
    U().saveIsBuyMove(true);
    O().LevelLogSuccess();
    O().LevelLog(EMEvent::levelenter, 0);
    EXPECT_EQ(PartnerEvents(), (std::vector<std::string>{
                                   "levelresult model:normal|level_id:5|level_target:0|level_event_count:1|"
                                   "level_fail_count:0|level_move_used:0|level_result:revive_success|level_time_used:0|",
                                   "levelenter model:normal|level_id:5|level_target:0|"}));
    EXPECT_FALSE(U().getIsBuyMove());
    EXPECT_EQ(U().GetODUserData("level_enter_times"), 1);
    const auto calls = PartnerCalls();
    // The cast to a whole number matches the property's text, which has no decimals. The date is
    // written before last_enter_level, hence second from the end.
    EXPECT_EQ(calls[calls.size() - 2], "set last_level_date:" + std::to_string(static_cast<std::int64_t>(kStartTime)));
    EXPECT_EQ(calls.back(), "set last_enter_level:5");
}

// Values from outside have the separators "|" and ":" and the line break replaced by "_", so they
// cannot split a line into extra fields: "unit|x:y" becomes unit_x_y.
TEST_F(OndelTest, AdvertLinesAndValuesFromOutside) {
    NextLevel(2);
    O().AdsLogNew("video", "unit|x:y", "vadbuymoves", "adm\nob", ODADState::show_ad);
    O().AdsLogNew("interstitial", "u1", "InterstitialWin", "facebook", ODADState::close_ad);
    // The page "none" sends nothing, which is why six calls give five lines.
    O().AdsLogNew("fullvideo", "u2", "none", "admob", ODADState::show_ad);
    // AdsLog() takes a platform, but its lines carry neither ads_id nor ads_platform. As with
    // AdsLogNew(), the type picks the event: fullvideo goes out as incentivead, interstitial as
    // interstitialad.
    O().AdsLog(ODADType::fullvideo, ODAdLocaltion::vadplay, ODADState::show_button, EMADPlatform::admob);
    O().AdsLog(ODADType::interstitial, ODAdLocaltion::InterstitialWin, ODADState::exposure, EMADPlatform::admob);
    // Left as it is, this order id would add a second level_id field; it comes out as
    // GPA.1_level_id_99.
    O().PurchaseLog("sku|1:2", ODPurchaseState::failed, "0", "USD", "GPA.1|level_id:99", "0");
    const std::string head = "model:normal|level_id:2|";
    EXPECT_EQ(PartnerEvents(),
              (std::vector<std::string>{
                  "incentivead " + head + "event_page:vadbuymoves|ads_type:video|ads_id:unit_x_y|ads_status:show_ad|ads_platform:adm_ob|",
                  "interstitialad " + head + "event_page:InterstitialWin|ads_type:interstitial|ads_id:u1|ads_status:close_ad|ads_platform:facebook|",
                  "incentivead " + head + "event_page:vadplay|ads_type:fullvideo|ads_status:show_button|",
                  "interstitialad " + head + "event_page:InterstitialWin|ads_type:interstitial|ads_status:exposure|",
                  "shoppurchase " + head + "purchase_id:sku_1_2|purchase_handle:failed|purchase_price:0|"
                  "purchase_currency:USD|purchase_order_id:GPA.1_level_id_99|dollar:0|"}));
}

// The same purchase is logged in both modes, so only the mode can explain the difference in the
// console.
TEST_F(OndelTest, ConsoleLinesWithAnalyticsTextsOnlyInDeveloperMode) {
    NextLevel(2);
    O().PurchaseLog("sku1", ODPurchaseState::failed, "0", "USD", "GPA.secret", "0");
    EXPECT_FALSE(log_->Contains("GPA.secret"));
    ApplicationManager::SetAppMode(AppMode::Developing);
    O().PurchaseLog("sku1", ODPurchaseState::failed, "0", "USD", "GPA.secret", "0");
    EXPECT_TRUE(log_->Contains("strData=======PurchaseLog===  "));
    // The mode is static and would otherwise stay in force after this test.
    ApplicationManager::SetAppMode(AppMode::Release);
}

}  // namespace
}  // namespace shoptest
