// Piece motion: how long each movement lasts, where it ends, and how a piece's
// motion state holds the board's idle test meanwhile.
#include "LayerFixture.h"

#include <algorithm>

#include "engine/Physics2D.h"

using namespace boardtest;

namespace {

// Slides, bounces, nudges and pulses act on two transforms: the piece's own, which carries it
// between cells, and this sprite's, which swings around the piece. The tests check them apart, so
// a piece can be in its cell while its sprite is still off centre.
engine::Transform* SpriteOf(Candy* p) { return p->candySprite->transform(); }
int CandyOrder(Candy* p) { return p->candySprite->sortingOrder(); }
int SkillOrder(Candy* p) { return p->candySkillSprite->sortingOrder(); }
// Compares x and y only. z is ignored, so expected offsets written with a z of 1 still match a
// sprite at any depth.
bool Near(engine::Vec3 a, engine::Vec3 b, float eps = 1e-3f) {
    return std::abs(a.x - b.x) < eps && std::abs(a.y - b.y) < eps;
}

}  // namespace

class MotionTest : public LayerTest {};

TEST_F(MotionTest, EachMovementLastsItsTimeAndEndsWhereItShould) {
    // 0.76 * 0.18 + 0.02 = 0.1568 s. The fall cases below fit 0.2568 * sqrt(n) - 0.1 for n points:
    // one point gives 0.1568, four give 0.4136.
    const float T = 0.76f * 0.18f + 0.02f;  // one cell's move
    struct Case {
        const char* name;
        // Starts the motion on the piece at [1,0] of a board "A B / C D".
        std::function<void(GameManage*, CandyObj*)> start;
        // Counted until moveState is None again. The landing bounce comes after that and is not
        // part of it.
        double seconds;
        CellPos end;  // the cell the piece stands on when it is idle again
    };
    const auto pos = GameManage::GetPositionByRowCol;
    const std::vector<Case> cases = {
        {"swap of the moved piece",
         [&](GameManage* b, CandyObj* p) { p->Spawn(b->GetCandy(1, 1)->transform()->position(), true); }, T - 0.01f,
         {1, 1}},
        {"swap of its partner",
         [&](GameManage* b, CandyObj* p) { p->Spawn(b->GetCandy(0, 0)->transform()->position(), false); }, T - 0.01f,
         {0, 0}},
        {"failed swap: there, back and a wiggle", [&](GameManage* b, CandyObj* p) { p->SetBackAnimation(b->GetCandy(1, 1), true); },
         0.40 + 0.21, {1, 0}},
        {"fall of one point lasts one cell's time",
         [&](GameManage*, CandyObj* p) {
             // The falling cases give the piece its new cell before the motion starts. The motion
             // itself is handed only positions to pass through.
             p->SetRowAndCol(0, 0);
             p->FallingAction({}, {pos(0, 0)});
         },
         T, {0, 0}},
        {"fall along four points",
         [&](GameManage*, CandyObj* p) {
             // The points repeat, so the distance is the same one cell as in the case above while
             // the count is four. The expected 0.4136 s against 0.1568 s shows that the time
             // follows the number of points, not the length of the path.
             p->SetRowAndCol(0, 0);
             p->FallingAction({}, {pos(1, 0), pos(1, 0), pos(0, 0), pos(0, 0)});
         },
         2 * 0.2568 - 0.1, {0, 0}},
        {"out of a portal exit",
         [&](GameManage*, CandyObj* p) {
             p->SetRowAndCol(0, 0);
             // sqrt(0.9) is about 0.949, so this is about 0.144 s, slightly shorter than an
             // ordinary fall of one point.
             p->fallingActionChuanSong2({pos(0, 0)});
         },
         0.2568 * std::sqrt(0.9) - 0.1, {0, 0}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // Each case gets its own board, destroyed at the end of the loop, because the motions
        // leave the piece away from the cell where the grid still holds it.
        auto* b = TextBoard({"A B", "C D"});
        CandyObj* p = Piece(b, 1, 0);
        Calls().clear();
        k.start(b, p);
        EXPECT_EQ(p->moveState, CandyMoveState::Move);
        EXPECT_FALSE(b->CheckNone(false)) << "a moving piece keeps the board busy";
        EXPECT_LASTS(SecondsUntil([&] { return p->moveState == CandyMoveState::None; }), k.seconds);
        // Its landing bounce or wiggle ends at rest too.
        rt().Step(30);
        EXPECT_TRUE(Near(p->transform()->localPosition(), pos(k.end.row, k.end.col)));
        EXPECT_TRUE(Near(SpriteOf(p)->localPosition(), {0, 0, 0}));
        EXPECT_TRUE(b->CheckNone(false));
        engine::DestroyImmediate(b->gameObject());
    }
}

TEST_F(MotionTest, TheMovedPieceDrawsAboveWhileItTravelsAndCannotBeTouched) {
    auto* b = TextBoard({"A B"});
    CandyObj* p = Piece(b, 0, 0);
    auto* collider = p->GetComponent<engine::Collider2D>();
    // Only the transform travels here. The test does not change the piece's row and col, which is
    // why the arrival below is logged as 0,0 although the piece slid to column 1.
    p->Spawn(b->GetCandy(0, 1)->transform()->position(), true);
    EXPECT_EQ(CandyOrder(p), 7);
    EXPECT_EQ(SkillOrder(p), 8);
    EXPECT_FALSE(collider->enabled());
    // 10 frames are about 0.167 s, just past the 0.147 s of a swap, so the resting orders (6 for
    // the body, 7 for the overlay) and the collider must be back.
    rt().Step(10);
    EXPECT_EQ(CandyOrder(p), 6);
    EXPECT_EQ(SkillOrder(p), 7);
    EXPECT_TRUE(collider->enabled());
    // The goal of pieces brought down hears of every arrival.
    EXPECT_EQ(Logged("CheckRemoveTarget4"), std::vector<std::string>{"CheckRemoveTarget4 0,0"});
}

TEST_F(MotionTest, ASecondFailedSwapOnASwingingPieceOnlyResetsItsSprite) {
    auto* b = TextBoard({"A B"});
    CandyObj* p = Piece(b, 0, 0);
    p->SetBackAnimation(b->GetCandy(0, 1), true);
    rt().Step(10);
    // Puts the sprite off centre by hand, so that the reset done by the second call can be told
    // from the position the swing happened to have.
    SpriteOf(p)->SetLocalPosition({0.1f, 0.1f, 0});
    p->SetBackAnimation(b->GetCandy(0, 1), true);
    EXPECT_TRUE(Near(SpriteOf(p)->localPosition(), {0, 0, 0}));
    // The swing goes on from where it was: idle 0.61 s after the first call.
    EXPECT_LASTS(10 / 60.0 + SecondsUntil([&] { return p->moveState == CandyMoveState::None; }), 0.61);
}

TEST_F(MotionTest, TheLandingBounceGrowsWithTheFallUpToFivePoints) {
    struct Case {
        int count;
        float m;  // min(count, 5)
    };
    // Counts 5 and 7 must give the same bounce: 0.03 + 0.003 * 5 = 0.045 high and 0.2 + 0.034 * 5
    // = 0.37 s long. Count 0 still bounces, 0.03 high for 0.2 s.
    for (const auto& k : {Case{0, 0}, Case{1, 1}, Case{5, 5}, Case{7, 5}}) {
        SCOPED_TRACE(k.count);
        auto* b = TextBoard({"A"});
        CandyObj* p = Piece(b, 0, 0);
        Calls().clear();
        p->MoveEnd(k.count);
        EXPECT_EQ(Logged("sound"), std::vector<std::string>{"sound candy_fall1"});
        float highest = 0;
        // The condition does two jobs: it samples the height each time it is asked and ends the
        // wait once the sprite's tween is over.
        const double over = SecondsUntil([&] {
            highest = std::max(highest, SpriteOf(p)->localPosition().y);
            return !engine::Tweens::IsTweening(SpriteOf(p));
        });
        EXPECT_NEAR(highest, 0.03f + 0.003f * k.m, 0.002f);
        EXPECT_LASTS(over, 0.2 + 0.034 * k.m);
        EXPECT_FLOAT_EQ(SpriteOf(p)->localPosition().y, 0);
        engine::DestroyImmediate(b->gameObject());
    }
}

TEST_F(MotionTest, APieceThatLandsWhileJitteringStaysAsItIs) {
    auto* b = TextBoard({"A"});
    CandyObj* p = Piece(b, 0, 0);
    // Position and scale are set to values no resting piece has, so any reset by MoveEnd would
    // show. The state must still return to idle and the sound must still play, or the board would
    // wait for this piece.
    p->transform()->SetLocalPosition({1, 2, 0});
    p->transform()->SetLocalScale({0.5f, 0.5f, 1});
    p->onShaking = true;
    p->moveState = CandyMoveState::Move;
    Calls().clear();
    p->MoveEnd(3);
    EXPECT_TRUE(p->GetIsNone());
    EXPECT_EQ(Logged("sound"), std::vector<std::string>{"sound candy_fall1"});
    EXPECT_TRUE(Near(p->transform()->localPosition(), {1, 2, 0}));
    EXPECT_FLOAT_EQ(p->transform()->localScale().x, 0.5f);
    EXPECT_FALSE(engine::Tweens::IsTweening(SpriteOf(p))) << "no bounce";
}

TEST_F(MotionTest, APieceFallingIntoAPortalEntryLeavesTheBoardAtTheEnd) {
    auto* b = TextBoard({"A", "B"});
    CandyObj* p = Piece(b, 1, 0);
    // One point, so the same 0.1568 s as an ordinary fall of one cell. The removal is asked for
    // only at the end of the fall, and then without further delay.
    p->fallingActionChuanSong({GameManage::GetPositionByRowCol(0, 0)});
    EXPECT_LASTS(SecondsUntil([&] { return !Logged("DestroyCandyObject").empty(); }), 0.1568);
    EXPECT_EQ(Logged("DestroyCandyObject"), std::vector<std::string>{"DestroyCandyObject A after 0cs"});
    // A fall that is already under way is not started again.
    CandyObj* q = Piece(b, 0, 0);
    q->moveState = CandyMoveState::Move;
    q->FallingAction({}, {GameManage::GetPositionByRowCol(0, 0)});
    EXPECT_FALSE(engine::Tweens::IsTweening(q->transform()));
}

TEST_F(MotionTest, AMatchedPieceFliesIntoTheNewSpecialUnlessATopHoldsIt) {
    auto* b = TextBoard({"A A^ A"});
    CandyObj* special = Piece(b, 0, 2);
    CandyObj* p = Piece(b, 0, 0);
    const int piecesBefore = static_cast<int>(b->AllCandies().size());
    // The original shrinks to nothing at once and is removed 0.26 s later, while a copy outside
    // the grid makes the visible flight. Code that walks the grid therefore never meets the copy.
    p->MoveTo(special->transform());
    EXPECT_FLOAT_EQ(p->transform()->localScale().x, 0);
    EXPECT_TRUE(p->skillCompoundMove);
    EXPECT_EQ(static_cast<int>(b->AllCandies().size()), piecesBefore) << "the copy is not put in the grid";
    EXPECT_EQ(Logged("DestroyCandyObject"), std::vector<std::string>{"DestroyCandyObject A after 26cs"});
    // The copy: the last piece made under the piece parent.
    auto* parent = b->CandyObjParent.Get();
    // Relies on new children being added last. The check below makes sure that this is not the
    // original itself.
    engine::Transform* copy = parent->GetChild(parent->childCount() - 1);
    ASSERT_NE(copy, p->transform());
    float biggest = 0;
    // The condition is never true, so the wait runs to its limit of 12 and serves only to sample
    // the scale on the way to its peak of 1.5.
    SecondsUntil([&] {
        biggest = std::max(biggest, copy->localScale().x);
        return false;
    }, 12);
    EXPECT_NEAR(biggest, 1.5f, 0.05f);
    rt().Step(6);
    EXPECT_TRUE(Near(copy->position(), special->transform()->position(), 1e-2f));
    EXPECT_FLOAT_EQ(copy->localScale().x, 0) << "gone at the end of its flight";

    // This piece stands under the crate top (the ^ in the row). MoveTo must leave it visible,
    // unmarked and without a removal request.
    CandyObj* covered = Piece(b, 0, 1);
    Calls().clear();
    covered->MoveTo(special->transform());
    EXPECT_FLOAT_EQ(covered->transform()->localScale().x, 1);
    EXPECT_FALSE(covered->skillCompoundMove);
    EXPECT_TRUE(Logged("DestroyCandyObject").empty());
}

TEST_F(MotionTest, TheNewSpecialPulsesHoldsTheBoardAndAColourBallGlows) {
    for (const char* key : {"A", "G"}) {
        SCOPED_TRACE(key);
        auto* b = TextBoard({key});
        CandyObj* p = Piece(b, 0, 0);
        Calls().clear();
        const float now = engine::Time::time();
        p->ChangeToSkilAnim();
        EXPECT_EQ(Logged("PlayCandyCompose"), std::vector<std::string>{"PlayCandyCompose 0,0"});
        // The special pushes the board's delayTime 0.26 s ahead. The fixture's Quiet treats the
        // board as busy until that time has passed.
        EXPECT_NEAR(b->delayTime, now + 0.26f, 1e-4);
        // The wait gives -1 when its limit passes without the event, which is the result expected
        // for the plain piece "A". For "G" the glow must come after 0.34 s.
        const double glow = SecondsUntil([&] { return !Logged("PlayCaiqiuGenerate").empty(); }, 40);
        if (std::string(key) == "G") {
            EXPECT_LASTS(glow, 0.34);
        } else {
            EXPECT_EQ(glow, -1);
        }
        rt().Step(30);
        EXPECT_FLOAT_EQ(p->transform()->localScale().x, 1);
        engine::DestroyImmediate(b->gameObject());
    }
}

TEST_F(MotionTest, TheHintPulsesAndNudgesTowardsItsPartner) {
    auto* b = TextBoard({"A B C", "D E F", "G A B"});
    CandyObj* centre = Piece(b, 1, 1);
    centre->ShowTip();
    EXPECT_TRUE(centre->tipFX->activeSelf());
    rt().Step(49);
    EXPECT_FALSE(centre->tipFX->activeSelf());
    EXPECT_FLOAT_EQ(SpriteOf(centre)->localScale().x, 1);

    struct Case {
        int r, c;
        engine::Vec3 offset;
    };
    // Rows count from the bottom, so the partner at row 2 is above the centre and the nudge goes
    // up. Each offset is 0.2 towards the partner.
    for (const auto& k : {Case{1, 2, {0.2f, 0, 0}}, Case{1, 0, {-0.2f, 0, 0}}, Case{2, 1, {0, 0.2f, 0}},
                          Case{0, 1, {0, -0.2f, 0}}}) {
        SCOPED_TRACE(At(k.r, k.c));
        centre->ShowTipMove(b->GetCandy(k.r, k.c), 15);
        EXPECT_EQ(CandyOrder(centre), 15);
        // 12 frames reach the far point of the nudge. The 37 that follow make 49 in all, by which
        // time the sprite is back at rest and the order given as 15 has returned to 6.
        rt().Step(12);
        EXPECT_TRUE(Near(SpriteOf(centre)->localPosition(), k.offset, 0.01f));
        rt().Step(37);
        EXPECT_EQ(CandyOrder(centre), 6);
        EXPECT_TRUE(Near(SpriteOf(centre)->localPosition(), {0, 0, 0}));
    }
    // A swap cuts the nudge short through its completion step: the moved
    // piece's body draws at 6 while its overlay draws at 8.
    centre->ShowTipMove(b->GetCandy(1, 2), 10);
    // 5 frames leave the nudge on its way out, short of the far point at 12, so the swap really
    // interrupts it.
    rt().Step(5);
    centre->Spawn(b->GetCandy(1, 2)->transform()->position(), true);
    EXPECT_EQ(CandyOrder(centre), 6);
    EXPECT_EQ(SkillOrder(centre), 8);
    EXPECT_FALSE(centre->tipSeq.IsActive());
    EXPECT_TRUE(Near(SpriteOf(centre)->localPosition(), {0, 0, 0}));
}

TEST_F(MotionTest, TheJitterLastsUntilTheRemovalEndsIt) {
    auto* b = TextBoard({"A GT13:1 A"});
    CandyObj* p = Piece(b, 0, 0);
    // The jitter runs while the piece waits for removal. Further down, setting the state back to
    // None is all that the test does to stop it.
    p->state = CandyState::WaitRemove;
    p->CCShake();
    EXPECT_TRUE(p->onShaking);
    float widest = 0;
    bool moved = false;
    for (int i = 0; i < 30; ++i) {
        rt().Step(1);
        const auto at = SpriteOf(p)->localPosition();
        widest = std::max({widest, std::abs(at.x), std::abs(at.y)});
        // Without this flag the upper bound on the offset would also pass for a piece that never
        // moved.
        moved = moved || !Near(at, {0, 0, 0}, 1e-4f);
    }
    EXPECT_TRUE(moved);
    EXPECT_LE(widest, 0.04f + 1e-5f);
    EXPECT_FALSE(Logged("sound skill_shake").empty());
    p->state = CandyState::None;
    rt().Step(5);
    EXPECT_TRUE(Near(SpriteOf(p)->localPosition(), {0, 0, 0}, 1e-5f));
    EXPECT_FALSE(engine::Tweens::IsTweening(SpriteOf(p)));

    // A can never jitters.
    CandyObj* can = Piece(b, 0, 1);
    can->CCShake();
    EXPECT_FALSE(can->onShaking);
}

TEST_F(MotionTest, ALineClearerPushesItsSideNeighboursAway) {
    struct Case {
        SkillType skill;
        std::vector<std::pair<CellPos, engine::Vec3>> pushed;  // cell -> offset at the turn
    };
    const std::vector<Case> cases = {
        {SkillType::SkillV, {{{1, 0}, {-0.15f, 0, 1}}, {{1, 2}, {0.15f, 0, 1}}}},
        {SkillType::SkillH, {{{2, 1}, {0, 0.15f, 1}}, {{0, 1}, {0, -0.15f, 1}}}},
        {SkillType::SkillT, {}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(EnumName(k.skill));
        auto* b = TextBoard({"A B C", "D E F", "A B C"});
        CandyObj* gone = Piece(b, 1, 1);
        // Must be set before the call: the same method is used in all three cases, and this field
        // alone decides which neighbours are pushed.
        gone->removeBySkil = k.skill;
        gone->PlayRemoveBySkillAnim();
        // 15 frames (0.25 s) is the turn, where the push is widest at 0.15. After 16 more the
        // pushed sprites must be back at rest.
        rt().Step(15);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                if (r == 1 && c == 1) continue;
                // Cells not listed in the case keep a wanted offset of zero, so the loop also
                // proves that diagonal neighbours, and for SkillT all neighbours, stay still.
                engine::Vec3 want{0, 0, 0};
                for (const auto& [cell, offset] : k.pushed)
                    if (cell == CellPos{r, c}) want = offset;
                EXPECT_TRUE(Near(SpriteOf(b->GetCandy(r, c))->localPosition(), want, 0.01f)) << At(r, c);
            }
        rt().Step(16);
        for (const auto& [cell, offset] : k.pushed)
            EXPECT_TRUE(Near(SpriteOf(b->GetCandy(cell.row, cell.col))->localPosition(), {0, 0, 0}));
        engine::DestroyImmediate(b->gameObject());
    }
}

TEST_F(MotionTest, TheBombWavePushesEachWayAndPiecesComeBack) {
    using Op = void (CandyObj::*)(float, float);
    struct Case {
        const char* name;
        Op op;
        float dx, dy;
    };
    const Case cases[] = {
        {"up", &CandyObj::SetUpAnimation1, 0, 1},          {"down", &CandyObj::SetDownAnimation1, 0, -1},
        {"left", &CandyObj::SetLeftAnimation1, -1, 0},     {"right", &CandyObj::SetRightAnimation1, 1, 0},
        {"up left", &CandyObj::SetUpLeftAnimation1, -1, 1}, {"up right", &CandyObj::SetUpRightAnimation1, 1, 1},
        {"down left", &CandyObj::SetDownLeftAnimation1, -1, -1},
        {"down right", &CandyObj::SetDownRightAnimation1, 1, -1},
    };
    auto* b = TextBoard({"A GT13:1 B"});
    CandyObj* p = Piece(b, 0, 0);
    for (const auto& k : cases) {
        // One piece serves all eight directions, which works because each push ends with the
        // sprite at rest.
        SCOPED_TRACE(k.name);
        (p->*k.op)(0.5f, 0.2f);
        rt().Step(29);  // all but the last frame of the push
        // A diagonal push moves the full 0.2 on both axes, so its path is longer than a straight
        // one (about 0.28).
        EXPECT_TRUE(Near(SpriteOf(p)->localPosition(), {0.2f * k.dx, 0.2f * k.dy, 0}, 0.01f));
        rt().Step(2);
        EXPECT_TRUE(Near(SpriteOf(p)->localPosition(), {0, 0, 0})) << "its end puts it at rest";
    }
    // The return slides the sprite back one frame later.
    SpriteOf(p)->SetLocalPosition({0.2f, 0.2f, 0});
    p->SetBackAnim(0.1f);
    EXPECT_FALSE(engine::Tweens::IsTweening(SpriteOf(p)));
    // 9 frames cover the one frame of waiting and the 0.1 s slide, which takes 6.
    rt().Step(9);
    EXPECT_TRUE(Near(SpriteOf(p)->localPosition(), {0, 0, 0}));

    // A piece that jitters, and a can, stay where they are.
    p->onShaking = true;
    p->SetUpAnimation1(0.2f, 0.2f);
    CandyObj* can = Piece(b, 0, 1);
    can->SetUpAnimation1(0.2f, 0.2f);
    can->PlaySkillTAnim();
    // 6 frames are half of the 0.2 s push, when a piece that did respond would be clearly off
    // centre. Waiting until the end would prove nothing, since a push finishes at rest anyway.
    rt().Step(6);
    EXPECT_TRUE(Near(SpriteOf(p)->localPosition(), {0, 0, 0}));
    EXPECT_TRUE(Near(SpriteOf(can)->localPosition(), {0, 0, 0}));
    EXPECT_FLOAT_EQ(SpriteOf(can)->localScale().x, 1);
}

TEST_F(MotionTest, ABombHitPulsesThePiece) {
    auto* b = TextBoard({"A"});
    CandyObj* p = Piece(b, 0, 0);
    p->PlaySkillTAnim();
    float biggest = 0;
    // Samples the peak while waiting, so the test sees both the growth to 1.6 and the return to 1
    // within 0.3 s.
    const double over = SecondsUntil([&] {
        biggest = std::max(biggest, SpriteOf(p)->localScale().x);
        return !engine::Tweens::IsTweening(SpriteOf(p));
    });
    EXPECT_NEAR(biggest, 1.6f, 0.02f);
    EXPECT_LASTS(over, 0.3);
    EXPECT_FLOAT_EQ(SpriteOf(p)->localScale().x, 1);
}
