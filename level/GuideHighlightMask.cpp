/*
 * Cuts a rectangular hole in a full-rect graphic and keeps it over a target element. Start turns
 * the paths stored by Load into references, then Track compares the target with the cached
 * position and size each frame. A change updates the cached centre and size in the mask's local
 * space and marks the mesh dirty; OnPopulateMesh later builds from those cached values alone.
 * Raycast filtering instead asks the live target, so it doesn't depend on the cache.
 */
#include "level/GuideHighlightMask.h"

#include <nlohmann/json.hpp>

#include "engine/Bitmap.h"
#include "engine/Canvas.h"
#include "level/LevelUI.h"

namespace {

bool Near(engine::Vec3 a, engine::Vec3 b) {
    const engine::Vec3 d = a - b;
    // Compares squared lengths to avoid a square root: 1e-10 means a distance under 0.00001 units.
    return d.x * d.x + d.y * d.y + d.z * d.z < 1e-10f;
}
bool Near(engine::Vec2 a, engine::Vec2 b) {
    const engine::Vec2 d = a - b;
    return d.x * d.x + d.y * d.y < 1e-10f;
}

}  // namespace

void GuideHighlightMask::Load(const nlohmann::json& props) {
    Graphic::Load(props);
    targetPath_ = levelui::PathProp(props, "target");
    arrowPath_ = levelui::PathProp(props, "arrow");
    cameraPath_ = levelui::PathProp(props, "camera");
}

void GuideHighlightMask::Start() {
    auto* go = gameObject();
    // A reference set before Start wins over the path from the layout.
    if (!targetPath_.empty() && !targetRectTransform)
        targetRectTransform = engine::Ref<engine::RectTransform>(levelui::Find<engine::RectTransform>(go, targetPath_));
    if (!arrowPath_.empty() && !arrow)
        arrow = engine::Ref<engine::RectTransform>(levelui::Find<engine::RectTransform>(go, arrowPath_));
    if (!cameraPath_.empty() && !uiCamera)
        if (auto* cam = engine::GameObject::Find(cameraPath_)) uiCamera = engine::Ref<engine::Camera>(cam->GetComponent<engine::Camera>());
}

const engine::Camera* GuideHighlightMask::ProjectionCamera() const {
    const engine::Canvas* c = canvas();
    // A canvas's null event camera is passed on as null; uiCamera stands in only when there is no
    // canvas.
    return c ? c->eventCamera() : uiCamera.Get();
}

bool GuideHighlightMask::TargetUsable() const {
    const auto* target = targetRectTransform.Get();
    return uiCamera.Get() && target && target->gameObject()->activeInHierarchy();
}

void GuideHighlightMask::Track() {
    if (!uiCamera) uiCamera = engine::Ref<engine::Camera>(engine::Camera::main());
    if (!TargetUsable()) {
        if (!_isValid) return;
        _isValid = false;
        MarkDirty();
        return;
    }
    // Needed even if the target hasn't moved: the mesh was emptied while invalid, and the
    // unchanged check below would return without a rebuild.
    if (!_isValid) {
        _isValid = true;
        MarkDirty();
    }
    auto* target = targetRectTransform.Get();
    const engine::Vec3 world = target->position();
    const engine::Vec2 size = target->rect().size();
    if (Near(world, _targetPosition) && Near(size, _targetSize)) return;
    if (auto* a = arrow.Get()) a->SetPosition(world);
    _targetPosition = world;
    const engine::Camera* cam = ProjectionCamera();
    // Both conversions must use the same camera, or the hole would land away from the target.
    const engine::Vec2 screen = engine::RectTransformUtility::WorldToScreenPoint(cam, world);
    engine::Vec2 local{};
    engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(rectTransform(), screen, cam, local);
    _targetCenter = local;
    _targetSize = size;
    MarkDirty();
}

void GuideHighlightMask::OnPopulateMesh(engine::VertexHelper& vh) {
    vh.Clear();
    const engine::RectTransform* rt = rectTransform();
    if (!_isValid || !rt) return;
    const engine::Rect r = rt->rect();
    const engine::Vec2 pivot = rt->pivot();
    const float W = r.width, H = r.height;
    // Edges are relative to the pivot: width 200 with pivot.x 0.5 gives L = -100 and R = 100.
    const float L = -pivot.x * W, R = (1 - pivot.x) * W, B = -pivot.y * H, T = (1 - pivot.y) * H;
    const float hl = _targetCenter.x - _targetSize.x / 2, hr = _targetCenter.x + _targetSize.x / 2;
    const float hb = _targetCenter.y - _targetSize.y / 2, ht = _targetCenter.y + _targetSize.y / 2;
    const engine::Color32 c = engine::ToColor32(color());
    // Side quads take the full height, while those above and below span only hl to hr, so with the
    // hole inside the rect no quads overlap and a translucent colour isn't blended twice.
    const engine::Vec2 quads[4][4] = {
        {{L, B}, {L, T}, {hl, T}, {hl, B}},
        {{hl, ht}, {hl, T}, {hr, T}, {hr, ht}},
        {{hr, B}, {hr, T}, {R, T}, {R, B}},
        {{hl, B}, {hl, hb}, {hr, hb}, {hr, B}},
    };
    for (const auto& q : quads) {
        engine::UIVertex v[4];
        for (int i = 0; i < 4; ++i) {
            v[i].position = {q[i].x, q[i].y, 0};
            v[i].color = c;
        }
        vh.AddUIVertexQuad(v);
    }
}

bool GuideHighlightMask::IsRaycastLocationValid(engine::Vec2 screenPoint, const engine::Camera* eventCamera) {
    if (!TargetUsable()) return false;
    // True means the mask catches the touch, hence the negation.
    return !engine::RectTransformUtility::RectangleContainsScreenPoint(targetRectTransform.Get(), screenPoint, eventCamera);
}
