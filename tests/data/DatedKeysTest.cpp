// Per-day and per-week keys: a new day (week) reads 0; the keys of other days
// stay until they are too far from today to be read again by a clock set back.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

#include "PlayerStateFixture.h"
#include "data/DatedKeys.h"
#include "data/Startup.h"
#include "engine/Settings.h"
#include "framework/ApplicationManager.h"

namespace {

using data::DatedKeys;
using data::DateForm;

class DatedKeysTest : public PlayerStateTest {
protected:
    // The start of a run: the hub, then the player state's start-up steps,
    // then a later feature making itself (and registering its week keys).
    void StartGame() {
        ApplicationManager::Init();
        data::RunStartupSteps();
        DatedKeys::Instance().Register({"Kitchen", "Ingredient_" + std::string(DatedKeys::kDate), DateForm::YearWeek});
        DatedKeys::Instance().Register({"UserData", "SigninDay" + std::string(DatedKeys::kDate), DateForm::YearMonthDay});
    }
    void RestartGame(double at) {
        RestartAt(at);
        StartGame();
    }
    static double Local(int y, int m, int d, int h = 12, int min = 0, int s = 0) {
        return static_cast<double>(engine::Clock::FromLocal(y, m, d, h, min, s));
    }
    static bool Present(const std::string& table, const std::string& key) {
        return key.empty() ? engine::Settings::HasKey(table) : Has(table, key);
    }
};

}  // namespace

TEST_F(DatedKeysTest, ANewDayDropsOtherDaysKeysAndKeepsTheRest) {
    StartGame();  // Thursday 1 January 2026, week 1
    U().InitUserData();
    U().AddWinADStar();
    U().AddGameLoseNum();
    U().AddTaskNumByType(6, 2);
    SaveInt("Kitchen", "Ingredient_20261", 4);
    SaveInt("Kitchen", "Ingredient_202553", 9);  // last week's
    SaveInt("UserData", "SigninDay2026_1_1", 1);
    SaveInt("UserData", "UserWinADStar_total", 5);  // not a date
    SaveInt("GameWinNum", "Lose_1_1_extra", 1);
    SaveInt("GameWinNum", "Lose_x_1", 1);
    SaveInt("GameWinNum", "Win_1_1", 1);
    SaveInt("GameWinNum", "Draw_1_1", 1);  // no feature registers this one
    SaveInt("PetTaskHistory", "TaskNum_6", 1);
    engine::Settings::SetString("PetTask_1_1.broken", "{");

    struct Row {
        const char* table;
        const char* key;  // "" : the table's whole entry
        bool halfAYear, longAfter;  // present 1 July 2026, 6 February 2027
    };
    const Row rows[] = {
        // A month and day goes once more than half a year from today.
        {"UserData", "UserWinADStar_1_1", false, false},
        {"GameWinNum", "Lose_1_1", false, false},
        {"PetTask_1_1", "", false, false},
        {"GameWinNum", "Win_1_1", false, false},
        // A date with a year goes once more than 400 days old.
        {"UserData", "SigninDay2026_1_1", true, false},
        {"Kitchen", "Ingredient_20261", true, false},
        {"Kitchen", "Ingredient_202553", true, false},
        // Not dated keys, or not of a registered pattern.
        {"UserData", "UserLevel", true, true},
        {"UserData", "UserLife", true, true},
        {"UserData", "UserWinADStar_total", true, true},
        {"GameWinNum", "Lose_1_1_extra", true, true},
        {"GameWinNum", "Lose_x_1", true, true},
        {"GameWinNum", "Draw_1_1", true, true},
        {"PetTaskHistory", "", true, true},
        {"PetTask_1_1.broken", "", true, true},
    };
    for (const auto& r : rows) EXPECT_TRUE(Present(r.table, r.key)) << r.table << "/" << r.key << " on 1 Jan";
    EXPECT_EQ(U().GetWinADStarNum(), 1);

    // Midnight passes while the game runs: the next frame sweeps, and the new
    // day reads its own keys.
    SetNow(Local(2026, 1, 2, 0, 0, 1));
    rt().Step(1);
    for (const auto& r : rows) EXPECT_TRUE(Present(r.table, r.key)) << r.table << "/" << r.key << " on 2 Jan";
    EXPECT_EQ(U().GetWinADStarNum(), 0);
    EXPECT_EQ(Int("PetTask_1_2", "TaskNum_6", 0), 0);
    U().AddWinADStar();
    rt().Step(3);
    EXPECT_EQ(U().GetWinADStarNum(), 1);

    // Closed over the weekend, started on Monday: a new week as well.
    RestartGame(Local(2026, 1, 5, 8));
    for (const auto& r : rows) EXPECT_TRUE(Present(r.table, r.key)) << r.table << "/" << r.key << " on 5 Jan";
    EXPECT_EQ(Int("Kitchen", "Ingredient_20262", 0), 0);
    EXPECT_EQ(U().GetUserLife(), 5);

    RestartGame(Local(2026, 7, 1, 8));
    for (const auto& r : rows) EXPECT_EQ(Present(r.table, r.key), r.halfAYear) << r.table << "/" << r.key << " on 1 Jul";
    RestartGame(Local(2027, 2, 6, 8));
    for (const auto& r : rows) EXPECT_EQ(Present(r.table, r.key), r.longAfter) << r.table << "/" << r.key << " on 6 Feb";
}

