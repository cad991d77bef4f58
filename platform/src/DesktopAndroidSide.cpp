#include "platform/DesktopAndroidSide.h"

#include <set>

#include <nlohmann/json.hpp>

#include "engine/Clock.h"
#include "engine/Log.h"

namespace platform {
namespace {

const std::set<std::string>& AnalyticsCalls() {
    static const std::set<std::string> calls = {"trackEvent", "ODtrackEvents", "ODtrackUserSetEvents",
                                                "ODtrackUserAddEvents", "ODtrackUserSetOnceEvents"};
    return calls;
}

class DesktopActivity : public JavaObject {
public:
    explicit DesktopActivity(DesktopAndroidSide& side) : side_(side) {}
    std::string Name() const override { return "activity"; }

    void Call(const std::string& method, const JavaArgs& args) override {
        if (AnalyticsCalls().count(method)) {
            side_.Record(method, args);
        } else if (method == "ActivityGameCode") {
            // Nothing redeems codes on the desktop: every code "does not exist".
            AndroidBridge::SendMessage("ADAgent", "JavaCallGameCodeUsedResult", "Error:6001");
        } else if (method == "uploadGaid" || method == "ShowRewardedVideo" || method == "ShowInterstitialAd" ||
                   method == "NativeRateUs") {
            // No advertising id, no advert and no rating dialog here.
        } else {
            engine::Log::Warning("desktop Android side: no method ->" + method + "<-");
        }
    }

    bool CallBool(const std::string& method, const JavaArgs&) override {
        if (method == "IsDebug") return side_.developer();
        // "hasVideo", "hasInterstitial": never an advert ready.
        return false;
    }

private:
    DesktopAndroidSide& side_;
};

}  // namespace

DesktopAndroidSide::DesktopAndroidSide(DesktopSideOptions options) : options_(std::move(options)) {
    activity_ = std::make_shared<DesktopActivity>(*this);
}

void DesktopAndroidSide::CallStatic(const std::string&, const std::string&) {}

std::shared_ptr<JavaObject> DesktopAndroidSide::GetStaticObject(const std::string&, const std::string&) {
    // No store: the payment class hands out no payment object.
    return nullptr;
}

void DesktopAndroidSide::LineWithoutSink(const std::string& channel, const std::string& line) {
    Record("PutLog", {channel, line});
}

void DesktopAndroidSide::Record(const std::string& call, const JavaArgs& args) {
    if (!options_.developer || logFailed_) return;
    if (!log_.is_open()) {
        log_.open(options_.logFile, std::ios::app | std::ios::binary);
        if (!log_) {
            logFailed_ = true;
            engine::Log::Warning("analytics log ->" + options_.logFile.string() + "<- cannot be written");
            return;
        }
    }
    nlohmann::ordered_json line;
    line["call"] = call;
    line["args"] = nlohmann::ordered_json::array();
    for (const auto& a : args) {
        if (const auto* s = std::get_if<std::string>(&a)) line["args"].push_back(*s);
        else if (const auto* b = std::get_if<bool>(&a)) line["args"].push_back(*b);
        else line["args"].push_back(DescribeArgs({a}));
    }
    line["time"] = engine::Clock::Now();
    log_ << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    log_.flush();
}

}  // namespace platform
