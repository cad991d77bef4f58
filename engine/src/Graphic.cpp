/*
 * Draws the flat parts of a UI (plain rectangles, meshes, sprites, textures) through a painter and
 * decides whether a screen point hits them. Drawing enters at DrawGraphic with a context that
 * holds the local-to-target transform and the colours; shapes are worked out in the local space of
 * the object's rect, with y up, and transformed when handed to the painter. Hit tests start at
 * Graphic::Raycast, which checks the rect and then asks the filters on the object and its
 * ancestors, such as canvas groups and masks. The graphics' Load methods run the base class first,
 * and loading announces through ui::NoteRaycastInput that hits may change.
 */
#include "engine/Graphic.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <nlohmann/json.hpp>

#include "ArtMirror.h"
#include "Props.h"
#include "LayoutDirty.h"
#include "TextEngine.h"
#include "UIInternal.h"
#include "engine/Camera.h"
#include "engine/Canvas.h"
#include "engine/RectTransform.h"
#include "engine/RenderTexture.h"

namespace engine {
namespace {

constexpr float kPi = 3.14159265358979f;

void LoadGraphicBase(const nlohmann::json& p, Color& color, bool& raycast) {
    props::Get(p, "color", color);
    props::Get(p, "raycastTarget", raycast);
}

// Maps a texel rectangle onto a local rectangle (texel rows go down, local y up).
Affine2 TexelToLocal(Rect texels, Rect local) {
    // An empty texel side gives scale 0 instead of a division by zero. Texels (10, 20, 4, 8) onto
    // local (0, 0, 8, 16) give sx = sy = 2 and offsets -20 and 56, so row 20 lands on y = 56 - 40
    // = 16, the top edge, and row 28 on y = 0.
    const float sx = texels.width != 0 ? local.width / texels.width : 0;
    const float sy = texels.height != 0 ? local.height / texels.height : 0;
    return {sx, 0, 0, -sy, local.x - texels.x * sx, local.yMax() + texels.y * sy};
}

// Rounds the edges rather than the size, so two patches that share an edge at 3.5 both get 4 and
// neither overlap nor leave a gap.
PixelRect ToRegion(Rect r) {
    return {static_cast<int>(std::lround(r.x)), static_cast<int>(std::lround(r.y)), static_cast<int>(std::lround(r.xMax())),
            static_cast<int>(std::lround(r.yMax()))};
}

void FillLocalRect(GraphicDrawContext& ctx, Rect r, Color c) {
    const Affine2& m = ctx.localToTarget;
    const Vec2 q[4] = {m({r.x, r.y}), m({r.xMax(), r.y}), m({r.xMax(), r.yMax()}), m({r.x, r.yMax()})};
    ctx.painter.FillConvex(q, 4, c);
}

// Local y runs up and the frame's rows down, so a picture drawn the right way
// round has a negative determinant; a positive one shows it mirrored, and a
// drawn picture's label must then be mirrored back.
const Bitmap& PixelsFor(const GraphicDrawContext& ctx, const Texture& tex) {
    return ctx.localToTarget.Determinant() > 0 ? MirroredLabelPixels(tex) : tex.bitmap();
}

// Draws the texel rectangle `texels` of `tex` onto the local rectangle `local`.
void DrawPatch(GraphicDrawContext& ctx, const Bitmap& tex, Rect texels, Rect local) {
    // Empty patches are dropped here, so DrawSliced can pass zero-width borders without testing
    // them.
    if (local.width <= 0 || local.height <= 0 || texels.width <= 0 || texels.height <= 0) return;
    ctx.painter.DrawTexture(tex, ToRegion(texels), ctx.localToTarget * TexelToLocal(texels, local), ctx.color);
}

// Where a ray from c at angle `a` leaves the rectangle.
Vec2 RayExit(Rect r, Vec2 c, float a) {
    const float dx = std::cos(a), dy = std::sin(a);
    // The nearest edge in the ray's direction wins, so c has to lie inside r or on its border.
    float t = 1e30f;
    // The 1e-6 margin matters when c sits on an edge: the cosine of a float 90 degrees is about
    // -4e-8, and without the margin a left edge at distance 0 would win and collapse the triangle.
    if (dx > 1e-6f) t = std::min(t, (r.xMax() - c.x) / dx);
    if (dx < -1e-6f) t = std::min(t, (r.x - c.x) / dx);
    if (dy > 1e-6f) t = std::min(t, (r.yMax() - c.y) / dy);
    if (dy < -1e-6f) t = std::min(t, (r.y - c.y) / dy);
    if (t > 1e29f) t = 0;
    return {c.x + dx * t, c.y + dy * t};
}

// Triangles (centre, p, q) covering the part of r swept from `start` by
// `sweep` radians (negative: clockwise) around c. Each triangle ends on one
// edge, so the pieces are exact.
std::vector<std::array<Vec2, 3>> Sector(Rect r, Vec2 c, float start, float sweep) {
    std::vector<std::array<Vec2, 3>> tris;
    const float len = std::abs(sweep);
    if (len <= 0) return tris;
    const float dir = sweep < 0 ? -1.0f : 1.0f;
    // Cuts are angles measured from start in the direction of the sweep, so both directions share
    // the code below.
    std::vector<float> cuts{0, len};
    const Vec2 corners[4] = {{r.x, r.y}, {r.xMax(), r.y}, {r.xMax(), r.yMax()}, {r.x, r.yMax()}};
    for (Vec2 k : corners) {
        const Vec2 d = k - c;
        // A centre that is itself a corner, as in a Radial90 fill, has no direction to that
        // corner.
        if (std::abs(d.x) < 1e-5f && std::abs(d.y) < 1e-5f) continue;
        float rel = (std::atan2(d.y, d.x) - start) * dir;
        rel = std::fmod(rel, 2 * kPi);
        if (rel < 0) rel += 2 * kPi;
        // Only corners strictly inside the sweep cut it. From the bottom-left corner of a square,
        // over 0 to 90 degrees, the corner at 45 is kept and those at 0 and 90 are dropped, which
        // leaves two triangles.
        if (rel > 1e-5f && rel < len - 1e-5f) cuts.push_back(rel);
    }
    std::sort(cuts.begin(), cuts.end());
    for (std::size_t i = 1; i < cuts.size(); ++i) {
        if (cuts[i] - cuts[i - 1] < 1e-6f) continue;
        tris.push_back({c, RayExit(r, c, start + dir * cuts[i - 1]), RayExit(r, c, start + dir * cuts[i])});
    }
    return tris;
}

}  // namespace

// ---- VertexHelper -------------------------------------------------------------------

void VertexHelper::AddUIVertexQuad(const UIVertex quad[4]) {
    // Taken before the vertices are added, so the indices also fit a helper that already holds
    // some: with 4 present, the triangles are 4, 5, 6 and 6, 7, 4.
    const int base = currentVertCount();
    for (int i = 0; i < 4; ++i) AddVert(quad[i]);
    AddTriangle(base, base + 1, base + 2);
    AddTriangle(base + 2, base + 3, base);
}

// ---- Graphic ----------------------------------------------------------------------

RectTransform* Graphic::rectTransform() const {
    Transform* t = transform();
    return t->isRectTransform() ? static_cast<RectTransform*>(t) : nullptr;
}

void Graphic::SetLayoutDirty() {
    if (gameObject()) ui::MarkLayoutOnly(transform());
}

// The nearest enabled canvas wins, starting with the graphic's own object; disabled ones are
// passed over, and null means none was found.
Canvas* Graphic::canvas() const {
    for (Transform* t = transform(); t; t = t->parent())
        for (auto& c : t->gameObject()->components())
            if (auto* cv = dynamic_cast<Canvas*>(c.get()); cv && cv->enabled()) return cv;
    return nullptr;
}

// The duration is ignored and the tint is set at once. Without useAlpha the alpha of the current
// tint stays as it is.
void Graphic::CrossFadeColor(Color target, float, bool, bool useAlpha) {
    tint_ = useAlpha ? target : Color{target.r, target.g, target.b, tint_.a};
}

void Graphic::CrossFadeAlpha(float alpha, float, bool) { rendererAlpha_ = std::clamp(alpha, 0.0f, 1.0f); }

bool Graphic::Raycast(Vec2 sp, const Camera* cam) {
    if (!isActiveAndEnabled() || !raycastTarget_) return false;
    RectTransform* rt = rectTransform();
    if (!rt || !RectTransformUtility::RectangleContainsScreenPoint(rt, sp, cam)) return false;
    // Once a group with ignoreParentGroups has been asked, groups further up no longer count,
    // while other kinds of filter still do.
    bool ignoreParentGroups = false;
    for (Transform* t = transform(); t; t = t->parent()) {
        bool stop = false;
        for (auto& c : t->gameObject()->components()) {
            // A canvas that overrides sorting cuts the walk off from its ancestors, but only after
            // the rest of its own object's components have been asked, whatever their order.
            if (c->Is(Component::kCanvas))
                if (auto* cv = static_cast<Canvas*>(c.get()); cv->enabled() && cv->overrideSorting()) stop = true;
            if (!c->Is(Component::kRaycastFilter)) continue;
            auto* filter = dynamic_cast<ICanvasRaycastFilter*>(c.get());
            if (c->Is(Component::kBehaviour) && !static_cast<Behaviour*>(c.get())->isActiveAndEnabled()) continue;
            if (!filter->raycastInputsVersioned()) ui::NoteUntrackedRaycastInput();
            bool valid = true;
            if (c->Is(Component::kCanvasGroup)) {
                auto* g = static_cast<CanvasGroup*>(c.get());
                if (!ignoreParentGroups) {
                    // The group is asked before its own flag takes effect, so the flag shields
                    // from the groups above and not from this one.
                    valid = filter->IsRaycastLocationValid(sp, cam);
                    if (g->ignoreParentGroups()) ignoreParentGroups = true;
                }
            } else {
                valid = filter->IsRaycastLocationValid(sp, cam);
            }
            if (!valid) return false;
        }
        if (stop) break;
    }
    return true;
}

void Graphic::OnPopulateMesh(VertexHelper& vh) {
    const RectTransform* rt = rectTransform();
    if (!rt) return;
    const Rect r = rt->rect();
    const Color32 c = ToColor32(color_);
    vh.AddVert({r.x, r.y, 0}, c, {0, 0});
    vh.AddVert({r.x, r.yMax(), 0}, c, {0, 1});
    vh.AddVert({r.xMax(), r.yMax(), 0}, c, {1, 1});
    vh.AddVert({r.xMax(), r.y, 0}, c, {1, 0});
    vh.AddTriangle(0, 1, 2);
    vh.AddTriangle(2, 3, 0);
}

void Graphic::DrawMesh(GraphicDrawContext& ctx) {
    // Rebuilt every drawing when asked for, and always for the default quad,
    // which follows the rect and colour.
    mesh_.Clear();
    OnPopulateMesh(mesh_);
    meshDirty_ = false;
    const auto& v = mesh_.vertices();
    const auto& idx = mesh_.indices();
    const int n = static_cast<int>(v.size());
    // With ctx.effect the context's colour replaces the vertex colour, and only the vertex alpha
    // is kept as a factor: 128 scales it by about 0.5. Otherwise the vertex colour is multiplied
    // by ctx.modulate.
    auto colour = [&](const UIVertex& u) {
        if (ctx.effect) {
            Color c = ctx.color;
            c.a *= u.color.a / 255.0f;
            return c;
        }
        const Color c = ToColor(u.color);
        return Color{c.r * ctx.modulate.r, c.g * ctx.modulate.g, c.b * ctx.modulate.b, c.a * ctx.modulate.a};
    };
    for (std::size_t i = 0; i + 2 < idx.size(); i += 3) {
        const int a = idx[i], b = idx[i + 1], c = idx[i + 2];
        // Indices can come from loaded data, so a bad one drops its triangle instead of reading
        // past the vertices.
        if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) continue;
        const Vec2 pa = ctx.localToTarget(v[a].position.xy()), pb = ctx.localToTarget(v[b].position.xy()),
                   pc = ctx.localToTarget(v[c].position.xy());
        const Color ca = colour(v[a]), cb = colour(v[b]), cc = colour(v[c]);
        if (ca == cb && cb == cc) {
            const Vec2 tri[3] = {pa, pb, pc};
            ctx.painter.FillConvex(tri, 3, ca);
        } else {
            ctx.painter.FillTriangle(pa, pb, pc, ca, cb, cc);
        }
    }
}

