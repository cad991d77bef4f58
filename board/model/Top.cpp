/*
 * Takes one top object from its registration on a cell, through its hits, to its return to the
 * pool. Init enters it in the board's grid and has InitRes dress it for its key. Single hits run
 * through Remove2, which either dresses the object again under the table's next key or ends it and
 * releases the piece beneath. A curtain head is the exception: its cell stays registered until the
 * roll-up's callback ends it. The table answers are looked up by topKey, so InitRes must have run
 * before they are asked for.
 */
#include "board/model/Top.h"

#include <memory>
#include <stdexcept>

#include "board/model/BoardServices.h"
#include "board/model/Candy.h"
#include "board/model/GameManage.h"
#include "data/DataTables.h"
#include "engine/Skeleton.h"
#include "framework/StringUtils.h"

namespace {

constexpr const char* kCurtainTemplate = "FXPre/Remove/juanlian/fx_juanlian";
// The slot of the curtain skeleton that shows the strip.
constexpr const char* kCurtainSlot = "curtain";
// The curtain head's type: it stays after its last level until its roll-up ends.
constexpr int kCurtainHeadType = 12;

// An unknown key or an empty cell both come back as an empty string, which the flag tests below
// read as "no" and NextLevel reads as "no further level".
std::string TopColumn(const std::string& key, data::GameTopType column) {
    auto k = data::DataGameTop::FindKey(key);
    return k ? data::DataGameTop::Instance().GetContentByKeyAndType(*k, column) : std::string();
}

bool IsCurtainKey(const std::string& key) { return key == "CL1" || key == "CL2" || key == "CL3"; }

// A curtain pose or roll-up is named by its cell count in two digits.
std::string TwoDigits(int n) { return (n >= 0 && n < 10 ? "0" : "") + std::to_string(n); }

}  // namespace

// Pooled objects are reused, so both flags are reset here. Key, cell and renderer must be in place
// before InitRes, which reads them to choose the look.
void Top::Init(const std::string& newKey, int newRow, int newCol) {
    key = newKey;
    row = newRow;
    col = newCol;
    isLock = false;
    willDestroy = false;
    if (auto* board = GameManage::Instance()) board->SetTop(row, col, this);
    sprite = engine::Ref<engine::SpriteRenderer>(GetComponent<engine::SpriteRenderer>());
    InitRes();
}

void Top::RemoveEnd() {
    // The cell is cleared only while it still holds this object; a successor already registered
    // there keeps its place.
    if (auto* board = GameManage::Instance(); board && board->GetTop(row, col) == this) board->SetTop(row, col, nullptr);
    SceneObjectManager::DestroyPoolObject(gameObject());
    willDestroy = false;
}

// Types 2 to 4 count 1 to 3 and types 5 to 9 start again at 1, so type 7 counts 3. Type 1 counts
// nothing, and types outside the list, the curtain head's 12 among them, count 1.
int Top::GetTotalClearNum() {
    switch (GetTopType()) {
        case 1: return 0;
        case 2: return 1;
        case 3: return 2;
        case 4: return 3;
        case 5: return 1;
        case 6: return 2;
        case 7: return 3;
        case 8: return 4;
        case 9: return 5;
        default: return 1;
    }
}

// ---- TopObj ------------------------------------------------------------------

void TopObj::Awake() {
    if (auto* fx = transform()->Find("objFXParent")) objFXParent = engine::Ref<engine::Transform>(fx);
}

engine::SkeletonAnimation* TopObj::JuanLianSkeleton() const {
    auto* fx = objJuanLianEffect.Get();
    return fx ? fx->GetComponentInChildren<engine::SkeletonAnimation>(true) : nullptr;
}

