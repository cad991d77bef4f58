// Each piece kind dressed from its key and table row: sprites, animated
// bodies, child objects, paths, draw orders and the specials.
#include "BoardFixture.h"

#include "board/model/CandyObj.h"
#include "board/model/ResManage.h"

using namespace boardtest;

namespace {

// Passes a null object through as null, so a caller can hand in a child that may not exist; a
// result that is used directly must come from an object known to carry a skeleton.
engine::SkeletonAnimation* Skeleton(engine::GameObject* go) {
    return go ? go->GetComponentInChildren<engine::SkeletonAnimation>(true) : nullptr;
}

// Names come in child order, and the tests compare whole lists, so both an extra child and a
// changed order of creation count as a failure.
std::vector<std::string> FxChildren(Candy* p) {
    std::vector<std::string> out;
    for (int i = 0; i < p->fxParent->childCount(); ++i) out.push_back(p->fxParent->GetChild(i)->gameObject()->name());
    return out;
}

// A missing renderer and a missing sprite both give the empty string, so a comparison with a name
// fails cleanly instead of reading through null.
std::string SpriteName(engine::SpriteRenderer* r) { return r && r->sprite() ? r->sprite()->name() : ""; }

}  // namespace

// Tests that build several boards in a loop destroy each one at the end of its pass, because the
// fixture is set up once per test and not once per table row.
class PieceLookTest : public BoardTest {};

TEST_F(PieceLookTest, StillPiecesAndTheirShadows) {
    // One row of text, so a case's col is simply the position of the token: A is column 0 and HP1
    // is column 7.
    auto* b = TextBoard({"A F G S2 Y1 H QQ HP1"});
    auto* bank = ResManage::Instance();
    struct Case {
        int col;
        int type;
        bool shadow;
        int order;
    };
    const Case cases[] = {{0, 0, true, 6}, {1, 5, true, 6}, {2, 6, true, 6},   {3, 8, false, 6},
                          {4, 31, false, 6}, {5, 41, false, 5}, {6, 118, false, 6}, {7, 153, false, 6}};
    for (const auto& k : cases) {
        Candy* p = b->GetCandy(0, k.col);
        SCOPED_TRACE(p->key);
        EXPECT_EQ(p->candyType, k.type);
        EXPECT_TRUE(p->candySprite->enabled());
        ASSERT_TRUE(p->candySprite->sprite());
        // Only the types 0 to 6 are used as an index into the bank here (0, 5 and 6 for A, F and
        // G); the other kinds must merely have some sprite.
        if (k.type < 7) {
            EXPECT_EQ(p->candySprite->sprite(), bank->CandySprite[static_cast<std::size_t>(k.type)]);
        }
        EXPECT_EQ(bool(p->candyShadowSprite->sprite()), k.shadow);
        EXPECT_EQ(p->candySprite->sortingOrder(), k.order);
    }
    EXPECT_EQ(SpriteName(b->GetCandy(0, 3)->candySprite.Get()), "GameScene/GameObj/Element/Candy/bear_2");
    EXPECT_EQ(b->GetCandy(0, 6)->nowSkillType, SkillType::Skill_QQ);  // the balloon carries its skill
    // The flags come from the row.
    EXPECT_TRUE(b->GetCandy(0, 0)->isCanDrop);
    // Column 3 is the S2 object, which neither drops nor changes, while the plain A of column 0
    // may drop.
    EXPECT_FALSE(b->GetCandy(0, 3)->isCanDrop);
    EXPECT_FALSE(b->GetCandy(0, 3)->isCanChange);
}

