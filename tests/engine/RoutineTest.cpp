/*
 * Runs coroutine routines on a test component and compares the marks they leave in a shared string
 * list with what should have run. Runner's routines append marks around their waits, so the list
 * shows how far each one got. The tests start them through StartRoutine, which runs a routine up
 * to its first wait, then move frames on with Step. In between they change the time scale,
 * destroy, deactivate or disable the owner, or stop the routine.
 */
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
        // flag lives in the coroutine's own frame, so the reference stays good while suspended.
        // The tests write far fewer than 100 marks, so this routine is still waiting when its test
        // ends.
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
    Routine Later() {
        out->push_back("later-a");
        co_await engine::WaitForSeconds{0.1f};
        // Reads the name through this after the wait, so resuming needs a living object; a helper
        // named H gives "later-b H".
        out->push_back("later-b " + name());
    }
    // Waits on another object's routine, as "co_await helper->Wait()" does.
    Routine AwaitOther(Runner* other) {
        // The awaited routine belongs to other, the waiting one to this object. If other's routine
        // is dropped, this one is not resumed either, and the mark "outer" is missing.
        co_await other->Later();
        out->push_back("outer");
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
    // With scaled time standing still, 120 steps do not end the half-second wait, though 31 steps
    // at scale 1 do below.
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
    // One step finishes Inner and carries Outer on to its WaitUntil. The extra parentheses keep
    // the macro from splitting its argument at the commas in the braces.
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
    // Off and on again with no step between: being active by the next frame does not bring the
    // routine back.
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

// Each routine of a chain belongs to its own object. The helper's routine uses
// its `this` after the wait, so running it after the helper went reads freed
// memory.
TEST_F(Routines, RoutinesOfAnotherObjectStopWithTheirOwner) {
    enum class Fate { Lives, Destroyed, DestroyedAtOnce, ComponentDestroyed, Deactivated };
    struct Row {
        const char* what;
        Fate helper;
        bool helpersOwnRoutineOnMain;  // main->StartRoutine(helper->Inner()) instead of awaiting it
        std::vector<std::string> want;
    };
    const Row rows[] = {
        {"helper lives", Fate::Lives, false, {"later-a", "later-b H", "outer"}},
        {"helper destroyed", Fate::Destroyed, false, {"later-a"}},
        {"helper destroyed at once", Fate::DestroyedAtOnce, false, {"later-a"}},
        {"helper's component destroyed", Fate::ComponentDestroyed, false, {"later-a"}},
        {"helper deactivated", Fate::Deactivated, false, {"later-a"}},
        // Handed to another runner on purpose: it runs there while its object is
        // hidden, but never once that object is gone.
        {"on a runner, helper deactivated", Fate::Deactivated, true, {"later-a", "later-b H"}},
        {"on a runner, helper destroyed", Fate::Destroyed, true, {"later-a"}},
        {"on a runner, helper destroyed at once", Fate::DestroyedAtOnce, true, {"later-a"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        out.clear();
        auto* main = MakeRunner();
        auto* helper = GameObject::Create("H")->AddComponent<Runner>(&out);
        if (r.helpersOwnRoutineOnMain) main->StartRoutine(helper->Later());
        else main->StartRoutine(main->AwaitOther(helper));
        switch (r.helper) {
            case Fate::Lives: break;
            case Fate::Destroyed: engine::Destroy(helper->gameObject()); break;
            case Fate::DestroyedAtOnce: engine::DestroyImmediate(helper->gameObject()); break;
            case Fate::ComponentDestroyed: engine::DestroyImmediate(helper); break;
            case Fate::Deactivated: helper->gameObject()->SetActive(false); break;
        }
        rt().Step(12);
        EXPECT_EQ(out, r.want);
        if (r.helper == Fate::Deactivated) {
            helper->gameObject()->SetActive(true);
            rt().Step(12);
            EXPECT_EQ(out, r.want);  // stopped, not paused
        }
        engine::DestroyImmediate(main->gameObject());
        // Looked up by name because helper dangles in the rows that destroyed it. Where only the
        // component went, H is still there and must not be left for the next row.
        if (GameObject* h = GameObject::Find("H")) engine::DestroyImmediate(h);
    }
}

TEST_F(Routines, StopRoutineAndExceptions) {
    auto* r = MakeRunner();
    auto h = r->StartRoutine(r->Timed());
    r->StopRoutine(h);
    rt().Step(120);
    EXPECT_EQ(out, std::vector<std::string>{"start"});

    // Throws fails when it resumes; the exception passes through the co_await into ThrowsInside,
    // skips the mark "never", and ends up in the log instead of leaving Step.
    r->StartRoutine(r->ThrowsInside());
    rt().Step(2);
    EXPECT_TRUE(log_->Contains("routine failed"));
    EXPECT_EQ(std::count(out.begin(), out.end(), "never"), 0);

    r->gameObject()->SetActive(false);
    EXPECT_FALSE(r->StartRoutine(r->Inner()));
}

}  // namespace
