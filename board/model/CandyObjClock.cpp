/*
 * Runs a countdown piece as a small state machine whose steps are taken by InitRes itself. Reset
 * puts clockState at Init; the first InitRes builds the skeleton and leaves the clock asleep, the
 * second wakes it, and later ones dress whatever count the key then holds. Hits arrive through
 * ChangeToNextLevel and the tick after a move through ToNextLevel. Both may change the key before
 * calling InitRes, and they share bBeAttack_, so a clock hit in a move is not counted down by that
 * move's tick.
 */
#include "board/model/CandyObjClock.h"

#include <stdexcept>

#include "board/model/BoardServices.h"
#include "board/model/GameManage.h"
#include "engine/Skeleton.h"
#include "framework/DebugHelper.h"
#include "framework/SceneObjectManager.h"
#include "framework/StringUtils.h"

namespace {

engine::SkeletonAnimation* SkeletonIn(engine::GameObject* go) {
    return go ? go->GetComponentInChildren<engine::SkeletonAnimation>(true) : nullptr;
}

// Goes by the key passed in, not the piece's own. An unknown key yields a reference to a static
// empty string, so the result stays valid after the return.
const std::string& ObjCell(const std::string& key, data::GameObjType column) {
    static const std::string none;
    auto k = data::DataGameObj::FindKey(key);
    return k ? data::DataGameObj::Instance().GetContentByKeyAndType(*k, column) : none;
}

}  // namespace

void CandyObjClock::Play(const std::string& name, bool loop) {
    if (auto* a = anim.Get()) a->SetAnimation(0, name, loop);
}

// Not a plain redraw: a repeated call on a sleeping clock wakes it. In state none, the field's
// default, no skeleton is built, so Reset has to come first.
void CandyObjClock::InitRes(bool /*isSetCandy*/, int /*index*/) {
    transform()->SetLocalScale({1, 1, 1});
    if (auto* parts = GetComponent<CandyTransform>()) tipFX = parts->tipFX;
    auto parsed = data::DataGameObj::FindKey(key);
    if (!parsed) throw std::runtime_error("CandyObjClock::InitRes: ->" + key + "<- is not a GameObjKey");
    // Set before the Cell calls below, which read the row of the piece's key.
    objKey = *parsed;
    candyType = StringUtils::ParseInt(Cell(data::GameObjType::id)).value();
    if (auto* s = candySprite.Get()) s->SetEnabled(false);

    auto& audio = BoardServices::Audio();
    switch (clockState) {
        case EMClockState::Activity:
            if (key == "NZBK") {
                audio.PlaySFX2D(data::AudioKey::闹钟损坏);
                bByGroundRemove = false;
                // The broken face is the skin of the key's fourth character, as every count's is.
                if (auto* a = anim.Get()) {
                    a->initialSkinName = std::string(1, key[3]);
                    a->Initialize(true);
                }
                Play("mianban_destruction", false);
            } else {
                audio.PlaySFX2D(data::AudioKey::闹钟倒计时);
                CandyObjClock_Complete();
            }
            break;
        case EMClockState::WaitActivity: {
            // Changed before the animation starts, so a hit during "change" already finds the
            // clock awake.
            clockState = EMClockState::Activity;
            if (auto* a = anim.Get()) {
                auto entry = a->SetAnimation(0, "change", false);
                const PieceHandle self(this);
                engine::WhenAnimationEnds(*this, *a, entry, [self] {
                    if (auto* clock = dynamic_cast<CandyObjClock*>(self.Get())) clock->CandyObjClock_Complete();
                });
            }
            audio.PlaySFX2D(data::AudioKey::闹钟被激活);
            break;
        }
        case EMClockState::Init: {
            // Two lookups: the InitStage cell holds another key, and that key's row holds the
            // resource path. Without a path or fxParent, anim stays null and the animation calls
            // are skipped.
            const std::string& path = ObjCell(Cell(data::GameObjType::InitStage), data::GameObjType::s_ResName);
            if (!path.empty() && fxParent) {
                auto* go = SceneObjectManager::CreateObject(path, fxParent.Get());
                go->transform()->SetLocalPosition({0, 0, 0});
                anim = engine::Ref<engine::SkeletonAnimation>(SkeletonIn(go));
                Play("static", true);
            }
            // With key "NZA3" this takes "A", whose row id becomes both the colour to match and
            // the icon's colour; -1 if there is no such row.
            const std::string colourKey = key.size() > 2 ? key.substr(2, 1) : std::string();
            const int colour = StringUtils::ParseInt(ObjCell(colourKey, data::GameObjType::id)).value_or(-1);
            SetBaseType(colour);
            iAddMoveIndex = colour;
            bByGroundRemove = Cell(data::GameObjType::b_ByGroundRemove) == "1";
            break;
        }
        default:
            break;
    }
    isCanDrop = Cell(data::GameObjType::b_Drop) == "1";
    isCanChange = Cell(data::GameObjType::b_Change) == "1";
    iFuction = StringUtils::ParseInt(Cell(data::GameObjType::i_Function)).value_or(0);
    // Comes after the switch, so the first dressing cannot also run the waking case.
    if (clockState == EMClockState::Init) clockState = EMClockState::WaitActivity;
}

