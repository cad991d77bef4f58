// Obstacles with levels: a hit steps the key along its chain with the short
// lock that follows, the can counts its hits and opens, the magic ball charges
// and fires.
#include "RemovalFixture.h"
#include "engine/Skeleton.h"

using namespace boardtest;

class LevelStepTest : public RemovalTest {
protected:
    // Looks for the skeleton animation below the piece's Anim object. A piece without Anim, or
    // with no skeleton under it, gives "-", so a comparison fails with a readable text and no null
    // is followed.
    static std::string Playing(Candy* p) {
        auto* anim = p->Anim ? p->Anim->GetComponentInChildren<engine::SkeletonAnimation>(true) : nullptr;
        return anim ? anim->AnimationName() : std::string("-");
    }
};

TEST_F(LevelStepTest, AHitStepsTheChainAndLocksThePieceForAWhile) {
    struct Case {
        const char* key;
        int by;
        const char* next;
        const char* sound;  // "" none
        double lockFor;     // seconds the next hit is ignored; 0: until the board settles
        bool fishLock;      // the lock is the fish box's own
    };
    // The lockFor column chooses the checks: 0.75 tests both ends of the lock, 1/60 is too short
    // for the early check, and 0 asks that the lock outlives a long run.
    const Case cases[] = {
        {"S1", 0, "S2", "obj_bear", 0.75, false},
        {"S3", 0, "S4", "", 0.75, false},  // into the last bear: no step sound
        {"Z4", 0, "Z3", "cake_clr2", 0.3, false},
        {"Z2", 0, "Z1", "cake_clr1", 0.3, false},
        {"Y2", 0, "Y1", "", 0, false},
        {"MFG2", 0, "MFG1", "obj_honeypot_2", 0, false},
        {"HP1", 0, "HP2", "", 1.0 / 60, false},
        {"Crate13", 0, "Crate12", "box_break", 0.3, false},
        {"JZ03", 0, "JZ02", "", 0, false},
        {"JAR13", 0, "JAR12", "", 0, false},
        {"SJ1", 0, "SJ2", "", 0, false},
        {"YU3", 0, "YU2", "obj_fishbox_3", 0.75, true},
        {"YU2", 156, "YU1", "obj_fishbox_2", 0.4, true},  // a plane's hit
        {"YU5", 0, "YU4", "obj_fishbox_2", 0.75, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.key) + " by " + std::to_string(k.by));
        auto* b = Board({k.key});
        Candy* p = b->GetCandy(0, 0);
        Calls().clear();
        Hit(b, 0, 0, k.by);
        EXPECT_EQ(p->key, k.next);
        EXPECT_EQ(p->state, CandyState::None);
        EXPECT_TRUE(p->isLock);
        // The effect shows the level being left.
        EXPECT_EQ(Logged({"PlayCandyRemove2"}),
                  std::vector<std::string>{std::string("PlayCandyRemove2 ") + k.key + " 0,0 level"});
        const std::vector<std::string> sounds =
            *k.sound ? std::vector<std::string>{std::string("sound ") + k.sound} : std::vector<std::string>{};
        EXPECT_EQ(Logged({"sound"}), sounds);
        // The next match pass releases isLock; the short lock still holds.
        auto locked = [&] { return k.fishLock ? p->bFishLock : p->bStrawberryLock; };
        // Cleared by hand, or the second hit could be refused by isLock and would prove nothing
        // about the short lock.
        p->isLock = false;
        // A fish box's own lock outlasts the board settling.
        if (k.fishLock) p->bStrawberryLock = false;
        EXPECT_TRUE(locked());
        // A row that began with 156 repeats with 0, as 156 is one of the hits that pass through a
        // lock in the next test.
        Hit(b, 0, 0, k.by == 156 ? 0 : k.by);
        EXPECT_EQ(p->key, k.next) << "a second hit within the lock";
        if (k.lockFor > 0) {
            // For a lock of 0.75 s the board runs 0.70 s and must still be locked, then 0.1 s
            // more, to 0.80 s, and must be free. The end is so pinned to 0.05 s on either side.
            if (k.lockFor > 0.05) {
                Run(k.lockFor - 0.05);
                EXPECT_TRUE(locked()) << "ends early";
            }
            Run(0.1);
            EXPECT_FALSE(locked()) << "ends late";
        } else {
            Run(2.0);
            EXPECT_TRUE(locked()) << "held until the board settles";
        }
        engine::DestroyImmediate(b->gameObject());
    }
}

