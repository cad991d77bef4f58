#pragma once
// House page tests: the lobby as the executable starts it, with the story
// registered, on a copy of the shipped assets whose story tables, mission
// tree and rooms are a small fixture story:
//   plot 1 (a resource room): mission 1 repairs the sofa (hammer at two
//   points, an end talk), 2 clears the dust (broom, no talk), 4 has a broken
//   tool cell; then 3 adds a rug in three designs (one shown as "Rug1_new"),
//   which mission 5's curtain follows;
//   plot 2 (a room in the story pack): missions 1 and 13.
// The later story parts are a recording double of PlotHooks.
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../lobby/LobbyFixture.h"
#include "data/testing/RecordingCloudCopy.h"
#include "engine/Bundle.h"
#include "framework/RecordManager.h"
#include "lobby/LevelScene.h"
#include "story/MissionTalk.h"
#include "story/MissionTipBT.h"
#include "story/PlotData.h"
#include "story/PlotMgr.h"
#include "story/StoryStart.h"

namespace housetest {

inline constexpr const char* kTree = R"({
  "1_Living_Room": {
    "a": "1_Sofa", "b": "2_Dust", "c": "4_Broken",
    "Child": { "d": "3_Rug", "e": "5_Curtain" }
  },
  "2_Kitchen_Room": { "a": "1_Oven", "Child": { "b": "13_Sink" } }
})";

// The later parts of the story, recorded. The lobby's tutorial runs only
// when `tutorial` is set; otherwise its calls are only noted, and step 3
// reads as `guid3`.
struct RecordingHooks : PlotHooks {
    std::vector<std::string> calls;
    bool tutorial = false;
    bool guid3 = false;
    int puzzleChoice = 2;
    bool holdProgress = false;
    std::function<void()> progressDone;
    bool bPlotGuid2() override { return tutorial && PlotHooks::bPlotGuid2(); }
    bool bPlotGuid3() override { return tutorial ? PlotHooks::bPlotGuid3() : guid3; }
    void ClickPlotGuid2() override {
        if (tutorial) PlotHooks::ClickPlotGuid2();
    }
    void PlotGuid2() override {
        if (tutorial) PlotHooks::PlotGuid2();
    }
    void PlotGuid3() override {
        if (tutorial) PlotHooks::PlotGuid3();
    }
    bool PlotGuid31() override { return tutorial && PlotHooks::PlotGuid31(); }
    void ClickPlotGuid3() override {
        calls.push_back("ClickPlotGuid3");
        if (tutorial) PlotHooks::ClickPlotGuid3();
    }
    void ShowTicketNoEnough() override {
        calls.push_back("ShowTicketNoEnough");
        if (tutorial) PlotHooks::ShowTicketNoEnough();
    }
    void disableTopButtons() override {
        calls.push_back("disableTopButtons");
        if (tutorial) PlotHooks::disableTopButtons();
    }
    void enableTopButtons() override {
        calls.push_back("enableTopButtons");
        if (tutorial) PlotHooks::enableTopButtons();
    }
    void ProgressInitShow(std::int32_t plot, std::int32_t total, std::int32_t done) override {
        calls.push_back("ProgressInitShow " + std::to_string(plot) + " " + std::to_string(total) + " " +
                        std::to_string(done));
    }
    void ShowProgressOn(std::int32_t plot, std::function<void()> done) override {
        calls.push_back("ShowProgressOn " + std::to_string(plot));
        if (holdProgress)
            progressDone = std::move(done);
        else
            done();
    }
    void CapturePlotScene(std::int32_t plot) override { calls.push_back("CapturePlotScene " + std::to_string(plot)); }
    void ShowLoadAssetErr(PlotMgr&) override { calls.push_back("ShowLoadAssetErr"); }
    void OpenPuzzleUnlock(std::int32_t plot, std::function<void(std::int32_t)> chosen) override {
        calls.push_back("OpenPuzzleUnlock " + std::to_string(plot));
        chosen(puzzleChoice);
    }
    void OpenPlotGuide() override { calls.push_back("OpenPlotGuide"); }
    bool Has(const std::string& c) const { return std::find(calls.begin(), calls.end(), c) != calls.end(); }
};

// The lobby's windows, recorded.
struct RecordingWindows : LobbyWindows {
    std::vector<std::string> opened;
    void Open(const std::string& name) override { opened.push_back(name); }
};

