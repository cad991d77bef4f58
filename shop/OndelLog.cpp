/*
 * Turns game occurrences into "key:value|" texts and hands them, with an event name, to ADAgent.
 * Prop, ad, purchase and level texts start from Head(), which says which level is being played;
 * launch and exit build theirs without it. Level outcomes meet in LevelResult, which raises and
 * reads the per-level counts kept in UserData, so fail counts and the bought-moves flag must be
 * dealt with before it runs. Running totals go out beside the events through UserAdd and UserSet.
 */
#include "shop/OndelLog.h"

#include <algorithm>

#include "data/UserData.h"
#include "data/UserDataDifficult.h"
#include "framework/StringUtils.h"
#include "level/GameScene.h"
#include "lobby/GameEntry.h"
#include "shop/ADAgent.h"
#include "shop/AliyunLog.h"
#include "shop/ShopLog.h"

namespace {

using shop::CleanValue;

// Champion play means the player has reached the top level and is not in a difficult level. With
// the difficult flag set, Head() reports the selected level as a normal one, even at the top
// level.
bool ChampionStage() {
    auto& user = UserData::Instance();
    return !UserDataDifficult::Instance().isDifficultLevel && user.GetUserLevel() == user.GetMaxLevel();
}

// Adds up the stock of the boosters only. Ids 7 (extralife), 8 (coins) and 99 (decorticket) are
// left out, so exist_prop never includes them.
std::int32_t StockedBoosters() {
    auto& user = UserData::Instance();
    std::int32_t n = 0;
    for (std::int32_t id : {1, 2, 3, 4, 5, 6, 9}) n += user.GetUserPropByID(id);
    return n;
}

ADAgent* Agent() { return ADAgent::Instance(); }

// The text is "name:amount". Without an agent the amount is dropped, not queued; the counters kept
// through AddODUserData are raised separately by the callers.
void UserAdd(const std::string& text) {
    if (auto* a = Agent()) a->ODTrackUserAdd(text);
}
void UserSet(const std::string& text) {
    if (auto* a = Agent()) a->ODTrackUserSet(text);
}

}  // namespace

// An id without a case comes out as "rocket", the same as id 1, so a new prop needs its own case
// here or its use is booked on the rocket.
std::string OndelLog::getProdName(std::int32_t propId) {
    switch (propId) {
        case 1: return "rocket";
        case 2: return "bomb";
        case 3: return "square";
        case 4: return "hammer";
        case 5: return "brush";
        case 6: return "shovel";
        case 7: return "extralife";
        case 8: return "Gold";
        case 9: return "windmill";
        case 99: return "decorticket";
        case 101: return "revive1";
        case 102: return "revive2";
        case 103: return "revive3";
        case 104: return "revive4";
        case 105: return "revive5";
        default: return "rocket";
    }
}

std::string OndelLog::Head() {
    PairText p;
    if (ChampionStage()) {
        // Reading the head never writes: a stage progress still at 0 is
        // reported as the first stage, and the progress is left to the
        // features that own it.
        p.Add("model", LevelModel::champion).Add("level_id", std::max(1, UserData::Instance().GetUserStageLevel()));
    } else {
        const std::int32_t select = UserData::Instance().GetUserSelectLevel();
        // A selected level of 0 is reported as level 1; any other number goes out unchanged.
        p.Add("model", LevelModel::normal).Add("level_id", select == 0 ? 1 : select);
    }
    return p.str();
}

// The offset keeps champion stages in a number range of their own: stage 3 is counted under 20003,
// while normal level 3 is counted under 3. Changing the offset would cut the counts off from those
// already stored.
std::int32_t OndelLog::CountLevel() {
    auto& user = UserData::Instance();
    if (user.GetUserLevel() == user.GetMaxLevel()) return user.GetUserStageLevel() + 20000;
    return user.GetUserSelectLevel();
}

std::int64_t OndelLog::SecondsPlayed() {
    const std::int64_t now = StringUtils::ParseInt64(AliyunLog::GetNowTime()).value_or(0);
    auto* g = GameScene::Instance();
    // Without a running level scene there is no start time, so the result is 0.
    return g ? now - g->startTime : 0;
}

// The console line is written even when there is no agent to take the event.
void OndelLog::Send(EMEvent name, const std::string& text, const std::string& consolePrefix) {
    if (auto* a = Agent()) a->ODtrackEvent(EnumName(name), text);
    shop::DevLog(consolePrefix + text);
}

