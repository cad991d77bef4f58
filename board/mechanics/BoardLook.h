#pragma once
// What the board's per-frame passes read of each cell, taken in one quick
// walk: a pass that found nothing to do on a board that reads the same would
// find nothing again, so it may answer from its last run instead of walking
// the board once more. The look is finer than any one pass needs (every pass
// shares it), which only costs a pass a rescan now and then, never a wrong
// answer.
//
// A piece's answers to IsCanMove, IsCanDrop, IsCanChange and CanMatch3 are
// built from what is kept here (the piece itself, so its class; its kind,
// state, motion, isCanDrop, isCanChange, removeByC and the Top over it); a
// new override of those must add what it reads.
#include <cstdint>
#include <vector>

#include "engine/Object.h"

class GameManage;

// A floor is known by its handle and its number of Inits (its key, and so
// its hole and fall-through flags, change only there).
struct CellLook {
    engine::ObjectId piece, top, floor;
    std::int32_t candyType = 0, baseType = 0, row = 0, col = 0;
    std::uint32_t floorInits = 0;
    std::uint8_t state = 0, moveState = 0, skill = 0;
    std::uint8_t pieceBits = 0, topBits = 0;
    std::uint8_t spare[3] = {};
};

// The look of a whole board: the board itself, its size, the level load it
// plays, the collect line; then every cell, rows from the bottom.
struct BoardLook {
    engine::ObjectId board;
    int width = 0, height = 0;
    std::uint64_t levelLoad = 0;
    int collectLine = 0;
    std::vector<CellLook> cells;
    bool operator==(const BoardLook& o) const;

    // Reads the board as it stands; reuses the cells' buffer.
    void Take(GameManage& b);
};
