// Who the frame calls when a callback adds, enables, disables or destroys a
// behaviour: the frame keeps a list per callback kind, and these are the
// calls the game saw before those lists existed.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

#include "EngineFixture.h"
#include "Recorder.h"
#include "engine/GameObject.h"
#include "engine/Time.h"

using engine::GameObject;
using testsupport::Journal;

namespace {

enum Hook { kStart, kFixed, kUpdate, kLate };

class Probe : public engine::Behaviour {
public:
    Probe(Journal* j, std::string t) : journal(j), tag(std::move(t)) {}
    Journal* journal;
    std::string tag;
    std::array<std::function<void()>, 4> on;  // runs once, inside that callback

    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Call(kStart, "Start"); }
    void FixedUpdate() override { Call(kFixed, "Fixed"); }
    void Update() override { Call(kUpdate, "Update"); }
    void LateUpdate() override { Call(kLate, "Late"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }

private:
    void Note(const char* what) { journal->Add(tag + "." + what); }
    void Call(Hook k, const char* what) {
        Note(what);
        if (auto f = std::exchange(on[k], nullptr)) f();
    }
};

// A behaviour with no per-frame callbacks of its own sits between the others:
// the frame drops it from its lists, which must not disturb who comes next.
class Quiet : public engine::Behaviour {};

class Dispatch : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::Time::SetFixedDeltaTime(1.0f / 60);  // one fixed step a frame
    }
    Probe* Make(const std::string& tag) {
        auto* go = GameObject::Create(tag);
        go->AddComponent<Quiet>();
        return go->AddComponent<Probe>(&j, tag);
    }
    // Two frames, with "|" between them in the journal.
    std::string TwoFrames() {
        rt().Step(1);
        j.Add("|");
        rt().Step(1);
        return j.Joined();
    }
    Journal j;
};

enum Action { kAdd, kEnableLater, kEnableEarlier, kDisableLater, kDestroyNowLater, kDestroyLater };

struct Case {
    Hook kind;
    Action action;
    const char* expected;
};

