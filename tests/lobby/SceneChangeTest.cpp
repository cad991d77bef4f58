// Scene changes: through the overlay and the pass-through scene; asks that
// meet a change under way; what the pass-through scene clears and what lives
// on; the level's board going before its scene.
#include "LobbyFixture.h"
#include "board/model/BoardServices.h"
#include "framework/CountDownTimerManager.h"
#include "framework/GlobalEvent.h"
#include "framework/RecordManager.h"
#include "framework/Timer.h"
#include "level/PlayWindow.h"

using namespace lobbytest;
using Phase = TransitionManager::Phase;

namespace {

class SceneChangeTest : public LobbyTest {
protected:
    Phase Now() { return TransitionManager::Get()->phase(); }
};

// Notes the active scene inside the call itself, since by the time a test looks at the count the
// scene has already changed.
struct CountingMechanics : BoardMechanics {
    int exits = 0;
    std::string sceneAtExit;
    void ExitGame() override {
        ++exits;
        sceneAtExit = engine::Runtime::Get().activeScene();
    }
};

}  // namespace

TEST_F(SceneChangeTest, AsksMetByAChangeUnderWay) {
    struct Case {
        const char* name;
        Phase secondAt;  // Idle: in the same frame as the first
        std::vector<std::string> loads;
    };
    // The first three cases pass through LoadingScene once and GameScene is not loaded at all. In
    // the last one the first change has already loaded its target, so a second full change follows
    // it.
    const Case cases[] = {
        {"two asks in one frame: the second target is loaded", Phase::Idle, {"LoadingScene", "MainScene"}},
        {"an ask while covering redirects the change", Phase::Covering, {"LoadingScene", "MainScene"}},
        {"an ask in the pass-through scene redirects it", Phase::Loading, {"LoadingScene", "MainScene"}},
        {"an ask while uncovering is carried out after it", Phase::Uncovering,
         {"LoadingScene", "GameScene", "LoadingScene", "MainScene"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each later case starts in MainScene, where the one before it ended, so the list of loads
        // is emptied first.
        loaded.clear();
        GameEntry::ChangeScene("GameScene");
        if (c.secondAt != Phase::Idle) {
            ASSERT_TRUE(rt().RunUntil([&] { return Now() == c.secondAt; }, 60));
        }
        GameEntry::ChangeScene("MainScene");
        // Idle alone would not be enough to wait for: in the last case the first change can finish
        // in GameScene before the second begins.
        ASSERT_TRUE(rt().RunUntil([&] { return Now() == Phase::Idle && rt().activeScene() == "MainScene"; }, 240));
        EXPECT_EQ(loaded, c.loads);
        EXPECT_EQ(ApplicationManager::SceneName(), "MainScene");
        // The cover is gone and takes no touches.
        EXPECT_FALSE(TransitionManager::Get()->m_transImage->gameObject()->activeSelf());
    }
}

TEST_F(SceneChangeTest, AnUnknownSceneChangesNothing) {
    GameEntry::ChangeScene("NoSuchScene");
    // Gives a change that was wrongly accepted ten frames in which to show itself in the phase or
    // the loads.
    rt().Step(10);
    EXPECT_TRUE(loaded.empty());
    EXPECT_EQ(Now(), Phase::Idle);
    EXPECT_TRUE(log_->Contains("->NoSuchScene<-"));
}

TEST_F(SceneChangeTest, TheCoverFadesInAndOutAroundTheChange) {
    auto* overlay = TransitionManager::Get();
    EXPECT_TRUE(overlay->gameObject()->dontDestroyOnLoad());
    EXPECT_EQ(overlay->m_baseCanvas->sortingOrder(), 999);
    GameEntry::ChangeScene("MainScene");
    rt().Step(1);
    EXPECT_EQ(Now(), Phase::Covering);
    EXPECT_TRUE(overlay->m_isTransition);
    EXPECT_TRUE(overlay->m_transImage->gameObject()->activeSelf());
    // The logo is one of the six pictures and trails the cover.
    const std::string logo = overlay->m_transLogoImage->sprite()->name();
    EXPECT_EQ(logo.rfind("LoadingScene/loading_img_", 0), 0u) << logo;
    // The logo's alpha may be at most the cover's less 0.15, and not below 0: a cover at 0.5
    // allows 0.35, one at 0.1 allows 0. The 1e-5 takes up float rounding.
    EXPECT_LE(overlay->m_transLogoImage->color().a, std::max(0.0f, overlay->m_transImage->color().a - 0.15f) + 1e-5f);
    // The wait stops on the first frame that has the new scene active, when the cover must still
    // be practically opaque; a later look would find it fading.
    ASSERT_TRUE(rt().RunUntil([&] { return rt().activeScene() == "MainScene"; }, 30));
    EXPECT_EQ(Now(), Phase::Uncovering);
    EXPECT_NEAR(overlay->m_transImage->color().a, 1.0f, 1e-4);
    EXPECT_EQ(overlay->m_transImage->sprite(), GameEntry::loadingBG());
    ASSERT_TRUE(Settle());
    EXPECT_FALSE(overlay->m_isTransition);
    // The curve is back the right way round for the next change.
    EXPECT_FLOAT_EQ(overlay->m_animCurve.Evaluate(0), 0);
    EXPECT_FLOAT_EQ(overlay->m_animCurve.Evaluate(1), 1);
}

TEST_F(SceneChangeTest, ThePassThroughSceneClearsWhatMustNotOutliveAScene) {
    // A window, a handler, a timer and a cached countdown in the lobby.
    UIManager::OpenUIWindow<PlayWindow>();
    rt().Step(2);
    int handled = 0, timed = 0;
    GlobalEvent::AddEvent(GameEventEnum::GoldChange, EventHandle([&](const ObjectArray&) { ++handled; }));
    Timer::DelayCallBack(100, [&] { ++timed; });
    auto* countdowns = CountDownTimerManager::Instance();
    countdowns->AddCountDownTimer("Test", 100);
    ASSERT_EQ(countdowns->GetCountDownTimer("Test")->CoolDownTime(), 100);
    countdowns->AddCountDownTimer("Test", 500);  // stored; the cached one keeps its numbers
    ASSERT_EQ(countdowns->GetCountDownTimer("Test")->CoolDownTime(), 100);
    // Kept to compare the pointer after the change: the same root must survive, not a new one in
    // its place.
    engine::GameObject* root = UIManager::UIRoot();

    GameEntry::ChangeScene("MainScene");
    ASSERT_TRUE(rt().RunUntil([&] { return rt().activeScene() == "LoadingScene"; }, 30));
    // One more frame after the pass-through scene becomes active, so that its clearing has run
    // before the checks.
    rt().Step(1);
    EXPECT_EQ(UIManager::GetUI("PlayWindow"), nullptr);
    EXPECT_EQ(GlobalEvent::HandlerCount(GameEventEnum::GoldChange), 0u);
    EXPECT_EQ(Timer::Count(), 0u);
    ASSERT_TRUE(Settle());
    // Gold changes after the clearing, and the handler registered in the lobby must not hear of
    // it.
    U().AddUserGold(5);
    rt().Step(1);
    EXPECT_EQ(handled, 0);
    EXPECT_EQ(timed, 0);
    // The stored countdown is read again.
    EXPECT_EQ(CountDownTimerManager::Instance()->GetCountDownTimer("Test")->CoolDownTime(), 500);
    // What lives for the run is still there.
    EXPECT_EQ(UIManager::UIRoot(), root);
    EXPECT_NE(GameEntry::Instance(), nullptr);
    // The manager is the same object as before, though its cached countdown was dropped: the timer
    // above now reads 500 where it read 100.
    EXPECT_EQ(CountDownTimerManager::Instance(), countdowns);
    EXPECT_NE(ApplicationManager::Instance(), nullptr);
    // PlayWindow is no longer among the open windows but stands in the hidden list, so the change
    // put it away and did not forget it.
    EXPECT_EQ(UIManager::GetHideUIs("PlayWindow").size(), 1u);
}

TEST_F(SceneChangeTest, LeavingALevelTearsItsBoardDownOnceBeforeThePassThroughScene) {
    // The test keeps its own share of the mechanics, so the count can still be read after the
    // board is gone.
    auto mechanics = std::make_shared<CountingMechanics>();
    BoardServices::SetMechanics(mechanics);
    GameEntry::ChangeScene("GameScene");
    ASSERT_TRUE(rt().RunUntil([&] { return Now() == Phase::Idle && rt().activeScene() == "GameScene"; }, 60));
    // Entering a level must not count as leaving one; this fixes the count at 0 before the way
    // out.
    EXPECT_EQ(mechanics->exits, 0);
    GameEntry::ChangeScene("LevelScene");
    ASSERT_TRUE(rt().RunUntil([&] { return Now() == Phase::Idle && rt().activeScene() == "LevelScene"; }, 60));
    EXPECT_EQ(mechanics->exits, 1);
    // The name was taken inside ExitGame, so GameScene here means the board went before
    // LoadingScene became active.
    EXPECT_EQ(mechanics->sceneAtExit, "GameScene");
}