void Graphic::DrawGraphic(GraphicDrawContext& ctx) { DrawMesh(ctx); }

void Graphic::Load(const nlohmann::json& p) {
    LoadGraphicBase(p, color_, raycastTarget_);
    ui::NoteRaycastInput();
    bool en = true;
    props::Get(p, "enabled", en);
    if (!en) SetEnabled(false);
}

// ---- MeshGraphic ----------------------------------------------------------------------

void MeshGraphic::SetMesh(std::vector<UIVertex> vertices, std::vector<int> triangles) {
    vertices_ = std::move(vertices);
    triangles_ = std::move(triangles);
    SetVerticesDirty();
    ui::NoteRaycastInput();
}

void MeshGraphic::OnPopulateMesh(VertexHelper& vh) {
    for (auto& v : vertices_) vh.AddVert(v);
    for (std::size_t i = 0; i + 2 < triangles_.size(); i += 3) vh.AddTriangle(triangles_[i], triangles_[i + 1], triangles_[i + 2]);
}

bool MeshGraphic::IsRaycastLocationValid(Vec2 sp, const Camera* cam) {
    Vec2 p;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(rectTransform(), sp, cam, p)) return false;
    const int n = static_cast<int>(vertices_.size());
    for (std::size_t i = 0; i + 2 < triangles_.size(); i += 3) {
        const int ia = triangles_[i], ib = triangles_[i + 1], ic = triangles_[i + 2];
        if (ia < 0 || ib < 0 || ic < 0 || ia >= n || ib >= n || ic >= n) continue;
        const Vec2 a = vertices_[ia].position.xy(), b = vertices_[ib].position.xy(), c = vertices_[ic].position.xy();
        auto side = [](Vec2 o, Vec2 q, Vec2 r) { return (q.x - o.x) * (r.y - o.y) - (q.y - o.y) * (r.x - o.x); };
        const float d1 = side(a, b, p), d2 = side(b, c, p), d3 = side(c, a, p);
        // The point is inside when the three cross products have no mixed signs, which works for
        // either winding and counts edges as inside. For (0,0), (4,0), (0,4), the point (1,1)
        // gives 4, 8, 4 and hits; (3,3) gives 12, -8, 12 and misses.
        const bool neg = d1 < 0 || d2 < 0 || d3 < 0, pos = d1 > 0 || d2 > 0 || d3 > 0;
        if (!(neg && pos)) return true;
    }
    return false;
}

