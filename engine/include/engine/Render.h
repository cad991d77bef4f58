#pragma once
// Drawing a frame. The frame renderer (a runtime service) draws, for each
// enabled camera by depth, the world renderers (sprites, lines, particles) and
// the canvases that render through that camera, sorted by sorting layer, then
// sorting order, then distance (farther first), then hierarchy order; then the
// screen-overlay canvases by their sorting order. Headless runs draw only when
// a picture is asked for; the window draws every frame.
//
// A frame is recorded on the main thread and then painted with its rows shared
// among a few helper threads (see Painter); the picture does not depend on how
// many there are.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Bitmap.h"
#include "engine/GameObject.h"
#include "engine/Painter.h"

namespace engine {

class Camera;
class Runtime;

struct DrawContext {
    Painter& painter;
    Affine2 worldToTarget;  // world units to frame pixels (y down)
    const Camera* camera = nullptr;
    float alpha = 1;  // multiplies everything drawn (canvas groups)
};

// Base of the world-space drawing components.
class Renderer : public Behaviour {
public:
    const std::string& sortingLayerName() const { return sortingLayerName_; }
    void SetSortingLayerName(std::string n) { sortingLayerName_ = std::move(n); }
    int sortingOrder() const { return sortingOrder_; }
    void SetSortingOrder(int o) { sortingOrder_ = o; }
    int sortingLayerValue() const;

    // Draws into the frame; called by the frame renderer only, for active and
    // enabled renderers. Must not change the scene.
    virtual void Draw(DrawContext& ctx) = 0;

    void Load(const nlohmann::json& props) override;

private:
    std::string sortingLayerName_ = "Default";
    int sortingOrder_ = 0;
};

// The affine map from an object's local space to world space (z ignored).
Affine2 LocalToWorld(const Transform* t);

class FrameRenderer {
public:
    explicit FrameRenderer(Runtime& rt);
    ~FrameRenderer();
    FrameRenderer(const FrameRenderer&) = delete;
    FrameRenderer& operator=(const FrameRenderer&) = delete;

    static FrameRenderer& Get();

    // The window back end turns this on; headless runs draw on request only.
    void SetRenderEveryFrame(bool on) { everyFrame_ = on; }
    bool renderEveryFrame() const { return everyFrame_; }

    // Draws the scene as it stands into frame().
    void Render();
    // Render in two halves: BeginRender records the scene and starts painting
    // it; FinishRender waits, and the new picture becomes frame(). Nothing may
    // change the scene in between.
    void BeginRender();
    void FinishRender();
    const Bitmap& frame() const { return frame_; }
    // The window's: called at each frame's drawing, between the two halves,
    // with the previous picture, so showing one overlaps painting the next.
    void SetPresenter(std::function<void(const Bitmap&)> present) { presenter_ = std::move(present); }
    long long framesDrawn() const { return framesDrawn_; }
    // A frame repaints only the parts of the picture whose drawings changed
    // since the frame its buffer last held (see Painter::SetRepaintChangedOnly);
    // the picture is the same either way. On unless turned off.
    void SetRepaintChangedOnly(bool on);
    // Pixels the last frame painted.
    long long lastPaintedPixels() const { return painter_ ? painter_->lastPaintedPixels() : 0; }
    // For the window: the rows of frame() that can differ from the frame
    // drawn before it (the picture whose stamp was `since`), in bands of
    // `bandRows`; no bands when that is not known. Rows of an unmarked band
    // are the same in both.
    struct Change {
        std::uint64_t since = 0;
        int bandRows = 0;
        std::vector<std::uint8_t> bands;
    };
    const Change& frameChange() const { return change_; }

    // Written at the next drawing (see ScreenCapture::CaptureScreenshot).
    void RequestCapture(std::filesystem::path file);
    // Captures written and failed so far; the last failure's message.
    int capturesWritten() const { return capturesWritten_; }
    int capturesFailed() const { return capturesFailed_; }
    const std::string& lastCaptureError() const { return lastCaptureError_; }

private:
    void OnRender();
    // One camera's world renderers and canvases into `painter` (w x h pixels);
    // `collected` is the frame's list of what draws.
    void DrawCamera(Camera& camera, const void* collected, Painter& painter, int w, int h);
    Runtime& rt_;
    Bitmap frame_;     // the last finished picture
    Bitmap painting_;  // the one being painted
    Change change_, paintingChange_;
    std::unique_ptr<Painter> painter_;
    std::unique_ptr<PaintWorkers> workers_;
    bool inFlight_ = false;
    std::function<void(const Bitmap&)> presenter_;
    bool everyFrame_ = false;
    bool changedOnly_ = true;
    long long framesDrawn_ = 0;
    std::vector<std::filesystem::path> captures_;
    int capturesWritten_ = 0, capturesFailed_ = 0;
    std::string lastCaptureError_;
    std::uint64_t hook_ = 0;
};

}  // namespace engine
