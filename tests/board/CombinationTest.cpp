// Swapped specials in the level scene, swapped through injected touches with
// the real skills behind them: each merge's back-off and meeting point, its
// busy time and its timing, the combined skill it writes into the dragged
// piece, what that skill clears; a colour ball takes its partner's colour and
// special whichever of the two was dragged; a two-bomb merge whose animation
// never reports its end still goes off.
#include <algorithm>
#include <map>
#include <set>

#include "MechanicsFixture.h"
#include "board/mechanics/CandyCombine.h"
#include "board/skills/EffectManage.h"
#include "board/skills/LineAnim.h"
#include "engine/ComponentRegistry.h"
#include "framework/ApplicationManager.h"

using namespace boardtest;

namespace {

constexpr float kCell = GameManage::kCellSize;
constexpr float kFrame = 1.0f / 60;

// Six colours in a pattern that holds no line and no square (a colour comes
// back every third cell down a column, never beside itself along a row);
// tokens replace some cells. Nothing refills.
std::vector<std::string> Board5(const std::map<std::pair<int, int>, std::string>& put) {
    const char* colours = "ABCDEF";
    std::vector<std::string> rows;
    for (int r = 4; r >= 0; --r) {
        std::string line;
        for (int c = 0; c < 5; ++c) {
            auto it = put.find({r, c});
            std::string t = it != put.end() ? it->second : std::string(1, colours[(c + 2 * r) % 6]);
            if (r == 4) t += "@W";
            line += (c ? " " : "") + t;
        }
        rows.push_back(line);
    }
    return rows;
}

// The pair on row 2's middle cells.
std::vector<std::string> BoardWith(const std::string& left, const std::string& right) {
    return Board5({{{2, 1}, left}, {{2, 2}, right}});
}

// The cells of whole rows and columns of the 5 by 5 board, sorted as text.
std::vector<std::string> Lines(std::initializer_list<int> rows, std::initializer_list<int> cols) {
    std::set<std::string> out;
    for (int r : rows)
        for (int c = 0; c < 5; ++c) out.insert(std::to_string(r) + "," + std::to_string(c));
    for (int c : cols)
        for (int r = 0; r < 5; ++r) out.insert(std::to_string(r) + "," + std::to_string(c));
    return {out.begin(), out.end()};
}

struct Fired {
    SkillType skill;
    CellPos cell;
    float time;  // on the game clock
    // The partner, as it stood when the skill went off.
    SkillType partnerSkill = SkillType::None;
    int partnerKind = -1;
    engine::Vec3 partnerPos{};
    // The firing piece.
    engine::Vec3 pos{};
    int ccSide = 0;
};

}  // namespace

class CombinationTest : public LevelPlayTest {
protected:
    void SetUp() override {
        LevelPlayTest::SetUp();
        // The frame timers of the effect library, and its templates' parts.
        ApplicationManager::Init();
        engine::ComponentRegistry::Register<CandyParPool>("CandyParPool");
        engine::ComponentRegistry::Register<LineAnim>("LineAnim");
        engine::ComponentRegistry::Register<MQLineAnim>("MQLineAnim");
        // The real combinations, not the logging hooks of the fixture.
        BoardServices::SetMechanics(std::make_shared<BoardMechanicsImpl>());
        fire_ = BoardEvents::OnFire().Add([this](const SkillFired& f) {
            Fired rec{f.skill, f.cell, static_cast<float>(engine::Time::time())};
            if (Candy* p = partner_.Get()) {
                rec.partnerSkill = p->nowSkillType;
                rec.partnerKind = p->candyType;
                rec.partnerPos = p->transform()->localPosition();
            }
            if (Candy* p = GameManage::Instance()->GetCandy(f.cell.row, f.cell.col)) {
                rec.pos = p->transform()->localPosition();
                rec.ccSide = p->removeTypeByCC;
            }
            fired_.push_back(rec);
        });
    }
    void TearDown() override {
        BoardEvents::OnFire().Remove(fire_);
        LevelPlayTest::TearDown();
    }