void TopObj::InitRes() {
    // Opens the lock set by RemoveByGround: after a hit with a next level, Remove2 comes back here
    // and the object can take ground hits again.
    isLock = false;
    // Checked before topKey is replaced, so after a throw the table questions are still answered
    // for the previous key.
    if (!data::DataGameTop::FindKey(key)) throw std::runtime_error("TopObj::InitRes: ->" + key + "<- is not a GameTop key");
    topKey = key;
    // A reused object may still carry a strip from its earlier key; it has to go before a new one
    // is created.
    if (objJuanLianEffect) DestroyJuanLianEffect();
    auto* s = sprite.Get();
    if (IsCurtainKey(key)) {
        if (key == "CL1") {
            auto* parent = objFXParent ? objFXParent.Get() : transform();
            auto* fx = SceneObjectManager::CreateObject(kCurtainTemplate, parent);
            fx->transform()->SetLocalPosition({0, 0, 0});
            objJuanLianEffect = engine::Ref<engine::GameObject>(fx);
        }
        // The head's animation draws the whole strip.
        if (s) s->SetSprite(engine::SpritePtr());
        // "CL2" and "CL3" leave here as well, with no picture of their own.
        return;
    }
    if (!s) return;
    s->SetSprite("GameScene/GameObj/Element/Top/" + TopColumn(key, data::GameTopType::s_ResName));
    // A cherry under thin jelly draws its cover itself.
    auto* board = GameManage::Instance();
    Candy* piece = board ? board->GetCandy(row, col) : nullptr;
    // The alpha is written in both cases, because a reused renderer may still be transparent. With
    // "A1" over a "J" piece it becomes 0, with "A1" over another piece or an empty cell 1.
    const bool drawnByPiece = piece && piece->key == "J" && (key == "A1" || key == "A2" || key == "A3");
    s->SetColor({1, 1, 1, drawnByPiece ? 0.0f : 1.0f});
}

bool TopObj::RemoveByGroundSkill() { return TopColumn(topKey, data::GameTopType::b_RemoveByGroundSkill) == "1"; }
bool TopObj::isDownMatch() {
    // Compared with the key each time: a top that takes its next level (or a
    // pooled one handed out again) never answers for its old key.
    if (!downMatchRead_ || downMatchKey_ != topKey) {
        // An empty topKey would equal the initial downMatchKey_, so downMatchRead_ is what forces
        // the first lookup.
        downMatchKey_ = topKey;
        downMatchRead_ = true;
        downMatch_ = TopColumn(topKey, data::GameTopType::b_DownMatch) == "1";
    }
    return downMatch_;
}
bool TopObj::SelectByC() { return TopColumn(topKey, data::GameTopType::b_SelectByC) == "1"; }
bool TopObj::isRemoveByGround() { return TopColumn(topKey, data::GameTopType::b_Ground) == "1"; }
bool TopObj::NextLevel() { return !TopColumn(topKey, data::GameTopType::s_NextLevel).empty(); }
int TopObj::GetTopType() {
    // The table's types are checked when it loads; a bad one fails loudly here.
    return StringUtils::ParseInt(TopColumn(topKey, data::GameTopType::type)).value();
}

void TopObj::Remove() { Remove2(); }

void TopObj::RemoveByGround(bool removeBySkill) {
    // A hit by a special needs both table flags, b_RemoveByGroundSkill here and b_Ground below; an
    // ordinary ground hit needs only the second.
    if (removeBySkill && !RemoveByGroundSkill()) return;
    if (isLock || !isRemoveByGround()) return;
    isLock = true;
    Remove2();
}

void TopObj::PlayRemoveSound(int t) {
    auto& audio = BoardServices::Audio();
    // The tests run upwards, so each branch starts where the previous one stopped: type 5 is the
    // first with the box sound. Types 12 to 14 are silent here, as the curtain's roll-up sound
    // comes from TopManage; 10, 11 and those from 15 on take the last branch.
    if (t <= 4) audio.PlaySFX2D(data::AudioKey::obj_jelly);
    else if (t <= 7) audio.PlaySFX2D(data::AudioKey::obstacle_woodbox);
    else if (t <= 9) audio.PlaySFX2D(data::AudioKey::obstacle_woodbox_top);
    else if (t >= 12 && t <= 14) return;
    else audio.PlaySFX2D(data::AudioKey::Cobwe_eliminateb);
}

