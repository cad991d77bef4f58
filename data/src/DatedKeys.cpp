#include "data/DatedKeys.h"

#include <algorithm>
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

bool AllDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether `middle` is a date as `form` writes it (any date, not only today's).
bool IsDate(std::string_view middle, DateForm form) {
    if (form == DateForm::YearWeek) return AllDigits(middle) && middle.size() >= 5 && middle.size() <= 6;
    const auto parts = StringUtils::Split(middle, '_');
    const std::size_t want = form == DateForm::MonthDay ? 2 : 3;
    return parts.size() == want && std::all_of(parts.begin(), parts.end(), [](auto& p) { return AllDigits(p); });
}

struct Shape {
    std::string prefix, suffix;
};

Shape Cut(std::string_view pattern) {
    const auto at = pattern.find(DatedKeys::kDate);
    return {std::string(pattern.substr(0, at)), std::string(pattern.substr(at + DatedKeys::kDate.size()))};
}

bool Matches(std::string_view name, const Shape& s, DateForm form) {
    if (name.size() <= s.prefix.size() + s.suffix.size()) return false;
    if (!StringUtils::StartsWith(name, s.prefix) || !StringUtils::EndsWith(name, s.suffix)) return false;
    return IsDate(name.substr(s.prefix.size(), name.size() - s.prefix.size() - s.suffix.size()), form);
}

std::size_t CountDate(std::string_view text) {
    std::size_t n = 0;
    for (auto at = text.find(DatedKeys::kDate); at != std::string_view::npos;
         at = text.find(DatedKeys::kDate, at + DatedKeys::kDate.size()))
        ++n;
    return n;
}

}  // namespace

std::string DatedKeys::DateText(DateForm form, const engine::LocalDateTime& d) {
    const auto n = [](int v) { return std::to_string(v); };
    switch (form) {
        case DateForm::MonthDay: return n(d.month) + "_" + n(d.day);
        case DateForm::YearMonthDay: return n(d.year) + "_" + n(d.month) + "_" + n(d.day);
        case DateForm::YearWeek: return n(d.year) + n(engine::Clock::WeekOfYear(d));
    }
    return {};
}

std::string DatedKeys::Today(DateForm form) { return DateText(form, engine::Clock::Local()); }

std::string DatedKeys::TodayName(std::string_view pattern, DateForm form) {
    const Shape s = Cut(pattern);
    return s.prefix + Today(form) + s.suffix;
}

void DatedKeys::Register(const DatedKeyPattern& pattern) {
    const std::size_t inTable = CountDate(pattern.table), inKey = CountDate(pattern.key);
    if (pattern.table.empty() || inTable + inKey != 1)
        throw std::invalid_argument("dated key pattern ->" + pattern.table + "/" + pattern.key +
                                    "<- must hold " + std::string(kDate) + " once, in the table or in the key");
    if (inTable == 1 && !pattern.key.empty())
        throw std::invalid_argument("dated key pattern ->" + pattern.table + "/" + pattern.key +
                                    "<-: a table per date is dropped whole, so it takes no key");
    for (const auto& p : m_patterns)
        if (p.table == pattern.table && p.key == pattern.key && p.form == pattern.form) return;
    m_patterns.push_back(pattern);
    // Registered after today's sweep: its stale keys go now, not tomorrow.
    if (m_swept) {
        if (LocalDayNumber() != m_sweptDay) Sweep();
        else SweepPattern(m_patterns.back(), engine::Clock::Local(), false);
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
    // No usable stored day (a first run, or records cleared): today's keys are
    // taken to be today's.
    std::optional<std::int64_t> last;
    try {
        if (RecordManager::GetData(c_table).Contains(c_lastSweepDay))
            last = RecordManager::GetLongRecord(c_table, c_lastSweepDay, day);
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("the day of the last key sweep is unreadable: ") + e.what());
    }
    std::size_t dropped = 0;
    for (const auto& p : m_patterns) {
        try {
            dropped += SweepPattern(p, today, last && *last != day && p.form == DateForm::MonthDay);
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

std::size_t DatedKeys::SweepPattern(const DatedKeyPattern& p, const engine::LocalDateTime& today,
                                    bool todayIsStale) {
    std::size_t dropped = 0;
    if (p.key.empty()) {
        // One table per date: the store's entries of other dates go whole.
        const Shape s = Cut(p.table);
        const std::string keep = todayIsStale ? std::string() : s.prefix + DateText(p.form, today) + s.suffix;
        auto& store = engine::Settings::Store();
        for (const auto& [name, text] : store.All()) {
            if (name == keep || !Matches(name, s, p.form)) continue;
            store.DeleteKey(name);
            ++dropped;
        }
        // The record cache may still hold a dropped table.
        if (dropped) RecordManager::CleanCache();
    } else {
        const Shape s = Cut(p.key);
        const std::string keep = todayIsStale ? std::string() : s.prefix + DateText(p.form, today) + s.suffix;
        const RecordTable& table = RecordManager::GetData(p.table);
        std::vector<std::string> stale;
        for (const auto& [key, field] : table)
            if (key != keep && Matches(key, s, p.form)) stale.push_back(key);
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
