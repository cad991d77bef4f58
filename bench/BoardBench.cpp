// Cost of the board's per-frame step (CandyGameManage::StepBoard with the
// mechanics: swap input, match pass, gravity and refill, the second blasts)
// on the 9 x 9 board of level 1, per step.
//
// BM_BoardStepIdle: a settled board, nothing to do but the idle checks.
// BM_BoardStepCascade: the middle of a cascade that never ends: every new
// piece is of one colour, so each refill completes new lines.
//
// The frame between two steps (tweens, routines, the clock) runs outside the
// timing; only the step itself is counted.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <unistd.h>

#include "board/mechanics/MechanicsEntry.h"
#include "board/model/BoardEntry.h"
#include "board/model/BoardServices.h"
#include "board/model/CandyGameManage.h"
#include "board/model/LevelManage.h"
#include "engine/Log.h"
#include "engine/Presentation.h"
#include "engine/Runtime.h"
#include "engine/Skeleton.h"

namespace {

// The level scene as far as the board asks: it is there and the level runs.
struct BenchScene : LevelSceneServices {
    bool Exists() override { return true; }
};

class BoardRun {
public:
    BoardRun() {
        engine::Log::SetConsole(false);
        engine::RegisterPresentationComponents();
        engine::RegisterAnimationComponents();
        board::RegisterBoardComponents();
        dir_ = std::filesystem::temp_directory_path() / ("swapstead-boardbench-" + std::to_string(::getpid()));
        engine::RuntimeOptions o;
        o.assetsDir = SWAPSTEAD_BENCH_ASSETS;
        o.dataDir = dir_;
        o.seed = 1;
        o.now = 1767258000;
        o.headless = true;
        rt_ = std::make_unique<engine::Runtime>(o);
        board::RegisterMechanics();
        BoardServices::SetScene(std::make_shared<BenchScene>());
        rt_->RegisterScene("GameScene");
        CandyGameManage::SetDirectLevel(1);
        rt_->LoadSceneNow("GameScene");
        rt_->Step(1);
        board_ = CandyGameManage::InstanceManage();
        board_->isInitGame = true;
        rt_->Step(120);
        // From here the steps are made by hand, one per frame.
        board_->SetEnabled(false);
    }
    ~BoardRun() {
        rt_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    // A frame without the board's own step, then the step, timed.
    void Step(benchmark::State& state) {
        state.PauseTiming();
        rt_->Step(1);
        state.ResumeTiming();
        TimedStep();
    }
    // Out of line, so an instruction count can take just the timed steps:
    // valgrind --tool=callgrind --toggle-collect='*TimedStep*'.
    [[gnu::noinline]] void TimedStep() { board_->StepBoard(); }

    // Every new piece red, and a first line of three to start it.
    void StartEndlessCascade() {
        LevelManage::Instance().gemSpawnChance = {{"A", 1}};
        for (int c = 0; c < 3; ++c)
            if (Candy* p = board_->GetCandy(0, c)) p->ChangeTo("A");
        for (int i = 0; i < 60; ++i) {
            rt_->Step(1);
            board_->StepBoard();
        }
    }

    CandyGameManage* board() const { return board_; }

private:
    std::filesystem::path dir_;
    std::unique_ptr<engine::Runtime> rt_;
    CandyGameManage* board_ = nullptr;
};

void BM_BoardStepIdle(benchmark::State& state) {
    BoardRun run;
    for (auto _ : state) run.Step(state);
    state.SetItemsProcessed(state.iterations());
}

void BM_BoardStepCascade(benchmark::State& state) {
    BoardRun run;
    run.StartEndlessCascade();
    std::int64_t removals = 0;
    for (auto _ : state) {
        const int before = run.board()->removeIndex;
        run.Step(state);
        removals += run.board()->removeIndex - before;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["release_passes"] = benchmark::Counter(static_cast<double>(removals), benchmark::Counter::kAvgIterations);
}
// SWAPSTEAD_BOARD_STEPS=N runs each benchmark for exactly N steps, so that an
// instruction count of the timed steps (valgrind --tool=callgrind
// --toggle-collect='*TimedStep*') covers the same game time in every build:
// an idle board's hint comes every five seconds and costs its frames.
const int kRegistered = [] {
    const char* steps = std::getenv("SWAPSTEAD_BOARD_STEPS");
    for (auto* b : {benchmark::RegisterBenchmark("BM_BoardStepIdle", BM_BoardStepIdle),
                    benchmark::RegisterBenchmark("BM_BoardStepCascade", BM_BoardStepCascade)}) {
        b->Unit(benchmark::kMicrosecond);
        if (steps) b->Iterations(std::atoi(steps));
    }
    return 0;
}();

}  // namespace