TEST_F(LevelStepTest, ColourlessSpecialsAndTheColourBallBreakTheLock) {
    for (int by : {156, 157, 158, 159, 6, 2157}) {
        SCOPED_TRACE(by);
        auto* b = Board({"Crate13"});
        Candy* crate = b->GetCandy(0, 0);
        // The opening hit takes Crate13 to Crate12 and starts the lock. No time runs after it, so
        // the plain hit and the special one both meet that same lock: the first leaves Crate12,
        // the second gives Crate11.
        Hit(b, 0, 0, 157);
        ASSERT_EQ(crate->key, "Crate12");
        crate->isLock = false;
        Hit(b, 0, 0, 1);
        EXPECT_EQ(crate->key, "Crate12") << "a plain hit within 0.3 s";
        crate->isLock = false;
        Hit(b, 0, 0, by);
        EXPECT_EQ(crate->key, "Crate11");
        engine::DestroyImmediate(b->gameObject());
    }
}

TEST_F(LevelStepTest, ABearThatJustSteppedTakesItsDelayedRemovalLate) {
    auto* b = Board({"S4"});
    Candy* bear = b->GetCandy(0, 0);
    // Set by hand in place of a hit that stepped the bear to S4. With it the removal must come
    // between 0.3 s and 0.5 s after WaitRemove.
    bear->bStrawberryLock = true;
    bear->SetState(CandyState::WaitRemove, false);
    bear->WaitRemove(true, 157, 0, false);
    Run(0.3);
    EXPECT_EQ(b->GetCandy(0, 0), bear);
    Run(0.2);
    EXPECT_EQ(b->GetCandy(0, 0), nullptr);
}

