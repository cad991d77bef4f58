/*
 * Runs the cheer as one chain: OnOpen starts the fade, the fireworks and PlayRole, and PlayRole
 * ends in CloseSelf whether or not the character could be made. The exit routine then clears both
 * effects and fires the hand-over stored by Open. The callbacks hold a Ref to the window, so one
 * that fires late finds nothing and stops.
 */
#include "level/TipWinWindow.h"

#include "board/model/BoardServices.h"
#include "engine/Log.h"
#include "engine/Skeleton.h"
#include "engine/Tween.h"
#include "framework/SceneObjectManager.h"
#include "framework/UIManager.h"

namespace {

// Returns null when the template cannot be created; the exception is logged and goes no further,
// so a lost effect does not stop the cheer.
engine::GameObject* MakeEffect(const char* path, engine::Transform* parent) {
    engine::GameObject* fx = nullptr;
    try {
        fx = SceneObjectManager::CreateObject(path, parent);
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("TipWinWindow: ") + e.what());
    }
    if (fx) {
        fx->transform()->SetLocalPosition({0, 0, 0});
        fx->transform()->SetLocalScale({1, 1, 1});
    }
    return fx;
}

}  // namespace

TipWinWindow* TipWinWindow::Open(std::function<void()> closed) {
    auto* w = UIManager::OpenUIWindow<TipWinWindow>();
    // Set after opening, yet in time: PlayRole waits RoleDelay before anything here can close the
    // window.
    if (w) w->closed_ = std::move(closed);
    return w;
}

void TipWinWindow::OnInit() { maskImage = engine::Ref<engine::Image>(GetImage("maskImage")); }

void TipWinWindow::OnOpen() {
    BoardServices::Audio().PlaySFX2D(data::AudioKey::cheer);
    if (engine::Image* mask = maskImage.Get()) {
        // The near-instant first fade makes the mask start transparent whatever alpha it was left
        // with, then it darkens to 0.8.
        engine::Tweens::Sequence(mask)
            .Append(engine::Tweens::Fade(mask, 0.0f, 0.001f))
            .AppendInterval(0.001f)
            .Append(engine::Tweens::Fade(mask, 0.8f, 0.3f));
    }
    yanhuaObj = engine::Ref<engine::GameObject>(MakeEffect(FireworkTemplate, transform()));
    StartRoutine(PlayRole());
}

engine::Routine TipWinWindow::PlayRole() {
    co_await engine::WaitForSeconds{RoleDelay};
    engine::GameObject* role = MakeEffect(RoleTemplate, transform());
    roleObj = engine::Ref<engine::GameObject>(role);
    auto* sk = role ? role->GetComponentInChildren<engine::SkeletonGraphic>(true) : nullptr;
    if (!sk) {
        // Without the character there is nothing to wait for.
        CloseSelf();
        co_return;
    }
    const engine::Ref<TipWinWindow> self(this);
    // A character whose animation stalls or is missing still lets the level
    // go on: the wait gives up after the animation's length.
    const auto entry = sk->state().GetCurrent(0);
    engine::WhenAnimationEnds(*this, *sk, entry, [self] {
        if (TipWinWindow* w = self.Get()) w->CloseSelf();
    });
}

void TipWinWindow::CloseSelf() {
    if (UIManager::GetUI("TipWinWindow") == this) UIManager::CloseUIWindow(this, true);
}

engine::Routine TipWinWindow::EnterAnim(UIAnimCallBack c, UICallBack cb, ObjectArray objs) {
    // Completion is reported before the first suspension, so the caller does not wait a frame for
    // it.
    if (c) c(this, cb, objs);
    co_await engine::NextFrame{};
}

engine::Routine TipWinWindow::PauserAnim(UIAnimCallBack c, UICallBack cb, ObjectArray objs) {
    if (c) c(this, cb, objs);
    co_await engine::NextFrame{};
}

engine::Routine TipWinWindow::ExitAnim(UIAnimCallBack c, UICallBack cb, ObjectArray objs) {
    for (auto* fx : {&roleObj, &yanhuaObj}) {
        if (engine::GameObject* go = fx->Get()) engine::Destroy(go);
        *fx = engine::Ref<engine::GameObject>();
    }
    if (c) c(this, cb, objs);
    // The hand-over runs once; outside a level scene it finds no scene and
    // starts nothing.
    if (auto closed = std::move(closed_)) {
        // A moved-from std::function has no guaranteed state, so it is emptied by hand before the
        // call.
        closed_ = nullptr;
        closed();
    }
    co_await engine::NextFrame{};
}
