// The kitchen window as the lobby's kitchen button opens it: the pantry's
// pictures, cooking (ingredients taken and the dish's rewards credited in
// one write group as it starts, the animation and the gift only showing
// them), the hints, the day's video ingredient and the countdown.
#include "LobbyEventsFixture.h"

#include "engine/Clock.h"
#include "events/MyKitchenRewardWindow.h"
#include "events/MysteriouskitchenWindow.h"
#include "framework/RecordManager.h"

using namespace eventstest;

namespace {

constexpr const char* kButton = "LevelSceneCanvas/Pages/Content/MainPage/RightUI/Column/Content/Kitchen";
constexpr const char* kTable = "Kitchen";
const std::string kWin = "MysteriouskitchenWindow/";
const std::string kPanel = kWin + "Panel/";
// The fixture's day is Thursday 1 January 2026, 09:00.
constexpr double kDay = 86400;

// Lobby puts clock, player and scene in a known state and OpenKitchen goes in by the lobby's
// button. The record helpers read the stored table directly, so a test can compare what is saved
// with what the window shows. Slots 1 to 15 are ingredients, and dish k has slot 15 + k.
class KitchenTest : public LobbyEventsTest {
protected:
    // The lobby at `offset` days and `seconds` into that day, the kitchen's
    // tutorial seen, a player whose next level is 29.
    void Lobby(int offset = 0, double seconds = 9 * 3600, std::int32_t passed = 28) {
        UIManager::CloseAllUI(false);
        // Taking nine hours off kStartTime gives Thursday's midnight, so offset -1 is Wednesday, 1
        // is Friday and 2 is Saturday, and `seconds` counts from that day's midnight.
        engine::Clock::Set(kStartTime - 9 * 3600 + offset * kDay + seconds);
        rt().Step(1);
        U().SetUserLevel(passed);
        // Marks the tutorial as seen, so that the guide does not play over the window. A test of
        // the guide has to clear this record after calling Lobby.
        RecordManager::SaveRecord(kTable, "GuideKitchenIsOpen", true);
        rt().LoadSceneNow(ApplicationManager::LevelScene);
        rt().Step(3);
    }
    // Clicks the lobby's button and allows up to 30 frames for the window to appear, then one more
    // for it to settle. The result is null when it never came, so callers assert on it before
    // looking at the window.
    MysteriouskitchenWindow* OpenKitchen() {
        engine::Automation::Click(kButton);
        for (int n = 0; n < 30 && !UIManager::GetUI<MysteriouskitchenWindow>(); ++n) rt().Step(1);
        rt().Step(1);
        return UIManager::GetUI<MysteriouskitchenWindow>();
    }
    // The week is part of the key, so the counts belong to the week the clock is in at the call.
    // With week 20261 and slot 3 the key is "KitchenFood_20261_3". Set the clock before storing
    // counts.
    static std::string CountKey(std::int32_t slot) {
        return "KitchenFood_" + std::to_string(UserData::GetCurrentWeek()) + "_" + std::to_string(slot);
    }
    // Here the week comes first: "20261isGet_3" for week 20261 and slot 3. The mark is separate
    // from the count, so a slot can be held with a count of 0.
    static std::string HeldKey(std::int32_t slot) {
        return std::to_string(UserData::GetCurrentWeek()) + "isGet_" + std::to_string(slot);
    }
    static void SetCount(std::int32_t slot, std::int32_t n) { RecordManager::SaveRecord(kTable, CountKey(slot), n); }
    static std::int32_t Count(std::int32_t slot) { return RecordManager::GetIntRecord(kTable, CountKey(slot), 0); }
    static bool Held(std::int32_t slot) { return RecordManager::GetBoolRecord(kTable, HeldKey(slot), false); }
    // The picture's name without its folder, which tells the slot's state. Slot 17 is looked up as
    // Dish2/DishBtn2/Image_Food17. The window must be open, because the lookups are followed
    // without a null check; "?" means that the object has no image or no sprite.
    static std::string Food(std::int32_t slot) {
        engine::GameObject* go = engine::GameObject::Find(Normal(kWin))->transform()->Find(
            slot <= 15 ? "Panel/row1/Food" + std::to_string(slot) + "/Image_Food" + std::to_string(slot)
                       : "Panel/row2/Dish" + std::to_string(slot - 15) + "/DishBtn" + std::to_string(slot - 15) + "/Image_Food" +
                             std::to_string(slot))->gameObject();
        auto* img = go->GetComponent<engine::Image>();
        return img && img->sprite() ? img->sprite()->name().substr(std::string("UI/MysteriouskitchenWindow/").size()) : "?";
    }
    static std::string Dish(std::int32_t k) { return kPanel + "row2/Dish" + std::to_string(k) + "/DishBtn" + std::to_string(k); }
    // Boosters are indexed by their id from 1 to 6, so p[0] is unused and stays 0.
    struct Goods {
        std::int32_t p[7];
        std::string lives;
    };
    Goods Now() {
        Goods g{{}, U().GetInfiniteLifeTime()};
        for (int i = 1; i <= 6; ++i) g.p[i] = U().GetUserPropByID(i);
        return g;
    }
    // Sums the ingredients of the clock's current week only. Dish slots, from 16 on, are left out.
    std::int32_t Pantry() {
        std::int32_t n = 0;
        for (int i = 1; i <= 15; ++i) n += Count(i);
        return n;
    }
};

}  // namespace

