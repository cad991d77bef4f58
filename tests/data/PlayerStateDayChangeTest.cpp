// Every per-day key of sign-in, adverts, offers, events, pet, daily tasks and
// purchases starts again on a new day, also on the same date a year later;
// every per-week key on a new week. A clock set to another day and back finds
// each of them as it was left.
#include <gtest/gtest.h>

#include <functional>

#include "PlayerStateFixture.h"
#include "data/DatedKeys.h"
#include "data/UserPurchaseData.h"

namespace {

class DayChange : public PlayerStateTest {
protected:
    static UserPurchaseData& P() { return UserPurchaseData::Instance(); }

    struct Counter {
        const char* what;
        std::function<void()> write;
        std::function<std::int32_t()> read;  // 0 on a day without writes
        bool weekly = false;
    };
    static std::vector<Counter> Counters() {
        auto& u = U();
        const auto flag = [](const char* table, const char* prefix, data::DateForm form) {
            return [=] {
                return RecordManager::GetBoolRecord(table, prefix + data::DatedKeys::Today(form), false) ? 1 : 0;
            };
        };
        const auto setFlag = [](const char* table, const char* prefix, data::DateForm form) {
            return [=] { RecordManager::SaveRecord(table, prefix + data::DatedKeys::Today(form), true); };
        };
        return {
            {"sign-in", [&] { u.SetTodySignin(); }, [&] { return u.GetTodaySinin() ? 1 : 0; }},
            {"replay videos", [&] { u.AddRePlayADNum(); }, [&] { return u.GetRePlayADNum(); }},
            {"win videos", [&] { u.AddWinADNum(); }, [&] { return u.GetWinADNum(); }},
            {"replay-win videos", [&] { u.AddRePlayWinADNum(); }, [&] { return u.GetRePlayWinADNum(); }},
            {"buy-lives videos", [&] { u.AddBuyLivesADNum(); }, [&] { return u.GetBuyLivesADNum(); }},
            {"play videos", [&] { u.AddPlayADNum(); }, [&] { return u.GetPlayADNum(); }},
            {"buy-moves videos", [&] { u.AddBuyMoveADNum(); }, [&] { return u.GetBuyMoveADNum(); }},
            {"ads-window videos", [&] { u.AddPlayVideoCountByADSWindow(); },
             [&] { return u.GetPlayVideoCountByADSWindow() + (u.GetCanPlayVideo() ? 0 : 100); }},
            {"ads-window reward", [&] { u.SetADSWindowRandmoReward("8_20"); },
             [&] { return (u.GetADSWindowRandmoReward() ? 1 : 0) + static_cast<int>(u.GetADSWindosRewards().size()); }},
            {"buy-moves offer shown", [&] { u.AddSpecialOfferBuyMoveNum(), u.AddSpecialOfferBuyMoveNum(); },
             [&] { return u.GetSpecialOfferBuyMoveOpen() ? 0 : 1; }},
            {"limited offer shown", [&] { u.AddLimitedOfferNum(), u.AddLimitedOfferNum(); },
             [&] { return u.GetLimitedOfferOpen() ? 0 : 1; }},
            {"wins today", [&] { u.AddGameWinNum(); }, [&] { return u.GetGameWinNum(); }},
            {"losses today", [&] { u.AddGameLoseNum(); }, [&] { return u.GetGameLoseNum(); }},
            {"win-window coin videos", [&] { u.AddWinADCoinNum(2); }, [&] { return u.GetWinADCoinNum(); }},
            {"in-level advert packs", [&] { u.AddGameSceneAdNum(1); }, [&] { return u.GetGameSceneAdNum(); }},
            {"once-a-day marker", [&] { u.SaveRecoredCurrentDay("logindays"); },
             [&] { return u.isSaveRecoredCurrentDay("logindays") ? 1 : 0; }},
            {"advert revenue", [&] { u.SetAdRevenueOneDay(1.25); },
             [&] { return static_cast<std::int32_t>(u.GetAdRevenueOneDay() * 100); }},
            {"star videos", [&] { u.ChangeDailyTask3Star(0); }, [&] { return u.GetWinADStarNum(); }},
            {"Christmas gifts", [&] { u.AddChristmasNum(); }, [&] { return u.GetChristmasNum(); }},
            {"garden opened by itself", setFlag("DailyTaskData", "MiniGardenIsOpen_", data::DateForm::MonthDay),
             flag("DailyTaskData", "MiniGardenIsOpen_", data::DateForm::MonthDay)},
            {"special gift shown", setFlag("DailyTaskData", "SpecialGiftHasOpen", data::DateForm::YearMonthDay),
             flag("DailyTaskData", "SpecialGiftHasOpen", data::DateForm::YearMonthDay)},
            {"daily task claimed", setFlag("DailyTaskData", "Finish_", data::DateForm::MonthDay),
             [&] { return u.GetDailyTaskOpen() ? 0 : 1; }},
            {"pet task", [&] { u.AddTaskNumByType(3, 2); }, [&] { return u.GetTaskNumByKey(3); }},
            {"purchase record wins", [] { P().AddTodayWinNum(); }, [] { return P().GetTodayWinNum(); }},
            {"tips", [] { P().AddTodayTipNum(); }, [] { return P().GetTodayTipNum(); }},
            {"gift bag bought today", [] { P().SetTodayBuyGiftBag(true); },
             [] { return P().GetTodayBuyGiftBag() ? 1 : 0; }},
            {"today's gift bag", [] { P().SetTodayGiftBagID(4); }, [] { return P().GetTodayGiftBagID(); }},
            {"daily task counters", [&] {
                 const std::int32_t counts[] = {3, 1, 0, 0, 2, 3};
                 u.SetDailyTaskOpenDay();
                 u.AddDailyTaskNum(u.GetDailyTaskIndex(), counts, 0);
             },
             [&] { return u.GetDailyTaskNum(u.GetDailyTaskIndex())[0]; }},
            {"garden week wins", week("UserData", "MiniGardenWinNum_", 9), [&] { return u.GetMiniGardenWinNum(); }, true},
            {"carnival week wins", week("GameData", "PaintColorWinNum_", 9), [&] { return u.GetPaintColorWinNum(); },
             true},
            {"kitchen pantry", week("Kitchen", "KitchenFood_", 2, "_4"),
             [] { return Int("Kitchen", "KitchenFood_" + data::DatedKeys::Today(data::DateForm::YearWeek) + "_4", 0); },
             true},
            {"weekend first win",
             [] {
                 RecordManager::SaveRecord("DailyTaskData",
                                           "WeekEndFirstWin_" + data::DatedKeys::Today(data::DateForm::YearWeek), true);
             },
             [&] { return u.GetWeekEndFirstWin() ? 1 : 0; }, true},
        };
    }
    // This week's key of a weekly counter, written as the event adds to it.
    static std::function<void()> week(const char* table, const char* prefix, std::int32_t v, const char* tail = "") {
        return [=] {
            RecordManager::SaveRecord(table, prefix + data::DatedKeys::Today(data::DateForm::YearWeek) + tail, v);
        };
    }
    std::vector<std::int32_t> ReadAll() {
        std::vector<std::int32_t> v;
        for (const auto& c : Counters()) v.push_back(c.read());
        return v;
    }

