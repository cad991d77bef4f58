// Every visible movement of a piece: the swap and the failed swap, the fall
// along a path with its landing bounce, the portal passage, the flight of a
// matched piece into a new special and the special's pulse, the hint pulse and
// nudge, the jitter before a piece goes, the push-away of neighbours, the
// bomb's wave and pulse. Each is a short tween on the piece's own transform
// (its place on the board) or on its candy sprite's transform (offsets,
// bounces and wiggles, always ending at rest). moveState is Move from the start
// of a swap or fall until its end, and the board counts as busy meanwhile.
#include <cmath>
#include <cstdint>

#include "board/model/BoardServices.h"
#include "board/model/CandyObj.h"
#include "board/model/DataManage.h"
#include "board/model/GameManage.h"
#include "engine/Physics2D.h"
#include "engine/Random.h"
#include "engine/Routine.h"
#include "engine/Runtime.h"
#include "engine/Time.h"

namespace {

// What DropSpeed is when no board is there to say.
constexpr float kDefaultDropSpeed = 0.2568f;

// Pieces whose look covers several cells or sits in a frame: their sprite
// never takes the push-away, the wave or the bomb pulse.
bool KeepsStill(const std::string& key) { return key == "CM" || key == "HZ" || key.find("GT") != std::string::npos; }

// One cell of movement (CandyManage.GetOneTime): 0.76 world units at fSpeed,
// plus 0.02 s.
float OneCellTime() { return GameManage::kCellSize * DataManage::Instance().fSpeed + 0.02f; }

float DropSpeed() {
    auto* board = GameManage::Instance();
    return board ? board->DropSpeed : kDefaultDropSpeed;
}

// The jitter is pure looks: it draws from the looks' generator, never from
// the game's, so shaking pieces never change how a level plays.
float Jitter() { return engine::LooksRandom::Range(-0.04f, 0.04f); }

}  // namespace

// ---- small helpers -----------------------------------------------------------

engine::Transform* CandyObj::SpriteTransform() const {
    auto* s = candySprite.Get();
    return s ? s->transform() : nullptr;
}

void CandyObj::SetDrawOrders(int candyOrder, int skillOrder) {
    if (auto* s = candySprite.Get()) s->SetSortingOrder(candyOrder);
    if (skillOrder >= 0)
        if (auto* s = candySkillSprite.Get()) s->SetSortingOrder(skillOrder);
}

void CandyObj::SetTouchable(bool on) {
    if (auto* c = GetComponent<engine::Collider2D>()) c->SetEnabled(on);
}

void CandyObj::EndTipMove() {
    // Its completion step puts the draw order back.
    if (tipSeq.IsActive()) tipSeq.Kill(true);
    tipSeq = {};
}

void CandyObj::SpriteToRest() {
    auto* st = SpriteTransform();
    if (!st) return;
    engine::Tweens::Kill(st);
    st->SetLocalPosition({0, 0, 0});
}

void CandyObj::RunPath(const std::vector<engine::Vec3>& path, float duration, std::function<void()> done) {
    if (path.empty()) {
        if (done) done();
        return;
    }
    engine::Ref<CandyObj> self(this);
    engine::Tweens::Path(transform(), path, duration < 0 ? 0 : duration, engine::PathType::Linear, true)
        .SetEase(engine::Ease::InSine)
        .OnComplete([self, done] {
            if (self.Get() && done) done();
        });
}

// ---- the swap ----------------------------------------------------------------

void CandyObj::Spawn(engine::Vec3 NewPos, bool selcet) {
    SetTouchable(false);
    if (selcet) SetDrawOrders(7, 8);
    else SetDrawOrders(6, -1);
    moveState = CandyMoveState::Move;
    EndTipMove();
    SpriteToRest();
    engine::Ref<CandyObj> self(this);
    engine::Tweens::Move(transform(), NewPos, OneCellTime() - 0.01f).SetEase(engine::Ease::InSine).OnComplete([self] {
        if (CandyObj* c = self.Get()) c->SpawnEnd();
    });
}

void CandyObj::SpawnEnd() {
    SetDrawOrders(6, 7);
    SetTouchable(true);
    moveState = CandyMoveState::None;
    BoardServices::Scene().CheckRemoveTarget4(this);
}

void CandyObj::SetBackAnimation(Candy* Obj, bool selcet) {
    if (selcet) SetDrawOrders(7, 8);
    else SetDrawOrders(6, -1);
    EndTipMove();
    SpriteToRest();
    // A piece already swinging back keeps its swing.
    if (moveState == CandyMoveState::Move || !Obj) return;
    moveState = CandyMoveState::Move;
    Exchange(Obj->transform(), selcet);
}

