// Bombs, colour balls and their pairs. Area skills take only idle pieces that
// accept skills and hand each its removal directly, with the delay the blast
// or the bolt needs; a piece already taken by another skill is passed by.
#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "board/model/BoardServices.h"
#include "board/model/CandyObj.h"
#include "board/model/FloorManage.h"
#include "board/model/GameManage.h"
#include "board/model/Top.h"
#include "board/skills/EffectManage.h"
#include "board/skills/SkillManage.h"
#include "engine/Random.h"
#include "engine/Routine.h"
#include "engine/SpriteRenderer.h"
#include "engine/Time.h"
#include "engine/Tween.h"
#include "framework/DebugHelper.h"
#include "framework/StringUtils.h"

namespace {

GameManage* Board() { return GameManage::Instance(); }

bool InWinPhase() { return BoardServices::Scene().isWin(); }

// The common gate for taking a piece. Callers set WaitRemove once a piece has passed, so the test
// has to come before any change to the piece.
bool Takes(Candy* p) { return p && p->GetIsNone() && p->RemoveBySkill(); }

// Null and pieces that are not a CandyObj fail the cast and simply get no animation.
void Pulse(Candy* c) {
    if (auto* obj = dynamic_cast<CandyObj*>(c)) obj->PlaySkillTAnim();
}

// A square of cells around a centre: empty cells get the down hit (and jam),
// pieces that are idle and accept skills are taken once each.
void Blast(int row, int col, int radius, Candy* spare, CellPos skipCell, SkillType skill, bool delayRemove, int tag,
           float delay, bool jam, bool clearLock, bool groundHits) {
    auto* board = Board();
    if (!board) return;
    CandyList taken;
    for (int r = row - radius; r <= row + radius; ++r)
        for (int c = col - radius; c <= col + radius; ++c) {
            // Cells beyond the edge are skipped, so a radius of 2 in a corner visits 3 x 3 cells
            // instead of 5 x 5.
            if (GameManage::OutOfBounds(r, c)) continue;
            Candy* p = board->GetCandy(r, c);
            if (!p) {
                // An empty cell is hit only if it has no Top, is not a null grid and is not
                // skipCell, the cell the firing piece may have emptied itself.
                if (!board->GetTop(r, c) && !FloorManage::isNullGrid(r, c) && !(CellPos{r, c} == skipCell))
                    SkillManage::HitEmptyCell(r, c, jam);
                continue;
            }
            // The spared piece and those that fail Takes never reach CheckRepeatRemove, so they
            // are not checked against taken, the list that holds a piece covering several cells to
            // one removal.
            if (p == spare || !Takes(p) || board->CheckRepeatRemove(p, taken)) continue;
            p->removeBySkil = skill;
            if (clearLock) p->isLock = false;
            if (groundHits) p->SetCheckGround(true);
            p->SetState(CandyState::WaitRemove, false);
            p->WaitRemove(delayRemove, tag, delay, jam);
        }
}

// The pieces of a round that are idle and accept skills: taken with a plain tag.
void TakeRound(Candy* centre, int radius, int candyType, float delay, bool jam) {
    // Unlike Blast, this gives empty cells no hit and leaves the lock and the ground flag alone.
    // The tag is the bare candyType, without a sequence number.
    for (const auto& ref : centre->GetRound(false, radius)) {
        Candy* p = ref.Get();
        if (!Takes(p)) continue;
        p->removeBySkil = SkillType::SkillT;
        p->SetState(CandyState::WaitRemove, false);
        p->WaitRemove(true, candyType, delay, jam);
    }
}

// A cell without a Top is open to the ball; otherwise the Top decides. UseSkillC asks this both
// when it counts colours and when it sends bolts, so the colour is chosen from pieces the ball can
// select.
bool PicksColourBall(GameManage* board, Candy* p) {
    Top* top = board->GetTop(p->row, p->col);
    return !top || top->SelectByC();
}

engine::Routine FollowBall(PieceHandle ball, engine::Ref<engine::GameObject> light) {
    // Ends by itself once bIsFllow is cleared or the ball or the light no longer resolves. Both
    // are looked up again after the wait, as either may be gone by the next frame.
    for (;;) {
        auto& skills = SkillManage::Instance();
        Candy* c = ball.Get();
        engine::GameObject* go = light.Get();
        if (!skills.bIsFllow || !c || !go) co_return;
        go->transform()->SetLocalPosition(GameManage::GetPositionByRowCol(c->row, c->col));
        co_await engine::NextFrame{};
    }
}

}  // namespace

