// The lobby's back key (Escape), the exit window it opens with nothing else
// open, and the stand-in for windows the lobby cannot open yet.
#include "LobbyFixture.h"

#include "engine/Clock.h"
#include "level/PlayWindow.h"
#include "lobby/LevelScene.h"
#include "lobby/LobbyWindows.h"

using namespace lobbytest;

namespace {

// Keeps the seconds the quit event carries.
struct TimedShop : RecordingLevelShop {
    // One entry for each OndelLevelLog call, whatever its event; the base recorder's `calls` holds
    // names but not this number.
    std::vector<std::int64_t> seconds;
    void OndelLevelLog(std::string_view event, std::int64_t s) override {
        // The base call keeps the line in `calls`, so a test can compare the event list and the
        // time from one object.
        RecordingLevelShop::OndelLevelLog(event, s);
        seconds.push_back(s);
    }
};

// A story whose answer the test sets. It starts out refusing the key, so registering it changes
// nothing until `takes` is true.
struct BackKeyStory : LobbyStory {
    bool takes = false;
    bool TakesBackKey() override { return takes; }
};

// This fixture sets no window recorder, so the tests look for real windows in UIManager.
class LobbyBackKeyTest : public LobbyTest {
protected:
    void Back() {
        engine::Automation::Key("Escape");
        // Thirty frames are half a second, which lets a window finish opening or closing before
        // the test looks.
        rt().Step(30);
    }
    static bool IsOpen(const char* window) { return UIManager::GetUI(window) != nullptr; }
    static UIWindowBase* Top() { return UIManager::s_UIStackManager()->GetLastUI(UIType::Normal); }
};

}  // namespace

TEST_F(LobbyBackKeyTest, WithNothingOpenTheBackKeyAsksToLeave) {
    Back();
    ASSERT_TRUE(IsOpen("LevelSceneExitGameWindow"));
    EXPECT_EQ(engine::GameObject::Find("UIManager/DefaultUI/Canvas/Normal/LevelSceneExitGameWindow/Panel/LevelSceneExitGame_info")
                  ->GetComponent<engine::Text>()
                  ->text(),
              "Are you sure you want to leave? Come back soon!");
    // Again: the question closes as on its close button.
    Back();
    EXPECT_FALSE(IsOpen("LevelSceneExitGameWindow"));
    EXPECT_FALSE(rt().quitRequested());
}

TEST_F(LobbyBackKeyTest, TheBackKeyByTopWindow) {
    // A window the back key must not close.
    UIManager::OpenUIWindow<LoadArchiveWindow>();
    rt().Step(30);
    Back();
    EXPECT_TRUE(IsOpen("LoadArchiveWindow"));
    // The window has just refused the back key, so it is closed directly; left open, it would also
    // answer the presses below.
    UIManager::CloseAllUI(false);
    rt().Step(2);

    // The play window stays while its guide shows, and closes otherwise.
    ClickAndWait("LevelSceneCanvas/Pages/Content/MainPage/PlayButton", 30);
    ASSERT_TRUE(IsOpen("PlayWindow"));
    // The flag is set by hand, so the same open window is tried in both states.
    PlayWindow::Instance()->isShowGuide10 = true;
    Back();
    EXPECT_TRUE(IsOpen("PlayWindow"));
    PlayWindow::Instance()->isShowGuide10 = false;
    Back();
    EXPECT_FALSE(IsOpen("PlayWindow"));
    // The press that closed the play window must not also raise the exit question: one press, one
    // step.
    EXPECT_FALSE(IsOpen("LevelSceneExitGameWindow"));

    // During the opening story nothing answers it.
    LevelScene::Instance()->onNewUserGuiding = true;
    Back();
    EXPECT_FALSE(IsOpen("LevelSceneExitGameWindow"));
    // Cleared so that the next press can be stopped only by the story.
    LevelScene::Instance()->onNewUserGuiding = false;

    // The house page may take it for a step of its own.
    auto story = std::make_shared<BackKeyStory>();
    story->takes = true;
    LobbyServices::SetStory(story);
    Back();
    EXPECT_FALSE(IsOpen("LevelSceneExitGameWindow"));
    LobbyServices::SetStory(nullptr);
}

TEST_F(LobbyBackKeyTest, LeavingRightAfterTheStartSendsNothingAndQuits) {
    auto timed = std::make_shared<TimedShop>();
    // Installed before the press, so an empty `calls` means that neither the level time nor the
    // exit event was sent.
    LevelServices::SetShop(timed);
    Back();
    ClickAndWait("UIManager/DefaultUI/Canvas/Normal/LevelSceneExitGameWindow/Panel/ExitBtn");
    EXPECT_TRUE(rt().quitRequested());
    EXPECT_TRUE(timed->calls.empty());
}

TEST_F(LobbyBackKeyTest, LeavingAfterALevelReportsItsTime) {
    ClickAndWait("LevelSceneCanvas/Pages/Content/MainPage/PlayButton");
    ClickAndWait("playBtnObj");
    ASSERT_TRUE(rt().RunUntil([] { return engine::Runtime::Get().activeScene() == "GameScene"; }, 60));
    // Wait for the window to appear first: the wait for it to be gone would otherwise succeed at
    // once, before it had opened.
    ASSERT_TRUE(rt().RunUntil([] { return IsOpen("ReadyGoWindow"); }, 60));
    ASSERT_TRUE(rt().RunUntil([] { return !IsOpen("ReadyGoWindow"); }, 60 * 4));
    rt().Step(1);
    // 75 seconds pass inside the level.
    engine::Clock::Advance(75);
    ClickAndWait("Back", 2);
    ASSERT_TRUE(Settle());
    ASSERT_EQ(rt().activeScene(), "LevelScene");

    // A new recorder after the return keeps the level's own events out, so the list below holds
    // just what leaving sends.
    auto timed = std::make_shared<TimedShop>();
    LevelServices::SetShop(timed);
    engine::Clock::Advance(20);
    Back();
    ClickAndWait("UIManager/DefaultUI/Canvas/Normal/LevelSceneExitGameWindow/Panel/ExitBtn");
    EXPECT_TRUE(rt().quitRequested());
    EXPECT_EQ(timed->calls, (std::vector<std::string>{"OndelLevelLog quit", "OndelLaunchAndUserExit exit None"}));
    // Guards the index below, and shows that just one event carried a time.
    ASSERT_EQ(timed->seconds.size(), 1u);
    // 75 s in the level and 20 s in the lobby make 95; the frames stepped in between add a little,
    // hence a lower bound.
    EXPECT_GE(timed->seconds[0], 95);
}

TEST_F(LobbyBackKeyTest, AWindowTheLobbyCannotOpenYetGetsAStandIn) {
    ClickAndWait("LevelSceneCanvas/TopBar/TicketBox");
    ASSERT_TRUE(IsOpen("LobbyStandInWindow"));
    EXPECT_EQ(engine::GameObject::Find("UIManager/DefaultUI/Canvas/Normal/LobbyStandInWindow/Panel/title")->GetComponent<engine::Text>()->text(),
              "TicketTipWindow");
    ClickAndWait("UIManager/DefaultUI/Canvas/Normal/LobbyStandInWindow/Panel/CloseBtn", 40);
    EXPECT_FALSE(IsOpen("LobbyStandInWindow"));
}
