// The specials at work: rocket halves, bomb blasts and the big blast's
// ripple, colour-ball and magic-ball glows and bolts, the plane's blasts, the
// merges of two specials, the swap trail, the creation flash and the two
// small effects of the level screen.
//
// Everything delayed here (tweens, frame timers, the bolt routine) holds its
// pieces through handles: a piece that has gone, or came back from its pool
// as another piece, is left alone, and a scene change drops the timers.
#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>

#include "board/model/BoardServices.h"
#include "board/model/Candy.h"
#include "board/model/CandyObj.h"
#include "board/model/DataManage.h"
#include "board/model/GameManage.h"
#include "board/model/ResManage.h"
#include "board/skills/EffectManage.h"
#include "board/skills/LineAnim.h"
#include "engine/Animator.h"
#include "engine/Log.h"
#include "engine/ParticleSystem.h"
#include "engine/Routine.h"
#include "engine/Skeleton.h"
#include "engine/SpriteRenderer.h"
#include "engine/Tween.h"
#include "framework/Timer.h"

namespace {

constexpr const char* kRocket = "FXPre/Skill/Skill_Rocket/fx_special_rocket";
constexpr const char* kRocketExplode = "FXPre/Skill/Skill_Rocket/fx_rocket_explode";
constexpr const char* kTnt = "FXPre/Skill/Skill_T/Skill_Tnt_tnt";
// This path and the next are folders with the closing slash included; the effect's own name is
// appended where it is spawned.
constexpr const char* k3HV = "FXPre/Candy_skill_compose/Candy_skill_3HV_compose/";
constexpr const char* kHV = "FXPre/Candy_skill_compose/Candy_skill_HV_compose/";
// The bomb's own picture sits above the board's mask while it goes off.
constexpr int kTntDrawOrder = 20;
// A stop point this close to the rocket's centre counts as the centre.
constexpr float kSameSpot = 1e-4f;

engine::Vec3 Cell(int row, int col) { return GameManage::GetPositionByRowCol(row, col); }

// Gives null both for a null piece and for a piece whose fxParent is empty, and the callers pass
// that on to Spawn as the parent.
engine::Transform* FxOf(Candy* candy) { return candy ? candy->fxParent.Get() : nullptr; }

// Made at the scene root, then put under the parent keeping its local values.
engine::GameObject* SpawnMoved(EffectManage& lib, const std::string& path, engine::Transform* parent,
                               engine::Vec3 local, float lifetime) {
    // This path does not go through lib.Spawn, so starting the particles, timing the removal and
    // reporting to onSpawn are all done by hand below.
    auto* copy = SceneObjectManager::CreateObject(path, nullptr);
    if (!copy) return nullptr;
    copy->transform()->SetParent(parent, false);
    copy->transform()->SetLocalPosition(local);
    for (auto* ps : copy->GetComponentsInChildren<engine::ParticleSystem>()) ps->Play();
    // A negative lifetime means no timed removal at all; zero still counts as a lifetime.
    if (lifetime >= 0) engine::Destroy(copy, lifetime);
    // The hook gets the position relative to the parent, not the world position.
    if (lib.onSpawn) lib.onSpawn(path, local);
    return copy;
}

// Under the board's effect parent, where the piece stands.
engine::GameObject* SpawnAtPiece(EffectManage& lib, const std::string& path, Candy* candy, float lifetime) {
    // Without a board the parent is null and the world position is used unchanged. The piece
    // itself must not be null, as it is read without a check; the callers test it first.
    auto* board = GameManage::Instance();
    auto* parent = board ? board->FXObjParent.Get() : nullptr;
    const engine::Vec3 world = candy->transform()->position();
    // The piece's place as seen from the parent: its world position while the
    // board sits at the origin unscaled, and still on the piece when it does not.
    const engine::Vec3 local = parent ? parent->InverseTransformPoint(world) : world;
    return lib.Spawn(path, parent, local, lifetime, false);
}

// Sets only the turn in the picture plane and keeps the x and y angles the copy came with. A null
// copy is accepted, so a spawn result can be passed straight in.
void Turn(engine::GameObject* copy, float degrees) {
    if (!copy) return;
    const engine::Vec3 e = copy->transform()->localEulerAngles();
    copy->transform()->SetLocalEulerAngles({e.x, e.y, degrees});
}

// The first skeleton found is preferred, and a plain renderer is raised only when there is none.
// The copy must not be null; both bomb methods return before this when the spawn gave nothing.
void RaiseDrawOrder(engine::GameObject* copy) {
    try {
        if (auto* anim = copy->GetComponentInChildren<engine::SkeletonAnimation>()) anim->sortingOrder = kTntDrawOrder;
        else if (auto* r = copy->GetComponentInChildren<engine::Renderer>()) r->SetSortingOrder(kTntDrawOrder);
    } catch (const std::exception&) {
        // Only the drawing order is lost; the blast still plays.
    }
}

// A missing copy, child or sprite renderer leaves the picture as it was, without a message.
void ShowSprite(engine::GameObject* copy, const std::string& child, const std::string& sprite) {
    if (!copy) return;
    auto* t = copy->transform()->Find(child);
    if (!t) return;
    if (auto* sr = t->gameObject()->GetComponent<engine::SpriteRenderer>()) sr->SetSprite(sprite);
}

// ---- the big blast's ripple ---------------------------------------------------

bool Rippled(Candy* p) { return p && p->GetIsNone() && p->RemoveBySkill(); }

// Pushes the pieces on the square ring k cells from (R, C) outwards, each by the side or corner it
// stands on. The ring is looked up when the timer fires, so it is the pieces standing there at
// that moment that move. With R = 4, C = 4, k = 3, the piece at row 7, column 1 goes up-left, row
// 4, column 1 goes left, and row 1, column 5 goes down.
void NudgeRing(int R, int C, int k, float time, float move) {
    for (Candy* p : EffectManage::GetRound(R, C, k)) {
        if (!Rippled(p)) continue;
        auto* obj = dynamic_cast<CandyObj*>(p);
        if (!obj) continue;
        // The two side columns come first because they hold the corners; a higher row is further
        // up, so R + k is the upper corner.
        if (p->col == C - k) {
            if (p->row == R + k) obj->SetUpLeftAnimation1(time, move);
            else if (p->row == R - k) obj->SetDownLeftAnimation1(time, move);
            else obj->SetLeftAnimation1(time, move);
        } else if (p->col == C + k) {
            if (p->row == R + k) obj->SetUpRightAnimation1(time, move);
            else if (p->row == R - k) obj->SetDownRightAnimation1(time, move);
            else obj->SetRightAnimation1(time, move);
        } else if (p->row == R - k) {
            // The column branches have already taken the corners, so only pieces strictly between
            // them get the straight down or up push.
            obj->SetDownAnimation1(time, move);
        } else if (p->row == R + k) {
            obj->SetUpAnimation1(time, move);
        }
    }
}

// Asks for the ring again instead of remembering who was nudged, so a piece that has left the ring
// since then is not called, and one that has arrived is.
void SlideBack(int R, int C, int k, float time) {
    for (Candy* p : EffectManage::GetRound(R, C, k))
        if (Rippled(p))
            if (auto* obj = dynamic_cast<CandyObj*>(p)) obj->SetBackAnim(time);
}

// Looks the board up at the moment of the call, because the ripple calls this from inside a timer,
// when a board pointer kept from the start might no longer hold.
void HoldBoardFor(float seconds) {
    if (auto* board = GameManage::Instance()) board->SetDelayTime(seconds);
}

// ---- bolts ------------------------------------------------------------------

// Belongs to the library, so it goes on across a scene change; the pieces it
// finds gone by then mean there is nothing left to show.
engine::Routine BoltAfter(EffectManage& lib, PieceHandle ball, PieceHandle target, float delay, float time,
                          bool magic) {
    // The handles are resolved only after the wait, so the check below sees the pieces as they are
    // when the bolt should start.
    co_await engine::WaitForSeconds{delay};
    Candy* from = ball.Get();
    Candy* to = target.Get();
    if (!from || !to) co_return;
    try {
        const std::string& path = magic ? lib.moqiu_line : lib.caiqiu_line;
        // The lifetime of -1 sets no timed removal, so the bolt depends on its component to finish
        // it.
        auto* copy = lib.Spawn(path, lib.ParticleParent(), {}, -1, false);
        if (!copy) co_return;
        // A magic bolt asks for the derived MQLineAnim first and falls back to a plain LineAnim,
        // so a magic prefab carrying only the plain component still flies.
        LineAnim* bolt = magic ? copy->GetComponent<MQLineAnim>() : copy->GetComponent<LineAnim>();
        if (!bolt) bolt = copy->GetComponent<LineAnim>();
        if (!bolt) {
            // Nothing would ever remove a bolt without its component.
            engine::Log::Error("EffectManage: ->" + path + "<- has no bolt component");
            engine::Destroy(copy);
            co_return;
        }
        bolt->Init(from->transform(), to->transform(), time);
    } catch (const std::exception& e) {
        // Caught inside the routine so that a failed bolt ends here with a log line; the prefix
        // tells which of the two public methods started it.
        engine::Log::Error(std::string("EffectManage.") + (magic ? "PlaySkillMQEff: " : "PlaySkillCEff: ") + e.what());
    }
}

}  // namespace

