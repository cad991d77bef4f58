/*
 * Runs callbacks after a delay or at intervals, driven by the application's frame event. The
 * public overloads all end in AddTimer, which appends to a list held by a runtime service;
 * UpdateTimer walks that list, adds the elapsed time and fires what is due. Callbacks may add or
 * destroy timers while the list is being walked, and the loops here are written to allow for that.
 * Init has to run before timers advance.
 */
#include "framework/Timer.h"

#include <algorithm>

#include "engine/Log.h"
#include "engine/Runtime.h"
#include "engine/Time.h"
#include "framework/ApplicationManager.h"

namespace {

struct TimerState {
    explicit TimerState(engine::Runtime&) {}
    std::vector<TimerHandle> timers;
    std::uint64_t nextId = 1;
};

TimerState& State() { return engine::Runtime::Get().Service<TimerState>(); }

// Exceptions stop here and are logged, so a failing callback keeps neither the other timers nor
// its own bookkeeping from running.
void Fire(TimerEvent& t) {
    if (!t.m_callBack) return;
    try {
        t.m_callBack(t.m_objs);
    } catch (const std::exception& e) {
        engine::Log::Error(e.what());
    } catch (...) {
        engine::Log::Error("unknown exception in a timer callback");
    }
}

TimerCallBack Wrap(std::function<void()> fn) {
    // An empty function stays empty, so Fire skips it. Wrapped, it would look callable and throw
    // on each firing.
    if (!fn) return {};
    return [fn = std::move(fn)](const ObjectArray&) { fn(); };
}

}  // namespace

void Timer::Init() { ApplicationManager::s_OnAppFrame().Add([] { UpdateTimer(); }); }

TimerHandle Timer::AddTimer(float spaceTime, bool isIgnoreTimeScale, std::int32_t repeatCount, const std::string& name,
                            TimerCallBack callBack, ObjectArray objs) {
    auto& st = State();
    auto t = std::make_shared<TimerEvent>();
    const std::uint64_t id = st.nextId++;
    // Unnamed timers are named after their running number, which is used up by named ones too.
    t->m_timerName = name.empty() ? std::to_string(id) : name;
    t->m_currentTimer = 0;
    t->m_timerSpace = spaceTime;
    t->m_isIgnoreTimeScale = isIgnoreTimeScale;
    // 0 fires once and then removes the timer; -1 repeats until it is destroyed.
    t->m_repeatCount = repeatCount;
    t->m_callBack = std::move(callBack);
    t->m_objs = std::move(objs);
    st.timers.push_back(t);
    return t;
}

// The delay overloads pass a repeat count of 0. Those without the flag follow scaled time, so they
// stand still while the time scale is zero.
TimerHandle Timer::DelayCallBack(float delayTime, TimerCallBack callBack, ObjectArray objs) {
    return AddTimer(delayTime, false, 0, "", std::move(callBack), std::move(objs));
}
TimerHandle Timer::DelayCallBack(float delayTime, bool isIgnoreTimeScale, TimerCallBack callBack, ObjectArray objs) {
    return AddTimer(delayTime, isIgnoreTimeScale, 0, "", std::move(callBack), std::move(objs));
}
TimerHandle Timer::DelayCallBack(float delayTime, std::function<void()> callBack) {
    return AddTimer(delayTime, false, 0, "", Wrap(std::move(callBack)), {});
}
TimerHandle Timer::DelayCallBack(float delayTime, bool isIgnoreTimeScale, std::function<void()> callBack) {
    return AddTimer(delayTime, isIgnoreTimeScale, 0, "", Wrap(std::move(callBack)), {});
}

// The interval overloads pass -1, so the caller has to keep the handle to be able to stop the
// timer.
TimerHandle Timer::CallBackOfIntervalTimer(float spaceTime, TimerCallBack callBack, ObjectArray objs) {
    return AddTimer(spaceTime, false, -1, "", std::move(callBack), std::move(objs));
}
TimerHandle Timer::CallBackOfIntervalTimer(float spaceTime, bool isIgnoreTimeScale, TimerCallBack callBack,
                                           ObjectArray objs) {
    return AddTimer(spaceTime, isIgnoreTimeScale, -1, "", std::move(callBack), std::move(objs));
}
TimerHandle Timer::CallBackOfIntervalTimer(float spaceTime, bool isIgnoreTimeScale, const std::string& timerName,
                                           TimerCallBack callBack, ObjectArray objs) {
    return AddTimer(spaceTime, isIgnoreTimeScale, -1, timerName, std::move(callBack), std::move(objs));
}
TimerHandle Timer::CallBackOfIntervalTimer(float spaceTime, std::function<void()> callBack) {
    return AddTimer(spaceTime, false, -1, "", Wrap(std::move(callBack)), {});
}

// A null or unlisted timer is logged as an error, and its callback isn't fired even if asked for.
void Timer::DestroyTimer(const TimerHandle& timer, bool isCallBack) {
    auto& list = State().timers;
    auto it = std::find(list.begin(), list.end(), timer);
    if (!timer || it == list.end()) {
        engine::Log::Error("Timer DestroyTimer error: dont exist timer " + (timer ? timer->ToString() : std::string("null")));
        return;
    }
    if (isCallBack) {
        Fire(*timer);
        // The callback may have changed the list.
        it = std::find(list.begin(), list.end(), timer);
        if (it == list.end()) return;
    }
    list.erase(it);
}

void Timer::DestroyAllTimer(bool isCallBack) {
    auto& list = State().timers;
    if (isCallBack) {
        // Iterates over a copy because callbacks may change the list. Timers they add are removed
        // by the clear below without firing.
        const auto snapshot = list;
        for (auto& t : snapshot) Fire(*t);
    }
    list.clear();
}

void Timer::UpdateTimer() {
    auto& list = State().timers;
    // Uses an index and reads the size each time, since a callback may make the vector reallocate.
    // A timer added during the walk is reached in the same pass and already receives this frame's
    // time.
    for (std::size_t i = 0; i < list.size(); ++i) {
        TimerHandle t = list[i];  // kept alive while its callback runs
        t->m_currentTimer += t->m_isIgnoreTimeScale ? engine::Time::unscaledDeltaTime() : engine::Time::deltaTime();
        if (t->m_currentTimer >= t->m_timerSpace) t->m_isDone = true;
        if (!t->m_isDone) continue;
        Fire(*t);
        if (t->m_repeatCount >= 1) t->m_currentRepeat += 1;
        if (t->m_currentRepeat != t->m_repeatCount) {
            t->m_isDone = false;
            // The excess is dropped, not carried over: an interval of 0.1 with frames of 0.04
            // fires at 0.12, every third frame. A timer fires at most once per pass, however long
            // the frame was.
            t->m_currentTimer = 0;
        }
        if (t->m_repeatCount == 0) {
            // Its slot may have moved if the callback removed earlier timers.
            auto it = std::find(list.begin(), list.end(), t);
            if (it != list.end()) list.erase(it);
        }
    }
}

std::size_t Timer::Count() { return State().timers.size(); }
// This is the live list, not a copy, so adding or destroying timers invalidates iterators into it.
const std::vector<TimerHandle>& Timer::m_timers() { return State().timers; }
