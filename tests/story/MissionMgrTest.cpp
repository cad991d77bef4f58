// The mission tree: stage, group and "Child" order, scenes in file order, the
// passes and their milestones, the index of item rows, a scan after the
// record table is replaced, and shipped trees that must not load.
#include "StoryFixture.h"

#include <string>
#include <vector>

#include "engine/Resources.h"
#include "framework/RecordManager.h"
#include "lobby/LobbyServices.h"
#include "story/PlotData.h"
#include "story/StoryStart.h"
#include "story/TableSnap.h"

using namespace storytest;

namespace {

using Ids = std::vector<std::int32_t>;

class MissionTree : public StoryTest {};

}  // namespace

TEST_F(MissionTree, AStageIsOfferedUntilItAndItsGroupsArePassedThenTheNextStageThenTheNextScene) {
    // Each step: the missions passed before it, then what is open in which scene.
    struct Step {
        std::vector<std::pair<int, int>> pass;
        int plot;
        Ids open;
    } steps[] = {
        {{}, 1, {3, 1, 2}},                // the group's missions come before the stage's own
        {{{1, 1}, {1, 2}}, 1, {3}},        // one open mission in a group keeps the stage
        {{{1, 3}}, 1, {4}},                // then "Child"
        {{{1, 4}}, 1, {5}},
        {{{1, 5}}, 2, {2, 1}},             // scene 1 done: scene 2 in file order
        {{{2, 1}, {2, 2}}, 2, {3}},
    };
    for (const auto& s : steps) {
        for (auto [plot, mission] : s.pass) M().PassMission(plot, mission, 1);
        EXPECT_EQ(M().GetCurPoltID(), s.plot);
        EXPECT_EQ(IdsOf(M().GetCurMission()), s.open) << "scene " << s.plot;
        EXPECT_FALSE(M().IsFinish());
    }
    EXPECT_EQ(M().GetCurMission().front().second, "Chair");
    M().PassMission(2, 3, 2);
    EXPECT_EQ(M().GetCurPoltID(), 2);  // the last scene's id
    EXPECT_TRUE(M().GetCurMission().empty());
    EXPECT_TRUE(M().IsFinish());
}

TEST_F(MissionTree, EveryMissionOfASceneAndItsProgressFromTheItemIndex) {
    EXPECT_EQ(IdsOf(M().GetMissionByPlotId(1)), (Ids{3, 1, 2, 4, 5}));
    EXPECT_EQ(IdsOf(M().GetMissionByPlotId(2)), (Ids{2, 1, 3}));
    EXPECT_TRUE(M().GetMissionByPlotId(9).empty());

    TableSnap::Init();
    EXPECT_EQ(TableSnap::GetTableIndex(2, 3), "A8");
    EXPECT_EQ(TableSnap::GetTableIndex(1, 1), "A1");
    EXPECT_EQ(TableSnap::GetTableIndex(9, 9), "");
    EXPECT_TRUE(log_->Contains("不存在剧情信息: 9:9"));
    // Rows whose ids do not parse are logged and left out.
    EXPECT_TRUE(log_->Contains("剧情值解析失败: x"));
    EXPECT_TRUE(log_->Contains("任务值解析失败: y"));
    EXPECT_EQ(TableSnap::dicTableIndex().count(3), 0u);

    int done = -1;
    EXPECT_EQ(M().GetMissionPlotProgress(1, done), 5);
    EXPECT_EQ(done, 0);
    M().PassMission(1, 3, 1);
    M().PassMission(1, 5, 2);
    EXPECT_EQ(M().GetMissionPlotProgress(1, done), 5);
    EXPECT_EQ(done, 2);
    EXPECT_EQ(M().GetMissionPlotProgress(7, done), 0);  // a scene without item rows
    EXPECT_EQ(done, 0);
}

TEST_F(MissionTree, PassesCountTowardsTheirMilestonesOnce) {
    struct Case {
        int countBefore;
        const char* event;  // nullptr: none
    } cases[] = {{0, "EM1_dr_pass1_user"}, {3, nullptr}, {4, "EM1_dr_pass5_user"}, {109, "EM1_dr_pass110_user"},
                 {149, "EM1_dr_pass150_user"}, {150, nullptr}};
    for (const auto& c : cases) {
        RecordManager::SaveRecord("AdjustEvent", "PassMission", c.countBefore);
        shop->calls.clear();
        M().PassMission(1, 1, 1);
        EXPECT_EQ(RecordManager::GetIntRecord("AdjustEvent", "PassMission", 0), c.countBefore + 1);
        if (c.event) EXPECT_EQ(shop->calls, std::vector<std::string>{std::string("AddEvent ") + c.event}) << c.countBefore;
        else EXPECT_TRUE(shop->calls.empty()) << c.countBefore;
    }
    // A pass without a mission id stores nothing and counts nothing.
    RecordManager::SaveRecord("AdjustEvent", "PassMission", 0);
    shop->calls.clear();
    M().PassMission(1, MissionMgr::kUnsetId, 1);
    EXPECT_TRUE(log_->Contains("关卡ID有问题! 1_-2147483648"));
    EXPECT_TRUE(shop->calls.empty());
    EXPECT_EQ(RecordManager::GetIntRecord("AdjustEvent", "PassMission", 0), 0);
}

