// The down layer: ice losing its strengths, jam spreading, bubbles growing,
// and what a departing down object tells the buried items.
#include "LayerFixture.h"

#include <map>
#include <set>

#include "board/model/CollectManage.h"
#include "board/model/Down.h"
#include "board/model/DownManage.h"
#include "engine/Random.h"

using namespace boardtest;

class DownLayerTest : public LayerTest {
protected:
    // Pieces by `rows` and down keys by `downs` (both top row first; "N" none).
    GameManage* Laid(const std::vector<std::string>& rows, const std::vector<std::vector<std::string>>& downs) {
        auto* b = TextBoard(rows);
        auto& lv = LevelManage::Instance();
        const int h = static_cast<int>(downs.size());
        for (int i = 0; i < h; ++i) lv.down[static_cast<std::size_t>(h - 1 - i)] = downs[static_cast<std::size_t>(i)];
        DownManage::Instance().InitDown();
        return b;
    }
    std::string KeyAt(GameManage* b, int r, int c) {
        Down* d = b->GetDown(r, c);
        return d ? d->key : "N";
    }
};

TEST_F(DownLayerTest, ClearingThePieceOnADownObjectTakesALevelWhenItsKindAllows) {
    struct Case {
        const char* key;
        const char* after;
        std::vector<std::string> calls;  // effects, sounds and the bubble goal, in order
    };
    const std::vector<Case> cases = {
        {"ICE4", "ICE3", {"PlayDownRemove 0,0 kind 4", "sound ice_1", "CheckRemoveTarget9 ICE3"}},
        {"ICE2", "ICE1", {"PlayDownRemove 0,0 kind 2", "sound ice_1", "CheckRemoveTarget9 ICE1"}},
        {"ICE1", "N", {"PlayDownRemove 0,0 kind 1", "sound ice_1", "CheckRemoveTarget9 ICE1"}},
        // The goal still reads the bubble that the hit ended.
        {"PP", "N", {"PlayDownRemove 0,0 kind 6", "sound 泡沫消除", "CheckRemoveTarget9 PP"}},
        {"D", "D", {}},
        {"HCGD1", "HCGD1", {}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.key);
        auto* b = Laid({"A"}, {{k.key}});
        Down* before = b->GetDown(0, 0);
        Calls().clear();
        DownManage::Instance().CheckRemove(0, 0);
        EXPECT_EQ(KeyAt(b, 0, 0), k.after);
        if (std::string(k.after) != "N") {
            EXPECT_EQ(b->GetDown(0, 0), before) << "the same object, dressed again";
        }
        std::vector<std::string> calls;
        for (const auto& c : Calls())
            if (c.rfind("Play", 0) == 0 || c.rfind("sound", 0) == 0 || c.rfind("Check", 0) == 0) calls.push_back(c);
        EXPECT_EQ(calls, k.calls);
        engine::DestroyImmediate(b->gameObject());
    }
    auto* b = Laid({"A"}, {{"N"}});
    DownManage::Instance().CheckRemove(0, 0);  // nothing there: nothing happens
    EXPECT_EQ(KeyAt(b, 0, 0), "N");
    EXPECT_THROW(DownManage::Instance().DownInstantiate(0, 0, "ICE9"), std::exception);
}

TEST_F(DownLayerTest, JamSpreadsOnlyOntoFreeCellsOfTheBoard) {
    // A board of three cells, ice on the first and a hole on the last, whose
    // cover goal counts its refreshes.
    struct CountingBoard : GameManage {
        int refreshed = 0;
        void RefreshTarget1() override { ++refreshed; }
    };
    auto* b = MakeBoard<CountingBoard>();
    DataManage::SetSize(3, 1);
    for (auto* g : {&b->MaskObjArray, &b->GuidObjArray}) g->Create(1, 3);
    b->FloorObjArray.Create(1, 3);
    b->CandyObjArray.Create(1, 3);
    b->DownObjArray.Create(1, 3);
    b->TopObjArray.Create(1, 3);
    b->CollectObjArray.Create(1, 3);
    b->affectDInfo.assign(1, std::vector<bool>(3, false));
    for (int c = 0; c < 3; ++c) FloorManage::Instance().FloorInstantiate(0, c, c == 2 ? "N" : "X", CellType::Dark);
    auto& down = DownManage::Instance();
    down.DownInstantiate(0, 0, "ICE1");
    down.AffectD(0, 0);  // ice there
    down.AffectD(0, 2);  // a hole
    down.AffectD(0, 3);  // off the board
    EXPECT_EQ(KeyAt(b, 0, 0), "ICE1");
    EXPECT_EQ(b->GetDown(0, 2), nullptr);
    EXPECT_EQ(b->refreshed, 0);
    down.AffectD(0, 1);
    EXPECT_EQ(KeyAt(b, 0, 1), "D");
    EXPECT_TRUE(b->affectDInfo[0][1]);
    EXPECT_EQ(b->refreshed, 1);
    down.AffectD(0, 1);  // jam already there
    EXPECT_EQ(b->refreshed, 1);
}

