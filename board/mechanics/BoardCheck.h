#pragma once
// A look over the whole board that catches the faults no single step shows:
// pieces that left their cell without the grid knowing, pooled objects still
// standing in a cell, and, once the board has settled, empty cells that the
// gravity could still fill. Tests run it on every settled board; it changes
// nothing.
#include <string>
#include <vector>

namespace board {

// What is wrong with the board as it stands, one line per fault (row, column
// and key named); empty when all is well. Every piece in the grid must stand
// in exactly one cell, know that cell, be active, live on the board's piece
// parent and not wait in its pool, and be in no removal. With `settled` also:
// no empty playable cell that a refill, a fall, a slide or a portal can reach.
std::vector<std::string> CheckBoard(bool settled);

// The faults of CheckBoard on one line each, or "" when there are none.
std::string CheckBoardText(bool settled);

}  // namespace board