TEST_F(DatedKeysTest, TheSameDateAYearLaterReadsZero) {
    StartGame();
    U().AddWinADStar();
    U().AddGameLoseNum();
    U().AddTaskNumByType(9, 3);
    struct Case {
        const char* what;
        double at;
        std::int32_t stars, losses, petTask;
    };
    const Case cases[] = {
        {"restarted the same day", T + 3600, 1, 1, 3},
        {"a year later, not run in between", T + 365 * kDay, 0, 0, 0},
    };
    for (const auto& c : cases) {
        RestartGame(c.at);
        EXPECT_EQ(engine::Clock::Local().day, 1) << c.what;
        EXPECT_EQ(U().GetWinADStarNum(), c.stars) << c.what;
        EXPECT_EQ(Int("GameWinNum", "Lose_1_1", 0), c.losses) << c.what;
        EXPECT_EQ(Int("PetTask_1_1", "TaskNum_9", 0), c.petTask) << c.what;
    }
    // And what is written on that day stays for the day.
    U().AddWinADStar();
    RestartGame(T + 365 * kDay + 60);
    EXPECT_EQ(U().GetWinADStarNum(), 1);
}

TEST_F(DatedKeysTest, PatternsMustHoldOneDate) {
    const std::string d(DatedKeys::kDate);
    const data::DatedKeyPattern bad[] = {
        {"UserData", "NoDate", DateForm::MonthDay},
        {"UserData", "Twice_" + d + "_" + d, DateForm::MonthDay},
        {"Table_" + d, "Key_" + d, DateForm::MonthDay},
        {"Table_" + d, "Key", DateForm::MonthDay},
        {"", "Key_" + d, DateForm::MonthDay},
    };
    auto& dated = DatedKeys::Instance();
    const std::size_t before = dated.Patterns().size();
    for (const auto& p : bad) EXPECT_THROW(dated.Register(p), std::invalid_argument) << p.table << "/" << p.key;
    dated.Register({"ADSWindow", "PlayVideoCount_" + d, DateForm::MonthDay});
    dated.Register({"ADSWindow", "PlayVideoCount_" + d, DateForm::MonthDay});
    EXPECT_EQ(dated.Patterns().size(), before + 1);
    EXPECT_EQ(DatedKeys::TodayName("PlayVideoCount_" + d, DateForm::MonthDay), "PlayVideoCount_1_1");
    EXPECT_EQ(DatedKeys::Today(DateForm::YearMonthDay), "2026_1_1");
    EXPECT_EQ(DatedKeys::Today(DateForm::YearWeek), "20261");
}

