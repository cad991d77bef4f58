#include "engine/Window.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Render.h"
#include "engine/Runtime.h"
#include "engine/Screen.h"
#include "engine/Time.h"

namespace engine {
namespace {

KeyCode MapKey(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (k - SDLK_F1));
    switch (k) {
        case SDLK_ESCAPE:
        case SDLK_AC_BACK: return KeyCode::Escape;  // the phone's back key
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return KeyCode::Return;
        case SDLK_BACKSPACE: return KeyCode::Backspace;
        case SDLK_TAB: return KeyCode::Tab;
        case SDLK_SPACE: return KeyCode::Space;
        case SDLK_DELETE: return KeyCode::Delete;
        case SDLK_INSERT: return KeyCode::Insert;
        case SDLK_HOME: return KeyCode::Home;
        case SDLK_END: return KeyCode::End;
        case SDLK_PAGEUP: return KeyCode::PageUp;
        case SDLK_PAGEDOWN: return KeyCode::PageDown;
        case SDLK_UP: return KeyCode::UpArrow;
        case SDLK_DOWN: return KeyCode::DownArrow;
        case SDLK_LEFT: return KeyCode::LeftArrow;
        case SDLK_RIGHT: return KeyCode::RightArrow;
        case SDLK_LSHIFT: return KeyCode::LeftShift;
        case SDLK_RSHIFT: return KeyCode::RightShift;
        case SDLK_LCTRL: return KeyCode::LeftControl;
        case SDLK_RCTRL: return KeyCode::RightControl;
        case SDLK_LALT: return KeyCode::LeftAlt;
        case SDLK_RALT: return KeyCode::RightAlt;
        default: return KeyCode::None;
    }
}

int MapButton(Uint8 b) {
    switch (b) {
        case SDL_BUTTON_LEFT: return 0;
        case SDL_BUTTON_RIGHT: return 1;
        case SDL_BUTTON_MIDDLE: return 2;
        default: return -1;
    }
}

}  // namespace

struct Window::Impl {
    Runtime* rt = nullptr;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int texW = 0, texH = 0;
    SDL_Rect dest{0, 0, 0, 0};

    ~Impl() {
        if (texture) SDL_DestroyTexture(texture);
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // The frame is the largest 9:16 rectangle the window holds, drawn at the
    // window's own pixels so nothing is scaled twice.
    void Fit() {
        int ww = 0, wh = 0;
        SDL_GetRendererOutputSize(renderer, &ww, &wh);
        if (ww <= 0 || wh <= 0) return;
        int h = wh, w = wh * Screen::kReferenceWidth / Screen::kReferenceHeight;
        if (w > ww) {
            w = ww;
            h = ww * Screen::kReferenceHeight / Screen::kReferenceWidth;
        }
        w = std::max(w, 9);
        h = std::max(h, 16);
        dest = {(ww - w) / 2, (wh - h) / 2, w, h};
        Screen::SetResolution(w, h);
    }

    Vec2 ToScreen(int x, int y) const {
        // Window coordinates may differ from renderer pixels on high-density screens.
        int ww = 0, wh = 0, rw = 0, rh = 0;
        SDL_GetWindowSize(window, &ww, &wh);
        SDL_GetRendererOutputSize(renderer, &rw, &rh);
        const float sx = ww > 0 ? static_cast<float>(rw) / ww : 1, sy = wh > 0 ? static_cast<float>(rh) / wh : 1;
        const float px = x * sx - dest.x, py = y * sy - dest.y;
        const float fx = dest.w > 0 ? px * Screen::width() / dest.w : px;
        const float fy = dest.h > 0 ? py * Screen::height() / dest.h : py;
        return {fx, Screen::height() - fy};
    }

    void Present() {
        const Bitmap& frame = FrameRenderer::Get().frame();
        if (frame.empty()) return;
        if (!texture || texW != frame.width() || texH != frame.height()) {
            if (texture) SDL_DestroyTexture(texture);
            texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, frame.width(), frame.height());
            texW = frame.width();
            texH = frame.height();
        }
        if (!texture) return;
        SDL_UpdateTexture(texture, nullptr, frame.data(), frame.width() * 4);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, &dest);
        SDL_RenderPresent(renderer);
    }

    bool Pump() {
        InputSystem& in = InputSystem::Get();
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
                case SDL_QUIT: return false;
                case SDL_WINDOWEVENT:
                    switch (e.window.event) {
                        case SDL_WINDOWEVENT_SIZE_CHANGED: Fit(); break;
                        case SDL_WINDOWEVENT_FOCUS_GAINED: rt->RaiseFocus(true); break;
                        case SDL_WINDOWEVENT_FOCUS_LOST:
                            in.QueueReleaseAll();
                            rt->RaiseFocus(false);
                            break;
                        case SDL_WINDOWEVENT_MINIMIZED: rt->RaisePause(true); break;
                        case SDL_WINDOWEVENT_RESTORED: rt->RaisePause(false); break;
                        default: break;
                    }
                    break;
                case SDL_MOUSEMOTION: in.QueueMouseMove(ToScreen(e.motion.x, e.motion.y)); break;
                case SDL_MOUSEBUTTONDOWN:
                case SDL_MOUSEBUTTONUP:
                    if (int b = MapButton(e.button.button); b >= 0)
                        in.QueueMouseButton(b, e.type == SDL_MOUSEBUTTONDOWN, ToScreen(e.button.x, e.button.y));
                    break;
                case SDL_KEYDOWN:
                case SDL_KEYUP:
                    if (e.key.repeat) break;
                    if (KeyCode k = MapKey(e.key.keysym.sym); k != KeyCode::None) in.QueueKey(k, e.type == SDL_KEYDOWN);
                    break;
                case SDL_TEXTINPUT: in.QueueText(e.text.text); break;
                default: break;
            }
        }
        return true;
    }
};