void CandyObj::Exchange(engine::Transform* targetTrans, bool /*isSelect*/) {
    auto* t = transform();
    const engine::Vec3 home = t->position();
    const engine::Vec3 there = targetTrans ? targetTrans->position() : home;
    using engine::Tweens::Move;
    using engine::Tweens::Scale;
    // All at once, timed from the start: there, two pulses, and back.
    Move(t, there, 0.15f);
    Scale(t, 1.3f, 0.075f);
    Scale(t, 1.0f, 0.075f).SetDelay(0.075f);
    Scale(t, 1.3f, 0.075f).SetDelay(0.25f);
    Scale(t, 1.0f, 0.075f).SetDelay(0.31f);
    engine::Ref<CandyObj> self(this);
    Move(t, home, 0.15f).SetDelay(0.25f).OnComplete([self] {
        if (CandyObj* c = self.Get()) c->Shake();
    });
}

void CandyObj::Shake() {
    SetDrawOrders(6, 7);
    engine::Ref<CandyObj> self(this);
    auto* st = SpriteTransform();
    if (!st) {
        EndExchange();
        return;
    }
    const engine::Vec3 a = st->localEulerAngles();
    engine::Tweens::Sequence(st)
        .Append(engine::Tweens::LocalRotate(st, {a.x, a.y, a.z + 20}, 0.07f))
        .Append(engine::Tweens::LocalRotate(st, {a.x, a.y, a.z - 15}, 0.07f))
        .Append(engine::Tweens::LocalRotate(st, a, 0.07f))
        .OnComplete([self] {
            if (CandyObj* c = self.Get()) c->EndExchange();
        });
}

void CandyObj::EndExchange() { moveState = CandyMoveState::None; }

// ---- falls and portals ---------------------------------------------------------

void CandyObj::FallingAction(const std::vector<CellPos>& /*getFallingLoad*/, const std::vector<engine::Vec3>& path) {
    if (moveState != CandyMoveState::None) return;
    moveState = CandyMoveState::Move;
    const int n = static_cast<int>(path.size());
    engine::Ref<CandyObj> self(this);
    RunPath(path, std::sqrt(static_cast<float>(n)) * DropSpeed() - 0.1f, [self, n] {
        if (CandyObj* c = self.Get()) c->MoveEnd(n);
    });
}

void CandyObj::fallingActionChuanSong(const std::vector<engine::Vec3>& path) {
    if (moveState != CandyMoveState::None) return;
    moveState = CandyMoveState::Move;
    const int n = static_cast<int>(path.size());
    engine::Ref<CandyObj> self(this);
    // Into the entry: the piece is gone at the end of its fall.
    RunPath(path, std::sqrt(static_cast<float>(n)) * DropSpeed() - 0.1f, [self] {
        if (CandyObj* c = self.Get()) c->Remove2End();
    });
}

void CandyObj::fallingActionChuanSong2(const std::vector<engine::Vec3>& path) {
    if (moveState != CandyMoveState::None) return;
    moveState = CandyMoveState::Move;
    const int n = static_cast<int>(path.size());
    engine::Ref<CandyObj> self(this);
    RunPath(path, DropSpeed() * std::sqrt(0.9f * static_cast<float>(n)) - 0.1f, [self] {
        if (CandyObj* c = self.Get()) c->MoveEnd(0);
    });
}

void CandyObj::MoveEnd(int iCount) {
    moveState = CandyMoveState::None;
    if (candyType <= 6) SetDrawOrders(6, 7);
    moveStopTime = engine::Time::realtimeSinceStartup();
    BoardServices::Audio().PlaySFX2D(data::AudioKey::candy_fall1);
    // A piece that jitters before it goes stays as it is.
    if (onShaking) return;
    transform()->SetLocalScale({1, 1, 1});
    transform()->SetLocalPosition(GameManage::GetPositionByRowCol(row, col));
    if (auto* st = SpriteTransform()) {
        const float m = static_cast<float>(iCount < 5 ? iCount : 5);
        using engine::Ease;
        using engine::Tweens::LocalMoveY;
        engine::Tweens::Sequence(st)
            .Append(LocalMoveY(st, 0.03f + 0.003f * m, 0.08f + 0.01f * m).SetEase(Ease::OutSine))
            .Append(LocalMoveY(st, 0, 0.07f + 0.01f * m).SetEase(Ease::InSine))
            .Append(LocalMoveY(st, 0.003f + 0.002f * m, 0.03f + 0.01f * m).SetEase(Ease::OutSine))
            .Append(LocalMoveY(st, 0, 0.02f + 0.004f * m).SetEase(Ease::InSine));
        const engine::Vec3 p = st->localPosition();
        st->SetLocalPosition({0, p.y, p.z});
    }
    BoardServices::Scene().CheckRemoveTarget4(this);
}

