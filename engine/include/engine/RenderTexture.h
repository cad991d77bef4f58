#pragma once
// A picture that a camera draws into instead of the screen (Camera::
// SetTargetTexture) and that a RawImage shows (RawImage::SetRenderTexture).
// The frame renderer draws every camera with a target before the screen, at
// each drawing of the frame, so what a raw image shows is the picture of the
// same frame. Until the first drawing the picture is blank (transparent).
//
// Each drawing makes a new Texture; one handed out earlier stays as it was,
// so a copy kept by a screenshot never changes under it.
#include <memory>

#include "engine/Bitmap.h"
#include "engine/Sprite.h"

namespace engine {

class RenderTexture {
public:
    // Sides below 1 are taken as 1.
    RenderTexture(int width, int height);
    int width() const { return width_; }
    int height() const { return height_; }
    // The last drawing.
    const std::shared_ptr<const Texture>& texture() const { return texture_; }
    // How many drawings the picture has had.
    long long drawings() const { return drawings_; }
    // The frame renderer's: the camera's new picture, of this size.
    void SetPicture(Bitmap picture);

private:
    int width_, height_;
    std::shared_ptr<const Texture> texture_;
    long long drawings_ = 0;
};

}  // namespace engine
