// Cost of drawing one frame through the software renderer: a board's worth of
// sprites (up to 2,000) under a UI of images and texts (up to 200 elements),
// at the default 540 x 960 frame.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "engine/Camera.h"
#include "engine/Log.h"
#include "engine/Presentation.h"
#include "engine/Render.h"
#include "engine/Runtime.h"
#include "engine/SpriteRenderer.h"
#include "engine/UI.h"

namespace {

void Build(int sprites, int uiElements) {
    using namespace engine;
    auto* cam = GameObject::Create("Main Camera")->AddComponent<Camera>();
    cam->transform()->SetPosition({0, 0, -10});
    cam->SetOrthographicSize(9.6f);
    static const char* const kPieces[] = {"candy_red", "candy_yellow", "candy_blue", "candy_green", "candy_purple",
                                          "candy_orange", "CandyH", "colorball"};
    for (int i = 0; i < sprites; ++i) {
        auto* sr = GameObject::Create("Piece")->AddComponent<SpriteRenderer>();
        sr->SetSprite(std::string("GameScene/GameObj/Element/Candy/") + kPieces[i % 8]);
        // Rows of 40 spread over the view, so pieces overlap as a busy board does.
        sr->transform()->SetPosition({-5.0f + (i % 40) * 0.25f, -9.0f + (i / 40) * 0.36f, 0});
        sr->SetSortingOrder(i % 3);
    }
    auto* canvasGo = GameObject::Create("Canvas");
    canvasGo->AddComponent<RectTransform>();
    canvasGo->AddComponent<Canvas>();
    for (int i = 0; i < uiElements; ++i) {
        auto* go = GameObject::Create("Element", canvasGo->transform());
        auto* rt = go->AddComponent<RectTransform>();
        rt->SetAnchoredPosition({-400.0f + (i % 10) * 90.0f, -900.0f + (i / 10) * 90.0f});
        rt->SetSizeDelta({160, 80});
        if (i % 2 == 0) {
            auto* img = go->AddComponent<Image>();
            img->SetSprite("UI/Common/btn_green");
            img->SetType(Image::Type::Sliced);
        } else {
            auto* t = go->AddComponent<Text>();
            t->SetText("Item " + std::to_string(i));
            t->SetFontSize(36);
            t->SetAlignment(TextAnchor::MiddleCenter);
        }
    }
}

void BM_DrawFrame(benchmark::State& state) {
    engine::Log::SetConsole(false);
    engine::RegisterPresentationComponents();
    const auto dir = std::filesystem::temp_directory_path() / ("swapstead-drawbench-" + std::to_string(::getpid()));
    engine::RuntimeOptions o;
    o.assetsDir = SWAPSTEAD_BENCH_ASSETS;
    o.dataDir = dir;
    o.seed = 1;
    o.now = 1767258000;
    {
        engine::Runtime rt(o);
        Build(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
        auto& fr = engine::FrameRenderer::Get();
        fr.Render();  // pictures are drawn and text rendered once, outside the timing
        for (auto _ : state) {
            fr.Render();
            benchmark::DoNotOptimize(fr.frame().data());
        }
        state.SetItemsProcessed(state.iterations() * (state.range(0) + state.range(1)));
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_DrawFrame)->Args({2000, 200})->Args({2000, 0})->Args({0, 200})->Args({81, 60})->Unit(benchmark::kMillisecond);

}  // namespace
