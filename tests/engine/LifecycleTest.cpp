/*
 * Checks when and in what order the engine calls a behaviour's methods. Recorder components write
 * each call into a shared Journal, and the joined text is compared with the expected sequence.
 * Awake and OnEnable run as soon as a component is added to an active object, while Start and the
 * updates wait for a stepped frame. The tests therefore set up a scene, step a known number of
 * frames and then compare.
 */
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "Recorder.h"
#include "engine/GameObject.h"

using engine::GameObject;
using testsupport::Journal;
using testsupport::Recorder;

namespace {

class Lifecycle : public testsupport::EngineTest {
protected:
    Journal j;
};

struct OrderCase {
    const char* name;
    std::function<void(Journal&)> act;  // runs before two frames are stepped
    // Calls made by act itself come first, followed by those of the two frames.
    const char* expected;
};

TEST_F(Lifecycle, OrderOfCallsTable) {
    const OrderCase cases[] = {
        {"active object",
         [](Journal& j) { GameObject::Create("a")->AddComponent<Recorder>(&j, "a"); },
         "a.Awake a.OnEnable a.Start a.Update a.LateUpdate a.Update a.LateUpdate"},
        {"disabled behaviour wakes but never starts",
         [](Journal& j) {
             auto* go = GameObject::Create("b");
             go->SetActive(true);
             auto* r = go->AddComponent<Recorder>(&j, "b");
             // Switched off before the first frame, so Start, which was still due, is not called.
             r->SetEnabled(false);
         },
         "b.Awake b.OnEnable b.OnDisable"},
        {"inactive parent: nothing until activated",
         [](Journal& j) {
             auto* parent = GameObject::Create("p");
             parent->SetActive(false);
             auto* child = GameObject::Create("c", parent->transform());
             child->AddComponent<Recorder>(&j, "c");
             // This marker shows that adding the component under an inactive parent called
             // nothing; Awake comes only after it.
             j.Add("created");
             parent->SetActive(true);
         },
         "created c.Awake c.OnEnable c.Start c.Update c.LateUpdate c.Update c.LateUpdate"},
        {"object created during Update starts the next frame",
         [](Journal& j) {
             auto* spawner = GameObject::Create("s")->AddComponent<Recorder>(&j, "s");
             spawner->recordFrames = false;
             // The flag lives in the mutable lambda and keeps the second frame from spawning
             // another object.
             spawner->onUpdate = [&j, done = false](Recorder&) mutable {
                 if (done) return;
                 done = true;
                 // The new object wakes at once, inside this Update in frame one. Its Start and
                 // first Update come in frame two, so only one n.Update is expected.
                 GameObject::Create("n")->AddComponent<Recorder>(&j, "n");
             };
         },
         "s.Awake s.OnEnable s.Start n.Awake n.OnEnable n.Start n.Update n.LateUpdate"},
        {"deactivated and reactivated keeps Awake and Start once",
         [](Journal& j) {
             auto* go = GameObject::Create("d");
             go->AddComponent<Recorder>(&j, "d")->recordFrames = false;
             go->SetActive(false);
             // Both switches happen before any frame, so they call OnDisable and OnEnable at once
             // while Start stays due and runs once.
             go->SetActive(true);
         },
         "d.Awake d.OnEnable d.OnDisable d.OnEnable d.Start"},
    };
    for (const auto& c : cases) {
        j.calls.clear();
        c.act(j);
        rt().Step(2);
        EXPECT_EQ(j.Joined(), c.expected) << c.name;
        // Clear the scene between cases without recording the teardown.
        std::vector<GameObject*> roots;
        // Copies the pointers first, because destroying a root changes the list that would be
        // walked.
        for (auto& r : rt().roots()) roots.push_back(r.get());
        for (auto* r : roots) {
            for (auto* rec : r->GetComponentsInChildren<Recorder>(true)) rec->journal = nullptr;
            engine::DestroyImmediate(r);
        }
    }
}

TEST_F(Lifecycle, DestroyIsDeferredToTheEndOfTheFrame) {
    auto* a = GameObject::Create("a");
    auto* ra = a->AddComponent<Recorder>(&j, "a");
    auto* b = GameObject::Create("b");
    auto* rb = b->AddComponent<Recorder>(&j, "b");
    rb->recordFrames = false;
    ra->recordFrames = false;
    // A Ref tests false once its object is destroyed, which makes it usable for asking afterwards
    // where a plain pointer would dangle.
    engine::Ref<GameObject> refB(b);
    // a destroys b during its Update: b still gets its Update this frame, since
    // the destroy is only carried out when the frame ends.
    ra->onUpdate = [&](Recorder&) {
        // In the second frame b is gone, and the check keeps Destroy from being called again.
        if (refB) engine::Destroy(refB.Get());
        j.Add(refB ? "b-still-there" : "b-gone");
    };
    rb->onUpdate = [&](Recorder&) { j.Add("b.Update"); };
    rt().Step(1);
    // Both Start calls come before the first Update, and b's OnDisable and OnDestroy come after
    // all updates.
    EXPECT_EQ(j.Joined(), "a.Awake a.OnEnable b.Awake b.OnEnable a.Start b.Start b-still-there b.Update b.OnDisable b.OnDestroy");
    EXPECT_FALSE(refB);
    j.calls.clear();
    rt().Step(1);
    EXPECT_EQ(j.Joined(), "b-gone");
}

TEST_F(Lifecycle, DestroyInsideOnDestroyAndDelayedDestroy) {
    auto* a = GameObject::Create("a");
    auto* b = GameObject::Create("b");
    auto* child = GameObject::Create("child", a->transform());
    child->AddComponent<Recorder>(&j, "child")->recordFrames = false;
    auto* ra = a->AddComponent<Recorder>(&j, "a");
    ra->recordFrames = false;
    engine::Ref<GameObject> refB(b);
    b->AddComponent<Recorder>(&j, "b")->recordFrames = false;
    // Destroys b while a is itself being destroyed, so the queue grows while it is being worked
    // off.
    ra->onDestroy = [&](Recorder&) { engine::Destroy(refB.Get()); };
    engine::Ref<GameObject> refChild(child);

    rt().Step(1);
    j.calls.clear();
    engine::Destroy(a, 0.5f);
    rt().Step(29);  // 29/60 s < 0.5 s
    EXPECT_TRUE(refChild);
    // Now 31 frames have passed, 31/60 s or about 0.517 s, which is beyond the delay.
    rt().Step(2);
    EXPECT_FALSE(refChild);
    EXPECT_FALSE(refB);  // queued from OnDestroy, carried out in the same flush
    // OnDisable goes from parent to child, OnDestroy from child to parent. b was queued last and
    // follows when a is done.
    EXPECT_EQ(j.Joined(), "a.OnDisable child.OnDisable child.OnDestroy a.OnDestroy b.OnDisable b.OnDestroy");
}

TEST_F(Lifecycle, ExceptionInUpdateIsLoggedAndTheFrameGoesOn) {
    auto* bad = GameObject::Create("Bad")->AddComponent<Recorder>(&j, "bad");
    bad->recordFrames = false;
    bad->onUpdate = [](Recorder&) { throw std::runtime_error("boom"); };
    // Created after the throwing one, so it runs only if the exception does not end the round of
    // updates.
    auto* good = GameObject::Create("Good")->AddComponent<Recorder>(&j, "good");
    good->recordFrames = false;
    good->onUpdate = [&](Recorder&) { j.Add("good ran"); };
    rt().Step(1);
    EXPECT_TRUE(log_->Contains("exception in Update of ->Bad<-: boom"));
    EXPECT_NE(j.Joined().find("good ran"), std::string::npos);
}

TEST_F(Lifecycle, ApplicationEventsReachActiveBehaviours) {
    struct AppEvents : engine::Behaviour {
        Journal* j;
        explicit AppEvents(Journal* jj) : j(jj) {}
        void OnApplicationPause(bool p) override { j->Add(p ? "pause" : "resume"); }
        void OnApplicationFocus(bool f) override { j->Add(f ? "focus" : "blur"); }
        void OnApplicationQuit() override { j->Add("quit"); }
    };
    GameObject::Create("on")->AddComponent<AppEvents>(&j);
    auto* off = GameObject::Create("off");
    off->AddComponent<AppEvents>(&j);
    off->SetActive(false);
    // The events are delivered within these calls; no frame is stepped before the check.
    rt().RaisePause(true);
    rt().RaiseFocus(false);
    rt().RaiseQuit();
    // Each event appears once: the behaviour on the inactive object writes to the same journal and
    // would have doubled it.
    EXPECT_EQ(j.Joined(), "pause blur quit");
}

}  // namespace
