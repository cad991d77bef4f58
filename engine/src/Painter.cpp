#include "engine/Painter.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>
#include <thread>

// Eight pixels at a time where the processor has AVX2 (asked at run time).
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define SWAPSTEAD_WIDE_PIXELS 1
#include <immintrin.h>
#else
#define SWAPSTEAD_WIDE_PIXELS 0
#endif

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


// ---- rasterizers ------------------------------------------------------------------
// Each draws into `t` inside `clip` only. What a pixel gets depends on its own
// position and never on where the clip's rows begin, which is what lets a
// recorded picture be painted in bands of rows.

namespace {

// A pixel coordinate as an int; far-off values (and NaN) stay far off, not undefined.
int ToPixel(float v) {
    if (!(v > -1e9f)) return -1000000000;
    if (v > 1e9f) return 1000000000;
    return static_cast<int>(v);
}

template <class SpanFn>
void ScanConvex(const PixelRect& clip, const Vec2* pts, int n, SpanFn&& span) {
    if (n < 3) return;
    if (clip.Empty()) return;
    float minY = pts[0].y, maxY = pts[0].y;
    for (int i = 1; i < n; ++i) {
        minY = std::min(minY, pts[i].y);
        maxY = std::max(maxY, pts[i].y);
    }
    if (!(maxY > minY)) return;  // also rejects NaN
    int y0 = std::max(clip.y0, ToPixel(std::ceil(minY - 0.5f)));
    int y1 = std::min(clip.y1, ToPixel(std::ceil(maxY - 0.5f)));
    for (int y = y0; y < y1; ++y) {
        const float yc = y + 0.5f;
        float xl = 1e30f, xr = -1e30f;
        for (int i = 0; i < n; ++i) {
            const Vec2 p = pts[i], q = pts[i + 1 == n ? 0 : i + 1];
            if ((p.y <= yc && yc < q.y) || (q.y <= yc && yc < p.y)) {
                const float x = p.x + (yc - p.y) * (q.x - p.x) / (q.y - p.y);
                xl = std::min(xl, x);
                xr = std::max(xr, x);
            }
        }
        if (xr < xl) continue;
        int x0 = std::max(clip.x0, ToPixel(std::ceil(xl - 0.5f)));
        int x1 = std::min(clip.x1, ToPixel(std::ceil(xr - 0.5f)));
        if (x1 > x0) span(y, x0, x1);
    }
}

// The rows a convex shape can cover, or false when it covers none.
bool ConvexRows(const Vec2* pts, int n, int& y0, int& y1) {
    if (n < 3) return false;
    float minY = pts[0].y, maxY = pts[0].y;
    for (int i = 1; i < n; ++i) {
        minY = std::min(minY, pts[i].y);
        maxY = std::max(maxY, pts[i].y);
    }
    if (!(maxY > minY)) return false;
    y0 = ToPixel(std::ceil(minY - 0.5f));
    y1 = ToPixel(std::ceil(maxY - 0.5f));
    return true;
}

// The pixels drawn into: taken once from the target on the main thread, so the
// painting threads never touch the picture's stamp.
struct Target {
    std::uint32_t* pixels;
    int width;
    std::uint32_t* Row(int y) const { return pixels + static_cast<std::ptrdiff_t>(y) * width; }
};

void RasterClear(const Target& t, const PixelRect& r, Color32 c) {
    const std::uint32_t p = Bitmap::Pack(c);
    for (int y = r.y0; y < r.y1; ++y) std::fill(t.Row(y) + r.x0, t.Row(y) + r.x1, p);
}

void RasterFill(const Target& t, const PixelRect& clip, const Vec2* pts, int n, Color color) {
    const std::uint32_t a = Channel(color.a);
    if (a == 0) return;
    const std::uint32_t r = Channel(color.r), g = Channel(color.g), b = Channel(color.b);
    ScanConvex(clip, pts, n, [&](int y, int x0, int x1) {
        std::uint32_t* row = t.Row(y);
        if (a == 255) {
            std::fill(row + x0, row + x1, r | (g << 8) | (b << 16) | 0xff000000u);
            return;
        }
        for (int x = x0; x < x1; ++x) BlendPixel(row[x], r, g, b, a);
    });
}

// What a textured drawing needs per pixel.
struct TextureSampler {
    const std::uint32_t* texels;
    int stride;
    std::int64_t count;  // texels in all
    int ux0, ux1, vy0, vy1;  // texel bounds, inclusive
    std::uint32_t tr, tg, tb, ta;
    bool white;

    // One pixel at 16.16 texel position (fu, fv).
    void Pixel(std::uint32_t& dst, std::int32_t fu, std::int32_t fv) const {
        int u = fu >> 16, v = fv >> 16;
        std::uint32_t fx = (fu >> 8) & 0xff, fy = (fv >> 8) & 0xff;
        int u1 = u + 1, v1 = v + 1;
        if (u < ux0) { u = u1 = ux0; fx = 0; }
        else if (u >= ux1) { u = u1 = ux1; fx = 0; }
        if (v < vy0) { v = v1 = vy0; fy = 0; }
        else if (v >= vy1) { v = v1 = vy1; fy = 0; }
        const std::uint32_t* r0 = texels + static_cast<std::ptrdiff_t>(v) * stride;
        const std::uint32_t* r1 = texels + static_cast<std::ptrdiff_t>(v1) * stride;
        const std::uint32_t p00 = r0[u], p10 = r0[u1], p01 = r1[u], p11 = r1[u1];
        const std::uint32_t a00 = p00 >> 24, a10 = p10 >> 24, a01 = p01 >> 24, a11 = p11 >> 24;
        if ((a00 | a10 | a01 | a11) == 0) return;  // nothing to draw here
        const std::uint32_t w00 = (256 - fx) * (256 - fy), w10 = fx * (256 - fy), w01 = (256 - fx) * fy, w11 = fx * fy;
        if ((a00 & a10 & a01 & a11) == 255) {
            // Opaque neighbourhood, the common case inside a sprite.
            auto op = [&](int shift) {
                return (((p00 >> shift) & 0xff) * w00 + ((p10 >> shift) & 0xff) * w10 + ((p01 >> shift) & 0xff) * w01 +
                        ((p11 >> shift) & 0xff) * w11) >> 16;
            };
            std::uint32_t r = op(0), g = op(8), b = op(16);
            if (!white) {
                r = Div255(r * tr);
                g = Div255(g * tg);
                b = Div255(b * tb);
            }
            BlendPixel(dst, r, g, b, ta);
            return;
        }
        // Colours weigh by their alpha so transparent texels do not darken edges.
        const std::uint32_t aw = a00 * w00 + a10 * w10 + a01 * w01 + a11 * w11;  // alpha * 65536
        if (aw < 65536) return;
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
        BlendPixel(dst, r, g, b, a);
    }
};

// f + d * n as the eight-pixel lanes compute it (wrapping, as the plain path's additions).
inline std::int32_t Step(std::int32_t f, std::int32_t d, int n) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(f) + static_cast<std::uint32_t>(d) * static_cast<std::uint32_t>(n));
}

