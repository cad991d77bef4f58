#pragma once
// The lobby layer's start-up calls for the executable and the tests.
#include "engine/Runtime.h"

namespace lobby {

// The scene the game opens with: the lobby.
inline constexpr const char* kFirstScene = "LevelScene";

// Registers the entry, overlay, pass-through and lobby components by type
// name for templates. Call once, with the other layers' registrations.
void RegisterLobbyComponents();

// Registers the game's four scenes: "MainScene", "LevelScene", "GameScene"
// (whose set-up places the level's controller) and "LoadingScene".
void RegisterGameScenes(engine::Runtime& rt);

}  // namespace lobby
