#pragma once
// One stack per stacked layer (Fixed, Normal, TopBar, PopUp) of the open
// windows, on the UI root; the last element is the layer's top window.
// GameUI windows are not stacked.
#include <vector>

#include "engine/GameObject.h"
#include "framework/FrameworkServices.h"

class UIWindowBase;

class UIStackManager : public engine::Behaviour {
public:
    std::vector<engine::Ref<UIWindowBase>> m_fixedStack;
    std::vector<engine::Ref<UIWindowBase>> m_normalStack;
    std::vector<engine::Ref<UIWindowBase>> m_topBarStack;
    std::vector<engine::Ref<UIWindowBase>> m_popupStack;

    // Pushes the window on the stack of its layer.
    void OnUIOpen(UIWindowBase* window);
    // Takes that window (its last place) off the stack of its layer, wherever
    // it stands; nothing when it is not there.
    void OnUIClose(UIWindowBase* window);
    // The top window of a stacked layer, null when the stack is empty. GameUI
    // (or a value outside 1..4) throws UIException "CloseLastUIWindow does not
    // support GameUI".
    UIWindowBase* GetLastUI(UIType layer);
    // The stack of a stacked layer (same exception).
    std::vector<engine::Ref<UIWindowBase>>& GetUIStack(UIType layer);
    // Empties the four stacks.
    void Clear();
};
