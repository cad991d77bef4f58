/*
 * Keeps two handler lists per event key, persistent and use-once, and calls them on dispatch.
 * Persistent handlers run first, then the use-once ones, after which both lists for that key are
 * dropped. Dispatch works on copies, so handlers may add or remove events while it runs.
 * Exceptions from handlers are logged and do not reach the dispatcher's caller.
 */
#include "framework/GlobalEvent.h"

#include <algorithm>

#include "engine/Log.h"
#include "engine/Runtime.h"

// Functions cannot be compared, so each handle built from one gets its own identity object for use
// in searches.
EventHandle::EventHandle(Fn fn) : identity_(std::make_shared<TokenIdentity>()), fn_(std::move(fn)) {}

// Two handles without an identity are equal; one with and one without are not.
bool EventHandle::operator==(const EventHandle& o) const {
    if (!identity_ || !o.identity_) return !identity_ && !o.identity_;
    return identity_->Equals(*o.identity_);
}

namespace {

struct EventState {
    explicit EventState(engine::Runtime&) {}
    std::map<EventKey, std::vector<EventHandle>> mEventDic;
    std::map<EventKey, std::vector<EventHandle>> mUseOnceEventDic;
};

EventState& State() { return engine::Runtime::Get().Service<EventState>(); }

// Call only from inside a catch block: the bare throw rethrows the current exception to find its
// type, and with none active it would end the program.
void LogFailure() {
    try {
        throw;
    } catch (const std::exception& e) {
        engine::Log::Error(e.what());
    } catch (...) {
        engine::Log::Error("unknown exception in an event handler");
    }
}

}  // namespace

// A persistent handler may be added twice and then runs twice per dispatch; a repeated use-once
// handler is refused with a warning.
void GlobalEvent::AddEvent(const EventKey& key, const EventHandle& handle, bool isUseOnce) {
    auto& st = State();
    if (!isUseOnce) {
        st.mEventDic[key].push_back(handle);
        return;
    }
    auto& once = st.mUseOnceEventDic[key];
    if (std::find(once.begin(), once.end(), handle) != once.end()) {
        engine::Log::Warning("already existing EventType: " + key.ToString() + " handle: " + handle.ToString());
        return;
    }
    once.push_back(handle);
}

void GlobalEvent::RemoveEvent(const EventKey& key, const EventHandle& handle) {
    auto& st = State();
    if (auto it = st.mUseOnceEventDic.find(key); it != st.mUseOnceEventDic.end()) {
        auto& once = it->second;
        if (auto h = std::find(once.begin(), once.end(), handle); h != once.end()) once.erase(h);
        // An empty list must not stay behind, because DispatchEvent would find it and drop the
        // key's persistent handlers.
        if (once.empty()) st.mUseOnceEventDic.erase(it);
    }
    if (auto it = st.mEventDic.find(key); it != st.mEventDic.end()) {
        auto& chain = it->second;
        // Searches from the back, so the latest registration goes first: removing A from A, B, A
        // leaves A, B.
        for (auto h = chain.rbegin(); h != chain.rend(); ++h) {
            if (*h == handle) {
                // A reverse iterator's base points one element past it, hence the step before
                // converting.
                chain.erase(std::next(h).base());
                break;
            }
        }
    }
}

void GlobalEvent::DispatchEvent(const EventKey& key, const ObjectArray& args) {
    auto& st = State();
    if (auto it = st.mEventDic.find(key); it != st.mEventDic.end() && !it->second.empty()) {
        const auto chain = it->second;  // as it was when the dispatch began
        // One try covers the whole chain, so a throwing handler stops the persistent ones after
        // it; the use-once handlers still run.
        try {
            for (const auto& h : chain) h(args);
        } catch (...) {
            LogFailure();
        }
    }
    // Looked up after the persistent chain has run, so a use-once handler added by that chain is
    // called in this same dispatch.
    auto once = st.mUseOnceEventDic.find(key);
    if (once == st.mUseOnceEventDic.end()) return;
    const auto list = once->second;
    for (const auto& h : list) {
        // Guarded one by one, so a failure does not stop the others.
        try {
            h(args);
        } catch (...) {
            LogFailure();
        }
    }
    // Use-once handlers also end the key's persistent chain.
    auto& s = State();
    s.mUseOnceEventDic.erase(key);
    s.mEventDic.erase(key);
}

void GlobalEvent::RemoveAllEvent() {
    auto& st = State();
    st.mEventDic.clear();
    st.mUseOnceEventDic.clear();
}

// Counts persistent handlers only.
std::size_t GlobalEvent::HandlerCount(const EventKey& key) {
    auto& st = State();
    auto it = st.mEventDic.find(key);
    return it == st.mEventDic.end() ? 0 : it->second.size();
}
