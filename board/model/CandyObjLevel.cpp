// Obstacles that take more than one hit. Most are a chain of keys in the piece
// table: each row names the key a hit turns the piece into, and the last row
// names none, so its next hit removes the piece. A step shows the effect of the
// level it leaves, dresses the new one and locks the piece for a moment, so
// one blast takes one level. The can and the magic ball count their hits
// themselves: the can opens after its last hit and fires its skill, the magic
// ball charges three times and fires on the third.
#include <memory>
#include <string>

#include "board/model/BoardServices.h"
#include "board/model/CandyObj.h"
#include "board/model/GameManage.h"
#include "engine/Log.h"
#include "engine/Routine.h"
#include "engine/Skeleton.h"
#include "framework/DebugHelper.h"

namespace {

engine::SkeletonAnimation* SkeletonIn(engine::GameObject* go) {
    return go ? go->GetComponentInChildren<engine::SkeletonAnimation>(true) : nullptr;
}

}  // namespace

void CandyObj::ChangeToNextLevel(int removeBy) {
    DebugHelper::Log("run obj_Bear nextlevel");
    // The effect of the level being left shows the change.
    PlayRemoveEff(false);
    const std::string next = Cell(data::GameObjType::s_NextLevelKey);
    if (next.empty()) {
        engine::Log::Warning("CandyObj::ChangeToNextLevel(): ->" + key + "<- has no next level");
        SetState(CandyState::None, true);
        return;
    }
    key = next;
    InitRes(true, iIndex);
    SetState(CandyState::None, true);
    removeBySkil = SkillType::None;
    isLock = true;
    // One level per blast: the kind's timer below, or the board settling, lifts it.
    bStrawberryLock = true;

    auto& audio = BoardServices::Audio();
    auto& skills = BoardServices::Skills();
    if (iFuction == 4 || iFuction == 5) {
        bFishLock = true;
        StartRoutine(FishUnlock(removeBy % 1000 == CandyId::Plane));
        std::string anim;
        switch (candyType) {
            case 43:
                anim = "fx_pangxiao_fish02_youyu";
                audio.PlaySFX2D(data::AudioKey::obj_fishbox_2);
                break;
            case 44:
            case 47:
                anim = "fx_pangxiao_fish03_2";
                audio.PlaySFX2D(data::AudioKey::obj_fishbox_3);
                break;
            case 46:
                anim = "fx_pangxiao_fish02_wuyu";
                audio.PlaySFX2D(data::AudioKey::obj_fishbox_2);
                break;
            default:
                break;
        }
        skills.PlayFishRemove(this, anim, iFuction == 4, false);
    } else {
        if (candyType >= 7 && candyType <= 9)
            audio.PlaySFX2D(data::AudioKey::obj_bear);
        else if (candyType == 21)
            audio.PlaySFX2D(data::AudioKey::cake_clr1);
        else if (candyType == 22 || candyType == 23)
            audio.PlaySFX2D(data::AudioKey::cake_clr2);
        else if (candyType == 24)
            audio.PlaySFX2D(data::AudioKey::obj_cookie);
        else if (candyType == 32)
            audio.PlaySFX2D(data::AudioKey::obstacle_heart_pie);
        else if (candyType == 49) {
            audio.PlaySFX2D(data::AudioKey::obj_honeypot_2);
            skills.PlayCandyRemoveMFG(this, 2);
        }
    }

    if (candyType >= 7 && candyType <= 10) {
        DebugHelper::Log("run obj_Bear");
        StartRoutine(resetBear(0.75f));
    } else if (iFuction == CandyFunction::HorizontalCan || iFuction == CandyFunction::VerticalCan) {
        StartRoutine(resetGTLock());
    } else if (candyType >= 21 && candyType <= 24) {
        StartRoutine(resetBear(0.3f));
    } else if (candyType == 154) {
        StartRoutine(resetHP());
    } else if (candyType >= 160 && candyType <= CandyId::CrateLast) {
        StartRoutine(resetBear(0.3f));
    }
}

// The locks run on the piece itself, so they end with its use: a piece back
// in its pool, or handed out again, never has a lock of its last use lifted.
engine::Routine CandyObj::resetBear(float time) {
    co_await engine::WaitForSeconds{time};
    bStrawberryLock = false;
}

engine::Routine CandyObj::resetHP() {
    co_await engine::NextFrame{};
    bStrawberryLock = false;
}

engine::Routine CandyObj::resetGTLock() {
    co_await engine::WaitForSeconds{0.4f};
    gtLock = false;
}

engine::Routine CandyObj::FishUnlock(bool isfly) {
    co_await engine::WaitForSeconds{isfly ? 0.4f : 0.75f};
    bFishLock = false;
}

// ---- the can ------------------------------------------------------------------

