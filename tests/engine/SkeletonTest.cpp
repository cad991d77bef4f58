/*
 * Checks skeletal animation by running a headless engine at sixty frames a second, or by calling
 * Update by hand, and comparing what came out. The fixture's Make puts a skeleton component on a
 * new object and connects its state's callbacks to one shared journal, so the order of starts,
 * events, completions and ends can be compared as a list of strings. Listeners go on before an
 * animation is set, so the first start is journaled too; tests clear the journal where earlier
 * lines don't matter. Warnings are checked through the fixture's log. Later tests cover waits,
 * which tie a skeleton's track entry to an owner component, and the separate Animator.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "EngineFixture.h"
#include "engine/Animator.h"
#include "engine/ComponentRegistry.h"
#include "engine/GameObject.h"
#include "engine/Resources.h"
#include "engine/Skeleton.h"

using engine::AnimationState;
using engine::GameObject;
using engine::SkeletonAnimation;
using engine::SkeletonEvent;
using engine::TrackEntry;

namespace {

constexpr const char* kDemo = "Skeletons/Demo/demo";

// A skeleton component on a fresh object, with every state callback written
// into `journal` as "start idle", "event step 2", "complete idle", "end idle".
class Skeletons : public testsupport::EngineTest {
protected:
    // Shared by the skeletons a test makes with Make, so lines from two of them would mix here
    // without saying which one wrote them.
    std::vector<std::string> journal;

    // The listeners go on last, to the state the component has once its path is set.
    // Initialize(true) drops them again. Every object made here is named "Skeleton", so a lookup
    // by name can't tell two of them apart.
    SkeletonAnimation* Make(const char* data = kDemo) {
        auto* s = GameObject::Create("Skeleton")->AddComponent<SkeletonAnimation>();
        s->SetSkeletonDataPath(data);
        Listen(s->state());
        return s;
    }
    // The number in an event line is the event's intValue, not a running count: "event step 2" is
    // the event named step carrying the value 2. The lambdas keep `this`, so the fixture must
    // outlive the states it listens to.
    void Listen(AnimationState& st) {
        st.Start.Add([this](TrackEntry& e) { journal.push_back("start " + e.animationName()); });
        st.Complete.Add([this](TrackEntry& e) { journal.push_back("complete " + e.animationName()); });
        st.End.Add([this](TrackEntry& e) { journal.push_back("end " + e.animationName()); });
        st.Event.Add([this](TrackEntry&, const SkeletonEvent& ev) {
            journal.push_back("event " + ev.name + " " + std::to_string(ev.intValue));
        });
    }
    using Lines = std::vector<std::string>;
};

// ---- data --------------------------------------------------------------------

TEST_F(Skeletons, DataFileGivesSlotsSkinsEventsAndAnimations) {
    auto data = engine::SkeletonData::Load(kDemo);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->name(), "demo");
    EXPECT_EQ(data->FindSlotIndex("hat"), 1);
    // An unknown slot gives -1 instead of an error, so callers have to test the index before using
    // it.
    EXPECT_EQ(data->FindSlotIndex("tail"), -1);
    // ASSERT stops the test here, because the next line dereferences the result.
    ASSERT_NE(data->FindAnimation("jump"), nullptr);
    EXPECT_FLOAT_EQ(data->FindAnimation("jump")->duration, 0.5f);
    const auto& idleEvents = data->FindAnimation("idle")->events;
    ASSERT_EQ(idleEvents.size(), 2u);
    EXPECT_EQ(idleEvents[1].intValue, 2);  // the key's own value wins over the event's default
    EXPECT_EQ(data->FindAnimation("jump")->events[0].stringValue, "big");
    // A file that isn't there gives null, while text that is there but malformed throws, as the
    // next test shows.
    EXPECT_EQ(engine::SkeletonData::Load("Skeletons/Demo/none"), nullptr);
}

// Whoever edits a data file has to find the mistake from the message alone, so each row demands a
// fragment of what(): a line, a slot name, a field or the file name taken from the path given to
// Parse.
TEST_F(Skeletons, MalformedDataFailsNamingWhere) {
    struct Row {
        const char* text;
        const char* mentions;
    };
    const Row rows[] = {
        {"{\n  \"slots\": [\n    { \"name\": \"a\" ,, }\n  ]\n}", "line 3"},
        {R"({"slots":[{"name":"a"}],"skins":{"default":{"b":{"x":"y"}}}})", "unknown slot ->b<-"},
        {R"({"animations":{"a":{"duration":1,"events":[{"name":"e","time":2}]}}})", "outside the animation"},
        {R"({"animations":{"a":{}}})", "a.json"},
        {R"({"animations":{"a":{"duration":-1}}})", "duration"},
        {R"({"animations":{"a":{"duration":1e999}}})", "a.json"},
        {R"({"events":{"e":{"float":5E555}}})", "a.json"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        // Returning normally counts as a failure. An exception of another type isn't caught here
        // and fails the test as well.
        try {
            engine::SkeletonData::Parse(r.text, "Skeletons/Bad/a.json");
            ADD_FAILURE() << "no error";
        } catch (const engine::SkeletonDataError& e) {
            EXPECT_NE(std::string(e.what()).find(r.mentions), std::string::npos) << e.what();
        }
    }
}

TEST_F(Skeletons, SkinsPickAttachmentsAndSetupPoseRestoresSlots) {
    auto* s = Make();
    auto& sk = s->skeleton();
    const int hat = sk.FindSlotIndex("hat"), body = sk.FindSlotIndex("body");
    EXPECT_EQ(sk.GetAttachment(hat, "hat"), nullptr);  // no skin yet: only the default skin
    ASSERT_NE(sk.GetAttachment(body, "body"), nullptr);
    EXPECT_TRUE(s->SetSkin("red"));
    // The attachment is still looked up as "hat"; the skin decides which sprite stands behind that
    // name.
    EXPECT_EQ(sk.GetAttachment(hat, "hat")->sprite, "Skeletons/Demo/hat_red");
    EXPECT_EQ(sk.GetAttachment(body, "body")->sprite, "Skeletons/Demo/body");  // falls back to the default skin
    // A failed SetSkin changes nothing: the skeleton stays on red and a warning is logged.
    EXPECT_FALSE(s->SetSkin("green"));
    EXPECT_EQ(sk.skinName(), "red");
    EXPECT_TRUE(log_->Contains("skin ->green<- not found"));

    EXPECT_TRUE(sk.SetAttachment("badge", "star"));
    EXPECT_FALSE(sk.SetAttachment("badge", "moon"));
    // An empty name clears a slot, which succeeds for hat on the next line. Here it fails because
    // no slot is called tail.
    EXPECT_FALSE(sk.SetAttachment("tail", ""));
    EXPECT_TRUE(sk.SetAttachment("hat", ""));
    // The refused "moon" left the earlier "star" in slot 2.
    EXPECT_EQ(sk.slots()[2].attachment, "star");
    // Both slots were changed above, hat cleared and badge filled, so both have to move for the
    // pose to count as restored.
    s->SetToSetupPose();
    EXPECT_EQ(sk.slots()[1].attachment, "hat");
    EXPECT_EQ(sk.slots()[2].attachment, "");

    // A skin built in code from the data's skins, as dressing code does.
    auto dressed = std::make_shared<engine::Skin>("Pet");
    // The blue entries come first and the star is added on top, so one skin answers for both: hat
    // from the data, star from code.
    dressed->AddSkin(*sk.data()->FindSkin("blue"));
    dressed->SetAttachment(2, "star", {"star", "Pet/gold_star"});
    sk.SetSkin(dressed);
    EXPECT_EQ(sk.GetAttachment(hat, "hat")->sprite, "Skeletons/Demo/hat_blue");
    EXPECT_EQ(sk.GetAttachment(2, "star")->sprite, "Pet/gold_star");
}

// ---- playing -----------------------------------------------------------------

TEST_F(Skeletons, LoopsCompleteEachTimeAndAReplacementEndsTheOldOne) {
    auto* s = Make();
    auto idle = s->SetAnimation(0, "idle", true);
    int entryCompletes = 0;
    // Added to the entry, not to the state, so it counts completions of this one playback and not
    // those of jump later on.
    idle->Complete.Add([&](TrackEntry&) { ++entryCompletes; });
    EXPECT_EQ(s->AnimationName(), "idle");
    rt().Step(150);  // 2.5 s of game time
    // The loop is 1 s long, so 2.5 s pass its end at 1 and at 2, and half a second of the third
    // round has played.
    EXPECT_EQ(entryCompletes, 2);
    EXPECT_NEAR(s->AnimationTime(), 0.5f, 1e-3f);

    journal.clear();
    s->SetAnimation(0, "jump", false);
    // The old entry ends before the new one starts, and it gets no complete line because it was
    // cut off in the middle of a loop.
    EXPECT_EQ(journal, (Lines{"end idle", "start jump"}));
    rt().Step(60);
    // A second is twice the length of jump, yet complete appears once and there is no end line: a
    // finished entry stays on its track until something replaces or clears it.
    EXPECT_EQ(journal, (Lines{"end idle", "start jump", "event boom 0", "complete jump"}));
    EXPECT_EQ(s->AnimationName(), "jump");  // held on its last frame
    EXPECT_FLOAT_EQ(s->AnimationTime(), 0.5f);
    s->ClearTracks();
    EXPECT_EQ(journal.back(), "end jump");
    EXPECT_EQ(s->AnimationName(), "");
}

TEST_F(Skeletons, EventsFireAtTheirTimesAcrossLoops) {
    auto* s = Make();
    s->SetAnimation(0, "idle", true);
    // Drops "start idle". From here the test calls Update itself, so no frame adds time of its
    // own.
    journal.clear();
    s->Update(0.25f);
    EXPECT_EQ(journal, (Lines{"event step 1"}));  // the event at 0 fires on the first step
    s->Update(0.25f);
    // The second event lies after 0.25 s and no later than 0.5 s, so it appears with this step and
    // not the one before.
    EXPECT_EQ(journal, (Lines{"event step 1", "event step 2"}));
    s->Update(0.6f);  // over the end of the loop
    // The time goes from 0.5 to 1.1 s. The completion at 1.0 is reported before the next round's
    // event at 0, and the second event isn't due again yet.
    EXPECT_EQ(journal, (Lines{"event step 1", "event step 2", "complete idle", "event step 1"}));

    // Started part-way, events before that point do not fire; timeScale speeds it up.
    journal.clear();
    auto e = s->SetAnimation(0, "idle", false);
    // 0.6 s lies past both events. With timeScale 2 the update of 0.25 s adds 0.5 s and reaches
    // 1.1 s, which passes the end at 1.0.
    e->SetTrackTime(0.6f);
    s->timeScale = 2;
    s->Update(0.25f);
    EXPECT_EQ(journal, (Lines{"end idle", "start idle", "complete idle"}));
    // trackTime keeps counting beyond the animation's length; it isn't clamped to 1.0 when the
    // entry completes.
    EXPECT_FLOAT_EQ(e->trackTime(), 1.1f);
}

TEST_F(Skeletons, AMissingAnimationWarnsAndCompletesAfterTheDefaultLength) {
    auto* s = Make();
    auto e = s->SetAnimation(0, "dance", false);
    EXPECT_TRUE(e->missing());
    EXPECT_TRUE(log_->Contains("animation ->dance<- not found"));
    EXPECT_FLOAT_EQ(e->duration(), engine::kMissingAnimationSeconds);
    // 59 frames fall just short of a second and the sixtieth completes the entry. Code that waits
    // for a completion therefore still gets one when the name is wrong.
    rt().Step(59);
    EXPECT_FALSE(e->isComplete());
    rt().Step(1);
    EXPECT_EQ(journal, (Lines{"start dance", "complete dance"}));

    // Without any data at all, the same holds.
    auto* bare = Make("Skeletons/Demo/absent");
    // The component is not valid, but its state still accepts animations and reports start and
    // complete for them.
    EXPECT_FALSE(bare->valid());
    EXPECT_TRUE(log_->Contains("skeleton data ->Skeletons/Demo/absent<- not found"));
    journal.clear();
    bare->SetAnimation(0, "idle", false);
    bare->Update(1);
    EXPECT_EQ(journal, (Lines{"start idle", "complete idle"}));
}

TEST_F(Skeletons, QueuedAnimationsFollowInTurn) {
    auto* s = Make();
    s->SetAnimation(0, "jump", false);
    // A delay of 0 means that the entry starts when the one before it has finished.
    auto win = s->AddAnimation(0, "win", false, 0);
    s->AddAnimation(0, "flash", false, 0);
    journal.clear();
    s->Update(0.6f);  // jump ends at 0.5 and win takes over the other 0.1 s
    // One update reports everything in order: the event, the completion and end of jump, then the
    // start of win. The time left over, 0.6 - 0.5 = 0.1 s, goes to win and isn't lost.
    EXPECT_EQ(journal, (Lines{"event boom 0", "complete jump", "end jump", "start win"}));
    EXPECT_NEAR(win->trackTime(), 0.1f, 1e-5f);
    // This brings win to 2.0 s, enough to finish it, start flash and complete flash within the
    // same call.
    s->Update(1.9f);
    EXPECT_EQ(s->AnimationName(), "flash");
    EXPECT_EQ(journal.back(), "complete flash");  // zero length: over on its first step

    // delay > 0 counts from the start of the previous entry, even a looping one.
    journal.clear();
    s->SetAnimation(0, "idle", true);
    // Counted from the start of idle, 0.3 s lies between the two updates: at 0.2 s idle still
    // plays, at 0.4 s jump has taken over.
    s->AddAnimation(0, "jump", false, 0.3f);
    s->Update(0.2f);
    EXPECT_EQ(s->AnimationName(), "idle");
    s->Update(0.2f);
    EXPECT_EQ(s->AnimationName(), "jump");

    // On an empty track the delay is a wait before it starts.
    auto later = s->AddAnimation(1, "win", false, 0.5f);
    s->Update(0.4f);
    // 0.4 s of the 0.5 s wait have gone, so no track time has been counted. The next 0.2 s use up
    // the last 0.1 s of waiting and play 0.1 s.
    EXPECT_EQ(later->trackTime(), 0);
    s->Update(0.2f);
    EXPECT_NEAR(later->trackTime(), 0.1f, 1e-5f);
}

TEST_F(Skeletons, CallbacksMayReplaceTheAnimationOrDestroyTheSkeleton) {
    auto* s = Make();
    // A completion that starts the next animation, as game code chains them.
    s->state().Complete.Add([s](TrackEntry& e) {
        // The name check matters because idle completes at the end of each loop too, and without
        // it idle would be restarted every time.
        if (e.animationName() == "jump") s->SetAnimation(0, "idle", true);
    });
    s->SetAnimation(0, "jump", false);
    // 40 frames are about 0.67 s, past the end of jump at 0.5 s, where the handler swaps in idle
    // while the state is still reporting that completion.
    rt().Step(40);
    EXPECT_EQ(s->AnimationName(), "idle");

    // An event handler that removes the whole object at once: the rest of the
    // step must not touch the freed skeleton (the sanitizer build checks).
    auto* doomed = Make();
    doomed->state().Event.Add([doomed](TrackEntry&, const SkeletonEvent&) {
        engine::DestroyImmediate(doomed->gameObject());
    });
    doomed->SetAnimation(0, "jump", false);
    // A third of a second is enough to reach the boom event, whose handler frees the skeleton in
    // the middle of its own update.
    rt().Step(20);
    // Both objects carry the same name, so finding the first one, together with an object count of
    // one, shows that it was the second that went.
    EXPECT_EQ(GameObject::Find("Skeleton")->GetComponent<SkeletonAnimation>(), s);
    EXPECT_EQ(rt().ObjectCount(), 1u);
}

TEST_F(Skeletons, ReinitialisingDropsListenersAndTracks) {
    auto* s = Make();
    // These three fields take effect at Initialize(true) below. Until then the skeleton plays win
    // as usual.
    s->startingAnimation = "idle";
    s->loop = true;
    s->initialSkinName = "blue";
    s->SetAnimation(0, "win", false);
    s->Initialize(true);
    EXPECT_EQ(journal, (Lines{"start win"}));  // no end: the old state is dropped quietly
    EXPECT_EQ(s->AnimationName(), "idle");
    EXPECT_EQ(s->skeleton().skinName(), "blue");
    rt().Step(70);
    // 70 frames pass the end of idle at frame 60, but the journal hasn't grown, because its
    // listeners went with the old state.
    EXPECT_EQ(journal.size(), 1u);
    // A looping entry counts as complete from its first pass on, even though it is still playing.
    EXPECT_TRUE(s->state().GetCurrent(0)->isComplete());

    // Re-initialising from inside one of the state's own callbacks is safe too.
    s->state().Complete.Add([s](TrackEntry&) { s->Initialize(true); });
    // Of the 120 frames to the second loop end, 70 have run, so the callback fires 50 frames into
    // this step and replaces the state that is calling it.
    rt().Step(70);
    EXPECT_EQ(s->AnimationName(), "idle");
}

TEST_F(Skeletons, TemplatesBuildBothVariantsByTypeName) {
    // The prefab names its components by string, so the types have to be registered before it is
    // instantiated.
    engine::RegisterAnimationComponents();
    auto prefab = std::make_shared<engine::Prefab>();
    prefab->path = "Test/Skeletons";
    prefab->root = nlohmann::json::parse(R"({
        "name": "Fx",
        "components": [ { "type": "SkeletonAnimation", "skeletonData": "Skeletons/Demo/demo", "animationName": "idle",
                          "loop": true, "initialSkin": "red", "sortingOrder": 7 } ],
        "children": [ { "name": "Ui", "components": [ { "type": "SkeletonGraphic", "skeletonData": "Skeletons/Demo/demo",
                                                        "animationName": "jump" } ] } ] })");
    auto* go = engine::Instantiate(prefab);
    auto* world = go->GetComponent<SkeletonAnimation>();
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->sortingOrder, 7);
    EXPECT_EQ(world->AnimationName(), "idle");
    EXPECT_EQ(world->skeleton().skinName(), "red");
    auto* ui = go->GetComponentInChildren<engine::SkeletonGraphic>();
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(ui->skeletonDataPath(), "Skeletons/Demo/demo");
    // 31 frames are just over 0.5 s: jump has finished in the child, while idle, 1 s long, is
    // still in its first round.
    rt().Step(31);
    EXPECT_TRUE(ui->state().GetCurrent(0)->isComplete());
    EXPECT_FALSE(world->state().GetCurrent(0)->isComplete());

    // The prefab's JSON is changed in place and instantiated again. A number where a path belongs
    // must throw, not yield an object without a skeleton.
    prefab->root["components"][0]["skeletonData"] = 5;
    EXPECT_THROW(engine::Instantiate(prefab), engine::TemplateError);
}

// ---- waiting for an animation's end ---------------------------------------------

// What game code hangs a wait on: a plain component of its own.
class Waiter : public engine::Behaviour {};

TEST_F(Skeletons, AWaitRunsOnceWhenTheAnimationCompletes) {
    auto* s = Make();
    auto* owner = GameObject::Create("Owner")->AddComponent<Waiter>();
    int calls = 0;
    auto jump = s->SetAnimation(0, "jump", false);
    // True means that the wait has begun. An inactive owner gets false, as the owner test below
    // shows.
    EXPECT_TRUE(engine::WhenAnimationEnds(*owner, *s, jump, [&] { ++calls; }));
    // 29 frames are 0.483 s, just short of the 0.5 s of jump; two more frames carry it past the
    // end.
    rt().Step(29);
    EXPECT_EQ(calls, 0);
    rt().Step(2);
    EXPECT_EQ(calls, 1);
    // Playing it again, or waiting past the timer, calls nothing more.
    s->SetAnimation(0, "jump", false);
    rt().Step(300);
    EXPECT_EQ(calls, 1);

    // A looping entry ends the wait at its first completion only.
    auto idle = s->SetAnimation(0, "idle", true);
    engine::WhenAnimationEnds(*owner, *s, idle, [&] { ++calls; });
    // 2.5 s pass two loop ends, but the count grows by one, from 1 to 2.
    rt().Step(150);
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(log_->Contains("did not complete"));

    // One already over runs on the next frame, quietly.
    engine::WhenAnimationEnds(*owner, *s, jump, [&] { ++calls; });
    rt().Step(1);
    EXPECT_EQ(calls, 3);
    EXPECT_FALSE(log_->Contains("did not complete"));
}

TEST_F(Skeletons, AWaitForAnAnimationThatNeverCompletesEndsOnItsTimer) {
    // A wait's timer is the time left to play plus a grace period. Where speed or length is zero
    // no such time can be worked out, and the fallback applies.
    const float jumpWait = 0.5f + engine::kAnimationWaitGraceSeconds;
    struct Row {
        const char* what;
        const char* animation;
        // Plain function pointers, so the lambdas in the table can't capture anything; null means
        // that the row does nothing at that point.
        void (*before)(SkeletonAnimation&);  // before the wait starts
        void (*after)(SkeletonAnimation&);   // right after
        float seconds;
    };
    const Row rows[] = {
        {"object never updated", "jump", [](SkeletonAnimation& s) { s.gameObject()->SetActive(false); }, nullptr,
         jumpWait},
        {"track cleared", "jump", nullptr, [](SkeletonAnimation& s) { s.ClearTracks(); }, jumpWait},
        {"animation replaced", "jump", nullptr, [](SkeletonAnimation& s) { s.SetAnimation(0, "win", true); },
         jumpWait},
        {"state time scale 0", "jump", [](SkeletonAnimation& s) { s.state().SetTimeScale(0); }, nullptr,
         engine::kAnimationWaitFallbackSeconds},
        {"component time scale 0", "jump", [](SkeletonAnimation& s) { s.timeScale = 0; }, nullptr,
         engine::kAnimationWaitFallbackSeconds},
        {"zero length, never updated", "flash", [](SkeletonAnimation& s) { s.gameObject()->SetActive(false); },
         nullptr, engine::kAnimationWaitFallbackSeconds},
        {"skeleton destroyed", "jump", nullptr,
         [](SkeletonAnimation& s) { engine::DestroyImmediate(s.gameObject()); }, jumpWait},
    };
    auto* owner = GameObject::Create("Owner")->AddComponent<Waiter>();
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        log_->Clear();
        auto* s = Make();
        // The last row destroys the skeleton, after which `s` would dangle. The Ref then gives
        // null, and the replay below is skipped.
        engine::Ref<SkeletonAnimation> ref(s);
        int calls = 0;
        auto e = s->SetAnimation(0, r.animation, false);
        // The order counts: the timer is worked out when the wait starts, so a time scale of 0 set
        // here leads to the fallback, while changes made afterwards keep the timer worked out from
        // jump's length.
        if (r.before) r.before(*s);
        engine::WhenAnimationEnds(*owner, *s, e, [&] { ++calls; });
        if (r.after) r.after(*s);
        const int frames = static_cast<int>(r.seconds * 60);
        // The timer is checked from both sides: nothing three frames before it is due, exactly one
        // call three frames after. The margin covers rounding to whole frames.
        rt().Step(frames - 3);
        EXPECT_EQ(calls, 0);
        rt().Step(6);
        EXPECT_EQ(calls, 1);
        // The log is cleared for each row, so this warning has to come from the present wait. It
        // names both the animation and the owner.
        EXPECT_TRUE(log_->Contains(std::string("animation ->") + r.animation + "<- did not complete; ->Owner<-"));
        // Woken up and played to its end afterwards, it calls nothing more.
        if (auto* live = ref.Get()) {
            // Undoes whatever the row did, so the animation now really completes. The wait has
            // been used up and must not call again.
            live->gameObject()->SetActive(true);
            live->timeScale = 1;
            live->state().SetTimeScale(1);
            live->SetAnimation(0, r.animation, false);
            rt().Step(200);
            engine::Destroy(live->gameObject());
        }
        EXPECT_EQ(calls, 1);
    }
}

TEST_F(Skeletons, AWaitLastsWhatIsLeftToPlayAtItsSpeedWithinBounds) {
    auto data = engine::SkeletonData::Parse(
        R"({"animations":{"jump":{"duration":0.5},"flash":{"duration":0},"epic":{"duration":100000}}})", "w.json");
    // A bare state with no component and no frames: the entries stand still, and the calculation
    // can be checked by itself.
    AnimationState st(data);
    const float grace = engine::kAnimationWaitGraceSeconds;
    // Each call replaces the entry on track 0. The shared pointers in the rows keep the replaced
    // ones alive for the checks.
    auto jump = [&] { return st.SetAnimation(0, "jump", false); };
    struct Row {
        const char* what;
        std::shared_ptr<TrackEntry> entry;
        float speed;
        float seconds;
    };
    auto half = jump();
    half->SetTrackTime(0.25f);
    auto fast = jump();
    fast->SetTimeScale(2);
    // The formula is what is left to play, divided by both speeds, plus the grace. Half played
    // gives (0.5 - 0.25) / 1, and double speed gives 0.5 / 2, both 0.25 s. Crawling gives 0.5 /
    // 1e-9, or 500 million seconds, which is cut to the maximum just like the absurd length.
    const Row rows[] = {
        {"whole", jump(), 1, 0.5f + grace},
        {"state at double speed", jump(), 2, 0.25f + grace},
        {"entry at double speed", fast, 1, 0.25f + grace},
        {"half played", half, 1, 0.25f + grace},
        {"no entry", nullptr, 1, engine::kAnimationWaitFallbackSeconds},
        {"zero length", st.SetAnimation(0, "flash", false), 1, engine::kAnimationWaitFallbackSeconds},
        {"speed 0", jump(), 0, engine::kAnimationWaitFallbackSeconds},
        {"negative speed", jump(), -1, engine::kAnimationWaitFallbackSeconds},
        {"absurd length", st.SetAnimation(0, "epic", false), 1, engine::kAnimationWaitMaxSeconds},
        {"crawling", jump(), 1e-9f, engine::kAnimationWaitMaxSeconds},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_NEAR(engine::AnimationWaitSeconds(r.entry.get(), r.speed), r.seconds, 1e-4f);
    }
}

TEST_F(Skeletons, AWaitNeverRunsOnceItsOwnerIsGone) {
    struct Row {
        const char* what;
        void (*gone)(Waiter&);
    };
    const Row rows[] = {
        {"owner destroyed", [](Waiter& w) { engine::Destroy(w.gameObject()); }},
        {"owner deactivated", [](Waiter& w) { w.gameObject()->SetActive(false); }},
        {"owner's routines stopped", [](Waiter& w) { w.StopAllRoutines(); }},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        int calls = 0;
        // One that would complete, and one that would only time out.
        auto* s = Make();
        auto* stuck = Make();
        // An inactive object isn't updated, so this animation can't complete and its wait could
        // end by the timer alone.
        stuck->gameObject()->SetActive(false);
        auto* owner = GameObject::Create("Owner")->AddComponent<Waiter>();
        // The first row destroys the owner, so later lines reach its object through a Ref that may
        // turn out empty.
        engine::Ref<GameObject> ownerObj(owner->gameObject());
        engine::WhenAnimationEnds(*owner, *s, s->SetAnimation(0, "jump", false), [&] { ++calls; });
        engine::WhenAnimationEnds(*owner, *stuck, stuck->SetAnimation(0, "jump", false), [&] { ++calls; });
        // 10 frames are a third of the way through jump, so both waits are still open when the
        // owner goes.
        rt().Step(10);
        r.gone(*owner);
        rt().Step(200);
        EXPECT_EQ(calls, 0);
        // Switching the owner back on must not revive a wait that was dropped when it was switched
        // off.
        if (GameObject* o = ownerObj.Get()) o->SetActive(true);
        rt().Step(200);
        EXPECT_EQ(calls, 0);
        engine::Destroy(s->gameObject());
        engine::Destroy(stuck->gameObject());
        if (GameObject* o = ownerObj.Get()) engine::Destroy(o);
        rt().Step(1);
    }

    // An owner that is inactive from the start never waits at all.
    auto* s = Make();
    auto* idle = GameObject::Create("Idle")->AddComponent<Waiter>();
    idle->gameObject()->SetActive(false);
    int calls = 0;
    EXPECT_FALSE(engine::WhenAnimationEnds(*idle, *s, s->SetAnimation(0, "jump", false), [&] { ++calls; }));
    rt().Step(60);
    EXPECT_EQ(calls, 0);
}

// ---- animator ----------------------------------------------------------------

TEST_F(Skeletons, AnimatorStatesPlayForTheirLengthTimesSpeed) {
    auto* a = GameObject::Create("A")->AddComponent<engine::Animator>();
    a->SetController("Skeletons/Demo/demo_animator");
    a->Play("open");
    // A quarter of a second gives 0.5 because open is half a second long.
    rt().Step(15);
    EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f, 1e-3f);
    a->SetSpeed(2);
    // At double speed the remaining 0.25 s take 0.125 s, or 7.5 frames, so the eighth frame passes
    // the end. The state is still open afterwards.
    rt().Step(8);
    EXPECT_GE(a->normalizedTime(), 1);
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo().IsName("open"));

    a->AddState("spin", 2, true);
    // The last argument is where in the state to begin, and it can be read back before a frame has
    // run.
    a->Play("spin", 0, 0.25f);
    EXPECT_FLOAT_EQ(a->normalizedTime(), 0.25f);
    a->Play("vanish");
    EXPECT_TRUE(log_->Contains("animator state ->vanish<- not found"));
    a->SetSpeed(1);
    rt().Step(60);
    EXPECT_GE(a->normalizedTime(), 1);

    // From a template, the default state plays at once.
    engine::RegisterAnimationComponents();
    auto prefab = std::make_shared<engine::Prefab>();
    prefab->root = nlohmann::json::parse(
        R"({"name":"B","components":[{"type":"Animator","controller":"Skeletons/Demo/demo_animator"}]})");
    auto* b = engine::Instantiate(prefab)->GetComponent<engine::Animator>();
    // No Play call is needed here; the controller names idle as its default state.
    EXPECT_EQ(b->currentState(), "idle");
    rt().Step(90);
    EXPECT_NEAR(b->normalizedTime(), 1.5f, 1e-3f);  // a looping state keeps counting
}

}  // namespace