// ---- bomb -----------------------------------------------------------------------

void SkillManage::UseSkillT(Candy* candy) {
    Sound(data::AudioKey::bombUse);
    if (!candy->isAffectD && DownSpreads(candy->row, candy->col)) candy->isAffectD = true;
    const bool carried = candy->isTakeFly;
    // The partner moves from the piece into a handle, because the blast that has to spare it runs
    // only after the wait.
    const PieceHandle partner(candy->cachedCandy.Get());
    candy->cachedCandy = nullptr;
    // A carried bomb goes off without the wait, skips the TNT animation and keeps the board busy
    // for 0.4 s instead of 0.6 s.
    const float wait = carried ? 0 : skillDelayTime_T;
    // Copied now: the bomb starts its own removal below with a delay of 0.01 s and may be gone
    // when the blast needs these values.
    const int row = candy->row, col = candy->col, type = candy->candyType;
    const bool jam = candy->isAffectD;
    const PieceHandle self(candy);
    After(wait, [self, partner, row, col, type, jam] {
        // The bomb's own cell was cleared by its own removal.
        CellPos skip{row, col};
        if (Candy* c = self.Get()) skip = {c->row, c->col};
        // Radius 2 is a 5 x 5 square. Sequence 7 and type 3 give the tag 7003, so blasts of the
        // same type with different sequence numbers keep different tags.
        Blast(row, col, 2, partner.Get(), skip, SkillType::SkillT, false, FreshSeq() * 1000 + type, 0, jam, true, true);
        EffectSkills::Guard("PlaySkillEffT", [&](EffectManage& m) { m.PlaySkillEffT(row, col, type); });
    });
    if (Candy* c = self.Get()) {
        if (carried) c->isOutMove = true;
        c->isRemoveScale = false;
        c->SetCheckGround(true);
        c->SetState(CandyState::SkilRemove, false);
        c->WaitRemove(false, type, 0.01f, false);
        DebugHelper::Log("Bomb test, begin callskill and anim, time:" + StringUtils::FormatFloat(engine::Time::time()));
        if (!carried) EffectSkills::Guard("PlayTntBoomAnim", [&](EffectManage& m) { m.PlayTntBoomAnim(c); });
        Pulse(c);
    }
    Busy(carried ? 0.4f : 0.6f);
    Shake();
}

