#include "engine/RenderTexture.h"

#include <algorithm>
#include <utility>

namespace engine {

RenderTexture::RenderTexture(int width, int height)
    : width_(std::max(1, width)), height_(std::max(1, height)),
      // The blank picture is made when it is first shown: a headless run
      // never paints it, and a room's picture is some 3 MB.
      texture_(std::make_shared<Texture>("RenderTexture", width_, height_, [w = width_, h = height_] { return Bitmap(w, h); })) {}

RenderTexture::~RenderTexture() = default;

void RenderTexture::SetPicture(Bitmap picture) {
    texture_ = std::make_shared<Texture>("RenderTexture", std::move(picture), true);
    current_ = false;
    ++drawings_;
}

Painter& RenderTexture::BeginDrawing() {
    if (!painter_) {
        canvas_ = Bitmap(width_, height_);
        painter_ = std::make_unique<Painter>(canvas_);
        painter_->SetRepaintChangedOnly(true);
    }
    painter_->BeginRecording();
    // A fresh picture is transparent; a camera that clears draws over this.
    painter_->Clear({0, 0, 0, 0});
    return *painter_;
}

void RenderTexture::FinishDrawing(PaintWorkers* workers) {
    if (!painter_) return;
    painter_->Paint(workers);
    ++drawings_;
    if (current_ && painter_->lastPaintedPixels() == 0) return;
    texture_ = std::make_shared<Texture>("RenderTexture", Bitmap(canvas_), true);
    current_ = true;
}

}  // namespace engine
