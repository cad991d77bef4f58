/*
 * Checks the object model and the templates that fill it. The first group builds small trees by
 * hand and looks at handles, lookup by path and type, and the arithmetic of world positions. The
 * second writes JSON files into a temporary assets folder, instantiates them, and reads the
 * outcome from the objects and from a journal in which recorder components log their Awake and
 * OnEnable calls. A file has to be written through Write before it is instantiated, since that
 * also drops cached resources.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "EngineFixture.h"
#include "Recorder.h"
#include "engine/ComponentRegistry.h"
#include "engine/GameObject.h"
#include "engine/Resources.h"

using engine::GameObject;
using engine::Ref;
using engine::Vec3;

namespace {

class Objects : public testsupport::EngineTest {};

TEST_F(Objects, HandlesGoNullAndNeverResolveAReusedSlot) {
    auto* a = GameObject::Create("a");
    Ref<GameObject> ra(a);
    Ref<engine::Transform> rt_(a->transform());
    // Destroying the object takes its transform with it, so the handle to the transform goes null
    // although nobody destroyed that by name.
    engine::DestroyImmediate(a);
    EXPECT_FALSE(ra);
    EXPECT_FALSE(rt_);
    EXPECT_THROW((void)ra->name(), engine::NullReferenceError);
    // New objects take the freed slots; the old handles still miss.
    for (int i = 0; i < 8; ++i) GameObject::Create("b" + std::to_string(i));
    // A handle that remembered no more than its slot could now return one of the b objects.
    EXPECT_EQ(ra.Get(), nullptr);
    EXPECT_EQ(rt_.Get(), nullptr);
    Ref<GameObject> none;
    EXPECT_TRUE(none == nullptr);
}

TEST_F(Objects, HierarchyFindAndSiblingOrder) {
    auto* root = GameObject::Create("Root");
    auto* a = GameObject::Create("A", root->transform());
    auto* b = GameObject::Create("B", a->transform());
    GameObject::Create("C", root->transform());
    // Transform::Find takes a path that starts below the transform, so Root is not part of it.
    // GameObject::Find further down takes either a bare name or a path from the root, Root
    // included.
    EXPECT_EQ(root->transform()->Find("A/B"), b->transform());
    EXPECT_EQ(root->transform()->Find("A/X"), nullptr);
    EXPECT_EQ(root->transform()->GetChild(1)->gameObject()->name(), "C");
    EXPECT_EQ(root->transform()->GetChild(5), nullptr);
    a->transform()->SetAsLastSibling();
    EXPECT_EQ(root->transform()->GetChild(0)->gameObject()->name(), "C");
    // A was at 0 and C at 1; moving A to the end shifts C down to 0.
    EXPECT_EQ(a->transform()->GetSiblingIndex(), 1);
    EXPECT_EQ(GameObject::Find("B"), b);
    EXPECT_EQ(GameObject::Find("Root/A/B"), b);
    a->SetActive(false);
    EXPECT_EQ(GameObject::Find("B"), nullptr);  // only active objects are found
    // Switching A off leaves B's own flag alone: activeSelf stays true, while activeInHierarchy
    // takes the parents into account.
    EXPECT_FALSE(b->activeInHierarchy());
    EXPECT_TRUE(b->activeSelf());
    EXPECT_EQ(b->Path(), "Root/A/B");
}

TEST_F(Objects, WorldTransformsAndReparenting) {
    auto* parent = GameObject::Create("P");
    parent->transform()->SetLocalPosition({10, 0, 0});
    parent->transform()->SetLocalEulerAngles({0, 0, 90});
    parent->transform()->SetLocalScale({2, 2, 1});
    auto* child = GameObject::Create("C", parent->transform());
    child->transform()->SetLocalPosition({1, 0, 0});
    // Scale, then turn, then move: (1, 0) doubled is (2, 0), a quarter turn makes it (0, 2), and
    // the parent's position brings it to (10, 2).
    const Vec3 w = child->transform()->position();
    EXPECT_NEAR(w.x, 10, 1e-5);
    EXPECT_NEAR(w.y, 2, 1e-5);
    EXPECT_NEAR(child->transform()->eulerAngles().z, 90, 1e-5);

    auto* other = GameObject::Create("O");
    other->transform()->SetLocalPosition({-5, -5, 0});
    // To stay at (10, 2) under a parent at (-5, -5), the child's local position becomes (15, 7).
    // Its local scale takes over the 2 it had from the old parent, as the new one has scale 1.
    child->transform()->SetParent(other->transform(), true);  // stays where it is
    EXPECT_NEAR(child->transform()->position().x, 10, 1e-4);
    EXPECT_NEAR(child->transform()->position().y, 2, 1e-4);
    EXPECT_NEAR(child->transform()->lossyScale().x, 2, 1e-5);
    child->transform()->SetParent(parent->transform(), false);  // keeps its local values
    // The 15 from the step before is kept as a local value, so this time the child moves in the
    // world.
    EXPECT_NEAR(child->transform()->localPosition().x, 15, 1e-4);

    // A cycle is refused.
    parent->transform()->SetParent(child->transform());
    EXPECT_EQ(parent->transform()->parent(), nullptr);
}

TEST_F(Objects, ComponentsAreFoundByType) {
    testsupport::Journal j;
    auto* root = GameObject::Create("Root");
    auto* hidden = GameObject::Create("Hidden", root->transform());
    hidden->SetActive(false);
    auto* rec = hidden->AddComponent<testsupport::Recorder>(&j, "h");
    EXPECT_EQ(root->GetComponentInChildren<testsupport::Recorder>(), nullptr);
    EXPECT_EQ(root->GetComponentInChildren<testsupport::Recorder>(true), rec);
    EXPECT_EQ(rec->GetComponent<engine::Transform>(), hidden->transform());
    // The search starts at the object itself, so it gives Hidden's own transform and not Root's.
    EXPECT_EQ(rec->gameObject()->GetComponentInParent<engine::Transform>(), hidden->transform());
    EXPECT_TRUE(j.calls.empty());  // never active: not even Awake
}

class Templates : public testsupport::EngineTest {
protected:
    // The folders exist before the engine starts, and the Recorder type is registered after it
    // has. The factory captures the fixture because the recorders write to its journal. It labels
    // a recorder with the object's name at the moment the component is made.
    void SetUp() override {
        assetsDir_ = testsupport::MakeTempDir("assets");
        std::filesystem::create_directories(assetsDir_ / "Resources" / "UI");
        testsupport::EngineTest::SetUp();
        engine::ComponentRegistry::Register("Recorder", [this](GameObject& go) -> engine::Component* {
            return go.AddComponent<testsupport::Recorder>(&j, go.name());
        });
    }
    void TearDown() override {
        testsupport::EngineTest::TearDown();
        std::filesystem::remove_all(assetsDir_);
    }
    // The temporary stream closes at the end of its statement, so the whole text is on disk before
    // the cache is cleared. Without the clearing, a path loaded earlier could still give its old
    // text. The folder in rel must already exist.
    void Write(const std::string& rel, const std::string& text) {
        std::ofstream(assetsDir_ / "Resources" / rel) << text;
        engine::Resources::ClearCache();
    }
    testsupport::Journal j;
};

TEST_F(Templates, InstantiateBuildsTheTreeThenWakesIt) {
    Write("UI/Panel.json", R"({"name":"Panel","components":[{"type":"Recorder"}],
        "children":[{"name":"Button","position":[1,2],"components":[{"type":"Recorder"}]},
                    {"name":"Off","active":false,"components":[{"type":"Recorder"}]}]})");
    auto* panel = engine::Instantiate("UI/Panel");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->name(), "Panel(Clone)");
    EXPECT_EQ(panel->transform()->Find("Button")->localPosition(), Vec3(1, 2, 0));
    // Every component exists before the first Awake; inactive children wait.
    EXPECT_EQ(j.Joined(), "Panel.Awake Panel.OnEnable Button.Awake Button.OnEnable");

    j.calls.clear();
    auto* copy = engine::Instantiate(*panel->transform()->Find("Button")->gameObject());
    EXPECT_EQ(copy->name(), "Button(Clone)");
    EXPECT_NE(copy->GetComponent<testsupport::Recorder>(), nullptr);
    EXPECT_EQ(j.Joined(), "Button.Awake Button.OnEnable");
    // A file that isn't there gives null; a file that is there but wrong throws, as the next test
    // shows.
    EXPECT_EQ(engine::Instantiate("UI/Missing"), nullptr);
}

TEST_F(Templates, BadTemplatesFailLoudlyAndLeaveNothing) {
    struct Row {
        const char* file;  // under Resources/UI, or Scenes/ for a scene
        const char* text;
        // Must appear in the error's text, next to the file's name, which is checked for all rows.
        const char* mentions;
    };
    // The overflow rows hold numbers too large for a double, one at the root and one in a child.
    // In Broken the stray word stands on the third line, and the error has to say so.
    const Row rows[] = {
        {"Unknown", R"({"name":"X","children":[{"name":"Y","components":[{"type":"NoSuchThing"}]}]})", "->NoSuchThing<-"},
        {"Broken", "{\n  \"name\": \"X\",\n  oops\n}", "line 3"},
        {"Overflow", R"({"name":"X","position":[5E555,0]})", "Overflow.json"},
        {"Overflow2", R"({"name":"X","children":[{"scale":[1e999,1]}]})", "Overflow2.json"},
        {"NumberName", R"({"name":1})", "NumberName.json"},
        {"NumberComponent", R"({"name":"X","components":[1]})", "NumberComponent.json"},
        {"NumberTemplate", R"({"name":"X","children":[{"template":7}]})", "NumberTemplate.json"},
        {"TextActive", R"({"name":"X","active":"yes"})", "TextActive.json"},
        {"Scenes/NumberObject", R"({"objects":[{"name":1}]})", "NumberObject.json"},
    };
    std::filesystem::create_directories(assetsDir_ / "Scenes");
    for (const auto& r : rows) {
        SCOPED_TRACE(r.file);
        const std::string file = r.file;
        // True when the name starts with the prefix. Its 7 characters are then cut off, so
        // "Scenes/NumberObject" is registered and loaded as "NumberObject".
        const bool scene = file.rfind("Scenes/", 0) == 0;
        if (scene) {
            std::ofstream(assetsDir_ / (file + ".json")) << r.text;
            rt().RegisterScene(file.substr(7));
        } else {
            Write("UI/" + file + ".json", r.text);
        }
        const auto before = rt().ObjectCount();
        try {
            if (scene) rt().LoadSceneNow(file.substr(7));
            else engine::Instantiate("UI/" + file);
            // Reached when nothing was thrown. An exception of another type passes the catch below
            // and fails the test by itself.
            ADD_FAILURE() << "expected a TemplateError";
        } catch (const engine::TemplateError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find(r.mentions), std::string::npos) << what;
            EXPECT_NE(what.find(file + ".json"), std::string::npos) << what;
        }
        // A template that fails half way must take back the objects it had already made. The count
        // is compared for templates and not for the scene row.
        if (!scene) {
            EXPECT_EQ(rt().ObjectCount(), before);
        }
    }
}

TEST_F(Templates, ResourcePathsStayUnderResources) {
    Write("UI/Panel.json", R"({"name":"Panel"})");
    const auto absolute = (assetsDir_ / "Resources" / "UI" / "Panel.json").string();
    // Shows that the file loads by its proper path, so the nulls below come from the form of the
    // path and not from the file.
    ASSERT_NE(engine::Resources::LoadText("UI/Panel"), nullptr);
    for (const std::string& path : {std::string("../etc/passwd"), std::string("UI/../UI/Panel"), absolute,
                                   absolute.substr(0, absolute.size() - 5), std::string("/etc/passwd")}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(engine::Resources::Locate(path), std::nullopt);
        EXPECT_EQ(engine::Resources::LoadText(path), nullptr);
        EXPECT_EQ(engine::Resources::LoadPrefab(path), nullptr);
    }
}

TEST_F(Templates, NestedTemplateWithOverrides) {
    Write("UI/Item.json", R"({"name":"Item","position":[5,5]})");
    Write("UI/List.json", R"({"name":"List","children":[{"template":"UI/Item","name":"First"},
                                                       {"template":"UI/Item","position":[0,1]}]})");
    auto* list = engine::Instantiate("UI/List");
    ASSERT_EQ(list->transform()->childCount(), 2);
    // The first child overrides the name and keeps the position [5,5] from UI/Item; the second
    // overrides the position.
    EXPECT_EQ(list->transform()->GetChild(0)->gameObject()->name(), "First");
    EXPECT_EQ(list->transform()->GetChild(0)->localPosition(), Vec3(5, 5, 0));
    EXPECT_EQ(list->transform()->GetChild(1)->localPosition(), Vec3(0, 1, 0));
    // A template that contains itself would nest without end, so it has to be an error.
    Write("UI/Loop.json", R"({"name":"Loop","children":[{"template":"UI/Loop"}]})");
    EXPECT_THROW(engine::Instantiate("UI/Loop"), engine::TemplateError);
}

}  // namespace
