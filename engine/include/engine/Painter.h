#pragma once
// The software rasterizer: convex polygons, textured or flat, drawn into a
// Bitmap with straight-alpha blending. Coordinates are target pixels with y
// going down; a pixel is covered when its centre is inside the shape, so
// shapes that share an edge neither overlap nor leave a gap.
//
// A painter draws at once, or records: the frame renderer records a whole
// frame and then paints it with the target's rows shared out among a few
// threads. Every pixel gets the same operations in the same order either way,
// so a recorded picture is the very same as one drawn at once.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/Bitmap.h"
#include "engine/Math.h"

namespace engine {

// x' = a*x + c*y + tx, y' = b*x + d*y + ty
struct Affine2 {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    Vec2 operator()(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // Maps (0,0) to `origin`, (1,0) to `xEnd` and (0,1) to `yEnd`.
    static Affine2 FromPoints(Vec2 origin, Vec2 xEnd, Vec2 yEnd) {
        return {xEnd.x - origin.x, xEnd.y - origin.y, yEnd.x - origin.x, yEnd.y - origin.y, origin.x, origin.y};
    }
    Affine2 Inverse() const;
    Affine2 operator*(const Affine2& o) const;  // this after o
    float Determinant() const { return a * d - b * c; }
};

struct PixelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // half-open
    bool Empty() const { return x1 <= x0 || y1 <= y0; }
};

// A few threads that share out numbered jobs; the frame renderer keeps one set
// for painting. Only the painter's rows run on them, never game code.
class PaintWorkers {
public:
    // `threads` helpers besides the caller; negative: by the machine's cores.
    explicit PaintWorkers(int threads = -1);
    ~PaintWorkers();
    PaintWorkers(const PaintWorkers&) = delete;
    PaintWorkers& operator=(const PaintWorkers&) = delete;

    int helpers() const;
    // Runs job(i) for every i in [0, n) on the helpers and returns at once;
    // Wait runs what is left on the calling thread too and returns when every
    // job has run. One batch at a time.
    void Start(int n, std::function<void(int)> job);
    void Wait();
    void Run(int n, std::function<void(int)> job) {
        Start(n, std::move(job));
        Wait();
    }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

class Painter {
public:
    explicit Painter(Bitmap& target);
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;
    Bitmap& target() { return *target_; }

    void Clear(Color32 c);
    // Clips every later drawing to the rectangle (target pixels), intersected
    // with the clip already in force.
    void PushClip(float x0, float y0, float x1, float y1);
    void PopClip();
    PixelRect clip() const { return clip_.back(); }

    void FillConvex(const Vec2* pts, int n, Color color);
    // Texels come from `tex` at toUv(pixel centre); samples are bilinear and
    // clamped to the texel rectangle `region` (x0,y0,x1,y1, half-open).
    void TextureConvex(const Vec2* pts, int n, const Bitmap& tex, const Affine2& toUv, PixelRect region, Color tint);
    // The whole texel rectangle `region` of `tex` mapped by texToTarget.
    void DrawTexture(const Bitmap& tex, PixelRect region, const Affine2& texToTarget, Color tint);
    void FillTriangle(Vec2 a, Vec2 b, Vec2 c, Color ca, Color cb, Color cc);
    // Anti-aliased disc.
    void FillCircle(Vec2 centre, float radius, Color color);
    // A band from a to b, widthA wide at a and widthB at b.
    void DrawLine(Vec2 a, Vec2 b, float widthA, float widthB, Color color);

    // Recording: from here on drawings are kept, not drawn, until Paint. A
    // picture drawn from must stay alive and unchanged until Paint ends; one
    // that the caller may drop before then is handed to Keep.
    void BeginRecording();
    bool recording() const { return recording_; }
    void Keep(std::shared_ptr<const void> owner);
    // Draws everything recorded, in order, and stops recording. With workers
    // the target's rows are shared among them (StartPaint returns at once and
    // FinishPaint waits; nothing recorded may change in between).
    void Paint(PaintWorkers* workers = nullptr);
    void StartPaint(PaintWorkers& workers);
    void FinishPaint();
    // Drawings recorded and not yet painted.
    std::size_t recordedCount() const;

    // With this on, a recorded frame painted into a target that still holds
    // one of the last two pictures this painter painted (nothing else wrote
    // to it since: see Bitmap::stamp) repaints only the tiles where what is
    // drawn differs from what made that picture. What it leaves alone would
    // have come out the same, so the picture is the very one a full painting
    // gives. Off: every paint paints the whole target.
    void SetRepaintChangedOnly(bool on);
    // Pixels the last paint of a recording painted.
    std::int64_t lastPaintedPixels() const { return painted_; }
    // With it on, bands of rows (bandRows() each, from the top) where the last
    // paint's picture can differ from the picture painted before it, into
    // whichever target; empty when that is not known. Rows of an unmarked
    // band are the same in both.
    const std::vector<std::uint8_t>& changedBands() const;
    static int bandRows();

    // Textures are drawn eight pixels at a time where the processor can (with
    // the same integer steps, so the picture is the same); tests turn it off
    // to compare the two. Process-wide.
    static void SetWidePixels(bool on);

private:
    struct Recording;
    // Works out which tiles to paint; false when none.
    bool Plan();
    void PaintBand(int band);
    void PaintArea(int y0, int y1, int x0, int x1);
    // Keeps what the target now holds, for the next paint to compare with.
    void Remember();
    Bitmap* target_;
    std::vector<PixelRect> clip_;
    bool recording_ = false;
    bool repaintChangedOnly_ = false;
    std::int64_t painted_ = 0;
    std::unique_ptr<Recording> rec_;
    PaintWorkers* painting_ = nullptr;
};

}  // namespace engine
