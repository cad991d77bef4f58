#pragma once
// Lays the floor layer of the loaded level: a mask tile and a floor object on
// every cell, holes included. The board-edge pieces and the guide masks come
// with the floor layer's own rules.
#include <string>

#include "engine/GameObject.h"
#include "engine/Object.h"
#include "framework/Singleton.h"

enum class CellType { Dark = 0, Light = 1 };

class FloorManage : public Singleton<FloorManage> {
public:
    // The last pooled instance taken (scratch).
    engine::Ref<engine::GameObject> ObjTmp;

    void InitFloor();
    void FloorInstantiate(int row, int col, const std::string& key, CellType cellType);

    // The cell has no floor (outside the board) or its floor is a hole.
    static bool isNullGrid(int row, int col);
    // The cell has a floor and it takes a random piece at level start.
    static bool isCreateCandy(int row, int col);
};
