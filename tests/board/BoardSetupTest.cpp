// Setting a level's board up layer by layer and tearing it down again.
#include "BoardFixture.h"

#include <fstream>
#include <set>

#include <nlohmann/json.hpp>

#include "board/model/Collect.h"
#include "board/model/Down.h"
#include "board/model/Floor.h"
#include "board/model/ResManage.h"
#include "board/model/Top.h"
#include "data/DataTables.h"
#include "engine/Art.h"
#include "engine/Camera.h"
#include "engine/ComponentRegistry.h"
#include "engine/Render.h"
#include "engine/Screen.h"
#include "framework/SceneObjectManager.h"

using namespace boardtest;

namespace {

// A hole is a floor object too, so holes is a part of floors and must not be added to it in a
// total.
struct LayerCounts {
    int floors = 0, holes = 0, masks = 0, pieces = 0, tops = 0, downs = 0, collects = 0;
};

// Takes the grid size from DataManage, not from the board, so it counts correctly only while that
// size still belongs to the board passed in.
LayerCounts Count(const GameManage& b) {
    LayerCounts n;
    for (int r = 0; r < DataManage::GribHeight; ++r)
        for (int c = 0; c < DataManage::GribWidth; ++c) {
            if (Floor* f = b.GetFloor(r, c)) {
                ++n.floors;
                if (f->IsNull()) ++n.holes;
            }
            if (b.GetMask(r, c)) ++n.masks;
            if (b.GetCandy(r, c)) ++n.pieces;
            if (b.GetTop(r, c)) ++n.tops;
            if (b.GetDown(r, c)) ++n.downs;
            if (b.GetCollect(r, c)) ++n.collects;
        }
    return n;
}

}  // namespace

class BoardSetupTest : public BoardTest {
protected:
    // userLevel is the level before the one to play: for level 12 it is set to 11. The player must
    // be set before the scene loads, because the board picks its level from it. The result can be
    // null if the scene made no board.
    CandyGameManage* StartLevel(int level) {
        doubles_.player->userLevel = level - 1;
        doubles_.player->maxLevel = 1200;
        rt().LoadSceneNow("GameScene");
        rt().Step(1);
        return CandyGameManage::InstanceManage();
    }
    void SetUp() override {
        BoardTest::SetUp();
        rt().RegisterScene("GameScene");
    }
};

// Every shipped level, one test each.
class ShippedBoardSetup : public BoardSetupTest, public ::testing::WithParamInterface<int> {};

