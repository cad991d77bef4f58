/*
 * Keeps two kinds of countdown. CountDown measures wall-clock seconds from a start time and a
 * length held in RecordManager, so it goes on across runs, and CountDownTimerManager creates and
 * caches these objects by name. CountDownMgr lives in memory only and counts engine time, moving
 * forward when it is queried and at most once per frame.
 */
#include "framework/CountDownTimerManager.h"

#include <cmath>

#include "engine/Clock.h"
#include "engine/Time.h"
#include "framework/RecordManager.h"

namespace {

std::string StartKey(const std::string& name) { return "StartTime_" + name; }
std::string CoolKey(const std::string& name) { return "CoolDownTime_" + name; }

std::string Two(std::int64_t v) { return (v <= 9 ? "0" : "") + std::to_string(v); }

// A destroyed manager reads as null: the handle is checked.
engine::Ref<CountDownTimerManager> g_instance;

}  // namespace

// ---- CountDown -------------------------------------------------------------------

CountDown::CountDown(std::string name) : m_name(std::move(name)) {
    // A value of -1 stands for a missing record, and GetCountDownTimer tests for the same value.
    m_startTime = RecordManager::GetLongRecord(c_recordName, StartKey(m_name), -1);
    m_coolDownTime = RecordManager::GetIntRecord(c_recordName, CoolKey(m_name), -1);
}

std::int64_t CountDown::GetTimeStamp(bool inSeconds) {
    const double now = engine::Clock::NowPrecise();
    return static_cast<std::int64_t>(std::nearbyint(inSeconds ? now : now * 1000.0));
}

// May move m_startTime, so callers must take now from here before they read the start. Afterwards
// now - m_startTime is never negative.
std::int64_t CountDown::Now() const {
    const std::int64_t now = GetTimeStamp();
    // A start later than now was made under a clock that has since been set
    // back: it is taken as now, and kept so, so that the countdown never shows
    // or lasts more than its own length.
    if (m_startTime > now) {
        m_startTime = now;
        RecordManager::SaveRecord(c_recordName, StartKey(m_name), now);
    }
    return now;
}

bool CountDown::IsTimeUp() const {
    const std::int64_t now = Now();
    // With start 100 and length 10 the time is not up at 109 but is at 110.
    return m_startTime + m_coolDownTime - 1 < now;
}

std::int64_t CountDown::GetCoolDownCount() const {
    const std::int64_t now = Now();
    if (m_coolDownTime == 0) return 0;
    // Counts whole periods since the start: start 100, length 10 and now 125 give 2.
    return (now - m_startTime) / m_coolDownTime;
}

// Gives the seconds left in the current period, which repeats without end. Start 100, length 10
// and now 125 give 2 * 10 + 100 + 10 - 125 = 5. On a boundary such as 110 the result is the full
// 10, so a positive length never yields 0.
std::int64_t CountDown::GetCurrentTime() const {
    const std::int64_t now = Now();
    const std::int64_t periods = m_coolDownTime == 0 ? 0 : (now - m_startTime) / m_coolDownTime;
    return periods * m_coolDownTime + m_startTime + m_coolDownTime - now;
}

std::string CountDown::GetCurrentTimeHMS() const {
    const std::int64_t t = GetCurrentTime();
    // 3725 seconds become 01:02:05.
    return Two(t / 3600) + ":" + Two(t % 3600 / 60) + ":" + Two(t % 60);
}

std::string CountDown::GetCurrentTimeMS() const {
    const std::int64_t t = GetCurrentTime();
    // Minutes are not wrapped at an hour: 3725 seconds become 62:05.
    return Two(t / 60) + ":" + Two(t % 60);
}

void CountDown::RestarCurrentTime(bool clearTime) {
    const std::int64_t t = GetTimeStamp();
    if (clearTime) {
        m_startTime = t;
        RecordManager::SaveRecord(c_recordName, StartKey(m_name), t);  // typed writer: a text of digits
    } else {
        // Moves the start to the beginning of the current period, so the time left stays the same
        // but finished periods are forgotten. With start 100, length 10 and now 125, the new start
        // is 5 + 125 - 10 = 120.
        m_startTime = GetCurrentTime() + t - m_coolDownTime;
        RecordManager::SaveField(c_recordName, StartKey(m_name), SingleField::FromInt64(m_startTime));
    }
    const std::int32_t period = RecordManager::GetIntRecord(c_recordName, CoolKey(m_name), -1);
    RecordManager::SaveRecord(c_recordName, CoolKey(m_name), period);
}

