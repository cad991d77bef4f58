#pragma once
// Lays the floor layer of the loaded level: a mask tile and a floor object on
// every cell, holes included, then the border pieces around the playable
// cells. Answers the ground queries every board rule asks.
#include <string>

#include "board/model/Corner.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "framework/Singleton.h"

class FloorManage : public Singleton<FloorManage> {
public:
    // The last pooled instances taken (scratch): floors, corners.
    engine::Ref<engine::GameObject> ObjTmp, ObjTmp1;

    // Every cell's floor and mask (always the dark set), then the borders.
    void InitFloor();
    void FloorInstantiate(int row, int col, const std::string& key, CellType cellType);
    // Lays every border piece: for each playable cell, column by column from
    // the left and upwards within a column, the outer corners, half edges and
    // inner corners its missing neighbours call for.
    void CornerInit(CellType cellType);
    void CornerInstantiate(int row, int col, CornerType cornerType, CornerDirectionType direction, CornerABType ab,
                           CellType cellType);
    // The border test: the cell lies outside the board or is a hole. Takes the
    // column first, then the row.
    static bool CheckSubNull(int col, int row);

    // The cell has no floor (outside the board) or its floor is a hole.
    static bool isNullGrid(int row, int col);
    // The cell has a floor and it takes a random piece at level start.
    static bool isCreateCandy(int row, int col);
};
