#pragma once
// Internal: SDL2, opened when a window or sound is first asked for. SDL2 links
// some fifty libraries (X11, Wayland, PulseAudio, ALSA and theirs); bound at
// every start they cost a headless run, which never opens a window, about a
// third of its start-up. SDL.h gives the types (each pointer has the type of
// SDL's own declaration); only the calls below are used.
#include <SDL.h>

#include <string>

namespace engine {

struct Sdl {
    decltype(&SDL_InitSubSystem) InitSubSystem;
    decltype(&SDL_QuitSubSystem) QuitSubSystem;
    decltype(&SDL_GetError) GetError;
    decltype(&SDL_GetCurrentVideoDriver) GetCurrentVideoDriver;
    decltype(&SDL_SetHintWithPriority) SetHintWithPriority;
    decltype(&SDL_CreateWindow) CreateWindow;
    decltype(&SDL_DestroyWindow) DestroyWindow;
    decltype(&SDL_SetWindowMinimumSize) SetWindowMinimumSize;
    decltype(&SDL_GetWindowSize) GetWindowSize;
    decltype(&SDL_GetWindowDisplayIndex) GetWindowDisplayIndex;
    decltype(&SDL_GetDisplayDPI) GetDisplayDPI;
    decltype(&SDL_GetWindowSurface) GetWindowSurface;
    decltype(&SDL_UpdateWindowSurface) UpdateWindowSurface;
    decltype(&SDL_UpdateWindowSurfaceRects) UpdateWindowSurfaceRects;
    decltype(&SDL_LockSurface) LockSurface;
    decltype(&SDL_UnlockSurface) UnlockSurface;
    decltype(&SDL_FillRect) FillRect;
    decltype(&SDL_MapRGB) MapRGB;
    decltype(&SDL_ConvertPixels) ConvertPixels;
    decltype(&SDL_PollEvent) PollEvent;
    decltype(&SDL_RWFromFile) RWFromFile;
};

// The library once per process; null, with the reason in `why`, when it
// cannot be opened or lacks a call used here.
const Sdl* LoadSdl(std::string& why);

}  // namespace engine
