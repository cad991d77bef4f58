/*
 * Exercises the scene object pool, the heap object pool and the resource and file helpers on small
 * templates written by the fixture. A scene object is taken by template path but parked under its
 * own name, so templates with the same last name share a pool; returning it deactivates it, or
 * moves it far away, and a later take hands it out again. TestPiece counts the create, fetch and
 * recycle hooks, which tells reuse from a new instance. Timed returns need
 * ApplicationManager::Init first, since it drives the timers.
 */
#include <gtest/gtest.h>

#include "FrameworkFixture.h"
#include "engine/ComponentRegistry.h"
#include "framework/ApplicationManager.h"
#include "framework/HeapObjectPool.h"
#include "framework/ResourceManager.h"
#include "framework/SceneObjectManager.h"

namespace {

// Counts the pool's hooks; the tag tells which template an instance was built from, even after it
// has been handed out under another path.
struct TestPiece : PoolObject {
    std::string tag;
    int created = 0, fetched = 0, recycled = 0;
    void OnCreate() override { ++created; }
    void OnFetch() override { ++fetched; }
    void OnRecycle() override { ++recycled; }
    void Load(const nlohmann::json& props) override {
        // Only "tag" is read here; the "SetActive" property of the Parked template is left to the
        // base class.
        PoolObject::Load(props);
        tag = props.value("tag", "");
    }
};

class Pools : public FrameworkTest {
protected:
    void SetUp() override {
        // Templates refer to the component by this string, so the type is registered before any of
        // them is instantiated.
        engine::ComponentRegistry::Register<TestPiece>("TestPiece");
        FrameworkTest::SetUp();
        // Both this template and the next are named "A" and differ in their tag, which makes the
        // shared pool visible.
        WriteResource("FXPre/A.json", R"({"name":"A","components":[{"type":"TestPiece","tag":"fx"}]})");
        WriteResource("GameScene/GameObj/A.json",
                      R"({"name":"A","position":[1,2,0],"components":[{"type":"TestPiece","tag":"obj"}]})");
        WriteResource("FXPre/Parked.json",
                      R"({"name":"Parked","components":[{"type":"TestPiece","SetActive":false}]})");
        // Has no PoolObject component, so it can be created plainly but not taken from the pool.
        WriteResource("FXPre/Plain.json", R"({"name":"Plain","position":[3,0,0]})");
    }
    static TestPiece* Piece(engine::GameObject* go) { return go->GetComponent<TestPiece>(); }
};

}  // namespace

TEST_F(Pools, TwoTemplatesWithTheSameLastNameShareOnePool) {
    auto* fx = SceneObjectManager::GetPoolObject("FXPre/A");
    EXPECT_EQ(fx->name(), "A");
    EXPECT_EQ(Piece(fx)->tag, "fx");
    EXPECT_EQ(Piece(fx)->created, 1);
    EXPECT_EQ(Piece(fx)->fetched, 1);
    SceneObjectManager::DestroyPoolObject(fx);
    EXPECT_FALSE(fx->activeSelf());
    EXPECT_EQ(fx->transform()->parent(), SceneObjectManager::PoolParent()->transform());
    EXPECT_EQ(Piece(fx)->recycled, 1);

    // Asking by the other path hands back the parked effect, not a new board object.
    auto* again = SceneObjectManager::GetPoolObject("GameScene/GameObj/A");
    EXPECT_EQ(again, fx);
    EXPECT_EQ(Piece(again)->tag, "fx");
    EXPECT_TRUE(again->activeSelf());
    // Creation is counted once per instance, fetching once per taking, so reuse shows as 1 and 2.
    EXPECT_EQ(Piece(again)->created, 1);
    EXPECT_EQ(Piece(again)->fetched, 2);
    // Taken with no parent: at the top level of the scene, not under "ObjectPool".
    EXPECT_EQ(again->transform()->parent(), nullptr);

    // The pool is empty now, so this one is built from the path asked for and carries "obj".
    auto* fresh = SceneObjectManager::GetPoolObject("GameScene/GameObj/A");
    EXPECT_NE(fresh, fx);
    EXPECT_EQ(Piece(fresh)->tag, "obj");
}

TEST_F(Pools, OldestFirstAndAParentKeepsTheWorldPosition) {
    auto* parent = engine::GameObject::Create("Board");
    parent->transform()->SetPosition({10, 0, 0});
    auto* a = SceneObjectManager::GetPoolObject("GameScene/GameObj/A", parent->transform());
    EXPECT_EQ(a->transform()->parent(), parent->transform());
    // The template's (1,2,0) is kept as a world position; under a parent at x = 10 the local x
    // becomes -9.
    EXPECT_EQ(a->transform()->position(), engine::Vec3(1, 2, 0));
    auto* b = SceneObjectManager::GetPoolObject("GameScene/GameObj/A");
    SceneObjectManager::DestroyPoolObject(a);
    SceneObjectManager::DestroyPoolObject(b);
    EXPECT_EQ(SceneObjectManager::PoolCount("A"), 2u);
    // a was returned first and comes out first. The path differs from the one both were built
    // from, but its last name is the same.
    EXPECT_EQ(SceneObjectManager::GetPoolObject("FXPre/A"), a);
    EXPECT_EQ(SceneObjectManager::GetPoolObject("FXPre/A"), b);
}

