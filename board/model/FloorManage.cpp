#include "board/model/FloorManage.h"

#include "board/model/DataManage.h"
#include "board/model/Floor.h"
#include "board/model/GameManage.h"
#include "board/model/LevelManage.h"
#include "board/model/ResManage.h"
#include "framework/SceneObjectManager.h"

void FloorManage::InitFloor() {
    const auto& lv = LevelManage::Instance();
    for (int r = 0; r < DataManage::GribHeight; ++r)
        for (int c = 0; c < DataManage::GribWidth; ++c)
            FloorInstantiate(r, c, LevelManage::GetFloorKeyByID(lv.floor[r][c]), CellType::Dark);
}

void FloorManage::FloorInstantiate(int row, int col, const std::string& key, CellType cellType) {
    auto* board = GameManage::Instance();
    if (!board) return;
    const auto pos = GameManage::GetPositionByRowCol(row, col);

    auto* mask = SceneObjectManager::GetPoolObject("GameScene/GameObj/MaskObj", board->MaskObjParent.Get());
    mask->transform()->SetLocalPosition(pos);
    if (auto* m = mask->GetComponent<FloorMask>()) m->Init(key, row, col);

    auto* floor = SceneObjectManager::GetPoolObject("GameScene/GameObj/FloorObj", board->FloorObjParent.Get());
    ObjTmp = engine::Ref<engine::GameObject>(floor);
    floor->transform()->SetLocalPosition(pos);
    if (auto* sprite = floor->GetComponent<engine::SpriteRenderer>()) {
        if (auto* bank = ResManage::Instance())
            sprite->SetSprite(ResManage::At(cellType == CellType::Light ? bank->FloorSprite : bank->FloorSprite2, 0));
        // A hole shows no tile.
        sprite->SetEnabled(true);
    }
    if (auto* f = floor->GetComponent<Floor>()) {
        f->Init(key, row, col);
        if (auto* sprite = floor->GetComponent<engine::SpriteRenderer>(); sprite && f->IsNull()) sprite->SetEnabled(false);
    }
}

bool FloorManage::isNullGrid(int row, int col) {
    auto* board = GameManage::Instance();
    Floor* f = board ? board->GetFloor(row, col) : nullptr;
    return !f || f->IsNull();
}

bool FloorManage::isCreateCandy(int row, int col) {
    auto* board = GameManage::Instance();
    Floor* f = board ? board->GetFloor(row, col) : nullptr;
    return f && f->IsInitCreate();
}
