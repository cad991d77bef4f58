// The developer tools in the lobby: the two buttons and the debug switch
// (developer builds only), the panel's commands pressed through its
// buttons, the instant win and the gift code that is its own answer.
#include "LobbyFixture.h"

#include "engine/Selectable.h"
#include "engine/Settings.h"
#include "framework/GameTopTip.h"
#include "framework/Log.h"
#include "framework/RecordManager.h"
#include "level/GameSceneProp.h"
#include "level/testing/RecordingLevelHttp.h"
#include "lobby/CDKWindow.h"
#include "lobby/LevelScene.h"
#include "lobby/LevelSceneActivity.h"
#include "lobby/LevelSceneFX.h"
#include "lobby/LobbyWindows.h"
#include "lobby/RateWindows.h"
#include "lobby/testing/RecordingSettingsBridge.h"

using namespace lobbytest;

namespace {

constexpr const char* kLeftUI = "LevelSceneCanvas/Pages/Content/MainPage/LeftUI";

// The story as the panel uses it, noted.
struct PanelStory : LobbyStory {
    std::vector<std::string> calls;
    void ResetMissions() override { calls.push_back("ResetMissions"); }
    void OpenPlotGuide() override { calls.push_back("OpenPlotGuide"); }
    void PassToPlot(std::int32_t plot) override { calls.push_back("PassToPlot " + std::to_string(plot)); }
};

class DeveloperTest : public LobbyTest {
protected:
    void Prepare() override {
        ApplicationManager::SetAppMode(developing ? AppMode::Developing : AppMode::Release);
        engine::Settings::SetString(GameSceneProp::DebugHostSetting, "http://dev.example");
        engine::Settings::SetString(GameSceneProp::DebugReplySetting, "open");
        levelHttp = InstallRecordingLevelHttp();
        levelHttp->body = "open";
        story = std::make_shared<PanelStory>();
        LobbyServices::SetStory(story);
        bridge = std::make_shared<RecordingSettingsBridge>();
        SettingsBridge::Set(bridge);
    }
    static bool EntryDone() { return LevelScene::Instance() && LevelScene::Instance()->initEnd; }
    void RunEntry() { ASSERT_TRUE(rt().RunUntil(EntryDone, 60 * 30)); }

    CDKWindow* OpenPanel() {
        ClickAndWait(std::string(kLeftUI) + "/CDK");
        return dynamic_cast<CDKWindow*>(UIManager::GetUI("CDKWindow"));
    }
    // Types into the number box and presses the command's button.
    void Press(const std::string& command, const std::string& number = "") {
        auto* panel = dynamic_cast<CDKWindow*>(UIManager::GetUI("CDKWindow"));
        ASSERT_NE(panel, nullptr) << "the panel is open";
        panel->inputField->SetText(number);
        loaded.clear();
        ClickAndWait(panel->gameObject()->Path() + "/Panel/Commands/" + command, 2);
    }
    // The game went back to its first scene, through the scene change.
    bool Restarted() {
        Settle(600);
        return std::count(loaded.begin(), loaded.end(), ApplicationManager::MainScene) > 0;
    }
    // Back in the lobby after a restart, with the panel open again.
    void BackToPanel() {
        // The first scene hands over to the lobby by itself.
        ASSERT_TRUE(rt().RunUntil(
            [] { return EntryDone() && TransitionManager::Get()->phase() == TransitionManager::Phase::Idle; }, 60 * 60));
        // What the fresh start opened by itself (the sign-in) is closed.
        UIManager::CloseAllUI(false);
        rt().Step(30);
        ASSERT_NE(OpenPanel(), nullptr);
    }

    bool developing = true;
    std::shared_ptr<RecordingLevelHttp> levelHttp;
    std::shared_ptr<PanelStory> story;
    std::shared_ptr<RecordingSettingsBridge> bridge;
};

class ReleaseTest : public DeveloperTest {
protected:
    void SetUp() override {
        developing = false;
        DeveloperTest::SetUp();
    }
};

}  // namespace

TEST_F(ReleaseTest, APlayersLobbyHasNoDeveloperButtonsAndAsksNoEndpoint) {
    RunEntry();
    auto* column = LevelSceneActivity::Instance();
    ASSERT_TRUE(column->cdkObj && column->winObj);
    EXPECT_FALSE(column->cdkObj->activeSelf());
    EXPECT_FALSE(column->winObj->activeSelf());
    EXPECT_TRUE(levelHttp->asked.empty());
    EXPECT_FALSE(Log::IsOpen());
    // A panel opened some other way changes nothing.
    auto* panel = UIManager::OpenUIWindow<CDKWindow>();
    ASSERT_NE(panel, nullptr);
    rt().Step(30);
    const std::int32_t gold = U().GetUserGold();
    Press("Gold", "500");
    EXPECT_EQ(U().GetUserGold(), gold);
    EXPECT_FALSE(Restarted());
    // The keys do nothing either.
    engine::Automation::Key("T");
    rt().Step(2);
    EXPECT_FALSE(U().gameWin);
}

