/*
 * Covers its own rectangle with a tinted mesh that has a square-cornered or round hole over a
 * target, and lets touches through at the hole. The target's world corners become a min/max box in
 * this object's local space; the mesh is built from that box, and so is the touch test in circle
 * mode. Refreshing hangs on a one-shot flag, which SetTarget raises for one pass and Update raises
 * each frame while needRefresh_ is set. A box whose two corners are both zero stands for no hole,
 * and then the plain Graphic mesh is used.
 */
#include "framework/UIOutMask.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "UIProps.h"
#include "engine/Bitmap.h"

namespace {

float SqDistance(engine::Vec3 a, engine::Vec3 b) {
    const engine::Vec3 d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z;
}

// The limit is on the squared length, so anything shorter than about 0.00001 units counts as zero.
bool IsZero(engine::Vec3 v) { return SqDistance(v, {}) < 1e-10f; }

}  // namespace

void UIOutMask::Load(const nlohmann::json& props) {
    Graphic::Load(props);
    uiprops::GetString(props, "_target", targetPath_);
    uiprops::GetInt(props, "targetTyp", targetTyp);
    bool refresh = needRefresh_;
    if (uiprops::GetBool(props, "bNeedRefresh", refresh)) needRefresh_ = refresh;
}

void UIOutMask::Awake() {
    _cacheTrans = engine::Ref<engine::Transform>(transform());
    // A target set before Awake wins over the template path. The cast gives null when the object
    // found has no RectTransform, and the mask then stays without a target.
    if (!_target && !targetPath_.empty())
        if (engine::GameObject* go = uiprops::Resolve(gameObject(), targetPath_))
            _target = engine::Ref<engine::RectTransform>(dynamic_cast<engine::RectTransform*>(go->transform()));
}

void UIOutMask::Update() {
    if (needRefresh_) _canRefresh = true;
    RefreshView();
}

void UIOutMask::SetTarget(engine::RectTransform* target) { SetTarget(target, false); }

void UIOutMask::SetTarget(engine::RectTransform* target, bool circular) {
    targetTyp = circular ? 1 : 0;
    _target = engine::Ref<engine::RectTransform>(target);
    // RefreshView returns at once while the flag is down, so it has to be raised first.
    _canRefresh = true;
    RefreshView();
}

void UIOutMask::RefreshView() {
    if (!_canRefresh) return;
    _canRefresh = false;
    engine::RectTransform* target = _target.Get();
    if (!target) {
        // SetHole returns early when the box is already zero, so the vertices are marked dirty
        // here as well.
        SetHole({}, {});
        SetVerticesDirty();
        return;
    }
    engine::Transform* self = _cacheTrans ? _cacheTrans.Get() : transform();
    engine::Vec3 corners[4];
    target->GetWorldCorners(corners);
    const float inf = std::numeric_limits<float>::max();
    engine::Vec3 mn{inf, inf, 0}, mx{-inf, -inf, 0};
    for (const auto& c : corners) {
        // The mesh is built in local space, so the corners are brought there too. A target turned
        // against this object gets the upright box around it: a 100 by 100 target at 45 degrees
        // gives a box about 141 wide.
        const engine::Vec3 p = self->InverseTransformPoint(c);
        mn.x = std::min(mn.x, p.x);
        mn.y = std::min(mn.y, p.y);
        mx.x = std::max(mx.x, p.x);
        mx.y = std::max(mx.y, p.y);
    }
    SetHole(mn, mx);
}

void UIOutMask::SetHole(engine::Vec3 min, engine::Vec3 max) {
    if (SqDistance(min, _targetMin) < 1e-10f && SqDistance(max, _targetMax) < 1e-10f) return;
    _targetMin = min;
    _targetMax = max;
    SetVerticesDirty();
}

// Both corners must be zero for no hole; a box that merely starts at the origin still counts as
// one.
bool UIOutMask::HasHole() const { return !(IsZero(_targetMin) && IsZero(_targetMax)); }

// In circle mode the box grows to a square on its longer side, around the same centre. A box from
// (0, 0) to (100, 60) has side 100 and centre (50, 30), so it becomes (0, -20) to (100, 80).
void UIOutMask::HoleCorners(engine::Vec3& min, engine::Vec3& max) const {
    min = _targetMin;
    max = _targetMax;
    if (targetTyp != 1) return;
    const float w = max.x - min.x, h = max.y - min.y;
    if (std::fabs(w - h) < 1e-5f) return;
    const float side = std::max(w, h);
    const float cx = (min.x + max.x) / 2, cy = (min.y + max.y) / 2;
    min = {cx - side / 2, cy - side / 2, 0};
    max = {cx + side / 2, cy + side / 2, 0};
}

