/*
 * Checks what a window does for itself rather than how the manager stacks it: how it names itself,
 * finds and slides its children, reports its life cycle, and gives up listeners and borrowed parts
 * again. The windows are still opened and closed through UIManager, since that is what triggers
 * the hooks and events. The look-up and slide tests share one template shape whose child positions
 * are the basis of the expected numbers. The listener tests follow events through UISystemEvent,
 * GlobalEvent and the input dispatcher, and count handlers to show what closing removes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "WindowFixture.h"
#include "framework/GlobalEvent.h"

namespace {

using Status = UIWindowBase::WindowStatus;

class UIWindowBaseTest : public WindowTest {
protected:
    // A window whose Root holds named children for look-ups and slides.
    void WriteChildWindow(const std::string& name, nlohmann::json objectList) {
        // Makes a 50 x 50 child. The x and y given here are the rest position that the look-up and
        // slide tests expect to get back.
        auto child = [](const std::string& n, float x, float y) {
            return nlohmann::json{{"name", n},
                                  {"components",
                                   {{{"type", "RectTransform"}, {"anchoredPosition", {x, y}}, {"sizeDelta", {50, 50}}}}}};
        };
        // Box holds a second "Panel".
        auto box = child("Box", -40, 0);
        // The array is built explicitly because nlohmann::json may read a braced list with a
        // single json value as a copy of that value instead of a one-element array.
        box["children"] = nlohmann::json::array({child("Panel", 5, 5)});
        // The object list reaches the window as its m_objectList field, from which the table of
        // named children is built. Its paths start at Root, not at the window's own name.
        WriteWindow(name, "Normal", "TestWindow", {child("Panel", 10, 20), child("Title", 0, 300), box},
                    {{"m_objectList", objectList}});
    }
};

}  // namespace

TEST_F(UIWindowBaseTest, NameAndEventKey) {
    WriteWindow("PlayWindow", "PopUp");
    TestWindow* w0 = Open("PlayWindow");
    // PopUp accepts the same name repeatedly, so the three opens give ids 0, 1 and 2; on Normal
    // the second would be refused.
    Open("PlayWindow");
    TestWindow* w2 = Open("PlayWindow");
    EXPECT_EQ(w0->UIName(), "PlayWindow");
    EXPECT_EQ(w0->UIEventKey(), "PlayWindow0");
    EXPECT_EQ(w2->UIEventKey(), "PlayWindow2");
    // Taken once and kept, even if the object is renamed later.
    w0->gameObject()->SetName("Renamed");
    EXPECT_EQ(w0->UIName(), "PlayWindow");
}

TEST_F(UIWindowBaseTest, ChildTableFromTheTemplateList) {
    // Index 3 names nothing there, index 5 is an empty slot, index 4 repeats "Panel".
    WriteChildWindow("W", {"Root", "Root/Panel", "Root/Title", "Root/Missing", "Root/Box/Panel", nullptr});

    TestWindow* w = Open("W");
    // A bad entry is reported with its zero-based place in the list and skipped; the window still
    // opens.
    EXPECT_TRUE(log_->Contains("W m_objectList[3] is Null !"));
    EXPECT_TRUE(log_->Contains("W m_objectList[5] is Null !"));
    EXPECT_TRUE(log_->Contains("CreateObjectTable ContainsKey ->Panel<-"));
    // The first of two same-named children wins; the others stay usable.
    EXPECT_EQ(w->GetObjectPostion("Panel"), (engine::Vec2{10, 20}));
    EXPECT_EQ(w->GetObject("Title")->name(), "Title");
    EXPECT_NE(w->GetUIRect("Title"), nullptr);
    EXPECT_EQ(w->GetUIRect("Title"), w->GetUIRect("Title"));

    try {
        w->GetObject("Nope");
        FAIL();
    } catch (const UIException& e) {
        EXPECT_TRUE(std::string(e.what()).ends_with(" dont find ->Nope<-")) << e.what();
    }
    EXPECT_THROW(w->GetObjectPostion("Nope"), UIException);
    EXPECT_THROW(w->GetText("Title"), UIException);  // it has no Text
}

TEST_F(UIWindowBaseTest, AChildGoneFromTheTableThrowsNamingIt) {
    WriteChildWindow("W", {"Root/Title"});
    TestWindow* w = Open("W");
    // The table keeps its entry for Title although the object is gone. The text expected below
    // differs from the one for a name that was never listed, so the two failures can be told
    // apart.
    engine::DestroyImmediate(w->GetObject("Title"));
    try {
        w->GetObject("Title");
        FAIL();
    } catch (const UIException& e) {
        EXPECT_TRUE(std::string(e.what()).ends_with(" m_objects[Title] is null !!")) << e.what();
    }
}

TEST_F(UIWindowBaseTest, SlidesEndAtTheRestPositionOrHideTheWindow) {
    WriteChildWindow("W", {"Root/Panel", "Root/Title"});
    TestWindow* w = Open("W");
    rt().Step(1);
    engine::RectTransform* panel = w->GetUIRect("Panel");

    w->MoveInByLeft("Panel", 0.3f);
    // The child is moved to its start at once, before a frame runs: 1000 units left of its rest
    // position, 10 - 1000 = -990, with y unchanged.
    EXPECT_EQ(panel->anchoredPosition(), (engine::Vec2{-990, 20}));
    // 0.4 s is longer than the 0.3 s passed in, yet the panel has not come to rest. It has by 0.65
    // s, so code that waits for the end must not count on the bare argument.
    Seconds(0.4f);
    EXPECT_NE(panel->anchoredPosition(), (engine::Vec2{10, 20}));  // still settling
    Seconds(0.25f);
    EXPECT_NEAR(panel->anchoredPosition().x, 10, 1e-3);
    EXPECT_NEAR(panel->anchoredPosition().y, 20, 1e-3);

    // The rest position is the template's, whatever the child did since.
    w->MoveOutByUp("Panel", 0.2f);
    Seconds(0.4f);
    // 20 + 1000 = 1020, measured from the template's position; the look-up below still returns
    // that position and not the current one.
    EXPECT_NEAR(panel->anchoredPosition().y, 1020, 1e-3);
    EXPECT_EQ(w->GetObjectPostion("Panel"), (engine::Vec2{10, 20}));
    EXPECT_TRUE(w->gameObject()->activeSelf());

    // This slide ends by deactivating the window, which the upward one did not. Title rests at x =
    // 0 and so finishes at 1000; the window is still active at 0.2 s and hidden by 0.35 s.
    w->MoveOutByRigth("Title", 0.2f);
    Seconds(0.2f);
    EXPECT_TRUE(w->gameObject()->activeSelf());
    Seconds(0.15f);
    EXPECT_FALSE(w->gameObject()->activeSelf());
    EXPECT_NEAR(w->GetUIRect("Title")->anchoredPosition().x, 1000, 1e-3);
}

TEST_F(UIWindowBaseTest, DefaultEnterAnimationCompletesAtOnceAndSettlesTheContentRoot) {
    WriteWindow("W", "Normal", "UIWindowBase");
    int done = 0;
    UIWindowBase* w = UIManager::OpenUIWindow("W", [&](UIWindowBase*, const ObjectArray&) { ++done; });
    // The base class reports the end of its enter animation within the open call, so callers are
    // told before the visible movement is over.
    EXPECT_EQ(done, 1);
    EXPECT_EQ(w->windowStatus, Status::Open);
    engine::Transform* root = w->m_uiRoot->transform();
    // The content root overshoots: it is larger than 1 at 0.1 s and back at 1 by 0.4 s, while the
    // window already counts as Open.
    Seconds(0.1f);
    EXPECT_GT(root->localScale().x, 1.0f);
    Seconds(0.3f);
    EXPECT_NEAR(root->localScale().x, 1.0f, 1e-4);
}

TEST_F(UIWindowBaseTest, LifeCycleEventsInOrder) {
    WriteWindow("A");
    WriteWindow("B");
    std::vector<std::string> events;
    std::vector<std::pair<UIEvent, std::uint64_t>> handles;
    // Listening to every entry of UIEvent means an unexpected event would also show up in the
    // list. The name is copied into each listener, and the listeners append to one vector, which
    // keeps the overall order.
    for (const auto& [e, name] : EnumInfo<UIEvent>::entries)
        handles.emplace_back(e, UISystemEvent::RegisterAllUIEvent(e, [&events, n = std::string(name)](
                                                                        UIWindowBase* w, const ObjectArray&) {
            events.push_back(w->UIName() + "." + n);
        }));
    std::vector<std::string> onlyB;
    UISystemEvent::RegisterEvent("B", UIEvent::OnOpen, [&](UIWindowBase* w, const ObjectArray&) {
        onlyB.push_back(w->UIName());
    });

    Open("A");
    Open("B");
    UIManager::CloseUIWindow("B", true);
    // A pauses after B is initialised but before B opens, and returns after B has closed. Its
    // return repeats the enter animation without a second OnOpen, so work placed in OnOpen does
    // not run again when a cover goes away.
    EXPECT_EQ(events, (std::vector<std::string>{
                          "A.OnInit", "A.OnOpen", "A.OnStartEnterAnim", "A.OnCompleteEnterAnim",
                          "B.OnInit", "A.OnStartPauseAnim", "A.OnCompletePauseAnim", "B.OnOpen",
                          "B.OnStartEnterAnim", "B.OnCompleteEnterAnim", "B.OnStartExitAnim", "B.OnCompleteExitAnim",
                          "B.OnClose", "A.OnStartEnterAnim", "A.OnCompleteEnterAnim"}));
    EXPECT_EQ(onlyB, (std::vector<std::string>{"B"}));

    for (auto& [e, h] : handles) UISystemEvent::RemoveAllUIEvent(e, h);
    // A null window must be reported in the log and not bring the dispatcher down.
    UISystemEvent::Dispatch(nullptr, UIEvent::OnOpen);
    EXPECT_TRUE(log_->Contains("Dispatch l_UI is null!"));
}

TEST_F(UIWindowBaseTest, AFailingEventListenerIsLoggedAndTheNextOneRuns) {
    WriteWindow("A");
    int second = 0;
    // The throwing listener is registered before the counting one, so the count shows that
    // dispatch carries on past a failure.
    auto h1 = UISystemEvent::RegisterAllUIEvent(UIEvent::OnOpen, [](UIWindowBase*, const ObjectArray&) {
        throw std::runtime_error("listener broke");
    });
    auto h2 = UISystemEvent::RegisterAllUIEvent(UIEvent::OnOpen, [&](UIWindowBase*, const ObjectArray&) { ++second; });
    ASSERT_NE(Open("A"), nullptr);
    EXPECT_EQ(second, 1);
    EXPECT_TRUE(log_->Contains("UISystemEvent Dispatch error:listener broke"));
    UISystemEvent::RemoveAllUIEvent(UIEvent::OnOpen, h1);
    UISystemEvent::RemoveAllUIEvent(UIEvent::OnOpen, h2);
    // This test registered nothing for OnRefresh; removing an absent listener logs a message and
    // does not throw.
    UISystemEvent::RemoveAllUIEvent(UIEvent::OnRefresh, 1);
    EXPECT_TRUE(log_->Contains("RemoveAllUIEvent don't exits: OnRefresh"));
}

TEST_F(UIWindowBaseTest, RefreshListenersAreRegisteredOnceAndDroppedOnClose) {
    WriteWindow("A");
    TestWindow* a = Open("A");
    a->AddEventListener(GameEventEnum::GoldChange);
    a->AddEventListener(GameEventEnum::GoldChange);
    // The second registration for the same event is dropped, so a dispatch refreshes the window
    // once and not twice.
    EXPECT_EQ(GlobalEvent::HandlerCount(GameEventEnum::GoldChange), 1u);
    GlobalEvent::DispatchEvent(GameEventEnum::GoldChange);
    EXPECT_EQ(std::count(a->calls.begin(), a->calls.end(), "OnRefresh"), 1);

    int clicks = 0;
    // Both listeners raise the same counter: the button press adds one and the Ticket event the
    // other, which makes the 2 below.
    a->AddOnClickListener("Close", InputEventHandle<InputUIOnClickEvent>([&](InputUIOnClickEvent&) { ++clicks; }));
    a->AddGlobalEventListener(GameEventEnum::Ticket, EventHandle([&](const ObjectArray&) { ++clicks; }));
    // The key starts with the event key, so the id in A0 keeps the listeners of two instances of A
    // apart.
    EXPECT_EQ(InputManager::GetDispatcher<InputUIOnClickEvent>().ListenerCount("A0.Close..Click"), 1u);
    a->GetButton("Close")->Press();
    GlobalEvent::DispatchEvent(GameEventEnum::Ticket);
    EXPECT_EQ(clicks, 2);

    // The window is closed but not destroyed. Its listeners have to go now, or the hidden instance
    // would keep reacting to events from the cache.
    UIManager::CloseUIWindow(a, false);
    EXPECT_EQ(GlobalEvent::HandlerCount(GameEventEnum::GoldChange), 0u);
    EXPECT_EQ(GlobalEvent::HandlerCount(GameEventEnum::Ticket), 0u);
    EXPECT_TRUE(a->m_OnClickEvents.empty());
    EXPECT_EQ(InputManager::GetDispatcher<InputUIOnClickEvent>().ListenerCount("A0.Close..Click"), 0u);
    GlobalEvent::DispatchEvent(GameEventEnum::GoldChange);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(std::count(a->calls.begin(), a->calls.end(), "OnRefresh"), 1);
}

TEST_F(UIWindowBaseTest, PartsAndTutorialLiftsAreUndoneWhenTheWindowIsDestroyed) {
    WriteWindow("A");
    WriteResource("UI/Parts/Item.json", R"({"name": "Item", "components": [{"type": "RectTransform"}, {"type": "UIBase"}]})");
    // The type name used in the part's template has to be registered before CreateItem loads it.
    engine::ComponentRegistry::Register<UIBase>("UIBase");
    TestWindow* a = Open("A");
    // The second argument names the child that becomes the parent. The parts are numbered in order
    // of creation, 0 and 1.
    UIBase* p0 = a->CreateItem("UI/Parts/Item", "Root");
    UIBase* p1 = a->CreateItem("UI/Parts/Item");
    EXPECT_EQ(p0->m_UIID, 0);
    EXPECT_EQ(p1->m_UIID, 1);
    EXPECT_EQ(p0->transform()->parent(), a->GetObject("Root")->transform());

    a->SetGuideMode("Close", 7);
    // The lift is a Canvas added to the child that overrides sorting with the given order, 7.
    auto* lifted = a->GetObject("Close")->GetComponent<engine::Canvas>();
    ASSERT_NE(lifted, nullptr);
    EXPECT_TRUE(lifted->overrideSorting());
    EXPECT_EQ(lifted->sortingOrder(), 7);

    engine::Ref<UIBase> r0(p0), r1(p1);
    UIManager::DestroyAllUI();
    // Read before the step: the window can still be reached, yet the added Canvas is already gone.
    // The parts disappear with the frame that follows.
    EXPECT_EQ(a->GetObject("Close")->GetComponent<engine::Canvas>(), nullptr);
    rt().Step(1);
    EXPECT_FALSE(r0);
    EXPECT_FALSE(r1);
}

TEST_F(UIWindowBaseTest, TheMaskWindowUsesTheStandardShape) {
    WriteWindow("UIMaskWindow", "PopUp", "UIMaskWindow");
    int done = 0;
    auto* mask = UIManager::OpenUIWindow("UIMaskWindow", [&](UIWindowBase*, const ObjectArray&) { ++done; });
    ASSERT_NE(dynamic_cast<UIMaskWindow*>(mask), nullptr);
    EXPECT_EQ(done, 1);  // reported in the frame it starts
    // The look-up by type has to return the very instance that was opened by name.
    EXPECT_EQ(UIManager::GetUI<UIMaskWindow>(), mask);
    UIManager::CloseUIWindow<UIMaskWindow>(false);
    EXPECT_EQ(mask->windowStatus, Status::Close);
}