    // The effect library serves every level from now on (and with it the
    // real skill dispatcher).
    void WithEffects() { EffectManage::Ensure(); }

    // Swaps and runs until the pair has been resolved: the frame the
    // combination started.
    void SwapAndResolve(CellPos from, CellPos to) {
        auto* b = GameManage::Instance();
        partner_ = engine::Ref<Candy>(b->GetCandy(to.row, to.col));
        Swap(from, to);
        for (int i = 0; i < 60 && CandyChange::Instance().isSwitchMove; ++i) rt().Step(1);
        resolvedAt_ = static_cast<float>(engine::Time::time());
    }

    // Seconds from the frame the pair was resolved in.
    float Since(const Fired& f) const { return f.time - resolvedAt_; }

    // The cells of the pieces that left the board, sorted.
    std::vector<std::string> Cleared() {
        std::set<std::string> cells;
        for (const auto& line : Logged("DestroyCandyObject")) cells.insert(line.substr(line.rfind(' ') + 1));
        return {cells.begin(), cells.end()};
    }

    std::vector<Fired> fired_;
    float resolvedAt_ = 0;
    engine::Ref<Candy> partner_;
    engine::Delegate<const SkillFired&>::Handle fire_ = 0;
};

// ---- the merges ---------------------------------------------------------------

