// The obstacles that show a hit on their own animation (paint bottle, ring box,
// roller, lantern, bread maker, fish), and what waits for such an animation to
// end: it always ends, and never touches a piece that has gone.
#include "BoardFixture.h"

#include "board/model/CandyObj.h"
#include "board/model/Top.h"
#include "board/skills/EffectManage.h"
#include "engine/ComponentRegistry.h"
#include "engine/SpriteRenderer.h"
#include "framework/ApplicationManager.h"

using namespace boardtest;

namespace {

// The true asks for inactive children as well, so a skeleton that a test has switched off is still
// found. A missing object gives null, not a crash.
engine::SkeletonAnimation* SkeletonIn(engine::GameObject* go) {
    return go ? go->GetComponentInChildren<engine::SkeletonAnimation>(true) : nullptr;
}
// For fields that hold a transform, such as fxParent and Anim; the null check has to come before
// gameObject() is called.
engine::SkeletonAnimation* SkeletonIn(engine::Transform* t) { return t ? SkeletonIn(t->gameObject()) : nullptr; }

TEST(ObstacleEffectPicks, EachOperationPicksItsAnimationByThePiece) {
    struct Row {
        const char* what;
        std::string got, want;
    };
    // The roller counts down, so fewer hits left means a later animation: 2 gives "open2" and 0
    // gives "open4", while values outside 0 to 2 fall back to "open1". Paint bottles use 4 minus
    // the level for both animation and effect, so level 3 gives 1 and level 1 gives 3. Colours and
    // bottle levels out of range give an empty string.
    const Row rows[] = {
        {"roller, 0 hits left", EffectManage::GTonAnimation(0), "open4"},
        {"roller, 1 hit left", EffectManage::GTonAnimation(1), "open3"},
        {"roller, 2 hits left", EffectManage::GTonAnimation(2), "open2"},
        {"roller, 3 hits left", EffectManage::GTonAnimation(3), "open1"},
        {"roller, 4 hits left", EffectManage::GTonAnimation(4), "open1"},
        {"roller, below 0", EffectManage::GTonAnimation(-1), "open1"},
        {"lantern 0", EffectManage::CaidengColour(0), "hong"},
        {"lantern 1", EffectManage::CaidengColour(1), "huang"},
        {"lantern 2", EffectManage::CaidengColour(2), "lan"},
        {"lantern 3", EffectManage::CaidengColour(3), "lv"},
        {"lantern 4", EffectManage::CaidengColour(4), ""},
        {"ring box JZ03", EffectManage::JiezhiHeChangeAnimation("JZ03"), "donghua1"},
        {"ring box JZ02", EffectManage::JiezhiHeChangeAnimation("JZ02"), "donghua2"},
        {"ring box, rest after donghua1", EffectManage::JiezhiHeRestAnimation("donghua1"), "hezibankai"},
        {"ring box, rest after donghua2", EffectManage::JiezhiHeRestAnimation("donghua2"), "heziquankai"},
        {"paint bottle losing level 3", EffectManage::YanliaopingLvAnimation(3), "1"},
        {"paint bottle losing level 1", EffectManage::YanliaopingLvAnimation(1), "3"},
        {"paint bottle level 3 effect", EffectManage::YanliaopingLvPath(3), "FXPre/UI/fx_yanliaoping/fx_yanliaoping1"},
        {"paint bottle level 1 effect", EffectManage::YanliaopingLvPath(1), "FXPre/UI/fx_yanliaoping/fx_yanliaoping3"},
        {"paint bottle level 0 effect", EffectManage::YanliaopingLvPath(0), ""},
        {"paint bottle level 4 effect", EffectManage::YanliaopingLvPath(4), ""},
    };
    for (const auto& r : rows) EXPECT_EQ(r.got, r.want) << r.what;
}

// Runs the board with the real effect library in place and records the path of each effect it
// spawns, so tests can check both the skeleton on the piece and the separate effects.
class ObstacleEffectTest : public BoardTest {
protected:
    void SetUp() override {
        // This override replaces the base SetUp, so the base has to be called here, before the
        // rest builds on it.
        BoardTest::SetUp();
        ApplicationManager::Init();
        engine::ComponentRegistry::Register<CandyParPool>("CandyParPool");
        lib_ = EffectManage::Ensure();
        // The hook captures the fixture and writes to its member, so it may only be called while
        // the fixture lives.
        lib_->onSpawn = [this](const std::string& path, engine::Vec3) { spawned_.push_back(path); };
    }
    // A missing skeleton gives readable text that matches no animation, so the comparison fails
    // with a clear message.
    static std::string Playing(engine::SkeletonAnimation* a) { return a ? a->AnimationName() : "(no skeleton)"; }

