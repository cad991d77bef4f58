#pragma once
// The SDL2 window back end: a resizable portrait window showing the frame the
// software renderer draws, letterboxed to keep the 9:16 shape, with the mouse
// and keyboard fed to Input. Headless runs use no back end at all.
//
// The window shows the renderer's own picture, copied into its pixels: a
// screenshot is what the window shows. Each frame's drawing shows the previous
// picture while the painter's threads paint the new one, so the window is one
// frame behind the game.
#include <functional>
#include <memory>
#include <string>

#include "engine/Bitmap.h"

namespace engine {

class Runtime;

class Window {
public:
    // Opens the window when a display is there (DISPLAY or WAYLAND_DISPLAY set,
    // or SDL_VIDEODRIVER naming one, and SDL's video starts); null otherwise,
    // with `why` in one line.
    static std::unique_ptr<Window> Open(Runtime& rt, int width, int height, std::string& why);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Runs frames at the runtime's target frame rate (60) until the window is
    // closed, the game asks to quit or `maxFrames` (> 0) frames have run;
    // afterFrame(n) is called after frame n (from 1). Returns the frames run.
    int Run(int maxFrames, const std::function<void(int)>& afterFrame = {});

    // The picture the window shows now (the 9:16 area, without the bars).
    Bitmap Shown() const;

private:
    struct Impl;
    explicit Window(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