void CandyObjClock::CandyObjClock_Complete() {
    auto* a = anim.Get();
    // Guards key[3], the count: "NZA3" gives skin "3". The animation is started after Initialize,
    // which sets the skeleton up again with that skin.
    if (!a || key.size() < 4) return;
    a->initialSkinName = std::string(1, key[3]);
    a->Initialize(true);
    a->SetAnimation(0, "loop", true);
}

// Sets only the still sprite, from the given key's row; key, clockState and skeleton are
// untouched.
void CandyObjClock::InitResByKey(const std::string& newKey) {
    if (auto* s = candySprite.Get()) s->SetSprite(SpritePath("Clock" + ObjCell(newKey, data::GameObjType::s_ResName)));
    if (auto* s = candyShadowSprite.Get()) s->SetSprite(engine::SpritePtr());
}

void CandyObjClock::Reset() {
    bByGroundRemove = false;
    bCanActivity = false;
    iAddMoveIndex = -1;
    clockState = EMClockState::Init;
    anim = nullptr;
    // The ordinary reset also stops the tweens of the piece and its sprites.
    CandyObj::Reset();
}

void CandyObjClock::ChangeToNextLevel(int /*removeby*/) {
    auto* board = GameManage::Instance();
    if (board && board->GetTop(row, col)) return;
    DebugHelper::Log("CandyObjClock::ChangeToNextLevel(): state:" + EnumName(state) +
                     " removeBySkil:" + EnumName(removeBySkil));
    // A plain removal counts only if bCanActivity was set beforehand; otherwise the piece returns
    // to None unchanged. A removal by a skill passes without the flag.
    if (!bCanActivity && state == CandyState::Remove && removeBySkil == SkillType::None) {
        SetState(CandyState::None, true);
        removeBySkil = SkillType::None;
        return;
    }
    bCanActivity = false;
    bBeAttack_ = true;
    // A key such as "NZA1" skips this block and goes straight to the removal, even while asleep.
    if (!StringUtils::Contains(key, "1")) {
        // A sleeping clock keeps its key, so "NZA3" wakes still showing 3.
        if (clockState != EMClockState::WaitActivity) {
            const std::string& next = Cell(data::GameObjType::s_NextLevelKey);
            if (!next.empty()) key = next;
        }
        // Ends the hit here for a clock just being woken, or one whose key is now "NZBK": it is
        // dressed again and stays. Any other awake clock falls through and is removed.
        if (StringUtils::Contains(key, "NZBK") || clockState != EMClockState::Activity) {
            InitRes(true, iIndex);
            SetState(CandyState::None, true);
            removeBySkil = SkillType::None;
            isLock = true;
            return;
        }
    }
    // Icon and row are read before RemoveObj, which takes a clock without a skeleton off the board
    // at once.
    engine::GameObject* flying = anim ? anim->gameObject() : nullptr;
    const int r = row;
    RemoveObj(true);
    BoardServices::Audio().PlaySFX2D(data::AudioKey::闹钟加步数);
    BoardServices::Scene().FlyMoveToMoveTable(flying, r, iAddMoveIndex);
}

void CandyObjClock::ToNextLevel() {
    // The hit flag is not cleared here: until SetBeAttack(false) is called, each tick passes this
    // clock by.
    if (bBeAttack_ || StringUtils::Contains(key, "NZBK") || clockState != EMClockState::Activity) return;
    const std::string& next = Cell(data::GameObjType::s_NextLevelKey);
    if (next.empty()) return;
    key = next;
    // clockState is Activity here, so this shows the new count, or the broken face if the next key
    // is "NZBK".
    InitRes(true, iIndex);
    SetState(CandyState::None, true);
    removeBySkil = SkillType::None;
    isLock = true;
}

void CandyObjClock::RemoveObj(bool /*isScale*/) {
    DebugHelper::Log("CandyObjClock::RemoveObj(): the clock is destroyed");
    // Keeps a tick that comes during the closing animation from counting down a clock that is
    // already leaving.
    bBeAttack_ = true;
    onShaking = false;
    SetState(CandyState::Remove, false);
    const bool broken = key == "NZBK";
    if (broken) BoardServices::Audio().PlaySFX2D(data::AudioKey::闹钟损坏);
    BoardServices::Skills().PlayCandyRemoveClock(this);
    auto* a = anim.Get();
    if (!a) {
        RemoveFromList();
        return;
    }
    auto entry = a->SetAnimation(0, broken ? "disappear" : "disappear2", false);
    const PieceHandle self(this);
    // The clock leaves the board when its last animation is over, or when that
    // animation is given up on: a clock never stays on the board for want of it.
    engine::WhenAnimationEnds(*this, *a, entry, [self] {
        if (auto* clock = dynamic_cast<CandyObj*>(self.Get())) clock->RemoveFromList();
    });
}
