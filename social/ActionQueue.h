#pragma once
// The hand-over of database and social answers to the main thread. The
// client's threads only build a parameterless action and Enqueue it; the
// owning component's per-frame step Drains its queue on the main thread.
// The lock guards the queue alone: it is held for one enqueue or one
// dequeue, never while an action runs, so an action may enqueue more or
// start new database calls. The first action that throws ends the frame's
// draining (it is logged and dropped); the ones behind it run from the
// next frame on. Unbounded, first in, first out.
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace social {

class ActionQueue {
public:
    void Enqueue(std::function<void()> action);
    // Runs the waiting actions in order; returns how many ran.
    std::size_t Drain();
    std::size_t Size() const;
    // Drops every waiting action.
    void Clear();

private:
    mutable std::mutex mutex_;
    std::deque<std::function<void()>> actions_;
};

// Components share their queue with the callbacks they hand out, so an
// answer that arrives after its component went finds a queue nobody drains.
using ActionQueuePtr = std::shared_ptr<ActionQueue>;

}  // namespace social
