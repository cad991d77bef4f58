#pragma once
// The board's start-up calls for the executable.
namespace board {

// Registers the board's component types by name, for the scene "GameScene" and
// the board's templates. Call once, with the engine's own registrations.
void RegisterBoardComponents();

// Enters normal level `level` (or, with `difficult`, the hard-level ladder's
// level of that number) directly, a development option: checks the level file
// first (a missing or malformed one throws LevelFileError naming the file and
// the cell, before anything changes), registers "GameScene" when it is not
// yet, and loads that scene at once; its board then starts that level. The
// start spends a life as every level start does.
void EnterLevelDirect(int level, bool difficult = false);

}  // namespace board
