#pragma once
// Playing a level headless: the swaps of --moves, or with --autoplay the move
// finder's best swap each time the board takes input, are made as a player
// makes them (a drag from one cell towards the other, injected as soon as the
// board takes input and has settled), what happens is written to --events
// one JSON object a line, and the last line on standard output is the result.
// The same level, seed and moves give the same event file, byte for byte.
#include <ostream>

#include "Options.h"
#include "engine/Runtime.h"

namespace app {

// How a play ended.
struct PlayOutcome {
    int result = 0;  // the level scene's answer: 0 still running, 1 won, 2 lost
    int score = 0, stars = 0, movesLeft = 0, frames = 0;
    bool capped = false;  // the frame cap came first
};

// Runs the level that was entered (board::EnterLevelDirect) until the moves
// are played (or, with autoplay, none is left to play) and the board has
// settled, or the level ended, or the frame cap; writes the events to
// `events` when it is not null. Prints nothing.
PlayOutcome PlayLevel(engine::Runtime& rt, const Options& o, std::ostream* events);

// PlayLevel with the event file of the options and the result line.
// Returns the exit code: 0, or 1 when the event file cannot be written.
int PlayLevelHeadless(engine::Runtime& rt, const Options& o);

// The frame cap of a play without --frames: for a list of moves, or for
// autoplay (moves is then the level's move count).
int DefaultPlayFrames(std::size_t moves);
int DefaultAutoplayFrames(int levelMoves);

}  // namespace app
