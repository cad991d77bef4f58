#pragma once
// The story's windows over the house page: the fixture story with 17 plots
// in its plot list (plot 1 "Living Room", plot 2 "K", the rest only listed)
// and the lobby's windows opened for real when their class is registered.
#include "HousePageFixture.h"

#include "engine/ComponentRegistry.h"
#include "framework/UIManager.h"

namespace storywindows {

using housetest::HousePageTest;

struct RealWindows : LobbyWindows {
    void Open(const std::string& name) override {
        if (engine::ComponentRegistry::Find(name) && UIManager::OpenUIWindow(name)) return;
        LobbyWindows::Open(name);
    }
};

class StoryWindowsTest : public HousePageTest {
protected:
    static constexpr int kPlots = 17;
    void WriteStory() override {
        HousePageTest::WriteStory();
        // List columns: PlotID 1, EN 3, PrefabPath 12.
        std::map<std::string, Row> rows{{"A1", {{1, "1"}, {3, plotOneName}, {12, "Plot/Fixture/Room_1"}}},
                                        {"A2", {{1, "2"}, {3, "K"}, {12, "Room_2/Room_2"}}}};
        for (int p = 3; p <= kPlots; ++p) rows["A" + std::to_string(p)] = {{1, std::to_string(p)}, {12, "Room_x/Room_x"}};
        WriteTable("PlotList", 13, rows);
    }
    void Prepare() override {
        prePasses.clear();
        if (plotOneDone) prePasses = {{1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}};
        if (storyDone) prePasses.insert(prePasses.end(), {{2, 1}, {2, 13}});
        HousePageTest::Prepare();
        LobbyServices::SetWindows(std::make_shared<RealWindows>());
    }
    // Presses a control of the house page as a player does.
    void PressOnPage(const std::string& child, int frames = 5) {
        OpenHousePage();
        ClickAndWait(Page().gameObject()->Path() + "/" + child, frames);
    }
    bool plotOneDone = false;
    bool storyDone = false;
    std::string plotOneName = "Living Room";
};

}  // namespace storywindows
