#include "board/model/Floor.h"

#include "board/model/GameManage.h"
#include "board/model/LevelManage.h"
#include "data/DataTables.h"
#include "framework/StringUtils.h"

namespace {

std::string FloorColumn(const std::string& key, data::GameFloorType column) {
    auto k = data::DataGameFloor::FindKey(key);
    return k ? data::DataGameFloor::Instance().GetContentByKeyAndType(*k, column) : std::string();
}

}  // namespace

void Floor::Init(const std::string& newKey, int newRow, int newCol) {
    key = newKey;
    row = newRow;
    col = newCol;
    if (auto* board = GameManage::Instance()) board->SetFloor(row, col, this);
    InitFloorObj();
}

bool Floor::isCanyFallTarget4() {
    if (initFallTarget4) return isFallTarget4;
    const auto& grid = LevelManage::Instance().floor;
    std::string cell;
    if (row >= 0 && row < static_cast<int>(grid.size()) && col >= 0 && col < static_cast<int>(grid[row].size()))
        cell = grid[row][col];
    isFallTarget4 = LevelManage::GetFloorKeyByFunction(cell) == "1";
    return isFallTarget4;
}

void FloorObj::InitFloorObj() {
    auto* board = GameManage::Instance();
    auto cell = board ? board->GetChuanSong(row, col) : std::nullopt;
    if (!cell) return;
    const std::string portal = StringUtils::Split(*cell, '#')[0];
    const char* path = portal == "A" ? "FXPre/Chuansongmen/fx_chuansongmen_in"
                       : portal == "B" ? "FXPre/Chuansongmen/fx_chuansongmen_out"
                                       : nullptr;
    if (!path) return;
    auto* fx = SceneObjectManager::CreateObject(path, transform());
    fx->transform()->SetLocalPosition({0, 0, 0});
    chuansongmen = engine::Ref<engine::GameObject>(fx);
}

bool FloorObj::IsNull() { return FloorColumn(key, data::GameFloorType::isnull) == "Y"; }
bool FloorObj::isCanBeFall() { return FloorColumn(key, data::GameFloorType::ismovedown) == "Y"; }

void FloorMask::Init(const std::string& newKey, int row, int col) {
    key = newKey;
    if (auto* board = GameManage::Instance()) board->SetMask(row, col, gameObject());
    if (IsNull()) gameObject()->SetActive(false);
}

void FloorMaskObj::Init(const std::string& newKey, int row, int col) {
    floorKey = newKey;
    FloorMask::Init(newKey, row, col);
}

bool FloorMaskObj::IsNull() { return FloorColumn(floorKey, data::GameFloorType::isnull) == "Y"; }

void FloorPool::OnRecycle() {
    for (int i = transform()->childCount() - 1; i >= 0; --i) engine::Destroy(transform()->GetChild(i)->gameObject());
}
