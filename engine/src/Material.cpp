#include "engine/Material.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/Graphic.h"
#include "engine/RectTransform.h"

namespace engine {

float Material::GetFloat(const std::string& property) const {
    auto it = floats_.find(property);
    return it == floats_.end() ? 0.0f : it->second;
}

SpritePtr Material::Whitened(const SpritePtr& sprite) const {
    if (!sprite || !sprite->texture()) return sprite;
    const Texture* key = sprite->texture().get();
    auto it = whites_.find(key);
    if (it == whites_.end() || it->second.of.expired()) {
        // Drop copies of textures that have gone, so the cache only holds
        // what glows now.
        std::erase_if(whites_, [](const auto& e) { return e.second.of.expired(); });
        Bitmap white = sprite->texture()->bitmap();
        for (int y = 0; y < white.height(); ++y) {
            std::uint32_t* row = white.Row(y);
            for (int x = 0; x < white.width(); ++x) {
                Color32 c = Bitmap::Unpack(row[x]);
                c.r = c.g = c.b = 255;
                row[x] = Bitmap::Pack(c);
            }
        }
        it = whites_.insert_or_assign(key, WhiteCopy{sprite->texture(),
                                                     std::make_shared<const Texture>(key->name() + "#white",
                                                                                     std::move(white), true)})
                 .first;
    }
    return Sprite::Create(it->second.white, sprite->rect(), sprite->pivot(), sprite->pixelsPerUnit(), sprite->border(),
                          sprite->name());
}

namespace {

// The part of a convex polygon on the side of the line through `a` along
// `dir` where cross(dir, p - a) >= 0.
std::vector<Vec2> ClipLeft(const std::vector<Vec2>& poly, Vec2 a, Vec2 dir) {
    std::vector<Vec2> out;
    const auto side = [&](Vec2 p) { return dir.x * (p.y - a.y) - dir.y * (p.x - a.x); };
    for (std::size_t i = 0; i < poly.size(); ++i) {
        const Vec2 p = poly[i], q = poly[(i + 1) % poly.size()];
        const float sp = side(p), sq = side(q);
        if (sp >= 0) out.push_back(p);
        if ((sp >= 0) != (sq >= 0)) {
            const float t = sp / (sp - sq);
            out.push_back({p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t});
        }
    }
    return out;
}

// The rect in flat colour but for a round hole: slices of the rect between
// two rays from the centre, each cut off by the chord of its arc, so every
// piece is convex.
void DrawWithHole(GraphicDrawContext& ctx, Rect r, Vec2 centre, float radius) {
    constexpr int kSlices = 96;
    const std::vector<Vec2> rect{{r.x, r.y}, {r.xMax(), r.y}, {r.xMax(), r.yMax()}, {r.x, r.yMax()}};
    for (int i = 0; i < kSlices; ++i) {
        const float a0 = 6.2831853f * static_cast<float>(i) / kSlices;
        const float a1 = 6.2831853f * static_cast<float>(i + 1) / kSlices;
        const Vec2 d0{std::cos(a0), std::sin(a0)}, d1{std::cos(a1), std::sin(a1)};
        const Vec2 p0{centre.x + d0.x * radius, centre.y + d0.y * radius};
        const Vec2 p1{centre.x + d1.x * radius, centre.y + d1.y * radius};
        std::vector<Vec2> piece = ClipLeft(rect, centre, d0);
        piece = ClipLeft(piece, centre, {-d1.x, -d1.y});
        piece = ClipLeft(piece, p1, {p0.x - p1.x, p0.y - p1.y});
        if (piece.size() < 3) continue;
        for (Vec2& p : piece) p = ctx.localToTarget(p);
        ctx.painter.FillConvex(piece.data(), static_cast<int>(piece.size()), ctx.color);
    }
}

}  // namespace

void DrawWithMaterial(Graphic& g, GraphicDrawContext& ctx) {
    const Material* m = g.material().get();
    if (!m) {
        g.DrawGraphic(ctx);
        return;
    }
    const RectTransform* rt = g.rectTransform();
    if (rt && m->HasProperty(Material::kLightRadius)) {
        const Rect r = rt->rect();
        const float radius = m->GetFloat(Material::kLightRadius) * r.height;
        if (radius > 0) {
            DrawWithHole(ctx, r, {r.x + m->GetFloat(Material::kPosX) * r.width, r.y + m->GetFloat(Material::kPosY) * r.height},
                         radius);
            return;
        }
    }
    g.DrawGraphic(ctx);
    const float l = std::clamp(m->GetFloat(Material::kLightness), -1.0f, 1.0f);
    if (l == 0 || ctx.effect) return;
    // The same shape once more in white or black, as much as the lightness
    // asks: a mix of what was drawn toward that colour.
    const Color over = l > 0 ? Color{1, 1, 1, ctx.color.a * l} : Color{0, 0, 0, ctx.color.a * -l};
    GraphicDrawContext lc{ctx.painter, ctx.localToTarget, over, over, true};
    auto* img = dynamic_cast<Image*>(&g);
    if (img && l > 0 && img->sprite() && img->sprite()->texture()) {
        const SpritePtr own = img->sprite();
        const SpritePtr white = m->Whitened(own);
        ctx.painter.Keep(white);
        // Same rect, pivot and borders: the swap changes no layout.
        img->SetSprite(white);
        img->DrawGraphic(lc);
        img->SetSprite(own);
        return;
    }
    g.DrawGraphic(lc);
}

namespace Tweens {

Tween MaterialFloat(Material* material, const std::string& property, float to, float duration) {
    return tween_detail::Property(
        material, to, duration, [property](Material& m) { return m.GetFloat(property); },
        [property](Material& m, float v) { m.SetFloat(property, v); });
}

}  // namespace Tweens

}  // namespace engine
