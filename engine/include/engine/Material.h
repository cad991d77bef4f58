#pragma once
// What a graphic is drawn with besides its sprite and colour: named float
// properties that the renderer reads. A graphic without a material (the
// default) draws as it always has. One material may be shared by many
// graphics, so a tween of one of its properties moves them all in step.
//
// Properties the renderer draws:
// - "_Lightness" (-1 to 1): the drawn shape is mixed toward white (above 0)
//   or black (below 0) by that share.
// - "_LightRadius" with "_PosX", "_PosY": the graphic is drawn everywhere in
//   its rect except a round hole; the centre is given as a share of the
//   rect's width and height from its bottom-left corner, the radius as a
//   share of the rect's height. A radius of 0 or less leaves no hole.
#include <map>
#include <memory>
#include <string>

#include "engine/Object.h"
#include "engine/Sprite.h"
#include "engine/Tween.h"

namespace engine {

class Graphic;
struct GraphicDrawContext;

class Material : public Object {
public:
    static constexpr const char* kLightness = "_Lightness";
    static constexpr const char* kLightRadius = "_LightRadius";
    static constexpr const char* kPosX = "_PosX";
    static constexpr const char* kPosY = "_PosY";

    explicit Material(std::string name = {}) : name_(std::move(name)) {}
    const std::string& name() const { return name_; }

    bool HasProperty(const std::string& property) const { return floats_.contains(property); }
    // 0 for a property never set.
    float GetFloat(const std::string& property) const;
    void SetFloat(const std::string& property, float value) { floats_[property] = value; }

    // The sprite in white with its own alpha, made once per texture while the
    // material lives (the lightness toward white is drawn with it).
    SpritePtr Whitened(const SpritePtr& sprite) const;

private:
    std::string name_;
    std::map<std::string, float> floats_;
    struct WhiteCopy {
        std::weak_ptr<const Texture> of;
        std::shared_ptr<const Texture> white;
    };
    mutable std::map<const Texture*, WhiteCopy> whites_;
};

// Draws `g` with its material's properties; `ctx` is the plain draw of the
// graphic (its colour with tint and alpha). The renderer calls it in place of
// DrawGraphic for a graphic that has a material.
void DrawWithMaterial(Graphic& g, GraphicDrawContext& ctx);

namespace Tweens {
// A float property of a material; the material owns the tween (Kill(material)).
Tween MaterialFloat(Material* material, const std::string& property, float to, float duration);
}  // namespace Tweens

}  // namespace engine
