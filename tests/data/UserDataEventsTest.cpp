// The lobby's calendar events: weekdays and the week key, the garden and paint
// carnival stages, the kitchen, Christmas and the gift offers.
#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "PlayerStateFixture.h"

namespace {

using CalendarEvents = PlayerStateTest;

// Select level = passed levels + 1.
void SetSelectLevel(std::int32_t select) { RecordManager::SaveRecord("UserData", "UserLevel", select - 1); }

}  // namespace

// The garden is open on Saturday and Sunday, the paint carnival on Monday and Tuesday, and the
// kitchen from Wednesday to Friday. The time left runs to midnight after the last open day:
// Wednesday noon to the end of Friday is 60 hours. On closed days the noon text equals that of the
// first open day at noon.
TEST_F(CalendarEvents, WeekdayScheduleAndTimeLeft) {
    struct Day {
        int date;  // of January 2026; the 4th is a Sunday
        bool weekend, paint, kitchen;
        const char *garden, *paintLeft, *kitchenLeft;  // at 12:00:00
    };
    const Day days[] = {
        {4, true, false, false, "12:00:00", "36:00:00", "60:00:00"},
        {5, false, true, false, "36:00:00", "36:00:00", "60:00:00"},
        {6, false, true, false, "36:00:00", "12:00:00", "60:00:00"},
        {7, false, false, true, "36:00:00", "36:00:00", "60:00:00"},
        {8, false, false, true, "36:00:00", "36:00:00", "36:00:00"},
        {9, false, false, true, "36:00:00", "36:00:00", "12:00:00"},
        {10, true, false, false, "36:00:00", "36:00:00", "60:00:00"},
    };
    for (const auto& d : days) {
        SetNow(2026, 1, d.date);
        EXPECT_EQ(UserData::IsWeekEnd(), d.weekend) << d.date;
        // True on Monday the 5th and Tuesday the 6th, and already false on Wednesday the 7th, when
        // the kitchen takes over.
        EXPECT_EQ(UserData::IsWeek123(), d.paint) << d.date;
        EXPECT_EQ(UserData::IsWeek345(), d.kitchen) << d.date;
        EXPECT_EQ(U().GetMiniGardenTime(), d.garden) << d.date;
        EXPECT_EQ(U().GetPaintTime(), d.paintLeft) << d.date;
        EXPECT_EQ(U().GetKitchenTime(), d.kitchenLeft) << d.date;
    }
    // Hours are not folded into days: an hour before midnight on Sunday reads 01:00:00, and an
    // hour before midnight on Saturday reads 25:00:00.
    SetNow(2026, 1, 4, 23);
    EXPECT_EQ(U().GetMiniGardenTime(), "01:00:00");
    SetNow(2026, 1, 10, 23);
    EXPECT_EQ(U().GetMiniGardenTime(), "25:00:00");
    SetNow(2026, 1, 9, 23, 59, 51);
    EXPECT_EQ(U().GetKitchenTime(), "00:00:09");
}

