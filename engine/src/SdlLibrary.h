#pragma once
// Internal: SDL2, opened when a window or sound is first asked for. SDL2 links
// some fifty libraries (X11, Wayland, PulseAudio, ALSA and theirs); bound at
// every start they cost a headless run, which never opens a window, about a
// third of its start-up. SDL.h gives the types; only the calls below are used.
#include <SDL.h>

#include <string>

namespace engine {

struct Sdl {
    int (*InitSubSystem)(Uint32);
    void (*QuitSubSystem)(Uint32);
    const char* (*GetError)();
    const char* (*GetCurrentVideoDriver)();
    SDL_bool (*SetHintWithPriority)(const char*, const char*, SDL_HintPriority);
    SDL_Window* (*CreateWindow)(const char*, int, int, int, int, Uint32);
    void (*DestroyWindow)(SDL_Window*);
    void (*SetWindowMinimumSize)(SDL_Window*, int, int);
    void (*GetWindowSize)(SDL_Window*, int*, int*);
    int (*GetWindowDisplayIndex)(SDL_Window*);
    int (*GetDisplayDPI)(int, float*, float*, float*);
    SDL_Surface* (*GetWindowSurface)(SDL_Window*);
    int (*UpdateWindowSurface)(SDL_Window*);
    int (*UpdateWindowSurfaceRects)(SDL_Window*, const SDL_Rect*, int);
    int (*LockSurface)(SDL_Surface*);
    void (*UnlockSurface)(SDL_Surface*);
    int (*FillRect)(SDL_Surface*, const SDL_Rect*, Uint32);
    Uint32 (*MapRGB)(const SDL_PixelFormat*, Uint8, Uint8, Uint8);
    int (*ConvertPixels)(int, int, Uint32, const void*, int, Uint32, void*, int);
    int (*PollEvent)(SDL_Event*);
    SDL_RWops* (*RWFromFile)(const char*, const char*);
};

// The library once per process; null, with the reason in `why`, when it
// cannot be opened or lacks a call used here.
const Sdl* LoadSdl(std::string& why);

}  // namespace engine
