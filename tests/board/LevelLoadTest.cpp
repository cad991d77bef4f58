// Reading level files, reserved refills and cell strings.
#include "BoardFixture.h"

#include <nlohmann/json.hpp>

using namespace boardtest;

namespace {

// A level file: `rows` of the obj grid top first (the other grids plain),
// patched by `patch` (a JSON object merged over the whole file).
std::string LevelText(int width, int height, const nlohmann::ordered_json& patch = nlohmann::ordered_json::object()) {
    // ordered_json keeps members in the order they were added, and dump() writes them that way.
    // The weight tests compare against file order and the target test depends on which member
    // comes last; plain nlohmann::json would sort the names.
    nlohmann::ordered_json lv;
    lv["Objective"] = {{"imove", 20}, {"levelTpye", {21}}, {"target", {{{"CANDY_1", 10}}}}};
    lv["iDownCollectIndex"] = 0;
    lv["levelMasteryScore1"] = 100;
    lv["levelMasteryScore2"] = 200;
    lv["levelMasteryScore3"] = 300;
    lv["gemSpawnChance"] = nlohmann::ordered_json::object();
    for (const char* k : {"A", "B", "C", "D", "E"}) lv["gemSpawnChance"][k] = 100;
    // Outer size is height and inner size is width, so LevelText(8, 10) gives each layer 10 rows
    // of 8 equal cells. The grid sizes then agree with visibleSize, and a test that wants a
    // mismatch has to erase something itself.
    auto grid = [&](const std::string& cell) {
        return nlohmann::json(std::vector<std::vector<std::string>>(static_cast<std::size_t>(height),
                                                                    std::vector<std::string>(static_cast<std::size_t>(width), cell)));
    };
    lv["board"] = {{"visibleSize", {{"width", width}, {"height", height}}}, {"floor", grid("X#0#0")},
                   {"top", grid("N")}, {"obj", grid("@#1#0")}, {"down", grid("N")}, {"chuansong", grid("N#0")},
                   {"collect", grid("N")}};
    // update() replaces whole top-level members and does not merge inside them. A patch that holds
    // "Objective" must therefore bring its own imove, levelTpye and target, because none of the
    // three set above survives.
    lv.update(patch);
    return lv.dump();
}

}  // namespace

class LevelLoadTest : public LevelFileTest {
protected:
    LevelManage& Lv() { return LevelManage::Instance(); }
};

// A file row r ends up in grid row height - 1 - r, and the column stays as it is. With 10 rows,
// file row 0 goes to 9, row 9 to 0, row 1 to 8 and row 4 to 5, which is where the four marked
// cells are looked for. A width different from the height makes swapped dimensions show up too.
TEST_F(LevelLoadTest, TheFirstFileRowIsTheTopRowOfAnEightByTenBoard) {
    auto text = nlohmann::json::parse(LevelText(8, 10));
    text["board"]["obj"][0][0] = "S1#1#0";  // file row 0
    text["board"]["obj"][9][7] = "G#1#0";   // last file row
    text["board"]["top"][1][2] = "A3";
    text["board"]["chuansong"][4][5] = 7;  // a number becomes its text
    Write("Data/Level/lv1.json", text.dump());
    Lv().LoadLevelData(1, 0, false);
    EXPECT_EQ(DataManage::GribWidth, 8);
    EXPECT_EQ(DataManage::GribHeight, 10);
    // The sizes are asserted rather than expected because the lines below index into the grid; a
    // short grid ends the test here instead of reading past its end.
    ASSERT_EQ(Lv().obj.size(), 10u);
    ASSERT_EQ(Lv().obj[0].size(), 8u);
    EXPECT_EQ(Lv().obj[9][0], "S1#1#0");
    EXPECT_EQ(Lv().obj[0][7], "G#1#0");
    EXPECT_EQ(Lv().top[8][2], "A3");
    EXPECT_EQ(Lv().chuansong[5][5], "7");
    EXPECT_EQ(Lv().iMove, 20);
    EXPECT_EQ(Lv().levelMasteryScore3, 300);
}

