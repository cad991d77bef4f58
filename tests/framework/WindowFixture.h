/*
 * Gives window tests a recording window and a fixture to run it in. SetUp registers the component
 * types, then installs the root template and initialises the application. A test normally writes a
 * window template first, opens it by name, steps game time so that animations can finish, and then
 * checks the window's recorded calls, the layer stacks or the layer parents. The JSON templates
 * link the two halves, since their component type string picks the class that Open casts to.
 */
#pragma once
// Window tests: the framework fixture with the component types registered,
// the hub started (frame timers), the shipped UI root template, and helpers
// that write small window templates under UI/<Name>/<Name>.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "FrameworkFixture.h"
#include "engine/ComponentRegistry.h"
#include "engine/Presentation.h"
#include "engine/Skeleton.h"
#include "framework/ApplicationManager.h"
#include "framework/UIManager.h"

// A window that notes its hooks. Animations are the standard ones unless a
// delay is set: then enter and exit take that long before they complete.
class TestWindow : public UIWindowBase {
public:
    // Hook names in the order they ran. A hook that throws is still listed, because the name is
    // pushed before the throw.
    std::vector<std::string> calls;
    float animDelay = 0;
    bool throwOnOpen = false;
    bool throwOnClose = false;

    void OnInit() override { calls.push_back("OnInit"); }
    void OnOpen() override {
        calls.push_back("OnOpen");
        if (throwOnOpen) throw std::runtime_error("open failed");
    }
    void OnClose() override {
        calls.push_back("OnClose");
        if (throwOnClose) throw std::runtime_error("close failed");
    }
    void OnShow() override { calls.push_back("OnShow"); }
    void OnRefresh() override { calls.push_back("OnRefresh"); }
    void OnUIDestroy() override { calls.push_back("OnUIDestroy"); }

    // Zero or a negative delay takes the standard path; anything above zero goes through Slow.
    engine::Routine EnterAnim(UIAnimCallBack c, UICallBack cb, ObjectArray objs) override {
        if (animDelay <= 0) return StandardEnterAnim(std::move(c), std::move(cb), std::move(objs));
        return Slow(std::move(c), std::move(cb), std::move(objs), true);
    }
    // Ignores animDelay, so pausing keeps its standard behaviour even in a slowed window.
    engine::Routine PauserAnim(UIAnimCallBack c, UICallBack cb, ObjectArray objs) override {
        return StandardPauserAnim(std::move(c), std::move(cb), std::move(objs));
    }
    engine::Routine ExitAnim(UIAnimCallBack c, UICallBack cb, ObjectArray objs) override {
        if (animDelay <= 0) return StandardExitAnim(std::move(c), std::move(cb), std::move(objs));
        return Slow(std::move(c), std::move(cb), std::move(objs), false);
    }

private:
    // The arguments are taken by value because a coroutine keeps its own copies across the wait;
    // references could dangle by the time it resumes.
    engine::Routine Slow(UIAnimCallBack c, UICallBack cb, ObjectArray objs, bool enter) {
        // Entering notes OnShow before the wait, so a test can see the window shown while its
        // animation is still unfinished. Exiting notes nothing here.
        if (enter) OnShow();
        // With animDelay 0.5 the wait covers about 30 frames at 1/60 s, and the completion
        // callback below runs only after it.
        co_await engine::WaitForSeconds{animDelay};
        c(this, cb, objs);
    }
};

class WindowTest : public FrameworkTest {
protected:
    void SetUp() override {
        engine::RegisterPresentationComponents();
        engine::RegisterAnimationComponents();
        RegisterFrameworkComponents();
        engine::ComponentRegistry::Register<TestWindow>("TestWindow");
        FrameworkTest::SetUp();
        // Written before Init so that the root template is already in the test's assets when the
        // application starts.
        CopyShipped("UI/UIManager.json");
        ApplicationManager::Init();
    }

    // Copies a shipped resource into the test's own assets.
    void CopyShipped(const std::string& relative) {
        std::ifstream in(std::filesystem::path(SWAPSTEAD_TEST_ASSETS) / "Resources" / relative, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        WriteResource(relative, text.str());
    }

    // A window template "UI/<name>/<name>": a stretched root with the window
    // component, a content root "Root" and a button "Close" (in m_objectList),
    // plus `children` under Root.
    void WriteWindow(const std::string& name, const std::string& layer = "Normal",
                     const std::string& type = "TestWindow", nlohmann::json children = nlohmann::json::array(),
                     nlohmann::json extraProps = nlohmann::json::object()) {
        nlohmann::json comp = {{"type", type},
                               {"m_UIType", layer},
                               {"m_uiRoot", "Root"},
                               {"m_objectList", {"Root", "Root/Close"}}};
        // Runs after the defaults, so an extra property with the same key wins: passing m_UIType
        // here overrides the layer argument.
        for (auto& [k, v] : extraProps.items()) comp[k] = v;
        nlohmann::json rootKids = nlohmann::json::array();
        rootKids.push_back({{"name", "Close"},
                            {"components",
                             {{{"type", "RectTransform"}, {"anchoredPosition", {300, 300}}, {"sizeDelta", {100, 100}}},
                              {{"type", "Image"}},
                              {{"type", "Button"}}}}});
        // Extra children follow Close, which therefore stays the first child of Root.
        for (auto& c : children) rootKids.push_back(c);
        nlohmann::json win = {
            {"name", name},
            {"components", {{{"type", "RectTransform"}, {"stretch", true}}, comp}},
            {"children",
             {{{"name", "Root"},
               {"components", {{{"type", "RectTransform"}, {"sizeDelta", {800, 800}}}, {{"type", "Image"}}}},
               {"children", rootKids}}}}};
        WriteResource("UI/" + name + "/" + name + ".json", win.dump(1));
    }

    // Null when the opened window is not a TestWindow, as with a template written with another
    // component type, so check the result before using it.
    static TestWindow* Open(const std::string& name) {
        return dynamic_cast<TestWindow*>(UIManager::OpenUIWindow(name));
    }
    // Joins each name and its id, so a window "Shop" with id 2 reads "Shop2" and two windows of
    // one name can be told apart. Null entries are skipped.
    static std::vector<std::string> StackNames(UIType layer) {
        std::vector<std::string> names;
        for (auto& r : UIManager::s_UIStackManager()->GetUIStack(layer))
            if (r) names.push_back(r->UIName() + std::to_string(r->m_UIID));
        return names;
    }
    static engine::Transform* LayerParent(UIType layer) {
        auto& d = UIManager::s_UILayerManager()->GetUICameraDataByKey("");
        switch (layer) {
            case UIType::GameUI: return d.m_GameUILayerParent.Get();
            case UIType::Fixed: return d.m_FixedLayerParent.Get();
            case UIType::Normal: return d.m_NormalLayerParent.Get();
            case UIType::TopBar: return d.m_TopbarLayerParent.Get();
            case UIType::PopUp: return d.m_PopUpLayerParent.Get();
        }
        // Reached only for a layer outside the five cases above.
        return nullptr;
    }
    // Seconds of game time, at 1/60 s a frame.
    void Seconds(float s) { rt().Step(static_cast<int>(s * 60 + 0.5f)); }
};