// The key is the year followed directly by the week number, without padding: week 5 of 2026 is
// 20265 and week 12 is 202612. Week 1 begins on 1 January whatever the weekday, and each Monday
// after it starts the next week. In 2023 the 1st is a Sunday, so week 1 lasts one day and the 2nd
// is already in week 2.
TEST_F(CalendarEvents, WeekKeyStartsAgainOnMondayAndOnFirstJanuary) {
    struct Case {
        int y, m, d;
        std::int32_t week, weekOfYear;
    };
    const Case cases[] = {
        {2026, 1, 1, 20261, 1},    {2026, 1, 4, 20261, 1},     {2026, 1, 5, 20262, 2},     {2026, 1, 26, 20265, 5},
        {2026, 3, 16, 202612, 12}, {2026, 12, 28, 202653, 53}, {2026, 12, 31, 202653, 53}, {2027, 1, 1, 20271, 1},
        {2027, 1, 3, 20271, 1},    {2027, 1, 4, 20272, 2},     {2022, 12, 31, 202253, 53}, {2023, 1, 1, 20231, 1},
        {2023, 1, 2, 20232, 2},
    };
    for (const auto& c : cases) {
        // Half past midnight and half past eleven at night must give the same week, so the time of
        // day may not shift the result.
        for (int hour : {0, 23}) {
            SetNow(c.y, c.m, c.d, hour, 30);
            EXPECT_EQ(UserData::GetCurrentWeek(), c.week) << c.y << "-" << c.m << "-" << c.d;
            EXPECT_EQ(UserData::GetWeekIndexByYear(engine::Clock::Local()), c.weekOfYear)
                << c.y << "-" << c.m << "-" << c.d << " " << hour;
        }
    }

    // A weekend from Saturday 31 December to Sunday 1 January counts its wins
    // under two week keys; the day change while the game runs leaves the old
    // one, unread.
    StartGame();
    // 19 is the lowest select level at which garden wins are counted.
    SetSelectLevel(19);
    SetNow(2022, 12, 31, 23, 50);
    rt().Step(1);
    U().AddMiniGardenWinNum(1);
    U().AddMiniGardenWinNum(1);
    EXPECT_EQ(U().GetMiniGardenWinNum(), 2);
    SetNow(2023, 1, 1, 0, 10);
    rt().Step(1);
    // The two wins stay under the old year's key, while the getter now reads the key of 1 January
    // and finds 0.
    EXPECT_EQ(Int("UserData", "MiniGardenWinNum_202253"), 2);
    EXPECT_EQ(U().GetMiniGardenWinNum(), 0);
    U().AddMiniGardenWinNum(1);
    EXPECT_EQ(U().GetMiniGardenWinNum(), 1);
    EXPECT_FALSE(U().GetFlowerOpen());  // no stage finished under either key
    SetNow(2023, 1, 2);                 // Monday: a new week
    EXPECT_EQ(U().GetMiniGardenWinNum(), 0);

    // The kitchen from Wednesday 30 December 2026 to Friday 1 January: the
    // ingredients of December are last year's week on New Year's Day.
    SetSelectLevel(29);
    const std::map<int, int> ingredientOnDay = {{30, 7}, {31, 8}, {1, 9}};
    // The map is walked by key, so 1 January comes first, then 30 and 31 December, and the clock
    // is left on 31 December.
    for (const auto& [day, ingredient] : ingredientOnDay) {
        SetNow(day == 1 ? 2027 : 2026, day == 1 ? 1 : 12, day);
        U().AddMyKitchenFoodInWin(1, ingredient);
    }
    // Ingredients 7, 8 and 9 make one dish, but 7 and 8 lie under 202653 and 9 under 20271, so
    // neither week holds all three.
    EXPECT_FALSE(U().MyKitchenIsCanComposed());
    EXPECT_EQ(Int("Kitchen", "KitchenFood_202653_8"), 1);
    EXPECT_EQ(Int("Kitchen", "KitchenFood_20271_9"), 1);
}

