// Cost of advancing N running tweens (moves and small sequences) by one frame.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Runtime.h"
#include "engine/Tween.h"

namespace {

void BM_TweenFrame(benchmark::State& state) {
    engine::Log::SetConsole(false);
    // The process id keeps two benchmark runs on one machine from sharing, and then deleting, the
    // same data directory.
    const auto dir = std::filesystem::temp_directory_path() / ("swapstead-tweenbench-" + std::to_string(::getpid()));
    engine::RuntimeOptions o;
    o.dataDir = dir;
    o.seed = 1;
    o.now = 1767258000;
    {
        engine::Runtime rt(o);
        const int n = static_cast<int>(state.range(0));
        for (int i = 0; i < n; ++i) {
            auto* t = engine::GameObject::Create("o")->transform();
            if (i % 2 == 0) {
                // Endless loops keep all n objects tweening, so a late iteration has as much to
                // advance as an early one.
                engine::Tweens::Move(t, {1, 2, 0}, 1).SetLoops(-1, engine::LoopType::Yoyo);
            } else {
                engine::Tweens::Sequence(t)
                    .Append(engine::Tweens::Scale(t, 1.2f, 0.15f))
                    .Append(engine::Tweens::Scale(t, 1.0f, 0.15f))
                    .AppendCallback([] {})
                    .SetLoops(-1);
            }
        }
        // One untimed step lets the first frame's start-up work happen before the measured loop.
        rt.Step(1);
        for (auto _ : state) rt.Step(1);
        state.SetItemsProcessed(state.iterations() * state.range(0));
    }
    // The directory goes only after the inner block has ended the runtime that was given it.
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_TweenFrame)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
