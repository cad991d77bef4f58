#include "shop/ShopLoadingWindow.h"

#include "engine/Tween.h"
#include "framework/UIManager.h"
#include "framework/UIStackManager.h"

bool ShopLoadingWindow::IsShowing() {
    UIWindowBase* top = UIManager::s_UIStackManager()->GetLastUI(UIType::TopBar);
    return top && top->UIName() == "ShopLoadingWindow";
}

ShopLoadingWindow* ShopLoadingWindow::Top() {
    return IsShowing() ? dynamic_cast<ShopLoadingWindow*>(UIManager::s_UIStackManager()->GetLastUI(UIType::TopBar))
                       : nullptr;
}

void ShopLoadingWindow::OnInit() { loading = engine::Ref<engine::Image>(GetImage("loading")); }

void ShopLoadingWindow::OnOpen() {
    ticket = 0;
    engine::Image* spinner = loading.Get();
    if (!spinner) return;
    engine::Transform* t = spinner->gameObject()->transform();
    // A veil opened again must not spin twice as fast.
    engine::Tweens::Kill(t);
    t->SetLocalEulerAngles({0, 0, 0});
    // 30 degrees every tenth of a second; a whole turn ends where it began,
    // so the loop restarts without a jump.
    engine::Tweens::LocalRotate(t, {0, 0, -360}, 1.2f).SetEase(engine::Ease::Linear).SetLoops(-1);
}