TEST_F(Pools, RepeatReturnThrowsAndChangesNothing) {
    auto* a = SceneObjectManager::GetPoolObject("FXPre/A");
    SceneObjectManager::DestroyPoolObject(a);
    try {
        SceneObjectManager::DestroyPoolObject(a);
        FAIL() << "a second return must throw";
    } catch (const std::exception& e) {
        // rfind with position 0 can match only at the start, so this is a prefix check.
        EXPECT_EQ(std::string(e.what()).rfind("DestroyPoolObject:-> Repeat Destroy SceneObject !", 0), 0u) << e.what();
    }
    // Had the second return got any further, the pool would hold the same instance twice and hand
    // it to two owners.
    EXPECT_EQ(SceneObjectManager::PoolCount("A"), 1u);
    EXPECT_EQ(Piece(a)->recycled, 1);
}

TEST_F(Pools, ARenamedInstanceIsFiledUnderItsNewName) {
    auto* a = SceneObjectManager::GetPoolObject("FXPre/A");
    // Both "(Clone)" endings are removed on return, and what is left, "B", names the pool.
    a->SetName("B(Clone)(Clone)");
    SceneObjectManager::DestroyPoolObject(a);
    EXPECT_EQ(a->name(), "B");
    EXPECT_EQ(SceneObjectManager::PoolCount("A"), 0u);
    EXPECT_EQ(SceneObjectManager::PoolCount("B"), 1u);
    // The fixture writes no template at "Other/B"; a parked instance is found by the last name
    // alone.
    EXPECT_EQ(SceneObjectManager::GetPoolObject("Other/B"), a);
}

TEST_F(Pools, ParkedInstancesWithSetActiveFalseStayActiveFarAway) {
    auto* p = SceneObjectManager::GetPoolObject("FXPre/Parked");
    SceneObjectManager::DestroyPoolObject(p);
    EXPECT_TRUE(p->activeSelf());
    // Switching off is replaced by distance here, so code that looks for active objects still
    // meets this one.
    EXPECT_EQ(p->transform()->position(), SceneObjectManager::s_OutOfRange);
}

TEST_F(Pools, MissingTemplatesAndTemplatesWithoutAPoolObject) {
    // Taken before the failing calls: an instance built only to find that it lacks a PoolObject
    // must be gone again.
    const auto objects = rt().ObjectCount();
    try {
        SceneObjectManager::GetPoolObject("FXPre/Nope");
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "CreatPoolObject error dont find : ->FXPre/Nope<-");
    }
    try {
        SceneObjectManager::GetPoolObject("FXPre/Plain");
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "CreatPoolObject error : ->FXPre/Plain<- not is PoolObject !");
    }
    EXPECT_EQ(rt().ObjectCount(), objects);  // nothing was left behind
    try {
        SceneObjectManager::CreateObject("UI/Nope");
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "CreateSceneObject error dont find :UI/Nope");
    }
    try {
        // The typed empty pointer selects the overload that takes a template, not the one that
        // takes a path.
        SceneObjectManager::CreateObject(std::shared_ptr<const engine::Prefab>{});
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "CreateSceneObject error : l_template  is null");
    }
}

TEST_F(Pools, CreateObjectIsNamedLikeItsTemplate) {
    auto* parent = engine::GameObject::Create("Root");
    parent->transform()->SetPosition({1, 0, 0});
    auto* go = SceneObjectManager::CreateObject("FXPre/Plain", parent->transform());
    EXPECT_EQ(go->name(), "Plain");
    EXPECT_EQ(go->transform()->parent(), parent->transform());
    // The world position stays (3,0,0) although the parent is at x = 1.
    EXPECT_EQ(go->transform()->position(), engine::Vec3(3, 0, 0));
}

TEST_F(Pools, PoolsSurviveSceneChangesAndTimedReturns) {
    ApplicationManager::Init();  // timers
    rt().RegisterScene("Empty");
    auto* a = SceneObjectManager::GetPoolObject("FXPre/A");
    // The delay has not run out after 3 steps but has after 9.
    SceneObjectManager::DestroyPoolObject(a, 0.1f);
    rt().Step(3);
    EXPECT_TRUE(a->activeSelf());
    rt().Step(6);
    EXPECT_FALSE(a->activeSelf());
    auto* taken = SceneObjectManager::GetPoolObject("FXPre/A");
    SceneObjectManager::DestroyPoolObject(taken);
    // The id is compared after the scene change because the old pointer would dangle if the pool
    // had not survived.
    const auto id = taken->id();
    rt().LoadSceneNow("Empty");
    EXPECT_EQ(SceneObjectManager::GetPoolObject("FXPre/A")->id(), id);

    // A timed return of an instance destroyed meanwhile does nothing.
    auto* doomed = SceneObjectManager::GetPoolObject("FXPre/A");
    SceneObjectManager::DestroyPoolObject(doomed, 0.05f);
    // The timer is still pending when its object disappears, so it has to notice that before
    // touching it.
    engine::DestroyImmediate(doomed);
    EXPECT_NO_THROW(rt().Step(10));
    EXPECT_EQ(SceneObjectManager::PoolCount("A"), 0u);
}