void MeshGraphic::Load(const nlohmann::json& p) {
    // Has to come first: vertices without a colour of their own take color_ below.
    Graphic::Load(p);
    if (auto* v = props::Find(p, "vertices")) {
        vertices_.clear();
        for (auto& e : *v) {
            UIVertex u;
            u.position = props::ToVec3(e.at("position"));
            u.color = ToColor32(e.contains("color") ? props::ToColor(e["color"]) : color_);
            vertices_.push_back(u);
        }
    }
    if (auto* t = props::Find(p, "triangles")) triangles_ = t->get<std::vector<int>>();
    // Noted again, since the base class did so before the mesh was replaced.
    ui::NoteRaycastInput();
}

// ---- Image --------------------------------------------------------------------------

Image::SizeKey Image::Sizes() const {
    // The key gathers what the size methods below read from the image itself, so the setters can
    // compare before and after and leave the layout alone when nothing changed. Swapping in a
    // sprite of equal measures, or going from Simple to Filled, keeps the key.
    if (!sprite_) return {};
    const SpriteBorder b = sprite_->border();
    return {type_ == Type::Sliced || type_ == Type::Tiled, sprite_->rect().width, sprite_->rect().height,
            sprite_->pixelsPerUnit(), b.left, b.right, b.top, b.bottom};
}

