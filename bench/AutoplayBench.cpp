// A whole level played by itself headless, as `swapstead --headless --level N
// --autoplay` plays it: the game's start, the level scene, the move finder's
// best swap each time the board takes input, until the level ends. Reported
// as simulated seconds per wall-clock second (sim_s_per_s) and per second of
// the process's CPU time (sim_s_per_cpu_s); 60 frames are one simulated
// second. The game's start up to the first frame is not timed.
#include <benchmark/benchmark.h>

#include <ctime>
#include <filesystem>
#include <memory>
#include <unistd.h>

#include "HeadlessPlay.h"
#include "Options.h"
#include "board/mechanics/MechanicsEntry.h"
#include "board/model/BoardEntry.h"
#include "engine/Log.h"
#include "engine/Presentation.h"
#include "engine/Runtime.h"
#include "engine/Skeleton.h"
#include "framework/ApplicationManager.h"
#include "level/LevelComponents.h"
#include "lobby/GameEntry.h"
#include "lobby/LobbyStart.h"

namespace {

void BM_AutoplayLevel(benchmark::State& state) {
    engine::Log::SetConsole(false);
    engine::RegisterPresentationComponents();
    engine::RegisterAnimationComponents();
    RegisterFrameworkComponents();
    board::RegisterBoardComponents();
    level::RegisterLevelComponents();
    lobby::RegisterLobbyComponents();
    const auto dir = std::filesystem::temp_directory_path() / ("swapstead-autoplaybench-" + std::to_string(::getpid()));
    app::Options o;
    o.headless = true;
    o.autoplay = true;
    o.level = static_cast<int>(state.range(0));
    double frames = 0;
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        engine::RuntimeOptions ro;
        ro.assetsDir = SWAPSTEAD_BENCH_ASSETS;
        ro.dataDir = dir;
        ro.seed = 5;
        ro.now = 1767258000;
        ro.headless = true;
        auto rt = std::make_unique<engine::Runtime>(ro);
        lobby::RegisterGameScenes(*rt);
        GameEntry::Init();
        board::RegisterMechanics();
        level::RegisterLevelWindows();
        board::EnterLevelDirect(o.level);
        state.ResumeTiming();
        const std::clock_t started = std::clock();
        const app::PlayOutcome out = app::PlayLevel(*rt, o, nullptr);
        cpu += static_cast<double>(std::clock() - started) / CLOCKS_PER_SEC;
        frames += out.frames;
        state.PauseTiming();
        rt.reset();
        state.ResumeTiming();
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    state.counters["sim_s_per_s"] = benchmark::Counter(frames / 60.0, benchmark::Counter::kIsRate);
    state.counters["sim_s_per_cpu_s"] = cpu > 0 ? frames / 60.0 / cpu : 0;
    state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_AutoplayLevel)->Arg(1)->Arg(5)->Arg(9)->Arg(13)->Unit(benchmark::kMillisecond);

}  // namespace
