/*
 * Checks the tween system by starting tweens on small targets, advancing the headless runtime
 * frame by frame and comparing values and callbacks. Seconds turns a time into whole frames of a
 * sixtieth of a second, and Note makes callbacks that append to one shared list, so order can be
 * compared across tweens and sequences. Values in mid-flight are compared with a tolerance, many
 * end values exactly. A tween given to a sequence is driven by it and no longer runs by itself.
 * The later tests cover kills, stale handles, targets destroyed under running tweens, and
 * callbacks that throw or change tweens while these are being updated.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "engine/GameObject.h"
#include "engine/Runtime.h"
#include "engine/Time.h"
#include "engine/Tween.h"

using engine::Color;
using engine::Ease;
using engine::GameObject;
using engine::LoopType;
using engine::Tween;
using engine::Vec2;
using engine::Vec3;
namespace Tweens = engine::Tweens;

namespace {

// Stand-ins with the accessors the drawing and UI components offer.
struct FakeImage : engine::Behaviour {
    // Public so that tests can set and read values directly, while the tweens go through the
    // accessors below.
    Color c{1, 1, 1, 1};
    float fill = 1;
    Color color() const { return c; }
    void SetColor(Color v) { c = v; }
    float fillAmount() const { return fill; }
    void SetFillAmount(float v) { fill = v; }
};
// Has alpha(), unlike FakeImage, so Fade can drive the value directly instead of going through a
// colour.
struct FakeGroup : engine::Behaviour {
    float a = 1;
    float alpha() const { return a; }
    void SetAlpha(float v) { a = v; }
};
// Stands in for a UI rectangle: AnchorPos needs no more than this getter and setter.
struct FakeRect : engine::Behaviour {
    Vec2 p{};
    Vec2 anchoredPosition() const { return p; }
    void SetAnchoredPosition(Vec2 v) { p = v; }
};

// Common ground for the tween tests: time in seconds, quick targets, and a list of the callbacks
// that ran. The callbacks from Note hold `this`, so they may run only while the fixture lives.
class Tweening : public testsupport::EngineTest {
protected:
    // Rounds because s * 60 in float can land just below a whole number, and cutting it off would
    // then lose a frame.
    void Seconds(float s) { rt().Step(static_cast<int>(std::lround(s * 60))); }
    engine::Transform* MakeObject(const char* name = "T") { return GameObject::Create(name)->transform(); }
    std::vector<std::string> calls;
    // The text is captured by value, as the argument is gone by the time the callback runs.
    std::function<void()> Note(std::string what) {
        return [this, what] { calls.push_back(what); };
    }
};

// The default tolerance absorbs the rounding that builds up when many frame times are added.
void ExpectVec(Vec3 a, Vec3 b, float tol = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// ---- single tweens -----------------------------------------------------------

TEST_F(Tweening, MovesUseTheDefaultEaseAndEndExactly) {
    auto* world = MakeObject("W");
    auto* parent = MakeObject("P");
    parent->SetLocalPosition({10, 0, 0});
    auto* local = GameObject::Create("L", parent)->transform();
    bool done = false;
    Tweens::Move(world, {4, 0, 0}, 1).OnComplete([&] { done = true; });
    // The linear ease is set on this move alone; the world move above keeps the default, which is
    // why the halfway values differ: 4 * 0.75 = 3 against 4 * 0.5 = 2.
    Tweens::LocalMove(local, {0, 4, 0}, 1).SetEase(Ease::Linear);
    Seconds(0.5f);
    ExpectVec(world->position(), {3, 0, 0});  // OutQuad at one half is 0.75
    ExpectVec(local->localPosition(), {0, 2, 0});
    EXPECT_FALSE(done);
    Seconds(0.5f);
    EXPECT_TRUE(done);
    EXPECT_EQ(world->position(), (Vec3{4, 0, 0}));
    // The world position is the parent's (10, 0, 0) plus the local end value, so the tween moved
    // the object within its parent.
    EXPECT_EQ(local->position(), (Vec3{10, 4, 0}));
    // A finished tween no longer counts for its target.
    EXPECT_FALSE(Tweens::IsTweening(world));
}

TEST_F(Tweening, ShortcutsDriveEveryKindOfTarget) {
    auto* go = GameObject::Create("UI");
    auto* image = go->AddComponent<FakeImage>();
    auto* group = go->AddComponent<FakeGroup>();
    auto* rect = go->AddComponent<FakeRect>();
    auto* t = go->transform();
    float value = 0;
    Tweens::Color(image, Color{0, 0, 0, 1}, 1).SetEase(Ease::Linear);
    Tweens::FillAmount(image, 0, 1).SetEase(Ease::Linear);
    Tweens::Fade(group, 0, 1).SetEase(Ease::Linear);
    Tweens::AnchorPos(rect, {100, -50}, 1).SetEase(Ease::Linear);
    // A single number scales all three axes, from 1 to 3, so halfway is 2.
    Tweens::Scale(t, 3, 1).SetEase(Ease::Linear);
    Tweens::LocalRotate(t, {0, 0, 90}, 1).SetEase(Ease::Linear);
    Tweens::Float(10, 20, 1, [&](float v) { value = v; }).SetEase(Ease::Linear);
    Seconds(0.5f);
    EXPECT_NEAR(image->c.r, 0.5f, 1e-3f);
    // Both colours have alpha 1, so alpha must hold still while red, green and blue go to 0.
    EXPECT_NEAR(image->c.a, 1, 1e-6f);
    EXPECT_NEAR(image->fill, 0.5f, 1e-3f);
    EXPECT_NEAR(group->a, 0.5f, 1e-3f);
    EXPECT_NEAR(rect->p.x, 50, 1e-2f);
    EXPECT_NEAR(rect->p.y, -25, 1e-2f);
    ExpectVec(t->localScale(), {2, 2, 2});
    ExpectVec(t->localEulerAngles(), {0, 0, 45}, 1e-2f);
    EXPECT_NEAR(value, 15, 1e-3f);
    Seconds(0.5f);
    EXPECT_EQ(rect->p, (Vec2{100, -50}));
    EXPECT_EQ(value, 20);

    // An image has no alpha(): its fade moves only the colour's alpha.
    image->c = {0.2f, 0.4f, 0.6f, 1};
    Tweens::Fade(image, 0, 1).SetEase(Ease::Linear);
    Seconds(0.5f);
    EXPECT_NEAR(image->c.a, 0.5f, 1e-3f);
    // Green keeps the 0.4 set above, so the fade didn't write back an older colour.
    EXPECT_FLOAT_EQ(image->c.g, 0.4f);
}

TEST_F(Tweening, StartValuesAreReadWhenTheDelayEnds) {
    auto* t = MakeObject();
    Tweens::MoveX(t, 10, 1).SetDelay(0.5f).SetEase(Ease::Linear);
    Seconds(0.25f);
    EXPECT_EQ(t->position().x, 0);  // still waiting
    t->SetPosition({6, 0, 0});      // moved by someone else meanwhile
    // The first 0.25 s finish the delay, the other 0.5 s play half the move: from 6 to 10, halfway
    // is 8. A start read at creation would have given 5.
    Seconds(0.25f + 0.5f);
    EXPECT_NEAR(t->position().x, 8, 1e-3f);
}

TEST_F(Tweening, PathsRunAtEvenSpeedThroughTheirPoints) {
    auto* t = MakeObject();
    // The path begins at the object's own position, so its legs are 3 and 4 units long. Half of 7
    // is 3.5, which lies 0.5 up the second leg; sharing the time equally between the legs would
    // give (3, 0, 0).
    Tweens::Path(t, {{3, 0, 0}, {3, 4, 0}}, 1).SetEase(Ease::Linear);
    Seconds(0.5f);
    ExpectVec(t->position(), {3, 0.5f, 0}, 2e-3f);  // 3.5 of the 7 units
    Seconds(0.5f);
    ExpectVec(t->position(), {3, 4, 0});

    auto* c = MakeObject("C");
    Tweens::Path(c, {{2, 2, 0}, {4, 0, 0}}, 1, engine::PathType::CatmullRom).SetEase(Ease::Linear);
    float closest = 1e9f, highest = 0;
    // The position is sampled after each frame. The curve is at least 5.7 units long, so a frame
    // moves about 0.1 units and the nearest sample can miss the middle point by about 0.05, within
    // the 0.08 allowed.
    for (int i = 0; i < 60; ++i) {
        rt().Step(1);
        closest = std::min(closest, Vec3::Distance(c->position(), {2, 2, 0}));
        highest = std::max(highest, c->position().y);
    }
    EXPECT_LT(closest, 0.08f);  // passes through the middle point...
    EXPECT_LT(highest, 2.3f);   // ...without flying far past it
    ExpectVec(c->position(), {4, 0, 0});
}

TEST_F(Tweening, PunchScaleSwingsAndSettlesWhereItBegan) {
    auto* t = MakeObject();
    t->SetLocalScale({1, 1, 1});
    Tweens::PunchScale(t, {0.5f, 0.5f, 0.5f}, 1, 2, 0.1f);
    // Both start outside the range the scale can take, so the first frame replaces them.
    float peak = 0, dip = 9;
    for (int i = 0; i < 60; ++i) {
        rt().Step(1);
        peak = std::max(peak, t->localScale().x);
        dip = std::min(dip, t->localScale().x);
    }
    EXPECT_NEAR(peak, 1.5f, 0.01f);
    EXPECT_NEAR(dip, 1 - 0.5f * 0.5f * 0.1f, 0.01f);  // second swing: half size, elasticity 0.1
    // Compared exactly: leftover error would otherwise add up when an object is punched again and
    // again.
    EXPECT_EQ(t->localScale(), (Vec3{1, 1, 1}));
}

// ---- sequences ---------------------------------------------------------------

TEST_F(Tweening, SequenceRunsAppendsJoinsInsertsAndCallbacksInTimeOrder) {
    auto* t = MakeObject();
    auto seq = Tweens::Sequence(t->gameObject());
    // As a timeline: MoveX and Scale run from 0 to 0.5, "after first" sits at 0.5, MoveY runs from
    // 0.5 to 1.0, and the interval lasts until 1.5, where "end" sits. The inserted callback fires
    // at 0.25 although it is added after later parts.
    seq.Append(Tweens::MoveX(t, 2, 0.5f).SetEase(Ease::Linear))
        .Join(Tweens::Scale(t, 3, 0.5f).SetEase(Ease::Linear))
        .AppendCallback(Note("after first"))
        .Append(Tweens::MoveY(t, 4, 0.5f).SetEase(Ease::Linear).OnComplete(Note("second done")))
        .InsertCallback(0.25f, Note("inserted"))
        .AppendInterval(0.5f)
        .AppendCallback(Note("end"))
        .OnComplete(Note("complete"))
        .OnKill(Note("kill"));
    // Three stretches of 0.5 s. The joined scale and the inserted callback lie inside them and add
    // no length.
    EXPECT_FLOAT_EQ(seq.Duration(), 1.5f);
    Seconds(0.25f);
    ExpectVec(t->position(), {1, 0, 0});
    ExpectVec(t->localScale(), {2, 2, 2});
    EXPECT_EQ(calls, std::vector<std::string>{"inserted"});
    Seconds(0.5f);
    // The second move began from where the first ended.
    ExpectVec(t->position(), {2, 2, 0});
    EXPECT_EQ(calls, (std::vector<std::string>{"inserted", "after first"}));
    // 1.0 s is the very end of the second move, so its completion is checked at 1.25 s, well
    // inside the interval.
    Seconds(0.25f);
    Seconds(0.25f);
    EXPECT_EQ(calls, (std::vector<std::string>{"inserted", "after first", "second done"}));
    EXPECT_TRUE(seq.IsActive());
    Seconds(0.25f);
    // At the end the last callback comes first, then the sequence's own completion, then its kill:
    // finishing normally calls OnKill as well.
    EXPECT_EQ(calls, (std::vector<std::string>{"inserted", "after first", "second done", "end", "complete", "kill"}));
    EXPECT_FALSE(seq.IsActive());
}

// The timeline's end is the sum of its parts' lengths in float; however that
// sum rounds, the last part still ends on its end value, exactly.
TEST_F(Tweening, EverySequencePartEndsExactlyOnItsEndValue) {
    for (int m = 0; m <= 7; ++m) {
        SCOPED_TRACE(m);
        auto* t = MakeObject();
        // m counts to 7 but k stops at 5, so the last three rounds use the same lengths. The total
        // grows from 0.2 s at k = 0 to 0.37 s at k = 5.
        const float k = static_cast<float>(std::min(m, 5));
        auto seq = Tweens::Sequence(t->gameObject())
                       .Append(Tweens::LocalMoveY(t, 0.03f + 0.003f * k, 0.08f + 0.01f * k).SetEase(Ease::OutSine))
                       .Append(Tweens::LocalMoveY(t, 0, 0.07f + 0.01f * k).SetEase(Ease::InSine))
                       .Append(Tweens::LocalMoveY(t, 0.003f + 0.002f * k, 0.03f + 0.01f * k).SetEase(Ease::OutSine))
                       .Append(Tweens::LocalMoveY(t, 0, 0.02f + 0.004f * k).SetEase(Ease::InSine));
        // Far longer than the longest of these sequences, so the value checked is the one the last
        // part left behind.
        Seconds(1);
        EXPECT_FALSE(seq.IsActive());
        EXPECT_EQ(t->localPosition().y, 0);
        engine::DestroyImmediate(t->gameObject());
    }
}

TEST_F(Tweening, ABigStepStillRunsEveryPartInOrder) {
    auto* t = MakeObject();
    auto seq = Tweens::Sequence();
    // The text records x at the moment of the callback. The cast cuts off decimals, so even 4.999
    // would show as 4: the first move must have reached its end before the callback, although the
    // same frame goes on to 9.
    seq.Append(Tweens::MoveX(t, 5, 0.1f))
        .AppendCallback([&] { calls.push_back("x=" + std::to_string(static_cast<int>(t->position().x))); })
        .Append(Tweens::MoveX(t, 9, 0.1f));
    // A third of a second is more than the 0.2 s the sequence lasts.
    rt().Frame(1.0 / 3.0);  // one long frame covers the whole sequence
    EXPECT_EQ(calls, std::vector<std::string>{"x=5"});
    EXPECT_EQ(t->position().x, 9);
    EXPECT_FALSE(seq.IsActive());
}

TEST_F(Tweening, NestedSequencesPlayInsideYoyoLoops) {
    auto* t = MakeObject();
    auto inner = Tweens::Sequence().Append(Tweens::MoveX(t, 2, 0.5f).SetEase(Ease::Linear)).AppendCallback(Note("inner end"));
    auto outer = Tweens::Sequence()
                     .Append(inner)
                     .Append(Tweens::MoveY(t, 2, 0.5f).SetEase(Ease::Linear))
                     .InsertCallback(0.75f, Note("mid"))
                     .SetLoops(2, LoopType::Yoyo)
                     .OnComplete(Note("done"));
    // The inner sequence and the move make 1 s, and two passes make 2.
    EXPECT_FLOAT_EQ(outer.Duration(), 2);
    // At 0.75 s the inner move is done (x = 2) and the second is halfway (y = 1), just where the
    // "mid" callback sits.
    Seconds(0.75f);
    ExpectVec(t->position(), {2, 1, 0});
    EXPECT_EQ(calls, (std::vector<std::string>{"inner end", "mid"}));
    Seconds(0.5f);  // past the end and a quarter of the way back
    // 1.25 s is a quarter of the way back, the same point of the timeline as 0.75 s, so the
    // position is the same and "mid" has fired a second time.
    ExpectVec(t->position(), {2, 1, 0});
    EXPECT_EQ(calls, (std::vector<std::string>{"inner end", "mid", "mid"}));
    Seconds(0.75f);
    // The way back undoes the nested move too, and the inner sequence ends along with the outer
    // one.
    ExpectVec(t->position(), {0, 0, 0});
    EXPECT_EQ(calls.back(), "done");
    EXPECT_FALSE(outer.IsActive());
    EXPECT_FALSE(inner.IsActive());
}

TEST_F(Tweening, SequenceRulesAreEnforcedWithWarnings) {
    auto* t = MakeObject();
    auto move = Tweens::MoveX(t, 4, 1).SetEase(Ease::Linear);
    auto seq = Tweens::Sequence().AppendInterval(0.5f).Append(move);
    // Counts 0 although the move targets t: once appended, it can be killed just through its
    // sequence.
    EXPECT_EQ(Tweens::Kill(t), 0);  // the move now belongs to the sequence
    // Logs a warning and leaves the move in place; it still reaches 4 at the end of the test.
    move.Kill();
    EXPECT_TRUE(log_->Contains("cannot be killed on its own"));
    Seconds(0.5f);
    EXPECT_EQ(t->position().x, 0);  // did not run on its own during the interval
    // A sequence that has begun takes no further parts. The attempt is logged and the timeline
    // stays as it was.
    seq.Append(Tweens::MoveY(t, 1, 1));
    EXPECT_TRUE(log_->Contains("already runs"));
    Tween notASequence = Tweens::MoveY(t, 1, 1);
    // The same handle type serves tweens and sequences, so the compiler can't catch this mistake
    // and a warning has to.
    notASequence.AppendInterval(1);
    EXPECT_TRUE(log_->Contains("not a sequence"));
    Seconds(1);
    // 1.5 s have passed: the interval of 0.5 and the full second of the move.
    EXPECT_EQ(t->position().x, 4);
}

// ---- loops -------------------------------------------------------------------

TEST_F(Tweening, LoopsRestartOrYoyo) {
    struct Row {
        LoopType type;
        int loops;
        // The expected values after 1.25, 2.25 and 3.25 s, for loops that last one second.
        float at1_25, at2_25, end;
    };
    // At 1.25 s a restarted loop is a quarter in, 2.5, while a yoyo is a quarter of the way back,
    // 7.5. At 2.25 s the third loop runs forward in both. An odd number of yoyo loops ends on the
    // end value, an even number on the start value.
    const Row rows[] = {
        {LoopType::Restart, 3, 2.5f, 2.5f, 10},
        {LoopType::Yoyo, 3, 7.5f, 2.5f, 10},
        {LoopType::Yoyo, 2, 7.5f, 0, 0},
    };
    for (const auto& r : rows) {
        // Puts loop type and count into one number, so a failing row can be recognised.
        SCOPED_TRACE(static_cast<int>(r.type) * 10 + r.loops);
        float v = -1;
        int completes = 0;
        auto tw = Tweens::Float(0, 10, 1, [&](float x) { v = x; })
                      .SetEase(Ease::Linear)
                      .SetLoops(r.loops, r.type)
                      .OnComplete([&] { ++completes; });
        // Duration covers the loops as well, not just a single pass.
        EXPECT_FLOAT_EQ(tw.Duration(), static_cast<float>(r.loops));
        Seconds(1.25f);
        EXPECT_NEAR(v, r.at1_25, 1e-3f);
        Seconds(1);
        EXPECT_NEAR(v, r.at2_25, 1e-3f);
        Seconds(1);
        EXPECT_NEAR(v, r.end, 1e-3f);
        EXPECT_EQ(completes, 1);
        EXPECT_FALSE(tw.IsActive());
    }
}

TEST_F(Tweening, EndlessLoopsAndLoopingSequencesReplayTheirCallbacks) {
    float v = 0;
    auto endless = Tweens::Float(0, 1, 0.5f, [&](float x) { v = x; }).SetLoops(-1, LoopType::Yoyo);
    // -1 stands for a tween without an end; callers that add up durations have to test for it.
    EXPECT_EQ(endless.Duration(), -1);
    auto* t = MakeObject();
    auto seq = Tweens::Sequence()
                   .AppendCallback(Note("begin"))
                   .Append(Tweens::MoveX(t, 1, 0.5f).SetEase(Ease::Linear))
                   .AppendCallback(Note("end"))
                   .SetLoops(2, LoopType::Restart);
    Seconds(0.75f);
    // At 0.5 s the first pass ends and the second begins, so "end" and the second "begin" come one
    // after the other.
    EXPECT_EQ(calls, (std::vector<std::string>{"begin", "end", "begin"}));
    EXPECT_NEAR(t->position().x, 0.5f, 1e-3f);  // restarted from the start value
    Seconds(0.5f);
    EXPECT_EQ(calls, (std::vector<std::string>{"begin", "end", "begin", "end"}));
    EXPECT_FALSE(seq.IsActive());
    // Ten seconds are twenty passes, and the tween still runs. Kill is what ends it here.
    Seconds(10);
    EXPECT_TRUE(endless.IsActive());
    endless.Kill();
    EXPECT_FALSE(endless.IsActive());
}

// Every loop's callbacks fire, however many loops one step spans, and an ease
// given to the whole sequence bends its timeline.
TEST_F(Tweening, LoopedAndEasedSequencesAtAnyStepSize) {
    // The sequence below has ten loops of 0.1 s. A step of a sixtieth stays within a loop, while a
    // third of a second spans more than three at once.
    const double steps[] = {1.0 / 60, 0.25, 1.0 / 3, 0.7};
    for (double step : steps) {
        SCOPED_TRACE(step);
        for (LoopType type : {LoopType::Restart, LoopType::Yoyo}) {
            SCOPED_TRACE(static_cast<int>(type));
            int begins = 0, ends = 0, completes = 0;
            auto* t = MakeObject();
            auto seq = Tweens::Sequence()
                           .AppendCallback([&] { ++begins; })
                           .Append(Tweens::MoveX(t, 1, 0.1f).SetEase(Ease::Linear))
                           .AppendCallback([&] { ++ends; })
                           .SetLoops(10, type)
                           .OnComplete([&] { ++completes; });
            // The step is held to a third of a second, so 0.7 runs like the step before it in this
            // loop. The limit of 200 frames keeps a sequence that doesn't end from hanging the
            // test.
            for (int i = 0; i < 200 && seq.IsActive(); ++i) rt().Frame(std::min(step, 1.0 / 3));
            EXPECT_FALSE(seq.IsActive());
            EXPECT_EQ(completes, 1);
            if (type == LoopType::Restart) {
                EXPECT_EQ(begins, 10);
                EXPECT_EQ(ends, 10);
                EXPECT_EQ(t->position().x, 1);
            } else {
                // Forward loops pass the end, backward ones the start; a turn
                // counts the callback standing there once.
                EXPECT_EQ(begins, 6);
                // Counted out: the start is met at time 0 and after loops 2, 4, 6, 8 and 10, which
                // makes 6; the end is met after loops 1, 3, 5, 7 and 9, which makes 5.
                EXPECT_EQ(ends, 5);
                EXPECT_EQ(t->position().x, 0);
            }
            engine::DestroyImmediate(t->gameObject());
        }

        // In-quad over the whole sequence: half the time is a quarter of the way.
        auto* t = MakeObject();
        std::vector<double> firedAt;
        auto eased = Tweens::Sequence()
                         .Append(Tweens::MoveX(t, 8, 2).SetEase(Ease::Linear))
                         .InsertCallback(0.5f, [&] { firedAt.push_back(engine::Time::timeAsDouble()); })
                         .SetEase(Ease::InQuad);
        // The loop below shortens its last frame to what is left of the second, so each step size
        // is checked at the same moment.
        const double start = engine::Time::timeAsDouble();
        while (engine::Time::timeAsDouble() - start < 1 - 1e-6) rt().Frame(std::min(step, 1 - (engine::Time::timeAsDouble() - start)));
        // Half of the 2 s, squared by the ease, is a quarter of the timeline, and a quarter of 8
        // is 2.
        EXPECT_NEAR(t->position().x, 2, 1e-3);
        // The callback at 0.5 of 2 s waits until the eased timeline gets there: 1 s.
        ASSERT_EQ(firedAt.size(), 1u);
        // 2 * (1 / 2)^2 = 0.5, so the eased timeline reaches the callback after 1 s. It fires on a
        // frame, hence the tolerance of one step.
        EXPECT_NEAR(firedAt[0] - start, 1, step + 1e-3);
        // Three thirds of a second play the second half of the 2 s.
        rt().Frame(1.0 / 3);
        rt().Frame(1.0 / 3);
        rt().Frame(1.0 / 3);
        EXPECT_FALSE(eased.IsActive());
        EXPECT_EQ(t->position().x, 8);
        engine::DestroyImmediate(t->gameObject());
    }
}

// ---- time --------------------------------------------------------------------

TEST_F(Tweening, UnscaledTweensIgnoreTimeScale) {
    auto* a = MakeObject("A");
    auto* b = MakeObject("B");
    // SetUpdate(true) puts this tween on unscaled time; b stays on game time for comparison.
    Tweens::MoveX(a, 1, 1).SetEase(Ease::Linear).SetUpdate(true);
    Tweens::MoveX(b, 1, 1).SetEase(Ease::Linear);
    engine::Time::SetTimeScale(0);
    // With a time scale of 0 frames still run, so a moves while b stands still.
    Seconds(0.5f);
    EXPECT_NEAR(a->position().x, 0.5f, 1e-3f);
    EXPECT_EQ(b->position().x, 0);
    engine::Time::SetTimeScale(2);
    Seconds(0.25f);
    EXPECT_NEAR(a->position().x, 0.75f, 1e-3f);
    // A quarter of a second at scale 2 is half a second of game time for b, while a gains its
    // plain 0.25.
    EXPECT_NEAR(b->position().x, 0.5f, 1e-3f);
}

// ---- kill and ownership --------------------------------------------------------

TEST_F(Tweening, KillWithOrWithoutCompletion) {
    auto* t = MakeObject();
    auto plain = Tweens::MoveX(t, 10, 1).SetEase(Ease::Linear).OnComplete(Note("c1")).OnKill(Note("k1"));
    Seconds(0.5f);
    plain.Kill();
    // A plain kill calls OnKill but not OnComplete.
    EXPECT_EQ(calls, std::vector<std::string>{"k1"});
    EXPECT_NEAR(t->position().x, 5, 1e-3f);  // stays where it was

    auto completed = Tweens::MoveX(t, 20, 1).OnComplete(Note("c2")).OnKill(Note("k2"));
    Seconds(0.5f);
    // Kill(true) first puts the target on its end value, then calls OnComplete and after that
    // OnKill.
    completed.Kill(true);
    EXPECT_EQ(calls, (std::vector<std::string>{"k1", "c2", "k2"}));
    EXPECT_EQ(t->position().x, 20);

    // A handle that outlived its tween does nothing, even once its slot is reused.
    auto reused = Tweens::MoveY(t, 3, 1);
    // Both calls go through the old handle. They must not finish the new move, change its ease or
    // hang a callback on it.
    completed.Kill(true);
    completed.SetEase(Ease::InBack).OnComplete(Note("stale"));
    EXPECT_TRUE(reused.IsActive());
    Seconds(1);
    EXPECT_EQ(t->position().y, 3);
    // Still the three calls from before: "stale" was never attached to the new tween, although
    // that one has completed.
    EXPECT_EQ(calls.size(), 3u);
}

// The usual clean-up "finish this object's tweens" run from a completion: a
// tween completes once, and counts as finished while its OnComplete runs.
TEST_F(Tweening, CompletingATweenFromItsOwnOnComplete) {
    enum class How { ByTarget, ByHandle, ByTargetAfterKill };
    struct Row {
        const char* what;
        How how;
        bool sequence;
    };
    const Row rows[] = {
        {"tween, kill its target's tweens", How::ByTarget, false},
        {"tween, kill its handle", How::ByHandle, false},
        {"tween completed by a kill, then again", How::ByTargetAfterKill, false},
        {"sequence, kill its owner's tweens", How::ByTarget, true},
        {"sequence, kill its handle", How::ByHandle, true},
        {"sequence completed by a kill, then again", How::ByTargetAfterKill, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        auto* t = MakeObject();
        int completes = 0, kills = 0;
        // Starts as true, so the check below also fails if the callback never ran.
        bool activeInside = true;
        Tween tw = r.sequence ? Tweens::Sequence(t->gameObject()).Append(Tweens::MoveX(t, 3, 0.5f)).AppendInterval(0.1f)
                              : Tweens::MoveX(t, 3, 0.5f);
        // Attached after tw has been assigned, because the callback reads tw by reference and
        // needs the finished handle. The pointer t is captured by value.
        tw.OnComplete([&, t] {
              ++completes;
              // A sequence belongs to the game object it was given, a move to the transform, so
              // the two have to be looked up by different targets.
              activeInside = tw.IsActive() || Tweens::IsTweening(r.sequence ? static_cast<const engine::Object*>(t->gameObject())
                                                                            : static_cast<const engine::Object*>(t));
              if (r.how == How::ByHandle) tw.Kill(true);
              else if (r.sequence) Tweens::Kill(t->gameObject(), true);
              else Tweens::Kill(t, true);
          }).OnKill([&] { ++kills; });
        if (r.how == How::ByTargetAfterKill) {
            Seconds(0.25f);
            // Completes the tween halfway through. Its OnComplete then asks for the same again
            // from inside this call, and the counters must still end at one.
            tw.Kill(true);
        } else {
            Seconds(1);
        }
        EXPECT_EQ(completes, 1);
        EXPECT_EQ(kills, 1);
        EXPECT_FALSE(activeInside);
        EXPECT_FALSE(tw.IsActive());
        // Holds for the rows killed early too, since a completing kill sets the end value.
        EXPECT_EQ(t->position().x, 3);
        engine::DestroyImmediate(t->gameObject());
    }
}

TEST_F(Tweening, KillByTargetTakesOnlyThatTargetsTweens) {
    auto* a = MakeObject("A");
    auto* b = MakeObject("B");
    auto* image = a->gameObject()->AddComponent<FakeImage>();
    Tweens::MoveX(a, 5, 1).OnComplete(Note("a1"));
    Tweens::Scale(a, 2, 1).OnComplete(Note("a2"));
    Tweens::Fade(image, 0, 1).OnComplete(Note("image"));
    Tweens::MoveX(b, 5, 1).OnComplete(Note("b"));
    Seconds(0.25f);
    // The move and the scale target the transform. The fade targets the image component, so it
    // isn't counted although it sits on the same object.
    EXPECT_EQ(Tweens::Kill(a, true), 2);
    EXPECT_EQ(calls, (std::vector<std::string>{"a1", "a2"}));
    EXPECT_EQ(a->position().x, 5);
    EXPECT_EQ(a->localScale(), (Vec3{2, 2, 2}));
    EXPECT_TRUE(Tweens::IsTweening(image));
    EXPECT_TRUE(Tweens::IsTweening(b));
    // Killed without completing, so "image" is missing from the final list.
    EXPECT_EQ(Tweens::Kill(image), 1);
    Seconds(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"a1", "a2", "b"}));
}

TEST_F(Tweening, CallbacksMayKillAndCreateTweens) {
    auto* t = MakeObject();
    // Declared before the tween is made, so that the callback can refer to the handle that is
    // assigned to it.
    Tween self;
    self = Tweens::MoveX(t, 10, 1).SetEase(Ease::Linear).OnUpdate([&] {
        if (t->position().x >= 5) self.Kill();
    });
    Tweens::MoveY(t, 1, 0.1f).OnComplete([&] {
        calls.push_back("spawn");
        // Adds a tween while the manager is in the middle of updating the others; the new one must
        // run to its end as well.
        Tweens::Scale(t, 2, 0.1f).OnComplete(Note("spawned done"));
    });
    Seconds(1);
    EXPECT_FALSE(self.IsActive());
    // A frame moves x by 10 / 60, about 0.17, so the kill comes less than 0.2 past 5.
    EXPECT_NEAR(t->position().x, 5, 0.2f);
    EXPECT_EQ(calls, (std::vector<std::string>{"spawn", "spawned done"}));
    // Nothing is left over, neither from the tween killed in its own callback nor from the one
    // created in a callback.
    EXPECT_EQ(rt().Service<engine::TweenManager>().ActiveCount(), 0);
}

TEST_F(Tweening, ADestroyedTargetKillsItsTweensWithoutTouchingIt) {
    auto* go = GameObject::Create("Doomed");
    auto* t = go->transform();
    auto* image = go->AddComponent<FakeImage>();
    int killed = 0;
    // Callbacks that would read freed memory if they ran after the destroy.
    Tweens::MoveX(t, 10, 1).OnUpdate([t] { (void)t->position(); }).OnComplete([t] { t->SetPosition({}); }).OnKill([&] {
        ++killed;
    });
    Tweens::Fade(image, 0, 1).OnComplete([image] { image->c.a = 7; });
    auto* other = MakeObject("Other");
    // Owned by an object that survives, but its second part moves the doomed transform. At 0.25 s
    // the first part, 0.2 s long, is over and that second part is running.
    auto seq = Tweens::Sequence(other->gameObject())
                   .Append(Tweens::MoveX(other, 1, 0.2f))
                   .Append(Tweens::MoveX(t, 3, 0.5f))
                   .OnComplete(Note("sequence done"))
                   .OnKill(Note("sequence killed"));
    Seconds(0.25f);
    engine::Destroy(go);
    // Long enough for the tweens to have ended normally, so a completion that was wrongly kept
    // would show.
    Seconds(1);
    EXPECT_EQ(killed, 1);
    EXPECT_FALSE(seq.IsActive());
    // Losing the target of one part takes the whole sequence down, with OnKill but without
    // OnComplete.
    EXPECT_EQ(calls, std::vector<std::string>{"sequence killed"});
    EXPECT_EQ(rt().Service<engine::TweenManager>().ActiveCount(), 0);
}

// "Flash a child, destroy the child, then close the window": a part already
// played may lose its target; a part still to play, or the owner, may not.
TEST_F(Tweening, OnlyPartsStillToPlayOrTheOwnerKillASequence) {
    enum class Gone { PlayedPart, PartOfALaterLoop, PartToPlay, Owner };
    struct Row {
        const char* what;
        Gone gone;
        bool completes;
    };
    const Row rows[] = {
        {"a part already played", Gone::PlayedPart, true},
        {"a played part that the next loop plays again", Gone::PartOfALaterLoop, false},
        {"a part still to play", Gone::PartToPlay, false},
        {"the owner", Gone::Owner, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        calls.clear();
        auto* window = GameObject::Create("Window");
        auto* child = GameObject::Create("Child", window->transform());
        auto* later = GameObject::Create("Later", window->transform());
        auto* image = child->AddComponent<FakeImage>();
        auto seq = Tweens::Sequence(window)
                       .Append(Tweens::Fade(image, 0, 0.2f))
                       .AppendCallback(Note("flashed"))
                       .AppendInterval(0.3f)
                       .Append(Tweens::MoveX(later->transform(), 1, 0.2f))
                       .AppendCallback(Note("close"))
                       .OnComplete(Note("complete"))
                       .OnKill(Note("kill"));
        // The second pass would fade the child's image again, so here the part already played
        // still matters.
        if (r.gone == Gone::PartOfALaterLoop) seq.SetLoops(2);
        // At 0.3 s the fade is over, "flashed" has fired, and the sequence is in its interval; the
        // move starts at 0.5 s.
        Seconds(0.3f);
        switch (r.gone) {
            case Gone::PlayedPart:
            case Gone::PartOfALaterLoop: engine::Destroy(child); break;
            case Gone::PartToPlay: engine::Destroy(later); break;
            case Gone::Owner: engine::Destroy(window); break;
        }
        Seconds(2);
        // "flashed" fired before the object went, so it appears in both lists. A killed sequence
        // skips its remaining callbacks and its completion.
        const auto want = r.completes ? std::vector<std::string>{"flashed", "close", "complete", "kill"}
                                      : std::vector<std::string>{"flashed", "kill"};
        EXPECT_EQ(calls, want);
        EXPECT_FALSE(seq.IsActive());
        // Looked up by name because `window` dangles in the row that destroyed it.
        if (GameObject* w = GameObject::Find("Window")) engine::DestroyImmediate(w);
    }
}

TEST_F(Tweening, ACallbackThatDestroysTheTargetAtOnceStopsTheSequenceThere) {
    auto* go = GameObject::Create("Piece");
    auto* t = go->transform();
    Tweens::Sequence()
        .Append(Tweens::MoveX(t, 1, 0.1f))
        .AppendCallback([go] { engine::DestroyImmediate(go); })
        .Append(Tweens::MoveX(t, 2, 0.1f))
        .AppendCallback(Note("after"))
        .OnKill(Note("killed"));
    // A frame advances game time by at most a third of a second, still more than the 0.2 s of the
    // sequence. The second move is thus due in the same frame, right after the callback has freed
    // its target.
    rt().Frame(1.0);
    EXPECT_EQ(calls, std::vector<std::string>{"killed"});
}

TEST_F(Tweening, ExceptionsAreLoggedAndTheOtherTweensGoOn) {
    auto* t = MakeObject();
    auto throwsInCallback = Tweens::MoveX(t, 1, 0.5f).OnUpdate([] { throw std::runtime_error("callback boom"); });
    // No target object here: the tween works through a getter and a setter alone. A throwing
    // setter ends the tween, while a throwing callback leaves it running.
    auto throwsInSetter = Tweens::To<float>(
        nullptr, [] { return 0.0f; }, [](float) { throw std::runtime_error("setter boom"); }, 1, 0.5f);
    float v = 0;
    // Created after the two that throw, so it would stall if an exception broke off the update.
    Tweens::Float(0, 1, 0.5f, [&](float x) { v = x; });
    Seconds(0.5f);
    EXPECT_TRUE(log_->Contains("callback boom"));
    EXPECT_TRUE(log_->Contains("setter boom"));
    EXPECT_EQ(t->position().x, 1);  // kept going after its callback threw
    EXPECT_FALSE(throwsInSetter.IsActive());
    EXPECT_EQ(v, 1);
    EXPECT_FALSE(throwsInCallback.IsActive());
}

TEST_F(Tweening, CurvesCanEaseATween) {
    float v = 0;
    // Up to 1 at half time and back down: a tween that returns where it began.
    engine::AnimationCurve bump({{0, 0, 0, 0}, {0.5f, 1, 0, 0}, {1, 0, 0, 0}});
    // The curve takes the place of an ease: its value at the elapsed fraction scales the way from
    // 0 to 4.
    Tweens::Float(0, 4, 1, [&](float x) { v = x; }).SetEase(bump);
    Seconds(0.5f);
    EXPECT_NEAR(v, 4, 1e-3f);
    Seconds(0.5f);
    // The end follows the curve's last key, which is 0, and isn't forced to the end value 4.
    EXPECT_NEAR(v, 0, 1e-3f);
}

TEST_F(Tweening, TweensEndWithTheRuntime) {
    auto* t = MakeObject();
    int kills = 0;
    // Five seconds long, so it is still running when the runtime is torn down.
    Tweens::MoveX(t, 1, 5).OnKill([&] { ++kills; });
    Restart();
    EXPECT_EQ(kills, 0);  // the game is gone: nothing is called back
    // The new runtime has no tween manager yet, so no tweens carried over from the old one.
    EXPECT_EQ(rt().FindService<engine::TweenManager>(), nullptr);
}

}  // namespace