// The six stages take 3, 5, 8, 10, 12 and 15 wins, so they end at totals of 3, 8, 16, 26, 38 and
// 53. The rows sit on those ends and right beside them, where the texts and pictures change.
// Strings are compared whole, because spacing and colour differ from stage to stage.
TEST_F(CalendarEvents, GardenAndPaintStageTexts) {
    using A = GiftBagImage::Action;
    // An empty optional stands for no text or picture at all, which is a different result from an
    // empty string.
    const std::optional<std::string> none;
    const std::string red = "<color=#CD5C5C>";
    const auto lobby = [](int n, int size) {
        return "<color=#FF9B20>" + std::to_string(n) + "</color> <color=white>/ " + std::to_string(size) + "</color>";
    };
    struct Row {
        // wins is the week's total and current is the part that belongs to the running stage: 17
        // wins are 16 for the first three stages plus 1. A total of -1 passes through unchanged.
        std::int32_t wins, current;
        std::optional<std::string> flower0, flower1, pic0, pic1;
        GiftBagImage bag;
        std::optional<std::string> lobby;
        std::optional<std::int32_t> paintBag;
    };
    const std::string p = "UI/MiniGardenGiftWindow/";
    // On a stage end the two forms differ: form 0 still shows the finished stage and form 1 the
    // next one. At 8 wins that is 5/5 with pic_2a against 0/8 with pic_3. The bag is shown there
    // with the finished stage's index counted from 0, and hidden between ends. The paint bag runs
    // 6, 7, 8 and round again by stage, and keeps the finished stage's number on the end itself.
    // From 53 on there is no next stage, so both forms stay at 15/15.
    const Row rows[] = {
        {-1, -1, none, none, none, none, {}, none, std::nullopt},
        {0,
         0,
         red + "0</color> <color=#FDF3E5>/ 3</color>",
         red + "0</color> <color=#FDF3E5>/ 3</color>",
         none,
         none,
         {},
         lobby(0, 3),
         std::nullopt},
        {2,
         2,
         red + "2</color> <color=#FDF3E5>/ 3</color>",
         red + "2</color> <color=#FDF3E5>/ 3</color>",
         p + "pic_1",
         p + "pic_1",
         {A::Hide, -1},
         lobby(2, 3),
         6},
        {3,
         0,
         "<color=#FDF3E5>3/3</color>",
         "<color=#FFBBFF>0</color><color=#FDF3E5>/5</color>",
         p + "pic_1a",
         p + "pic_2",
         {A::Show, 0},
         lobby(0, 5),
         6},
        {4,
         1,
         red + "1</color><color=#FDF3E5>/5</color>",
         red + "1</color><color=#FDF3E5>/5</color>",
         p + "pic_2",
         p + "pic_2",
         {A::Hide, -1},
         lobby(1, 5),
         7},
        {7,
         4,
         red + "4</color><color=#FDF3E5>/5</color>",
         red + "4</color><color=#FDF3E5>/5</color>",
         p + "pic_2",
         p + "pic_2",
         {A::Hide, -1},
         lobby(4, 5),
         7},
        {8,
         0,
         "<color=#FDF3E5>5/5</color>",
         "<color=#FFBBFF>0</color><color=#FDF3E5>/8</color>",
         p + "pic_2a",
         p + "pic_3",
         {A::Show, 1},
         lobby(0, 8),
         7},
        {9,
         1,
         red + "1</color><color=#FDF3E5>/8</color>",
         red + "1</color><color=#FDF3E5>/8</color>",
         p + "pic_3",
         p + "pic_3",
         {A::Hide, -1},
         lobby(1, 8),
         8},
        {15,
         7,
         red + "7</color><color=#FDF3E5>/8</color>",
         red + "7</color><color=#FDF3E5>/8</color>",
         p + "pic_3",
         p + "pic_3",
         {A::Hide, -1},
         lobby(7, 8),
         8},
        {16,
         0,
         "<color=#FDF3E5>8/8</color>",
         "<color=#FFBBFF>0</color><color=#FDF3E5>/10</color>",
         p + "pic_3a",
         p + "pic_4",
         {A::Show, 2},
         lobby(0, 10),
         8},
        {17,
         1,
         red + "1</color><color=#FDF3E5>/10</color>",
         red + "1</color><color=#FDF3E5>/10</color>",
         p + "pic_4",
         p + "pic_4",
         {A::Hide, -1},
         lobby(1, 10),
         6},
        {25,
         9,
         red + "9</color><color=#FDF3E5>/10</color>",
         red + "9</color><color=#FDF3E5>/10</color>",
         p + "pic_4",
         p + "pic_4",
         {A::Hide, -1},
         lobby(9, 10),
         6},
        {26,
         0,
         "<color=#FDF3E5>10/10</color>",
         "<color=red>0</color><color=#FDF3E5>/12</color>",
         p + "pic_4a",
         p + "pic_5",
         {A::Show, 3},
         lobby(0, 12),
         6},
        {27,
         1,
         red + "1</color> <color=#FDF3E5>/ 12</color>",
         red + "1</color> <color=#FDF3E5>/ 12</color>",
         p + "pic_5",
         p + "pic_5",
         {A::Hide, -1},
         lobby(1, 12),
         7},
        {37,
         11,
         red + "11</color> <color=#FDF3E5>/ 12</color>",
         red + "11</color> <color=#FDF3E5>/ 12</color>",
         p + "pic_5",
         p + "pic_5",
         {A::Hide, -1},
         lobby(11, 12),
         7},
        {38,
         0,
         red + "12/12</color>",
         red + "0</color><color=#FDF3E5>/15</color>",
         p + "pic_5a",
         p + "pic_6",
         {A::Show, 4},
         lobby(0, 15),
         7},
        {39,
         1,
         red + "1</color> <color=white>/ 15</color>",
         red + "1</color> <color=white>/ 15</color>",
         p + "pic_6",
         p + "pic_6",
         {A::Hide, -1},
         lobby(1, 15),
         8},
        {52,
         14,
         red + "14</color> <color=white>/ 15</color>",
         red + "14</color> <color=white>/ 15</color>",
         p + "pic_6",
         p + "pic_6",
         {A::Hide, -1},
         lobby(14, 15),
         8},
        {53,
         15,
         red + "15/15</color>",
         red + "15/15</color>",
         p + "pic_6a",
         p + "pic_6a",
         {A::Show, 5},
         "<color=green>15/15</color>",
         8},
        {60,
         15,
         red + "15/15</color>",
         red + "15/15</color>",
         p + "pic_6a",
         p + "pic_6a",
         {A::Show, 5},
         "<color=green>15/15</color>",
         8},
    };
    for (const auto& r : rows) {
        // The last stage does not wrap to 0 as the others do: 38 wins give 0, but 53 and 60 give
        // 15.
        EXPECT_EQ(UserData::getCurrentNum(r.wins), r.current) << r.wins;
        EXPECT_EQ(UserData::CreateFlower(r.wins, 0), r.flower0) << r.wins;
        EXPECT_EQ(UserData::CreateFlower(r.wins, 1), r.flower1) << r.wins;
        EXPECT_EQ(UserData::CreatFlowrPic(r.wins, 0), r.pic0) << r.wins;
        EXPECT_EQ(UserData::CreatFlowrPic(r.wins, 1), r.pic1) << r.wins;
        EXPECT_EQ(UserData::SelectBagImg(r.wins), r.bag) << r.wins;
        EXPECT_EQ(UserData::ShowTextColor(r.wins), r.lobby) << r.wins;
        EXPECT_EQ(UserData::SelectBagImgForPaint(r.wins), r.paintBag) << r.wins;
    }
    // The window forms read this week's totals.
    SaveInt("UserData", "MiniGardenWinNum_20261", 26);
    // The two totals differ on purpose of the check: 9 paint wins give bag 8, whereas the garden's
    // 26 would give 6, so reading the wrong record shows up.
    SaveInt("GameData", "PaintColorWinNum_20261", 9);
    EXPECT_EQ(U().CreatFlowrPic(1), p + "pic_5");
    EXPECT_EQ(U().SelectBagImg(), (GiftBagImage{A::Show, 3}));
    EXPECT_EQ(U().ShowTextColor(), lobby(0, 12));
    EXPECT_EQ(U().SelectBagImgForPaint(), 8);
}

