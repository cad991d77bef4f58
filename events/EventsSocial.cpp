/*
 * Keeps the two hooks in a service of the current runtime, so each runtime has its own pair; the
 * setters replace a hook, and the calls look it up anew each time.
 */
#include "events/EventsSocial.h"

#include <utility>

#include "engine/Runtime.h"

namespace events {

namespace {

struct EventsSocialState {
    explicit EventsSocialState(engine::Runtime&) {}
    ShareLinkFunction share;
    std::function<void(ChristmasLogType, const std::string&)> christmasLog;
};

EventsSocialState& State() { return engine::Runtime::Get().Service<EventsSocialState>(); }

}  // namespace

void SetShareLink(ShareLinkFunction share) { State().share = std::move(share); }

void ShareLink(const ShareLinkRequest& request, ShareLinkDone done) {
    // Runs a local copy, so a handler that sets another hook meanwhile does not destroy the
    // function being executed.
    if (ShareLinkFunction share = State().share) {
        share(request, std::move(done));
        return;
    }
    ShareLinkResult result;
    result.error = "no social network";
    if (done) done(result);
}

const char* ChristmasLogTypeName(ChristmasLogType type) {
    switch (type) {
        case ChristmasLogType::Click: return "Click";
        case ChristmasLogType::Select: return "Select";
        case ChristmasLogType::Complete: return "Complete";
        case ChristmasLogType::Share: return "Share";
        case ChristmasLogType::Gift: return "Gift";
    }
    // Reached only by a value outside the enum, such as a cast integer.
    return "Click";
}

void SetChristmasLog(std::function<void(ChristmasLogType, const std::string&)> log) {
    State().christmasLog = std::move(log);
}

void ChristmasLog(ChristmasLogType type, const std::string& missionId) {
    if (auto log = State().christmasLog) log(type, missionId);
}

}  // namespace events
