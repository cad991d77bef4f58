#pragma once
// What the lobby's windows share: the text of a language key, button
// bindings that outlive nothing, and the standard window animations.
#include <string>

#include "engine/Selectable.h"
#include "framework/LanguageManager.h"
#include "framework/UIWindowBase.h"

namespace lobbyui {

inline std::string Text(const char* key) { return LanguageManager::GetTextByKey(key); }

// Binds `fn` of `window` to the button; a window gone by the click is left alone.
template <class W>
void OnClick(W* window, engine::Button* button, void (W::*fn)()) {
    if (!button) return;
    const engine::Ref<W> self(window);
    button->onClick.Add([self, fn] {
        if (W* w = self.Get()) (w->*fn)();
    });
}

}  // namespace lobbyui

#define LOBBY_STANDARD_ANIMS                                                          \
    engine::Routine EnterAnim(UIAnimCallBack c, UICallBack cb, ObjectArray o) override { \
        return StandardEnterAnim(std::move(c), std::move(cb), std::move(o));           \
    }                                                                                  \
    engine::Routine PauserAnim(UIAnimCallBack c, UICallBack cb, ObjectArray o) override { \
        return StandardPauserAnim(std::move(c), std::move(cb), std::move(o));          \
    }                                                                                  \
    engine::Routine ExitAnim(UIAnimCallBack c, UICallBack cb, ObjectArray o) override {  \
        return StandardExitAnim(std::move(c), std::move(cb), std::move(o));            \
    }