TEST_F(DatedKeysTest, EveryFormOfTheDate) {
    struct Case {
        int y, m, d;
        const char *monthDay, *yearMonthDay, *yearWeek, *dashed, *digits;
    };
    const Case cases[] = {
        {2026, 3, 7, "3_7", "2026_3_7", "202610", "2026-03-07", "20260307"},
        {2026, 1, 26, "1_26", "2026_1_26", "20265", "2026-01-26", "20260126"},
        // Week 1 starts on 1 January, the next week on the first Monday after it.
        {2025, 12, 29, "12_29", "2025_12_29", "202553", "2025-12-29", "20251229"},
        {2026, 12, 28, "12_28", "2026_12_28", "202653", "2026-12-28", "20261228"},
        {2027, 1, 1, "1_1", "2027_1_1", "20271", "2027-01-01", "20270101"},
        {2027, 1, 3, "1_3", "2027_1_3", "20271", "2027-01-03", "20270103"},
        {2027, 1, 4, "1_4", "2027_1_4", "20272", "2027-01-04", "20270104"},
        {2022, 12, 31, "12_31", "2022_12_31", "202253", "2022-12-31", "20221231"},
        {2023, 1, 1, "1_1", "2023_1_1", "20231", "2023-01-01", "20230101"},
        {2023, 1, 2, "1_2", "2023_1_2", "20232", "2023-01-02", "20230102"},
        // A leap year that starts on a Sunday has a 54th week.
        {2012, 12, 31, "12_31", "2012_12_31", "201254", "2012-12-31", "20121231"},
    };
    for (const auto& c : cases) {
        SetNow(Local(c.y, c.m, c.d, 23, 59, 59));
        const std::string what = c.dashed;
        EXPECT_EQ(DatedKeys::Today(DateForm::MonthDay), c.monthDay) << what;
        EXPECT_EQ(DatedKeys::Today(DateForm::YearMonthDay), c.yearMonthDay) << what;
        EXPECT_EQ(DatedKeys::Today(DateForm::YearWeek), c.yearWeek) << what;
        EXPECT_EQ(DatedKeys::Today(DateForm::DashedDate), c.dashed) << what;
        EXPECT_EQ(DatedKeys::Today(DateForm::DigitDate), c.digits) << what;
    }
}

TEST_F(DatedKeysTest, KeysWithATailAndCountedDays) {
    StartGame();  // Thursday 1 January 2026: week 20261
    std::optional<std::int64_t> day;  // the feature's own day count, not begun
    const std::string d(DatedKeys::kDate), any(DatedKeys::kAny);
    auto& dated = DatedKeys::Instance();
    dated.Register({"Counted", "Day_" + d, DateForm::DayNumber, [&day] { return day; }});
    dated.Register({"Kitchen", "Pot_" + d + "_" + any, DateForm::YearWeek});
    dated.Register({"ODDATA", d + "_" + any, DateForm::DashedDate});
    for (const char* key : {"Day_3", "Day_4", "Day_x", "Day_-1"}) SaveInt("Counted", key, 1);
    for (const char* key : {"Pot_20261_3", "Pot_202552_15", "Pot_Fly", "Pot_20261_", "Pot_202552"})
        SaveInt("Kitchen", key, 1);
    for (const char* key : {"2026-01-01_logindays", "2025-12-31_logindays", "2025-12-31_", "logindays", "video_times"})
        SaveInt("ODDATA", key, 1);

    dated.Sweep();  // no day 0 yet: every counted day stays
    EXPECT_TRUE(Has("Counted", "Day_3"));
    day = 403;
    dated.Sweep();
    EXPECT_TRUE(Has("Counted", "Day_3"));
    day = 404;  // more than 400 days on
    SetNow(Local(2027, 2, 6));
    dated.Sweep();
    struct Row {
        const char *table, *key;
        bool kept;
    };
    const Row rows[] = {
        {"Counted", "Day_3", false},   {"Counted", "Day_4", true},    {"Counted", "Day_x", true},
        {"Counted", "Day_-1", true},   {"Kitchen", "Pot_20261_3", false}, {"Kitchen", "Pot_202552_15", false},
        {"Kitchen", "Pot_Fly", true},  {"Kitchen", "Pot_20261_", true}, {"Kitchen", "Pot_202552", true},
        {"ODDATA", "2026-01-01_logindays", false}, {"ODDATA", "2025-12-31_logindays", false},
        {"ODDATA", "2025-12-31_", true}, {"ODDATA", "logindays", true}, {"ODDATA", "video_times", true},
    };
    for (const auto& r : rows) EXPECT_EQ(Has(r.table, r.key), r.kept) << r.table << "/" << r.key;

    const data::DatedKeyPattern bad[] = {
        {"Counted", "Other_" + d, DateForm::DayNumber},  // no count of days
        {"Kitchen", any + "_" + d, DateForm::YearWeek},  // the tail before the date
        {"Kitchen", "Pot_" + d + "_" + any + "_x", DateForm::YearWeek},
        {"Table_" + any, "Key_" + d, DateForm::MonthDay},
    };
    for (const auto& p : bad) EXPECT_THROW(dated.Register(p), std::invalid_argument) << p.table << "/" << p.key;
}
