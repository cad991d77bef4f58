/*
 * Lays the top objects cell by cell from the level's grid and decides which object a hit reaches.
 * Each curtain has one entry in vecJuanLian for its covered rows and one in vecJuanLianEffect for
 * its head, so an index must mean the same curtain in both. Hits pass through RemoveJuanLian
 * first; it shortens the strip, starts the animation and names the cell whose object takes the
 * hit. When no row is left, the animation's callback returns the head to its pool.
 */
#include "board/model/TopManage.h"

#include <algorithm>

#include "board/model/BoardServices.h"
#include "board/model/DataManage.h"
#include "board/model/GameManage.h"
#include "board/model/LevelManage.h"
#include "board/model/Top.h"
#include "framework/DebugHelper.h"
#include "framework/SceneObjectManager.h"

void TopManage::InitTop() {
    // The last level's curtains are forgotten.
    vecJuanLian.clear();
    // Cleared together with vecJuanLian, otherwise the indices of the two vectors would drift
    // apart.
    vecJuanLianEffect.clear();
    const auto& lv = LevelManage::Instance();
    for (int r = 0; r < DataManage::GribHeight; ++r)
        for (int c = 0; c < DataManage::GribWidth; ++c) TopInstantiate(r, c, LevelManage::GetTopKeyByID(lv.top[r][c]));
    // A head with two cells below it has three rows recorded and gets the pose "03_static".
    for (std::size_t i = 0; i < vecJuanLianEffect.size(); ++i)
        for (const auto& [column, head] : vecJuanLianEffect[i])
            if (TopObj* h = head.Get()) h->SetJuanLianCurIndex(static_cast<int>(vecJuanLian[i][column].size()));
}

Top* TopManage::TopInstantiate(int row, int col, const std::string& key) {
    auto* board = GameManage::Instance();
    // "N" stands for a cell without a top object; leaving here keeps the pool untouched.
    if (key == "N" || !board) return nullptr;
    auto* go = SceneObjectManager::GetPoolObject("GameScene/GameObj/TopObj", board->TopObjParent.Get());
    ObjTmp = engine::Ref<engine::GameObject>(go);
    go->transform()->SetLocalPosition(GameManage::GetPositionByRowCol(row, col));
    auto* top = go->GetComponent<Top>();
    if (!top) return nullptr;
    top->Init(key, row, col);
    if (key == "CL1") {
        // The head, the unbroken "CL2" cells below it and at most one closing "CL3".
        std::vector<int> rows{row};
        const auto& grid = LevelManage::Instance().top;
        // Rows count upwards on the board, so the walk below the head goes down to 0. With "CL1"
        // in row 5, "CL2" in 4 and "CL3" in 3 the result is 5, 4, 3. A cell outside the grid reads
        // as an empty key and ends the strip, as does another "CL1".
        for (int i = row - 1; i >= 0; --i) {
            const std::string k =
                i < static_cast<int>(grid.size()) && col < static_cast<int>(grid[i].size()) ? LevelManage::GetTopKeyByID(grid[i][col]) : "";
            if (k != "CL2" && k != "CL3") break;
            rows.push_back(i);
            if (k == "CL3") break;
        }
        vecJuanLian.push_back({{col, rows}});
        vecJuanLianEffect.push_back({{col, engine::Ref<TopObj>(dynamic_cast<TopObj*>(top))}});
    }
    return top;
}

// A curtain that has already rolled up in this round swallows the hit: RemoveJuanLian returns
// false and nothing is removed.
void TopManage::CheckRemove(int row, int col) {
    auto* board = GameManage::Instance();
    if (!board || !board->GetTop(row, col)) return;
    int r = row, c = col;
    if (!RemoveJuanLian(row, col, r, c)) return;
    // Asked again because the hit may have moved to another cell, and a head without an animation
    // has already left the grid by now.
    if (Top* top = board->GetTop(r, c)) top->Remove();
}