// Wins count at weekends and from select level 19. A stage gift is armed when the total before the
// win is one short of a stage end, and the record then holds the new total.
TEST_F(CalendarEvents, GardenCountsWeekendWinsAndArmsStageGifts) {
    SetNow(2026, 1, 3);  // Saturday
    struct Step {
        std::int32_t select, before, add;
        std::int32_t after, armed;  // armed: the waiting gift's total (0: none)
    };
    // Adding 5 to 2 arms the gift with 7, since 2 is one short of 3. Adding 5 to 3 lands exactly
    // on 8 and arms nothing, since 3 is not one short of an end.
    const Step steps[] = {
        {18, 2, 1, 2, 0},                                         // below the garden's level
        {19, 2, 1, 3, 3},                                         // reaches the end of stage 1
        {19, 3, 1, 4, 0}, {19, 52, 1, 53, 53}, {19, 2, 5, 7, 7},  // a developer's 5: armed from the total before
        {19, 3, 5, 8, 0},                                         // lands on a stage end from elsewhere: nothing
    };
    for (const auto& s : steps) {
        // The select level is kept in this same record, so the wipe has to come before
        // SetSelectLevel; the other way round the level would be lost.
        RecordManager::CleanRecord("UserData");
        SetSelectLevel(s.select);
        SaveInt("UserData", "MiniGardenWinNum_20261", s.before);
        U().AddMiniGardenWinNum(s.add);
        EXPECT_EQ(U().GetMiniGardenWinNum(), s.after) << s.before << "+" << s.add;
        EXPECT_EQ(Int("UserData", "MiniGardenRewardIsOpen_20261", 0), s.armed) << s.before << "+" << s.add;
        EXPECT_EQ(U().GetFlowerOpen(), s.armed > 0) << s.before << "+" << s.add;
    }
    SetSelectLevel(19);
    // The level activity runs until the last stage is full: 52 wins leave it open, 53 close it.
    SaveInt("UserData", "MiniGardenWinNum_20261", 52);
    EXPECT_TRUE(U().GetMiniGardenNewOpenForLevelAct());
    SaveInt("UserData", "MiniGardenWinNum_20261", 53);
    EXPECT_FALSE(U().GetMiniGardenNewOpenForLevelAct());

    // This query ignores the full total of 53. It is closed by a mark whose key carries the month
    // and day, so it opens again on the next day, and by the guide's mark, which has no date.
    EXPECT_TRUE(U().GetMiniGardenNewOpen());
    RecordManager::SaveRecord("DailyTaskData", "MiniGardenIsOpen_1_3", true);
    EXPECT_FALSE(U().GetMiniGardenNewOpen());
    SetNow(2026, 1, 4);
    EXPECT_TRUE(U().GetMiniGardenNewOpen());
    RecordManager::SaveRecord("DailyTaskData", "GuideFOrMiniGardenIsOpen", true);
    EXPECT_FALSE(U().GetMiniGardenNewOpen());

    // The 2nd shares week key 20261 with the weekend, so the old total is still read, but a Friday
    // win adds nothing to it.
    SetNow(2026, 1, 2);  // Friday of the same week
    U().AddMiniGardenWinNum(1);
    EXPECT_EQ(U().GetMiniGardenWinNum(), 53);
    EXPECT_FALSE(U().GetMiniGardenNewOpenForLevelAct());
    EXPECT_FALSE(U().GetFlowerOpen());
}

