#pragma once
// The animation runner on the UI root: starts a window's enter, exit and
// pause animations and reports their ends to the window manager. Each start
// sends its start event (the enter start also shows the window) and runs the
// window's animation routine with the matching end step as its completion.
// Each end sends its completion event, then, guarded, calls the window's
// completion hook, sets the status (Open, Close, Pause) and calls the
// callback with (window, args).
//
// The routines belong to the window, so a window that goes away mid-animation
// takes its routine with it. A window that cannot run a routine (inactive)
// completes its animation at once, so a close always finishes.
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
};
