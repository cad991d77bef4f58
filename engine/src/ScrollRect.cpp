/*
 * Scrolls a content rectangle inside a viewport by dragging, inertia, elastic spring-back and
 * scrollbars. Bounds are measured in the viewport's local space, and CalculateOffset turns them
 * into the correction that puts content back over the view. Drag events move the content directly,
 * while LateUpdate handles its motion after release, samples the drag speed and reports changes of
 * normalized position. Scrollbars feed SetNormalized, and UpdateScrollbars writes the result back
 * to them, with updatingBars_ breaking the loop. Load stores object paths that Awake later
 * resolves, so it has to run first.
 */
#include "engine/ScrollRect.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "Props.h"
#include "UIInternal.h"
#include "engine/Canvas.h"
#include "engine/Math.h"
#include "engine/RectTransform.h"
#include "engine/Selectable.h"
#include "engine/Time.h"

namespace engine {
namespace {

// Axis 0 is x and any other index is y, which lets the code below handle both directions in one
// loop. This overload returns a reference to write through; the other reads const vectors.
float& At(Vec2& v, int axis) { return axis == 0 ? v.x : v.y; }
float At(const Vec2& v, int axis) { return axis == 0 ? v.x : v.y; }

// How far content pulled `overStretching` past an edge shows: it gives less
// and less the further it is pulled.
float RubberDelta(float overStretching, float viewSize) {
    if (viewSize <= 0) return 0;
    const float s = overStretching < 0 ? -1.0f : 1.0f;
    // The result approaches viewSize but never reaches it. A pull of 100 in a view of 200 gives (1
    // - 1 / 1.275) * 200, about 43.
    return (1 - 1 / ((std::abs(overStretching) * 0.55f / viewSize) + 1)) * viewSize * s;
}

Camera* EventCameraOf(const Component* c) {
    if (auto* cv = c->gameObject()->GetComponentInParent<Canvas>()) return cv->eventCamera();
    return nullptr;
}

}  // namespace

// Falls back to this object's own rectangle when no viewport is set. The cast can still give null,
// which ViewBounds and ContentBounds check for.
RectTransform* ScrollRect::viewport() const {
    if (RectTransform* v = viewport_.Get()) return v;
    return dynamic_cast<RectTransform*>(transform());
}

// The scrollbar handlers capture `this`, so they must be removed here or a bar that outlives this
// object would call into freed memory.
ScrollRect::~ScrollRect() {
    if (Scrollbar* h = hBar_.Get()) h->onValueChanged.Remove(hBarHook_);
    if (Scrollbar* v = vBar_.Get()) v->onValueChanged.Remove(vBarHook_);
}

void ScrollRect::SetHorizontalScrollbar(Scrollbar* s) {
    // The old hook has to go before hBar_ and hBarHook_ are overwritten, since nothing else
    // remembers it. Passing null just detaches the current bar.
    if (Scrollbar* old = hBar_.Get()) old->onValueChanged.Remove(hBarHook_);
    hBar_ = Ref<Scrollbar>(s);
    if (s) hBarHook_ = s->onValueChanged.Add([this](float v) {
        if (!updatingBars_) SetNormalized(v, 0);
    });
    UpdateScrollbars();
}

void ScrollRect::SetVerticalScrollbar(Scrollbar* s) {
    if (Scrollbar* old = vBar_.Get()) old->onValueChanged.Remove(vBarHook_);
    vBar_ = Ref<Scrollbar>(s);
    if (s) vBarHook_ = s->onValueChanged.Add([this](float v) {
        if (!updatingBars_) SetNormalized(v, 1);
    });
    UpdateScrollbars();
}

ScrollRect::Bounds ScrollRect::ViewBounds() const {
    RectTransform* v = viewport();
    const Rect r = v ? v->rect() : Rect{};
    return {r.min(), r.max()};
}

// Takes the content's world corners into viewport space and boxes them, so scaled or rotated
// content is measured as it appears in the view.
ScrollRect::Bounds ScrollRect::ContentBounds() const {
    RectTransform* c = content_.Get();
    RectTransform* v = viewport();
    if (!c || !v) return {};
    Vec3 corners[4];
    c->GetWorldCorners(corners);
    // The box starts inside out, so the first corner replaces both limits.
    Vec2 mn{std::numeric_limits<float>::max(), std::numeric_limits<float>::max()}, mx{-mn.x, -mn.y};
    for (auto& w : corners) {
        const Vec2 p = v->InverseTransformPoint(w).xy();
        mn = {std::min(mn.x, p.x), std::min(mn.y, p.y)};
        mx = {std::max(mx.x, p.x), std::max(mx.y, p.y)};
    }
    // Content smaller than the view counts as the view's size, placed by its
    // pivot, so it rests where its pivot says rather than at an edge.
    Bounds b{mn, mx};
    const Bounds view = ViewBounds();
    const Vec2 pivot = c->pivot();
    for (int axis = 0; axis < 2; ++axis) {
        const float excess = At(view.size(), axis) - At(b.size(), axis);
        if (excess > 0) {
            // With a view of 0..100, content at 0..40 and pivot 0, excess is 60 and the centre 20
            // + 30 = 50, giving 0..100: the left edge stays put. Pivot 1 gives -60..40 and keeps
            // the right edge instead.
            const float centre = (At(b.min, axis) + At(b.max, axis)) / 2 - excess * (At(pivot, axis) - 0.5f);
            const float half = At(view.size(), axis) / 2;
            At(b.min, axis) = centre - half;
            At(b.max, axis) = centre + half;
        }
    }
    return b;
}

// Returns the shift that would bring content back to the view's edges once it had moved by
// `delta`; zero means no gap shows. If the left edge would land at 30 with the view starting at 0,
// offset.x is -30. An axis that is switched off gets no correction.
Vec2 ScrollRect::CalculateOffset(Vec2 delta) const {
    Vec2 offset;
    if (movementType == MovementType::Unrestricted) return offset;
    const Bounds view = ViewBounds();
    const Bounds content = ContentBounds();
    const Vec2 mn = content.min + delta, mx = content.max + delta;
    if (horizontal) {
        if (mn.x > view.min.x) offset.x = view.min.x - mn.x;
        else if (mx.x < view.max.x) offset.x = view.max.x - mx.x;
    }
    if (vertical) {
        if (mx.y < view.max.y) offset.y = view.max.y - mx.y;
        else if (mn.y > view.min.y) offset.y = view.min.y - mn.y;
    }
    return offset;
}

void ScrollRect::SetContentAnchoredPosition(Vec2 p) {
    RectTransform* c = content_.Get();
    if (!c) return;
    const Vec2 cur = c->anchoredPosition();
    if (!horizontal) p.x = cur.x;
    if (!vertical) p.y = cur.y;
    // Writes only on a real change, so content at rest is not set again every frame.
    if (p != cur) c->SetAnchoredPosition(p);
}

// 0 means the lower edges of content and view meet, 1 the upper edges. With a view of 0..100 and
// content at -50..250, 200 units are hidden and the result is 50 / 200 = 0.25.
float ScrollRect::Normalized(int axis) const {
    const Bounds view = ViewBounds();
    const Bounds content = ContentBounds();
    const float hidden = At(content.size(), axis) - At(view.size(), axis);
    // With nothing to scroll the division would be by about zero, so the answer is just one end or
    // the other.
    if (hidden <= 0.001f) return At(view.min, axis) > At(content.min, axis) ? 1.0f : 0.0f;
    return (At(view.min, axis) - At(content.min, axis)) / hidden;
}

float ScrollRect::horizontalNormalizedPosition() const { return Normalized(0); }
float ScrollRect::verticalNormalizedPosition() const { return Normalized(1); }

// The inverse of Normalized: 0.25 with 200 hidden units puts the content's lower edge 50 below the
// view's. `value` is not clamped, and the horizontal and vertical switches are not consulted here.
void ScrollRect::SetNormalized(float value, int axis) {
    RectTransform* c = content_.Get();
    if (!c) return;
    const Bounds view = ViewBounds();
    const Bounds content = ContentBounds();
    const float hidden = At(content.size(), axis) - At(view.size(), axis);
    const float wantedMin = At(view.min, axis) - value * hidden;
    Vec2 a = c->anchoredPosition();
    const float move = wantedMin - At(content.min, axis);
    if (std::abs(move) > 0.001f) {
        At(a, axis) += move;
        c->SetAnchoredPosition(a);
        // Stops both axes, otherwise leftover inertia would carry the content away from the
        // position just asked for.
        velocity_ = {};
        UpdateScrollbars();
    }
}

void ScrollRect::SetHorizontalNormalizedPosition(float v) { SetNormalized(v, 0); }
void ScrollRect::SetVerticalNormalizedPosition(float v) { SetNormalized(v, 1); }
void ScrollRect::SetNormalizedPosition(Vec2 v) {
    SetNormalized(v.x, 0);
    SetNormalized(v.y, 1);
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    // Halts gliding content. Only the speed is cleared; an elastic spring-back goes on until
    // OnBeginDrag sets dragging_.
    velocity_ = {};
}

void ScrollRect::OnBeginDrag(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left || !isActiveAndEnabled() || !content_) return;
    Vec2 local;
    // If the pointer cannot be mapped into the viewport, dragging_ stays as it was and no new
    // start point is recorded.
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(viewport(), e.position, EventCameraOf(this), local)) return;
    pointerStartLocal_ = local;
    contentStartPosition_ = content_->anchoredPosition();
    dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& e) {
    if (!dragging_ || e.button != PointerEventData::InputButton::Left || !isActiveAndEnabled() || !content_) return;
    Vec2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(viewport(), e.position, EventCameraOf(this), local)) return;
    // Measured from the drag's start rather than the last event, so the resistance applied below
    // does not build up from one event to the next.
    Vec2 position = contentStartPosition_ + (local - pointerStartLocal_);
    const Vec2 offset = CalculateOffset(position - content_->anchoredPosition());
    position = position + offset;
    if (movementType == MovementType::Elastic) {
        const Bounds view = ViewBounds();
        // Adding the offset has already put the content on the edge; this gives back part of the
        // pull. For 100 past the edge of a 200 view, offset is -100 and the content ends about 43
        // past it.
        if (offset.x != 0) position.x -= RubberDelta(offset.x, view.size().x);
        if (offset.y != 0) position.y -= RubberDelta(offset.y, view.size().y);
    }
    SetContentAnchoredPosition(position);
}

