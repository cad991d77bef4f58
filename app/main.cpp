// The game's executable: parses the command line, picks the back end, registers
// the scenes and components, and runs.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DemoScene.h"
#include "Options.h"
#include "HeadlessPlay.h"
#include "board/mechanics/MechanicsEntry.h"
#include "board/model/BoardEntry.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/Presentation.h"
#include "engine/Render.h"
#include "engine/Runtime.h"
#include "engine/Screen.h"
#include "engine/Skeleton.h"
#include "engine/Audio.h"
#include "engine/Window.h"
#include "framework/ApplicationManager.h"
#include "framework/GameSettings.h"
#include "framework/WindowsDemo.h"
#include "lobby/MapsManager.h"
#include "lobby/SettingsBridge.h"
#include "level/GameGuideManage.h"
#include "level/LevelComponents.h"
#include "lobby/GameEntry.h"
#include "lobby/LobbyStart.h"
#include "story/StoryStart.h"
#include "events/EventsStart.h"
#include "platform/AndroidBridge.h"
#include "platform/DesktopAndroidSide.h"
#include "platform/SocialSdk.h"
#include "platform/Http.h"
#include "platform/SupportDesk.h"
#include "shop/Purchase.h"
#include "shop/SDKManager.h"
#include "shop/SandboxPayWindow.h"
#include "shop/StandInAdvert.h"
#include "shop/ShopServices.h"
#include "shop/ShopSettingsBridge.h"
#include "social/DBManager.h"
#include "social/FacebookManager.h"
#include "social/SocialStart.h"

