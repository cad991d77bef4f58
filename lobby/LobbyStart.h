#pragma once
// The lobby layer's start-up calls for the executable and the tests.
#include "engine/Runtime.h"

namespace lobby {

// The scene the game opens with: the first scene, which checks the story's
// content pack and then loads the lobby.
inline constexpr const char* kFirstScene = "MainScene";

// Registers the entry, overlay, pass-through, first-scene and lobby
// components and the first scene's windows by type name for templates. Call once, with the other layers' registrations.
void RegisterLobbyComponents();

// Registers the game's four scenes: "MainScene", "LevelScene", "GameScene"
// (whose set-up places the level's controller) and "LoadingScene".
void RegisterGameScenes(engine::Runtime& rt);

}  // namespace lobby
