#pragma once
// Playing a level headless: the swaps of --moves are made as a player makes
// them (a drag from one cell towards the other, injected as soon as the
// board takes input and has settled), what happens is written to --events
// one JSON object a line, and the last line on standard output is the result.
// The same level, seed and moves give the same event file, byte for byte.
#include "Options.h"
#include "engine/Runtime.h"

namespace app {

// Runs the level that was entered (board::EnterLevelDirect) until the moves
// are played and the board has settled, or the level ended, or the frame cap.
// Returns the exit code: 0, or 1 when the event file cannot be written.
int PlayLevelHeadless(engine::Runtime& rt, const Options& o);

// The frame cap of a play without --frames.
int DefaultPlayFrames(std::size_t moves);

}  // namespace app
