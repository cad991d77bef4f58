/*
 * Works out a rectangle from its anchors, pivot and sizeDelta and the parent's rectangle, each
 * time it is asked. The stored position is an offset from a reference point between the anchors,
 * so a parent that changes size moves and stretches its children without a write to them. The
 * setters turn a wanted edge, size or position back into those stored values. The utility
 * functions below bring screen points into the same pivot-based space that rect() uses, which is
 * what makes the hit test a plain containment check.
 */
#include "engine/RectTransform.h"

#include <nlohmann/json.hpp>

#include "LayoutDirty.h"
#include "Props.h"
#include "engine/Camera.h"

namespace engine {

void RectTransform::LayoutChanged() const {
    ui::MarkLayoutOnly(this);
    // Raycast data is told only for rects flagged as taking part in it, so other layout changes
    // don't disturb it.
    if (raycastGeometry_) ui::NoteRaycastInput();
}

namespace {
const RectTransform* RectParent(const Transform* t) {
    const Transform* p = t->parent();
    // The isRectTransform() test is what makes the static_cast valid. A missing or plain parent
    // gives null, which callers treat as a parent of size zero at the origin.
    return p && p->isRectTransform() ? static_cast<const RectTransform*>(p) : nullptr;
}
}  // namespace

Vec2 RectTransform::ParentSize() const {
    if (auto* p = RectParent(this)) return p->rect().size();
    return {0, 0};
}

// The point, in the parent's space, that the stored position counts from. For a parent 200 wide
// with pivot 0.5, x runs from -100 to 100; anchors 0 and 1 with an own pivot of 0.25 give -100 +
// 200 * 0.25 = -50.
Vec2 RectTransform::AnchorReference() const {
    const auto* p = RectParent(this);
    if (!p) return {0, 0};
    const Rect pr = p->rect();
    const Vec2 mn{pr.x + anchorMin_.x * pr.width, pr.y + anchorMin_.y * pr.height};
    const Vec2 mx{pr.x + anchorMax_.x * pr.width, pr.y + anchorMax_.y * pr.height};
    return {mn.x + (mx.x - mn.x) * pivot_.x, mn.y + (mx.y - mn.y) * pivot_.y};
}

// Stands in the rect's own space with the pivot at 0. A parent 200 wide, anchors 0 and 1 and
// sizeDelta -20 give a width of 180, and pivot 0.5 puts x at -90. Asking walks up through every
// RectTransform parent without a break between.
Rect RectTransform::rect() const {
    const Vec2 ps = ParentSize();
    const Vec2 size{ps.x * (anchorMax_.x - anchorMin_.x) + sizeDelta_.x, ps.y * (anchorMax_.y - anchorMin_.y) + sizeDelta_.y};
    return {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

Vec3 RectTransform::localPosition() const {
    const Vec2 ref = AnchorReference();
    return {ref.x + localPosition_.x, ref.y + localPosition_.y, localPosition_.z};
}

// Undoes the sum in localPosition(), so the point read back is the one set, as long as anchors,
// pivot and parent stay the same. z has no reference and passes straight through.
void RectTransform::SetLocalPosition(Vec3 p) {
    const Vec2 ref = AnchorReference();
    Transform::Put(localPosition_, {p.x - ref.x, p.y - ref.y, p.z});
}

Vec2 RectTransform::offsetMin() const {
    const Vec2 a = anchoredPosition();
    return {a.x - sizeDelta_.x * pivot_.x, a.y - sizeDelta_.y * pivot_.y};
}

// Moves the min edge and leaves the max edge in place. With position 0, sizeDelta 100 and pivot
// 0.5 the offsets are -50 and 50; setting -30 gives offset 20, sizeDelta 80 and position 10, so
// the edges are -30 and 50.
void RectTransform::SetOffsetMin(Vec2 v) {
    const Vec2 offset = v - offsetMin();
    Put(sizeDelta_, sizeDelta_ - offset);
    const Vec2 a = anchoredPosition();
    SetAnchoredPosition({a.x + offset.x * (1 - pivot_.x), a.y + offset.y * (1 - pivot_.y)});
}

Vec2 RectTransform::offsetMax() const {
    const Vec2 a = anchoredPosition();
    return {a.x + sizeDelta_.x * (1 - pivot_.x), a.y + sizeDelta_.y * (1 - pivot_.y)};
}

// The mirror case: growth is added to the size, and the position moves by the pivot's share of it,
// which leaves offsetMin as it was.
void RectTransform::SetOffsetMax(Vec2 v) {
    const Vec2 offset = v - offsetMax();
    Put(sizeDelta_, sizeDelta_ + offset);
    const Vec2 a = anchoredPosition();
    SetAnchoredPosition({a.x + offset.x * pivot_.x, a.y + offset.y * pivot_.y});
}

// The order goes around the rect from its min corner by way of (xMin, yMax), so neighbours in the
// array share an edge.
void RectTransform::GetLocalCorners(Vec3 c[4]) const {
    const Rect r = rect();
    c[0] = {r.xMin(), r.yMin(), 0};
    c[1] = {r.xMin(), r.yMax(), 0};
    c[2] = {r.xMax(), r.yMax(), 0};
    c[3] = {r.xMax(), r.yMin(), 0};
}

void RectTransform::GetWorldCorners(Vec3 c[4]) const {
    GetLocalCorners(c);
    for (int i = 0; i < 4; ++i) c[i] = TransformPoint(c[i]);
}

// Solves rect() for sizeDelta on one axis. With a parent 200 wide and anchors 0.25 and 0.75 the
// anchors span 100, so a size of 160 stores 60. The position is left alone, so the rect grows
// around its pivot.
void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    const Vec2 ps = ParentSize();
    Vec2 d = sizeDelta_;
    if (axis == Axis::Horizontal) d.x = size - ps.x * (anchorMax_.x - anchorMin_.x);
    else d.y = size - ps.y * (anchorMax_.y - anchorMin_.y);
    Put(sizeDelta_, d);
}

// Puts both anchors of the axis on the chosen edge, so sizeDelta is the size itself. For Right
// with inset 10, size 50 and pivot 0.5 the position is -10 - 25 = -35, and the right edge ends 10
// inside the parent's.
void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size) {
    const bool horizontal = edge == Edge::Left || edge == Edge::Right;
    const bool fromMax = edge == Edge::Right || edge == Edge::Top;
    const float anchor = fromMax ? 1.0f : 0.0f;
    Vec2 a = anchoredPosition();
    Vec2 mn = anchorMin_, mx = anchorMax_, d = sizeDelta_;
    if (horizontal) {
        mn.x = mx.x = anchor;
        d.x = size;
        a.x = fromMax ? -inset - size * (1 - pivot_.x) : inset + size * pivot_.x;
    } else {
        mn.y = mx.y = anchor;
        d.y = size;
        a.y = fromMax ? -inset - size * (1 - pivot_.y) : inset + size * pivot_.y;
    }
    Put(anchorMin_, mn);
    Put(anchorMax_, mx);
    Put(sizeDelta_, d);
    SetAnchoredPosition(a);
}

void RectTransform::Load(const nlohmann::json& p) {
    LayoutChanged();
    // The order of reading matters. Stretch only sets a starting point that explicit anchors and
    // sizes override, and sizeDelta wins over size when both are given.
    bool stretch = false;
    props::Get(p, "stretch", stretch);
    if (stretch) {
        anchorMin_ = {0, 0};
        anchorMax_ = {1, 1};
        sizeDelta_ = {0, 0};
    }
    props::Get(p, "anchorMin", anchorMin_);
    props::Get(p, "anchorMax", anchorMax_);
    props::Get(p, "pivot", pivot_);
    props::Get(p, "size", sizeDelta_);
    props::Get(p, "sizeDelta", sizeDelta_);
    if (auto* v = props::Find(p, "anchoredPosition")) SetAnchoredPosition(props::ToVec2(*v));
    // The offsets come last because they are worked out from the pivot, size and position read
    // above. Each keeps the opposite edge, so giving both sets both.
    if (auto* v = props::Find(p, "offsetMin")) SetOffsetMin(props::ToVec2(*v));
    if (auto* v = props::Find(p, "offsetMax")) SetOffsetMax(props::ToVec2(*v));
    ui::NoteRaycastInput(this);
}

// ---- RectTransformUtility ---------------------------------------------------------

bool RectTransformUtility::ScreenPointToWorldPointInRectangle(const RectTransform* rect, Vec2 screenPoint,
                                                              const Camera* camera, Vec3& worldPoint) {
    if (!rect) return false;
    if (camera) {
        worldPoint = camera->ScreenToWorldPoint({screenPoint.x, screenPoint.y, 0});
        // Only x and y come from the screen; the depth is the rect's own, so the point lies level
        // with its position.
        worldPoint.z = rect->position().z;
    } else {
        worldPoint = {screenPoint.x, screenPoint.y, rect->position().z};
    }
    return true;
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform* rect, Vec2 screenPoint,
                                                              const Camera* camera, Vec2& localPoint) {
    if (!rect) return false;
    // The rect's world position and scale are worked out once: each walks up
    // every parent, and the hit test asks this for every graphic it tries.
    const Vec3 pos = rect->position();
    Vec3 world = camera ? camera->ScreenToWorldPoint({screenPoint.x, screenPoint.y, 0}) : Vec3{screenPoint.x, screenPoint.y, 0};
    world.z = pos.z;
    // A rect scaled to nothing (a window popping in from scale 0) covers no point.
    const Vec3 s = rect->lossyScale();
    // Going back to local space has to undo the scale, which zero makes impossible; localPoint is
    // left unwritten.
    if (s.x == 0 || s.y == 0) return false;
    localPoint = rect->InverseTransformPoint(world, pos, s).xy();
    return true;
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform* rect, Vec2 screenPoint,
                                                        const Camera* camera) {
    Vec2 local;
    if (!ScreenPointToLocalPointInRectangle(rect, screenPoint, camera, local)) return false;
    return rect->rect().Contains(local);
}

Vec2 RectTransformUtility::WorldToScreenPoint(const Camera* camera, Vec3 world) {
    if (camera) return camera->WorldToScreenPoint(world).xy();
    // Without a camera, world units are taken as screen pixels, the same rule the functions above
    // follow in the other direction.
    return world.xy();
}

}  // namespace engine
