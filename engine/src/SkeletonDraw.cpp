#include "SkeletonDraw.h"

#if SWAPSTEAD_HAS_SKELETON

#include <cmath>

#include "TextEngine.h"
#include "engine/Sprite.h"

namespace engine {

void DrawSkeletonFigure(Painter& painter, const Affine2& localToTarget, SkeletonBehaviour& sk, float unitsPerTexel,
                        float labelSize, float alpha) {
    if (!sk.valid()) return;
    Color tint = sk.color();
    tint.a *= alpha;
    if (tint.a <= 0) return;
    Skeleton& skel = sk.skeleton();
    const auto& slots = skel.slots();
    float lowest = 0;
    bool drewAny = false;
    for (int i = 0; i < static_cast<int>(slots.size()); ++i) {
        if (slots[static_cast<std::size_t>(i)].attachment.empty()) continue;
        const Attachment* a = skel.GetAttachment(i, slots[static_cast<std::size_t>(i)].attachment);
        if (!a || a->sprite.empty()) continue;
        SpritePtr s = Sprite::Load(a->sprite);
        if (!s || !s->texture()) continue;
        const Rect r = s->rect();
        const Vec2 piv = s->pivot();
        // Texels to local units, the sprite's pivot on the origin.
        const Affine2 texToLocal{unitsPerTexel, 0, 0, -unitsPerTexel, -(r.x + piv.x * r.width) * unitsPerTexel,
                                 (r.y + (1 - piv.y) * r.height) * unitsPerTexel};
        painter.DrawTexture(s->texture()->bitmap(),
                            {int(std::lround(r.x)), int(std::lround(r.y)), int(std::lround(r.xMax())), int(std::lround(r.yMax()))},
                            localToTarget * texToLocal, tint);
        lowest = std::min(lowest, -piv.y * r.height * unitsPerTexel);
        drewAny = true;
    }
    // A skeleton with nothing to show in its pose is drawn as the name of its
    // animation, so it is still visible; one that drew its pictures needs no label.
    if (drewAny) return;
    const std::string name = sk.AnimationName();
    if (name.empty()) return;
    const float scale = std::sqrt(std::abs(localToTarget.Determinant()));
    const int px = static_cast<int>(std::lround(labelSize * scale));
    if (px < 6) return;
    TextEngine& te = TextEngine::Get();
    auto tb = te.Render(name, px, false);
    if (!tb) return;
    const float k = static_cast<float>(px) / labelSize;  // texels per local unit
    const float w = tb->bitmap.width() / k;
    const float top = lowest - labelSize * 0.2f;
    const Affine2 texToLocal{1 / k, 0, 0, -1 / k, -w / 2, top};
    const PixelRect all{0, 0, tb->bitmap.width(), tb->bitmap.height()};
    const Affine2 m = localToTarget * texToLocal;
    painter.DrawTexture(tb->bitmap, all, Affine2{1, 0, 0, 1, 1, 1} * m, {0, 0, 0, 0.6f * alpha});
    painter.DrawTexture(tb->bitmap, all, m, {1, 1, 1, alpha});
    painter.Keep(tb);  // the text cache may drop it before the frame is painted
}

}  // namespace engine

#endif
