/*
 * Answers on the desktop the calls the game makes to Java objects by method name, and sends
 * results back as messages through AndroidBridge. The side object holds the options and the
 * analytics log, and the two Java objects refer back to it. Sandbox purchases live in a file that
 * is read afresh for each operation: paying stores a receipt and delivers it, querying delivers
 * the stored ones again, and consuming removes one by its token. A receipt therefore survives a
 * restart until it is consumed.
 */
#include "platform/DesktopAndroidSide.h"

#include <cstdint>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/Clock.h"
#include "engine/Log.h"

namespace platform {
namespace {

// A name missing from this set is not logged; it falls through to the activity's other branches
// and ends in a warning if none takes it.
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
        // Recording does nothing outside developer mode, but the call still counts as known, so no
        // warning follows.
        if (AnalyticsCalls().count(method)) {
            side_.Record(method, args);
        } else if (method == "ActivityGameCode") {
            // Nothing redeems codes on the desktop: every code "does not exist".
            AndroidBridge::SendMessage("ADAgent", "JavaCallGameCodeUsedResult", "Error:6001");
        } else if (method == "NativeRateUs") {
            // The answer says whether a rating callback was set, not what the player did with it.
            const auto& rate = side_.options().rateUs;
            if (rate) rate();
            AndroidBridge::SendMessage("ADAgent", "JavaCallNativeRateUs", rate ? "true" : "false");
        } else if (method == "uploadGaid" || method == "ShowRewardedVideo" || method == "ShowInterstitialAd") {
            // No advertising id and no advert here.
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
    // Not owned: the side holds this object through a shared pointer, so anyone keeping a copy of
    // that pointer must not use it after the side is gone.
    DesktopAndroidSide& side_;
};

// The developer's sandbox store (see the header).
class SandboxPayment : public JavaObject {
public:
    explicit SandboxPayment(DesktopAndroidSide& side) : side_(side) {}
    std::string Name() const override { return "SandboxPurchase"; }

    void Call(const std::string& method, const JavaArgs& args) override {
        // A missing or non-text first argument becomes an empty string, which Pay answers as a
        // failure and Consume ignores.
        const std::string first = !args.empty() && std::holds_alternative<std::string>(args[0])
                                      ? std::get<std::string>(args[0])
                                      : std::string();
        if (method == "Pay") Pay(first);
        else if (method == "QueryPurchases") Query();
        else if (method == "ConsumePurchase") Consume(first);
        else if (method == "ShowToast") engine::Log::Info("sandbox store: " + first);
        // "InitIAP": nothing to set up.
    }
    bool CallBool(const std::string&, const JavaArgs&) override { return false; }

private:
    struct Book {
        std::int64_t next = 1;
        std::vector<std::string> pending;  // receipts, as delivered
    };

    // A missing file gives an empty book counting from 1; an unreadable one gives the same, with a
    // warning.
    Book Read() const {
        Book b;
        std::ifstream in(side_.options().sandboxFile, std::ios::binary);
        if (!in) return b;
        // With false as the third argument, bad JSON yields a discarded value instead of an
        // exception.
        const auto j = nlohmann::json::parse(in, nullptr, false);
        if (j.is_discarded() || !j.is_object()) {
            engine::Log::Warning("sandbox store: ->" + side_.options().sandboxFile.string() + "<- is unreadable");
            return b;
        }
        if (auto it = j.find("pending"); it != j.end() && it->is_array())
            for (const auto& r : *it)
                if (r.is_string()) b.pending.push_back(r.get<std::string>());
        // A count that is no number, or one with no next, goes on after the
        // receipts kept (the tokens carry the time as well).
        if (auto it = j.find("next"); it != j.end()) {
            // Below the 64-bit limit, so that counting on cannot overflow.
            const bool usable = it->is_number_unsigned() ? it->get<std::uint64_t>() >= 1 &&
                                                               it->get<std::uint64_t>() < std::uint64_t{INT64_MAX}
                                                         : it->is_number_integer() && it->get<std::int64_t>() >= 1;
            if (usable) {
                b.next = it->get<std::int64_t>();
            } else {
                engine::Log::Warning("sandbox store: ->" + side_.options().sandboxFile.string() + "<- holds no usable next: " +
                                     it->dump());
                // With two receipts kept and a next of "x", counting resumes at 3.
                b.next = static_cast<std::int64_t>(b.pending.size()) + 1;
            }
        }
        return b;
    }
    // A receipt's token as the game reads it: a text, or a number as written.
    static std::string TokenOf(const std::string& receipt) {
        // Broken JSON is not an object either, so it also ends as an empty token. A numeric token
        // 42 becomes "42" and matches that text in Consume.
        const auto j = nlohmann::json::parse(receipt, nullptr, false);
        if (!j.is_object()) return {};
        const auto it = j.find("purchaseToken");
        if (it == j.end()) return {};
        if (it->is_string()) return it->get<std::string>();
        return it->is_number() ? it->dump() : std::string();
    }
    // Written beside and renamed over, so a kill leaves the old book or the
    // new one.
    void Write(const Book& b) const {
        const auto& file = side_.options().sandboxFile;
        nlohmann::json j;
        j["next"] = b.next;
        j["pending"] = b.pending;
        auto tmp = file;
        tmp += ".tmp";
        {
            // The inner block closes the stream, which flushes it, before the file is renamed.
            std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
            out << j.dump();
            if (!out) {
                engine::Log::Warning("sandbox store: cannot write ->" + tmp.string() + "<-");
                return;
            }
        }
        std::error_code ec;
        std::filesystem::rename(tmp, file, ec);
        if (ec) engine::Log::Warning("sandbox store: cannot write ->" + file.string() + "<-: " + ec.message());
    }

