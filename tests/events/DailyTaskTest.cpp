// The daily-task window as the lobby's button opens it: the count-up from
// what it showed last, the two claims (each paid once, only when the task is
// done, with its claim state and the day's flag in one write group) and the
// redraw at midnight.
#include "LobbyEventsFixture.h"

#include "engine/Clock.h"
#include "events/DailyTaskWindow.h"
#include "engine/Resources.h"
#include "framework/RecordManager.h"
#include "level/DailyTaskFly.h"
#include "lobby/LevelSceneFX.h"

using namespace eventstest;

namespace {

// The path serves two ways: Automation::Click presses it and GameObject::Find looks it up. The
// flight test also appends "/FlyLook/" to it.
constexpr const char* kButton = "LevelSceneCanvas/Pages/Content/MainPage/LeftUI/DailyTask";
const std::string kPanel = "DailyTaskWindow/Panel/";
constexpr const char* kTable = "DailyTaskData";
// The schedule began on Monday 29 December 2025, so the fixture's Thursday
// 1 January is day 3.
constexpr const char* kStartMonday = "2025-12-29";

// The helpers put one day's stored state in place, open the window through the lobby, then read
// back what was stored and what is on screen. Expectations thus check the records as well as the
// texts and buttons.
class DailyTaskTest : public LobbyEventsTest {
protected:
    // The lobby on the day `offset` days from the fixture's Thursday, the
    // day's counters and what the window last showed, then the window opened
    // from the lobby's button.
    std::int32_t OpenDay(int offset, const std::string& counts, std::int32_t prev = 0, std::int32_t fetched = 0,
                         double secondsIntoDay = 9 * 3600) {
        // The old window goes first, so it cannot react to the clock jump or to the records
        // written below.
        UIManager::CloseAllUI(false);
        // kStartTime is nine in the morning, so taking off nine hours gives Thursday's midnight.
        // Offset -1 with the default seconds is Wednesday 09:00; offset 0 with 86400 - 10 is
        // Thursday 23:59:50.
        engine::Clock::Set(kStartTime - 9 * 3600 + offset * 86400.0 + secondsIntoDay);
        rt().Step(1);  // the day's sweep of other days' keys
        // Level 20 is past the 18 from which the lobby shows the daily-task button.
        U().SetUserLevel(20);
        RecordManager::SaveRecord(kTable, "dailytaskinfos_start_day", std::string(kStartMonday));
        // The index counts days from the stored start day, so that record must be written first.
        // Offset 4 gives day 7, the second Monday of the schedule; the asserted value guards the
        // keys built from it below.
        const std::int32_t day = U().GetDailyTaskIndex();
        EXPECT_EQ(day, 3 + offset);
        // These records are written after the frame above, because its sweep would otherwise work
        // on keys set for a day that was not yet the current one.
        RecordManager::SaveRecord(kTable, "dailytaskinfos_compnum_" + std::to_string(day), counts);
        RecordManager::SaveRecord(kTable, "dailytaskinfos_prevprogress_" + std::to_string(day), prev);
        RecordManager::SaveRecord(kTable, "dailytaskinfos_fetched_" + std::to_string(day), fetched);
        // The key is built from the current day, so the clock must already be set. Clearing it
        // lets a test use the same day twice, as the two Monday claims do.
        RecordManager::SaveRecord(kTable, DailyTaskWindow::FinishKeyToday(), false);
        // The scene is loaded after the records are in place, so the lobby and its button start
        // from them.
        rt().LoadSceneNow(ApplicationManager::LevelScene);
        rt().Step(3);
        PressButton();
        return day;
    }
    // The lobby's button, then the frames until the window is there.
    void PressButton() {
        engine::Automation::Click(kButton);
        // The wait gives up silently after 30 frames. A caller that needs the window has to assert
        // that it is there.
        for (int n = 0; n < 30 && !UIManager::GetUI<DailyTaskWindow>(); ++n) rt().Step(1);
    }
    bool Finished() const { return RecordManager::GetBoolRecord(kTable, DailyTaskWindow::FinishKeyToday(), false); }
    std::int32_t Fetched(std::int32_t day) const { return U_().GetDailyTaskFetched(day); }
    static UserData& U_() { return UserData::Instance(); }
    float X(const char* button) { return Obj(kPanel + button)->transform()->localPosition().x; }
    int FlyingIcons() {
        int n = 0;
        engine::Transform* layer = LevelSceneFX::Instance()->fxParent->transform();
        // rfind with position 0 can match at the very start alone, so this is a prefix test and a
        // suffix on the name does no harm. Each match adds 1.
        for (int i = 0; i < layer->childCount(); ++i) n += layer->GetChild(i)->gameObject()->name().rfind("GiveProps", 0) == 0;
        return n;
    }
};

}  // namespace