// Reads the level file with a JSON parser of its own and compares each cell with the board the
// game built from it. Only the translation of ids to keys and the floor's hole mark come from the
// game's tables.
TEST_P(ShippedBoardSetup, IsLaidCellByCellAsItsFileSays) {
    const int level = GetParam();
    const auto folder = std::filesystem::path(SWAPSTEAD_TEST_ASSETS) / "Resources/Data/Level";
    std::ifstream in(folder / ("lv" + std::to_string(level) + ".json"));
    const auto file = nlohmann::json::parse(in);
    const auto& board = file["board"];
    const int width = board["visibleSize"]["width"], height = board["visibleSize"]["height"];
    auto* b = StartLevel(level);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(LevelManage::Instance().iLevelIndex, level);
    // The loops below run over the file's size, so a different board size has to stop the test
    // here before wrong cells are compared.
    ASSERT_EQ(DataManage::GribWidth, width);
    ASSERT_EQ(DataManage::GribHeight, height);
    for (int i = 0; i < height; ++i)
        for (int c = 0; c < width; ++c) {
            // The first file row is the top row of the board.
            const int r = height - 1 - i;
            SCOPED_TRACE("cell " + std::to_string(r) + "," + std::to_string(c));
            // Looks up by the file's row i, while the board is asked by r. With a height of 9,
            // file row 0 is board row 8.
            auto cell = [&](const char* grid) { return board[grid][i][c].get<std::string>(); };
            const std::string floorKey = LevelManage::GetFloorKeyByID(cell("floor"));
            const bool hole = data::DataGameFloor::Instance().GetContentByKeyAndType(
                                  *data::DataGameFloor::FindKey(floorKey), data::GameFloorType::isnull) == "Y";
            Floor* f = b->GetFloor(r, c);
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->key, floorKey);
            EXPECT_EQ(f->IsNull(), hole);
            EXPECT_NE(b->GetMask(r, c), nullptr);
            // An absent object reads as "N", the file's own mark for an empty cell, so both sides
            // can be compared as text.
            auto keyOf = [](auto* o) { return o ? o->key : std::string("N"); };
            EXPECT_EQ(keyOf(b->GetTop(r, c)), cell("top"));
            EXPECT_EQ(keyOf(b->GetDown(r, c)), cell("down"));
            EXPECT_EQ(keyOf(b->GetCollect(r, c)), cell("collect"));
            // Presets keep their key (a special takes its own); "@" is a
            // random candy where the floor takes one at the start.
            const std::string obj = cell("obj");
            const std::string pieceKey = LevelManage::GetObjKeyByID(obj);
            Candy* p = b->GetCandy(r, c);
            // The hole is tested first, as nothing stands on one whatever the obj grid says. Floor
            // "K" refuses only the random "@"; a preset piece on it is still expected below.
            if (hole || (pieceKey == "@" && floorKey == "K")) {
                EXPECT_EQ(p, nullptr);
            } else if (pieceKey == "@") {
                ASSERT_NE(p, nullptr);
                // Types 0 to 5 are the six plain colours, so a random piece may be any of them but
                // no special kind.
                EXPECT_LE(p->candyType, 5) << p->key;
            } else {
                ASSERT_NE(p, nullptr);
                // Skill "0" is a preset without a special, whose key must be the file's. With a
                // skill the piece has a key of its own, so only the presence of a skill is
                // checked.
                if (LevelManage::GetObjSkillByID(obj) == "0") EXPECT_EQ(p->key, pieceKey);
                else EXPECT_NE(p->nowSkillType, SkillType::None);
            }
        }
    // A collect line is two objects, its back and its front.
    int lines = 0;
    // The line's objects hang under the floor parent among the floors, so they are picked out by
    // name.
    for (int i = 0; i < b->FloorObjParent->childCount(); ++i)
        if (b->FloorObjParent->GetChild(i)->gameObject()->name() == "DownCollectObj") ++lines;
    EXPECT_EQ(lines, file["iDownCollectIndex"].get<int>() > 0 ? 2 : 0);
}

// The name function puts the level number into the test's name, so a failure on level 12 shows as
// lv12 and can be run alone.
INSTANTIATE_TEST_SUITE_P(Levels, ShippedBoardSetup, ::testing::ValuesIn(testsupport::ShippedLevels()),
                         [](const ::testing::TestParamInfo<int>& i) { return "lv" + std::to_string(i.param); });

// The suite above is only as good as its list: with hardly any level files found it would pass
// having checked almost nothing.
TEST(ShippedLevels, AreMoreThanAHandful) { EXPECT_GE(testsupport::ShippedLevels().size(), 5u); }

TEST_F(BoardSetupTest, TearDownLeavesNothingBehindAndSavesTheTasksOnce) {
    auto* b = StartLevel(12);
    const auto before = Count(*b);
    // Level 12 is used for its downs and collect items. Without them the checks after the exit
    // would hold even if those layers were never cleared.
    ASSERT_GT(before.downs, 0);
    ASSERT_GT(before.collects, 0);
    // Pieces may already lie in the pool while the level runs, so the exit is judged by the
    // growth: 4 parked and 60 on the board must make 64. The other pools are expected to hold just
    // what the board had.
    const auto piecesParked = SceneObjectManager::PoolCount("CandyObj");
    b->ExitGame();
    const auto after = Count(*b);
    // Adding the layers up is enough, as no count can be negative. The holes are left out because
    // the floors include them.
    EXPECT_EQ(after.floors + after.masks + after.pieces + after.tops + after.downs + after.collects, 0);
    EXPECT_EQ(SceneObjectManager::PoolCount("CandyObj"), piecesParked + static_cast<std::size_t>(before.pieces));
    EXPECT_EQ(SceneObjectManager::PoolCount("FloorObj"), static_cast<std::size_t>(before.floors));
    EXPECT_EQ(SceneObjectManager::PoolCount("MaskObj"), static_cast<std::size_t>(before.masks));
    EXPECT_EQ(SceneObjectManager::PoolCount("CollectObj"), static_cast<std::size_t>(before.collects));
    // Downs are destroyed, never parked.
    EXPECT_EQ(SceneObjectManager::PoolCount("DownObj"), 0u);
    // The parents are looked at only after a step, since a destroyed object need not leave its
    // parent within the same frame.
    rt().Step(1);
    EXPECT_EQ(b->DownObjParent->childCount(), 0);
    EXPECT_EQ(b->CandyObjParent->childCount(), 0);
    int saves = 0;
    // rfind from position 0 tests for a prefix, so whatever arguments follow the 5 do not matter;
    // each match adds 1.
    for (const auto& c : Calls()) saves += c.rfind("AddTaskNumByType 5", 0) == 0;
    EXPECT_EQ(saves, 1);
    EXPECT_NE(std::find(Calls().begin(), Calls().end(), "DropManage.ExitGame"), Calls().end());
}

