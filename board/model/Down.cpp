/*
 * Runs the life of a down object: Init registers it and shows its key's look, Remove steps it
 * along the chain of keys in the table, and RemoveEnd takes it off the board when the chain ends.
 * The table is asked through downKey, which InitRes renews at each step.
 */
#include "board/model/Down.h"

#include <stdexcept>

#include "board/model/BoardServices.h"
#include "board/model/CollectManage.h"
#include "board/model/GameManage.h"
#include "data/DataTables.h"
#include "framework/StringUtils.h"

namespace {

std::string DownColumn(const std::string& key, data::GameDownType column) {
    auto k = data::DataGameDown::FindKey(key);
    return k ? data::DataGameDown::Instance().GetContentByKeyAndType(*k, column) : std::string();
}

// Kinds by the table's id column.
constexpr int kLastIce = 4;
constexpr int kBubble = 6;

}  // namespace

void Down::Init(const std::string& newKey, int newRow, int newCol) {
    key = newKey;
    row = newRow;
    col = newCol;
    if (auto* board = GameManage::Instance()) board->SetDown(row, col, this);
    sprite = engine::Ref<engine::SpriteRenderer>(GetComponent<engine::SpriteRenderer>());
    InitRes();
}

void Down::RemoveEnd() {
    // Only the object that still owns the cell clears it. This has to precede the collect check
    // below, which reads the down grid and would otherwise still find the item buried.
    if (auto* board = GameManage::Instance(); board && board->GetDown(row, col) == this)
        board->SetDown(row, col, nullptr);
    engine::Destroy(gameObject());
    CollectManage::Instance().CheckRemove();
}

void DownObj::InitRes() {
    if (!data::DataGameDown::FindKey(key)) throw std::runtime_error("DownObj::InitRes: ->" + key + "<- is not a GameDown key");
    downKey = key;
    const std::string anim = std::string(StringUtils::Trim(DownColumn(key, data::GameDownType::s_Anim)));
    if (!anim.empty()) {
        // A kind with an animation shows a child object instead of the sprite, so its s_ResName is
        // not used.
        if (auto* s = sprite.Get()) s->SetEnabled(false);
        auto* go = SceneObjectManager::CreateObject(anim, transform());
        go->transform()->SetLocalPosition({0, 0, 0});
        return;
    }
    if (auto* s = sprite.Get())
        s->SetSprite("GameScene/GameObj/Element/Down/" + DownColumn(key, data::GameDownType::s_ResName));
}

void DownObj::Remove() {
    if (!isRemoveByObj()) return;
    // The table's ids are checked when it loads; a bad one fails loudly here.
    const int kind = StringUtils::ParseInt(DownColumn(downKey, data::GameDownType::id)).value();
    // The effect and sound belong to the level being lost, so they play before the key moves on.
    BoardServices::Skills().PlayDownRemove(row, col, kind);
    if (kind <= kLastIce) BoardServices::Audio().PlaySFX2D(data::AudioKey::ice_1);
    else if (kind == kBubble) BoardServices::Audio().PlaySFX2D(data::AudioKey::泡沫消除);
    if (NextLevel()) {
        // downKey still names the old level here; InitRes then copies the new key into it, so one
        // call takes off one level.
        key = DownColumn(downKey, data::GameDownType::s_NextLevelKey);
        InitRes();
    } else {
        RemoveEnd();
    }
}

bool DownObj::isRemoveByObj() { return DownColumn(downKey, data::GameDownType::b_RemoveByObj) == "1"; }
bool DownObj::isAffectByObj() { return DownColumn(downKey, data::GameDownType::b_AffectByObj) == "1"; }
bool DownObj::NextLevel() { return !DownColumn(downKey, data::GameDownType::s_NextLevelKey).empty(); }
