// The game's executable: parses the command line, picks the back end, registers
// the scenes and runs.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Options.h"
#include "engine/Log.h"
#include "engine/Runtime.h"

namespace {

const char* const kScenes[] = {"MainScene", "LevelScene", "GameScene", "LoadingScene"};
constexpr const char* kFirstScene = "MainScene";

int RunHeadless(engine::Runtime& rt, int frames) {
    rt.Step(frames);
    std::printf("frames=%d scene=%s objects=%zu\n", frames, rt.activeScene().c_str(), rt.ObjectCount());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    auto opts = app::ParseOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!opts) {
        std::fprintf(stderr, "swapstead: %s\n%s\n", error.c_str(), app::Usage());
        return 2;
    }
    if (opts->help) {
        std::printf("%s\n", app::Usage());
        return 0;
    }
    std::filesystem::path assets = opts->assetsDir.empty() ? SWAPSTEAD_DEFAULT_ASSETS : opts->assetsDir;
    std::error_code ec;
    if (!std::filesystem::is_directory(assets, ec)) {
        std::fprintf(stderr, "swapstead: assets folder not found: %s\n", assets.string().c_str());
        return 2;
    }

    engine::RuntimeOptions ro;
    ro.assetsDir = assets;
    ro.dataDir = opts->dataDir;
    ro.seed = opts->seed;
    ro.now = opts->now;
    ro.headless = true;
    if (!opts->headless) std::printf("swapstead: no window back end yet; running headless\n");

    try {
        engine::Runtime rt(ro);
        for (const char* s : kScenes) rt.RegisterScene(s);
        rt.LoadSceneNow(kFirstScene);
        return RunHeadless(rt, opts->frames);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "swapstead: %s\n", e.what());
        return 1;
    }
}
