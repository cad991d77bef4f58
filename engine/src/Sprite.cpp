/*
 * Turns resource paths into textures and sprites, read from a PNG where one exists and generated
 * from a matching art rule otherwise. Both public Load functions strip the extension, refuse
 * unusable paths with null, then ask a cache that belongs to the current runtime. Loading a sprite
 * goes through the texture cache first, so a sprite and a direct texture request for one path
 * share the same picture.
 */
#include "engine/Sprite.h"

#include <unordered_map>

#include "engine/Art.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/Png.h"
#include "engine/Runtime.h"

namespace engine {
namespace {

// Any ".." rules a path out, so "../x" is refused and so is "a..b".
bool UsablePath(const std::string& path) { return !path.empty() && path.find("..") == std::string::npos; }

// "ui/icon.png" and "ui/icon" end up as the same cache key. A bare ".png" has only four characters
// and stays as it is.
std::string StripPng(std::string path) {
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".png") == 0) path.resize(path.size() - 4);
    return path;
}

// Pictures of one runtime by resource path: shared, immutable, made once.
class SpriteCache {
public:
    explicit SpriteCache(Runtime&) {}

    // The rule is stored beside the texture because a later sprite request may hit the cached
    // texture and still needs the pivot and border from it.
    std::shared_ptr<const Texture> LoadTexture(const std::string& path, ArtRule* ruleOut) {
        if (auto it = textures_.find(path); it != textures_.end()) {
            if (ruleOut) *ruleOut = rules_[path];
            return it->second;
        }
        std::shared_ptr<const Texture> tex;
        ArtRule rule;
        const auto file = Paths::AssetsPath() / "Resources" / (path + ".png");
        // With an error code passed in, a failing file check counts as "no file" instead of
        // throwing.
        std::error_code ec;
        if (std::filesystem::is_regular_file(file, ec)) {
            std::string err;
            if (auto bmp = Png::Read(file, &err)) {
                tex = std::make_shared<Texture>(path, std::move(*bmp), false);
                rule.border = 0;
            } else {
                Log::Error(err + "; drawing a placeholder instead");
            }
        }
        // Reached both when there is no file and when reading it failed. The lambda holds copies
        // of the rule and path, so it doesn't depend on this call's locals.
        if (!tex) {
            rule = Art::Match(path);
            const auto size = Art::SizeOf(rule);
            tex = std::make_shared<Texture>(path, size.first, size.second, [rule, path] { return Art::Draw(rule, path); });
        }
        textures_[path] = tex;
        rules_[path] = rule;
        if (ruleOut) *ruleOut = rule;
        return tex;
    }

    SpritePtr LoadSprite(const std::string& path) {
        if (auto it = sprites_.find(path); it != sprites_.end()) return it->second;
        ArtRule rule;
        auto tex = LoadTexture(path, &rule);
        SpriteBorder border;
        if (tex->generated()) {
            const float b = Art::BorderOf(rule);
            border = {b, b, b, b};
        }
        auto sprite = Sprite::Create(tex, Rect(0, 0, float(tex->width()), float(tex->height())),
                                     tex->generated() ? rule.pivot : Vec2{0.5f, 0.5f}, 100, border, path);
        sprites_[path] = sprite;
        return sprite;
    }

private:
    std::unordered_map<std::string, std::shared_ptr<const Texture>> textures_;
    std::unordered_map<std::string, ArtRule> rules_;
    std::unordered_map<std::string, SpritePtr> sprites_;
};

}  // namespace

std::shared_ptr<const Texture> Texture::Load(const std::string& path) {
    const std::string p = StripPng(path);
    if (!UsablePath(p)) return nullptr;
    return Runtime::Get().Service<SpriteCache>().LoadTexture(p, nullptr);
}

std::shared_ptr<const Sprite> Sprite::Create(std::shared_ptr<const Texture> texture, Rect rect, Vec2 pivot,
                                             float pixelsPerUnit, SpriteBorder border, std::string name) {
    if (!texture) return nullptr;
    auto s = std::make_shared<Sprite>();
    // The name falls back to the texture's, so it has to be read before the texture is moved from
    // on the next line.
    s->name_ = name.empty() ? texture->name() : std::move(name);
    s->texture_ = std::move(texture);
    s->rect_ = rect;
    s->pivot_ = pivot;
    // Zero, negative and NaN densities all fail the comparison and become 100.
    s->pixelsPerUnit_ = pixelsPerUnit > 0 ? pixelsPerUnit : 100;
    s->border_ = border;
    return s;
}

std::shared_ptr<const Sprite> Sprite::Load(const std::string& path) {
    const std::string p = StripPng(path);
    if (!UsablePath(p)) return nullptr;
    return Runtime::Get().Service<SpriteCache>().LoadSprite(p);
}

}  // namespace engine