TEST_F(PieceLookTest, WoodChipperPaths) {
    // row and col give the head's cell, length counts the head as well as the body, and turn is
    // the cutter's rotation about z in degrees.
    struct Case {
        const char* name;
        std::vector<std::string> board;
        int row, col;
        std::size_t length;
        float turn;
    };
    // Text lists the top row first but row 0 is the bottom. For "upward" the head WDP1 is the last
    // string, so it stands at row 0; the path takes rows 0, 1 and 2, closes on the WDP3 at row 3
    // and never reaches the WDP2 at row 4, which makes 4 cells.
    const std::vector<Case> cases = {
        {"horizontal, three body cells", {"WDS1 WDS2 WDS2 WDS3 A"}, 0, 0, 4, 0},
        {"horizontal at the right edge", {"A A WDS1"}, 0, 2, 1, 0},
        {"to the left, the end closes it", {"A WDR3 WDS2 WDR1"}, 0, 3, 3, 180},
        // The body goes on through WDP2 only; the first WDP3 ends it.
        {"upward", {"WDP2", "WDP3", "WDP2", "WDP2", "WDP1"}, 0, 0, 4, 90},
        {"downward", {"WDT1", "WDT3", "A"}, 2, 0, 2, -90},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        auto* b = TextBoard(k.board);
        Candy* head = b->GetCandy(k.row, k.col);
        EXPECT_EQ(head->hcPath.size(), k.length);
        // The head is the first step of its own path, with 0 as the third value; a train's first
        // step has -1 there instead.
        EXPECT_EQ(head->hcPath.front(), (Candy::PathStep{k.row, k.col, 0}));
        EXPECT_FALSE(head->candySprite->enabled());
        ASSERT_EQ(FxChildren(head), (std::vector<std::string>{"fx_suimuji_remove"}));
        auto* cutter = head->fxParent->GetChild(0);
        EXPECT_EQ(cutter->localEulerAngles().z, k.turn);
        // The animation is picked by 10 less the path length: 4 cells give "suimuji_6_idle", a
        // lone head gives "suimuji_9_idle". The length is unsigned, so a case longer than 10 would
        // wrap round to a huge number.
        EXPECT_EQ(Skeleton(cutter->gameObject())->AnimationName(), "suimuji_" + std::to_string(10 - k.length) + "_idle");
        ASSERT_EQ(b->kacheList.size(), 1u);
        // Every cell of the path leads back to its head; the body parts draw nothing.
        for (const auto& s : head->hcPath) {
            EXPECT_EQ(b->FindKacheHead(s.row, s.col), head);
            // The head is left out because its hidden sprite was checked before the loop.
            if (s.row != k.row || s.col != k.col) {
                EXPECT_FALSE(b->GetCandy(s.row, s.col)->candySprite->enabled());
            }
        }
        engine::DestroyImmediate(b->gameObject());
    }
}

TEST_F(PieceLookTest, ATrainLooksTheWayItFirstDrives) {
    // Track up from the head to a station entered upwards.
    auto& lv = LevelManage::Instance();
    // The track has to be in place before TextBoard, since the train works out its path while the
    // board is being built.
    lv.down = {{"N", "N"}, {"HCGD2", "N"}, {"N", "N"}};
    auto* b = TextBoard({"HCZD3 A", "A A", "HCT A"});
    Candy* train = b->GetCandy(0, 0);
    EXPECT_EQ(train->hcPath, (std::vector<Candy::PathStep>{{0, 0, -1}, {1, 0, 2}, {2, 0, 2}}));
    // This is the direction of the second path step, not the -1 stored with the head's own cell
    // and not the 3 in the key HCZD3. The sprite ending in "_u" has to agree with it.
    EXPECT_EQ(train->hcDirection, 2);
    EXPECT_EQ(SpriteName(train->candySprite.Get()), "GameScene/GameObj/Element/Candy/huoche1_u");
    EXPECT_EQ(train->candySprite->sortingOrder(), 9);
    EXPECT_EQ(FxChildren(train), (std::vector<std::string>{"fx_huoche1", "fx_huoche2", "fx_huoche3", "fx_huoche4"}));
    // All four effects are created with the piece but stay switched off, so a train at rest shows
    // none of them.
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(train->fxParent->GetChild(i)->gameObject()->activeSelf());
    ASSERT_EQ(b->huocheList.size(), 1u);
    EXPECT_EQ(Candy::parseHCGDKey("HCGD5"), 5);
    // The number behind the prefix is the result; a key with another prefix and a prefix followed
    // by no number both give -1.
    EXPECT_EQ(Candy::parseHCGDKey("ICE1"), -1);
    EXPECT_EQ(Candy::parseHCGDKey("HCGDx"), -1);
}

