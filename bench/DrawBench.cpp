// Cost of drawing one frame through the software renderer.
//
// BM_LevelFrame: what a level shows while the player plays, at the default
// 540 x 960 window and at full HD (1080 x 1920): the background, a 9 x 9 board
// of floor tiles, pieces, specials and jelly, the HUD (goal panel, moves,
// score bar, boosters) and a burst of effects (puffs, a row-clearer beam,
// pieces flying to the goal panel). Wall time, since the painter uses several
// cores. Every frame is painted whole here.
//
// BM_WindowLevelFrame: the same level in the window at those sizes, frames
// paced at 60 per second as the game runs them: "fps" is what the window
// keeps, "work_ms" the median time a frame takes before it waits for its turn
// (the game's step, the drawing and showing the previous picture), "cpu_ms"
// the CPU a frame takes on all of the process's threads, and "painted" the
// median share of the picture a frame paints again. The third
// argument shakes the camera, so that every row of every frame changes (the
// window sends only the rows that change). Needs a display; on a machine
// without one, run it under Xvfb.
//
// BM_DrawFrame: a stress frame, a board's worth of sprites (up to 2,000) under
// a UI of images and texts (up to 200 elements).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <ctime>
#include <string>
#include <vector>
#include <unistd.h>

#include "engine/Camera.h"
#include "engine/Log.h"
#include "engine/ParticleSystem.h"
#include "engine/Presentation.h"
#include "engine/Render.h"
#include "engine/Runtime.h"
#include "engine/Screen.h"
#include "engine/SpriteRenderer.h"
#include "engine/Time.h"
#include "engine/UI.h"
#include "engine/Window.h"

namespace {

using namespace engine;

const char* const kPieces[] = {"candy_red", "candy_yellow", "candy_blue", "candy_green", "candy_purple", "candy_orange"};

SpriteRenderer* Sprite(const std::string& path, Vec3 pos, int order, Transform* parent = nullptr) {
    auto* sr = GameObject::Create("Sprite", parent)->AddComponent<SpriteRenderer>();
    sr->SetSprite(path);
    sr->transform()->SetPosition(pos);
    sr->SetSortingOrder(order);
    return sr;
}

RectTransform* UiRect(Transform* parent, Vec2 anchor, Vec2 pos, Vec2 size) {
    auto* go = GameObject::Create("UI", parent);
    auto* rt = go->AddComponent<RectTransform>();
    rt->SetAnchorMin(anchor);
    rt->SetAnchorMax(anchor);
    rt->SetAnchoredPosition(pos);
    rt->SetSizeDelta(size);
    return rt;
}

Image* UiImage(Transform* parent, const std::string& sprite, Vec2 anchor, Vec2 pos, Vec2 size) {
    auto* img = UiRect(parent, anchor, pos, size)->gameObject()->AddComponent<Image>();
    img->SetSprite(sprite);
    img->SetType(Image::Type::Sliced);
    return img;
}

Text* UiText(Transform* parent, const std::string& text, Vec2 anchor, Vec2 pos, Vec2 size, int fontSize) {
    auto* t = UiRect(parent, anchor, pos, size)->gameObject()->AddComponent<Text>();
    t->SetText(text);
    t->SetFontSize(fontSize);
    t->SetAlignment(TextAnchor::MiddleCenter);
    return t;
}

void BuildLevel() {
    auto* cam = GameObject::Create("Main Camera")->AddComponent<Camera>();
    cam->transform()->SetPosition({0, 0, -10});
    cam->SetOrthographicSize(6.4f);  // the board's screen fit on a 9:16 screen
    cam->SetBackgroundColor({0.15f, 0.2f, 0.22f, 1});

    // The background covers the whole view (12.8 x 7.2 units).
    Sprite("GameScene/BG/bg_level", {0, 0, 0}, -10)->transform()->SetLocalScale({6.8f, 6.8f, 1});

    // The board: 9 x 9 cells, pitch 0.76, row 0 at the bottom.
    auto* board = GameObject::Create("GameManage")->transform();
    board->SetPosition({0, 0.4f - 0.38f * 9, 0});
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 9; ++c) {
            const Vec3 at{(c + 0.5f) * 0.76f - 9 * 0.38f, (r + 1) * 0.76f + board->position().y, 0};
            Sprite((r + c) % 2 ? "GameScene/GameObj/Element/Floor/floor_dark" : "GameScene/GameObj/Element/Floor/floor_light",
                   at, 0, board);
            const int k = (r * 7 + c * 3 + r * c) % 6;
            Sprite(std::string("GameScene/GameObj/Element/Candy/") + kPieces[k], at, 6, board);
            if ((r * 9 + c) % 13 == 0) Sprite("GameScene/GameObj/Element/Candy/CandyH", at, 7, board);
            if (r < 2) Sprite("GameScene/GameObj/Element/Top/jelly_1", at, 8, board);
        }

