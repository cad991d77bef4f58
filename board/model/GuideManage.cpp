/*
 * Places and removes the tutorial's marks, using the board's guide grid as the only record of
 * which cells have one.
 */
#include "board/model/GuideManage.h"

#include "board/model/DataManage.h"
#include "board/model/GameManage.h"

void GuideManage::GuidInstantiate(int row, int col) {
    auto* board = GameManage::Instance();
    // Refused before a mark is taken: SetGuid would drop it, and DelGuidObj could not find it.
    if (!board || GameManage::OutOfBounds(row, col)) return;
    if (auto* earlier = board->GetGuid(row, col)) SceneObjectManager::DestroyPoolObject(earlier);
    auto* go = SceneObjectManager::GetPoolObject("GameScene/GameObj/GuidMaskObj", board->GuideObjParent.Get());
    ObjTmp = engine::Ref<engine::GameObject>(go);
    go->transform()->SetLocalPosition(GameManage::GetPositionByRowCol(row, col));
    board->SetGuid(row, col, go);
}

void GuideManage::DelGuidObj() {
    auto* board = GameManage::Instance();
    if (!board) return;
    for (int r = 0; r < DataManage::GribHeight; ++r)
        for (int c = 0; c < DataManage::GribWidth; ++c)
            if (auto* mark = board->GetGuid(r, c)) {
                SceneObjectManager::DestroyPoolObject(mark);
                // Cleared so a second call does not return the same mark again.
                board->SetGuid(r, c, nullptr);
            }
}