#if SWAPSTEAD_WIDE_PIXELS
#define SWAPSTEAD_AVX2 __attribute__((target("avx2")))

SWAPSTEAD_AVX2 inline __m256i Div255x8(__m256i v) {
    const __m256i t = _mm256_add_epi32(v, _mm256_set1_epi32(128));
    return _mm256_srli_epi32(_mm256_add_epi32(t, _mm256_srli_epi32(t, 8)), 8);
}

// One channel of four texels weighed: (c00*w00 + c10*w10 + c01*w01 + c11*w11),
// shifted down by 16 unless `shiftDown` is false. Sums stay below 2^32.
SWAPSTEAD_AVX2 inline __m256i Weigh(int shift, __m256i p00, __m256i p10, __m256i p01, __m256i p11, __m256i w00,
                                    __m256i w10, __m256i w01, __m256i w11, bool shiftDown = true) {
    const __m256i ff = _mm256_set1_epi32(0xff);
    const __m256i s = _mm256_add_epi32(
        _mm256_add_epi32(_mm256_mullo_epi32(_mm256_and_si256(_mm256_srli_epi32(p00, shift), ff), w00),
                         _mm256_mullo_epi32(_mm256_and_si256(_mm256_srli_epi32(p10, shift), ff), w10)),
        _mm256_add_epi32(_mm256_mullo_epi32(_mm256_and_si256(_mm256_srli_epi32(p01, shift), ff), w01),
                         _mm256_mullo_epi32(_mm256_and_si256(_mm256_srli_epi32(p11, shift), ff), w11)));
    return shiftDown ? _mm256_srli_epi32(s, 16) : s;
}

// sum(c*a*w) / sum(a*w) rounded down, exactly: a float guess, then the
// remainder puts it right (the guess is never off by more than one).
SWAPSTEAD_AVX2 inline __m256i SoftChannel(int shift, __m256i p00, __m256i p10, __m256i p01, __m256i p11, __m256i aw00,
                                          __m256i aw10, __m256i aw01, __m256i aw11, __m256i aw, __m256 awf) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i sum = Weigh(shift, p00, p10, p01, p11, aw00, aw10, aw01, aw11, false);
    const __m256 sf = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_srli_epi32(sum, 1)), _mm256_set1_ps(2.0f));
    __m256i q = _mm256_cvttps_epi32(_mm256_div_ps(sf, awf));
    const __m256i rem = _mm256_sub_epi32(sum, _mm256_mullo_epi32(q, aw));
    const __m256i negative = _mm256_cmpgt_epi32(zero, rem);
    q = _mm256_add_epi32(q, negative);  // one less
    const __m256i rem2 = _mm256_add_epi32(rem, _mm256_and_si256(negative, aw));
    return _mm256_sub_epi32(q, _mm256_cmpgt_epi32(rem2, _mm256_sub_epi32(aw, _mm256_set1_epi32(1))));  // one more
}

// The texels t[idx] for lane indices 0..7, and 0..15.
SWAPSTEAD_AVX2 inline __m256i Pick8(const int* t, __m256i idx) {
    return _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(t)), idx);
}
SWAPSTEAD_AVX2 inline __m256i Pick16(const int* t, __m256i idx) {
    const __m256i a = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(t)), idx);
    const __m256i b = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + 8)), idx);
    return _mm256_blendv_epi8(a, b, _mm256_cmpgt_epi32(idx, _mm256_set1_epi32(7)));
}

