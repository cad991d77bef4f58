// The top layer: hits, next levels, shields, matches through the cover, and
// the curtain's roll-up.
#include "LayerFixture.h"

#include "board/model/Top.h"
#include "engine/Skeleton.h"

using namespace boardtest;

class TopLayerTest : public LayerTest {
protected:
    // A board of plain pieces with the given top keys ("N" for none), top row first.
    GameManage* Covered(const std::vector<std::vector<std::string>>& tops) {
        std::vector<std::string> rows;
        for (const auto& r : tops) {
            std::string line;
            for (std::size_t i = 0; i < r.size(); ++i) line += (i ? " " : "") + std::string(i % 2 ? "A" : "B");
            rows.push_back(line);
        }
        auto* b = TextBoard(rows);
        auto& lv = LevelManage::Instance();
        const int h = static_cast<int>(tops.size());
        for (int i = 0; i < h; ++i) lv.top[static_cast<std::size_t>(h - 1 - i)] = tops[static_cast<std::size_t>(i)];
        TopManage::Instance().InitTop();
        return b;
    }
    std::string KeyAt(GameManage* b, int r, int c) {
        Top* t = b->GetTop(r, c);
        return t ? t->key : "N";
    }
    engine::SkeletonAnimation* Curtain(GameManage* b, int r, int c) {
        auto* t = dynamic_cast<TopObj*>(b->GetTop(r, c));
        return t ? t->JuanLianSkeleton() : nullptr;
    }
};

TEST_F(TopLayerTest, AHitTakesOneLevelOffWithTheSoundOfItsKind) {
    struct Case {
        const char* key;
        const char* after;  // "N": the object left the board
        const char* sound;  // "" none
    };
    const Case cases[] = {
        {"A2", "A1", "sound obj_jelly"},          {"A1", "N", "sound obj_jelly"},
        {"B3", "B2", "sound obstacle_woodbox"},   {"B1", "N", "sound obstacle_woodbox"},
        {"B5", "B4", "sound obstacle_woodbox_top"}, {"B", "N", "sound Cobwe_eliminateb"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.key);
        auto* b = Covered({{k.key}});
        Calls().clear();
        TopManage::Instance().CheckRemove(0, 0);
        EXPECT_EQ(KeyAt(b, 0, 0), k.after);
        EXPECT_EQ(Logged("sound"), std::vector<std::string>{k.sound});
        EXPECT_EQ(Logged("PlayTopRemove"), std::vector<std::string>{std::string("PlayTopRemove ") + k.key + " 0,0"});
        engine::DestroyImmediate(b->gameObject());
    }
}

TEST_F(TopLayerTest, GroundHitsReachOnlyObjectsThatTakeThem) {
    struct Case {
        const char* key;
        bool bySkill;
        const char* after;
    };
    const Case cases[] = {
        {"A2", false, "A1"}, {"A2", true, "A1"},  // jelly takes both kinds of ground hits
        {"B2", false, "B1"}, {"B2", true, "B1"},
        {"B", false, "B"},   {"B", true, "B"},  // the net takes none
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.key) + (k.bySkill ? " by a special" : " by a match"));
        auto* b = Covered({{k.key}});
        TopManage::Instance().CheckRemoveByGround(0, 0, k.bySkill);
        EXPECT_EQ(KeyAt(b, 0, 0), k.after);
        engine::DestroyImmediate(b->gameObject());
    }
    // While a ground hit is under way on an object, a second one waits.
    auto* b = Covered({{"B3"}});
    Top* crate = b->GetTop(0, 0);
    crate->isLock = true;
    TopManage::Instance().CheckRemoveByGround(0, 0, false);
    EXPECT_EQ(crate->key, "B3");
    TopManage::Instance().CheckRemove(0, 0);
    EXPECT_EQ(crate->key, "B2") << "a hit through the piece is no ground hit";
    EXPECT_FALSE(crate->isLock) << "dressing it again clears the lock";
}

