// The story as it ships: the check over the shipped tree, tables, rooms and
// pack finds nothing; and on a copy of the assets with one cell broken it
// names the row of each fault a player would meet.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "EngineFixture.h"
#include "StoryCheck.h"
#include "data/UserData.h"
#include "framework/StringUtils.h"

namespace {

// Puts each fault on its own indented line for a failure message; an empty list gives an empty
// string.
std::string AllOf(const std::vector<std::string>& faults) {
    std::string s;
    for (const auto& f : faults) s += "  " + f + "\n";
    return s;
}

// Adds nothing to the engine fixture and leaves assetsDir_ as the fixture set it, so these tests
// run against the assets that BrokenStory only copies.
class StoryAsShipped : public testsupport::EngineTest {};

TEST_F(StoryAsShipped, PassesTheStoryCheck) {
    const auto faults = storycheck::CheckStory(assetsDir_);
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults:\n" << AllOf(faults);
}

TEST_F(StoryAsShipped, FivePlotsShipAndTheMapCountStopsAtThem) {
    // The count is one above the last plot's number, 5, so code that loops over plots must not
    // take it as the number of plots.
    EXPECT_EQ(UserData::GetMapCount(), 6);
    // The story map puts levels 1 to 100 in plots 1 to 5, 20 each.
    for (int plot = 1; plot <= 5; ++plot) {
        // Worked for plot 3: 20 * 3 - 19 = 41 and 20 * 3 = 60, so each plot starts right after the
        // one before it ends.
        EXPECT_EQ(storycheck::FirstLevelOfPlot(plot), 20 * plot - 19);
        EXPECT_EQ(storycheck::LastLevelOfPlot(plot), 20 * plot);
    }
    // Plot 6 follows on from level 100 without a gap; beyond the five plots only this start and
    // the end of plot 11 are pinned.
    EXPECT_EQ(storycheck::FirstLevelOfPlot(6), 101);
    EXPECT_EQ(storycheck::LastLevelOfPlot(11), 400);
}

// A copy of the shipped assets with one table cell changed before the game starts.
class BrokenStory : public testsupport::EngineTest {
protected:
    // Does not call EngineTest::SetUp: a test first edits the copy, then starts the engine itself,
    // so that the game starts on the changed files.
    void SetUp() override {
        copy_ = testsupport::MakeTempDir("brokenstory");
        std::filesystem::copy(SWAPSTEAD_TEST_ASSETS, copy_, std::filesystem::copy_options::recursive);
        // CheckStory is handed this same path, so it must point at the copy before a test goes on.
        assetsDir_ = copy_;
    }
    // The engine ends before its assets are deleted. A test that stopped before starting it has no
    // runtime to end, hence the guard. The error code keeps a failed delete from throwing out of
    // the teardown.
    void TearDown() override {
        if (runtime_) EngineTest::TearDown();
        std::error_code ec;
        std::filesystem::remove_all(copy_, ec);
    }
    // Overwrites one cell in the copy, finding the row by its first cell and the column by its
    // header name. The whole file is kept first for Restore, which holds one file only, so each
    // call needs its Restore before the next. A failed ASSERT here leaves this helper but not the
    // calling test.
    void SetCell(const std::string& table, const std::string& key, const std::string& column, const std::string& value) {
        const auto file = copy_ / "Resources/Data/GameData" / (table + ".csv");
        std::ifstream in(file);
        std::stringstream all;
        all << in.rdbuf();
        saved_ = {file, all.str()};
        auto lines = StringUtils::Split(all.str(), '\n');
        const auto header = StringUtils::Split(lines[0], ',');
        // A missing column gives header.size(), which the next check stops before it could be used
        // as an index into a row.
        const auto col = std::find(header.begin(), header.end(), column) - header.begin();
        ASSERT_LT(static_cast<std::size_t>(col), header.size()) << column;
        bool found = false;
        for (auto& line : lines) {
            auto cells = StringUtils::Split(line, ',');
            if (cells.empty() || cells[0] != key) continue;
            // Relies on the row having a cell at this index. The loop does not stop at the first
            // match, so every row with this key would be changed.
            cells[col] = value;
            line = StringUtils::Join(cells, ",");
            found = true;
        }
        ASSERT_TRUE(found) << table << " " << key;
        // The unnamed stream closes at the end of the statement, so the text is on disk before the
        // engine starts.
        std::ofstream(file, std::ios::trunc) << StringUtils::Join(lines, "\n");
    }
    void Restore() { std::ofstream(saved_.first, std::ios::trunc) << saved_.second; }
    std::filesystem::path copy_;
    std::pair<std::filesystem::path, std::string> saved_;
};

TEST_F(BrokenStory, NamesTheRowOfEachFault) {
    // One broken cell and the fault it must bring. A case builds on the other cells of its row as
    // shipped: talk A2 has its one '@' speaker mark on the right, so an unmarked Right gives 0
    // speakers and an added '@A1' on the left gives 2.
    struct Case {
        const char* table;
        const char* key;
        const char* column;
        // Written into the line as it stands, so a comma in it would split the cell in two and
        // shift the rest of the row. An empty value stands for a cleared cell.
        const char* value;
        // Only the start of the expected line; the reason after it may be left off. Ranges in it
        // are worked out from the cell: a tip reaches 65 each way from its point, so 620*461
        // covers 555..685 x 396..526.
        const char* fault;
    } cases[] = {
        // A gold price the design panel would read as 0.
        {"PlotSelect", "A4", "conf2", "bgold", "PlotSelect A4: conf2 'bgold' is no gold price"},
        {"PlotSelect", "A4", "conf2", "b", "PlotSelect A4: conf2 'b' is no gold price"},
        // Talk rows the panel cannot show.
        {"PlotTalk", "A1", "Left", "A1|A2|@A3", "PlotTalk A1: Left 'A1|A2|@A3' fills slot 3"},
        {"PlotTalk", "A2", "Right", "D1", "PlotTalk A2: marks 0 speakers"},
        {"PlotTalk", "A2", "Left", "@A1", "PlotTalk A2: marks 2 speakers"},
        {"PlotTalk", "A2", "Right", "@Z9", "PlotTalk A2: Right shows 'Z9', which is no PlotExpression row"},
        {"PlotTalk", "A3", "CN", "你看这么多灰尘！", "PlotTalk A3: CN names the dog (____) 0 times"},
        {"PlotTalk", "A3", "JP", "", "PlotTalk A3: no text in JP"},
        // The tutorial adds one ticket: 2 held, 1 paid, then 3 is two short.
        {"PlotItem", "A2", "Consume", "3", "PlotItem A2: the second decoration costs 3 tickets"},
        {"PlotItem", "A1", "Consume", "4", "PlotItem A1: the first decoration costs 4 tickets"},
        {"PlotItem", "A1", "Old", "A1*A2*A3", "PlotItem A1: the opening talk has 3 lines"},
        {"PlotItem", "A3", "ClearupDir", "6", "PlotItem A3: ClearupDir '6' is not a whole number 0 to 5"},
        {"PlotItem", "A3", "TipY", "1100", "PlotItem A3: TipY '1100'"},
        {"PlotItem", "A3", "ToolEffectPos", "200*250|200", "PlotItem A3: ToolEffectPos entry '200' is not x*y"},
        {"PlotItem", "A3", "ToolType", "2", "PlotItem A3: ToolType '2'"},
        {"PlotItem", "A3", "New", "A1111", "PlotItem A3: New names talk 'A1111', which is no PlotTalk row"},
        {"PlotItem", "A395", "EN", "Stray", "PlotItem A395: has cells but no PlotID"},
        {"PlotItem", "A3", "MissionID", "2", "PlotItem A3: plot 1 mission 2"},
        // Tips and tools a player cannot press on a 540 x 960 screen: a tool
        // past the room's edge, and tips under the page's controls at rest.
        {"PlotItem", "A45", "ClearupDir", "2", "PlotItem A45 (plot 4 mission 10): its tool (direction 2) at 790..910"},
        {"PlotItem", "A58", "ClearupDir", "4", "PlotItem A58 (plot 5 mission 11): its tool (direction 4) at -80..40"},
        {"PlotItem", "A15", "TipX", "620", "PlotItem A15 (plot 2 mission 4): its tip 620*461 at 555..685 x 396..526 lies under AlbumBT"},
        {"PlotItem", "A12", "TipY", "194", "PlotItem A12 (plot 2 mission 1): its tip 120*194 at 55..185 x 129..259 lies under PlotProgress/Bag1"},
        {"PlotItem", "A59", "TipY", "157", "PlotItem A59 (plot 5 mission 12): its tip 384*157 at 319..449 x 92..222 lies under the lobby's TopBar"},
        // Designs that look for objects the room lacks, and links across plots.
        {"PlotSelect", "A3", "NewShow1", "Door", "PlotSelect A3: NewShow1 names 'Door'"},
        {"PlotSelect", "A3", "NewHide", "Lamp", "PlotSelect A3: NewHide names 'Lamp'"},
        {"PlotSelect", "A3", "NewShow1", "Floor", "PlotSelect A3: NewShow1 shows 'Floor', which the room shows before"},
        {"PlotSelect", "A5", "Link", "A20", "PlotSelect A5: Link names 'A20', which is no mission of plot 1"},
        {"PlotSelect", "A4", "icon3", "", "PlotSelect A4: icon3 '' has no picture"},
        {"PlotList", "A2", "PrefabPath", "Room_9/Room_9", "PlotList A2 room 'Room_9/Room_9': is not in the pack"},
        {"PlotList", "A2", "DE", "", "PlotList A2: no text in DE"},
        {"PlotReward", "B3", "Number2", "0", "PlotReward B3: Number2 '0' is no count above 0"},
        {"PlotReward", "A2", "Reward1", "8", "PlotReward A2: Reward1 '8' is no reward id"},
        {"PlotExpression", "D2", "FR", "Rex", "PlotExpression D2: FR name differs from the dog's"},
        {"PlotExpression", "C1", "Path", "", "PlotExpression C1: Path '' has no picture"},
    };
    for (const auto& c : cases) {
        // All cases fail at the same few lines, so the trace tells which one it was, also for a
        // failed ASSERT inside SetCell.
        SCOPED_TRACE(std::string(c.table) + " " + c.key + " " + c.column + " = '" + c.value + "'");
        SetCell(c.table, c.key, c.column, c.value);
        // A fresh engine for each case, started after the edit and ended before Restore, so no
        // table loaded for one case is still there in the next.
        EngineTest::SetUp();
        const auto faults = storycheck::CheckStory(assetsDir_);
        bool named = false;
        // rfind from position 0 can match only at the start, which makes it a prefix test. Other
        // faults may stand beside the expected one, since one bad cell can break several rules.
        for (const auto& f : faults) named = named || f.rfind(c.fault, 0) == 0;
        EXPECT_TRUE(named) << "expected a fault starting \"" << c.fault << "\", got:\n" << AllOf(faults);
        EngineTest::TearDown();
        Restore();
    }
}

}  // namespace

TEST_F(BrokenStory, APlotTooShortForItsFirstBagOnItsOwnIsAFault) {
    // Two missions: the first pass reaches 50 %, the second 100 %, so the
    // 60 % bag would never open on its own.
    const auto file = copy_ / "Resources/Plot/Config/plot.json";
    // The ordered type keeps the members in file order when the tree is written back; plain json
    // would sort them by name.
    auto tree = nlohmann::ordered_json::parse(std::ifstream(file));
    // Pairs that begin with a string become object members, so this replaces the whole plot with
    // Cobwebs and, under Child, Trunks.
    tree["5_Attic_Room"] = {{"Cobwebs", "1_Cobwebs"}, {"Child", {{"Trunks", "2_Trunks"}}}};
    std::ofstream(file, std::ios::trunc) << tree.dump(1);
    EngineTest::SetUp();
    const auto faults = storycheck::CheckStory(assetsDir_);
    bool named = false;
    // This fault belongs to the plot as a whole, so it names the tree and plot number instead of a
    // table row.
    for (const auto& f : faults) named = named || f.rfind("mission tree plot 5: too few missions for the 60 % bag", 0) == 0;
    EXPECT_TRUE(named) << AllOf(faults);
}
