/*
 * Sets up floors, mask tiles and portal effects. A floor registers itself in the board's grid,
 * then adds the effect for its cell's portal; what it answers about holes and falling comes from
 * the floor table through a small cache. Mask tiles ask the same table whether to show, and
 * FloorPool strips a returned floor of its children.
 */
#include "board/model/Floor.h"

#include <nlohmann/json.hpp>

#include "board/model/GameManage.h"
#include "board/model/LevelManage.h"
#include "data/DataTables.h"
#include "framework/StringUtils.h"

namespace {

std::string FloorColumn(const std::string& key, data::GameFloorType column) {
    auto k = data::DataGameFloor::FindKey(key);
    return k ? data::DataGameFloor::Instance().GetContentByKeyAndType(*k, column) : std::string();
}

// A portal effect of the cell, made under the floor at its centre.
engine::GameObject* AddPortalEffect(engine::Transform* floor, const std::string& path) {
    auto* fx = SceneObjectManager::CreateObject(path, floor);
    fx->transform()->SetLocalPosition({0, 0, 0});
    return fx;
}

// Any key but "A" and "B" gives null, which both callers take as no portal.
const char* PortalPath(const std::string& portal, bool flash) {
    if (portal == "A") return flash ? "FXPre/Chuansongmen/fx_chuansongmen_in_light" : "FXPre/Chuansongmen/fx_chuansongmen_in";
    if (portal == "B") return flash ? "FXPre/Chuansongmen/fx_chuansongmen_out_light" : "FXPre/Chuansongmen/fx_chuansongmen_out";
    return nullptr;
}

}  // namespace

void Floor::Init(const std::string& newKey, int newRow, int newCol) {
    ++inits_;
    key = newKey;
    row = newRow;
    col = newCol;
    if (auto* board = GameManage::Instance()) board->SetFloor(row, col, this);
    InitFloorObj();
}

bool Floor::isCanyFallTarget4() {
    // A preset answer wins; otherwise the level is read again on each call, so a reused floor
    // answers for its present cell.
    if (initFallTarget4) return isFallTarget4;
    const auto& grid = LevelManage::Instance().floor;
    std::string cell;
    if (row >= 0 && row < static_cast<int>(grid.size()) && col >= 0 && col < static_cast<int>(grid[row].size()))
        cell = grid[row][col];
    isFallTarget4 = LevelManage::GetFloorKeyByFunction(cell) == "1";
    return isFallTarget4;
}

std::string FloorObj::PortalKey() const {
    auto* board = GameManage::Instance();
    auto cell = board ? board->GetChuanSong(row, col) : std::nullopt;
    if (!cell) return {};
    // Only the part before the first '#' counts: "A#1" answers "A".
    return StringUtils::Split(*cell, '#')[0];
}

void FloorObj::InitFloorObj() {
    const char* path = PortalPath(PortalKey(), false);
    if (!path) return;
    chuansongmen = engine::Ref<engine::GameObject>(AddPortalEffect(transform(), path));
}

// The flash is an extra object beside the lasting effect, so chuansongmen stays untouched.
void FloorObj::ShowChuanSongMen() {
    const char* path = PortalPath(PortalKey(), true);
    if (!path) return;
    engine::Destroy(AddPortalEffect(transform(), path), 0.8f);
}

void FloorObj::ReadFlags() {
    // Compared with the key each time, so a floor whose key changes (a pooled
    // floor handed out again) never answers for its old key.
    if (flagsRead_ && flagsKey_ == key) return;
    flagsKey_ = key;
    // flagsKey_ starts out empty, so without this flag a floor with an empty key would look
    // already read.
    flagsRead_ = true;
    isNull_ = FloorColumn(key, data::GameFloorType::isnull) == "Y";
    moveDown_ = FloorColumn(key, data::GameFloorType::ismovedown) == "Y";
}

bool FloorObj::IsNull() {
    ReadFlags();
    return isNull_;
}
bool FloorObj::isCanBeFall() {
    ReadFlags();
    return moveDown_;
}

void FloorMask::Init(const std::string& newKey, int row, int col) {
    key = newKey;
    if (auto* board = GameManage::Instance()) board->SetMask(row, col, gameObject());
    // A pooled tile may have been a hole's last time.
    gameObject()->SetActive(!IsNull());
}

void FloorMaskObj::Init(const std::string& newKey, int row, int col) {
    if (!data::DataGameFloor::FindKey(newKey))
        throw std::runtime_error("FloorMaskObj::Init: ->" + newKey + "<- is not a GameFloor key");
    // Must be set before the base Init, which calls IsNull; that reads floorKey, and a reused tile
    // would otherwise be judged by its previous key.
    floorKey = newKey;
    FloorMask::Init(newKey, row, col);
}

bool FloorMaskObj::IsNull() { return FloorColumn(floorKey, data::GameFloorType::isnull) == "Y"; }

void FloorPool::OnRecycle() {
    // Counting down keeps the remaining indices valid even if a child leaves the list at once.
    for (int i = transform()->childCount() - 1; i >= 0; --i) engine::Destroy(transform()->GetChild(i)->gameObject());
}

// ---- portal effects ----------------------------------------------------------

void ChuanSongMen::Load(const nlohmann::json& props) {
    Behaviour::Load(props);
    lightName_ = props.value("light", lightName_);
}

void ChuanSongMen::Awake() {
    // A light that is already assigned is kept. If no child has the name, light stays empty and
    // Show does nothing.
    if (!light)
        if (auto* t = transform()->Find(lightName_)) light = engine::Ref<engine::GameObject>(t->gameObject());
}

void ChuanSongMen::Show() {
    auto* l = light.Get();
    if (!l) return;
    l->SetActive(true);
    StartRoutine(LightOff());
}

engine::Routine ChuanSongMen::LightOff() {
    co_await engine::WaitForSeconds{0.1f};
    // Fetched again after the wait, since the light may have been destroyed in the meantime.
    if (auto* l = light.Get()) l->SetActive(false);
}