void ScrollRect::OnEndDrag(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    // Cleared without checking whether the component is active, so a drag can end while it is
    // disabled.
    dragging_ = false;
}

void ScrollRect::LateUpdate() {
    RectTransform* c = content_.Get();
    if (!c) return;
    // Unscaled time keeps scrolling independent of the game's time scale.
    const float dt = Time::unscaledDeltaTime();
    const Vec2 offset = CalculateOffset({});
    if (!dragging_ && (offset != Vec2{} || velocity_ != Vec2{}) && dt > 0) {
        Vec2 position = c->anchoredPosition();
        for (int axis = 0; axis < 2; ++axis) {
            if (movementType == MovementType::Elastic && At(offset, axis) != 0) {
                float speed = At(velocity_, axis);
                // Springs towards the edge, with elasticity as the smoothing time and velocity_
                // carried between frames through `speed`. Speeds under 1 unit per second are
                // dropped so the motion comes to an end.
                At(position, axis) = SmoothDamp(At(c->anchoredPosition(), axis), At(c->anchoredPosition(), axis) + At(offset, axis),
                                                speed, elasticity, dt);
                if (std::abs(speed) < 1) speed = 0;
                At(velocity_, axis) = speed;
            } else if (inertia) {
                // decelerationRate is the share of speed left after one second, whatever the frame
                // rate: at 0.25, half remains after 0.5 seconds.
                At(velocity_, axis) *= std::pow(decelerationRate, dt);
                if (std::abs(At(velocity_, axis)) < 1) At(velocity_, axis) = 0;
                At(position, axis) += At(velocity_, axis) * dt;
            } else {
                At(velocity_, axis) = 0;
            }
        }
        // Pulls the step back to the edge within the same frame. It also corrects content left out
        // of range with no speed, for instance after a resize.
        if (movementType == MovementType::Clamped) position = position + CalculateOffset(position - c->anchoredPosition());
        SetContentAnchoredPosition(position);
    }
    if (dragging_ && inertia && dt > 0 && havePrev_) {
        const Vec2 v = (c->anchoredPosition() - prevPosition_) / dt;
        // Blends the measured speed in gradually, so one uneven frame does not decide the throw: a
        // 0.02 s frame counts for 20%, and frames of 0.1 s or longer replace the old speed
        // entirely.
        velocity_ = velocity_ + (v - velocity_) * std::min(1.0f, dt * 10);
    }
    // Recorded on frames without a drag too, so the first frame of a drag compares against a
    // recent position.
    prevPosition_ = c->anchoredPosition();
    havePrev_ = true;
    const Vec2 n = normalizedPosition();
    if (n != lastNormalized_) {
        // Stored before the handlers run, so if one of them scrolls the content, the next
        // LateUpdate sees the difference and reports it.
        lastNormalized_ = n;
        UpdateScrollbars();
        Runtime& rt = Runtime::Get();
        onValueChanged.InvokeEach([&](auto&& fn) { rt.Guard("onValueChanged", this, fn); }, n);
    }
}