// The window stores what it has shown, so a second opening has nothing left to count. The count is
// also capped at the need: 11 bombs end as 10/10 and 25 moves as 20/20.
TEST_F(DailyTaskTest, TheProgressCountsUpOnceFromWhatWasShownLast) {
    struct Case {
        const char* name;
        int offset;
        const char* counts;
        std::int32_t prev;
        const char* first;
        const char* last;
    };
    const Case cases[] = {
        {"Wednesday's bombs, 7 shown and 4 made since", -1, "0-0-11-0-0-0-1", 7, "7/10", "10/10"},
        {"Thursday's 25 moves left, 12 shown", 0, "0-0-0-0-25-0-2", 12, "12/20", "20/20"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenDay(c.offset, c.counts, c.prev);
        ASSERT_NE(UIManager::GetUI<DailyTaskWindow>(), nullptr);
        EXPECT_EQ(Text(kPanel + "progressRow/progress"), c.first);
        rt().Step(20);
        EXPECT_NE(Text(kPanel + "progressRow/progress"), c.first) << "it counts one step every 0.15 s";
        // Long enough for both rows: 7 to 10 takes three steps, about 0.45 s, and 12 to 20 takes
        // eight, about 1.2 s.
        Wait(2.0f);
        EXPECT_EQ(Text(kPanel + "progressRow/progress"), c.last);
        EXPECT_NEAR(Img(kPanel + "progressRow/progressBar")->fillAmount(), 1.0f, 1e-5);
        EXPECT_TRUE(Shown(kPanel + "completed"));
        EXPECT_FALSE(Shown(kPanel + "uncompleted"));
        // Opened again, it shows the end at once.
        UIManager::CloseAllUI(false);
        // PressButton stops waiting as soon as GetUI returns a window, so the closed one must be
        // gone before the button is pressed again.
        rt().Step(2);
        PressButton();
        EXPECT_EQ(Text(kPanel + "progressRow/progress"), c.last);
    }
}

// The claim state is 1 after a normal claim and 2 after one by video. A video doubles the gold, 30
// to 60. One icon flies for a prop reward even when two props are paid, and none of that name for
// gold.
TEST_F(DailyTaskTest, EachClaimPaysItsRewardOnceWithItsStateAndTheDaysFlag) {
    struct Case {
        const char* name;
        int offset;
        const char* counts;
        bool video;
        std::int32_t gold, propId, props, icons;
    };
    // A propId of 0 marks a gold reward and skips the prop checks. Tuesday's task counts as done
    // from the last number alone, since its other six are zero.
    const Case cases[] = {
        {"Monday, normal", 4, "0-20-0-0-0-0-3", false, 30, 0, 0, 0},
        {"Monday, by video", 4, "0-21-0-0-0-0-3", true, 60, 0, 0, 0},
        {"Tuesday, normal", 5, "0-0-0-0-0-0-5", false, 0, 1, 1, 1},
        {"Sunday, by video", 3, "30-0-0-0-0-0-4", true, 0, 9, 2, 1},
    };
    shop->videoAvailable = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The 30 shown last is not below the count of any row, so the window opens at its end and
        // no count-up runs during the claim.
        const std::int32_t day = OpenDay(c.offset, c.counts, 30);
        ASSERT_NE(UIManager::GetUI<DailyTaskWindow>(), nullptr);
        const std::int32_t gold = U().GetUserGold(), props = c.propId ? U().GetUserPropByID(c.propId) : 0;
        // Requests left from an earlier row would spoil the count of exactly one pending video.
        shop->pending.clear();
        if (c.video) {
            Press(kPanel + "claimAds");
            ASSERT_EQ(shop->pending.size(), 1u);
            // Nothing is paid, flagged or claimed before the video has earned it.
            EXPECT_FALSE(Finished());
            EXPECT_EQ(Fetched(day), 0);
            EXPECT_EQ(U().GetUserGold(), gold);
            shop->Finish(true);
            EXPECT_EQ(Fetched(day), 2);
        } else {
            Press(kPanel + "claimNormal", 1);
            EXPECT_EQ(Fetched(day), 1);
        }
        EXPECT_TRUE(Finished());
        EXPECT_EQ(U().GetUserGold(), gold + c.gold);
        if (c.propId) {
            EXPECT_EQ(U().GetUserPropByID(c.propId), props + c.props);
        }
        // The icons are counted a few frames after the claim, while they are still in the air.
        rt().Step(5);
        EXPECT_EQ(FlyingIcons(), c.icons);
        Wait(0.5f);
        EXPECT_EQ(UIManager::GetUI<DailyTaskWindow>(), nullptr) << "a claim closes the window";
        // The same video's reward delivered again pays nothing.
        if (c.video) shop->Finish(true);
        EXPECT_EQ(U().GetUserGold(), gold + c.gold);
        if (c.propId) {
            EXPECT_EQ(U().GetUserPropByID(c.propId), props + c.props);
        }
        // The flight gets time to end before the next row moves the clock and reloads the lobby.
        Wait(3.0f);
    }
}