Window::Window(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Window::~Window() = default;

std::unique_ptr<Window> Window::Open(Runtime& rt, int width, int height, std::string& why) {
    const char* x11 = std::getenv("DISPLAY");
    const char* wl = std::getenv("WAYLAND_DISPLAY");
    if ((!x11 || !*x11) && (!wl || !*wl)) {
        why = "no display (DISPLAY and WAYLAND_DISPLAY are not set)";
        return nullptr;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        why = std::string("the display cannot be used: ") + SDL_GetError();
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->rt = &rt;
    impl->window = SDL_CreateWindow("Swapstead", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                    SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!impl->window) {
        why = std::string("no window: ") + SDL_GetError();
        return nullptr;
    }
    SDL_SetWindowMinimumSize(impl->window, 180, 320);
    impl->renderer = SDL_CreateRenderer(impl->window, -1, SDL_RENDERER_ACCELERATED);
    if (!impl->renderer) impl->renderer = SDL_CreateRenderer(impl->window, -1, SDL_RENDERER_SOFTWARE);
    if (!impl->renderer) {
        why = std::string("no renderer: ") + SDL_GetError();
        return nullptr;
    }
    float ddpi = 0;
    if (SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(impl->window), &ddpi, nullptr, nullptr) == 0 && ddpi > 0) Screen::SetDpi(ddpi);
    impl->Fit();
    FrameRenderer::Get().SetRenderEveryFrame(true);
    return std::unique_ptr<Window>(new Window(std::move(impl)));
}

int Window::Run(int maxFrames, const std::function<void(int)>& afterFrame) {
    using Clock = std::chrono::steady_clock;
    Runtime& rt = *impl_->rt;
    auto last = Clock::now();
    auto next = last;
    int frames = 0;
    while (maxFrames <= 0 || frames < maxFrames) {
        if (!impl_->Pump()) break;
        const auto now = Clock::now();
        const double dt = std::chrono::duration<double>(now - last).count();
        last = now;
        rt.Frame(std::clamp(dt, 0.0, 0.25));
        impl_->Present();
        ++frames;
        if (afterFrame) afterFrame(frames);
        if (rt.quitRequested()) break;
        const int fps = std::max(1, Time::targetFrameRate() > 0 ? Time::targetFrameRate() : 60);
        next += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
        const auto after = Clock::now();
        if (next > after) std::this_thread::sleep_until(next);
        else next = after;  // fell behind: do not try to catch up
    }
    rt.RaiseQuit();
    return frames;
}

}  // namespace engine
