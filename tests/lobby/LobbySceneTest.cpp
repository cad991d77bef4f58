// The lobby's top bar, its level label and the Play button, as the player
// sees and presses them.
#include "LobbyFixture.h"

#include <algorithm>

#include "data/UserDataDifficult.h"
#include "engine/Clock.h"
#include "engine/Graphic.h"
#include "engine/Time.h"
#include "framework/GlobalEvent.h"
#include "framework/RecordManager.h"
#include "lobby/LevelScene.h"
#include "lobby/LevelSceneEvent.h"
#include "lobby/LevelSceneFX.h"

using namespace lobbytest;

namespace {

class LobbySceneTest : public LobbyTest {
protected:
    LevelScene& Lobby() { return *LevelScene::Instance(); }
    // The lobby again, as after a scene change, with the state set up now.
    void Reopen() {
        // Loading replaces the lobby, so pointers taken from the old one must not be used
        // afterwards. Lobby() looks the instance up on each call and gives the new one. State the
        // lobby reads on entry has to be stored before this call.
        rt().LoadSceneNow(ApplicationManager::LevelScene);
        rt().Step(1);
        // A failed assertion here leaves just this helper; the calling test runs on.
        ASSERT_NE(LevelScene::Instance(), nullptr);
    }
    // Looks for a whole recorded entry, such as "AddEvent New_11_Finish", anywhere in the list.
    // Neither the order nor the number of sends is checked.
    bool Sent(const char* event) {
        const std::string want = std::string("AddEvent ") + event;
        return std::find(shop->calls.begin(), shop->calls.end(), want) != shop->calls.end();
    }
};

struct LivesCase {
    const char* name;
    std::int32_t lives;
    // Zero grants no unlimited time.
    float unlimitedMinutes;
    const char* lifeText;
    const char* stateText;  // "" for a countdown, checked apart
    bool unlimitedIcon;
};

}  // namespace

TEST_F(LobbySceneTest, TheLivesOnTheTopBar) {
    // The unlimited case must stay last: the time it grants is not taken back between cases and
    // would hide the number of lives in a case after it.
    const LivesCase cases[] = {
        {"below five", 3, 0, "3", "30:00", false},
        {"at five", 5, 0, "5", "Full", false},
        {"unlimited", 3, 90, "", "01:30:00", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        U().SetUserLife(c.lives);
        if (c.unlimitedMinutes > 0) U().AddInfiniteLifeTime(c.unlimitedMinutes);
        rt().Step(1);
        EXPECT_EQ(Lobby().Top_LifeText->text(), c.lifeText);
        EXPECT_EQ(Lobby().Top_LifeStateText->text(), c.stateText);
        EXPECT_EQ(Lobby().lifeIconInfiniteLife->activeSelf(), c.unlimitedIcon);
        EXPECT_EQ(Lobby().lifeIcon->activeSelf(), !c.unlimitedIcon);
    }
}

TEST_F(LobbySceneTest, UnlimitedLivesHoldTheRegeneration) {
    U().SetUserLife(3);
    U().AddInfiniteLifeTime(120);
    rt().Step(1);
    // An hour of unlimited lives: two regeneration periods go by unused.
    engine::Clock::Advance(3600);
    rt().Step(1);
    // Without the hold, 3600 seconds would be two periods of 1800 and bring the lives to 5. The
    // 120 minutes granted less the 60 gone leave the "01:00:00" checked next.
    EXPECT_EQ(U().GetUserLife(), 3);
    EXPECT_EQ(Lobby().Top_LifeStateText->text(), "01:00:00");
}

TEST_F(LobbySceneTest, GoldAndTicketsOnTheTopBar) {
    U().AddUserGold(100);
    // A hard level's coins: four are shown at once, five or more fly in later.
    struct {
        std::int32_t hardGold;
        const char* shown;
        std::int32_t left;
    } cases[] = {{4, "100", 4}, {5, "95", 0}};
    // The stored total is 100 in both cases. Four coins leave the counter at 100 and the record at
    // 4; five are held back, so the counter reads 100 - 5 = 95 and the record is emptied to 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hardGold);
        RecordManager::SaveRecord(UserData::c_table, "UserHardLevelRewardGold", c.hardGold);
        Reopen();
        EXPECT_EQ(Lobby().Top_GoldText->text(), c.shown);
        // The default of -1 tells a missing record from one that was set to 0.
        EXPECT_EQ(RecordManager::GetIntRecord(UserData::c_table, "UserHardLevelRewardGold", -1), c.left);
    }
    // Tickets still flying are left out until they land.
    U().SetUserTicket(12);
    // Twelve tickets owned less three in flight show as 9. The flight count is static and nothing
    // refreshes the label by itself here, so InitUserData is called after each change.
    LevelSceneFX::iFlyTicket = 3;
    Lobby().InitUserData();
    EXPECT_EQ(Lobby().Top_TicketText->text(), "9");
    LevelSceneFX::iFlyTicket = 0;
    Lobby().InitUserData();
    EXPECT_EQ(Lobby().Top_TicketText->text(), "12");
}

