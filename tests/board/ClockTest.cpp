// The clock: asleep until its first valid hit, awake it counts down with the
// moves and is taken by the next hit with three moves for the player; its count
// running out breaks it. And the pool hooks every piece passes through.
#include <functional>

#include "RemovalFixture.h"
#include "engine/Skeleton.h"
#include "framework/SceneObjectManager.h"

using namespace boardtest;

namespace {

using ClockState = CandyObjClock::EMClockState;

// A missing animation reads as "-", so a comparison fails with a readable value instead of
// following a null pointer.
std::string Skin(CandyObjClock* c) { return c->anim ? c->anim->initialSkinName : "-"; }
std::string Playing(CandyObjClock* c) { return c->anim ? c->anim->AnimationName() : "-"; }

}  // namespace

// Puts a clock at cell 0,0 of a small text board, hits it there and reads its key, state,
// animation and recorded calls. A plain Hit does not affect a healthy clock; MatchedHit marks it
// first, and Wake builds on that to reach the awake state. Run(0.6) gives the animations and
// delayed calls time to end before the result is read.
class ClockTest : public RemovalTest {
protected:
    // The cast gives null when the cell is empty or holds another kind of piece, so tests that may
    // lose the clock keep the pointer from before the hit.
    CandyObjClock* Clock(GameManage* b) { return dynamic_cast<CandyObjClock*>(b->GetCandy(0, 0)); }
    // A hit from a match the clock is part of (the match pass marks it).
    void MatchedHit(GameManage* b) {
        // Must be set before the hit: without the mark the same hit leaves the clock as it was.
        Clock(b)->bCanActivity = true;
        Hit(b, 0, 0, 0);
    }
    // Wakes a clock as its first valid hit does, and lets "change" end.
    void Wake(GameManage* b) {
        MatchedHit(b);
        Clock(b)->isLock = false;
        // Left set, the next ToNextLevel would take the clock as hit in this move and skip its
        // countdown.
        Clock(b)->SetBeAttack(false);  // the move's tick clears it
        Run(0.6);
    }
};

TEST_F(ClockTest, AClockSleepsInItsColourUntilItsFirstValidHit) {
    auto* b = Board({"NZC3 C"});
    auto* clock = Clock(b);
    // In the key NZC3 the third letter is the colour, counted from A as 0, which gives base type
    // 2.
    ASSERT_NE(clock, nullptr) << "clock keys make clock pieces";
    EXPECT_EQ(clock->clockState, ClockState::WaitActivity);
    EXPECT_EQ(clock->iBaseType(), 2);
    EXPECT_EQ(clock->iAddMoveIndex, 2);
    EXPECT_TRUE(clock->bByGroundRemove);
    EXPECT_EQ(Playing(clock), "static");
    EXPECT_FALSE(clock->candySprite->enabled()) << "drawn by its animation";
    EXPECT_TRUE(clock->CanMatch3());
}

// The last character of a key is the count. Waking does not use it up, so NZA3 stays NZA3, but a
// sleeping clock on count 1 is taken by the hit that would wake it. Count 0 breaks instead, and
// the piece stays on the board as NZBK.
TEST_F(ClockTest, HitsWakeTakeOrLeaveAClock) {
    struct Case {
        const char* name;
        const char* key;
        bool awake;
        std::function<void(GameManage*)> hit;
        const char* keyAfter;  // "" taken off the board
        ClockState stateAfter;
        const char* sound;
    };
    const auto matched = [this](GameManage* b) { MatchedHit(b); };
    const auto bySkill = [this](GameManage* b) { Hit(b, 0, 0, 3157, SkillType::SkillH); };
    const auto byNeighbour = [this](GameManage* b) { Match(b, 0, 1); };
    const auto plainHit = [this](GameManage* b) { Hit(b, 0, 0, 0); };
    const std::vector<Case> cases = {
        {"asleep, part of a match: wakes", "NZA3", false, matched, "NZA3", ClockState::Activity, "闹钟被激活"},
        {"asleep, hit by a special: wakes", "NZA3", false, bySkill, "NZA3", ClockState::Activity, "闹钟被激活"},
        {"asleep, a plain hit: stays asleep", "NZA3", false, plainHit, "NZA3", ClockState::WaitActivity, ""},
        {"asleep, a neighbouring match: stays asleep", "NZA3", false, byNeighbour, "NZA3", ClockState::WaitActivity,
         ""},
        {"asleep on its last count: taken", "NZA1", false, matched, "", ClockState::Activity, "闹钟加步数"},
        {"awake: taken", "NZA3", true, matched, "", ClockState::Activity, "闹钟加步数"},
        {"awake, a plain hit: stays", "NZA3", true, plainHit, "NZA3", ClockState::Activity, ""},
        {"awake at count 0: breaks", "NZA0", true, matched, "NZBK", ClockState::Activity, "闹钟损坏"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        auto* b = Board({std::string(k.key) + " A"});
        auto* clock = Clock(b);
        // Waking comes before the calls are cleared, so its own sound does not end up in the
        // result of the hit under test.
        if (k.awake) Wake(b);
        ASSERT_EQ(clock->clockState, k.awake ? ClockState::Activity : ClockState::WaitActivity);
        Calls().clear();
        k.hit(b);
        Run(0.6);
        Candy* now = b->GetCandy(0, 0);
        // An empty keyAfter means the cell must be empty. The clock's own fields are compared only
        // when it stays, so stateAfter has no effect in the rows where it is taken.
        if (*k.keyAfter) {
            ASSERT_EQ(now, clock);
            EXPECT_EQ(clock->key, k.keyAfter);
            EXPECT_EQ(clock->clockState, k.stateAfter);
            EXPECT_EQ(clock->state, CandyState::None);
        } else {
            EXPECT_EQ(now, nullptr);
            EXPECT_EQ(Logged({"FlyMoveToMoveTable"}), std::vector<std::string>{"FlyMoveToMoveTable row 0 colour 0"});
            EXPECT_EQ(Count("PlayCandyRemoveClock 0,0"), 1);
        }
        const auto sounds = Logged({"sound 闹钟"});
        const std::vector<std::string> want =
            *k.sound ? std::vector<std::string>{std::string("sound ") + k.sound} : std::vector<std::string>{};
        EXPECT_EQ(sounds, want);
        engine::DestroyImmediate(b->gameObject());
    }
}

TEST_F(ClockTest, TheMoveTickCountsAnAwakeClockDown) {
    struct Case {
        const char* name;
        const char* key;
        bool awake, hitThisMove;
        int ticks;
        const char* keyAfter;
        const char* skin;  // "-": still asleep
    };
    const Case cases[] = {
        {"awake: one down", "NZB4", true, false, 1, "NZB3", "3"},
        {"hit in this move: unchanged", "NZB4", true, true, 1, "NZB4", "4"},
        {"asleep: unchanged", "NZB4", false, false, 1, "NZB4", "-"},
        {"its last count runs out: broken", "NZB2", true, false, 2, "NZBK", "K"},
        {"broken: unchanged", "NZB0", true, false, 1, "NZBK", "K"},
    };
    // The count never rests at 0 through ticks: NZB2 goes to NZB1 and the second tick turns it
    // into NZBK. NZB0 is broken by a hit first, and the tick after that must change nothing.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        auto* b = Board({k.key});
        auto* clock = Clock(b);
        if (k.awake) Wake(b);
        if (std::string(k.key) == "NZB0") {
            MatchedHit(b);  // breaks it
            clock->SetBeAttack(false);
        }
        clock->SetBeAttack(k.hitThisMove);
        for (int i = 0; i < k.ticks; ++i) clock->ToNextLevel();
        EXPECT_EQ(clock->key, k.keyAfter);
        // A sleeping clock is checked by its "static" animation, since "-" in the table stands for
        // no skin to compare.
        EXPECT_EQ(*k.skin == '-' ? Playing(clock) : Skin(clock),
                  *k.skin == '-' ? std::string("static") : std::string(k.skin));
        if (std::string(k.keyAfter) == "NZBK") {
            EXPECT_FALSE(clock->ByGroundRemove()) << "neighbouring matches no longer reach it";
            EXPECT_EQ(Playing(clock), "mianban_destruction");
        }
        engine::DestroyImmediate(b->gameObject());
    }
}

