#include "engine/Painter.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

inline std::uint32_t Div255(std::uint32_t x) { return (x + 128 + ((x + 128) >> 8)) >> 8; }

// Straight-alpha "over" of (r,g,b) with coverage alpha `sa` (0..255).
inline void BlendPixel(std::uint32_t& dst, std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t sa) {
    if (sa == 0) return;
    if (sa >= 255) {
        dst = r | (g << 8) | (b << 16) | 0xff000000u;
        return;
    }
    const std::uint32_t d = dst;
    const std::uint32_t ia = 255 - sa;
    const std::uint32_t dr = d & 0xff, dg = (d >> 8) & 0xff, db = (d >> 16) & 0xff, da = d >> 24;
    const std::uint32_t outA = sa + Div255(da * ia);
    std::uint32_t outR, outG, outB;
    if (da == 255) {
        outR = Div255(r * sa + dr * ia);
        outG = Div255(g * sa + dg * ia);
        outB = Div255(b * sa + db * ia);
    } else {
        // Over a translucent destination the colours weigh by their alphas.
        const std::uint32_t wd = Div255(da * ia);
        const std::uint32_t sum = sa + wd;
        outR = (r * sa + dr * wd) / sum;
        outG = (g * sa + dg * wd) / sum;
        outB = (b * sa + db * wd) / sum;
    }
    dst = outR | (outG << 8) | (outB << 16) | (outA << 24);
}

inline std::uint32_t Channel(float v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

}  // namespace

Affine2 Affine2::Inverse() const {
    const float det = Determinant();
    if (det == 0) return {0, 0, 0, 0, 0, 0};
    const float id = 1.0f / det;
    Affine2 r;
    r.a = d * id;
    r.b = -b * id;
    r.c = -c * id;
    r.d = a * id;
    r.tx = -(r.a * tx + r.c * ty);
    r.ty = -(r.b * tx + r.d * ty);
    return r;
}

Affine2 Affine2::operator*(const Affine2& o) const {
    Affine2 r;
    r.a = a * o.a + c * o.b;
    r.b = b * o.a + d * o.b;
    r.c = a * o.c + c * o.d;
    r.d = b * o.c + d * o.d;
    r.tx = a * o.tx + c * o.ty + tx;
    r.ty = b * o.tx + d * o.ty + ty;
    return r;
}

Painter::Painter(Bitmap& target) : target_(&target) { clip_.push_back({0, 0, target.width(), target.height()}); }

void Painter::Clear(Color32 c) {
    const PixelRect r = clip_.back();
    const std::uint32_t p = Bitmap::Pack(c);
    for (int y = r.y0; y < r.y1; ++y) std::fill(target_->Row(y) + r.x0, target_->Row(y) + r.x1, p);
}

void Painter::PushClip(float x0, float y0, float x1, float y1) {
    const PixelRect cur = clip_.back();
    PixelRect r{static_cast<int>(std::ceil(x0 - 0.5f)), static_cast<int>(std::ceil(y0 - 0.5f)),
                static_cast<int>(std::ceil(x1 - 0.5f)), static_cast<int>(std::ceil(y1 - 0.5f))};
    r.x0 = std::max(r.x0, cur.x0);
    r.y0 = std::max(r.y0, cur.y0);
    r.x1 = std::min(r.x1, cur.x1);
    r.y1 = std::min(r.y1, cur.y1);
    if (r.x1 < r.x0) r.x1 = r.x0;
    if (r.y1 < r.y0) r.y1 = r.y0;
    clip_.push_back(r);
}

void Painter::PopClip() {
    if (clip_.size() > 1) clip_.pop_back();
}

template <class SpanFn>
void Painter::ScanConvex(const Vec2* pts, int n, SpanFn&& span) {
    if (n < 3) return;
    const PixelRect clip = clip_.back();
    if (clip.Empty()) return;
    float minY = pts[0].y, maxY = pts[0].y;
    for (int i = 1; i < n; ++i) {
        minY = std::min(minY, pts[i].y);
        maxY = std::max(maxY, pts[i].y);
    }
    if (!(maxY > minY)) return;  // also rejects NaN
    int y0 = std::max(clip.y0, static_cast<int>(std::ceil(minY - 0.5f)));
    int y1 = std::min(clip.y1, static_cast<int>(std::ceil(maxY - 0.5f)));
    for (int y = y0; y < y1; ++y) {
        const float yc = y + 0.5f;
        float xl = 1e30f, xr = -1e30f;
        for (int i = 0; i < n; ++i) {
            const Vec2 p = pts[i], q = pts[(i + 1) % n];
            if ((p.y <= yc && yc < q.y) || (q.y <= yc && yc < p.y)) {
                const float x = p.x + (yc - p.y) * (q.x - p.x) / (q.y - p.y);
                xl = std::min(xl, x);
                xr = std::max(xr, x);
            }
        }
        if (xr < xl) continue;
        int x0 = std::max(clip.x0, static_cast<int>(std::ceil(xl - 0.5f)));
        int x1 = std::min(clip.x1, static_cast<int>(std::ceil(xr - 0.5f)));
        if (x1 > x0) span(y, x0, x1);
    }
}

