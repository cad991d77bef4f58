/*
 * Builds the text lines of the Aliyun log, one method per kind of event. Each starts with its
 * logtype, adds its fields through PairText, mostly appends the player's stock from AllPropCount,
 * and hands the line to AddAliEvent. That adds the common tail of times, version, city and level
 * and passes the line to the sink, or to the Android side when there is none. Level ids carry
 * their mode as an offset, and registration time and daily event counts are kept in storage.
 */
#include "shop/AliyunLog.h"

#include <algorithm>
#include <cmath>

#include "board/model/LevelManage.h"
#include "data/AppInfo.h"
#include "data/DataTables.h"
#include "data/UserData.h"
#include "data/UserDataDifficult.h"
#include "engine/Clock.h"
#include "engine/Settings.h"
#include "framework/RecordManager.h"
#include "framework/StringUtils.h"
#include "level/GameScene.h"
#include "lobby/GameEntry.h"
#include "shop/OndelLog.h"
#include "shop/ShopLog.h"

namespace {

// Difficult level 12 is reported as 10012, normal level 12 as 12. Unlike GetLevel it has no
// separate range for stages after the last level.
std::int32_t ShortLevel() {
    auto& hard = UserDataDifficult::Instance();
    return hard.isDifficultLevel ? hard.GetUserSelectLevel() + 10000 : UserData::Instance().GetUserSelectLevel();
}

}  // namespace

std::string AliyunLog::PropsName(EMProps p) {
    switch (p) {
        case EMProps::coins: return "coins";
        case EMProps::life: return "life";
        case EMProps::none: return "none";
        // The number is the enum value less one, so the value 3 gives "prop2". The order of
        // EMProps therefore decides the logged names.
        default: return "prop" + std::to_string(static_cast<std::int32_t>(p) - 1);
    }
}

// The difficult mode is tested first and wins over the stage range. At the maximum level, stage 35
// becomes 20035; otherwise the selected level is reported unchanged. LevelLog also uses this id to
// look up the fail and entry counts.
std::int32_t AliyunLog::GetLevel() {
    auto& hard = UserDataDifficult::Instance();
    if (hard.isDifficultLevel) return hard.GetUserSelectLevel() + 10000;
    auto& user = UserData::Instance();
    if (user.GetUserLevel() == user.GetMaxLevel()) return user.GetUserStageLevel() + 20000;
    return user.GetUserSelectLevel();
}

std::string AliyunLog::GetNowTime() {
    // Whole seconds, a half to the even neighbour.
    return std::to_string(static_cast<std::int64_t>(std::nearbyint(engine::Clock::NowPrecise())));
}

std::int32_t AliyunLog::GetAliyunLogRegTime() {
    auto& store = engine::Settings::Store();
    std::string stored = store.GetString(RegTimeKey, "");
    // Decided once, on the first call. A player below level 2 is taken as new and gets the current
    // time; a player further on gets "0", meaning the time is not known. Both are non-empty, so
    // later calls keep the stored value.
    if (stored.empty()) {
        stored = UserData::Instance().GetUserLevel() < 2 ? GetNowTime() : "0";
        store.SetString(RegTimeKey, stored);
    }
    return StringUtils::ParseInt(stored).value_or(0);
}

std::string AliyunLog::AllPropCount() {
    auto& user = UserData::Instance();
    PairText p;
    for (std::int32_t id = 1; id <= 6; ++id) p.Add("prop" + std::to_string(id), user.GetUserPropByID(id));
    // Infinite life is written as 100 in place of the real count.
    p.Add("life", user.GetInfiniteLife() ? 100 : user.GetUserLife())
        .Add("lifebox", static_cast<std::int32_t>(user.GetUserBoxLife().size()))
        .Add("coin", user.GetUserGold());
    return p.str();
}

