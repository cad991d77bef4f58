#pragma once
// Record keys that belong to one local day or one week: "UserWinADStar_3_7",
// "GameWinNum"/"Lose_3_7", the table "PetTask_3_7", week keys such as
// "...202610". Their names carry the date, and most carry no year, so without
// cleaning a key of 7 March would be read again on 7 March of the next year and
// the tables would grow for ever. Every feature that stores such keys registers
// their pattern here; the sweep then drops every stored key of a registered
// pattern whose date is not today's (this week's), in one place for all.
//
// The sweep runs at start-up and again whenever the local day changes while the
// game runs (checked once per frame). A pattern registered after the day's
// sweep is swept at once, so the order of registration never matters.
//
// The day of the last sweep is kept in the records ("DatedKeys"/"LastSweepDay").
// When the game was not run for a while, a key named with today's month and
// day that is already there at the first sweep of the day was written on this
// date of an earlier year, so it goes too. Keys with a year (and this week's
// keys) are always kept. Register a pattern before its keys are first written
// (the owning facade does it when it is made): a pattern registered after the
// day's sweep keeps today's keys.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Clock.h"
#include "framework/Singleton.h"

namespace data {

// How the date is written into the name (numbers without leading zeros).
enum class DateForm {
    MonthDay,      // month "_" day: "3_7"
    YearMonthDay,  // year "_" month "_" day: "2026_3_7"
    YearWeek,      // year then week of year (weeks from Monday, week 1 on 1 January): "20265"
};

// Where DatedKeys::kDate stands, the date goes. Either the table name carries
// the date (one table per day; `key` empty: the whole table is dropped) or the
// key does (a fixed table with one key per date).
struct DatedKeyPattern {
    std::string table;
    std::string key;
    DateForm form = DateForm::MonthDay;
};

class DatedKeys : public Singleton<DatedKeys> {
public:
    static constexpr std::string_view kDate = "{date}";

    // The date as `form` writes it.
    static std::string DateText(DateForm form, const engine::LocalDateTime& date);
    static std::string Today(DateForm form);
    // `pattern` with today's date in place of kDate.
    static std::string TodayName(std::string_view pattern, DateForm form);

    // Throws std::invalid_argument unless exactly one of table and key holds
    // kDate once. Registering the same pattern twice keeps one.
    void Register(const DatedKeyPattern& pattern);
    const std::vector<DatedKeyPattern>& Patterns() const { return m_patterns; }

    // Drops every stale key and day table of the registered patterns; returns
    // how many keys and tables went.
    std::size_t Sweep();
    // Sweeps whenever the local day has changed since the last sweep, checked on
    // the application hub's frame hook. Once per runtime; later calls do nothing.
    void WatchDayChange();
    // One check of the watch: sweeps when the local day is not the swept one.
    void CheckDayChange();

    static constexpr const char* c_table = "DatedKeys";
    static constexpr const char* c_lastSweepDay = "LastSweepDay";

private:
    std::size_t SweepPattern(const DatedKeyPattern& p, const engine::LocalDateTime& today, bool todayIsStale);
    static std::int64_t LocalDayNumber();

    std::vector<DatedKeyPattern> m_patterns;
    bool m_swept = false;
    std::int64_t m_sweptDay = 0;
    bool m_watching = false;
};

}  // namespace data
