#pragma once
// The border pieces laid around the playable cells: outer corners, inner
// corners and the half edges between them. They are registered in no grid and
// stay under the board's corner parent until the level scene goes.
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "framework/SceneObjectManager.h"

// Which of the sprite bank's two sets a piece is drawn with.
enum class CellType { Dark = 0, Light = 1 };
// Interior: an inner corner; Line: half of an edge; OutSide: an outer corner.
enum class CornerType { Interior = 0, Line = 1, OutSide = 2 };
enum class CornerDirectionType { Left = 0, Top = 1, Right = 2, Bot = 3 };
// Which half of an edge a Line piece covers: A the left or lower half, B the
// right or upper half.
enum class CornerABType { A = 0, B = 1 };

class Corner : public engine::Behaviour {
public:
    // Places the piece on the cell's corner or edge that the type and
    // direction name, with the sprite of that type and direction.
    virtual void InitCorner(int row, int col, CornerType cornerType, CornerDirectionType direction, CornerABType ab,
                            CellType cellType);
};
class CornerObj : public Corner {};
class CornerPool : public PoolObject {};
