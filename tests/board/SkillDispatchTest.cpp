// The skill dispatcher: every type reaches its executor and is reported as
// fired; the effects seam hands skills to it; and a level played with swaps
// sets off a rocket, the colour ball in its row and a bomb.
#include "SkillFixture.h"

#include "board/skills/EffectManage.h"

using namespace boardtest;

namespace {
using Lines = std::vector<std::string>;
const std::vector<std::string> k3 = {"A B A", "B C B", "A B A"};
}  // namespace

class SkillDispatchTest : public SkillTest {};

TEST_F(SkillDispatchTest, EveryTypeFiresAndTheFiringPieceLeaves) {
    for (int t = 1; t <= 19; ++t) {
        const auto type = static_cast<SkillType>(t);
        SCOPED_TRACE(EnumName(type));
        LayBoard(k3);
        At(1, 1)->nowSkillType = type;
        const engine::Ref<Candy> piece(At(1, 1));
        Fire(1, 1);
        ASSERT_FALSE(fires_.empty());
        EXPECT_EQ(fires_.front(), EnumName(type) + " 1,1");
        Run(1.5);
        // The magic ball stays, as it always does; the honey jar and the
        // rollers are taken off by the board model, not by their skills;
        // Skill_F_T waits for its second firing. Every other firing piece goes.
        const bool stays = type == SkillType::Skill_MQ || type == SkillType::Skill_F_T ||
                           type == SkillType::Skill_MFG || type == SkillType::Skill_GT1 ||
                           type == SkillType::Skill_GT2;
        EXPECT_EQ(board_->GetCandy(1, 1) != nullptr, stays);
        fires_.clear();
        engine::Destroy(board_->gameObject());
        rt().Step(1);
    }
}

TEST_F(SkillDispatchTest, TypesOutsideTheTableDoNothing) {
    LayBoard(k3);
    Candy* p = At(1, 1);
    p->SetState(CandyState::Remove, false);
    for (int t : {0, 20, -1}) SkillManage::Instance().UseSkill(p, static_cast<SkillType>(t), 0, nullptr, nullptr);
    SkillManage::Instance().UseSkill(nullptr, SkillType::SkillH, 0, nullptr, nullptr);
    Run(0.5);
    EXPECT_TRUE(fires_.empty());
    EXPECT_EQ(Keys(board_), (Lines{"A B A", "B C B", "A B A"}));
}

TEST_F(SkillDispatchTest, TheBombAndPlanePieceFiresTwice) {
    LayBoard({"A B A B A", "B A B A B", "A B C B A", "B A B A B", "A B A B A"});
    At(2, 2)->nowSkillType = SkillType::Skill_F_T;
    Fire(2, 2);
    Run(0.5);
    EXPECT_EQ(Keys(board_), (Lines{"A B A B A", "B . . . B", "A . CandyT . A", "B . . . B", "A B A B A"}))
        << "first the 3 x 3 square; the piece is dressed as a bomb";
    EXPECT_EQ(At(2, 2)->GetState(), CandyState::ShakeRemove);
    // Its second firing, once it has stopped moving.
    At(2, 2)->WaitRemove(false, At(2, 2)->candyType, 0, false);
    Run(0.8);
    EXPECT_EQ(Keys(board_), (Lines{". . . . .", ". . . . .", ". . . . .", ". . . . .", ". . . . ."}));
    EXPECT_EQ(fires_, (Lines{"Skill_F_T 2,2", "Skill_F_T 2,2"}));
}

TEST_F(SkillDispatchTest, TheEffectsSeamFiresThroughTheDispatcher) {
    // No effect library in this scene: the skill runs without its effects.
    BoardServices::SetSkills(std::make_shared<EffectSkills>());
    LayBoard({"B C A/1 D E"});
    Fire(0, 2);
    Run(1.0);
    EXPECT_EQ(fires_, (Lines{"SkillH 0,2"}));
    EXPECT_EQ(Keys(board_), (Lines{". . . . ."}));
}

// ---- a level played with swaps ------------------------------------------------------

class SkillPlayTest : public LevelPlayTest {
protected:
    void SetUp() override {
        LevelPlayTest::SetUp();
        hf_ = BoardEvents::OnFire().Add([this](const SkillFired& f) {
            fires_.push_back(EnumName(f.skill) + " " + std::to_string(f.cell.row) + "," + std::to_string(f.cell.col));
        });
    }
    void TearDown() override {
        BoardEvents::OnFire().Remove(hf_);
        LevelPlayTest::TearDown();
    }
    static CellPos Find(CandyGameManage* b, SkillType skill) {
        for (int r = 0; r < b->CandyObjArray.height(); ++r)
            for (int c = 0; c < b->CandyObjArray.width(); ++c)
                if (Candy* p = b->GetCandy(r, c); p && p->nowSkillType == skill) return {r, c};
        return {};
    }
    std::vector<std::string> fires_;
    engine::Delegate<const SkillFired&>::Handle hf_;
};

TEST_F(SkillPlayTest, SwapsSetOffARocketTheColourBallInItsRowAndABomb) {
    LevelPlan plan({". . . . .", "A B C D E", "B C D/3 E A", "C G E A B", "A/1 D B C D"});
    // A mixed refill, so the cascades after each move stay short.
    plan.weights = {{"A", 1}, {"B", 1}, {"C", 1}, {"D", 1}, {"E", 1}};
    auto* b = Play(plan);
    ASSERT_NE(b, nullptr);
    BoardServices::SetSkills(std::make_shared<DispatchingSkills>(doubles_.log));
    const PieceHandle rocket(b->GetCandy(0, 0)), ball(b->GetCandy(1, 1)), bomb(b->GetCandy(2, 2));
    auto settledFull = [&] {
        for (const auto& line : Keys(b)) EXPECT_EQ(line.find('.'), std::string::npos) << "a hole left in " << line;
    };

    // The rocket swapped with the piece above it goes off at once; its sweep
    // reaches the colour ball, which takes the commonest colour.
    Swap({0, 0}, {1, 0});
    ASSERT_TRUE(Settle());
    ASSERT_GE(fires_.size(), 2u);
    EXPECT_EQ(fires_[0], "SkillH 1,0");
    EXPECT_EQ(fires_[1], "SkillC 1,1");
    EXPECT_FALSE(rocket) << "the rocket has left the board";
    EXPECT_FALSE(ball) << "so has the ball";
    EXPECT_EQ(LevelManage::Instance().iMove, 19);
    settledFull();

    // The bomb, wherever it fell, swapped with a plain neighbour.
    Candy* t = bomb.Get();
    ASSERT_TRUE(t && t->nowSkillType == SkillType::SkillT) << "the bomb is still on the board";
    const CellPos at{t->row, t->col};
    CellPos other{};
    for (CellPos n : {CellPos{at.row, at.col - 1}, CellPos{at.row, at.col + 1}, CellPos{at.row - 1, at.col},
                      CellPos{at.row + 1, at.col}})
        if (Candy* p = b->GetCandy(n.row, n.col); p && p->nowSkillType == SkillType::None && p->candyType <= 5) {
            other = n;
            break;
        }
    ASSERT_NE(other, CellPos{}) << "no plain neighbour";
    fires_.clear();
    Swap(at, other);
    ASSERT_TRUE(Settle());
    ASSERT_FALSE(fires_.empty());
    EXPECT_EQ(fires_[0], "SkillT " + std::to_string(other.row) + "," + std::to_string(other.col));
    EXPECT_FALSE(bomb) << "the bomb has left the board";
    EXPECT_EQ(LevelManage::Instance().iMove, 18);
    settledFull();
}
