/*
 * Each pass moves one action out under the lock and runs it unlocked, until none wait or one
 * throws.
 */
#include "social/ActionQueue.h"

#include <exception>

#include "engine/Log.h"

namespace social {

void ActionQueue::Enqueue(std::function<void()> action) {
    // An empty function would throw when called and end that drain early.
    if (!action) return;
    std::lock_guard lock(mutex_);
    actions_.push_back(std::move(action));
}

std::size_t ActionQueue::Drain() {
    std::size_t ran = 0;
    // The queue is looked at afresh each pass, so what an action enqueues runs in this same call.
    for (;;) {
        std::function<void()> action;
        {
            std::lock_guard lock(mutex_);
            if (actions_.empty()) break;
            action = std::move(actions_.front());
            actions_.pop_front();
        }
        // Counted before the call, so a throwing action is included.
        ++ran;
        try {
            action();
        } catch (const std::exception& e) {
            engine::Log::Error(std::string("====== actionQueue error ") + e.what());
            break;
        } catch (...) {
            engine::Log::Error("====== actionQueue error");
            break;
        }
    }
    return ran;
}

std::size_t ActionQueue::Size() const {
    std::lock_guard lock(mutex_);
    return actions_.size();
}

void ActionQueue::Clear() {
    std::lock_guard lock(mutex_);
    actions_.clear();
}

}  // namespace social
