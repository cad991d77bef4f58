#pragma once
// Story tests: a copy of the shipped assets with a two-scene fixture story in
// place of the shipped (empty) one, a fresh data folder and a recording shop
// for the analytics events.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "EngineFixture.h"
#include "level/testing/RecordingLevelServices.h"
#include "story/MissionMgr.h"

namespace storytest {

// Scene 1: a first stage of two missions and a group of one, then two more
// stages; scene 2: a group, one mission, then a stage of one.
inline constexpr const char* kFixtureTree = R"({
  "1_Living_Room": {
    "a": "1_Sofa",
    "b": "2_Lamp",
    "Mission_Group": { "c": "3_Rug" },
    "note": "not a mission",
    "Child": {
      "d": "4_Table",
      "Child": { "e": "5_Curtain" }
    }
  },
  "2_Kitchen_Room": {
    "Mission_A": { "a": "2_Oven" },
    "b": "1_Sink",
    "Child": { "c": "3_Chair" }
  }
})";

class StoryTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        assetsDir_ = testsupport::MakeTempDir("storyassets");
        std::filesystem::copy(SWAPSTEAD_TEST_ASSETS, assetsDir_, std::filesystem::copy_options::recursive);
        WriteResource("Plot/Config/plot.json", kFixtureTree);
        WritePlotItems({{"A1", "1", "1"}, {"A2", "1", "2"}, {"A3", "1", "3"}, {"A4", "1", "4"}, {"A5", "1", "5"},
                        {"A6", "2", "1"}, {"A7", "2", "2"}, {"A8", "2", "3"}, {"A9", "x", "1"}, {"A10", "3", "y"}});
        EngineTest::SetUp();
        shop = InstallRecordingLevelShop();
    }
    void TearDown() override {
        EngineTest::TearDown();
        std::error_code ec;
        std::filesystem::remove_all(assetsDir_, ec);
    }

    void WriteResource(const std::string& relative, const std::string& text) {
        const auto file = assetsDir_ / "Resources" / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    }

    struct ItemRow {
        const char* key;
        const char* plot;
        const char* mission;
    };
    // PlotItem with these rows filled (key, PlotID, MissionID) and the rest blank.
    void WritePlotItems(std::initializer_list<ItemRow> rows) {
        const auto file = assetsDir_ / "Resources/Data/GameData/PlotItem.csv";
        std::ifstream in(file);
        std::string header, notes, line, out;
        std::getline(in, header);
        std::getline(in, notes);
        out = header + "\n" + notes + "\n";
        // Columns: Index ... PlotID (12) ... MissionID (16) of 29.
        for (int k = 1; k <= 395; ++k) {
            std::string cells[29];
            cells[0] = "A" + std::to_string(k);
            for (const auto& r : rows)
                if (cells[0] == r.key) {
                    cells[12] = r.plot;
                    cells[16] = r.mission;
                }
            for (int c = 0; c < 29; ++c) out += (c ? "," : "") + cells[c];
            out += "\n";
        }
        std::ofstream(file, std::ios::binary | std::ios::trunc) << out;
    }

    MissionMgr& M() { return MissionMgr::Instance(); }
    static std::vector<std::int32_t> IdsOf(const MissionMgr::MissionList& list) {
        std::vector<std::int32_t> ids;
        for (const auto& [id, name] : list) ids.push_back(id);
        return ids;
    }

    std::shared_ptr<RecordingLevelShop> shop;
};

}  // namespace storytest