// ---- geometry of the effects --------------------------------------------------

std::array<EffectManage::RocketFlight, 2> EffectManage::RocketFlights(float c, const std::vector<float>& stops,
                                                                      bool vertical) {
    // Works along one axis only: c and the stops are x values for a horizontal rocket and y values
    // for a vertical one. The first half flies towards larger values, the second towards smaller
    // ones, and each starts half a cell behind the centre, so that the two cross as they part.
    std::array<RocketFlight, 2> halves;
    RocketFlight& fwd = halves[0];
    RocketFlight& back = halves[1];
    fwd.start = c - kHalfCell;
    back.start = c + kHalfCell;
    fwd.angle = vertical ? 90.0f : 0.0f;
    back.angle = vertical ? 270.0f : 180.0f;
    // The extra half cell makes up for the start behind the centre, so the half ends exactly on
    // the stop: with c = 2 and s = 5, fwd starts at 2 - kHalfCell, flies 3 + kHalfCell and ends at
    // 5. The duration shrinks with the distance, which keeps the speed at RocketDis / RocketTime.
    auto stopAt = [c](RocketFlight& h, float s) {
        h.distance = std::abs(c - s) + kHalfCell;
        h.duration = h.distance / RocketDis * RocketTime;
    };
    // A single stop shortens only the half on its side; the other keeps the distance and duration
    // RocketFlight starts with, as both do when there are no stops.
    if (stops.size() == 1) {
        const float s = stops[0];
        if (s > c + kSameSpot) stopAt(fwd, s);
        else if (s < c - kSameSpot) stopAt(back, s);
    } else if (stops.size() >= 2) {
        // The side of the first stop decides which half gets which, so the order does not matter
        // when they lie on opposite sides: with c = 2, both {5, 0} and {0, 5} end fwd at 5 and
        // back at 0. Entries after the second are not read.
        const float s1 = stops[0], s2 = stops[1];
        if (s1 > c + kSameSpot) {
            stopAt(fwd, s1);
            stopAt(back, s2);
        } else if (s1 < c - kSameSpot) {
            stopAt(fwd, s2);
            stopAt(back, s1);
        }
    }
    // This flag decides whether the half bursts at its end. A half that covers the full RocketDis,
    // or more, counts as flying out and gets no burst.
    for (auto* h : {&fwd, &back}) h->stops = h->distance < RocketDis;
    return halves;
}

