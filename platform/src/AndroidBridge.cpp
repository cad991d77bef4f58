/*
 * Carries text messages from the Android side to handlers registered by object and method name.
 * SendMessage only queues; a hook on the engine's frame start calls Deliver, which takes the whole
 * queue and runs the matching handlers there. The side, the handlers and the queue live in one
 * service of the current Runtime, and the mutex guards the queue alone. DescribeArgs turns call
 * arguments into plain text.
 */
#include "platform/AndroidBridge.h"

#include <map>
#include <mutex>
#include <utility>

#include "engine/Log.h"
#include "engine/Runtime.h"

namespace platform {
namespace {

struct Message {
    std::string object, method, text;
};

struct BridgeState {
    explicit BridgeState(engine::Runtime& rt) {
        hook = rt.onFrameBegin.Add([] { AndroidBridge::Deliver(); });
    }
    std::shared_ptr<AndroidSide> side;
    std::map<std::pair<std::string, std::string>, AndroidBridge::Handler> handlers;
    std::mutex queueMutex;
    std::vector<Message> queue;
    engine::Delegate<>::Handle hook = 0;
};

BridgeState& State() { return engine::Runtime::Get().Service<BridgeState>(); }

std::string Describe(const JavaValue& v) {
    struct Visitor {
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(const std::string& s) const { return s; }
        std::string operator()(const std::vector<std::string>& list) const {
            std::string out = "[";
            // The separator goes in front of each item but the first: {"a","b"} gives "[a,b]" and
            // an empty list "[]".
            for (std::size_t i = 0; i < list.size(); ++i) out += (i ? "," : "") + list[i];
            return out + "]";
        }
        std::string operator()(const std::shared_ptr<JavaObject>& o) const {
            return o ? "<" + o->Name() + ">" : "<null>";
        }
    };
    return std::visit(Visitor{}, v);
}

}  // namespace

std::string DescribeArgs(const JavaArgs& args) {
    std::string out;
    for (std::size_t i = 0; i < args.size(); ++i) out += (i ? ", " : "") + Describe(args[i]);
    return out;
}

void AndroidBridge::SetSide(std::shared_ptr<AndroidSide> side) { State().side = std::move(side); }

AndroidSide* AndroidBridge::Side() {
    auto* rt = engine::Runtime::Current();
    // The runtime is asked for first, so a call made while none is current gets null instead of
    // reaching for the state.
    if (!rt) return nullptr;
    return State().side.get();
}

void AndroidBridge::Listen(const std::string& object, const std::string& method, Handler handler) {
    State().handlers[{object, method}] = std::move(handler);
}

void AndroidBridge::Forget(const std::string& object) {
    auto* rt = engine::Runtime::Current();
    if (!rt) return;
    auto& h = State().handlers;
    // erase returns the entry after the erased one, so the walk never steps from an iterator that
    // is no longer valid.
    for (auto it = h.begin(); it != h.end();) it = it->first.first == object ? h.erase(it) : std::next(it);
}

void AndroidBridge::SendMessage(const std::string& object, const std::string& method, const std::string& text) {
    auto& st = State();
    std::lock_guard lock(st.queueMutex);
    st.queue.push_back({object, method, text});
}

std::size_t AndroidBridge::Pending() {
    auto& st = State();
    std::lock_guard lock(st.queueMutex);
    return st.queue.size();
}

void AndroidBridge::Deliver() {
    auto& st = State();
    std::vector<Message> batch;
    {
        std::lock_guard lock(st.queueMutex);
        // The swap keeps the lock short and lets handlers run without it, so a handler can call
        // SendMessage without deadlocking on the mutex.
        batch.swap(st.queue);
    }
    // What a handler sends now lands in the emptied queue: the next frame.
    for (const auto& m : batch) {
        auto it = st.handlers.find({m.object, m.method});
        if (it == st.handlers.end()) {
            engine::Log::Warning("native message dropped: nobody handles ->" + m.object + "." + m.method + "<-");
            continue;
        }
        // A copy: the handler may replace or forget its own entry.
        const Handler handler = it->second;
        engine::Runtime::Get().Guard("native message", nullptr, [&] { handler(m.text); });
    }
}

}  // namespace platform
