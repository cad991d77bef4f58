/*
 * Builds a small scene for trying out the window framework. RegisterWindowsDemo makes both window
 * classes known by name and ties SetUpWindowsDemo to the demo scene, so it has to run before that
 * scene is loaded. The set-up installs the services first and then connects the scene's buttons to
 * windows, a camera shake and tips. From there presses drive UIManager, while a driver component
 * on the canvas sends the button beat and rewrites the status line on every update.
 */
#include "framework/WindowsDemo.h"

#include <memory>
#include <string>

#include "engine/ComponentRegistry.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/Tween.h"
#include "engine/UI.h"
#include "framework/ApplicationManager.h"
#include "framework/ButtonAnimation.h"
#include "framework/GameTopTip.h"
#include "framework/GlobalEvent.h"
#include "framework/LanguageManager.h"
#include "framework/LanguageWindow.h"
#include "framework/ScreenShakeManager.h"
#include "framework/UIManager.h"
#include "framework/UIOutMask.h"
#include "framework/UITools.h"

namespace {

// The first window: slides in from the left and drops out downwards.
class WindowsDemoWindow : public UIWindowBase {
public:
    void OnInit() override {
        // The click handler holds a Ref instead of a bare this and tests it when pressed, so a
        // press that outlives the window does nothing.
        engine::Ref<WindowsDemoWindow> self(this);
        if (auto* next = GetObject("Next")->GetComponent<ButtonAnimation>())
            next->m_OnClick.Add([] { UIManager::OpenUIWindow("WindowsDemoPopup"); });
        GetButton("Close")->onClick.Add([self] {
            if (self) self->OnClickClose();
        });
    }
    // The callback runs only after the wait, 0.6 seconds in, so the entrance is reported as
    // finished once the panel has had time to arrive. The parameters are taken by value because
    // the coroutine still needs them after it has been suspended.
    engine::Routine EnterAnim(UIAnimCallBack done, UICallBack callBack, ObjectArray objs) override {
        MoveInByLeft("Panel", 0.3f);
        co_await engine::WaitForSeconds{0.6f};
        done(this, callBack, objs);
    }
    engine::Routine PauserAnim(UIAnimCallBack done, UICallBack callBack, ObjectArray objs) override {
        // Not a coroutine itself: the standard routine is handed straight back, which is why the
        // arguments can be moved on.
        return StandardPauserAnim(std::move(done), std::move(callBack), std::move(objs));
    }
    engine::Routine ExitAnim(UIAnimCallBack done, UICallBack callBack, ObjectArray objs) override {
        // The move is started but not awaited; the wait that follows gives it time to play before
        // done reports the exit.
        MoveOutByDown("Panel", 0.3f);
        co_await engine::WaitForSeconds{0.4f};
        done(this, callBack, objs);
    }
};

// The second window: the standard window, popping in over the first.
class WindowsDemoPopup : public UIWindowBase {
public:
    void OnInit() override {
        engine::Ref<WindowsDemoPopup> self(this);
        GetButton("Close")->onClick.Add([self] {
            if (self) self->OnClickClose();
        });
        if (auto* lang = GetObject("Language")->GetComponent<ButtonAnimation>())
            lang->m_OnClick.Add([] { UIManager::OpenUIWindow<LanguageWindow>(); });
    }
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

// Stands in for the lobby's breathing beat and keeps the status line fresh.
class WindowsDemoDriver : public engine::Behaviour {
public:
    engine::Ref<engine::Text> status;

protected:
    void Update() override {
        beat_ += engine::Time::deltaTime();
        // One beat lasts scaleTime1 plus scaleTime2. The timer restarts from zero, dropping
        // whatever ran over.
        if (beat_ >= ButtonAnimation::scaleTime1 + ButtonAnimation::scaleTime2) {
            beat_ = 0;
            // Cycles 1, 2, 3, 1: from the initial 0 the first beat gives 0 % 3 + 1 = 1, and after
            // 3 it is 3 % 3 + 1 = 1 again.
            group_ = group_ % 3 + 1;
            GlobalEvent::DispatchEvent(GameEventEnum::ButtonScale, {std::any(group_)});
        }
        if (engine::Text* text = status.Get()) {
            const std::string top = FrameworkServices::Windows().GetLastUIName(UIType::Normal);
            text->SetText("Language " + LanguageManager::GetStoredLanguage() + "  |  windows " +
                          std::to_string(UIManager::GetNormalUICount()) + (top.empty() ? "" : "  |  top " + top));
        }
    }

private:
    float beat_ = 0;
    int group_ = 0;
};

// Until the game's entry exists, every scene change of the demo (the
// language window's restart at the first scene) reloads the demo.
class DemoEntry : public EntryServices {
public:
    void ChangeScene(const std::string& sceneName) override {
        // The requested name is still recorded, even though it has no say in which scene loads.
        ApplicationManager::SceneName() = sceneName;
        engine::Runtime::Get().LoadScene(kWindowsDemoScene);
    }
};

// A missing object gives a warning and null, so callers test the result and a scene lacking one
// control still sets up the rest.
template <class T>
T* Find(const std::string& path) {
    engine::GameObject* go = engine::GameObject::Find(path);
    if (!go) {
        engine::Log::Warning("windows demo: missing ->" + path + "<-");
        return nullptr;
    }
    return go->GetComponent<T>();
}

void Tip(const std::string& text) {
    // Looked up anew at each call, so the button handlers that use it need to capture nothing.
    if (auto* tip = Find<GameTopTip>("DemoCanvas/Tip")) tip->Tip(text);
}

}  // namespace

void SetUpWindowsDemo() {
    // These three calls come before any handler is attached, since the handlers below open
    // windows.
    FrameworkServices::SetEntry(std::make_shared<DemoEntry>());
    UIManager::Init();
    RegisterWindowServices();

    if (auto* open = Find<ButtonAnimation>("DemoCanvas/OpenWindows")) {
        open->SetType(BtnType::BREATHE, "idle");
        open->m_OnClick.Add([] { UIManager::OpenUIWindow("WindowsDemoWindow"); });
    }
    if (auto* lang = Find<ButtonAnimation>("DemoCanvas/Language"))
        lang->m_OnClick.Add([] { UIManager::OpenUIWindow<LanguageWindow>(); });
    if (auto* shake = Find<ButtonAnimation>("DemoCanvas/Shake"))
        shake->m_OnClick.Add([] {
            // The shaker is fetched at the press, not at set-up, and a null result skips the
            // shake.
            if (CameraShaker* s = ScreenShakeManager::GetShaker("Main Camera")) s->ShakeOnce(4, 10, 0, 0.8f);
        });
    if (auto* through = Find<engine::Button>("DemoCanvas/HolePanel/Through"))
        through->onClick.Add([] { Tip("Through the hole!"); });
    if (auto* covered = Find<engine::Button>("DemoCanvas/HolePanel/Covered"))
        covered->onClick.Add([] { Tip("This one is covered"); });

    // The bar fills from the left over and over.
    if (engine::GameObject* fill = engine::GameObject::Find("DemoCanvas/Bar/Fill"))
        if (auto* rt = dynamic_cast<engine::RectTransform*>(fill->transform())) {
            engine::Ref<engine::RectTransform> ref(rt);
            // Linear from 0.05 to 1.0 in 3 seconds, so at 1.5 seconds the value is 0.525. The loop
            // has no end of its own, hence the Ref tested at every step in case the bar is gone.
            engine::Tweens::Float(0.05f, 1.0f, 3.0f,
                                  [ref](float v) {
                                      if (engine::RectTransform* r = ref.Get()) UIRectEx::setSizeFromLeft(r, v);
                                  },
                                  rt)
                .SetEase(engine::Ease::Linear)
                .SetLoops(-1);
        }

    if (engine::GameObject* canvas = engine::GameObject::Find("DemoCanvas")) {
        auto* driver = canvas->AddComponent<WindowsDemoDriver>();
        // A missing text leaves status empty; Update checks for that and the beat goes on without
        // it.
        driver->status = engine::Ref<engine::Text>(Find<engine::Text>("DemoCanvas/Status"));
    }
}

void RegisterWindowsDemo(engine::Runtime& rt) {
    engine::ComponentRegistry::Register<WindowsDemoWindow>("WindowsDemoWindow");
    engine::ComponentRegistry::Register<WindowsDemoPopup>("WindowsDemoPopup");
    rt.RegisterScene(kWindowsDemoScene, SetUpWindowsDemo);
}