// Tells where b lies from a: 1 left, 2 right, 3 below, 4 above. On different rows the column plays
// no part, so a diagonal pair gives 3 or 4. Neither piece may be null.
int EffectManage::DirectionCode(const Candy* a, const Candy* b) {
    if (a->row == b->row) return b->col < a->col ? 1 : 2;
    return b->row < a->row ? 3 : 4;
}

// Turns those codes into degrees, counter-clockwise from pointing right. Any other code returns
// false and leaves degrees untouched, and the callers then leave the effect at its own angle.
bool EffectManage::DirectionAngle(int code, float& degrees) {
    switch (code) {
        case 1: degrees = 180; return true;
        case 2: degrees = 0; return true;
        case 3: degrees = 270; return true;
        case 4: degrees = 90; return true;
        default: return false;
    }
}

// ---- rockets ------------------------------------------------------------------

namespace {

void FlyRocketHalves(EffectManage& lib, engine::Vec3 cell, const std::vector<engine::Vec3>& stopPos, bool vertical) {
    std::vector<float> stops;
    // Only the coordinate along the flight matters; the other one is taken from the rocket's own
    // cell.
    for (const auto& s : stopPos) stops.push_back(vertical ? s.y : s.x);
    const auto halves = EffectManage::RocketFlights(vertical ? cell.y : cell.x, stops, vertical);
    auto* parent = lib.ParticleParent();
    for (int i = 0; i < 2; ++i) {
        const auto& h = halves[static_cast<std::size_t>(i)];
        engine::Vec3 at = cell;
        (vertical ? at.y : at.x) = h.start;
        // No lifetime is given because the tween's completion below removes the half; a fixed time
        // would not fit the differing flight lengths.
        auto* copy = lib.Spawn(kRocket, parent, at, -1, true);
        if (!copy) continue;
        auto* t = copy->transform();
        // Angle and scale are set on every flight, since a copy taken from the pool may still
        // carry those of an earlier one.
        t->SetLocalEulerAngles({0, 0, h.angle});
        t->SetLocalScale({1, 1, 1});
        // The distance is never signed, so the second half has to subtract it to fly towards
        // smaller values.
        const float end = h.start + (i == 0 ? h.distance : -h.distance);
        // The tween finishes later, when the half or the library may be gone, so the callback
        // holds both through references and checks them before use.
        engine::Ref<engine::GameObject> half(copy);
        engine::Ref<EffectManage> owner(&lib);
        const bool stops = h.stops;
        auto tween = vertical ? engine::Tweens::LocalMoveY(t, end, h.duration) : engine::Tweens::LocalMoveX(t, end, h.duration);
        tween.OnComplete([half, owner, stops] {
            auto* go = half.Get();
            if (!go) return;
            if (stops && owner) {
                EffectSkills::Guard("PlaySkillEff", [&](EffectManage& m) {
                    // The half's local position is where it has just stopped. The burst goes under
                    // the particle parent as the rocket did, so the same local value fits, and it
                    // must be read before the half is given back below.
                    if (auto* boom = m.Spawn(kRocketExplode, m.ParticleParent(), go->transform()->localPosition(), 2, false))
                        boom->transform()->SetLocalScale({1, 1, 1});
                });
            }
            // A half that carries PoolObject goes back to the pool; destroying it would take it
            // out of reuse.
            if (go->GetComponent<PoolObject>()) SceneObjectManager::DestroyPoolObject(go);
            else engine::Destroy(go);
        });
    }
}

}  // namespace

