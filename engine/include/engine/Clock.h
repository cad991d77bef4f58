#pragma once
// Wall-clock time of the game: UTC Unix seconds and the local calendar.
// Nothing in the game reads the system clock directly. The runtime moves this
// clock forward with real time each frame (simulated time when headless); tests
// and --now set it.
#include <cstdint>
#include <optional>

namespace engine {

struct LocalDateTime {
    int year = 1970, month = 1, day = 1;  // month 1..12
    int hour = 0, minute = 0, second = 0, millisecond = 0;
    int weekday = 4;    // 0 Sunday .. 6 Saturday
    int dayOfYear = 1;  // 1..366
};

class Clock {
public:
    // Unix seconds (UTC), whole and fractional.
    static std::int64_t Now();
    static double NowPrecise();
    static std::int64_t NowMillis();
    static void Set(double unixSeconds);
    static void Advance(double seconds);

    // Milliseconds of real time since the runtime started; never goes back,
    // not moved by Set.
    static std::int64_t MonotonicMillis();

    // Local time zone: a fixed offset east of UTC in seconds, or (nullopt) the
    // system's zone with its daylight-saving rules.
    static void SetUtcOffset(std::optional<int> seconds);
    static int UtcOffsetAt(std::int64_t unixSeconds);

    static LocalDateTime Local();
    static LocalDateTime ToLocal(double unixSeconds);
    // Unix seconds of a local calendar time (inverse of ToLocal).
    static std::int64_t FromLocal(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

    // Week of year with weeks starting on Monday and week 1 starting on 1 January
    // (so the first week may be short).
    static int WeekOfYear(const LocalDateTime& d);
    // ISO 8601 week: the week-year and week number (1..53).
    static void IsoWeek(const LocalDateTime& d, int& isoYear, int& isoWeek);

    static std::int64_t DaysFromCivil(int y, int m, int d);
    static void CivilFromDays(std::int64_t z, int& y, int& m, int& d);

private:
    friend class Runtime;
    static void AdvanceReal(double seconds);
    static void Reset(double unixSeconds);
};

}  // namespace engine