class HousePageTest : public lobbytest::LobbyTest {
protected:
    void SetUp() override {
        assetsDir_ = testsupport::MakeTempDir("houseassets");
        std::filesystem::copy(SWAPSTEAD_TEST_ASSETS, assetsDir_, std::filesystem::copy_options::recursive);
        WriteStory();
        LobbyTest::SetUp();
    }
    void TearDown() override {
        LobbyTest::TearDown();
        std::error_code ec;
        std::filesystem::remove_all(assetsDir_, ec);
    }
    void Prepare() override {
        story::RegisterStory();
        hooks = std::make_shared<RecordingHooks>();
        PlotMgr::SetHooks(hooks);
        windows = std::make_shared<RecordingWindows>();
        LobbyServices::SetWindows(windows);
        cloud = RecordingCloudCopy::Install();
        for (auto [plot, mission] : prePasses) PlotData::SaveMissionPass(plot, mission, 1, false);
        if (!newPlayer) RecordManager::SaveRecord(UserData::c_table, "BeginningPlotShown", true);
        if (hintSeen) RecordManager::SaveRecord(UserData::c_table, "PlotGuid_scroll", true);
    }
    // A player who has not seen the opening yet.
    bool newPlayer = false;
    // The room's drag hint was shown before.
    bool hintSeen = true;

    // Passes stored before the lobby loads, as an earlier session left them.
    std::vector<std::pair<int, int>> prePasses;

    // ---- the fixture story ----
    using Row = std::map<int, std::string>;
    // The table with these rows filled (column index -> cell) and every
    // other row blank; the keys stay those of the shipped file.
    void WriteTable(const std::string& table, int columns, const std::map<std::string, Row>& rows) {
        const auto file = assetsDir_ / "Resources/Data/GameData" / (table + ".csv");
        std::ifstream in(file);
        std::string header, notes, line, out;
        std::getline(in, header);
        std::getline(in, notes);
        out = header + "\n" + notes + "\n";
        while (std::getline(in, line)) {
            if (line.empty()) continue;
            std::vector<std::string> cells(static_cast<std::size_t>(columns));
            cells[0] = line.substr(0, line.find(','));
            if (auto it = rows.find(cells[0]); it != rows.end())
                for (auto& [c, v] : it->second) cells[static_cast<std::size_t>(c)] = v;
            for (int c = 0; c < columns; ++c) out += (c ? "," : "") + cells[static_cast<std::size_t>(c)];
            out += "\n";
        }
        std::ofstream(file, std::ios::binary | std::ios::trunc) << out;
    }
    void WriteFile(const std::filesystem::path& relative, const std::string& text) {
        const auto file = assetsDir_ / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    }
    static std::string Room(const std::string& name, const std::vector<std::pair<std::string, bool>>& children) {
        std::string s = R"({"name": ")" + name +
                        R"(", "components": [{"type": "RectTransform", "sizeDelta": [768, 1024]}], "children": [)";
        float x = -300;
        for (std::size_t i = 0; i < children.size(); ++i) {
            s += (i ? "," : "") + std::string(R"({"name": ")") + children[i].first + R"(", "active": )" +
                 (children[i].second ? "true" : "false") + R"(, "components": [{"type": "RectTransform", "anchoredPosition": [)" +
                 std::to_string(x) + R"(, 100], "sizeDelta": [120, 120]}, {"type": "Image", "sprite": "UI/Common/panel"}]})";
            x += 60;
        }
        return s + "]}";
    }
    // Item columns: EN 1, New 15, Old 14, PlotID 12, MissionID 16, MissionType 17, ClearupIcon 21,
    // ClearupDir 22, Consume 23, TipX 24, TipY 25, EffectPos 26, ToolType 27, ToolEffectPos 28.
    static Row Item(const std::string& plot, const std::string& mission, const std::string& type, const std::string& icon,
                    const std::string& dir, const std::string& price, const std::string& x, const std::string& y) {
        return {{1, "Do " + plot + "." + mission}, {12, plot}, {16, mission}, {17, type}, {21, icon},
                {22, dir}, {23, price}, {24, x}, {25, y}};
    }
    virtual void WriteStory() {
        WriteFile("Resources/Plot/Config/plot.json", kTree);
        auto a1 = Item("1", "1", "1", "1", "3", "3", "384", "512");
        a1[15] = "A1*A2";
        a1[27] = "1";
        a1[28] = "300*500|400*520";
        auto a2 = Item("1", "2", "0", "0", "0", "2", "200", "300");
        a2[27] = "0";
        a2[28] = "200*300";
        auto a3 = Item("1", "3", "2", "2", "3", "1", "500", "800");
        auto a4 = Item("1", "4", "1", "x", "3", "1", "100", "100");
        auto a5 = Item("1", "5", "2", "2", "3", "1", "600", "200");
        auto a6 = Item("2", "1", "1", "1", "3", "1", "384", "512");
        auto a7 = Item("2", "13", "1", "1", "3", "1", "384", "600");
        std::map<std::string, Row> items{{"A1", a1}, {"A2", a2}, {"A3", a3}, {"A4", a4}, {"A5", a5}, {"A6", a6}, {"A7", a7}};
        for (const auto& [key, cells] : itemExtra)
            for (const auto& [c, v] : cells) items[key][c] = v;
        WriteTable("PlotItem", 29, items);
        // Select columns: Type 2, Link 3, NewShow1 5, NewShow2 6, NewShow3 7, NewHide 8, conf2 10, conf3 11.
        WriteTable("PlotSelect", 16,
                   {{"A1", {{5, "SofaNew"}, {8, "SofaOld"}}},
                    {"A2", {{8, "Dust"}}},
                    {"A3", {{2, "1"}, {3, "A5"}, {5, "Rug1"}, {6, "Rug2"}, {7, "Rug3"}, {8, "BareFloor"}, {10, "a"}, {11, "c"}}},
                    {"A5", {{3, "A3"}, {5, "Curtain1"}, {6, "Curtain2"}, {7, "Curtain3"}}},
                    {"A6", {{5, "OvenNew"}, {8, "OvenOld"}}},
                    {"A7", {{5, "SinkNew"}}}});
        WriteTable("PlotList", 13, {{"A1", {{1, "1"}, {12, "Plot/Fixture/Room_1"}}}, {"A2", {{1, "2"}, {12, "Room_2/Room_2"}}}});
        // Talk columns: Left 1, Right 2, EN 4.
        WriteTable("PlotTalk", 13,
                   {{"A1", {{1, "A1|@B2"}, {2, "C1"}, {4, "Hello@ ____!"}}},
                    {"A2", {{1, "@A1"}, {2, "D1"}, {4, "Second line"}}},
                    {"A3", {{1, "A1|B2|C1"}, {2, "@D1"}, {4, "too many"}}},
                    {"A4", {{1, "A1"}, {2, "C1"}, {4, "no speaker"}}},
                    {"A5", {{1, "A1"}, {2, "@D1"}, {4, "Woof"}}},
                    {"A6", {{1, "@C1"}, {2, "B2"}, {4, "Not the opening"}}}});
        // Expression columns: Path 1, EN 3.
        WriteTable("PlotExpression", 12,
                   {{"A1", {{3, "Anna"}}}, {"B2", {{1, "UI/Plot/portrait"}, {3, "Ben"}}}, {"C1", {{3, "Cleo"}}},
                    {"D1", {{3, "Rex"}}}});
        WriteFile("Resources/Plot/Fixture/Room_1.json",
                  Room("Room_1", {{"SofaOld", true}, {"SofaNew", false}, {"Dust", true}, {"BareFloor", true},
                                  {"Rug1_new", false}, {"Rug2", false}, {"Rug3", false}, {"Curtain1", false},
                                  {"Curtain2", false}, {"Curtain3", false}}));
        if (writePack)
            WriteFile("StreamingAssets/plotasset",
                      engine::Bundle::Pack({{engine::BundleAssetKind::Template, "Room_2/Room_2",
                                             Room("Room_2", {{"OvenOld", true}, {"OvenNew", false}, {"SinkNew", false}})}}));
        else
            std::filesystem::remove(assetsDir_ / "StreamingAssets/plotasset");
    }
    bool writePack = true;
    // Cells of the item rows over the fixture's (set before SetUp).
    std::map<std::string, Row> itemExtra;

