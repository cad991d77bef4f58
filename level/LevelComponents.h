#pragma once
// The level layer's start-up call for the executable and the tests.
namespace level {

// Registers the level windows and their parts by type name for templates.
// Call once, with the engine's, the framework's and the board's registrations.
void RegisterLevelComponents();

}  // namespace level