void Painter::FillConvex(const Vec2* pts, int n, Color color) {
    const std::uint32_t a = Channel(color.a);
    if (a == 0) return;
    const std::uint32_t r = Channel(color.r), g = Channel(color.g), b = Channel(color.b);
    ScanConvex(pts, n, [&](int y, int x0, int x1) {
        std::uint32_t* row = target_->Row(y);
        for (int x = x0; x < x1; ++x) BlendPixel(row[x], r, g, b, a);
    });
}

void Painter::TextureConvex(const Vec2* pts, int n, const Bitmap& tex, const Affine2& toUv, PixelRect region,
                            Color tint) {
    region.x0 = std::clamp(region.x0, 0, tex.width());
    region.x1 = std::clamp(region.x1, 0, tex.width());
    region.y0 = std::clamp(region.y0, 0, tex.height());
    region.y1 = std::clamp(region.y1, 0, tex.height());
    if (region.Empty()) return;
    const std::uint32_t ta = Channel(tint.a);
    if (ta == 0) return;
    const std::uint32_t tr = Channel(tint.r), tg = Channel(tint.g), tb = Channel(tint.b);
    const bool white = tr == 255 && tg == 255 && tb == 255;
    const int ux0 = region.x0, ux1 = region.x1 - 1, vy0 = region.y0, vy1 = region.y1 - 1;
    const std::uint32_t* texels = tex.data();
    const int stride = tex.width();
    // 16.16 fixed point; samples sit at texel centres, hence the half texel.
    const auto fdu = static_cast<std::int32_t>(toUv.a * 65536.0f);
    const auto fdv = static_cast<std::int32_t>(toUv.b * 65536.0f);
    ScanConvex(pts, n, [&](int y, int x0, int x1) {
        const Vec2 uv = toUv({x0 + 0.5f, y + 0.5f});
        auto fu = static_cast<std::int32_t>((uv.x - 0.5f) * 65536.0f);
        auto fv = static_cast<std::int32_t>((uv.y - 0.5f) * 65536.0f);
        std::uint32_t* row = target_->Row(y);
        for (int x = x0; x < x1; ++x, fu += fdu, fv += fdv) {
            int u = fu >> 16, v = fv >> 16;
            std::uint32_t fx = (fu >> 8) & 0xff, fy = (fv >> 8) & 0xff;
            int u1 = u + 1, v1 = v + 1;
            if (u < ux0) { u = u1 = ux0; fx = 0; }
            else if (u >= ux1) { u = u1 = ux1; fx = 0; }
            if (v < vy0) { v = v1 = vy0; fy = 0; }
            else if (v >= vy1) { v = v1 = vy1; fy = 0; }
            const std::uint32_t p00 = texels[v * stride + u], p10 = texels[v * stride + u1];
            const std::uint32_t p01 = texels[v1 * stride + u], p11 = texels[v1 * stride + u1];
            const std::uint32_t w00 = (256 - fx) * (256 - fy), w10 = fx * (256 - fy), w01 = (256 - fx) * fy, w11 = fx * fy;
            const std::uint32_t a00 = p00 >> 24, a10 = p10 >> 24, a01 = p01 >> 24, a11 = p11 >> 24;
            if ((a00 & a10 & a01 & a11) == 255) {
                // Opaque neighbourhood, the common case inside a sprite.
                auto op = [&](int shift) {
                    return (((p00 >> shift) & 0xff) * w00 + ((p10 >> shift) & 0xff) * w10 +
                            ((p01 >> shift) & 0xff) * w01 + ((p11 >> shift) & 0xff) * w11) >> 16;
                };
                std::uint32_t r = op(0), g = op(8), b = op(16);
                if (!white) {
                    r = Div255(r * tr);
                    g = Div255(g * tg);
                    b = Div255(b * tb);
                }
                BlendPixel(row[x], r, g, b, ta);
                continue;
            }
            // Colours weigh by their alpha so transparent texels do not darken edges.
            const std::uint32_t aw = a00 * w00 + a10 * w10 + a01 * w01 + a11 * w11;  // alpha * 65536
            if (aw < 65536) continue;
            auto ch = [&](int shift) {
                const std::uint64_t s = std::uint64_t((p00 >> shift) & 0xff) * a00 * w00 +
                                        std::uint64_t((p10 >> shift) & 0xff) * a10 * w10 +
                                        std::uint64_t((p01 >> shift) & 0xff) * a01 * w01 +
                                        std::uint64_t((p11 >> shift) & 0xff) * a11 * w11;
                return static_cast<std::uint32_t>(s / aw);
            };
            std::uint32_t r = ch(0), g = ch(8), b = ch(16);
            std::uint32_t a = aw >> 16;
            if (!white) {
                r = Div255(r * tr);
                g = Div255(g * tg);
                b = Div255(b * tb);
            }
            if (ta != 255) a = Div255(a * ta);
            BlendPixel(row[x], r, g, b, a);
        }
    });
}