    // The game closed and started again on the same data folder, back in
    // the lobby.
    void RestartGame() {
        Restart();
        Boot();
    }
    PlotMgr& Page() { return *PlotMgr::Instance(); }
    engine::GameObject* RoomObject(const std::string& name) {
        auto& names = Page().dicPlotSceneItem[Page().iCurPlotID];
        auto it = names.find(name);
        return it == names.end() ? nullptr : it->second.Get();
    }
    bool Shown(const std::string& name) {
        auto* go = RoomObject(name);
        return go && go->activeSelf();
    }
    MissionTipBT* Tip(std::int32_t mission) {
        auto it = Page().dicMisionTipObj.find(mission);
        return it == Page().dicMisionTipObj.end() || !it->second ? nullptr : it->second->GetComponent<MissionTipBT>();
    }
    // To the house page through its bottom button, as a player goes there.
    void OpenHousePage() {
        rt().RunUntil([] { return LevelScene::Instance() && LevelScene::Instance()->initEnd; }, 600);
        ClickAndWait("LevelSceneCanvas/BottomBar/Cells/Cell1/Btn", 60);
    }
    std::string PathOf(engine::GameObject* go) { return go->Path(); }
    // Tap the tip, then drag its tool: onto the item, or `off` pixels beside it.
    void TapTip(std::int32_t mission) {
        ClickAndWait(PathOf(Tip(mission)->NormalState()), 30);
    }
    void DragTool(std::int32_t mission, engine::Vec2 off = {0, 0}) {
        MissionTipBT* tip = Tip(mission);
        const engine::Vec2 from = engine::Automation::ScreenCenterOf(tip->ToolIcon()->gameObject());
        const engine::Vec2 to = engine::Automation::ScreenCenterOf(tip->ItemPos()->gameObject()) + off;
        engine::Automation::Drag(from, to, 10);
    }

    std::shared_ptr<RecordingHooks> hooks;
    std::shared_ptr<RecordingWindows> windows;
    std::shared_ptr<RecordingCloudCopy> cloud;
};

}  // namespace housetest