TEST_F(KitchenTest, AWinOnAKitchenDayFillsThePantryAndItsPicturesTellWhatWasHeld) {
    // Tuesday, or a next level of 28: no kitchen.
    for (const auto& [offset, passed] : {std::pair{-2, 28}, std::pair{0, 27}}) {
        // Each case breaks one condition alone: the first has the right level on the wrong day,
        // the second the right day with a level one too low.
        Lobby(offset, 9 * 3600, passed);
        U().AddMyKitchenFoodInWin(1, 0);
        EXPECT_EQ(Pantry(), 0);
        EXPECT_EQ(RecordManager::GetIntRecord(kTable, "KitchenFood_Fly", 0), 0);
    }
    // Wednesday with a next level of 29: one drawn ingredient, to fly.
    Lobby(-1);
    U().AddMyKitchenFoodInWin(1, 0);
    EXPECT_EQ(Pantry(), 1);
    // The test does not choose which ingredient is drawn, so it reads the slot from the record
    // kept for the flying picture and checks that this same slot was counted.
    const std::int32_t drawn = RecordManager::GetIntRecord(kTable, "KitchenFood_Fly", 0);
    EXPECT_EQ(Count(drawn), 1);

    // Clears the drawn ingredient, whichever it was, so that the pictures below depend only on the
    // counts and marks set here.
    for (int i = 1; i <= 15; ++i) SetCount(i, 0);
    SetCount(1, 1);
    SetCount(2, 1);
    // Held earlier this week but none left: slot 4 has the mark and a count of 0.
    RecordManager::SaveRecord(kTable, HeldKey(4), true);
    ASSERT_NE(OpenKitchen(), nullptr);
    EXPECT_EQ(Food(1), "icon1");
    EXPECT_TRUE(Shown(kPanel + "row1/Food1/Round_Image1"));
    EXPECT_EQ(Text(kPanel + "row1/Food1/Round_Image1/Food_Text1"), "1");
    EXPECT_TRUE(Held(1)) << "shown with a count, it counts as held this week";
    // Three states show in the names: plain with a count (icon1), "b" when held before but now at
    // 0 (icon4b), and "a" when never held (icon3a). The round badge stays for a held ingredient
    // even at 0.
    EXPECT_EQ(Food(4), "icon4b");
    EXPECT_TRUE(Shown(kPanel + "row1/Food4/Round_Image4"));
    EXPECT_EQ(Food(3), "icon3a");
    EXPECT_FALSE(Shown(kPanel + "row1/Food3/Round_Image3"));
    // Dish 1 (ingredients 1 and 2) is ready; dish 2 is not.
    EXPECT_EQ(Food(16), "icon16");
    EXPECT_TRUE(Shown(kPanel + "row2/Dish1/ready1"));
    EXPECT_EQ(Food(17), "icon17a");
    EXPECT_FALSE(Shown(kPanel + "row2/Dish2/ready2"));
}