// Runs after RemoveEnd except for a curtain head, so it relies on row, col and key outliving the
// return to the pool.
void TopObj::ReleasePiece() {
    auto* board = GameManage::Instance();
    Candy* piece = board ? board->GetCandy(row, col) : nullptr;
    if (!piece) return;
    if (piece->GetFunction() == 2) {
        // The piece is unlocked and put into its waiting state before WaitRemove starts its
        // removal, and only then reported to the scene.
        piece->isLock = false;
        piece->SetState(CandyState::WaitRemove, false);
        piece->WaitRemove(false, piece->candyType, 0.01f, false);
        BoardServices::Scene().RemoveTarget3(row, col, piece);
    }
    if (piece->nowSkillType != SkillType::None &&
        (key == "A1" || key == "B1" || key == "CL1" || key == "CL2" || key == "CL3"))
        BoardServices::Skills().PlayCandySkillOnTopRemove(piece);
}

void TopObj::Remove2() {
    BoardServices::Skills().PlayTopRemove(this);
    // Taken before the key moves on: InitRes replaces topKey, and the type would then be the next
    // level's.
    const int t = GetTopType();
    PlayRemoveSound(t);
    if (NextLevel()) {
        key = TopColumn(topKey, data::GameTopType::s_NextLevel);
        InitRes();
    } else {
        // The cell is freed before the piece is released, so a skill started by ReleasePiece no
        // longer finds this object on it. The head is skipped because TopManage's callback ends
        // it.
        if (t != kCurtainHeadType) RemoveEnd();
        ReleasePiece();
    }
    auto* board = GameManage::Instance();
    // Looked up again rather than kept from before, since ReleasePiece may have changed what lies
    // on the cell.
    if (Candy* piece = board ? board->GetCandy(row, col) : nullptr) piece->RefreshAnim();
}

// Skips the next keys: an object with several levels left gives one effect and one sound, those of
// its present level, and then leaves.
void TopObj::RemoveAllLevel() {
    BoardServices::Skills().PlayTopRemove(this);
    const int t = GetTopType();
    PlayRemoveSound(t);
    if (t != kCurtainHeadType) RemoveEnd();
    ReleasePiece();
}

void TopObj::RemoveJuanLian(int index, std::function<void()> funOver) {
    auto* anim = JuanLianSkeleton();
    if (!anim) {
        // Without its animation the roll-up is over at once, so the head never stays.
        if (funOver) funOver();
        return;
    }
    // With index 3 the animation "03" plays once and the strip ends on the picture "02".
    auto entry = anim->SetAnimation(0, TwoDigits(index), false);
    engine::Ref<engine::SkeletonAnimation> ref(anim);
    const std::string after = TwoDigits(index - 1);
    // A roll-up that never completes still ends, so the curtain's head goes on.
    engine::WhenAnimationEnds(*this, *anim, entry, [ref, after, funOver] {
        // The stand-in skeleton has no bones: a pose is the strip's picture.
        if (auto* a = ref.Get()) a->skeleton().SetAttachment(kCurtainSlot, after);
        if (funOver) funOver();
    });
}

void TopObj::SetJuanLianCurIndex(int index) {
    auto* anim = JuanLianSkeleton();
    if (!anim) return;
    auto entry = anim->SetAnimation(0, TwoDigits(index) + "_static", false);
    // The track jumps to its end, so the curtain stands in its final pose at once instead of
    // unrolling at level start.
    entry->SetTrackTime(entry->duration());
    anim->Update(1.0f);
    anim->skeleton().SetAttachment(kCurtainSlot, TwoDigits(index));
}

void TopObj::DestroyJuanLianEffect() {
    if (auto* fx = objJuanLianEffect.Get()) engine::Destroy(fx);
    objJuanLianEffect = nullptr;
}
