/*
 * Keeps the board's state for one level and the checks asked of it. Awake publishes the board and
 * finds the layer parents; InitGame then loads the level, sizes the grids and has each layer's
 * manager fill its own. During play the layers meet only through the grids, where a cell outside
 * the board reads as null and writes to it are dropped. Idle checks combine the pieces' states
 * with the busy-until time. ExitGame empties the grids again and has to run before another level
 * is built on the same board.
 */
#include "board/model/GameManage.h"

#include <algorithm>

#include "board/model/BoardServices.h"
#include "board/model/CollectManage.h"
#include "board/model/DataManage.h"
#include "board/model/DownManage.h"
#include "board/model/FloorManage.h"
#include "board/model/LevelManage.h"
#include "board/model/Resolution.h"
#include "board/model/TopManage.h"
#include "engine/Random.h"
#include "engine/RectClip2D.h"
#include "engine/Runtime.h"
#include "engine/Skeleton.h"
#include "engine/Time.h"
#include "framework/SceneObjectManager.h"
#include "framework/StringUtils.h"

namespace {

// Awake runs for every board, the teardown hook is registered once. The hook clears this flag too,
// so a later start registers it again.
bool s_resetRegistered = false;

float Now() { return engine::Time::time(); }

// Only objects that carry a PoolObject go back; null and other objects are left alone.
void ReturnToPool(engine::GameObject* go) {
    if (go && go->GetComponent<PoolObject>()) SceneObjectManager::DestroyPoolObject(go);
}

}  // namespace

void GameManage::Awake() {
    if (!s_resetRegistered) {
        s_resetRegistered = true;
        engine::RegisterTeardown([] {
            s_instance = nullptr;
            s_resetRegistered = false;
        });
    }
    // The board that woke last is the one Instance() returns.
    s_instance = engine::Ref<GameManage>(this);
    FindParents();
}

void GameManage::FindParents() {
    auto find = [this](const char* name) {
        return engine::Ref<engine::Transform>(transform()->Find(name));
    };
    MaskObjParent = find("MaskObjParent");
    CornerObjParent = find("CornerObjParent");
    FloorObjParent = find("FloorObjParent");
    TopObjParent = find("TopObjParent");
    DownObjParent = find("DownObjParent");
    CollectObjParent = find("CollectObjParent");
    CandyObjParent = find("CandyObjParent");
    FXObjParent = find("FXObjParent");
    UIFXObjParent = find("UIFXObjParent");
    GuideObjParent = find("GuideObjParent");
    // Tested before use, since the game object is reached through the child itself.
    if (auto* t = transform()->Find("GuideMask")) GuideMask = engine::Ref<engine::GameObject>(t->gameObject());
}

// ---- geometry ----------------------------------------------------------------

engine::Vec3 GameManage::GetPositionByRowCol(int row, int col) {
    // With 9 columns, column 4 gives 4.5 * 0.76 - 4.5 * 0.76 = 0 and column 0 gives 0.38 - 3.42 =
    // -3.04. Row 0 lies at 0.76, row 1 at 1.52.
    return {(static_cast<float>(col) + 0.5f) * kCellSize - static_cast<float>(DataManage::GribWidth) * 0.5f * kCellSize,
            static_cast<float>(row + 1) * kCellSize, 0};
}


// ---- grids -------------------------------------------------------------------

