#pragma once
// The window manager: every popup of the game is opened and closed by name
// here. Windows are made from their templates "UI/<Name>/<Name>" on first
// use, kept by name while open, hidden in a cache for reuse when closed (the
// cache is trimmed to about three names per layer 0.2 s after each open),
// placed under the parent of their display layer, and stacked per layer: a
// window opened over another of its layer pauses it, and closing the cover
// restores it.
//
// The UI root is the object "UIManager" of the scene, or a copy of the
// template "UI/UIManager"; it carries the layer manager, the stack manager
// and the animation runner, and survives scene changes. Any use of the
// manager initialises it.
//
// Hook failures (OnOpen, OnClose, OnShow, OnHide, initialisation, a window's
// own destruction step) are logged as errors and the operation goes on.
// All state belongs to the current runtime and goes with it.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "framework/FrameworkServices.h"
#include "framework/Singleton.h"
#include "framework/UIAnimManager.h"
#include "framework/UILayerManager.h"
#include "framework/UIStackManager.h"
#include "framework/UIWindowBase.h"

// The chest-opening window of the events layer implements this, so the
// framework can prepare it once it has opened.
class ITreasureChestWindow {
public:
    virtual ~ITreasureChestWindow() = default;
    // chestType: 1 star chest, 2 level chest, 3 limited-time chest.
    virtual void InitTreasureChest(int chestType, bool isADEnd) = 0;
};

class UIManager {
public:
    static constexpr const char* RootName = "UIManager";
    static constexpr const char* RootTemplate = "UI/UIManager";
    static constexpr const char* TreasureChestWindowName = "TreasureChestWindow";
    // Closed windows of this many names per layer stay cached.
    static constexpr int CachedNamesPerLayer = 3;
    static constexpr float TrimDelay = 0.2f;

    // Finds or makes the UI root and keeps it across scene changes; once (and
    // again only if the root was destroyed).
    static void Init();
    static bool IsInit();
    static engine::GameObject* UIRoot();
    static UILayerManager* s_UILayerManager();
    static UIAnimManager* s_UIAnimManager();
    static UIStackManager* s_UIStackManager();

    // Opens a window by name. Null (and nothing else) when the top window of
    // Normal already has this name. A missing template throws. The callback
    // runs when the enter animation completes.
    static UIWindowBase* OpenUIWindow(const std::string& name, UICallBack callBack = {}, ObjectArray args = {});
    template <class T>
    static T* OpenUIWindow() {
        return dynamic_cast<T*>(OpenUIWindow(WindowName<T>()));
    }
    // Loads the resource named `name`, then opens the window when the load
    // reports done.
    static void OpenUIAsync(const std::string& name, UICallBack callBack = {}, ObjectArray args = {});
    template <class T>
    static void OpenUIAsync(UICallBack callBack = {}, ObjectArray args = {}) {
        OpenUIAsync(WindowName<T>(), std::move(callBack), std::move(args));
    }
    // Opens TreasureChestWindow and prepares it for the chest type.
    static void OpenTreasureChest(int chestType);

    // Closes an open window: with animation its exit animation runs first.
    // Either way it leaves its layer's stack, goes to the cache, and the
    // window it had paused (the new top of the layer, when paused) is
    // restored. Throws UIException for a window that is not open.
    static void CloseUIWindow(UIWindowBase* window, bool isPlayAnim = true, UICallBack callBack = {},
                              ObjectArray args = {});
    // The last opened window of that name; logs when none is open.
    static void CloseUIWindow(const std::string& name, bool isPlayAnim = true, UICallBack callBack = {},
                              ObjectArray args = {});
    template <class T>
    static void CloseUIWindow(bool isPlayAnim = true, UICallBack callBack = {}, ObjectArray args = {}) {
        CloseUIWindow(WindowName<T>(), isPlayAnim, std::move(callBack), std::move(args));
    }
    // Closes every open window; none of them is restored on the way.
    static void CloseAllUI(bool isPlayAnim = true);
    // Asks the top window of the layer to close itself (its OnClickClose).
    static void CloseLastUI(UIType layer);

    static int GetNormalUICount();
    static bool IsHasUIShowing();
    static UIWindowBase* GetUI(const std::string& name);
    template <class T>
    static T* GetUI() {
        return dynamic_cast<T*>(GetUI(WindowName<T>()));
    }
    // The open windows of a name in opening order, and the cached ones in
    // closing order (empty when none).
    static std::vector<UIWindowBase*> GetOpenUIs(const std::string& name);
    static std::vector<UIWindowBase*> GetHideUIs(const std::string& name);

    static UIWindowBase* ShowUI(UIWindowBase* window);
    static UIWindowBase* ShowUI(const std::string& name);
    static UIWindowBase* HideUI(UIWindowBase* window);
    static UIWindowBase* HideUI(const std::string& name);
    static void ShowOtherUI(const std::string& name);
    static void HideOtherUI(const std::string& name);

    // Destroys every open and cached window and empties the stacks.
    static void DestroyAllUI();
    // Destroys one window (open or cached).
    static void DestroyUI(UIWindowBase* window);

    // ---- cameras, event system, look-ups by event key ----
    static std::vector<std::string> GetCameraNames();
    static engine::Camera* GetCamera(const std::string& cameraKey = "");
    // Moves a window to another camera's layer parents, or back to its own.
    static void ChangeUICamera(UIWindowBase* window, const std::string& cameraKey);
    static void ResetUICamera(UIWindowBase* window);
    static void SetEventSystemEnable(bool enable);
    // "ShopWindow0" -> the open ShopWindow with id 0 (null when none).
    static UIWindowBase* GetUIWindowByEventKey(const std::string& eventKey);
    // A window part by its event key, searched in every open window's parts.
    static UIBase* GetUIBaseByEventKey(const std::string& eventKey);

    // The name a window class opens under (its class name).
    template <class T>
    static std::string WindowName() {
        std::string n = TypeFullName(typeid(T));
        const auto colon = n.rfind("::");
        return colon == std::string::npos ? n : n.substr(colon + 2);
    }

private:
    static UIWindowBase* CreateUIWindow(const std::string& name);
    static int GetUIID(const std::string& name);
    static void Close(UIWindowBase* window, bool isPlayAnim, UICallBack callBack, ObjectArray args,
                      bool restoreCovered);
    static void CloseFinish(UIWindowBase* window, bool restoreCovered);
    static void DelayControlHideUINum(UIWindowBase* opened);
    static void DestroyWindowObject(UIWindowBase* window);
};

// The real window manager behind FrameworkServices::Windows().
class UIManagerWindowServices : public WindowServices {
public:
    std::string GetLastUIName(UIType layer) override;
    void OpenUIWindow(const std::string& windowName) override;
};

// Registers UIManagerWindowServices for the current runtime.
void RegisterWindowServices();

// Registers the window and widget component types of the framework
// (RegisterFrameworkComponents calls it).
void RegisterWindowComponents();
