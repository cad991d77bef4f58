#pragma once
// A demo scene of the window manager and the widgets: two stacked windows
// with their animations, the language window, a hole mask over a button,
// animated buttons, a tip, a screen shake, a bar sized by the rect helpers.
#include "engine/Runtime.h"

inline constexpr const char* kWindowsDemoScene = "WindowsDemo";

// Registers the demo's window and component types and the scene
// "WindowsDemo" (template assets/Scenes/WindowsDemo.json) with its setup.
void RegisterWindowsDemo(engine::Runtime& rt);

// The scene's setup (what RegisterWindowsDemo registers): wires the buttons.
// While the demo runs, a change of scene (the language window's restart)
// comes back to the demo, so the new language shows at once.
void SetUpWindowsDemo();
