// The busy-until time and the idle tests.
#include "BoardFixture.h"

#include "engine/Time.h"

using namespace boardtest;

// Checks the time until which a board counts as busy and the idle tests that depend on it. Boards
// are built from text, SetDelayTime is called on them and frames move the clock on. The stored
// delayTime is a point in time, not a duration, and CheckNone answers false until it has passed.
class BusyTest : public BoardTest {};

TEST_F(BusyTest, BusyUntilIsNeverLowered) {
    auto* b = TextBoard({"A B"});
    struct Call {
        int framesBefore;  // 1/60 s each
        float time;
        float expectedUntil;  // seconds after the start
    };
    // At 10 s ask for 0.5 s, at 10.1 s for 0.2 s: it stays 10.5.
    const Call calls[] = {{600, 0.5f, 10.5f}, {6, 0.2f, 10.5f}, {0, 0.0f, 10.5f}, {30, 0.1f, 10.7f}, {0, -5.0f, 10.7f}};
    // The rows run in sequence on one board. The fourth comes at 10.6 s and asks for 0.1 s, which
    // gives 10.7 and beats 10.5; the last would give 5.6 and is ignored.
    for (const auto& k : calls) {
        rt().Step(k.framesBefore);
        b->SetDelayTime(k.time);
        EXPECT_NEAR(b->delayTime, k.expectedUntil, 1e-3) << "at " << engine::Time::time() << " asked " << k.time;
    }
}

TEST_F(BusyTest, IdleTests) {
    struct Case {
        const char* name;
        const char* piece;
        bool none, noneShake, shake;
    };
    const Case cases[] = {
        {"all idle", "A", true, true, true},
        {"a piece moving", "A~", false, false, true},
        {"a piece waiting to go", "A!", false, false, true},
        {"a piece shaking before its second blast", "A%", false, true, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        auto* b = TextBoard({std::string("B ") + k.piece});
        EXPECT_EQ(b->CheckNone(false), k.none);
        EXPECT_EQ(b->CheckNone(true), k.noneShake);
        EXPECT_EQ(b->CheckShake(), k.shake);
        // While the board is busy nothing counts as idle; afterwards it does again.
        b->SetDelayTime(0.1f);
        EXPECT_FALSE(b->CheckNone(false));
        EXPECT_FALSE(b->CheckNone(true));
        // Seven frames are 0.117 s, just past the 0.1 s asked for.
        rt().Step(7);
        EXPECT_EQ(b->CheckNone(false), k.none);
        engine::DestroyImmediate(b->gameObject());
    }
}

TEST_F(BusyTest, SkillRemovalPassesTheShakeTestButNotTheIdleOne) {
    auto* b = TextBoard({"A B"});
    // CheckNone(true) lets this state through as it does a shaking piece, but not RemoveEnd below.
    b->GetCandy(0, 1)->state = CandyState::SkilRemove;
    EXPECT_TRUE(b->CheckNone(true));
    EXPECT_FALSE(b->CheckNone(false));
    b->GetCandy(0, 1)->state = CandyState::RemoveEnd;
    EXPECT_FALSE(b->CheckNone(true));
}