void CandyObj::CanRule(int byCandyType, bool isScale) {
    if (byCandyType > 1000) byCandyType /= 1000;
    const bool vertical = iFuction == CandyFunction::VerticalCan;
    if (iIndex == 2) {
        SetState(CandyState::None, true);
        Candy* first = vertical ? GetUpCandy(true, true) : GetLeftCandy(true, true);
        if (first) {
            first->SetState(CandyState::WaitRemove, false);
            first->WaitRemove(false, candyType, 0.01f, false);
        }
        return;
    }
    if (iIndex != 1) return;
    SetState(CandyState::None, true);
    if (gtLock || strawberryNum == 0) return;
    gtLock = true;
    --strawberryNum;
    ChangeToNextLevel(byCandyType);

    Candy* second = vertical ? GetDownCandy(false, false) : GetRightCandy(false, false);
    if (second) {
        second->key = key;
        second->InitRes(true, second->iIndex);
        second->SetState(CandyState::None, true);
        second->removeBySkil = SkillType::None;
        auto* part = dynamic_cast<CandyObj*>(second);
        DebugHelper::Log("find candy set:" + second->key + " " +
                         std::string(part ? data::DataGameObj::KeyName(part->objKey) : ""));
    } else {
        DebugHelper::Log("do not find candy:");
    }
    BoardServices::Audio().PlaySFX2D(data::AudioKey::gt_on);
    BoardServices::Skills().PlayGTon(this, vertical);
    if (strawberryNum > 0) return;

    const PieceHandle secondPart(second);
    HoldBoard(0.5f);
    StartRoutine(AfterRemoveSteps(0.5f, [this, vertical, secondPart, isScale] {
        BoardServices::Skills().PlayGTonClear(this, vertical);
        UseSkill(vertical ? SkillType::Skill_GT2 : SkillType::Skill_GT1, candyType);
        if (auto* s = candySprite.Get()) s->SetEnabled(false);
        if (Candy* p = secondPart.Get()) p->RemoveEnd(isScale, false);
        RemoveEnd(isScale, false);
    }));
}

// ---- the magic ball -----------------------------------------------------------

void CandyObj::MagicBallRule() {
    if (CheckTopRemove()) {
        InitRes(true, iIndex);
        SetState(CandyState::None, true);
        removeBySkil = SkillType::None;
        return;
    }
    if (BoardServices::Mechanics().AffectD(this)) isAffectD = true;
    PlayMQAddLevel();
    // One charge per settling of the board.
    bStrawberryLock = true;
}

void CandyObj::PlayMQAddLevel() {
    auto& scene = BoardServices::Scene();
    auto* anim = SkeletonIn(Anim.Get());
    if (scene.isUsingMQ() || key != "MQ" || !isAddMQEnd) {
        SetState(CandyState::None, true);
        return;
    }
    isAddMQEnd = false;
    ++mqLevel;
    std::string name;
    if (mqLevel >= 4) {
        scene.SetUsingMQ(true);
        name = "fx_moqiu_03";
    } else if (mqLevel == 3) {
        name = "fx_moqiu_03";
    } else {
        name = "fx_moqiu_02";
    }
    if (!anim) {
        // Without its animation the charge ends at once.
        engine::TrackEntry none;
        MQAddLevelEnd(none);
        return;
    }
    auto entry = anim->SetAnimation(0, name, false);
    const PieceHandle self(this);
    // A charge whose animation never completes still ends (and the fourth
    // still fires), so the ball is never stuck and no other ball waits on it.
    const std::weak_ptr<engine::TrackEntry> played = entry;
    engine::WhenAnimationEnds(*this, *anim, entry, [self, played] {
        auto* ball = dynamic_cast<CandyObj*>(self.Get());
        if (!ball) return;
        engine::TrackEntry gone;
        auto e = played.lock();
        ball->MQAddLevelEnd(e ? *e : gone);
    });
}

void CandyObj::MQAddLevelEnd(engine::TrackEntry& /*entry*/) {
    // The listener was on that one entry: nothing more reaches here from it.
    auto* anim = SkeletonIn(Anim.Get());
    if (mqLevel >= 4) {
        if (anim) anim->SetAnimation(0, "fx_moqiu_03_static", true);
        mqLevel = 1;
        BoardServices::Skills().UseSkill(this, SkillType::Skill_MQ, 10, nullptr, nullptr);
    } else if (mqLevel == 3) {
        if (anim) anim->SetAnimation(0, "fx_moqiu_03_static", true);
    } else if (mqLevel == 2) {
        if (anim) anim->SetAnimation(0, "fx_moqiu_02_static", true);
    }
    isAddMQEnd = true;
    SetState(CandyState::None, true);
}

void CandyObj::MoqiuEnd() {
    if (auto* anim = SkeletonIn(Anim.Get())) anim->SetAnimation(0, "fx_moqiu_01_static", true);
}