// Eight pixels at a time with AVX2, in exactly the integer steps of Pixel, so
// the picture is the same with or without it. Lanes over a translucent part of
// the picture (rare: the frame is opaque) are left to Pixel. Returns where it
// stopped: x1, since the last lanes of a row are masked rather than left over.
SWAPSTEAD_AVX2 int TextureSpanWide(const TextureSampler& k, std::uint32_t* row, int x, int x1, std::int32_t& fu,
                                   std::int32_t& fv, std::int32_t fdu, std::int32_t fdv) {
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i du = _mm256_mullo_epi32(lane, _mm256_set1_epi32(fdu));
    const __m256i dv = _mm256_mullo_epi32(lane, _mm256_set1_epi32(fdv));
    const __m256i ux0 = _mm256_set1_epi32(k.ux0), ux1 = _mm256_set1_epi32(k.ux1);
    const __m256i vy0 = _mm256_set1_epi32(k.vy0), vy1 = _mm256_set1_epi32(k.vy1);
    const __m256i stride = _mm256_set1_epi32(k.stride);
    const __m256i ff = _mm256_set1_epi32(0xff), c255 = _mm256_set1_epi32(255), c256 = _mm256_set1_epi32(256);
    const __m256i one = _mm256_set1_epi32(1), zero = _mm256_setzero_si256();
    const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xff000000u));
    const __m256i tr = _mm256_set1_epi32(static_cast<int>(k.tr)), tg = _mm256_set1_epi32(static_cast<int>(k.tg)),
                  tb = _mm256_set1_epi32(static_cast<int>(k.tb)), ta = _mm256_set1_epi32(static_cast<int>(k.ta));
    const int* base = reinterpret_cast<const int*>(k.texels);
    for (; x < x1; x += 8, fu = Step(fu, fdu, 8), fv = Step(fv, fdv, 8)) {
        const int lanes = std::min(8, x1 - x);
        const __m256i live = _mm256_cmpgt_epi32(_mm256_set1_epi32(lanes), lane);
        const __m256i vfu = _mm256_add_epi32(_mm256_set1_epi32(fu), du);
        const __m256i vfv = _mm256_add_epi32(_mm256_set1_epi32(fv), dv);
        __m256i u = _mm256_srai_epi32(vfu, 16), v = _mm256_srai_epi32(vfv, 16);
        __m256i fx = _mm256_and_si256(_mm256_srai_epi32(vfu, 8), ff), fy = _mm256_and_si256(_mm256_srai_epi32(vfv, 8), ff);
        __m256i u1 = _mm256_add_epi32(u, one), v1 = _mm256_add_epi32(v, one);
        // u < ux0: both at ux0, no fraction; u >= ux1: both at ux1, no fraction.
        const __m256i uLow = _mm256_cmpgt_epi32(ux0, u), uHigh = _mm256_cmpgt_epi32(u, _mm256_sub_epi32(ux1, one));
        const __m256i vLow = _mm256_cmpgt_epi32(vy0, v), vHigh = _mm256_cmpgt_epi32(v, _mm256_sub_epi32(vy1, one));
        u = _mm256_blendv_epi8(u, ux0, uLow);
        u1 = _mm256_blendv_epi8(u1, ux0, uLow);
        u = _mm256_blendv_epi8(u, ux1, uHigh);
        u1 = _mm256_blendv_epi8(u1, ux1, uHigh);
        fx = _mm256_andnot_si256(_mm256_or_si256(uLow, uHigh), fx);
        v = _mm256_blendv_epi8(v, vy0, vLow);
        v1 = _mm256_blendv_epi8(v1, vy0, vLow);
        v = _mm256_blendv_epi8(v, vy1, vHigh);
        v1 = _mm256_blendv_epi8(v1, vy1, vHigh);
        fy = _mm256_andnot_si256(_mm256_or_si256(vLow, vHigh), fy);

        __m256i p00, p10, p01, p11;
        // A sprite that is not turned reads the eight pixels' texels from one or
        // two texel rows: they lie within 16 texels of each other unless it is
        // shrunk to less than half, and are picked out of plain loads. Anything
        // else gathers them one by one. Lanes past the row's end read texels
        // too (clamped, so inside the picture) and are never written.
        const int ua = _mm256_cvtsi256_si32(u), ub = _mm256_extract_epi32(u, 7);
        const int va = _mm256_cvtsi256_si32(v), va1 = _mm256_cvtsi256_si32(v1);
        const int lo = std::min(ua, ub), span = std::max(ua, ub) - lo;
        if (va == _mm256_extract_epi32(v, 7) && span <= 15 &&
            static_cast<std::int64_t>(va1) * k.stride + lo + 17 <= k.count) {
            const int* t0 = base + static_cast<std::ptrdiff_t>(va) * k.stride + lo;
            const int* t1 = base + static_cast<std::ptrdiff_t>(va1) * k.stride + lo;
            const __m256i idx = _mm256_sub_epi32(u, _mm256_set1_epi32(lo));
            const __m256i clamped = _mm256_or_si256(uLow, uHigh);  // these have u1 == u
            if (span <= 7) {
                p00 = Pick8(t0, idx);
                p01 = Pick8(t1, idx);
                p10 = _mm256_blendv_epi8(Pick8(t0 + 1, idx), p00, clamped);
                p11 = _mm256_blendv_epi8(Pick8(t1 + 1, idx), p01, clamped);
            } else {
                p00 = Pick16(t0, idx);
                p01 = Pick16(t1, idx);
                p10 = _mm256_blendv_epi8(Pick16(t0 + 1, idx), p00, clamped);
                p11 = _mm256_blendv_epi8(Pick16(t1 + 1, idx), p01, clamped);
            }
        } else {
            const __m256i r0 = _mm256_mullo_epi32(v, stride), r1 = _mm256_mullo_epi32(v1, stride);
            p00 = _mm256_i32gather_epi32(base, _mm256_add_epi32(r0, u), 4);
            p10 = _mm256_i32gather_epi32(base, _mm256_add_epi32(r0, u1), 4);
            p01 = _mm256_i32gather_epi32(base, _mm256_add_epi32(r1, u), 4);
            p11 = _mm256_i32gather_epi32(base, _mm256_add_epi32(r1, u1), 4);
        }
        const __m256i allA = _mm256_and_si256(_mm256_and_si256(p00, p10), _mm256_and_si256(p01, p11));
        const __m256i anyA = _mm256_or_si256(_mm256_or_si256(p00, p10), _mm256_or_si256(p01, p11));
        const __m256i allOpaque = _mm256_and_si256(_mm256_cmpeq_epi32(_mm256_and_si256(allA, opaque), opaque), live);
        const __m256i drawn = _mm256_andnot_si256(_mm256_cmpeq_epi32(_mm256_and_si256(anyA, opaque), zero), live);
        const int drawnBits = _mm256_movemask_ps(_mm256_castsi256_ps(drawn));
        if (!drawnBits) continue;
        __m256i* dstp = reinterpret_cast<__m256i*>(row + x);
        const __m256i dst = lanes == 8 ? _mm256_loadu_si256(dstp) : _mm256_maskload_epi32(reinterpret_cast<const int*>(row + x), live);
        const __m256i dstOpaque = _mm256_cmpeq_epi32(_mm256_and_si256(dst, opaque), opaque);
        const __m256i soft = _mm256_andnot_si256(allOpaque, drawn);

        const __m256i ifx = _mm256_sub_epi32(c256, fx), ify = _mm256_sub_epi32(c256, fy);
        const __m256i w00 = _mm256_mullo_epi32(ifx, ify), w10 = _mm256_mullo_epi32(fx, ify);
        const __m256i w01 = _mm256_mullo_epi32(ifx, fy), w11 = _mm256_mullo_epi32(fx, fy);
        __m256i r = zero, g = zero, b = zero, sa = ta;
        __m256i write = zero;  // lanes given their new value below
        if (const int opaqueBits = _mm256_movemask_ps(_mm256_castsi256_ps(allOpaque))) {
            // Inside a flat part of a picture the four texels are one colour,
            // and weighing them gives that colour back exactly.
            const __m256i same = _mm256_and_si256(_mm256_and_si256(_mm256_cmpeq_epi32(p00, p10), _mm256_cmpeq_epi32(p00, p01)),
                                                  _mm256_cmpeq_epi32(p00, p11));
            if ((_mm256_movemask_ps(_mm256_castsi256_ps(same)) & opaqueBits) == opaqueBits) {
                r = _mm256_and_si256(p00, ff);
                g = _mm256_and_si256(_mm256_srli_epi32(p00, 8), ff);
                b = _mm256_and_si256(_mm256_srli_epi32(p00, 16), ff);
                if (k.ta == 255 && k.white && opaqueBits == drawnBits) {
                    const __m256i out = _mm256_blendv_epi8(dst, _mm256_or_si256(p00, opaque), allOpaque);
                    if (lanes == 8) _mm256_storeu_si256(dstp, out);
                    else _mm256_maskstore_epi32(reinterpret_cast<int*>(row + x), live, out);
                    continue;
                }
            } else {
                r = Weigh(0, p00, p10, p01, p11, w00, w10, w01, w11);
                g = Weigh(8, p00, p10, p01, p11, w00, w10, w01, w11);
                b = Weigh(16, p00, p10, p01, p11, w00, w10, w01, w11);
            }
            write = k.ta == 255 ? allOpaque : _mm256_and_si256(allOpaque, dstOpaque);
        }
        const __m256i softHere = _mm256_and_si256(soft, dstOpaque);
        if (_mm256_movemask_ps(_mm256_castsi256_ps(softHere))) {
            // Colours weigh by their alpha so transparent texels do not darken
            // edges: c = sum(c*a*w) / sum(a*w).
            const __m256i aw00 = _mm256_mullo_epi32(_mm256_srli_epi32(p00, 24), w00);
            const __m256i aw10 = _mm256_mullo_epi32(_mm256_srli_epi32(p10, 24), w10);
            const __m256i aw01 = _mm256_mullo_epi32(_mm256_srli_epi32(p01, 24), w01);
            const __m256i aw11 = _mm256_mullo_epi32(_mm256_srli_epi32(p11, 24), w11);
            const __m256i aw = _mm256_add_epi32(_mm256_add_epi32(aw00, aw10), _mm256_add_epi32(aw01, aw11));
            const __m256i valid = _mm256_and_si256(softHere, _mm256_cmpgt_epi32(aw, _mm256_set1_epi32(65535)));
            const __m256 awf = _mm256_cvtepi32_ps(_mm256_max_epi32(aw, one));
            r = _mm256_blendv_epi8(r, SoftChannel(0, p00, p10, p01, p11, aw00, aw10, aw01, aw11, aw, awf), valid);
            g = _mm256_blendv_epi8(g, SoftChannel(8, p00, p10, p01, p11, aw00, aw10, aw01, aw11, aw, awf), valid);
            b = _mm256_blendv_epi8(b, SoftChannel(16, p00, p10, p01, p11, aw00, aw10, aw01, aw11, aw, awf), valid);
            __m256i a = _mm256_srli_epi32(aw, 16);
            if (k.ta != 255) a = Div255x8(_mm256_mullo_epi32(a, ta));
            sa = _mm256_blendv_epi8(sa, a, valid);
            write = _mm256_or_si256(write, valid);
        }
        if (!k.white) {
            r = Div255x8(_mm256_mullo_epi32(r, tr));
            g = Div255x8(_mm256_mullo_epi32(g, tg));
            b = Div255x8(_mm256_mullo_epi32(b, tb));
        }
        // Over an opaque picture a colour mixes by its alpha (all of it at 255,
        // the picture's own colour at 0); a fully opaque colour needs no mix.
        const __m256i ia = _mm256_sub_epi32(c255, sa);
        const __m256i mr = Div255x8(_mm256_add_epi32(_mm256_mullo_epi32(r, sa), _mm256_mullo_epi32(_mm256_and_si256(dst, ff), ia)));
        const __m256i mg = Div255x8(_mm256_add_epi32(_mm256_mullo_epi32(g, sa),
                                                     _mm256_mullo_epi32(_mm256_and_si256(_mm256_srli_epi32(dst, 8), ff), ia)));
        const __m256i mb = Div255x8(_mm256_add_epi32(_mm256_mullo_epi32(b, sa),
                                                     _mm256_mullo_epi32(_mm256_and_si256(_mm256_srli_epi32(dst, 16), ff), ia)));
        const __m256i mixed = _mm256_or_si256(_mm256_or_si256(mr, _mm256_slli_epi32(mg, 8)),
                                              _mm256_or_si256(_mm256_slli_epi32(mb, 16), opaque));
        const __m256i out = _mm256_blendv_epi8(dst, mixed, write);
        if (lanes == 8) _mm256_storeu_si256(dstp, out);
        else _mm256_maskstore_epi32(reinterpret_cast<int*>(row + x), live, out);
        // What is left: drawn lanes over a translucent part of the picture.
        const int rest = drawnBits & ~_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_or_si256(write, _mm256_and_si256(drawn, dstOpaque))));
        if (rest) {
            for (int i = 0; i < lanes; ++i)
                if (rest & (1 << i)) k.Pixel(row[x + i], Step(fu, fdu, i), Step(fv, fdv, i));
        }
    }
    return x1;
}

