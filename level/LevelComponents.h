#pragma once
// The level layer's start-up call for the executable and the tests.
namespace level {

// Registers the level windows and their parts by type name for templates.
// Call once, with the engine's, the framework's and the board's registrations.
void RegisterLevelComponents();

// Puts the level's own result windows (win tip, win, buy moves) behind the
// level-end seam of the current runtime. Call once the runtime exists;
// without it a level ends through the seam's defaults.
void RegisterLevelWindows();

}  // namespace level
