#include "board/model/TopManage.h"

#include "board/model/DataManage.h"
#include "board/model/GameManage.h"
#include "board/model/LevelManage.h"
#include "board/model/Top.h"
#include "framework/SceneObjectManager.h"

void TopManage::InitTop() {
    const auto& lv = LevelManage::Instance();
    for (int r = 0; r < DataManage::GribHeight; ++r)
        for (int c = 0; c < DataManage::GribWidth; ++c) TopInstantiate(r, c, LevelManage::GetTopKeyByID(lv.top[r][c]));
}

Top* TopManage::TopInstantiate(int row, int col, const std::string& key) {
    auto* board = GameManage::Instance();
    if (key == "N" || !board) return nullptr;
    auto* go = SceneObjectManager::GetPoolObject("GameScene/GameObj/TopObj", board->TopObjParent.Get());
    ObjTmp = engine::Ref<engine::GameObject>(go);
    go->transform()->SetLocalPosition(GameManage::GetPositionByRowCol(row, col));
    auto* top = go->GetComponent<Top>();
    if (top) top->Init(key, row, col);
    return top;
}

bool TopManage::CheckObjMatch(int row, int col) {
    auto* board = GameManage::Instance();
    Top* top = board ? board->GetTop(row, col) : nullptr;
    return !top || top->isDownMatch();
}