TEST_F(Pools, ATimedReturnActsOnlyOnTheTakingItWasAskedFor) {
    ApplicationManager::Init();  // timers
    auto* go = SceneObjectManager::GetPoolObject("FXPre/A");
    // This timer belongs to the first taking. The return on the next line ends that taking, so the
    // timer must not park the instance under its second owner.
    SceneObjectManager::DestroyPoolObject(go, 0.5f);
    SceneObjectManager::DestroyPoolObject(go);  // its owner returns it at once
    auto* taken = SceneObjectManager::GetPoolObject("FXPre/A");
    ASSERT_EQ(taken, go);                       // and another owner takes it
    rt().Step(40);
    EXPECT_TRUE(taken->activeSelf());
    EXPECT_EQ(SceneObjectManager::PoolCount("A"), 0u);
    // The one recycle is the immediate return; the timer added none.
    EXPECT_EQ(Piece(taken)->recycled, 1);

    // Returned early and left in the pool: the timer has nothing to return.
    SceneObjectManager::DestroyPoolObject(taken, 0.2f);
    SceneObjectManager::DestroyPoolObject(taken);
    // Cleared so that the check below covers only what happens while the timer runs out.
    log_->Clear();
    rt().Step(20);
    EXPECT_FALSE(log_->Contains("Repeat Destroy"));
    EXPECT_EQ(SceneObjectManager::PoolCount("A"), 1u);
    EXPECT_EQ(Piece(taken)->recycled, 2);
}

namespace {
// Counts the heap pool's hooks: set-up once, then each hand-out and each return.
struct Record : IHeapObjectInterface {
    int inits = 0, pops = 0, pushes = 0;
    void OnInit() override { ++inits; }
    void OnPop() override { ++pops; }
    void OnPush() override { ++pushes; }
};
}  // namespace

TEST_F(Pools, HeapPoolReusesTheLastReturned) {
    auto a = HeapObjectPool<Record>::GetObject();
    auto b = HeapObjectPool<Record>::GetObject();
    // Kept only to compare identity; ownership goes back to the pool with the move below.
    Record* rawB = b.get();
    HeapObjectPool<Record>::PutObject(std::move(a));
    HeapObjectPool<Record>::PutObject(std::move(b));
    auto c = HeapObjectPool<Record>::GetObject();
    // Last in, first out, the reverse of the scene pool, where the oldest comes first.
    EXPECT_EQ(c.get(), rawB);
    EXPECT_EQ(c->inits, 1);
    // Popped on its first hand-out and again now, with one push in between and no second OnInit.
    EXPECT_EQ(c->pops, 2);
    EXPECT_EQ(c->pushes, 1);
    Restart();
    EXPECT_EQ(HeapObjectPool<Record>::Count(), 0u);
}

TEST_F(Pools, ReadTextFileAndFileHelpers) {
    WriteResource("Data/hello.txt", "hi");
    // Resource paths leave out the extension: "Data/hello" finds hello.txt.
    EXPECT_EQ(ResourceManager::ReadTextFile("Data/hello"), "hi");
    try {
        ResourceManager::ReadTextFile("Data/none");
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "ReadTextFile not find Data/none");
    }
    // A missing file gives an empty string and a log entry here, whereas ReadTextFile throws.
    EXPECT_EQ(ResourceIOTool::ReadStringByFile((dataDir_ / "missing.txt").string()), "");
    EXPECT_TRUE(log_->Contains("path dont exists ! : "));
    EXPECT_EQ(PathTool::GetRelativelyPath("Record", "UserData", "json"), "Record/UserData.json");
    // The path ends in a slash, so a relative path can be appended directly.
    EXPECT_EQ(PathTool::GetPath(ResLoadLocation::Persistent), dataDir_.string() + "/");

    WriteFile(dataDir_ / "Box" / "sub" / "x.txt", "x");
    WriteFile(dataDir_ / "Box" / "y.txt", "y");
    // Removes files and subfolders at every depth but keeps the folder itself, as the next two
    // checks show.
    FileTool::DeleteDirectory((dataDir_ / "Box").string());
    EXPECT_TRUE(std::filesystem::is_directory(dataDir_ / "Box"));
    EXPECT_TRUE(std::filesystem::is_empty(dataDir_ / "Box"));

    std::shared_ptr<const engine::TextAsset> got;
    int calls = 0;
    // The callback has run by the time the call returns, as the count of 1 without a step shows.
    // It writes to locals by reference, so a later call would need them still alive.
    ResourceManager::LoadAsync<engine::TextAsset>("Data/hello", [&](const LoadState& s, std::shared_ptr<const engine::TextAsset> a) {
        ++calls;
        EXPECT_TRUE(s.isDone);
        got = a;
    });
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->text, "hi");
    EXPECT_NE(engine::GameObject::Find("ResourceIO"), nullptr);
}
