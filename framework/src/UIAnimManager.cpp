#include "framework/UIAnimManager.h"

#include <memory>

#include "engine/Log.h"

namespace {

void Guard(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        engine::Log::Error(e.what());
    } catch (...) {
        engine::Log::Error("unknown exception in a window animation end");
    }
}

}  // namespace

void UIAnimManager::Run(UIWindowBase* window, AnimMethod anim, EndStep end, UICallBack callBack, ObjectArray objs) {
    const std::uint32_t serial = ++window->m_animSerial;
    auto done = std::make_shared<bool>(false);
    engine::Ref<UIAnimManager> self(this);
    UIAnimCallBack once = [done, end, serial, self](UIWindowBase* w, const UICallBack& cb, const ObjectArray& a) {
        if (*done) return;
        *done = true;
        UIAnimManager* m = self.Get();
        if (!m || !w) return;
        // Only the window's latest animation (and no close since) decides its
        // status; an older one that ends late still reports to its caller.
        (m->*end)(w, cb, a, w->m_animSerial == serial);
    };
    // A hidden window has nothing to show: its animation is over at once, so a
    // close always finishes.
    if (!window->gameObject()->activeInHierarchy()) {
        once(window, callBack, objs);
        return;
    }
    // On the runner, not on the window: a covering window's pause hides this
    // one, which would drop a routine of its own before the completion came.
    // The engine still stops the routine if the window is destroyed.
    StartRoutine((window->*anim)(once, callBack, objs));
}

void UIAnimManager::Supersede(UIWindowBase* window) {
    if (window) ++window->m_animSerial;
}

void UIAnimManager::StartEnterAnim(UIWindowBase* window, UICallBack callBack, ObjectArray objs) {
    if (!window) return;
    UISystemEvent::Dispatch(window, UIEvent::OnStartEnterAnim);
    window->Show();
    Run(window, &UIWindowBase::EnterAnim, &UIAnimManager::FinishEnter, std::move(callBack), std::move(objs));
}

void UIAnimManager::EndEnterAnim(UIWindowBase* window, const UICallBack& callBack, const ObjectArray& objs) {
    FinishEnter(window, callBack, objs, true);
}

void UIAnimManager::FinishEnter(UIWindowBase* window, const UICallBack& callBack, const ObjectArray& objs,
                                bool setStatus) {
    UISystemEvent::Dispatch(window, UIEvent::OnCompleteEnterAnim);
    Guard([&] {
        window->OnCompleteEnterAnim();
        if (setStatus) window->windowStatus = UIWindowBase::WindowStatus::Open;
        if (callBack) callBack(window, objs);
    });
}

void UIAnimManager::StartExitAnim(UIWindowBase* window, UICallBack callBack, ObjectArray objs) {
    if (!window) return;
    UISystemEvent::Dispatch(window, UIEvent::OnStartExitAnim);
    Run(window, &UIWindowBase::ExitAnim, &UIAnimManager::FinishExit, std::move(callBack), std::move(objs));
}

void UIAnimManager::EndExitAnim(UIWindowBase* window, const UICallBack& callBack, const ObjectArray& objs) {
    FinishExit(window, callBack, objs, true);
}

void UIAnimManager::FinishExit(UIWindowBase* window, const UICallBack& callBack, const ObjectArray& objs,
                               bool setStatus) {
    UISystemEvent::Dispatch(window, UIEvent::OnCompleteExitAnim);
    Guard([&] {
        window->OnCompleteExitAnim();
        if (setStatus) window->windowStatus = UIWindowBase::WindowStatus::Close;
        if (callBack) callBack(window, objs);
    });
}

void UIAnimManager::StartPauseAnim(UIWindowBase* window, UICallBack callBack, ObjectArray objs) {
    if (!window) return;
    UISystemEvent::Dispatch(window, UIEvent::OnStartPauseAnim);
    Run(window, &UIWindowBase::PauserAnim, &UIAnimManager::FinishPause, std::move(callBack), std::move(objs));
}

void UIAnimManager::EndPauserAnim(UIWindowBase* window, const UICallBack& callBack, const ObjectArray& objs) {
    FinishPause(window, callBack, objs, true);
}

void UIAnimManager::FinishPause(UIWindowBase* window, const UICallBack& callBack, const ObjectArray& objs,
                                bool setStatus) {
    UISystemEvent::Dispatch(window, UIEvent::OnCompletePauseAnim);
    Guard([&] {
        window->OnCompletePauserAnim();
        if (setStatus) window->windowStatus = UIWindowBase::WindowStatus::Pause;
        if (callBack) callBack(window, objs);
    });
}