TEST_F(LevelStepTest, ACanOpensAfterTheHitsItHasLeft) {
    struct Case {
        const char* name;
        std::vector<std::string> board;
        CellPos hitAt;  // the part the hits land on
        int hits;       // hits before it opens; 0: it never opens
        const char* skill;
    };
    const Case cases[] = {
        {"lying, laid full", {"GT14:1 GT14:2"}, {0, 0}, 4, "UseSkill Skill_GT1 129 at 0,0"},
        {"lying, hit on its second part", {"GT14:1 GT14:2"}, {0, 1}, 4, "UseSkill Skill_GT1 129 at 0,0"},
        {"standing, laid full", {"GT24:1", "GT24:2"}, {1, 0}, 4, "UseSkill Skill_GT2 134 at 1,0"},
        {"laid at a later level", {"GT12:1 GT12:2"}, {0, 0}, 2, "UseSkill Skill_GT1 129 at 0,0"},
        {"laid open", {"GT10:1 GT10:2"}, {0, 0}, 0, ""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        auto* b = Board(k.board);
        // Rows count up from the bottom, so the first part of a standing can, the upper cell of a
        // two-row board, is at row 1; a lying one has it at row 0.
        Candy* first = b->GetCandy(k.board.size() == 2 ? 1 : 0, 0);
        Calls().clear();
        const int rounds = k.hits ? k.hits : 3;
        for (int i = 1; i <= rounds; ++i) {
            // The ids differ between rounds and between the two hits of a round (2157 and 2158,
            // then 4157 and 4158), so the second is not refused for repeating an id. With four
            // hits to go the count reads 3 after the first round, not 2.
            Hit(b, k.hitAt.row, k.hitAt.col, 2000 * i + 157);
            // A second hit in the same moment is ignored.
            Hit(b, k.hitAt.row, k.hitAt.col, 2000 * i + 158);
            if (k.hits) {
                EXPECT_EQ(first->strawberryNum, k.hits - i);
            }
            Run(0.45);
        }
        // With the 0.45 s of the last round this makes 0.55 s since the last hit, just past the
        // half second the skill waits.
        Run(0.1);
        if (!k.hits) {
            EXPECT_EQ(Keys(b), std::vector<std::string>{"GT10 GT10"});
            EXPECT_TRUE(Logged({"UseSkill", "PlayGTon"}).empty());
            engine::DestroyImmediate(b->gameObject());
            continue;
        }
        // The blank after the name keeps "PlayGTonClear" lines out of this count.
        EXPECT_EQ(static_cast<int>(Logged({"PlayGTon "}).size()), k.hits) << "one opening step per hit";
        EXPECT_EQ(Logged({"UseSkill"}), std::vector<std::string>{k.skill}) << "0.5 s after the last hit";
        EXPECT_EQ(Logged({"PlayGTonClear"}).size(), 1u);
        for (const auto& line : Keys(b)) EXPECT_EQ(line.find("GT"), std::string::npos) << "both parts go: " << line;
        engine::DestroyImmediate(b->gameObject());
    }
}

TEST_F(LevelStepTest, TheSecondPartPassesItsHitOnlyToAnIdleFirstPart) {
    auto* b = Board({"GT14:1 GT14:2"});
    Candy* first = b->GetCandy(0, 0);
    Candy* second = b->GetCandy(0, 1);
    // While the first part moves, a hit on the second comes to nothing: the first keeps GT14 and
    // the second stays in state None. Once it is idle, the same hit steps both.
    first->moveState = CandyMoveState::Move;
    Hit(b, 0, 1, 157);
    EXPECT_EQ(first->key, "GT14");
    EXPECT_EQ(second->state, CandyState::None);
    first->moveState = CandyMoveState::None;
    Hit(b, 0, 1, 157);
    EXPECT_EQ(first->key, "GT13");
    EXPECT_EQ(second->key, "GT13") << "the second part follows";
    EXPECT_FALSE(second->candySprite->enabled()) << "and stays hidden";
    EXPECT_EQ(second->fxParent->childCount(), 0) << "no second can";
}

TEST_F(LevelStepTest, TheMagicBallChargesThreeTimesAndFires) {
    auto* b = Board({"MQ"});
    auto* ball = Piece(b, 0, 0);
    // Both locks are cleared before the hit, so a charge that is ignored was refused for another
    // reason: an animation still playing or a magic ball firing.
    auto charge = [&] {
        ball->isLock = false;
        ball->bStrawberryLock = false;  // the board settled
        Hit(b, 0, 0, 0);
    };
    charge();
    EXPECT_EQ(ball->mqLevel, 2);
    EXPECT_EQ(Playing(ball), "fx_moqiu_02");
    EXPECT_TRUE(ball->bStrawberryLock) << "one charge per settling of the board";
    charge();
    EXPECT_EQ(ball->mqLevel, 2) << "ignored while the charge plays";
    Run(0.6);
    EXPECT_EQ(Playing(ball), "fx_moqiu_02_static");
    EXPECT_EQ(ball->state, CandyState::None);
    charge();
    EXPECT_EQ(ball->mqLevel, 3);
    Run(0.6);
    EXPECT_EQ(Playing(ball), "fx_moqiu_03_static");
    Calls().clear();
    // The level and the usingMQ flag change at once; the skill follows within 0.6 s and the level
    // drops back to 1.
    charge();
    EXPECT_EQ(ball->mqLevel, 4);
    EXPECT_TRUE(doubles_.scene->usingMQ);
    EXPECT_TRUE(Logged({"UseSkill"}).empty());
    Run(0.6);
    EXPECT_EQ(Logged({"UseSkill"}), std::vector<std::string>{"UseSkill Skill_MQ 10 at 0,0"});
    EXPECT_EQ(ball->mqLevel, 1);
    EXPECT_EQ(b->GetCandy(0, 0), ball) << "the ball itself stays";
    // While a magic ball fires no ball charges.
    charge();
    EXPECT_EQ(ball->mqLevel, 1);
    // The flag is still set from the shot, so the test lowers it itself and calls MoqiuEnd before
    // a ball can charge again.
    doubles_.scene->usingMQ = false;
    ball->MoqiuEnd();
    EXPECT_EQ(Playing(ball), "fx_moqiu_01_static");
    charge();
    EXPECT_EQ(ball->mqLevel, 2) << "the fourth hit starts again";
}

TEST_F(LevelStepTest, AMagicBallUnderATopLetsTheTopTakeTheHit) {
    auto* b = Board({"MQ+"});
    auto* ball = Piece(b, 0, 0);
    Hit(b, 0, 0, 0);
    EXPECT_EQ(b->GetTop(0, 0), nullptr);
    EXPECT_EQ(ball->mqLevel, 1);
    EXPECT_EQ(ball->state, CandyState::None);
}