// The kinds come from levelTpye, which may be a single int or an array, and the targets from a
// list of one-member objects. When such an object has several members the last one in the file
// counts: CANDY_2 then CANDY_1 gives only {CANDY_1, 9}.
TEST_F(LevelLoadTest, GoalKindsAndTargets) {
    struct Case {
        const char* name;
        nlohmann::ordered_json objective;
        std::vector<std::int32_t> kinds;
        std::vector<LevelObject> targets;
    };
    const Case cases[] = {
        {"one kind as an int", {{"levelTpye", 7}, {"target", {{{"YU1", 4}}}}}, {7}, {{"YU1", 4}}},
        {"kinds as an array, in order", {{"levelTpye", {7, 2}}, {"target", {{{"YU1", 4}}, {{"I1", 2}}}}}, {7, 2},
         {{"YU1", 4}, {"I1", 2}}},
        {"a text gives no kind", {{"levelTpye", "7"}, {"target", nlohmann::json::array()}}, {}, {}},
        {"the last member of a target wins", {{"levelTpye", {21}}, {"target", {{{"CANDY_2", 3}, {"CANDY_1", 9}}}}},
         {21}, {{"CANDY_1", 9}}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        auto objective = k.objective;
        // The move count is added here because the patch replaces the default objective
        // completely. 15 instead of the default 20 also shows that the patched objective was the
        // one read.
        objective["imove"] = 15;
        nlohmann::ordered_json patch;
        patch["Objective"] = objective;
        Write("Data/Level/lv2.json", LevelText(9, 9, patch));
        // Each case rewrites the same path, so the resource cache has to be emptied or the load
        // could answer with the text of the case before.
        engine::Resources::ClearCache();
        Lv().LoadLevelData(2, 0, false);
        EXPECT_EQ(Lv().iLevelType, k.kinds);
        // Only the slots a case names are compared. A case with no targets checks the kinds and
        // the move count alone.
        for (std::size_t i = 0; i < k.targets.size(); ++i) EXPECT_EQ(Lv().target[i], k.targets[i]);
        EXPECT_EQ(Lv().iMove, 15);
    }
}

// After a loss, the replacement weights go by position in the file and not by letter. With keys E,
// A, C, B, D and two losses, E, A and C get 130 while B and D get 55. With no loss, with three
// colours, or on an ordinary level the file's own numbers stay.
TEST_F(LevelLoadTest, HardLevelsTakeTheBuiltInWeightsAfterALoss) {
    auto weights = [](std::vector<std::string> keys) {
        // The order of the keys is part of the input here, so they go into an ordered object;
        // sorted by name, the first case would lose its E, A, C, B, D order before the file is
        // written.
        nlohmann::ordered_json w = nlohmann::ordered_json::object();
        for (auto& k : keys) w[k] = 100;
        return w;
    };
    struct Case {
        const char* name;
        int level;
        bool ladder;
        std::vector<std::string> keys;
        int losses;
        std::vector<std::int32_t> expected;
    };
    const Case cases[] = {
        {"hard level, 5 colours, two losses", 67, false, {"E", "A", "C", "B", "D"}, 2, {130, 130, 130, 55, 55}},
        {"hard level, no loss", 67, false, {"A", "B", "C", "D", "E"}, 0, {100, 100, 100, 100, 100}},
        {"hard level, 3 colours", 67, false, {"A", "B", "C"}, 3, {100, 100, 100}},
        {"hard level, 6 colours, one loss", 111, false, {"A", "B", "C", "D", "E", "F"}, 1,
         {115, 115, 115, 80, 80, 80}},
        {"ladder level, 4 colours, many losses", 3, true, {"A", "B", "C", "D"}, 7, {155, 155, 55, 55}},
        {"ordinary level keeps its weights", 68, false, {"A", "B", "C", "D"}, 5, {100, 100, 100, 100}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // Ladder levels are read from their own folder, selected by the last argument of
        // LoadLevelData. The file has to be written to the folder that flag selects.
        const std::string folder = k.ladder ? "Data/DifficultLevel/" : "Data/Level/";
        nlohmann::ordered_json patch;
        patch["gemSpawnChance"] = weights(k.keys);
        Write(folder + "lv" + std::to_string(k.level) + ".json", LevelText(9, 9, patch));
        engine::Resources::ClearCache();
        Lv().LoadLevelData(k.level, k.losses, k.ladder);
        std::vector<std::string> keys;
        std::vector<std::int32_t> values;
        for (const auto& w : Lv().gemSpawnChance) {
            keys.push_back(w.key);
            values.push_back(w.value);
        }
        EXPECT_EQ(keys, k.keys);  // file order
        EXPECT_EQ(values, k.expected);
    }
}

// Each GetYuliuKey call uses up one cell of its column, starting at the bottom row. An "@" in the
// file takes its turn like any other entry and is not skipped, so column 2 gives HP2, @, @, CD.
// Once a column is used up, further calls keep answering "@".
TEST_F(LevelLoadTest, ReservedRefillsAreHandedOutFromTheBottomOfEachColumn) {
    RecordingBoardServices doubles;
    // The doubles go in before the board is made, because GetYuliuKey depends on the player's
    // ladder state, which the end of this test switches on.
    doubles.Install();
    Write("Data/Level/lv9.json", LevelText(3, 4));
    // Column 1 from the bottom: HP1, @, CD, @ (file rows are top first).
    Write("Data/CandyList/lv9.json", R"({"candy": [["@", "@", "CD"], ["@", "CD", "@"], ["@", "@", "@"], ["@", "HP1", "HP2"]]})");
    Lv().LoadLevelData(9, 0, false);
    auto* go = engine::GameObject::Create("board");
    auto* b = go->AddComponent<CandyGameManage>();
    std::vector<std::string> col1, col2;
    // Six calls on a column of four rows: the last two run past its end and must answer "@"
    // instead of failing or starting over.
    for (int i = 0; i < 6; ++i) col1.push_back(b->GetYuliuKey(1));
    for (int i = 0; i < 5; ++i) col2.push_back(b->GetYuliuKey(2));
    EXPECT_EQ(col1, (std::vector<std::string>{"HP1", "@", "CD", "@", "@", "@"}));
    EXPECT_EQ(col2, (std::vector<std::string>{"HP2", "@", "@", "CD", "@"}));
    EXPECT_EQ(b->GetYuliuKey(0), "@");
    EXPECT_EQ(b->GetYuliuKey(7), "@");  // off the board

    // A ladder level never reads the file, and its refill answers "@".
    Write("Data/DifficultLevel/lv9.json", LevelText(3, 4));
    // The refill file for level 9 is still on disk with HP1, HP2 and CD in it, so a grid of
    // nothing but "@" shows that the ladder load passed it by.
    Lv().LoadLevelData(9, 0, true);
    for (const auto& row : Lv().YuliuObj)
        for (const auto& k : row) EXPECT_EQ(k, "@");
    doubles.player->difficult = true;
    EXPECT_EQ(b->GetYuliuKey(1), "@");
}

// ReadLevel returns a level by value and must not touch the singleton or the static board size.
// The live level is 9 by 9 and the one read is 8 by 10, so a leak into either would change a size
// checked at the end.
TEST_F(LevelLoadTest, ReadingALevelLeavesTheLiveOneAlone) {
    Write("Data/Level/lv1.json", LevelText(9, 9));
    Lv().LoadLevelData(1, 0, false);
    Write("Data/Level/lv6.json", LevelText(8, 10));
    Write("Data/CandyList/lv6.json",
          nlohmann::json{{"candy", std::vector<std::vector<std::string>>(10, std::vector<std::string>(8, "CD"))}}.dump());
    const LevelData read = LevelManage::ReadLevel(6, 0, false);
    EXPECT_EQ(read.iLevelIndex, 6);
    ASSERT_EQ(read.obj.size(), 10u);
    EXPECT_EQ(read.obj[0].size(), 8u);
    ASSERT_EQ(read.YuliuObj.size(), 10u);
    EXPECT_EQ(read.YuliuObj[9][7], "CD");
    EXPECT_EQ(read.YuliuObjBool.size(), 10u);
    EXPECT_EQ(Lv().iLevelIndex, 1);
    EXPECT_EQ(Lv().obj.size(), 9u);
    EXPECT_EQ(DataManage::GribWidth, 9);
    EXPECT_EQ(DataManage::GribHeight, 9);
}

// With no refill file, the loader still builds a full grid of the level's own size, here 3 rows of
// 4, so that code can index it without first asking whether the level has refills.
TEST_F(LevelLoadTest, ALevelWithoutReservedRefillsAnswersAtSignEverywhere) {
    Write("Data/Level/lv5.json", LevelText(4, 3));
    Lv().LoadLevelData(5, 0, false);
    ASSERT_EQ(Lv().YuliuObj.size(), 3u);
    ASSERT_EQ(Lv().YuliuObjBool.size(), 3u);
    for (const auto& row : Lv().YuliuObj) EXPECT_EQ(row, (std::vector<std::string>(4, "@")));
}

// Loading is all or nothing. For each broken file the load must throw LevelFileError, naming the
// file and the place, and the level loaded earlier must remain whole, with its board size and
// refills.
TEST_F(LevelLoadTest, MalformedFilesFailNamingTheFileAndThePlace) {
    struct Case {
        const char* name;
        std::function<std::string()> text;  // empty text: no file at all
        const char* where;
        // The level's reserved refills ("" none); when given, the error names
        // that file.
        std::string refill = "";
    };
    // Returns a function that builds the broken text when its case runs. The base level is 9 by 9,
    // so a cell edited in file row r is reported as grid row 8 - r: obj[0][3] becomes "obj cell
    // [8,3]". A row with too few cells is reported by its file row instead.
    auto patched = [](std::function<void(nlohmann::json&)> f) {
        return [f] {
            auto j = nlohmann::json::parse(LevelText(9, 9));
            f(j);
            return j.dump();
        };
    };
    // The level file with one piece of its text replaced, for numbers JSON
    // itself cannot hold.
    auto replaced = [](std::string from, std::string to) {
        // The text to replace must match dump() exactly, which writes no spaces after colons. If
        // it is not found, the expectation fails and the level is returned unchanged, so the case
        // cannot pass by accident.
        return [from, to] {
            std::string t = LevelText(9, 9);
            const auto at = t.find(from);
            EXPECT_NE(at, std::string::npos) << from;
            return at == std::string::npos ? t : t.replace(at, from.size(), to);
        };
    };
    // An 8 by 10 level, so a half-done load would show in the board size.
    auto other = [] { return LevelText(8, 10); };
    // The cell goes into file row 3, column 2 of a 10-row grid. Rows are flipped on reading, so
    // the error must give it as [6,2], since 9 - 3 = 6.
    auto refill = [](const std::string& cell) {
        nlohmann::json rows = std::vector<std::vector<std::string>>(10, std::vector<std::string>(8, "@"));
        rows[3][2] = cell;
        return nlohmann::json{{"candy", rows}}.dump();
    };
    // The number cases fail at different stages. 18446744073709551615 still fits an unsigned
    // 64-bit value and 4294967296 is 2^32, so both parse and are refused by the range check on
    // imove, while 5E555 is too large for a double and the parser itself rejects it with a line
    // and column. Cases with refills use a valid level, so that the refill file is the only thing
    // wrong.
    const std::vector<Case> cases = {
        {"no file", [] { return std::string(); }, "not found"},
        {"not JSON", [] { return std::string("{\n  \"Objective\": \n}"); }, "line 3, column 1"},
        {"a member missing", patched([](auto& j) { j.erase("levelMasteryScore2"); }), "levelMasteryScore2"},
        {"moves as text", patched([](auto& j) { j["Objective"]["imove"] = "20"; }), "Objective.imove"},
        {"moves past every int", replaced("\"imove\":20", "\"imove\":18446744073709551615"), "Objective.imove: is out of range"},
        {"moves past a 32-bit int", replaced("\"imove\":20", "\"imove\":4294967296"), "Objective.imove: is out of range"},
        {"a number past every float", replaced("\"imove\":20", "\"imove\":5E555"), "line 1, column"},
        {"a star score past every float", replaced("\"levelMasteryScore1\":100", "\"levelMasteryScore1\":1e999"),
         "number"},
        {"five targets", patched([](auto& j) { j["Objective"]["target"] = nlohmann::json::array({{{"A", 1}}, {{"A", 1}}, {{"A", 1}}, {{"A", 1}}, {{"A", 1}}}); }),
         "Objective.target"},
        {"a weight naming no piece", patched([](auto& j) { j["gemSpawnChance"]["Q"] = 100; }), "gemSpawnChance.Q"},
        {"no weights", patched([](auto& j) { j["gemSpawnChance"] = nlohmann::json::object(); }), "gemSpawnChance"},
        {"a negative weight", patched([](auto& j) { j["gemSpawnChance"]["B"] = -5; }), "gemSpawnChance.B"},
        {"too few rows", patched([](auto& j) { j["board"]["down"].erase(0); }), "board.down"},
        {"too few cells", patched([](auto& j) { j["board"]["obj"][2].erase(0); }), "board.obj file row 2"},
        {"a piece cell without its fields", patched([](auto& j) { j["board"]["obj"][0][3] = "A#1"; }), "obj cell [8,3]"},
        {"an unknown piece", patched([](auto& j) { j["board"]["obj"][8][0] = "ZZ#1#0"; }), "obj cell [0,0]"},
        {"a skill that does not exist", patched([](auto& j) { j["board"]["obj"][4][4] = "A#1#9"; }), "obj cell [4,4]"},
        {"a bare floor key", patched([](auto& j) { j["board"]["floor"][1][1] = "X"; }), "floor cell [7,1]"},
        {"an unknown top", patched([](auto& j) { j["board"]["top"][0][0] = "Q7"; }), "top cell [8,0]"},
        {"a portal without its number", patched([](auto& j) { j["board"]["chuansong"][0][0] = "A"; }),
         "chuansong cell [8,0]"},
        {"a cell that is neither text nor number", patched([](auto& j) { j["board"]["collect"][0][0] = nullptr; }),
         "collect cell [8,0]"},
        {"a board of no size", patched([](auto& j) { j["board"]["visibleSize"]["width"] = 0; }), "board.visibleSize"},
        {"refills that are not JSON", other, "line 1, column", "{\"candy\": ["},
        {"refills of an unknown piece", other, "candy cell [6,2]", refill("ZZ9")},
        {"refills short of a row", other, "candy",
         nlohmann::json{{"candy", std::vector<std::vector<std::string>>(9, std::vector<std::string>(8, "@"))}}.dump()},
        {"refills past every float", other, "number", "{\"candy\": [[1e999]]}"},
    };
    // The level that must survive every case: 9 by 9, with each refill cell "CD". Neither the 8 by
    // 10 levels nor a default "@" grid could be mistaken for it.
    Write("Data/Level/lv1.json", LevelText(9, 9));
    Write("Data/CandyList/lv1.json", nlohmann::json{{"candy", std::vector<std::vector<std::string>>(9, std::vector<std::string>(9, "CD"))}}.dump());
    Lv().LoadLevelData(1, 0, false);
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // Both files of level 3 are removed first, or a case could pick up the level or the
        // refills left by the one before. Removing a file that does not exist is no error.
        std::filesystem::remove(assetsDir_ / "Resources/Data/Level/lv3.json");
        std::filesystem::remove(assetsDir_ / "Resources/Data/CandyList/lv3.json");
        const std::string text = k.text();
        if (!text.empty()) Write("Data/Level/lv3.json", text);
        if (!k.refill.empty()) Write("Data/CandyList/lv3.json", k.refill);
        // A case with refills expects the refill file to be blamed, any other the level file. The
        // name is the resource path without its extension.
        const std::string file = k.refill.empty() ? "Data/Level/lv3" : "Data/CandyList/lv3";
        engine::Resources::ClearCache();
        try {
            Lv().LoadLevelData(3, 0, false);
            // This failure does not end the test, so the checks on the earlier level still run and
            // show how much the unwanted load changed.
            ADD_FAILURE() << "loaded";
        } catch (const LevelFileError& e) {
            EXPECT_EQ(e.file(), file);
            EXPECT_NE(std::string(e.what()).find("->" + file + "<-"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(k.where), std::string::npos) << e.what();
        } catch (const std::exception& e) {
            // The specific handler stands first, so this one gets only foreign errors, such as a
            // JSON library exception that the reader let through without naming the file.
            ADD_FAILURE() << "not the level reader's error: " << e.what();
        }
        // The level loaded before is untouched, its refills included.
        EXPECT_EQ(Lv().iLevelIndex, 1);
        EXPECT_EQ(DataManage::GribWidth, 9);
        EXPECT_EQ(DataManage::GribHeight, 9);
        ASSERT_EQ(Lv().YuliuObj.size(), 9u);
        // The contents are compared as well as the size, since refills reset to "@" on a 9-row
        // grid would pass a size check.
        EXPECT_EQ(Lv().YuliuObj[0], std::vector<std::string>(9, "CD"));
        EXPECT_EQ(Lv().YuliuObjBool.size(), 9u);
    }
}

// A piece cell normally needs all three fields, and "A#1" is refused, but "@" may stand alone. It
// is stored as written, and the readers supply the missing fields: index "1" and skill "0".
TEST_F(LevelLoadTest, ABareAtSignIsARandomPieceWithDefaultFields) {
    auto j = nlohmann::json::parse(LevelText(9, 9));
    j["board"]["obj"][0][0] = "@";
    Write("Data/Level/lv4.json", j.dump());
    Lv().LoadLevelData(4, 0, false);
    const std::string cell = Lv().obj[8][0];
    EXPECT_EQ(cell, "@");
    EXPECT_EQ(LevelManage::GetObjKeyByID(cell), "@");
    EXPECT_EQ(LevelManage::GetObjIndexByID(cell), "1");
    EXPECT_EQ(LevelManage::GetObjSkillByID(cell), "0");
}

// Fields are separated by "#" and counted from the left, so "CM#3#0" has the key CM, index 3 and
// skill 0. An underscore does not separate: "I6_2" is one whole key. A missing field of a floor
// cell reads as empty text, as with "K#0", which has no third field.
TEST(CellStringTest, FieldsByReader) {
    struct Case {
        std::string cell;
        // The readers are static members, so a plain function pointer holds any of them and no
        // level has to be loaded.
        std::string (*reader)(const std::string&);
        std::string expected;
    };
    const Case cases[] = {
        {"CM#3#0", LevelManage::GetObjKeyByID, "CM"},      {"CM#3#0", LevelManage::GetObjIndexByID, "3"},
        {"A#1#4", LevelManage::GetObjSkillByID, "4"},      {"@#1#0", LevelManage::GetObjIndexByID, "1"},
        {"X#0#1", LevelManage::GetFloorKeyByID, "X"},      {"X#0#1", LevelManage::GetFloorKeyByFunction, "1"},
        {"ICE2", LevelManage::GetDownKeyByID, "ICE2"},     {"A1", LevelManage::GetTopKeyByID, "A1"},
        {"I6_2", LevelManage::GetCollectKeyByID, "I6_2"},  {"K#0", LevelManage::GetFloorKeyByFunction, ""},
    };
    for (const auto& k : cases) EXPECT_EQ(k.reader(k.cell), k.expected) << k.cell;
}

// The two sets are checked as separate: 124 is super hard without counting as hard, and 67 is hard
// without counting as super hard. A caller that means both has to ask both.
TEST(LevelSetsTest, HardAndSuperHardLevels) {
    for (int level : {67, 111, 975}) EXPECT_TRUE(LevelManage::GetDifficult(level)) << level;
    for (int level : {1, 68, 124}) EXPECT_FALSE(LevelManage::GetDifficult(level)) << level;
    for (int level : {124, 970}) EXPECT_TRUE(LevelManage::GetVeryDifficult(level)) << level;
    EXPECT_FALSE(LevelManage::GetVeryDifficult(67));
}
