#pragma once
// The transform of UI elements: a rectangle placed relative to its parent's
// rectangle by anchors (fractions of the parent), a pivot (fraction of itself),
// a size delta and an anchored position, all in canvas units.
//
// With both anchors at one point the size delta is the size and the anchored
// position is the pivot's offset from that point; with anchors apart the rect
// stretches with the parent and the size delta is what it adds to the anchored
// area. localPosition() is derived from these, and setting it moves the
// anchored position. In a template, an object's "position" is its anchored
// position (and z).
#include "engine/GameObject.h"
#include "engine/Rect.h"

namespace engine {

class Camera;
class ContentSizeFitter;
class Image;
class LayoutElement;
class LayoutGroup;
class Text;

class RectTransform : public Transform {
public:
    RectTransform() { isRect_ = true; }

    enum class Axis { Horizontal = 0, Vertical = 1 };
    enum class Edge { Left, Right, Top, Bottom };

    // Setters of what a layout reads (anchors, pivot, size) ask the UI tree for
    // a layout pass when the value changes; the anchored position does not.
    Vec2 anchorMin() const { return anchorMin_; }
    void SetAnchorMin(Vec2 v) { Put(anchorMin_, v); }
    Vec2 anchorMax() const { return anchorMax_; }
    void SetAnchorMax(Vec2 v) { Put(anchorMax_, v); }
    // Changing the pivot keeps the anchored position, so the rect moves.
    Vec2 pivot() const { return pivot_; }
    void SetPivot(Vec2 v) { Put(pivot_, v); }
    Vec2 sizeDelta() const { return sizeDelta_; }
    void SetSizeDelta(Vec2 v) { Put(sizeDelta_, v); }
    Vec2 anchoredPosition() const { return localPosition_.xy(); }
    void SetAnchoredPosition(Vec2 v) { Transform::Put(localPosition_, {v.x, v.y, localPosition_.z}); }
    // Lower-left and upper-right corners relative to their anchors.
    Vec2 offsetMin() const;
    void SetOffsetMin(Vec2 v);
    Vec2 offsetMax() const;
    void SetOffsetMax(Vec2 v);

    // The rectangle in this transform's own space (the pivot at the origin).
    Rect rect() const;
    // Corners in local or world space: bottom-left, top-left, top-right, bottom-right.
    void GetLocalCorners(Vec3 corners[4]) const;
    void GetWorldCorners(Vec3 corners[4]) const;

    void SetSizeWithCurrentAnchors(Axis axis, float size);
    // Anchors the rect to one parent edge, `inset` in from it, `size` across.
    void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);

    Vec3 localPosition() const override;
    void SetLocalPosition(Vec3 p) override;

    // Template properties: anchorMin, anchorMax, pivot, sizeDelta (or size),
    // anchoredPosition, offsetMin, offsetMax, and "stretch": true for anchors
    // over the whole parent with no size delta.
    void Load(const nlohmann::json& props) override;

private:
    friend struct LayoutNode;
    // The layout components, text and image on this object, as the layout pass
    // last found them; good while the object's componentsVersion() stays.
    struct LayoutParts {
        bool valid = false;
        std::uint32_t version = 0;
        LayoutElement* element = nullptr;
        LayoutGroup* group = nullptr;
        ContentSizeFitter* fitter = nullptr;
        Text* text = nullptr;
        Image* image = nullptr;
    };
    mutable LayoutParts layoutParts_;

    void Put(Vec2& field, Vec2 v) {
        if (field == v) return;
        field = v;
        LayoutChanged();
    }
    void LayoutChanged() const;
    Vec2 ParentSize() const;
    Vec2 AnchorReference() const;

    Vec2 anchorMin_{0.5f, 0.5f}, anchorMax_{0.5f, 0.5f};
    Vec2 pivot_{0.5f, 0.5f};
    Vec2 sizeDelta_{100, 100};
};

class RectTransformUtility {
public:
    // `camera` is the canvas's event camera: null for screen-overlay canvases,
    // whose world space is screen pixels.
    static bool ScreenPointToLocalPointInRectangle(const RectTransform* rect, Vec2 screenPoint, const Camera* camera,
                                                   Vec2& localPoint);
    static bool ScreenPointToWorldPointInRectangle(const RectTransform* rect, Vec2 screenPoint, const Camera* camera,
                                                   Vec3& worldPoint);
    static bool RectangleContainsScreenPoint(const RectTransform* rect, Vec2 screenPoint, const Camera* camera = nullptr);
    static Vec2 WorldToScreenPoint(const Camera* camera, Vec3 world);
};

}  // namespace engine
