#pragma once
// Persistent countdowns: clocks that keep running while the game is closed.
// Each named countdown N is two values in the record table "CountDownTimer":
// "StartTime_" + N, the Unix time (seconds, UTC) its current run started, and
// "CoolDownTime_" + N, its period in seconds. Every question is answered from
// the wall clock, so nothing runs per frame. Times are 64-bit throughout.
//
// CountDownMgr is unrelated: a countdown in game time that persists nothing.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/GameObject.h"

class CountDown {
public:
    static constexpr const char* c_recordName = "CountDownTimer";

    // Reads the countdown's two records.
    explicit CountDown(std::string name);

    const std::string& Name() const { return m_name; }
    std::int64_t StartTime() const { return m_startTime; }
    std::int32_t CoolDownTime() const { return m_coolDownTime; }

    // At least one full period has passed.
    bool IsTimeUp() const;
    // Whole periods passed (0 for a period of 0).
    std::int64_t GetCoolDownCount() const;
    // Seconds left in the current period.
    std::int64_t GetCurrentTime() const;
    // "hh:mm:ss" (hours not limited to two digits) and "mm:ss" (any minutes).
    std::string GetCurrentTimeHMS() const;
    std::string GetCurrentTimeMS() const;
    // clearTime: start again now. Otherwise keep the phase: the start becomes
    // the start of the current period.
    void RestarCurrentTime(bool clearTime);

    // Now as Unix seconds (true) or milliseconds (false), rounded halves to even.
    static std::int64_t GetTimeStamp(bool inSeconds = true);

private:
    // Now as GetTimeStamp, with a start found in the future moved to now.
    std::int64_t Now() const;

    std::string m_name;
    mutable std::int64_t m_startTime = 0;
    std::int32_t m_coolDownTime = 0;
};

// Lives on the persistent entry object; Instance is set when it is made.
class CountDownTimerManager : public engine::Behaviour {
public:
    CountDownTimerManager();
    static CountDownTimerManager* Instance();

    // The cached countdown, else the one read from the records; null when the
    // name was never added.
    CountDown* GetCountDownTimer(const std::string& name);
    // Starts the countdown now. A countdown already cached keeps its old
    // numbers until the next scene change or ResetCountDownTimer.
    void AddCountDownTimer(const std::string& name, std::int32_t coolDownTime);
    // Stores a period that is not 0, restarts the countdown now and refreshes
    // the cache; a name never added only gets its period stored.
    void ResetCountDownTimer(const std::string& name, std::int32_t coolDownTime);
    // Empties the cache; the records stay.
    void ClearAllCountDown();

private:
    std::map<std::string, std::unique_ptr<CountDown>> countDownList;
};

// A countdown in game time, updated lazily (at most once per frame) by reads.
class CountDownMgr {
public:
    CountDownMgr(float duration, bool autoCycle, bool autoStart);

    bool IsAutoCycle = false;
    bool IsStoped = false;

    float Duration() const { return m_duration; }
    float CurrentTime();
    bool IsTimeUp();
    float GetPercent();

    void Start();
    void Pause();
    void Continue();
    void End();
    void Reset(float duration, bool isStoped);

private:
    float Update();
    float m_duration = 0;
    float lastTime = 0;
    long long lastUpdateFrame = 0;
    float currentTime = 0;
};