TEST_F(KitchenTest, CookingCreditsTheDishAtOnceAndTheGiftOnlyServesIt) {
    Lobby();
    SetCount(1, 1);
    SetCount(2, 1);
    ASSERT_NE(OpenKitchen(), nullptr);
    const Goods before = Now();
    engine::Automation::Click(Normal(Dish(1)));
    rt().Step(1);
    EXPECT_EQ(Count(1), 0);
    EXPECT_EQ(Count(2), 0);
    EXPECT_TRUE(U().GetInfiniteLife());
    // Read one frame after the click, long before the gift appears, so the credit cannot depend on
    // the animation.
    EXPECT_EQ(U().GetInfiniteLifeTime(), "00:15:00");
    EXPECT_TRUE(Held(16));
    EXPECT_EQ(Count(16), 0) << "nothing waits to be served: it is all paid";
    // The mask covers every dish while it cooks.
    EXPECT_TRUE(Shown(kWin + "UIMask"));
    SetCount(3, 1);
    SetCount(4, 1);
    // Ingredients 3 and 4 were just stocked, so dish 2 could be cooked but for the mask. The click
    // throws because the button is covered; the count of 3 checked at the end shows that nothing
    // was taken.
    EXPECT_THROW(engine::Automation::Click(Normal(Dish(2))), std::exception);
    // Two passes of the cooking, then the gift waits for its tap.
    Wait(3.0f);
    EXPECT_TRUE(Shown(kWin + "rewardObjs/giftContinueObj"));
    EXPECT_FALSE(Shown(kWin + "UIMask"));
    EXPECT_EQ(Food(16), "icon16b");
    Press(kWin + "rewardObjs/adEndGameObj", 1);
    Wait(1.2f);
    EXPECT_TRUE(Shown(kWin + "rewardObjs/rewardObj1"));
    EXPECT_FALSE(Shown(kWin + "rewardObjs/rewardObj2"));
    Wait(3.0f);
    EXPECT_FALSE(Shown(kWin + "rewardObjs"));
    EXPECT_TRUE(UIManager::GetUI<MysteriouskitchenWindow>()->isCanClickColse);
    // Shown, not paid again; dish 2 was never cooked.
    EXPECT_EQ(U().GetUserPropByID(1), before.p[1]);
    EXPECT_EQ(Count(3), 1);
    // Only the hours are compared, since the minutes left depend on the time spent above.
    EXPECT_EQ(U().GetInfiniteLifeTime().substr(0, 3), "00:");
}

TEST_F(KitchenTest, ADishShortOfAnIngredientOnlyShowsItsHint) {
    Lobby(-1);
    // Part of what dish 4 needs. Both counts must still be 1 after the tap, because a dish that
    // cannot be cooked takes none of its ingredients.
    SetCount(7, 1);
    SetCount(8, 1);
    ASSERT_NE(OpenKitchen(), nullptr);
    const Goods before = Now();
    Press(Dish(4), 2);
    EXPECT_TRUE(Shown(kPanel + "tipObj4"));
    EXPECT_EQ(Count(7), 1);
    EXPECT_EQ(Count(8), 1);
    EXPECT_EQ(Now().p[1], before.p[1]);
    // Slot 19 is dish 4 (15 + 4).
    EXPECT_TRUE(Held(19)) << "the tap still marks the dish";
    Wait(1.3f);
    EXPECT_FALSE(Shown(kPanel + "tipObj4"));
    // Drawn again, the tapped dish shows its "b" picture.
    UIManager::CloseAllUI(false);
    rt().Step(2);
    ASSERT_NE(OpenKitchen(), nullptr);
    EXPECT_EQ(Food(19), "icon19b");
}

TEST_F(KitchenTest, OutsideTheKitchenDaysADishOnlyShowsItsHint) {
    Lobby(2);  // Saturday
    ASSERT_FALSE(U().GetKitchenForLevelAct());
    SetCount(1, 1);
    SetCount(2, 1);
    // Opened through the window service, not by the lobby's button, so that the dish's own check
    // of the day is what gets tested. Both ingredients of dish 1 are in stock, which leaves the
    // day as the only reason to refuse.
    LobbyServices::Windows().Open("MysteriouskitchenWindow");
    rt().Step(3);
    ASSERT_NE(UIManager::GetUI<MysteriouskitchenWindow>(), nullptr);
    const Goods before = Now();
    Press(Dish(1), 2);
    EXPECT_TRUE(Shown(kPanel + "tipObj1"));
    EXPECT_EQ(Count(1), 1);
    EXPECT_EQ(Count(2), 1);
    EXPECT_FALSE(U().GetInfiniteLife());
    // Unlike a short dish on a kitchen day, a tap outside those days leaves no mark.
    EXPECT_FALSE(Held(16));
    EXPECT_FALSE(Shown(kWin + "UIMask"));
    EXPECT_EQ(Now().lives, before.lives);
}