// Only the row is checked, since it is the line the rocket flies along.
void EffectManage::PlaySkillEff_H(int row, int col, int /*type*/, const std::vector<engine::Vec3>& stopPos) {
    if (row < 0 || row >= DataManage::GribHeight) return;
    FlyRocketHalves(*this, Cell(row, col), stopPos, false);
}

void EffectManage::PlaySkillEff_V(int row, int col, int /*type*/, const std::vector<engine::Vec3>& stopPos) {
    if (col < 0 || col >= DataManage::GribWidth) return;
    FlyRocketHalves(*this, Cell(row, col), stopPos, true);
}

// Fires up to three horizontal rockets from one column: stopPos1 belongs to the row below,
// stopPos2 to the middle row and stopPos3 to the row above. At the board's edge the missing row is
// skipped and its stops are not read, so row 0 fires two.
void EffectManage::PlaySkillEff_3H(int row, int col, int /*type*/, const std::vector<engine::Vec3>& stopPos1,
                                   const std::vector<engine::Vec3>& stopPos2, const std::vector<engine::Vec3>& stopPos3) {
    if (row < 0 || row >= DataManage::GribHeight) return;
    if (row > 0) PlaySkillEff_H(row - 1, col, 0, stopPos1);
    PlaySkillEff_H(row, col, 0, stopPos2);
    if (row + 1 < DataManage::GribHeight) PlaySkillEff_H(row + 1, col, 0, stopPos3);
}

// The same for columns: stopPos1 is for the column on the left, stopPos2 for the middle one and
// stopPos3 for the one on the right.
void EffectManage::PlaySkillEff_3V(int row, int col, int /*type*/, const std::vector<engine::Vec3>& stopPos1,
                                   const std::vector<engine::Vec3>& stopPos2, const std::vector<engine::Vec3>& stopPos3) {
    if (col < 0 || col >= DataManage::GribWidth) return;
    if (col > 0) PlaySkillEff_V(row, col - 1, 0, stopPos1);
    PlaySkillEff_V(row, col, 0, stopPos2);
    if (col + 1 < DataManage::GribWidth) PlaySkillEff_V(row, col + 1, 0, stopPos3);
}

// ---- bombs --------------------------------------------------------------------

void EffectManage::PlaySkillEffT(int row, int col, int /*type*/) {
    Spawn("FXPre/Skill/Skill_T/Skill_Tnt_explode", ParticleParent(), Cell(row, col), 1.5f, true);
}