std::string AliyunLog::AlilogTimeFlagPre() {
    // The city is kept once found. While it is empty or "cityisnone" each line looks it up again,
    // with the user's region as the default, and an empty result is logged as "--".
    if (city.empty() || city == "cityisnone")
        city = RecordManager::GetStringRecord(UserData::c_table, "city", UserData::getUserRegion());
    PairText p;
    p.Add("regtime", GetAliyunLogRegTime())
        .Add("basetime", GetNowTime())
        .Add("versioncode", data::AppInfo::Version())
        .Add("city", city.empty() ? std::string("--") : shop::CleanValue(city))
        .Add("maxlevelid", UserData::Instance().GetUserLevel());
    return p.str();
}

// The common tail is added here, so callers pass just their own fields. The sink comes first; with
// neither a sink nor an Android side the line is dropped.
void AliyunLog::AddAliEvent(std::string strLog) {
    strLog += AlilogTimeFlagPre();
    if (logSink) {
        logSink->Call("PutLog", {strLog});
        return;
    }
    if (auto* side = platform::AndroidBridge::Side()) side->LineWithoutSink("aliyun", strLog);
}

void AliyunLog::AdsLog(EMADType type, EMAdLocaltion localtion, EMADState state, EMADPlatform platform) {
    PairText p("logtype:adlog|");
    p.Add("adtype", type).Add("adplatform", platform).Add("adlocaltion", localtion).Add("adstate", state);
    p.Add("thislevelid", ShortLevel());
    AddAliEvent(p.str() + AllPropCount());
}

void AliyunLog::LevelLog(EMLevelState state, float usetime, const std::map<EMProps, std::int32_t>* dicUsePropCount) {
    auto& user = UserData::Instance();
    auto& hard = UserDataDifficult::Instance();
    const std::int32_t id = GetLevel();
    PairText p("logtype:levellog|");
    p.Add("thislevelid", id).Add("levelstate", state);
    std::int32_t mode = 0;
    // Mode 1 is a difficult level of either kind, 2 a player at the maximum level, 0 the rest. The
    // order matters: a difficult level played at the maximum level is logged as 1.
    if (hard.isDifficultLevel || LevelManage::GetDifficult(user.GetUserSelectLevel())) mode = 1;
    else if (user.GetUserLevel() == user.GetMaxLevel()) mode = 2;
    p.Add("levelmode", mode);
    // The detailed figures belong to the end of a level; other states log just the id, state, mode
    // and any props used.
    if (state == EMLevelState::pause_quit_quit || state == EMLevelState::win || state == EMLevelState::fail) {
        auto* g = GameScene::Instance();
        const auto& lv = LevelManage::Instance();
        std::int32_t target = 0, remaining = 0;
        if (g) {
            // Limited to the shorter of the two lists so that neither is read past its end.
            // `targetNum` is read at the same indexes and must be at least as long.
            const std::size_t goals = std::min(lv.iLevelType.size(), g->iTargetMaxCount.size());
            for (std::size_t i = 0; i < goals; ++i) {
                target += g->iTargetMaxCount[i];
                // What is left is read from the goal's label on screen; text that is not a number
                // counts as 0. Goals of 20 and 15 with labels "5" and "0" give a target of 35, 5
                // remaining and 30 collected.
                if (auto* t = g->targetNum[i].Get()) remaining += StringUtils::ParseInt(t->text()).value_or(0);
            }
        }
        // Without a scene the figures become 0. Moves left are the starting moves plus 5 for each
        // purchase, less those used: 25 at the start, one purchase and 27 used leave 3.
        const std::int32_t used = g ? g->iAliyunUseMoveNum : 0;
        const std::int32_t start = g ? g->iAliyunMoveNum : 0;
        p.Add("coinplay", g ? g->buyMoveNumByCoin : 0)
            .Add("adsplay", g ? g->buyMoveNumByAD : 0)
            .Add("movecount", used)
            .Add("nowmovecount", start + 5 * (g ? g->buyMoveNum : 0) - used)
            .Add("levelmovecount", start)
            .Add("faiseveraltimes", user.GetAliyunFailCount(id))
            .Add("enterseveraltimes", user.GetAliYunEntryCount(id))
            .Add("leveltarget", target)
            .Add("collecttarget", target - remaining)
            .Add("onestarscore", lv.levelMasteryScore1)
            .Add("twostarscore", lv.levelMasteryScore2)
            .Add("threestarscore", lv.levelMasteryScore3)
            .Add("score", g ? g->toScore : 0);
        if (state == EMLevelState::win) p.Add("levelstar", user.nowStar);
        // Capped at 300 and cut to whole numbers: 412.7 becomes 300 and 45.9 becomes 45.
        p.Add("usetime", static_cast<std::int32_t>(std::min(usetime, 300.0f)));
    }
    if (dicUsePropCount)
        for (const auto& [prop, count] : *dicUsePropCount) p.Add("use" + PropsName(prop), count);
    AddAliEvent(p.str() + AllPropCount());
}

