// The floor layer: border pieces by the corner rules, ground queries, portal
// effects and the tutorial's cell highlights.
#include "LayerFixture.h"

#include <algorithm>
#include <set>

#include "board/model/Floor.h"
#include "board/model/GuideManage.h"
#include "board/model/ResManage.h"
#include "engine/SpriteRenderer.h"
#include "framework/SceneObjectManager.h"

using namespace boardtest;

namespace {

// A number of half cells, as "3" or "2.5".
std::string Half(float v) {
    const long twice = std::lround(v * 2);
    return twice % 2 == 0 ? std::to_string(twice / 2) : std::to_string(twice / 2) + ".5";
}

// Every border piece as "Type Direction (x,y)", the point it marks in half
// cells from the board's lower-left corner (a cell's centre is at (2c+1, 2r+1)).
std::multiset<std::string> Borders(GameManage* b) {
    const auto* bank = ResManage::Instance();
    const char* const dirs[] = {"Left", "Top", "Right", "Bot"};
    std::multiset<std::string> out;
    auto* parent = b->CornerObjParent.Get();
    for (int i = 0; i < parent->childCount(); ++i) {
        auto* go = parent->GetChild(i)->gameObject();
        if (!go->activeSelf()) continue;
        const auto& sprite = go->GetComponent<engine::SpriteRenderer>()->sprite();
        std::string what = "?";
        for (int d = 0; d < 4; ++d) {
            if (sprite == ResManage::At(bank->OutSidelCorner2, d)) what = std::string("OutSide ") + dirs[d];
            if (sprite == ResManage::At(bank->LineCorner2, d)) what = std::string("Line ") + dirs[d];
            if (sprite == ResManage::At(bank->InteriorCorner2, d)) what = std::string("Interior ") + dirs[d];
        }
        const auto p = go->transform()->localPosition();
        const float x = (p.x + DataManage::GribWidth * 0.38f) / 0.38f, y = p.y / 0.38f - 1;
        out.insert(what + " (" + Half(x) + "," + Half(y) + ")");
    }
    return out;
}

}  // namespace

class FloorLayerTest : public LayerTest {
protected:
    GameManage* Laid(const std::vector<std::string>& rows) {
        auto* b = TextBoard(rows);
        FloorManage::Instance().CornerInit(CellType::Dark);
        return b;
    }
};

