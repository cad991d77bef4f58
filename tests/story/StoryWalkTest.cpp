// The shipped story walked on the real house page at 540 x 960, one plot a
// case: every mission's tip is brought on screen by dragging the room as a
// player does, pressed through its path (which fails on a covered button),
// and its tool, wholly on screen, is dragged onto the item; designs are
// confirmed and talks read through. A plot starts with what the plots before
// it left of the tickets a new player holds and 100 won levels give (one a
// win), and ends with every mission passed and the next plot's room open.
#include "HousePageFixture.h"

#include <cmath>
#include <fstream>

#include "engine/Screen.h"
#include "framework/StringUtils.h"
#include "lobby/MainScene.h"
#include "story/MissionMgr.h"
#include "story/PlotSelect.h"

using namespace housetest;
using engine::Vec2;

namespace {

constexpr int kWins = 100;
constexpr float kScreenW = 540, kScreenH = 960;

struct ShippedMission {
    int plot = 0, id = 0, price = 0;
};

// The missions of plots 1 to 5 and their prices, as the item table ships them.
std::vector<ShippedMission> ShippedMissions() {
    std::ifstream in(std::filesystem::path(SWAPSTEAD_TEST_ASSETS) / "Resources/Data/GameData/PlotItem.csv");
    std::string line;
    std::getline(in, line);
    const auto header = StringUtils::Split(line, ',');
    auto column = [&](const char* name) {
        return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin());
    };
    const std::size_t plot = column("PlotID"), id = column("MissionID"), price = column("Consume");
    std::vector<ShippedMission> out;
    std::getline(in, line);  // the notes row
    while (std::getline(in, line)) {
        const auto cells = StringUtils::Split(line, ',');
        if (cells.size() <= std::max({plot, id, price}) || cells[plot].empty()) continue;
        const int p = std::stoi(cells[plot]);
        if (p >= 1 && p <= 5) out.push_back({p, std::stoi(cells[id]), std::stoi(cells[price])});
    }
    return out;
}

int PriceOfPlots(const std::vector<ShippedMission>& all, int below) {
    int sum = 0;
    for (const auto& m : all)
        if (m.plot < below) sum += m.price;
    return sum;
}

bool OnScreen(Vec2 p) { return p.x >= 0 && p.x <= kScreenW && p.y >= 0 && p.y <= kScreenH; }

class StoryWalk : public HousePageTest, public ::testing::WithParamInterface<int> {
protected:
    void WriteStory() override {}  // the story as it ships
    void Prepare() override {
        for (const auto& m : missions)
            if (m.plot < GetParam()) prePasses.emplace_back(m.plot, m.id);
        HousePageTest::Prepare();
    }