bool HasWidePixels() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

// Tests turn the eight-pixel path off to check it against the plain one.
std::atomic<bool> g_widePixels{true};

// Spans start where `clip` has them, and their texel steps count from there;
// only the columns [wx0, wx1) of them are written. So a part of the target
// painted again gets the very pixels a painting of all of it gives.
void RasterTexture(const Target& t, const PixelRect& clip, const Vec2* pts, int n, const Bitmap& tex, const Affine2& toUv,
                   PixelRect region, Color tint, int wx0, int wx1) {
    region.x0 = std::clamp(region.x0, 0, tex.width());
    region.x1 = std::clamp(region.x1, 0, tex.width());
    region.y0 = std::clamp(region.y0, 0, tex.height());
    region.y1 = std::clamp(region.y1, 0, tex.height());
    if (region.Empty()) return;
    TextureSampler k;
    k.ta = Channel(tint.a);
    if (k.ta == 0) return;
    k.tr = Channel(tint.r);
    k.tg = Channel(tint.g);
    k.tb = Channel(tint.b);
    k.white = k.tr == 255 && k.tg == 255 && k.tb == 255;
    k.ux0 = region.x0;
    k.ux1 = region.x1 - 1;
    k.vy0 = region.y0;
    k.vy1 = region.y1 - 1;
    k.texels = tex.data();
    k.stride = tex.width();
    k.count = static_cast<std::int64_t>(tex.width()) * tex.height();
    // 16.16 fixed point; samples sit at texel centres, hence the half texel.
    const auto fdu = static_cast<std::int32_t>(toUv.a * 65536.0f);
    const auto fdv = static_cast<std::int32_t>(toUv.b * 65536.0f);
#if SWAPSTEAD_WIDE_PIXELS
    const bool wide = HasWidePixels() && g_widePixels.load(std::memory_order_relaxed);
#endif
    ScanConvex(clip, pts, n, [&](int y, int x0, int x1) {
        const int from = std::max(x0, wx0);
        x1 = std::min(x1, wx1);
        if (from >= x1) return;
        const Vec2 uv = toUv({x0 + 0.5f, y + 0.5f});
        auto fu = static_cast<std::int32_t>((uv.x - 0.5f) * 65536.0f);
        auto fv = static_cast<std::int32_t>((uv.y - 0.5f) * 65536.0f);
        if (from != x0) {
            fu = Step(fu, fdu, from - x0);
            fv = Step(fv, fdv, from - x0);
        }
        std::uint32_t* row = t.Row(y);
        int x = from;
#if SWAPSTEAD_WIDE_PIXELS
        if (wide) x = TextureSpanWide(k, row, x, x1, fu, fv, fdu, fdv);
#endif
        for (; x < x1; ++x, fu += fdu, fv += fdv) k.Pixel(row[x], fu, fv);
    });
}

