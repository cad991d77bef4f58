#pragma once
// Frame timers: callbacks after a delay or at an interval, advanced once per
// frame from the hub's per-frame hook (after Timer::Init). Scaled timers stand
// still while the time scale is 0. The loading scene destroys every timer on
// each scene change.
//
// The step walks the list by index, reading its length again on every pass:
// a one-shot timer that fires is removed and the timer that moves into its
// slot is first advanced in the next frame; a timer added by a callback during
// the step is appended and advanced in the same step. A timer fires at most
// once per frame and restarts from 0 (the overshoot is dropped).
#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The caller's arguments, passed back to the callback unchanged.
using ObjectArray = std::vector<std::any>;
using TimerCallBack = std::function<void(const ObjectArray&)>;

class TimerEvent {
public:
    std::string m_timerName;
    std::int32_t m_repeatCount = 0;  // 0 once, -1 until destroyed
    std::int32_t m_currentRepeat = 0;
    bool m_isIgnoreTimeScale = false;
    TimerCallBack m_callBack;
    ObjectArray m_objs;
    float m_timerSpace = 0;
    float m_currentTimer = 0;
    bool m_isDone = false;
    bool m_isStop = false;

    std::string ToString() const { return m_timerName; }
};

using TimerHandle = std::shared_ptr<TimerEvent>;

class Timer {
public:
    // Subscribes the timer step to ApplicationManager::s_OnAppFrame.
    static void Init();

    static TimerHandle DelayCallBack(float delayTime, TimerCallBack callBack, ObjectArray objs = {});
    static TimerHandle DelayCallBack(float delayTime, bool isIgnoreTimeScale, TimerCallBack callBack,
                                     ObjectArray objs = {});
    static TimerHandle DelayCallBack(float delayTime, std::function<void()> callBack);
    static TimerHandle DelayCallBack(float delayTime, bool isIgnoreTimeScale, std::function<void()> callBack);

    static TimerHandle CallBackOfIntervalTimer(float spaceTime, TimerCallBack callBack, ObjectArray objs = {});
    static TimerHandle CallBackOfIntervalTimer(float spaceTime, bool isIgnoreTimeScale, TimerCallBack callBack,
                                               ObjectArray objs = {});
    static TimerHandle CallBackOfIntervalTimer(float spaceTime, bool isIgnoreTimeScale, const std::string& timerName,
                                               TimerCallBack callBack, ObjectArray objs = {});
    static TimerHandle CallBackOfIntervalTimer(float spaceTime, std::function<void()> callBack);

    // Removes the timer, first calling it once when isCallBack. A timer not in
    // the list logs "Timer DestroyTimer error: dont exist timer " + its name.
    static void DestroyTimer(const TimerHandle& timer, bool isCallBack = false);
    // Calls every timer once when isCallBack, in list order, then empties the list.
    static void DestroyAllTimer(bool isCallBack = false);

    static TimerHandle AddTimer(float spaceTime, bool isIgnoreTimeScale, std::int32_t repeatCount,
                                const std::string& name, TimerCallBack callBack, ObjectArray objs);

    // One step of every timer (what the per-frame hook runs).
    static void UpdateTimer();
    static std::size_t Count();
    static const std::vector<TimerHandle>& m_timers();
};