    // A point of the room on screen, away from every tip, where a sideways
    // drag moves the room.
    Vec2 FreeRoomPoint() {
        for (float y : {620.0f, 560.0f, 680.0f, 500.0f, 740.0f})
            for (float x : {384.0f, 300.0f, 460.0f, 220.0f, 540.0f}) {
                const engine::Vec3 w = Page().PicturePoint(x, y);
                const Vec2 p{w.x, w.y};
                if (p.x < 60 || p.x > kScreenW - 60) continue;
                bool clear = true;
                for (auto& [id, tip] : Page().dicMisionTipObj)
                    if (tip && tip->activeInHierarchy()) {
                        const Vec2 c = engine::Automation::ScreenCenterOf(Tip(id)->NormalState());
                        clear = clear && std::hypot(c.x - p.x, c.y - p.y) > 100;
                    }
                if (clear) return p;
            }
        ADD_FAILURE() << "no free point of the room to drag";
        return {kScreenW / 2, kScreenH / 2};
    }
    // Drags the room until the tip stands near the screen's middle or the
    // room is at its edge.
    void BringOnScreen(MissionTipBT* tip) {
        for (int i = 0; i < 4; ++i) {
            const float x = engine::Automation::ScreenCenterOf(tip->NormalState()).x;
            if (std::abs(kScreenW / 2 - x) < 40) return;
            const Vec2 from = FreeRoomPoint();
            engine::Automation::Drag(from, from + Vec2{kScreenW / 2 - x, 0}, 10);
            rt().Step(90);
            if (std::abs(engine::Automation::ScreenCenterOf(tip->NormalState()).x - x) < 1) return;  // at the edge
        }
    }
    // Reads a talk through, line by line, as a player taps it.
    void ReadTalk() {
        engine::GameObject* box = Page().objTalkBox();
        for (int i = 0; i < 400 && box && box->activeSelf(); ++i) ClickAndWait(box->Path(), 6);
        ASSERT_FALSE(box && box->activeSelf()) << "a talk never ended";
    }
    // The tips of the open missions stand grown on the page.
    bool TipsReady() {
        if (Page().StepRunning() || (Page().objTalkBox() && Page().objTalkBox()->activeSelf())) return false;
        bool any = false;
        for (auto& [id, go] : Page().dicMisionTipObj) {
            MissionTipBT* t = Tip(id);
            if (!t || !go->activeInHierarchy() || !t->NormalState()->activeInHierarchy()) return false;
            if (t->NormalState()->transform()->localScale().x < 0.99f) return false;
            any = true;
        }
        return any && Page().bCurUIState;
    }
    void Decorate(std::int32_t mission) {
        MissionTipBT* tip = Tip(mission);
        ASSERT_NE(tip, nullptr);
        const std::string at = "plot " + std::to_string(GetParam()) + " mission " + std::to_string(mission);
        BringOnScreen(tip);
        const Vec2 button = engine::Automation::ScreenCenterOf(tip->NormalState());
        ASSERT_TRUE(OnScreen(button)) << at << ": its tip stays off screen at " << button.x << "," << button.y;
        ASSERT_NO_THROW(TapTip(mission)) << at << ": its tip cannot be pressed";
        engine::RectTransform* tool = tip->ToolIcon();
        ASSERT_NE(tool, nullptr) << at;
        ASSERT_TRUE(tool->gameObject()->activeInHierarchy()) << at << ": no tool after the tap";
        engine::Vec3 corners[4];
        tool->GetWorldCorners(corners);
        for (const auto& c : corners)
            ASSERT_TRUE(OnScreen({c.x, c.y})) << at << ": its tool reaches off screen to " << c.x << "," << c.y;
        DragTool(mission);
        // A three-design mission asks for a design first: the one offered.
        if (rt().RunUntil([] { return PlotSelect::Instance()->panel()->activeSelf(); }, 20)) {
            rt().RunUntil([] { return !PlotSelect::Instance()->initing; }, 120);
            ClickAndWait(PlotSelect::Instance()->confirmImg()->gameObject()->Path(), 1);
        }
        ASSERT_TRUE(rt().RunUntil([this] { return Page().StepRunning(); }, 60)) << at << ": the drop started no step";
        for (int frame = 0; frame < 60 * 60 && !TipsReady(); ++frame) {
            if (Page().objTalkBox()->activeSelf()) ReadTalk();
            else rt().Step(1);
            if (MissionMgr::Instance().GetCurPoltID() != GetParam() && !Page().StepRunning()) break;
        }
        EXPECT_TRUE(PlotData::MissionIsPass(GetParam(), mission)) << at;
    }

    const std::vector<ShippedMission> missions = ShippedMissions();
};

}  // namespace

TEST_P(StoryWalk, EveryMissionOfThePlotIsDecoratedOnTheHousePage) {
    const int plot = GetParam();
    ASSERT_EQ(engine::Screen::width(), kScreenW);
    ASSERT_EQ(engine::Screen::height(), kScreenH);
    const int left = MainScene::kNewPlayerTickets + kWins - PriceOfPlots(missions, plot);
    ASSERT_GE(left, 0) << "the plots before cost more than 100 wins give";
    U().SetUserTicket(left);
    OpenHousePage();
    ASSERT_EQ(MissionMgr::Instance().GetCurPoltID(), plot);
    if (Page().objTalkBox()->activeSelf()) ReadTalk();  // the plot's start talk
    ASSERT_TRUE(rt().RunUntil([this] { return TipsReady(); }, 600)) << "the tips never showed";

    std::set<int> done;
    while (MissionMgr::Instance().GetCurPoltID() == plot && !MissionMgr::Instance().GetCurMission().empty()) {
        const auto open = MissionMgr::Instance().GetCurMission();
        const int mission = open.begin()->first;
        ASSERT_TRUE(done.insert(mission).second) << "mission " << mission << " is offered again";
        Decorate(mission);
        if (HasFatalFailure()) return;
    }
    std::set<int> shipped;
    for (const auto& m : missions)
        if (m.plot == plot) shipped.insert(m.id);
    EXPECT_EQ(done, shipped);
    EXPECT_EQ(U().GetUserTicket(), MainScene::kNewPlayerTickets + kWins - PriceOfPlots(missions, plot + 1));
    if (plot < 5) {
        EXPECT_EQ(MissionMgr::Instance().GetCurPoltID(), plot + 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Plots, StoryWalk, ::testing::Range(1, 6),
                         [](const auto& info) { return "Plot" + std::to_string(info.param); });
