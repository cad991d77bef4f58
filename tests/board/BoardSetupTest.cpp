// Setting a level's board up layer by layer and tearing it down again.
#include "BoardFixture.h"

#include "board/model/Collect.h"
#include "board/model/Down.h"
#include "board/model/Floor.h"
#include "board/model/Top.h"
#include <set>

#include "engine/Render.h"
#include "engine/Screen.h"
#include "framework/SceneObjectManager.h"

using namespace boardtest;

namespace {

struct LayerCounts {
    int floors = 0, holes = 0, masks = 0, pieces = 0, tops = 0, downs = 0, collects = 0;
};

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
    CandyGameManage* StartLevel(int level) {
        doubles_.player->userLevel = level - 1;
        rt().LoadSceneNow("GameScene");
        rt().Step(1);
        return CandyGameManage::InstanceManage();
    }
    void SetUp() override {
        BoardTest::SetUp();
        rt().RegisterScene("GameScene");
    }
};

TEST_F(BoardSetupTest, LevelsAreLaidLayerByLayerAsTheirFilesSay) {
    struct Case {
        int level;
        int width, height, holes, tops, downs, collects, collectLines;
    };
    // Counts read off the shipped files (holes are floors "N" and "E").
    const Case cases[] = {
        {1, 9, 9, 0, 0, 0, 0, 0},   // plain board
        {3, 9, 9, 0, 0, 12, 4, 0},  // ice over buried items
        {4, 8, 10, 0, 6, 0, 0, 0},  // the 8 by 10 board with crates on top
        {5, 9, 9, 7, 6, 0, 0, 2},   // holes and a collect line
        {8, 9, 9, 0, 9, 10, 0, 0},  // curtains, tracks
    };
    for (const auto& k : cases) {
        SCOPED_TRACE("level " + std::to_string(k.level));
        auto* b = StartLevel(k.level);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(LevelManage::Instance().iLevelIndex, k.level);
        EXPECT_EQ(DataManage::GribWidth, k.width);
        EXPECT_EQ(DataManage::GribHeight, k.height);
        const auto n = Count(*b);
        EXPECT_EQ(n.floors, k.width * k.height);
        EXPECT_EQ(n.masks, k.width * k.height);
        EXPECT_EQ(n.holes, k.holes);
        EXPECT_EQ(n.tops, k.tops);
        EXPECT_EQ(n.downs, k.downs);
        EXPECT_EQ(n.collects, k.collects);
        // Every cell that is not a hole holds a piece: presets and random candies.
        EXPECT_EQ(n.pieces, k.width * k.height - k.holes);
        int lines = 0;
        for (int i = 0; i < b->FloorObjParent->childCount(); ++i)
            if (b->FloorObjParent->GetChild(i)->gameObject()->name() == "DownCollectObj") ++lines;
        EXPECT_EQ(lines, k.collectLines);
    }
}

TEST_F(BoardSetupTest, LayersAreBuiltInTheirOrder) {
    StartLevel(2);
    // Floors come first (the fill asks them), the idle animations last.
    std::vector<std::string> order;
    for (const auto& c : Calls())
        if (c == "InitGuidData" || c == "InitCandy" || c == "Refresh" || c == "InitGameUI") order.push_back(c);
    EXPECT_EQ(order, (std::vector<std::string>{"InitGuidData", "InitCandy", "Refresh", "InitGameUI"}));
}

TEST_F(BoardSetupTest, TearDownLeavesNothingBehindAndSavesTheTasksOnce) {
    auto* b = StartLevel(12);
    const auto before = Count(*b);
    ASSERT_GT(before.downs, 0);
    ASSERT_GT(before.collects, 0);
    const auto piecesParked = SceneObjectManager::PoolCount("CandyObj");
    b->ExitGame();
    const auto after = Count(*b);
    EXPECT_EQ(after.floors + after.masks + after.pieces + after.tops + after.downs + after.collects, 0);
    EXPECT_EQ(SceneObjectManager::PoolCount("CandyObj"), piecesParked + static_cast<std::size_t>(before.pieces));
    EXPECT_EQ(SceneObjectManager::PoolCount("FloorObj"), static_cast<std::size_t>(before.floors));
    EXPECT_EQ(SceneObjectManager::PoolCount("MaskObj"), static_cast<std::size_t>(before.masks));
    EXPECT_EQ(SceneObjectManager::PoolCount("CollectObj"), static_cast<std::size_t>(before.collects));
    // Downs are destroyed, never parked.
    EXPECT_EQ(SceneObjectManager::PoolCount("DownObj"), 0u);
    rt().Step(1);
    EXPECT_EQ(b->DownObjParent->childCount(), 0);
    EXPECT_EQ(b->CandyObjParent->childCount(), 0);
    int saves = 0;
    for (const auto& c : Calls()) saves += c.rfind("AddTaskNumByType 5", 0) == 0;
    EXPECT_EQ(saves, 1);
    EXPECT_NE(std::find(Calls().begin(), Calls().end(), "DropManage.ExitGame"), Calls().end());
}

TEST_F(BoardSetupTest, PooledPiecesComeBackCleanForTheNextLevel) {
    auto* b = StartLevel(11);
    b->ExitGame();
    rt().Step(1);
    // The next level takes the same pooled pieces; none keeps a look of the last.
    StartLevel(1);
    auto* next = CandyGameManage::InstanceManage();
    for (Candy* p : next->AllCandies()) {
        EXPECT_LE(p->candyType, 5) << p->key;
        EXPECT_EQ(p->fxParent->childCount(), 0) << p->key << " at " << p->row << "," << p->col;
        EXPECT_EQ(p->nowSkillType, SkillType::None);
        EXPECT_TRUE(p->strawberryList.empty());
    }
}

TEST_F(BoardSetupTest, TheBoardIsDrawn) {
    engine::Screen::SetResolution(540, 960);
    StartLevel(11);
    const auto shot = engine::ScreenCapture::CaptureScreenshotAsBitmap();
    ASSERT_EQ(shot.width(), 540);
    // The board covers the middle of the screen with more than the background.
    std::set<std::uint32_t> colours;
    for (int y = 300; y < 700; y += 7)
        for (int x = 40; x < 500; x += 7) {
            const auto px = shot.At(x, y);
            colours.insert((std::uint32_t(px.r) << 16) | (std::uint32_t(px.g) << 8) | px.b);
        }
    EXPECT_GT(colours.size(), 20u);
}
