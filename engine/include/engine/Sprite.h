#pragma once
// Textures and sprites by resource path.
//
// A path such as "GameScene/GameObj/Element/Candy/candy_red" is looked up as
// assets/Resources/<path>.png; when no such file exists the picture is drawn
// from the first matching style rule of assets/art/ (see Art.h). Either way the
// result is cached for the runtime, so repeated loads share one texture.
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "engine/Bitmap.h"
#include "engine/Rect.h"

namespace engine {

class Texture {
public:
    Texture(std::string name, Bitmap bitmap, bool generated = false)
        : name_(std::move(name)), bitmap_(std::move(bitmap)), width_(bitmap_.width()), height_(bitmap_.height()),
          generated_(generated) {}
    // A generated picture of a known size, drawn by `draw` the first time its
    // pixels are wanted: a level loads hundreds of pictures that a headless
    // run never paints.
    Texture(std::string name, int width, int height, std::function<Bitmap()> draw)
        : name_(std::move(name)), width_(width), height_(height), generated_(true), lazy_(true), draw_(std::move(draw)) {}
    const std::string& name() const { return name_; }
    // The pixels; a lazily drawn picture is drawn here, once (the frame's
    // recording asks for it on the main thread, the painter's helpers only
    // see the bitmap).
    const Bitmap& bitmap() const {
        if (lazy_) std::call_once(drawn_, [this] {
                bitmap_ = draw_();
                draw_ = nullptr;
            });
        return bitmap_;
    }
    int width() const { return width_; }
    int height() const { return height_; }
    // Drawn from a style rule rather than read from a PNG.
    bool generated() const { return generated_; }

    // Null only for an empty or unsafe path.
    static std::shared_ptr<const Texture> Load(const std::string& path);

private:
    std::string name_;
    mutable Bitmap bitmap_;
    int width_, height_;
    bool generated_;
    bool lazy_ = false;
    mutable std::function<Bitmap()> draw_;
    mutable std::once_flag drawn_;
};

// Sprite borders for nine-slicing, in texels.
struct SpriteBorder {
    float left = 0, bottom = 0, right = 0, top = 0;
    bool IsZero() const { return left == 0 && bottom == 0 && right == 0 && top == 0; }
};

class Sprite {
public:
    // `rect` is in texels from the texture's top-left corner; `pivot` runs from
    // (0,0) at the bottom-left of the rect to (1,1) at its top-right.
    static std::shared_ptr<const Sprite> Create(std::shared_ptr<const Texture> texture, Rect rect,
                                                Vec2 pivot = {0.5f, 0.5f}, float pixelsPerUnit = 100,
                                                SpriteBorder border = {}, std::string name = {});
    // The sprite at a resource path; never null for a usable path (a picture is
    // drawn when no PNG exists).
    static std::shared_ptr<const Sprite> Load(const std::string& path);

    const std::string& name() const { return name_; }
    const std::shared_ptr<const Texture>& texture() const { return texture_; }
    Rect rect() const { return rect_; }
    Vec2 pivot() const { return pivot_; }
    float pixelsPerUnit() const { return pixelsPerUnit_; }
    SpriteBorder border() const { return border_; }
    // Size in world units (texels / pixels per unit).
    Vec2 size() const { return {rect_.width / pixelsPerUnit_, rect_.height / pixelsPerUnit_}; }
    bool generated() const { return texture_ && texture_->generated(); }

private:
    std::string name_;
    std::shared_ptr<const Texture> texture_;
    Rect rect_;
    Vec2 pivot_{0.5f, 0.5f};
    float pixelsPerUnit_ = 100;
    SpriteBorder border_;
};

using SpritePtr = std::shared_ptr<const Sprite>;

}  // namespace engine