void EffectManage::PlaySkillEffT2(int row, int col, int /*type*/) {
    Spawn("FXPre/Skill/Skill_T/Skill_Tnt_explode2", ParticleParent(), Cell(row, col), 1.5f, true);
}

void EffectManage::PlaySkillEffQiQiu(int row, int col, int /*type*/) {
    Spawn("FXPre/Skill/Skill_qiqiu/Skill_qiqiu", ParticleParent(), Cell(row, col), 1, true);
}

void EffectManage::PlayTntBoomAnim(Candy* candy) {
    if (!candy) return;
    auto* copy = SpawnAtPiece(*this, kTnt, candy, 2);
    if (!copy) return;
    RaiseDrawOrder(copy);
    if (auto* anim = copy->GetComponentInChildren<engine::SkeletonAnimation>()) {
        // Double speed, so Explode1 takes half its written length; the copy's two seconds run on
        // regardless of it.
        anim->state().SetTimeScale(2);
        anim->state().SetAnimation(0, "Explode1", false);
    }
}

// Plays the merged blast at candy1 and hands control back through action. The animation's end and
// a timer both lead to the same finish, and whichever comes first does the work.
void EffectManage::PlayTwoTNT(Candy* candy1, Candy* /*candy2*/, std::function<void()> action) {
    if (!candy1) return;
    auto* copy = SpawnAtPiece(*this, kTnt, candy1, -1);
    if (!copy) return;
    RaiseDrawOrder(copy);
    // The merge goes on when the animation ends, or when it should have: one
    // that never reports its end must not hold the bomb pair forever.
    auto done = std::make_shared<bool>(false);
    engine::Ref<engine::GameObject> ref(copy);
    // Each stored copy of this lambda shares the one flag through the pointer, so the second
    // caller finds it set and returns. The flag goes up before action runs, so nothing action sets
    // off can run it twice.
    auto finish = [done, ref, action](bool late) {
        if (*done) return;
        *done = true;
        if (late) engine::Log::Warning("EffectManage.PlayTwoTNT: Explode2 reported no end; the pair goes on without it");
        if (auto* go = ref.Get()) engine::Destroy(go);
        if (action) action();
    };
    // Stands when there is no skeleton, no track entry or no duration to measure; the timer alone
    // then ends the merge.
    float wait = kAnimationFallback;
    if (auto* anim = copy->GetComponentInChildren<engine::SkeletonAnimation>()) {
        if (auto entry = anim->state().SetAnimation(0, "Explode2", false)) {
            entry->Complete.Add([finish](engine::TrackEntry&) { finish(false); });
            // The written length divided by the playing speed: 1.2 seconds at scale 2 gives a wait
            // of 0.6, and the timer fires at 0.7. The floor of 0.01 keeps a skeleton with time
            // scale 0 from dividing by zero.
            if (entry->duration() > 0) wait = entry->duration() / std::max(anim->state().timeScale(), 0.01f);
        }
    }
    // A little past the end, so an animation that does end is never beaten to it.
    Timer::DelayCallBack(wait + 0.1f, [finish] { finish(true); });
}

void EffectManage::PlayBoomAnim(Candy* /*candy*/, float /*time*/, int /*index*/) {}

// Sends a ripple through the rings 3, 4 and 5 cells out, then lets them slide back. Further rings
// start later and move less but more slowly: ring 3 moves 0.4 over 0.12 s, ring 5 moves 0.2 over
// 0.16 s.
void EffectManage::PlayBoomAnim2(Candy* candy, float time) {
    if (!candy) return;
    auto* board = GameManage::Instance();
    if (!board) return;
    // The cell is copied because the timers run when the piece may no longer be there.
    const int R = candy->row, C = candy->col;
    for (int i = 1; i <= 3; ++i) {
        const int k = i + 2;
        const float move = std::max(0.0f, 0.5f - 0.1f * i);
        const float dur = 0.1f + 0.02f * i;
        Timer::DelayCallBack(time + 0.05f * i, [R, C, k, dur, move] { NudgeRing(R, C, k, dur, move); });
        // Each pass asks for a longer hold than the one before: time + 0.47, then 0.54, then 0.61
        // seconds.
        board->SetDelayTime(dur + time + 0.05f * i + 0.3f);
    }
    // The return is counted from the call and does not include time. Ring 5 finishes its push at
    // time + 0.31 and starts back at 0.45, so a time above about 0.14 makes the two overlap.
    Timer::DelayCallBack(0.3f, [R, C] {
        for (int i = 1; i <= 3; ++i) {
            const int k = i + 2;
            const float back = 0.2f + 0.02f * i;
            Timer::DelayCallBack(0.05f * i, [R, C, k, back] { SlideBack(R, C, k, back); });
            // Covers the ring's own delay, its slide and a small margin: 0.29, 0.36 and 0.43
            // seconds for the three rings.
            HoldBoardFor(back + 0.05f * i + 0.02f);
        }
    });
}

