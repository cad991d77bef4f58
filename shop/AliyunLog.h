#pragma once
// The Aliyun log lines: one "key:value|" line per occurrence of nine kinds,
// most with the inventory block, each ending in the device suffix. The lines
// would go to a log sink on the Android side; none is connected, so each line
// is built (with its effects on the local counters) and handed to the bridge
// as a line without a sink.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "framework/Singleton.h"
#include "level/EMProps.h"
#include "platform/AndroidBridge.h"
#include "shop/AnalyticsEnums.h"

class AliyunLog : public Singleton<AliyunLog> {
public:
    static constexpr const char* RegTimeKey = "AliyunRegTime";
    static constexpr const char* EventTable = "EventLog";

    std::string city;
    // Never set: no sink is connected.
    std::shared_ptr<platform::JavaObject> logSink;

    void AdsLog(EMADType type, EMAdLocaltion localtion, EMADState state, EMADPlatform platform);
    void LevelLog(EMLevelState state, float usetime, const std::map<EMProps, std::int32_t>* dicUsePropCount);
    void LoginLog(EMLoginState state);
    void EventLog(EMEventType type, EMEventState state);
    void TeamLog(EMTeamType type);
    void TeamRankLog(EMTeamRankType type);
    void ChristmasLog(EMChristmasType type, const std::string& id);
    void PropLog(EMPropsGetLocaltion getLocaltion, EMUsePropLocaltion useLocation, std::int32_t propid,
                 std::int32_t number, bool isAdd);
    void PurchaseLog(const std::string& skuid, EMPurchaseState state, const std::string& strMoney);
    void AddAliEvent(std::string strLog);

    static std::int32_t GetLevel();
    static std::string GetNowTime();
    static std::int32_t GetAliyunLogRegTime();
    // The purchase type of a shop row's name; coin1 for rows without one of their own.
    static EMPurchaseType PurchaseTypeOfRow(std::string_view row);
    // The purchase type of a store product id, by the shop row that sells it.
    static EMPurchaseType PurchaseTypeOf(const std::string& skuid);
    static std::string AllPropCount();
    static std::string PropsName(EMProps p);

private:
    std::string AlilogTimeFlagPre();
};