// The game closed on a hard level's win window: the coins were credited, and
// the lobby of the next start leaves them out of the counter and flies them
// in, as it does after a level, so the counter ends at the stored total.
TEST_F(LobbySceneTest, AHardLevelsCoinsHeldBackAtAColdStartFlyIn) {
    U().AddUserGold(100);
    RecordManager::SaveRecord(UserData::c_table, "UserHardLevelRewardGold", 10);
    UserDataDifficult::Instance().SetHardLvGetGold(true);
    // No win is pending, so the coins have to fly on the strength of the stored record and flag
    // alone.
    U().gameWin = false;
    Reopen();
    EXPECT_EQ(Lobby().Top_GoldText->text(), "90");
    // Waits at most 480 frames and stops as soon as the counter reads 100. Running out of frames
    // is caught by the check after the loop.
    for (int n = 0; n < 8 * 60 && Lobby().Top_GoldText->text() != "100"; ++n) rt().Step(1);
    EXPECT_EQ(Lobby().Top_GoldText->text(), "100");
    // The flight changes what is shown, not what is owned: the coins were already part of the 100,
    // so adding them on landing would give 110.
    EXPECT_EQ(U().GetUserGold(), 100);
    // The flag is used up by the flight, so the next lobby holds nothing back.
    EXPECT_FALSE(UserDataDifficult::Instance().GetHardLvGetGold());
    // The next lobby shows the total at once.
    Reopen();
    EXPECT_EQ(Lobby().Top_GoldText->text(), "100");
}

TEST_F(LobbySceneTest, TheLevelLabel) {
    const std::int32_t max = U().GetMaxLevel();
    struct {
        const char* name;
        std::int32_t passed;
        bool justWon;
        std::string label;
    } cases[] = {
        {"a normal level", 6, false, "Level 7"},
        {"a normal level right after its win", 6, true, "Level 6"},
        {"the last level right after a win", max, true, "Stage"},
        {"the last level", max, false, "Stage0"},
    };
    // LevelLabel is static and works from the stored state, so the cases need no new lobby. Six
    // levels passed give "Level 7", but right after the win the label still names level 6.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        U().SetUserLevel(c.passed);
        U().gameWin = c.justWon;
        EXPECT_EQ(LevelScene::LevelLabel(), c.label);
    }
    // The loop ends at the last level, so both values are set again before the lobby is reopened;
    // the label on screen must then match the first case.
    U().gameWin = false;
    U().SetUserLevel(6);
    Reopen();
    EXPECT_EQ(Lobby().Mian_UserLevelText->text(), "Level 7");
}

TEST_F(LobbySceneTest, PlayOpensThePlayWindowOrTheLivesWindow) {
    U().SetUserLevel(2);
    // Set beforehand so that the check after the click proves that pressing Play clears it.
    UserDataDifficult::Instance().isDifficultLevel = true;
    ClickAndWait("LevelSceneCanvas/Pages/Content/MainPage/PlayButton");
    EXPECT_NE(UIManager::GetUI("PlayWindow"), nullptr);
    EXPECT_FALSE(UserDataDifficult::Instance().isDifficultLevel);
    EXPECT_TRUE(Sent("EM1_open_3_lv_user"));
    EXPECT_TRUE(Sent("New_11_Finish"));
    // The window is closed and given two frames to go; a PlayWindow left open would spoil the
    // check that the next click opens none.
    UIManager::CloseAllUI(false);
    rt().Step(2);

    U().SetUserLife(0);
    // Emptied so that the count of exactly one BuyLivesWindow belongs to the next click.
    shop->calls.clear();
    ClickAndWait("LevelSceneCanvas/Pages/Content/MainPage/PlayButton");
    EXPECT_EQ(UIManager::GetUI("PlayWindow"), nullptr);
    EXPECT_TRUE(std::count(shop->calls.begin(), shop->calls.end(), "BuyLivesWindow") == 1);
    // With unlimited lives no life is needed.
    U().AddInfiniteLifeTime(30);
    ClickAndWait("LevelSceneCanvas/Pages/Content/MainPage/PlayButton");
    EXPECT_NE(UIManager::GetUI("PlayWindow"), nullptr);
}

TEST_F(LobbySceneTest, TheOpeningWaitsForTheHousePage) {
    // No house page yet: the lobby plays on, the opening's steps stay open.
    EXPECT_FALSE(Lobby().onNewUserGuiding);
    EXPECT_FALSE(RecordManager::GetBoolRecord(UserData::c_table, "Plot_ticket_Guid", false));
    EXPECT_FALSE(RecordManager::GetBoolRecord("Plot", "missionStart_A1", false));

    struct Opening : LobbyStory {
        int asked = 0;
        // The comma counts the question first and then answers true, the answer that goes with
        // onNewUserGuiding being set below.
        bool SetShowPlotMgrOnFirstGame() override { return ++asked, true; }
    };
    auto story = std::make_shared<Opening>();
    // Installed before reopening, because the lobby puts its question to the story while it opens.
    LobbyServices::SetStory(story);
    Reopen();
    EXPECT_EQ(story->asked, 1);
    EXPECT_TRUE(Lobby().onNewUserGuiding);

    // Once the opening was seen, its steps count as done.
    RecordManager::SaveRecord(UserData::c_table, "BeginningPlotShown", true);
    Reopen();
    // Still one: with the opening recorded as shown, the second lobby does not ask again.
    EXPECT_EQ(story->asked, 1);
    EXPECT_FALSE(Lobby().onNewUserGuiding);
    EXPECT_TRUE(RecordManager::GetBoolRecord(UserData::c_table, "Plot_ticket_Guid", false));
    EXPECT_TRUE(RecordManager::GetBoolRecord("Plot", "missionStart_A1", false));
    LobbyServices::SetStory(nullptr);
}