TEST_F(KitchenTest, AGameKilledWhileCookingHasTheDishOnce) {
    Lobby();
    SetCount(3, 1);
    SetCount(4, 2);
    ASSERT_NE(OpenKitchen(), nullptr);
    const Goods before = Now();
    engine::Automation::Click(Normal(Dish(2)));
    // Half a second falls inside the cooking, which lasts longer than that, so the restart comes
    // before the gift has been shown.
    Wait(0.5f);
    Restart();
    Boot();
    EXPECT_EQ(Count(3), 0);
    // Slot 4 started with 2 and the dish takes one, so 1 is left. A dish cooked again after the
    // restart would show here and in the boosters.
    EXPECT_EQ(Count(4), 1);
    EXPECT_EQ(Count(17), 0);
    EXPECT_EQ(U().GetUserPropByID(2), before.p[2] + 1);
    EXPECT_EQ(U().GetUserPropByID(1), before.p[1] + 1);
    Lobby();
    ASSERT_NE(OpenKitchen(), nullptr);
    // The mark from the cooking survived the restart, and opening the window on it pays nothing
    // further.
    EXPECT_EQ(Food(17), "icon17b");
    EXPECT_EQ(U().GetUserPropByID(2), before.p[2] + 1);
}

TEST_F(KitchenTest, TheVideoIngredientComesOnceADay) {
    shop->videoAvailable = true;
    Lobby();
    ASSERT_NE(OpenKitchen(), nullptr);
    ASSERT_TRUE(Shown(kPanel + "adButtonObj"));
    Press(kPanel + "adButtonObj");
    ASSERT_EQ(shop->pending.size(), 1u);
    EXPECT_EQ(Pantry(), 0) << "nothing before the video has earned it";
    shop->Finish(true);
    rt().Step(30);
    EXPECT_EQ(Pantry(), 1);
    EXPECT_TRUE(RecordManager::GetBoolRecord(kTable, MysteriouskitchenWindow::TodayKey(), false));
    EXPECT_EQ(UIManager::GetUI<MysteriouskitchenWindow>(), nullptr) << "the reward closes the window";
    // The same reward again, or the window's own callback, pays nothing more.
    shop->Finish(true);
    EXPECT_EQ(Pantry(), 1);
    ASSERT_NE(OpenKitchen(), nullptr);
    EXPECT_FALSE(Shown(kPanel + "adButtonObj"));
    // Calls the callback directly, past the hidden button, so the once-a-day rule has to hold in
    // the callback itself.
    UIManager::GetUI<MysteriouskitchenWindow>()->VideoCallBack();
    EXPECT_EQ(Pantry(), 1);
    // A video not watched to its end gives nothing; the next day brings the
    // button back.
    Lobby(1);
    ASSERT_NE(OpenKitchen(), nullptr);
    EXPECT_TRUE(Shown(kPanel + "adButtonObj"));
    Press(kPanel + "adButtonObj");
    shop->Finish(false);
    EXPECT_EQ(Pantry(), 1);
    EXPECT_TRUE(Shown(kPanel + "adButtonObj"));
    // The clock a week on and back: the first day's video stays taken.
    struct Step {
        int offset;
        bool button;
    };
    // Offset 0 has its video taken, while offset 1 had one that was broken off and so still offers
    // the button. Coming back to offset 0 twice shows that the record is tied to its date and is
    // not reset by the clock moving.
    for (const Step s : {Step{7, true}, Step{0, false}, Step{1, true}, Step{0, false}}) {
        SCOPED_TRACE(s.offset);
        Lobby(s.offset);
        ASSERT_NE(OpenKitchen(), nullptr);
        EXPECT_EQ(Shown(kPanel + "adButtonObj"), s.button);
    }
    // The loop ends on offset 0, the day already paid, so this call must add nothing to that
    // week's pantry.
    UIManager::GetUI<MysteriouskitchenWindow>()->VideoCallBack();
    EXPECT_EQ(Pantry(), 1);
}

