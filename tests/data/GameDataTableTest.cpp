/*
 * Checks the data tables at three levels: the compiled key and column names, the shipped CSV files
 * against those names, and the loader's answer to well-formed and malformed CSV text. The first
 * level needs no engine, ShippedTables runs on the fixture's own assets folder, and TableFormat
 * puts a temporary folder in its place and writes small ChampionLevel files there. A table is
 * loaded when its Instance() is used, so a test must write the file before that call, and load
 * errors surface there as GameDataError.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "EngineFixture.h"
#include "data/DataTables.h"
#include "engine/Resources.h"
#include "framework/StringUtils.h"

using namespace data;

namespace {

// The tables with their row and column counts, as the game's code expects them.
TEST(DataTableFamily, EveryTableHasItsRowsAndColumns) {
    struct Case {
        std::string_view table;
        std::size_t rows, columns;
        std::string_view firstKey, lastKey;
    };
// Pastes the table's name onto "Names" to reach its compiled arrays, so the sizes are those of the
// arrays and no file is read.
#define ROW(T, r, c, first, last) Case{T##Names::table, T##Names::keys.size(), T##Names::columns.size(), first, last}
    const Case actual[] = {
        ROW(AdjustEvent, 512, 6, "adltv", "EM2_livegift2499"),
        ROW(Audio, 154, 3, "bg_music_level", "caidengBoxRemove"),
        ROW(ChampionLevel, 100, 2, "A1", "A100"),
        ROW(ConfigADSWindow, 18, 7, "A1", "A18"),
        ROW(ConfigBuyProp, 7, 4, "A1", "A9"),
        ROW(ConfigChristmas, 14, 4, "id1", "id14"),
        ROW(ConfigDifficulty, 5, 5, "A1", "A5"),
        ROW(ConfigGameShop, 33, 18, "shop1", "LiveGiftSuper"),
        ROW(ConfigLevelChest, 7, 6, "A1", "A7"),
        ROW(ConfigPetTask, 10, 5, "A1", "A10"),
        ROW(ConfigPet_maozi, 4, 6, "A1", "A102"),
        ROW(ConfigPet_shipin, 3, 5, "A1", "A101"),
        ROW(ConfigPet_yifu, 2, 4, "A1", "A2"),
        ROW(ConfigSign7, 7, 9, "A1", "A7"),
        ROW(ConfigStarChest, 7, 6, "A1", "A7"),
        ROW(ConfigTreasureChest, 3, 6, "A1", "A3"),
        ROW(ConfigWinAD, 10, 5, "A1", "A10"),
        ROW(GameCollect, 7, 7, "I1", "I9"),
        ROW(GameDown, 12, 8, "ICE1", "HCGD6"),
        ROW(GameFloor, 5, 6, "X", "K"),
        ROW(GameObj, 169, 15, "A", "Lantern"),
        ROW(GameTop, 13, 10, "A1", "CL3"),
        ROW(LanguageEN, 528, 11, "LevelScene_levelchest", "ChristmasGifts_taskShare"),
        ROW(PlotExpression, 24, 12, "A1", "B6"),
        ROW(PlotItem, 395, 29, "A1", "A395"),
        ROW(PlotList, 17, 13, "A1", "A17"),
        ROW(PlotReward, 34, 5, "A1", "B17"),
        ROW(PlotSelect, 395, 16, "A1", "A395"),
        ROW(PlotTalk, 1112, 13, "A1", "A1112"),
    };
    // Rows and columns in the same order as the list above, matched by index alone: entry 2, {100,
    // 2}, is ChampionLevel. A new table must go in at the same place in both lists.
    const std::size_t expected[][2] = {{512, 6}, {154, 3}, {100, 2}, {18, 7}, {7, 4},   {14, 4},  {5, 5},   {33, 18},
                                       {7, 6},   {10, 5}, {4, 6},   {3, 5},  {2, 4},   {7, 9},   {7, 6},   {3, 6},
                                       {10, 5},  {7, 7},  {12, 8},  {5, 6},  {169, 15}, {13, 10}, {528, 11}, {24, 12},
                                       {395, 29}, {17, 13}, {34, 5}, {395, 16}, {1112, 13}};
    // Fatal, because the loop indexes both lists with one counter and a longer first list would
    // read past the end of the second.
    ASSERT_EQ(std::size(actual), 29u);
    for (std::size_t i = 0; i < std::size(actual); ++i) {
        EXPECT_EQ(actual[i].rows, expected[i][0]) << actual[i].table;
        EXPECT_EQ(actual[i].columns, expected[i][1]) << actual[i].table;
    }
#undef ROW
    EXPECT_EQ(PlotRewardNames::keys[1], "B1");  // A and B of each number in turn
    EXPECT_EQ(PlotRewardNames::keys[2], "A2");
    // Enum values are row positions counted from 0, so a row inserted earlier shifts them. Lantern
    // is the last of 169 rows, hence 168.
    EXPECT_EQ(static_cast<int>(AudioKey::闹钟被激活), 121);
    EXPECT_EQ(static_cast<int>(GameObjKey::Lantern), 168);
}

class ShippedTables : public testsupport::EngineTest {};

// Each shipped file names its columns in its first line and its keys in the
// first cells, in the order of the enums; a table that ships no rows yet is a
// clear error naming it.
TEST_F(ShippedTables, FilesMatchTheirEnums) {
    // The fatal check inside leaves only this lambda, so a file that can't be loaded is reported
    // and the tables after it are still checked.
    auto check = [](auto& table, const auto& keys, const auto& columns, std::string_view name) {
        auto asset = engine::Resources::LoadText("Data/GameData/" + std::string(name));
        ASSERT_TRUE(asset) << name;
        const std::string header = asset->text.substr(0, asset->text.find('\n'));
        std::string expectedHeader;
        // Joins the names with commas, adding one before each name but the first. The comparison
        // is exact, so a changed order, an added space or a carriage return before the line feed
        // fails it.
        for (auto c : columns) expectedHeader += (expectedHeader.empty() ? "" : ",") + std::string(c);
        EXPECT_EQ(header, expectedHeader) << name;
        for (std::size_t k = 0; k < keys.size(); ++k) EXPECT_EQ(table.dDataObj[k][0], keys[k]) << name;
    };
    check(DataAudio::Instance(), AudioNames::keys, AudioNames::columns, "Audio");
    check(DataGameObj::Instance(), GameObjNames::keys, GameObjNames::columns, "GameObj");
    check(DataGameTop::Instance(), GameTopNames::keys, GameTopNames::columns, "GameTop");
    check(DataGameDown::Instance(), GameDownNames::keys, GameDownNames::columns, "GameDown");
    check(DataGameFloor::Instance(), GameFloorNames::keys, GameFloorNames::columns, "GameFloor");
    check(DataGameCollect::Instance(), GameCollectNames::keys, GameCollectNames::columns, "GameCollect");
    check(DataChampionLevel::Instance(), ChampionLevelNames::keys, ChampionLevelNames::columns, "ChampionLevel");
    check(DataLanguageEN::Instance(), LanguageENNames::keys, LanguageENNames::columns, "LanguageEN");

    EXPECT_EQ(DataAudio::Instance().GetContentByKeyAndType(AudioKey::button, AudioType::Key), "button");
    // Lookup by text key instead of by enum; the cell comes back as text, not as a number.
    EXPECT_EQ(DataGameObj::Instance().GetContentByKeyAndType("G", GameObjType::id), "6");
    // Keys run from A1 to A100, so A0 matches no row and must throw instead of giving an empty
    // row.
    EXPECT_THROW(DataChampionLevel::Instance().GetContentByKey("A0"), GameDataError);
    // The story's tables ship every row, blank until the story's content does.
    check(DataPlotItem::Instance(), PlotItemNames::keys, PlotItemNames::columns, "PlotItem");
    check(DataPlotSelect::Instance(), PlotSelectNames::keys, PlotSelectNames::columns, "PlotSelect");
    check(DataPlotTalk::Instance(), PlotTalkNames::keys, PlotTalkNames::columns, "PlotTalk");
    check(DataPlotList::Instance(), PlotListNames::keys, PlotListNames::columns, "PlotList");
    check(DataPlotReward::Instance(), PlotRewardNames::keys, PlotRewardNames::columns, "PlotReward");
    check(DataPlotExpression::Instance(), PlotExpressionNames::keys, PlotExpressionNames::columns, "PlotExpression");
    EXPECT_EQ(DataPlotItem::Instance().GetContentByKeyAndType(PlotItemKey::A395, PlotItemType::PlotID), "");
}

class TableFormat : public testsupport::EngineTest {
protected:
    // The folder is made and assetsDir_ set before the base SetUp, so the engine starts with this
    // folder as its assets. TearDown goes the other way and removes the folder only after the
    // engine is down.
    void SetUp() override {
        assetsDir_ = testsupport::MakeTempDir("tables");
        std::filesystem::create_directories(assetsDir_ / "Resources" / "Data" / "GameData");
        testsupport::EngineTest::SetUp();
    }
    void TearDown() override {
        testsupport::EngineTest::TearDown();
        std::filesystem::remove_all(assetsDir_);
    }
    // Binary mode keeps "\r\n" and "\n" exactly as given on every platform. The unnamed stream
    // closes at the end of its statement, so the text is on disk before the cache is cleared;
    // clearing it lets one test write the same table several times.
    void Write(const std::string& table, const std::string& text) {
        std::ofstream(assetsDir_ / "Resources" / "Data" / "GameData" / (table + ".csv"), std::ios::binary) << text;
        engine::Resources::ClearCache();
    }
    std::string ChampionRows(int n) {
        std::string s = "key,Level\nkey,level\n";
        for (int i = 1; i <= n; ++i) s += "A" + std::to_string(i) + "," + std::to_string(i) + "\r\n";
        return s;
    }
};

// A table that does not ship is a clear error naming it.
TEST_F(TableFormat, AMissingTableIsNamed) {
    try {
        DataPlotTalk::Instance();
        // Reached only if the load did not throw.
        FAIL() << "PlotTalk is not in this assets folder";
    } catch (const GameDataError& e) {
        EXPECT_NE(std::string(e.what()).find("->PlotTalk<-"), std::string::npos);
    }
    EXPECT_FALSE(DataPlotTalk::HasInstance());  // the next use tries again
}

TEST_F(TableFormat, RowsByPositionCellsUntrimmedExtrasIgnored) {
    std::string text = ChampionRows(100);
    // Swap the first two rows: the key is the position, not the first cell.
    text.replace(text.find("A1,1"), 4, "A2,2");
    // After the first replacement both rows read "A2,2". These ten characters span the two rows
    // and the line break between them, so the second becomes "A1,1" and the swap is complete.
    text.replace(text.find("A2,2\r\nA2,2"), 10, "A2,2\r\nA1,1");
    // One row more than there are keys, with extra cells, and an empty line after it: the load
    // must accept them and still hold 100 rows.
    Write("ChampionLevel", text + "A101,101,extra,cells\n\n");
    auto& t = DataChampionLevel::Instance();
    EXPECT_EQ(t.GetContentByKeyAndType(ChampionLevelKey::A1, ChampionLevelType::key), "A2");
    EXPECT_EQ(t.GetContentByKeyAndType(ChampionLevelKey::A2, ChampionLevelType::key), "A1");
    // Lines are split at "\n" only, so the last cell of a row keeps its "\r".
    EXPECT_EQ(t.GetContentByKeyAndType(ChampionLevelKey::A3, ChampionLevelType::Level), "3\r");
    EXPECT_EQ(t.dDataObj.size(), 100u);
}

TEST_F(TableFormat, IntegerCellsTheReadersTakeAreTaken) {
    std::string text = ChampionRows(100);
    text.replace(text.find("A5,5"), 4, "A5,+5");
    // With the row's own ending the cell is " -6 \r", so blanks on both sides and the carriage
    // return must all be accepted.
    text.replace(text.find("A6,6"), 4, "A6, -6 ");
    Write("ChampionLevel", text);
    auto& t = DataChampionLevel::Instance();
    // Loading has already accepted these cells; this shows that the parser the readers use accepts
    // them too, so the two agree.
    for (auto key : {ChampionLevelKey::A5, ChampionLevelKey::A6}) {
        const auto cell = t.GetContentByKeyAndType(key, ChampionLevelType::Level);
        EXPECT_TRUE(StringUtils::ParseInt(cell).has_value()) << cell;
    }
}

TEST_F(TableFormat, ShortTablesAndBadCellsNameTableRowAndColumn) {
    struct Case {
        const char* what;
        std::string text;
        const char* message;
    };
    const Case cases[] = {
        {"too few rows", ChampionRows(99).substr(0, ChampionRows(99).size() - 2), "row ->A100<- (line 102) is missing"},
        {"empty last line", ChampionRows(99), "row ->A100<- (line 102) has 1 cells"},
        {"too few cells", ChampionRows(100).replace(ChampionRows(100).find("A7,7"), 4, "A7"),
         "row ->A7<- (line 9) has 1 cells; column ->Level<- is missing"},
        {"integer column", ChampionRows(100).replace(ChampionRows(100).find("A5,5"), 4, "A5,x"),
         "row ->A5<- (line 7) column ->Level<-: 'x"},
        // Exactly what the readers' integer parse refuses.
        {"two signs", ChampionRows(100).replace(ChampionRows(100).find("A5,5"), 4, "A5,+-1"),
         "row ->A5<- (line 7) column ->Level<-: '+-1"},
        {"past 32 bits", ChampionRows(100).replace(ChampionRows(100).find("A5,5"), 4, "A5,2147483648"),
         "row ->A5<- (line 7) column ->Level<-: '2147483648"},
        {"a sign alone", ChampionRows(100).replace(ChampionRows(100).find("A5,5"), 4, "A5,+"),
         "row ->A5<- (line 7) column ->Level<-: '+"},
    };
    // A load that throws leaves no instance behind, so each case reads its own text through the
    // same Instance() call.
    for (const auto& c : cases) {
        Write("ChampionLevel", c.text);
        try {
            DataChampionLevel::Instance();
            // Not fatal, so the remaining cases still run.
            ADD_FAILURE() << c.what;
        } catch (const GameDataError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find("->ChampionLevel<-"), std::string::npos);
        }
    }
}

}  // namespace

namespace {

// Every text is written in all ten languages, with the placeholders its callers fill.
TEST_F(ShippedTables, EveryTextHasAllTenLanguages) {
    auto& texts = DataLanguageEN::Instance();
    for (std::size_t k = 0; k < texts.dDataObj.size(); ++k) {
        const auto& row = texts.dDataObj[k];
        // The first language column sets the number of "^" marks for its row, and the other
        // languages must have as many. Only the count is compared, not where the marks stand.
        const auto placeholders = std::count(row[1].begin(), row[1].end(), '^');
        // Starts at 1 because column 0 holds the key; the other ten of the 11 columns are the
        // languages.
        for (std::size_t c = 1; c < LanguageENNames::columns.size(); ++c) {
            EXPECT_FALSE(row[c].empty()) << LanguageENNames::keys[k] << " " << LanguageENNames::columns[c];
            EXPECT_EQ(std::count(row[c].begin(), row[c].end(), '^'), placeholders)
                << LanguageENNames::keys[k] << " " << LanguageENNames::columns[c];
        }
    }
}

}  // namespace