TEST_F(MissionTree, ClearingOrReplacingThePlotTableScansAgainAndWorksOutIsFinishAgain) {
    story::RegisterStory();
    for (int m : {1, 2, 3, 4, 5}) M().PassMission(1, m, 1);
    for (int m : {1, 2, 3}) M().PassMission(2, m, 1);
    EXPECT_EQ(M().GetCurPoltID(), 2);
    ASSERT_TRUE(M().IsFinish());
    const std::string finished = RecordManager::GetRecordJsonData(PlotData::Table);

    // A new player's reset, through the lobby's seam.
    RecordManager::CleanRecord(PlotData::Table);
    LobbyServices::Story().PlotTableReplaced();
    EXPECT_FALSE(M().IsFinish());
    EXPECT_EQ(M().GetCurPoltID(), 1);
    EXPECT_EQ(IdsOf(M().GetCurMission()), (Ids{3, 1, 2}));

    // A cloud copy with scene 1 done takes its place.
    RecordManager::SaveRecordDataFile(PlotData::Table, finished);
    RecordManager::SaveRecord(PlotData::Table, PlotData::PassKey(2, 3), false);
    MissionMgr::PlotTableReplaced();
    EXPECT_EQ(M().GetCurPoltID(), 2);
    EXPECT_EQ(IdsOf(M().GetCurMission()), (Ids{3}));
    EXPECT_FALSE(M().IsFinish());
    // The lobby asks the story for scene 1's missions the same way.
    EXPECT_EQ(LobbyServices::Story().MissionsOfPlot(1), (Ids{3, 1, 2, 4, 5}));
}

TEST_F(MissionTree, NamesTooShortEndTheScanAndEmptyStagesAreLogged) {
    WriteResource("Plot/Config/plot.json", R"({"1_Hall": {"a": "1_X"}, "2_Yard_Room": {"a": "1_Y"}})");
    EXPECT_TRUE(M().GetCurMission().empty());
    EXPECT_TRUE(log_->Contains("解析剧情ID出错"));
    EXPECT_TRUE(M().GetMissionByPlotId(2).empty());  // members after it are never offered
}

TEST(MissionTreeParse, AnEmptyStageIsLoggedAndEmpty) {
    testsupport::LogCapture log;
    auto node = MissionMgr::ParseJson(nlohmann::ordered_json::object(), 1, "1_a_b", nullptr);
    EXPECT_TRUE(node->dicValue.empty());
    EXPECT_TRUE(log.Contains("MissionMgr::ParseJson(): 异常json{}"));
}

TEST_F(MissionTree, AShippedTreeThatIsNotAProperTreeFailsWhenTheModelIsMade) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"1_a_b": {"a": "31_Lamp"}})", "lies outside 1 to 30"},
        {R"({"1_a_b": {"a": "0_Lamp"}})", "lies outside 1 to 30"},
        {R"({"1_a_b": {"a": "-4_Lamp"}})", "lies outside 1 to 30"},
        {R"({"1_a_b": {"a": "x_Lamp"}})", "is not a number"},
        {R"({"1_a_b": {"a": "1_Lamp", "a": "2_Sofa"}})", "comes twice in one object"},
        {R"({"1_a_b": {"a": "1_Lamp", "Child": {"b": "1_Sofa"}}})", "mission id 1 comes twice"},
        {R"({"1_a_b": {"a": "1_Lamp"})", "is not valid JSON at line 1"},
        {R"({"1_a_b": "1_Lamp"})", "must be a JSON object"},
        {R"([])", "must be a JSON object"},
    };
    // Nested past any story, in groups or in a mission's value.
    const auto nested = [](int depth, const char* open, const char* close) {
        std::string t = R"({"1_a_b": {"a": "1_Lamp", "Child": )";
        for (int i = 0; i < depth; ++i) t += open;
        for (int i = 0; i < depth; ++i) t += close;
        return t + "}}";
    };
    const std::string deep = nested(200000, R"({"Child": )", "}"), deepValue = nested(200000, "[", "]");
    const std::pair<const char*, const char*> tooDeep[] = {{deep.c_str(), "nests deeper than 64 levels"},
                                                           {deepValue.c_str(), "nests deeper than 64 levels"}};
    std::vector<std::pair<const char*, const char*>> all(std::begin(cases), std::end(cases));
    all.insert(all.end(), std::begin(tooDeep), std::end(tooDeep));
    for (const auto& [tree, says] : all) {
        WriteResource("Plot/Config/plot.json", tree);
        engine::Resources::ClearCache();
        try {
            MissionMgr::Instance();
            ADD_FAILURE() << std::string(tree).substr(0, 80) << ": accepted";
        } catch (const StoryDataError& e) {
            EXPECT_NE(std::string(e.what()).find(says), std::string::npos)
                << std::string(tree).substr(0, 80) << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find("Plot/Config/plot"), std::string::npos) << e.what();
        }
    }
    // The lobby's seam reads a broken story as one without missions, loudly.
    story::RegisterStory();
    EXPECT_TRUE(LobbyServices::Story().MissionsOfPlot(1).empty());
    EXPECT_TRUE(log_->Contains("the story's data is broken"));
}

TEST(ShippedStory, TheShippedTreeAndTablesLoad) {
    testsupport::LogCapture log;
    engine::RuntimeOptions o;
    o.assetsDir = SWAPSTEAD_TEST_ASSETS;
    o.dataDir = testsupport::MakeTempDir("shippedstory");
    o.seed = 1;
    o.now = testsupport::EngineTest::kStartTime;
    engine::Runtime rt(o);
    // Plots 1 to 5 ship; plot 1's rows are the tree's missions (the story
    // check in StoryDataTest goes through every row).
    EXPECT_EQ(MissionMgr::Instance().GetMissionByPlotId(1).size(), 11u);
    TableSnap::Init();
    EXPECT_EQ(TableSnap::dicTableIndex().size(), 5u);
    int done = 0;
    EXPECT_EQ(MissionMgr::Instance().GetMissionPlotProgress(1, done), 11);
    EXPECT_EQ(done, 0);
}