// ---- matches and specials ------------------------------------------------------

void CandyObj::MoveTo(engine::Transform* targetTrans) {
    auto* board = GameManage::Instance();
    // A piece under a Top object stays drawn in place.
    if (board && board->GetTop(row, col)) return;
    transform()->SetLocalScale({0, 0, 0});
    skillCompoundMove = true;
    Candy* copy = BoardServices::Mechanics().CandyInstantiate(row, col, key, true, false);
    if (!copy) return;
    auto* ct = copy->transform();
    const engine::Vec3 target = targetTrans ? targetTrans->position() : ct->position();
    using engine::Tweens::Scale;
    Scale(ct, sacle3, time3).SetDelay(time1 + time2);
    engine::Ref<engine::Transform> ref(ct);
    engine::Tweens::Sequence(ct)
        .Append(Scale(ct, sacle1, time1))
        .Append(Scale(ct, sacle2, time2))
        .Append(engine::Tweens::Move(ct, target, time3))
        .OnComplete([ref] {
            if (auto* t = ref.Get()) t->SetLocalScale({0, 0, 0});
        });
    BoardServices::Scene().DestroyCandyObject(copy, time1 + time2 + time3 + 0.02f);
}

void CandyObj::MoveTo(engine::Vec3 targetPos) {
    transform()->SetLocalScale({0, 0, 0});
    skillCompoundMove = true;
    Candy* copy = BoardServices::Mechanics().CandyInstantiate(row, col, key, true, false);
    if (!copy) return;
    engine::Tweens::LocalMove(copy->transform(), targetPos, 0.05f);
    BoardServices::Scene().DestroyCandyObject(copy, 5.0f);
}

void CandyObj::ChangeToSkilAnim() {
    auto* t = transform();
    using engine::Tweens::Scale;
    engine::Tweens::Sequence(t)
        .Append(Scale(t, sacle1, time1))
        .Append(Scale(t, sacle2, time2))
        .Append(Scale(t, sacle3, time3))
        .Append(Scale(t, 1.3f, 0.1f))
        .Append(Scale(t, 1.0f, 0.1f));
    StartRoutine(ColourBallGlow(time1 + time2 + time3 + 0.1f));
    BoardServices::Skills().PlayCandyCompose(this);
    if (auto* board = GameManage::Instance()) board->SetDelayTime(time1 + time2 + time3 + 0.02f);
}

engine::Routine CandyObj::ColourBallGlow(float after) {
    co_await engine::WaitForSeconds{after};
    if (candyType == CandyId::ColourBall) BoardServices::Skills().PlayCaiqiuGenerate(this);
}

// ---- hints -------------------------------------------------------------------

void CandyObj::ShowTip() {
    if (auto* tip = tipFX.Get()) tip->SetActive(true);
    auto* st = SpriteTransform();
    if (!st) return;
    engine::Ref<engine::GameObject> tip = tipFX;
    using engine::Tweens::Scale;
    engine::Tweens::Sequence(st)
        .Append(Scale(st, 1.2f, 0.2f))
        .Append(Scale(st, 0.95f, 0.2f))
        .Append(Scale(st, 1.1f, 0.2f))
        .Append(Scale(st, 1.0f, 0.2f))
        .OnComplete([tip] {
            if (auto* g = tip.Get()) g->SetActive(false);
        });
}

void CandyObj::ShowTipMove(Candy* moveto, int layer) {
    auto* st = SpriteTransform();
    if (!st || !moveto) return;
    engine::Vec3 offset{0, 0, 0};
    if (row == moveto->row) offset.x = col > moveto->col ? -0.2f : 0.2f;
    else offset.y = row > moveto->row ? -0.2f : 0.2f;
    SetDrawOrders(layer, -1);
    engine::Ref<CandyObj> self(this);
    using engine::Tweens::LocalMove;
    tipSeq = engine::Tweens::Sequence(st)
                 .Append(LocalMove(st, offset, 0.2f))
                 .Append(LocalMove(st, {0, 0, 0}, 0.2f))
                 .Append(LocalMove(st, offset, 0.2f))
                 .Append(LocalMove(st, {0, 0, 0}, 0.2f))
                 .OnComplete([self] {
                     if (CandyObj* c = self.Get()) {
                         c->SetDrawOrders(6, -1);
                         c->tipSeq = {};
                     }
                 });
}

// ---- the jitter before a piece goes ------------------------------------------

void CandyObj::CCShake() {
    if (onShaking || KeepsStill(key)) return;
    auto* st = SpriteTransform();
    if (!st) return;
    onShaking = true;
    engine::Ref<CandyObj> self(this);
    engine::Tweens::LocalMove(st, {Jitter(), Jitter(), 0}, 0.04f).OnComplete([self] {
        if (CandyObj* c = self.Get()) c->CCShakePingPong();
    });
}