TEST_F(LobbySceneTest, ThePlayLabelIsGoldAtTheLastLevelAndGreenBefore) {
    struct {
        const char* name;
        bool last;
        engine::Color outline, shadow;
    } cases[] = {
        {"a normal level", false, {5 / 255.0f, 122 / 255.0f, 18 / 255.0f, 1}, {10 / 255.0f, 123 / 255.0f, 23 / 255.0f, 1}},
        {"the last level", true, {0.678f, 0.3f, 0.02f, 1}, {0.725f, 0.38f, 0.031f, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The level is stored before the lobby reopens, so the colours are checked on a label set
        // up for that level.
        U().SetUserLevel(c.last ? U().GetMaxLevel() : 6);
        Reopen();
        LevelSceneEvent* event = LevelSceneEvent::Instance();
        ASSERT_NE(event, nullptr);
        ASSERT_NE(event->playBtnText.Get(), nullptr);
        ASSERT_NE(event->playBtnShadow.Get(), nullptr);
        auto* outline = event->playBtnText->gameObject()->GetComponent<engine::Outline>();
        ASSERT_NE(outline, nullptr);
        engine::Shadow* shadow = nullptr;
        // An Outline is also a Shadow, so this list can hold outlines too. They are skipped to
        // reach the plain shadow, whose colour is a different one.
        for (engine::Shadow* s : event->playBtnShadow->GetComponents<engine::Shadow>())
            if (!dynamic_cast<engine::Outline*>(s)) shadow = s;
        ASSERT_NE(shadow, nullptr);
        for (auto [got, want] : {std::pair{outline->effectColor, c.outline}, std::pair{shadow->effectColor, c.shadow}}) {
            EXPECT_NEAR(got.r, want.r, 1e-3f);
            EXPECT_NEAR(got.g, want.g, 1e-3f);
            EXPECT_NEAR(got.b, want.b, 1e-3f);
            EXPECT_FLOAT_EQ(got.a, 1);
        }
    }
}

TEST_F(LobbySceneTest, ThePulsingButtonsBeatAtOnceThenEveryOnePointTwoSeconds) {
    std::vector<std::pair<int, int>> beats;  // frame, group
    // The listener writes to beats by reference, so it has to be removed while beats still exists.
    // The handle is kept in a variable because removal needs the same one that was added.
    const EventHandle listen([&beats](const ObjectArray& args) {
        beats.emplace_back(engine::Time::frameCount(), std::any_cast<std::int32_t>(args.at(0)));
    });
    // Added before the lobby reopens, or the beat that comes at once would be missed.
    GlobalEvent::AddEvent(GameEventEnum::ButtonScale, listen);
    Reopen();
    // Reopen has already run a frame, so the first beat may carry an earlier frame number than
    // this and the difference may be negative.
    const int start = engine::Time::frameCount();
    rt().Step(60 * 4);
    GlobalEvent::RemoveEvent(GameEventEnum::ButtonScale, listen);
    ASSERT_GE(beats.size(), 4u);
    EXPECT_LE(beats[0].first - start, 2) << "the first beat comes at once";
    EXPECT_EQ(beats[0].second, 1);
    // Group 1 comes twice, once at the start and once as the first of the regular round 1, 2, 3.
    EXPECT_EQ((std::vector<int>{beats[1].second, beats[2].second, beats[3].second}), (std::vector<int>{1, 2, 3}));
    // At 60 frames a second, 1.2 seconds are 72 frames; one frame of rounding is allowed. The gap
    // is measured between regular beats, leaving out the one at the start.
    EXPECT_NEAR(beats[2].first - beats[1].first, 72, 1);
}

TEST_F(LobbySceneTest, TheStoryArrowGoesWhenThePlayerGoesToAnotherPageThanTheHouse) {
    engine::GameObject* arrow = Lobby().task_arrow_ur.Get();
    ASSERT_NE(arrow, nullptr);
    EXPECT_FALSE(arrow->activeSelf());
    // Shown by hand, as the arrow starts hidden and the page changes below are meant to test its
    // hiding alone.
    arrow->SetActive(true);
    Lobby().ChangePage(LevelScene::EMPage::LifeBox);
    rt().Step(30);
    EXPECT_TRUE(arrow->activeSelf()) << "the house page is where it points";
    Lobby().ChangePage(LevelScene::EMPage::Main);
    rt().Step(30);
    EXPECT_FALSE(arrow->activeSelf());
}
