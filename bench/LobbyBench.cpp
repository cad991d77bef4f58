// BM_WindowLobbyFrame: the lobby in the window, as the game starts it (the
// first scene's check, then the lobby on its main page with the house page's
// room beside it), left alone: what a frame costs while the player only looks
// at it. The counters are those of BM_WindowLevelFrame (DrawBench.cpp), taken
// after the lobby's first second: "work_ms" the median time a frame takes
// unpaced, "painted" the median share of the picture a frame paints again,
// "cpu_ms" the CPU per frame of all
// the process's threads (the painter's helpers too). Needs a display (Xvfb will do).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "board/mechanics/MechanicsEntry.h"
#include "board/model/BoardEntry.h"
#include "engine/Log.h"
#include "engine/Presentation.h"
#include "engine/Runtime.h"
#include "engine/Skeleton.h"
#include "engine/Time.h"
#include "engine/Window.h"
#include "events/EventsStart.h"
#include "framework/ApplicationManager.h"
#include "level/LevelComponents.h"
#include "lobby/GameEntry.h"
#include "lobby/LobbyStart.h"
#include "lobby/TransitionManager.h"
#include "platform/AndroidBridge.h"
#include "platform/DesktopAndroidSide.h"
#include "platform/Http.h"
#include "shop/SDKManager.h"
#include "shop/ShopServices.h"
#include "social/SocialStart.h"
#include "story/StoryStart.h"

// DrawBench.cpp: 120 frames unpaced, and the window benchmarks' counters.
void MeasureWindowFrames(engine::Window& window, benchmark::State& state);

namespace {

void BM_WindowLobbyFrame(benchmark::State& state) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        state.SkipWithError("no display (run under Xvfb)");
        return;
    }
    engine::Log::SetConsole(false);
    engine::RegisterPresentationComponents();
    engine::RegisterAnimationComponents();
    RegisterFrameworkComponents();
    board::RegisterBoardComponents();
    level::RegisterLevelComponents();
    lobby::RegisterLobbyComponents();
    events::RegisterEventsComponents();
    RegisterShopComponents();
    social::RegisterSocialComponents();
    const auto dir = std::filesystem::temp_directory_path() / ("swapstead-lobbybench-" + std::to_string(::getpid()));
    {
        engine::RuntimeOptions o;
        o.assetsDir = SWAPSTEAD_BENCH_ASSETS;
        o.dataDir = dir;
        o.seed = 1;
        o.now = 1767258000;
        engine::Runtime rt(o);
        lobby::RegisterGameScenes(rt);
        story::RegisterStory();
        events::RegisterEvents();
        std::string why;
        auto window = engine::Window::Open(rt, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), why);
        if (!window) {
            state.SkipWithError(why.c_str());
            return;
        }
        // The desktop's stand-ins, as the game has them, with no connections.
        platform::AndroidBridge::SetSide(std::make_shared<platform::DesktopAndroidSide>(platform::DesktopSideOptions{}));
        shop::RegisterServices();
        social::RegisterServices();
        platform::Http::GoOffline("the benchmark makes no connections");
        GameEntry::Init();
        board::RegisterMechanics();
        level::RegisterLevelWindows();
        rt.LoadSceneNow(lobby::kFirstScene);
        // Half a second at a time until the lobby stands (at most a minute),
        // then its first second.
        for (int i = 0; i < 120; ++i) {
            window->Run(30);
            if (rt.activeScene() == ApplicationManager::LevelScene && TransitionManager::Get() &&
                TransitionManager::Get()->phase() == TransitionManager::Phase::Idle)
                break;
        }
        if (rt.activeScene() != ApplicationManager::LevelScene) {
            const std::string error = GameEntry::Instance() ? GameEntry::Instance()->startError() : "no entry";
            state.SkipWithError(("the lobby did not open: " + rt.activeScene() + " " + error).c_str());
            return;
        }
        engine::Time::SetTargetFrameRate(60);
        window->Run(60);
        int frames = 0;
        for (auto _ : state) frames += window->Run(60);
        state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
        MeasureWindowFrames(*window, state);
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_WindowLobbyFrame)->Args({540, 960})->Args({1080, 1920})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
