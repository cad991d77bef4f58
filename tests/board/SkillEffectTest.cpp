// The specials at work: rocket halves and where they stop, the triple sweeps
// at the board's edges, the big blast's ripple and the busy time it holds,
// what a piece turning special shows, the bomb pair's wait for its animation,
// the bolts' delay, the goal counter's pulse and the goal slot's effect.
#include "BoardFixture.h"

#include <cmath>

#include "board/model/CandyObj.h"
#include "board/skills/EffectManage.h"
#include "board/skills/LineAnim.h"
#include "engine/ComponentRegistry.h"
#include "engine/ParticleSystem.h"
#include "engine/Resources.h"
#include "engine/Time.h"
#include "framework/ApplicationManager.h"

using namespace boardtest;

namespace {

// Full template paths, as the spawn hook reports them. The live copies under a parent are looked
// up by the last part of the path.
constexpr const char* kRocket = "FXPre/Skill/Skill_Rocket/fx_special_rocket";
constexpr const char* kRocketExplode = "FXPre/Skill/Skill_Rocket/fx_rocket_explode";
constexpr float kCell = GameManage::kCellSize;

using Flight = EffectManage::RocketFlight;

// Checks the flight arithmetic alone, without a board. The first half flies towards larger
// coordinates but starts 0.38, half a cell, behind the centre, and the second half mirrors it.
TEST(RocketFlights, HalvesStopAtTheirSidesPointsAtTwelveAndAHalfUnitsASecond) {
    const float c = 0.38f;  // any centre: the flights are measured from it
    struct Case {
        const char* what;
        std::vector<float> stops;
        float fwdDistance, backDistance;
    };
    // A cell is 0.76 wide, so a stop n cells away costs n * 0.76 + 0.38: three cells give 2.28 +
    // 0.38 = 2.66. A half without a stop on its side flies 10. Two stops serve one half each, in
    // either order, but a first stop on the centre leaves both halves free even when a second one
    // follows.
    const Case cases[] = {
        {"no stop", {}, 10, 10},
        {"blocker three cells right", {c + 3 * kCell}, 2.66f, 10},
        {"blocker two cells left", {c - 2 * kCell}, 10, 1.9f},
        {"stop on the centre", {c}, 10, 10},
        {"right first", {c + kCell, c - 4 * kCell}, 1.14f, 3.42f},
        {"left first", {c - kCell, c + 4 * kCell}, 3.42f, 1.14f},
        {"first on the centre", {c, c + 2 * kCell}, 10, 10},
        {"a third point is ignored", {c + kCell, c - kCell, c + 0.5f}, 1.14f, 1.14f},
    };
    for (const auto& k : cases) {
        for (bool vertical : {false, true}) {
            const auto h = EffectManage::RocketFlights(c, k.stops, vertical);
            // Each case runs as a row and as a column; the distances must agree, and only the
            // angles differ by a quarter turn.
            SCOPED_TRACE(std::string(k.what) + (vertical ? " (column)" : " (row)"));
            EXPECT_NEAR(h[0].start, c - 0.38f, 1e-5f);
            EXPECT_NEAR(h[1].start, c + 0.38f, 1e-5f);
            EXPECT_FLOAT_EQ(h[0].angle, vertical ? 90.0f : 0.0f);
            EXPECT_FLOAT_EQ(h[1].angle, vertical ? 270.0f : 180.0f);
            EXPECT_NEAR(h[0].distance, k.fwdDistance, 1e-4f);
            EXPECT_NEAR(h[1].distance, k.backDistance, 1e-4f);
            for (const auto& half : h) {
                EXPECT_NEAR(half.duration, half.distance / 12.5f, 1e-5f);
                // The flag follows from the distance: a half that flies its full 10 units has met
                // nothing and is not marked as stopping.
                EXPECT_EQ(half.stops, half.distance < 10);
            }
        }
    }
    EXPECT_NEAR(EffectManage::RocketFlights(c, {c + 3 * kCell}, false)[0].duration, 0.2128f, 1e-5f);
}

// Plays effects on a text board and observes them in two ways: the spawn hook keeps a lasting
// record of what was started and where, while Live looks at the copies still active under a
// parent. A test needs both to tell an effect that ended from one that never began.
class SkillFxTest : public BoardTest {
protected:
    void SetUp() override {
        BoardTest::SetUp();
        // The hub runs the frame timers that return pooled copies and play
        // the delayed steps.
        ApplicationManager::Init();
        // Templates name their components as text, so these types have to be registered before a
        // template that uses them is copied.
        engine::ComponentRegistry::Register<CandyParPool>("CandyParPool");
        engine::ComponentRegistry::Register<LineAnim>("LineAnim");
        engine::ComponentRegistry::Register<MQLineAnim>("MQLineAnim");
        lib_ = EffectManage::Ensure();
        // Each spawn is appended in order with its path and position, and the entry stays after
        // the copy has gone.
        lib_->onSpawn = [this](const std::string& path, engine::Vec3 at) { spawned_.push_back({path, at}); };
    }
    // Each row shifts six keys by one, so neighbours differ along rows and columns and no line
    // stands on the 7 x 7 board.
    void Board7() {
        board_ = TextBoard({"A B C D E F A", "B C D E F A B", "C D E F A B C", "D E F A B C D", "E F A B C D E",
                            "F A B C D E F", "A B C D E F A"});
    }
    engine::Transform* Parent() { return lib_->ParticleParent(); }
    // Counts direct children with this name that are still active; a copy that was switched off no
    // longer counts, and a null parent gives 0.
    int Live(engine::Transform* parent, const std::string& name) {
        int n = 0;
        for (int i = 0; parent && i < parent->childCount(); ++i) {
            auto* go = parent->GetChild(i)->gameObject();
            if (go->name() == name && go->activeSelf()) ++n;
        }
        return n;
    }
    // Returns the positions in spawn order, which the rocket tests rely on to tell the two halves
    // of a line apart.
    std::vector<engine::Vec3> SpawnsOf(const std::string& path) const {
        std::vector<engine::Vec3> out;
        for (const auto& [p, at] : spawned_)
            if (p == path) out.push_back(at);
        return out;
    }
    // Steps whole frames until `seconds` more of game time have passed.
    void Advance(float seconds) { rt().Step(static_cast<int>(std::ceil(seconds * 60 - 1e-3f))); }