void ScrollRect::UpdateScrollbars() {
    // While this is set, the bar handlers ignore changes, so writing to a bar cannot scroll the
    // content in turn.
    updatingBars_ = true;
    const Bounds view = ViewBounds();
    const Bounds content = ContentBounds();
    if (Scrollbar* h = hBar_.Get()) {
        // The handle covers the visible share: a view of 100 over content of 300 gives a third.
        // Content without width fills the bar.
        h->SetSize(content.size().x > 0 ? std::clamp(view.size().x / content.size().x, 0.0f, 1.0f) : 1);
        h->SetValueWithoutNotify(horizontalNormalizedPosition());
    }
    if (Scrollbar* v = vBar_.Get()) {
        v->SetSize(content.size().y > 0 ? std::clamp(view.size().y / content.size().y, 0.0f, 1.0f) : 1);
        v->SetValueWithoutNotify(verticalNormalizedPosition());
    }
    updatingBars_ = false;
}

void ScrollRect::Awake() {
    auto rectAt = [this](const std::string& path) -> RectTransform* {
        GameObject* go = ui::ResolvePath(gameObject(), path);
        return go ? dynamic_cast<RectTransform*>(go->transform()) : nullptr;
    };
    // A content or viewport assigned earlier wins over its path. Both are resolved before the
    // bars, because attaching a bar calls UpdateScrollbars, which measures them.
    if (!contentPath_.empty() && !content_) content_ = Ref<RectTransform>(rectAt(contentPath_));
    if (!viewportPath_.empty() && !viewport_) viewport_ = Ref<RectTransform>(rectAt(viewportPath_));
    if (!hBarPath_.empty())
        if (GameObject* go = ui::ResolvePath(gameObject(), hBarPath_)) SetHorizontalScrollbar(go->GetComponent<Scrollbar>());
    if (!vBarPath_.empty())
        if (GameObject* go = ui::ResolvePath(gameObject(), vBarPath_)) SetVerticalScrollbar(go->GetComponent<Scrollbar>());
}

// Forgets the previous position, so movement made while disabled is not taken for drag speed.
void ScrollRect::OnEnable() { havePrev_ = false; }

void ScrollRect::Load(const nlohmann::json& p) {
    props::Get(p, "content", contentPath_);
    props::Get(p, "viewport", viewportPath_);
    props::Get(p, "horizontal", horizontal);
    props::Get(p, "vertical", vertical);
    props::GetEnum(p, "movementType", movementType,
                   {{"Unrestricted", MovementType::Unrestricted}, {"Elastic", MovementType::Elastic}, {"Clamped", MovementType::Clamped}});
    props::Get(p, "elasticity", elasticity);
    props::Get(p, "inertia", inertia);
    props::Get(p, "decelerationRate", decelerationRate);
    props::Get(p, "scrollSensitivity", scrollSensitivity);
    props::Get(p, "horizontalScrollbar", hBarPath_);
    props::Get(p, "verticalScrollbar", vBarPath_);
}

}  // namespace engine