TEST_F(CombinationTest, EveryMergeBacksOffMeetsHoldsTheBoardAndFiresWhatItMakes) {
    // The piece pressed at (2,1) is dragged onto (2,2): it is candy1 there,
    // its partner candy2 stands left of it. Offsets are along the row from
    // candy1's cell centre.
    struct Case {
        const char* pressed;
        const char* other;
        float skillDelay, busy;
        float far1, far2, meet;  // how far right candy1 and left candy2 went, where both met
        int pieceOrder;          // candy1's own sprite: lifted above the mask, or left at 6
        bool fades;              // the partner's special fades to 0.1
        SkillType fires;
        CellPos at;    // where it fires
        float when;    // seconds after the resolution; < 0: when the two-bomb animation ends
        bool partnerPlain;  // the partner is a plain piece of kind 1 by then
    };
    const float back = kCell + 0.2f;
    const Case cases[] = {
        {"A/1", "B/2", 0.5f, 0.72f, 0.86f, -back, 0, 20, true, SkillType::Skill_HV, {2, 2}, 0.62f, true},
        {"A/1", "B/3", 0.75f, 1.25f, 0.86f, -back, 0, 20, true, SkillType::Skill_3_HV, {2, 2}, 1.15f, true},
        {"A/3", "B/3", 0.5f, 0.72f, 0.86f, -back, 0, 20, true, SkillType::Skill_T_T, {2, 2}, -1, true},
        {"A/1", "B/4", 0.5f, 0.6f, 0.86f, -back, 0, 20, false, SkillType::SkillF, {2, 1}, 0.5f, false},
        {"A/4", "B/2", 0.5f, 0.6f, 0.86f, -back, 0, 20, true, SkillType::SkillF, {2, 2}, 0.5f, false},
        {"A/4", "B/3", 0.5f, 0.6f, 0.86f, -back, 0, 20, false, SkillType::SkillF, {2, 2}, 0.5f, false},
        {"A/4", "B/4", 0.5f, 0.72f, kCell, -kCell / 2 - 1.14f, -kCell / 2, 20, true, SkillType::Skill_F_F, {2, 2}, 0.5f,
         false},
        {"G", "G", 0.2f, 1.52f, 0, -kCell, -kCell / 2, 6, true, SkillType::Skill_C_C, {2, 2}, 1.12f, false},
    };
    WithEffects();
    for (const auto& k : cases) {
        const std::string pair = std::string(k.pressed) + " " + k.other;
        SCOPED_TRACE(pair);
        auto* b = Play({BoardWith(k.pressed, k.other)});
        ASSERT_NE(b, nullptr);
        fired_.clear();
        SwapAndResolve({2, 1}, {2, 2});
        Candy* c1 = b->GetCandy(2, 2);
        Candy* c2 = b->GetCandy(2, 1);
        ASSERT_NE(c1, nullptr);
        ASSERT_NE(c2, nullptr);
        EXPECT_NEAR(b->delayTime - engine::Time::time(), k.busy, 1e-4);
        EXPECT_FLOAT_EQ(b->skillDelayTime, k.skillDelay);
        EXPECT_EQ(c1->moveState, CandyMoveState::Move);
        EXPECT_EQ(c2->moveState, CandyMoveState::Move);
        EXPECT_EQ(c1->candySkillSprite->sortingOrder(), 12);
        EXPECT_EQ(c2->candySkillSprite->sortingOrder(), 13);
        EXPECT_EQ(c1->candySprite->sortingOrder(), k.pieceOrder);

        const float x1 = GameManage::GetPositionByRowCol(2, 2).x, y = GameManage::GetPositionByRowCol(2, 2).y;
        const PieceHandle h1(c1), h2(c2);
        float far1 = 0, far2 = -kCell, nearest = 1e9f;
        auto track = [&] {
            if (Candy* p = h1.Get()) {
                const auto at = p->transform()->localPosition();
                EXPECT_NEAR(at.y, y, 1e-4);
                far1 = std::max(far1, at.x - x1);
                nearest = std::min(nearest, std::abs(at.x - (x1 + k.meet)));
            }
            if (Candy* p = h2.Get()) far2 = std::min(far2, p->transform()->localPosition().x - x1);
        };
        float alpha = 1;
        for (int i = 0; i < 180 && fired_.empty(); ++i) {
            rt().Step(1);
            if (fired_.empty()) track();
            if (Candy* p = h2.Get(); p && fired_.empty()) alpha = p->candySkillSprite->color().a;
        }
        ASSERT_FALSE(fired_.empty()) << "nothing went off";
        EXPECT_NEAR(far1, k.far1, 1e-3);
        EXPECT_NEAR(far2, k.far2, 1e-3);
        EXPECT_LT(nearest, 1e-3) << "the pair never met";
        EXPECT_NEAR(alpha, k.fades ? 0.1f : 1.0f, 1e-4);
        const Fired& f = fired_.front();
        EXPECT_EQ(f.skill, k.fires);
        EXPECT_EQ(At(f.cell), At(k.at));
        if (k.when >= 0) {
            EXPECT_NEAR(Since(f), k.when, 1.5f * kFrame);
        } else {
            // Later than the bomb holders' shrink, before the merge gives up on the animation.
            EXPECT_GT(Since(f), 0.5f + kFrame);
            EXPECT_LT(Since(f), 0.49f + CandyCombine::TwoBombWaitSeconds() - 2 * kFrame);
        }
        if (k.partnerPlain) {
            EXPECT_EQ(f.partnerSkill, SkillType::None);
            EXPECT_EQ(f.partnerKind, 1);
        }
        EXPECT_TRUE(Settle()) << "the board never settled";
    }
}

