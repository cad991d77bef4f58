#pragma once
// Our bridge to the Android side of the app: the host activity, the maker's
// payment class, and the messages the Android side sends back to objects of
// the game by name.
//
// Which Android side the game talks to is chosen at start-up (SetSide):
//   - none (the default): there is no activity and no payment class; every
//     call is skipped and a call whose result the game uses answers false, so
//     the game's logic runs unchanged without it;
//   - the desktop stand-in (DesktopAndroidSide.h), which the executable uses;
//   - a scripted double for tests (testing/ScriptedAndroidSide.h).
//
// Native messages are addressed to an object name ("GoogleIAP", "ADAgent")
// and a method name and carry one text. SendMessage only queues; the queue is
// delivered on the main thread at one fixed point between frames (the start
// of the next frame), in the order sent, so a handler never runs inside the
// call that caused it. A message sent while the queue is being delivered
// waits for the next frame. A message to an object or method nobody listens
// to is dropped with a log line. Everything here lasts for one runtime.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace platform {

class JavaObject;

// One argument of a call into the Android side.
using JavaValue = std::variant<bool, std::string, std::vector<std::string>, std::shared_ptr<JavaObject>>;
using JavaArgs = std::vector<JavaValue>;

// An object on the Android side (the host activity, the payment object),
// whose methods are called by name.
class JavaObject {
public:
    virtual ~JavaObject() = default;
    // What the object is, for logs and tests ("activity", "PurchaseActivity").
    virtual std::string Name() const = 0;
    // A call whose outcome, if any, comes back later as a native message.
    virtual void Call(const std::string& method, const JavaArgs& args) = 0;
    // A call whose bool answer the game uses; answers at once.
    virtual bool CallBool(const std::string& method, const JavaArgs& args) = 0;
};

// The Android side as a whole.
class AndroidSide {
public:
    virtual ~AndroidSide() = default;
    // The engine player's current activity; null when there is none.
    virtual std::shared_ptr<JavaObject> CurrentActivity() = 0;
    // A static method of a Java class, without arguments or result.
    virtual void CallStatic(const std::string& javaClass, const std::string& method) = 0;
    // A static field of a Java class that holds an object; null when empty.
    virtual std::shared_ptr<JavaObject> GetStaticObject(const std::string& javaClass, const std::string& field) = 0;
    // An analytics line the game built for a log sink it does not have (the
    // Aliyun lines). The Android side never sees these; a stand-in may keep
    // them for the developer. Default: dropped.
    virtual void LineWithoutSink(const std::string& /*channel*/, const std::string& /*line*/) {}
};

// "a", true, [x,y], <activity>: arguments as the logs and the tests show them.
std::string DescribeArgs(const JavaArgs& args);

class AndroidBridge {
public:
    // Null puts "none" back.
    static void SetSide(std::shared_ptr<AndroidSide> side);
    // The side, or null when there is none.
    static AndroidSide* Side();

    using Handler = std::function<void(const std::string& text)>;
    // Routes messages to (object, method) to the handler; a second Listen for
    // the same pair replaces the first.
    static void Listen(const std::string& object, const std::string& method, Handler handler);
    // Drops every handler of the object (it is going away).
    static void Forget(const std::string& object);
    // Queues a message for delivery at the start of the next frame. Main
    // thread only: an Android side that answers on threads of its own hands
    // its messages over to the main thread first.
    static void SendMessage(const std::string& object, const std::string& method, const std::string& text);
    // Messages queued and not yet delivered.
    static std::size_t Pending();
    // Delivers what is queued now (the frame hook calls it; tests may too).
    static void Deliver();
};

}  // namespace platform