TEST_F(KitchenTest, TheCountdownRunsToTheEndOfFriday) {
    struct Case {
        int offset;
        double seconds;
        const char* text;
    };
    // The end is Friday's midnight. From Wednesday 10:00 that is 14 + 48 = 62 hours, from Thursday
    // 10:00 it is 14 + 24 = 38, and the last case starts 30 seconds before it.
    const Case cases[] = {{-1, 10 * 3600, "62:00:00"}, {0, 10 * 3600, "38:00:00"}, {1, 86400 - 30, "00:00:30"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Lobby(c.offset, c.seconds);
        ASSERT_NE(OpenKitchen(), nullptr);
        // Opening the window took some frames, so the clock is put back to the case's exact second
        // before the text is compared.
        engine::Clock::Set(kStartTime - 9 * 3600 + c.offset * kDay + c.seconds);
        rt().Step(1);
        EXPECT_EQ(Text(kPanel + "paintCountTimeText"), c.text);
    }
}

TEST_F(KitchenTest, TheFirstOpeningPlaysTheGuideAndAHintCannotCutItShort) {
    Lobby();
    // Must come after Lobby, which marks the guide as seen.
    RecordManager::SaveRecord(kTable, "GuideKitchenIsOpen", false);
    ASSERT_NE(OpenKitchen(), nullptr);
    EXPECT_TRUE(RecordManager::GetBoolRecord(kTable, "GuideKitchenIsOpen", false));
    EXPECT_TRUE(Shown(kWin + "guideObj"));
    Wait(3.0f);
    ASSERT_TRUE(Shown(kWin + "guideObj/continueObj"));
    Press(kWin + "guideObj", 70);
    EXPECT_FALSE(Shown(kWin + "guideObj"));
    // A dish's hint, then the guide again before the hint's timer ends: the
    // hint goes at its time and the guide still plays to its end.
    Press(Dish(6), 2);
    ASSERT_TRUE(Shown(kPanel + "tipObj6"));
    // Starts the guide while the hint's timer is still running. If the end of the hint also
    // stopped the guide, its third picture and the continue button would not show below.
    Press(kPanel + "guideButtonObj", 2);
    Wait(1.3f);
    EXPECT_FALSE(Shown(kPanel + "tipObj6"));
    Wait(1.5f);
    EXPECT_TRUE(Shown(kWin + "guideObj/guideImg3"));
    EXPECT_TRUE(Shown(kWin + "guideObj/continueObj"));
}

TEST_F(KitchenTest, AStoredIngredientToFlyOutsideItsTableReadsAsNone) {
    struct Case {
        std::int32_t stored, read;
        bool logged;
    };
    // 0 means nothing to fly and is not logged. 1 to 15 are valid, so 15 and 16 test the upper
    // edge; values outside the range read as 0 and leave a message.
    for (const Case c : {Case{0, 0, false}, Case{7, 7, false}, Case{15, 15, false}, Case{16, 0, true}, Case{-3, 0, true}}) {
        SCOPED_TRACE(c.stored);
        // Emptied for each case, so that a message from an earlier one cannot satisfy the check.
        log_->Clear();
        RecordManager::SaveRecord(kTable, "KitchenFood_Fly", c.stored);
        EXPECT_EQ(MysteriouskitchenWindow::FoodToFly(), c.read);
        EXPECT_EQ(log_->Contains("names no ingredient"), c.logged);
    }
}

TEST_F(KitchenTest, TheRewardWindowOpensEmptyAndCloses) {
    auto* w = UIManager::OpenUIWindow<MyKitchenRewardWindow>();
    ASSERT_NE(w, nullptr);
    rt().Step(3);
    Press("MyKitchenRewardWindow/Panel/CloseBtn", 30);
    EXPECT_EQ(UIManager::GetUI<MyKitchenRewardWindow>(), nullptr);
}

TEST_F(KitchenTest, LastWeeksAndYesterdaysKitchenKeysStayUnread) {
    Lobby();
    const std::string week = std::to_string(UserData::GetCurrentWeek());
    RecordManager::SaveRecord(kTable, week + "isGet_3", true);
    RecordManager::SaveRecord(kTable, "20261isGet_3", true);
    RecordManager::SaveRecord(kTable, "202552isGet_16", true);
    // Saved under today's date, which becomes yesterday's once the clock advances. The record must
    // then still exist, while the new TodayKey reads false.
    RecordManager::SaveRecord(kTable, MysteriouskitchenWindow::TodayKey(), true);
    RecordManager::SaveRecord(kTable, "2025_12_31_adReward", true);
    // The next day's sweep, as a game left running past midnight has it.
    engine::Clock::Advance(kDay);
    rt().Step(2);
    EXPECT_TRUE(RecordManager::GetData(kTable).Contains(week + "isGet_3")) << "the same week";
    EXPECT_TRUE(RecordManager::GetData(kTable).Contains("202552isGet_16"));
    EXPECT_TRUE(RecordManager::GetData(kTable).Contains("2025_12_31_adReward"));
    EXPECT_TRUE(RecordManager::GetData(kTable).Contains("2026_1_1_adReward")) << "yesterday's video";
    EXPECT_FALSE(RecordManager::GetBoolRecord(kTable, MysteriouskitchenWindow::TodayKey(), false));
    EXPECT_TRUE(RecordManager::GetData(kTable).Contains("GuideKitchenIsOpen"));
}