TEST_F(CombinationTest, ThePairBacksOffAlongItsOwnAxisAndTheBallsNoteThePartnersSide) {
    // candy1 always lands on (2,2); its partner stands on the side named.
    struct Case {
        const char* side;
        CellPos pressed;
        engine::Vec3 away1, away2;  // the back-off of each piece from its own cell
        int ccSide;
    };
    const Case cases[] = {
        {"left", {2, 1}, {0.86f, 0, 0}, {-0.2f, 0, 0}, 1},
        {"right", {2, 3}, {-0.86f, 0, 0}, {0.2f, 0, 0}, 2},
        {"below", {1, 2}, {0, 0.86f, 0}, {0, -0.2f, 0}, 3},
        {"above", {3, 2}, {0, -0.86f, 0}, {0, 0.2f, 0}, 4},
    };
    WithEffects();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.side);
        auto* b = Play({Board5({{{k.pressed.row, k.pressed.col}, "A/1"}, {{2, 2}, "B/2"}})});
        ASSERT_NE(b, nullptr);
        SwapAndResolve(k.pressed, {2, 2});
        const PieceHandle h1(b->GetCandy(2, 2)), h2(b->GetCandy(k.pressed.row, k.pressed.col));
        const engine::Vec3 home1 = GameManage::GetPositionByRowCol(2, 2);
        const engine::Vec3 home2 = GameManage::GetPositionByRowCol(k.pressed.row, k.pressed.col);
        // Over the back-off and the rush: how far each went in its own
        // direction, and how far it strayed off the pair's axis.
        float out1 = 0, out2 = 0, off = 0;
        const engine::Vec3 dir1 = k.away1 / 0.86f, dir2 = k.away2 / 0.2f;
        for (int i = 0; i < 30 && h1 && h2; ++i) {
            rt().Step(1);
            const engine::Vec3 d1 = h1.Get()->transform()->localPosition() - home1;
            const engine::Vec3 d2 = h2.Get()->transform()->localPosition() - home2;
            out1 = std::max(out1, d1.x * dir1.x + d1.y * dir1.y);
            out2 = std::max(out2, d2.x * dir2.x + d2.y * dir2.y);
            off = std::max({off, std::abs(d1.x * dir1.y - d1.y * dir1.x), std::abs(d2.x * dir2.y - d2.y * dir2.x)});
        }
        EXPECT_NEAR(out1, 0.86f, 1e-3);
        EXPECT_NEAR(out2, 0.2f, 1e-3);
        EXPECT_LT(off, 1e-4);
        ASSERT_TRUE(Settle());

        fired_.clear();
        Play({Board5({{{k.pressed.row, k.pressed.col}, "G"}, {{2, 2}, "G"}})});
        SwapAndResolve(k.pressed, {2, 2});
        Run(1.2);
        ASSERT_FALSE(fired_.empty());
        EXPECT_EQ(fired_[0].skill, SkillType::Skill_C_C);
        EXPECT_EQ(fired_[0].ccSide, k.ccSide);
        ASSERT_TRUE(Settle());
    }
}

// ---- what the combined skills clear -----------------------------------------------

TEST_F(CombinationTest, TheCombinedSkillsClearTheirShapes) {
    struct Case {
        const char* pressed;
        const char* other;
        std::vector<std::string> cleared;  // empty: not known beforehand (a plane picks its target)
        SkillType partnerFires;            // the carried partner's own skill, once it has landed
    };
    const auto all = Lines({0, 1, 2, 3, 4}, {});
    const Case cases[] = {
        {"A/1", "B/2", Lines({2}, {2}), SkillType::None},
        {"A/1", "B/3", Lines({1, 2, 3}, {1, 2, 3}), SkillType::None},
        {"A/3", "B/3", all, SkillType::None},
        {"G", "G", all, SkillType::None},
        {"A/1", "B/4", {}, SkillType::SkillH},
        {"A/4", "B/2", {}, SkillType::SkillV},
        {"A/4", "B/3", {}, SkillType::SkillT},
    };
    WithEffects();
    for (const auto& k : cases) {
        const std::string pair = std::string(k.pressed) + " " + k.other;
        SCOPED_TRACE(pair);
        auto* b = Play({BoardWith(k.pressed, k.other)});
        ASSERT_NE(b, nullptr);
        fired_.clear();
        SwapAndResolve({2, 1}, {2, 2});
        ASSERT_TRUE(Settle());
        if (!k.cleared.empty()) {
            EXPECT_EQ(Cleared(), k.cleared);
        }
        if (k.partnerFires != SkillType::None) {
            ASSERT_GE(fired_.size(), 2u);
            EXPECT_EQ(fired_[0].skill, SkillType::SkillF);
            EXPECT_EQ(fired_[1].skill, k.partnerFires) << "the plane dropped its partner, which went off";
        }
    }
}

// The real skills, noting the cells the double-plane skill is told to spare.
struct SpareWatch : EffectSkills {
    std::vector<CellPos> spared;
    void UseSkill(Candy* piece, SkillType type, int candyType, Candy* exclude,
                  const std::vector<CellPos>* skip) override {
        if (type == SkillType::Skill_F_F && skip) spared = *skip;
        EffectSkills::UseSkill(piece, type, candyType, exclude, skip);
    }
};

