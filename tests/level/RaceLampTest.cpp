// The advert reward reel: its kinds, its stops and what it pays.
#include <algorithm>
#include <map>

#include "LevelFixture.h"
#include "engine/Graphic.h"
#include "engine/Resources.h"
#include "level/RaceLamp.h"

using namespace leveltest;

namespace {

// A reel of three cells with two overlays beside it, as the play window has.
const char* kReel = R"({ "name": "Holder", "components": [{"type": "RectTransform"}], "children": [
  { "name": "Reel", "components": [{"type": "RectTransform", "sizeDelta": [100, 100]},
      {"type": "RaceLamp", "items": ["A", "B", "C"], "indexs": [0, 1, 2],
       "sprites": ["Test/kind0", "Test/kind1", "Test/kind2"], "maskObjs": ["../M1", "../M2"]}],
    "children": [
      { "name": "A", "components": [{"type": "RectTransform"}], "children": [{ "name": "Icon", "components": [{"type": "RectTransform"}, {"type": "Image"}]}]},
      { "name": "B", "components": [{"type": "RectTransform"}], "children": [{ "name": "Icon", "components": [{"type": "RectTransform"}, {"type": "Image"}]}]},
      { "name": "C", "components": [{"type": "RectTransform"}], "children": [{ "name": "Icon", "components": [{"type": "RectTransform"}, {"type": "Image"}]}]}
    ]},
  { "name": "M1", "active": false, "components": [{"type": "RectTransform"}]},
  { "name": "M2", "active": false, "components": [{"type": "RectTransform"}]}
]})";

class RaceLampTest : public LevelTest {
protected:
    RaceLamp* MakeReel() {
        auto prefab = std::make_shared<engine::Prefab>();
        prefab->path = "Test/Reel";
        prefab->root = nlohmann::json::parse(kReel);
        holder_ = engine::Instantiate(prefab, nullptr);
        return holder_->transform()->Find("Reel")->gameObject()->GetComponent<RaceLamp>();
    }
    static float Y(const RaceLamp* r, int cell) { return r->items[cell]->transform()->localPosition().y; }
    // The kind the cell's picture shows.
    static int Shows(const RaceLamp* r, int cell) {
        auto* image = r->items[cell]->GetComponentInChildren<engine::Image>(true);
        for (int k = 0; k < 3; ++k)
            if (image->sprite() == r->sprites[k]) return k;
        return -1;
    }
    // The cell nearest the centre line.
    static int AtCentre(const RaceLamp* r) {
        int best = 0;
        for (int i = 1; i < 3; ++i)
            if (std::abs(Y(r, i)) < std::abs(Y(r, best))) best = i;
        return best;
    }
    engine::GameObject* holder_ = nullptr;
};

}  // namespace

TEST_F(RaceLampTest, KindsAreWeightedByTheSceneAndShuffledOnce) {
    for (bool lobby : {true, false}) {
        auto kinds = RaceLamp::Kinds(lobby);
        std::map<int, int> count;
        for (int k : kinds) ++count[k];
        EXPECT_EQ(count, (std::map<int, int>{{0, lobby ? 30 : 50}, {1, 30}, {2, lobby ? 40 : 20}})) << lobby;
    }
    // Outside the lobby the level's weights apply, in a drawn order.
    RaceLamp* r = MakeReel();
    ASSERT_EQ(r->seq.size(), 100u);
    std::map<int, int> count;
    for (int k : r->seq) ++count[k];
    EXPECT_EQ(count[0], 50);
    EXPECT_NE(r->seq, RaceLamp::Kinds(false));
    EXPECT_EQ(r->currIndex, r->seq.front());
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(Y(r, i), 90.0f * i);
        EXPECT_EQ(Shows(r, i), r->seq[i]);
    }
}

TEST_F(RaceLampTest, EachArrivalStopsTheReelForAMomentAndPaysWhatTheCentreShows) {
    RaceLamp* r = MakeReel();
    rt().Step(1);
    // The first cell starts on the centre line: the reel pauses at once.
    EXPECT_GT(r->interval, 0.3f);
    const float y = Y(r, 1);
    rt().Step(20);
    EXPECT_FLOAT_EQ(Y(r, 1), y) << "no movement during the pause";

    // Run well past the hundred positions of the ring: at every arrival the
    // kind paid is the kind the cell at the centre shows.
    int arrivals = 0;
    for (int frame = 0; frame < 60 * 130; ++frame) {
        const float before = r->interval;
        rt().Step(1);
        if (r->interval > before && r->interval > 0.39f) {
            ++arrivals;
            ASSERT_EQ(r->currIndex, Shows(r, AtCentre(r))) << "arrival " << arrivals;
        }
    }
    EXPECT_GT(arrivals, 110);
}

TEST_F(RaceLampTest, TwoCellsAtTheCentreInOneFrameLeaveTheLaterOnesKind) {
    RaceLamp* r = MakeReel();
    rt().Step(1);
    r->interval = 0;
    // Find a pair of positions whose kinds differ, and put both cells just
    // above the line.
    r->indexs = {0, 1, 2};
    for (int p = 1; p < 100; ++p)
        if (r->seq[p] != r->seq[0]) {
            r->indexs[1] = p;
            break;
        }
    r->items[0]->transform()->SetLocalPosition({0, 0.5f, 0});
    r->items[1]->transform()->SetLocalPosition({0, 1.0f, 0});
    r->items[2]->transform()->SetLocalPosition({0, 91, 0});
    rt().Step(1);
    EXPECT_EQ(r->currIndex, r->seq[r->indexs[1]]);
    EXPECT_NE(r->currIndex, r->seq[0]);
}

TEST_F(RaceLampTest, AnOverlayHidesTheReelAndHoldsIt) {
    RaceLamp* r = MakeReel();
    rt().Step(40);  // past the first pause
    engine::GameObject* m1 = holder_->transform()->Find("M1")->gameObject();
    m1->SetActive(true);
    const int paid = r->currIndex;
    rt().Step(1);
    const float y = Y(r, 0);
    rt().Step(90);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(r->items[i]->activeSelf());
    EXPECT_FLOAT_EQ(Y(r, 0), y);
    EXPECT_EQ(r->currIndex, paid);
    m1->SetActive(false);
    rt().Step(40);  // a pause that was under way ends first
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(r->items[i]->activeSelf());
    EXPECT_NE(Y(r, 0), y);
}
