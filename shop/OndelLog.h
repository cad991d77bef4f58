#pragma once
// The analytics partner's channel: one named event with a text of
// "key:value|" pairs per game occurrence, and a few user properties, all
// handed to the Android side through ADAgent. It keeps the small local state
// its level events need (entry and fail counts per level, the flag that
// moves were bought in this level); it holds nothing itself.
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>

#include "framework/Singleton.h"
#include "shop/AnalyticsEnums.h"

// "key:value|" pairs in the order added, unescaped: callers clean values
// from outside the game first (shop::CleanValue).
class PairText {
public:
    PairText() = default;
    explicit PairText(std::string start) : text_(std::move(start)) {}
    template <class V>
    PairText& Add(std::string_view key, const V& value) {
        text_.append(key).append(":");
        if constexpr (std::is_enum_v<V>) text_ += EnumName(value);
        else if constexpr (std::is_arithmetic_v<V> && !std::is_same_v<V, bool>) text_ += std::to_string(value);
        else text_ += value;
        text_ += "|";
        return *this;
    }
    const std::string& str() const { return text_; }

private:
    std::string text_;
};

class OndelLog : public Singleton<OndelLog> {
public:
    using ODADType = ::ODADType;
    using ODADState = ::ODADState;
    using EMEvent = shop::EMEvent;

    void PropLog(EMEvent eMEvent, ODResource resource, std::int32_t propid, std::int32_t number, bool isAdd,
                 ODPropType propType);
    void AdsLog(ODADType type, ODAdLocaltion localtion, ODADState state, EMADPlatform platform);
    void AdsLogNew(const std::string& type, const std::string& adId, const std::string& page, const std::string& name,
                   ODADState state);
    void PurchaseLog(const std::string& skuid, ODPurchaseState state, const std::string& price,
                     const std::string& currency, const std::string& order_id, const std::string& dollar);
    void LevelLog(EMEvent eMEvent, float usetime);
    // `countHere` false: the caller books this failure in the fail count
    // itself, right after; the lines report it as already counted.
    void LevelLogFailQuit(bool isQuit, bool countHere = true);
    void LevelLogSuccess();
    void LaunchAndUserExit(EMEvent state, const std::string& event_page, const std::string& event_gotopage);

    static std::string getProdName(std::int32_t propId);
    // The two pairs every event but launch and exit begins with.
    static std::string Head();
    // The level number of the entry and fail counts.
    static std::int32_t CountLevel();
    // Seconds since the level started, by the clock of the level logs.
    static std::int64_t SecondsPlayed();

private:
    void LevelResult(EMEvent eMEvent, float usetime, bool countEntry, std::int32_t failsNotStored = 0);
    void Send(EMEvent name, const std::string& text, const std::string& consolePrefix);
};