void Image::SetSprite(SpritePtr s) {
    const SizeKey before = Sizes();
    sprite_ = std::move(s);
    if (!(Sizes() == before)) SetLayoutDirty();
}

void Image::SetType(Type t) {
    const SizeKey before = Sizes();
    type_ = t;
    if (!(Sizes() == before)) SetLayoutDirty();
}

float Image::TexelsPerUnit() const {
    // A sprite at 200 pixels per unit under a canvas reference of 100 gives 2, so 64 texels take
    // 32 units. Without a canvas, or with a reference not above 0, 100 is used.
    float ref = 100;
    if (Canvas* c = canvas()) ref = c->rootCanvas()->referencePixelsPerUnit;
    return sprite_ ? sprite_->pixelsPerUnit() / (ref > 0 ? ref : 100) : 1;
}

float Image::preferredWidth() const {
    if (!sprite_) return 0;
    if (type_ == Type::Sliced || type_ == Type::Tiled) return minWidth();
    return sprite_->rect().width / TexelsPerUnit();
}

float Image::preferredHeight() const {
    if (!sprite_) return 0;
    if (type_ == Type::Sliced || type_ == Type::Tiled) return minHeight();
    return sprite_->rect().height / TexelsPerUnit();
}

float Image::minWidth() const {
    if (!sprite_ || (type_ != Type::Sliced && type_ != Type::Tiled)) return 0;
    return (sprite_->border().left + sprite_->border().right) / TexelsPerUnit();
}

