// What the engine's per-frame passes promise while callbacks change the very
// lists being walked: tweens killed, completed, added or nested during another
// tween's callback; routines started or stopped during a routine; templates
// built in place; and the art rule a path gets. The passes walk their lists in
// place rather than copying them, so these pin the order and the snapshot.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "EngineFixture.h"
#include "engine/Art.h"
#include "engine/GameObject.h"
#include "engine/Resources.h"
#include "engine/Runtime.h"
#include "engine/Time.h"
#include "engine/Tween.h"

using engine::GameObject;
using engine::Routine;
using engine::RoutineHandle;
using engine::Tween;
namespace Tweens = engine::Tweens;

namespace {

class CorePasses : public testsupport::EngineTest {
public:  // the tables' rows use these too
    std::vector<std::string> calls;
    std::function<void()> Note(std::string what) {
        return [this, what] { calls.push_back(what); };
    }
    // A value tween that notes its steps, end and going.
    Tween Noted(const std::string& name, int frames, const engine::Object* owner = nullptr) {
        return Tweens::Float(0, 1, static_cast<float>(frames) / 60.0f, {}, owner)
            .OnUpdate(Note(name + " update"))
            .OnComplete(Note(name + " complete"))
            .OnKill(Note(name + " kill"));
    }
};

// ---- tweens -------------------------------------------------------------------

TEST_F(CorePasses, TweensChangedDuringAnotherTweensCallback) {
    // A is an instant tween (it completes on its first step); what its
    // OnComplete does to the others decides what the pass still runs.
    struct Row {
        const char* name;
        std::function<void(CorePasses&, std::vector<Tween>&)> make;  // A must be made inside
        int frames;
        std::vector<std::string> expected;
    };
    auto instant = [](CorePasses& f, std::function<void()> then) {
        auto note = f.Note("A complete");
        return Tweens::Float(0, 1, 0, {})
            .OnUpdate(f.Note("A update"))
            .OnKill(f.Note("A kill"))
            .OnComplete([note, then] {
                note();
                then();
            });
    };
    const Row rows[] = {
        {"kills one made after it: that one is skipped",
         [&](CorePasses& f, std::vector<Tween>& t) {
             instant(f, [&t] { t[0].Kill(); });
             t.push_back(f.Noted("B", 10));
         },
         2, {"A update", "A complete", "B kill", "A kill"}},
        {"kills one made before it: that one already stepped",
         [&](CorePasses& f, std::vector<Tween>& t) {
             t.push_back(f.Noted("B", 10));
             instant(f, [&t] { t[0].Kill(); });
         },
         2, {"B update", "A update", "A complete", "B kill", "A kill"}},
        {"completes a later one: it completes once and is not stepped",
         [&](CorePasses& f, std::vector<Tween>& t) {
             instant(f, [&t] { t[0].Kill(true); });
             t.push_back(f.Noted("B", 10));
         },
         2, {"A update", "A complete", "B complete", "B kill", "A kill"}},
        {"makes one: it first moves on the next frame",
         [&](CorePasses& f, std::vector<Tween>&) {
             instant(f, [&f] { f.Noted("C", 10); });
         },
         2, {"A update", "A complete", "A kill", "C update"}},
        {"kills by target: every live one of that target, in creation order",
         [&](CorePasses& f, std::vector<Tween>&) {
             auto* x = GameObject::Create("X");
             f.Noted("B", 10, x);
             instant(f, [&f, x] { f.calls.push_back("killed " + std::to_string(Tweens::Kill(x))); });
             f.Noted("D", 10, x);
             f.Noted("E", 10);
         },
         1, {"B update", "A update", "A complete", "B kill", "D kill", "killed 2", "A kill", "E update"}},
        {"kills all: itself is already finishing and is not counted",
         [&](CorePasses& f, std::vector<Tween>&) {
             f.Noted("B", 10);
             instant(f, [&f] { f.calls.push_back("killed " + std::to_string(Tweens::KillAll())); });
             f.Noted("D", 10);
         },
         2, {"B update", "A update", "A complete", "B kill", "D kill", "killed 2", "A kill"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        Tweens::KillAll();
        calls.clear();
        std::vector<Tween> tweens;
        tweens.reserve(4);
        r.make(*this, tweens);
        rt().Step(r.frames);
        EXPECT_EQ(calls, r.expected);
    }
}

TEST_F(CorePasses, TweenNestedIntoASequenceDuringThePassRunsOnlyInIt) {
    auto* x = GameObject::Create("X");
    int activeInside = -1;
    bool tweeningInside = true;
    Tween inner, seq;
    // A's callback nests E, made after A and not yet stepped, into a new
    // sequence: E must not run on its own, F after it must still step in this
    // pass, and the sequence first moves on the next frame.
    Tweens::Float(0, 1, 0, {}).OnComplete([&] {
        seq = Tweens::Sequence().Append(inner).OnComplete(Note("S complete"));
        activeInside = rt().Service<engine::TweenManager>().ActiveCount();
        tweeningInside = Tweens::IsTweening(x);
    });
    inner = Noted("E", 30, x);
    Noted("F", 30);
    rt().Step(1);
    EXPECT_EQ(calls, std::vector<std::string>{"F update"});
    EXPECT_EQ(activeInside, 2);  // F and the sequence; the finishing tween and the nested one do not count
    EXPECT_FALSE(tweeningInside);
    EXPECT_FALSE(Tweens::IsTweening(x));
    EXPECT_EQ(Tweens::Kill(x), 0);  // a nested tween goes only with its sequence
    EXPECT_TRUE(inner.IsActive());
    calls.clear();
    rt().Step(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"F update", "E update"}));  // E driven by the sequence
    rt().Step(60);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "S complete"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "E complete"), 1);
    EXPECT_FALSE(seq.IsActive());
    EXPECT_FALSE(inner.IsActive());
    EXPECT_EQ(rt().Service<engine::TweenManager>().ActiveCount(), 0);
}