void RasterTriangle(const Target& t, const PixelRect& clip, Vec2 a, Vec2 b, Vec2 c, Color ca, Color cb, Color cc) {
    const float det = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
    if (det == 0) return;
    const Vec2 pts[3] = {a, b, c};
    ScanConvex(clip, pts, 3, [&](int y, int x0, int x1) {
        std::uint32_t* row = t.Row(y);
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

// The pixel box a disc can touch (before clipping).
PixelRect CircleBox(Vec2 centre, float radius) {
    return {ToPixel(std::floor(centre.x - radius - 1)), ToPixel(std::floor(centre.y - radius - 1)),
            ToPixel(std::ceil(centre.x + radius + 1)), ToPixel(std::ceil(centre.y + radius + 1))};
}

void RasterCircle(const Target& t, const PixelRect& clip, Vec2 centre, float radius, Color color) {
    if (!(radius > 0)) return;
    const PixelRect box = CircleBox(centre, radius);
    const int x0 = std::max(clip.x0, box.x0), x1 = std::min(clip.x1, box.x1);
    const int y0 = std::max(clip.y0, box.y0), y1 = std::min(clip.y1, box.y1);
    const std::uint32_t r = Channel(color.r), g = Channel(color.g), b = Channel(color.b);
    const float outer = (radius + 0.5f) * (radius + 0.5f);
    for (int y = y0; y < y1; ++y) {
        std::uint32_t* row = t.Row(y);
        const float dy = y + 0.5f - centre.y;
        // Only the pixels near the row's chord can be covered; a pixel's margin
        // either side keeps the test below the one that decides.
        const float half = std::sqrt(std::max(0.0f, outer - dy * dy)) + 1.0f;
        const int from = std::max(x0, ToPixel(std::floor(centre.x - half)));
        const int to = std::min(x1, ToPixel(std::ceil(centre.x + half)) + 1);
        for (int x = from; x < to; ++x) {
            const float dx = x + 0.5f - centre.x;
            const float cover = std::clamp(radius + 0.5f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
            if (cover > 0) BlendPixel(row[x], r, g, b, Channel(cover * color.a));
        }
    }
}

}  // namespace

// ---- recording ------------------------------------------------------------------

namespace {
// Rows per job: small enough to share a frame's uneven work out evenly, large
// enough that walking the command list per band costs little.
constexpr int kBandRows = 32;
// A band's columns are repainted, or left alone, this many at a time.
constexpr int kTileColumns = 16;

template <class T>
bool SameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

struct KeyMix {
    std::uint64_t h = 0xcbf29ce484222325ull;
    template <class T>
    void Add(const T& v) {
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &v, sizeof(T));
        for (unsigned char b : bytes) h = (h ^ b) * 0x100000001b3ull;
    }
};
}  // namespace

struct Painter::Recording {
    enum class Kind : std::uint8_t { Clear, Fill, Texture, Triangle, Circle };
    struct Command {
        Kind kind;
        PixelRect clip;    // the clip in force, narrowed to the rows the drawing can touch
        PixelRect bounds;  // inside clip: every pixel the drawing can touch
        std::uint32_t first = 0;
        int n = 0;  // points[first .. first + n)
        Color color, cb, cc;
        Color32 clear;
        const Bitmap* tex = nullptr;
        std::uint64_t texStamp = 0;  // the picture's contents when recorded
        Affine2 toUv;
        PixelRect region;
        Vec2 centre;
        float radius = 0;
        std::uint64_t key = 0;  // a digest of all that decides its pixels
    };
    // What a target holds: the commands last painted into it, and its stamp
    // right after. A frame that repaints only what changed compares against it.
    struct Painted {
        std::uint64_t stamp = 0;
        int width = 0, height = 0;
        std::vector<Command> commands;
        std::vector<Vec2> points;
        long long used = 0;
    };
    // Cells of kBandRows rows by `columnWidth` columns, marked where a paint
    // can change pixels.
    struct Grid {
        std::vector<std::uint8_t> cells;
        int columns = 0, columnWidth = 1;
    };

    std::vector<Command> commands;
    std::vector<Vec2> points;
    std::vector<std::shared_ptr<const void>> kept;

    // The paint under way: the target's pixels, its stamp once painted, and
    // which tiles (kTileColumns x kBandRows) are painted.
    Target target{nullptr, 0};
    int width = 0, height = 0, bands = 0;
    Grid dirty;
    // Bands of rows where this paint's picture can differ from the last
    // paint's; empty when that is not known.
    Grid changedRows;
    bool planned = false;
    std::uint64_t stampBefore = 0, stampAfter = 0;
    Painted painted[2];
    long long paints = 0;

    // A command with its clip narrowed to rows [y0, y1) and its points, if any;
    // false when no row is left.
    bool Add(Command& c, PixelRect clip, int y0, int y1, const Vec2* pts = nullptr, int n = 0) {
        clip.y0 = std::max(clip.y0, y0);
        clip.y1 = std::min(clip.y1, y1);
        if (clip.Empty()) return false;
        c.clip = clip;
        c.bounds = clip;
        if (n > 0) {
            c.first = static_cast<std::uint32_t>(points.size());
            c.n = n;
            points.insert(points.end(), pts, pts + n);
            NarrowToPoints(c, pts, n);
        } else if (c.kind == Kind::Circle) {
            const PixelRect box = CircleBox(c.centre, c.radius);
            c.bounds.x0 = std::max(c.bounds.x0, box.x0);
            c.bounds.x1 = std::min(c.bounds.x1, box.x1);
        }
        KeyMix k;
        k.Add(c.kind);
        k.Add(c.clip);
        k.Add(c.color);
        k.Add(c.cb);
        k.Add(c.cc);
        k.Add(c.clear);
        k.Add(c.texStamp);
        k.Add(c.toUv);
        k.Add(c.region);
        k.Add(c.centre);
        k.Add(c.radius);
        for (int i = 0; i < n; ++i) k.Add(pts[i]);
        c.key = k.h;
        commands.push_back(c);
        return true;
    }

    // A span's ends come from sums of the points' coordinates, each off by a
    // few units in the last place: the box of the points, widened by that.
    static void NarrowToPoints(Command& c, const Vec2* pts, int n) {
        float lo = pts[0].x, hi = pts[0].x, far = 0;
        for (int i = 0; i < n; ++i) {
            if (!std::isfinite(pts[i].x) || !std::isfinite(pts[i].y)) return;  // the clip, then
            lo = std::min(lo, pts[i].x);
            hi = std::max(hi, pts[i].x);
            far = std::max(far, std::abs(pts[i].x));
        }
        const float margin = 2 + far * 1e-5f;
        c.bounds.x0 = std::max(c.bounds.x0, ToPixel(std::floor(lo - margin)));
        c.bounds.x1 = std::min(c.bounds.x1, ToPixel(std::ceil(hi + margin)));
        if (c.bounds.x1 < c.bounds.x0) c.bounds.x1 = c.bounds.x0;
    }

    static bool Same(const Command& a, const Vec2* pa, const Command& b, const Vec2* pb) {
        return a.key == b.key && a.kind == b.kind && SameBits(a.clip, b.clip) && a.n == b.n && SameBits(a.color, b.color) &&
               SameBits(a.cb, b.cb) && SameBits(a.cc, b.cc) && SameBits(a.clear, b.clear) && a.texStamp == b.texStamp &&
               SameBits(a.toUv, b.toUv) && SameBits(a.region, b.region) && SameBits(a.centre, b.centre) &&
               SameBits(a.radius, b.radius) &&
               (a.n == 0 || std::memcmp(pa + a.first, pb + b.first, sizeof(Vec2) * static_cast<std::size_t>(a.n)) == 0);
    }

    // Marks the cells a command can touch; the count of cells newly marked.
    int Mark(Grid& g, const PixelRect& r) const {
        const int x0 = std::max(r.x0, 0), x1 = std::min(r.x1, width);
        const int y0 = std::max(r.y0, 0), y1 = std::min(r.y1, height);
        if (x1 <= x0 || y1 <= y0) return 0;
        int marked = 0;
        for (int b = y0 / kBandRows; b <= (y1 - 1) / kBandRows; ++b)
            for (int t = x0 / g.columnWidth; t <= (x1 - 1) / g.columnWidth; ++t) {
                std::uint8_t& d = g.cells[static_cast<std::size_t>(b) * g.columns + t];
                marked += d == 0;
                d = 1;
            }
        return marked;
    }

    // Cells where the commands drawn now and those that made `old` differ.
    // Both lists are walked in order and a command is matched to an equal
    // one further on in the other; matched pairs keep their order, so a pixel
    // that no unmatched command touches gets the same drawings, in the same
    // order, as the picture it already holds.
    void MarkChanges(const Painted& old, Grid& g) {
        const std::size_t total = g.cells.size();
        std::size_t marked = 0, i = 0;
        const Vec2* pn = points.data();
        const Vec2* po = old.points.data();
        // The old commands by digest, then position: the next equal one at or
        // after i is a search away.
        index.clear();
        for (std::size_t k = 0; k < old.commands.size(); ++k) index.emplace_back(old.commands[k].key, k);
        std::sort(index.begin(), index.end());
        for (const Command& c : commands) {
            if (marked == total) return;
            std::size_t found = old.commands.size();
            if (i < old.commands.size() && Same(c, pn, old.commands[i], po)) {
                found = i;  // the common case: nothing changed here
            } else {
                for (auto it = std::lower_bound(index.begin(), index.end(), std::make_pair(c.key, i));
                     it != index.end() && it->first == c.key; ++it)
                    if (Same(c, pn, old.commands[it->second], po)) {
                        found = it->second;
                        break;
                    }
            }
            if (found == old.commands.size()) {
                marked += Mark(g, c.bounds);
                continue;
            }
            for (; i < found; ++i) marked += Mark(g, old.commands[i].bounds);
            i = found + 1;
        }
        for (; i < old.commands.size() && marked < total; ++i) marked += Mark(g, old.commands[i].bounds);
    }
    std::vector<std::pair<std::uint64_t, std::size_t>> index;

    void Clear() {
        commands.clear();
        points.clear();
        kept.clear();
        planned = false;
    }
};

Painter::Painter(Bitmap& target) : target_(&target) { clip_.push_back({0, 0, target.width(), target.height()}); }

Painter::~Painter() {
    if (painting_) {
        painting_->Wait();
        painting_ = nullptr;
    }
}

void Painter::SetWidePixels(bool on) { g_widePixels.store(on); }

void Painter::SetRepaintChangedOnly(bool on) {
    if (painting_) FinishPaint();
    repaintChangedOnly_ = on;
    if (!on && rec_)
        for (auto& p : rec_->painted) p = {};
}

void Painter::BeginRecording() {
    if (painting_ || (rec_ && rec_->planned)) FinishPaint();
    if (!rec_) rec_ = std::make_unique<Recording>();
    rec_->Clear();
    // The target may have been resized since: the clip starts as all of it.
    clip_.assign(1, PixelRect{0, 0, target_->width(), target_->height()});
    recording_ = true;
}

void Painter::Keep(std::shared_ptr<const void> owner) {
    if (recording_ && owner) rec_->kept.push_back(std::move(owner));
}

std::size_t Painter::recordedCount() const { return rec_ ? rec_->commands.size() : 0; }

namespace {
Target Pixels(Bitmap& b) { return {b.data(), b.width()}; }
}  // namespace

void Painter::Clear(Color32 c) {
    const PixelRect r = clip_.back();
    if (r.Empty()) return;
    if (recording_) {
        Recording::Command cmd{};
        cmd.kind = Recording::Kind::Clear;
        cmd.clear = c;
        rec_->Add(cmd, r, r.y0, r.y1);
        return;
    }
    RasterClear(Pixels(*target_), r, c);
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

void Painter::FillConvex(const Vec2* pts, int n, Color color) {
    if (!recording_) return RasterFill(Pixels(*target_), clip_.back(), pts, n, color);
    int y0, y1;
    if (Channel(color.a) == 0 || !ConvexRows(pts, n, y0, y1)) return;
    Recording::Command cmd{};
    cmd.kind = Recording::Kind::Fill;
    cmd.color = color;
    rec_->Add(cmd, clip_.back(), y0, y1, pts, n);
}

void Painter::TextureConvex(const Vec2* pts, int n, const Bitmap& tex, const Affine2& toUv, PixelRect region,
                            Color tint) {
    if (!recording_)
        return RasterTexture(Pixels(*target_), clip_.back(), pts, n, tex, toUv, region, tint, std::numeric_limits<int>::min(),
                             std::numeric_limits<int>::max());
    int y0, y1;
    if (Channel(tint.a) == 0 || !ConvexRows(pts, n, y0, y1)) return;
    Recording::Command cmd{};
    cmd.kind = Recording::Kind::Texture;
    cmd.color = tint;
    cmd.tex = &tex;
    cmd.texStamp = tex.stamp();
    cmd.toUv = toUv;
    cmd.region = region;
    rec_->Add(cmd, clip_.back(), y0, y1, pts, n);
}

void Painter::DrawTexture(const Bitmap& tex, PixelRect region, const Affine2& texToTarget, Color tint) {
    const Vec2 q[4] = {texToTarget({float(region.x0), float(region.y0)}), texToTarget({float(region.x1), float(region.y0)}),
                       texToTarget({float(region.x1), float(region.y1)}), texToTarget({float(region.x0), float(region.y1)})};
    TextureConvex(q, 4, tex, texToTarget.Inverse(), region, tint);
}

void Painter::FillTriangle(Vec2 a, Vec2 b, Vec2 c, Color ca, Color cb, Color cc) {
    if (!recording_) return RasterTriangle(Pixels(*target_), clip_.back(), a, b, c, ca, cb, cc);
    const Vec2 pts[3] = {a, b, c};
    int y0, y1;
    if (!ConvexRows(pts, 3, y0, y1)) return;
    Recording::Command cmd{};
    cmd.kind = Recording::Kind::Triangle;
    cmd.color = ca;
    cmd.cb = cb;
    cmd.cc = cc;
    rec_->Add(cmd, clip_.back(), y0, y1, pts, 3);
}

void Painter::FillCircle(Vec2 centre, float radius, Color color) {
    if (!recording_) return RasterCircle(Pixels(*target_), clip_.back(), centre, radius, color);
    if (!(radius > 0)) return;
    const PixelRect box = CircleBox(centre, radius);
    Recording::Command cmd{};
    cmd.kind = Recording::Kind::Circle;
    cmd.color = color;
    cmd.centre = centre;
    cmd.radius = radius;
    rec_->Add(cmd, clip_.back(), box.y0, box.y1);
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

void Painter::PaintArea(int y0, int y1, int x0, int x1) {
    const Target& t = rec_->target;
    const Vec2* pts = rec_->points.data();
    for (const auto& c : rec_->commands) {
        if (c.clip.y1 <= y0 || c.clip.y0 >= y1 || c.bounds.x1 <= x0 || c.bounds.x0 >= x1) continue;
        PixelRect clip = c.clip;
        clip.y0 = std::max(clip.y0, y0);
        clip.y1 = std::min(clip.y1, y1);
        if (c.kind == Recording::Kind::Texture) {
            // Its spans start where its own clip has them (see RasterTexture).
            RasterTexture(t, clip, pts + c.first, c.n, *c.tex, c.toUv, c.region, c.color, x0, x1);
            continue;
        }
        // The rest give a pixel what its position alone decides.
        clip.x0 = std::max(clip.x0, x0);
        clip.x1 = std::min(clip.x1, x1);
        switch (c.kind) {
            case Recording::Kind::Clear: RasterClear(t, clip, c.clear); break;
            case Recording::Kind::Fill: RasterFill(t, clip, pts + c.first, c.n, c.color); break;
            case Recording::Kind::Triangle:
                RasterTriangle(t, clip, pts[c.first], pts[c.first + 1], pts[c.first + 2], c.color, c.cb, c.cc);
                break;
            case Recording::Kind::Circle: RasterCircle(t, clip, c.centre, c.radius, c.color); break;
            case Recording::Kind::Texture: break;
        }
    }
}

void Painter::PaintBand(int band) {
    Recording& r = *rec_;
    const int y0 = band * kBandRows, y1 = std::min(r.height, y0 + kBandRows);
    const int tilesX = r.dirty.columns;
    const std::uint8_t* tiles = r.dirty.cells.data() + static_cast<std::size_t>(band) * tilesX;
    for (int t = 0; t < tilesX;) {
        if (!tiles[t]) {
            ++t;
            continue;
        }
        int end = t + 1;
        while (end < tilesX && tiles[end]) ++end;
        PaintArea(y0, y1, t * kTileColumns, std::min(r.width, end * kTileColumns));
        t = end;
    }
}

bool Painter::Plan() {
    Recording& r = *rec_;
    r.width = target_->width();
    r.height = target_->height();
    r.stampBefore = target_->stamp();
    Recording::Painted* old = nullptr;     // what the target holds
    Recording::Painted* latest = nullptr;  // what was painted last
    if (repaintChangedOnly_)
        for (auto& p : r.painted) {
            if (p.stamp == 0 || p.width != r.width || p.height != r.height) continue;
            if (p.stamp == r.stampBefore) old = &p;
            if (!latest || p.used > latest->used) latest = &p;
        }
    r.target = Pixels(*target_);  // from here on the target is being painted
    r.stampAfter = target_->stamp();
    r.bands = (r.height + kBandRows - 1) / kBandRows;
    r.dirty.columns = (r.width + kTileColumns - 1) / kTileColumns;
    r.dirty.columnWidth = kTileColumns;
    r.dirty.cells.assign(static_cast<std::size_t>(r.dirty.columns) * r.bands, old ? 0 : 1);
    if (old) r.MarkChanges(*old, r.dirty);
    r.changedRows.columns = 1;
    r.changedRows.columnWidth = std::max(1, r.width);
    r.changedRows.cells.clear();
    if (latest && latest == old) {
        r.changedRows.cells.assign(r.bands, 0);
        for (int b = 0; b < r.bands; ++b)
            for (int t = 0; t < r.dirty.columns; ++t)
                if (r.dirty.cells[static_cast<std::size_t>(b) * r.dirty.columns + t]) r.changedRows.cells[b] = 1;
    } else if (latest) {
        r.changedRows.cells.assign(r.bands, 0);
        r.MarkChanges(*latest, r.changedRows);
    }
    painted_ = 0;
    for (int b = 0; b < r.bands; ++b) {
        const int rows = std::min(r.height, (b + 1) * kBandRows) - b * kBandRows;
        for (int t = 0; t < r.dirty.columns; ++t)
            if (r.dirty.cells[static_cast<std::size_t>(b) * r.dirty.columns + t])
                painted_ += static_cast<std::int64_t>(rows) * (std::min(r.width, (t + 1) * kTileColumns) - t * kTileColumns);
    }
    r.planned = true;
    return painted_ > 0;
}

const std::vector<std::uint8_t>& Painter::changedBands() const {
    static const std::vector<std::uint8_t> unknown;
    return rec_ ? rec_->changedRows.cells : unknown;
}

int Painter::bandRows() { return kBandRows; }

void Painter::Remember() {
    Recording& r = *rec_;
    if (!r.planned) return;
    r.planned = false;
    if (!repaintChangedOnly_) return;
    // The target now holds this frame: kept in the place of the picture it
    // was painted over, or else of the one painted longest ago.
    Recording::Painted* slot = &r.painted[0];
    for (auto& p : r.painted)
        if (p.stamp == 0 || p.used < slot->used) slot = &p;
    for (auto& p : r.painted)
        if (p.stamp != 0 && p.width == r.width && p.height == r.height && p.stamp == r.stampBefore) slot = &p;
    slot->stamp = r.stampAfter;
    slot->width = r.width;
    slot->height = r.height;
    slot->used = ++r.paints;
    std::swap(slot->commands, r.commands);
    std::swap(slot->points, r.points);
}

void Painter::Paint(PaintWorkers* workers) {
    if (workers) {
        StartPaint(*workers);
        FinishPaint();
        return;
    }
    recording_ = false;
    if (!rec_) return;
    rec_->changedRows.cells.clear();
    if (!rec_->commands.empty() && Plan())
        for (int b = 0; b < rec_->bands; ++b) PaintBand(b);
    Remember();
    rec_->Clear();
}

void Painter::StartPaint(PaintWorkers& workers) {
    recording_ = false;
    if (!rec_) return;
    if (rec_->commands.empty()) {
        rec_->changedRows.cells.clear();
        return;
    }
    if (!Plan()) return;  // nothing changed: FinishPaint only remembers this frame
    painting_ = &workers;
    workers.Start(rec_->bands, [this](int band) { PaintBand(band); });
}

void Painter::FinishPaint() {
    if (painting_) {
        painting_->Wait();
        painting_ = nullptr;
    }
    if (rec_) {
        Remember();
        rec_->Clear();
    }
}

// ---- workers ------------------------------------------------------------------

// A batch is its own object: a helper still finishing the last job of one
// batch can never take a job, or read the job function, of the next.
struct PaintBatch {
    std::uint64_t id = 0;
    std::function<void(int)> job;
    int count = 0;
    std::atomic<int> next{0};
    std::atomic<int> finished{0};
};

struct PaintWorkers::Impl {
    std::vector<std::thread> threads;
    std::mutex mutex;
    std::condition_variable wake, done;
    std::shared_ptr<PaintBatch> current;
    std::uint64_t batches = 0;
    bool stop = false;

    // Takes the next job of the batch and runs it; false when none is left.
    bool RunOne(PaintBatch& b) {
        const int i = b.next.fetch_add(1);
        if (i >= b.count) return false;
        b.job(i);
        if (b.finished.fetch_add(1) + 1 == b.count) {
            std::lock_guard<std::mutex> lock(mutex);
            done.notify_all();
        }
        return true;
    }

    void Loop() {
        std::uint64_t seen = 0;
        while (true) {
            std::shared_ptr<PaintBatch> b;
            {
                std::unique_lock<std::mutex> lock(mutex);
                wake.wait(lock, [&] { return stop || (current && current->id != seen); });
                if (stop) return;
                b = current;
                seen = b->id;
            }
            while (RunOne(*b)) {
            }
        }
    }
};

PaintWorkers::PaintWorkers(int threads) : impl_(std::make_unique<Impl>()) {
    if (threads < 0) {
        // Leave a core to the game and the window; more than eight rarely pay.
        const int cores = static_cast<int>(std::thread::hardware_concurrency());
        threads = std::clamp(cores - 2, 0, 7);
    }
    for (int i = 0; i < threads; ++i) impl_->threads.emplace_back([this] { impl_->Loop(); });
}

PaintWorkers::~PaintWorkers() {
    Wait();
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->stop = true;
    }
    impl_->wake.notify_all();
    for (auto& t : impl_->threads) t.join();
}

int PaintWorkers::helpers() const { return static_cast<int>(impl_->threads.size()); }

void PaintWorkers::Start(int n, std::function<void(int)> job) {
    Wait();  // one batch at a time
    auto b = std::make_shared<PaintBatch>();
    b->job = std::move(job);
    b->count = std::max(n, 0);
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        b->id = ++impl_->batches;
        impl_->current = std::move(b);
    }
    impl_->wake.notify_all();
}

void PaintWorkers::Wait() {
    std::shared_ptr<PaintBatch> b;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        b = impl_->current;
    }
    if (!b) return;
    while (impl_->RunOne(*b)) {
    }
    std::unique_lock<std::mutex> lock(impl_->mutex);
    impl_->done.wait(lock, [&] { return b->finished.load() >= b->count; });
}

}  // namespace engine
