// A level's start: the life it costs and which level it plays.
#include "BoardFixture.h"

#include <fstream>

#include <nlohmann/json.hpp>

#include "data/UserData.h"
#include "engine/Time.h"
#include "framework/StringUtils.h"

using namespace boardtest;

class LevelStartTest : public BoardTest {
protected:
    void SetUp() override {
        BoardTest::SetUp();
        rt().RegisterScene("GameScene");
    }
    // Loads the scene and runs one frame, in which the board chooses its level, pays the life and
    // builds its UI. Player state that should affect the start must therefore be set before this
    // call.
    CandyGameManage* Start() {
        rt().LoadSceneNow("GameScene");
        rt().Step(1);
        return CandyGameManage::InstanceManage();
    }
    // The expected level is looked up in the champion table, so the test keeps to the row rule and
    // not to the table's contents. The row must exist and hold a number, as the parsed value is
    // dereferenced directly.
    static int ChampionLevel(const std::string& row) {
        return *StringUtils::ParseInt(
            data::DataChampionLevel::Instance().GetContentByKeyAndType(row, data::ChampionLevelType::Level));
    }
};

// A normal start plays the level after userLevel, so 3 gives 4, while a ladder start plays the
// selected level itself. The champion rows tested lie 100 below the stage: 137 - 100 gives A37 and
// 200 - 100 gives A100, where a remainder by 100 would turn 200 into 0.
TEST_F(LevelStartTest, TheLevelPlayed) {
    struct Case {
        const char* name;
        std::function<void(RecordingPlayer&)> set;
        std::function<LevelChoice()> expected;
    };
    const std::vector<Case> cases = {
        {"the next normal level", [](auto& p) { p.userLevel = 3, p.loseNum = 2; },
         [] { return LevelChoice{4, 2, false}; }},
        {"a ladder level with its own losses",
         [](auto& p) { p.difficult = true, p.difficultSelectLevel = 3, p.difficultLoseNum = 4, p.loseNum = 9; },
         [] { return LevelChoice{3, 4, true}; }},
        {"the champion stage at 200 plays row A100",
         [](auto& p) { p.userLevel = 12, p.maxLevel = 12, p.stageLevel = 200, p.loseNum = 1; },
         [] { return LevelChoice{ChampionLevel("A100"), 1, false}; }},
        {"the champion stage at 137 plays row A37", [](auto& p) { p.userLevel = 12, p.maxLevel = 12, p.stageLevel = 137; },
         [] { return LevelChoice{ChampionLevel("A37"), 0, false}; }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        *doubles_.player = RecordingPlayer(doubles_.log);
        // The double was overwritten in place, so the registered object is still the same one but
        // nothing set by the previous case remains, such as its ladder flag.
        k.set(*doubles_.player);
        const LevelChoice want = k.expected();
        EXPECT_EQ(CandyGameManage::ChooseLevel(), want);
        // Cleared so that the counts below cover this start alone; the log is shared by all cases.
        Calls().clear();
        auto* b = Start();
        ASSERT_NE(b, nullptr);
        auto& lv = LevelManage::Instance();
        EXPECT_EQ(lv.iLevelIndex, want.level);
        // The ladder's files have their own folder: its level 3 is the 8 by 10 one.
        if (want.isDifficultLevel) {
            EXPECT_EQ(DataManage::GribWidth, 8);
        }
        EXPECT_EQ(doubles_.scene->aliyunMoveNum, lv.iMove);
        EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "DelUserLife 1"), 1);
        EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "InitGameUI"), 1);
        EXPECT_FALSE(b->isInitGame);
        EXPECT_NEAR(b->delayTime, engine::Time::time() + 0.3f, 1e-3);
        EXPECT_NEAR(b->tipTime, b->stalemateTime, 1e-6);
    }
}

TEST_F(LevelStartTest, UnlimitedLivesSpendNoLife) {
    doubles_.player->infiniteLife = true;
    Start();
    EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "DelUserLife 1"), 0);
}

// Without a double the services fall back on UserData, so this covers the real path: a fresh
// player holds 5 lives and one start leaves 4.
TEST_F(LevelStartTest, AStartSpendsOneOfThePlayersLives) {
    BoardServices::SetPlayer(nullptr);  // the real player state
    UserData::Instance().InitUserData();
    ASSERT_EQ(UserData::Instance().GetUserLife(), 5);
    Start();
    EXPECT_EQ(UserData::Instance().GetUserLife(), 4);
    EXPECT_EQ(LevelManage::Instance().iLevelIndex, 1);  // a new player plays level 1
}

// The requested level overrides the player's own, which would be 6 here (userLevel 5 plus one),
// for a single start. ChooseLevel answering 6 afterwards shows that the request was used up.
TEST_F(LevelStartTest, ADirectEntryPlaysTheLevelAskedForOnce) {
    doubles_.player->userLevel = 5;
    board::EnterLevelDirect(9);
    rt().Step(1);
    EXPECT_EQ(rt().activeScene(), "GameScene");
    EXPECT_EQ(LevelManage::Instance().iLevelIndex, 9);
    EXPECT_NE(CandyGameManage::InstanceManage()->GetCandy(0, 0), nullptr);
    // The next start is the player's own again.
    EXPECT_EQ(CandyGameManage::ChooseLevel().level, 6);
    // The error comes out of the call itself, not out of a later frame, and level 9 stays loaded.
    EXPECT_THROW(board::EnterLevelDirect(999), LevelFileError);
    EXPECT_EQ(LevelManage::Instance().iLevelIndex, 9);
}

