// Tutorial scripts: what the reader refuses and what it takes, a broken
// script costing only the tutorial, every shipped script checked against its
// level's board, and every shipped script played from its first step to its
// last with injected input.
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "GuideFixture.h"
#include "board/model/LevelManage.h"
#include "level/GameSceneProp.h"
#include "level/LevelServices.h"

using namespace leveltest;
using Json = nlohmann::json;

namespace {

// The tests read the asset tree named by the build macro directly, so Guide and Level files are
// looked up under one root.
const std::filesystem::path kData = std::filesystem::path(SWAPSTEAD_TEST_ASSETS) / "Resources/Data";

// A file that cannot be opened gives an empty string, not an error. The JSON parser refuses empty
// text, so a missing file still fails the test that wanted it.
std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A 3 x 3 script with one step, its grid given by file rows (top row first).
std::string OneStep(int type, const Json& grid, const Json& extra = Json::object()) {
    Json step = {{"GuideType", type}, {"ShowPanel", 1}, {"PanelPosX", 0}, {"PanelPosY", 0}, {"EN", "hi"}};
    // Null leaves GuideCandy out of the step, which differs from passing an empty array: the
    // reader is tested against both.
    if (!grid.is_null()) step["GuideCandy"] = grid;
    // update overwrites members of the same name, so a test can replace a default. Passing
    // ShowPanel as "0" turns the number 1 above into text.
    step.update(extra);
    // nlohmann turns a list of string and value pairs into an object, so GuideList comes out keyed
    // by "Step1" and not as an array.
    return Json{{"GuideCount", 1}, {"GuideList", {{"Step1", step}}}}.dump();
}

// With the top row first, the two "2" marks in the last row are board cells (0,0) and (0,1), and
// the "1" is cell (1,1).
const Json kGrid = Json::array({{"0", "0", "0"}, {"0", "1", "0"}, {"2", "2", "0"}});

// The shipped scripts by level number.
std::vector<int> ShippedScripts() {
    std::vector<int> out;
    const std::regex name(R"(Guid_([0-9]+)\.json)");
    for (const auto& e : std::filesystem::directory_iterator(kData / "Guide")) {
        std::smatch m;
        const std::string file = e.path().filename().string();
        // regex_match has to cover the whole name. A file that does not fit is reported as a
        // failure, so a misnamed script cannot drop out of the checks unnoticed.
        if (std::regex_match(file, m, name)) out.push_back(std::stoi(m[1]));
        else ADD_FAILURE() << "Guide/" << file << " is not a tutorial script name";
    }
    // Directory iteration has no promised order; sorting by number makes the runs repeatable.
    std::sort(out.begin(), out.end());
    return out;
}

// Splits on '#' and keeps empty parts in the middle. An empty cell gives no parts at all, so the
// at(0) calls in LevelBoard::At throw on it.
std::vector<std::string> Split(const std::string& cell) {
    std::vector<std::string> parts;
    std::stringstream s(cell);
    for (std::string p; std::getline(s, p, '#');) parts.push_back(p);
    return parts;
}

// What the level file puts on a cell (row 0 at the bottom).
struct LevelCell {
    // The first field of the cell in each of the three layers. "N" in obj or floor means that the
    // cell holds no piece.
    std::string obj, top, floor;
    int skill = 0;
};
// At does not check its arguments: row must lie in 0..height-1 and col in 0..width-1. A row past
// the top would wrap to a huge index, so SwapMatches tests the bounds before it calls.
struct LevelBoard {
    int height = 0, width = 0;
    Json board;
    LevelCell At(int row, int col) const {
        // The file lists the top row first. On a board 9 high, row 0 reads file row 8 and row 8
        // reads file row 0.
        const auto k = static_cast<std::size_t>(height - 1 - row);
        const auto c = static_cast<std::size_t>(col);
        LevelCell out;
        const auto obj = Split(board["obj"][k][c].get<std::string>());
        out.obj = obj.at(0);
        // The skill is the third field: "A#x#2" gives 2, while "A" alone gives 0. Text that is no
        // number makes stoi throw and so fails the test.
        out.skill = obj.size() > 2 ? std::stoi(obj[2]) : 0;
        out.top = Split(board["top"][k][c].get<std::string>()).at(0);
        out.floor = Split(board["floor"][k][c].get<std::string>()).at(0);
        return out;
    }
    bool HoldsPiece(int row, int col) const {
        const LevelCell c = At(row, col);
        // Both layers count: a cell without floor holds nothing, even if the obj layer names a
        // piece there.
        return c.floor != "N" && c.obj != "N";
    }
};

LevelBoard ReadBoard(int level) {
    const Json lv = Json::parse(ReadFile(kData / "Level" / ("lv" + std::to_string(level) + ".json")));
    LevelBoard b;
    b.board = lv["board"];
    // The size comes from visibleSize and not from the arrays' lengths. At counts its rows down
    // from this height, so a wrong value would shift each lookup.
    b.width = b.board["visibleSize"]["width"].get<int>();
    b.height = b.board["visibleSize"]["height"].get<int>();
    return b;
}

// The colour key of a plain preset piece, "" for a random or special one.
std::string PresetColour(const LevelCell& c) {
    static const std::set<std::string> kColours{"A", "B", "C", "D", "E", "F"};
    return c.skill == 0 && kColours.count(c.obj) ? c.obj : std::string();
}

// A swap of two preset plain pieces that lines up three of one preset colour.
bool SwapMatches(const LevelBoard& b, std::pair<int, int> a, std::pair<int, int> z) {
    // Reads the board as it would stand after the swap, without changing it, and gives "" outside
    // the board.
    auto colour = [&](int r, int c) -> std::string {
        if (r < 0 || c < 0 || r >= b.height || c >= b.width) return "";
        std::pair<int, int> p{r, c};
        // The two ends trade places. With a = (0,0) and z = (0,1), asking for (0,0) returns the
        // piece filed at (0,1). The else keeps the second test from swapping it straight back.
        if (p == a) p = z;
        else if (p == z) p = a;
        return PresetColour(b.At(p.first, p.second));
    };
    // Either moved piece may complete a line, so the lines through both ends are tried.
    for (auto cell : {a, z}) {
        const std::string k = colour(cell.first, cell.second);
        // This exit also keeps the count below finite: off the board colour gives "", so an empty
        // k would go on matching without end.
        if (k.empty()) return false;
        for (auto [dr, dc] : {std::pair{0, 1}, std::pair{1, 0}}) {
            // Starts at 1 for the cell itself and anew for each direction. One equal neighbour on
            // the left and one on the right make 3, but one beside and one above make two separate
            // counts of 2.
            int n = 1;
            for (int s : {1, -1})
                for (int i = 1; colour(cell.first + s * i * dr, cell.second + s * i * dc) == k; ++i) ++n;
            if (n >= 3) return true;
        }
    }
    return false;
}

}  // namespace

