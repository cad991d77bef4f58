#pragma once
// Record keys that belong to one local day or one week: "UserWinADStar_3_7",
// "GameWinNum"/"Lose_3_7", the table "PetTask_3_7", "AdRevenue20260307", week
// keys such as "...202610". Their names carry the date, so a new day reads a
// new key; the keys of other days stay, unread, so that a clock set to another
// day and back finds every claim made and every count of that day as it was.
// Many names carry no year, so without cleaning a key of 7 March would be read
// again on 7 March of the next year, and the tables would grow for ever. Every
// feature that stores such keys registers their pattern here, and the sweep
// drops, in one place for all, the keys of a month and day more than half a
// year from today (before or after) and the keys with a year (or a counted
// day) more than a year and a month before today.
//
// The sweep runs at start-up and again whenever the local day changes while the
// game runs (checked once per frame). A pattern registered after the day's
// sweep is swept at once, so the order of registration never matters.
//
// The day of the last sweep is kept in the records ("DatedKeys"/"LastSweepDay").
// A month and day is read in the year that puts it nearest to that day: every
// key the last sweep kept lay within half a year of it, and keys written since
// were written on a day a sweep saw. So a game started after a year or more
// without a sweep drops what it finds of today's month and day, while a key of
// today written after midnight before the day's first sweep stays.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/Clock.h"
#include "framework/Singleton.h"

namespace data {

// How the date is written into the name.
enum class DateForm {
    MonthDay,      // month "_" day, no leading zeros: "3_7"
    YearMonthDay,  // year "_" month "_" day, no leading zeros: "2026_3_7"
    // The local year followed by the week of that year, no leading zeros:
    // "20265". Week 1 starts on 1 January, every later week on a Monday, so a
    // Monday-to-Sunday span over New Year has two keys: 31 December 2026 is
    // "202653" and 2 January 2027 "20271" (weekly progress starts again on
    // 1 January, as the game has always counted it).
    YearWeek,
    DashedDate,  // "yyyy-MM-dd": "2026-03-07"
    DigitDate,   // "yyyyMMdd": "20260307"
    // A day counted by the feature itself (the daily-task schedule's day 0, 1,
    // 2 ...), in decimal; the pattern's `today` gives today's number.
    DayNumber,
};

// Where DatedKeys::kDate stands, the date goes. Either the table name carries
// the date (one table per day; `key` empty: the whole table is dropped) or the
// key does (a fixed table with one key per date). A key may end in
// DatedKeys::kAny, any text that is not empty ("KitchenFood_{date}_{any}" is
// one key per week and ingredient).
struct DatedKeyPattern {
    DatedKeyPattern(std::string table, std::string key, DateForm form = DateForm::MonthDay,
                    std::function<std::optional<std::int64_t>()> today = {})
        : table(std::move(table)), key(std::move(key)), form(form), today(std::move(today)) {}

    std::string table;
    std::string key;
    DateForm form = DateForm::MonthDay;
    // DayNumber only: today's number; nullopt (or a negative number) while the
    // count has not begun, and then every key of the pattern is kept. Called
    // during a sweep, possibly while the owner is being made: it must not reach
    // the owner's Instance.
    std::function<std::optional<std::int64_t>()> today;
};

class DatedKeys : public Singleton<DatedKeys> {
public:
    static constexpr std::string_view kDate = "{date}";
    static constexpr std::string_view kAny = "{any}";

    // The date as `form` writes it ("" for DayNumber, which has no calendar text).
    static std::string DateText(DateForm form, const engine::LocalDateTime& date);
    static std::string Today(DateForm form);
    // `pattern` with today's date in place of kDate.
    static std::string TodayName(std::string_view pattern, DateForm form);

    // Throws std::invalid_argument unless exactly one of table and key holds
    // kDate once, kAny stands only at the end of a key, after the date, and a
    // DayNumber pattern has its `today`. Registering the same pattern twice
    // keeps one.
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
    std::size_t SweepPattern(const DatedKeyPattern& p, const engine::LocalDateTime& today);
    static std::int64_t LocalDayNumber();

    std::vector<DatedKeyPattern> m_patterns;
    bool m_swept = false;
    std::int64_t m_sweptDay = 0;
    // The day near which a month and day without a year are read: the last
    // sweep's (of an earlier run, during a start-up sweep).
    std::int64_t m_near = 0;
    bool m_watching = false;
};

}  // namespace data