void GameManage::SetCandy(int row, int col, Candy* candy) {
    // Changes the grid handle only; the row and col held by the piece are not touched here.
    if (!OutOfBounds(row, col)) CandyObjArray.Set(row, col, candy);
}
void GameManage::SetFloor(int row, int col, Floor* floor) {
    if (!OutOfBounds(row, col)) FloorObjArray.Set(row, col, floor);
}
Down* GameManage::GetDown(int row, int col) const { return OutOfBounds(row, col) ? nullptr : DownObjArray.Get(row, col); }
void GameManage::SetDown(int row, int col, Down* down) {
    if (!OutOfBounds(row, col)) DownObjArray.Set(row, col, down);
}
void GameManage::SetTop(int row, int col, Top* top) {
    if (!OutOfBounds(row, col)) TopObjArray.Set(row, col, top);
}
Collect* GameManage::GetCollect(int row, int col) const {
    return OutOfBounds(row, col) ? nullptr : CollectObjArray.Get(row, col);
}
void GameManage::SetCollect(int row, int col, Collect* collect) {
    if (!OutOfBounds(row, col)) CollectObjArray.Set(row, col, collect);
}
engine::GameObject* GameManage::GetMask(int row, int col) const {
    return OutOfBounds(row, col) ? nullptr : MaskObjArray.Get(row, col);
}
void GameManage::SetMask(int row, int col, engine::GameObject* mask) {
    if (!OutOfBounds(row, col)) MaskObjArray.Set(row, col, mask);
}
engine::GameObject* GameManage::GetGuid(int row, int col) const {
    return OutOfBounds(row, col) ? nullptr : GuidObjArray.Get(row, col);
}
void GameManage::SetGuid(int row, int col, engine::GameObject* guide) {
    if (!OutOfBounds(row, col)) GuidObjArray.Set(row, col, guide);
}
void GameManage::SetAffectDInfo(int row, int col, bool on) {
    // The table has its own size and is empty until InitGame fills it, so its bounds are tested
    // besides the board's.
    if (OutOfBounds(row, col) || row >= static_cast<int>(affectDInfo.size()) ||
        col >= static_cast<int>(affectDInfo[static_cast<std::size_t>(row)].size()))
        return;
    affectDInfo[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] = on;
}

// ---- portals -----------------------------------------------------------------

std::optional<std::string> GameManage::GetChuanSong(int row, int col) const {
    if (const std::string* cell = ChuanSongCell(row, col)) return *cell;
    return std::nullopt;
}

