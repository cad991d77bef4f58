/*
 * Keeps game time as two integer nanosecond counters that move only when a caller sets or advances
 * them; the system clock is not read here. Set and Advance touch Unix time alone, while
 * AdvanceReal moves both counters by the same rounded step. The calendar half turns instants into
 * local dates and back through day counts from 1970-01-01, taking the UTC offset from SetUtcOffset
 * or, without one, from the system's time zone.
 */
#include "engine/Clock.h"

#include <cmath>
#include <ctime>

namespace engine {
namespace {

// Whole nanoseconds, so that sixty steps of 1/60 s make exactly one second.
std::int64_t g_nowNs = 0;        // Unix time
std::int64_t g_monotonicNs = 0;  // real time since start
std::int64_t ToNs(double seconds) { return std::llround(seconds * 1e9); }
std::optional<int> g_offset;

}  // namespace

namespace {
// C++ division truncates toward zero; this rounds down, so times before 1970 fall in the earlier
// second: -1 ns gives second -1, not 0.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
}  // namespace

std::int64_t Clock::Now() { return FloorDiv(g_nowNs, 1000000000); }
double Clock::NowPrecise() { return static_cast<double>(g_nowNs) / 1e9; }
std::int64_t Clock::NowMillis() { return FloorDiv(g_nowNs, 1000000); }
void Clock::Set(double unixSeconds) { g_nowNs = ToNs(unixSeconds); }
void Clock::Advance(double seconds) { g_nowNs += ToNs(seconds); }
std::int64_t Clock::MonotonicMillis() { return g_monotonicNs / 1000000; }
void Clock::AdvanceReal(double seconds) {
    const std::int64_t ns = ToNs(seconds);
    g_nowNs += ns;
    g_monotonicNs += ns;
}
void Clock::Reset(double unixSeconds) {
    g_nowNs = ToNs(unixSeconds);
    g_monotonicNs = 0;
}

void Clock::SetUtcOffset(std::optional<int> seconds) { g_offset = seconds; }

int Clock::UtcOffsetAt(std::int64_t t) {
    if (g_offset) return *g_offset;
    std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    localtime_r(&tt, &tm);
    return static_cast<int>(tm.tm_gmtoff);
}

// Howard Hinnant's civil calendar algorithms (proleptic Gregorian).
std::int64_t Clock::DaysFromCivil(int y, int m, int d) {
    // Starting the year on 1 March puts the leap day last, so one formula covers the month
    // lengths. For 1970-01-01: y 1969, era 4, yoe 369, doy 306, doe 135080, and 584388 + 135080 -
    // 719468 = 0.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void Clock::CivilFromDays(std::int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days before dividing by 365: day 1460, a 29 February, gives 1459 / 365 =
    // 3 and stays in year 3.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
}

LocalDateTime Clock::Local() { return ToLocal(NowPrecise()); }

LocalDateTime Clock::ToLocal(double unixSeconds) {
    const double whole = std::floor(unixSeconds);
    const std::int64_t t = static_cast<std::int64_t>(whole) + UtcOffsetAt(static_cast<std::int64_t>(whole));
    std::int64_t days = t / 86400;
    std::int64_t secs = t % 86400;
    // The remainder keeps the sign of t: one second before 1970 gives days 0 and secs -1,
    // corrected to day -1 and 86399, which is 23:59:59.
    if (secs < 0) {
        secs += 86400;
        --days;
    }
    LocalDateTime r;
    CivilFromDays(days, r.year, r.month, r.day);
    r.hour = static_cast<int>(secs / 3600);
    r.minute = static_cast<int>(secs / 60 % 60);
    r.second = static_cast<int>(secs % 60);
    r.millisecond = static_cast<int>(std::floor((unixSeconds - whole) * 1000.0));
    r.weekday = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
    r.dayOfYear = static_cast<int>(days - DaysFromCivil(r.year, 1, 1)) + 1;
    return r;
}

std::int64_t Clock::FromLocal(int year, int month, int day, int hour, int minute, int second) {
    const std::int64_t local = DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    // The offset depends on the instant; two rounds settle it across a DST change.
    std::int64_t guess = local - UtcOffsetAt(local);
    guess = local - UtcOffsetAt(guess);
    return guess;
}

int Clock::WeekOfYear(const LocalDateTime& d) {
    const int jan1Weekday = static_cast<int>(((DaysFromCivil(d.year, 1, 1) % 7) + 11) % 7);
    const int mondayBased = (jan1Weekday + 6) % 7;  // days of week 1 before 1 January
    // With 1 January on a Thursday mondayBased is 3, so Sunday the 4th gives (3 + 3) / 7 + 1 = 1
    // and Monday the 5th gives week 2.
    return (d.dayOfYear - 1 + mondayBased) / 7 + 1;
}

void Clock::IsoWeek(const LocalDateTime& d, int& isoYear, int& isoWeek) {
    const std::int64_t days = DaysFromCivil(d.year, d.month, d.day);
    const int isoWeekday = static_cast<int>(((days % 7) + 10) % 7) + 1;  // Monday 1 .. Sunday 7
    // An ISO week belongs to the year that holds its Thursday. Friday 2021-01-01 leads to
    // 2020-12-31, day index 365, so it is week 53 of 2020.
    const std::int64_t thursday = days - isoWeekday + 4;
    int y, m, dd;
    CivilFromDays(thursday, y, m, dd);
    isoYear = y;
    isoWeek = static_cast<int>((thursday - DaysFromCivil(y, 1, 1)) / 7 + 1);
}

}  // namespace engine