// Drops the references that no longer lead to a piece, and gives an empty list without a board.
// The result holds raw pointers, so use it at once and ask again after any delay.
std::vector<Candy*> EffectManage::GetRound(int row, int col, int index) {
    std::vector<Candy*> out;
    auto* board = GameManage::Instance();
    if (!board) return out;
    for (const auto& ref : board->GetRound(row, col, index))
        if (Candy* p = ref.Get()) out.push_back(p);
    return out;
}

void EffectManage::PlayTShakeEff(Candy* candy) {
    if (auto* copy = Spawn("FXPre/Skill/Skill_T2/Skill_T2_candy_light", FxOf(candy), {}, -1, false))
        copy->transform()->SetLocalScale({1, 1, 1});
}

void EffectManage::PlayFShakeEff(Candy* candy) {
    if (auto* copy = Spawn("FXPre/Skill/Skill_F/Skill_F2_candy_light", FxOf(candy), {}, -1, false))
        copy->transform()->SetLocalScale({1, 1, 1});
}

// ---- colour ball and magic ball -------------------------------------------------

engine::GameObject* EffectManage::PlayCaiqiuUsed(Candy* candy) {
    if (!candy) return nullptr;
    // The copy has no timed removal and is returned so the caller can keep hold of it. It is
    // returned even when it has no Animator; null means no piece or no copy.
    auto* copy = Spawn("FXPre/Caiqiu/Caiqiu_generate/Caiqiu_SanKai", ParticleParent(), Cell(candy->row, candy->col), -1,
                       false);
    if (copy)
        if (auto* animator = copy->GetComponentInChildren<engine::Animator>()) animator->Play("Caiqiu_compose");
    return copy;
}

void EffectManage::PlayCaiqiuLight(engine::GameObject* obj) {
    if (obj) Spawn(caiqiu_light, obj->transform(), {}, -1, false);
}

// The bolt runs from candy1 to candy2. Both become handles now, before the delay, so a piece that
// is replaced while waiting is not mistaken for the one meant here.
void EffectManage::PlaySkillCEff(Candy* candy1, Candy* candy2, float delayTime, float time) {
    StartRoutine(BoltAfter(*this, PieceHandle(candy1), PieceHandle(candy2), delayTime, time, false));
}

void EffectManage::PlayCaiqiuHit(engine::GameObject* obj) {
    if (obj) Spawn(caiqiu_hit, obj->transform(), {}, 1, false);
}

void EffectManage::PlaySkillMQEff(Candy* candy1, Candy* candy2, float delayTime, float time) {
    StartRoutine(BoltAfter(*this, PieceHandle(candy1), PieceHandle(candy2), delayTime, time, true));
}

void EffectManage::PlayMQLight(engine::GameObject* obj, float time) {
    if (obj) Spawn(moqiu_light, obj->transform(), {}, time, false);
}

void EffectManage::PlayMQHit(engine::GameObject* obj) {
    if (obj) Spawn(moqiu_hit, obj->transform(), {}, -1, false);
}

// ---- plane --------------------------------------------------------------------

void EffectManage::PlayAirplaneBomb(Candy* candy) {
    if (candy)
        SpawnMoved(*this, "FXPre/Skill/Skill_shizi/Skill_shizi2", ParticleParent(), Cell(candy->row, candy->col), 2);
}

void EffectManage::PlayAirPlaneClear(int row, int col) {
    SpawnMoved(*this, "FXPre/fx_huixuanbiao/fx_huixuanbiao_explode", ParticleParent(), Cell(row, col), 2);
}

// ---- merges of two specials ---------------------------------------------------------

void EffectManage::PlaySkillSwopCC(float pos_x, float pos_y) {
    Spawn("FXPre/Double_caiqiu/caiqiu_skill_swop/caiqiu_skill_swop", ParticleParent(), {pos_x, pos_y, 0}, 4, false);
}

