#pragma once
// The three-step guide the weekly events' windows share (the kitchen and the
// paint carnival): its panel slides in, its three pictures grow one after
// the other while the two rows they explain pulse, then the continue mark
// pulses; a tap slides it out. Its timed steps are routines of the window,
// so nothing else the window cancels can cut them short.
#include <array>
#include <functional>
#include <string>

#include "data/DataTables.h"
#include "engine/GameObject.h"
#include "engine/Graphic.h"
#include "engine/Routine.h"
#include "engine/Skeleton.h"
#include "framework/Timer.h"
#include "framework/UIWindowBase.h"

struct WeeklyGuide {
    engine::Ref<engine::GameObject> guideObj, row1, row2, continueObj, guideButtonObj, closeBtn;
    engine::Ref<engine::Image> guideImg, guideImg2, guideImg3;
    // True while the guide is not showing.
    bool isHidenGuiden = true;

    // Finds the parts by name under `root`.
    void Find(engine::GameObject* root);
    // Starts the guide on `owner`; nothing while it shows. With
    // `hideButtons` the close and guide buttons go while it plays.
    void Show(engine::Behaviour& owner, bool hideButtons = false);
    // Slides it out; when it is gone the guide and close buttons show.
    void Close();
    bool Showing() const { return guideObj && guideObj->activeSelf(); }

    // Scale + `by` on every axis in `seconds`, back and forth without end,
    // started only when the scale is exactly 1.
    static void Pulse(engine::GameObject* go, float by, float seconds);
    // The first object named `name` under `root` (itself included).
    static engine::GameObject* FindNamed(engine::GameObject* root, const std::string& name);

private:
    engine::Routine Steps();
};

// The six tip bubbles of a weekly window: one shows at a time and hides on
// its own timer, which is the only timer a hide cancels.
struct WeeklyTips {
    std::array<engine::Ref<engine::GameObject>, 6> tips{};
    TimerHandle timer;

    bool AnyShown() const;
    // Shows tip `at` (0..5; another number shows none) unless one shows,
    // and hides them all after `seconds`.
    void Show(std::size_t at, float seconds);
    void Hide();
};

namespace weekly {
engine::SkeletonBehaviour* SkeletonOf(engine::GameObject* go);
void Kill(engine::Ref<engine::GameObject>& ref);
void Sound(data::AudioKey key);
// The fireworks of a served gift under `parent` at (30, -235), playing.
engine::GameObject* Fireworks(engine::GameObject* parent);
}  // namespace weekly

// A weekly gift window: the window base's animations, and one frame after
// each the gift's fireworks go (after pausing too, unless it says not).
class WeeklyGiftWindow : public UIWindowBase {
public:
    engine::Ref<engine::GameObject> libaoYanhuaObj;

    engine::Routine EnterAnim(UIAnimCallBack c, UICallBack cb, ObjectArray o) override;
    engine::Routine PauserAnim(UIAnimCallBack c, UICallBack cb, ObjectArray o) override;
    engine::Routine ExitAnim(UIAnimCallBack c, UICallBack cb, ObjectArray o) override;

protected:
    bool dropFireworksOnPause_ = true;

private:
    engine::Routine Then(engine::Routine base, bool drop);
};