// ---- CountDownTimerManager ----------------------------------------------------------

CountDownTimerManager::CountDownTimerManager() { g_instance = engine::Ref<CountDownTimerManager>(this); }

// Returns null before a manager is built and after it is destroyed. The manager built last is the
// one returned.
CountDownTimerManager* CountDownTimerManager::Instance() { return g_instance.Get(); }

// The map owns the result. The pointer dies when ClearAllCountDown runs or when
// ResetCountDownTimer replaces the timer of that name.
CountDown* CountDownTimerManager::GetCountDownTimer(const std::string& name) {
    if (auto it = countDownList.find(name); it != countDownList.end()) return it->second.get();
    if (RecordManager::GetLongRecord(CountDown::c_recordName, StartKey(name), -1) == -1) return nullptr;
    auto made = std::make_unique<CountDown>(name);
    CountDown* raw = made.get();
    countDownList[name] = std::move(made);
    return raw;
}

// Writes only the records. GetCountDownTimer builds the object from them when it is first asked
// for the name.
void CountDownTimerManager::AddCountDownTimer(const std::string& name, std::int32_t coolDownTime) {
    RecordManager::SaveRecord(CountDown::c_recordName, StartKey(name), CountDown::GetTimeStamp());
    RecordManager::SaveRecord(CountDown::c_recordName, CoolKey(name), coolDownTime);
}

void CountDownTimerManager::ResetCountDownTimer(const std::string& name, std::int32_t coolDownTime) {
    // A length of 0 keeps the stored one. It is saved before the lookup so that a timer created
    // there already reads the new length.
    if (coolDownTime != 0) RecordManager::SaveRecord(CountDown::c_recordName, CoolKey(name), coolDownTime);
    CountDown* cd = GetCountDownTimer(name);
    if (!cd) return;
    cd->RestarCurrentTime(true);
    // A CountDown reads its length only in its constructor, so the cached object is rebuilt to
    // pick up the saved one.
    countDownList[name] = std::make_unique<CountDown>(name);
}

// The records stay, so a later lookup loads the timers again.
void CountDownTimerManager::ClearAllCountDown() { countDownList.clear(); }

// ---- CountDownMgr -----------------------------------------------------------------

CountDownMgr::CountDownMgr(float duration, bool autoCycle, bool autoStart) : IsAutoCycle(autoCycle) {
    Reset(duration, !autoStart);
}

void CountDownMgr::Reset(float duration, bool isStoped) {
    IsStoped = isStoped;
    m_duration = std::max(duration, 0.0f);
    currentTime = m_duration;
    lastTime = engine::Time::time();
    lastUpdateFrame = engine::Time::frameCount();
}

// Further calls in the same frame return the same value, so several readers do not count the time
// twice.
float CountDownMgr::Update() {
    if (IsStoped || lastUpdateFrame == engine::Time::frameCount()) return currentTime;
    if (currentTime > 0) {
        currentTime -= engine::Time::time() - lastTime;
        lastTime = engine::Time::time();
        lastUpdateFrame = engine::Time::frameCount();
    } else if (IsAutoCycle) {
        currentTime = m_duration;
        lastTime = engine::Time::time();
        lastUpdateFrame = engine::Time::frameCount();
        IsStoped = false;
    }
    return currentTime;
}

float CountDownMgr::CurrentTime() { return Update(); }
bool CountDownMgr::IsTimeUp() { return Update() <= 0; }

float CountDownMgr::GetPercent() {
    Update();
    // Also keeps a zero duration out of the division. With 2.5 of 10 seconds left the result is
    // 0.75.
    if (currentTime <= 0 || m_duration <= 0) return 1;
    return 1 - currentTime / m_duration;
}

void CountDownMgr::Start() {
    currentTime = m_duration;
    IsStoped = false;
}

void CountDownMgr::Pause() {
    // Counts the time up to now first, because Update does nothing once IsStoped is set.
    Update();
    IsStoped = true;
}

void CountDownMgr::Continue() {
    // Moves the reference time forward so that the paused stretch is not subtracted.
    lastTime = engine::Time::time();
    lastUpdateFrame = engine::Time::frameCount();
    IsStoped = false;
}

void CountDownMgr::End() {
    // Being stopped also keeps an auto-cycling countdown from restarting, so it stays at 0 and
    // counts as up.
    IsStoped = true;
    currentTime = 0;
}
