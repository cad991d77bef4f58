#pragma once
// What the framework needs from layers above it: analytics, the purchase and
// advert flags and the support desk's language (shop), the windows (window
// manager and level windows), the player's selected level (player state) and
// the game's entry (its one-button-at-a-time latch and its scene changes).
// The framework calls these interfaces; the layer that owns the real thing
// registers its implementation at start-up. Until then each call goes to a
// default that does nothing (the entry's default keeps the latch and loads
// scenes directly). Registrations last for one runtime.
#include <cstdint>
#include <memory>
#include <string>

#include "framework/Json.h"

// Analytics event keys the framework sends (the shop layer adds its own).
enum class AdjustEventKey : std::int32_t {
    EM1_1d_rentention_user = 3,
    EM1_3d_rentention_user = 4,
    EM1_7d_rentention_user = 5,
    UserOpen_New = 313,
    EM1_level_10times_7day_user = 507,
    EM1_prop_10times_7day_user = 508,
};

template <>
struct EnumInfo<AdjustEventKey> {
    static constexpr std::string_view name = "AdjustEventKey";
    static constexpr std::pair<AdjustEventKey, std::string_view> entries[] = {
        {AdjustEventKey::EM1_1d_rentention_user, "EM1_1d_rentention_user"},
        {AdjustEventKey::EM1_3d_rentention_user, "EM1_3d_rentention_user"},
        {AdjustEventKey::EM1_7d_rentention_user, "EM1_7d_rentention_user"},
        {AdjustEventKey::UserOpen_New, "UserOpen_New"},
        {AdjustEventKey::EM1_level_10times_7day_user, "EM1_level_10times_7day_user"},
        {AdjustEventKey::EM1_prop_10times_7day_user, "EM1_prop_10times_7day_user"},
    };
};

// Partner analytics events.
enum class EMEvent : std::int32_t { launch = 0 };

// Display layers of windows.
enum class UIType : std::int32_t { GameUI = 0, Fixed = 1, Normal = 2, TopBar = 3, PopUp = 4 };

class ShopServices {
public:
    virtual ~ShopServices() = default;
    // AdjustSdk.Instance.AddEvent: never fails toward the caller.
    virtual void AddEvent(AdjustEventKey) {}
    // OndelLog.Instance.LaunchAndUserExit.
    virtual void LaunchAndUserExit(EMEvent, const std::string& /*page*/, const std::string& /*targetPage*/) {}
    // True when a store purchase started by the game has just returned
    // (AndroidManager.inPayOn); the flag is cleared by the read.
    virtual bool TakePurchaseReturned() { return false; }
    // True when an interstitial or rewarded advert has just returned
    // (AdsSdkMgr.interAdOn or rewardAdOn); both flags are cleared by the read.
    virtual bool TakeAdvertReturned() { return false; }
    // AIHelpMgr.updateLanguage: the support desk's language code ("en",
    // "zh_CN", "zh_TW", ...).
    virtual void UpdateSupportLanguage(const std::string& /*code*/) {}
};

class WindowServices {
public:
    virtual ~WindowServices() = default;
    // Name of the top window of a stacked layer, "" when the layer is empty.
    virtual std::string GetLastUIName(UIType) { return ""; }
    // Opens a window by its class name, with no arguments.
    virtual void OpenUIWindow(const std::string& /*windowName*/) {}
};

class PlayerServices {
public:
    virtual ~PlayerServices() = default;
    // UserData.GetUserSelectLevel: the normal level to play next.
    virtual std::int32_t GetUserSelectLevel() { return 0; }
};

// The game's entry component (GameEntry, on the persistent "[GameEntry]").
// Until the entry registers itself the default keeps the latch here and
// changes scene directly, without the loading scene.
class EntryServices {
public:
    virtual ~EntryServices() = default;
    // GameEntry.isButtonDown: set while one animated button is held, so a
    // second one cannot be pressed meanwhile.
    virtual bool IsButtonDown() { return buttonDown_; }
    virtual void SetButtonDown(bool down) { buttonDown_ = down; }
    // GameEntry.ChangeScene: makes the scene the pending target
    // (ApplicationManager::SceneName) and starts the change; returns at once.
    // The default loads that scene at the end of the frame (an unregistered
    // name is logged and nothing happens).
    virtual void ChangeScene(const std::string& sceneName);

private:
    bool buttonDown_ = false;
};

class FrameworkServices {
public:
    static ShopServices& Shop();
    static WindowServices& Windows();
    static PlayerServices& Player();
    static EntryServices& Entry();
    // Null puts the default back.
    static void SetShop(std::shared_ptr<ShopServices> s);
    static void SetWindows(std::shared_ptr<WindowServices> s);
    static void SetPlayer(std::shared_ptr<PlayerServices> s);
    static void SetEntry(std::shared_ptr<EntryServices> s);
};