// Paint wins count on Monday and Tuesday and from select level 30. Unlike the garden, arming looks
// at the total after the win.
TEST_F(CalendarEvents, PaintCarnivalCountsMondayAndTuesday) {
    SetNow(2026, 1, 5);  // Monday, week 20262
    struct Step {
        std::int32_t select, before, add, after, armed;
    };
    // Adding 5 to 3 lands on the stage end 8 and arms it. Adding 5 to 2 gives 7, which passes the
    // end at 3 and arms nothing.
    const Step steps[] = {
        {29, 2, 1, 2, 0}, {30, 2, 1, 3, 3}, {30, 3, 1, 4, 0}, {30, 3, 5, 8, 8}, {30, 2, 5, 7, 0}, {30, 52, 1, 53, 53},
    };
    for (const auto& s : steps) {
        RecordManager::CleanRecord("GameData");
        SetSelectLevel(s.select);
        SaveInt("GameData", "PaintColorWinNum_20262", s.before);
        U().AddPaintColorWinNum(s.add);
        EXPECT_EQ(U().GetPaintColorWinNum(), s.after) << s.before << "+" << s.add;
        EXPECT_EQ(Int("GameData", "PaintColorRewardIsOpen_20262", 0), s.armed) << s.before << "+" << s.add;
    }
    RecordManager::CleanRecord("GameData");
    SetSelectLevel(30);
    EXPECT_TRUE(U().GetPaintColorIsOpen());  // the guide is still to come
    EXPECT_TRUE(U().ShowPaintColorGuidnForFirstTime());
    RecordManager::SaveRecord("GameData", "GuideFOrPaintColorIsOpen", true);
    EXPECT_FALSE(U().GetPaintColorIsOpen());
    EXPECT_FALSE(U().ShowPaintColorGuidnForFirstTime());
    // Once the guide is done, the waiting gift's total decides: 16 is a stage end and opens the
    // carnival, 15 is not and leaves it closed.
    SaveInt("GameData", "PaintColorRewardIsOpen_20262", 16);
    EXPECT_TRUE(U().GetPaintColorIsOpen());
    SaveInt("GameData", "PaintColorRewardIsOpen_20262", 15);
    EXPECT_FALSE(U().GetPaintColorIsOpen());

    // As with the garden, the level activity ends when the total reaches 53.
    SaveInt("GameData", "PaintColorWinNum_20262", 52);
    EXPECT_TRUE(U().GetPaintCarnivalForLevelAct());
    SaveInt("GameData", "PaintColorWinNum_20262", 53);
    EXPECT_FALSE(U().GetPaintCarnivalForLevelAct());

    RecordManager::CleanRecord("GameData");
    // The guide query does not look at the level and answers true at 29, while the carnival itself
    // stays closed below 30.
    SetSelectLevel(29);
    EXPECT_TRUE(U().ShowPaintColorGuidnForFirstTime());
    EXPECT_FALSE(U().GetPaintColorIsOpen());
    SetSelectLevel(30);
    // Wednesday has the same week key as Monday, so a counted win would appear under 20262. The
    // missing key shows that nothing was written.
    SetNow(2026, 1, 7);  // Wednesday
    U().AddPaintColorWinNum(1);
    EXPECT_FALSE(Has("GameData", "PaintColorWinNum_20262"));
    // The level and the missing guide mark are the same as when this was true on Monday; the
    // weekday alone closes it.
    EXPECT_FALSE(U().GetPaintColorIsOpen());
}