TEST_F(TopLayerTest, WhatACoverAllowsAndWeighs) {
    struct Case {
        const char* key;
        bool match, byColourBall;
        int clearNum;
    };
    const Case cases[] = {
        {"A1", true, true, 0}, {"A4", true, true, 3}, {"B1", false, false, 1},
        {"B5", false, false, 5}, {"B", true, true, 1}, {"CL1", false, false, 1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.key);
        auto* b = Covered({{k.key, "N"}});
        Top* t = b->GetTop(0, 0);
        EXPECT_EQ(TopManage::CheckObjMatch(0, 0), k.match);
        EXPECT_TRUE(TopManage::CheckObjMatch(0, 1)) << "no cover";
        EXPECT_EQ(t->SelectByC(), k.byColourBall);
        EXPECT_EQ(t->GetTotalClearNum(), k.clearNum);
        EXPECT_FALSE(b->GetCandy(0, 0)->IsCanDrop()) << "a covered piece does not fall";
        engine::DestroyImmediate(b->gameObject());
    }
    EXPECT_THROW(Covered({{"Q7"}}), std::exception) << "a top key the table lacks is bad level data";
}

TEST_F(TopLayerTest, AJellyThatEndsReleasesTheCherryUnderItAndACherryDrawsItsOwnCover) {
    auto* b = TextBoard({"J A"});
    auto& lv = LevelManage::Instance();
    lv.top[0] = {"A1", "A1"};
    TopManage::Instance().InitTop();
    EXPECT_FLOAT_EQ(b->GetTop(0, 0)->sprite->color().a, 0) << "the cherry draws the jelly itself";
    EXPECT_FLOAT_EQ(b->GetTop(0, 1)->sprite->color().a, 1);
    Calls().clear();
    Candy* cherry = b->GetCandy(0, 0);
    TopManage::Instance().CheckRemove(0, 0);
    EXPECT_EQ(b->GetTop(0, 0), nullptr);
    EXPECT_EQ(cherry->state, CandyState::RemoveEnd) << "the freed cherry goes";
    EXPECT_EQ(Logged("RemoveTarget3"), std::vector<std::string>{"RemoveTarget3 0,0"});
    TopManage::Instance().CheckRemove(0, 1);
    EXPECT_EQ(b->GetCandy(0, 1)->state, CandyState::None) << "a plain piece stays";
    EXPECT_EQ(Logged("RemoveTarget3").size(), 1u);
}

TEST_F(TopLayerTest, ASpecialUnderAThinCoverShowsItselfWhenTheCoverGoes) {
    auto* b = TextBoard({"A B C"});
    auto& lv = LevelManage::Instance();
    lv.top[0] = {"A1", "B2", "A2"};
    TopManage::Instance().InitTop();
    for (int c = 0; c < 3; ++c) b->GetCandy(0, c)->ChangeToSkill(SkillType::SkillH, false, true);
    Calls().clear();
    for (int c = 0; c < 3; ++c) TopManage::Instance().CheckRemove(0, c);
    EXPECT_EQ(Logged("PlayCandySkillOnTopRemove"), std::vector<std::string>{"PlayCandySkillOnTopRemove 0,0"});
}

TEST_F(TopLayerTest, ATrainClearsEveryLevelAtOnceButNeverACurtain) {
    auto* b = Covered({{"CL1", "B3", "A4"}, {"CL3", "N", "N"}});
    Calls().clear();
    b->GetTop(1, 1)->RemoveAllLevel();
    b->GetTop(1, 2)->RemoveAllLevel();
    EXPECT_EQ(KeyAt(b, 1, 1), "N");
    EXPECT_EQ(KeyAt(b, 1, 2), "N");
    EXPECT_EQ(Logged("sound"), (std::vector<std::string>{"sound obstacle_woodbox", "sound obj_jelly"}));
    // A curtain head has type 12: even all levels at once leave it standing.
    b->GetTop(1, 0)->RemoveAllLevel();
    EXPECT_EQ(KeyAt(b, 1, 0), "CL1");
}