void CandyObj::CCShakePingPong() {
    BoardServices::Audio().PlaySFX2D(data::AudioKey::skill_shake);
    const float rx = Jitter(), ry = Jitter();
    auto* st = SpriteTransform();
    if (!st) return;
    // The removal ends it, by clearing onShaking or the state.
    if (!onShaking || state == CandyState::None) {
        engine::Tweens::LocalMove(st, {0, 0, 0}, 0);
        return;
    }
    engine::Ref<CandyObj> self(this);
    engine::Tweens::LocalMove(st, {rx, ry, 0}, 0.04f).OnComplete([self] {
        if (CandyObj* c = self.Get()) c->CCShakePingPong();
    });
}

// ---- pushes of line clearers and bombs ------------------------------------------

void CandyObj::PlayRemoveBySkillAnim() {
    if (KeepsStill(key)) return;
    auto push = [](Candy* n, void (CandyObj::*anim)()) {
        auto* obj = dynamic_cast<CandyObj*>(n);
        if (obj && obj->state == CandyState::None) (obj->*anim)();
    };
    if (removeBySkil == SkillType::SkillV) {
        push(GetLeftCandy(false, true), &CandyObj::SetLeftAnimation);
        push(GetRightCandy(false, true), &CandyObj::SetRightAnimation);
    } else if (removeBySkil == SkillType::SkillH) {
        push(GetUpCandy(false, true), &CandyObj::SetUpAnimation);
        push(GetDownCandy(false, true), &CandyObj::SetDownAnimation);
    }
}

void CandyObj::PushAway(engine::Vec3 to) {
    if (onShaking || KeepsStill(key)) return;
    auto* st = SpriteTransform();
    if (!st) return;
    engine::Ref<engine::Transform> ref(st);
    auto rest = [ref] {
        if (auto* t = ref.Get()) t->SetLocalPosition({0, 0, 0});
    };
    engine::Tweens::Sequence(st)
        .Append(engine::Tweens::LocalMove(st, to, 0.25f))
        .Append(engine::Tweens::LocalMove(st, {0, 0, 1}, 0.25f))
        .OnComplete(rest)
        .OnKill(rest);
}

void CandyObj::SetUpAnimation() { PushAway({0, 0.15f, 1}); }
void CandyObj::SetDownAnimation() { PushAway({0, -0.15f, 1}); }
void CandyObj::SetLeftAnimation() { PushAway({-0.15f, 0, 1}); }
void CandyObj::SetRightAnimation() { PushAway({0.15f, 0, 1}); }

void CandyObj::WavePush(float time, float dx, float dy) {
    if (onShaking || KeepsStill(key)) return;
    auto* st = SpriteTransform();
    if (!st) return;
    // A push still running ends at rest through its kill step.
    engine::Tweens::Kill(st);
    engine::Ref<engine::Transform> ref(st);
    auto rest = [ref] {
        if (auto* t = ref.Get()) t->SetLocalPosition({0, 0, 0});
    };
    engine::Tweens::LocalMove(st, {dx, dy, 1}, time).OnComplete(rest).OnKill(rest);
}

void CandyObj::SetUpAnimation1(float time, float move) { WavePush(time, 0, move); }
void CandyObj::SetDownAnimation1(float time, float move) { WavePush(time, 0, -move); }
void CandyObj::SetLeftAnimation1(float time, float move) { WavePush(time, -move, 0); }
void CandyObj::SetRightAnimation1(float time, float move) { WavePush(time, move, 0); }
void CandyObj::SetUpLeftAnimation1(float time, float move) { WavePush(time, -move, move); }
void CandyObj::SetUpRightAnimation1(float time, float move) { WavePush(time, move, move); }
void CandyObj::SetDownLeftAnimation1(float time, float move) { WavePush(time, -move, -move); }
void CandyObj::SetDownRightAnimation1(float time, float move) { WavePush(time, move, -move); }

void CandyObj::SetBackAnim(float time) {
    if (KeepsStill(key)) return;
    StartRoutine(BackFromWave(time));
}

engine::Routine CandyObj::BackFromWave(float time) {
    co_await engine::NextFrame{};
    if (auto* st = SpriteTransform()) engine::Tweens::LocalMove(st, {0, 0, 1}, time);
}

void CandyObj::PlaySkillTAnim() {
    if (KeepsStill(key)) return;
    auto* st = SpriteTransform();
    if (!st) return;
    using engine::Tweens::Scale;
    engine::Tweens::Sequence(st).Append(Scale(st, 1.6f, 0.15f)).Append(Scale(st, 0.9f, 0.1f)).Append(Scale(st, 1.0f, 0.05f));
}
