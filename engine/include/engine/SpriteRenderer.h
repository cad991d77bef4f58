#pragma once
#include <string>

#include "engine/Render.h"
#include "engine/Sprite.h"

namespace engine {

// Draws a sprite at its object's transform: the sprite's pivot sits on the
// object's position, one world unit is pixelsPerUnit texels.
class SpriteRenderer : public Renderer {
public:
    const SpritePtr& sprite() const { return sprite_; }
    void SetSprite(SpritePtr s) { sprite_ = std::move(s); }
    void SetSprite(const std::string& path) { sprite_ = Sprite::Load(path); }
    Color color() const { return color_; }
    void SetColor(Color c) { color_ = c; }
    bool flipX() const { return flipX_; }
    void SetFlipX(bool f) { flipX_ = f; }
    bool flipY() const { return flipY_; }
    void SetFlipY(bool f) { flipY_ = f; }

    // The world-space box the sprite covers (empty without a sprite).
    Rect bounds() const;

    void Draw(DrawContext& ctx) override;
    void Load(const nlohmann::json& props) override;

private:
    SpritePtr sprite_;
    Color color_{1, 1, 1, 1};
    bool flipX_ = false, flipY_ = false;
};

}  // namespace engine
