/*
 * Places collect items and frees them once they are uncovered. Init stores the cell, optionally
 * registers the item in the board's grid, then lets InitRes turn the key's table row into a
 * sprite, a position and the list of covered cells. CheckRemove later walks that list, and Remove
 * takes the item off the board and reports it to the scene.
 */
#include "board/model/Collect.h"

#include <stdexcept>

#include "board/model/BoardServices.h"
#include "board/model/GameManage.h"
#include "data/DataTables.h"
#include "framework/StringUtils.h"

namespace {

// An unknown key gives an empty string, not an error, so InitRes tests the key itself before it
// parses any number column.
std::string CollectColumn(const std::string& key, data::GameCollectType column) {
    auto k = data::DataGameCollect::FindKey(key);
    return k ? data::DataGameCollect::Instance().GetContentByKeyAndType(*k, column) : std::string();
}

}  // namespace

void Collect::Init(const std::string& newKey, int newRow, int newCol, bool setCollect) {
    key = newKey;
    row = newRow;
    col = newCol;
    // Items come from a pool, so a flag left set by the last use would make CheckRemove ignore
    // this one.
    isRemove = false;
    if (setCollect)
        if (auto* board = GameManage::Instance()) board->SetCollect(row, col, this);
    InitRes(setCollect);
}

void Collect::RemoveEnd() {
    // An item made without setCollect carries a cell it never registered in; the identity test
    // keeps it from clearing another item's entry.
    if (auto* board = GameManage::Instance(); board && board->GetCollect(row, col) == this)
        board->SetCollect(row, col, nullptr);
    SceneObjectManager::DestroyPoolObject(gameObject());
}

void CollectObj::InitRes(bool setCollect) {
    // Must run before the key is looked up or copied, because it may rewrite key.
    const int t = GetPosType(setCollect);
    if (!data::DataGameCollect::FindKey(key))
        throw std::runtime_error("CollectObj::InitRes: ->" + key + "<- is not a GameCollect key");
    collectKey = key;
    if (!sprite) sprite = engine::Ref<engine::SpriteRenderer>(GetComponent<engine::SpriteRenderer>());
    if (auto* s = sprite.Get()) {
        s->SetSprite("GameScene/GameObj/Element/Collect/" + CollectColumn(key, data::GameCollectType::s_ResName));
        s->SetSortingOrder(3);
    }
    // The table's numbers are checked when it loads; a bad one fails loudly here.
    iNum = StringUtils::ParseInt(CollectColumn(key, data::GameCollectType::i_Num)).value();
    iDirection = StringUtils::ParseInt(CollectColumn(key, data::GameCollectType::i_Direction)).value();
    transform()->SetLocalPosition(GameManage::GetPositionByRowCol(row, col) + GetPos(t));
    CheckList();
}

int CollectObj::GetPosType(bool setCollect) {
    if (setCollect) return 0;
    if (key == "I2_2") {
        key = "I2_1";
        return 1;
    }
    if (key == "I6_2") {
        key = "I6_1";
        return 2;
    }
    return 0;
}

engine::Vec3 CollectObj::GetPos(int type) const {
    engine::Vec3 p{0, 0, 0};
    // A cell is 0.76 wide, so half a cell is 0.38. Six cells in direction 1 are two wide and three
    // tall: the centre lies half a cell right and one cell down, {0.38, -0.76}.
    switch (iNum) {
        case 2: p = iDirection == 1 ? engine::Vec3{0, -0.38f} : engine::Vec3{0.38f, 0}; break;
        case 4: p = {0.38f, -0.38f}; break;
        case 6: p = iDirection == 1 ? engine::Vec3{0.38f, -0.76f} : engine::Vec3{0.76f, -0.38f}; break;
        case 9: p = {0.76f, -0.76f}; break;
        default: break;
    }
    if (type == 1 || type == 2) p = p + engine::Vec3{0.36f, 0.36f};
    return p;
}

void CollectObj::CheckList() { checkList = Footprint(iNum, iDirection, row, col); }

// Row numbers fall going down the board. Six cells in direction 1 from [5, 3] cover columns 3 and
// 4 of rows 5, 4 and 3. Any other count than 1, 2, 4, 6 or 9 gives an empty list.
std::vector<CellPos> CollectObj::Footprint(int num, int direction, int r, int c) {
    std::vector<CellPos> cells;
    auto add = [&](int dr, int dc) { cells.push_back({r + dr, c + dc}); };
    switch (num) {
        case 1: add(0, 0); break;
        case 2:
            add(0, 0);
            direction == 1 ? add(-1, 0) : add(0, 1);
            break;
        case 4:
            add(0, 0), add(0, 1), add(-1, 0), add(-1, 1);
            break;
        case 6:
            if (direction == 1)
                add(0, 0), add(0, 1), add(-1, 0), add(-1, 1), add(-2, 0), add(-2, 1);
            else
                add(0, 0), add(0, 1), add(0, 2), add(-1, 0), add(-1, 1), add(-1, 2);
            break;
        case 9:
            for (int dr = 0; dr >= -2; --dr)
                for (int dc = 0; dc <= 2; ++dc) add(dr, dc);
            break;
        default: break;
    }
    return cells;
}

void CollectObj::CheckRemove() {
    if (isRemove) return;
    // Only the down layer buries an item: pieces on its cells do not matter,
    // and a cell off the board holds nothing.
    auto* board = GameManage::Instance();
    // One down object on any covered cell keeps the item; an empty list holds nothing back.
    for (const auto& cell : checkList)
        if (board && board->GetDown(cell.row, cell.col)) return;
    Remove();
}

void CollectObj::Remove() {
    isRemove = true;
    RemoveEnd();
    BoardServices::Scene().RemoveTarget2(row, col, this);
}

void DownCollect::Init(int newIndex) {
    index = newIndex;
    InitRes();
}