void SkillManage::UseSkillTT(Candy* candy) {
    // Moves the pair out of the Remove state, so the test below fails and the bonus phase takes
    // the smaller square.
    if (InWinPhase()) candy->SetState(CandyState::ShakeRemove, false);
    const int row = candy->row, col = candy->col, type = candy->candyType;
    const bool jam = candy->isAffectD;
    if (candy->GetState() == CandyState::Remove) {
        // Radius 4 covers up to 9 x 9 cells. No piece is spared, and the removals wait 0.2 s, the
        // same time that is handed to PlayBoomAnim2.
        Blast(row, col, 4, nullptr, CellPos{row, col}, SkillType::SkillT, true, FreshSeq() * 1000 + type, 0.2f, jam,
              false, false);
        Shake();
        Sound(data::AudioKey::bombAndBomb);
        candy->CCShake();
        Pulse(candy);
        EffectSkills::Guard("PlayBoomAnim2", [&](EffectManage& m) { m.PlayBoomAnim2(candy, 0.2f); });
        EffectSkills::Guard("PlayTntBoomAnim", [&](EffectManage& m) { m.PlayTntBoomAnim(candy); });
        EffectSkills::Guard("PlaySkillEffT2", [&](EffectManage& m) { m.PlaySkillEffT2(row, col, type); });
        Busy(0.2f);
        Shake();
        const PieceHandle self(candy);
        // The pair itself goes at 0.3 s, after the pieces it took with 0.2 s. It stays on the
        // board until then, so it is looked up again and left alone if it has gone.
        After(0.3f, [self] {
            Candy* c = self.Get();
            if (!c) return;
            c->SetState(CandyState::SkilRemove, false);
            c->isRemoveScale = false;
            c->WaitRemove(false, c->candyType, 0.01f, false);
        });
        return;
    }
    // The bonus phase, or a pair fired any other way: only the 5 x 5 square.
    TakeRound(candy, 2, type, 0.2f, jam);
    EffectSkills::Guard("PlayTntBoomAnim", [&](EffectManage& m) { m.PlayTntBoomAnim(candy); });
    EffectSkills::Guard("PlayBoomAnim2", [&](EffectManage& m) { m.PlayBoomAnim2(candy, 0.2f); });
    Busy(0.2f);
    candy->SetState(CandyState::SkilRemove, false);
    // In this branch the pair leaves with the same 0.2 s as the pieces around it, so no later
    // callback is needed.
    candy->WaitRemove(true, type, 0.2f, false);
    Pulse(candy);
    EffectSkills::Guard("PlaySkillEffT2", [&](EffectManage& m) { m.PlaySkillEffT2(row, col, type); });
    Shake();
    Sound(data::AudioKey::wrapped_explosion5);
}

void SkillManage::UseSkillFT(Candy* candy) {
    // In the bonus phase the small first firing is skipped: the state becomes ShakeRemove and
    // control goes straight to the larger round below.
    if (InWinPhase()) candy->SetState(CandyState::ShakeRemove, false);
    const int row = candy->row, col = candy->col, type = candy->candyType;
    const bool jam = candy->isAffectD;
    if (candy->GetState() == CandyState::Remove) {
        // The first firing takes radius 1 and does not remove the piece, which has to survive for
        // the second.
        TakeRound(candy, 1, type, 0.2f, jam);
        candy->SetSkillSprite();
        EffectSkills::Guard("PlayTShakeEff", [&](EffectManage& m) { m.PlayTShakeEff(candy); });
        candy->CCShake();
        // Its second firing comes once it has stopped moving (the shake removal).
        candy->SetState(CandyState::ShakeRemove, false);
        Sound(data::AudioKey::wrapped_explosion3);
        Shake();
        Busy(0.2f);
        EffectSkills::Guard("PlaySkillEffT", [&](EffectManage& m) { m.PlaySkillEffT(row, col, type); });
        Pulse(candy);
        return;
    }
    // The second firing takes radius 2 and then removes the piece. A call in a state other than
    // Remove or ShakeRemove does nothing.
    if (candy->GetState() != CandyState::ShakeRemove) return;
    TakeRound(candy, 2, type, 0.2f, jam);
    EffectSkills::Guard("PlayBoomAnim2", [&](EffectManage& m) { m.PlayBoomAnim2(candy, 0.2f); });
    EffectSkills::Guard("PlaySkillEffT2", [&](EffectManage& m) { m.PlaySkillEffT2(row, col, type); });
    Busy(0.2f);
    candy->SetState(CandyState::SkilRemove, false);
    candy->WaitRemove(true, type, 0.2f, false);
    Pulse(candy);
    Sound(data::AudioKey::wrapped_explosion5);
    Shake();
}

// ---- colour ball ------------------------------------------------------------------

