/*
 * Registers handlers under enum keys with the static GlobalEvent, dispatches, and compares the
 * order in which they ran. Handlers append to the fixture's calls list, which starts empty because
 * the test framework builds a new fixture object for each test; the destroyed-object test counts
 * inside its component instead. Ordinary handlers form a chain that stays registered and stops at
 * the first exception. Use-once handlers are run one by one under their own guard, and their
 * dispatch clears the key.
 */
#include <gtest/gtest.h>

#include "FrameworkFixture.h"
#include "framework/GlobalEvent.h"

namespace {

// Has two methods with the same signature, so two handles can differ by method alone while sharing
// a receiver. The list behind out belongs to the fixture and must outlive the listener.
struct Listener {
    std::vector<std::string>* out;
    std::string name;
    void OnEvent(const ObjectArray&) { out->push_back(name); }
    void Other(const ObjectArray&) { out->push_back(name + "-other"); }
};

// A receiver whose lifetime the engine controls, needed for the test that destroys it while its
// handler is still registered.
struct ListenerComponent : engine::Behaviour {
    int heard = 0;
    void OnEvent(const ObjectArray&) { ++heard; }
};

class Events : public FrameworkTest {
protected:
    std::vector<std::string> calls;
};

}  // namespace

// Registration does not merge duplicates. Each call to EventHandle::Of builds a new handle, yet
// removal finds the earlier ones, so handles match by receiver and method and not by identity. The
// count stays 2 after removing Other and drops to 1 after removing OnEvent.
TEST_F(Events, SameHandlerTwiceRunsTwiceAndOneRemoveLeavesOne) {
    Listener a{&calls, "a"};
    GlobalEvent::AddEvent(GameEventEnum::GoldChange, EventHandle::Of(&a, &Listener::OnEvent));
    GlobalEvent::AddEvent(GameEventEnum::GoldChange, EventHandle::Of(&a, &Listener::OnEvent));
    GlobalEvent::DispatchEvent(GameEventEnum::GoldChange);
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "a"}));
    // Another operation of the same receiver is another handler.
    GlobalEvent::RemoveEvent(GameEventEnum::GoldChange, EventHandle::Of(&a, &Listener::Other));
    EXPECT_EQ(GlobalEvent::HandlerCount(GameEventEnum::GoldChange), 2u);
    GlobalEvent::RemoveEvent(GameEventEnum::GoldChange, EventHandle::Of(&a, &Listener::OnEvent));
    calls.clear();
    GlobalEvent::DispatchEvent(GameEventEnum::GoldChange);
    EXPECT_EQ(calls, (std::vector<std::string>{"a"}));
}

TEST_F(Events, RemoveTakesTheLastOccurrence) {
    Listener a{&calls, "a"}, b{&calls, "b"};
    const auto ha = EventHandle::Of(&a, &Listener::OnEvent);
    GlobalEvent::AddEvent(GameEventEnum::Ticket, ha);
    GlobalEvent::AddEvent(GameEventEnum::Ticket, EventHandle::Of(&b, &Listener::OnEvent));
    GlobalEvent::AddEvent(GameEventEnum::Ticket, ha);
    // The list is a, b, a at this point. Dropping the last match leaves a, b; dropping the first
    // would leave b, a, so the order checked below tells the two apart.
    GlobalEvent::RemoveEvent(GameEventEnum::Ticket, ha);
    GlobalEvent::DispatchEvent(GameEventEnum::Ticket);
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b"}));
}

// The exception stays inside DispatchEvent: it is logged, the third handler is not reached, and
// the caller continues as if nothing had happened.
TEST_F(Events, AThrowingHandlerEndsTheChainAndTheSenderGoesOn) {
    GlobalEvent::AddEvent(GameEventEnum::LifeChange, EventHandle([&](const ObjectArray&) { calls.push_back("1"); }));
    GlobalEvent::AddEvent(GameEventEnum::LifeChange,
                          EventHandle([](const ObjectArray&) { throw std::runtime_error("handler two failed"); }));
    GlobalEvent::AddEvent(GameEventEnum::LifeChange, EventHandle([&](const ObjectArray&) { calls.push_back("3"); }));
    EXPECT_NO_THROW(GlobalEvent::DispatchEvent(GameEventEnum::LifeChange));
    EXPECT_EQ(calls, (std::vector<std::string>{"1"}));
    // Counts the matching log lines instead of only looking for one, so a failure logged twice
    // would also be caught.
    int errors = 0;
    for (auto& l : log_->Lines()) errors += l.find("handler two failed") != std::string::npos;
    EXPECT_EQ(errors, 1);
}