// ---- reading -------------------------------------------------------------------------------

TEST(GuideScriptReading, BrokenScriptsAreRefusedNamingTheStepAndMember) {
    // fault labels the case in the test output; names is the text that the error message must
    // contain.
    struct Case {
        const char* fault;
        std::string text;
        const char* names;
    };
    // The scripts are read for a 3 x 3 board. Row numbers in messages count from 1, so a fault in
    // the middle row is "row 2" from either end.
    const Case cases[] = {
        {"no JSON", "{ nope", "Guid_T"},
        {"no count", Json{{"GuideList", Json::object()}}.dump(), "GuideCount"},
        {"a step the count names is missing",
         Json{{"GuideCount", 2}, {"GuideList", {{"Step1", Json::parse(OneStep(10, nullptr))["GuideList"]["Step1"]}}}}.dump(),
         "Step2"},
        {"step type 0", OneStep(0, nullptr), "GuideType"},
        {"step type 11", OneStep(11, nullptr), "GuideType"},
        {"a swap step without its cells", OneStep(1, nullptr), "GuideCandy"},
        {"a row shorter than the board", OneStep(7, Json::array({{"0", "0", "0"}, {"0", "1"}, {"0", "0", "0"}})), "row 2"},
        {"fewer rows than the board", OneStep(1, Json::array({{"0", "0", "0"}, {"2", "2", "0"}})), "GuideCandy"},
        {"a mark that is none", OneStep(7, Json::array({{"0", "0", "0"}, {"0", "3", "0"}, {"0", "0", "0"}})), "row 2"},
        {"a double-tap step without a marked piece", OneStep(9, Json::array({{"0", "0", "0"}, {"0", "0", "0"}, {"0", "0", "0"}})),
         "double-tap"},
        {"no text at all", Json{{"GuideCount", 1}, {"GuideList", {{"Step1", {{"GuideType", 10}, {"ShowPanel", 1}, {"PanelPosX", 0}, {"PanelPosY", 0}}}}}}.dump(),
         "EN"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        // Just GuideScriptError is caught. A raw JSON exception would escape and fail the test, so
        // broken JSON too has to arrive as the reader's own error type.
        try {
            ParseGuideScript(c.text, 3, 3, "EN", "Guid_T");
            ADD_FAILURE() << "taken";
        } catch (const GuideScriptError& e) {
            const std::string what = e.what();
            // The script's name must be in the message besides the faulty member, or a log line
            // would not tell which level to look at.
            EXPECT_NE(what.find("Guid_T"), std::string::npos) << what;
            EXPECT_NE(what.find(c.names), std::string::npos) << what;
        }
    }
}

TEST(GuideScriptReading, NumbersAsTextTopRowFirstAndTheLanguagesText) {
    // Numbers written as text must read like numbers: "0" has to switch the panel off and "-200"
    // has to give a position. An '@' in the text comes out as a comma.
    Json script = Json::parse(OneStep(1, kGrid, {{"FR", "Échange@ vite"}, {"ShowPanel", "0"}, {"PanelPosY", "-200"}}));
    script["GuideCount"] = "1";
    const auto steps = ParseGuideScript(script.dump(), 3, 3, "FR", "Guid_T");
    ASSERT_EQ(steps.size(), 1u);
    const GuideData& s = steps[0];
    EXPECT_EQ(s.guideType, 1);
    EXPECT_FALSE(s.showPanel);
    EXPECT_FLOAT_EQ(s.panelPos.y, -200);
    EXPECT_EQ(s.panelText, "Échange, vite");
    // The file's last row is the board's bottom row.
    EXPECT_EQ(s.Mark(0, 0), "2");
    EXPECT_EQ(s.Mark(0, 1), "2");
    EXPECT_EQ(s.Mark(1, 1), "1");
    EXPECT_EQ(s.Mark(2, 0), "0");
    // Off the grid reads as unmarked, never past the list.
    EXPECT_EQ(s.Mark(-1, 0), "0");
    EXPECT_EQ(s.Mark(3, 3), "0");
    // Cells are listed by row and then by column. The play-through below relies on a stable list,
    // as it swipes from the first entry to the second.
    EXPECT_EQ(s.Cells("2"), (std::vector<std::pair<int, int>>{{0, 0}, {0, 1}}));
    // A language the script lacks falls back to English; a zero count is no tutorial.
    EXPECT_EQ(ParseGuideScript(script.dump(), 3, 3, "JP", "Guid_T")[0].panelText, "hi");
    script["GuideCount"] = 0;
    EXPECT_TRUE(ParseGuideScript(script.dump(), 3, 3, "EN", "Guid_T").empty());
    // Larger grids than the board are cut to it; steps without cells keep none.
    EXPECT_TRUE(ParseGuideScript(OneStep(10, kGrid), 3, 3, "EN", "x")[0].candyObj.empty());
    // Cutting to 2 x 2 keeps the file's first two rows. The bottom row of the board is then "0",
    // "1", so (0,0) reads "0"; keeping the last rows would have given "2".
    EXPECT_EQ(ParseGuideScript(OneStep(1, kGrid), 2, 2, "EN", "x")[0].Mark(0, 0), "0");
}

// gtest names a suite after its fixture class, so the empty subclass gives these tests a suite of
// their own.
class GuideScriptTest : public GuideSceneTest {};

TEST_F(GuideScriptTest, ABrokenScriptIsLoggedAndTheLevelPlaysWithoutATutorial) {
    Play(3);
    testsupport::LogCapture log;
    // A double-tap step with an empty grid is refused by the reader. LoadScript has to absorb that
    // error, leave no steps behind and log the script's name.
    guide->LoadScript(OneStep(9, Json::array()), "Data/Guide/Guid_3");
    EXPECT_EQ(guide->iGuidCount, 0);
    EXPECT_TRUE(guide->guideList.empty());
    EXPECT_TRUE(log.Contains("Guid_3"));
    // Starting the tutorial with no steps must leave it off: no current type, and no cell held
    // back from moving.
    guide->InitGuid();
    EXPECT_FALSE(guide->isGuide);
    EXPECT_EQ(guide->CurrGuideType(), -1);
    EXPECT_TRUE(guide->GridCanMove(0, 0));
}

TEST_F(GuideScriptTest, ALevelWithoutAScriptHasNoTutorialAndHandsOverAtOnce) {
    GameScene* g = Play(3);
    EXPECT_FALSE(guide->isGuide);
    EXPECT_EQ(guide->iGuidCount, 0);
    EXPECT_EQ(guide->CurrGuideType(), -1);
    EXPECT_TRUE(g->isInit);
    auto* board = GameManage::Instance();
    // The mask object may be absent here, and that counts as hidden too.
    EXPECT_FALSE(board->GuideMask && board->GuideMask->activeSelf());
}

// ---- the shipped scripts --------------------------------------------------------------------

TEST(ShippedGuideScripts, EachFitsItsLevelsBoard) {
    const auto levels = ShippedScripts();
    // Without this an empty folder would pass, since the loop below would not run at all.
    ASSERT_FALSE(levels.empty());
    for (int level : levels) {
        SCOPED_TRACE("Guid_" + std::to_string(level));
        ASSERT_TRUE(std::filesystem::exists(kData / "Level" / ("lv" + std::to_string(level) + ".json")));
        const LevelBoard b = ReadBoard(level);
        const std::string text = ReadFile(kData / "Guide" / ("Guid_" + std::to_string(level) + ".json"));
        std::vector<GuideData> steps;
        for (const char* lang : {"EN", "CN", "CNC", "ES", "PT", "FR", "BE", "DE", "ITA", "JP"}) {
            SCOPED_TRACE(lang);
            // Reading falls back to English, so success alone does not prove a translation; the
            // contains check does that for Step1. steps keeps the last reading, and the checks
            // below use its types and marks, not its text.
            ASSERT_NO_THROW(steps = ParseGuideScript(text, b.height, b.width, lang, "Guid"));
            ASSERT_FALSE(steps.empty());
            // Every language has its own text.
            EXPECT_TRUE(Json::parse(text)["GuideList"]["Step1"].contains(lang));
        }
        // The level file decides the board until the first gesture changes it.
        bool boardAsFiled = true;
        // Whether a swap matches or a piece can fire is judged from the level file just until the
        // first gesture. After that the pieces have moved, and what the file says about them no
        // longer holds.
        for (std::size_t k = 0; k < steps.size(); ++k) {
            SCOPED_TRACE("Step" + std::to_string(k + 1));
            const GuideData& s = steps[k];
            for (const auto& [r, c] : s.Cells("*")) {
                EXPECT_NE(b.At(r, c).floor, "N") << r << "," << c << " is no cell";
            }
            switch (s.guideType) {
                case GuideSwap: {
                    const auto two = s.Cells("2");
                    ASSERT_EQ(two.size(), 2u);
                    // The row and column distances must add up to 1: (2,3) and (2,4) give 0 + 1,
                    // while a diagonal pair gives 2 and fails.
                    EXPECT_EQ(std::abs(two[0].first - two[1].first) + std::abs(two[0].second - two[1].second), 1);
                    for (const auto& [r, c] : two) {
                        EXPECT_TRUE(b.HoldsPiece(r, c));
                        EXPECT_EQ(b.At(r, c).top, "N") << "a lock keeps " << r << "," << c << " from moving";
                    }
                    if (boardAsFiled) {
                        EXPECT_TRUE(SwapMatches(b, two[0], two[1])) << "the taught swap matches nothing";
                    }
                    boardAsFiled = false;
                    break;
                }
                case GuideDoubleTap: {
                    const auto one = s.Cells("1");
                    ASSERT_FALSE(one.empty());
                    if (boardAsFiled) {
                        const LevelCell c = b.At(one[0].first, one[0].second);
                        // A double tap needs a piece with a skill, or one with the key "G", which
                        // is not among the plain colours of PresetColour.
                        EXPECT_TRUE(c.skill != 0 || c.obj == "G") << "no special to fire";
                        EXPECT_EQ(c.top, "N");
                    }
                    boardAsFiled = false;
                    break;
                }
                case GuidePropOnCell: {
                    const auto cells = s.Cells("*");
                    // One cell: the panel tracks one finger.
                    ASSERT_EQ(cells.size(), 1u);
                    if (boardAsFiled) {
                        EXPECT_TRUE(b.HoldsPiece(cells[0].first, cells[0].second));
                        EXPECT_EQ(b.At(cells[0].first, cells[0].second).top, "N");
                    }
                    boardAsFiled = false;
                    break;
                }
                // Choosing a booster leaves boardAsFiled alone, because the board changes with the
                // use on a cell in the step that must follow.
                case GuideHammer:
                case GuideBrush:
                case GuideGlove:
                case GuideWindmill:
                    // Taught where the booster unlocks, followed by its use on a cell.
                    EXPECT_EQ(GameSceneProp::UnlockLevel(GameGuideManage::PropOfStep(s.guideType)), level);
                    // Stops the test before steps[k + 1] is read past the end when a booster step
                    // comes last.
                    ASSERT_LT(k + 1, steps.size());
                    EXPECT_EQ(steps[k + 1].guideType, GuidePropOnCell);
                    break;
                case GuideLitCells: EXPECT_FALSE(s.Cells("*").empty()); break;
                default: break;
            }
        }
    }
}

TEST_F(GuideScriptTest, EveryShippedScriptPlaysFromTheFirstStepToTheLast) {
    for (int level : ShippedScripts()) {
        SCOPED_TRACE("level " + std::to_string(level));
        // The fixture is shared by the levels of this loop, so the events are cleared to make the
        // counts at the end belong to one level.
        shop->events.clear();
        Play(level);
        ASSERT_TRUE(guide->isGuide);
        ASSERT_GT(guide->iGuidCount, 0);
        const int count = guide->iGuidCount;
        for (int n = 1; n <= count; ++n) {
            SCOPED_TRACE("step " + std::to_string(n));
            ASSERT_EQ(guide->iStep, n);
            // A copy, so the controller can advance without changing the step under the switch.
            const GuideData step = *guide->CurrentStep();
            switch (step.guideType) {
                case GuideSwap: {
                    const auto two = step.Cells("2");
                    Swipe(two[0].first, two[0].second, two[1].first, two[1].second);
                    break;
                }
                case GuideDoubleTap: {
                    const auto one = step.Cells("1");
                    DoubleTap(one[0].first, one[0].second);
                    break;
                }
                case GuideHammer:
                case GuideBrush:
                case GuideGlove:
                case GuideWindmill:
                    // What the booster button asks when pressed.
                    EXPECT_TRUE(LevelServices::PropGuide().UseProp(GameGuideManage::PropOfStep(step.guideType)));
                    break;
                case GuidePropOnCell: {
                    const auto cells = step.Cells("*");
                    // What the selected booster asks of a touched cell, and its effect's two ends.
                    auto& seam = LevelServices::PropGuide();
                    // The seam is called directly, so the test itself reports both ends of the
                    // effect, after the touch has been accepted.
                    EXPECT_TRUE(seam.UseProp2(cells[0].first, cells[0].second));
                    seam.PropEnd();
                    seam.PropEnd2();
                    break;
                }
                default:
                    // PressContinue asserts that the button is active, so the panel has to be up
                    // before it is called.
                    ASSERT_TRUE(RunUntil([] { return GameGuide::Instance()->guidePanelBtn->gameObject()->activeInHierarchy(); }, 120));
                    rt().Step(40);
                    PressContinue();
                    break;
            }
            // Waits for the controller to move past n. This holds for the last step as well, where
            // iStep has to go beyond the number of steps.
            ASSERT_TRUE(RunUntil([&] { return guide->iStep > n; }, 900)) << "the step did not advance";
        }
        EXPECT_FALSE(guide->isGuide);
        EXPECT_EQ(guide->CurrGuideType(), -1);
        EXPECT_TRUE(GameScene::Instance()->isInit) << "the pre-level boosters wait for nothing more";
        auto* board = GameManage::Instance();
        EXPECT_FALSE(board->GuideMask->activeSelf());
        EXPECT_TRUE(board->GuidObjArray.All().empty());
        // A script of three steps on level 1 is expected to send New_1_Finish four times.
        if (level == 1) {
            // Every advance on level 1 counts, the one that ends it too.
            EXPECT_EQ(std::count(shop->events.begin(), shop->events.end(), data::AdjustEventKey::New_1_Finish), count + 1);
            EXPECT_EQ(std::count(shop->events.begin(), shop->events.end(), data::AdjustEventKey::New_2_Finish), 1);
        }
        if (level == GameGuideManage::Prop4UnlockLv) {
            EXPECT_EQ(std::count(shop->events.begin(), shop->events.end(), data::AdjustEventKey::New_41_Finish), 1);
            EXPECT_EQ(std::count(shop->events.begin(), shop->events.end(), data::AdjustEventKey::New_42_Finish), 1);
        }
    }
}