// The state works as two bits: 1 for the normal claim, 2 for the video. With 1 stored the normal
// button sits far left at -1550 and the video button takes the middle at -2; with 2 the normal
// button is in the middle and the video button far right at 1500. Claiming the other one gives 1 +
// 2 = 3.
TEST_F(DailyTaskTest, TheClaimStateMovesTheButtonsAndTheOtherClaimStillPays) {
    const std::int32_t day = OpenDay(4, "0-20-0-0-0-0-3", 20, 1);
    EXPECT_FLOAT_EQ(X("claimNormal"), -1550);
    EXPECT_FLOAT_EQ(X("claimAds"), -2);
    UIManager::CloseAllUI(false);
    // The record is changed behind the window's back, so the window has to be opened again to
    // place its buttons by it.
    RecordManager::SaveRecord(kTable, "dailytaskinfos_fetched_" + std::to_string(day), 2);
    rt().Step(2);
    PressButton();
    EXPECT_FLOAT_EQ(X("claimNormal"), -2);
    EXPECT_FLOAT_EQ(X("claimAds"), 1500);
    const std::int32_t gold = U().GetUserGold();
    Press(kPanel + "claimNormal", 1);
    EXPECT_EQ(Fetched(day), 3);
    EXPECT_EQ(U().GetUserGold(), gold + 30);
}

// Wednesday needs 10. With 5 both buttons are refused before a video is requested; with 10 the
// video is requested but ends without its reward. Gold is compared with the one reading taken at
// the start.
TEST_F(DailyTaskTest, AShortTaskOrAnUnfinishedVideoPaysNothingAndKeepsTheButton) {
    shop->videoAvailable = true;
    const std::int32_t day = OpenDay(-1, "0-0-5-0-0-0-1", 5);
    const std::int32_t gold = U().GetUserGold();
    Press(kPanel + "claimNormal");
    Press(kPanel + "claimAds");
    EXPECT_TRUE(shop->pending.empty()) << "no video is asked for a task not done";
    EXPECT_TRUE(Shown(kPanel + "tipText"));
    EXPECT_EQ(Fetched(day), 0);
    EXPECT_EQ(U().GetUserGold(), gold);
    EXPECT_FALSE(Finished());

    // The same Wednesday again, so the index in day still names the right record.
    OpenDay(-1, "0-0-10-0-0-0-2", 10);
    Press(kPanel + "claimAds");
    ASSERT_EQ(shop->pending.size(), 1u);
    shop->Finish(false);
    rt().Step(2);
    EXPECT_EQ(Fetched(day), 0);
    EXPECT_EQ(U().GetUserGold(), gold);
    EXPECT_FALSE(Finished()) << "the lobby's button stays for another try";
    EXPECT_NE(UIManager::GetUI<DailyTaskWindow>(), nullptr);
}

