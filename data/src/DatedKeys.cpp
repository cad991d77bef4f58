#include "data/DatedKeys.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <stdexcept>

#include "engine/Log.h"
#include "engine/Settings.h"
#include "framework/ApplicationManager.h"
#include "framework/DebugHelper.h"
#include "framework/RecordManager.h"
#include "framework/StringUtils.h"

namespace data {
namespace {

// Keys of other days are kept, so that a clock set to another day and back
// finds every claim and count of the day as it left them. A month and day
// carry no year: such a key goes once its date lies more than this many days
// from today, before or after, so the same date a year later reads nothing.
constexpr std::int64_t kMonthDayReach = 180;
// Keys with a year (and counted days) go only when this old, so the tables do
// not grow for ever; keys of later days than today always stay.
constexpr std::int64_t kKeptDays = 400;

bool AllDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether `middle` is a date as `form` writes it (any date, not only today's).
bool IsDate(std::string_view middle, DateForm form) {
    switch (form) {
        case DateForm::YearWeek: return AllDigits(middle) && middle.size() >= 5 && middle.size() <= 6;
        case DateForm::DashedDate:
            return middle.size() == 10 && middle[4] == '-' && middle[7] == '-' && AllDigits(middle.substr(0, 4)) &&
                   AllDigits(middle.substr(5, 2)) && AllDigits(middle.substr(8, 2));
        case DateForm::DigitDate: return middle.size() == 8 && AllDigits(middle);
        case DateForm::DayNumber: return AllDigits(middle) && middle.size() <= 10;
        case DateForm::MonthDay:
        case DateForm::YearMonthDay: break;
    }
    const auto parts = StringUtils::Split(middle, '_');
    const std::size_t want = form == DateForm::MonthDay ? 2 : 3;
    return parts.size() == want && std::all_of(parts.begin(), parts.end(), [](auto& p) { return AllDigits(p); });
}

// A pattern cut at its date: prefix, the fixed text after the date, and
// whether any text must follow that.
struct Shape {
    std::string prefix, suffix;
    bool anyTail = false;
};

Shape Cut(std::string_view pattern) {
    const auto at = pattern.find(DatedKeys::kDate);
    Shape s{std::string(pattern.substr(0, at)), std::string(pattern.substr(at + DatedKeys::kDate.size()))};
    if (StringUtils::EndsWith(s.suffix, DatedKeys::kAny)) {
        s.suffix.resize(s.suffix.size() - DatedKeys::kAny.size());
        s.anyTail = true;
    }
    return s;
}

// The date part of `name` when the name is of the pattern's shape.
std::optional<std::string_view> DateOf(std::string_view name, const Shape& s, DateForm form) {
    if (!StringUtils::StartsWith(name, s.prefix)) return std::nullopt;
    const std::string_view rest = name.substr(s.prefix.size());
    if (!s.anyTail) {
        if (rest.size() <= s.suffix.size() || !StringUtils::EndsWith(rest, s.suffix)) return std::nullopt;
        const std::string_view date = rest.substr(0, rest.size() - s.suffix.size());
        return IsDate(date, form) ? std::optional(date) : std::nullopt;
    }
    // The date's length varies by form and date: the first cut that leaves a
    // date, then the fixed text, then something.
    for (std::size_t len = 1; len + s.suffix.size() < rest.size(); ++len) {
        if (rest.substr(len, s.suffix.size()) != s.suffix) continue;
        if (IsDate(rest.substr(0, len), form)) return rest.substr(0, len);
    }
    return std::nullopt;
}

std::size_t Count(std::string_view text, std::string_view what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string_view::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

std::optional<int> Number(std::string_view digits) {
    const auto n = StringUtils::ParseInt(digits);
    return n ? std::optional<int>(static_cast<int>(*n)) : std::nullopt;
}

// The day number of a calendar date, when it is one.
std::optional<std::int64_t> CivilDay(int y, int m, int d) {
    if (m < 1 || m > 12 || d < 1 || d > 31) return std::nullopt;
    const std::int64_t day = engine::Clock::DaysFromCivil(y, m, d);
    int yy = 0, mm = 0, dd = 0;
    engine::Clock::CivilFromDays(day, yy, mm, dd);
    return yy == y && mm == m && dd == d ? std::optional(day) : std::nullopt;  // not 31 April
}

// The day a date text stands for, in the feature's own count for DayNumber.
// A month and day carry no year: they are taken in the year that puts them
// nearest to `near`, the day of the last sweep, as every key that sweep kept
// lay within kMonthDayReach of it.
std::optional<std::int64_t> DayOf(std::string_view date, DateForm form, std::int64_t near) {
    switch (form) {
        case DateForm::DayNumber: {
            const auto n = StringUtils::ParseInt64(date);
            return n ? std::optional(*n) : std::nullopt;
        }
        case DateForm::DigitDate: {
            const auto y = Number(date.substr(0, 4)), m = Number(date.substr(4, 2)), d = Number(date.substr(6, 2));
            return y && m && d ? CivilDay(*y, *m, *d) : std::nullopt;
        }
        case DateForm::DashedDate: {
            const auto y = Number(date.substr(0, 4)), m = Number(date.substr(5, 2)), d = Number(date.substr(8, 2));
            return y && m && d ? CivilDay(*y, *m, *d) : std::nullopt;
        }
        case DateForm::YearWeek: {
            // The week's first day; week 1 starts on 1 January, later weeks on a Monday.
            const auto y = Number(date.substr(0, 4)), w = Number(date.substr(4));
            if (!y || !w) return std::nullopt;
            const std::int64_t jan1 = engine::Clock::DaysFromCivil(*y, 1, 1);
            const std::int64_t jan1FromMonday = ((jan1 % 7) + 10) % 7;  // 1 January 1970 was a Thursday
            return *w <= 1 ? jan1 : jan1 - jan1FromMonday + 7 * (*w - 1);
        }
        case DateForm::YearMonthDay: {
            const auto parts = StringUtils::Split(date, '_');
            const auto y = Number(parts[0]), m = Number(parts[1]), d = Number(parts[2]);
            return y && m && d ? CivilDay(*y, *m, *d) : std::nullopt;
        }
        case DateForm::MonthDay: {
            const auto parts = StringUtils::Split(date, '_');
            const auto m = Number(parts[0]), d = Number(parts[1]);
            if (!m || !d) return std::nullopt;
            int year = 0, month = 0, day = 0;
            engine::Clock::CivilFromDays(near, year, month, day);
            std::optional<std::int64_t> best;
            for (int y = year - 1; y <= year + 1; ++y) {
                const auto at = CivilDay(y, *m, *d);
                if (at && (!best || std::llabs(*at - near) < std::llabs(*best - near))) best = at;
            }
            return best;
        }
    }
    return std::nullopt;
}

// Today's day in the pattern's count; nullopt keeps all its keys.
std::optional<std::int64_t> TodayOf(const DatedKeyPattern& p, const engine::LocalDateTime& today) {
    if (p.form != DateForm::DayNumber) return engine::Clock::DaysFromCivil(today.year, today.month, today.day);
    const auto n = p.today ? p.today() : std::nullopt;
    if (!n || *n < 0) return std::nullopt;
    return *n;
}

}  // namespace

std::string DatedKeys::DateText(DateForm form, const engine::LocalDateTime& d) {
    const auto n = [](int v) { return std::to_string(v); };
    switch (form) {
        case DateForm::MonthDay: return n(d.month) + "_" + n(d.day);
        case DateForm::YearMonthDay: return n(d.year) + "_" + n(d.month) + "_" + n(d.day);
        case DateForm::YearWeek: {
            // Week 1 starts on 1 January and every later week on a Monday.
            const std::int64_t jan1 = engine::Clock::DaysFromCivil(d.year, 1, 1);
            const std::int64_t dayOfYear = engine::Clock::DaysFromCivil(d.year, d.month, d.day) - jan1;
            const std::int64_t jan1FromMonday = ((jan1 % 7) + 10) % 7;  // 1 January 1970 was a Thursday
            return n(d.year) + n((dayOfYear + jan1FromMonday) / 7 + 1);
        }
        case DateForm::DashedDate:
        case DateForm::DigitDate: {
            const auto two = [](int v) { return (v < 10 ? "0" : "") + std::to_string(v); };
            const std::string sep = form == DateForm::DashedDate ? "-" : "";
            std::string year = std::to_string(d.year);
            if (year.size() < 4) year.insert(0, 4 - year.size(), '0');
            return year + sep + two(d.month) + sep + two(d.day);
        }
        case DateForm::DayNumber: return {};
    }
    return {};
}

std::string DatedKeys::Today(DateForm form) { return DateText(form, engine::Clock::Local()); }

std::string DatedKeys::TodayName(std::string_view pattern, DateForm form) {
    const auto at = pattern.find(kDate);
    return std::string(pattern.substr(0, at)) + Today(form) + std::string(pattern.substr(at + kDate.size()));
}

void DatedKeys::Register(const DatedKeyPattern& pattern) {
    const std::string where = "dated key pattern ->" + pattern.table + "/" + pattern.key + "<-";
    const std::size_t inTable = Count(pattern.table, kDate), inKey = Count(pattern.key, kDate);
    if (pattern.table.empty() || inTable + inKey != 1)
        throw std::invalid_argument(where + " must hold " + std::string(kDate) + " once, in the table or in the key");
    if (inTable == 1 && !pattern.key.empty())
        throw std::invalid_argument(where + ": a table per date is dropped whole, so it takes no key");
    const std::size_t anyInKey = Count(pattern.key, kAny);
    const bool anyMisplaced = anyInKey == 1 && (!StringUtils::EndsWith(pattern.key, kAny) ||
                                                pattern.key.find(kAny) < pattern.key.find(kDate));
    if (Count(pattern.table, kAny) != 0 || anyInKey > 1 || anyMisplaced)
        throw std::invalid_argument(where + ": " + std::string(kAny) + " may only end a key, after the date");
    if (pattern.form == DateForm::DayNumber && !pattern.today)
        throw std::invalid_argument(where + ": a day-number pattern needs today's number");
    for (const auto& p : m_patterns)
        if (p.table == pattern.table && p.key == pattern.key && p.form == pattern.form) return;
    m_patterns.push_back(pattern);
    // Registered after today's sweep: its stale keys go now, not tomorrow.
    if (m_swept) {
        if (LocalDayNumber() != m_sweptDay) Sweep();
        else SweepPattern(m_patterns.back(), engine::Clock::Local());
    }
}

std::int64_t DatedKeys::LocalDayNumber() {
    const auto d = engine::Clock::Local();
    return engine::Clock::DaysFromCivil(d.year, d.month, d.day);
}

std::size_t DatedKeys::Sweep() {
    const auto today = engine::Clock::Local();
    const std::int64_t day = engine::Clock::DaysFromCivil(today.year, today.month, today.day);
    // Marked first: a sweep that fails is not retried on every frame of the day.
    m_swept = true;
    m_sweptDay = day;
    // No usable stored day (a first run, or records cleared): the keys are
    // taken to be of days near today.
    std::optional<std::int64_t> last;
    try {
        if (RecordManager::GetData(c_table).Contains(c_lastSweepDay))
            last = RecordManager::GetLongRecord(c_table, c_lastSweepDay, day);
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("the day of the last key sweep is unreadable: ") + e.what());
    }
    m_near = last.value_or(day);
    std::size_t dropped = 0;
    for (const auto& p : m_patterns) {
        try {
            dropped += SweepPattern(p, today);
        } catch (const std::exception& e) {
            engine::Log::Error("sweeping the dated keys ->" + p.table + "/" + p.key + "<- failed: " + e.what());
        }
    }
    try {
        if (last != day) RecordManager::SaveRecord(c_table, c_lastSweepDay, static_cast<std::int32_t>(day));
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("the day of the key sweep was not stored: ") + e.what());
    }
    return dropped;
}

std::size_t DatedKeys::SweepPattern(const DatedKeyPattern& p, const engine::LocalDateTime& today) {
    const std::optional<std::int64_t> todayDay = TodayOf(p, today);
    // A count that has not begun has no today: nothing of it is known stale.
    if (!todayDay) return 0;
    const auto IsStale = [&](std::string_view name, const Shape& s) {
        const auto date = DateOf(name, s, p.form);
        if (!date) return false;
        const auto at = DayOf(*date, p.form, m_near);
        if (!at) return false;
        if (p.form == DateForm::MonthDay) return std::llabs(*at - *todayDay) > kMonthDayReach;
        return *at < *todayDay - kKeptDays;
    };
    std::size_t dropped = 0;
    if (p.key.empty()) {
        // One table per date: the store's entries of other dates go whole.
        const Shape s = Cut(p.table);
        auto& store = engine::Settings::Store();
        for (const auto& [name, text] : store.All()) {
            if (!IsStale(name, s)) continue;
            store.DeleteKey(name);
            ++dropped;
        }
        // The record cache may still hold a dropped table.
        if (dropped) RecordManager::CleanCache();
    } else {
        const Shape s = Cut(p.key);
        const RecordTable& table = RecordManager::GetData(p.table);
        std::vector<std::string> stale;
        for (const auto& [key, field] : table)
            if (IsStale(key, s)) stale.push_back(key);
        if (stale.empty()) return 0;
        RecordTable kept = table;
        for (const auto& key : stale) kept.Remove(key);
        RecordManager::SaveRecordDataFile(p.table, RecordManager::Serialize(kept));
        dropped = stale.size();
    }
    DebugHelper::Log("dropped " + std::to_string(dropped) + " stale record(s) of " + p.table +
                     (p.key.empty() ? "" : "/" + p.key));
    return dropped;
}

void DatedKeys::WatchDayChange() {
    if (m_watching) return;
    m_watching = true;
    // The hook outlives nothing: it looks the registry up on every frame.
    ApplicationManager::s_OnAppFrame().Add([] {
        if (DatedKeys::HasInstance()) DatedKeys::Instance().CheckDayChange();
    });
}

void DatedKeys::CheckDayChange() {
    if (!m_swept || LocalDayNumber() != m_sweptDay) Sweep();
}

}  // namespace data
