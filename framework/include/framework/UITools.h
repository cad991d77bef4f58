#pragma once
// UI item making and rectangle operations for UI elements.
#include <string>

#include "engine/GameObject.h"
#include "engine/Rect.h"
#include "engine/RectTransform.h"

class UITools {
public:
    // An instance of the template at the resource path, named `name`, under
    // parent (when given) at local scale 1. A missing template logs
    // "CreateItem error dont find :" + name and gives null.
    static engine::GameObject* CreateUiItem(const std::string& name, engine::Transform* parent = nullptr);
};

class UIRectEx {
public:
    // Fills the parent: no size delta, anchors (0,0)-(1,1), pivot centred.
    static engine::RectTransform* setFullSize(engine::RectTransform* self);
    static engine::Vec2 getSize(const engine::RectTransform* self);
    // Keeps anchors and pivot; both offsets move so that the size becomes
    // newSize with the pivot in place.
    static void setSize(engine::RectTransform* self, engine::Vec2 newSize);
    // Full size, then pinned to one edge with that fraction of the full width
    // or height.
    static engine::RectTransform* setSizeFromLeft(engine::RectTransform* self, float rate);
    static engine::RectTransform* setSizeFromRight(engine::RectTransform* self, float rate);
    static engine::RectTransform* setSizeFromTop(engine::RectTransform* self, float rate);
    static engine::RectTransform* setSizeFromBottom(engine::RectTransform* self, float rate);
    // Lower-left offset (left, top), upper-right offset (right, bottom).
    static void setOffset(engine::RectTransform* self, float left, float top, float right, float bottom);
    // Whether the screen point lies in the element, through its canvas's
    // camera when the canvas is drawn by one (false when that camera is
    // missing).
    static bool inScreenRect(const engine::RectTransform* self, engine::Vec2 screenPos);
    // The element's screen rectangle (world corners 0 and 2 to the screen);
    // a zero rectangle outside a canvas or for a camera canvas without one.
    static engine::Rect getScreenRect(const engine::RectTransform* self);
    // Whether the two screen rectangles overlap.
    static bool inScreenRect(const engine::RectTransform* self, const engine::RectTransform* other);
};
