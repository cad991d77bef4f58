#pragma once
// The game's entry: the component on the persistent object "[GameEntry]",
// made once per run before anything else of the game. When it starts (on the
// first frame) it runs the start steps in order: the application hub, the
// player's first-run values and the rest of the player state's start-up, the
// sound set-up (music preloaded, the two stored volumes read), and the IP
// lookup that stores the player's country and address.
//
// It also owns the one scene change every part of the game uses
// (ChangeScene: through the transition overlay and the pass-through scene),
// the two sound switches of the settings menus, the tall-screen test of the
// layouts and the latch that lets one animated button be pressed at a time;
// it registers itself as the framework's entry.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "engine/Sprite.h"
#include "level/LevelUI.h"
#include "lobby/LobbyServices.h"

class GameEntry : public engine::Behaviour {
public:
    static constexpr const char* ObjectName = "[GameEntry]";
    static constexpr const char* SplashSprite = "LoadingScene/splash";
    // Height over width above this is a tall screen.
    static constexpr float kTallScreenRatio = 1.86f;
    static constexpr const char* SoundTable = "GameSettingData";

    static GameEntry* Instance() { return s_instance.Get(); }
    // The cover picture of every scene change.
    static const engine::SpritePtr& loadingBG();

    float MusicVolume = 1;
    float SFXVolume = 1;
    // When the entry started, in 100-nanosecond ticks of the local clock.
    std::int64_t gameStartTime = 0;
    bool isButtonDown = false;

    // Makes "[GameEntry]" with the entry and the countdown manager, keeps it
    // across scene changes, loads the splash picture, makes the UI root unless
    // one exists and sets up the audio manager. Once per runtime; later calls
    // do nothing.
    static void Init();

    // The one scene change: stores the target and covers the screen; the
    // pass-through scene then loads it. An unregistered name is logged and
    // nothing happens.
    static void ChangeScene(const std::string& sceneName);

    static bool GetFullWindow();
    // The stored volumes ("GameSettingData", default 1): whether each is on.
    static bool GetMusic();
    static bool GetSFX();
    // Switches music (or effects) off when on, on when off, and saves.
    static void SetMusic();
    static void SetSFX();

    // The IP lookup's answer: the country is taken only as two letters A to
    // Z, the address only as an IPv4 or IPv6 text; anything else, or no
    // answer, changes nothing.
    static bool IsCountryCode(const std::string& text);
    static bool IsAddress(const std::string& text);
    static void ApplyIpAnswer(const HttpAnswer& answer);

    // Why the start steps failed (the shipped data is broken; the runtime
    // was then asked to quit), or "" when they ran.
    const std::string& startError() const { return startError_; }

    // The local clock now, in 100-nanosecond ticks since 0001-01-01.
    static std::int64_t LocalTicks();

protected:
    void Awake() override;
    void Start() override;
    void OnApplicationFocus(bool focused) override;

private:
    engine::Routine IGetIPData();
    std::optional<HttpAnswer> ipAnswer_;
    std::string startError_;
    static inline StaticInstance<GameEntry> s_instance;
};