    // Effects: puffs where pieces went, a row clearer's beam, pieces flying to
    // the goal panel (turned and grown as they fly).
    for (int i = 0; i < 6; ++i) {
        auto* ps = GameObject::Create("Puff")->AddComponent<ParticleSystem>();
        ps->transform()->SetPosition({-2.5f + i, -1.0f + 0.4f * i, 0});
        ps->loop = true;
        ps->duration = 0.2f;
        ps->burstCount = 16;
        ps->startSize = 0.35f;
        ps->startSpeed = 2.0f;
        ps->startColor = {1, 0.9f, 0.5f, 1};
        ps->SetSortingOrder(20);
    }
    Sprite("FXPre/Skill/Skill_H_static/rocket", {0, -0.5f, 0}, 21)->transform()->SetLocalScale({1.5f, 9.0f, 1});
    Sprite("FXPre/Skill/Skill_H_static/rocket", {0, -0.5f, 0}, 21)->transform()->SetLocalEulerAngles({0, 0, 90});
    for (int i = 0; i < 10; ++i) {
        auto* fly = Sprite(std::string("GameScene/GameObj/Element/Candy/") + kPieces[i % 6],
                           {-3.0f + 0.6f * i, 2.5f + 0.25f * i, 0}, 22);
        fly->transform()->SetLocalEulerAngles({0, 0, 17.0f * i});
        fly->transform()->SetLocalScale({1.0f + 0.08f * i, 1.0f + 0.08f * i, 1});
    }

    // The HUD, on the 1080 x 1920 reference canvas.
    auto* canvasGo = GameObject::Create("Canvas");
    canvasGo->AddComponent<RectTransform>();
    canvasGo->AddComponent<Canvas>();
    Transform* hud = canvasGo->transform();
    const Vec2 top{0.5f, 1}, bottom{0.5f, 0};
    UiImage(hud, "UI/Common/panel_top", top, {0, -150}, {1080, 300});
    UiImage(hud, "UI/Common/panel_goal", top, {-260, -150}, {420, 220});
    for (int g = 0; g < 3; ++g) {
        UiImage(hud, std::string("GameScene/GameObj/Element/Candy/") + kPieces[g], top, {-390.0f + 130 * g, -130}, {96, 96});
        UiText(hud, std::to_string(20 - 7 * g), top, {-390.0f + 130 * g, -205}, {110, 50}, 40);
    }
    UiText(hud, "Moves", top, {230, -90}, {240, 60}, 40);
    UiText(hud, "25", top, {230, -170}, {240, 100}, 80);
    UiText(hud, "Score 12850", top, {0, -330}, {600, 60}, 44);
    auto* bar = UiImage(hud, "UI/Common/bar_fill", top, {0, -385}, {900, 36});
    bar->SetType(Image::Type::Filled);
    bar->SetFillMethod(Image::FillMethod::Horizontal);
    bar->SetFillAmount(0.62f);
    for (int s = 0; s < 3; ++s) UiImage(hud, "UI/Common/icon_star", top, {-200.0f + 260 * s, -385}, {64, 64});
    UiImage(hud, "UI/Common/btn_pause", top, {470, -60}, {110, 110});
    UiImage(hud, "UI/Common/panel_bottom", bottom, {0, 110}, {1080, 220});
    for (int b = 0; b < 5; ++b) {
        UiImage(hud, "UI/Common/btn_green", bottom, {-400.0f + 200 * b, 110}, {170, 170});
        UiImage(hud, "UI/Icon/booster_" + std::to_string(b), bottom, {-400.0f + 200 * b, 120}, {110, 110});
        UiText(hud, std::to_string(b + 1), bottom, {-340.0f + 200 * b, 50}, {60, 50}, 36);
    }
}

RuntimeOptions Options(const std::filesystem::path& dir) {
    RuntimeOptions o;
    o.assetsDir = SWAPSTEAD_BENCH_ASSETS;
    o.dataDir = dir;
    o.seed = 1;
    o.now = 1767258000;
    return o;
}