    // Null until a test lays its own board; SetUp does not lay one.
    GameManage* board_ = nullptr;
    EffectManage* lib_ = nullptr;
    // Not emptied between the steps of a test, so a test that counts afresh clears it first.
    std::vector<std::pair<std::string, engine::Vec3>> spawned_;
};

TEST_F(SkillFxTest, TheSwapPartnersSideGivesTheDirectionCodeAndTurn) {
    board_ = TextBoard({"A B C D", "D E F A", "A B C D"});
    Candy* a = board_->GetCandy(1, 1);
    Candy* left = board_->GetCandy(1, 0);
    Candy* right = board_->GetCandy(1, 2);
    Candy* below = board_->GetCandy(0, 1);
    Candy* above = board_->GetCandy(2, 1);
    Candy* diagonal = board_->GetCandy(0, 3);
    struct Case {
        const Candy* b;
        int code;
        float degrees;
    };
    // Row 0 is the bottom row, so the partner at 0,1 is below. The diagonal one at 0,3 is below
    // and to the right of 1,1 and still gets code 3: a difference in rows is decided before one in
    // columns.
    for (const auto& k : {Case{left, 1, 180}, Case{right, 2, 0}, Case{below, 3, 270}, Case{above, 4, 90},
                          Case{diagonal, 3, 270}}) {
        EXPECT_EQ(EffectManage::DirectionCode(a, k.b), k.code);
        float deg = -1;
        EXPECT_TRUE(EffectManage::DirectionAngle(k.code, deg));
        EXPECT_FLOAT_EQ(deg, k.degrees);
    }
    // Codes outside 1 to 4 are refused and the caller's angle is left as it was, which the 42
    // shows.
    float deg = 42;
    EXPECT_FALSE(EffectManage::DirectionAngle(0, deg));
    EXPECT_FALSE(EffectManage::DirectionAngle(5, deg));
    EXPECT_FLOAT_EQ(deg, 42);
}

TEST_F(SkillFxTest, ARowRocketStoppedByABlockerBurstsOnItAndTheOtherHalfFliesOut) {
    Board7();
    const engine::Vec3 cell = GameManage::GetPositionByRowCol(3, 1);
    const engine::Vec3 blocker = GameManage::GetPositionByRowCol(3, 4);
    // The stops are passed as positions, not cells. This one is three cells to the right, so the
    // first half has a stop and the second has none.
    lib_->PlaySkillEff_H(3, 1, 0, {blocker});
    ASSERT_EQ(Live(Parent(), "fx_special_rocket"), 2);
    const auto starts = SpawnsOf(kRocket);
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_NEAR(starts[0].x, cell.x - 0.38f, 1e-5f);
    EXPECT_NEAR(starts[1].x, cell.x + 0.38f, 1e-5f);
    EXPECT_FLOAT_EQ(starts[0].y, cell.y);

    // 2.66 units at 12.5 a second: the right half lands on the blocker after 0.2128 s.
    rt().Step(12);  // 0.2 s
    // 0.2128 s is 12.8 frames: after 12 frames both halves still fly, and after 14 the right one
    // has burst.
    EXPECT_TRUE(SpawnsOf(kRocketExplode).empty());
    EXPECT_EQ(Live(Parent(), "fx_special_rocket"), 2);
    rt().Step(2);
    const auto booms = SpawnsOf(kRocketExplode);
    ASSERT_EQ(booms.size(), 1u);
    // The start half a cell behind the centre cancels out: -0.38 + 2.66 = 2.28, three cells, so
    // the burst lies on the blocker's centre.
    EXPECT_NEAR(booms[0].x, blocker.x, 1e-4f);
    EXPECT_NEAR(booms[0].y, blocker.y, 1e-4f);
    EXPECT_EQ(Live(Parent(), "fx_special_rocket"), 1);
    EXPECT_EQ(Live(Parent(), "fx_rocket_explode"), 1);

    // The left half flies its full 10 units in 0.8 s and bursts nowhere.
    Advance(0.6f);
    EXPECT_EQ(Live(Parent(), "fx_special_rocket"), 0);
    EXPECT_EQ(SpawnsOf(kRocketExplode).size(), 1u);
    // Both halves have gone back to the pool under their name, ready for reuse, the one that burst
    // as well as the one that flew out.
    EXPECT_EQ(SceneObjectManager::PoolCount("fx_special_rocket"), 2u);
    // The burst goes after its 2 s.
    Advance(1.8f);
    EXPECT_EQ(Live(Parent(), "fx_rocket_explode"), 0);
}

TEST_F(SkillFxTest, AColumnRocketFliesUpAndDownTurnedAndNothingFliesOffTheBoard) {
    Board7();
    const engine::Vec3 cell = GameManage::GetPositionByRowCol(2, 5);
    lib_->PlaySkillEff_V(2, 5, 0, {GameManage::GetPositionByRowCol(0, 5)});
    auto* p = Parent();
    // Collects the halves in child order: the first is the one flying up, which starts below the
    // cell's centre, and the second is the one flying down.
    std::vector<engine::Transform*> halves;
    for (int i = 0; i < p->childCount(); ++i)
        if (p->GetChild(i)->gameObject()->name() == "fx_special_rocket") halves.push_back(p->GetChild(i));
    ASSERT_EQ(halves.size(), 2u);
    EXPECT_NEAR(halves[0]->localPosition().y, cell.y - 0.38f, 1e-5f);
    EXPECT_FLOAT_EQ(halves[0]->localEulerAngles().z, 90);
    EXPECT_FLOAT_EQ(halves[1]->localEulerAngles().z, 270);
    // The down half stops two cells below: 1.9 units in 0.152 s.
    rt().Step(10);
    // 0.152 s is 9.1 frames, so ten are enough for the lower half to land. The upper half has no
    // stop and adds no burst.
    EXPECT_EQ(SpawnsOf(kRocketExplode).size(), 1u);
    EXPECT_NEAR(SpawnsOf(kRocketExplode)[0].y, GameManage::GetPositionByRowCol(0, 5).y, 1e-4f);

    // Without this the two rockets above would still be in the record when it is checked for being
    // empty.
    spawned_.clear();
    struct Off {
        bool vertical;
        int row, col;
    };
    for (const auto& o : {Off{false, -1, 2}, Off{false, 7, 2}, Off{true, 2, -1}, Off{true, 2, 7}}) {
        if (o.vertical) {
            lib_->PlaySkillEff_V(o.row, o.col, 0, {});
            lib_->PlaySkillEff_3V(o.row, o.col, 0, {}, {}, {});
        } else {
            lib_->PlaySkillEff_H(o.row, o.col, 0, {});
            lib_->PlaySkillEff_3H(o.row, o.col, 0, {}, {}, {});
        }
    }
    EXPECT_TRUE(SpawnsOf(kRocket).empty());
}

TEST_F(SkillFxTest, TripleSweepsAtTheEdgesFlyOnlyTheLinesOnTheBoard) {
    Board7();
    // Turns spawn positions back into row numbers. A row's two halves share their height, so every
    // second spawn is enough, and rounding takes up float error: a sweep at row 3 spawns six
    // halves, read at 0, 2 and 4 as rows 2, 3 and 4.
    auto rowsOf = [this] {
        std::vector<int> rows;
        const auto at = SpawnsOf(kRocket);
        for (std::size_t i = 0; i < at.size(); i += 2)
            rows.push_back(static_cast<int>(std::lround((at[i].y - GameManage::GetPositionByRowCol(0, 0).y) / kCell)));
        return rows;
    };
    // The same for columns, where the two halves share x instead of y.
    auto colsOf = [this] {
        std::vector<int> cols;
        const auto at = SpawnsOf(kRocket);
        for (std::size_t i = 0; i < at.size(); i += 2)
            cols.push_back(static_cast<int>(std::lround((at[i].x - GameManage::GetPositionByRowCol(0, 0).x) / kCell)));
        return cols;
    };
    struct Case {
        bool vertical;
        int line;
        std::vector<int> lines;
    };
    const Case cases[] = {
        {false, 0, {0, 1}}, {false, 6, {5, 6}}, {false, 3, {2, 3, 4}},
        {true, 0, {0, 1}},  {true, 6, {5, 6}},  {true, 3, {2, 3, 4}},
    };
    for (const auto& k : cases) {
        spawned_.clear();
        if (k.vertical) lib_->PlaySkillEff_3V(2, k.line, 0, {}, {}, {});
        else lib_->PlaySkillEff_3H(k.line, 2, 0, {}, {}, {});
        EXPECT_EQ(k.vertical ? colsOf() : rowsOf(), k.lines) << (k.vertical ? "columns at " : "rows at ") << k.line;
    }
}

TEST_F(SkillFxTest, TheRippleNudgesOnlyIdleSkillRemovablePiecesAndHoldsTheBoard) {
    board_ = TextBoard({"A B C D E F A", "B C D E F A B", "C D E F A B C", "D! E F A B C D", "E F A B C D E",
                        "F A B C D E F", "A B C D! E F A"});
    // Reads the sprite's offset inside its piece, as the nudge moves the sprite. A missing piece
    // or sprite gives 99, which cannot pass the final check for 0.
    auto sprite = [this](int r, int c) {
        auto* p = dynamic_cast<CandyObj*>(board_->GetCandy(r, c));
        return p && p->candySprite ? p->candySprite->transform()->localPosition() : engine::Vec3{99, 99, 99};
    };
    // delayTime is a point in game time, not a length, so the expectations are built on the time
    // just before the call.
    const float t0 = engine::Time::time();
    lib_->PlayBoomAnim2(board_->GetCandy(3, 3), 0.1f);
    // At the call: the outer ring's nudge ends 0.16 + 0.1 + 0.15 + 0.3 s later.
    EXPECT_NEAR(board_->delayTime, t0 + 0.71f, 1e-4f);

    // Ring 3 (the board's edge) moves 0.4 over 0.12 s, starting 0.15 s in.
    Advance(0.15f + 0.06f);
    struct Case {
        int r, c;
        int dx, dy;  // signs of the nudge
    };
    // At 0.21 s the edge pieces are halfway through their nudge. Corners move along both axes,
    // while other edge pieces move straight out: 4,0 goes left without rising, although it lies
    // above the centre's row. The centre and the inner piece at 4,4 show no offset at this moment.
    // The last two are the pieces marked with ! in the text board.
    const Case cases[] = {
        {6, 0, -1, 1}, {0, 0, -1, -1}, {4, 0, -1, 0},  {6, 6, 1, 1}, {0, 6, 1, -1},
        {2, 6, 1, 0},  {6, 2, 0, 1},   {0, 4, 0, -1},  {4, 4, 0, 0}, {3, 3, 0, 0},
        // Pieces already being removed stay still.
        {3, 0, 0, 0},  {0, 3, 0, 0},
    };
    for (const auto& k : cases) {
        const engine::Vec3 at = sprite(k.r, k.c);
        // Offsets of up to a thousandth count as standing still.
        auto sign = [](float v) { return v > 1e-3f ? 1 : (v < -1e-3f ? -1 : 0); };
        EXPECT_EQ(sign(at.x), k.dx) << k.r << "," << k.c << " x " << at.x;
        EXPECT_EQ(sign(at.y), k.dy) << k.r << "," << k.c << " y " << at.y;
    }
    // 0.3 s after the call the slide back holds the board to 0.3 + 0.26 + 0.15 + 0.02 s.
    Advance(0.3f - 0.21f + 1.0f / 60);
    EXPECT_NEAR(board_->delayTime, t0 + 0.73f, 0.02f);
    // The tolerance above reaches down to the first hold of 0.71 s, so this line is what shows
    // that the hold was really extended.
    EXPECT_GT(board_->delayTime, t0 + 0.71f);
    Advance(0.6f);
    for (const auto& k : cases) EXPECT_NEAR(sprite(k.r, k.c).x, 0, 1e-4f) << k.r << "," << k.c;
}

TEST_F(SkillFxTest, GetRoundListsTheSquareRowByRowInsideTheBoard) {
    board_ = TextBoard({"A B C", "D . F", "A B C"});
    // The centre belongs to the list but an empty cell does not: around 0,0 the board offers four
    // cells, and the hole at 1,1 leaves three. Around the hole itself eight of nine remain, and a
    // square wholly off the board gives an empty list.
    EXPECT_EQ(Cells(EffectManage::GetRound(0, 0, 1)), (std::vector<std::string>{"0,0", "0,1", "1,0"}));
    EXPECT_EQ(Cells(EffectManage::GetRound(1, 1, 1)).size(), 8u);
    EXPECT_TRUE(EffectManage::GetRound(9, 9, 1).empty());
}

TEST_F(SkillFxTest, APieceTurningSpecialShowsItsFlashByWhatItBecomes) {
    board_ = TextBoard({"A B C", "D E F"});
    struct Case {
        SkillType skill;
        std::string child;  // "" when nothing shows
        bool staysAfterASecond;
    };
    const Case cases[] = {
        {SkillType::SkillH, "", false},
        {SkillType::SkillV, "", false},
        {SkillType::SkillC, "Caiqiu_static_light", true},
        {SkillType::SkillT, "Candy_compose", false},
        {SkillType::SkillF, "Candy_compose", false},
    };
    int col = 0;
    for (const auto& k : cases) {
        // Five cases share three pieces. The bomb and plane cases reuse the pieces of the two
        // rocket cases, on which nothing was shown, so no earlier effect is in the way.
        Candy* piece = board_->GetCandy(1, col++ % 3);
        ASSERT_NE(piece, nullptr);
        ASSERT_NE(piece->fxParent.Get(), nullptr);
        // What the piece is about to become decides the flash, so it must be set before the call.
        piece->changeToSkillType = k.skill;
        const std::size_t before = spawned_.size();
        BoardServices::SetSkills(std::make_shared<EffectSkills>());
        BoardServices::Skills().PlayCandyCompose(piece);
        SCOPED_TRACE(static_cast<int>(k.skill));
        if (k.child.empty()) {
            EXPECT_EQ(spawned_.size(), before);
            continue;
        }
        auto* fx = piece->fxParent.Get();
        ASSERT_EQ(Live(fx, k.child), 1);
        if (k.child == "Candy_compose") {
            auto* light = fx->Find("Candy_compose/Candy_compose_light");
            ASSERT_NE(light, nullptr);
            // The flash takes its tint from the piece's colour; comparing the red channel is
            // enough to show that it was applied.
            EXPECT_FLOAT_EQ(light->gameObject()->GetComponent<engine::ParticleSystem>()->startColor.r,
                            EffectManage::CandyColour(piece->candyType).r);
        }
        // Slightly over a second: a one-second flash has ended, while the colour ball's glow must
        // still be there and is then removed by hand.
        Advance(1.05f);
        EXPECT_EQ(Live(fx, k.child), k.staysAfterASecond ? 1 : 0);
        if (k.staysAfterASecond) engine::DestroyImmediate(fx->Find(k.child)->gameObject());
    }
}

TEST_F(SkillFxTest, TheSwapTrailIsTurnedTowardsThePartner) {
    board_ = TextBoard({"A B C", "D E F"});
    BoardServices::SetSkills(std::make_shared<EffectSkills>());
    Candy* piece = board_->GetCandy(0, 1);
    for (const auto& [code, deg] : std::vector<std::pair<int, float>>{{1, 180}, {2, 0}, {3, 270}, {4, 90}}) {
        BoardServices::Skills().PlayCandySwop(piece, code);
        // The copy just played is read as the parent's last child, and the name check below guards
        // that assumption.
        auto* copy = Parent()->GetChild(Parent()->childCount() - 1);
        EXPECT_EQ(copy->gameObject()->name(), "Candy_Swop");
        EXPECT_FLOAT_EQ(copy->localEulerAngles().z, deg) << code;
        Advance(1.05f);
    }
    BoardServices::Skills().PlayCaiqiuGenerate(piece);
    // Unlike the swap trail, this effect hangs under the piece itself, so it is looked for there.
    EXPECT_EQ(Live(piece->fxParent.Get(), "Caiqiu_generate"), 1);
    Advance(1.05f);
    EXPECT_EQ(Live(piece->fxParent.Get(), "Caiqiu_generate"), 0);
}

TEST_F(SkillFxTest, ThePulseEndsAtOneFromAnyStartScale) {
    auto* go = engine::GameObject::Create("goalCount");
    auto* t = go->transform();
    // The three starts stand for a counter at rest and for one caught smaller or larger than its
    // normal size, as when a new pulse begins before the last one ended.
    for (float start : {1.0f, 0.3f, 1.7f}) {
        t->SetLocalScale({start, start, start});
        EffectManage::PlayScale(t);
        Advance(0.2f);
        // The peak of 1.1 at 0.2 s is checked for a start at rest; for the other starts only the
        // end matters.
        if (start == 1.0f) {
            EXPECT_NEAR(t->localScale().x, 1.1f, 0.02f);
        }
        Advance(0.25f);
        // At 0.45 s the pulse must still be under way, and at 0.6 s it must stand at exactly 1, so
        // that repeated pulses cannot let the size drift.
        EXPECT_NE(t->localScale().x, 1.0f);
        Advance(0.15f);
        EXPECT_FLOAT_EQ(t->localScale().x, 1.0f) << "from " << start;
        EXPECT_FLOAT_EQ(t->localScale().y, 1.0f);
    }
}

struct SlotScene : LevelSceneServices {
    engine::Ref<engine::Transform> slot;
    // Offers a parent for index 2 and null for any other, so one scene serves both the found and
    // the missing slot.
    engine::Transform* TargetMoveParent(int index) override { return index == 2 ? slot.Get() : nullptr; }
};

TEST_F(SkillFxTest, TheGoalSlotEffectGoesUnderItsSlotForTwoSeconds) {
    auto scene = std::make_shared<SlotScene>();
    auto* slot = engine::GameObject::Create("TargetMove2");
    scene->slot = engine::Ref<engine::Transform>(slot->transform());
    BoardServices::SetScene(scene);
    lib_->PlayUICollect("collect_jelly", 2);
    lib_->PlayUICollect("collect_bear", 1);  // no such slot: nothing
    EXPECT_EQ(Live(slot->transform(), "collect_jelly"), 1);
    // One spawn from two calls: the call for slot 1 started nothing, neither in its slot nor
    // elsewhere.
    EXPECT_EQ(spawned_.size(), 1u);
    Advance(1.9f);
    EXPECT_EQ(Live(slot->transform(), "collect_jelly"), 1);
    Advance(0.15f);
    EXPECT_EQ(Live(slot->transform(), "collect_jelly"), 0);
}

TEST_F(SkillFxTest, ABoltStartsAfterItsDelayAndNotAtAllForAPieceThatWent) {
    board_ = TextBoard({"A B C D", "D E F A"});
    Candy* ball = board_->GetCandy(0, 0);
    // Three bolts are ordered with delays of 0.25, 0.1 and 0.1 s, and none may show before its
    // delay has passed.
    lib_->PlaySkillCEff(ball, board_->GetCandy(1, 3), 0.25f, 0.2f);
    lib_->PlaySkillMQEff(ball, board_->GetCandy(1, 2), 0.1f, 0.2f);
    Candy* gone = board_->GetCandy(1, 1);
    lib_->PlaySkillCEff(ball, gone, 0.1f, 0.2f);
    // The third bolt's target is destroyed after the bolt was ordered but before it starts, so the
    // target has to be looked at again when the delay ends.
    BoardServices::Scene().DestroyCandyObject(gone, 0);
    rt().Step(1);
    EXPECT_EQ(Live(Parent(), "caiqiu_line") + Live(Parent(), "moqiu_line"), 0);
    Advance(0.12f);
    EXPECT_EQ(Live(Parent(), "moqiu_line"), 1);
    // Nine frames, 0.15 s, have passed. The doomed bolt's 0.1 s is over, so a count of 0 here
    // means that it was dropped and not merely late.
    EXPECT_EQ(Live(Parent(), "caiqiu_line"), 0);
    Advance(0.15f);
    // At 0.3 s the first bolt has started, and a count of exactly one rules out the dropped one
    // again.
    ASSERT_EQ(Live(Parent(), "caiqiu_line"), 1);
    EXPECT_NE(Parent()->Find("caiqiu_line")->gameObject()->GetComponent<LineAnim>(), nullptr);
    EXPECT_NE(Parent()->Find("moqiu_line")->gameObject()->GetComponent<MQLineAnim>(), nullptr);
}

TEST_F(SkillFxTest, MergesAndBlastsGoWhereTheyBelongForTheirLifetimes) {
    board_ = TextBoard({"A B C", "D E F"});
    Candy* a = board_->GetCandy(0, 0);
    Candy* b = board_->GetCandy(0, 1);
    auto* fx = GameManage::Instance()->FXObjParent.Get();
    // One row per effect: how to start it, where its copy must hang, its name and how long it
    // lives. The parent is a function, so it is looked up when the row runs and not when the table
    // is built.
    struct Case {
        std::function<void()> play;
        std::function<engine::Transform*()> parent;
        std::string name;
        float lifetime;  // < 0: stays
    };
    auto particles = [this] { return Parent(); };
    auto onA = [a] { return a->fxParent.Get(); };
    const Case cases[] = {
        {[&] { lib_->PlaySkillEffT(0, 1, 0); }, particles, "Skill_Tnt_explode", 1.5f},
        {[&] { lib_->PlaySkillEffT2(0, 1, 0); }, particles, "Skill_Tnt_explode2", 1.5f},
        {[&] { lib_->PlaySkillEffQiQiu(0, 1, 0); }, particles, "Skill_qiqiu", 1},
        {[&] { lib_->PlayTntBoomAnim(a); }, [fx] { return fx; }, "Skill_Tnt_tnt", 2},
        {[&] { lib_->PlayAirplaneBomb(a); }, particles, "Skill_shizi2", 2},
        {[&] { lib_->PlayAirPlaneClear(1, 2); }, particles, "fx_huixuanbiao_explode", 2},
        {[&] { lib_->PlaySkillSwopCC(0.1f, 0.2f); }, particles, "caiqiu_skill_swop", 4},
        {[&] { lib_->PlaySkillComposeCCEnd(0.1f, 0.2f); }, particles, "Double_Caiqiu_end", 4},
        {[&] { lib_->PlayCandySkillComposeHVLight(a, 0.5f); }, onA, "Candy_skill_HV_compose_light", 0.5f},
        {[&] { lib_->PlayCandySkillComposeHVBoom(a); }, particles, "Candy_skill_HV_compose_boom", 1},
        {[&] { lib_->PlayFHVswap(a, b, 0.6f); }, [fx] { return fx; }, "fx_swap_tnt_rocket", 0.6f},
        {[&] { lib_->PlayNewPropEff(a); }, particles, "fx_ui_newProp", 2},
        {[&] { lib_->PlayTShakeEff(a); }, onA, "Skill_T2_candy_light", -1},
        {[&] { lib_->PlayCaiqiuLight(a->fxParent->gameObject()); }, onA, "caiqiu_light", -1},
        {[&] { lib_->PlayMQLight(a->fxParent->gameObject(), 0.7f); }, onA, "moqiu_light", 0.7f},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        k.play();
        ASSERT_EQ(Live(k.parent(), k.name), 1);
        // A negative lifetime marks an effect that does not end by itself: it must outlast 3 s and
        // is then destroyed here.
        if (k.lifetime < 0) {
            Advance(3);
            EXPECT_EQ(Live(k.parent(), k.name), 1);
            engine::DestroyImmediate(k.parent()->Find(k.name)->gameObject());
            continue;
        }
        // Brackets the lifetime from both sides: for 0.5 s the copy must be active after 27 frames
        // and gone after 33.
        Advance(k.lifetime - 0.05f);
        EXPECT_EQ(Live(k.parent(), k.name), 1);
        Advance(0.1f);
        EXPECT_EQ(Live(k.parent(), k.name), 0);
    }
    // The merge's boom comes after its delay, on the first piece's cell.
    spawned_.clear();
    lib_->PlayBBoom(a, b, 0.3f);
    // The lights show on both pieces at once, while the boom has to wait: it is absent at 0.25 s
    // and there at 0.35 s.
    EXPECT_EQ(Live(a->fxParent.Get(), "Candy_skill_3HV_compose_light"), 1);
    EXPECT_EQ(Live(b->fxParent.Get(), "Candy_skill_3HV_compose_light"), 1);
    EXPECT_EQ(Parent()->Find("Candy_skill_3HV_compose_line")->localEulerAngles().z, 0);  // b is to the right
    const std::string boom = "FXPre/Candy_skill_compose/Candy_skill_3HV_compose/Candy_skill_3HV_compose_boom";
    Advance(0.25f);
    EXPECT_TRUE(SpawnsOf(boom).empty());
    Advance(0.1f);
    ASSERT_EQ(SpawnsOf(boom).size(), 1u);
    EXPECT_FLOAT_EQ(SpawnsOf(boom)[0].x, GameManage::GetPositionByRowCol(0, 0).x);
}

// The bomb pair goes on when its animation ends, or when it should have.
class TwoTntTest : public OwnAssetsBoardTest {
protected:
    void SetUp() override {
        OwnAssetsBoardTest::SetUp();
        ApplicationManager::Init();
        lib_ = EffectManage::Ensure();
        board_ = TextBoard({"A B", "C D"});
    }
    // Frames until the action ran, or -1 within five seconds.
    int FramesUntilAction(bool* destroyedFirst = nullptr) {
        // Stays -1 when the action does not run within 300 frames, and also if it ran inside the
        // call itself, as the loop would then never start.
        int frames = -1;
        bool ran = false;
        auto* fx = GameManage::Instance()->FXObjParent.Get();
        lib_->PlayTwoTNT(board_->GetCandy(0, 0), board_->GetCandy(0, 1), [&] {
            ran = true;
            if (destroyedFirst) *destroyedFirst = !fx->Find("Skill_Tnt_tnt");
        });
        // Steps one frame at a time and stops at the first one in which the action ran, so the
        // result is exact to a frame.
        for (int f = 1; f <= 300 && !ran; ++f) {
            rt().Step(1);
            if (ran) frames = f;
        }
        return frames;
    }
    EffectManage* lib_ = nullptr;
    GameManage* board_ = nullptr;
};

TEST_F(TwoTntTest, TheShippedAnimationEndsTheWaitAndTheCopyGoesFirst) {
    bool destroyedFirst = false;
    const int frames = FramesUntilAction(&destroyedFirst);
    // 0.9 s at 60 frames a second is 54 frames; two more are allowed for the end to be noticed.
    EXPECT_GE(frames, 54);  // Explode2 lasts 0.9 s
    EXPECT_LE(frames, 56);
    // This text is logged when the wait ends by the fallback, so its absence shows that the
    // animation itself reported its end.
    EXPECT_FALSE(log_->Contains("reported no end"));
    rt().Step(1);
    EXPECT_EQ(GameManage::Instance()->FXObjParent->Find("Skill_Tnt_tnt"), nullptr);
}

TEST_F(TwoTntTest, AMissingAnimationStillLetsThePairGoOn) {
    struct Case {
        const char* what;
        // Each case replaces the effect's template with this text, so the same call meets a
        // different defect.
        std::string tnt;  // the template's text
        int minFrames, maxFrames;
        bool logged;
    };
    // A valid skeleton that has an Idle animation but no Explode2.
    const std::string noExplode = R"({"name":"tnt_quiet","slots":[],"animations":{"Idle":{"duration":1}}})";
    const Case cases[] = {
        // The engine plays a missing animation as a second of nothing.
        {"skeleton without Explode2",
         R"({"name":"Skill_Tnt_tnt","children":[{"name":"tnt","components":[{"type":"SkeletonAnimation","skeletonData":"Skeletons/Board/tnt_quiet"}]}]})",
         59, 62, false},
        {"no skeleton at all", R"({"name":"Skill_Tnt_tnt","components":[{"type":"SpriteRenderer"}]})",
         static_cast<int>(EffectManage::kAnimationFallback * 60) + 5, static_cast<int>(EffectManage::kAnimationFallback * 60) + 8,
         true},
        {"skeleton data file missing",
         R"({"name":"Skill_Tnt_tnt","children":[{"name":"tnt","components":[{"type":"SkeletonAnimation","skeletonData":"Skeletons/Board/none"}]}]})",
         59, 62, false},
    };
    Write("Skeletons/Board/tnt_quiet.json", noExplode);
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Write("FXPre/Skill/Skill_T/Skill_Tnt_tnt.json", k.tnt);
        // Drops the loaded resources, so the template just written is read instead of the one from
        // the case before.
        engine::Resources::ClearCache();
        // The log is checked per case; an entry left from the case without a skeleton would fail
        // the next one.
        log_->Clear();
        const int frames = FramesUntilAction();
        EXPECT_GE(frames, k.minFrames);
        EXPECT_LE(frames, k.maxFrames);
        // A skeleton that lacks the animation or its data still ends after about a second, so
        // nothing is logged. Only the template with no skeleton runs into the fallback.
        EXPECT_EQ(log_->Contains("reported no end"), k.logged);
    }
    // A null action only removes the copy.
    lib_->PlayTwoTNT(board_->GetCandy(0, 0), nullptr, nullptr);
    rt().Step(150);
    EXPECT_EQ(GameManage::Instance()->FXObjParent->Find("Skill_Tnt_tnt"), nullptr);
}

}  // namespace
