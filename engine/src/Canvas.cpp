#include "engine/Canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

#include <nlohmann/json.hpp>

#include "Props.h"
#include "SkeletonDraw.h"
#include "UIInternal.h"
#include "engine/Camera.h"
#include "engine/EventSystem.h"
#include "engine/Graphic.h"
#include "engine/Layout.h"
#include "engine/Material.h"
#include "engine/RectTransform.h"
#include "engine/Runtime.h"
#include "engine/Screen.h"
#include "LayoutDirty.h"

namespace engine {

struct CanvasLayoutAccess {
    static void Mark(Canvas& c) { c.layoutDirty_ = true; }
    // Lays out a root canvas's tree when something in it changed.
    static void Prepare(Canvas& c, bool all) {
        // Images size themselves by the root's texels per unit, a plain field.
        if (c.referencePixelsPerUnit != c.laidOutPixelsPerUnit_) {
            c.laidOutPixelsPerUnit_ = c.referencePixelsPerUnit;
            c.layoutDirty_ = true;
        }
        if (!all && !c.layoutDirty_) return;
        c.layoutDirty_ = false;
        if (auto* rt = c.rectTransform()) LayoutRebuilder::ForceRebuildLayoutImmediate(rt);
    }
    // What Canvas::eventCamera answers for a root canvas.
    static Camera* RootEventCamera(const Canvas& root) {
        if (root.renderMode_ == Canvas::RenderMode::ScreenSpaceOverlay) return nullptr;
        Camera* c = root.worldCamera_.Get();
        if (!c && root.renderMode_ == Canvas::RenderMode::WorldSpace) c = Camera::main();
        return c;
    }
    // Canvas::UpdateRoot for a canvas known to be a root.
    static void PlaceRoot(Canvas& c);
};

namespace {

// The last pointer raycast and what it read beyond the raycast generation:
// the screen, the cameras the canvases see through, the masks it passed (their
// showMaskGraphic is a plain field). A hit is reused while all of these and the
// point stay the same; a filter that does not version its inputs (game code)
// turns the reuse off for the raycast that asked it.
struct RaycastMemo {
    struct CameraState {
        Ref<Camera> camera;
        Vec3 position;
        float size = 0, depth = 0;
        int width = 0, height = 0;
        bool hasTarget = false;
        bool operator==(const CameraState&) const = default;
    };
    static CameraState StateOf(const Camera* c) {
        return {Ref<Camera>(const_cast<Camera*>(c)), c->transform()->position(), c->orthographicSize(), c->depth(),
                c->pixelWidth(), c->pixelHeight(), c->targetTexture() != nullptr};
    }

    bool valid = false;
    Vec2 point;
    std::uint64_t generation = 0;
    int screenW = 0, screenH = 0;
    bool hadMain = false;
    Ref<Camera> main;
    std::vector<CameraState> cameras;
    std::vector<std::pair<Ref<Mask>, bool>> masks;
    // The answer.
    bool hit = false;
    Ref<Graphic> graphic;
    Ref<Canvas> canvas;
    Ref<Camera> camera;
};

// The UI's frame work: canvases are placed and laid out once a frame after
// LateUpdate, before drawing.
class UISystem {
public:
    explicit UISystem(Runtime& rt) : rt_(rt) {
        // Where there is UI there are pointer events.
        rt.Service<EventSystem>();
        lateHook_ = rt.onAfterLateUpdate.Add([this] {
            Prepare();
            lateDone_ = true;
        });
        endHook_ = rt.onFrameEnd.Add([this] { lateDone_ = false; });
    }
    ~UISystem() {
        rt_.onAfterLateUpdate.Remove(lateHook_);
        rt_.onFrameEnd.Remove(endHook_);
    }

