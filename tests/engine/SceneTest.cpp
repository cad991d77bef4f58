/*
 * Checks what survives a scene change and what ends with the runtime. The fixture writes two small
 * scene files and registers them; the tests then load scenes, stop or restart the runtime, and
 * look up objects and services to see which are left. Journals and counters outside the runtime
 * record the destruction, so it can be checked afterwards.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "EngineFixture.h"
#include "Recorder.h"
#include "engine/GameObject.h"

using engine::GameObject;

namespace {

class Scenes : public testsupport::EngineTest {
protected:
    void SetUp() override {
        assetsDir_ = testsupport::MakeTempDir("scenes");
        std::filesystem::create_directories(assetsDir_ / "Scenes");
        std::ofstream(assetsDir_ / "Scenes" / "First.json") << R"({"objects":[{"name":"FirstThing"}]})";
        std::ofstream(assetsDir_ / "Scenes" / "Second.json") << R"({"objects":[{"name":"SecondThing"}]})";
        // The directory and both files are in place before the base SetUp runs; each temporary
        // stream closes at the end of its statement. Registering goes through rt(), so it comes
        // after.
        testsupport::EngineTest::SetUp();
        rt().RegisterScene("First");
        rt().RegisterScene("Second", [this] { setupRan = true; });
    }
    void TearDown() override {
        testsupport::EngineTest::TearDown();
        std::filesystem::remove_all(assetsDir_);
    }
    bool setupRan = false;
};

TEST_F(Scenes, ChangeKeepsOnlyPersistentObjects) {
    testsupport::Journal j;
    rt().LoadSceneNow("First");
    auto* keeper = GameObject::Create("Keeper");
    engine::DontDestroyOnLoad(keeper);
    GameObject::Create("Temp")->AddComponent<testsupport::Recorder>(&j, "temp")->recordFrames = false;
    std::string loaded;
    rt().sceneLoaded.Add([&](const std::string& n) { loaded = n; });

    rt().LoadScene("Second");
    EXPECT_EQ(rt().activeScene(), "First");  // takes effect when the frame ends
    EXPECT_NE(GameObject::Find("Temp"), nullptr);
    rt().Step(1);
    EXPECT_EQ(rt().activeScene(), "Second");
    EXPECT_EQ(loaded, "Second");
    EXPECT_TRUE(setupRan);
    EXPECT_EQ(GameObject::Find("Temp"), nullptr);
    EXPECT_EQ(GameObject::Find("FirstThing"), nullptr);
    EXPECT_NE(GameObject::Find("SecondThing"), nullptr);
    EXPECT_NE(GameObject::Find("Keeper"), nullptr);
    EXPECT_NE(j.Joined().find("temp.OnDestroy"), std::string::npos);
    // An unregistered name fails in the call itself, not when the frame ends.
    EXPECT_THROW(rt().LoadScene("Nowhere"), std::invalid_argument);
}

TEST_F(Scenes, TeardownRunsEveryOnDestroyAndRegisteredTeardown) {
    testsupport::Journal j;
    auto* keeper = GameObject::Create("Keeper");
    keeper->AddComponent<testsupport::Recorder>(&j, "keeper");
    engine::DontDestroyOnLoad(keeper);
    int torn = 0;
    engine::RegisterTeardown([&] { ++torn; });
    StopRuntime();
    EXPECT_NE(j.Joined().find("keeper.OnDestroy"), std::string::npos);
    EXPECT_EQ(torn, 1);
    // A fresh runtime starts empty: DontDestroyOnLoad carries an object across scenes, not across
    // runtimes.
    StartRuntime();
    EXPECT_EQ(rt().ObjectCount(), 0u);
}

}  // namespace

namespace {

struct CountingService {
    static inline int alive = 0;
    explicit CountingService(engine::Runtime&) { ++alive; }
    ~CountingService() { --alive; }
};

TEST_F(Scenes, ServicesAreMadeOnceAndGoWithTheRuntime) {
    auto& a = rt().Service<CountingService>();
    EXPECT_EQ(&a, &rt().Service<CountingService>());
    EXPECT_EQ(rt().FindService<CountingService>(), &a);
    EXPECT_EQ(CountingService::alive, 1);
    Restart();
    EXPECT_EQ(CountingService::alive, 0);
    // FindService only looks, so it gives null here, where Service would make a new instance.
    EXPECT_EQ(rt().FindService<CountingService>(), nullptr);
}

struct SameNamedState {
    explicit SameNamedState(engine::Runtime&) {}
    // A string here against a double in the other type, so handing out the wrong instance would
    // also show in the value.
    std::string mine = "scene test";
};

}  // namespace

// Declared outside the anonymous namespace so that it links to the other file's definition. It
// returns a bare address because that file's type cannot be named here.
const void* SameNamedStateOfTheOtherFile(engine::Runtime& rt);

namespace {

TEST_F(Scenes, SameNamedServicesOfTwoFilesStayApart) {
    auto& mine = rt().Service<SameNamedState>();
    const void* other = SameNamedStateOfTheOtherFile(rt());
    EXPECT_NE(static_cast<const void*>(&mine), other);
    EXPECT_EQ(SameNamedStateOfTheOtherFile(rt()), other);
    EXPECT_EQ(rt().Service<SameNamedState>().mine, "scene test");
}

}  // namespace