float Image::minHeight() const {
    if (!sprite_ || (type_ != Type::Sliced && type_ != Type::Tiled)) return 0;
    return (sprite_->border().bottom + sprite_->border().top) / TexelsPerUnit();
}

void Image::SetNativeSize() {
    RectTransform* rt = rectTransform();
    if (!rt || !sprite_) return;
    const float k = TexelsPerUnit();
    // With both anchors at one point the size delta is the size itself; with anchors apart it
    // would be added to the distance between them.
    rt->SetAnchorMax(rt->anchorMin());
    rt->SetSizeDelta({sprite_->rect().width / k, sprite_->rect().height / k});
}

void Image::DrawGraphic(GraphicDrawContext& ctx) {
    const RectTransform* rt = rectTransform();
    if (!rt) return;
    Rect r = rt->rect();
    // Keeps zero sizes away from the aspect division in DrawSimple and the inverse taken in
    // DrawFilled.
    if (r.width == 0 || r.height == 0) return;
    if (type_ == Type::Filled && fillAmount_ < 1) {
        DrawFilled(ctx, r);
        return;
    }
    if (sprite_ && (type_ == Type::Sliced || type_ == Type::Tiled) && !sprite_->border().IsZero()) {
        DrawSliced(ctx, r);
        return;
    }
    DrawSimple(ctx, r);
}