void Painter::DrawTexture(const Bitmap& tex, PixelRect region, const Affine2& texToTarget, Color tint) {
    const Vec2 q[4] = {texToTarget({float(region.x0), float(region.y0)}), texToTarget({float(region.x1), float(region.y0)}),
                       texToTarget({float(region.x1), float(region.y1)}), texToTarget({float(region.x0), float(region.y1)})};
    TextureConvex(q, 4, tex, texToTarget.Inverse(), region, tint);
}

void Painter::FillTriangle(Vec2 a, Vec2 b, Vec2 c, Color ca, Color cb, Color cc) {
    const float det = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
    if (det == 0) return;
    const Vec2 pts[3] = {a, b, c};
    ScanConvex(pts, 3, [&](int y, int x0, int x1) {
        std::uint32_t* row = target_->Row(y);
        for (int x = x0; x < x1; ++x) {
            const float px = x + 0.5f, py = y + 0.5f;
            const float wb = ((px - a.x) * (c.y - a.y) - (c.x - a.x) * (py - a.y)) / det;
            const float wc = ((b.x - a.x) * (py - a.y) - (px - a.x) * (b.y - a.y)) / det;
            const float wa = 1 - wb - wc;
            const Color k{ca.r * wa + cb.r * wb + cc.r * wc, ca.g * wa + cb.g * wb + cc.g * wc,
                          ca.b * wa + cb.b * wb + cc.b * wc, ca.a * wa + cb.a * wb + cc.a * wc};
            BlendPixel(row[x], Channel(k.r), Channel(k.g), Channel(k.b), Channel(k.a));
        }
    });
}

void Painter::FillCircle(Vec2 centre, float radius, Color color) {
    if (!(radius > 0)) return;
    const PixelRect clip = clip_.back();
    const int x0 = std::max(clip.x0, static_cast<int>(std::floor(centre.x - radius - 1)));
    const int x1 = std::min(clip.x1, static_cast<int>(std::ceil(centre.x + radius + 1)));
    const int y0 = std::max(clip.y0, static_cast<int>(std::floor(centre.y - radius - 1)));
    const int y1 = std::min(clip.y1, static_cast<int>(std::ceil(centre.y + radius + 1)));
    const std::uint32_t r = Channel(color.r), g = Channel(color.g), b = Channel(color.b);
    for (int y = y0; y < y1; ++y) {
        std::uint32_t* row = target_->Row(y);
        for (int x = x0; x < x1; ++x) {
            const float dx = x + 0.5f - centre.x, dy = y + 0.5f - centre.y;
            const float cover = std::clamp(radius + 0.5f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
            if (cover > 0) BlendPixel(row[x], r, g, b, Channel(cover * color.a));
        }
    }
}

void Painter::DrawLine(Vec2 a, Vec2 b, float widthA, float widthB, Color color) {
    const Vec2 d = b - a;
    const float len = d.Length();
    if (len <= 0) return;
    const Vec2 n{-d.y / len, d.x / len};
    // Hairlines still show: a band is never thinner than a pixel.
    const float ha = std::max(widthA, 1.0f) * 0.5f, hb = std::max(widthB, 1.0f) * 0.5f;
    const Vec2 q[4] = {a + n * ha, b + n * hb, b - n * hb, a - n * ha};
    FillConvex(q, 4, color);
}

}  // namespace engine
