#pragma once
// The desktop's stand-in for the Android side, which the executable uses.
// It never gives goods away: without developer mode it has no store (the
// payment class holds no object, so no purchase starts), no advert is ever
// ready, and the advertising id is never reported.
//
// In developer mode it has a sandbox store: "Pay" asks the developer
// (`askToBuy`, a dialog with the product's title and price) and, on Buy,
// delivers a receipt with a fresh order id and token, the product id and
// purchaseType 0 (no revenue) to "GoogleIAP" as "JavaCallConsumePurchase";
// on Cancel it answers "JavaCallPayCanceled". Every receipt stays in
// `sandboxFile` until the game calls "ConsumePurchase" with its token, and
// each "QueryPurchases" delivers those again, as a real store does after a
// crash. Nothing is ever bought without the developer's Buy. Gift codes are
// answered "Error:6001" (the code does not exist). The debug question answers
// true only in developer mode. The rating dialog is `rateUs`.
//
// The analytics calls (attribution events, partner events and properties, and
// the log lines built without a sink) go nowhere, except in developer mode:
// then each is appended as one JSON object to `logFile`, for example
//   {"call":"trackEvent","args":["tok0001"],"time":1767258000}
// so a developer can see what a run reported.
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>
#include <memory>
#include <string>

#include "platform/AndroidBridge.h"

namespace platform {

struct DesktopSideOptions {
    bool developer = false;
    std::filesystem::path logFile;  // used in developer mode only
    // The sandbox store's question: answer(true) buys, answer(false) cancels.
    // Unset: the sandbox refuses every payment.
    std::function<void(const std::string& productId, std::function<void(bool buy)> answer)> askToBuy;
    std::filesystem::path sandboxFile;  // the unacknowledged receipts
    std::string packageName;            // what the receipts name
    // The stand-in for the native rating dialog (the store page); after it,
    // "JavaCallNativeRateUs" answers "true". Unset: nothing opens and the
    // answer is "false".
    std::function<void()> rateUs;
};

class DesktopAndroidSide : public AndroidSide {
public:
    static constexpr const char* kLogFileName = "analytics.jsonl";
    static constexpr const char* kSandboxFileName = "sandbox_purchases.json";

    explicit DesktopAndroidSide(DesktopSideOptions options);
    std::shared_ptr<JavaObject> CurrentActivity() override { return activity_; }
    void CallStatic(const std::string& javaClass, const std::string& method) override;
    std::shared_ptr<JavaObject> GetStaticObject(const std::string& javaClass, const std::string& field) override;
    void LineWithoutSink(const std::string& channel, const std::string& line) override;

    bool developer() const { return options_.developer; }
    const DesktopSideOptions& options() const { return options_; }
    // Appends one analytics call to the log (developer mode only).
    void Record(const std::string& call, const JavaArgs& args);

private:
    DesktopSideOptions options_;
    std::shared_ptr<JavaObject> activity_;
    std::shared_ptr<JavaObject> sandbox_;
    std::ofstream log_;
    bool logFailed_ = false;
};

}  // namespace platform
