#pragma once
// The board's gravity. One step moves every movable piece down as far as it
// can, lets a blocked piece slide one column sideways into a cell that nothing
// above can fill, passes pieces through see-through holes, refills each column
// from its spawn cell with new pieces (CandyManage::GetRandomCandy), and moves
// pieces through portals from an exit's column to the paired entrance. The
// step decides the cells at once and starts each piece's movement; the piece
// animates itself along the path it is given.
#include <optional>
#include <vector>

#include "board/mechanics/BoardLook.h"
#include "board/model/BoardTypes.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "framework/Singleton.h"

class Candy;

// One node of FindPath's search: a cell and the branches still to try.
struct PathGrid {
    int row = 0, col = 0;
    bool up = false, leftup = false, rightup = false;
    bool findEnd = false;
};

class DropManage : public Singleton<DropManage> {
public:
    // The path being built: cells in visiting order, the first the start cell.
    std::vector<CellPos> fallingIfmList;
    // New pieces the current refill sent into each column.
    std::vector<int> preFillObjects;
    std::vector<CellPos> fallingIfmList2;
    CellPos preFallingToPos;
    std::vector<engine::Vec3> path;
    // Pieces taken through the current portal.
    int index = 0;
    std::vector<PathGrid> findPathList;

    // One gravity step.
    void FallingObject();
    // The level ends: the lists are made again by the next level's first step.
    void ExitGame();

    void ObjectFalling(int row, int col);
    CellPos decideFallingIndex(int row, int col);
    void CreatObjectFillEmpty(int col);
    void creatObjectFill(int row, int col);
    void ChuansongFalling(int row, int col);
    void resetFalling();
    // The cell holds a movable piece.
    bool isCanFall(int row, int col);
    // The cell is no hole and holds no piece.
    bool isCanBeFall(int row, int col);
    // Something above can fill the empty cell straight down (or by a path).
    bool ifHavaObjectCanVerticalfallInto(int row, int col);
    bool CheckTopDown(int row, int col);
    bool FindUp(int row, int col);
    bool CheckChuansongDrop(int row, int col);
    bool CheckChuanSong(int row, int col);
    bool FindPath(int row, int col);

private:
    bool ready_ = false;
    // A step that moved nothing leaves the board as it found it, and the one
    // after it on a board that reads the same moves nothing either: it only
    // draws again, once for every piece that could not fall straight and
    // tried to slide. So such a step is not walked again while the board reads
    // the same: its draws are made as they were, and the scratch it leaves
    // (the path list, the search stack, the refill counts) is left as it was.
    struct QuietStep {
        BoardLook look;
        bool valid = false;
        int draws = 0;
        bool pathCleared = false, searched = false;
        std::vector<PathGrid> search;
    };
    QuietStep quiet_;
    BoardLook now_;
    // This step so far: slide draws made; a piece moved or came in; the path
    // list or the search stack was written.
    int draws_ = 0;
    bool moved_ = false, pathCleared_ = false, searched_ = false;
    CellPos Slide(int row, int col, CellPos current);
    PathGrid Node(int row, int col);
    bool CheckChuanSong(int row, int col, int depth);
};
