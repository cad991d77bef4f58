#pragma once
// A canvas roots a tree of UI elements (RectTransforms). A root canvas drives
// its own RectTransform: in screen-overlay mode one canvas unit is
// scaleFactor() screen pixels and world positions below it are screen pixels;
// in camera mode the canvas fills the camera's view in world space. The scale
// follows a reference resolution (1080 x 1920 unless a CanvasScaler says
// otherwise), so layouts made for the reference screen fit any window.
#include <string>

#include "engine/GameObject.h"
#include "engine/Camera.h"
#include "engine/Math.h"
#include "engine/RectTransform.h"

namespace engine {

class Camera;
class RectTransform;

class Canvas : public Behaviour {
public:
    enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };
    enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };

    RenderMode renderMode() const { return renderMode_; }
    void SetRenderMode(RenderMode m) { Put(renderMode_, m); }
    Camera* worldCamera() const { return worldCamera_.Get(); }
    void SetWorldCamera(Camera* c) { Put(worldCamera_, Ref<Camera>(c)); }
    float planeDistance() const { return planeDistance_; }
    void SetPlaneDistance(float d) { Put(planeDistance_, d); }

    const std::string& sortingLayerName() const { return sortingLayerName_; }
    void SetSortingLayerName(std::string n) { Put(sortingLayerName_, std::move(n)); }
    int sortingLayerValue() const;
    int sortingOrder() const { return sortingOrder_; }
    void SetSortingOrder(int o) { Put(sortingOrder_, o); }
    // A nested canvas with its own sorting; otherwise it draws with its parent.
    bool overrideSorting() const { return overrideSorting_; }
    void SetOverrideSorting(bool o) { Put(overrideSorting_, o); }

    bool isRootCanvas() const;
    Canvas* rootCanvas() const;
    // The canvas that decides this one's place in the drawing order: itself
    // when root or overriding sorting, else its parent's.
    const Canvas* sortingCanvas() const;
    // Canvas units to screen pixels.
    float scaleFactor() const;
    // The camera that sees this canvas: null for screen overlay (and for camera
    // mode without a camera, which then behaves as an overlay).
    Camera* eventCamera() const;
    bool drawsAsOverlay() const { return eventCamera() == nullptr; }
    RectTransform* rectTransform() const;

    // Scaling (used when the object has no CanvasScaler).
    ScaleMode scaleMode = ScaleMode::ScaleWithScreenSize;
    Vec2 referenceResolution{1080, 1920};
    float matchWidthOrHeight = 0;  // 0 matches width, 1 height
    float constantScaleFactor = 1;
    float referencePixelsPerUnit = 100;

    // Places every root canvas for the current screen and lays out now every UI
    // tree that changed since its last layout (the engine does this once a
    // frame after LateUpdate; a tree nothing changed in keeps its layout).
    static void ForceUpdateCanvases();
    // Places this canvas's root (root canvases only).
    void UpdateRoot();

    void Load(const nlohmann::json& props) override;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    // The settings decide which canvases a pointer raycast asks, and in which order.
    template <class T>
    void Put(T& field, T v) {
        field = std::move(v);
        ui::NoteRaycastInput();
    }

    friend struct CanvasLayoutAccess;  // the frame's UI pass and the layout marks
    bool layoutDirty_ = true;          // a root canvas's tree needs a layout pass
    float laidOutPixelsPerUnit_ = -1;  // referencePixelsPerUnit at the last pass
    RenderMode renderMode_ = RenderMode::ScreenSpaceOverlay;
    Ref<Camera> worldCamera_;
    std::string cameraPath_;
    float planeDistance_ = 100;
    std::string sortingLayerName_ = "Default";
    int sortingOrder_ = 0;
    bool overrideSorting_ = false;
};

// Scale settings of the canvas on the same object.
class CanvasScaler : public Behaviour {
public:
    Canvas::ScaleMode uiScaleMode = Canvas::ScaleMode::ScaleWithScreenSize;
    Vec2 referenceResolution{1080, 1920};
    float matchWidthOrHeight = 0;
    float scaleFactor = 1;  // for constant pixel size
    float referencePixelsPerUnit = 100;
    void Load(const nlohmann::json& props) override;
};

// Accepted in templates for their shape; every canvas takes pointer events.
class GraphicRaycaster : public Behaviour {
public:
    bool ignoreReversedGraphics = true;
};

}  // namespace engine