TEST_F(PieceLookTest, AnimatedBodies) {
    // The first string is row 1 and the second row 0. The number after the colon is the part of a
    // piece that covers several cells.
    auto* b = TextBoard({"J J+ GT14:1 GT14:2", "JAR32 JZ03 MQ A"});
    Candy* bare = b->GetCandy(1, 0);
    EXPECT_TRUE(FxChildren(bare).empty());  // function 2 without a top: no animation
    EXPECT_FALSE(bare->Anim);
    Candy* covered = b->GetCandy(1, 1);
    ASSERT_TRUE(covered->Anim);
    EXPECT_EQ(covered->Anim->name(), "fx_cherry1");  // jelly A1 is of type 1
    Candy* can = b->GetCandy(1, 2);
    EXPECT_EQ(FxChildren(can), (std::vector<std::string>{"fx_guantou-heng"}));
    EXPECT_EQ(can->strawberryNum, 4);
    EXPECT_FALSE(can->checkNextLevel);
    EXPECT_FALSE(b->GetCandy(1, 3)->candySprite->enabled());  // part 2 is drawn by part 1
    // Dressing the can again does not build a second one.
    can->InitRes(true, 1);
    EXPECT_EQ(FxChildren(can).size(), 1u);
    Candy* jar = b->GetCandy(0, 0);
    ASSERT_EQ(FxChildren(jar), (std::vector<std::string>{"fx_yanliaoping"}));
    auto* jarAnim = Skeleton(jar->fxParent->GetChild(0)->gameObject());
    EXPECT_EQ(jarAnim->skeleton().skinName(), "lanse");  // the third colour
    EXPECT_EQ(jarAnim->AnimationName(), "1_idle");
    EXPECT_FALSE(jar->candySprite->enabled());
    Candy* ring = b->GetCandy(0, 1);
    ASSERT_EQ(FxChildren(ring), (std::vector<std::string>{"fx_remove_zhuansh1"}));
    auto* ringAnim = Skeleton(ring->fxParent->GetChild(0)->gameObject());
    // The animation is started without looping and then pushed one second forward by hand. The
    // test never asks for "hezibankai", so dressing the piece must already have arranged what
    // follows when "donghua1" ends.
    ringAnim->SetAnimation(0, "donghua1", false);
    ringAnim->Update(1.0f);
    EXPECT_EQ(ringAnim->AnimationName(), "hezibankai");
    Candy* ball = b->GetCandy(0, 2);
    ASSERT_TRUE(ball->Anim);
    EXPECT_FALSE(ball->candySprite->sprite());  // the still sprite goes when the animation comes
}