TEST_F(BoardSetupTest, PooledPiecesComeBackCleanForTheNextLevel) {
    auto* b = StartLevel(11);
    // Parks level 11's pieces in the pool, dressed as that level left them, for level 1 to take up
    // again.
    b->ExitGame();
    rt().Step(1);
    // The next level takes the same pooled pieces; none keeps a look of the last.
    StartLevel(1);
    // The board is fetched afresh because the scene has been loaded again; b belonged to the old
    // one and must not be used from here on.
    auto* next = CandyGameManage::InstanceManage();
    for (const auto& ref : next->AllCandies()) {
        Candy* p = ref.Get();
        EXPECT_LE(p->candyType, 5) << p->key;
        EXPECT_EQ(p->fxParent->childCount(), 0) << p->key << " at " << p->row << "," << p->col;
        EXPECT_EQ(p->nowSkillType, SkillType::None);
        EXPECT_TRUE(p->strawberryList.empty());
    }
}

TEST_F(BoardSetupTest, EveryCandyIsDrawnInItsColourOnItsCell) {
    // Set before the level starts, so the camera and the picture agree on the size the pixel
    // positions are worked out for.
    engine::Screen::SetResolution(540, 960);
    auto* b = StartLevel(1);
    const auto shot = engine::ScreenCapture::CaptureScreenshotAsBitmap();
    ASSERT_EQ(shot.width(), 540);
    auto* camera = engine::Camera::main();
    ASSERT_NE(camera, nullptr);
    // The six colours as their art draws them.
    std::vector<engine::Color> fills;
    // The place of a colour in this list is compared with candyType below, so the default sprite
    // paths must stay in the order of the types, with at least six of them.
    for (const auto& path : ResManage::DefaultPaths("CandySprite")) fills.push_back(engine::Art::Match(path).fill);
    // Gives the index of the fill with the smallest squared distance in red, green and blue, so
    // slight shading does no harm. A pixel of 255,51,0 is 0.04 from a pure red fill and 0.64 from
    // a pure yellow one, and so counts as red.
    auto nearest = [&](engine::Color32 px) {
        int best = -1;
        float bestDistance = 1e9f;
        for (int i = 0; i < 6; ++i) {
            const auto& f = fills[static_cast<std::size_t>(i)];
            const float dr = px.r / 255.f - f.r, dg = px.g / 255.f - f.g, db = px.b / 255.f - f.b;
            const float d = dr * dr + dg * dg + db * db;
            if (d < bestDistance) bestDistance = d, best = i;
        }
        return best;
    };
    int seen = 0;
    for (const auto& ref : b->AllCandies()) {
        Candy* p = ref.Get();
        if (!p || p->candyType > 5) continue;
        // A little below the centre, clear of the highlight at the top.
        const auto world = p->transform()->position() + engine::Vec3{0, -0.1f, 0};
        const auto screen = camera->WorldToScreenPoint(world);
        // Screen points count y from the bottom, bitmap rows from the top. With a height of 960,
        // screen y 0 is row 959.
        const int x = static_cast<int>(screen.x), y = shot.height() - 1 - static_cast<int>(screen.y);
        ASSERT_TRUE(x >= 0 && y >= 0 && x < shot.width() && y < shot.height()) << p->row << "," << p->col;
        EXPECT_EQ(nearest(shot.At(x, y)), p->candyType) << p->key << " at " << p->row << "," << p->col;
        ++seen;
    }
    // Each cell must have been looked at. Without this the loop could skip pieces, or find none,
    // and still pass.
    EXPECT_EQ(seen, DataManage::GribWidth * DataManage::GribHeight);
}

