// Every shipped board, normal and hard ladder, on the screen shapes the game
// supports: each playable cell lies below the HUD's top bar and above the
// booster bar, so no row hides under either.
#include "LevelFixture.h"

#include <array>
#include <sstream>

#include "board/model/DataManage.h"
#include "board/model/Floor.h"
#include "board/model/GameManage.h"
#include "engine/Camera.h"
#include "engine/RectTransform.h"
#include "engine/Screen.h"
#include "level/GameSceneFX.h"
#include "level/GameSceneProp.h"
#include "level/GameSceneSetting.h"
#include "level/LevelUI.h"

using namespace leveltest;

namespace {

// Screen-overlay canvases have screen pixels as their world space.
float Bottom(const engine::RectTransform* rt) {
    engine::Vec3 c[4];
    rt->GetWorldCorners(c);
    return std::min(c[0].y, c[3].y);
}
float TopEdge(const engine::RectTransform* rt) {
    engine::Vec3 c[4];
    rt->GetWorldCorners(c);
    return std::max(c[1].y, c[2].y);
}

class BoardFitTest : public LevelSceneTest {
protected:
    void TearDown() override {
        engine::Screen::SetResolution(engine::Screen::kDefaultWidth, engine::Screen::kDefaultHeight);
        LevelSceneTest::TearDown();
    }
};

}  // namespace

namespace {

// A shipped board: the level folder, whether it is the hard ladder's, its number.
struct ShippedBoard {
    std::string folder;
    bool hard;
    int level;
};

std::vector<ShippedBoard> ShippedBoards() {
    std::vector<ShippedBoard> all;
    for (const auto& [folder, hard] : {std::pair<std::string, bool>{"Level", false}, {"DifficultLevel", true}})
        for (int n : testsupport::ShippedLevels(folder)) all.push_back({folder, hard, n});
    return all;
}

class ShippedBoardFit : public BoardFitTest, public ::testing::WithParamInterface<ShippedBoard> {};

}  // namespace

TEST_P(ShippedBoardFit, LiesBetweenTheHudAndTheBoosterBar) {
    struct Screen {
        const char* name;
        int w, h;
    };
    // 9:16 is the shape the game is laid out for; 9:20 the tallest phones.
    const Screen screens[] = {{"9:16", 1080, 1920}, {"9:20", 1080, 2400}};
    const ShippedBoard& p = GetParam();
    for (const auto& s : screens) {
        SCOPED_TRACE(p.folder + "/lv" + std::to_string(p.level) + " at " + s.name);
        engine::Screen::SetResolution(s.w, s.h);
        CandyGameManage::SetDirectLevel(p.level, p.hard);
        auto* g = StartLevel();
        ASSERT_NE(g, nullptr);
        rt().Step(5);  // the top bar's move into place
        ASSERT_TRUE(g->top);
        const float hudBottom = Bottom(g->top.Get());
        float barTop = 0;
        auto* bar = GameSceneProp::Instance();
        ASSERT_NE(bar, nullptr);
        for (const char* prop : {"Prop4", "Prop5", "Prop6", "Prop9"}) {
            auto* b = levelui::Resolve(bar->gameObject(), prop);
            ASSERT_NE(b, nullptr) << prop;
            barTop = std::max(barTop, TopEdge(b->GetComponent<engine::RectTransform>()));
        }
        auto* board = GameManage::Instance();
        auto* cam = engine::Camera::main();
        ASSERT_TRUE(board && cam);
        int cells = 0;
        std::ostringstream hidden;
        for (int r = 0; r < board->FloorObjArray.height(); ++r)
            for (int c = 0; c < board->FloorObjArray.width(); ++c) {
                Floor* f = board->FloorObjArray.Get(r, c);
                if (!f || !f->gameObject()->activeInHierarchy()) continue;
                ++cells;
                const auto centre = f->transform()->position();
                const float half = 0.38f;
                const float top = cam->WorldToScreenPoint({centre.x, centre.y + half, 0}).y;
                const float bottom = cam->WorldToScreenPoint({centre.x, centre.y - half, 0}).y;
                if (top > hudBottom + 0.5f) hidden << " [" << r << "," << c << "] under the HUD by " << top - hudBottom << " px;";
                if (bottom < barTop - 0.5f)
                    hidden << " [" << r << "," << c << "] under the booster bar by " << barTop - bottom << " px;";
            }
        EXPECT_GT(cells, 0);
        EXPECT_EQ(hidden.str(), "") << DataManage::GribHeight << " rows";
    }
}

INSTANTIATE_TEST_SUITE_P(Shipped, ShippedBoardFit, ::testing::ValuesIn(ShippedBoards()),
                         [](const ::testing::TestParamInfo<ShippedBoard>& i) {
                             return std::string(i.param.hard ? "hard" : "lv") + std::to_string(i.param.level);
                         });

TEST(ShippedBoards, BothLaddersShip) {
    EXPECT_FALSE(testsupport::ShippedLevels("Level").empty());
    EXPECT_FALSE(testsupport::ShippedLevels("DifficultLevel").empty());
}

// The combo banner slides in over the board and, once its time is up, out of
// the screen entirely, on every screen shape.
TEST_F(BoardFitTest, TheComboBannerLeavesTheScreen) {
    for (const auto& [w, h] : {std::pair{1080, 1920}, std::pair{1080, 2400}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        engine::Screen::SetResolution(w, h);
        auto* g = StartLevel();
        ASSERT_NE(g, nullptr);
        auto* fx = GameSceneFX::Instance();
        ASSERT_TRUE(fx && fx->comboFX);
        fx->PlayCombo(6);
        ASSERT_TRUE(RunUntil([fx] { return !fx->comboMove; }, 600));
        EXPECT_GT(Bottom(fx->comboFX.Get()), static_cast<float>(h)) << "the banner stays in view";
    }
}

// Under the board, the boosters, the back button and the settings button stay
// apart on every screen shape: on a tall phone the canvas is narrower.
TEST_F(BoardFitTest, TheBoostersLeaveTheCornerButtonsFree) {
    const auto box = [](engine::GameObject* go) {
        engine::Vec3 c[4];
        go->GetComponent<engine::RectTransform>()->GetWorldCorners(c);
        return std::array<float, 4>{c[0].x, c[0].y, c[2].x, c[2].y};
    };
    for (const auto& [w, h] : {std::pair{1080, 1920}, std::pair{1080, 2400}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        engine::Screen::SetResolution(w, h);
        auto* g = StartLevel();
        ASSERT_NE(g, nullptr);
        rt().Step(5);
        auto* setting = GameSceneSetting::Instance();
        ASSERT_TRUE(setting && GameSceneProp::Instance());
        std::vector<std::pair<std::string, engine::GameObject*>> corners = {
            {"back", levelui::Resolve(g->gameObject(), "UI/Back")},
            {"settings", levelui::Resolve(setting->gameObject(), "SettingBtn")}};
        for (const char* prop : {"Prop4", "Prop5", "Prop6", "Prop9"}) {
            auto* b = levelui::Resolve(GameSceneProp::Instance()->gameObject(), prop);
            ASSERT_NE(b, nullptr) << prop;
            const auto p = box(b);
            for (const auto& [name, go] : corners) {
                ASSERT_NE(go, nullptr) << name;
                const auto q = box(go);
                const bool apart = p[2] <= q[0] || q[2] <= p[0] || p[3] <= q[1] || q[3] <= p[1];
                EXPECT_TRUE(apart) << prop << " covers the " << name << " button";
            }
        }
    }
}
