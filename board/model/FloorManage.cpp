/*
 * Builds the ground of a level from its floor keys, then outlines it. The first pass puts a mask
 * and a floor object on each cell; the second reads those floors back through the board's floor
 * grid and lays border pieces wherever a playable cell has missing neighbours. The two passes
 * share no other state, so borders are only right once the whole grid is filled. The remaining
 * queries read the same grid and treat a missing board like a missing floor.
 */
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
    // Runs after the whole loop because a cell looks at the neighbours above and to its right;
    // inside the loop those would still read as missing and get borders.
    CornerInit(CellType::Dark);
}

void FloorManage::FloorInstantiate(int row, int col, const std::string& key, CellType cellType) {
    auto* board = GameManage::Instance();
    if (!board) return;
    const auto pos = GameManage::GetPositionByRowCol(row, col);

    auto* mask = SceneObjectManager::GetPoolObject("GameScene/GameObj/MaskObj", board->MaskObjParent.Get());
    mask->transform()->SetLocalPosition(pos);
    // The mask receives the key too, so holes reach it as well as playable cells.
    if (auto* m = mask->GetComponent<FloorMask>()) m->Init(key, row, col);

    auto* floor = SceneObjectManager::GetPoolObject("GameScene/GameObj/FloorObj", board->FloorObjParent.Get());
    ObjTmp = engine::Ref<engine::GameObject>(floor);
    floor->transform()->SetLocalPosition(pos);
    if (auto* sprite = floor->GetComponent<engine::SpriteRenderer>()) {
        if (auto* bank = ResManage::Instance())
            sprite->SetSprite(ResManage::At(cellType == CellType::Light ? bank->FloorSprite : bank->FloorSprite2, 0));
        // The object comes from a pool and may have been a hole before, with its renderer switched
        // off, so it is switched on before the hole test below.
        sprite->SetEnabled(true);
    }
    if (auto* f = floor->GetComponent<Floor>()) {
        f->Init(key, row, col);
        // A hole shows no tile: the borders around it tell where it is.
        if (auto* sprite = floor->GetComponent<engine::SpriteRenderer>(); sprite && f->IsNull()) sprite->SetEnabled(false);
    }
}

bool FloorManage::CheckSubNull(int col, int row) {
    if (col < 0 || row < 0 || col > DataManage::GribWidth - 1 || row > DataManage::GribHeight - 1) return true;
    auto* board = GameManage::Instance();
    Floor* f = board ? board->GetFloor(row, col) : nullptr;
    return !f || f->IsNull();
}

// In the flags below true means missing. Rows count upwards, so up is r + 1.
void FloorManage::CornerInit(CellType cellType) {
    using T = CornerType;
    using D = CornerDirectionType;
    using AB = CornerABType;
    for (int c = 0; c < DataManage::GribWidth; ++c)
        for (int r = 0; r < DataManage::GribHeight; ++r) {
            // A hole lays nothing itself; its playable neighbours draw the border around it.
            if (CheckSubNull(c, r)) continue;
            const bool left = CheckSubNull(c - 1, r), right = CheckSubNull(c + 1, r);
            const bool up = CheckSubNull(c, r + 1), down = CheckSubNull(c, r - 1);
            const bool leftUp = CheckSubNull(c - 1, r + 1), rightUp = CheckSubNull(c + 1, r + 1);
            const bool leftDown = CheckSubNull(c - 1, r - 1), rightDown = CheckSubNull(c + 1, r - 1);
            struct Rule {
                bool holds;
                T type;
                D direction;
                AB ab;
            };
            // Rules are independent and several may hold. The bottom left cell of a full board
            // gets three pieces: one outer corner and the near halves of its left and bottom
            // edges. A cell with no neighbours gets just the four outer corners. The inner corner
            // rules start from a missing left or right neighbour only, so the cell above or below
            // the gap does not lay the same corner again.
            const Rule rules[] = {
                {left && up && leftUp, T::OutSide, D::Left, AB::A},
                {right && up && rightUp, T::OutSide, D::Top, AB::A},
                {left && down && leftDown, T::OutSide, D::Bot, AB::A},
                {right && down && rightDown, T::OutSide, D::Right, AB::A},
                {!right && up && rightUp, T::Line, D::Top, AB::B},
                {!left && leftUp && up, T::Line, D::Top, AB::A},
                {!right && down && rightDown, T::Line, D::Bot, AB::B},
                {!left && leftDown && down, T::Line, D::Bot, AB::A},
                {!up && left && leftUp, T::Line, D::Left, AB::B},
                {!down && leftDown && left, T::Line, D::Left, AB::A},
                {!up && right && rightUp, T::Line, D::Right, AB::B},
                {!down && rightDown && right, T::Line, D::Right, AB::A},
                {right && !rightDown, T::Interior, D::Top, AB::A},
                {left && !leftDown, T::Interior, D::Left, AB::A},
                {right && !rightUp, T::Interior, D::Right, AB::A},
                {left && !leftUp, T::Interior, D::Bot, AB::A},
            };
            for (const auto& rule : rules)
                if (rule.holds) CornerInstantiate(r, c, rule.type, rule.direction, rule.ab, cellType);
        }
}

void FloorManage::CornerInstantiate(int row, int col, CornerType cornerType, CornerDirectionType direction,
                                    CornerABType ab, CellType cellType) {
    auto* board = GameManage::Instance();
    if (!board) return;
    auto* go = SceneObjectManager::GetPoolObject("GameScene/GameObj/CornerObj", board->CornerObjParent.Get());
    ObjTmp1 = engine::Ref<engine::GameObject>(go);
    if (auto* corner = go->GetComponent<Corner>()) corner->InitCorner(row, col, cornerType, direction, ab, cellType);
}

// Same answer as CheckSubNull, but row first; GetFloor does the bounds test.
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