    // Places the root canvases, then lays out the trees that changed since
    // their last pass (a still UI costs nothing here, however often it is asked).
    void Prepare() {
        // The roots are found once a call: placing them, checking the layout
        // parameters and laying out run engine code only, which enables,
        // disables and moves no canvas. Which canvases are roots changes only
        // with what a raycast reads too (canvases enabled, objects activated,
        // moved or given canvases), so the list is kept while the raycast
        // generation stays: a frame's second pass mostly finds the first's.
        if (rootsGeneration_ != ui::RaycastGeneration()) {
            rootsGeneration_ = ui::RaycastGeneration();
            roots_.clear();
            for (auto& r : canvases) {
                Canvas* c = r.Get();
                if (c && c->isActiveAndEnabled() && c->isRootCanvas()) roots_.push_back(r);
            }
        }
        // A copy: placing a root may count as a change, and the next call
        // then finds the roots again.
        const std::vector<Ref<Canvas>> roots = roots_;
        for (auto& r : roots)
            if (Canvas* c = r.Get()) CanvasLayoutAccess::PlaceRoot(*c);
        ui::CheckLayoutParams();
        const bool all = std::exchange(allDirty, false);
        for (auto& r : roots)
            if (Canvas* c = r.Get(); c && c->isActiveAndEnabled()) CanvasLayoutAccess::Prepare(*c, all);
    }