// The layers are built in their order: floors first (the fill asks them), then
// the pieces, downs, tops and collect items, the idle animations, and the
// collect line last. Each layer's objects write down when they are laid.
class BoardLayerOrderTest : public OwnAssetsBoardTest {
protected:
    // Static because the probes are created by the registry and cannot be handed the fixture.
    // While it is null, Note drops what it is given.
    static inline std::vector<std::string>* s_log = nullptr;
    static void Note(const char* layer) {
        if (s_log) s_log->push_back(layer);
    }
    // Each probe notes its layer and then calls the real method, so the board is still built in
    // full and later layers find what they need.
    struct ProbeFloor : FloorObj {
        void InitFloorObj() override {
            Note("floors");
            FloorObj::InitFloorObj();
        }
    };
    struct ProbeDown : DownObj {
        void InitRes() override {
            Note("downs");
            DownObj::InitRes();
        }
    };
    struct ProbeTop : TopObj {
        void InitRes() override {
            Note("tops");
            TopObj::InitRes();
        }
    };
    struct ProbeCollect : CollectObj {
        void InitRes(bool setCollect) override {
            Note("collects");
            CollectObj::InitRes(setCollect);
        }
    };
    struct ProbeLine : DownCollectObj {
        void InitRes() override {
            Note("collect line");
            DownCollectObj::InitRes();
        }
    };

    void SetUp() override {
        OwnAssetsBoardTest::SetUp();
        rt().RegisterScene("GameScene");
        // The probes take the names of the real types, which the base SetUp has registered, so
        // this has to come after it.
        engine::ComponentRegistry::Register<ProbeFloor>("FloorObj");
        engine::ComponentRegistry::Register<ProbeDown>("DownObj");
        engine::ComponentRegistry::Register<ProbeTop>("TopObj");
        engine::ComponentRegistry::Register<ProbeCollect>("CollectObj");
        engine::ComponentRegistry::Register<ProbeLine>("DownCollectObj");
        // The probes write into the list the recording doubles use, so the layers and calls such
        // as InitCandy land in one sequence whose order can be compared.
        s_log = &Calls();
    }
    // The log is cut off first, so nothing that runs during the base teardown can write to it.
    // Registering the board's components again then puts the real types back under the names the
    // probes took.
    void TearDown() override {
        s_log = nullptr;
        OwnAssetsBoardTest::TearDown();
        board::RegisterBoardComponents();
    }
};

TEST_F(BoardLayerOrderTest, LayersAreBuiltInTheirOrder) {
    // Level 1 with every layer: a top, a down with an item buried under it,
    // and a collect line.
    std::ifstream in(std::filesystem::path(SWAPSTEAD_TEST_ASSETS) / "Resources/Data/Level/lv1.json");
    auto level = nlohmann::ordered_json::parse(in);
    // File row 0 is the top row, so this is the top left cell. The down and the collect item share
    // cell 4,4, which is what buries the item.
    level["board"]["top"][0][0] = "A1";
    level["board"]["down"][4][4] = "ICE1";
    level["board"]["collect"][4][4] = "I1";
    level["iDownCollectIndex"] = 1;
    // Overwrites level 1 in the test's own copy of the assets, and must happen before the scene
    // loads and reads it.
    Write("Data/Level/lv1.json", level.dump());
    rt().LoadSceneNow("GameScene");
    rt().Step(1);
    // No player level is set in this test, so this makes sure that the changed level is the one
    // being played.
    ASSERT_EQ(LevelManage::Instance().iLevelIndex, 1);
    const std::vector<std::string> steps = {"InitGuidData", "floors", "InitCandy", "downs", "tops",
                                            "collects",     "Refresh", "collect line", "InitGameUI"};
    std::vector<std::string> order;
    // Calls outside the expected steps are ignored and a run of equal ones becomes one entry:
    // floors, floors, InitCandy gives floors, InitCandy. A layer that came back after another
    // would be listed twice and fail the comparison.
    for (const auto& c : Calls())
        if (std::find(steps.begin(), steps.end(), c) != steps.end() && (order.empty() || order.back() != c))
            order.push_back(c);
    EXPECT_EQ(order, steps);
}