namespace {

// What the bolt's arrival makes of a reached piece, by the partner's special.
void Convert(const PieceHandle& target, SkillType partnerSkill) {
    Candy* p = target.Get();
    // The bolt lands some time after the piece was taken, so the piece may have gone or changed
    // state; it is converted only while it is in Remove.
    if (!p || p->GetState() != CandyState::Remove) return;
    // A piece that already is a special keeps what it has, except a SkillF met by a SkillF
    // partner, which goes through the counting and the change again.
    if (p->nowSkillType != SkillType::None &&
        !(p->nowSkillType == SkillType::SkillF && partnerSkill == SkillType::SkillF))
        return;
    auto& scene = BoardServices::Scene();
    SkillType become = partnerSkill;
    int index = -1;
    switch (partnerSkill) {
        case SkillType::SkillH:
        case SkillType::SkillV:
            // Each reached piece draws its own direction from the game's generator.
            become = engine::Random::Range(0, 100) >= 50 ? SkillType::SkillV : SkillType::SkillH;
            index = 1;
            break;
        case SkillType::SkillF: index = 0; break;
        case SkillType::SkillT: index = 2; break;
        default: break;
    }
    // Partner specials other than H, V, F and T leave index at -1: the piece changes, but no
    // removal target or collect is counted.
    if (index < 0) {
        p->ChangeToSkill(become, false, false);
        return;
    }
    scene.CheckRemoveTarget11(p);
    scene.CheckRemoveCandyTarget(p->candyType + 21, p);
    // The collect reads candyType, row and col from the piece at the moment of the call, so for
    // index 2 they are the values before the change and for 0 and 1 those after it.
    if (index == 2) {
        scene.addRoundCollect(index, p->candyType, become, p->row, p->col);
        p->ChangeToSkill(become, false, false);
    } else {
        p->ChangeToSkill(become, false, false);
        scene.addRoundCollect(index, p->candyType, become, p->row, p->col);
    }
}

}  // namespace

