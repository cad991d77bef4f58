/*
 * Draws sprites, polylines and particle bursts through the draw context's painter, and fills their
 * settings from JSON. Each Draw maps its geometry through ctx.worldToTarget and multiplies its
 * colour's alpha by ctx.alpha. Sprites and lines work everything out afresh at each draw; the
 * particle system carries state between frames. Play arms its clock, Update ages the dots and
 * calls Emit when a burst is due, and Draw only reads the dots. Stop ends emission but leaves the
 * dots, so Update has to keep running for them to fade out.
 */
#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "Props.h"
#include "engine/LineRenderer.h"
#include "engine/ParticleSystem.h"
#include "engine/SpriteRenderer.h"
#include "engine/Time.h"

namespace engine {

// ---- SpriteRenderer -------------------------------------------------------------

namespace {

// Texel space of a sprite to the object's local space (world units).
Affine2 SpriteTexelToLocal(const Sprite& s, bool flipX, bool flipY) {
    const Rect r = s.rect();
    const float ppu = s.pixelsPerUnit();
    const Vec2 piv = s.pivot();
    // texel x = r.x + (lx*ppu/r.w + piv.x)*r.w  →  lx = (u - r.x - piv.x*r.w) / ppu
    // texel y grows downwards: ly = (r.y + (1 - piv.y)*r.h - v) / ppu
    Affine2 m{1 / ppu, 0, 0, -1 / ppu, -(r.x + piv.x * r.width) / ppu, (r.y + (1 - piv.y) * r.height) / ppu};
    // Mirroring is applied after the texel mapping, when the pivot already sits at the origin, so
    // the picture flips about its pivot. With a 64 by 32 rect at (0, 0), 32 pixels per unit and a
    // centred pivot, texel (0, 0) maps to (-1, 0.5), and flipX takes it to (1, 0.5).
    if (flipX) m = Affine2{-1, 0, 0, 1, 0, 0} * m;
    if (flipY) m = Affine2{1, 0, 0, -1, 0, 0} * m;
    return m;
}

// Rounds both edges instead of the width, so sprites that share an edge in the sheet still share
// it afterwards: x 10.4 with width 5.2 gives 10 to 16.
PixelRect Region(const Rect& r) {
    return {static_cast<int>(std::lround(r.x)), static_cast<int>(std::lround(r.y)), static_cast<int>(std::lround(r.xMax())),
            static_cast<int>(std::lround(r.yMax()))};
}

}  // namespace

Rect SpriteRenderer::bounds() const {
    if (!sprite_) return {};
    const Affine2 m = LocalToWorld(transform()) * SpriteTexelToLocal(*sprite_, flipX_, flipY_);
    const Rect r = sprite_->rect();
    // A rotation or flip can make any corner the outermost one, so all four are mapped before
    // taking the minimum and maximum.
    Vec2 c[4] = {m({r.x, r.y}), m({r.xMax(), r.y}), m({r.xMax(), r.yMax()}), m({r.x, r.yMax()})};
    Vec2 mn = c[0], mx = c[0];
    for (auto& p : c) {
        mn = {std::min(mn.x, p.x), std::min(mn.y, p.y)};
        mx = {std::max(mx.x, p.x), std::max(mx.y, p.y)};
    }
    return Rect::MinMax(mn, mx);
}

void SpriteRenderer::Draw(DrawContext& ctx) {
    if (!sprite_ || !sprite_->texture()) return;
    Color c = color_;
    c.a *= ctx.alpha;
    if (c.a <= 0) return;
    // The product applies from right to left: texel to local, local to world, world to target.
    const Affine2 m = ctx.worldToTarget * LocalToWorld(transform()) * SpriteTexelToLocal(*sprite_, flipX_, flipY_);
    ctx.painter.DrawTexture(sprite_->texture()->bitmap(), Region(sprite_->rect()), m, c);
}

void SpriteRenderer::Load(const nlohmann::json& p) {
    Renderer::Load(p);
    if (auto* s = props::Find(p, "sprite")) sprite_ = Sprite::Load(s->get<std::string>());
    props::Get(p, "color", color_);
    props::Get(p, "flipX", flipX_);
    props::Get(p, "flipY", flipY_);
}

// ---- LineRenderer ---------------------------------------------------------------

void LineRenderer::SetPosition(int index, Vec3 p) {
    // An index outside the line is ignored; this never lengthens it. GetPosition answers such an
    // index with a default Vec3.
    if (index >= 0 && index < positionCount()) points_[static_cast<std::size_t>(index)] = p;
}

Vec3 LineRenderer::GetPosition(int index) const {
    if (index < 0 || index >= positionCount()) return {};
    return points_[static_cast<std::size_t>(index)];
}

void LineRenderer::Draw(DrawContext& ctx) {
    if (points_.size() < 2) return;
    std::vector<Vec2> pts;
    const Affine2 toWorld = useWorldSpace_ ? Affine2{} : LocalToWorld(transform());
    for (auto& p : points_) pts.push_back(ctx.worldToTarget(toWorld(p.xy())));
    // Repeating the first point makes the closing segment an ordinary one, so it counts in the
    // length and the end width and colour arrive back at the start.
    if (loop_) pts.push_back(pts.front());
    // Widths are world units; the map's scale turns them into pixels.
    const float scale = std::sqrt(std::abs(ctx.worldToTarget.Determinant()));
    float total = 0;
    std::vector<float> at{0};
    // at[i] is the distance along the line up to point i. Segments of 30 and 70 give 0, 30, 100,
    // so the second runs from t 0.3 to 1 and takes its single colour at 0.65.
    for (std::size_t i = 1; i < pts.size(); ++i) at.push_back(total += (pts[i] - pts[i - 1]).Length());
    // Points that all coincide have no length, and the divisions below would be by zero.
    if (total <= 0) return;
    for (std::size_t i = 1; i < pts.size(); ++i) {
        const float t0 = at[i - 1] / total, t1 = at[i] / total;
        const float w0 = (startWidth_ + (endWidth_ - startWidth_) * t0) * scale;
        const float w1 = (startWidth_ + (endWidth_ - startWidth_) * t1) * scale;
        Color c = Color::Lerp(startColor_, endColor_, (t0 + t1) / 2);
        c.a *= ctx.alpha;
        ctx.painter.DrawLine(pts[i - 1], pts[i], w0, w1, c);
        // Discs fill the notches where two thick segments meet at an angle. The two ends of the
        // point list get none, nor do joints 2 pixels wide or less.
        if (i + 1 < pts.size() && w1 > 2) ctx.painter.FillCircle(pts[i], w1 / 2, c);
    }
}

void LineRenderer::Load(const nlohmann::json& p) {
    Renderer::Load(p);
    if (auto* pos = props::Find(p, "positions")) {
        points_.clear();
        for (auto& v : *pos) points_.push_back(props::ToVec3(v));
    }
    props::Get(p, "startWidth", startWidth_);
    props::Get(p, "endWidth", endWidth_);
    // Read after startWidth and endWidth, so a given width replaces both. Colours go the other
    // way: startColor and endColor come after color and override it.
    if (auto* w = props::Find(p, "width")) startWidth_ = endWidth_ = w->get<float>();
    if (auto* c = props::Find(p, "color")) startColor_ = endColor_ = props::ToColor(*c);
    props::Get(p, "startColor", startColor_);
    props::Get(p, "endColor", endColor_);
    props::Get(p, "useWorldSpace", useWorldSpace_);
    props::Get(p, "loop", loop_);
}

// ---- ParticleSystem ---------------------------------------------------------------

template <class F>
void ParticleSystem::ForTree(bool withChildren, F&& f) {
    if (!withChildren) {
        f(*this);
        return;
    }
    for (auto* ps : gameObject()->GetComponentsInChildren<ParticleSystem>(true)) f(*ps);
}

void ParticleSystem::Awake() {
    // Starts this system alone; the ones below it follow their own playOnAwake.
    if (playOnAwake) Play(false);
}

void ParticleSystem::Play(bool withChildren) {
    ForTree(withChildren, [](ParticleSystem& ps) {
        // Resuming keeps the clock where Pause left it. Only a stopped system starts over from its
        // delay, and playing one that already runs changes nothing. The returns leave the lambda,
        // so the rest of the tree is still visited.
        if (ps.paused_) {
            ps.paused_ = false;
            return;
        }
        if (ps.playing_) return;
        ps.playing_ = true;
        ps.elapsed_ = 0;
        ps.nextEmit_ = ps.startDelay;
    });
}

void ParticleSystem::Stop(bool withChildren) {
    ForTree(withChildren, [](ParticleSystem& ps) {
        ps.playing_ = false;
        // A paused flag left set would make Update return early and freeze the remaining dots.
        ps.paused_ = false;
    });
}

void ParticleSystem::Clear(bool withChildren) {
    ForTree(withChildren, [](ParticleSystem& ps) { ps.dots_.clear(); });
}

void ParticleSystem::Pause(bool withChildren) {
    ForTree(withChildren, [](ParticleSystem& ps) {
        // Only a playing system can be paused, so the dots of a stopped one go on fading, and a
        // paused system still counts as alive.
        if (ps.playing_) ps.paused_ = true;
    });
}

bool ParticleSystem::IsAlive(bool withChildren) const {
    if (playing_ || !dots_.empty()) return true;
    if (!withChildren) return false;
    for (auto* ps : gameObject()->GetComponentsInChildren<ParticleSystem>(true))
        if (ps != this && (ps->playing_ || !ps->dots_.empty())) return true;
    return false;
}

void ParticleSystem::Emit() {
    // Directions come from the system's own sequence so effects never move the
    // game's random generator.
    if (!emission.enabled) return;
    const Vec2 origin = transform()->position().xy();
    const int n = std::max(1, burstCount);
    seed_ = seed_ * 1664525u + 1013904223u;
    const float turn = (seed_ >> 8) / float(1 << 24);
    for (int i = 0; i < n; ++i) {
        // Dots are spaced evenly and the shared turn rotates the whole ring by a part of one gap:
        // n 4 with turn 0.5 gives 45, 135, 225 and 315 degrees.
        const float ang = (i + turn) * 6.2831853f / n;
        seed_ = seed_ * 1664525u + 1013904223u;
        const float speed = startSpeed * (0.6f + 0.4f * ((seed_ >> 8) / float(1 << 24)));
        dots_.push_back({origin, {std::cos(ang) * speed, std::sin(ang) * speed}, 0});
    }
}

void ParticleSystem::Update() {
    if (paused_) return;
    const float dt = useUnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime();
    // Ageing comes before emission, so a new dot is first drawn at age 0, and before the playing
    // test, so dots outlive Stop.
    for (auto& d : dots_) d.age += dt;
    std::erase_if(dots_, [this](const Dot& d) { return d.age >= startLifetime; });
    if (!playing_) return;
    elapsed_ += dt;
    // The floor keeps nextEmit_ moving forward; with a duration of 0 the loop below would never
    // end.
    const double cycle = std::max(0.01f, duration);
    // With delay 0.5 and duration 1, a looping system bursts at 0.5, 1.5, 2.5 and catches up on
    // every burst missed in a long frame. Without loop, only the burst at 0.5 lies before 1.5, so
    // there is just one.
    while (elapsed_ >= nextEmit_ && (loop || nextEmit_ < startDelay + cycle)) {
        Emit();
        nextEmit_ += cycle;
        if (!loop) break;
    }
    if (!loop && elapsed_ >= startDelay + duration + startLifetime) playing_ = false;
}

void ParticleSystem::Draw(DrawContext& ctx) {
    const float scale = std::sqrt(std::abs(ctx.worldToTarget.Determinant()));
    for (auto& d : dots_) {
        // A lifetime of 0 counts as fully spent, which avoids the division and makes the dot
        // invisible. Halfway through its life a dot has half its alpha and three quarters of its
        // starting radius.
        const float life = startLifetime > 0 ? d.age / startLifetime : 1;
        Color c = startColor;
        c.a *= (1 - life) * ctx.alpha;
        // The position is computed from the stored world origin, so dots stay on their course when
        // the emitter moves.
        const Vec2 p = ctx.worldToTarget(d.origin + d.velocity * d.age);
        ctx.painter.FillCircle(p, startSize * scale * 0.5f * (1 - 0.5f * life), c);
    }
}

void ParticleSystem::Load(const nlohmann::json& p) {
    Renderer::Load(p);
    props::Get(p, "duration", duration);
    props::Get(p, "loop", loop);
    // Both keys feed the same field; looping is read last and wins if both are given.
    props::Get(p, "looping", loop);
    props::Get(p, "startDelay", startDelay);
    props::Get(p, "startLifetime", startLifetime);
    props::Get(p, "startColor", startColor);
    props::Get(p, "startSize", startSize);
    props::Get(p, "startSpeed", startSpeed);
    props::Get(p, "burstCount", burstCount);
    props::Get(p, "playOnAwake", playOnAwake);
    props::Get(p, "useUnscaledTime", useUnscaledTime);
    props::Get(p, "emissionEnabled", emission.enabled);
    props::Get(p, "rateOverTime", emission.rateOverTime);
}

}  // namespace engine
