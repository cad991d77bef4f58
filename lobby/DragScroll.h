#pragma once
// The inertial sideways drag of the house page's decoration view, on the
// view's own rectangle (anchored x 0 is the centre). A drag moves the view
// with the pointer (0.6 of the pointer's way), a release lets it glide and
// slow down, and the view never goes further than MaxMv from the centre.
// The house page listens to onScrolling (once per touch, when a drag has
// taken the view more than 2 units off centre) and onScrollEnd (the view has
// come to rest), and drives the hint swings and the re-centring.
//
// Used by the house page:
//   setMax / setEnable      the reach and whether a drag is allowed
//   IsEnabled               a drag is allowed and the house page is shown
//   touchedStoryControl     asked with the press in world units (main
//                           camera); true leaves the press to the story's own
//                           control under it (PlotMgr.CheckTouchedFreshTip)
//   ShowAnim, ShowAnim2     the hint swings (ShowAnim2 closes UIMaskWindow)
//   ScrollToCenter          back to the centre, at once or at the drag's pace
#include <cstdint>
#include <functional>

#include "engine/Delegate.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/RectTransform.h"

class DragScroll : public engine::Behaviour {
public:
    engine::Delegate<> onScrolling;
    engine::Delegate<> onScrollEnd;
    // A swing or a re-centring runs: presses are ignored.
    bool onAnim = false;
    bool enabled1 = true;
    float MaxMv = 100;
    engine::Vec2 preveMouse{};
    // Units per second.
    float speed = 0;
    bool touchStartFlag = false;
    // 1 while the current press is ignored, else -1.
    std::int32_t currTouchId = -1;
    std::function<bool(engine::Vec3 worldPoint)> touchedStoryControl;

    void setMax(float max) { MaxMv = max; }
    void setEnable(bool enable) { enabled1 = enable; }
    bool IsEnabled() const;
    void ShowAnim();
    // Returns MaxMv whether it swings or not.
    float ShowAnim2();
    void ScrollToCenter(bool quick, std::function<void()> callback = {});

    // The view's anchored x.
    float X() const;

protected:
    void Update() override;

private:
    void SetX(float x);
    void Swing(std::initializer_list<std::pair<float, float>> steps, std::function<void()> done);
};