    void WriteAll() {
        for (const auto& c : Counters()) c.write();
        for (const auto& c : Counters()) ASSERT_NE(c.read(), 0) << c.what;
    }
    void ExpectAll(bool written, const char* when) {
        for (const auto& c : Counters()) EXPECT_EQ(c.read() != 0, written) << c.what << ", " << when;
    }
    void SetUp() override {
        PlayerStateTest::SetUp();
        StartGame();                           // Thursday 1 January 2026
        SaveInt("UserData", "UserLevel", 20);  // the daily task is open
    }
};

}  // namespace

TEST_F(DayChange, MidnightWhileRunningStartsEveryCountAgain) {
    WriteAll();
    SetNow(2026, 1, 1, 23, 59, 59);
    rt().Step(1);
    ExpectAll(true, "the last second of the day");
    SetNow(2026, 1, 2, 0, 0, 1);
    rt().Step(1);
    for (const auto& c : Counters()) {
        if (!c.weekly) {
            EXPECT_EQ(c.read(), 0) << c.what << ", the next day";
        }
    }
}

// The clock moved to the next day, a week on and back, in one run and across
// restarts: every claim and count of the first day (and week) reads as it was
// left, and the other days read their own.
TEST_F(DayChange, AClockRoundTripKeepsEveryDaysClaimsAndCounts) {
    WriteAll();
    const std::vector<std::int32_t> first = ReadAll();
    std::vector<std::int32_t> eighth(first.size(), 0);
    struct Step {
        const char* what;
        int day;  // of January 2026; the 1st is a Thursday, the 8th a week on
        bool restart;
    };
    const Step steps[] = {
        {"the next day", 2, false}, {"a week on", 8, false}, {"back", 1, false},
        {"the next day, restarted", 2, true}, {"a week on, restarted", 8, true}, {"back, restarted", 1, true},
    };
    for (const auto& s : steps) {
        if (s.restart) {
            RestartGameAt(At(2026, 1, s.day, 9));
        } else {
            SetNow(2026, 1, s.day, 9);
            rt().Step(1);
        }
        const auto counters = Counters();
        const std::vector<std::int32_t> now = ReadAll();
        for (std::size_t i = 0; i < counters.size(); ++i) {
            const bool sameWeek = s.day < 5 && counters[i].weekly;
            const std::int32_t want = s.day == 1 || sameWeek ? first[i] : s.day == 8 ? eighth[i] : 0;
            // The advert window's two-minute wait after a video is a countdown,
            // not a dated key: only its count is compared.
            EXPECT_EQ(now[i] % 100, want % 100) << counters[i].what << ", " << s.what;
        }
        if (s.day == 8 && !s.restart) {
            WriteAll();  // that week's own counts, found there again the next time
            eighth = ReadAll();
        }
    }
}