    void Pay(const std::string& productId) {
        const auto& ask = side_.options().askToBuy;
        if (!ask || productId.empty()) {
            AndroidBridge::SendMessage("GoogleIAP", "JavaCallPayFailed", productId);
            return;
        }
        // The answer may come after Pay has returned, so the product id is captured by value,
        // while this store must still exist. The book is read inside the callback, so changes made
        // while the question was open are not overwritten.
        ask(productId, [this, productId](bool buy) {
            if (!buy) {
                AndroidBridge::SendMessage("GoogleIAP", "JavaCallPayCanceled", productId);
                return;
            }
            Book b = Read();
            // The receipt takes the old count and the file gets the next one: with next at 7 and
            // the clock at 1000, the token is "sandbox-token-1000-7", purchaseTime is 1000000 and
            // 8 is stored.
            const std::int64_t n = b.next++;
            const std::int64_t now = engine::Clock::Now();
            nlohmann::ordered_json r;
            r["orderId"] = "SANDBOX." + std::to_string(now) + "." + std::to_string(n);
            r["packageName"] = side_.options().packageName;
            r["purchaseTime"] = now * 1000;
            r["purchaseToken"] = "sandbox-token-" + std::to_string(now) + "-" + std::to_string(n);
            r["productId"] = productId;
            r["purchaseType"] = 0;
            const std::string receipt = r.dump();
            b.pending.push_back(receipt);
            Write(b);  // kept before it is delivered: a kill now re-delivers it
            AndroidBridge::SendMessage("GoogleIAP", "JavaCallConsumePurchase", receipt);
        });
    }

    void Query() {
        // The loop runs over its own copy of the book, so a receipt consumed during delivery
        // changes the file but not this iteration.
        for (const auto& receipt : Read().pending) AndroidBridge::SendMessage("GoogleIAP", "JavaCallConsumePurchase", receipt);
    }

    void Consume(const std::string& token) {
        Book b = Read();
        const auto before = b.pending.size();
        // Receipts without a usable token also yield an empty one, so an empty argument would
        // remove all of them.
        if (token.empty()) return;
        std::erase_if(b.pending, [&](const std::string& receipt) { return TokenOf(receipt) == token; });
        // The file is rewritten only if something was removed; an unknown token leaves it
        // untouched.
        if (b.pending.size() != before) Write(b);
    }

    DesktopAndroidSide& side_;
};

}  // namespace

DesktopAndroidSide::DesktopAndroidSide(DesktopSideOptions options) : options_(std::move(options)) {
    // The activity keeps a reference to this very object, so the side must stay at its address.
    activity_ = std::make_shared<DesktopActivity>(*this);
}

void DesktopAndroidSide::CallStatic(const std::string&, const std::string&) {}

std::shared_ptr<JavaObject> DesktopAndroidSide::GetStaticObject(const std::string&, const std::string&) {
    // No store outside developer mode: the payment class hands out no object.
    if (!options_.developer) return nullptr;
    // Created on the first request and shared afterwards, whatever names are asked for.
    if (!sandbox_) sandbox_ = std::make_shared<SandboxPayment>(*this);
    return sandbox_;
}

void DesktopAndroidSide::LineWithoutSink(const std::string& channel, const std::string& line) {
    Record("PutLog", {channel, line});
}

// Appends one JSON object per line, such as {"call":"trackEvent","args":["a",true],"time":1000}.
// The file is opened at the first record, so none is created before there is something to log.
void DesktopAndroidSide::Record(const std::string& call, const JavaArgs& args) {
    if (!options_.developer || logFailed_) return;
    if (!log_.is_open()) {
        log_.open(options_.logFile, std::ios::app | std::ios::binary);
        if (!log_) {
            // Remembered so that later records return at once and the warning appears only once.
            logFailed_ = true;
            engine::Log::Warning("analytics log ->" + options_.logFile.string() + "<- cannot be written");
            return;
        }
    }
    nlohmann::ordered_json line;
    line["call"] = call;
    line["args"] = nlohmann::ordered_json::array();
    for (const auto& a : args) {
        // Texts and booleans keep their JSON type; other arguments are stored as DescribeArgs
        // words them.
        if (const auto* s = std::get_if<std::string>(&a)) line["args"].push_back(*s);
        else if (const auto* b = std::get_if<bool>(&a)) line["args"].push_back(*b);
        else line["args"].push_back(DescribeArgs({a}));
    }
    line["time"] = engine::Clock::Now();
    // Invalid UTF-8 in an argument is replaced, since the default handler would throw.
    log_ << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    // Flushed after each line, so earlier records are not left in the stream's buffer if the
    // process dies.
    log_.flush();
}

}  // namespace platform