// E was made before the actor A, L after it; N is made by the action.
TEST_F(Dispatch, WhatACallbackChangesIsSeenAsBefore) {
    const Case cases[] = {
        // During Start: what is added starts on the next frame; a behaviour
        // enabled later in the list starts in the same pass, an earlier one
        // on the next frame.
        {kStart, kAdd,
         "E.Start A.Start N.Awake N.OnEnable L.Start E.Fixed A.Fixed L.Fixed E.Update A.Update L.Update E.Late A.Late L.Late | "
         "N.Start E.Fixed A.Fixed L.Fixed N.Fixed E.Update A.Update L.Update N.Update E.Late A.Late L.Late N.Late"},
        {kStart, kEnableLater,
         "E.Start A.Start L.OnEnable L.Start E.Fixed A.Fixed L.Fixed E.Update A.Update L.Update E.Late A.Late L.Late | "
         "E.Fixed A.Fixed L.Fixed E.Update A.Update L.Update E.Late A.Late L.Late"},
        {kStart, kEnableEarlier,
         "A.Start E.OnEnable L.Start A.Fixed L.Fixed A.Update L.Update A.Late L.Late | "
         "E.Start E.Fixed A.Fixed L.Fixed E.Update A.Update L.Update E.Late A.Late L.Late"},
        {kStart, kDisableLater,
         "E.Start A.Start L.OnDisable E.Fixed A.Fixed E.Update A.Update E.Late A.Late | "
         "E.Fixed A.Fixed E.Update A.Update E.Late A.Late"},
        {kStart, kDestroyNowLater,
         "E.Start A.Start L.OnDisable L.OnDestroy E.Fixed A.Fixed E.Update A.Update E.Late A.Late | "
         "E.Fixed A.Fixed E.Update A.Update E.Late A.Late"},
        {kStart, kDestroyLater,
         "E.Start A.Start L.Start E.Fixed A.Fixed L.Fixed E.Update A.Update L.Update E.Late A.Late L.Late L.OnDisable L.OnDestroy | "
         "E.Fixed A.Fixed E.Update A.Update E.Late A.Late"},
        // During a per-frame callback: what is added starts on the next
        // frame; a started behaviour enabled later in the list is called in
        // the same pass, an earlier one from the next pass on.
        {kUpdate, kAdd,
         "E.Fixed A.Fixed L.Fixed E.Update A.Update N.Awake N.OnEnable L.Update E.Late A.Late L.Late | "
         "N.Start E.Fixed A.Fixed L.Fixed N.Fixed E.Update A.Update L.Update N.Update E.Late A.Late L.Late N.Late"},
        {kFixed, kEnableLater,
         "E.Fixed A.Fixed L.OnEnable L.Fixed E.Update A.Update L.Update E.Late A.Late L.Late | "
         "E.Fixed A.Fixed L.Fixed E.Update A.Update L.Update E.Late A.Late L.Late"},
        {kUpdate, kEnableEarlier,
         "A.Fixed L.Fixed A.Update E.OnEnable L.Update E.Late A.Late L.Late | "
         "E.Fixed A.Fixed L.Fixed E.Update A.Update L.Update E.Late A.Late L.Late"},
        {kLate, kEnableLater,
         "E.Fixed A.Fixed E.Update A.Update E.Late A.Late L.OnEnable L.Late | "
         "E.Fixed A.Fixed L.Fixed E.Update A.Update L.Update E.Late A.Late L.Late"},
        {kFixed, kDisableLater,
         "E.Fixed A.Fixed L.OnDisable E.Update A.Update E.Late A.Late | E.Fixed A.Fixed E.Update A.Update E.Late A.Late"},
        {kUpdate, kDestroyNowLater,
         "E.Fixed A.Fixed L.Fixed E.Update A.Update L.OnDisable L.OnDestroy E.Late A.Late | "
         "E.Fixed A.Fixed E.Update A.Update E.Late A.Late"},
        {kLate, kDestroyNowLater,
         "E.Fixed A.Fixed L.Fixed E.Update A.Update L.Update E.Late A.Late L.OnDisable L.OnDestroy | "
         "E.Fixed A.Fixed E.Update A.Update E.Late A.Late"},
        {kUpdate, kDestroyLater,
         "E.Fixed A.Fixed L.Fixed E.Update A.Update L.Update E.Late A.Late L.Late L.OnDisable L.OnDestroy | "
         "E.Fixed A.Fixed E.Update A.Update E.Late A.Late"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " action " << c.action);
        Restart();
        engine::Time::SetFixedDeltaTime(1.0f / 60);
        j.calls.clear();
        Probe* e = Make("E");
        Probe* a = Make("A");
        Probe* l = Make("L");
        Probe* target = c.action == kEnableEarlier ? e : l;
        const bool enables = c.action == kEnableLater || c.action == kEnableEarlier;
        if (c.kind == kStart) {
            if (enables) target->SetEnabled(false);
        } else {
            rt().Step(1);  // everyone starts
            if (enables) target->SetEnabled(false);
        }
        Journal* jp = &j;
        a->on[c.kind] = [&, jp] {
            switch (c.action) {
                case kAdd: GameObject::Create("N")->AddComponent<Probe>(jp, "N"); break;
                case kEnableLater:
                case kEnableEarlier: target->SetEnabled(true); break;
                case kDisableLater: target->SetEnabled(false); break;
                case kDestroyNowLater: engine::DestroyImmediate(target->gameObject()); break;
                case kDestroyLater: engine::Destroy(target->gameObject()); break;
            }
        };
        j.calls.clear();  // the Awake and OnEnable lines of E, A and L
        EXPECT_EQ(TwoFrames(), c.expected);
    }
}

}  // namespace