void Image::DrawSimple(GraphicDrawContext& ctx, Rect r) {
    if (!sprite_ || !sprite_->texture()) {
        FillLocalRect(ctx, r, ctx.color);
        return;
    }
    const Rect sr = sprite_->rect();
    // Shrinks one side to the sprite's proportions and shares out the spare room by the pivot. A
    // 200 by 100 rect with a square sprite gets w = 100; pivot 0.5 shifts it by 50, pivot 0 leaves
    // it at the left edge.
    if (preserveAspect_ && sr.width > 0 && sr.height > 0) {
        const Vec2 pv = rectTransform()->pivot();
        const float aspect = sr.width / sr.height;
        if (r.width / r.height > aspect) {
            const float w = r.height * aspect;
            r = {r.x + (r.width - w) * pv.x, r.y, w, r.height};
        } else {
            const float h = r.width / aspect;
            r = {r.x, r.y + (r.height - h) * pv.y, r.width, h};
        }
    }
    DrawPatch(ctx, PixelsFor(ctx, *sprite_->texture()), sr, r);
}

void Image::DrawSliced(GraphicDrawContext& ctx, Rect r) {
    const Rect sr = sprite_->rect();
    const SpriteBorder b = sprite_->border();
    const float k = TexelsPerUnit();
    // Border sizes in local units. The texel borders below stay unscaled, so a shrunken border
    // squeezes its picture instead of cropping it.
    float bl = b.left / k, br = b.right / k, bb = b.bottom / k, bt = b.top / k;
    // Borders shrink together when the rect is smaller than they are.
    if (bl + br > r.width && bl + br > 0) {
        // Borders of 30 and 30 in a width of 40 give s = 2/3 and become 20 each, which leaves no
        // room for the middle column.
        const float s = r.width / (bl + br);
        bl *= s;
        br *= s;
    }
    if (bb + bt > r.height && bb + bt > 0) {
        const float s = r.height / (bb + bt);
        bb *= s;
        bt *= s;
    }
    const float xs[4] = {r.x, r.x + bl, r.xMax() - br, r.xMax()};
    const float ys[4] = {r.y, r.y + bb, r.yMax() - bt, r.yMax()};
    const float us[4] = {sr.x, sr.x + b.left, sr.xMax() - b.right, sr.xMax()};
    // The values descend because the local bottom is the last texel row, so band j reads its rows
    // from vs[j + 1] to vs[j].
    const float vs[4] = {sr.yMax(), sr.yMax() - b.bottom, sr.y + b.top, sr.y};  // texel rows for ys
    const Bitmap& tex = PixelsFor(ctx, *sprite_->texture());
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            if (i == 1 && j == 1 && !fillCenter_) continue;
            const Rect local = Rect::MinMax({xs[i], ys[j]}, {xs[i + 1], ys[j + 1]});
            const Rect texels = Rect::MinMax({us[i], vs[j + 1]}, {us[i + 1], vs[j]});
            DrawPatch(ctx, tex, texels, local);
        }
}