// Walking through all hundred values of r gives exact chances without relying on random draws. A
// group's share is split evenly among its ingredients: 1 to 18 is 18 percent for two, so 9 each,
// and 47 to 67 is 21 percent for three, so 7 each.
TEST_F(CalendarEvents, KitchenDrawForEveryR) {
    // The chance of each ingredient in percent, summed over the hundred draws.
    const double expectedPercent[16] = {0, 9, 9, 8, 8, 6, 6, 7, 7, 7, 6, 6, 6, 5, 5, 5};
    double percent[16] = {};
    for (std::int32_t r = 1; r <= 100; ++r) {
        const KitchenFoodGroup g = UserData::GetKitchenFoodGroup(r);
        // These are ASSERTs because the bounds are used as indexes below. The arrays have 16
        // places so that ingredient 1 sits at index 1; place 0 stays unused.
        ASSERT_GE(g.first, 1) << r;
        ASSERT_LE(g.last, 15) << r;
        for (std::int32_t i = g.first; i <= g.last; ++i) percent[i] += 1.0 / (g.last - g.first + 1);
    }
    // The thirds added for groups of three have no exact binary form, hence the small tolerance.
    for (int i = 1; i <= 15; ++i) EXPECT_NEAR(percent[i], expectedPercent[i], 1e-9) << "ingredient " << i;
    struct Edge {
        std::int32_t r;
        KitchenFoodGroup group;
    };
    // Both ends of each range are listed, so a limit moved by one shows up: 18 is still in the
    // first group and 19 in the second.
    const Edge edges[] = {{1, {1, 2}},  {18, {1, 2}}, {19, {3, 4}},   {34, {3, 4}},   {35, {5, 6}},   {46, {5, 6}},
                          {47, {7, 9}}, {67, {7, 9}}, {68, {10, 12}}, {85, {10, 12}}, {86, {13, 15}}, {100, {13, 15}}};
    for (const auto& e : edges) EXPECT_EQ(UserData::GetKitchenFoodGroup(e.r), e.group) << e.r;

    int seen[16] = {};
    // The rarest ingredients have 5 percent, about 150 hits in 3000 draws, so one that never turns
    // up points to the draw and not to bad luck.
    for (int i = 0; i < 3000; ++i) {
        const std::int32_t food = UserData::GetMyKitchenFoodIndex();
        ASSERT_GE(food, 1);
        ASSERT_LE(food, 15);
        ++seen[food];
    }
    for (int i = 1; i <= 15; ++i) EXPECT_GT(seen[i], 0) << "ingredient " << i;
}

