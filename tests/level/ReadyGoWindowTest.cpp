// The ready-go window: the goal layouts, the goals' entrance and exit on the
// character's events, and the hand-over to play; and the level scene that
// opens it.
#include "LevelFixture.h"
#include "board/model/BoardServices.h"
#include "board/model/CandyGameManage.h"
#include "board/model/LevelManage.h"
#include "board/model/ResManage.h"
#include "level/GameScene.h"
#include "level/ReadyGoWindow.h"

using namespace leveltest;

namespace {

// Runs the window on the engine's simulated clock, 60 frames to the second, and checks its state
// between steps. OpenWith opens the window directly, and StartBoard builds a board that no window
// has yet handed to play, so a test can join the two. The counting guide goes in through
// BoardServices and shows how many times play was started. The character's animation drives the
// rest: its first event shows the goals, its second moves them out, and its end fades and closes
// the window.
struct CountingGuide : LevelGuideServices {
    int starts = 0;
    void InitGuid() override { ++starts; }
};

class ReadyGoWindowTest : public LevelTest {
protected:
    // Four numbers and the whole default icon list go in whatever the count is, so the count alone
    // has to decide which slots show.
    ReadyGoWindow* OpenWith(int count) {
        std::vector<engine::SpritePtr> icons;
        for (const auto& p : ResManage::DefaultPaths("CandySprite")) icons.push_back(engine::Sprite::Load(p));
        auto* w = ReadyGoWindow::Open(count, icons, {10, 20, 30, 40});
        rt().Step(1);
        return w;
    }
    // The board of the first level, built and waiting for the ready-go window.
    CandyGameManage* StartBoard() {
        // The scene is registered without a builder, so no GameScene is placed that could open a
        // window of its own. The board then waits until a test calls OpenWith.
        rt().RegisterScene("GameScene");
        rt().LoadSceneNow("GameScene");
        rt().Step(1);
        return CandyGameManage::InstanceManage();
    }
    // The layout sits on the icon's parent, so position and scale are read there and not on the
    // icon.
    static engine::Transform* Slot(ReadyGoWindow* w, int k) { return w->imgTarget[k]->transform()->parent(); }
    bool IsOpen() const { return UIManager::GetUI("ReadyGoWindow") != nullptr; }
};

}  // namespace

