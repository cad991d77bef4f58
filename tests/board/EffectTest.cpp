// The effect library: which effect each removal and obstacle kind picks, where
// copies go, pooling and lifetimes, a failing effect step, and an animation
// that never reports its end.
#include "BoardFixture.h"

#include "board/model/Top.h"
#include "board/skills/EffectManage.h"
#include "engine/ComponentRegistry.h"
#include "engine/Log.h"
#include "framework/ApplicationManager.h"
#include "engine/ParticleSystem.h"

using namespace boardtest;

namespace {

// Lists the shots' paths in plan order, so a comparison also fails when the right effects come in
// the wrong order. Animation, offset and lifetime are left out and need their own checks.
std::vector<std::string> Paths(const EffectPlan& p) {
    std::vector<std::string> out;
    for (const auto& s : p.shots) out.push_back(s.path);
    return out;
}

// Turns the audio keys into their names, in order, so that expected lists can be written as plain
// strings.
std::vector<std::string> Sounds(const EffectPlan& p) {
    std::vector<std::string> out;
    for (auto k : p.sounds) out.emplace_back(data::DataAudio::KeyName(k));
    return out;
}

// The plan functions are called without a board or a library: they only choose, and nothing is
// spawned. The same kind may give different plans for a hit and for a removal: 154 adds "HPClear"
// only when removed, and 53 gives nothing until then.
TEST(EffectPlans, ObstacleRemovalPicksItsKindsEffectAndSounds) {
    struct Case {
        int kind;
        bool isRemove, quick;
        std::vector<std::string> paths;
        std::vector<std::string> sounds;
        // Compared with the first shot only. Rows without a shot carry 0 here, which is never
        // read.
        float lifetime;
    };
    // The stage number appears twice in a cake path, as folder and as asset: cake +
    // "1/cake_Remove_01" gives "FXPre/Remove/cake/cake_Remove_01/cake_Remove_01".
    const std::string cake = "FXPre/Remove/cake/cake_Remove_0";
    const std::string pot = "FXPre/Remove/potting/fx_potting_";
    // These two sounds are given by number and their names looked up, so the table still holds if
    // a key is renamed but not if the keys are renumbered.
    const std::string k131{data::DataAudio::KeyName(static_cast<data::AudioKey>(131))};
    const std::string k132{data::DataAudio::KeyName(static_cast<data::AudioKey>(132))};
    const Case cases[] = {
        {21, false, false, {cake + "1/cake_Remove_01"}, {}, 0.7f},
        {22, false, false, {cake + "2/cake_Remove_02"}, {}, 0.9f},
        {24, true, true, {cake + "4/cake_Remove_04"}, {}, 0.45f},
        {31, true, false, {"FXPre/Remove/cookie/fx_remove_cookie02/fx_remove_cookie02"}, {}, 2},
        {32, true, false, {"FXPre/Remove/cookie/fx_remove_cookie01/fx_remove_cookie01"}, {}, 2},
        {8, true, false, {"FXPre/Remove/bear/bear_remove"}, {}, 2},
        {135, false, false, {"FXPre/UI/fx_yanliaoping/fx_yanliaoping1"}, {}, 1},
        {137, false, false, {"FXPre/UI/fx_yanliaoping/fx_yanliaoping3"}, {}, 1},
        {153, false, false, {"FXPre/Remove/ciping/fx_remove_ciping_01"}, {"HPDown"}, 2},
        {154, false, false, {"FXPre/Remove/ciping/fx_remove_ciping_02"}, {}, 2},
        {154, true, false, {"FXPre/Remove/ciping/fx_remove_ciping_02"}, {"HPClear"}, 2},
        {163, true, false, {"FXPre/Remove/Colorbox/fx_colorbox_23"}, {}, 2},
        {177, true, false, {"FXPre/Remove/Colorbox/fx_colorbox_61"}, {}, 2},
        {178, true, false, {"FXPre/Remove/zhuanshi/fx_remove_zhuanshitexiao"}, {"breakRing"}, 2},
        {179, false, false, {}, {"openRing3"}, 0},
        {6, true, false, {"FXPre/Caiqiu/Caiqiu_end/Caiqiu_end"}, {}, 1},
        {53, true, false, {pot + "remove"}, {k131}, 2},
        {53, false, false, {}, {}, 0},
        {62, true, false, {pot + "02_remove"}, {k132, k131}, 2},
        {45, true, false, {}, {k131}, 0},
        {45, false, false, {}, {}, 0},
        {999, true, false, {}, {}, 0},
    };
    for (const auto& c : cases) {
        const auto plan = EffectManage::Remove2Plan(c.kind, c.isRemove, c.quick);
        EXPECT_EQ(Paths(plan), c.paths) << "kind " << c.kind << " remove " << c.isRemove;
        EXPECT_EQ(Sounds(plan), c.sounds) << "kind " << c.kind << " remove " << c.isRemove;
        // Rows such as 45 and 999 have no shot, so index 0 may only be read behind this check. A
        // plan that is empty by mistake has already failed on its paths above.
        if (!plan.shots.empty()) {
            EXPECT_FLOAT_EQ(plan.shots[0].lifetime, c.lifetime) << "kind " << c.kind;
        }
    }
    // The animation's number does not follow the asset's: kind 62 takes the asset ending in
    // "02_remove" but plays "01_remove" on it.
    EXPECT_EQ(EffectManage::Remove2Plan(62, true, false).shots[0].animation, "01_remove");
    EXPECT_TRUE(EffectManage::Remove2Plan(23, false, false).clearCakeOnCell);
    EXPECT_FALSE(EffectManage::Remove2Plan(24, false, false).clearCakeOnCell);
}

TEST(EffectPlans, LayersRollersAndCloudsPickTheirEffect) {
    EXPECT_EQ(Paths(EffectManage::TopRemovePlan("A3")), std::vector<std::string>{"FXPre/Remove/jelly/jelly_remove"});
    EXPECT_EQ(Paths(EffectManage::TopRemovePlan("B")), std::vector<std::string>{"FXPre/Remove/net/net_remove"});
    const auto box = EffectManage::TopRemovePlan("B4");
    // Asserted rather than expected, because both entries are indexed next and a shorter list
    // would be read past its end.
    ASSERT_EQ(box.shots.size(), 2u);
    EXPECT_EQ(box.shots[0].path, "FXPre/Remove/xiangzi/fx_xiangzi_lizi_4");
    EXPECT_EQ(box.shots[1].animation, "dengji_4b");
    EXPECT_TRUE(EffectManage::TopRemovePlan("CL2").shots.empty());

    EXPECT_EQ(Paths(EffectManage::DownRemovePlan(3)),
              std::vector<std::string>{"FXPre/Remove/bing/fx_remove_bing03/skill_xue03"});
    // A cleared "PP" sends kind 6 in the down layer tests, while ICE4, ICE2 and ICE1 send 4, 2 and
    // 1. Kind 5 has no effect at all.
    EXPECT_EQ(Paths(EffectManage::DownRemovePlan(6)), std::vector<std::string>{"FXPre/Remove/yunduo/fx_remove_yunduo"});
    EXPECT_TRUE(EffectManage::DownRemovePlan(5).shots.empty());

    struct Push {
        int r, c, r2, c2;
        std::string path, anim;
    };
    // Rows count upwards, so a push from row 2 to row 3 is "shang". The last row is diagonal,
    // matches none of the four directions and falls back to "zuo". The space inside two of the
    // paths is part of the asset name and has to stay.
    const Push pushes[] = {
        {2, 2, 2, 3, "FXPre/Remove/yunduo/fx_yunduo_you", "you"},
        {2, 2, 2, 1, "FXPre/Remove/yunduo/fx_yunduo_zuo", "zuo"},
        {2, 2, 3, 2, "FXPre/Remove/yunduo/fx_yunduo _shang", "shang"},
        {2, 2, 1, 2, "FXPre/Remove/yunduo/fx_yunduo _xia", "xia"},
        {2, 2, 3, 3, "FXPre/Remove/yunduo/fx_yunduo_zuo", "zuo"},
    };
    for (const auto& p : pushes) {
        // Filled by the plan call through its last parameter. A fresh string for each case keeps
        // the previous case's name from passing for this one.
        std::string anim;
        EXPECT_EQ(Paths(EffectManage::YunduoPushPlan(p.r, p.c, p.r2, p.c2, anim)), std::vector<std::string>{p.path});
        EXPECT_EQ(anim, p.anim);
    }

    const auto h = EffectManage::GTonClearPlan(1), v = EffectManage::GTonClearPlan(0);
    EXPECT_EQ(h.shots[0].path, "FXPre/Remove/guantou/fx_gauntou_shixaio_heng");
    EXPECT_FLOAT_EQ(h.shots[0].offset.y, -0.38f);
    EXPECT_EQ(v.shots[0].path, "FXPre/Remove/guantou/fx_gauntou_shixaio_shu");
    EXPECT_FLOAT_EQ(v.shots[0].offset.x, 0.38f);
    EXPECT_FLOAT_EQ(EffectManage::SuimujiClearPlan(186).shots[0].offset.y, -0.19f);
    EXPECT_FLOAT_EQ(EffectManage::SuimujiClearPlan(100).shots[0].offset.x, 0);
    EXPECT_TRUE(EffectManage::FadeOutPlan(4).shots.empty());
    // The trailing space belongs to the path; trimming it would name another asset.
    EXPECT_EQ(EffectManage::FadeOutPlan(0).shots[0].path, "FXPre/Remove/sisehezi/fx_sisehezi_xia ");
}

// Runs the library on a real board of three by three pieces. Tests see its work in two ways: the
// onSpawn hook records each path and position, and the copies are counted under the particle
// parent.
class EffectTest : public BoardTest {
protected:
    void SetUp() override {
        BoardTest::SetUp();
        // The hub runs the frame timers that return pooled copies.
        ApplicationManager::Init();
        // Registered before the library is set up, since the templates name this component and
        // their copies are built through the registry.
        engine::ComponentRegistry::Register<CandyParPool>("CandyParPool");
        // The top row is written first, so "A B C" at the front is row 2 and cell (1,2) holds the
        // "F".
        board_ = TextBoard({"A B C", "D E F", "A B C"});
        lib_ = EffectManage::Ensure();
        lib_->onSpawn = [this](const std::string& path, engine::Vec3 at) { spawned_.push_back({path, at}); };
    }
    engine::Transform* Parent() { return lib_->ParticleParent(); }
    // Counts direct children that are active, by the last part of the effect's path. A copy that
    // has gone back to the pool no longer counts.
    int LiveChildrenNamed(const std::string& name) {
        int n = 0;
        auto* p = Parent();
        for (int i = 0; p && i < p->childCount(); ++i) {
            auto* go = p->GetChild(i)->gameObject();
            if (go->name() == name && go->activeSelf()) ++n;
        }
        return n;
    }