// ---- routines -----------------------------------------------------------------

struct Chain : engine::Behaviour {
    std::vector<std::string>* out = nullptr;
    std::vector<RoutineHandle> handles;
    std::function<void(Chain&)> during;  // run once, by the first routine's first resume

    Routine AtEnd(std::string name, int rounds) {
        for (int i = 0; i < rounds; ++i) {
            co_await engine::WaitForEndOfFrame{};
            out->push_back(name + std::to_string(i));
            if (during) {
                auto d = std::move(during);
                during = nullptr;
                d(*this);
            }
        }
    }
};

TEST_F(CorePasses, RoutinesStartedOrStoppedDuringARoutine) {
    struct Row {
        const char* name;
        std::function<void(Chain&)> during;  // done inside "a"'s first resume
        std::vector<std::string> expected;   // after three frames
    };
    const Row rows[] = {
        {"one started waits for the next pass",
         [](Chain& c) { c.handles.push_back(c.StartRoutine(c.AtEnd("n", 2))); },
         {"a0", "b0", "a1", "b1", "n0", "a2", "b2", "n1"}},
        {"a later one stopped is not resumed",
         [](Chain& c) { c.StopRoutine(c.handles[1]); },
         {"a0", "a1", "a2"}},
        {"itself stopped ends where it stands",
         [](Chain& c) { c.StopRoutine(c.handles[0]); },
         {"a0", "b0", "b1", "b2"}},
        {"all stopped, then one started: only the new one goes on",
         [](Chain& c) {
             c.StopAllRoutines();
             c.StartRoutine(c.AtEnd("n", 1));
         },
         {"a0", "n0"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        std::vector<std::string> out;
        auto* c = GameObject::Create("C")->AddComponent<Chain>();
        c->out = &out;
        c->during = r.during;
        c->handles.push_back(c->StartRoutine(c->AtEnd("a", 3)));
        c->handles.push_back(c->StartRoutine(c->AtEnd("b", 3)));
        rt().Step(3);
        EXPECT_EQ(out, r.expected);
        engine::DestroyImmediate(c->gameObject());
    }
}

// ---- templates ----------------------------------------------------------------

class CoreTemplates : public CorePasses {
protected:
    void SetUp() override {
        assetsDir_ = testsupport::MakeTempDir("assets");
        std::filesystem::create_directories(assetsDir_ / "Resources" / "UI");
        CorePasses::SetUp();
    }
    void TearDown() override {
        CorePasses::TearDown();
        std::filesystem::remove_all(assetsDir_);
    }
    void Write(const std::string& rel, const std::string& text) {
        std::ofstream(assetsDir_ / "Resources" / rel) << text;
    }
    static std::string Describe(const GameObject& go, int depth = 0) {
        std::string s(static_cast<std::size_t>(depth) * 2, ' ');
        s += go.name() + (go.activeSelf() ? "" : " (off)") + "\n";
        for (int i = 0; i < go.transform()->childCount(); ++i)
            s += Describe(*go.transform()->GetChild(i)->gameObject(), depth + 1);
        return s;
    }
};

TEST_F(CoreTemplates, NamesTypesAndErrorsOfABuiltTemplate) {
    Write("UI/Leaf.json", R"({"name":"Leaf","components":[{"type":"Transform"}]})");
    struct Row {
        const char* text;
        const char* tree;   // the built tree, or empty when it must fail
        const char* error;  // a part of the error
    };
    const Row rows[] = {
        {R"({"children":[{"name":"A"},{"active":false}]})",
         "GameObject\n  A\n  GameObject (off)\n", ""},
        {R"({"name":"Root","children":[{"template":"UI/Leaf"},{"template":"UI/Leaf","name":"Renamed"}]})",
         "Root\n  Leaf\n  Renamed\n", ""},
        {R"({"name":"X","components":[{}]})", "", "unknown component type -><-"},
        {R"({"name":"X","components":[{"type":5}]})", "", "type must be string, but is number"},
        {R"({"name":"X","components":[1]})", "", "cannot use value() with number"},
        {R"({"name":"X","children":[{"template":"UI/Leaf","name":2}]})", "", "type must be string, but is number"},
    };
    int n = 0;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        const std::string file = "UI/Row" + std::to_string(n++);
        Write(file + ".json", r.text);
        if (*r.tree) {
            auto* a = engine::Instantiate(engine::Resources::LoadPrefab(file), nullptr, false);
            auto* b = engine::Instantiate(engine::Resources::LoadPrefab(file), nullptr, false);
            ASSERT_NE(a, nullptr);
            // Each build is a fresh tree of its own with the same shape.
            EXPECT_EQ(Describe(*a), r.tree);
            EXPECT_EQ(Describe(*b), r.tree);
            EXPECT_NE(a->id(), b->id());
            engine::DestroyImmediate(a);
            engine::DestroyImmediate(b);
            continue;
        }
        try {
            engine::Instantiate(file);
            ADD_FAILURE() << "expected a TemplateError";
        } catch (const engine::TemplateError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find(r.error), std::string::npos) << what;
            EXPECT_NE(what.find("Row"), std::string::npos) << what;
        }
    }
}

