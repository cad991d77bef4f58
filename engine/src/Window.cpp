#include "engine/Window.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/Bitmap.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Render.h"
#include "engine/Runtime.h"
#include "engine/Screen.h"
#include "engine/Time.h"
#include "SdlLibrary.h"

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

// Our pixels are R, G, B, A in memory. The usual window formats hold a pixel
// as a 32-bit word with blue in the low byte (ARGB8888, and RGB888, whose top
// byte nobody reads): red and blue trade places. Other formats go through SDL.
bool SwapsRedAndBlue(Uint32 format) {
    return SDL_BYTEORDER == SDL_LIL_ENDIAN && (format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888);
}

void SwapRedAndBlue(const std::uint32_t* from, Uint8* to, int n) {
    int x = 0;
#if defined(__SSE2__)
    const __m128i ag = _mm_set1_epi32(static_cast<int>(0xff00ff00u)), low = _mm_set1_epi32(0xff);
    for (; x + 4 <= n; x += 4) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x));
        const __m128i q = _mm_or_si128(_mm_and_si128(p, ag), _mm_or_si128(_mm_slli_epi32(_mm_and_si128(p, low), 16),
                                                                           _mm_and_si128(_mm_srli_epi32(p, 16), low)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x * 4), q);
    }
#endif
    for (; x < n; ++x) {
        const std::uint32_t p = from[x];
        const std::uint32_t q = (p & 0xff00ff00u) | ((p & 0xffu) << 16) | ((p >> 16) & 0xffu);
        std::memcpy(to + x * 4, &q, 4);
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
    const Sdl* sdl = nullptr;
    Runtime* rt = nullptr;
    SDL_Window* window = nullptr;
    SDL_Rect dest{0, 0, 0, 0};
    bool whole = true;  // the next picture goes out whole (first, resized, uncovered)
    Bitmap shown;       // the picture last sent, to send only the rows that change
    std::uint64_t shownStamp = 0;  // its stamp (see Bitmap::stamp)
    std::vector<SDL_Rect> rects;

    ~Impl() {
        if (rt) {
            FrameRenderer& fr = rt->Service<FrameRenderer>();
            fr.SetPresenter({});
            fr.SetRenderEveryFrame(false);
        }
        if (window) sdl->DestroyWindow(window);
        if (sdl) sdl->QuitSubSystem(SDL_INIT_VIDEO);
    }

    // The frame is the largest 9:16 rectangle the window holds, drawn at the
    // window's own pixels so nothing is scaled.
    void Fit() {
        SDL_Surface* surface = sdl->GetWindowSurface(window);
        if (!surface || surface->w <= 0 || surface->h <= 0) return;
        const int ww = surface->w, wh = surface->h;
        int h = wh, w = wh * Screen::kReferenceWidth / Screen::kReferenceHeight;
        if (w > ww) {
            w = ww;
            h = ww * Screen::kReferenceHeight / Screen::kReferenceWidth;
        }
        w = std::max(w, 9);
        h = std::max(h, 16);
        dest = {(ww - w) / 2, (wh - h) / 2, w, h};
        whole = true;
        Screen::SetResolution(w, h);
    }

    Vec2 ToScreen(int x, int y) const {
        // Window coordinates may differ from pixels on high-density screens.
        int ww = 0, wh = 0;
        sdl->GetWindowSize(window, &ww, &wh);
        SDL_Surface* surface = sdl->GetWindowSurface(window);
        const int rw = surface ? surface->w : ww, rh = surface ? surface->h : wh;
        const float sx = ww > 0 ? static_cast<float>(rw) / ww : 1, sy = wh > 0 ? static_cast<float>(rh) / wh : 1;
        const float px = x * sx - dest.x, py = y * sy - dest.y;
        const float fx = dest.w > 0 ? px * Screen::width() / dest.w : px;
        const float fy = dest.h > 0 ? py * Screen::height() / dest.h : py;
        return {fx, Screen::height() - fy};
    }

    // Shows a finished picture: copied into the window's own pixels (the
    // renderer's picture is the very one shown; no second drawing path), then
    // handed to the display, rows that did not change left out. The frame
    // renderer calls this while it paints the next frame, so the copy and the
    // display's work overlap that painting.
    void Present(const Bitmap& frame) {
        if (frame.empty()) return;
        SDL_Surface* surface = sdl->GetWindowSurface(window);
        if (!surface) return;
        // A picture of an older size (the window was just resized) waits for
        // the next one.
        if (frame.width() != dest.w || frame.height() != dest.h || dest.x + dest.w > surface->w ||
            dest.y + dest.h > surface->h)
            return;
        if (shown.width() != frame.width() || shown.height() != frame.height()) whole = true;
        if (SDL_MUSTLOCK(surface) && sdl->LockSurface(surface) != 0) return;
        auto* pixels = static_cast<Uint8*>(surface->pixels) + dest.y * surface->pitch +
                       dest.x * surface->format->BytesPerPixel;
        const std::size_t rowBytes = static_cast<std::size_t>(frame.width()) * 4;
        const bool swap = SwapsRedAndBlue(surface->format->format);
        auto send = [&](int y0, int y1) {
            if (swap) {
                for (int y = y0; y < y1; ++y) SwapRedAndBlue(frame.Row(y), pixels + y * surface->pitch, frame.width());
            } else {
                sdl->ConvertPixels(frame.width(), y1 - y0, SDL_PIXELFORMAT_RGBA32, frame.Row(y0), frame.width() * 4,
                                  surface->format->format, pixels + y0 * surface->pitch, surface->pitch);
            }
            std::memcpy(shown.Row(y0), frame.Row(y0), rowBytes * static_cast<std::size_t>(y1 - y0));
            rects.push_back({dest.x, dest.y + y0, dest.w, y1 - y0});
        };
        rects.clear();
        if (whole) {
            sdl->FillRect(surface, nullptr, sdl->MapRGB(surface->format, 0, 0, 0));
            shown = Bitmap(frame.width(), frame.height());
            send(0, frame.height());
        } else {
            // The frame renderer knows which rows can differ from the frame
            // before; when that is the picture shown, only those are compared.
            const FrameRenderer::Change& change = rt->Service<FrameRenderer>().frameChange();
            const bool known = change.since != 0 && change.since == shownStamp && change.bandRows > 0 &&
                               change.bands.size() == static_cast<std::size_t>((frame.height() + change.bandRows - 1) / change.bandRows);
            auto differs = [&](int row) {
                if (known && !change.bands[static_cast<std::size_t>(row / change.bandRows)]) return false;
                return std::memcmp(frame.Row(row), shown.Row(row), rowBytes) != 0;
            };
            // Runs of changed rows, with short gaps bridged: one copy each.
            int y = 0;
            while (y < frame.height()) {
                if (!differs(y)) {
                    ++y;
                    continue;
                }
                int end = y + 1, gap = 0;
                for (int r = end; r < frame.height() && gap < 8; ++r) {
                    if (differs(r)) {
                        end = r + 1;
                        gap = 0;
                    } else {
                        ++gap;
                    }
                }
                send(y, end);
                y = end;
            }
        }
        shownStamp = frame.stamp();
        if (SDL_MUSTLOCK(surface)) sdl->UnlockSurface(surface);
        if (whole) sdl->UpdateWindowSurface(window);
        else if (!rects.empty()) sdl->UpdateWindowSurfaceRects(window, rects.data(), static_cast<int>(rects.size()));
        whole = false;
    }

    Bitmap Shown() {
        SDL_Surface* surface = sdl->GetWindowSurface(window);
        if (!surface || dest.w <= 0 || dest.h <= 0) return {};
        Bitmap out(dest.w, dest.h);
        if (SDL_MUSTLOCK(surface) && sdl->LockSurface(surface) != 0) return {};
        const auto* pixels = static_cast<const Uint8*>(surface->pixels) + dest.y * surface->pitch +
                             dest.x * surface->format->BytesPerPixel;
        sdl->ConvertPixels(dest.w, dest.h, surface->format->format, pixels, surface->pitch, SDL_PIXELFORMAT_RGBA32,
                          out.data(), dest.w * 4);
        if (SDL_MUSTLOCK(surface)) sdl->UnlockSurface(surface);
        return out;
    }

    bool Pump() {
        InputSystem& in = InputSystem::Get();
        SDL_Event e;
        while (sdl->PollEvent(&e)) {
            switch (e.type) {
                case SDL_QUIT: return false;
                case SDL_WINDOWEVENT:
                    switch (e.window.event) {
                        case SDL_WINDOWEVENT_SIZE_CHANGED: Fit(); break;
                        case SDL_WINDOWEVENT_EXPOSED: whole = true; break;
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
    const char* driver = std::getenv("SDL_VIDEODRIVER");  // asked for by name: SDL decides
    if ((!x11 || !*x11) && (!wl || !*wl) && (!driver || !*driver)) {
        why = "no display (DISPLAY and WAYLAND_DISPLAY are not set)";
        return nullptr;
    }
    const Sdl* sdl = LoadSdl(why);
    if (!sdl) return nullptr;
    if (sdl->InitSubSystem(SDL_INIT_VIDEO) != 0) {
        why = std::string("the display cannot be used: ") + sdl->GetError();
        return nullptr;
    }
    // Our pictures are finished pixels. On X11 the window's own shared-memory
    // image takes them row span by row span; SDL's default there is a GL
    // texture of the whole window, uploaded and drawn again every frame
    // (in software, with a thread per core, on a machine without a GPU). An
    // SDL_FRAMEBUFFER_ACCELERATION set by the player still decides.
    if (const char* video = sdl->GetCurrentVideoDriver(); video && std::strcmp(video, "x11") == 0)
        sdl->SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    auto impl = std::make_unique<Impl>();
    impl->sdl = sdl;
    impl->window = sdl->CreateWindow("Swapstead", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                    SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!impl->window) {
        why = std::string("no window: ") + sdl->GetError();
        return nullptr;
    }
    sdl->SetWindowMinimumSize(impl->window, 180, 320);
    if (!sdl->GetWindowSurface(impl->window)) {
        why = std::string("no window surface: ") + sdl->GetError();
        return nullptr;
    }
    impl->rt = &rt;
    float ddpi = 0;
    if (sdl->GetDisplayDPI(sdl->GetWindowDisplayIndex(impl->window), &ddpi, nullptr, nullptr) == 0 && ddpi > 0) Screen::SetDpi(ddpi);
    impl->Fit();
    FrameRenderer& fr = FrameRenderer::Get();
    fr.SetRenderEveryFrame(true);
    Impl* raw = impl.get();
    fr.SetPresenter([raw](const Bitmap& frame) { raw->Present(frame); });
    return std::unique_ptr<Window>(new Window(std::move(impl)));
}

Bitmap Window::Shown() const { return impl_->Shown(); }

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
        // The frame's drawing shows the previous picture while it paints this one.
        rt.Frame(std::clamp(dt, 0.0, 0.25));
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
