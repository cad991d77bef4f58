#pragma once
// A picture that a camera draws into instead of the screen (Camera::
// SetTargetTexture) and that a RawImage shows (RawImage::SetRenderTexture).
// The frame renderer draws every camera with a target before the screen, at
// each drawing of the frame, so what a raw image shows is the picture of the
// same frame. Until the first drawing the picture is blank (transparent).
//
// A drawing that changes the picture makes a new Texture; one handed out
// earlier stays as it was, so a copy kept by a screenshot never changes under
// it. A drawing that changes nothing keeps the Texture (and so its stamp):
// a raw image that shows an idle room is then not painted again either.
#include <memory>

#include "engine/Bitmap.h"
#include "engine/Painter.h"
#include "engine/Sprite.h"

namespace engine {

class RenderTexture {
public:
    // Sides below 1 are taken as 1.
    RenderTexture(int width, int height);
    ~RenderTexture();
    int width() const { return width_; }
    int height() const { return height_; }
    // The last drawing.
    const std::shared_ptr<const Texture>& texture() const { return texture_; }
    // How many drawings the picture has had.
    long long drawings() const { return drawings_; }
    // Sets the picture (of this size) as it stands.
    void SetPicture(Bitmap picture);

    // The frame renderer's: records a camera's drawing into the painter it
    // returns (cleared to transparent first), then FinishDrawing paints what
    // changed since the last drawing and makes the new picture the texture.
    Painter& BeginDrawing();
    void FinishDrawing(PaintWorkers* workers);

private:
    int width_, height_;
    std::shared_ptr<const Texture> texture_;
    long long drawings_ = 0;
    // What the drawings are painted into; texture_ holds a copy of it while
    // `current_`, so that painting the next one leaves the one shown alone.
    Bitmap canvas_;
    std::unique_ptr<Painter> painter_;
    bool current_ = false;
};

}  // namespace engine