// ---- art rules ----------------------------------------------------------------

// The rule a path gets is the first match of a walk over every rule, most
// specific first, in reading order among equals.
std::vector<std::string> WalkOrder(std::vector<std::string> patterns) {
    auto specificity = [](const std::string& p) {
        return std::count_if(p.begin(), p.end(), [](char c) { return c != '*' && c != '?'; });
    };
    std::stable_sort(patterns.begin(), patterns.end(),
                     [&](const std::string& a, const std::string& b) { return specificity(a) > specificity(b); });
    return patterns;
}
std::string PlainWalk(const std::vector<std::string>& ordered, const std::string& path) {
    for (const auto& p : ordered)
        if (engine::Art::GlobMatch(p, path)) return p;
    return "";
}

TEST_F(CorePasses, ArtRuleLookupEqualsThePlainWalk) {
    // Rules in code on top of the shipped ones: short leads, leads of exactly
    // eight letters, wildcards at the start, case, ties between equals.
    const std::vector<std::string> extra = {
        "*",        "?",           "a*",          "UI/*",           "ui/abcde*",     "UI/ABCDEF*", "ui/abcdef?",
        "*/zz*",    "?\?/zz_top",   "GameScene/*", "gamescene/q*",   "Q*/tail",       "q*/tail",    "plot/rooms/*x",
        "ui/Co?mon/window", "ui/common/w*", "*candy_red*", "Long/Prefix/Exactly/*",
    };
    nlohmann::json rules = nlohmann::json::array();
    for (auto& p : extra) rules.push_back({{"pattern", p}});
    engine::Art::AddRules(rules, "test");

    std::vector<std::string> patterns;
    std::vector<std::filesystem::path> files;
    for (auto& e : std::filesystem::directory_iterator(assetsDir_ / "art"))
        if (e.path().extension() == ".json") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (auto& f : files) {
        auto j = nlohmann::json::parse(std::ifstream(f));
        for (auto& r : j.is_object() ? j["rules"] : j) patterns.push_back(r["pattern"].get<std::string>());
    }
    ASSERT_GT(patterns.size(), 100u);
    patterns.insert(patterns.end(), extra.begin(), extra.end());

    std::vector<std::string> paths = {
        "", "a", "A", "ab", "UI", "UI/", "ui/abcde", "UI/ABCDEFG", "ui/abcdefgh", "ui/abcdefx", "xx/zz_top",
        "a/zz", "GameScene/GameObj/Element/Candy/candy_red_1", "gamescene/gameobj/element/candy/CANDY_BLUE",
        "GameScene/unknown", "gamescene/qux", "Q1/tail", "plot/rooms/room1/sofa_x", "UI/Common/window",
        "UI/Comxmon/window", "UI/Common/widget", "Long/Prefix/Exactly/", "Long/Prefix/Exactly", "FXPre/none",
        "Target/target_1", "UI/PropShowTipsWindow/tip_3", "UI/PropShowTipsWindow/tip_33", "zzzzzzzzzz",
    };
    // Every literal lead of the shipped rules, cut at each length, as a path.
    for (std::size_t i = 0; i < patterns.size(); i += 7) {
        const std::string& p = patterns[i];
        const auto lead = p.substr(0, std::min(p.find_first_of("*?"), p.size()));
        for (std::size_t len : {std::size_t(3), std::size_t(8), std::size_t(9), lead.size()})
            paths.push_back(lead.substr(0, len) + "_x1");
        paths.push_back(p);
    }
    const auto ordered = WalkOrder(patterns);
    for (auto& path : paths) {
        SCOPED_TRACE(path);
        const std::string want = PlainWalk(ordered, path);
        const auto got = engine::Art::Match(path);
        if (want.empty()) {
            EXPECT_EQ(got.pattern, "");
            EXPECT_EQ(got.label, "{name}");
        } else {
            EXPECT_EQ(got.pattern, want);
        }
    }
}

}  // namespace