    Runtime& rt_;
    std::vector<Ref<Canvas>> canvases;
    std::vector<Ref<Canvas>> roots_;  // the root canvases at rootsGeneration_
    std::uint64_t rootsGeneration_ = 0;
    RaycastMemo raycast;
    bool lateDone_ = false;
    bool allDirty = true;
    std::uint64_t lateHook_ = 0, endHook_ = 0;
};

UISystem& TheUI() { return Runtime::Get().Service<UISystem>(); }

int g_layoutPassDepth = 0;  // > 0 while a layout pass runs: marks are its own results

Canvas* EnabledCanvasOn(const GameObject* go) {
    for (auto& c : go->components())
        if (c->Is(Component::kCanvas))
            if (auto* cv = static_cast<Canvas*>(c.get()); cv->enabled()) return cv;
    return nullptr;
}

Canvas* ParentCanvas(const Canvas* c) {
    for (Transform* t = c->transform()->parent(); t; t = t->parent())
        if (Canvas* p = EnabledCanvasOn(t->gameObject())) return p;
    return nullptr;
}

}  // namespace

// ---- layout marks ---------------------------------------------------------------

namespace ui {

namespace {
// Per thread, as runtimes are: a runtime and its objects live on one thread.
thread_local std::uint64_t g_raycastGeneration = 1;
thread_local std::uint64_t g_untrackedReads = 0;
}  // namespace

void NoteRaycastInput() { ++g_raycastGeneration; }

void NoteRaycastInput(const Transform* t) {
    if (!t || !t->holdsUI()) return;
    ++g_raycastGeneration;
    // Every transform above a UI transform holds UI: it moves it along.
    for (Transform* p = t->parent_; p && !p->uiBelow_; p = p->parent_) p->uiBelow_ = true;
}

void NoteRaycastGeometryRead(const Transform* t) {
    // The whole chain, each time: a subtree moved under a new parent brings
    // its marks but its new parents have none yet.
    for (Transform* p = const_cast<Transform*>(t); p; p = p->parent_) p->raycastGeometry_ = true;
}

std::uint64_t RaycastGeneration() { return g_raycastGeneration; }
void NoteUntrackedRaycastInput() { ++g_untrackedReads; }

void MarkLayoutDirty(const Transform* t) {
    // What changes a layout (structure, activity, components, rects) also
    // changes what a raycast finds; a layout pass's own results count too.
    NoteRaycastInput(t);
    MarkLayoutOnly(t);
}

void MarkLayoutOnly(const Transform* t) {
    if (g_layoutPassDepth > 0 || !t || !t->isRectTransform()) return;
    Canvas* root = nullptr;
    for (; t; t = t->parent())
        if (Canvas* c = EnabledCanvasOn(t->gameObject())) root = c;
    if (root) CanvasLayoutAccess::Mark(*root);
}

LayoutPassScope::LayoutPassScope() { ++g_layoutPassDepth; }
LayoutPassScope::~LayoutPassScope() { --g_layoutPassDepth; }

}  // namespace ui

// ---- Canvas ---------------------------------------------------------------------

int Canvas::sortingLayerValue() const { return SortingLayer::Value(sortingLayerName_); }

bool Canvas::isRootCanvas() const { return ParentCanvas(this) == nullptr; }

Canvas* Canvas::rootCanvas() const {
    const Canvas* c = this;
    while (Canvas* p = ParentCanvas(c)) c = p;
    return const_cast<Canvas*>(c);
}

const Canvas* Canvas::sortingCanvas() const {
    const Canvas* c = this;
    while (!c->overrideSorting_) {
        Canvas* p = ParentCanvas(c);
        if (!p) break;
        c = p;
    }
    return c;
}

namespace {

float RootScaleFactor(const Canvas& root) {
    using ScaleMode = Canvas::ScaleMode;
    ScaleMode mode = root.scaleMode;
    Vec2 ref = root.referenceResolution;
    float match = root.matchWidthOrHeight, constant = root.constantScaleFactor;
    const CanvasScaler* s = nullptr;
    for (auto& c : root.gameObject()->components())
        if (c->Is(Component::kCanvasScaler)) {
            s = static_cast<const CanvasScaler*>(c.get());
            break;
        }
    if (s && s->enabled()) {
        mode = s->uiScaleMode;
        ref = s->referenceResolution;
        match = s->matchWidthOrHeight;
        constant = s->scaleFactor;
    }
    if (mode == ScaleMode::ConstantPixelSize) return constant > 0 ? constant : 1;
    if (ref.x <= 0 || ref.y <= 0) return 1;
    // Matching in log space keeps the scale halfway between the two fits.
    // Every root asks this twice a frame, mostly with the same numbers: the
    // last answer is kept (the same inputs give the same float).
    struct Last {
        float w = -1, h = -1, rx = 0, ry = 0, match = 0, scale = 1;
    };
    static Last last;
    const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    if (w == last.w && h == last.h && ref.x == last.rx && ref.y == last.ry && match == last.match) return last.scale;
    const float lw = std::log2(w / ref.x), lh = std::log2(h / ref.y);
    const float m = std::clamp(match, 0.0f, 1.0f);
    last = {w, h, ref.x, ref.y, match, std::exp2(lw + (lh - lw) * m)};
    return last.scale;
}

}  // namespace

float Canvas::scaleFactor() const { return RootScaleFactor(*rootCanvas()); }

Camera* Canvas::eventCamera() const { return CanvasLayoutAccess::RootEventCamera(*rootCanvas()); }

RectTransform* Canvas::rectTransform() const {
    Transform* t = transform();
    return t->isRectTransform() ? static_cast<RectTransform*>(t) : nullptr;
}

void Canvas::UpdateRoot() {
    if (isRootCanvas()) CanvasLayoutAccess::PlaceRoot(*this);
}

void CanvasLayoutAccess::PlaceRoot(Canvas& c) {
    if (c.renderMode_ == Canvas::RenderMode::WorldSpace) return;
    RectTransform* rt = c.rectTransform();
    if (!rt) return;
    const float s = RootScaleFactor(c);
    const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    rt->SetAnchorMin({0, 0});
    rt->SetAnchorMax({0, 0});
    rt->SetPivot({0.5f, 0.5f});
    rt->SetSizeDelta({w / s, h / s});
    rt->SetLocalEulerAngles({0, 0, 0});
    Camera* cam = RootEventCamera(c);
    if (!cam) {
        rt->SetLocalScale({s, s, 1});
        rt->SetPosition({w / 2, h / 2, 0});
    } else {
        const float unitsPerPixel = 1.0f / cam->pixelsPerUnit();
        rt->SetLocalScale({s * unitsPerPixel, s * unitsPerPixel, 1});
        const Vec3 cp = cam->transform()->position();
        rt->SetPosition({cp.x, cp.y, cp.z + c.planeDistance_});
    }
}

void Canvas::ForceUpdateCanvases() {
    if (Runtime::Current()) TheUI().Prepare();
}

void Canvas::Awake() {
    // A canvas lives on a RectTransform; one made in code gets it here.
    if (!rectTransform()) gameObject()->AddComponent<RectTransform>();
    if (!worldCamera_ && !cameraPath_.empty()) {
        if (cameraPath_ == "main") worldCamera_ = Ref<Camera>(Camera::main());
        else if (GameObject* go = GameObject::Find(cameraPath_)) worldCamera_ = Ref<Camera>(go->GetComponent<Camera>());
    }
}

void Canvas::OnEnable() {
    auto& ui = TheUI();
    ui.canvases.emplace_back(this);
    ui::NoteRaycastInput();
    // Which canvases are roots may have changed: every tree lays out again.
    ui.allDirty = true;
    layoutDirty_ = true;
    if (isRootCanvas()) UpdateRoot();
}

void Canvas::OnDisable() {
    auto& ui = TheUI();
    std::erase_if(ui.canvases, [this](const Ref<Canvas>& r) { return r.Get() == this || !r; });
    ui.allDirty = true;
    ui::NoteRaycastInput();
}

void Canvas::Load(const nlohmann::json& p) {
    props::GetEnum(p, "renderMode", renderMode_,
                   {{"ScreenSpaceOverlay", RenderMode::ScreenSpaceOverlay},
                    {"ScreenSpaceCamera", RenderMode::ScreenSpaceCamera},
                    {"WorldSpace", RenderMode::WorldSpace}});
    // "camera": a camera object's name or path, or "main".
    props::Get(p, "camera", cameraPath_);
    props::Get(p, "planeDistance", planeDistance_);
    props::Get(p, "sortingLayerName", sortingLayerName_);
    props::Get(p, "sortingOrder", sortingOrder_);
    props::Get(p, "overrideSorting", overrideSorting_);
    props::GetEnum(p, "scaleMode", scaleMode,
                   {{"ConstantPixelSize", ScaleMode::ConstantPixelSize}, {"ScaleWithScreenSize", ScaleMode::ScaleWithScreenSize}});
    props::Get(p, "referenceResolution", referenceResolution);
    props::Get(p, "matchWidthOrHeight", matchWidthOrHeight);
    props::Get(p, "scaleFactor", constantScaleFactor);
    props::Get(p, "referencePixelsPerUnit", referencePixelsPerUnit);
    ui::NoteRaycastInput();
}

void CanvasScaler::Load(const nlohmann::json& p) {
    props::GetEnum(p, "uiScaleMode", uiScaleMode,
                   {{"ConstantPixelSize", Canvas::ScaleMode::ConstantPixelSize},
                    {"ScaleWithScreenSize", Canvas::ScaleMode::ScaleWithScreenSize}});
    props::Get(p, "referenceResolution", referenceResolution);
    props::Get(p, "matchWidthOrHeight", matchWidthOrHeight);
    props::Get(p, "scaleFactor", scaleFactor);
    props::Get(p, "referencePixelsPerUnit", referencePixelsPerUnit);
}

// ---- frame work, drawing, raycast order --------------------------------------------

namespace ui {

void PrepareFrame() {
    auto& ui = TheUI();
    if (!ui.lateDone_) ui.Prepare();
}

GameObject* ResolvePath(GameObject* from, const std::string& path) {
    if (!from) return nullptr;
    Transform* t = from->transform();
    std::string_view rest = path;
    while (rest.substr(0, 3) == "../" || rest == "..") {
        t = t->parent();
        if (!t) return nullptr;
        rest.remove_prefix(rest.size() >= 3 ? 3 : 2);
    }
    if (rest.empty() || rest == ".") return t->gameObject();
    Transform* found = t->Find(rest);
    return found ? found->gameObject() : nullptr;
}

namespace {

bool OwnsSubtree(const GameObject* go) {
    Canvas* c = EnabledCanvasOn(go);
    return c && c->sortingCanvas() == c;
}

struct Walker {
    // Calls f(graphic, alpha) for every enabled graphic of the item in drawing
    // order; onMask(rect, push) around the children of masks.
    template <class GraphicFn, class MaskFn>
    static void Walk(GameObject* go, bool itemRoot, float alpha, GraphicFn& f, MaskFn& onMask) {
        if (!go->activeSelf()) return;
        if (!itemRoot && OwnsSubtree(go)) return;
        for (auto& c : go->components())
            if (c->Is(Component::kCanvasGroup))
                if (auto* g = static_cast<CanvasGroup*>(c.get()); g->enabled())
                    alpha = g->ignoreParentGroups() ? g->alpha() : alpha * g->alpha();
        RectTransform* masked = nullptr;
        bool showMaskGraphic = true;
        for (auto& c : go->components()) {
            if (c->Is(Component::kMask) && static_cast<Mask*>(c.get())->enabled()) {
                masked = go->transform()->isRectTransform() ? static_cast<RectTransform*>(go->transform()) : nullptr;
                showMaskGraphic = static_cast<Mask*>(c.get())->showMaskGraphic;
            } else if (c->Is(Component::kRectMask2D) && static_cast<RectMask2D*>(c.get())->enabled()) {
                masked = go->transform()->isRectTransform() ? static_cast<RectTransform*>(go->transform()) : nullptr;
            }
        }
        if (showMaskGraphic)
            for (auto& c : go->components()) {
                if (c->Is(Component::kGraphic)) {
                    if (auto* g = static_cast<Graphic*>(c.get()); g->enabled()) f(g, alpha);
                }
#if SWAPSTEAD_HAS_SKELETON
                else if (c->Is(Component::kSkeletonGraphic)) {
                    if (auto* sk = static_cast<SkeletonGraphic*>(c.get()); sk->enabled())
                        if constexpr (std::is_invocable_v<GraphicFn&, SkeletonGraphic*, float>) f(sk, alpha);
                }
#endif
            }
        if (masked) onMask(masked, true);
        Transform* t = go->transform();
        for (int i = 0; i < t->childCount(); ++i) Walk(t->GetChild(i)->gameObject(), false, alpha, f, onMask);
        if (masked) onMask(masked, false);
    }
};

// Alpha of the canvas groups above an object (itself excluded).
float InheritedAlpha(const GameObject* go) {
    float a = 1;
    for (Transform* t = go->transform()->parent(); t; t = t->parent()) {
        bool stop = false;
        for (auto& c : t->gameObject()->components())
            if (c->Is(Component::kCanvasGroup))
                if (auto* g = static_cast<CanvasGroup*>(c.get()); g->enabled()) {
                    a *= g->alpha();
                    stop = stop || g->ignoreParentGroups();
                }
        if (stop) break;
    }
    return a;
}

void DrawOne(Graphic* g, float alpha, DrawContext& ctx) {
    RectTransform* rt = g->rectTransform();
    if (!rt) return;
    Color c = g->color();
    const Color tint = g->tint();
    c = {c.r * tint.r, c.g * tint.g, c.b * tint.b, c.a * tint.a * g->rendererAlpha() * alpha * ctx.alpha};
    if (c.a <= 0) return;
    const Affine2 local = ctx.worldToTarget * LocalToWorld(rt);
    Runtime& run = Runtime::Get();
    // Effects first, so the graphic itself is drawn over its shadow and outline.
    for (auto& comp : g->gameObject()->components()) {
        if (!comp->Is(Component::kShadow)) continue;
        auto* s = static_cast<Shadow*>(comp.get());
        if (!s->enabled()) continue;
        Color ec = s->effectColor;
        if (s->useGraphicAlpha) ec.a *= c.a;
        std::vector<Vec2> offsets;
        const Vec2 d = s->effectDistance;
        if (dynamic_cast<Outline*>(s)) offsets = {{d.x, d.y}, {d.x, -d.y}, {-d.x, d.y}, {-d.x, -d.y}};
        else offsets = {d};
        for (Vec2 o : offsets) {
            GraphicDrawContext gc{ctx.painter, local * Affine2{1, 0, 0, 1, o.x, o.y}, ec, ec, true};
            run.Guard("Draw", g, [&] { g->DrawGraphic(gc); });
        }
    }
    const Color mod{tint.r, tint.g, tint.b, tint.a * g->rendererAlpha() * alpha * ctx.alpha};
    GraphicDrawContext gc{ctx.painter, local, c, mod, false};
    run.Guard("Draw", g, [&] { g->material() ? DrawWithMaterial(*g, gc) : g->DrawGraphic(gc); });
}

}  // namespace

void DrawCanvas(Canvas& canvas, DrawContext& ctx) {
    GameObject* go = canvas.gameObject();
    if (!go->activeInHierarchy()) return;
    Painter& painter = ctx.painter;
    int pushed = 0;
    // Masks above a nested canvas still clip it.
    std::vector<RectTransform*> outerMasks;
    for (Transform* t = go->transform()->parent(); t; t = t->parent()) {
        GameObject* o = t->gameObject();
        if (auto* m = o->GetComponent<Mask>(); m && m->enabled())
            if (auto* r = dynamic_cast<RectTransform*>(t)) outerMasks.push_back(r);
        if (auto* m = o->GetComponent<RectMask2D>(); m && m->enabled())
            if (auto* r = dynamic_cast<RectTransform*>(t)) outerMasks.push_back(r);
    }
    auto pushMask = [&](RectTransform* r) {
        Vec3 c[4];
        r->GetWorldCorners(c);
        float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
        for (auto& p : c) {
            const Vec2 q = ctx.worldToTarget(p.xy());
            x0 = std::min(x0, q.x);
            y0 = std::min(y0, q.y);
            x1 = std::max(x1, q.x);
            y1 = std::max(y1, q.y);
        }
        painter.PushClip(x0, y0, x1, y1);
    };
    for (auto* r : outerMasks) {
        pushMask(r);
        ++pushed;
    }
    struct OnDrawable {
        DrawContext& ctx;
        void operator()(Graphic* g, float alpha) const { DrawOne(g, alpha, ctx); }
#if SWAPSTEAD_HAS_SKELETON
        void operator()(SkeletonGraphic* sk, float alpha) const {
            Runtime::Get().Guard("Draw", sk, [&] {
                DrawSkeletonFigure(ctx.painter, ctx.worldToTarget * LocalToWorld(sk->transform()), *sk, 1, 28, alpha * ctx.alpha);
            });
        }
#endif
    } onGraphic{ctx};
    auto onMask = [&](RectTransform* r, bool push) {
        if (push) pushMask(r);
        else painter.PopClip();
    };
    Walker::Walk(go, true, InheritedAlpha(go), onGraphic, onMask);
    while (pushed-- > 0) painter.PopClip();
}

namespace {

struct RaycastItem {
    Canvas* canvas;
    const Camera* camera;
    std::vector<int> path;  // sibling indices from the root list down: hierarchy order
};

// The canvases that own what they draw, topmost first. They come from the
// registry of enabled canvases, not from a walk over every object: the same
// canvases a walk from the roots finds (active, first enabled canvas of their
// object, their own sorting canvas), put in the walk's order by their paths.
std::vector<RaycastItem> RaycastCanvases(RaycastMemo* memo = nullptr) {
    const auto& roots = Runtime::Get().roots();
    std::vector<RaycastItem> items;
    items.reserve(TheUI().canvases.size());
    // Canvases mostly share a few roots, and the root list is long (pools
    // park their objects there): each root is looked up once a call.
    std::vector<std::pair<const GameObject*, int>> rootIndex;
    auto indexOfRoot = [&](const GameObject* go) {
        for (auto& [r, i] : rootIndex)
            if (r == go) return i;
        const auto it = std::find_if(roots.begin(), roots.end(), [go](auto& r) { return r.get() == go; });
        const int i = it == roots.end() ? -1 : static_cast<int>(it - roots.begin());
        rootIndex.emplace_back(go, i);
        return i;
    };
    for (auto& ref : TheUI().canvases) {
        Canvas* c = ref.Get();
        if (!c) continue;
        GameObject* go = c->gameObject();
        if (!go->activeInHierarchy() || EnabledCanvasOn(go) != c || c->sortingCanvas() != c) continue;
        if (std::any_of(items.begin(), items.end(), [c](const RaycastItem& i) { return i.canvas == c; })) continue;
        RaycastItem it{c, c->eventCamera(), {}};
        if (memo && it.camera &&
            std::none_of(memo->cameras.begin(), memo->cameras.end(), [&](auto& s) { return s.camera.Get() == it.camera; }))
            memo->cameras.push_back(RaycastMemo::StateOf(it.camera));
        // What a camera draws into a picture is not on the screen to be touched.
        if (it.camera && it.camera->targetTexture()) continue;
        it.path.reserve(16);  // one allocation for any usual depth
        Transform* t = go->transform();
        for (; t->parent(); t = t->parent()) it.path.push_back(t->GetSiblingIndex());
        const int root = indexOfRoot(t->gameObject());
        if (root < 0) continue;  // not in the scene (yet)
        it.path.push_back(root);
        std::reverse(it.path.begin(), it.path.end());
        items.push_back(std::move(it));
    }
    std::sort(items.begin(), items.end(), [](const RaycastItem& a, const RaycastItem& b) { return a.path < b.path; });
    // Topmost first: overlays above cameras' canvases, then by camera depth,
    // sorting layer, sorting order, and later in the hierarchy above earlier.
    std::stable_sort(items.begin(), items.end(), [](const RaycastItem& a, const RaycastItem& b) {
        const bool ao = a.camera == nullptr, bo = b.camera == nullptr;
        if (ao != bo) return ao;
        if (!ao && a.camera->depth() != b.camera->depth()) return a.camera->depth() > b.camera->depth();
        if (!ao) {
            const int la = a.canvas->sortingLayerValue(), lb = b.canvas->sortingLayerValue();
            if (la != lb) return la > lb;
        }
        if (a.canvas->sortingOrder() != b.canvas->sortingOrder()) return a.canvas->sortingOrder() > b.canvas->sortingOrder();
        return a.path > b.path;
    });
    return items;
}

}  // namespace

std::vector<Target> RaycastTargets() {
    std::vector<Target> out;
    std::vector<Graphic*> drawn;
    auto onGraphic = [&](Graphic* g, float) { drawn.push_back(g); };
    auto onMask = [](RectTransform*, bool) {};
    for (auto& it : RaycastCanvases()) {
        drawn.clear();
        Walker::Walk(it.canvas->gameObject(), true, 1, onGraphic, onMask);
        for (auto r = drawn.rbegin(); r != drawn.rend(); ++r) out.push_back({*r, it.canvas, it.camera});
    }
    return out;
}

namespace {

// The walk's drawing order backwards: the last drawn is asked first, and the
// walk ends at the first graphic that takes the point, so what lies under it
// is never visited. It sees what Walker::Walk sees: active objects, enabled
// graphics, no graphic of a mask that hides its own, no subtree of a canvas
// that sorts itself.
template <class HitFn>
bool WalkTopFirst(GameObject* go, bool itemRoot, HitFn& hit, RaycastMemo& memo) {
    if (!go->activeSelf()) return false;
    if (!itemRoot && OwnsSubtree(go)) return false;
    Transform* t = go->transform();
    for (int i = t->childCount() - 1; i >= 0; --i)
        if (WalkTopFirst(t->GetChild(i)->gameObject(), false, hit, memo)) return true;
    bool showMaskGraphic = true;
    for (auto& c : go->components())
        if (c->Is(Component::kMask) && static_cast<Mask*>(c.get())->enabled()) {
            auto* m = static_cast<Mask*>(c.get());
            showMaskGraphic = m->showMaskGraphic;
            memo.masks.emplace_back(Ref<Mask>(m), showMaskGraphic);
        }
    if (!showMaskGraphic) return false;
    const auto& comps = go->components();
    for (auto c = comps.rbegin(); c != comps.rend(); ++c)
        if ((*c)->Is(Component::kGraphic))
            if (auto* g = static_cast<Graphic*>(c->get()); g->enabled() && g->raycastTarget() && hit(g)) return true;
    return false;
}

}  // namespace

namespace {

bool SameBits(Vec2 a, Vec2 b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Whether the last raycast read what it would read now at `sp`.
bool MemoHolds(const RaycastMemo& m, Vec2 sp) {
    if (!m.valid || !SameBits(m.point, sp) || m.generation != g_raycastGeneration) return false;
    if (m.screenW != Screen::width() || m.screenH != Screen::height()) return false;
    Camera* main = Camera::main();
    if (m.hadMain ? (!main || m.main.Get() != main) : main != nullptr) return false;
    for (auto& c : m.cameras) {
        const Camera* cam = c.camera.Get();
        if (!cam || !(RaycastMemo::StateOf(cam) == c)) return false;
    }
    for (auto& [mask, show] : m.masks) {
        const Mask* live = mask.Get();
        if (!live || live->showMaskGraphic != show) return false;
    }
    return true;
}

std::optional<Target> ComputeFirstHit(Vec2 sp, RaycastMemo& m) {
    m.valid = false;
    m.cameras.clear();
    m.masks.clear();
    const std::uint64_t generation = g_raycastGeneration, untracked = g_untrackedReads;
    Camera* main = Camera::main();
    std::optional<Target> out;
    for (auto& it : RaycastCanvases(&m)) {
        Graphic* found = nullptr;
        // Only what can take the pointer is asked; the rest cannot be hit.
        auto hit = [&](Graphic* g) {
            // From now on a move of this graphic or of anything above it counts.
            NoteRaycastGeometryRead(g->transform());
            if (!g->Raycast(sp, it.camera)) return false;
            found = g;
            return true;
        };
        if (WalkTopFirst(it.canvas->gameObject(), true, hit, m)) {
            out = Target{found, it.canvas, it.camera};
            break;
        }
    }
    // Kept only when nothing was read that goes unversioned, and the
    // raycast itself changed nothing.
    if (generation != g_raycastGeneration || untracked != g_untrackedReads) return out;
    m.valid = true;
    m.point = sp;
    m.generation = generation;
    m.screenW = Screen::width();
    m.screenH = Screen::height();
    m.hadMain = main != nullptr;
    m.main = Ref<Camera>(main);
    m.hit = out.has_value();
    m.graphic = Ref<Graphic>(out ? out->graphic : nullptr);
    m.canvas = Ref<Canvas>(out ? out->canvas : nullptr);
    m.camera = Ref<Camera>(out ? const_cast<Camera*>(out->camera) : nullptr);
    return out;
}

}  // namespace

std::optional<Target> FirstRaycastHit(Vec2 sp) {
    RaycastMemo& m = TheUI().raycast;
    if (MemoHolds(m, sp)) {
        if (!m.hit) return std::nullopt;
        // Nothing was destroyed (that would have counted), but handles are checked all the same.
        Graphic* g = m.graphic.Get();
        Canvas* c = m.canvas.Get();
        const Camera* cam = m.camera.Get();
        const bool hadCamera = m.camera.id() != ObjectId{};
        if (g && c && (cam != nullptr) == hadCamera) return Target{g, c, cam};
    }
    return ComputeFirstHit(sp, m);
}

}  // namespace ui
}  // namespace engine