// Also null where the level's portal grid is smaller than the board. The pointer goes into the
// level data, so it must not be kept across a level load.
const std::string* GameManage::ChuanSongCell(int row, int col) const {
    const auto& grid = LevelManage::Instance().chuansong;
    if (OutOfBounds(row, col) || row >= static_cast<int>(grid.size()) ||
        col >= static_cast<int>(grid[static_cast<std::size_t>(row)].size()))
        return nullptr;
    return &grid[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
}

CellPos GameManage::GetChuanSongOut(int index) const {
    for (int r = 0; r < DataManage::GribHeight; ++r)
        for (int c = 0; c < DataManage::GribWidth; ++c) {
            const std::string* cell = ChuanSongCell(r, c);
            if (!cell || !StringUtils::StartsWith(*cell, "B")) continue;
            auto parts = StringUtils::Split(*cell, '#');
            // The first part must be exactly "B": "B#2" is the exit of pair 2, while "BX#2" passes
            // the prefix test above and is refused here.
            if (parts.size() >= 2 && parts[0] == "B" && StringUtils::ParseInt(parts[1]) == index) return {r, c};
        }
    return {-1, -1};
}

// ---- life cycle ----------------------------------------------------------------

void GameManage::InitGame(int level, int loseNum, bool isDifficultLevel) {
    delayTime = 0;
    // The level data must be loaded before InitObj, which builds the layers and the collect line
    // from it.
    InitData(level, loseNum, isDifficultLevel);
    if (auto* board = Instance()) board->InitGuidData();
    // One screen fit per board object: a second level on the same board re-uses it.
    auto* fit = GetComponent<Resolution>();
    if (!fit) fit = gameObject()->AddComponent<Resolution>();
    fit->InitScale();
    huocheList.clear();
    kacheList.clear();
    // Sized before InitObj, because SetAffectDInfo drops writes to cells the table does not have
    // yet.
    affectDInfo.assign(static_cast<std::size_t>(DataManage::GribHeight),
                       std::vector<bool>(static_cast<std::size_t>(DataManage::GribWidth), false));
    InitObj();
}

void GameManage::InitData(int level, int loseNum, bool isDifficultLevel) {
    auto& lv = LevelManage::Instance();
    lv.Init();
    lv.LoadLevelData(level, loseNum, isDifficultLevel);
}

void GameManage::InitObj() {
    const int h = DataManage::GribHeight, w = DataManage::GribWidth;
    // Create replaces every handle with an empty one and releases no object, so anything still
    // listed from an earlier level would stay in the scene unlisted.
    MaskObjArray.Create(h, w);
    FloorObjArray.Create(h, w);
    CandyObjArray.Create(h, w);
    DownObjArray.Create(h, w);
    TopObjArray.Create(h, w);
    CollectObjArray.Create(h, w);
    GuidObjArray.Create(h, w);
    Outlist.clear();
    // New pieces slide in from above the top row: only the board's own area
    // shows them, never its frame or the strip above it.
    if (engine::Transform* candies = CandyObjParent.Get()) {
        engine::GameObject* holder = candies->gameObject();
        auto* clip = holder->GetComponent<engine::RectClip2D>();
        if (!clip) clip = holder->AddComponent<engine::RectClip2D>();
        const float half = kCellSize * 0.5f;
        // Row 0 is centred at 0.76, so the area starts half a cell lower, at 0.38. For 9 by 9
        // cells it spans x from -3.42 to 3.42 and y from 0.38 to 7.22.
        clip->SetRect(engine::Rect(-static_cast<float>(w) * half, half, static_cast<float>(w) * kCellSize,
                                   static_cast<float>(h) * kCellSize));
    }

    // Floors come first: until they are in the grid, FloorManage reports each cell as a hole that
    // takes no piece.
    FloorManage::Instance().InitFloor();
    BoardServices::Mechanics().InitCandy();
    DownManage::Instance().InitDown();
    TopManage::Instance().InitTop();
    CollectManage::Instance().InitCollect();
    BoardServices::Mechanics().Refresh();

    downCollectIndex = LevelManage::Instance().iDownCollectIndex;
    // Zero or less means the level has no collect line. Otherwise the index counts rows from 1, so
    // index 1 puts the line at row 0.
    if (downCollectIndex <= 0) return;
    const float y = GetPositionByRowCol(downCollectIndex - 1, 0).y;
    // The line is made of two copies at the same place: a back one at sorting order 3 without its
    // bubble, and a front one at order 10 with a looping animation, leaving room to draw between
    // them.
    auto make = [&](bool front) {
        auto* go = SceneObjectManager::CreateObject("GameScene/GameObj/DownCollectObj", FloorObjParent.Get());
        go->transform()->SetLocalPosition({0, y, 0});
        auto* anim = go->GetComponentInChildren<engine::SkeletonAnimation>(true);
        if (front) {
            if (anim) {
                anim->SetAnimation(0, "beAttack2", true);
                anim->sortingOrder = 10;
            }
        } else {
            if (auto* bubble = go->transform()->Find("jam/paopao")) bubble->gameObject()->SetActive(false);
            if (anim) anim->sortingOrder = 3;
        }
        if (auto* line = go->GetComponent<DownCollect>()) line->Init(downCollectIndex);
    };
    make(false);
    make(true);
}

void GameManage::ExitGame() {
    // The hook runs first, while the grids still hold the level's objects.
    SaveTask();
    // The mask grid's size serves for all layers, as InitObj gives them the same one. Each cell is
    // cleared after its object is handed back, so no grid keeps pointing at a pooled object.
    for (int r = 0; r < MaskObjArray.height(); ++r) {
        for (int c = 0; c < MaskObjArray.width(); ++c) {
            if (auto* m = MaskObjArray.Get(r, c)) ReturnToPool(m);
            MaskObjArray.Set(r, c, nullptr);
            if (auto* f = FloorObjArray.Get(r, c)) ReturnToPool(f->gameObject());
            FloorObjArray.Set(r, c, nullptr);
            if (auto* p = CandyObjArray.Get(r, c)) ReturnToPool(p->gameObject());
            CandyObjArray.Set(r, c, nullptr);
            // Downs are made for each level and destroyed, never pooled.
            if (auto* d = DownObjArray.Get(r, c)) engine::Destroy(d->gameObject());
            DownObjArray.Set(r, c, nullptr);
            if (auto* t = TopObjArray.Get(r, c)) ReturnToPool(t->gameObject());
            TopObjArray.Set(r, c, nullptr);
            if (auto* k = CollectObjArray.Get(r, c)) ReturnToPool(k->gameObject());
            CollectObjArray.Set(r, c, nullptr);
        }
    }
    BoardServices::Mechanics().ExitGame();
}

// ---- timing and checks -------------------------------------------------------

void GameManage::SetDelayTime(float time) {
    // At time 10, a call with 0.5 sets 10.5; a following call with 0.2 leaves it there.
    if (delayTime < Now() + time) delayTime = Now() + time;
}

// Any moving piece makes the board busy. Without shake each piece must also be in state None; with
// shake only the three removal states count as busy. Empty cells are skipped, and the delay must
// have run out in both cases.
bool GameManage::CheckNone(bool shake) const {
    const bool still = CandyObjArray.AllOf([shake](const Candy* p) {
        if (p->moveState != CandyMoveState::None) return false;
        if (!shake) return p->state == CandyState::None;
        return p->state != CandyState::WaitRemove && p->state != CandyState::Remove && p->state != CandyState::RemoveEnd;
    });
    return still && Now() >= delayTime;
}

bool GameManage::CheckShake() const {
    return CandyObjArray.AllOf([](const Candy* p) { return p->state != CandyState::ShakeRemove; });
}

// Picks at random among plain pieces: types 0 to 5, no skill and nothing on top. Null when there
// are none.
Candy* GameManage::GetNoneCandy() const {
    std::vector<Candy*> found;
    for (Candy* p : CandyObjArray.All())
        if (p->candyType >= 0 && p->candyType <= 5 && p->nowSkillType == SkillType::None && !GetTop(p->row, p->col))
            found.push_back(p);
    if (found.empty()) return nullptr;
    // The index relies on Range leaving out its upper bound: with 3 pieces found it is 0 to 2.
    return found[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(found.size())))];
}

