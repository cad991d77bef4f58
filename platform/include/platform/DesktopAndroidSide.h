#pragma once
// The desktop's stand-in for the Android side, which the executable uses.
// It never gives goods away: it has no store (the payment class holds no
// object, so no purchase starts), no advert is ever ready, and the advertising
// id is never reported. Gift codes are answered "Error:6001" (the code does
// not exist). The debug question answers true only in developer mode.
//
// The analytics calls (attribution events, partner events and properties, and
// the log lines built without a sink) go nowhere, except in developer mode:
// then each is appended as one JSON object to `logFile`, for example
//   {"call":"trackEvent","args":["tok0001"],"time":1767258000}
// so a developer can see what a run reported.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/AndroidBridge.h"

namespace platform {

struct DesktopSideOptions {
    bool developer = false;
    std::filesystem::path logFile;  // used in developer mode only
};

class DesktopAndroidSide : public AndroidSide {
public:
    static constexpr const char* kLogFileName = "analytics.jsonl";

    explicit DesktopAndroidSide(DesktopSideOptions options);
    std::shared_ptr<JavaObject> CurrentActivity() override { return activity_; }
    void CallStatic(const std::string& javaClass, const std::string& method) override;
    std::shared_ptr<JavaObject> GetStaticObject(const std::string& javaClass, const std::string& field) override;
    void LineWithoutSink(const std::string& channel, const std::string& line) override;

    bool developer() const { return options_.developer; }
    // Appends one analytics call to the log (developer mode only).
    void Record(const std::string& call, const JavaArgs& args);

private:
    DesktopSideOptions options_;
    std::shared_ptr<JavaObject> activity_;
    std::ofstream log_;
    bool logFailed_ = false;
};

}  // namespace platform