namespace {

void Summary(engine::Runtime& rt, int frames) {
    std::printf("frames=%d scene=%s objects=%zu\n", frames, rt.activeScene().c_str(), rt.ObjectCount());
}

// Asks for a picture of the frame about to run; false (with a message) when
// writing it failed.
bool CheckCapture(const std::string& file) {
    auto& fr = engine::FrameRenderer::Get();
    if (fr.capturesWritten() > 0) {
        std::printf("screenshot=%s %dx%d\n", file.c_str(), fr.frame().width(), fr.frame().height());
        return true;
    }
    std::fprintf(stderr, "swapstead: screenshot not written: %s\n",
                 fr.lastCaptureError().empty() ? "no frame was drawn" : fr.lastCaptureError().c_str());
    return false;
}

// Steps up to n frames, fewer when the game asks to quit.
void StepFrames(engine::Runtime& rt, int n) {
    for (int i = 0; i < n && !rt.quitRequested(); ++i) rt.Step(1);
}

// True (having said why) when the game's start steps failed.
bool StartFailed() {
    GameEntry* entry = GameEntry::Instance();
    if (!entry || entry->startError().empty()) return false;
    std::fprintf(stderr, "swapstead: the game cannot start: %s\n", entry->startError().c_str());
    return true;
}

int RunHeadless(engine::Runtime& rt, const app::Options& o) {
    int frames = o.frames;
    if (!o.screenshot.empty()) {
        // The picture is of the last frame; with --frames 0 one frame still runs to draw it.
        if (frames == 0) frames = 1;
        StepFrames(rt, frames - 1);
        if (StartFailed()) return 1;
        engine::FrameRenderer::Get().RequestCapture(o.screenshot);
        rt.Step(1);
        const bool ok = CheckCapture(o.screenshot);
        Summary(rt, frames);
        return ok ? 0 : 1;
    }
    StepFrames(rt, frames);
    if (StartFailed()) return 1;
    Summary(rt, frames);
    return 0;
}

int RunWindow(engine::Runtime& rt, engine::Window& window, const app::Options& o) {
    int limit = o.framesGiven ? o.frames : 0;
    if (!o.screenshot.empty() && limit == 0) limit = 1;
    // The picture is asked for just before the last frame runs.
    if (!o.screenshot.empty() && limit == 1) engine::FrameRenderer::Get().RequestCapture(o.screenshot);
    const int ran = window.Run(limit, [&](int n) {
        if (!o.screenshot.empty() && n == limit - 1) engine::FrameRenderer::Get().RequestCapture(o.screenshot);
    });
    if (StartFailed()) return 1;
    const bool ok = o.screenshot.empty() || CheckCapture(o.screenshot);
    Summary(rt, ran);
    return ok ? 0 : 1;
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

    if (opts->level > 0) {
        const std::string why = app::LevelRangeError(opts->level, app::ShippedLevelCount(assets, opts->hard), opts->hard);
        if (!why.empty()) {
            std::fprintf(stderr, "swapstead: %s\n", why.c_str());
            return 2;
        }
    }

    engine::RegisterPresentationComponents();
    engine::RegisterAnimationComponents();
    RegisterFrameworkComponents();
    board::RegisterBoardComponents();
    level::RegisterLevelComponents();
    lobby::RegisterLobbyComponents();
    events::RegisterEventsComponents();
    RegisterShopComponents();
    social::RegisterSocialComponents();

    engine::RuntimeOptions ro;
    ro.assetsDir = assets;
    ro.dataDir = opts->dataDir;
    ro.seed = opts->seed;
    ro.now = opts->now;
    ro.headless = opts->headless;

    try {
        engine::Runtime rt(ro);
        lobby::RegisterGameScenes(rt);
        story::RegisterStory();
        events::RegisterEvents();
        app::RegisterDemoScene(rt);
        RegisterWindowsDemo(rt);
        lobby::RegisterLevelMapDemo(rt);
        const std::string first = opts->scene.empty() ? lobby::kFirstScene : opts->scene;
        if (!rt.HasScene(first)) {
            std::fprintf(stderr, "swapstead: unknown scene '%s'\n", first.c_str());
            return 2;
        }

        std::unique_ptr<engine::Window> window;
        if (!opts->headless) {
            std::string why;
            window = engine::Window::Open(rt, engine::Screen::kDefaultWidth, engine::Screen::kDefaultHeight, why);
            if (!window) std::printf("swapstead: %s; running headless\n", why.c_str());
        }
        // The window plays its sounds through the mixer; headless stays silent.
        if (window)
            if (auto mixer = engine::MakeSdlMixerBackend()) rt.Service<engine::AudioService>().SetBackend(std::move(mixer));
        if (opts->developer) ApplicationManager::SetAppMode(AppMode::Developing);
        // The desktop stands in for the phone's Android side and support
        // desk; the shop's channels and the real HTTP client are registered
        // before anything can send or ask.
        platform::DesktopSideOptions side;
        side.developer = opts->developer;
        side.logFile = engine::Paths::PersistentDataPath() / platform::DesktopAndroidSide::kLogFileName;
        // Developer mode only: the sandbox store asks in a dialog of the game.
        side.askToBuy = SandboxPayWindow::Ask;
        side.sandboxFile = engine::Paths::PersistentDataPath() / platform::DesktopAndroidSide::kSandboxFileName;
        side.packageName = shop::StorePackageName();
        // The desktop has no rating dialog: its stand-in is the store page.
        side.rateUs = [] { ShopSettingsBridge::OpenStorePage(); };
        std::shared_ptr<platform::AndroidSide> android = std::make_shared<platform::DesktopAndroidSide>(std::move(side));
        // In the window an advert is our own stand-in, which pays only once
        // its countdown has run; headless none is ever ready.
        if (window) android = std::make_shared<shop::StandInAdvertSide>(android);
        platform::AndroidBridge::SetSide(android);
        platform::Support::SetDesk(std::make_shared<platform::DesktopSupportDesk>());
        shop::RegisterServices();
        social::RegisterServices();
        // The desktop's social network: the accounts of the settings' file,
        // else one local account of this install.
        {
            platform::DesktopSocialOptions so;
            const std::string file = GameSettings::Get("socialAccountsFile");
            if (!file.empty()) so.accountsFile = engine::Paths::PersistentDataPath() / file;
            // Its tokens, which the database checks before it keeps a cloud copy.
            so.tokenKey = [] { return DBManager::CloudTokenKey(); };
            platform::Social::SetSdk(std::make_shared<platform::DesktopSocialSdk>(std::move(so)));
        }
        // Headless, every fetch fails at once: a run gives the same result
        // with or without a network, and a sweep of many runs sends nothing.
        if (!window) platform::Http::GoOffline("a headless run makes no connections");
        // In a window the desktop opens the store page and the mails.
        if (window) SettingsBridge::SetUrlOpener(SettingsBridge::DesktopUrlOpener());
        // The game's entry comes first, so the first scene already finds the
        // texts, the windows and the player's state registered; its start
        // steps run on the first frame.
        GameEntry::Init();
        board::RegisterMechanics();
        level::RegisterLevelWindows();
        // A tutorial takes only the move it teaches, so runs that play a
        // given list of moves, or play by themselves, go without it.
        if (!opts->moves && !opts->autoplay) GameGuideManage::Install();
        if (opts->level > 0) board::EnterLevelDirect(opts->level, opts->hard);
        else rt.LoadSceneNow(first);
        SDKManager::Init();
        DBManager::Init();
        FacebookManager::Init();
        if (!window && (opts->moves || opts->autoplay || !opts->events.empty())) return app::PlayLevelHeadless(rt, *opts);
        return window ? RunWindow(rt, *window, *opts) : RunHeadless(rt, *opts);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "swapstead: %s\n", e.what());
        return 1;
    }
}