TEST_F(TopLayerTest, ACurtainRollsUpOneCellPerMoveFromTheBottom) {
    // A head at row 6 over CL2 at rows 5 and 4 and a closing CL3 at row 3.
    std::vector<std::vector<std::string>> tops(7, std::vector<std::string>{"N"});
    tops[0] = {"CL1"};  // row 6
    tops[1] = {"CL2"};
    tops[2] = {"CL2"};
    tops[3] = {"CL3"};  // row 3
    auto* b = Covered(tops);
    auto& top = TopManage::Instance();
    ASSERT_EQ(top.vecJuanLian.size(), 1u);
    EXPECT_EQ(top.vecJuanLian[0].at(0), (std::vector<int>{6, 5, 4, 3}));
    auto* anim = Curtain(b, 6, 0);
    ASSERT_NE(anim, nullptr);
    EXPECT_EQ(anim->AnimationName(), "04_static");
    EXPECT_EQ(b->GetTop(5, 0)->sprite->sprite(), nullptr) << "the head's animation draws the strip";

    struct Step {
        int hitRow;
        const char* animation;
        const char* sound;
        std::vector<std::string> left;  // keys of rows 6 down to 3
    };
    const Step steps[] = {
        {5, "04", "sound obj_Rollerblind_up", {"CL1", "CL2", "CL2", "N"}},
        {6, "03", "sound obj_Rollerblind_up", {"CL1", "CL2", "N", "N"}},
        {5, "02", "sound obj_Rollerblind_up", {"CL1", "N", "N", "N"}},
        {6, "01", "sound obj_Rollerblind_off", {"CL1", "N", "N", "N"}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.animation);
        top.vecCurRoundClearJuanLian.clear();  // a new move
        Calls().clear();
        top.CheckRemove(s.hitRow, 0);
        EXPECT_EQ(anim->AnimationName(), s.animation);
        EXPECT_EQ(Logged("sound"), std::vector<std::string>{s.sound});
        for (int r = 6; r >= 3; --r) EXPECT_EQ(KeyAt(b, r, 0), s.left[static_cast<std::size_t>(6 - r)]) << r;
        // A second hit in the same move rolls nothing up.
        top.CheckRemove(6, 0);
        EXPECT_EQ(Logged("sound").size(), 1u);
    }
    // The rolled-up head lets the pieces under it fall, holds the board for
    // 0.5 s and leaves once its roll-up has played.
    Top* head = b->GetTop(6, 0);
    EXPECT_TRUE(head->willDestroy);
    EXPECT_TRUE(b->GetCandy(6, 0)->IsCanDrop());
    EXPECT_NEAR(b->delayTime, engine::Time::time() + 0.5f, 1e-4);
    rt().Step(31);
    EXPECT_EQ(b->GetTop(6, 0), nullptr);
    EXPECT_FALSE(head->willDestroy);
}

TEST_F(TopLayerTest, TwoCurtainsInOneColumn) {
    // From the top down: CL1, CL2, CL1, CL3.
    auto* b = Covered({{"CL1"}, {"CL2"}, {"CL1"}, {"CL3"}});
    auto& top = TopManage::Instance();
    ASSERT_EQ(top.vecJuanLian.size(), 2u);
    // Rows are laid from the bottom: the lower curtain comes first.
    EXPECT_EQ(top.vecJuanLian[0].at(0), (std::vector<int>{1, 0}));
    EXPECT_EQ(top.vecJuanLian[1].at(0), (std::vector<int>{3, 2}));
    EXPECT_EQ(Curtain(b, 1, 0)->AnimationName(), "02_static");
    EXPECT_EQ(Curtain(b, 3, 0)->AnimationName(), "02_static");
    // A hit on the upper curtain rolls only that one up.
    top.CheckRemove(3, 0);
    EXPECT_EQ(KeyAt(b, 2, 0), "N");
    EXPECT_EQ(KeyAt(b, 0, 0), "CL3");
    EXPECT_EQ(top.vecCurRoundClearJuanLian, std::vector<int>{1});
    // A hit where a curtain no longer covers finds nothing there.
    top.vecCurRoundClearJuanLian.clear();
    top.CheckRemove(2, 0);
    EXPECT_TRUE(top.vecCurRoundClearJuanLian.empty());
}
