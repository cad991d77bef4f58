// Cost of one headless frame with N objects that each have an Update.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Runtime.h"

namespace {

// Steps a runtime filled with objects whose Update is a single addition, so little of the measured
// time is the objects' own work.
struct Spinner : engine::Behaviour {
    float angle = 0;
    void Update() override { angle += 1.0f; }
};

void BM_Frame(benchmark::State& state) {
    engine::Log::SetConsole(false);
    const auto dir = std::filesystem::temp_directory_path() / ("swapstead-bench-" + std::to_string(::getpid()));
    engine::RuntimeOptions o;
    o.dataDir = dir;
    o.seed = 1;
    o.now = 1767258000;
    {
        engine::Runtime rt(o);
        for (int i = 0; i < state.range(0); ++i) engine::GameObject::Create("o")->AddComponent<Spinner>();
        // Untimed, so what the objects' first frame costs extra stays out of the figure.
        rt.Step(1);
        for (auto _ : state) rt.Step(1);
        // Counts object updates: 500 iterations over 1000 objects make 500,000 items.
        state.SetItemsProcessed(state.iterations() * state.range(0));
    }
    // The runtime's scope has closed, so it is destroyed before its directory goes.
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_Frame)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