// A win or an advert counted in the first second of a day, before the frame
// that notices the new day: neither that frame nor the next start drops it.
TEST_F(DayChange, CountsMadeAfterMidnightBeforeTheDaysFirstSweepStay) {
    SetNow(2026, 1, 1, 23, 59, 59);
    rt().Step(1);
    SetNow(2026, 1, 2, 0, 0, 1);
    WriteAll();
    rt().Step(1);
    ExpectAll(true, "after the day's first frame");

    SetNow(2026, 1, 3, 0, 0, 1);
    WriteAll();
    RestartGameAt(At(2026, 1, 3, 0, 0, 5));  // closed before the frame that would have swept
    ExpectAll(true, "after a restart on the same day");
    rt().Step(1);
    ExpectAll(true, "after the restarted game's first frame");
}

TEST_F(DayChange, TheSameDateAYearLaterReadsNothingOfLastYear) {
    SetNow(2026, 3, 7, 10);
    rt().Step(1);
    WriteAll();
    RestartGameAt(At(2026, 3, 7, 22));
    ExpectAll(true, "restarted the same day");
    RestartGameAt(At(2027, 3, 7, 10));
    ExpectAll(false, "7 March a year later");
}

TEST_F(DayChange, OnlyDatedKeysGo) {
    // Same tables, names that only look a little like a date.
    RecordManager::SaveRecord("DailyTaskData", "SpecialGiftHasOpen2", true);
    RecordManager::SaveRecord("DailyTaskData", "SpecialGiftHasOpen", true);
    RecordManager::SaveRecord("DailyTaskData", "NoviceGiftHasOpenON", true);
    RecordManager::SaveRecord("DailyTaskData", "GuideFOrMiniGardenIsOpen", true);
    RecordManager::SaveRecord("Kitchen", "KitchenFood_Fly", 7);
    RecordManager::SaveRecord("ODDATA", "logindays", 3);
    RecordManager::SaveRecord("UserPurchaseData", "NowGiftBagID", 2);
    RecordManager::SaveRecord("UserData", "SigninNum", 4);
    RestartGameAt(At(2027, 1, 1));
    EXPECT_TRUE(RecordManager::GetBoolRecord("DailyTaskData", "SpecialGiftHasOpen2", false));
    EXPECT_TRUE(RecordManager::GetBoolRecord("DailyTaskData", "SpecialGiftHasOpen", false));
    EXPECT_TRUE(RecordManager::GetBoolRecord("DailyTaskData", "NoviceGiftHasOpenON", false));
    EXPECT_TRUE(RecordManager::GetBoolRecord("DailyTaskData", "GuideFOrMiniGardenIsOpen", false));
    EXPECT_EQ(Int("Kitchen", "KitchenFood_Fly"), 7);
    EXPECT_EQ(U().getUserLoginDaysTotal(), 3);
    EXPECT_EQ(UserPurchaseData::Instance().GetNowGiftBagID(), 2);
    EXPECT_EQ(U().GetSigninNum(), 4);
}