void SkillManage::UseSkillC(Candy* candy, int candyType) {
    // huocheParticleOn also serves as the running flag: it is set here and cleared in the closing
    // callback, so a second call while the bolts are out returns at once.
    if (candy->GetState() != CandyState::Remove || candy->huocheParticleOn) return;
    candy->huocheParticleOn = true;
    if (!candy->isAffectD && DownSpreads(candy->row, candy->col)) candy->isAffectD = true;
    auto* board = Board();
    if (!board) return;
    Candy* partner = candy->cachedCandy.Get();
    candy->cachedCandy = nullptr;
    if (auto* fx = candy->fxParent.Get())
        EffectSkills::Guard("PlayCaiqiuLight", [&](EffectManage& m) { m.PlayCaiqiuLight(fx->gameObject()); });

    const int h = board->CandyObjArray.height(), w = board->CandyObjArray.width();
    // One slot for each colour type, 0 to 5. Pieces marked removeByC have already been claimed by
    // a ball and do not count.
    std::array<int, 6> count{};
    for (int r = h - 1; r >= 0; --r)
        for (int c = 0; c < w; ++c) {
            Candy* p = board->GetCandy(r, c);
            if (p && p->candyType >= 0 && p->candyType <= 5 && PicksColourBall(board, p) && !p->removeByC)
                ++count[static_cast<std::size_t>(p->candyType)];
        }
    int colour = candyType;
    // The wanted colour stands if at least one piece of it can be picked; otherwise the most
    // frequent one is used, the lowest type on a tie. With counts 3, 0, 0, 5, 5, 1 and candyType
    // 2, colour becomes 3. If all counts are 0, candyType stays.
    if (!(candyType >= 0 && candyType <= 5 && count[static_cast<std::size_t>(candyType)] > 0)) {
        const auto best = std::max_element(count.begin(), count.end());
        if (*best > 0) colour = static_cast<int>(best - count.begin());
    }
    DebugHelper::Log("Now skillc clear color is:" + std::to_string(colour));

    // The partner is reached even when its own type differs from the colour.
    auto reached = [&](Candy* p) { return p && (p->candyType == colour || p == partner); };
    int rows = 0, widest = 0;
    for (int r = h - 1; r >= 0; --r) {
        int inRow = 0;
        for (int c = 0; c < w; ++c)
            if (reached(board->GetCandy(r, c))) ++inRow;
        if (inRow > 0) ++rows;
        widest = std::max(widest, inRow);
    }
    // A and K bound the launch times: 0.12 s for each row holding a reached piece and, further
    // down, 0.04 s for each one in the fullest row. They are measured before any bolt leaves, so
    // the removal delays can be set while the bolts are being sent.
    const float A = 0.12f * static_cast<float>(rows);
    const float K = static_cast<float>(widest);
    const bool win = InWinPhase();
    const bool jam = candy->isAffectD;
    const int ballType = candy->candyType;
    const SkillType partnerSkill = candy->removeCBySkil;
    float Dmax = 0;
    bool claimed = false;
    engine::Ref<engine::GameObject> light;

    if (!win) {
        if (auto* s = candy->candySkillSprite.Get()) s->SetEnabled(false);
        EffectSkills::Guard("PlayCaiqiuUsed", [&](EffectManage& m) { light = engine::Ref<engine::GameObject>(m.PlayCaiqiuUsed(candy)); });
        // Has to be set before fllowCandy, whose routine ends as soon as it finds the flag
        // cleared.
        bIsFllow = true;
        fllowCandy(candy, light.Get());

        const engine::Vec3 from = candy->transform()->position();
        int metRows = 0, n = 0;
        for (int r = h - 1; r >= 0; --r) {
            int f = 0;
            for (int c = 0; c < w; ++c) {
                Candy* p = board->GetCandy(r, c);
                if (!reached(p) || !PicksColourBall(board, p)) continue;
                // The counters and Dmax move on before the Takes test, so a piece that cannot be
                // taken still uses up its slot in the timing.
                ++f;
                ++n;
                const engine::Vec3 to = p->transform()->position();
                const float d = std::hypot(to.x - from.x, to.y - from.y);
                Dmax = std::max(Dmax, d);
                // f starts at 1, so the first bolt leaves at 0.04 s, the second of that row at
                // 0.08 s and the first of the next row met at 0.16 s. Rows without a reached piece
                // add nothing.
                const float e = 0.04f * static_cast<float>(f) + 0.12f * static_cast<float>(metRows);
                // A bolt covers 18 units a second: 3.6 units take 0.2 s.
                const float travel = d / 18;
                if (!Takes(p)) continue;
                claimed = true;
                p->SetState(CandyState::WaitRemove, false);
                p->removeByC = true;
                p->SetCheckGround(true);
                EffectSkills::Guard("PlaySkillCEff", [&](EffectManage& m) { m.PlaySkillCEff(candy, p, e, travel); });
                // A piece under a Top, or a ball without a partner special, means plain removal.
                // Otherwise the piece is first turned into a special when its bolt lands.
                if (board->GetTop(p->row, p->col) || partnerSkill == SkillType::None) {
                    p->removeBySkil = SkillType::None;
                    p->WaitRemove(true, ballType, A + 0.04f * K + Dmax / 18 + 0.2f, jam);
                } else {
                    p->removeBySkil = SkillType::SkillC;
                    // The term with n spreads the converted pieces out: the fifth piece met goes
                    // 0.2 s later than plain timing would give.
                    p->WaitRemove(true, ballType, A + 0.04f * (static_cast<float>(n) + K) + Dmax / 18 + 0.2f, jam);
                    const PieceHandle target(p);
                    // The arrival comes before the removal delay ends: f is at most K, metRows is
                    // below rows and this distance is already in Dmax, which leaves more than 0.2
                    // s between them.
                    After(e + travel, [target, partnerSkill] { Convert(target, partnerSkill); });
                }
            }
            if (f > 0) ++metRows;
        }
    }

    // With 3 rows, at most 4 pieces in a row and Dmax 3.6, T is 0.36 + 0.16 + 0.2 + 0.21 = 0.93 s,
    // and the ball's own removal gets 0.73 s. In the bonus phase no bolts fly, T is 0.1 and the
    // ball's delay is clamped to 0.
    const float T = win ? 0.1f : A + 0.04f * K + Dmax / 18 + 0.2f + 0.01f;
    candy->removeByC = true;
    candy->SetState(CandyState::SkilRemove, false);
    candy->WaitRemove(true, ballType, std::max(0.0f, T - 0.2f), jam);
    if (auto* s = candy->candySkillSprite.Get()) {
        s->SetSortingOrder(10);
        engine::Tweens::Scale(s->transform(), 1.2f, 0.4f).SetEase(engine::Ease::Linear).SetLoops(10, engine::LoopType::Yoyo);
    }
    Busy(T);
    const PieceHandle self(candy);
    // Closes at T - 0.2, or 0.05 s later when nothing was claimed. In the bonus phase the sum is
    // -0.05, so it too is clamped to 0.
    const float end = T - 0.2f + (!claimed || win ? 0.05f : 0.0f);
    After(std::max(0.0f, end), [self, light] {
        if (Candy* c = self.Get()) c->huocheParticleOn = false;
        if (auto* go = light.Get()) {
            SkillManage::Instance().bIsFllow = false;
            engine::Destroy(go);
        }
        Shake();
        Sound(data::AudioKey::magic_compose);
    });
}

