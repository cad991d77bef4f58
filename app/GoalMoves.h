#pragma once
// The move a player who plays for the goals picks: among the finder's moves,
// those that remove, hit or free goal pieces come first, the most goal work
// first, then the rest as the finder lists them (equal ones keep the finder's
// order too). Only the headless player uses this order; the hint keeps the
// finder's.
#include <vector>

#include "board/mechanics/MoveFinder.h"

namespace app {

// The finder's moves the rules take (RealMoves of a search just run),
// goal moves first. Reads the board as it stands; draws nothing at random.
std::vector<MovePair> GoalOrderedMoves(const MoveFinder& finder);

}  // namespace app