TEST_F(DeveloperTest, TheDebugSwitchAsksBothEndpointsAndOnlyTheExactWordTurnsTheLogOn) {
    struct Case {
        const char* what;
        std::string reply;
        int status;
        std::string body;
        bool on;
    };
    const Case cases[] = {
        {"the word", "open", 200, "open", true},
        {"another body", "open", 200, "opened", false},
        {"another status", "open", 500, "open", false},
        {"an empty word", "", 200, "", false},
        {"a failed request", "open", 0, "no route", false},
    };
    RunEntry();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Log::Init(false);
        engine::Settings::SetString(GameSceneProp::DebugReplySetting, c.reply);
        levelHttp->asked.clear();
        levelHttp->status = c.status;
        levelHttp->body = c.body;
        rt().LoadSceneNow(ApplicationManager::LevelScene);
        rt().Step(2);
        EXPECT_EQ(levelHttp->asked,
                  (std::vector<std::string>{"http://dev.example/debug.php", "http://dev.example/login.jsp"}));
        EXPECT_EQ(Log::IsOpen(), c.on);
        EXPECT_TRUE(LevelSceneActivity::Instance()->cdkObj->activeSelf()) << "a developer build shows them anyway";
    }
    Log::Init(false);
}

TEST_F(DeveloperTest, PanelCommandsWithAndWithoutANumber) {
    RunEntry();
    ASSERT_NE(OpenPanel(), nullptr);

    // "rate" alone opens the rating guide; with a number it also restarts.
    Press("rate");
    EXPECT_NE(UIManager::GetUI("RateGuidWindow"), nullptr);
    EXPECT_FALSE(Restarted());
    UIManager::CloseUIWindow("RateGuidWindow", false);
    rt().Step(30);
    Press("rate", "7");
    EXPECT_TRUE(Restarted());
    BackToPanel();

    // The boosters: all to the stock's top, then 1 to 6 emptied and 9 kept.
    Press("AllProp");
    for (int id : {1, 2, 3, 4, 5, 6, 9}) EXPECT_EQ(U().GetUserPropByID(id), 999) << id;
    EXPECT_FALSE(Restarted());
    Press("DelAllProp");
    for (int id = 1; id <= 6; ++id) EXPECT_EQ(U().GetUserPropByID(id), 0) << id;
    EXPECT_EQ(U().GetUserPropByID(9), 999);

    // "Level" 1: level 1 is the next to play, after a restart.
    U().SetUserLevel(12);
    Press("Level", "1");
    EXPECT_EQ(RecordManager::GetIntRecord(UserData::c_table, "UserLevel", -1), 0);
    EXPECT_EQ(RecordManager::GetIntRecord(UserData::c_table, "UserLevelCache", -1), 0);
    EXPECT_TRUE(Restarted());
    BackToPanel();
    EXPECT_EQ(U().GetUserSelectLevel(), 1);

    // A box that is not a whole number: no numeric command runs.
    const std::int32_t gold = U().GetUserGold();
    Press("Gold", "12x");
    EXPECT_EQ(U().GetUserGold(), gold);
    EXPECT_FALSE(Restarted());
    Press("Gold", "250");
    EXPECT_EQ(U().GetUserGold(), gold + 250);
    EXPECT_TRUE(Restarted());
    BackToPanel();

    // "toPlot" asks the story, then adds its tickets and gold.
    const std::int32_t tickets = U().GetUserTicket();
    const std::int32_t gold2 = U().GetUserGold();
    Press("toPlot", "99");
    EXPECT_EQ(story->calls, std::vector<std::string>{"PassToPlot 99"});
    EXPECT_EQ(U().GetUserTicket(), tickets + 200);
    EXPECT_EQ(U().GetUserGold(), gold2 + 2000);
    EXPECT_TRUE(Restarted());
    BackToPanel();
    story->calls.clear();

    // The story guide, and the gift-bag offer (no restart for either).
    Press("huodonglibao", "3");
    EXPECT_EQ(UIManager::GetUI("CDKWindow"), nullptr) << "the panel closes";
    EXPECT_FALSE(Restarted());
    auto* offer = dynamic_cast<LobbyStandInWindow*>(UIManager::GetUI("LobbyStandInWindow"));
    ASSERT_NE(offer, nullptr);
    ASSERT_TRUE(offer->title);
    EXPECT_EQ(offer->title->text(), "GiftBag10_3Window");
    UIManager::CloseAllUI(false);
    rt().Step(30);
    ASSERT_NE(OpenPanel(), nullptr);
    Press("plotReard");
    EXPECT_EQ(story->calls, std::vector<std::string>{"OpenPlotGuide"});
    EXPECT_FALSE(Restarted());
}