void BM_LevelFrame(benchmark::State& state) {
    Log::SetConsole(false);
    RegisterPresentationComponents();
    const auto dir = std::filesystem::temp_directory_path() / ("swapstead-levelbench-" + std::to_string(::getpid()));
    {
        Runtime rt(Options(dir));
        Screen::SetResolution(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
        BuildLevel();
        rt.Step(20);  // the puffs are out
        auto& fr = FrameRenderer::Get();
        // The whole picture every time, as when everything moves: a frame
        // where little changes repaints little (see BM_WindowLevelFrame's
        // "painted").
        fr.SetRepaintChangedOnly(false);
        fr.Render();  // pictures are drawn and text rendered once, outside the timing
        for (auto _ : state) {
            fr.Render();
            benchmark::DoNotOptimize(fr.frame().data());
        }
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LevelFrame)->Args({540, 960})->Args({1080, 1920})->Unit(benchmark::kMillisecond)->UseRealTime();

// Moves the camera a pixel or two every frame, as a screen shake does.
struct Shake : Behaviour {
    int frame = 0;
    void Update() override {
        ++frame;
        transform()->SetPosition({0.01f * (frame % 3), 0.01f * (frame % 2), -10});
    }
};

double ProcessCpuMs() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

}  // namespace

// Runs 120 frames unpaced, back to back, and sets the window benchmarks'
// counters "work_ms", "cpu_ms", "painted" (medians), "painted_max" and "width".
void MeasureWindowFrames(engine::Window& window, benchmark::State& state) {
    Time::SetTargetFrameRate(100000);
    using Clock = std::chrono::steady_clock;
    std::vector<double> work, painted, cpu;
    auto last = Clock::now();
    double lastCpu = ProcessCpuMs();
    window.Run(120, [&](int) {
        const auto now = Clock::now();
        const double nowCpu = ProcessCpuMs();
        work.push_back(std::chrono::duration<double, std::milli>(now - last).count());
        cpu.push_back(nowCpu - lastCpu);
        painted.push_back(static_cast<double>(FrameRenderer::Get().lastPaintedPixels()) / (Screen::width() * Screen::height()));
        last = now;
        lastCpu = nowCpu;
    });
    for (auto* v : {&work, &painted, &cpu}) std::sort(v->begin(), v->end());
    if (!work.empty()) state.counters["work_ms"] = work[work.size() / 2];
    if (!cpu.empty()) state.counters["cpu_ms"] = cpu[cpu.size() / 2];
    if (!painted.empty()) state.counters["painted"] = painted[painted.size() / 2];
    if (!painted.empty()) state.counters["painted_max"] = painted.back();
    state.counters["width"] = Screen::width();
}

namespace {

void BM_WindowLevelFrame(benchmark::State& state) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        state.SkipWithError("no display (run under Xvfb)");
        return;
    }
    Log::SetConsole(false);
    RegisterPresentationComponents();
    const auto dir = std::filesystem::temp_directory_path() / ("swapstead-windowbench-" + std::to_string(::getpid()));
    {
        Runtime rt(Options(dir));
        std::string why;
        auto window = Window::Open(rt, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), why);
        if (!window) {
            state.SkipWithError(why.c_str());
            return;
        }
        BuildLevel();
        if (state.range(2)) Camera::main()->gameObject()->AddComponent<Shake>();
        window->Run(20);
        int frames = 0;
        for (auto _ : state) frames += window->Run(60);
        state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
        // Unpaced, frames run back to back: how long one takes.
        MeasureWindowFrames(*window, state);
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_WindowLevelFrame)->Args({540, 960, 0})->Args({1080, 1920, 0})->Args({1080, 1920, 1})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BuildStress(int sprites, int uiElements) {
    auto* cam = GameObject::Create("Main Camera")->AddComponent<Camera>();
    cam->transform()->SetPosition({0, 0, -10});
    cam->SetOrthographicSize(9.6f);
    static const char* const kAll[] = {"candy_red", "candy_yellow", "candy_blue", "candy_green", "candy_purple",
                                       "candy_orange", "CandyH", "colorball"};
    for (int i = 0; i < sprites; ++i) {
        // Rows of 40 spread over the view, so pieces overlap as a busy board does.
        Sprite(std::string("GameScene/GameObj/Element/Candy/") + kAll[i % 8],
               {-5.0f + (i % 40) * 0.25f, -9.0f + (i / 40) * 0.36f, 0}, i % 3);
    }
    auto* canvasGo = GameObject::Create("Canvas");
    canvasGo->AddComponent<RectTransform>();
    canvasGo->AddComponent<Canvas>();
    for (int i = 0; i < uiElements; ++i) {
        const Vec2 centre{0.5f, 0.5f}, at{-400.0f + (i % 10) * 90.0f, -900.0f + (i / 10) * 90.0f};
        if (i % 2 == 0) UiImage(canvasGo->transform(), "UI/Common/btn_green", centre, at, {160, 80});
        else UiText(canvasGo->transform(), "Item " + std::to_string(i), centre, at, {160, 80}, 36);
    }
}

void BM_DrawFrame(benchmark::State& state) {
    Log::SetConsole(false);
    RegisterPresentationComponents();
    const auto dir = std::filesystem::temp_directory_path() / ("swapstead-drawbench-" + std::to_string(::getpid()));
    {
        Runtime rt(Options(dir));
        Screen::SetResolution(static_cast<int>(state.range(2)), static_cast<int>(state.range(3)));
        BuildStress(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
        auto& fr = FrameRenderer::Get();
        fr.SetRepaintChangedOnly(false);
        fr.Render();
        for (auto _ : state) {
            fr.Render();
            benchmark::DoNotOptimize(fr.frame().data());
        }
        state.SetItemsProcessed(state.iterations() * (state.range(0) + state.range(1)));
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_DrawFrame)
    ->Args({2000, 200, 540, 960})
    ->Args({2000, 200, 1080, 1920})
    ->Args({2000, 0, 540, 960})
    ->Args({0, 200, 540, 960})
    ->Args({81, 60, 540, 960})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