    GameManage* board_ = nullptr;
    EffectManage* lib_ = nullptr;
    std::vector<std::pair<std::string, engine::Vec3>> spawned_;
};

TEST_F(EffectTest, TheLibraryIsTheBoardsEffectsSeamAndPlacesOnTheCell) {
    ASSERT_NE(Parent(), nullptr);
    Candy* piece = board_->GetCandy(1, 2);
    ASSERT_NE(piece, nullptr);
    // The call below goes through BoardServices, as the board's own calls do, and these skills
    // pass it on to the library.
    BoardServices::SetSkills(std::make_shared<EffectSkills>());
    BoardServices::Skills().PlayDownRemove(1, 2, 1);
    ASSERT_FALSE(spawned_.empty());
    // These are references into spawned_, so they must be read before another spawn can make the
    // vector grow.
    const auto& [path, at] = spawned_.back();
    EXPECT_EQ(path, "FXPre/Remove/bing/fx_remove_bing01/skill_xue01");
    const engine::Vec3 cell = GameManage::GetPositionByRowCol(1, 2);
    EXPECT_FLOAT_EQ(at.x, cell.x);
    EXPECT_FLOAT_EQ(at.y, cell.y);
    EXPECT_EQ(LiveChildrenNamed("skill_xue01"), 1);
}

TEST_F(EffectTest, PlainRemovalIsPooledColouredAndReturnedAfterASecond) {
    Candy* piece = board_->GetCandy(2, 0);
    ASSERT_NE(piece, nullptr);
    lib_->PlayCandyRemove(piece);
    ASSERT_EQ(LiveChildrenNamed("candy_remove"), 1);
    auto* noise = Parent()->Find("candy_remove/light/noise");
    ASSERT_NE(noise, nullptr);
    const auto want = EffectManage::CandyColour(piece->candyType);
    EXPECT_FLOAT_EQ(noise->gameObject()->GetComponent<engine::ParticleSystem>()->startColor.r, want.r);
    rt().Step(30);
    EXPECT_EQ(LiveChildrenNamed("candy_remove"), 1);
    // 30 and 40 frames make 70, about 1.17 s at 60 frames a second: past the one-second life,
    // where the first check at 0.5 s was still inside it.
    rt().Step(40);
    EXPECT_EQ(LiveChildrenNamed("candy_remove"), 0);
    // The next removal reuses the returned copy rather than making one.
    EXPECT_EQ(SceneObjectManager::PoolCount("candy_remove"), 1u);
    lib_->PlayCandyRemove(piece);
    EXPECT_EQ(SceneObjectManager::PoolCount("candy_remove"), 0u);
}

TEST_F(EffectTest, MadeEffectsGoAfterTheirLifetime) {
    lib_->PlayHcRemove(0, 0);
    EXPECT_EQ(LiveChildrenNamed("fx_huoche_xiaochu"), 1);
    // 110 frames are about 1.83 s and 130 about 2.17 s, which brackets a lifetime of 2 s.
    rt().Step(110);
    EXPECT_EQ(LiveChildrenNamed("fx_huoche_xiaochu"), 1);
    rt().Step(20);
    EXPECT_EQ(LiveChildrenNamed("fx_huoche_xiaochu"), 0);
}

TEST_F(EffectTest, ALaterCakeStageReplacesTheEarlierOnTheSameCell) {
    EffectPlan stage1 = EffectManage::Remove2Plan(21, false, false);
    EffectPlan stage2 = EffectManage::Remove2Plan(22, false, false);
    lib_->Run(stage1, 1, 1);
    lib_->Run(stage1, 0, 0);
    // No frame runs between these calls, so the first stage on (1,1) can only have gone because
    // the second replaced it, not because its 0.7 s were over.
    lib_->Run(stage2, 1, 1);
    EXPECT_EQ(LiveChildrenNamed("cake_Remove_01"), 1);  // only the other cell's
    EXPECT_EQ(LiveChildrenNamed("cake_Remove_02"), 1);
}

TEST_F(EffectTest, AFailingEffectStepIsLoggedAndTheCallerGoesOn) {
    bool after = false;
    EXPECT_NO_THROW(EffectSkills::Guard("Broken", [&](EffectManage& m) {
        m.Spawn("FXPre/Remove/no_such_effect", m.ParticleParent(), {}, 1, false);
        after = true;
    }));
    // The unknown path throws inside Spawn, so the rest of this step is dropped; Guard stops the
    // exception there and only its caller carries on.
    EXPECT_FALSE(after);
    // A missing named child is skipped, not an error.
    auto* copy = lib_->Spawn("FXPre/Remove/jelly/jelly_remove", Parent(), {}, 1, false);
    EXPECT_NO_THROW(EffectManage::Colour(copy, "light/noise", 2));
}

TEST_F(EffectTest, ABoxAnimationThatNeverEndsStillGoesAfterItsLength) {
    auto* go = engine::GameObject::Create("top");
    auto* top = go->AddComponent<Top>();
    // The key picks the box effect, and the row and column say where it is placed. The object is
    // built by hand and is not entered in the board's layer.
    top->key = "B2";
    top->row = 1;
    top->col = 1;
    lib_->PlayTopRemove(top);
    EXPECT_EQ(LiveChildrenNamed("fx_xiangzi"), 1);
    // 0.8 s of animation at speed 2: gone within half a second.
    rt().Step(31);
    // 0.8 s at speed 2 is 0.4 s, or 24 frames, so 31 frames leave a small margin. Nothing here
    // reports the animation's end, so the copy goes by time alone.
    EXPECT_EQ(LiveChildrenNamed("fx_xiangzi"), 0);
}

TEST_F(EffectTest, EffectsStayOffTheBoard) {
    const auto before = board_->GetCandy(1, 1);
    Candy* piece = board_->GetCandy(1, 1);
    lib_->PlayCandyRemove(piece);
    lib_->PlayCandyRemoveLight(piece);
    lib_->PlayDownRemove(1, 1, 6);
    rt().Step(5);
    EXPECT_EQ(board_->GetCandy(1, 1), before);
    // The loop body is reached only if a copy under the effects' parent carries a Candy, so each
    // one found is a failure of its own.
    for (auto* c : Parent()->gameObject()->GetComponentsInChildren<Candy>()) ADD_FAILURE() << "a piece under the effects " << c->key;
}

}  // namespace
