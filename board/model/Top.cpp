#include "board/model/Top.h"

#include "board/model/GameManage.h"
#include "data/DataTables.h"
#include "engine/Sprite.h"
#include "framework/StringUtils.h"

namespace {

std::string TopColumn(const std::string& key, data::GameTopType column) {
    auto k = data::DataGameTop::FindKey(key);
    return k ? data::DataGameTop::Instance().GetContentByKeyAndType(*k, column) : std::string();
}

}  // namespace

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
    if (auto* board = GameManage::Instance(); board && board->GetTop(row, col) == this) board->SetTop(row, col, nullptr);
    SceneObjectManager::DestroyPoolObject(gameObject());
    willDestroy = false;
}

void TopObj::InitRes() {
    topKey = key;
    if (auto* s = sprite.Get())
        s->SetSprite("GameScene/GameObj/Element/Top/" + TopColumn(key, data::GameTopType::s_ResName));
}

bool TopObj::RemoveByGroundSkill() { return TopColumn(topKey, data::GameTopType::b_RemoveByGroundSkill) == "1"; }
bool TopObj::isDownMatch() { return TopColumn(topKey, data::GameTopType::b_DownMatch) == "1"; }
bool TopObj::SelectByC() { return TopColumn(topKey, data::GameTopType::b_SelectByC) == "1"; }
bool TopObj::isRemoveByGround() { return TopColumn(topKey, data::GameTopType::b_Ground) == "1"; }
bool TopObj::NextLevel() { return !TopColumn(topKey, data::GameTopType::s_NextLevel).empty(); }
int TopObj::GetTopType() { return StringUtils::ParseInt(TopColumn(topKey, data::GameTopType::type)).value_or(0); }