TEST_F(CombinationTest, TwoPlanesHitTheirNeighboursOnTheBoardAndTakeOffFromWhereTheyStood) {
    // In the corner: candy1 lands on (0,1), candy2 on (0,0). Of their
    // neighbours (1,0) is still moving and is left alone; the bear on (0,2)
    // goes with this hit, so the planes are told to spare its cell.
    WithEffects();
    auto watch = std::make_shared<SpareWatch>();
    BoardServices::SetSkills(watch);
    auto* b = Play({Board5({{{0, 0}, "A/4"}, {{0, 1}, "B/4"}, {{0, 2}, "S4"}})});
    ASSERT_NE(b, nullptr);
    Candy* moving = b->GetCandy(1, 0);
    const PieceHandle up(b->GetCandy(1, 1)), right(b->GetCandy(0, 2)), far(b->GetCandy(0, 3));
    moving->moveState = CandyMoveState::Move;
    SwapAndResolve({0, 0}, {0, 1});
    for (const auto& h : {up, right}) EXPECT_TRUE(!h || h.Get()->state != CandyState::None) << "a neighbour was spared";
    EXPECT_EQ(moving->state, CandyState::None);
    ASSERT_TRUE(far);
    EXPECT_EQ(far.Get()->state, CandyState::None);
    moving->moveState = CandyMoveState::None;
    Run(0.6);
    ASSERT_FALSE(fired_.empty());
    EXPECT_EQ(fired_[0].skill, SkillType::Skill_F_F);
    EXPECT_EQ(At(fired_[0].cell), "0,1");
    const auto home1 = GameManage::GetPositionByRowCol(0, 1), home2 = GameManage::GetPositionByRowCol(0, 0);
    EXPECT_NEAR(fired_[0].pos.x, home1.x, 1e-4);
    EXPECT_NEAR(fired_[0].pos.y, home1.y, 1e-4);
    EXPECT_NEAR(fired_[0].partnerPos.x, home2.x, 1e-4);
    EXPECT_NEAR(fired_[0].partnerPos.y, home2.y, 1e-4);
    EXPECT_EQ(CellsOf(watch->spared), (std::vector<std::string>{"0,2"}));
    EXPECT_TRUE(Settle());
}

// ---- a colour ball with a piece -----------------------------------------------------

TEST_F(CombinationTest, AColourBallTakesItsPartnersColourFromEitherSide) {
    struct Case {
        const char* what;
        std::map<std::pair<int, int>, std::string> put;
        CellPos pressed, to;
        float when;  // the ball goes this long after the resolution
    };
    // The ball on (2,1), a "C" on (2,2): dragged either way.
    const Case cases[] = {
        {"ball dragged", {{{2, 1}, "G"}, {{2, 2}, "C"}}, {2, 1}, {2, 2}, 0.01f},
        {"piece dragged", {{{2, 1}, "C"}, {{2, 2}, "G"}}, {2, 1}, {2, 2}, 0.01f},
        // The "C" lands between two more: the match goes first, the ball 0.1 s later.
        {"with a match", {{{2, 1}, "G"}, {{2, 2}, "C"}, {{3, 1}, "C"}, {{1, 1}, "C"}}, {2, 1}, {2, 2}, 0.1f},
    };
    WithEffects();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        auto* b = Play({Board5(k.put)});
        ASSERT_NE(b, nullptr);
        fired_.clear();
        SwapAndResolve(k.pressed, k.to);
        // Where the "C" pieces stand once the pair has changed places.
        std::vector<std::string> cs;
        for (const auto& ref : b->AllCandies())
            if (Candy* p = ref.Get(); p && p->key == "C") cs.push_back(At({p->row, p->col}));
        std::sort(cs.begin(), cs.end());
        ASSERT_TRUE(Settle());
        ASSERT_FALSE(fired_.empty());
        EXPECT_EQ(fired_[0].skill, SkillType::SkillC);
        EXPECT_NEAR(Since(fired_[0]), k.when, 1.5f * kFrame);
        // Every "C" went, and each counted for the colour goal of "C".
        std::vector<std::string> credited, others;
        for (const auto& line : Logged("CheckRemoveCandyTarget ")) {
            const int code = std::stoi(line.substr(23));
            if (code == 23) credited.push_back(line.substr(line.rfind(' ') + 1));
            else if (code >= 21 && code <= 26) others.push_back(line);
        }
        std::sort(credited.begin(), credited.end());
        EXPECT_EQ(credited, cs);
        EXPECT_TRUE(others.empty()) << others.front();
    }
}