TEST_F(Events, ChangesDuringADispatchShowAtTheNextOne) {
    // Declared before it is given its handler because the lambda needs to name its own handle in
    // order to remove it. The capture is by reference, so the value assigned below is the one seen
    // when the handler runs.
    EventHandle self;
    EventHandle added([&](const ObjectArray&) { calls.push_back("added"); });
    self = EventHandle([&](const ObjectArray&) {
        calls.push_back("self");
        GlobalEvent::RemoveEvent(GameEventEnum::RefreshProp, self);
        GlobalEvent::AddEvent(GameEventEnum::RefreshProp, added);
    });
    EventHandle later([&](const ObjectArray&) { calls.push_back("later"); });
    GlobalEvent::AddEvent(GameEventEnum::RefreshProp, self);
    GlobalEvent::AddEvent(GameEventEnum::RefreshProp, later);
    // "later" is removed by the first handler, yet still runs in this dispatch.
    GlobalEvent::AddEvent(GameEventEnum::RefreshProp, EventHandle([&](const ObjectArray&) {
                              GlobalEvent::RemoveEvent(GameEventEnum::RefreshProp, later);
                          }));
    GlobalEvent::DispatchEvent(GameEventEnum::RefreshProp);
    EXPECT_EQ(calls, (std::vector<std::string>{"self", "later"}));
    calls.clear();
    // The list now holds the removing handler and "added". The removing handler runs again and
    // asks for "later" to be removed although it is already gone, which has to pass without
    // effect.
    GlobalEvent::DispatchEvent(GameEventEnum::RefreshProp);
    EXPECT_EQ(calls, (std::vector<std::string>{"added"}));
}

// A key is the enum type together with its value, so equal numbers in two enums stay separate
// events. RemoveAllEvent, by contrast, clears the keys of both enums.
TEST_F(Events, KeysOfDifferentEnumsNeverMeetAndArgumentsArrive) {
    int button = 0;
    GlobalEvent::AddEvent(GameEventEnum::GoldChange, EventHandle([&](const ObjectArray&) { calls.push_back("gold"); }));
    GlobalEvent::AddEvent(MemoryEvent::FreeMemory, EventHandle([&](const ObjectArray&) { calls.push_back("memory"); }));
    // The argument must be passed as exactly an int: std::any_cast does not convert and throws on
    // any other type, and at(0) throws when the event is sent without arguments.
    GlobalEvent::AddEvent(GameEventEnum::ButtonScale,
                          EventHandle([&](const ObjectArray& a) { button = std::any_cast<int>(a.at(0)); }));
    GlobalEvent::DispatchEvent(MemoryEvent::FreeMemory);  // both have the value 1
    EXPECT_EQ(calls, (std::vector<std::string>{"memory"}));
    GlobalEvent::DispatchEvent(GameEventEnum::ButtonScale, {2});
    EXPECT_EQ(button, 2);

    GlobalEvent::RemoveAllEvent();
    calls.clear();
    GlobalEvent::DispatchEvent(GameEventEnum::GoldChange);
    GlobalEvent::DispatchEvent(MemoryEvent::FreeMemory);
    EXPECT_TRUE(calls.empty());
}

// The third argument of AddEvent marks a handler as use-once. The failing one is registered before
// "once", yet "once" still runs, unlike in an ordinary chain. Adding the same use-once handler
// again is refused with a log entry, so it appears a single time.
TEST_F(Events, UseOnceHandlersRunOnceEachGuardedAndEndTheKey) {
    EventHandle once([&](const ObjectArray&) { calls.push_back("once"); });
    EventHandle bad([](const ObjectArray&) { throw std::runtime_error("once failed"); });
    GlobalEvent::AddEvent(GameEventEnum::Ticket, EventHandle([&](const ObjectArray&) { calls.push_back("chain"); }));
    GlobalEvent::AddEvent(GameEventEnum::Ticket, bad, true);
    GlobalEvent::AddEvent(GameEventEnum::Ticket, once, true);
    GlobalEvent::AddEvent(GameEventEnum::Ticket, once, true);
    EXPECT_TRUE(log_->Contains("already existing EventType: Ticket handle: "));
    GlobalEvent::DispatchEvent(GameEventEnum::Ticket);
    EXPECT_EQ(calls, (std::vector<std::string>{"chain", "once"}));
    EXPECT_TRUE(log_->Contains("once failed"));
    calls.clear();
    // Nothing runs now, not even "chain", which was registered as an ordinary handler: the
    // use-once dispatch ended the whole key.
    GlobalEvent::DispatchEvent(GameEventEnum::Ticket);
    EXPECT_TRUE(calls.empty());
}

TEST_F(Events, AHandlerOfADestroyedObjectIsSkipped) {
    auto* go = engine::GameObject::Create("Bar");
    auto* c = go->AddComponent<ListenerComponent>();
    GlobalEvent::AddEvent(GameEventEnum::GoldChange, EventHandle::Of(c, &ListenerComponent::OnEvent));
    GlobalEvent::DispatchEvent(GameEventEnum::GoldChange);
    EXPECT_EQ(c->heard, 1);
    // Destroying the object takes its component with it, so c must not be read from here on. That
    // is why the last check looks only at the dispatch and not at the heard count.
    engine::DestroyImmediate(go);
    EXPECT_NO_THROW(GlobalEvent::DispatchEvent(GameEventEnum::GoldChange));
}

TEST_F(Events, RegisteredInfoUndoesItsRegistration) {
    Listener a{&calls, "a"};
    // The pair only remembers key and handle; it does not register by itself, hence the explicit
    // AddEvent with its two fields. RemoveListener then uses the same pair to take the
    // registration back.
    EventHandRegisterInfo info{GameEventEnum::GoldChange, EventHandle::Of(&a, &Listener::OnEvent)};
    GlobalEvent::AddEvent(info.m_EventKey, info.m_hande);
    info.RemoveListener();
    GlobalEvent::DispatchEvent(GameEventEnum::GoldChange);
    EXPECT_TRUE(calls.empty());
}
