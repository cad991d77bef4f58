/*
 * Checks single-instance objects of three kinds: a plain object built by the first Instance()
 * call, a scene component that keeps its first copy and drops later ones, and a component on one
 * shared object that outlasts scenes. Small probe types count their hook calls or provoke a
 * failure, and Restart() shows which instances end with the runtime.
 */
#include <gtest/gtest.h>

#include "FrameworkFixture.h"
#include "framework/ApplicationManager.h"
#include "framework/Singleton.h"

namespace {

struct Manager : Singleton<Manager> {
    int inits = 0;
    void Init() override { ++inits; }
};

// Init asks for the instance while that instance is still being made, so Instance() is entered a
// second time before the first call has returned.
struct Greedy : Singleton<Greedy> {
    void Init() override { Greedy::Instance(); }
};

struct Overlay : SceneSingleton<Overlay> {
    int awoken = 0;
    void OnAwake() override { ++awoken; }
};

struct Keeper : PersistentSingleton<Keeper> {};

class Singletons : public FrameworkTest {};

}  // namespace

TEST_F(Singletons, MadeOnFirstUseAndSecondConstructionThrows) {
    EXPECT_FALSE(Manager::HasInstance());
    Manager& m = Manager::Instance();
    EXPECT_EQ(&Manager::Instance(), &m);
    EXPECT_EQ(m.inits, 1);
    try {
        Manager second;
        FAIL() << "a second manager must not be made";
    } catch (const SingletonException& e) {
        EXPECT_STREQ(e.what(), "This (anonymous namespace)::Manager Singleton Instance is not null !!!");
    }
}

TEST_F(Singletons, InitReachingItsOwnInstanceThrowsInsteadOfRecursing) {
    EXPECT_THROW(Greedy::Instance(), SingletonException);
    // The failed attempt leaves nothing registered.
    EXPECT_FALSE(Greedy::HasInstance());
}

TEST_F(Singletons, TornDownWithTheRuntime) {
    // 42 marks the old object. A count of 1 after the restart can only come from a new object
    // whose Init ran once.
    Manager::Instance().inits = 42;
    Restart();
    EXPECT_FALSE(Manager::HasInstance());
    EXPECT_EQ(Manager::Instance().inits, 1);
}

TEST_F(Singletons, SceneSingletonKeepsTheFirstAndDropsDuplicates) {
    EXPECT_EQ(Overlay::Instance(), nullptr);
    auto* a = engine::GameObject::Create("Transition")->AddComponent<Overlay>();
    EXPECT_EQ(Overlay::Instance(), a);
    EXPECT_EQ(a->awoken, 1);
    auto* dupObject = engine::GameObject::Create("Transition2");
    auto* b = dupObject->AddComponent<Overlay>();
    // Taken while the duplicate is alive: after the step b may dangle, whereas the Ref turns
    // false.
    const engine::Ref<Overlay> dup(b);
    EXPECT_EQ(b->awoken, 0);
    rt().Step(1);
    EXPECT_FALSE(dup);  // the duplicate removed itself
    EXPECT_EQ(Overlay::Instance(), a);

    engine::DestroyImmediate(a->gameObject());
    EXPECT_EQ(Overlay::Instance(), nullptr);  // and logs "...is nothing" in Developing mode
}

TEST_F(Singletons, SceneSingletonWithIsDontDestroyStaysAcrossScenes) {
    rt().RegisterScene("Other");
    auto* go = engine::GameObject::Create("Transition");
    // On an active object AddComponent awakens the component at once, before isDontDestroy could
    // be set. Adding it while inactive delays that until SetActive(true).
    go->SetActive(false);
    auto* o = go->AddComponent<Overlay>();
    o->isDontDestroy = true;
    go->SetActive(true);
    rt().LoadSceneNow("Other");
    EXPECT_EQ(Overlay::Instance(), o);
}

TEST_F(Singletons, PersistentSingletonLivesOnTheSharedObject) {
    Keeper* k = Keeper::Instance();
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(Keeper::Instance(), k);
    EXPECT_EQ(k->gameObject()->name(), "[PersistentSingleton]");
    EXPECT_TRUE(k->gameObject()->dontDestroyOnLoad());
    // Unlike a scene singleton, a second copy here throws instead of quietly removing itself.
    EXPECT_THROW(k->gameObject()->AddComponent<Keeper>(), SingletonException);
    Restart();
    EXPECT_NE(Keeper::Instance(), nullptr);
}
