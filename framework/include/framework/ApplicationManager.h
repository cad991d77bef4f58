#pragma once
// The application hub: the one component that lives for the whole run, on the
// persistent object "[ApplicationManager]". It runs the start-up steps and hands
// the engine's callbacks on to static hooks that the rest of the framework
// subscribes to: every frame (timers, memory manager), late, fixed, pause, focus
// and quit (the log file closes there). Pause, focus and quit subscribers are
// guarded (an exception is logged and the app goes on); the per-frame ones are
// not (the engine reports the exception and the next frame runs normally).
//
// All static state belongs to the current runtime and goes with it.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/Delegate.h"
#include "engine/GameObject.h"

namespace engine {
class Bundle;
}

enum class AppMode { Developing = 0, Release = 1 };

using ApplicationVoidCallback = engine::Delegate<>;
using ApplicationBoolCallback = engine::Delegate<bool>;

// A loaded story art bundle: the file or folder it came from, and its
// checked contents when it was read (the templates and pictures by name).
struct AssetBundle {
    std::string name;
    std::filesystem::path path;
    std::shared_ptr<engine::Bundle> contents;
};

class ApplicationManager : public engine::Behaviour {
public:
    static constexpr const char* MainScene = "MainScene";
    static constexpr const char* GameScene = "GameScene";
    static constexpr const char* LevelScene = "LevelScene";
    static constexpr const char* LoadingScene = "LoadingScene";
    static constexpr const char* ObjectName = "[ApplicationManager]";

    // Makes "[ApplicationManager]" with the hub on it, keeps it across scene
    // changes and runs AppLaunch. Called once, first thing when the entry
    // object of the first scene starts.
    static void Init();
    // The hub; looked up in the loaded scene when none is remembered.
    static ApplicationManager* Instance();

    // Developing: console logging and developer paths on. Release (the
    // default): what a player's build does. Set by the start-up before Init.
    static AppMode appMode();
    static void SetAppMode(AppMode mode);

    // The current scene or the one being changed to (starts as "MainScene").
    static std::string& SceneName();
    // Index of the album page shown (page number - 1).
    static std::int32_t& iNowMapID();

    // Hooks (static, per runtime); subscribe with Add, unsubscribe with Remove.
    static ApplicationVoidCallback& s_OnAppQuit();
    static ApplicationBoolCallback& s_OnAppPause();
    static ApplicationBoolCallback& s_OnAppFocus();
    static ApplicationVoidCallback& s_OnAppFrame();
    static ApplicationVoidCallback& s_OnAppLateFrame();
    static ApplicationVoidCallback& s_OnAppFixedStep();

    // gzip, then standard Base64 (with "=" fill, no line breaks), and back.
    // Any failure throws std::runtime_error with the first failure's message;
    // unpacking also refuses bytes after the gzip member and a text that would
    // unpack to more than MaxUnpackedSize (no stored table comes near it).
    static constexpr std::size_t MaxUnpackedSize = std::size_t{8} << 20;
    static std::string CompressString(const std::string& text);
    static std::string DecompressString(const std::string& packed);

    // The story art bundle "plotasset".
    static const std::shared_ptr<AssetBundle>& plotResource();
    // The first scene's fetch hands its bundle over here; null forgets it.
    static void SetPlotResource(std::shared_ptr<AssetBundle> bundle);
    static bool plotResFlag();
    static bool loadRunning();
    // Starts loading the bundle unless it is loaded or loading.
    void StartLoadingSubPacket();

    // The start-up steps, in order: memory manager, timers, logging, screen,
    // the open event, install date and retention events.
    void AppLaunch();

    // Local clock ticks (100 ns since 0001-01-01, local time) of the last pause
    // and the last resume.
    std::int64_t t1 = 0;
    std::int64_t t2 = 0;

protected:
    void Update() override;
    void LateUpdate() override;
    void FixedUpdate() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationFocus(bool focused) override;
    void OnApplicationQuit() override;

private:
    static void Guarded(const std::function<void()>& fn);
    void RetentionEvents();
};

// Registers the framework's component types for templates.
void RegisterFrameworkComponents();