void AliyunLog::LoginLog(EMLoginState state) {
    auto& user = UserData::Instance();
    PairText p("logtype:userdatalog|");
    p.Add("userdatatype", state).Add("maxlevelid", user.GetUserLevel());
    auto* entry = GameEntry::Instance();
    if (state == EMLoginState::leavegame || state == EMLoginState::exitgame) {
        // Ten million ticks make one second, so 900,000,000 ticks are logged as 90. Without a
        // GameEntry the duration is 0.
        const std::int64_t since = entry ? (GameEntry::LocalTicks() - entry->gameStartTime) / 10000000 : 0;
        p.Add("onlineduration", since);
    }
    // Restarts the clock that the leavegame and exitgame lines measure from, so startgame has to
    // be logged before them.
    if (state == EMLoginState::startgame && entry) entry->gameStartTime = GameEntry::LocalTicks();
    AddAliEvent(p.str());
}

void AliyunLog::EventLog(EMEventType type, EMEventState state) {
    auto& user = UserData::Instance();
    const auto d = engine::Clock::Local();
    // The counter is kept per event type and local day: on 3 July the key ends in "_7_3", so the
    // next day starts from 0.
    const std::string key = EnumName(type) + "_" + std::to_string(d.month) + "_" + std::to_string(d.day);
    std::int32_t c = RecordManager::GetIntRecord(EventTable, key, 0);
    // Only these two states raise the count; the others report it as it stands. A popup followed
    // by an icon click on the same day logs 1, then 2.
    if (state == EMEventState::popup || state == EMEventState::clickicon) {
        ++c;
        RecordManager::SaveRecord(EventTable, key, c);
    }
    PairText p("logtype:eventlog|");
    p.Add("eventtype", type).Add("eventstate", state).Add("thislevelid", user.GetUserSelectLevel());
    p.Add("howmonytimes", c);
    AddAliEvent(p.str() + AllPropCount());
}

void AliyunLog::TeamLog(EMTeamType type) {
    PairText p("logtype:teamlog|");
    p.Add("eventtype", type);
    AddAliEvent(p.str() + AllPropCount());
}

void AliyunLog::TeamRankLog(EMTeamRankType type) {
    PairText p("logtype:teamranklog|");
    p.Add("eventtype", type);
    AddAliEvent(p.str() + AllPropCount());
}

void AliyunLog::ChristmasLog(EMChristmasType type, const std::string& id) {
    PairText p("logtype:Christmasactlog|");
    // The id is free text from the caller, so it goes through CleanValue, which the enum fields do
    // not need.
    p.Add("eventtype", type).Add("missionid", shop::CleanValue(id));
    AddAliEvent(p.str() + AllPropCount());
}

void AliyunLog::PropLog(EMPropsGetLocaltion getLocaltion, EMUsePropLocaltion useLocation, std::int32_t propid,
                        std::int32_t number, bool isAdd) {
    PairText p("logtype:propslog|");
    p.Add("propstype", isAdd ? "getprops" : "useprops");
    // Ids 7 and 8 are life and coins, the rest of 1 to 9 go through PropKey. An id outside that
    // range leaves the category out, but the line is still sent.
    if (propid >= 1 && propid <= 9) {
        const EMProps category = propid == 7 ? EMProps::life : propid == 8 ? EMProps::coins : PropKey(propid);
        p.Add("propscategory", PropsName(category));
    }
    // Just one of the two places is logged, chosen by `isAdd`; the other argument is ignored.
    if (isAdd) p.Add("getlocaltion", getLocaltion).Add("getnumber", number);
    else p.Add("uselocaltion", useLocation).Add("usenumber", number);
    p.Add("thislevelid", ShortLevel());
    AddAliEvent(p.str() + AllPropCount());
}

