#include "framework/UIAnimManager.h"

#include <memory>

#include "engine/Log.h"

namespace {

using AnimMethod = engine::Routine (UIWindowBase::*)(UIAnimCallBack, UICallBack, ObjectArray);

// Runs the window's animation routine on the window. The completion goes
// through once at most; a window that cannot run routines (inactive)
// completes at once.
void Run(UIWindowBase* window, AnimMethod anim, UIAnimCallBack end, UICallBack callBack, ObjectArray objs) {
    auto done = std::make_shared<bool>(false);
    UIAnimCallBack once = [done, end](UIWindowBase* w, const UICallBack& cb, const ObjectArray& a) {
        if (*done) return;
        *done = true;
        end(w, cb, a);
    };
    if (!window->gameObject()->activeInHierarchy()) {
        once(window, callBack, objs);
        return;
    }
    window->StartRoutine((window->*anim)(once, callBack, objs));
}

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

void UIAnimManager::StartEnterAnim(UIWindowBase* window, UICallBack callBack, ObjectArray objs) {
    if (!window) return;
    UISystemEvent::Dispatch(window, UIEvent::OnStartEnterAnim);
    window->Show();
    engine::Ref<UIAnimManager> self(this);
    Run(window, &UIWindowBase::EnterAnim,
        [self](UIWindowBase* w, const UICallBack& cb, const ObjectArray& a) {
            if (UIAnimManager* m = self.Get()) m->EndEnterAnim(w, cb, a);
        },
        std::move(callBack), std::move(objs));
}

void UIAnimManager::EndEnterAnim(UIWindowBase* window, const UICallBack& callBack, const ObjectArray& objs) {
    UISystemEvent::Dispatch(window, UIEvent::OnCompleteEnterAnim);
    Guard([&] {
        window->OnCompleteEnterAnim();
        window->windowStatus = UIWindowBase::WindowStatus::Open;
        if (callBack) callBack(window, objs);
    });
}

void UIAnimManager::StartExitAnim(UIWindowBase* window, UICallBack callBack, ObjectArray objs) {
    if (!window) return;
    UISystemEvent::Dispatch(window, UIEvent::OnStartExitAnim);
    engine::Ref<UIAnimManager> self(this);
    Run(window, &UIWindowBase::ExitAnim,
        [self](UIWindowBase* w, const UICallBack& cb, const ObjectArray& a) {
            if (UIAnimManager* m = self.Get()) m->EndExitAnim(w, cb, a);
        },
        std::move(callBack), std::move(objs));
}

void UIAnimManager::EndExitAnim(UIWindowBase* window, const UICallBack& callBack, const ObjectArray& objs) {
    UISystemEvent::Dispatch(window, UIEvent::OnCompleteExitAnim);
    Guard([&] {
        window->OnCompleteExitAnim();
        window->windowStatus = UIWindowBase::WindowStatus::Close;
        if (callBack) callBack(window, objs);
    });
}

void UIAnimManager::StartPauseAnim(UIWindowBase* window, UICallBack callBack, ObjectArray objs) {
    if (!window) return;
    UISystemEvent::Dispatch(window, UIEvent::OnStartPauseAnim);
    engine::Ref<UIAnimManager> self(this);
    Run(window, &UIWindowBase::PauserAnim,
        [self](UIWindowBase* w, const UICallBack& cb, const ObjectArray& a) {
            if (UIAnimManager* m = self.Get()) m->EndPauserAnim(w, cb, a);
        },
        std::move(callBack), std::move(objs));
}

void UIAnimManager::EndPauserAnim(UIWindowBase* window, const UICallBack& callBack, const ObjectArray& objs) {
    UISystemEvent::Dispatch(window, UIEvent::OnCompletePauseAnim);
    Guard([&] {
        window->OnCompletePauserAnim();
        window->windowStatus = UIWindowBase::WindowStatus::Pause;
        if (callBack) callBack(window, objs);
    });
}
