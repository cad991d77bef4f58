/*
 * Creates UI objects from prefabs, and sizes, anchors and hit-tests rect transforms. The four
 * setSizeFrom methods share one recipe: stretch the rect over its parent, measure it, then pin it
 * to one edge with a share of that size. The screen tests start from the canvas above the rect,
 * and the render mode of its root canvas decides whether a camera is needed. Without a canvas they
 * report false or an empty rect.
 */
#include "framework/UITools.h"

#include <algorithm>

#include "engine/Canvas.h"
#include "engine/Camera.h"
#include "engine/Log.h"
#include "engine/Resources.h"

// Returns null after logging when the prefab is not found, so callers have to check the result.
engine::GameObject* UITools::CreateUiItem(const std::string& name, engine::Transform* parent) {
    auto prefab = engine::Resources::LoadPrefab(name);
    if (!prefab) {
        engine::Log::Error("CreateItem error dont find :" + name);
        return nullptr;
    }
    engine::GameObject* go = engine::Instantiate(prefab, parent, false);
    go->SetName(name);
    // Only an object placed under a parent has its scale reset; without one the prefab's own scale
    // stays.
    if (parent) go->transform()->SetLocalScale({1, 1, 1});
    return go;
}

engine::RectTransform* UIRectEx::setFullSize(engine::RectTransform* self) {
    // With the anchors on the parent's opposite corners, a size delta of zero means exactly the
    // parent's size.
    self->SetSizeDelta({0, 0});
    self->SetAnchorMin({0, 0});
    self->SetAnchorMax({1, 1});
    self->SetPivot({0.5f, 0.5f});
    return self;
}

engine::Vec2 UIRectEx::getSize(const engine::RectTransform* self) { return self->rect().size(); }

// The change in size is shared out by the pivot, so the pivot point stays in place whatever the
// anchors are. Growing from 100 to 140 wide with pivot x 0.25 moves the left edge by -10 and the
// right edge by +30.
void UIRectEx::setSize(engine::RectTransform* self, engine::Vec2 newSize) {
    const engine::Vec2 old = getSize(self);
    const engine::Vec2 diff = newSize - old;
    const engine::Vec2 pv = self->pivot();
    self->SetOffsetMin(self->offsetMin() - engine::Vec2{diff.x * pv.x, diff.y * pv.y});
    self->SetOffsetMax(self->offsetMax() + engine::Vec2{diff.x * (1 - pv.x), diff.y * (1 - pv.y)});
}

engine::RectTransform* UIRectEx::setSizeFromLeft(engine::RectTransform* self, float rate) {
    setFullSize(self);
    // Measured while the rect is still stretched, because the anchors set next no longer span the
    // parent's width. In a parent 800 wide, a rate of 0.25 gives a strip 200 wide.
    const float width = getSize(self).x;
    self->SetAnchorMin({0, 0});
    self->SetAnchorMax({0, 1});
    self->SetPivot({0, 1});
    self->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Horizontal, width * rate);
    return self;
}

engine::RectTransform* UIRectEx::setSizeFromRight(engine::RectTransform* self, float rate) {
    setFullSize(self);
    const float width = getSize(self).x;
    // Anchors and pivot all at x = 1 hold the right edge still, so the width extends to the left.
    self->SetAnchorMin({1, 0});
    self->SetAnchorMax({1, 1});
    self->SetPivot({1, 1});
    self->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Horizontal, width * rate);
    return self;
}

engine::RectTransform* UIRectEx::setSizeFromTop(engine::RectTransform* self, float rate) {
    setFullSize(self);
    const float height = getSize(self).y;
    self->SetAnchorMin({0, 1});
    self->SetAnchorMax({1, 1});
    // Pivot y = 1 on the top anchors makes the height extend downwards; a rate of 0.5 under a
    // parent 600 high gives 300.
    self->SetPivot({0, 1});
    self->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Vertical, height * rate);
    return self;
}

engine::RectTransform* UIRectEx::setSizeFromBottom(engine::RectTransform* self, float rate) {
    setFullSize(self);
    const float height = getSize(self).y;
    self->SetAnchorMin({0, 0});
    self->SetAnchorMax({1, 0});
    // Pivot y = 0 on the bottom anchors makes the height extend upwards.
    self->SetPivot({0, 0});
    self->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Vertical, height * rate);
    return self;
}

void UIRectEx::setOffset(engine::RectTransform* self, float left, float top, float right, float bottom) {
    self->SetOffsetMin({left, top});
    self->SetOffsetMax({right, bottom});
}

namespace {
engine::Canvas* CanvasAbove(const engine::RectTransform* self) {
    return self->gameObject()->GetComponentInParent<engine::Canvas>();
}
}  // namespace

bool UIRectEx::inScreenRect(const engine::RectTransform* self, engine::Vec2 screenPos) {
    engine::Canvas* canvas = CanvasAbove(self);
    if (!canvas) return false;
    switch (canvas->rootCanvas()->renderMode()) {
        case engine::Canvas::RenderMode::ScreenSpaceOverlay:
        case engine::Canvas::RenderMode::WorldSpace:
            return engine::RectTransformUtility::RectangleContainsScreenPoint(self, screenPos, nullptr);
        case engine::Canvas::RenderMode::ScreenSpaceCamera: {
            engine::Camera* cam = canvas->rootCanvas()->worldCamera();
            // A camera canvas with no camera set cannot place the rect on the screen, so the
            // answer is false.
            return cam && engine::RectTransformUtility::RectangleContainsScreenPoint(self, screenPos, cam);
        }
    }
    return false;
}

engine::Rect UIRectEx::getScreenRect(const engine::RectTransform* self) {
    engine::Canvas* canvas = CanvasAbove(self);
    if (!canvas) return {};
    engine::Camera* cam = canvas->eventCamera();
    // An overlay canvas's world space is the screen; a camera canvas needs its camera.
    if (!cam && canvas->rootCanvas()->renderMode() != engine::Canvas::RenderMode::ScreenSpaceOverlay) return {};
    engine::Vec3 corners[4];
    self->GetWorldCorners(corners);
    // Corners 0 and 2 are opposite each other, which is enough to span an upright rect.
    const engine::Vec2 a = engine::RectTransformUtility::WorldToScreenPoint(cam, corners[0]);
    const engine::Vec2 b = engine::RectTransformUtility::WorldToScreenPoint(cam, corners[2]);
    // Sorting each axis keeps the size from going negative when the rect is mirrored.
    return engine::Rect::MinMax({std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)});
}

// Both rects are brought to screen space first, so they may belong to different canvases.
bool UIRectEx::inScreenRect(const engine::RectTransform* self, const engine::RectTransform* other) {
    return getScreenRect(self).Overlaps(getScreenRect(other));
}
