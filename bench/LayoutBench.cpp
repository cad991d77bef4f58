// Cost of one headless frame, before drawing, of a list of N labels in a
// vertical layout group whose content size fitter sizes the list (a shop,
// leaderboard or chat list), with the mouse over the window so the event
// system raycasts every frame. Three cases: nothing changes; one label's text
// changes every frame (a counter); the list's width changes every frame.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "engine/Input.h"
#include "engine/Layout.h"
#include "engine/Log.h"
#include "engine/Presentation.h"
#include "engine/Runtime.h"
#include "engine/UI.h"

namespace {

enum class Change { None, OneText, Width };

void BM_LabelList(benchmark::State& state, Change change) {
    using namespace engine;
    Log::SetConsole(false);
    RegisterPresentationComponents();
    const auto dir = std::filesystem::temp_directory_path() / ("swapstead-layout-bench-" + std::to_string(::getpid()));
    RuntimeOptions o;
    o.assetsDir = SWAPSTEAD_BENCH_ASSETS;
    o.dataDir = dir;
    o.seed = 1;
    o.now = 1767258000;
    {
        Runtime rt(o);
        auto* canvasGo = GameObject::Create("Canvas");
        canvasGo->AddComponent<RectTransform>();
        canvasGo->AddComponent<Canvas>();
        auto* list = GameObject::Create("List", canvasGo->transform());
        auto* listRect = list->AddComponent<RectTransform>();
        listRect->SetAnchorMin({0.5f, 1});
        listRect->SetAnchorMax({0.5f, 1});
        listRect->SetPivot({0.5f, 1});
        listRect->SetSizeDelta({900, 0});
        auto* group = list->AddComponent<VerticalLayoutGroup>();
        group->padding = {20, 20, 20, 20};
        group->spacing = 8;
        group->childControlHeight = true;
        group->childForceExpandHeight = false;
        list->AddComponent<ContentSizeFitter>()->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
        std::vector<Text*> labels;
        for (int i = 0; i < state.range(0); ++i) {
            auto* row = GameObject::Create("Row" + std::to_string(i), list->transform());
            row->AddComponent<RectTransform>();
            auto* text = row->AddComponent<Text>();
            text->SetFontSize(34);
            text->SetText("Player " + std::to_string(i + 1) + " <color=#ffcc00>" + std::to_string(1000 * (i + 7)) +
                          "</color> points, level " + std::to_string(3 + i % 40));
            labels.push_back(text);
        }
        InputSystem::Get().QueueMouseMove({270, 700});  // over the list
        rt.Step(2);
        int frame = 0;
        for (auto _ : state) {
            ++frame;
            if (change == Change::OneText) labels[static_cast<std::size_t>(frame) % labels.size()]->SetText("Counter " + std::to_string(frame));
            if (change == Change::Width) listRect->SetSizeDelta({880.0f + static_cast<float>(frame % 2) * 20, listRect->sizeDelta().y});
            rt.Step(1);
        }
        state.SetItemsProcessed(state.iterations() * state.range(0));
    }
    std::filesystem::remove_all(dir);
}

void BM_LabelListStill(benchmark::State& state) { BM_LabelList(state, Change::None); }
void BM_LabelListOneTextChanges(benchmark::State& state) { BM_LabelList(state, Change::OneText); }
void BM_LabelListWidthChanges(benchmark::State& state) { BM_LabelList(state, Change::Width); }

BENCHMARK(BM_LabelListStill)->Arg(25)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LabelListOneTextChanges)->Arg(25)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LabelListWidthChanges)->Arg(25)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace
