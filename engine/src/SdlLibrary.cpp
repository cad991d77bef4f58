/*
 * Fills the Sdl table of function pointers from the SDL2 shared library at run time, so callers
 * reach SDL through the returned table rather than by linking to it. OpenLibraryOnce does the
 * opening, and the callback binds each pointer by its symbol name.
 */
#include "SdlLibrary.h"

#include "engine/SharedLibrary.h"

namespace engine {

const Sdl* LoadSdl(std::string& why) {
    return OpenLibraryOnce<Sdl>({"libSDL2-2.0.so.0", "libSDL2.so"}, "SDL2", [](SharedLibrary::Binder& bind, Sdl& sdl) {
        // The compiler cannot check that a name matches the member it fills, so keep each pair in
        // step. A newly used SDL call needs both a member in Sdl and a line here.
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
        return std::string();
    }, why);
}

}  // namespace engine
