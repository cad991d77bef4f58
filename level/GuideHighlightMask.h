#pragma once
// A darkening graphic for tutorials on screens made of interface elements:
// it covers its whole rect except a rectangular hole over one target element,
// follows the target when it moves or changes size, moves a pointer object
// onto it, and lets touches through only inside the hole.
//
// Placed in a layout with its target, pointer and camera set there (template
// properties "target", "arrow": paths from the mask's object; "camera": the
// path of a camera object), or given a target through SetMaskBtn. The mesh is
// four quads around the hole; a hole reaching past an edge is not clamped.
#include <string>

#include "engine/Camera.h"
#include "engine/Graphic.h"
#include "engine/Math.h"
#include "engine/RectTransform.h"

class GuideHighlightMask : public engine::Graphic, public engine::ICanvasRaycastFilter {
public:
    // The camera of the interface canvas; the scene's main camera when empty.
    engine::Ref<engine::Camera> uiCamera;
    engine::Ref<engine::RectTransform> targetRectTransform;
    engine::Ref<engine::RectTransform> arrow;

    void SetMaskBtn(engine::RectTransform* t) { targetRectTransform = engine::Ref<engine::RectTransform>(t); }

    // A target to uncover exists and is active.
    bool TargetUsable() const;
    bool isValid() const { return _isValid; }
    engine::Vec2 targetCenter() const { return _targetCenter; }
    engine::Vec2 targetSize() const { return _targetSize; }
    // How many times tracking asked for a rebuild (a target at rest asks none).
    int rebuilds() const { return rebuilds_; }

    // Once a frame: follows the target.
    void Track();
    // Touches outside the hole are caught; inside it, and with no usable
    // target, they reach what lies underneath.
    bool IsRaycastLocationValid(engine::Vec2 screenPoint, const engine::Camera* eventCamera) override;
    // The mesh as the interface system fills it.
    void FillMesh(engine::VertexHelper& vh) { OnPopulateMesh(vh); }

    void Load(const nlohmann::json& props) override;

protected:
    void Start() override;
    void Update() override { Track(); }
    void OnPopulateMesh(engine::VertexHelper& vh) override;

private:
    // The camera that maps the canvas's world space to the screen: null for
    // a screen-overlay canvas, whose world space is screen pixels.
    const engine::Camera* ProjectionCamera() const;
    void MarkDirty() {
        ++rebuilds_;
        SetVerticesDirty();
    }

    engine::Vec3 _targetPosition{};
    engine::Vec2 _targetCenter{};
    engine::Vec2 _targetSize{};
    bool _isValid = false;
    int rebuilds_ = 0;
    std::string targetPath_, arrowPath_, cameraPath_;
};
