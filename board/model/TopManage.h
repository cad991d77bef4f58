#pragma once
// Lays the top layer of the loaded level, keeps the curtains' bookkeeping and
// routes hits: a hit on any cell of a curtain rolls the strip up by one cell
// from the bottom, at most once per curtain until vecCurRoundClearJuanLian is
// emptied (a swap, a booster, the level start, a plane's landing).
#include <map>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Object.h"
#include "framework/Singleton.h"

class Top;
class TopObj;

class TopManage : public Singleton<TopManage> {
public:
    engine::Ref<engine::GameObject> ObjTmp;
    // One entry per curtain, in creation order: its column -> the rows of its
    // cells still covered, head first.
    std::vector<std::map<int, std::vector<int>>> vecJuanLian;
    // The same curtains: column -> the head that carries the animation.
    std::vector<std::map<int, engine::Ref<TopObj>>> vecJuanLianEffect;
    // Curtains that rolled up in the current move.
    std::vector<int> vecCurRoundClearJuanLian;

    void InitTop();
    Top* TopInstantiate(int row, int col, const std::string& key);
    // The piece under the cell's top object is being removed: the object (or,
    // on a curtain, its lowest covered cell) takes the hit.
    void CheckRemove(int row, int col);
    // A hit from a removal next to the cell, caused by a special when removeBySkill.
    void CheckRemoveByGround(int row, int col, bool removeBySkill);
    // Where a hit on [row, col] lands: on a curtain, its lowest covered cell
    // (the head last), rolled up at once; false when the curtain already rolled
    // up in this move. Any other cell: itself.
    bool RemoveJuanLian(int row, int col, int& rowO, int& colO);
    // True when the cell has no top object or its object lets matches through.
    static bool CheckObjMatch(int row, int col);
};