void TopManage::CheckRemoveByGround(int row, int col, bool removeBySkill) {
    auto* board = GameManage::Instance();
    if (!board || !board->GetTop(row, col)) return;
    int r = row, c = col;
    if (!RemoveJuanLian(row, col, r, c)) return;
    if (Top* top = board->GetTop(r, c)) top->RemoveByGround(removeBySkill);
}

bool TopManage::RemoveJuanLian(int row, int col, int& rowO, int& colO) {
    rowO = row;
    colO = col;
    for (std::size_t i = 0; i < vecJuanLian.size(); ++i) {
        auto it = vecJuanLian[i].find(col);
        if (it == vecJuanLian[i].end()) continue;
        auto& rows = it->second;
        // The column alone is not enough, since two curtains can hang in the same column; the row
        // tells them apart.
        if (std::find(rows.begin(), rows.end(), row) == rows.end()) continue;
        const int index = static_cast<int>(i);
        if (std::find(vecCurRoundClearJuanLian.begin(), vecCurRoundClearJuanLian.end(), index) !=
            vecCurRoundClearJuanLian.end()) {
            DebugHelper::Log("TopManage::RemoveJuanLian(): 卷帘编号已经被移除过:" + std::to_string(index));
            return false;
        }
        if (rows.size() == 1) {
            rowO = rows.front();
            rows.clear();
        } else {
            // The smallest row is the bottom end. A hit on any cell of 5, 4, 3 therefore lands on
            // row 3 and leaves 5, 4, so the head in row 5 goes last.
            const auto lowest = std::min_element(rows.begin(), rows.end());
            rowO = *lowest;
            rows.erase(lowest);
        }
        colO = col;
        // Recorded before the animation starts, so a second hit in the same round is refused even
        // while the strip is still moving.
        vecCurRoundClearJuanLian.push_back(index);
        const int n = static_cast<int>(rows.size());
        BoardServices::Audio().PlaySFX2D(n > 0 ? data::AudioKey::obj_Rollerblind_up : data::AudioKey::obj_Rollerblind_off);
        engine::Ref<TopObj> head;
        if (auto h = vecJuanLianEffect[i].find(col); h != vecJuanLianEffect[i].end()) head = h->second;
        if (TopObj* h = head.Get()) {
            const int curtain = index, column = col;
            // The row has already been taken out, so n + 1 is the length before the hit: with two
            // rows left, the roll-up starts from 3. The callback keeps indices and a Ref instead
            // of iterators or a bare pointer, because the vectors may have been rebuilt and the
            // head destroyed by the time it runs.
            h->RemoveJuanLian(n + 1, [this, curtain, column, head] {
                // Rows are read again: the head ends only once nothing is covered.
                if (curtain >= static_cast<int>(vecJuanLian.size()) || !vecJuanLian[curtain][column].empty()) return;
                TopObj* h2 = head.Get();
                if (!h2) return;
                // Comes before RemoveEnd, so the head enters the pool without its strip.
                h2->DestroyJuanLianEffect();
                auto* board = GameManage::Instance();
                // Only a head still on its cell goes back to its pool: the board's
                // tear-down may have taken it already.
                if (board && board->GetTop(h2->row, h2->col) == h2) h2->RemoveEnd();
            });
            if (n == 0) {
                if (auto* board = GameManage::Instance()) board->SetDelayTime(0.5f);
                // The pieces under the head may fall while the roll-up plays.
                h->willDestroy = true;
            }
        }
        return true;
    }
    DebugHelper::Log("TopManage::RemoveJuanLian(): 正常移除顶层");
    return true;
}

// Without a board the answer is true as well. A curtain head that is still rolling up counts as
// present and answers by its table flag.
bool TopManage::CheckObjMatch(int row, int col) {
    auto* board = GameManage::Instance();
    Top* top = board ? board->GetTop(row, col) : nullptr;
    return !top || top->isDownMatch();
}