TEST_F(DownLayerTest, ABubbleGrowsNextToABubbleOntoAPlainPieceWithoutADownObject) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        std::vector<std::vector<std::string>> downs;
        std::string cell, push;  // where it grows, and the push it shows
    };
    const std::vector<Case> cases = {
        // Around the bubble at [1,1] only [1,2] takes one: ice on [0,1] and
        // [2,1], no piece on [1,0].
        {"one candidate",
         {"B B B", ". A A", "B A B"},
         {{"N", "ICE1", "N"}, {"N", "PP", "N"}, {"N", "ICE1", "N"}},
         "1,2",
         "PlayYunduoPush 1,1->1,2"},
        // No free cell next to the bubble: any allowed cell of the board, pushed
        // in from below (from the left on row 0).
        {"every neighbour taken",
         {"A A A", "A A A"},
         {{"ICE1", "ICE1", "N"}, {"PP", "ICE1", "N"}},
         "0,2",
         "PlayYunduoPush 0,1->0,2"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        auto* b = Laid(k.rows, k.downs);
        Calls().clear();
        int r = -1, c = -1;
        ASSERT_TRUE(DownManage::Instance().putNewPP(r, c));
        EXPECT_EQ(At(r, c), k.cell);
        EXPECT_EQ(KeyAt(b, r, c), "PP");
        EXPECT_EQ(Logged("PlayYunduoPush"), std::vector<std::string>{k.push});
        // It starts at scale 0, children too.
        EXPECT_FLOAT_EQ(b->GetDown(r, c)->transform()->localScale().x, 0);
        engine::DestroyImmediate(b->gameObject());
    }
    // Nowhere to grow: nothing, and (-1, -1).
    auto* b = Laid({"CM:1 CM:2", "CM:3 CM:4"}, {{"PP", "N"}, {"N", "N"}});
    int r = 5, c = 5;
    EXPECT_FALSE(DownManage::Instance().putNewPP(r, c));
    EXPECT_EQ(At(r, c), "-1,-1");
    (void)b;
}

TEST_F(DownLayerTest, EveryCandidateCanBeDrawnTheLastOneToo) {
    // Three free cells next to the bubble at [0,1], in list order [0,0], [0,2], [1,1].
    std::map<std::string, int> drawn;
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        engine::Random::Seed(seed);
        auto* b = Laid({"B A C", "C D E"}, {{"N", "N", "N"}, {"N", "PP", "N"}});
        int r = -1, c = -1;
        ASSERT_TRUE(DownManage::Instance().putNewPP(r, c));
        ++drawn[At(r, c)];
        engine::DestroyImmediate(b->gameObject());
    }
    EXPECT_GT(drawn["1,1"], 0);
    EXPECT_GT(drawn["0,0"], 0);
    EXPECT_GT(drawn["0,2"], 0);
}

TEST_F(DownLayerTest, CandidatesAreNotLimitedInNumber) {
    // A 12 by 12 board whose only bubble, in the top-left corner, has no free
    // neighbour: every other cell is a candidate, 141 of them, rows from the
    // bottom. Cells from row 9 up lie past the hundredth.
    std::vector<std::string> rows(12);
    for (auto& row : rows)
        for (int c = 0; c < 12; ++c) row += c ? " A" : "A";
    std::vector<std::vector<std::string>> downs(12, std::vector<std::string>(12, "N"));
    downs[0][0] = "PP";
    downs[0][1] = downs[1][0] = "ICE1";
    bool pastTheHundredth = false;
    for (std::uint64_t seed = 1; seed <= 20 && !pastTheHundredth; ++seed) {
        engine::Random::Seed(seed);
        auto* b = Laid(rows, downs);
        int r = -1, c = -1;
        ASSERT_TRUE(DownManage::Instance().putNewPP(r, c));
        pastTheHundredth = r >= 9;
        engine::DestroyImmediate(b->gameObject());
    }
    EXPECT_TRUE(pastTheHundredth);
}

TEST_F(DownLayerTest, EveryDownObjectThatLeavesLetsTheBuriedItemsCheck) {
    auto& lv = LevelManage::Instance();
    lv.collect = {{"I1", "N"}};
    auto* b = Laid({"A B"}, {{"ICE2", "HCGD1"}});
    CollectManage::Instance().InitCollect();
    ASSERT_NE(b->GetCollect(0, 0), nullptr);
    DownManage::Instance().CheckRemove(0, 0);  // ICE2 -> ICE1: it stays
    EXPECT_NE(b->GetCollect(0, 0), nullptr);
    Calls().clear();
    DownManage::Instance().CheckRemove(0, 0);  // the ice goes
    EXPECT_EQ(b->GetCollect(0, 0), nullptr);
    EXPECT_EQ(Logged("RemoveTarget2"), std::vector<std::string>{"RemoveTarget2 0,0"});
}