void EffectManage::PlaySkillComposeCC(float pos_x, float pos_y) {
    Spawn("FXPre/Double_caiqiu/Double_caiqiu_compose/Double_caiqiu_compose", ParticleParent(), {pos_x, pos_y, 0}, 4,
          false);
}

void EffectManage::PlaySkillComposeCCEnd(float pos_x, float pos_y) {
    Spawn("FXPre/Double_caiqiu/Double_caiqiu_end/Double_Caiqiu_end", ParticleParent(), {pos_x, pos_y, 0}, 4, false);
}

// The light hangs on the piece's fxParent and follows it, for tiem seconds; the matching boom
// below is placed on the cell instead and stays put when the piece moves.
void EffectManage::PlayCandySkillComposeHVLight(Candy* candy, float tiem) {
    if (candy) Spawn(std::string(kHV) + "Candy_skill_HV_compose_light", FxOf(candy), {}, tiem, false);
}

void EffectManage::PlayCandySkillComposeHVBoom(Candy* candy) {
    if (candy) Spawn(std::string(kHV) + "Candy_skill_HV_compose_boom", ParticleParent(), Cell(candy->row, candy->col), 1, false);
}

// Shows a light on both pieces and a line from candy1 towards candy2 at once, then the boom after
// delaytime.
void EffectManage::PlayBBoom(Candy* candy1, Candy* candy2, float delaytime) {
    if (!candy1 || !candy2) return;
    // With no sprite listed, the lights keep the picture they came with.
    const std::string sprite = Skill_Compose.empty() ? std::string() : Skill_Compose[0];
    for (Candy* c : {candy1, candy2}) {
        // The lights last until the boom is over: the boom starts at delaytime and lives one
        // second, so a delay of 0.5 gives them 1.5.
        auto* light = Spawn(std::string(k3HV) + "Candy_skill_3HV_compose_light", FxOf(c), {}, delaytime + 1, false);
        if (!sprite.empty()) ShowSprite(light, "fx_candy_compose_zi_light_01", sprite);
    }
    auto* line = Spawn(std::string(k3HV) + "Candy_skill_3HV_compose_line", ParticleParent(),
                       Cell(candy1->row, candy1->col), 0.7f, false);
    float degrees = 0;
    // The line is turned to point at candy2: if that piece is on the left the code is 1 and the
    // angle 180.
    if (DirectionAngle(DirectionCode(candy1, candy2), degrees)) Turn(line, degrees);
    // The boom shows where candy1 stands by then; a piece that has gone leaves
    // it on the cell it had when the merge began.
    PieceHandle first(candy1);
    const int row = candy1->row, col = candy1->col;
    Timer::DelayCallBack(delaytime, [first, row, col] {
        // The library is taken from Guard when the timer fires, so the callback does not have to
        // keep a pointer to this one.
        EffectSkills::Guard("PlayBBoom", [&](EffectManage& m) {
            Candy* c = first.Get();
            m.Spawn(std::string(k3HV) + "Candy_skill_3HV_compose_boom", m.ParticleParent(),
                    c ? Cell(c->row, c->col) : Cell(row, col), 1, false);
        });
    });
}

void EffectManage::PlayFHVswap(Candy* candy1, Candy* candy2, float time) {
    if (!candy1 || !candy2) return;
    auto* copy = SpawnAtPiece(*this, "FXPre/Skill/Skill_T/fx_swap_tnt_rocket", candy1, time);
    if (!copy) return;
    // Picks the rocket of the pair, whichever order they were swapped in: when candy1 is the
    // SkillF piece the rocket is candy2, otherwise candy1.
    Candy* chosen = candy1->nowSkillType == SkillType::SkillF ? candy2 : candy1;
    // The rocket's picture is found by place, not by name: the second child of the effect's first
    // child. Reordering the prefab's children breaks this.
    if (auto* first = copy->transform()->GetChild(0))
        if (auto* second = first->GetChild(1))
            if (auto* sr = second->gameObject()->GetComponent<engine::SpriteRenderer>())
                if (auto* res = ResManage::Instance()) {
                    // Anything other than SkillH gets the vertical set. The seventh sprite is
                    // used, so a shorter list or an empty entry leaves the prefab's picture.
                    const auto& sprites = chosen->nowSkillType == SkillType::SkillH ? res->Skill_H : res->Skill_V;
                    if (sprites.size() > 6 && sprites[6]) sr->SetSprite(sprites[6]);
                }
    if (auto* animator = copy->GetComponentInChildren<engine::Animator>()) {
        // Only a pair side by side on one row turns to the right; a pair on different rows uses
        // the downward turn, whichever piece is higher.
        const bool alongRow = candy1->row == candy2->row && candy1->col != candy2->col;
        animator->Play(alongRow ? "Skill_rotate_right" : "Skill_rotate_down");
    }
}

