#pragma once
// A scripted Android side for tests: it records every call as one text
// ("activity.trackEvent(tok)", "static com.x.Y.TestFun()",
// "PurchaseActivity.Pay(sku)"), answers the bool questions from `answers`
// (false when not set), and queues native messages that arrive at the start
// of a later frame, as the real side's do. `onCall` lets a test answer a call
// with messages of its own. InstallScriptedAndroidSide registers one.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/AndroidBridge.h"

namespace platform {

struct ScriptedAndroidSide : AndroidSide {
    std::vector<std::string> calls;
    std::map<std::string, bool> answers;  // by method name
    bool hasActivity = true;
    bool hasPaymentObject = true;
    std::vector<std::string> linesWithoutSink;
    std::function<void(const std::string& object, const std::string& method, const JavaArgs& args)> onCall;

    struct Object : JavaObject {
        Object(ScriptedAndroidSide& side, std::string name) : side(side), name(std::move(name)) {}
        std::string Name() const override { return name; }
        void Call(const std::string& method, const JavaArgs& args) override { side.Note(name, method, args); }
        bool CallBool(const std::string& method, const JavaArgs& args) override {
            side.Note(name, method, args);
            auto it = side.answers.find(method);
            return it != side.answers.end() && it->second;
        }
        ScriptedAndroidSide& side;
        std::string name;
    };

    std::shared_ptr<JavaObject> CurrentActivity() override {
        if (!hasActivity) return nullptr;
        if (!activity) activity = std::make_shared<Object>(*this, "activity");
        return activity;
    }
    void CallStatic(const std::string& javaClass, const std::string& method) override {
        Note("static " + javaClass, method, {});
    }
    std::shared_ptr<JavaObject> GetStaticObject(const std::string& javaClass, const std::string& field) override {
        Note("static " + javaClass, field, {});
        if (!hasPaymentObject) return nullptr;
        if (!payment) payment = std::make_shared<Object>(*this, "PurchaseActivity");
        return payment;
    }
    void LineWithoutSink(const std::string& channel, const std::string& line) override {
        linesWithoutSink.push_back(channel + " " + line);
    }

    // A native message from the Android side, delivered at the next frame start.
    void Queue(const std::string& object, const std::string& method, const std::string& text) {
        AndroidBridge::SendMessage(object, method, text);
    }

    void Note(const std::string& object, const std::string& method, const JavaArgs& args) {
        calls.push_back(object + "." + method + "(" + DescribeArgs(args) + ")");
        if (onCall) onCall(object, method, args);
    }
    // Calls of one method, whichever object.
    std::vector<std::string> CallsOf(const std::string& method) const {
        std::vector<std::string> out;
        const std::string needle = "." + method + "(";
        for (const auto& c : calls)
            if (c.find(needle) != std::string::npos) out.push_back(c);
        return out;
    }

    std::shared_ptr<JavaObject> activity, payment;
};

inline std::shared_ptr<ScriptedAndroidSide> InstallScriptedAndroidSide() {
    auto side = std::make_shared<ScriptedAndroidSide>();
    AndroidBridge::SetSide(side);
    return side;
}

}  // namespace platform
