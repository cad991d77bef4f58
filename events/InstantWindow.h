#pragma once
// A window with no motion of its own: each of its animations reports
// completion at once and ends one frame later.
#include "framework/UIWindowBase.h"

class InstantWindow : public UIWindowBase {
public:
    engine::Routine EnterAnim(UIAnimCallBack c, UICallBack cb, ObjectArray objs) override { return AtOnce(c, cb, objs); }
    engine::Routine PauserAnim(UIAnimCallBack c, UICallBack cb, ObjectArray objs) override { return AtOnce(c, cb, objs); }
    engine::Routine ExitAnim(UIAnimCallBack c, UICallBack cb, ObjectArray objs) override { return AtOnce(c, cb, objs); }

private:
    engine::Routine AtOnce(UIAnimCallBack c, UICallBack cb, ObjectArray objs) {
        if (c) c(this, cb, objs);
        co_await engine::NextFrame{};
    }
};