CandyList GameManage::AllCandies() const {
    CandyList out;
    out.reserve(static_cast<std::size_t>(CandyObjArray.height() * CandyObjArray.width()));
    for (Candy* p : CandyObjArray.All()) out.emplace_back(p);
    return out;
}

// A square of side 2 * index + 1 with the centre included: index 1 covers up to 9 cells. GetCandy
// returns null for empty cells and those outside, which drops them.
CandyList GameManage::GetRound(int row, int col, int index) const {
    CandyList out;
    for (int r = row - index; r <= row + index; ++r)
        for (int c = col - index; c <= col + index; ++c)
            if (Candy* p = GetCandy(r, c)) out.emplace_back(p);
    return out;
}

// False for a first hit, which also records the owner, so calling it twice for one hit changes the
// answer. If a sweep meets parts 2 and 4 of one lantern, the first call adds part 1 and returns
// false, the second finds it and returns true.
bool GameManage::CheckRepeatRemove(Candy* candy, CandyList& repeat) const {
    if (!candy) return false;
    Candy* owner = nullptr;
    if (candy->GetIsSuimuji()) {
        owner = FindKacheHead(candy->row, candy->col);
    } else if (candy->candyType == CandyId::StrawberryBox || candy->candyType == CandyId::Lantern) {
        // Parts are numbered 1 2 over 3 4, and the upper left one stands for the whole: part 4
        // looks up and left, 3 up, 2 left.
        switch (candy->iIndex) {
            case 4: owner = candy->GetLeftUpCandy(true, false); break;
            case 3: owner = candy->GetUpCandy(true, false); break;
            case 2: owner = candy->GetLeftCandy(true, false); break;
            default: owner = candy; break;
        }
    } else {
        return false;
    }
    // Without an owner nothing is recorded, so the hit counts as new.
    if (!owner) return false;
    const engine::Ref<Candy> anchor(owner);
    if (std::find(repeat.begin(), repeat.end(), anchor) != repeat.end()) return true;
    repeat.push_back(anchor);
    return false;
}

void GameManage::FreshAffecDDic() {
    for (int r = 0; r < DataManage::GribHeight; ++r)
        for (int c = 0; c < DataManage::GribWidth; ++c) {
            Down* d = GetDown(r, c);
            // Writes false as well as true, so a cell whose "D" is gone loses its mark.
            SetAffectDInfo(r, c, d && d->key == "D");
        }
}

Candy* GameManage::FindKacheHead(int row, int col) const {
    for (const auto& ref : kacheList) {
        Candy* head = ref.Get();
        // The list holds handles, and a head destroyed since it was added reads as null.
        if (!head) continue;
        for (const auto& step : head->hcPath)
            if (step.row == row && step.col == col) return head;
    }
    return nullptr;
}

// An override replaces this sound unless it calls the base version.
void GameManage::CandyChangeFailure() { BoardServices::Audio().PlaySFX2D(data::AudioKey::switch_sound_2); }