TEST_F(ReadyGoWindowTest, OneToFourGoalsAreLaidOutInARow) {
    struct Case {
        int count;
        std::vector<float> xs;
        float scale;
    };
    // The positions depend on the count and are not evenly derived: two goals stand 120 apart,
    // three stand 105 and 110 apart, and four stand 88 apart at 0.8 of the size.
    const Case cases[] = {
        {1, {0}, 1}, {2, {-20, 100}, 1}, {3, {-40, 65, 175}, 1}, {4, {-75, 13, 101, 189}, 0.8f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        ReadyGoWindow* w = OpenWith(c.count);
        ASSERT_NE(w, nullptr);
        for (int k = 0; k < 4; ++k) {
            const bool used = k < c.count;
            EXPECT_EQ(Slot(w, k)->gameObject()->activeSelf(), used) << k;
            if (!used) continue;
            EXPECT_FLOAT_EQ(Slot(w, k)->localPosition().x, c.xs[k]);
            EXPECT_FLOAT_EQ(Slot(w, k)->localScale().x, c.scale);
            EXPECT_FLOAT_EQ(Slot(w, k)->localScale().z, 1);
            // Only the slot is scaled.
            EXPECT_FLOAT_EQ(w->imgTarget[k]->transform()->localScale().x, 1);
            EXPECT_EQ(w->txtTarget[k]->text(), std::to_string(10 * (k + 1)));
            EXPECT_EQ(w->imgTarget[k]->sprite()->name(), ResManage::DefaultPaths("CandySprite")[k]);
        }
        // The window is closed and a frame run before the next case, so each layout is checked on
        // a new opening.
        UIManager::CloseAllUI(false);
        rt().Step(1);
    }
}

TEST_F(ReadyGoWindowTest, TheGoalsComeWithTheFirstOpeningEventAndSlideOutWithTheNext) {
    ReadyGoWindow* w = OpenWith(2);
    ASSERT_NE(w->roleObj.Get(), nullptr);
    EXPECT_FALSE(w->contain->activeSelf());
    // The character's first event comes 0.35 s into its opening.
    rt().Step(15);
    // With the frame inside OpenWith, 16 frames or about 0.27 s have passed, short of the event.
    // Ten more make about 0.43 s.
    EXPECT_FALSE(w->contain->activeSelf());
    rt().Step(10);
    EXPECT_TRUE(w->contain->activeSelf());
    EXPECT_EQ(w->iCount, 1);
    EXPECT_FLOAT_EQ(w->contain->transform()->localPosition().x, 0);
    // The next event, at 1.75 s, slides them 800 to the right in 0.3 s.
    rt().Step(60 * 3 / 2 + 30);
    EXPECT_EQ(w->iCount, 2);
    EXPECT_FLOAT_EQ(w->contain->transform()->localPosition().x, 800);
}

TEST_F(ReadyGoWindowTest, EventsOfAnotherAnimationNeitherShowNorMoveTheGoals) {
    ReadyGoWindow* w = OpenWith(1);
    auto* sk = w->roleObj->GetComponentInChildren<engine::SkeletonGraphic>(true);
    // The entry is on track 1 and is not the opening. Both event names match the real ones, so the
    // entry is what must tell them apart.
    auto other = sk->state().SetAnimation(1, "wave", false);
    w->OnRoleEvent(*other, engine::SkeletonEvent{"show", 0, 0, 0, ""});
    w->OnRoleEvent(*other, engine::SkeletonEvent{"hide", 0, 0, 0, ""});
    EXPECT_FALSE(w->contain->activeSelf());
    EXPECT_EQ(w->iCount, 0);
}

TEST_F(ReadyGoWindowTest, TheEndOfTheOpeningFadesClosesAndOpensPlayOnce) {
    auto guide = std::make_shared<CountingGuide>();
    // The guide is installed before the board is built, so the board cannot start with another
    // one.
    BoardServices::SetGuide(guide);
    CandyGameManage* board = StartBoard();
    ASSERT_NE(board, nullptr);
    EXPECT_FALSE(board->isInitGame);
    ReadyGoWindow* w = OpenWith(1);
    // A Ref turns false once its object is destroyed, which a plain pointer could not show in the
    // later check.
    engine::Ref<engine::GameObject> role(w->roleObj.Get());
    // The opening lasts 2.2 s, then 0.2 s of fading.
    rt().Step(60 * 2);
    // About 2.02 s have passed, just before the opening ends, so the mask still has its half alpha
    // and play has not begun.
    EXPECT_TRUE(IsOpen());
    EXPECT_NEAR(w->maskImage->color().a, 0.5f, 1e-3);
    EXPECT_FALSE(board->isInitGame);
    ASSERT_TRUE(rt().RunUntil([&] { return !IsOpen(); }, 60));
    rt().Step(2);
    EXPECT_TRUE(board->isInitGame);
    EXPECT_EQ(guide->starts, 1);
    EXPECT_FALSE(role);
    EXPECT_NEAR(w->maskImage->color().a, 0.0f, 1e-3);
    // A character that completed once more opens nothing again.
    w->OnRoleComplete();
    // Half a second is longer than the 0.2 s fade, so a second hand-over would have reached the
    // guide by now.
    rt().Step(30);
    EXPECT_EQ(guide->starts, 1);
}

TEST_F(ReadyGoWindowTest, TheLevelOpensItWithItsGoalSlotsOnceTheBoardIsBuilt) {
    // Here the builder places the GameScene, which opens the window by itself. No test code calls
    // Open.
    rt().RegisterScene("GameScene", [] { GameScene::Place(); });
    rt().LoadSceneNow("GameScene");
    rt().Step(1);
    GameScene* g = GameScene::Instance();
    ASSERT_NE(g, nullptr);
    EXPECT_FALSE(IsOpen()) << "0.2 s after the HUD is laid out";
    ASSERT_TRUE(rt().RunUntil([&] { return IsOpen(); }, 30));
    auto* w = UIManager::GetUI<ReadyGoWindow>();
    const auto& level = LevelManage::Instance();
    const int count = static_cast<int>(level.iLevelType.size());
    ASSERT_GE(count, 1);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(Slot(w, k)->gameObject()->activeSelf(), k < count);
        if (k >= count) continue;
        // The window shows what the HUD's goal slots show.
        EXPECT_EQ(w->txtTarget[k]->text(), std::to_string(g->iTargetMaxCount[k]));
        EXPECT_EQ(w->imgTarget[k]->sprite(), g->targetIcon[k]->sprite());
        // The HUD is compared with the level data as well, so the window cannot pass by agreeing
        // with a wrong HUD.
        EXPECT_EQ(g->targetNum[k]->text(), std::to_string(level.target[k].value));
    }
}

TEST_F(ReadyGoWindowTest, AStalledOpeningStillOpensPlay) {
    CandyGameManage* board = StartBoard();
    ReadyGoWindow* w = OpenWith(1);
    ASSERT_NE(w->roleObj.Get(), nullptr);
    // The character never advances: its wait gives up after the opening's length.
    w->roleObj->GetComponentInChildren<engine::SkeletonGraphic>(true)->timeScale = 0;
    // At a time scale of 0 neither an event nor the completion arrives, so closing within these 12
    // s can come only from the window's own wait.
    ASSERT_TRUE(rt().RunUntil([&] { return !IsOpen(); }, 60 * 12));
    rt().Step(2);
    EXPECT_TRUE(board->isInitGame);
}
