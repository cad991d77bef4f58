#pragma once
// Every window is a UIWindowBase on the root object of its template
// ("UI/<Name>/<Name>", the class registered under the same name). It adds to
// UIBase the display layer, the window status, the hooks concrete windows
// override, the default enter, pause and exit animations and the slides of a
// named child.
//
// Template properties (besides UIBase's): "cameraKey", "m_UIType" (a layer
// name or number), "m_bgMask" and "m_uiRoot" (paths from the window's object;
// the default enter animation scales m_uiRoot).
//
// The standard window: derive, override OnOpen (and OnClose, OnRefresh,
// OnClickClose as needed) and the three animations in the standard shape
// (StandardEnterAnim and friends), which run the base animation as a routine
// of the window and end one frame later. Windows that animate otherwise must
// still call the completion exactly once.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/Routine.h"
#include "framework/FrameworkServices.h"
#include "framework/UIBase.h"

// Given to an animation routine; the routine calls it exactly once, when the
// animation has done its part, with the window, the caller's callback and args.
using UIAnimCallBack = std::function<void(UIWindowBase* window, const UICallBack& callBack, const ObjectArray& args)>;

class UIWindowBase : public UIBase {
public:
    enum class WindowStatus : std::int32_t {
        Create = 0,
        Open = 1,
        Close = 2,
        OpenAnim = 3,
        CloseAnim = 4,
        Pause = 5,
        Hide = 6,
    };

    std::string cameraKey;
    UIType m_UIType = UIType::Normal;
    WindowStatus windowStatus = WindowStatus::Create;
    engine::Ref<engine::GameObject> m_bgMask;
    engine::Ref<engine::GameObject> m_uiRoot;
    // Global events whose dispatch refreshes this window (AddEventListener).
    std::vector<EventKey> m_EventNames;

    // ---- hooks (all empty by default) ----
    // OnOpen runs on every open, OnClose when a close has finished, OnShow
    // from the default enter animation and ShowUI, OnHide from HideUI,
    // OnRefresh from Refresh.
    virtual void OnOpen() {}
    virtual void OnClose() {}
    virtual void OnHide() {}
    virtual void OnShow() {}
    virtual void OnRefresh() {}
    virtual void OnCompleteEnterAnim() {}
    virtual void OnCompletePauserAnim() {}
    virtual void OnCompleteExitAnim() {}

    // ---- animations ----
    // Routines run by UIAnimManager on itself: they go on while this window is
    // hidden (paused under another one) and stop when it is destroyed. Each
    // must call `animComplete` exactly once.
    // Default enter: m_uiRoot swells to 1.01 and settles to 1 (0.24 s of
    // tweens), while OnShow and the completion run at once.
    virtual engine::Routine EnterAnim(UIAnimCallBack animComplete, UICallBack callBack, ObjectArray objs);
    // Default pause: the completion, then Hide.
    virtual engine::Routine PauserAnim(UIAnimCallBack animComplete, UICallBack callBack, ObjectArray objs);
    // Default exit: the completion at once, no motion.
    virtual engine::Routine ExitAnim(UIAnimCallBack animComplete, UICallBack callBack, ObjectArray objs);

    // The close button: closes this window with its exit animation.
    virtual void OnClickClose();
    // A tap beside the window: the button sound, then OnClickClose.
    virtual void OnClickNull();

    virtual void Show();
    virtual void Hide();

    // Also removes the Refresh handler of every key in m_EventNames.
    void RemoveAllListener() override;

    // Sends OnRefresh, then calls OnRefresh; the arguments are not used.
    void Refresh(const ObjectArray& args = {});
    // Registers Refresh for the global event once per key.
    void AddEventListener(const EventKey& key);

    // Slides of a named child from or to 1000 units beside its rest position
    // (GetObjectPostion). They start tweens and return; no completion.
    void MoveInByUp(const std::string& name, float time);
    void MoveInByDown(const std::string& name, float time);
    void MoveInByLeft(const std::string& name, float time);
    void MoveInByRigth(const std::string& name, float time);
    void MoveOutByUp(const std::string& name, float time);
    void MoveOutByDown(const std::string& name, float time);
    void MoveOutByLeft(const std::string& name, float time);
    // Hides the window when the slide ends.
    void MoveOutByRigth(const std::string& name, float time);

    void Load(const nlohmann::json& props) override;

protected:
    // The standard overrides: the base animation as a routine of this window,
    // then the end of the frame.
    engine::Routine StandardEnterAnim(UIAnimCallBack animComplete, UICallBack callBack, ObjectArray objs);
    engine::Routine StandardPauserAnim(UIAnimCallBack animComplete, UICallBack callBack, ObjectArray objs);
    engine::Routine StandardExitAnim(UIAnimCallBack animComplete, UICallBack callBack, ObjectArray objs);

private:
    std::string bgMaskPath_, uiRootPath_;
    bool refsResolved_ = false;
    // Counts the animations started and the closes, so that only the latest
    // animation's end sets the status.
    std::uint32_t m_animSerial = 0;
    void ResolveRefs();
    friend class UIManager;
    friend class UIAnimManager;
};

// The full-screen, input-blocking veil other subsystems open while an effect
// or a reward flight plays, and close afterwards.
class UIMaskWindow : public UIWindowBase {
public:
    void OnOpen() override {}
    void OnRefresh() override {}
    engine::Routine EnterAnim(UIAnimCallBack c, UICallBack cb, ObjectArray objs) override {
        return StandardEnterAnim(std::move(c), std::move(cb), std::move(objs));
    }
    engine::Routine PauserAnim(UIAnimCallBack c, UICallBack cb, ObjectArray objs) override {
        return StandardPauserAnim(std::move(c), std::move(cb), std::move(objs));
    }
    engine::Routine ExitAnim(UIAnimCallBack c, UICallBack cb, ObjectArray objs) override {
        return StandardExitAnim(std::move(c), std::move(cb), std::move(objs));
    }
};

// Style and language ids set in templates; nothing reads them.
class UIStyleComponent : public engine::Behaviour {
public:
    std::string m_styleID;
    std::string m_languageID;
    void Load(const nlohmann::json& props) override;
};