TEST_F(ClockTest, ABrokenClockIsTakenLikeAnyPiece) {
    auto* b = Board({"NZBK"});
    auto* clock = Clock(b);
    Calls().clear();
    Hit(b, 0, 0, 157);
    // The animation starts with the hit itself, while the cell is only found empty after the run
    // below. One unmarked hit is enough here, unlike for a healthy clock.
    EXPECT_EQ(Playing(clock), "disappear");
    Run(0.6);
    EXPECT_EQ(b->GetCandy(0, 0), nullptr);
    EXPECT_EQ(Count("sound 闹钟损坏"), 1);
    EXPECT_TRUE(Logged({"FlyMoveToMoveTable"}).empty()) << "no moves for a broken clock";
}

TEST_F(ClockTest, AClockUnderATopLetsTheTopTakeEveryHit) {
    auto* b = Board({"NZA3+"});
    auto* clock = Clock(b);
    MatchedHit(b);
    // The hit is used up by the Top, so the clock sleeps on although it was marked beforehand.
    EXPECT_EQ(b->GetTop(0, 0), nullptr);
    EXPECT_EQ(clock->clockState, ClockState::WaitActivity);
    // Asked directly while a Top is there, it does nothing.
    TopManage::Instance().TopInstantiate(0, 0, "A1");
    clock->bCanActivity = true;
    clock->ChangeToNextLevel(0);
    EXPECT_EQ(clock->clockState, ClockState::WaitActivity);
    // The mark is not consumed by the refused call.
    EXPECT_TRUE(clock->bCanActivity);
}

TEST_F(ClockTest, ThePoolHandsEveryPieceOutFresh) {
    auto* b = Board({"A"});
    Candy* a = b->GetCandy(0, 0);
    a->transform()->SetLocalScale({0.3f, 0.3f, 1});
    a->candySprite->SetEnabled(false);
    a->candySkillSprite->SetSprite("GameScene/GameObj/Element/Candy/CandyH");
    // The cell is emptied first, so the board does not keep pointing at a piece that has gone back
    // to the pool.
    b->SetCandy(0, 0, nullptr);
    SceneObjectManager::DestroyPoolObject(a->gameObject());
    // The object still exists after going back, so it can be read here: the pool hides both
    // sprites and drops the skill picture at once, not at the next use.
    EXPECT_FALSE(a->candySprite->enabled());
    EXPECT_FALSE(a->candySkillSprite->enabled());
    EXPECT_EQ(a->candySkillSprite->sprite(), nullptr);
    Candy* again = BoardServices::Mechanics().CandyInstantiate(0, 0, "B", true, true);
    // Getting the same object back is what gives the checks below their meaning: the scale of 0.3
    // and the disabled sprite were really undone, not replaced by a new piece.
    ASSERT_EQ(again, a);
    EXPECT_EQ(again->transform()->localScale().x, 1.0f);
    EXPECT_TRUE(again->candySprite->enabled());
    EXPECT_TRUE(again->candySkillSprite->enabled());
    EXPECT_EQ(again->candySkillSprite->sprite(), nullptr);
    EXPECT_EQ(again->key, "B");
    EXPECT_EQ(again->state, CandyState::None);
}