// The first argument is the amount and the second the ingredient, where 0 asks for a random draw.
// Ingredients are stored per week, and a dish can be cooked when one of the six sets is complete
// in the current week.
TEST_F(CalendarEvents, KitchenIngredientsAndDishes) {
    SetNow(2026, 1, 3);  // Saturday: no kitchen
    SetSelectLevel(29);
    U().AddMyKitchenFoodInWin(1, 0);
    EXPECT_FALSE(Has("Kitchen", "KitchenFood_Fly"));
    // On a closed day nothing at all is written, neither the count nor the drawn ingredient.
    EXPECT_TRUE(RecordManager::GetData("Kitchen").empty());

    SetNow(2026, 1, 7);  // Wednesday, week 20262
    EXPECT_TRUE(U().GetKitchenForLevelAct());
    EXPECT_TRUE(U().GetKitchenIsOpen());
    EXPECT_TRUE(U().ShowKitchenGuidnForFirstTime());
    U().AddMyKitchenFoodInWin(1, 0);
    // The draw is random, so the test reads back which ingredient came up and builds the expected
    // count key from it.
    const std::int32_t drawn = Int("Kitchen", "KitchenFood_Fly");
    ASSERT_GE(drawn, 1);
    ASSERT_LE(drawn, 15);
    EXPECT_EQ(Int("Kitchen", "KitchenFood_20262_" + std::to_string(drawn)), 1);
    // A negative amount takes ingredients away, here from 1 back to 0.
    U().AddMyKitchenFoodInWin(-1, drawn);
    U().AddMyKitchenFoodInWin(1, 17);  // a cooked dish's slot
    EXPECT_EQ(Int("Kitchen", "KitchenFood_20262_" + std::to_string(drawn)), 0);
    EXPECT_EQ(Int("Kitchen", "KitchenFood_20262_17"), 1);
    EXPECT_EQ(Int("Kitchen", "KitchenFood_Fly"), drawn);  // only a draw moves it

    // These are the same groups the draw uses. Each set is tried without its last ingredient and
    // then with it.
    const std::vector<std::vector<std::int32_t>> dishes = {{1, 2},    {3, 4},       {5, 6},
                                                           {7, 8, 9}, {10, 11, 12}, {13, 14, 15}};
    for (const auto& dish : dishes) {
        // Without the wipe the set completed in the previous round would still count, and the
        // check for the incomplete dish would fail.
        RecordManager::CleanRecord("Kitchen");
        for (std::size_t i = 0; i + 1 < dish.size(); ++i) U().AddMyKitchenFoodInWin(1, dish[i]);
        EXPECT_FALSE(U().MyKitchenIsCanComposed()) << "without " << dish.back();
        U().AddMyKitchenFoodInWin(1, dish.back());
        EXPECT_TRUE(U().MyKitchenIsCanComposed()) << "with " << dish.back();
    }
    // Last week's ingredients do not cook this week's dish.
    SetNow(2026, 1, 14);
    // The full set 13, 14, 15 is still stored under 20262, but the clock now stands in week 20263.
    EXPECT_FALSE(U().MyKitchenIsCanComposed());

    RecordManager::SaveRecord("Kitchen", "GuideKitchenIsOpen", true);
    EXPECT_FALSE(U().GetKitchenIsOpen());
    EXPECT_FALSE(U().ShowKitchenGuidnForFirstTime());
    // One level below the kitchen's 29 the activity is closed, and a win adds no ingredient even
    // on a Wednesday.
    SetSelectLevel(28);
    EXPECT_FALSE(U().GetKitchenForLevelAct());
    U().AddMyKitchenFoodInWin(1, 3);
    EXPECT_FALSE(Has("Kitchen", "KitchenFood_20263_3"));
}

