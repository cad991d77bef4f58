#include "SdlLibrary.h"

#include <mutex>

#include "engine/SharedLibrary.h"

namespace engine {

const Sdl* LoadSdl(std::string& why) {
    static std::once_flag once;
    static Sdl sdl{};
    static const Sdl* loaded = nullptr;
    static std::string failure;
    std::call_once(once, [] {
        static SharedLibrary lib;
        std::string error;
        if (!lib.Open({"libSDL2-2.0.so.0", "libSDL2.so"}, error)) {
            failure = "SDL2 could not be loaded: " + error;
            return;
        }
        bool complete = true;
        auto bind = [&](auto& fn, const char* symbol) { complete = lib.Bind(fn, symbol) && complete; };
        bind(sdl.InitSubSystem, "SDL_InitSubSystem");
        bind(sdl.QuitSubSystem, "SDL_QuitSubSystem");
        bind(sdl.GetError, "SDL_GetError");
        bind(sdl.GetCurrentVideoDriver, "SDL_GetCurrentVideoDriver");
        bind(sdl.SetHintWithPriority, "SDL_SetHintWithPriority");
        bind(sdl.CreateWindow, "SDL_CreateWindow");
        bind(sdl.DestroyWindow, "SDL_DestroyWindow");
        bind(sdl.SetWindowMinimumSize, "SDL_SetWindowMinimumSize");
        bind(sdl.GetWindowSize, "SDL_GetWindowSize");
        bind(sdl.GetWindowDisplayIndex, "SDL_GetWindowDisplayIndex");
        bind(sdl.GetDisplayDPI, "SDL_GetDisplayDPI");
        bind(sdl.GetWindowSurface, "SDL_GetWindowSurface");
        bind(sdl.UpdateWindowSurface, "SDL_UpdateWindowSurface");
        bind(sdl.UpdateWindowSurfaceRects, "SDL_UpdateWindowSurfaceRects");
        bind(sdl.LockSurface, "SDL_LockSurface");
        bind(sdl.UnlockSurface, "SDL_UnlockSurface");
        bind(sdl.FillRect, "SDL_FillRect");
        bind(sdl.MapRGB, "SDL_MapRGB");
        bind(sdl.ConvertPixels, "SDL_ConvertPixels");
        bind(sdl.PollEvent, "SDL_PollEvent");
        bind(sdl.RWFromFile, "SDL_RWFromFile");
        if (!complete) {
            failure = "SDL2 lacks a call the game uses";
            return;
        }
        loaded = &sdl;
    });
    why = failure;
    return loaded;
}

}  // namespace engine
