#include "engine/RenderTexture.h"

#include <algorithm>
#include <utility>

namespace engine {

RenderTexture::RenderTexture(int width, int height)
    : width_(std::max(1, width)), height_(std::max(1, height)),
      texture_(std::make_shared<Texture>("RenderTexture", Bitmap(width_, height_), true)) {}

void RenderTexture::SetPicture(Bitmap picture) {
    texture_ = std::make_shared<Texture>("RenderTexture", std::move(picture), true);
    ++drawings_;
}

}  // namespace engine
