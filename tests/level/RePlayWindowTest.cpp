// The replay window and the quit path of the pause window: the loss counted
// once, retry with and without lives, the retry video whatever became of
// the window, the pause title and switches, the quit confirmations and the
// streak warning.
#include "LevelFixture.h"
#include "engine/Input.h"
#include "framework/AudioPlayManager.h"
#include "framework/LanguageManager.h"
#include "level/ExitGameWindow.h"
#include "level/GamePauseWindow.h"
#include "level/LianshengWindow.h"
#include "level/RePlayWindow.h"

using namespace leveltest;

namespace {

// Several tests run a table of cases in one fixture, so they empty the recorders and close the
// windows between rows, and they compare counters with a value read beforehand instead of a fixed
// number.
class RePlayWindowTest : public LevelTest {
protected:
    std::int32_t LossesToday() { return U().GetGameLoseNum(); }
    // Writes the stored record directly, so a test can set the lives without passing through the
    // user data's setter.
    void Lives(std::int32_t n) { RecordManager::SaveRecord(UserData::c_table, "UserLife", n); }
};

}  // namespace

TEST_F(RePlayWindowTest, RetryNeedsALifeAndCountsTheFailedAttempt) {
    struct Case {
        const char* name;
        std::int32_t lives;
        bool video;
    };
    // Lives are tested before the choice of button matters: both rows with 0 lives expect the same
    // result, even though a video is available.
    const Case cases[] = {{"retry without lives", 0, false}, {"video without lives", 0, true},
                          {"retry with a life", 2, false}, {"video with a life", 2, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Lives(c.lives);
        shop->videoAvailable = true;
        shop->calls.clear();
        // Drops a video left waiting by an earlier row, so Finish() below can only complete the
        // one this row asked for.
        shop->pending.clear();
        entry->sceneChanges.clear();
        // Read before the window opens, so the added failure is caught whether it is counted at
        // the opening or at the press.
        const std::int32_t fails = U().GetAliyunFailCount(U().GetUserSelectLevel());
        auto* w = Open<RePlayWindow>();
        Press(w, c.video ? "adbtn" : "imageBG/playBtn");
        if (c.lives == 0) {
            EXPECT_TRUE(shop->Called("BuyLivesWindow"));
            EXPECT_TRUE(entry->sceneChanges.empty());
        } else if (c.video) {
            EXPECT_TRUE(entry->sceneChanges.empty()) << "not before the video paid";
            // The video pays out here. Only then is the bonus marked for the next level and the
            // scene changed.
            shop->Finish(true);
            EXPECT_TRUE(U().playGameAD);
            EXPECT_EQ(entry->sceneChanges, std::vector<std::string>{"GameScene"});
        } else {
            EXPECT_EQ(entry->sceneChanges, std::vector<std::string>{"GameScene"});
            EXPECT_EQ(U().GetAliyunFailCount(U().GetUserSelectLevel()), fails + 1);
        }
        UIManager::CloseAllUI(false);
        rt().Step(1);
    }
}

// The video's answer can arrive when its window is long closed, so the payout must not depend on
// the window. The bonus belongs to the player, but the level must not start, since the player has
// already left for the lobby.
TEST_F(RePlayWindowTest, ARetryVideoThatEndsAfterTheWindowClosedStillGivesTheBonusOnce) {
    Lives(3);
    shop->videoAvailable = true;
    auto* w = Open<RePlayWindow>();
    Press(w, "adbtn");
    Press(w, "imageBG/Close");  // to the lobby while the video plays
    UIManager::CloseAllUI(false);
    rt().Step(1);
    // Read while the video is still running. The two Finish() calls that follow may raise it by
    // one in total, so a repeated answer pays nothing.
    const std::int32_t videos = U().GetRePlayADNum();
    shop->Finish(true);
    shop->Finish(true);
    EXPECT_TRUE(U().playGameAD);
    EXPECT_EQ(U().GetRePlayADNum(), videos + 1);
    EXPECT_EQ(entry->sceneChanges, std::vector<std::string>{"LevelScene"}) << "no scene change the player did not ask for";
}

TEST_F(RePlayWindowTest, FiveRetryVideosADayHideTheOffer) {
    // Five is the limit for a day. This is the retry count, kept apart from the one behind the
    // play window's offer.
    for (int i = 0; i < 5; ++i) U().AddRePlayADNum();
    auto* w = Open<RePlayWindow>();
    EXPECT_FALSE(w->isShowAD);
    EXPECT_FALSE(Shown(w->adbtn));
    // Without the offer the panel sits at 0, and its exposure event must not be sent either.
    EXPECT_FLOAT_EQ(w->imageBG->transform()->localPosition().y, 0);
    EXPECT_FALSE(shop->Called("AddEvent EM2_retry_video_ad_imp"));
}

TEST_F(RePlayWindowTest, ThePauseTitleNamesTheLevelOrTheStage) {
    U().SetUserLevel(34);
    // Level titles count the level being played, so 34 passed gives 35, with a space before the
    // number.
    EXPECT_EQ(Open<GamePauseWindow>()->level_title->text(), LanguageManager::GetTextByKey("Level1") + " 35");
    UIManager::CloseAllUI(false);
    // With all levels passed the title changes to the stage. The stage number is shown as stored,
    // 7 and not 8, and without a space.
    U().SetUserLevel(U().GetMaxLevel());
    U().SetUserStageLevel(7);
    EXPECT_EQ(Open<GamePauseWindow>()->level_title->text(), LanguageManager::GetTextByKey("Stage") + "7");
}

TEST_F(RePlayWindowTest, TheSwitchesToggleTheStoredVolumesAndTheirMarks) {
    auto* w = Open<GamePauseWindow>();
    // The starting state is read rather than assumed, so the music checks hold whichever way the
    // switch stood. The sound checks below do expect it to start switched on.
    const bool music = GamePauseWindow::MusicOn();
    Press(w, "Panel/Music");
    EXPECT_NE(GamePauseWindow::MusicOn(), music);
    // The closing mark shows exactly when the music was on before the press, because the press has
    // then turned it off.
    EXPECT_EQ(Shown(w->MusicClose), music);
    EXPECT_EQ(SeenMark(w->MusicClose), music ? "MusicClose" : "MusicOn");
    Press(w, "Panel/SFX");
    EXPECT_FALSE(GamePauseWindow::SFXOn());
    EXPECT_TRUE(Shown(w->SFXClose));
    EXPECT_EQ(SeenMark(w->SFXClose), "SFXClose");
    // The second press must bring back both the setting and the picture, so a switch that works in
    // one direction only would fail here.
    Press(w, "Panel/SFX");
    EXPECT_FALSE(Shown(w->SFXClose));
    EXPECT_EQ(SeenMark(w->SFXClose), "SFXOn");
}

TEST_F(RePlayWindowTest, AQuitCountsOneLossOneInterstitialAndWarnsOfARunningStreak) {
    struct Case {
        const char* name;
        std::int32_t streak, dayType;
        bool ladder;
        bool warning;
    };
    // The last row has the longer streak and still expects no warning, which shows that the ladder
    // flag outweighs the streak.
    const Case cases[] = {{"no streak: straight to the replay window", 0, 1, false, false},
                          {"a streak of 1 on a crown day: the warning first", 1, 1, false, true},
                          {"a ladder level never warns", 2, 1, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        U().SetUserLevel(60);
        SetStreak(c.streak, c.dayType);
        // Set in every row, also to false, because the flag is shared and would otherwise carry
        // over from the row before.
        UserDataDifficult::Instance().isDifficultLevel = c.ladder;
        shop->calls.clear();
        // Taken before the quit starts, so a loss counted at any of the windows on the way is
        // included.
        const std::int32_t losses = LossesToday();
        Press(Open<GamePauseWindow>(), "Panel/Quit");
        auto* quit = UIManager::GetUI<ExitGameWindow>();
        ASSERT_NE(quit, nullptr);
        Press(quit, "Panel/Confirm", 30);
        if (c.warning) {
            auto* warn = UIManager::GetUI<ExitGameLianshengWindow>();
            ASSERT_NE(warn, nullptr);
            // The pictures are indexed from 0, so a streak of 1 uses the first entry of both
            // lists.
            EXPECT_EQ(warn->PropImage->sprite()->name(), warn->lianshengSprite[0]);
            EXPECT_EQ(warn->RoleImage->sprite()->name(), warn->roleSprite[0]);
            EXPECT_EQ(warn->Crown_txt->text(), LanguageManager::GetTextByKey("Crown"));
            // The warning holds the replay window back until it is confirmed itself.
            EXPECT_FALSE(UIManager::GetUI("RePlayWindow"));
            // The path is copied before the press, so the second click can aim at the same button
            // after the windows have changed.
            const std::string confirm = warn->gameObject()->Path() + "/Panel/Confirm";
            Press(warn, "Panel/Confirm");
            // The replay window opened over it: a second press cannot reach it.
            EXPECT_THROW(engine::Automation::Click(confirm), engine::AutomationError);
            rt().Step(30);
            EXPECT_TRUE(shop->Called("OndelLevelLogFailQuit quit"));
        }
        EXPECT_TRUE(UIManager::GetUI("RePlayWindow"));
        // Holds for all three ways through the windows. The warning adds a step, but the loss and
        // the interstitial still come exactly once.
        EXPECT_EQ(LossesToday(), losses + 1);
        EXPECT_EQ(shop->Count("Interstitial InterstitialQuit"), 1);
        UIManager::CloseAllUI(false);
        rt().Step(1);
    }
}

TEST_F(RePlayWindowTest, TheStreakWindowShowsItsStepAtOnceOrStepsUpAfterAWin) {
    struct Case {
        std::int32_t streak;
        bool isAdd;
        bool arrow;
        float fill, arrowY;
    };
    // Steps 1, 2 and 3 put the bar at 0.15, 0.5 and 1 with the arrow at -150, 0 and 170. From the
    // button a streak of 4 stays at the third step, while after a win it shows neither bar nor
    // arrow. The arrow heights in rows without an arrow are placeholders and are not compared.
    const Case cases[] = {{0, false, false, 0, 0},  {0, true, false, 0, 0},   {1, false, true, 0.15f, -150},
                          {2, true, true, 0.5f, 0}, {3, true, true, 1, 170}, {4, true, false, 0, 0},
                          {4, false, true, 1, 170}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.streak) + (c.isAdd ? " after a win" : " from the button"));
        SetStreak(c.streak, 1);
        auto* w = Open<LianshengWindow>();
        w->InitWinning(c.isAdd);
        // After a win the bar and arrow travel to their step, so the values are read after 90
        // frames, once the movement has ended. The tolerances allow for its rounding.
        rt().Step(90);
        EXPECT_EQ(Shown(w->winningArrow), c.arrow);
        EXPECT_NEAR(w->winningProgress->fillAmount(), c.fill, 1e-3);
        if (c.arrow) {
            EXPECT_NEAR(w->winningArrow->transform()->localPosition().y, c.arrowY, 1e-3);
            EXPECT_TRUE(w->fx_ui_liansheng_boomlizi_loop);
        }
        UIManager::CloseAllUI(false);
        rt().Step(1);
        // `w` is still read after the closing, which relies on the window object outliving it. The
        // effect does not: its reference has to be empty, or the next opening would start with an
        // old sparkle.
        EXPECT_FALSE(w->fx_ui_liansheng_boomlizi_loop) << "the sparkle goes with the window";
    }
}