// The counters get different values from 1 to 8, so two swapped counters would show in the log.
// The first three are reported without a type; the pet task counters and the skill counter go out
// under types 1 to 5.
TEST_F(LevelStartTest, TheLevelsTaskCountersGoToThePlayer) {
    auto* b = Start();
    b->removeRedCandyNum = 1;
    b->removeYellowCandyNum = 2;
    b->removeBlueCandyNum = 3;
    b->removeRedCandyNumPetTask = 4;
    b->removeYellowCandyNumPetTask = 5;
    b->removeBlueCandyNumPetTask = 6;
    b->removeGreenCandyNumPetTask = 7;
    b->removeSkillNum = 8;
    // The whole log is compared below, so the calls made by the start have to go first.
    Calls().clear();
    b->SaveTask();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"AddChristmasTaskNum 1", "AddChristmasTaskNum 2", "AddChristmasTaskNum 3",
                                                 "AddTaskNumByType 1 4", "AddTaskNumByType 2 5", "AddTaskNumByType 3 6",
                                                 "AddTaskNumByType 4 7", "AddTaskNumByType 5 8"}));
    struct Case {
        int wins, losses;
        bool fast;
    };
    // Both conditions must hold: 20 wins with one loss passes, 19 wins fails even without a loss,
    // and 25 wins fails because of the second loss.
    for (const auto& k : {Case{20, 1, true}, Case{19, 0, false}, Case{25, 2, false}}) {
        doubles_.player->winsToday = k.wins;
        doubles_.player->lossesToday = k.losses;
        EXPECT_EQ(b->GetSutong(), k.fast) << k.wins << " wins, " << k.losses << " losses";
    }
}

TEST_F(LevelStartTest, TheFastTrackReadsTodaysResultsOfTheRealPlayer) {
    BoardServices::SetPlayer(nullptr);  // the real player state
    auto& user = UserData::Instance();
    user.InitUserData();
    auto* b = Start();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(LevelManage::Instance().iLevelIndex, 1);
    EXPECT_FALSE(b->GetSutong());
    for (int i = 0; i < 20; ++i) user.AddGameWinNum();
    user.AddGameLoseNum();
    EXPECT_TRUE(b->GetSutong()) << "20 wins and one loss today";
    user.AddGameLoseNum();
    EXPECT_FALSE(b->GetSutong()) << "a second loss";
    // Only the losses are reset. The 20 wins still count, so the answer turns true again without
    // another win being added.
    user.RestarGameLoseNum();
    EXPECT_TRUE(b->GetSutong()) << "a win clears the losses";
}

// Level 1 rewritten with a broken part; the start must refuse it before it
// spends anything.
class BrokenLevelStartTest : public OwnAssetsBoardTest {
protected:
    void SetUp() override {
        OwnAssetsBoardTest::SetUp();
        rt().RegisterScene("GameScene");
    }
    // Parsed anew for each case, so only the weights differ from a level that works and the
    // previous case's damage is not carried along.
    static nlohmann::ordered_json ShippedLevel1() {
        std::ifstream in(std::filesystem::path(SWAPSTEAD_TEST_ASSETS) / "Resources/Data/Level/lv1.json");
        return nlohmann::ordered_json::parse(in);
    }
};

// The error does not leave the frame loop: it is logged, and the scene stays up with a board that
// has no pieces. The level has to be read before the life is taken, or a broken file would cost
// the player one.
TEST_F(BrokenLevelStartTest, ALevelWhoseWeightsDropNothingStartsNotAndCostsNothing) {
    struct Case {
        const char* name;
        nlohmann::ordered_json weights;
        const char* where;
    };
    const Case cases[] = {
        {"a weight naming no piece", {{"A", 100}, {"Q", 100}}, "gemSpawnChance.Q"},
        {"no weights at all", nlohmann::ordered_json::object(), "gemSpawnChance"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        auto level = ShippedLevel1();
        level["gemSpawnChance"] = k.weights;
        Write("Data/Level/lv1.json", level.dump());
        engine::Resources::ClearCache();
        log_->Clear();
        Calls().clear();
        rt().LoadSceneNow("GameScene");
        // Three frames rather than one, so a life or a UI call that came late would still be
        // counted.
        rt().Step(3);
        EXPECT_TRUE(log_->Contains("->Data/Level/lv1<- " + std::string(k.where))) << "the error names the file";
        EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "DelUserLife 1"), 0) << "no life spent";
        EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "InitGameUI"), 0);
        auto* b = CandyGameManage::InstanceManage();
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(b->AllCandies().empty());
    }
}