void Image::DrawFilled(GraphicDrawContext& ctx, Rect r) {
    if (fillAmount_ <= 0) return;
    const bool textured = sprite_ && sprite_->texture();
    const Rect sr = textured ? sprite_->rect() : Rect(0, 0, 1, 1);
    const Affine2 texToTarget = ctx.localToTarget * TexelToLocal(sr, r);
    // Maps target points back to texels over the full rect, so a partial fill uncovers the picture
    // in place instead of squeezing it into the filled part.
    const Affine2 toUv = texToTarget.Inverse();
    auto fill = [&](const Vec2* localPts, int n) {
        std::vector<Vec2> q(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) q[static_cast<std::size_t>(i)] = ctx.localToTarget(localPts[i]);
        if (textured)
            ctx.painter.TextureConvex(q.data(), n, sprite_->texture()->bitmap(), toUv, ToRegion(sr), ctx.color);
        else
            ctx.painter.FillConvex(q.data(), n, ctx.color);
    };
    const float f = fillAmount_;
    if (fillMethod_ == FillMethod::Horizontal || fillMethod_ == FillMethod::Vertical) {
        Rect part = r;
        if (fillMethod_ == FillMethod::Horizontal) {
            part.width = r.width * f;
            if (fillOrigin_ == 1) part.x = r.xMax() - part.width;
        } else {
            part.height = r.height * f;
            if (fillOrigin_ == 1) part.y = r.yMax() - part.height;
        }
        const Vec2 q[4] = {{part.x, part.y}, {part.xMax(), part.y}, {part.xMax(), part.yMax()}, {part.x, part.yMax()}};
        fill(q, 4);
        return;
    }
    const float deg = kPi / 180;
    Vec2 centre = r.center();
    float start = 0, sweep = 0;
    const int o = std::clamp(fillOrigin_, 0, 3);
    if (fillMethod_ == FillMethod::Radial90) {
        // The corners are bottom left, top left, top right and bottom right, and ccw holds the
        // angle at which the quarter inside the rect begins. Clockwise starts at its far end and
        // runs back: origin 0 at 0.5 goes from 90 to 45 degrees.
        const Vec2 corner[4] = {{r.x, r.y}, {r.x, r.yMax()}, {r.xMax(), r.yMax()}, {r.xMax(), r.y}};
        const float ccw[4] = {0, -90, 180, 90};
        centre = corner[o];
        start = (fillClockwise_ ? ccw[o] + 90 : ccw[o]) * deg;
        // The fraction is of the angle, not the area: in a 200 by 100 rect, counter-clockwise from
        // the bottom left at 0.5, the final ray leaves at (100, 100) and 75% of the area is
        // covered.
        sweep = (fillClockwise_ ? -1 : 1) * f * 90 * deg;
    } else if (fillMethod_ == FillMethod::Radial180) {
        const Vec2 mid[4] = {{r.center().x, r.y}, {r.x, r.center().y}, {r.center().x, r.yMax()}, {r.xMax(), r.center().y}};
        const float ccw[4] = {0, -90, 180, 90};
        centre = mid[o];
        start = (fillClockwise_ ? ccw[o] + 180 : ccw[o]) * deg;
        sweep = (fillClockwise_ ? -1 : 1) * f * 180 * deg;
    } else {
        // Bottom, Left, Top, Right, as the origins are numbered.
        const float from[4] = {-90, 180, 90, 0};
        start = from[o] * deg;
        sweep = (fillClockwise_ ? -1 : 1) * f * 360 * deg;
    }
    for (auto& tri : Sector(r, centre, start, sweep)) fill(tri.data(), 3);
}

void Image::Load(const nlohmann::json& p) {
    Graphic::Load(p);
    if (auto* s = props::Find(p, "sprite")) sprite_ = Sprite::Load(s->get<std::string>());
    props::GetEnum(p, "imageType", type_,
                   {{"Simple", Type::Simple}, {"Sliced", Type::Sliced}, {"Tiled", Type::Tiled}, {"Filled", Type::Filled}});
    props::GetEnum(p, "fillMethod", fillMethod_,
                   {{"Horizontal", FillMethod::Horizontal},
                    {"Vertical", FillMethod::Vertical},
                    {"Radial90", FillMethod::Radial90},
                    {"Radial180", FillMethod::Radial180},
                    {"Radial360", FillMethod::Radial360}});
    float f = fillAmount_;
    props::Get(p, "fillAmount", f);
    SetFillAmount(f);
    props::Get(p, "fillClockwise", fillClockwise_);
    props::Get(p, "fillOrigin", fillOrigin_);
    props::Get(p, "preserveAspect", preserveAspect_);
    props::Get(p, "fillCenter", fillCenter_);
    bool native = false;
    props::Get(p, "nativeSize", native);
    // Comes last, since the size depends on the sprite loaded above.
    if (native) SetNativeSize();
}

// ---- RawImage -----------------------------------------------------------------------

void RawImage::SetNativeSize() {
    RectTransform* rt = rectTransform();
    if (!rt || !texture_) return;
    rt->SetAnchorMax(rt->anchorMin());
    rt->SetSizeDelta({texture_->width() * uvRect_.width, texture_->height() * uvRect_.height});
}

