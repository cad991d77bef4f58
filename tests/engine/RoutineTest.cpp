#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "Recorder.h"
#include "engine/GameObject.h"
#include "engine/Time.h"

using engine::GameObject;
using engine::Routine;

namespace {

struct Runner : engine::Behaviour {
    std::vector<std::string>* out;
    explicit Runner(std::vector<std::string>* o) : out(o) {}

    Routine Timed() {
        out->push_back("start");
        co_await engine::WaitForSeconds{0.5f};
        out->push_back("scaled");
        co_await engine::WaitForSecondsRealtime{0.5f};
        out->push_back("real");
    }
    Routine Inner() {
        out->push_back("inner-a");
        co_await engine::NextFrame{};
        out->push_back("inner-b");
    }
    Routine Outer() {
        co_await Inner();
        out->push_back("outer");
        bool flag = false;
        co_await engine::WaitUntil{[&flag, this] { return flag = out->size() > 100; }};
    }
    Routine Throws() {
        co_await engine::NextFrame{};
        throw std::runtime_error("routine failed");
    }
    Routine ThrowsInside() {
        co_await Throws();
        out->push_back("never");
    }
};

class Routines : public testsupport::EngineTest {
protected:
    std::vector<std::string> out;
    Runner* MakeRunner() { return GameObject::Create("R")->AddComponent<Runner>(&out); }
};

TEST_F(Routines, ScaledWaitsStopUnderTimeScaleZeroRealtimeWaitsDoNot) {
    auto* r = MakeRunner();
    r->StartRoutine(r->Timed());
    EXPECT_EQ(out, std::vector<std::string>{"start"});  // ran up to its first wait at once
    engine::Time::SetTimeScale(0);
    rt().Step(120);
    EXPECT_EQ(out.size(), 1u);
    engine::Time::SetTimeScale(1);
    rt().Step(31);
    ASSERT_EQ(out.size(), 2u);
    engine::Time::SetTimeScale(0);
    rt().Step(31);
    EXPECT_EQ(out.back(), "real");
}

TEST_F(Routines, NestedRoutinesAndWaitUntil) {
    auto* r = MakeRunner();
    r->StartRoutine(r->Outer());
    EXPECT_EQ(out, std::vector<std::string>{"inner-a"});
    rt().Step(1);
    EXPECT_EQ(out, (std::vector<std::string>{"inner-a", "inner-b", "outer"}));
}

TEST_F(Routines, OwnerDeathOrDeactivationDropsTheRoutineWithoutResuming) {
    auto* r1 = MakeRunner();
    r1->StartRoutine(r1->Inner());
    engine::DestroyImmediate(r1->gameObject());
    rt().Step(3);
    EXPECT_EQ(out, std::vector<std::string>{"inner-a"});

    out.clear();
    auto* r2 = MakeRunner();
    r2->StartRoutine(r2->Inner());
    r2->gameObject()->SetActive(false);
    r2->gameObject()->SetActive(true);
    rt().Step(3);
    EXPECT_EQ(out, std::vector<std::string>{"inner-a"});

    // Disabling the behaviour alone does not stop it.
    out.clear();
    r2->StartRoutine(r2->Inner());
    r2->SetEnabled(false);
    rt().Step(1);
    EXPECT_EQ(out, (std::vector<std::string>{"inner-a", "inner-b"}));
}

TEST_F(Routines, StopRoutineAndExceptions) {
    auto* r = MakeRunner();
    auto h = r->StartRoutine(r->Timed());
    r->StopRoutine(h);
    rt().Step(120);
    EXPECT_EQ(out, std::vector<std::string>{"start"});

    r->StartRoutine(r->ThrowsInside());
    rt().Step(2);
    EXPECT_TRUE(log_->Contains("routine failed"));
    EXPECT_EQ(std::count(out.begin(), out.end(), "never"), 0);

    r->gameObject()->SetActive(false);
    EXPECT_FALSE(r->StartRoutine(r->Inner()));
}

}  // namespace