TEST_F(CalendarEvents, GiftOffers) {
    struct Threshold {
        const char* what;
        // Pointers to member functions let one loop test both offers, which follow the same rule:
        // closed below the level, open from it on, closed again once the bought mark is set.
        bool (UserData::*open)();
        std::int32_t level;
        const char* boughtKey;
    };
    const Threshold thresholds[] = {
        {"second special gift", &UserData::GetSpecialGiftOpen2, 30, "SpecialGiftHasOpen2"},
        {"novice gift", &UserData::GetNoviceGiftOpen, 35, "NoviceGiftHasOpenON"},
    };
    for (const auto& t : thresholds) {
        RecordManager::CleanRecord("DailyTaskData");
        // The wipe above removes DailyTaskData alone; the level lives in UserData and is set
        // afresh for both sides of the threshold.
        SetSelectLevel(t.level - 1);
        EXPECT_FALSE((U().*t.open)()) << t.what;
        SetSelectLevel(t.level);
        EXPECT_TRUE((U().*t.open)()) << t.what;
        RecordManager::SaveRecord("DailyTaskData", t.boughtKey, true);
        EXPECT_FALSE((U().*t.open)()) << t.what;
    }
    // The loop leaves the select level at 35, and this offer is closed even there.
    EXPECT_FALSE(U().GetSpecialGiftOpen());

    // The weekend gift waits for a weekend win; a Friday win does not count.
    SetSelectLevel(19);
    SetNow(2026, 1, 9);
    U().SaveWeekEndFirstWin();
    EXPECT_FALSE(Has("DailyTaskData", "WeekEndFirstWin_20262"));
    SetNow(2026, 1, 10);
    // Saturday alone is not enough; the offer opens after SaveWeekEndFirstWin has recorded a win
    // for this week.
    EXPECT_FALSE(U().GetWeekendGiftOpen());
    U().SaveWeekEndFirstWin();
    EXPECT_TRUE(U().GetWeekEndFirstWin());
    EXPECT_TRUE(U().GetWeekendGiftOpen());
    SetNow(2026, 1, 11);
    EXPECT_TRUE(U().GetWeekendGiftOpen());
    // The bought mark carries the week key, so it closes the offer for week 20262 and no other.
    RecordManager::SaveRecord("DailyTaskData", "WeekEndGiftHasOpenON_20262", true);
    EXPECT_FALSE(U().GetWeekendGiftOpen());
    SetNow(2026, 1, 17);
    EXPECT_FALSE(U().GetWeekendGiftOpen());  // a new week, no weekend win yet

    // The lives gift: only without lives, once a week.
    U().SetUserLife(1);
    EXPECT_FALSE(U().GetLiveGiftOpen());
    U().SetUserLife(0);
    EXPECT_TRUE(U().GetLiveGiftOpen());
    RecordManager::SaveRecord("DailyTaskData", "LiveGiftHasOpenON_20263", true);
    EXPECT_FALSE(U().GetLiveGiftOpen());
    // Monday the 19th begins week 20264, so the mark for 20263 no longer blocks the offer, and the
    // lives are still at 0.
    SetNow(2026, 1, 19);
    EXPECT_TRUE(U().GetLiveGiftOpen());
    // With lives at 0 and nothing bought this week, the level alone closes the offer: 19 was
    // enough, 18 is not.
    SetSelectLevel(18);
    EXPECT_FALSE(U().GetLiveGiftOpen());
}

// A countdown starts at the first query for its name and begins again at 48 hours when it runs
// out. At 49 hours after the start one hour of the second round has gone, so the text is 47:00:00
// once more.
TEST_F(CalendarEvents, GiftCountdownsRepeatEveryFortyEightHours) {
    EXPECT_EQ(U().GetGiftTime("LiveGift"), "48:00:00");
    SetNow(T + 3600);
    EXPECT_EQ(U().GetGiftTime("LiveGift"), "47:00:00");
    EXPECT_EQ(U().GetGiftTime("NovicelGift"), "48:00:00");  // each gift its own, from its first query
    SetNow(T + 2 * kDay + 3600);
    EXPECT_EQ(U().GetGiftTime("LiveGift"), "47:00:00");

    // The special gift has a countdown object of its own that starts full at 300, and its text is
    // the bare number, not hours, minutes and seconds.
    CountDown* special = U().GetSpecialCountDown();
    ASSERT_NE(special, nullptr);
    EXPECT_EQ(special->CoolDownTime(), 300);
    EXPECT_EQ(special->GetCurrentTime(), 300);
    EXPECT_EQ(U().GetCountDownTimeForSpeciaGift(), "300");
}

// The year counts as well as the day: 3 January shows Christmas in 2019 but 1 January 2026 shows
// the New Year gift instead. In 2026 that gift is shown on the 1st and the 7th and is gone by the
// 8th.
TEST_F(CalendarEvents, ChristmasAndNewYear) {
    struct Case {
        int y, m, d;
        bool christmas, newYear;
    };
    const Case cases[] = {{2019, 12, 25, true, false}, {2019, 1, 3, true, false},  {2026, 1, 1, false, true},
                          {2026, 1, 7, false, true},   {2026, 1, 8, false, false}, {2025, 12, 31, false, false}};
    for (const auto& c : cases) {
        SetNow(c.y, c.m, c.d);
        EXPECT_EQ(UserData::GetChristmasShow(), c.christmas) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_EQ(UserData::GetChristmasGiftShow(), c.christmas) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_EQ(UserData::GetNewYearGiftShow(), c.newYear) << c.y << "-" << c.m << "-" << c.d;
    }
    SetNow(2026, 12, 24);
    U().AddChristmasNum();
    U().AddChristmasNum();
    // The counter's key holds the month and day but not the year.
    EXPECT_EQ(Int("Christmas", "ChristmasNum_12_24"), 2);
    EXPECT_EQ(U().GetChristmasNum(), 2);
}
