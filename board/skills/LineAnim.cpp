/*
 * Runs one bolt from launch to its own destruction. Init takes the two ends, sets the widths and
 * clocks, starts the tween that carries the head and books the arrival on a timer. StepLine then
 * runs once a frame, compares the clocks with moveTime to widen or thin the line, and redraws both
 * ends from the live transforms. The timer and the frame step run independently, with TargetAlive
 * as their common test of the target. Init has to come first: with the default Width of 0 the
 * first StepLine would destroy the object.
 */
#include "board/skills/LineAnim.h"

#include <algorithm>
#include <cmath>

#include "board/model/BoardServices.h"
#include "board/model/Candy.h"
#include "board/skills/EffectManage.h"
#include "engine/Time.h"
#include "engine/Tween.h"
#include "framework/Timer.h"

namespace {

// Steps are per StepLine call, not per second. At Width 1.4 the drawn width starts at 1.0 and is
// full after 12 calls; thinning from 1.4 to 0.5 takes about 36.
constexpr float kGrowStep = 0.035f;
constexpr float kShrinkStep = 0.025f;
constexpr float kGoneWidth = 0.5f;

engine::Vec3 Flat(engine::Vec3 p) { return {p.x, p.y, 0}; }

}  // namespace

// A distance of 5 gives 1.25; from 20 on the cap of 1.4 holds.
float LineAnim::WidthFor(float d) { return std::min(d * 0.01f + 1.2f, 1.4f); }

void LineAnim::Init(engine::Transform* trs1, engine::Transform* trs2, float time) {
    BoardServices::Audio().PlaySFX2D(data::AudioKey::magic_blast);
    scaleTime = engine::Time::time();
    startTrs = engine::Ref<engine::Transform>(trs1);
    endTrs = engine::Ref<engine::Transform>(trs2);
    if (!line) line = engine::Ref<engine::LineRenderer>(gameObject()->GetComponent<engine::LineRenderer>());
    obj = engine::Ref<engine::Transform>(transform()->Find("moveObj"));
    Candy* piece = trs2 ? trs2->gameObject()->GetComponent<Candy>() : nullptr;
    m_piece = PieceHandle(piece);
    // Kept apart from the handle, because an empty handle alone cannot tell a piece that has gone
    // from a target that never was one.
    m_isPiece = piece != nullptr;

    const engine::Vec3 from = trs1 ? trs1->position() : engine::Vec3{};
    const engine::Vec3 to = trs2 ? trs2->position() : from;
    if (auto* head = obj.Get()) head->SetPosition(from);
    if (auto* l = line.Get()) {
        l->SetPositionCount(2);
        l->SetPosition(0, Flat(from));
        l->SetPosition(1, Flat(obj ? obj->position() : from));
    }
    distance = std::hypot(to.x - from.x, to.y - from.y);
    Width = WidthFor(distance);
    nowWidth = Width - 0.4f;
    if (auto* l = line.Get()) {
        l->SetStartWidth(Width);
        l->SetEndWidth(Width);
    }
    nowTime = engine::Time::time();
    moveTime = time;
    if (auto* head = obj.Get()) engine::Tweens::Move(head, to, moveTime);

    // The arrival, on the frame timers: the bolt may be thinning by then, and
    // a target that went (or came back from its pool as another piece) is
    // left alone.
    engine::Ref<LineAnim> self(this);
    Timer::DelayCallBack(moveTime, [self] {
        LineAnim* bolt = self.Get();
        if (!bolt || !bolt->TargetAlive()) return;
        auto* target = bolt->endTrs.Get();
        // TargetAlive has passed, so an empty m_piece here means the target never was a piece and
        // takes the hit on its own object.
        if (Candy* piece = bolt->m_piece.Get()) {
            piece->CCShake();
            if (auto* fx = piece->fxParent.Get()) bolt->PlayHit(fx->gameObject());
        } else if (target) {
            bolt->PlayHit(target->gameObject());
        }
        BoardServices::Audio().PlaySFX2D(data::AudioKey::magic_shake);
    });
}

bool LineAnim::TargetAlive() const {
    auto* target = endTrs.Get();
    if (!target || !target->gameObject()->activeInHierarchy()) return false;
    return !m_isPiece || m_piece.Get() != nullptr;
}

void LineAnim::StepLine() {
    // A further call after Destroy must not thin the line or destroy the object again.
    if (isRemove) return;
    const float now = engine::Time::time();
    const float elapsed = now - scaleTime;
    auto* l = line.Get();
    auto setWidth = [l](float w) {
        if (!l) return;
        l->SetStartWidth(w);
        l->SetEndWidth(w);
    };
    if (elapsed > moveTime && Width > kGoneWidth) {
        Width -= kShrinkStep;
        setWidth(Width);
    } else if (elapsed < moveTime && Width > 0) {
        nowWidth += kGrowStep;
        setWidth(nowWidth > Width ? Width : nowWidth);
    }
    if (Width <= kGoneWidth) {
        isRemove = true;
        engine::Destroy(gameObject());
        return;
    }
    auto* head = obj.Get();
    // After the arrival the head rides on the target as it falls or jitters.
    if (now - nowTime > moveTime && head && TargetAlive()) head->SetPosition(endTrs->position());
    if (l) {
        // If the ball is gone, point 0 keeps its last position while the head goes on.
        if (auto* from = startTrs.Get()) l->SetPosition(0, Flat(from->position()));
        if (head) l->SetPosition(1, Flat(head->position()));
    }
}

void LineAnim::PlayHit(engine::GameObject* fxParent) {
    EffectSkills::Guard("PlayCaiqiuHit", [fxParent](EffectManage& m) { m.PlayCaiqiuHit(fxParent); });
}

void MQLineAnim::PlayHit(engine::GameObject* fxParent) {
    EffectSkills::Guard("PlayMQHit", [fxParent](EffectManage& m) { m.PlayMQHit(fxParent); });
}
