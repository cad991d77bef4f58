// The level map on its demo scene: the map stays empty until it is built,
// then holds 30 numbered buttons on 10 slices and the top piece, with the
// view's height and each slice's progress from the scroll position.
#include "LobbyFixture.h"

#include "lobby/MapsManager.h"

using namespace lobbytest;

namespace {

class LevelMapTest : public LobbyTest {
protected:
    // The demo's scene file without its set-up, so the test builds the map.
    void Prepare() override { rt().RegisterScene(lobby::kLevelMapDemoScene); }
    MapsManager& Map() {
        rt().LoadSceneNow(lobby::kLevelMapDemoScene);
        rt().Step(1);
        return *MapsManager::Instance();
    }
    static void ScrollTo(MapsManager& map, float y) {
        map.viewRootTrans->SetAnchoredPosition({0, -y - static_cast<float>(map.offsetLength)});
        map.UpMap();
    }
};

}  // namespace

TEST_F(LevelMapTest, UnbuiltTheMapStaysEmptyWhateverTheScroll) {
    MapsManager& map = Map();
    const float height = map.viewRootTrans->sizeDelta().y;
    ScrollTo(map, 2000);
    EXPECT_FALSE(map.isInit);
    EXPECT_TRUE(map.panels.empty());
    EXPECT_EQ(map.currentMap, 0);
    EXPECT_EQ(map.viewRootTrans->sizeDelta().y, height);
}

TEST_F(LevelMapTest, ThirtyButtonsOnElevenPanelsAndTheViewsHeight) {
    MapsManager& map = Map();
    map.InitMap();
    ASSERT_EQ(map.panels.size(), 11u);
    ASSERT_EQ(map.buttons.size(), 30u);
    // Slice 0 numbers its buttons 3, 2, 1 from the top: levels 1, 2, 3.
    for (std::size_t i = 0; i < map.buttons.size(); ++i) {
        EXPECT_EQ(map.buttons[i]->index, static_cast<std::int32_t>(i + 1));
        EXPECT_EQ(map.buttons[i]->gameObject()->name(), "Button" + std::to_string(3 - i % 3));
        EXPECT_EQ(map.buttons[i]->gameObject()->transform()->Find("Text")->gameObject()->GetComponent<engine::Text>()->text(),
                  std::to_string(i + 1));
    }
    const float own = map.gameObject()->GetComponent<engine::RectTransform>()->rect().height;
    EXPECT_FLOAT_EQ(map.viewRootTrans->sizeDelta().y, own + 9 * 1100 + 100);
    // A map button chooses the level to play, and nothing else.
    engine::Automation::Click(map.buttons[1]->gameObject()->Path());
    rt().Step(2);
    EXPECT_EQ(MapsManager::iSelectLevel, 2);
}

TEST_F(LevelMapTest, EachSlicesProgressFollowsTheScroll) {
    MapsManager& map = Map();
    map.InitMap();
    struct Case {
        float y;
        std::vector<bool> shown;  // panels 0 to 4
        std::int32_t currentMap;
    };
    const Case cases[] = {
        {0, {true, true, true, false, false}, 0},
        {1100, {true, true, true, true, false}, 1},  // slice 0 at progress 1, still shown
        {1650, {false, true, true, true, true}, 1},
    };
    EXPECT_FLOAT_EQ(map.Progress(0, 0), 0.75f);
    EXPECT_FLOAT_EQ(map.Progress(1, 0), 0.5f);
    EXPECT_FLOAT_EQ(map.Progress(2, 0), 0.25f);
    EXPECT_FLOAT_EQ(map.Progress(3, 0), 0.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        ScrollTo(map, c.y);
        for (std::size_t j = 0; j < c.shown.size(); ++j) EXPECT_EQ(map.panels[j]->activeSelf(), c.shown[j]) << j;
        EXPECT_EQ(map.currentMap, c.currentMap);
        for (std::size_t j = 0; j < c.shown.size(); ++j) {
            if (!c.shown[j]) continue;
            const float t = map.Progress(j, c.y);
            EXPECT_NEAR(map.panels[j]->transform()->localScale().x, map.scaleCurve.Evaluate(t), 1e-4f);
        }
    }
    // Near the top the backgrounds grow.
    ScrollTo(map, 8.5f * 1100);
    EXPECT_EQ(map.currentMap, 8);
    EXPECT_NEAR(map.mapBgList[0]->transform()->localScale().x, 1.1f, 1e-3f);
}
