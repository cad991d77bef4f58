/*
 * Creates down objects for the level and during play, and handles what happens to them there.
 * InitDown, AffectD and putNewPP all create through DownInstantiate, whose objects register
 * themselves in the board's grid; CheckRemove and the bubble search read that grid back.
 */
#include "board/model/DownManage.h"

#include <functional>
#include <vector>

#include "board/model/BoardServices.h"
#include "board/model/DataManage.h"
#include "board/model/Down.h"
#include "board/model/FloorManage.h"
#include "board/model/GameManage.h"
#include "board/model/LevelManage.h"
#include "engine/Random.h"
#include "framework/SceneObjectManager.h"

void DownManage::InitDown() {
    const auto& lv = LevelManage::Instance();
    for (int r = 0; r < DataManage::GribHeight; ++r)
        for (int c = 0; c < DataManage::GribWidth; ++c)
            DownInstantiate(r, c, LevelManage::GetDownKeyByID(lv.down[r][c]));
}

Down* DownManage::DownInstantiate(int row, int col, const std::string& key) {
    auto* board = GameManage::Instance();
    if (key == "N" || !board) return nullptr;
    auto* go = SceneObjectManager::GetPoolObject("GameScene/GameObj/DownObj", board->DownObjParent.Get());
    ObjTmp = engine::Ref<engine::GameObject>(go);
    go->transform()->SetLocalPosition(GameManage::GetPositionByRowCol(row, col));
    auto* down = go->GetComponent<Down>();
    if (down) down->Init(key, row, col);
    return down;
}

void DownManage::CheckRemove(int row, int col) {
    auto* board = GameManage::Instance();
    Down* d = board ? board->GetDown(row, col) : nullptr;
    // Tested here as well as in Remove, so that the scene is told only about objects the hit can
    // reach.
    if (!d || !d->isRemoveByObj()) return;
    d->Remove();
    BoardServices::Scene().CheckRemoveTarget9(d);
}

void DownManage::AffectD(int row, int col) {
    auto* board = GameManage::Instance();
    if (!board || board->GetDown(row, col) || FloorManage::isNullGrid(row, col)) return;
    // The goal refresh comes last, after both the mark and the new object are in place.
    board->SetAffectDInfo(row, col, true);
    DownInstantiate(row, col, "D");
    board->RefreshTarget1();
}

namespace {

// Every level of the hierarchy gets the scale itself. Local scales multiply, so whatever grows the
// object back must set the children too, not just the root.
void SetScaleDeep(engine::Transform* t, float s) {
    t->SetLocalScale({s, s, s});
    for (int i = 0; i < t->childCount(); ++i) SetScaleDeep(t->GetChild(i), s);
}

}  // namespace

bool DownManage::putNewPP(int& rowd, int& cold) {
    rowd = cold = -1;
    auto* board = GameManage::Instance();
    if (!board) return false;
    struct Candidate {
        CellPos cell, from;
    };
    // Every qualifying cell is a candidate, however many the board has.
    std::vector<Candidate> found;
    // A bubble needs a cell without a down object, with a floor other than "E" or "N", and holding
    // a piece whose candyType is at most 5.
    auto allowed = [&](int r, int c) {
        if (board->GetDown(r, c)) return false;
        Floor* f = board->GetFloor(r, c);
        if (!f || f->key == "E" || f->key == "N") return false;
        Candy* p = board->GetCandy(r, c);
        return p && p->candyType <= 5;
    };
    auto isBubble = [&](int r, int c) {
        if (GameManage::OutOfBounds(r, c)) return false;
        Down* d = board->GetDown(r, c);
        return d && d->key == "PP";
    };
    const int h = DataManage::GribHeight, w = DataManage::GribWidth;
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            if (!allowed(r, c)) continue;
            const CellPos sides[] = {{r - 1, c}, {r + 1, c}, {r, c - 1}, {r, c + 1}};
            for (const auto& s : sides)
                if (isBubble(s.row, s.col)) {
                    found.push_back({{r, c}, s});
                    // One entry per cell, however many bubbles touch it, keeps the draw even. The
                    // first bubble found, in the order of sides, becomes the origin of the push.
                    break;
                }
        }
    if (found.empty()) {
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c) {
                if (!allowed(r, c)) continue;
                // With no bubble to grow from, the push starts at the neighbour one row lower in
                // number; in row 0 it is the one at c - 1, and at [0, 0] the cell itself.
                const CellPos from = r > 0 ? CellPos{r - 1, c} : c > 0 ? CellPos{r, c - 1} : CellPos{r, c};
                found.push_back({{r, c}, from});
            }
    }
    if (found.empty()) return false;
    // Every candidate has the same chance, the last one too: a range that
    // ended before the last would leave one cell where a bubble never grows.
    const int n = static_cast<int>(found.size());
    // The upper end is excluded: three candidates give 0, 1 or 2.
    const int k = engine::Random::Range(0, n);
    const auto& pick = found[static_cast<std::size_t>(k)];
    if (Down* d = DownInstantiate(pick.cell.row, pick.cell.col, "PP")) SetScaleDeep(d->transform(), 0);
    BoardServices::Skills().PlayYunduoPush(pick.from.row, pick.from.col, pick.cell.row, pick.cell.col);
    rowd = pick.cell.row;
    cold = pick.cell.col;
    return true;
}