// Bomb (id 2), 3 pieces gained: the text after the head is
// "res_prop_num:3|res_handle:get|prop_id:bomb|res_type:prop|" plus the source, and the user totals
// get get_prop_sec:1 and get_prop_num:3.
void OndelLog::PropLog(EMEvent eMEvent, ODResource resource, std::int32_t propid, std::int32_t number, bool isAdd,
                       ODPropType) {
    PairText p(Head());
    if (propid == 8) p.Add("coins", number);
    else p.Add("res_prop_num", number);
    p.Add("res_handle", std::string(isAdd ? "get" : "use"));
    const std::string handle = isAdd ? "get_" : "resuse_";
    // Extra lives appear in the event alone; no user total is raised for them.
    if (propid == 7) {
        p.Add("prop_id", std::string("extralife")).Add("res_type", std::string("prop"));
    } else if (propid == 8) {
        p.Add("res_type", std::string("coins"));
        UserAdd(handle + "coins_sec:1");
        UserAdd(handle + "coins_num:" + std::to_string(number));
    } else if (propid == 99) {
        p.Add("prop_id", std::string("decorticket")).Add("res_type", std::string("prop"));
        UserAdd(handle + "ticket_sec:" + std::to_string(number));
    } else {
        p.Add("prop_id", getProdName(propid)).Add("res_type", std::string("prop"));
        UserAdd(handle + "prop_sec:1");
        UserAdd(handle + "prop_num:" + std::to_string(number));
    }
    p.Add("res_source", resource);
    Send(eMEvent, p.str(), "strData=======PropLog== ");
}

void OndelLog::AdsLog(ODADType type, ODAdLocaltion localtion, ODADState state, EMADPlatform) {
    PairText p(Head());
    p.Add("event_page", localtion).Add("ads_type", type).Add("ads_status", state);
    // Every type other than interstitial goes out as an incentive ad.
    Send(type == ODADType::interstitial ? EMEvent::interstitialad : EMEvent::incentivead, p.str(),
         "strData=======AdsLog== ");
}

void OndelLog::AdsLogNew(const std::string& type, const std::string& adId, const std::string& page,
                         const std::string& name, ODADState state) {
    PairText p(Head());
    // PairText does not escape, so a stray separator in these outside texts could break the pairs;
    // the state is an enum and needs no cleaning.
    p.Add("event_page", CleanValue(page))
        .Add("ads_type", CleanValue(type))
        .Add("ads_id", CleanValue(adId))
        .Add("ads_status", state)
        .Add("ads_platform", CleanValue(name));
    // The uncleaned type picks the event. A type that is neither of the two reaches the console
    // only.
    if (type == "video") Send(EMEvent::incentivead, p.str(), "strData=======AdsLog== ");
    else if (type == "interstitial") Send(EMEvent::interstitialad, p.str(), "strData=======AdsLog== ");
    else shop::DevLog("strData=======AdsLog== " + p.str());
}

void OndelLog::PurchaseLog(const std::string& skuid, ODPurchaseState state, const std::string& price,
                           const std::string& currency, const std::string& order_id, const std::string& dollar) {
    PairText p(Head());
    p.Add("purchase_id", CleanValue(skuid))
        .Add("purchase_handle", state)
        .Add("purchase_price", CleanValue(price))
        .Add("purchase_currency", CleanValue(currency))
        .Add("purchase_order_id", CleanValue(order_id))
        .Add("dollar", CleanValue(dollar));
    Send(EMEvent::shoppurchase, p.str(), "strData=======PurchaseLog===  ");
}

void OndelLog::LevelLog(EMEvent eMEvent, float usetime) { LevelResult(eMEvent, usetime, true); }

