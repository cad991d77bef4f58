// The way a player goes, with the mouse: from the lobby's Play button through
// the play window and the ready-go window into play, and back to the lobby.
#include "LobbyFixture.h"

#include <algorithm>

#include "engine/Clock.h"
#include "board/model/CandyGameManage.h"
#include "engine/Graphic.h"
#include "level/LevelServices.h"
#include "level/PlayWindow.h"
#include "level/ReadyGoWindow.h"
#include "lobby/LevelScene.h"

using namespace lobbytest;

namespace {

class LobbyFlowTest : public LobbyTest {
protected:
    static std::string Text(const char* path) {
        return engine::GameObject::Find(path)->GetComponent<engine::Text>()->text();
    }
    static bool IsOpen(const char* window) { return UIManager::GetUI(window) != nullptr; }
};

}  // namespace

TEST_F(LobbyFlowTest, TheLobbyShowsLivesGoldAndTheNextLevel) {
    LevelScene* lobby = LevelScene::Instance();
    ASSERT_NE(lobby, nullptr);
    // The entry unlocks the buttons once it has run.
    EXPECT_TRUE(rt().RunUntil([lobby] { return lobby->initEnd; }, 10));
    EXPECT_EQ(lobby->Top_LifeText->text(), "5");
    EXPECT_EQ(lobby->Top_LifeStateText->text(), "Full");
    EXPECT_EQ(lobby->Top_GoldText->text(), "0");
    EXPECT_EQ(lobby->Mian_UserLevelText->text(), "Level 1");
    // The counters follow the player's state.
    U().AddUserGold(250);
    U().DelUserLife(1);
    rt().Step(1);
    EXPECT_EQ(lobby->Top_GoldText->text(), "250");
    EXPECT_EQ(lobby->Top_LifeText->text(), "4");
    EXPECT_EQ(lobby->Top_LifeStateText->text(), "30:00");
    // A life comes back every 30 minutes.
    engine::Clock::Advance(1800);
    rt().Step(1);
    EXPECT_EQ(lobby->Top_LifeText->text(), "5");
}

TEST_F(LobbyFlowTest, FromTheLobbyIntoALevelAndBackWithTheMouse) {
    ClickAndWait("LevelSceneCanvas/Pages/Content/MainPage/PlayButton");
    ASSERT_TRUE(IsOpen("PlayWindow"));
    // In the lobby the reel pays 30 rockets, 30 bombs and 40 colour balls in a hundred.
    auto* reel = PlayWindow::Instance()->racelamp.Get();
    EXPECT_EQ(std::count(reel->seq.begin(), reel->seq.end(), 2), 40);

    ClickAndWait("playBtnObj");
    ASSERT_TRUE(rt().RunUntil([] { return engine::Runtime::Get().activeScene() == "GameScene"; }, 60));
    EXPECT_EQ(loaded, (std::vector<std::string>{"LoadingScene", "GameScene"}));
    EXPECT_FALSE(IsOpen("PlayWindow"));
    // The level is set up; play opens once the ready-go window is done.
    ASSERT_TRUE(rt().RunUntil([] { return IsOpen("ReadyGoWindow"); }, 60));
    CandyGameManage* board = CandyGameManage::InstanceManage();
    ASSERT_NE(board, nullptr);
    EXPECT_FALSE(board->isInitGame);
    EXPECT_EQ(U().GetUserLife(), 4);
    ASSERT_TRUE(rt().RunUntil([] { return !IsOpen("ReadyGoWindow"); }, 60 * 4));
    rt().Step(1);
    EXPECT_TRUE(board->isInitGame);

    ClickAndWait("Back", 2);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(rt().activeScene(), "LevelScene");
    EXPECT_EQ(LevelScene::Instance()->Top_LifeText->text(), "4");
    EXPECT_EQ(CandyGameManage::InstanceManage(), nullptr);
}

TEST_F(LobbyFlowTest, WithoutLivesTheLobbySaysSoAndOpensNoWindow) {
    LevelServices::SetShop(nullptr);  // the stand-in of the lives window
    U().SetUserLife(0);
    rt().Step(1);
    ClickAndWait("LevelSceneCanvas/Pages/Content/MainPage/PlayButton");
    EXPECT_FALSE(IsOpen("PlayWindow"));
    engine::GameObject* tip = engine::GameObject::Find("LevelSceneCanvas/Tip/TipText");
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(tip->activeInHierarchy());
    EXPECT_EQ(tip->GetComponent<engine::Text>()->text(), "You don't have any extra lives.");
}