// ---- creation and swap --------------------------------------------------------------

void EffectManage::PlayCandySwop(Candy* candy, int Direction) {
    if (!candy) return;
    auto* copy = Spawn("FXPre/Candy_Swop/Candy_Swop", ParticleParent(), Cell(candy->row, candy->col), 1, true);
    float degrees = 0;
    // Direction uses the codes of DirectionCode. Turn also copes with a copy that could not be
    // made.
    if (DirectionAngle(Direction, degrees)) Turn(copy, degrees);
}

void EffectManage::PlayCandyCompose(Candy* candy) {
    if (!candy) return;
    // Decided by what the piece is about to become, not by its present nowSkillType, so
    // changeToSkillType must be set before this is called.
    switch (candy->changeToSkillType) {
        case SkillType::SkillH:
        case SkillType::SkillV:
            // A rocket shows its making on its own sprite.
            return;
        case SkillType::SkillC:
            // This glow has no lifetime and stays on the piece, unlike the one-second flash in the
            // default case.
            Spawn("FXPre/Caiqiu/Caiqiu_static_light/Caiqiu_static_light", FxOf(candy), {}, -1, false);
            return;
        default: {
            // Every other kind shares one flash, and its three parts are coloured after the
            // piece's candyType each time it is spawned.
            auto* copy = Spawn("FXPre/Candy_compose/Candy_compose", FxOf(candy), {}, 1, true);
            for (const char* child : {"Candy_compose_light_02", "Candy_compose_light", "Candy_compose_circle_kuosan"})
                Colour(copy, child, candy->candyType);
            return;
        }
    }
}

void EffectManage::PlayCaiqiuGenerate(Candy* candy) {
    if (candy) Spawn("FXPre/Caiqiu/Caiqiu_generate/Caiqiu_generate", FxOf(candy), {}, 1, false);
}

void EffectManage::PlayNewPropEff(Candy* candy) {
    if (candy)
        SpawnMoved(*this, "FXPre/UI/fx_ui_newProp/fx_ui_newProp", ParticleParent(), candy->transform()->localPosition(), 2);
}

// ---- the level screen -----------------------------------------------------------

void EffectManage::PlayScale(engine::Transform* trs) {
    if (!trs) return;
    // All five start now; each picks up the scale the one before it left.
    engine::Tweens::Scale(trs, 1.1f, 0.2f);
    // Each delay is the sum of the durations before it (0.2, 0.3, 0.4, 0.5), so the steps follow
    // without gap or overlap and end at 0.55 s. Changing one duration means moving all the later
    // delays.
    engine::Tweens::Scale(trs, 0.8f, 0.1f).SetDelay(0.2f);
    engine::Tweens::Scale(trs, 1.04f, 0.1f).SetDelay(0.3f);
    engine::Tweens::Scale(trs, 0.92f, 0.1f).SetDelay(0.4f);
    // The last step sets scale 1 whatever the size was at the start, so the object does not return
    // to a different scale it had before.
    engine::Tweens::Scale(trs, 1.0f, 0.05f).SetDelay(0.5f);
}

void EffectManage::PlayUICollect(const std::string& name, int index) {
    // The slot is both the place and the parent: the effect sits at its origin and moves with it.
    // No slot for the index means no effect.
    auto* slot = BoardServices::Scene().TargetMoveParent(index);
    if (!slot) return;
    Spawn("FXPre/UI/Collect/" + name, slot, {}, 2, false);
}

// ---- the seam -----------------------------------------------------------------

void EffectSkills::PlayCandySwop(Candy* c, int direction) {
    // The lambda captures the arguments by reference, so it is valid only while this call is
    // running and must not be stored for later.
    Guard("PlayCandySwop", [&](EffectManage& m) { m.PlayCandySwop(c, direction); });
}
void EffectSkills::PlayCandyCompose(Candy* c) {
    Guard("PlayCandyCompose", [&](EffectManage& m) { m.PlayCandyCompose(c); });
}
void EffectSkills::PlayCaiqiuGenerate(Candy* c) {
    Guard("PlayCaiqiuGenerate", [&](EffectManage& m) { m.PlayCaiqiuGenerate(c); });
}