// Sends one level event. Entering a level and finishing it take different paths: the entry count
// is raised by the result, not by levelenter.
void OndelLog::LevelResult(EMEvent eMEvent, float usetime, bool countEntry, std::int32_t failsNotStored) {
    auto& user = UserData::Instance();
    auto* g = GameScene::Instance();
    PairText p(Head());
    p.Add("level_target", g ? g->iAliyunTargetMove : 0);
    if (eMEvent == EMEvent::levelenter) {
        Send(EMEvent::levelenter, p.str(), "strData=======levelEnter  ");
        user.AddODUserData("level_enter_times");
        UserAdd("level_enter_times:1");
        UserSet("last_level_date:" + std::to_string(UserData::getTimestamp(true)));
        UserSet("last_enter_level:" + std::to_string(user.GetUserSelectLevel()));
        return;
    }
    // The test relies on the outcome enumerators standing together from success to revive_quit;
    // one inserted between them is treated as an outcome too. An event outside the range sends
    // just the head and level_target.
    const auto v = static_cast<std::int32_t>(eMEvent);
    if (v >= static_cast<std::int32_t>(EMEvent::success) && v <= static_cast<std::int32_t>(EMEvent::revive_quit)) {
        const std::string result = EnumName(eMEvent);
        shop::DevLog("strData=======last_level_result  " + result);
        UserSet("last_level_res:" + result);
        const std::int32_t n = CountLevel();
        // Raised before it is read, so the line includes this attempt: with 4 stored, a failure
        // reports 5, and a quit line following with countEntry false reports 5 again.
        if (countEntry) user.AddAliYunEntryCount(n);
        p.Add("level_event_count", user.GetAliYunEntryCount(n))
            .Add("level_fail_count", user.GetAliyunFailCount(n) + failsNotStored)
            .Add("level_move_used", g ? g->iAliyunUseMoveNum : 0)
            .Add("level_result", result)
            .Add("level_time_used", StringUtils::FormatFloat(usetime));
    }
    Send(EMEvent::levelresult, p.str(), "strData=======levelLog== ");
}

// Books a lost attempt and sends one line for the failure, then a second one if the player quit.
// With 2 failures stored, both lines report 3 either way: countHere true stores the third first,
// false adds it as pending.
void OndelLog::LevelLogFailQuit(bool isQuit, bool countHere) {
    auto& user = UserData::Instance();
    user.AddODUserData("level_failed_times");
    UserAdd("level_failed_times:1");
    const std::int32_t boosters = StockedBoosters();
    // Has to come before LevelResult, which reads the stored count.
    if (countHere) user.AddAliyunFailCount(CountLevel());
    const std::int32_t pending = countHere ? 0 : 1;
    // Read first, then cleared, so that bought moves mark this attempt only and the next one
    // starts without them.
    const bool bought = user.getIsBuyMove();
    user.saveIsBuyMove(false);
    EMEvent first = EMEvent::failed, quit = EMEvent::quit;
    if (bought) {
        user.AddODUserData("level_revive_times");
        UserAdd("level_revive_times:1");
        first = EMEvent::revive_failed;
        quit = EMEvent::revive_quit;
    }
    // Taken once, so the failure and quit lines carry the same time.
    const auto seconds = static_cast<float>(SecondsPlayed());
    LevelResult(first, seconds, true, pending);
    EMEvent last = first;
    if (isQuit) {
        // One attempt, one entry: the quit line reports the entry the
        // failure line already counted.
        LevelResult(quit, seconds, false, pending);
        last = quit;
    }
    // Replaces the plain last_level_res that LevelResult has just set, adding the coins and
    // boosters left. It must therefore stay after both lines.
    UserSet("last_level_res:" + EnumName(last) + "|exist_coins:" + std::to_string(user.GetUserGold()) +
            "|exist_prop:" + std::to_string(boosters));
}

// A win after bought moves is sent as revive_success. The fail count is not touched, so the line
// reports the failures stored before this win.
void OndelLog::LevelLogSuccess() {
    auto& user = UserData::Instance();
    EMEvent result = EMEvent::success;
    if (user.getIsBuyMove()) {
        user.AddODUserData("level_revive_times");
        UserAdd("level_revive_times:1");
        result = EMEvent::revive_success;
    }
    user.saveIsBuyMove(false);
    LevelResult(result, static_cast<float>(SecondsPlayed()), true);
}

// A state other than launch or userexit is sent with an empty text.
void OndelLog::LaunchAndUserExit(EMEvent state, const std::string& event_page, const std::string& event_gotopage) {
    PairText p;
    auto* entry = GameEntry::Instance();
    if (state == EMEvent::launch) {
        p.Add("event_page", event_page).Add("event_gotopage", event_gotopage);
        // Starts the session clock that the userexit branch measures against; a second launch
        // event restarts it.
        if (entry) entry->gameStartTime = GameEntry::LocalTicks();
    } else if (state == EMEvent::userexit) {
        // Whole division drops the fraction: a difference of 25000000 ticks gives 2. Without a
        // GameEntry the duration is 0.
        const std::int64_t since = entry ? (GameEntry::LocalTicks() - entry->gameStartTime) / 10000000 : 0;
        p.Add("event_page", event_page).Add("event_gotopage", event_gotopage).Add("onlineduration", since);
        UserSet("exist_coins:" + std::to_string(UserData::Instance().GetUserGold()) +
                "|exist_prop:" + std::to_string(StockedBoosters()));
    }
    Send(state, p.str(), "strData===== " + EnumName(state) + " ");
}