EMPurchaseType AliyunLog::PurchaseTypeOfRow(std::string_view row) {
    static constexpr std::pair<std::string_view, EMPurchaseType> rows[] = {
        {"shop1", EMPurchaseType::package1},        {"shop2", EMPurchaseType::package2},
        {"shop3", EMPurchaseType::package3},        {"shop4", EMPurchaseType::package4},
        {"shop5", EMPurchaseType::package5},        {"shop6", EMPurchaseType::package6},
        {"gold1", EMPurchaseType::coin1},           {"gold2", EMPurchaseType::coin2},
        {"gold3", EMPurchaseType::coin3},           {"gold4", EMPurchaseType::coin4},
        {"gold5", EMPurchaseType::coin5},           {"gold6", EMPurchaseType::coin6},
        {"PiggyBank", EMPurchaseType::piggybank},   {"SpecialOffer", EMPurchaseType::SpecialOffer},
        {"LimitedOffer", EMPurchaseType::LimitedOffer}, {"October_1", EMPurchaseType::october1},
        {"October_2", EMPurchaseType::october2},    {"October_3", EMPurchaseType::october3},
        {"October_4", EMPurchaseType::october4},    {"October_5", EMPurchaseType::october5},
        {"October_6", EMPurchaseType::october6},    {"Christmas_1", EMPurchaseType::Christmas_1},
        {"Christmas_2", EMPurchaseType::Christmas_2}, {"Christmas_3", EMPurchaseType::Christmas_3},
        {"NewYear_1", EMPurchaseType::NewYear_1},   {"NewYear_2", EMPurchaseType::NewYear_2},
        {"NewYear_3", EMPurchaseType::NewYear_3},
    };
    // The name must match exactly, case included. A row missing from the list is reported as
    // coin1, so a new shop row needs an entry here to be told apart.
    for (const auto& [name, type] : rows)
        if (name == row) return type;
    return EMPurchaseType::coin1;
}

EMPurchaseType AliyunLog::PurchaseTypeOf(const std::string& skuid) {
    try {
        const auto& shopTable = data::DataConfigGameShop::Instance();
        for (std::size_t k = 0; k < shopTable.dDataObj.size(); ++k) {
            const auto& row = shopTable.dDataObj[k];
            const std::string& google = row[static_cast<std::size_t>(data::ConfigGameShopType::GoogleID)];
            const std::string& ios = row[static_cast<std::size_t>(data::ConfigGameShopType::IosID)];
            // Either store's id may match, and the first such row wins. An empty id is excluded
            // because it would equal any blank cell in the table.
            if (!skuid.empty() && (skuid == google || skuid == ios))
                return PurchaseTypeOfRow(data::DataConfigGameShop::KeyName(static_cast<data::ConfigGameShopKey>(k)));
        }
    } catch (const std::exception& e) {
        // A shop table that cannot be loaded must not stop the purchase line, so the type falls
        // back to coin1.
        shop::DevLog(std::string("purchase type: no shop table: ") + e.what());
    }
    return EMPurchaseType::coin1;
}

// Unlike most lines this one leaves out the player's stock. The amount arrives as text and is
// cleaned before it is added.
void AliyunLog::PurchaseLog(const std::string& skuid, EMPurchaseState state, const std::string& strMoney) {
    PairText p("logtype:purchaselog|");
    p.Add("purchasetype", PurchaseTypeOf(skuid)).Add("paystate", state).Add("purchaseamount", shop::CleanValue(strMoney));
    AddAliEvent(p.str());
}