TEST_F(PieceLookTest, BlocksOfFourCells) {
    struct Case {
        const char* name;
        std::vector<std::int32_t> goals;
        int boxOrder;
        std::vector<int> berries;
    };
    // The box sits at 5 only when goal 1 is present without goal 4; otherwise it sits at 4. The
    // berries start one above the box, but they are not just shifted: from 6 they run up to 13,
    // while from 5 the last two share 11.
    const Case cases[] = {
        {"a cover goal without the drop goal", {1}, 5, {6, 7, 8, 9, 10, 11, 12, 13}},
        {"no cover goal", {21}, 4, {5, 6, 7, 8, 9, 10, 11, 11}},
        {"both", {1, 4}, 4, {5, 6, 7, 8, 9, 10, 11, 11}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // The goals must be set before the board is built, because the draw orders are chosen
        // while the pieces are dressed.
        LevelManage::Instance().iLevelType = k.goals;
        auto* b = TextBoard({"CM:1 CM:2", "CM:3 CM:4"});
        Candy* box = b->GetCandy(1, 0);
        EXPECT_EQ(box->candySprite->sortingOrder(), k.boxOrder);
        // Part 1 is the top left cell and draws the whole block, so its sprite is moved right and
        // down, towards the other three cells.
        EXPECT_EQ(box->candySprite->transform()->localPosition(), (engine::Vec3{0.38f, -0.38f, 0}));
        EXPECT_EQ(box->strawberryNum, 8);
        ASSERT_EQ(box->strawberryList.size(), 8u);
        std::vector<int> orders;
        for (auto& s : box->strawberryList) orders.push_back(s->GetComponentInChildren<engine::SpriteRenderer>()->sortingOrder());
        EXPECT_EQ(orders, k.berries);
        for (auto [r, c] : {std::pair{1, 1}, {0, 0}, {0, 1}}) EXPECT_FALSE(b->GetCandy(r, c)->candySprite->enabled());
        engine::DestroyImmediate(b->gameObject());
    }
    // The record is emptied before the board is built, because the lantern's idle calls are made
    // during the build.
    Calls().clear();
    auto* b = TextBoard({"Lantern:1 Lantern:2 HZ:1 HZ:2", "Lantern:3 Lantern:4 HZ:3 HZ:4"});
    Candy* lantern = b->GetCandy(1, 0);
    EXPECT_EQ(lantern->strawberryList.size(), 8u);
    // The list holds eight objects although the count is four, so the two must not be taken for
    // each other here; for the CM box both are 8.
    EXPECT_EQ(lantern->strawberryNum, 4);
    EXPECT_EQ(lantern->colorStatus, (std::array<int, 4>{1, 1, 1, 1}));
    std::vector<std::string> idles;
    for (const auto& c : Calls())
        if (c.rfind("PlayCaidengIdle", 0) == 0) idles.push_back(c);
    EXPECT_EQ(idles, (std::vector<std::string>{"PlayCaidengIdle 0", "PlayCaidengIdle 1", "PlayCaidengIdle 2", "PlayCaidengIdle 3"}));
    Candy* four = b->GetCandy(1, 2);
    EXPECT_EQ(FxChildren(four), (std::vector<std::string>{"fourcolor0", "fourcolor1", "fourcolor2", "fourcolor3", "fourcolor4", "fourcolor5"}));
    EXPECT_EQ(four->strawberryList.size(), 4u);  // the four colour segments
    EXPECT_EQ(four->candySprite->sortingOrder(), 6);
}

TEST_F(PieceLookTest, PottedPlantsGrowSticksToTheirKind) {
    auto* b = TextBoard({"SJ1 SJ2 SJ6", "SJ3 A SJ7"});
    // Sticks depend on the neighbours, so they are read only after a refresh of the finished
    // board.
    BoardServices::Mechanics().Refresh();
    auto stick = [&](int r, int c) {
        Candy* p = b->GetCandy(r, c);
        return p->Anim2 ? Skeleton(p->Anim2.Get())->AnimationName() : std::string("none");
    };
    // The ending is 3 with family to the right and below, and 2 with family below only. Neighbours
    // to the left or above do not count: SJ2 has SJ1 on its left and SJ3 has it above, yet both
    // get no stick, so each link is drawn from one side.
    EXPECT_EQ(stick(1, 0), "01_3");  // right and below of its family
    EXPECT_EQ(stick(1, 1), "none");  // SJ6 to the right is of the other family, A below
    EXPECT_EQ(stick(1, 2), "01_2");
    EXPECT_EQ(stick(0, 0), "none");
    EXPECT_EQ(Skeleton(b->GetCandy(1, 1)->Anim.Get())->AnimationName(), "04");  // SJ2's level animation
    EXPECT_EQ(Skeleton(b->GetCandy(0, 2)->Anim.Get())->AnimationName(), "04");  // SJ7 too
}

TEST_F(PieceLookTest, SpecialsTakeTheirColourlessKind) {
    struct Case {
        SkillType type;
        bool initGameSkill, initCandy;
        const char* key;
        int candyType;
        const char* effect;
        const char* sound;
    };
    // SkillH and SkillV share one effect and differ in its rotation. SkillC is the odd one: the
    // key stays "A" while the type becomes 6. An empty effect or sound means that none is
    // expected.
    const Case cases[] = {
        {SkillType::SkillH, false, false, "CandyH", 157, "fx_skill_H_static", "sound candy_compose"},
        {SkillType::SkillV, false, false, "CandyV", 158, "fx_skill_H_static", "sound candy_compose"},
        {SkillType::SkillT, true, false, "CandyT", 159, "Skill_Tnt_tnt", "sound prop_opening"},
        {SkillType::SkillF, false, true, "CandyF", 156, "fx_huixuanbiao_animation", ""},
        {SkillType::SkillC, false, false, "A", 6, "", "sound magic_compose"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.key);
        auto* b = TextBoard({"A"});
        Candy* p = b->GetCandy(0, 0);
        // Cleared after the build, so that only sounds made by the change itself are compared.
        Calls().clear();
        p->ChangeToSkill(k.type, k.initGameSkill, k.initCandy);
        EXPECT_EQ(p->nowSkillType, k.type);
        EXPECT_EQ(p->key, k.key);
        EXPECT_EQ(p->candyType, k.candyType);
        EXPECT_FALSE(p->candySprite->enabled());
        const auto children = FxChildren(p);
        // The effect is searched for and not compared as a whole list, because short-lived
        // creation effects may still hang beside it at this moment.
        if (*k.effect) {
            EXPECT_NE(std::find(children.begin(), children.end(), k.effect), children.end());
        }
        std::vector<std::string> sounds;
        for (const auto& c : Calls())
            if (c.rfind("sound", 0) == 0) sounds.push_back(c);
        EXPECT_EQ(sounds, *k.sound ? std::vector<std::string>{k.sound} : std::vector<std::string>{});
        if (k.type == SkillType::SkillH || k.type == SkillType::SkillV) {
            EXPECT_EQ(p->fxParent->GetChild(0)->localEulerAngles().z, k.type == SkillType::SkillH ? 90 : 0);
        }
        if (k.type == SkillType::SkillC) {
            EXPECT_TRUE(p->unCollect);
            EXPECT_EQ(p->candySkillSprite->sprite(), ResManage::Instance()->CandySprite[6]);
        }
        // Creation effects go after 1.5 s; the special's own look stays.
        rt().Step(95);
        // The exact count matters now: a creation effect left behind would make it 2, or 1 for
        // SkillC.
        EXPECT_EQ(FxChildren(p).size(), *k.effect ? 1u : 0u);
        engine::DestroyImmediate(b->gameObject());
    }
}

TEST_F(PieceLookTest, TheKindsAnswersComeFromTheRow) {
    auto* b = TextBoard({"A S1 H+ HCZD1 GT14"});
    struct Case {
        int col;
        bool match3, bySkill, byGround, byGroundSkill;
        int function;
    };
    // Being hit by a skill is true for each kind here, so it says nothing about the ground: only
    // S1 and GT14 answer to that. H cannot match in threes although a skill removes it.
    const Case cases[] = {{0, true, true, false, false, 0}, {1, false, true, true, true, 0}, {2, false, true, false, false, 0},
                          {3, false, true, false, false, 1}, {4, false, true, true, true, 13}};
    for (const auto& k : cases) {
        Candy* p = b->GetCandy(0, k.col);
        SCOPED_TRACE(p->key);
        EXPECT_EQ(p->CanMatch3(), k.match3);
        EXPECT_EQ(p->RemoveBySkill(), k.bySkill);
        EXPECT_EQ(p->ByGroundRemove(), k.byGround);
        EXPECT_EQ(p->RemoveByGroundSkill(), k.byGroundSkill);
        EXPECT_EQ(p->GetFunction(), k.function);
    }
    EXPECT_TRUE(b->GetCandy(0, 1)->HasNextLevel());
    EXPECT_FALSE(b->GetCandy(0, 0)->HasNextLevel());
    Calls().clear();
    b->GetCandy(0, 0)->UseSkill(SkillType::SkillT, 0);
    b->GetCandy(0, 0)->PlaySwop(3);
    // The whole record is compared, so each call must be passed on exactly once, in this order and
    // with nothing else beside it.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"UseSkill SkillT 0 at 0,0", "PlayCandySwop 3"}));
}
