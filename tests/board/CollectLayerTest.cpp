// The collect layer: items of one to nine cells, freed only once none of
// their cells holds a down object, and reported to the goal counter.
#include "LayerFixture.h"

#include "board/model/Collect.h"
#include "board/model/CollectManage.h"
#include "board/model/Down.h"
#include "board/model/DownManage.h"

using namespace boardtest;

namespace {

std::string Covered(const std::vector<CellPos>& cells) {
    std::string out;
    for (const auto& c : cells) out += (out.empty() ? "" : " ") + At(c.row, c.col);
    return out;
}

}  // namespace

class CollectLayerTest : public LayerTest {
protected:
    // A 7 by 7 board of plain pieces with one item of `key` at [5,3] and ice on
    // every cell it covers.
    CollectObj* Buried(const std::string& key, GameManage** board = nullptr) {
        std::vector<std::string> rows(7, "A B A B A B A");
        auto* b = TextBoard(rows);
        auto& lv = LevelManage::Instance();
        lv.collect.assign(7, std::vector<std::string>(7, "N"));
        lv.collect[5][3] = key;
        CollectManage::Instance().InitCollect();
        auto* item = dynamic_cast<CollectObj*>(b->GetCollect(5, 3));
        for (const auto& c : item->checkList) DownManage::Instance().DownInstantiate(c.row, c.col, "ICE1");
        if (board) *board = b;
        return item;
    }
};

TEST_F(CollectLayerTest, AnItemCoversItsBlockAndIsDrawnOverItsMiddle) {
    struct Case {
        const char* key;
        const char* cells;
        float dx, dy;  // from the centre of [5,3]
    };
    const Case cases[] = {
        {"I1", "5,3", 0, 0},
        {"I2_1", "5,3 5,4", 0.38f, 0},
        {"I2_2", "5,3 4,3", 0, -0.38f},
        {"I4", "5,3 5,4 4,3 4,4", 0.38f, -0.38f},
        {"I6_1", "5,3 5,4 5,5 4,3 4,4 4,5", 0.76f, -0.38f},
        {"I6_2", "5,3 5,4 4,3 4,4 3,3 3,4", 0.38f, -0.76f},
        {"I9", "5,3 5,4 5,5 4,3 4,4 4,5 3,3 3,4 3,5", 0.76f, -0.76f},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.key);
        GameManage* b = nullptr;
        CollectObj* item = Buried(k.key, &b);
        EXPECT_EQ(Covered(item->checkList), k.cells);
        EXPECT_EQ(item->GetCheckList(), &item->checkList);
        const auto at = item->transform()->localPosition();
        const auto centre = GameManage::GetPositionByRowCol(5, 3);
        EXPECT_NEAR(at.x, centre.x + k.dx, 1e-5);
        EXPECT_NEAR(at.y, centre.y + k.dy, 1e-5);
        // Registered at its top-left cell only.
        int registered = 0;
        for (int r = 0; r < 7; ++r)
            for (int c = 0; c < 7; ++c) registered += b->GetCollect(r, c) != nullptr;
        EXPECT_EQ(registered, 1);
        engine::DestroyImmediate(b->gameObject());
    }
}

TEST_F(CollectLayerTest, OnlyTheLastDownObjectToLeaveFreesTheItem) {
    GameManage* b = nullptr;
    CollectObj* item = Buried("I4", &b);
    // Ice of two strengths on one cell: losing a level is no departure.
    b->GetDown(4, 4)->key = "ICE2";
    dynamic_cast<DownObj*>(b->GetDown(4, 4))->InitRes();
    auto& down = DownManage::Instance();
    for (const auto& cell : {CellPos{5, 3}, CellPos{5, 4}, CellPos{4, 3}}) {
        down.CheckRemove(cell.row, cell.col);
        EXPECT_EQ(b->GetCollect(5, 3), item) << "still buried after " << At(cell.row, cell.col);
    }
    down.CheckRemove(4, 4);
    EXPECT_EQ(b->GetCollect(5, 3), item) << "the last ice only lost a level";
    EXPECT_TRUE(Logged("RemoveTarget2").empty());
    down.CheckRemove(4, 4);
    EXPECT_EQ(b->GetCollect(5, 3), nullptr);
    EXPECT_TRUE(item->isRemove);
    EXPECT_EQ(Logged("RemoveTarget2"), std::vector<std::string>{"RemoveTarget2 5,3"});
    // A freed item is counted once, however often it is asked again.
    item->CheckRemove();
    EXPECT_EQ(Logged("RemoveTarget2").size(), 1u);
}

TEST_F(CollectLayerTest, PiecesDoNotBuryAnItemAndCellsOffTheBoardHoldNothing) {
    auto* b = TextBoard({"A B", "B A"});
    auto& lv = LevelManage::Instance();
    // An I9 at the top-left of a 2 by 2 board reaches past its edges.
    lv.collect = {{"N", "N"}, {"I9", "N"}};
    CollectManage::Instance().InitCollect();
    auto* item = b->GetCollect(1, 0);
    ASSERT_NE(item, nullptr);
    DownManage::Instance().DownInstantiate(0, 1, "ICE1");
    CollectManage::Instance().CheckRemove();
    EXPECT_EQ(b->GetCollect(1, 0), item) << "one covered cell still holds ice";
    b->GetDown(0, 1)->RemoveEnd();
    EXPECT_EQ(b->GetCollect(1, 0), nullptr);
}

TEST_F(CollectLayerTest, AFlyingPictureOfAnUprightItemIsTurned) {
    struct Case {
        const char* key;
        int type;
        const char* keyAfter;
    };
    for (const auto& k : {Case{"I2_2", 1, "I2_1"}, Case{"I6_2", 2, "I6_1"}, Case{"I6_1", 0, "I6_1"}, Case{"I4", 0, "I4"}}) {
        SCOPED_TRACE(k.key);
        CollectObj* item = Buried(k.key);
        EXPECT_EQ(item->GetPosType(true), 0);
        EXPECT_EQ(item->key, k.key);
        EXPECT_EQ(item->GetPosType(false), k.type);
        EXPECT_EQ(item->key, k.keyAfter);
    }
    EXPECT_THROW(Buried("I5"), std::exception) << "a collect key the table lacks is bad level data";
}
