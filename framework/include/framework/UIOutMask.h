#pragma once
// A darkening overlay with a see-through hole over one element: the overlay
// fills its own mesh (a frame around the hole; with a circular hole, fans
// fill the corners of the hole's square outside the circle) and lets a touch
// through where the hole is, so the element beneath can be pressed.
//
// The hole is the target's bounds in the overlay's own space, refreshed once
// per frame while bNeedRefresh. No target (or a hole of zero at the origin)
// covers everything and takes every touch.
//
// Template properties: the Graphic's ("color", "raycastTarget"), "_target"
// (a path from the overlay's object, "../Button" for a sibling), "targetTyp"
// (0 rectangle, 1 circle), "bNeedRefresh".
#include "engine/Graphic.h"
#include "engine/RectTransform.h"

class UIOutMask : public engine::Graphic, public engine::ICanvasRaycastFilter {
public:
    static constexpr int CircleSegments = 60;

    engine::Ref<engine::RectTransform> _target;
    engine::Vec3 _targetMin{};
    engine::Vec3 _targetMax{};
    bool _canRefresh = true;
    engine::Ref<engine::Transform> _cacheTrans;
    int targetTyp = 0;  // 0 rectangular hole, 1 circular hole

    bool bNeedRefresh() const { return needRefresh_; }
    void SetNeedRefresh(bool on) { needRefresh_ = on; }

    // Sets the target (a rectangular hole, or circular when `circular`),
    // allows a refresh and refreshes at once.
    void SetTarget(engine::RectTransform* target);
    void SetTarget(engine::RectTransform* target, bool circular);
    // Sets the hole's corners (the overlay's own space); nothing when both
    // equal the stored ones, else they are stored and the mesh rebuilt.
    void SetHole(engine::Vec3 min, engine::Vec3 max);
    // Recomputes the hole when a refresh is allowed.
    void RefreshView();

    // A touch stops at the overlay unless it falls in the hole.
    bool IsRaycastLocationValid(engine::Vec2 screenPoint, const engine::Camera* eventCamera) override;

    // The mesh the drawing gets (for checks and tools).
    void PopulateMesh(engine::VertexHelper& vh) { OnPopulateMesh(vh); }

    void Load(const nlohmann::json& props) override;

protected:
    void Awake() override;
    void Update() override;
    void OnPopulateMesh(engine::VertexHelper& vh) override;

private:
    bool HasHole() const;
    // The hole as drawn: for a circle, the square around its centre whose
    // side is the larger of width and height.
    void HoleCorners(engine::Vec3& min, engine::Vec3& max) const;
    bool needRefresh_ = true;
    std::string targetPath_;
};
