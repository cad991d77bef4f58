#pragma once
// What the lobby's windows share: the text of a language key, button
// bindings that outlive nothing, and the standard window animations.
#include <string>

#include "engine/Graphic.h"
#include "engine/RectTransform.h"
#include "engine/Selectable.h"
#include "engine/Tween.h"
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

// A short tip that rises: shown opaque at `from`, it moves to `to` over 1 s
// while it fades out over the second half (its outline follows the text).
inline void FloatTip(engine::Text* tip, engine::Vec2 from, engine::Vec2 to) {
    if (!tip) return;
    tip->gameObject()->SetActive(true);
    auto* rect = tip->gameObject()->GetComponent<engine::RectTransform>();
    engine::Tweens::Kill(tip);
    if (rect) engine::Tweens::Kill(rect);
    engine::Color c = tip->color();
    c.a = 1;
    tip->SetColor(c);
    if (rect) {
        const engine::Ref<engine::RectTransform> ref(rect);
        engine::Tweens::AnchorPos(rect, from, 0.01f).OnComplete([ref, to] {
            if (ref) engine::Tweens::AnchorPos(ref.Get(), to, 1.0f);
        });
    }
    engine::Tweens::Fade(tip, 0.0f, 1.0f).SetDelay(1.0f);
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
