#pragma once
// The animation runner on the UI root: starts a window's enter, exit and
// pause animations and reports their ends to the window manager. Each start
// sends its start event (the enter start also shows the window) and runs the
// window's animation routine with the matching end step as its completion.
// Each end sends its completion event, then, guarded, calls the window's
// completion hook, sets the status (Open, Close, Pause) and calls the
// callback with (window, args).
//
// The routines run on the runner, so a window hidden mid-animation (paused
// under another window) still completes it; a window that is destroyed takes
// its routine with it. An animation that ends after a later one has started
// on the same window (or after the window was closed) reports to its callback
// but leaves the status to the later one. A window that is hidden when its
// animation starts completes it at once, so a close always finishes.
#include <cstdint>

#include "engine/GameObject.h"
#include "framework/UIWindowBase.h"

class UIAnimManager : public engine::Behaviour {
public:
    void StartEnterAnim(UIWindowBase* window, UICallBack callBack, ObjectArray objs);
    void EndEnterAnim(UIWindowBase* window, const UICallBack& callBack, const ObjectArray& objs);
    void StartExitAnim(UIWindowBase* window, UICallBack callBack, ObjectArray objs);
    void EndExitAnim(UIWindowBase* window, const UICallBack& callBack, const ObjectArray& objs);
    void StartPauseAnim(UIWindowBase* window, UICallBack callBack, ObjectArray objs);
    void EndPauserAnim(UIWindowBase* window, const UICallBack& callBack, const ObjectArray& objs);

    // The window's animations under way no longer set its status when they
    // end (the window manager closed it).
    static void Supersede(UIWindowBase* window);

private:
    using AnimMethod = engine::Routine (UIWindowBase::*)(UIAnimCallBack, UICallBack, ObjectArray);
    using EndStep = void (UIAnimManager::*)(UIWindowBase*, const UICallBack&, const ObjectArray&, bool setStatus);

    void Run(UIWindowBase* window, AnimMethod anim, EndStep end, UICallBack callBack, ObjectArray objs);
    void FinishEnter(UIWindowBase* window, const UICallBack& callBack, const ObjectArray& objs, bool setStatus);
    void FinishExit(UIWindowBase* window, const UICallBack& callBack, const ObjectArray& objs, bool setStatus);
    void FinishPause(UIWindowBase* window, const UICallBack& callBack, const ObjectArray& objs, bool setStatus);
};
