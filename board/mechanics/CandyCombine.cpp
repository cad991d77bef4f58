#include "board/mechanics/CandyCombine.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

#include "board/mechanics/RemoveManage.h"
#include "board/model/BoardServices.h"
#include "board/model/CandyGameManage.h"
#include "board/model/CandyObj.h"
#include "board/model/DownManage.h"
#include "board/model/FloorManage.h"
#include "board/model/GameManage.h"
#include "board/model/LevelManage.h"
#include "board/skills/EffectManage.h"
#include "board/skills/SkillManage.h"
#include "data/DataTables.h"
#include "engine/Log.h"
#include "engine/Render.h"
#include "engine/Routine.h"
#include "engine/Skeleton.h"
#include "engine/SpriteRenderer.h"
#include "engine/Tween.h"
#include "framework/StringUtils.h"

namespace {

// The pair's pieces are lifted above the board's mask while they merge, their
// specials' sprites above each other.
constexpr int kPieceOrder = 20;
constexpr int kSkillOrder = 21;
constexpr int kMergeOrder1 = 12;
constexpr int kMergeOrder2 = 13;
// How far the dragged piece and its partner back off before they rush
// together: the dragged one a little more than a cell.
constexpr float kBackOff1 = 0.86f;
constexpr float kBackOff2 = 0.2f;
// Two planes back off to this distance from their meeting point.
constexpr float kPlaneBackOff = 1.14f;
constexpr float kSwell = 1.2f;
constexpr float kQuick = 0.01f;
constexpr float kRush = 0.1f;
// The partner's special fades to this while the pair closes in.
constexpr float kFadedAlpha = 0.1f;

GameManage* Board() { return GameManage::Instance(); }

engine::Routine AfterRoutine(float seconds, std::function<void()> fn) {
    co_await engine::WaitForSeconds{seconds};
    fn();
}

// A later step of the merge, owned by the board: leaving the level drops it.
void After(float seconds, std::function<void()> fn) {
    if (auto* board = Board()) board->StartRoutine(AfterRoutine(seconds, std::move(fn)));
}

void Busy(float seconds) {
    if (auto* board = Board()) board->SetDelayTime(seconds);
}

void Sound(data::AudioKey key) { BoardServices::Audio().PlaySFX2D(key); }

void Effect(const char* name, const std::function<void(EffectManage&)>& step) { EffectSkills::Guard(name, step); }

engine::Vec3 CellCentre(const Candy* c) { return GameManage::GetPositionByRowCol(c->row, c->col); }

// The controller's timing fields; a board without one keeps its defaults here.
float BoomTime2() {
    auto* ctl = CandyGameManage::InstanceManage();
    return ctl ? ctl->boomTime2 : 0.12f;
}

float SetSkillDelay(float seconds) {
    if (auto* ctl = CandyGameManage::InstanceManage()) ctl->skillDelayTime = seconds;
    return seconds;
}

// Runs a step once, however many ways lead to it (an animation's end, the
// timer that gives up on it).
std::function<void()> Once(std::function<void()> fn) {
    auto done = std::make_shared<bool>(false);
    return [done, fn = std::move(fn)] {
        if (*done) return;
        *done = true;
        fn();
    };
}

engine::Transform* ChildAt(engine::Transform* t, std::initializer_list<int> path) {
    for (int i : path) {
        if (!t) return nullptr;
        t = t->GetChild(i);
    }
    return t;
}

// The draw order of what shows on an effect part: its own renderer (or the
// first one below it with inChildren), else the skeleton that draws it.
void RaisePart(engine::Transform* part, bool inChildren, int order) {
    if (!part) return;
    auto* go = part->gameObject();
    engine::Renderer* r = inChildren ? go->GetComponentInChildren<engine::Renderer>() : go->GetComponent<engine::Renderer>();
    if (r) {
        r->SetSortingOrder(order);
        return;
    }
    auto* anim = inChildren ? go->GetComponentInChildren<engine::SkeletonAnimation>()
                            : go->GetComponent<engine::SkeletonAnimation>();
    if (anim) anim->sortingOrder = order;
}

// A missing effect part only costs its draw order.
void Ignoring(const std::function<void()>& step) {
    try {
        step();
    } catch (const std::exception&) {
    }
}

void ScaleSkillSprite(Candy* c, float to) {
    if (!c) return;
    if (auto* s = c->candySkillSprite.Get()) engine::Tweens::Scale(s->transform(), to, kQuick);
}

// The effect holder scales to `to`; then (or at once, without a holder) the step.
void ScaleHolderThen(Candy* c, float to, std::function<void()> then) {
    engine::Transform* fx = c ? c->fxParent.Get() : nullptr;
    if (!fx) {
        if (then) then();
        return;
    }
    auto tween = engine::Tweens::Scale(fx, to, kQuick);
    if (then) tween.OnComplete(std::move(then));
}

// Both pieces swell and hold the board; the partner's special fades when
// fadeDelay is not negative.
void Swell(Candy* c1, Candy* c2, float fadeDelay, float fadeTime) {
    for (Candy* c : {c1, c2}) {
        engine::Tweens::Scale(c->transform(), kSwell, kQuick);
        c->moveState = CandyMoveState::Move;
    }
    if (fadeDelay >= 0)
        if (auto* s = c2->candySkillSprite.Get()) engine::Tweens::Fade(s, kFadedAlpha, fadeTime).SetDelay(fadeDelay);
}

// Back off to `away`, then rush to `meet`.
void BackOffAndRush(Candy* c, engine::Vec3 away, engine::Vec3 meet, float backOff) {
    auto* t = c->transform();
    engine::Tweens::Sequence(t)
        .Append(engine::Tweens::LocalMove(t, away, backOff))
        .Append(engine::Tweens::LocalMove(t, meet, kRush));
}

// Removed now: the piece fires its special through the skill dispatcher.
void RemoveNow(Candy* c) {
    c->SetState(CandyState::WaitRemove, false);
    c->WaitRemove(false, c->candyType, 0.01f, false);
}

// The last step of the line, bomb and colour-ball merges: the dragged piece
// carries the combined skill and goes; the partner is an ordinary piece again,
// which the combined skill takes with the rest.
void FinishMerge(const PieceHandle& h1, const PieceHandle& h2, SkillType combined) {
    Candy* c1 = h1.Get();
    Candy* c2 = h2.Get();
    if (c1) c1->moveState = CandyMoveState::None;
    if (c2) c2->moveState = CandyMoveState::None;
    if (!c1) {
        // Nothing fires: the partner goes back to where it stands.
        if (c2) c2->transform()->SetLocalPosition(CellCentre(c2));
        return;
    }
    c1->nowSkillType = combined;
    if (c2) {
        c2->ChangeToSkill(SkillType::None, false, true);
        c2->isRemoveScale = false;
        c2->candyType = 1;
    }
    RemoveNow(c1);
}

bool HasGoal(int kind) {
    const auto& kinds = LevelManage::Instance().iLevelType;
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// The colour a colour ball clears with this partner.
int ColourFor(const Candy* partner) {
    int colour = partner->candyType;
    if (colour < 7 || !HasGoal(static_cast<int>(LevelTargetType::CandiesOfAColour))) return colour;
    // A colourless partner on a level that wants one colour clears that colour.
    auto* board = Board();
    if (!board) return colour;
    auto it = board->sCreateTargetKey.find(static_cast<int>(LevelTargetType::CandiesOfAColour));
    if (it == board->sCreateTargetKey.end()) return colour;
    auto key = data::DataGameObj::FindKey(it->second);
    if (!key) return colour;
    const auto id = StringUtils::ParseInt(data::DataGameObj::Instance().GetContentByKeyAndType(*key, data::GameObjType::id));
    return id ? *id : colour;
}

// The special the partner hands the ball: the colourless specials by kind,
// any other piece by what it carries.
SkillType PartnerSkill(const Candy* partner) {
    switch (partner->candyType) {
        case 156: return SkillType::SkillF;
        case 157: return SkillType::SkillH;
        case 158: return SkillType::SkillV;
        case 159: return SkillType::SkillT;
        default: return partner->nowSkillType;
    }
}

}  // namespace

float CandyCombine::TwoBombWaitSeconds() {
    // The bomb holder's shrink, then as long as an animation without a usable
    // length is waited for.
    return kQuick + engine::kAnimationWaitFallbackSeconds + engine::kAnimationWaitGraceSeconds;
}

// ---- shared steps ---------------------------------------------------------------------

void CandyCombine::SetSortingOrder(Candy* candy) {
    if (!candy) return;
    if (auto* s = candy->candySprite.Get()) s->SetSortingOrder(kPieceOrder);
    if (auto* s = candy->candySkillSprite.Get()) s->SetSortingOrder(kSkillOrder);
    engine::Transform* fx = candy->fxParent.Get();
    switch (candy->nowSkillType) {
        case SkillType::SkillH:
        case SkillType::SkillV:
            Ignoring([&] { RaisePart(ChildAt(fx, {0}), false, kPieceOrder); });
            break;
        case SkillType::SkillT:
            Ignoring([&] { RaisePart(ChildAt(fx, {0}), true, kPieceOrder); });
            break;
        case SkillType::SkillF:
            Ignoring([&] { RaisePart(ChildAt(fx, {0, 0, 0}), false, kSkillOrder); });
            Ignoring([&] { RaisePart(ChildAt(fx, {0, 0, 1}), false, kPieceOrder); });
            break;
        default: break;
    }
}

void CandyCombine::CheckTwoCandyAffectD(Candy* candy1, Candy* /*candy2*/) {
    if (candy1 && !candy1->isAffectD) candy1->isAffectD = RemoveManage::Instance().AffectD(candy1);
}

namespace {

void MergeOrders(Candy* c1, Candy* c2) {
    if (auto* s = c1->candySkillSprite.Get()) s->SetSortingOrder(kMergeOrder1);
    if (auto* s = c2->candySkillSprite.Get()) s->SetSortingOrder(kMergeOrder2);
}

}  // namespace

void CandyCombine::SetMovePos(Candy* candy1, Candy* candy2) {
    MergeOrders(candy1, candy2);
    pos1 = CellCentre(candy1);
    pos2 = CellCentre(candy2);
    if (candy1->row == candy2->row) {
        const float side = candy2->col < candy1->col ? 1.0f : -1.0f;
        move1 = pos1 + engine::Vec3{side * kBackOff1, 0, 0};
        move2 = pos2 - engine::Vec3{side * kBackOff2, 0, 0};
    } else if (candy1->col == candy2->col) {
        const float side = candy2->row < candy1->row ? 1.0f : -1.0f;
        move1 = pos1 + engine::Vec3{0, side * kBackOff1, 0};
        move2 = pos2 - engine::Vec3{0, side * kBackOff2, 0};
    }
}

void CandyCombine::SetMovePosCenter(Candy* candy1, Candy* candy2) {
    MergeOrders(candy1, candy2);
    const engine::Vec3 mid = (CellCentre(candy1) + CellCentre(candy2)) * 0.5f;
    pos1 = pos2 = mid;
    int side = 0;
    if (candy1->row == candy2->row) side = candy2->col < candy1->col ? 1 : 2;
    else if (candy1->col == candy2->col) side = candy2->row < candy1->row ? 3 : 4;
    if (side != 0)
        if (auto* ctl = CandyGameManage::InstanceManage()) ctl->removeTypeByCC = side;
}

void CandyCombine::SetMovePosCenter2(Candy* candy1, Candy* candy2) {
    MergeOrders(candy1, candy2);
    const engine::Vec3 mid = (CellCentre(candy1) + CellCentre(candy2)) * 0.5f;
    pos1 = pos2 = mid;
    engine::Vec3 axis{};
    if (candy1->row == candy2->row) axis = {candy1->col > candy2->col ? 1.0f : -1.0f, 0, 0};
    else if (candy1->col == candy2->col) axis = {0, candy1->row > candy2->row ? 1.0f : -1.0f, 0};
    else return;
    move1 = mid + axis * kPlaneBackOff;
    move2 = mid - axis * kPlaneBackOff;
}

// ---- a colour ball with a piece --------------------------------------------------------

void CandyCombine::RemoveC(Candy* candy1, Candy* candy2, bool delay) {
    if (!candy1 || !candy2) return;
    Candy* ball = candy1->nowSkillType == SkillType::SkillC ? candy1 : candy2;
    Candy* partner = ball == candy1 ? candy2 : candy1;
    if (ball->nowSkillType != SkillType::SkillC || partner->nowSkillType == SkillType::SkillC) return;
    // Whichever of the two was dragged, the ball takes its partner's colour and special.
    const int colour = ColourFor(partner);
    ball->removeCBySkil = PartnerSkill(partner);
    ball->cachedCandy = engine::Ref<Candy>(partner);
    const PieceHandle held(ball);
    ball->SetState(CandyState::WaitRemove, false);
    ball->WaitRemove(delay, colour, delay ? 0.1f : 0.01f, false);
    if (Candy* b = held.Get()) b->cachedCandy = nullptr;
}

// ---- two colour balls ------------------------------------------------------------------

void CandyCombine::RemoveCC(Candy* candy1, Candy* candy2) {
    if (!candy1 || !candy2) return;
    SetSkillDelay(0.2f);
    Swell(candy1, candy2, 0.2f, 0.2f);
    SetMovePosCenter(candy1, candy2);
    const engine::Vec3 mid = pos1;
    engine::Tweens::LocalMove(candy1->transform(), mid, 0.2f);
    const PieceHandle h1(candy1), h2(candy2);
    engine::Tweens::LocalMove(candy2->transform(), mid, 0.2f).OnComplete([h1] {
        Candy* c1 = h1.Get();
        if (!c1) return;
        // One tween per beat on the piece itself, so a piece that goes back to
        // its pool takes the rest of the pulse with it.
        const float beats[] = {1.1f, 0.9f, 1.15f, 0.95f, 1.2f, 0.96f, 1.22f, 0.98f, 1.25f};
        float at = 0;
        for (float s : beats) {
            engine::Tweens::Scale(c1->transform(), s, 0.12f).SetDelay(at);
            at += 0.12f;
        }
    });
    Effect("PlaySkillSwopCC", [&](EffectManage& m) { m.PlaySkillSwopCC(mid.x, mid.y); });
    Sound(data::AudioKey::magic_double);
    Busy(0.2f + 0.12f + 0.4f + 0.8f);
    After(0.1f, [mid] { Effect("PlaySkillComposeCC", [&](EffectManage& m) { m.PlaySkillComposeCC(mid.x, mid.y); }); });
    After(0.2f + 0.12f + 0.8f, [h1, h2, mid] {
        Candy* c1 = h1.Get();
        Candy* c2 = h2.Get();
        if (c1) c1->moveState = CandyMoveState::None;
        if (c2) c2->moveState = CandyMoveState::None;
        Effect("PlaySkillComposeCCEnd", [&](EffectManage& m) { m.PlaySkillComposeCCEnd(mid.x, mid.y); });
        if (!c1) return;
        c1->nowSkillType = SkillType::Skill_C_C;
        if (auto* ctl = CandyGameManage::InstanceManage()) c1->removeTypeByCC = ctl->removeTypeByCC;
        if (c2) {
            c2->ChangeToSkill(SkillType::None, false, true);
            c2->isRemoveScale = false;
        }
        RemoveNow(c1);
    });
}

// ---- the common merge frame ------------------------------------------------------------

namespace {

struct Frame {
    float skillDelay;  // the controller's skillDelayTime while the merge plays
    float fadeDelay;   // the partner's special fades after this; negative: no fade
    float backOff;     // seconds of the back-off, before the 0.1 s rush
    float busy;        // the board is busy at least this long
};

}  // namespace

// Steps 1 to 6 of the line, bomb and plane merges.
static void StartMerge(CandyCombine& self, Candy* c1, Candy* c2, const Frame& f) {
    CandyCombine::SetSortingOrder(c2);
    CandyCombine::SetSortingOrder(c1);
    CandyCombine::CheckTwoCandyAffectD(c1, c2);
    SetSkillDelay(f.skillDelay);
    Sound(data::AudioKey::skill_combo);
    Swell(c1, c2, f.fadeDelay, 0.1f);
    self.SetMovePos(c1, c2);
    BackOffAndRush(c1, self.move1, self.pos1, f.backOff);
    BackOffAndRush(c2, self.move2, self.pos1, f.backOff);
    Busy(f.busy);
}

void CandyCombine::RemoveHV(Candy* candy1, Candy* candy2) {
    if (!candy1 || !candy2) return;
    const float d = 0.5f;
    StartMerge(*this, candy1, candy2, {d, 0.4f, 0.4f, d + BoomTime2() + 0.1f});
    for (Candy* c : {candy1, candy2})
        Effect("PlayCandySkillComposeHVLight", [&](EffectManage& m) { m.PlayCandySkillComposeHVLight(c, d + 2); });
    const PieceHandle h1(candy1), h2(candy2);
    After(0.45f, [h1, h2] {
        ScaleSkillSprite(h1.Get(), 0);
        ScaleSkillSprite(h2.Get(), 0);
    });
    After(d, [h1] {
        if (Candy* c = h1.Get()) Effect("PlayCandySkillComposeHVBoom", [&](EffectManage& m) { m.PlayCandySkillComposeHVBoom(c); });
    });
    After(d + BoomTime2(), [h1, h2] { FinishMerge(h1, h2, SkillType::Skill_HV); });
}

void CandyCombine::Remove3HV(Candy* candy1, Candy* candy2) {
    if (!candy1 || !candy2) return;
    const float d = 0.75f;
    // 0.4 s is the rocket-and-bomb animation's own length.
    const float anim = 0.4f;
    StartMerge(*this, candy1, candy2, {d, 0.65f, 0.65f, d + anim + 0.1f});
    Effect("PlayBBoom", [&](EffectManage& m) { m.PlayBBoom(candy1, candy2, d); });
    const PieceHandle h1(candy1), h2(candy2);
    After(0.74f, [h1, h2, anim] {
        ScaleHolderThen(h1.Get(), 0, [h1, h2, anim] {
            Candy* c1 = h1.Get();
            Candy* c2 = h2.Get();
            if (c1 && c2) Effect("PlayFHVswap", [&](EffectManage& m) { m.PlayFHVswap(c1, c2, anim); });
        });
        ScaleHolderThen(h2.Get(), 0, nullptr);
    });
    After(d + anim, [h1, h2] { FinishMerge(h1, h2, SkillType::Skill_3_HV); });
}

void CandyCombine::RemoveTT(Candy* candy1, Candy* candy2) {
    if (!candy1 || !candy2) return;
    const float d = 0.5f;
    StartMerge(*this, candy1, candy2, {d, 0.4f, 0.4f, d + BoomTime2() + 0.1f});
    const PieceHandle h1(candy1), h2(candy2);
    After(0.49f, [h1, h2] {
        // The pair goes off when the two-bomb animation ends, or when it
        // should have: a missing animation must not hold the board for ever.
        auto finish = Once([h1, h2] { FinishMerge(h1, h2, SkillType::Skill_T_T); });
        ScaleHolderThen(h1.Get(), 0, [h1, h2, finish] {
            Candy* c1 = h1.Get();
            Candy* c2 = h2.Get();
            if (!c1) return;
            Effect("PlayTwoTNT", [&](EffectManage& m) { m.PlayTwoTNT(c1, c2, finish); });
            if (c2) Effect("PlayBBoom", [&](EffectManage& m) { m.PlayBBoom(c1, c2, 0.5f); });
        });
        ScaleHolderThen(h2.Get(), 0, nullptr);
        After(TwoBombWaitSeconds(), finish);
    });
}

// ---- a plane with a rocket or a bomb ---------------------------------------------------

namespace {

void PlaneMerge(CandyCombine& self, Candy* c1, Candy* c2, float fadeDelay, bool hidePartner) {
    Candy* plane = c2->nowSkillType == SkillType::SkillF ? c2 : c1;
    Candy* partner = plane == c1 ? c2 : c1;
    self.Fcandy = engine::Ref<Candy>(plane);
    self.Tcandy = engine::Ref<Candy>(partner);
    const float d = 0.5f;
    StartMerge(self, c1, c2, {d, fadeDelay, 0.4f, d + 0.1f});
    const PieceHandle h1(c1), h2(c2), hf(plane), ht(partner);
    After(0.45f, [h1, h2] {
        ScaleSkillSprite(h1.Get(), 1);
        ScaleSkillSprite(h2.Get(), 1);
    });
    After(d, [hf, ht, hidePartner] {
        Candy* f = hf.Get();
        Candy* t = ht.Get();
        if (t && hidePartner) {
            auto* tr = t->transform();
            tr->SetLocalScale({0, 0, 0});
            for (int i = 0; i < tr->childCount(); ++i) tr->GetChild(i)->SetLocalScale({0, 0, 0});
        }
        // The plane's executor takes both pieces from here; they stop moving
        // now so that a plane that cannot take off leaves no piece busy.
        if (t) t->moveState = CandyMoveState::None;
        if (!f) return;
        f->moveState = CandyMoveState::None;
        BoardServices::Skills().UseSkill(f, SkillType::SkillF, -1, t, nullptr);
    });
}

}  // namespace

void CandyCombine::Remove3H(Candy* candy1, Candy* candy2) {
    if (!candy1 || !candy2) return;
    // The row rocket rides along in sight.
    PlaneMerge(*this, candy1, candy2, -1, false);
}

void CandyCombine::Remove3V(Candy* candy1, Candy* candy2) {
    if (!candy1 || !candy2) return;
    PlaneMerge(*this, candy1, candy2, 0.4f, true);
}

void CandyCombine::RemoveFT(Candy* candy1, Candy* candy2) {
    if (!candy1 || !candy2) return;
    PlaneMerge(*this, candy1, candy2, -1, true);
}

// ---- two planes ------------------------------------------------------------------------

namespace {

// The neighbours of both planes go at once, before the planes take off.
void HitAroundPlanes(Candy* c1, Candy* c2, std::vector<CellPos>& unclude) {
    auto* board = Board();
    if (!board) return;
    const int h = board->CandyObjArray.height(), w = board->CandyObjArray.width();
    const bool jam = c1->isAffectD;
    // Up, right, down, left.
    const int dr[] = {1, 0, -1, 0};
    const int dc[] = {0, 1, 0, -1};
    for (Candy* centre : {c1, c2}) {
        const int row = centre->row, col = centre->col;
        for (int k = 0; k < 4; ++k) {
            const int r = row + dr[k], c = col + dc[k];
            if (r < 0 || c < 0 || r >= h || c >= w) continue;
            if ((r == c1->row && c == c1->col) || (r == c2->row && c == c2->col)) continue;
            Candy* p = board->GetCandy(r, c);
            if (!p) {
                if (!board->GetTop(r, c) && !FloorManage::isNullGrid(r, c)) {
                    DownManage::Instance().CheckRemove(r, c);
                    if (jam) DownManage::Instance().AffectD(r, c);
                }
                continue;
            }
            if (!p->GetIsNone() || !p->RemoveBySkill()) continue;
            // What this hit finishes off is read before the hit lands, as the
            // single plane's neighbourhood hit (which waits) reads it: a box
            // with hits to spare stays a target.
            SkillManage::Instance().CheckUncludeList(p, unclude);
            p->SetState(CandyState::WaitRemove, false);
            p->removeBySkil = SkillType::SkillF;
            p->SetCheckGround(true);
            p->WaitRemove(false, c1->candyType, 0, jam);
        }
    }
}

}  // namespace

void CandyCombine::RemoveFF(Candy* candy1, Candy* candy2) {
    if (!candy1 || !candy2) return;
    SetSortingOrder(candy2);
    SetSortingOrder(candy1);
    auto& rm = RemoveManage::Instance();
    const bool jam = candy1->isAffectD || rm.AffectD(candy1) || candy2->isAffectD || rm.AffectD(candy2);
    candy1->isAffectD = candy2->isAffectD = jam;
    Sound(data::AudioKey::skill_combo);
    const float d = SetSkillDelay(0.5f);
    const engine::Vec3 world1 = candy1->transform()->position();
    const engine::Vec3 world2 = candy2->transform()->position();
    Swell(candy1, candy2, 0.4f, 0.1f);
    SetMovePosCenter2(candy1, candy2);
    BackOffAndRush(candy1, move1, pos1, 0.4f);
    BackOffAndRush(candy2, move2, pos1, 0.4f);
    Busy(d + BoomTime2() + 0.1f);
    const PieceHandle h1(candy1), h2(candy2);
    After(0.45f, [h1, h2] {
        ScaleSkillSprite(h1.Get(), 0);
        ScaleSkillSprite(h2.Get(), 0);
    });

    auto unclude = std::make_shared<std::vector<CellPos>>();
    HitAroundPlanes(candy1, candy2, *unclude);
    auto& downs = DownManage::Instance();
    for (Candy* c : {candy1, candy2}) {
        downs.CheckRemove(c->row, c->col);
        if (jam) downs.AffectD(c->row, c->col);
        Effect("PlayAirplaneBomb", [&](EffectManage& m) { m.PlayAirplaneBomb(c); });
    }

    After(d, [h1, h2, world1, world2, unclude] {
        Candy* c1 = h1.Get();
        Candy* c2 = h2.Get();
        if (c2) {
            c2->moveState = CandyMoveState::None;
            c2->transform()->SetPosition(world2);
        }
        if (!c1) return;
        c1->moveState = CandyMoveState::None;
        c1->transform()->SetPosition(world1);
        BoardServices::Skills().UseSkill(c1, SkillType::Skill_F_F, -1, c2, unclude.get());
    });
}