TEST_F(FloorLayerTest, BorderPiecesFollowTheCornerRules) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;  // "." a floor, "#" a hole, top row first
        std::multiset<std::string> borders;
    };
    const std::vector<Case> cases = {
        {"one cell among holes",
         {"# # #", "# . #", "# # #"},
         {"OutSide Left (2,4)", "OutSide Top (4,4)", "OutSide Right (4,2)", "OutSide Bot (2,2)"}},
        {"a row: its edges in halves, outer corners at its ends",
         {". . ."},
         {"OutSide Left (0,2)", "OutSide Bot (0,0)", "Line Top (1.5,2)", "Line Bot (1.5,0)",  // left end
          "Line Top (2.5,2)", "Line Top (3.5,2)", "Line Bot (2.5,0)", "Line Bot (3.5,0)",    // middle
          "OutSide Top (6,2)", "OutSide Right (6,0)", "Line Top (4.5,2)", "Line Bot (4.5,0)"}},  // right end
        {"a full 2 by 2 board",
         {". .", ". ."},
         {"OutSide Bot (0,0)", "Line Bot (1.5,0)", "Line Left (0,1.5)",       // bottom left
          "OutSide Right (4,0)", "Line Bot (2.5,0)", "Line Right (4,1.5)",    // bottom right
          "OutSide Left (0,4)", "Line Top (1.5,4)", "Line Left (0,2.5)",      // top left
          "OutSide Top (4,4)", "Line Top (2.5,4)", "Line Right (4,2.5)"}},    // top right
        {"an L: the inner corner sits where the hole meets both arms",
         {". #", ". ."},
         {"OutSide Bot (0,0)", "Line Bot (1.5,0)", "Line Left (0,1.5)", "OutSide Right (4,0)", "OutSide Top (4,2)",
          "Line Bot (2.5,0)", "OutSide Left (0,4)", "OutSide Top (2,4)", "Line Left (0,2.5)", "Interior Top (2,2)"}},
        {"two cells touching at a corner: both lay an inner corner there",
         {". #", "# ."},
         {"OutSide Left (0,4)", "OutSide Top (2,4)", "OutSide Bot (0,2)", "Interior Top (2,2)",
          "OutSide Top (4,2)", "OutSide Bot (2,0)", "OutSide Right (4,0)", "Interior Bot (2,2)"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        auto* b = Laid(k.rows);
        EXPECT_EQ(Borders(b), k.borders);
        engine::DestroyImmediate(b->gameObject());
    }
}

TEST_F(FloorLayerTest, AHoleInsideABoardGetsFourInnerCornersAndNothingElse) {
    auto* full = Laid({". . .", ". . .", ". . ."});
    const auto outline = Borders(full);
    engine::DestroyImmediate(full->gameObject());
    auto* b = Laid({". . .", ". # .", ". . ."});
    auto borders = Borders(b);
    std::multiset<std::string> inner;
    for (auto it = borders.begin(); it != borders.end();)
        if (it->rfind("Interior", 0) == 0) {
            inner.insert(*it);
            it = borders.erase(it);
        } else {
            ++it;
        }
    // Its left neighbour lays the two on its left side, its right neighbour
    // the two on its right side.
    EXPECT_EQ(inner, (std::multiset<std::string>{"Interior Top (2,2)", "Interior Right (2,4)", "Interior Left (4,2)",
                                                 "Interior Bot (4,4)"}));
    EXPECT_EQ(borders, outline);
    // The hole still has its floor and mask; the mask is off.
    ASSERT_NE(b->GetFloor(1, 1), nullptr);
    ASSERT_NE(b->GetMask(1, 1), nullptr);
    EXPECT_FALSE(b->GetMask(1, 1)->activeSelf());
    EXPECT_TRUE(b->GetMask(0, 0)->activeSelf());
}

TEST_F(FloorLayerTest, TheLightSetAndAnUnknownSetOfSprites) {
    auto* b = TextBoard({"."});
    auto* bank = ResManage::Instance();
    FloorManage::Instance().CornerInstantiate(0, 0, CornerType::OutSide, CornerDirectionType::Right, CornerABType::A,
                                             CellType::Light);
    auto* go = FloorManage::Instance().ObjTmp1.Get();
    EXPECT_EQ(go->GetComponent<engine::SpriteRenderer>()->sprite(), ResManage::At(bank->OutSidelCorner, 2));
    FloorManage::Instance().CornerInstantiate(0, 0, CornerType::Line, CornerDirectionType::Top, CornerABType::B,
                                             static_cast<CellType>(7));
    go = FloorManage::Instance().ObjTmp1.Get();
    EXPECT_EQ(go->GetComponent<engine::SpriteRenderer>()->sprite(), nullptr) << "no sprite, but still placed";
    EXPECT_NEAR(go->transform()->localPosition().x, GameManage::GetPositionByRowCol(0, 0).x + 0.19f, 1e-5);
    EXPECT_NEAR(go->transform()->localPosition().y, GameManage::GetPositionByRowCol(0, 0).y + 0.38f, 1e-5);
    (void)b;
}

TEST_F(FloorLayerTest, GroundQueries) {
    auto& lv = LevelManage::Instance();
    auto* b = TextBoard({". #", ". ."});
    // A floor that takes no piece at the start, and one where goal pieces drop in.
    FloorManage::Instance().FloorInstantiate(0, 1, "K", CellType::Dark);
    lv.floor.assign(2, std::vector<std::string>(2, "X#0#0"));
    lv.floor[1][0] = "X#0#1";
    struct Case {
        int r, c;
        bool null, create;
    };
    for (const auto& k : {Case{0, 0, false, true}, Case{1, 1, true, true}, Case{0, 1, false, false},
                          Case{-1, 0, true, false}, Case{2, 0, true, false}, Case{0, 2, true, false}}) {
        SCOPED_TRACE(At(k.r, k.c));
        EXPECT_EQ(FloorManage::isNullGrid(k.r, k.c), k.null);
        EXPECT_EQ(FloorManage::isCreateCandy(k.r, k.c), k.create);
    }
    EXPECT_TRUE(b->GetFloor(1, 0)->isCanyFallTarget4());
    EXPECT_FALSE(b->GetFloor(0, 0)->isCanyFallTarget4());
    EXPECT_THROW(FloorManage::Instance().FloorInstantiate(0, 0, "Q", CellType::Dark), std::exception)
        << "a floor key the table lacks is bad level data";
}

// A floor answers for the key it has now: the same pooled floor handed out
// again under each key in turn (and back) never keeps the answers of the last.
TEST_F(FloorLayerTest, AFloorHandedOutAgainAnswersForItsNewKey) {
    auto* b = TextBoard({"."});
    Floor* f = b->GetFloor(0, 0);
    ASSERT_NE(f, nullptr);
    struct Case {
        const char* key;
        bool hole, fallThrough;
    };
    const Case cases[] = {{"X", false, true}, {"N", true, false}, {"E", true, true}, {"W", false, false},
                          {"K", false, true}, {"N", true, false}, {"X", false, true}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.key);
        f->Init(k.key, 0, 0);
        EXPECT_EQ(f->IsNull(), k.hole);
        EXPECT_EQ(f->isCanBeFall(), k.fallThrough);
        EXPECT_EQ(FloorManage::isNullGrid(0, 0), k.hole);
    }
}