void UIOutMask::OnPopulateMesh(engine::VertexHelper& vh) {
    if (!HasHole()) {
        Graphic::OnPopulateMesh(vh);
        return;
    }
    vh.Clear();
    const engine::RectTransform* rt = rectTransform();
    if (!rt) return;
    const engine::Color32 col = engine::ToColor32(color());
    const engine::Rect r = rt->rect();
    const float w = r.width, h = r.height;
    // The pivot is the local origin: with pivot (0.5, 0.5) and a size of 200 by 100 the top left
    // corner is (-100, 50).
    const engine::Vec2 pv = rt->pivot();
    auto add = [&](float x, float y) { vh.AddVert({x, y, 0}, col); };
    // Outer corners: top left, top right, bottom right, bottom left.
    add(-pv.x * w, (1 - pv.y) * h);
    add((1 - pv.x) * w, (1 - pv.y) * h);
    add((1 - pv.x) * w, -pv.y * h);
    add(-pv.x * w, -pv.y * h);

    if (targetTyp == 1) {
        // The drawn circle needs a square; keep it, so the touches agree.
        engine::Vec3 mn, mx;
        HoleCorners(mn, mx);
        _targetMin = mn;
        _targetMax = mx;
    }
    const engine::Vec3 mn = _targetMin, mx = _targetMax;
    // Inner corners in the same order.
    add(mn.x, mx.y);
    add(mx.x, mx.y);
    add(mx.x, mn.y);
    add(mn.x, mn.y);
    // Two triangles for each side of the frame. Outer corners are vertices 0 to 3 and inner ones 4
    // to 7, so these numbers depend on the order of the add calls above.
    const int frame[8][3] = {{4, 0, 1}, {4, 1, 5}, {5, 1, 2}, {5, 2, 6}, {6, 2, 3}, {6, 3, 7}, {7, 3, 0}, {7, 0, 4}};
    for (const auto& t : frame) vh.AddTriangle(t[0], t[1], t[2]);
    if (targetTyp != 1) return;

    const float cx = (mn.x + mx.x) / 2, cy = (mn.y + mx.y) / 2, radius = (mx.x - mn.x) / 2;
    add(cx, cy);  // vertex 8: the centre (no triangle uses it)
    // Point i sits at i * 6 degrees and becomes vertex 9 + i. The fans below use vertices 9 to 68,
    // which needs CircleSegments to be 60.
    for (int i = 0; i < CircleSegments; ++i) {
        float c = 0, s = 0;
        // The quarter points sit exactly on the axes.
        switch (i) {
            case 0: c = 1; break;
            case 15: s = 1; break;
            case 30: c = -1; break;
            case 45: s = -1; break;
            default: {
                const float a = static_cast<float>(i) * 6.0f * engine::kDeg2Rad;
                c = std::cos(a);
                s = std::sin(a);
            }
        }
        add(cx + c * radius, cy + s * radius);
    }
    // Fans from each corner of the square over its quarter of the circle.
    auto fan = [&](int corner, int from, int to) {
        for (int k = from; k < to; ++k) vh.AddTriangle(corner, k, k + 1);
    };
    // Inner corner 5 is the top right one and takes vertices 9 to 24, that is 0 to 90 degrees; the
    // others follow anticlockwise.
    fan(5, 9, 24);
    fan(4, 24, 39);
    fan(7, 39, 54);
    fan(6, 54, 68);
    // The last segment closes the ring by going back to vertex 9, as there is no vertex 69.
    vh.AddTriangle(6, 68, 9);
}

bool UIOutMask::IsRaycastLocationValid(engine::Vec2 screenPoint, const engine::Camera* eventCamera) {
    engine::RectTransform* target = _target.Get();
    if (!target || !HasHole()) return true;
    // The test is made on the enclosing square, with its edges counted as inside the hole.
    if (targetTyp == 1) {
        engine::Vec2 local;
        if (!engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(rectTransform(), screenPoint, eventCamera,
                                                                               local))
            return true;
        engine::Vec3 mn, mx;
        HoleCorners(mn, mx);
        const bool inside = local.x >= mn.x && local.x <= mx.x && local.y >= mn.y && local.y <= mx.y;
        return !inside;
    }
    // Without a circle the target itself is asked, so a turned target is not widened to its
    // upright box.
    return !engine::RectTransformUtility::RectangleContainsScreenPoint(target, screenPoint, eventCamera);
}
