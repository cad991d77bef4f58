/*
 * Keeps a list of open windows for each layer, newest at the back. Opening appends, closing
 * removes the newest matching entry, and GetLastUI returns the back one after dropping entries
 * whose window is gone.
 */
#include "framework/UIStackManager.h"

#include <algorithm>

#include "framework/UIWindowBase.h"

std::vector<engine::Ref<UIWindowBase>>& UIStackManager::GetUIStack(UIType layer) {
    switch (layer) {
        case UIType::Fixed: return m_fixedStack;
        case UIType::Normal: return m_normalStack;
        case UIType::TopBar: return m_topBarStack;
        case UIType::PopUp: return m_popupStack;
        // GameUI has no stack, so asking for one throws; OnUIClose turns that layer away before it
        // gets here.
        default: throw UIException("CloseLastUIWindow does not support GameUI");
    }
}

void UIStackManager::OnUIOpen(UIWindowBase* window) {
    if (!window) return;
    GetUIStack(window->m_UIType).emplace_back(window);
}

void UIStackManager::OnUIClose(UIWindowBase* window) {
    if (!window || window->m_UIType == UIType::GameUI) return;
    auto& stack = GetUIStack(window->m_UIType);
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
        if (it->Get() == window) {
            // A reverse iterator's base lies one element further on, so the next one's base points
            // at the match itself.
            stack.erase(std::next(it).base());
            break;
        }
}

UIWindowBase* UIStackManager::GetLastUI(UIType layer) {
    auto& stack = GetUIStack(layer);
    // A window destroyed behind the manager's back drops out here.
    std::erase_if(stack, [](const engine::Ref<UIWindowBase>& r) { return !r; });
    return stack.empty() ? nullptr : stack.back().Get();
}

void UIStackManager::Clear() {
    m_fixedStack.clear();
    m_normalStack.clear();
    m_topBarStack.clear();
    m_popupStack.clear();
}
