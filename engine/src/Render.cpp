/*
 * Keeps the screen's settings and the sorting layers, and draws each frame from the object tree.
 * BeginRender collects what is visible, records it camera by camera in sorted order, puts the
 * overlay canvases on top and hands the recording to the workers; FinishRender completes the
 * painting and swaps it into frame_. Between the two calls frame_ still holds the previous
 * picture, which lets OnRender present that one while the next is painted. Anything that needs the
 * new picture has to come after FinishRender.
 */
#include "engine/Render.h"

#include <algorithm>
#include <map>

#include <nlohmann/json.hpp>

#include "Props.h"
#include "SkeletonDraw.h"
#include "UIInternal.h"
#include "engine/Camera.h"
#include "engine/Canvas.h"
#include "engine/RectClip2D.h"
#include "engine/RenderTexture.h"
#include "engine/LineRenderer.h"
#include "engine/Log.h"
#include "engine/ParticleSystem.h"
#include "engine/Paths.h"
#include "engine/Png.h"
#include "engine/Runtime.h"
#include "engine/Screen.h"
#include "engine/SpriteRenderer.h"

namespace engine {

// ---- screen ---------------------------------------------------------------------

namespace {

struct ScreenState;

// The screen's size is asked thousands of times a frame, and the service list
// is long: the current runtime's screen is kept at hand. A screen that goes
// (with its runtime) takes itself out, so a later runtime at the same address
// never finds the old one.
struct ScreenAtHand {
    const Runtime* runtime = nullptr;
    ScreenState* screen = nullptr;
} g_screenAtHand;

struct ScreenState {
    explicit ScreenState(Runtime&) {}
    ScreenState(const ScreenState&) = delete;
    ScreenState& operator=(const ScreenState&) = delete;
    ~ScreenState() {
        if (g_screenAtHand.screen == this) g_screenAtHand = {};
    }
    int width = Screen::kDefaultWidth;
    int height = Screen::kDefaultHeight;
    float dpi = 160;
    Rect safeArea;
};

// Returns null when no runtime is current; the getters below then answer with the defaults, while
// the setters go through Runtime::Get() instead.
ScreenState* CurrentScreen() {
    Runtime* rt = Runtime::Current();
    if (!rt) return nullptr;
    if (g_screenAtHand.runtime == rt && g_screenAtHand.screen) return g_screenAtHand.screen;
    ScreenState* s = &rt->Service<ScreenState>();
    g_screenAtHand = {rt, s};
    return s;
}

std::vector<std::string>& LayerNames() {
    // Configuration set at start-up, like the component registry.
    static std::vector<std::string> names{"Default"};
    return names;
}

}  // namespace

int Screen::width() {
    auto* s = CurrentScreen();
    return s ? s->width : kDefaultWidth;
}
int Screen::height() {
    auto* s = CurrentScreen();
    return s ? s->height : kDefaultHeight;
}
float Screen::dpi() {
    auto* s = CurrentScreen();
    return s ? s->dpi : 160;
}
Rect Screen::safeArea() {
    auto* s = CurrentScreen();
    // An area without width or height stands for the whole screen, so setting an empty one also
    // undoes an earlier safe area.
    if (!s || s->safeArea.width <= 0 || s->safeArea.height <= 0) return Rect(0, 0, float(width()), float(height()));
    return s->safeArea;
}
void Screen::SetResolution(int w, int h) {
    auto& s = Runtime::Get().Service<ScreenState>();
    s.width = std::clamp(w, 1, 8192);
    s.height = std::clamp(h, 1, 8192);
}
// Zero, negative and NaN values all fail the comparison and fall back to 160.
void Screen::SetDpi(float dpi) { Runtime::Get().Service<ScreenState>().dpi = dpi > 0 ? dpi : 160; }
void Screen::SetSafeArea(Rect area) { Runtime::Get().Service<ScreenState>().safeArea = area; }

// A layer's place in the list is its sorting value. Defining Back and Front gives Default 0, Back
// 1 and Front 2; a list that names Default itself decides where it goes.
void SortingLayer::Define(const std::vector<std::string>& backToFront) {
    LayerNames() = backToFront;
    if (std::find(LayerNames().begin(), LayerNames().end(), "Default") == LayerNames().end())
        LayerNames().insert(LayerNames().begin(), "Default");
    ui::NoteRaycastInput();  // canvases seen by cameras sort by layer
}

int SortingLayer::Value(const std::string& name) {
    auto& names = LayerNames();
    auto it = std::find(names.begin(), names.end(), name);
    if (it != names.end()) return static_cast<int>(it - names.begin());
    // An unknown name is added at the end, so it sorts in front of every layer known so far and
    // keeps that value until the next Define. The order in which new names are first asked for
    // therefore matters.
    names.push_back(name);
    return static_cast<int>(names.size()) - 1;
}

void ScreenCapture::CaptureScreenshot(const std::string& file) {
    std::filesystem::path p(file);
    // The file is not written here: the path is queued, and the next OnRender draws a frame and
    // saves it there.
    if (p.is_relative()) p = Paths::PersistentDataPath() / p;
    FrameRenderer::Get().RequestCapture(p);
}

Bitmap ScreenCapture::CaptureScreenshotAsBitmap() {
    auto& fr = FrameRenderer::Get();
    // Renders a whole frame now, so the picture shows the present state and not the last frame
    // drawn.
    fr.Render();
    return fr.frame();
}

// ---- renderers --------------------------------------------------------------------

int Renderer::sortingLayerValue() const { return SortingLayer::Value(sortingLayerName_); }

void Renderer::Load(const nlohmann::json& p) {
    props::Get(p, "sortingLayerName", sortingLayerName_);
    props::Get(p, "sortingOrder", sortingOrder_);
    bool en = enabled();
    props::Get(p, "enabled", en);
    if (!en) SetEnabled(false);
}

void RectClip2D::Load(const nlohmann::json& p) {
    Behaviour::Load(p);
    if (auto* r = props::Find(p, "rect")) {
        if (!r->is_array() || r->size() != 4) throw std::runtime_error("rect: expected [x, y, width, height]");
        rect_ = Rect((*r)[0].get<float>(), (*r)[1].get<float>(), (*r)[2].get<float>(), (*r)[3].get<float>());
    }
}

// Sends the origin and the ends of the two unit axes through the transform and builds the 2D map
// from where they land. That takes in the parents' effect as well; z is dropped.
Affine2 LocalToWorld(const Transform* t) {
    const Vec3 o = t->TransformPoint({0, 0, 0});
    const Vec3 x = t->TransformPoint({1, 0, 0});
    const Vec3 y = t->TransformPoint({0, 1, 0});
    return Affine2::FromPoints(o.xy(), x.xy(), y.xy());
}

// ---- frame renderer -------------------------------------------------------------

FrameRenderer::FrameRenderer(Runtime& rt) : rt_(rt) {
    hook_ = rt.onRender.Add([this] { OnRender(); });
}

FrameRenderer::~FrameRenderer() {
    // The hook goes first so no further frame can start; a paint still under way is then completed
    // before the bitmap and workers it uses are destroyed.
    rt_.onRender.Remove(hook_);
    if (inFlight_) FinishRender();
}

FrameRenderer& FrameRenderer::Get() { return Runtime::Get().Service<FrameRenderer>(); }

void FrameRenderer::RequestCapture(std::filesystem::path file) { captures_.push_back(std::move(file)); }

void FrameRenderer::OnRender() {
    // When not drawing every frame, a waiting capture is enough to cause one.
    if (!everyFrame_ && captures_.empty()) return;
    BeginRender();
    // The presenter gets the previous finished frame while the new one is being painted, so what
    // it shows is one frame behind. The captures below come after FinishRender and get the new
    // frame.
    if (presenter_) presenter_(frame_);
    FinishRender();
    auto files = std::move(captures_);
    captures_.clear();
    for (auto& f : files) {
        std::string err;
        if (Png::Write(f, frame_, &err)) {
            ++capturesWritten_;
        } else {
            ++capturesFailed_;
            lastCaptureError_ = err;
            Log::Error("screenshot failed: " + err);
        }
    }
}

namespace {

// One entry in a camera's drawing order. Just one of renderer, canvas and skeleton is set, and the
// drawing loop goes by which one is not null.
struct WorldItem {
    int layer, order;
    float z;
    int seq;
    Renderer* renderer = nullptr;
    Canvas* canvas = nullptr;
    Behaviour* skeleton = nullptr;
    const RectClip2D* clip = nullptr;
};

// A world drawer with the clip in force where it stands (null: none).
template <class T>
struct Clipped {
    T* item;
    const RectClip2D* clip;
};

// Holds plain pointers into the object tree, so it is good only for the frame being recorded;
// BeginRender builds a new one each time.
struct Collected {
    std::vector<Clipped<Renderer>> renderers;
    std::vector<Canvas*> canvases;  // root canvases and nested ones with their own sorting
    std::vector<Clipped<Behaviour>> skeletons;
};

void Collect(GameObject* go, Collected& out, const RectClip2D* clip) {
    // The clip is looked for in a pass of its own, so it covers all drawers of the object whatever
    // the order of its components. An inner clip replaces the outer one and is not cut to it.
    for (auto& c : go->components())
        if (auto* rc = dynamic_cast<RectClip2D*>(c.get()); rc && rc->enabled()) clip = rc;
    for (auto& c : go->components()) {
        if (auto* r = dynamic_cast<Renderer*>(c.get())) {
            if (r->enabled()) out.renderers.push_back({r, clip});
        } else if (auto* cv = dynamic_cast<Canvas*>(c.get())) {
            // A nested canvas that sorts with a canvas above it fails this test and gets no entry
            // of its own.
            if (cv->enabled() && cv->sortingCanvas() == cv) out.canvases.push_back(cv);
        }
#if SWAPSTEAD_HAS_SKELETON
        else if (auto* sk = dynamic_cast<SkeletonAnimation*>(c.get())) {
            if (sk->enabled()) out.skeletons.push_back({sk, clip});
        }
#endif
    }
    Transform* t = go->transform();
    for (int i = 0; i < t->childCount(); ++i) {
        GameObject* child = t->GetChild(i)->gameObject();
        // The clip is passed by value, so one child's clip never reaches its siblings. An inactive
        // child is skipped with everything under it.
        if (child->activeSelf()) Collect(child, out, clip);
    }
}

// The clip's rectangle in frame pixels: the box around its four corners.
void PushClipOf(Painter& painter, const Affine2& worldToTarget, const RectClip2D& clip) {
    const Affine2 m = worldToTarget * LocalToWorld(clip.transform());
    const Rect r = clip.rect();
    const Vec2 c[4] = {m({r.x, r.y}), m({r.xMax(), r.y}), m({r.xMax(), r.yMax()}), m({r.x, r.yMax()})};
    // Min and max are searched for because the map flips y and may rotate, so no corner is known
    // to be the smallest.
    float x0 = c[0].x, y0 = c[0].y, x1 = c[0].x, y1 = c[0].y;
    for (const Vec2& p : c) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    painter.PushClip(x0, y0, x1, y1);
}

// Maps world units to pixels with the camera at the centre and y turned downwards. At 100 pixels
// per unit, 800 by 600 and a camera at (1, 2), the offsets are 300 and 500, and the point (1, 2)
// lands on (400, 300).
Affine2 CameraMap(const Camera& cam, int w, int h) {
    const float ppu = cam.pixelsPerUnit();
    const Vec3 p = cam.transform()->position();
    return {ppu, 0, 0, -ppu, w / 2.0f - p.x * ppu, h / 2.0f + p.y * ppu};
}

}  // namespace

// Draws the collected items as this camera sees them, into a picture of w by h that may be the
// screen or a texture. The collection comes as a void pointer because its type is local to this
// source file, so callers must pass a Collected.
void FrameRenderer::DrawCamera(Camera& camera, const void* collected, Painter& painter, int w, int h) {
    const Collected& all = *static_cast<const Collected*>(collected);
    Camera* cam = &camera;
    if (cam->clearFlags() == Camera::ClearFlags::SolidColor) {
        Color bg = cam->backgroundColor();
        // The background is made opaque whatever alpha the camera's colour has.
        bg.a = 1;
        painter.Clear(ToColor32(bg));
    }
    std::vector<WorldItem> items;
    const Vec3 camPos = cam->transform()->position();
    int seq = 0;
    for (const auto& [r, clip] : all.renderers)
        items.push_back({r->sortingLayerValue(), r->sortingOrder(), r->transform()->position().z - camPos.z, seq++, r,
                         nullptr, nullptr, clip});
#if SWAPSTEAD_HAS_SKELETON
    for (const auto& [b, clip] : all.skeletons) {
        auto* sk = static_cast<SkeletonAnimation*>(b);
        items.push_back({SortingLayer::Value(sk->sortingLayerName.empty() ? "Default" : sk->sortingLayerName),
                         sk->sortingOrder, sk->transform()->position().z - camPos.z, seq++, nullptr, nullptr, sk, clip});
    }
#endif
    for (Canvas* cv : all.canvases) {
        if (cv->drawsAsOverlay()) continue;
        const Canvas* root = cv->rootCanvas();
        // A screen-space canvas belongs to one camera and is left out for others; the root is
        // asked because nested canvases follow its mode. Canvases in the remaining modes are drawn
        // by every camera.
        if (root->renderMode() == Canvas::RenderMode::ScreenSpaceCamera && root->eventCamera() != cam) continue;
        // No clip is given, so a RectClip2D does not cut canvases.
        items.push_back({cv->sortingLayerValue(), cv->sortingOrder(), cv->transform()->position().z - camPos.z, seq++, nullptr, cv});
    }
    // Sorts back to front: layer, then order, then distance with the larger z first. Under a
    // camera at z -10, items at 5 and 2 have 15 and 12, so the one at 5 is drawn first. In a full
    // tie seq decides, which puts renderers before skeletons and those before canvases.
    std::stable_sort(items.begin(), items.end(), [](const WorldItem& a, const WorldItem& b) {
        if (a.layer != b.layer) return a.layer < b.layer;
        if (a.order != b.order) return a.order < b.order;
        if (a.z != b.z) return a.z > b.z;
        return a.seq < b.seq;
    });
    DrawContext ctx{painter, CameraMap(*cam, w, h), cam, 1};
    for (auto& it : items) {
        if (it.clip) PushClipOf(painter, ctx.worldToTarget, *it.clip);
        if (it.renderer) {
            Renderer* r = it.renderer;
            rt_.Guard("Draw", r, [&] { r->Draw(ctx); });
        } else if (it.canvas) {
            ui::DrawCanvas(*it.canvas, ctx);
        }
#if SWAPSTEAD_HAS_SKELETON
        else if (it.skeleton) {
            auto* sk = static_cast<SkeletonAnimation*>(it.skeleton);
            rt_.Guard("Draw", sk, [&] {
                DrawSkeletonFigure(painter, ctx.worldToTarget * LocalToWorld(sk->transform()), *sk, 0.01f, 0.24f, 1);
            });
        }
#endif
        if (it.clip) painter.PopClip();
    }
}

void FrameRenderer::SetRepaintChangedOnly(bool on) {
    // The running paint is completed under the old setting. The flag is also stored, since the
    // painter may not exist yet and takes it when it is created.
    if (inFlight_) FinishRender();
    changedOnly_ = on;
    if (painter_) painter_->SetRepaintChangedOnly(on);
}

void FrameRenderer::Render() {
    BeginRender();
    FinishRender();
}

void FrameRenderer::FinishRender() {
    if (!inFlight_) return;
    painter_->FinishPaint();
    inFlight_ = false;
    // The two bitmaps trade places, so the old frame's memory is reused for the next paint, and
    // the change record moves along with its picture.
    std::swap(frame_, painting_);
    std::swap(change_, paintingChange_);
    ++framesDrawn_;
}

void FrameRenderer::BeginRender() {
    // A frame begun and not yet finished is completed first, because both would otherwise paint
    // into the same bitmap.
    if (inFlight_) FinishRender();
    const int w = Screen::width(), h = Screen::height();
    // Compared every frame because the resolution can change at any time; the finished frame_
    // keeps its old size until the swap.
    if (painting_.width() != w || painting_.height() != h) painting_ = Bitmap(w, h);
    if (!painter_) {
        painter_ = std::make_unique<Painter>(painting_);
        painter_->SetRepaintChangedOnly(changedOnly_);
    }
    if (!workers_) workers_ = std::make_unique<PaintWorkers>();
    ui::PrepareFrame();
    Painter& painter = *painter_;
    painter.BeginRecording();

    Collected all;
    for (auto& root : rt_.roots())
        if (root->activeSelf()) Collect(root.get(), all, nullptr);

    auto cams = Camera::allCameras();
    // Cameras with a picture of their own draw first, so the raw images of
    // this frame show this frame's picture; each picture is painted again
    // only where its drawings changed, and keeps its texture when none did.
    for (Camera* cam : cams) {
        const auto& target = cam->targetTexture();
        if (!target) continue;
        DrawCamera(*cam, &all, target->BeginDrawing(), target->width(), target->height());
        target->FinishDrawing(workers_.get());
    }
    // Cameras with a texture are done and must not draw on the screen as well.
    std::erase_if(cams, [](Camera* c) { return c->targetTexture() != nullptr; });
    // If the first camera does not clear, or there is none, the screen starts as opaque black, so
    // the reused bitmap's old picture cannot show through.
    if (cams.empty() || cams.front()->clearFlags() != Camera::ClearFlags::SolidColor) painter.Clear({0, 0, 0, 255});
    for (Camera* cam : cams) DrawCamera(*cam, &all, painter, w, h);
    std::vector<Canvas*> overlays;
    for (Canvas* cv : all.canvases)
        if (cv->drawsAsOverlay()) overlays.push_back(cv);
    // Overlays go by sortingOrder alone, without their layer; the stable sort keeps equal ones in
    // tree order.
    std::stable_sort(overlays.begin(), overlays.end(), [](Canvas* a, Canvas* b) {
        return a->sortingOrder() < b->sortingOrder();
    });
    // Overlay units are screen pixels with y counted from the bottom: at a height of 600, y = 0
    // maps to 600 and y = 600 to the top row.
    DrawContext octx{painter, Affine2{1, 0, 0, -1, 0, static_cast<float>(h)}, nullptr, 1};
    for (Canvas* cv : overlays) ui::DrawCanvas(*cv, octx);
    const std::uint64_t last = frame_.stamp();
    painter.StartPaint(*workers_);
    // Names the frame the changed bands are measured against, which is the last finished one; 0
    // means there is none yet. It travels with the picture and becomes visible only at the swap.
    paintingChange_.since = framesDrawn_ > 0 ? last : 0;
    paintingChange_.bandRows = Painter::bandRows();
    paintingChange_.bands = painter.changedBands();
    inFlight_ = true;
}

}  // namespace engine