// Gold is read once, before the first kill. The final gold + 60 therefore also proves that the
// interrupted video paid nothing.
TEST_F(DailyTaskTest, AKillAroundTheVideoKeepsTheClaimWholeOrUntouched) {
    shop->videoAvailable = true;
    std::int32_t day = OpenDay(4, "0-20-0-0-0-0-3", 20);
    const std::int32_t gold = U().GetUserGold();
    // Killed while the video plays: nothing claimed, the button still offered.
    Press(kPanel + "claimAds");
    Restart();
    Boot();
    EXPECT_EQ(Fetched(day), 0);
    EXPECT_FALSE(Finished());
    EXPECT_EQ(U().GetUserGold(), gold);
    // Killed just after the reward: it is all there, once.
    shop->videoAvailable = true;
    // OpenDay resets the claim state and the day's flag, so the same Monday can be claimed after
    // the restart.
    day = OpenDay(4, "0-20-0-0-0-0-3", 20);
    Press(kPanel + "claimAds");
    shop->Finish(true);
    // No frame runs between the reward and the restart, so the claim must be stored within the
    // reward callback itself. Saving it on a later frame would fail here.
    Restart();
    Boot();
    EXPECT_EQ(Fetched(day), 2);
    EXPECT_TRUE(Finished());
    EXPECT_EQ(U().GetUserGold(), gold + 60);
}

// The clock stands at 23:59:50 and moves 15 seconds, to 00:00:05 on Friday. Counters were stored
// for Thursday alone, so Friday starts at 0/8.
TEST_F(DailyTaskTest, AWindowLeftOpenPastMidnightShowsTheNewDay) {
    OpenDay(0, "0-0-0-0-3-0-1", 3, 0, 86400 - 10);
    EXPECT_EQ(Text(kPanel + "titleTxt"), "Move Saver");
    rt().Step(6);
    EXPECT_EQ(Text(kPanel + "time"), "00:00:10");
    engine::Clock::Advance(15);
    rt().Step(12);
    EXPECT_EQ(Text(kPanel + "titleTxt"), "Color Ball Day");
    EXPECT_EQ(Text(kPanel + "progressRow/progress"), "0/8");
    EXPECT_TRUE(Shown(kPanel + "uncompleted"));
}

// The icon the lobby's and the level's flights spawn: a task picture with
// its count, or an ingredient with its sparkle.
TEST_F(DailyTaskTest, TheFlyingIconShowsATaskOrAnIngredient) {
    // One icon is used for all three looks in turn, so each call must also undo what the one
    // before showed or hid.
    engine::GameObject* go = engine::Instantiate(DailyTaskFly::kTemplate, LevelSceneFX::Instance()->fxParent->transform());
    ASSERT_NE(go, nullptr);
    auto* fly = go->GetComponent<DailyTaskFly>();
    ASSERT_NE(fly, nullptr);
    const auto sprite = [go] {
        auto* icon = levelui::Find<engine::Image>(go, "Icon");
        return icon && icon->sprite() ? icon->sprite()->name() : std::string("?");
    };
    const auto shown = [go](const char* child) { return levelui::Resolve(go, child)->activeSelf(); };
    fly->SetMyKitchenFlyPic(11);
    EXPECT_EQ(sprite(), "UI/MysteriouskitchenWindow/icon11");
    EXPECT_FALSE(shown("Num"));
    EXPECT_TRUE(shown("particle"));
    // The first argument is not always the picture's number: 13 shows task_icon_6, while 3 below
    // shows task_icon_3.
    fly->SetStatu(13, 4);
    EXPECT_EQ(sprite(), "UI/DailyTaskWindow/task_icon_6");
    EXPECT_EQ(levelui::Find<engine::Text>(go, "Num")->text(), "+4");
    EXPECT_TRUE(shown("Num"));
    EXPECT_FALSE(shown("particle"));
    // No count: the picture alone.
    fly->SetStatu(3, 0);
    EXPECT_EQ(sprite(), "UI/DailyTaskWindow/task_icon_3");
    EXPECT_FALSE(shown("Num"));
}

