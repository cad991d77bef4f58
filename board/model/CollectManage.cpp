/*
 * Creates the level's collect items from a pool and passes removal checks on to them. InitCollect
 * turns each level cell into a key and registers the resulting item, and CheckRemove later finds
 * the items again through the board's grid.
 */
#include "board/model/CollectManage.h"

#include "board/model/Collect.h"
#include "board/model/DataManage.h"
#include "board/model/GameManage.h"
#include "board/model/LevelManage.h"
#include "framework/SceneObjectManager.h"

void CollectManage::InitCollect() {
    const auto& lv = LevelManage::Instance();
    for (int r = 0; r < DataManage::GribHeight; ++r)
        for (int c = 0; c < DataManage::GribWidth; ++c)
            CollectInstantiate(r, c, LevelManage::GetCollectKeyByID(lv.collect[r][c]), true);
}

Collect* CollectManage::CollectInstantiate(int row, int col, const std::string& key, bool setCollect) {
    auto* board = GameManage::Instance();
    // "N" stands for a cell without an item, so callers must expect null.
    if (key == "N" || !board) return nullptr;
    auto* go = SceneObjectManager::GetPoolObject("GameScene/GameObj/CollectObj", board->CollectObjParent.Get());
    ObjTmp = engine::Ref<engine::GameObject>(go);
    go->transform()->SetLocalPosition({0, 0, 0});
    auto* item = go->GetComponent<Collect>();
    if (item) item->Init(key, row, col, setCollect);
    return item;
}

void CollectManage::CheckRemove() {
    auto* board = GameManage::Instance();
    if (!board) return;
    // An item sits in the grid only at its top-left cell, so a large one is asked once per pass.
    for (int r = 0; r < DataManage::GribHeight; ++r)
        for (int c = 0; c < DataManage::GribWidth; ++c)
            if (Collect* item = board->GetCollect(r, c)) item->CheckRemove();
}