void SkillManage::fllowCandy(Candy* c, engine::GameObject* light) {
    auto* board = Board();
    if (board && c && light)
        board->StartRoutine(FollowBall(PieceHandle(c), engine::Ref<engine::GameObject>(light)));
}

void SkillManage::UseSkillCF(Candy* candy) {
    const int row = candy->row, col = candy->col, type = candy->candyType;
    const bool jam = candy->isAffectD;
    for (const auto& ref : candy->GetRound(false, 1)) {
        Candy* p = ref.Get();
        if (!Takes(p)) continue;
        p->removeBySkil = SkillType::SkillF;
        p->SetCheckGround(true);
        p->SetState(CandyState::WaitRemove, false);
        // The ring around the ball waits 0.2 s, while the ball itself goes below with no delay.
        p->WaitRemove(true, type, 0.2f, jam);
    }
    EffectSkills::Guard("PlaySkillEffT", [&](EffectManage& m) { m.PlaySkillEffT(row, col, type); });
    Shake();
    Sound(data::AudioKey::magic_blast);
    candy->SetCheckGround(true);
    candy->SetState(CandyState::SkilRemove, false);
    candy->WaitRemove(true, type, 0, false);
}

// ---- two colour balls ---------------------------------------------------------------

void SkillManage::UseSkillCC(Candy* candy) {
    const int seq = FreshSeq();
    const bool jam = candy->isAffectD;
    const int type = candy->candyType;
    // A train head stays idle when it is hit, so each ring would take it again.
    std::set<std::string> trainHeads;
    CandyList taken;
    auto* board = Board();
    for (int k = 1; k <= 9; ++k) {
        for (const auto& ref : candy->GetRound2(candy->removeTypeByCC, false, k)) {
            Candy* p = ref.Get();
            if (!Takes(p)) continue;
            const std::string at = std::to_string(p->row) + "-" + std::to_string(p->col);
            // A head is looked up by its cell before CheckRepeatRemove and noted after it, so a
            // cell enters the set only when its head is really taken.
            if (p->GetIsHct() && trainHeads.count(at)) continue;
            if (board && board->CheckRepeatRemove(p, taken)) continue;
            if (p->GetIsHct()) trainHeads.insert(at);
            p->removeBySkil = SkillType::Skill_C_C;
            p->SetCheckGround(true);
            p->SetState(CandyState::WaitRemove, false);
            // A Lantern is tagged with its own type in place of the ball's. The sequence number is
            // drawn once, so all nine rings share it.
            const int by = seq * 1000 + (p->candyType == CandyId::Lantern ? CandyId::Lantern : type);
            // Rings leave 0.1 s apart, the first at 0.1 s and the ninth at 0.9 s, which makes the
            // removal run outward.
            p->WaitRemove(true, by, 0.1f * static_cast<float>(k), jam);
        }
    }
    ccCameraShakerIndex = 1;
    PlayCCScreenShake();
    candy->SetCheckGround(true);
    candy->SetState(CandyState::SkilRemove, false);
    candy->WaitRemove(true, type, 0, false);
}

void SkillManage::PlayCCScreenShake() {
    Shake();
    // Started at 1, the index lets eight calls book a successor and the ninth only shake: nine
    // shakes, from 0 to about 0.8 s. UseSkillCC has to reset the index before it starts the chain.
    if (ccCameraShakerIndex > 8) return;
    ++ccCameraShakerIndex;
    After(0.1f, [] { SkillManage::Instance().PlayCCScreenShake(); });
}