TEST_F(CombinationTest, AColourBallWithAColourlessSpecialTurnsTheGoalsColourOrTheCommonest) {
    // The ball swapped with a row clearer (kind 157): the colour it turns into
    // rockets is the colour goal's when the level has one, else the board's
    // commonest. Either drag gives the same.
    struct Case {
        const char* what;
        bool colourGoal;
        CellPos pressed, to;
    };
    const Case cases[] = {
        {"goal, ball dragged", true, {2, 1}, {2, 2}},
        {"goal, rocket dragged", true, {2, 2}, {2, 1}},
        {"no goal, ball dragged", false, {2, 1}, {2, 2}},
        {"no goal, rocket dragged", false, {2, 2}, {2, 1}},
    };
    WithEffects();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // "D" is the goal's colour; "A" is the commonest (eight of them).
        auto* b = Play({Board5({{{2, 1}, "G"}, {{2, 2}, "B/1"}, {{2, 4}, "A"}, {{1, 0}, "A"}})});
        ASSERT_NE(b, nullptr);
        if (k.colourGoal) {
            LevelManage::Instance().iLevelType = {static_cast<int>(LevelTargetType::CandiesOfAColour)};
            b->sCreateTargetKey[static_cast<int>(LevelTargetType::CandiesOfAColour)] = "D";
        }
        const char* colour = k.colourGoal ? "D" : "A";
        std::vector<std::string> expected;
        for (const auto& ref : b->AllCandies())
            if (Candy* p = ref.Get(); p && p->key == colour) expected.push_back(At({p->row, p->col}));
        std::sort(expected.begin(), expected.end());
        fired_.clear();
        SwapAndResolve(k.pressed, k.to);
        ASSERT_TRUE(Settle());
        ASSERT_FALSE(fired_.empty());
        EXPECT_EQ(fired_[0].skill, SkillType::SkillC);
        std::vector<std::string> rockets;
        for (const auto& f : fired_)
            if (f.skill == SkillType::SkillH || f.skill == SkillType::SkillV) rockets.push_back(At(f.cell));
        std::sort(rockets.begin(), rockets.end());
        // The rocket, which stands on (2,1) after either swap, fires with them.
        std::vector<std::string> want = expected;
        want.push_back("2,1");
        std::sort(want.begin(), want.end());
        EXPECT_EQ(rockets, want);
    }
}

// ---- a merge that waits for an animation ---------------------------------------------

TEST_F(CombinationTest, TwoBombsGoOffWithoutTheirAnimation) {
    // No effect library: the skills run, but nothing plays the two-bomb
    // animation whose end the merge waits for.
    BoardServices::SetSkills(std::make_shared<EffectSkills>());
    ASSERT_EQ(EffectManage::Instance(), nullptr);
    auto* b = Play({BoardWith("A/3", "B/3")});
    ASSERT_NE(b, nullptr);
    BoardServices::SetSkills(std::make_shared<EffectSkills>());
    SwapAndResolve({2, 1}, {2, 2});
    Run(3);
    ASSERT_EQ(fired_.size(), 1u);
    EXPECT_EQ(fired_[0].skill, SkillType::Skill_T_T);
    EXPECT_NEAR(Since(fired_[0]), 0.49f + CandyCombine::TwoBombWaitSeconds(), 2 * kFrame);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Keys(b), std::vector<std::string>(5, ". . . . .")) << "the 9 by 9 blast takes the whole board";
}
