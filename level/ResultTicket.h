#pragma once
// An advert or a purchase that a level window asked for: its result may come
// back while another window covers the asker, or after the asker closed (the
// player left for the lobby while the video played). The ticket pays the
// result exactly once: through the window while it is still open for the
// same opening, else through the reward the window stored when it asked.
#include <cstdint>
#include <functional>
#include <memory>

#include "framework/UIManager.h"

namespace levelresult {

// True while `w` is one of the open windows of its name.
inline bool IsOpen(UIWindowBase* w) {
    if (!w || !UIManager::IsInit()) return false;
    for (UIWindowBase* open : UIManager::GetOpenUIs(w->UIName()))
        if (open == w && w->windowStatus != UIWindowBase::WindowStatus::CloseAnim) return true;
    return false;
}

// The callback handed to the shop. `W` must offer `std::uint32_t OpenSerial()`,
// counted up on every opening, so that a cached window reopened for another
// level is not taken for the asker. A false result (not watched, not bought)
// pays nothing and keeps the ticket, as the shop answers once.
template <class W>
std::function<void(bool)> PayOnce(W* window, std::function<void(W&)> toWindow, std::function<void()> stored) {
    auto paid = std::make_shared<bool>(false);
    const engine::Ref<W> ref(window);
    const std::uint32_t serial = window ? window->OpenSerial() : 0;
    return [paid, ref, serial, toWindow = std::move(toWindow), stored = std::move(stored)](bool ok) {
        if (!ok || *paid) return;
        *paid = true;
        W* w = ref.Get();
        if (w && w->OpenSerial() == serial && IsOpen(w)) {
            if (toWindow) toWindow(*w);
        } else if (stored) {
            stored();
        }
    };
}

}  // namespace levelresult