TEST_F(FloorLayerTest, PortalCellsShowTheirEffectAndFlashWhenAPieceGoesThrough) {
    auto& lv = LevelManage::Instance();
    lv.chuansong = {{"A#3", "B#0", "N#0", "C#1"}};
    auto* b = TextBoard({". . . ."});
    auto effects = [&](int c) {
        std::vector<std::string> names;
        auto* t = b->GetFloor(0, c)->transform();
        for (int i = 0; i < t->childCount(); ++i) names.push_back(t->GetChild(i)->gameObject()->name());
        return names;
    };
    EXPECT_EQ(effects(0), std::vector<std::string>{"fx_chuansongmen_in"});
    EXPECT_EQ(effects(1), std::vector<std::string>{"fx_chuansongmen_out"});
    EXPECT_TRUE(effects(2).empty());
    EXPECT_TRUE(effects(3).empty());
    EXPECT_NE(dynamic_cast<FloorObj*>(b->GetFloor(0, 0))->chuansongmen.Get(), nullptr);

    for (int c = 0; c < 4; ++c) b->GetFloor(0, c)->ShowChuanSongMen();
    EXPECT_EQ(effects(0), (std::vector<std::string>{"fx_chuansongmen_in", "fx_chuansongmen_in_light"}));
    EXPECT_EQ(effects(1), (std::vector<std::string>{"fx_chuansongmen_out", "fx_chuansongmen_out_light"}));
    EXPECT_TRUE(effects(2).empty());
    rt().Step(47);
    EXPECT_EQ(effects(0).size(), 2u);
    rt().Step(3);
    EXPECT_EQ(effects(0), std::vector<std::string>{"fx_chuansongmen_in"}) << "the flash goes after 0.8 s";

    // The portal effect's own light blinks for 0.1 s.
    auto* gate = dynamic_cast<FloorObj*>(b->GetFloor(0, 0))->chuansongmen->GetComponent<ChuanSongMen>();
    ASSERT_NE(gate, nullptr);
    ASSERT_NE(gate->light.Get(), nullptr);
    gate->Show();
    EXPECT_TRUE(gate->light->activeSelf());
    rt().Step(7);
    EXPECT_FALSE(gate->light->activeSelf());

    // Returning a floor to its pool takes its portal effects with it.
    SceneObjectManager::DestroyPoolObject(b->GetFloor(0, 0)->gameObject());
    rt().Step(1);
    EXPECT_EQ(b->GetFloor(0, 0)->transform()->childCount(), 0);
}

TEST_F(FloorLayerTest, GuideMarksComeAndGoWithoutLeavingAnyBehind) {
    auto* b = TextBoard({". .", ". ."});
    auto& guide = GuideManage::Instance();
    guide.DelGuidObj();  // nothing to take away: nothing changes
    EXPECT_EQ(SceneObjectManager::PoolCount("GuidMaskObj"), 0u);
    guide.GuidInstantiate(1, 0);
    engine::GameObject* first = b->GetGuid(1, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->transform()->localPosition().x, GameManage::GetPositionByRowCol(1, 0).x);
    // A second mark on the same cell: the first goes back to its pool rather
    // than staying on the board unlisted, so every mark shown is in the grid.
    guide.GuidInstantiate(1, 0);
    guide.GuidInstantiate(0, 1);
    auto shown = [&] {
        int n = 0;
        auto* parent = b->GuideObjParent.Get();
        for (int i = 0; i < parent->childCount(); ++i) n += parent->GetChild(i)->gameObject()->activeSelf();
        return n;
    };
    EXPECT_EQ(shown(), 2);
    EXPECT_NE(b->GetGuid(1, 0), nullptr);
    EXPECT_NE(b->GetGuid(0, 1), nullptr);
    guide.DelGuidObj();
    EXPECT_EQ(b->GetGuid(1, 0), nullptr);
    EXPECT_EQ(b->GetGuid(0, 1), nullptr);
    EXPECT_EQ(SceneObjectManager::PoolCount("GuidMaskObj"), 2u);
}