TEST_F(DeveloperTest, TheInstantWinPassesALevelAndRunsTheAfterWinSequence) {
    RunEntry();
    U().SetUserLevel(4);
    const std::int32_t tickets = U().GetUserTicket();
    const std::int32_t wins = RecordManager::GetIntRecord(UserData::c_table, "GameWin", 0);
    ClickAndWait(std::string(kLeftUI) + "/Win", 1);
    EXPECT_EQ(U().GetUserLevel(), 5);
    EXPECT_EQ(U().GetUserTicket(), tickets + 1);
    EXPECT_EQ(RecordManager::GetIntRecord(UserData::c_table, "GameWin", 0), wins + 1);
    EXPECT_EQ(LevelSceneFX::iFlyTicket, 1);
    EXPECT_NE(UIManager::GetUI("UIMaskWindow"), nullptr);
    // The sequence pays three stars once and lets the lobby go.
    ASSERT_TRUE(rt().RunUntil([] { return UIManager::GetUI("UIMaskWindow") == nullptr; }, 60 * 30));
    rt().Step(60 * 5);
    EXPECT_EQ(U().GetUserStarBox(), 3);
    EXPECT_EQ(U().GetUserTicket(), tickets + 1) << "the flying ticket was credited once";
}

TEST_F(DeveloperTest, ATypedGiftCodeIsItsOwnAnswer) {
    RunEntry();
    ClickAndWait(std::string(kLeftUI) + "/Setting", 30);
    auto* window = UIManager::GetUI("SettingWindow");
    ASSERT_NE(window, nullptr);
    const std::string panel = window->gameObject()->Path() + "/Panel/";
    const std::int32_t gold = U().GetUserGold();
    engine::GameObject::Find(panel + "DuiHuanMaInput")->GetComponent<engine::InputField>()->SetText("gold_120");
    ClickAndWait(panel + "searchButtonObj", 30);
    EXPECT_EQ(U().GetUserGold(), gold + 120);
    EXPECT_EQ(std::count_if(bridge->calls.begin(), bridge->calls.end(),
                            [](const std::string& c) { return c.rfind("ActivityGameCode", 0) == 0; }),
              0)
        << "nothing is sent";
    EXPECT_TRUE(engine::GameObject::Find(window->gameObject()->Path() + "/Reward")->activeSelf()) << "the reward shows";
}

// Typing a name or a code: every letter goes to the field, so neither the
// developer keys (T wins, Q goes back) nor the test tip fire while it has
// the focus; once the field lets go, T is the instant win again.
TEST_F(DeveloperTest, LettersTypedIntoTheGiftCodeBoxFireNoKey) {
    RunEntry();
    ClickAndWait(std::string(kLeftUI) + "/Setting", 30);
    auto* window = UIManager::GetUI("SettingWindow");
    ASSERT_NE(window, nullptr);
    const std::string box = window->gameObject()->Path() + "/Panel/DuiHuanMaInput";
    ClickAndWait(box, 2);
    auto* field = engine::GameObject::Find(box)->GetComponent<engine::InputField>();
    ASSERT_TRUE(field->isFocused());
    auto* tip = engine::GameObject::Find("LevelSceneCanvas/Tip")->GetComponent<GameTopTip>();
    ASSERT_TRUE(tip && tip->txtTip);
    // As the window's keyboard sends a letter: its key and its character.
    auto typeKey = [this](const char* key, const char* character) {
        auto& in = engine::InputSystem::Get();
        in.QueueKey(engine::Input::KeyFromName(key), true);
        in.QueueText(character);
        rt().Step(1);
        in.QueueKey(engine::Input::KeyFromName(key), false);
        rt().Step(1);
    };
    for (auto [key, character] : {std::pair{"B", "B"}, {"T", "t"}, {"Q", "q"}, {"T", "T"}}) typeKey(key, character);
    rt().Step(10);
    EXPECT_EQ(field->text(), "BtqT");
    EXPECT_EQ(UIManager::GetUI("UIMaskWindow"), nullptr) << "no instant win";
    EXPECT_EQ(UIManager::GetUI("SettingWindow"), window) << "no back key";
    EXPECT_FALSE(tip->txtTip->gameObject()->activeSelf()) << "no test tip";

    engine::Automation::Key("Return");
    ASSERT_FALSE(field->isFocused());
    ClickAndWait(window->gameObject()->Path() + "/Panel/CloseBtn", 30);
    typeKey("T", "t");
    EXPECT_NE(UIManager::GetUI("UIMaskWindow"), nullptr) << "without a focused field T wins at once";
    EXPECT_TRUE(tip->txtTip->gameObject()->activeSelf()) << "and shows the test tip";
}