    EffectManage* lib_ = nullptr;
    // Paths in the order of spawning. It fills up over the whole test, so a test that checks one
    // operation clears it first.
    std::vector<std::string> spawned_;
};

TEST_F(ObstacleEffectTest, APaintBottleStepsItsOwnAnimationAndShowsTheLevelItLoses) {
    struct Row {
        const char* key;
        std::string animation, effect;
    };
    const Row rows[] = {
        {"JAR33", "1", "FXPre/UI/fx_yanliaoping/fx_yanliaoping1"},
        {"JAR32", "2", "FXPre/UI/fx_yanliaoping/fx_yanliaoping2"},
        {"JAR31", "3", "FXPre/UI/fx_yanliaoping/fx_yanliaoping3"},
    };
    for (const auto& r : rows) {
        auto* b = TextBoard({r.key});
        Candy* jar = b->GetCandy(0, 0);
        // Cleared after the board is built, so that only the effects of the removal are compared.
        spawned_.clear();
        BoardServices::Skills().PlayCandyRemove2(jar, false, false);
        EXPECT_EQ(Playing(SkeletonIn(jar->fxParent.Get())), r.animation) << r.key;
        // The whole list is compared, so a second effect spawned by the same step would fail as
        // well.
        EXPECT_EQ(spawned_, std::vector<std::string>{r.effect}) << r.key;
        engine::DestroyImmediate(b->gameObject());
    }
}

TEST_F(ObstacleEffectTest, ARingBoxOpensOneStepAndComesToRest) {
    struct Row {
        const char* key;
        std::string opening, rest;
        int orderAfter;
    };
    // While opening, a box draws at 15 minus its row, here 15 - 1 = 14. JZ03 keeps that order at
    // rest, while JZ02, then fully open, drops to 6.
    const Row rows[] = {{"JZ03", "donghua1", "hezibankai", 15 - 1}, {"JZ02", "donghua2", "heziquankai", 6}};
    for (const auto& r : rows) {
        // The A underneath lifts the box to row 1; in row 0 the order would be a plain 15 and
        // would not show that the row counts.
        auto* b = TextBoard({r.key, "A"});
        Candy* box = b->GetCandy(1, 0);
        auto* anim = SkeletonIn(box->fxParent.Get());
        ASSERT_NE(anim, nullptr) << r.key;
        Calls().clear();
        BoardServices::Skills().PlayCandyRemove2(box, false, false);
        EXPECT_EQ(anim->AnimationName(), r.opening) << r.key;
        EXPECT_EQ(anim->sortingOrder, 15 - 1) << "lower rows draw above higher ones";
        // Exactly one call is allowed: the sound that belongs to this opening step.
        EXPECT_EQ(Calls(), std::vector<std::string>{std::string("sound ") + (r.opening == "donghua1" ? "openRing2" : "openRing3")});
        // At 60 steps a second this is 0.75 s, time enough for the opening to end and the rest
        // animation to take over.
        rt().Step(45);
        EXPECT_EQ(anim->AnimationName(), r.rest) << r.key;
        EXPECT_EQ(anim->sortingOrder, r.orderAfter) << r.key;
        engine::DestroyImmediate(b->gameObject());
    }
}

TEST_F(ObstacleEffectTest, ARollerOpensByTheHitsItHasLeftThenIdlesThere) {
    auto* b = TextBoard({"GT14:1 GT14:2"});
    Candy* can = b->GetCandy(0, 0);
    auto* anim = SkeletonIn(can->fxParent.Get());
    ASSERT_NE(anim, nullptr);
    // The same skeleton goes through all four stages, so each pass also shows that the idle of the
    // stage before gives way to the new opening. With 3 left it plays "open1" and then
    // "open1_idle"; with 0 left it stays on "open4", as there is no further hit to wait for.
    for (int left : {3, 2, 1, 0}) {
        can->strawberryNum = left;
        BoardServices::Skills().PlayGTon(can, false);
        const std::string opening = EffectManage::GTonAnimation(left);
        EXPECT_EQ(anim->AnimationName(), opening);
        rt().Step(40);
        EXPECT_EQ(anim->AnimationName(), left > 0 ? opening + "_idle" : opening) << left << " left";
    }
}

TEST_F(ObstacleEffectTest, ALanternsLampsAndBoxPlayByColour) {
    auto* b = TextBoard({"Lantern:1 Lantern:2", "Lantern:3 Lantern:4"});
    Candy* lantern = b->GetCandy(1, 0);
    // Two objects for each of the four colours: the lamps at 0 to 3, and at 4 to 7 what is shown
    // when that lamp is taken. Blue, colour 2, therefore uses pane 2 and pane 6.
    ASSERT_EQ(lantern->strawberryList.size(), 8u);
    auto pane = [&](int i) { return lantern->strawberryList[static_cast<std::size_t>(i)].Get(); };
    // Dressed, each lamp idles in its own colour.
    const char* const idles[] = {"daiji_hong", "daiji_huang", "daiji_lan", "daiji_lv"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Playing(SkeletonIn(pane(i))), idles[i]);

    BoardServices::Skills().PlayCaidengSwing(1, pane(1));
    EXPECT_EQ(Playing(SkeletonIn(pane(1))), "shouji_huang");
    // Checked beforehand, so that seeing it active afterwards is the work of PlayCaidengGet.
    ASSERT_FALSE(pane(6)->activeSelf());
    BoardServices::Skills().PlayCaidengGet(2, pane(2), pane(6));
    EXPECT_EQ(Playing(SkeletonIn(pane(2))), "xiaochu_lan");
    EXPECT_TRUE(pane(6)->activeSelf());
    BoardServices::Skills().PlayCaidengRemove1(lantern);
    // Asks the first child itself for its skeleton: this one belongs to the box, while the lamps
    // have their own.
    EXPECT_EQ(lantern->fxParent->GetChild(0)->gameObject()->GetComponent<engine::SkeletonAnimation>()->AnimationName(),
              "di");
}

TEST_F(ObstacleEffectTest, ABreadMakerBakesOnItsOwnAnimation) {
    auto* b = TextBoard({"MB"});
    Candy* maker = b->GetCandy(0, 0);
    ASSERT_TRUE(maker->Anim);
    // Both names play on one maker in turn, so the second also has to replace the first.
    for (const char* name : {"breadmaker_01", "breadmaker_02"}) {
        BoardServices::Skills().PlayBreadmaker(maker, name);
        EXPECT_EQ(Playing(SkeletonIn(maker->Anim.Get())), name);
    }
}

TEST_F(ObstacleEffectTest, AFishHidesItsBoxAndOnlyAStepBringsItBack) {
    struct Row {
        const char* what;
        bool end;
        bool freeze;  // the copy is never updated: its animation never completes
        bool shownAfter;
    };
    // The frozen row shows that the box comes back by time and not by the end of the animation.
    // The last row shows that the end flag keeps it hidden although the animation does complete.
    const Row rows[] = {
        {"a step, animation completes", false, false, true},
        {"a step, animation never completes", false, true, true},
        {"the last fish, sprite stays hidden", true, false, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        auto* b = TextBoard({"YU2"});
        Candy* box = b->GetCandy(0, 0);
        // Switched on by hand, so that finding it off right after the call proves that the fish
        // hid it.
        box->candySprite->SetEnabled(true);
        BoardServices::Skills().PlayFishRemove(box, "fx_pangxiao_fish02_youyu", true, r.end);
        auto* anim = SkeletonIn(box->fxParent.Get());
        ASSERT_NE(anim, nullptr);
        // The copy carries a fixed object name; which fish it plays is told only by the animation.
        EXPECT_EQ(anim->gameObject()->name(), "fx_pangxiao_fish");
        EXPECT_EQ(anim->AnimationName(), "fx_pangxiao_fish02_youyu");
        if (r.freeze) anim->gameObject()->SetActive(false);
        EXPECT_FALSE(box->candySprite->enabled());
        // 30 steps are half a second, and the 35 after them make 65, just over the second for
        // which the copy lives.
        rt().Step(30);
        EXPECT_FALSE(box->candySprite->enabled()) << "hidden while the fish plays";
        rt().Step(35);
        EXPECT_EQ(box->candySprite->enabled(), r.shownAfter);
        // The search includes inactive objects, so a frozen copy left behind would be found here.
        EXPECT_EQ(SkeletonIn(box->fxParent.Get()), nullptr) << "the copy goes after a second";
        engine::DestroyImmediate(b->gameObject());
    }
}

TEST_F(ObstacleEffectTest, APieceThatLeavesBeforeItsAnimationEndsIsNotTouched) {
    auto* b = TextBoard({"YU2 JZ03"});
    Candy* fish = b->GetCandy(0, 0);
    Candy* ring = b->GetCandy(0, 1);
    BoardServices::Skills().PlayFishRemove(fish, "fx_pangxiao_fish02_youyu", true, false);
    BoardServices::Skills().PlayCandyRemove2(ring, false, false);
    auto* ringAnim = SkeletonIn(ring->fxParent.Get());
    // Plain pointers could dangle once the pieces are gone. These references read as null after
    // their object is destroyed, so they can be asked after the wait.
    const engine::Ref<Candy> fishRef(fish);
    const engine::Ref<engine::SkeletonAnimation> ringRef(ringAnim);
    // The fish box goes back to its pool; the ring box's piece is destroyed outright.
    fish->RemoveFromList();
    engine::DestroyImmediate(ring->gameObject());
    // More than 3 s, well past the fish's second and the ring box's opening, so whatever still
    // waited on either piece has had its turn.
    rt().Step(200);
    // The pool may or may not keep the object; its sprite is checked only if it still exists.
    if (Candy* f = fishRef.Get()) {
        EXPECT_FALSE(f->candySprite->enabled()) << "a returned piece is not shown again";
    }
    EXPECT_FALSE(ringRef.Get());
    // A wait whose piece has gone must end quietly, without the warning for an animation that got
    // stuck.
    EXPECT_FALSE(log_->Contains("did not complete"));
}

TEST_F(ObstacleEffectTest, ABoxEffectWhoseSceneIsGoneIsLeftAlone) {
    auto* b = TextBoard({"A"});
    // The box top is made by hand and does not sit on the board, as PlayTopRemove is given the
    // piece directly.
    auto* go = engine::GameObject::Create("top");
    auto* top = go->AddComponent<Top>();
    top->key = "B3";
    lib_->PlayTopRemove(top);
    auto* parent = lib_->ParticleParent();
    ASSERT_NE(parent, nullptr);
    // The effect has to be there first, or not finding it at the end would prove nothing.
    ASSERT_NE(parent->Find("fx_xiangzi"), nullptr);
    // The level ends with the box still animating: its wait finds nothing.
    engine::DestroyImmediate(b->gameObject());
    rt().Step(200);
    EXPECT_EQ(engine::GameObject::Find("fx_xiangzi"), nullptr);
}

// Without the library: the board's own waits, with the recording doubles.
class ObstacleWaitTest : public BoardTest {};

// The last charge fires the skill from a wait on its animation. The ball must not hang on that
// animation, or isAddMQEnd would stay false.
TEST_F(ObstacleWaitTest, AMagicBallsLastChargeFiresEvenIfItsAnimationNeverEnds) {
    auto* b = TextBoard({"MQ"});
    auto* ball = dynamic_cast<CandyObj*>(b->GetCandy(0, 0));
    ASSERT_NE(ball, nullptr);
    auto* anim = SkeletonIn(ball->Anim.Get());
    ASSERT_NE(anim, nullptr);
    anim->timeScale = 0;  // the charge animation stands still
    // At level 3 the next call plays the last charge; firing then takes the ball back to level 1.
    ball->mqLevel = 3;
    Calls().clear();
    ball->PlayMQAddLevel();
    EXPECT_FALSE(ball->isAddMQEnd);
    EXPECT_EQ(Calls(), std::vector<std::string>{"SetUsingMQ on"});
    // Stops 6 steps, 0.1 s, short of the fallback, where nothing but the first call may be logged.
    // The 12 steps after it end 0.1 s past the limit, so the skill has to fire inside that narrow
    // window.
    rt().Step(static_cast<int>(engine::kAnimationWaitFallbackSeconds * 60) - 6);
    EXPECT_EQ(Calls().size(), 1u);
    rt().Step(12);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"SetUsingMQ on", "UseSkill Skill_MQ 10 at 0,0"}));
    EXPECT_TRUE(ball->isAddMQEnd);
    EXPECT_EQ(ball->mqLevel, 1);
    // The forced end leaves a warning with the animation's name, so a stuck animation can be found
    // in the log.
    EXPECT_TRUE(log_->Contains("animation ->fx_moqiu_03<- did not complete"));
}

TEST_F(ObstacleWaitTest, AClockLeavesTheBoardEvenIfItsLastAnimationNeverEnds) {
    auto* b = TextBoard({"NZA1"});
    Candy* clock = b->GetCandy(0, 0);
    ASSERT_NE(clock, nullptr);
    auto* anim = SkeletonIn(clock->fxParent.Get());
    ASSERT_NE(anim, nullptr);
    anim->gameObject()->SetActive(false);  // never updated
    clock->RemoveObj(true);
    // The clock keeps its cell while its last animation is awaited; it does not leave at the call.
    EXPECT_EQ(b->GetCandy(0, 0), clock);
    // This wait is measured against the maximum, not the fallback used for the magic ball, with 6
    // steps to spare. Afterwards only the cell is read, as the clock pointer may no longer be
    // valid.
    rt().Step(static_cast<int>(engine::kAnimationWaitMaxSeconds * 60) + 6);
    EXPECT_EQ(b->GetCandy(0, 0), nullptr);
}

}  // namespace
