/*
 * Sends UI input events to their handlers by two routes: directly through the Dispatch calls of
 * InputUIEventProxy, and through simulated taps, presses and drags on a real widget. Either way
 * the event gets a text key made of window, widget, parameter and type, and the dispatcher of its
 * event class looks up handlers by that key. Handlers for the key run first, then those for every
 * event of the class, then the chain that receives all events. Registrations made through the
 * proxy return an info object whose RemoveListener undoes them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "FrameworkFixture.h"
#include "engine/Input.h"
#include "engine/Presentation.h"
#include "engine/UI.h"
#include "framework/InputManager.h"
#include "framework/InputUIEventProxy.h"

namespace {

class InputDispatch : public FrameworkTest {
protected:
    // The presentation components are registered before the base fixture starts, and so before a
    // test body can add a canvas, image or button.
    void SetUp() override {
        engine::RegisterPresentationComponents();
        FrameworkTest::SetUp();
    }

    // A 200 x 200 widget in the middle of a pixel-sized canvas (screen 540 x 960).
    engine::GameObject* MakeWidget(const std::string& name) {
        auto* canvasGo = engine::GameObject::Create("Canvas");
        canvasGo->AddComponent<engine::RectTransform>();
        auto* canvas = canvasGo->AddComponent<engine::Canvas>();
        // With constant pixel size, canvas units equal screen pixels. The widget therefore covers
        // x from 170 to 370 and y from 380 to 580 on the 540 x 960 screen.
        canvas->scaleMode = engine::Canvas::ScaleMode::ConstantPixelSize;
        auto* go = engine::GameObject::Create(name, canvasGo->transform());
        auto* rect = go->AddComponent<engine::RectTransform>();
        rect->SetSizeDelta({200, 200});
        go->AddComponent<engine::Image>();
        // Applies the layout at once, so a test can send pointer input straight after this call
        // without stepping a frame first.
        engine::Canvas::ForceUpdateCanvases();
        return go;
    }
    // Half of the 540 x 960 screen, which is the middle of the widget built above.
    static constexpr engine::Vec2 kCentre{270, 480};

    std::vector<std::string> calls;
};

}  // namespace

// The parts are joined by dots and an empty parameter keeps its place, giving two dots in a row as
// in "ShopWindow.Close..Click". Listeners registered by a hand-written key must include that empty
// part or they will not match.
TEST_F(InputDispatch, EventKeysJoinWindowWidgetParameterAndType) {
    struct Case {
        const char* window;
        const char* widget;
        const char* parm;
        InputUIEventType type;
        const char* key;
    };
    const Case cases[] = {
        {"ShopWindow", "Close", "", InputUIEventType::Click, "ShopWindow.Close..Click"},
        {"ShopWindow", "Item", "3", InputUIEventType::Click, "ShopWindow.Item.3.Click"},
        {"Map", "List", "", InputUIEventType::Scroll, "Map.List..Scroll"},
        {"Map", "Pet", "", InputUIEventType::BeginDrag, "Map.Pet..BeginDrag"},
    };
    for (const auto& c : cases) EXPECT_EQ(InputUIEventBase::GetEventKey(c.window, c.widget, c.parm, c.type), c.key);

    // The three long-press reports share one key; the type tells them apart.
    InputUILongPressEvent e;
    e.m_name = "Map";
    e.m_compName = "Pet";
    for (auto t : {InputUIEventType::PressDown, InputUIEventType::PressUp, InputUIEventType::LongPress}) {
        // One event object serves all three passes. The names are set again after each Reset, so
        // no pass relies on what the previous one left behind.
        e.Reset();
        e.m_name = "Map";
        e.m_compName = "Pet";
        e.m_type = t;
        EXPECT_EQ(e.EventKey(), "Map.Pet..LongPress");
    }
}

// Fixes the order of the stages. W.B has its own key and stays silent, while the every-event
// listener hears the click without naming a key. The last chain gets the key and the untyped base
// event, so it can serve any event class.
TEST_F(InputDispatch, HandlersOfTheKeyRunInOrderThenEveryEventThenAllEventChain) {
    InputManager::AddListener<InputUIOnClickEvent>("W.A..Click", [&](InputUIOnClickEvent&) { calls.push_back("a1"); });
    InputManager::AddListener<InputUIOnClickEvent>("W.A..Click", [&](InputUIOnClickEvent&) { calls.push_back("a2"); });
    InputManager::AddListener<InputUIOnClickEvent>("W.B..Click", [&](InputUIOnClickEvent&) { calls.push_back("b"); });
    InputManager::AddAllEventListener<InputUIOnClickEvent>(
        [&](InputUIOnClickEvent& e) { calls.push_back("every " + e.m_compName); });
    InputManager::GetDispatcher<InputUIOnClickEvent>().m_OnAllEventDispatch.Add(
        [&](const std::string& key, IInputEventBase&) { calls.push_back("all " + key); });

    InputUIEventProxy::DispatchOnClickEvent("W", "A", "");
    EXPECT_EQ(calls, (std::vector<std::string>{"a1", "a2", "every A", "all W.A..Click"}));
}

// The guard surrounds each stage, not the whole dispatch. The exception is logged and skips
// "after", which shares the key, but the every-event stage still runs and the sender sees nothing.
TEST_F(InputDispatch, FailingHandlerEndsItsChainButNotTheNextStage) {
    InputManager::AddListener<InputUIOnClickEvent>("W.A..Click", [&](InputUIOnClickEvent&) {
        calls.push_back("throws");
        throw std::runtime_error("boom");
    });
    InputManager::AddListener<InputUIOnClickEvent>("W.A..Click", [&](InputUIOnClickEvent&) { calls.push_back("after"); });
    InputManager::AddAllEventListener<InputUIOnClickEvent>([&](InputUIOnClickEvent&) { calls.push_back("every"); });

    InputUIEventProxy::DispatchOnClickEvent("W", "A", "");
    EXPECT_EQ(calls, (std::vector<std::string>{"throws", "every"}));
    EXPECT_TRUE(log_->Contains("boom"));
}

TEST_F(InputDispatch, UntypedHandlersAreRemovedByTheSameHandle) {
    // Takes the base event type and is registered by the class name as text, for callers that do
    // not know the event class at compile time. The handle is kept in a variable because removal
    // has to present the same one.
    InputEventCallBack untyped([&](IInputEventBase& e) { calls.push_back(e.EventKey()); });
    InputManager::AddListener("InputUIOnClickEvent", "W.A..Click", untyped);
    InputUIEventProxy::DispatchOnClickEvent("W", "A", "");
    InputManager::RemoveListener("InputUIOnClickEvent", "W.A..Click", untyped);
    InputUIEventProxy::DispatchOnClickEvent("W", "A", "");
    EXPECT_EQ(calls, (std::vector<std::string>{"W.A..Click"}));

    try {
        // The handler is already gone, and a second removal throws. Code that cleans up must
        // therefore remove each registration exactly once.
        InputManager::RemoveListener("InputUIOnClickEvent", "W.A..Click", untyped);
        FAIL() << "no exception";
    } catch (const InputException& e) {
        EXPECT_STREQ(e.what(), "RemoveListener Exception: dont find Listener Hash ! eventKey: ->W.A..Click<-");
    }
}

// GetDispatcher creates the dispatcher on first use, whereas LoadDispatcher insists on creating
// one and throws if it exists. A name that is not an input event class is refused as well. After
// RemoveDispatcher the class is absent again.
TEST_F(InputDispatch, DispatchersAreMadeOncePerKnownEventClass) {
    InputManager::GetDispatcher("InputUIOnDragEvent");
    EXPECT_TRUE(InputManager::HasDispatcher("InputUIOnDragEvent"));
    auto message = [](const std::string& name) {
        try {
            InputManager::LoadDispatcher(name);
        } catch (const InputException& e) {
            return std::string(e.what());
        }
        return std::string("no exception");
    };
    EXPECT_EQ(message("InputUIOnDragEvent"), "InputUIOnDragEvent Dispatcher has exist!");
    EXPECT_EQ(message("TimerEvent"), "TimerEvent is not IInputDispatcher subclass!");
    InputManager::RemoveDispatcher("InputUIOnDragEvent");
    EXPECT_FALSE(InputManager::HasDispatcher("InputUIOnDragEvent"));
}

TEST_F(InputDispatch, ButtonRegistrationDispatchesClicksUntilRemoved) {
    auto* button = MakeWidget("Close")->AddComponent<engine::Button>();
    // This registers at both ends: on the button's own click event, and in the click dispatcher
    // under the key built from the three names. The returned info keeps what is needed to undo
    // both.
    auto info = InputUIEventProxy::GetOnClickListener(button, "ShopWindow", "Close", "", [&](InputUIOnClickEvent& e) {
        calls.push_back(e.m_name + "/" + e.m_compName + " " + e.EventKey());
    });
    EXPECT_EQ(info.eventKey, "ShopWindow.Close..Click");
    engine::Automation::Tap(kCentre);
    EXPECT_EQ(calls, (std::vector<std::string>{"ShopWindow/Close ShopWindow.Close..Click"}));

    info.RemoveListener();
    // Shows that the button itself was released too. If only the dispatcher's listener were
    // removed, the button would go on producing events that nobody hears.
    EXPECT_EQ(button->onClick.Count(), 0u);
    engine::Automation::Tap(kCentre);
    EXPECT_EQ(calls.size(), 1u);
}

// The switch is shared by all proxies. An event sent while it is off is dropped, not queued: the
// scroll by 5 never appears, even after switching back on.
TEST_F(InputDispatch, SwitchedOffProxiesDispatchNothing) {
    InputManager::AddListener<InputUIOnScrollEvent>("W.L..Scroll", [&](InputUIOnScrollEvent& e) {
        calls.push_back(std::to_string(static_cast<int>(e.m_pos.y)));
    });
    IInputProxyBase::SetActive(false);
    InputUIEventProxy::DispatchScrollEvent("W", "L", "", {0, 5});
    // The flag is static and outlives this test, so it has to be on again before other tests
    // dispatch.
    IInputProxyBase::SetActive(true);
    InputUIEventProxy::DispatchScrollEvent("W", "L", "", {0, 7});
    EXPECT_EQ(calls, (std::vector<std::string>{"7"}));
}

TEST_F(InputDispatch, LongPressReportsOnceAfterItsTime) {
    struct Case {
        int heldFrames;
        std::vector<std::string> expected;
    };
    // Frames run at 60 per second, so 90 frames outlast the one-second limit and 30 do not. The
    // long press is reported once although the button stays down for another half second. The
    // release is reported in both cases.
    const Case cases[] = {
        {90, {"PressDown", "LongPress", "PressUp"}},  // 1.5 s
        {30, {"PressDown", "PressUp"}},               // 0.5 s
    };
    auto* acceptor = MakeWidget("Pet")->AddComponent<LongPressAcceptor>();
    float reportedAt = -1;
    auto info = InputUIEventProxy::GetLongPressListener(acceptor, "Map", "Pet", "", [&](InputUILongPressEvent& e) {
        calls.push_back(InputUIEventTypeName(e.m_type));
        // Reads the timer inside the handler, at the moment of the report. The checks at the end
        // allow from 1 s to 1.05 s, about three frames of delay.
        if (e.m_type == InputUIEventType::LongPress) reportedAt = acceptor->m_Timer;
    });
    // Both cases use the same acceptor and registration, so the short press also shows that the
    // state left by the long one was reset.
    for (const auto& c : cases) {
        calls.clear();
        engine::Automation::Press(kCentre);
        rt().Step(c.heldFrames);
        engine::Automation::Release(kCentre);
        // Gives the release a couple of frames to reach the acceptor before the calls are
        // compared.
        rt().Step(2);
        EXPECT_EQ(calls, c.expected) << c.heldFrames;
    }
    EXPECT_GT(reportedAt, 1.0f);
    EXPECT_LT(reportedAt, 1.05f);
}

TEST_F(InputDispatch, DragAcceptorForwardsPointerData) {
    auto* acceptor = MakeWidget("Pet")->AddComponent<DragAcceptor>();
    // Filled by the begin and end handlers only, so its last entry is the position at which the
    // drag ended: 270 + 100 = 370.
    std::vector<engine::Vec2> positions;
    auto begin = InputUIEventProxy::GetOnBeginDragListener(acceptor, "Map", "Pet", "", [&](InputUIOnBeginDragEvent& e) {
        calls.push_back(e.EventKey());
        positions.push_back(e.m_dragPosition);
    });
    auto drag = InputUIEventProxy::GetOnDragListener(acceptor, "Map", "Pet", "",
                                                     [&](InputUIOnDragEvent&) { calls.push_back("drag"); });
    auto end = InputUIEventProxy::GetOnEndDragListener(acceptor, "Map", "Pet", "", [&](InputUIOnEndDragEvent& e) {
        calls.push_back(e.EventKey());
        positions.push_back(e.m_dragPosition);
    });
    engine::Automation::Drag(kCentre, {kCentre.x + 100, kCentre.y}, 10);
    // Stops the test here if too little arrived, because front and back on an empty vector are
    // undefined. The number of "drag" reports in between is deliberately left open.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls.front(), "Map.Pet..BeginDrag");
    EXPECT_EQ(calls.back(), "Map.Pet..EndDrag");
    EXPECT_NE(std::find(calls.begin(), calls.end(), "drag"), calls.end());
    EXPECT_FLOAT_EQ(positions.back().x, kCentre.x + 100);

    // Undone, the acceptor keeps nothing.
    begin.RemoveListener();
    drag.RemoveListener();
    end.RemoveListener();
    // Each handler slot converts to true while something is attached, so this fails if even one of
    // the three removals left its callback behind.
    EXPECT_FALSE(acceptor->m_OnBeginDrag || acceptor->m_OnDrag || acceptor->m_OnEndDrag);
}

// The fields of the base event come first and the drag fields last. The type is written by name
// and is already Drag in a new event. The key stays empty although both names are set, so
// serialising does not build it. Whole floats are written without a fraction.
TEST_F(InputDispatch, DragEventSerialisesItsFields) {
    InputUIOnDragEvent e;
    e.m_name = "Map";
    e.m_compName = "Pet";
    e.m_dragPosition = {3, 4};
    e.m_delta = {1, -1};
    EXPECT_EQ(e.Serialize(),
              R"({"m_t":0,"m_eventKey":"","m_name":"Map","m_compName":"Pet","m_type":"Drag","m_pram":"",)"
              R"("m_dragPosition":{"x":3,"y":4},"m_delta":{"x":1,"y":-1}})");
}