void RawImage::DrawGraphic(GraphicDrawContext& ctx) {
    const RectTransform* rt = rectTransform();
    if (!rt) return;
    const Rect r = rt->rect();
    // A render texture wins over the plain one, and the shared pointer holds the texture until
    // drawing is done.
    const std::shared_ptr<const Texture> tex = renderTexture_ ? renderTexture_->texture() : texture_;
    if (!tex) {
        FillLocalRect(ctx, r, ctx.color);
        return;
    }
    const float w = static_cast<float>(tex->width()), h = static_cast<float>(tex->height());
    // The uv axis runs up and rows run down, so it is flipped: on a texture 100 high, y = 0 with
    // height 0.25 picks rows 75 to 100.
    const Rect texels = Rect::MinMax({uvRect_.x * w, (1 - uvRect_.yMax()) * h}, {uvRect_.xMax() * w, (1 - uvRect_.y) * h});
    DrawPatch(ctx, tex->bitmap(), texels, r);
}

void RawImage::Load(const nlohmann::json& p) {
    Graphic::Load(p);
    if (auto* t = props::Find(p, "texture")) texture_ = Texture::Load(t->get<std::string>());
    if (auto* u = props::Find(p, "uvRect")) {
        auto v = u->get<std::vector<float>>();
        if (v.size() != 4) throw std::runtime_error("uvRect: expected [x, y, width, height]");
        uvRect_ = {v[0], v[1], v[2], v[3]};
    }
}

// ---- effects, groups, masks ---------------------------------------------------------

void Shadow::Load(const nlohmann::json& p) {
    props::Get(p, "effectColor", effectColor);
    props::Get(p, "effectDistance", effectDistance);
    props::Get(p, "useGraphicAlpha", useGraphicAlpha);
}

// The point plays no part: the group blocks or passes everything under it alike, within the
// ignoreParentGroups rule of Graphic::Raycast.
bool CanvasGroup::IsRaycastLocationValid(Vec2, const Camera*) { return blocksRaycasts_; }

void CanvasGroup::Load(const nlohmann::json& p) {
    float a = alpha_;
    props::Get(p, "alpha", a);
    SetAlpha(a);
    props::Get(p, "interactable", interactable_);
    props::Get(p, "blocksRaycasts", blocksRaycasts_);
    props::Get(p, "ignoreParentGroups", ignoreParentGroups_);
    ui::NoteRaycastInput();
}

namespace {

// Drawing clips a mask's children to the upright screen box around its rect
// (a turned mask too), so touches go by the very same box: what shows through
// a mask can be touched, and nothing it hides.
bool InsideMaskArea(const RectTransform* rt, Vec2 sp, const Camera* cam) {
    Vec3 corners[4];
    rt->GetWorldCorners(corners);
    // Both bounds start from a real corner and grow from there. A square of side 100 turned by 45
    // degrees gets a box about 141 wide, so touches in the box's corners count although they lie
    // outside the square.
    Vec2 lo = RectTransformUtility::WorldToScreenPoint(cam, corners[0]), hi = lo;
    for (int i = 1; i < 4; ++i) {
        const Vec2 p = RectTransformUtility::WorldToScreenPoint(cam, corners[i]);
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    // The maximum edges belong to the next rect over, as for any rect.
    return sp.x >= lo.x && sp.x < hi.x && sp.y >= lo.y && sp.y < hi.y;
}

}  // namespace

bool Mask::IsRaycastLocationValid(Vec2 sp, const Camera* cam) {
    auto* rt = dynamic_cast<RectTransform*>(transform());
    // Without a rect there is no area to clip to, so the mask lets the point through.
    return !rt || InsideMaskArea(rt, sp, cam);
}

void Mask::Load(const nlohmann::json& p) { props::Get(p, "showMaskGraphic", showMaskGraphic); }

bool RectMask2D::IsRaycastLocationValid(Vec2 sp, const Camera* cam) {
    auto* rt = dynamic_cast<RectTransform*>(transform());
    return !rt || InsideMaskArea(rt, sp, cam);
}

}  // namespace engine
