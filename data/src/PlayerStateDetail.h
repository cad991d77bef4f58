#pragma once
// Small helpers shared by the player-state sources (not part of the library's
// interface).
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <limits>
#include <string>

#include "data/DatedKeys.h"
#include "data/Startup.h"
#include "engine/Clock.h"
#include "framework/CountDownTimerManager.h"
#include "framework/RecordManager.h"

namespace data::detail {

inline std::string N(std::int64_t v) { return std::to_string(v); }

// The game's ints are 32-bit: sums are made in 64 bits, then clamped where a
// cap or floor applies, or wrapped as a 32-bit counter would wrap.
inline std::int32_t Clamp32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}
inline std::int32_t Wrap32(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

inline std::int32_t GetInt(const std::string& table, const std::string& key, std::int32_t def = 0) {
    return RecordManager::GetIntRecord(table, key, def);
}
inline void SaveInt(const std::string& table, const std::string& key, std::int32_t v) {
    RecordManager::SaveRecord(table, key, v);
}
inline void AddInt(const std::string& table, const std::string& key, std::int32_t add) {
    SaveInt(table, key, Wrap32(static_cast<std::int64_t>(GetInt(table, key)) + add));
}
// Several keys of one table in one write of the store: a kill leaves all of
// them or none, so goods and the bookkeeping that pays them go together.
inline void SaveTogether(const std::string& table, std::initializer_list<std::pair<std::string, SingleField>> fields) {
    RecordTable copy = RecordManager::GetData(table);
    for (const auto& [key, field] : fields) copy.Set(key, field);
    RecordManager::SaveRecordDataFile(table, RecordManager::Serialize(copy));
}
inline bool GetBool(const std::string& table, const std::string& key, bool def = false) {
    return RecordManager::GetBoolRecord(table, key, def);
}
inline void SaveBool(const std::string& table, const std::string& key, bool v) {
    RecordManager::SaveRecord(table, key, v);
}

// Today's date as each feature writes it into its keys.
inline std::string MonthDay() { return DatedKeys::Today(DateForm::MonthDay); }
inline std::string YearMonthDay() { return DatedKeys::Today(DateForm::YearMonthDay); }
inline std::string DashedDate() { return DatedKeys::Today(DateForm::DashedDate); }
inline std::string DigitDate() { return DatedKeys::Today(DateForm::DigitDate); }
// A pattern text "prefix{date}suffix".
inline std::string Pattern(const std::string& prefix, const std::string& suffix = "") {
    return prefix + std::string(DatedKeys::kDate) + suffix;
}

inline CountDownTimerManager& Countdowns() {
    EnsureCountDownTimerManager();
    return *CountDownTimerManager::Instance();
}

// The countdown of that name, made with `period` seconds when it does not exist.
inline CountDown& CountdownMadeOnFirstQuery(const std::string& name, std::int32_t period) {
    auto& countdowns = Countdowns();
    if (!countdowns.GetCountDownTimer(name)) countdowns.AddCountDownTimer(name, period);
    return *countdowns.GetCountDownTimer(name);
}

// Starts the countdown again from now: with `period` when it exists (0 keeps
// its own), else it is made with `madePeriod`.
inline void RestartOrMakeCountdown(const std::string& name, std::int32_t period, std::int32_t madePeriod) {
    auto& countdowns = Countdowns();
    if (countdowns.GetCountDownTimer(name)) countdowns.ResetCountDownTimer(name, period);
    else countdowns.AddCountDownTimer(name, madePeriod);
}

inline std::int64_t SecondsSinceMidnight() {
    const auto now = engine::Clock::Local();
    return now.hour * 3600 + now.minute * 60 + now.second;
}

// "hh:mm:ss", each part with a "0" in front when it is 9 or less; hours may
// pass 24.
inline std::string TimeLeftText(std::int64_t t) {
    const auto two = [](std::int64_t v) { return (v <= 9 ? "0" : "") + std::to_string(v); };
    return two(t / 3600) + ":" + two(t % 3600 / 60) + ":" + two(t % 60);
}

}  // namespace data::detail