// The lobby's daily-task and kitchen flights go from the play button to
// their buttons, which show their landed look for a moment when the icon
// arrives; the kitchen's ingredient to fly is cleared on landing.
TEST_F(DailyTaskTest, TheLobbysTaskAndKitchenIconsFlyToTheirButtons) {
    struct Case {
        const char* what;
        const char* button;
        bool daily;
    };
    const Case cases[] = {
        {"daily task", kButton, true},
        {"kitchen", "LevelSceneCanvas/Pages/Content/MainPage/RightUI/Column/Content/Kitchen", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Thursday, next level 29: both buttons show.
        UIManager::CloseAllUI(false);
        U().SetUserLevel(28);
        U().SetDailyTaskOpenDay();
        RecordManager::SaveRecord("Kitchen", "GuideKitchenIsOpen", true);
        rt().LoadSceneNow(ApplicationManager::LevelScene);
        rt().Step(3);
        LevelSceneFX* fx = LevelSceneFX::Instance();
        ASSERT_NE(fx, nullptr);
        const std::string look = std::string(c.button) + "/FlyLook/";
        // The object is looked up afresh on each call, and one that is not found counts as not
        // shown.
        const auto landedLook = [&look] {
            engine::GameObject* go = engine::GameObject::Find(look + "Landed");
            return go && go->activeInHierarchy();
        };
        engine::GameObject* target = engine::GameObject::Find(c.button);
        ASSERT_NE(target, nullptr);
        if (c.daily) {
            fx->AddDailyTaskNum(3, 4);
        } else {
            // A non-zero value is stored before the flight starts, so the 0 read after landing
            // shows that it was cleared. The default of -1 there keeps a missing record from
            // passing as 0.
            RecordManager::SaveRecord("Kitchen", "KitchenFood_Fly", 5);
            fx->AddMyKitchenReward(5, 1);
        }
        rt().Step(1);
        engine::GameObject* icon = nullptr;
        engine::Transform* layer = fx->fxParent->transform();
        // The icon is found by its component, not its name, so other effects on the same layer are
        // passed over.
        for (int i = 0; i < layer->childCount(); ++i)
            if (layer->GetChild(i)->gameObject()->GetComponent<DailyTaskFly>()) icon = layer->GetChild(i)->gameObject();
        ASSERT_NE(icon, nullptr) << "an icon is in the air";
        // The icon is destroyed when it lands. The Ref then turns false, where the plain pointer
        // would dangle.
        const engine::Ref<engine::GameObject> ref(icon);
        EXPECT_FALSE(landedLook());
        int frames = 0;
        // The limit of 600 frames keeps an icon that never lands from hanging the run; the
        // assertion after the loop then reports it.
        while (ref && frames < 600) {
            rt().Step(1);
            ++frames;
        }
        ASSERT_FALSE(ref) << "the icon landed";
        EXPECT_GT(frames, 60) << "it flies for more than a second";
        EXPECT_TRUE(landedLook());
        const engine::Vec3 at = target->transform()->position();
        // The trailing slash is cut off to name the FlyLook object itself. World positions are
        // compared because the two objects need not share a parent.
        const engine::Vec3 lookAt = engine::GameObject::Find(look.substr(0, look.size() - 1))->transform()->position();
        EXPECT_NEAR(at.x, lookAt.x, 1e-3);
        EXPECT_NEAR(at.y, lookAt.y, 1e-3);
        // The normal look again a moment later.
        Wait(0.8f);
        EXPECT_FALSE(landedLook());
        if (!c.daily) {
            EXPECT_EQ(RecordManager::GetIntRecord("Kitchen", "KitchenFood_Fly", -1), 0);
        }
    }
}

// The daily task is for players past 17 levels: at 17 the lobby has no
// daily-task button; at 18 it shows and opens the day's task.
TEST_F(DailyTaskTest, TheTaskComesWithTheEighteenthLevelPassed) {
    // The two values sit on either side of the limit. The clock is still on the fixture's
    // Thursday, so at 18 the window shows that day's "Move Saver".
    for (const std::int32_t passed : {17, 18}) {
        SCOPED_TRACE(passed);
        UIManager::CloseAllUI(false);
        U().SetUserLevel(passed);
        RecordManager::SaveRecord(kTable, "dailytaskinfos_start_day", std::string(kStartMonday));
        rt().LoadSceneNow(ApplicationManager::LevelScene);
        rt().Step(3);
        engine::GameObject* button = engine::GameObject::Find(kButton);
        const bool shown = button && button->activeInHierarchy();
        EXPECT_EQ(shown, passed == 18);
        EXPECT_EQ(U().GetDailyTaskOpen(), passed == 18);
        // At 17 there is no button to press, so the row ends once both checks agree that the task
        // is closed.
        if (!shown) continue;
        PressButton();
        ASSERT_NE(UIManager::GetUI<DailyTaskWindow>(), nullptr);
        EXPECT_EQ(Text(kPanel + "titleTxt"), "Move Saver");
    }
}
