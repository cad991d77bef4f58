// Regular lives and their regeneration clock, box lives, unlimited-life time.
#include <gtest/gtest.h>

#include "PlayerStateFixture.h"
#include "framework/CountDownTimerManager.h"

namespace {

using Lives = PlayerStateTest;

std::vector<std::string> Names(const std::vector<BoxLife>& lives) {
    std::vector<std::string> out;
    for (const auto& l : lives) out.push_back(l.name);
    return out;
}
std::vector<std::int32_t> Indexes(const std::vector<BoxLife>& lives) {
    std::vector<std::int32_t> out;
    for (const auto& l : lives) out.push_back(l.index);
    return out;
}

std::string BoxText() { return RecordManager::GetStringRecord("UserData", "UserBoxLifeStr", ""); }

}  // namespace

TEST_F(Lives, RegenerateOnePerPeriodAcrossRestarts) {
    // Lives spent from full at T start the clock "Life_1"; later the lobby's
    // step runs, in the same run or as the first frame of a restarted game.
    struct Case {
        const char* what;
        std::int32_t livesLeft;
        double later;
        bool restart;
        std::int32_t lives;
        std::int64_t clockLeft;  // seconds to the next life afterwards
    };
    const Case cases[] = {
        {"one second short", 4, 1799, false, 4, 1},
        {"one period", 4, 1800, false, 5, 1800},
        {"two periods and a part: the part is dropped", 2, 5000, true, 4, 1800},
        {"five periods for one missing life", 4, 10000, true, 5, 1800},
        {"from nothing to full", 0, 5 * 1800 + 100, true, 5, 1800},
        // Never more than one period to wait, however far back.
        {"clock moved back", 3, -600, true, 3, 1800},
    };
    for (const auto& c : cases) {
        RestartAt(T);
        RecordManager::CleanAllRecord();
        U().InitUserData();
        U().DelUserLife(5 - c.livesLeft);
        ClearCalls();
        if (c.restart) RestartAt(T + c.later);
        else SetNow(T + c.later);
        U().UpdataUserLife();
        EXPECT_EQ(U().GetUserLife(), c.lives) << c.what;
        EXPECT_EQ(U().GetLifeCountDown()->GetCurrentTime(), c.clockLeft) << c.what;
        EXPECT_EQ(Events(GameEventEnum::LifeChange), c.lives > c.livesLeft ? 1 : 0) << c.what;
        EXPECT_TRUE(U().GetUserBoxLife().empty()) << c.what;  // regeneration never makes box lives
    }
}

TEST_F(Lives, TheClockStartsWhenALifeIsSpentFromFull) {
    U().InitUserData();
    // A new player has no clock until one is needed.
    EXPECT_EQ(CountDownTimerManager::Instance() ? CountDownTimerManager::Instance()->GetCountDownTimer("Life_1")
                                                : nullptr,
              nullptr);
    SetNow(T + 100);
    U().DelUserLife(1);
    EXPECT_EQ(Int("CountDownTimer", "CoolDownTime_Life_1"), 1800);
    EXPECT_EQ(RecordManager::GetLongRecord("CountDownTimer", "StartTime_Life_1", 0), std::int64_t(T) + 100);

    // Below full, spending does not touch it.
    SetNow(T + 1000);
    U().DelUserLife(1);
    EXPECT_EQ(U().GetLifeCountDown()->StartTime(), std::int64_t(T) + 100);
    SetNow(T + 100 + 3600);
    U().UpdataUserLife();
    EXPECT_EQ(U().GetUserLife(), 5);
    EXPECT_EQ(U().GetLifeCountDown()->StartTime(), std::int64_t(T) + 3700);

    // Full lives do not regenerate, and the clock runs on untouched.
    SetNow(T + 20000);
    U().UpdataUserLife();
    EXPECT_EQ(U().GetUserLife(), 5);
    EXPECT_EQ(U().GetLifeCountDown()->StartTime(), std::int64_t(T) + 3700);
    // Spending from full again restarts it from now.
    U().DelUserLife(1);
    EXPECT_EQ(U().GetLifeCountDown()->StartTime(), std::int64_t(T) + 20000);
}

TEST_F(Lives, NegativeLivesAreStoredAsZero) {
    SaveInt("UserData", "UserLife", 2);
    U().DelUserLife(3);
    EXPECT_EQ(U().GetUserLife(), 0);
    U().SetUserLife(-1);
    EXPECT_EQ(Int("UserData", "UserLife"), 0);
}

TEST_F(Lives, WhatDoesNotFitUnderFiveBecomesBoxLives) {
    struct Case {
        std::int32_t lives, boxStored, add;
        const char* name;
        std::int32_t livesAfter;
        std::vector<std::string> newBoxes;
        int lifeEvents;
    };
    const Case cases[] = {
        {3, 0, 4, "Victory", 5, {"Victory", "Victory"}, 3},
        {5, 0, 1, "Win", 5, {"Win"}, 2},
        {5, 20, 2, "Level", 5, {}, 1},  // the box is full: nothing stored, still told
        {5, 18, 5, "CDK", 5, {"CDK", "CDK"}, 3},
        {2, 0, 2, "Signin", 4, {}, 1},
        {2, 0, -3, "Signin", 0, {}, 1},
        {5, 0, 0, "Win", 5, {}, 1},
    };
    for (const auto& c : cases) {
        std::string stored;
        for (int i = 0; i < c.boxStored; ++i) stored += std::to_string(i) + "#Star Chest|";
        RecordManager::SaveRecord("UserData", "UserBoxLifeStr", stored);
        SaveInt("UserData", "UserLife", c.lives);
        ClearCalls();
        U().AddUserLife(c.add, c.name);
        EXPECT_EQ(U().GetUserLife(), c.livesAfter) << c.name << " " << c.add;
        auto names = Names(U().GetUserBoxLife());
        std::vector<std::string> added(names.begin() + c.boxStored, names.end());
        EXPECT_EQ(added, c.newBoxes) << c.name << " " << c.add;
        EXPECT_EQ(Events(GameEventEnum::LifeChange), c.lifeEvents) << c.name << " " << c.add;
        EXPECT_TRUE(cloud_->calls.empty());
    }
}

TEST_F(Lives, BoxLivesKeepTheirIndexesAndOrder) {
    for (const char* n : {"Victory", "Team Life", "AD Life"}) U().AddUserBoxLife(n);
    EXPECT_EQ(BoxText(), "0#Victory|1#Team Life|2#AD Life|");
    EXPECT_EQ(U().GetUserBoxLife(), (std::vector<BoxLife>{{0, "Victory"}, {1, "Team Life"}, {2, "AD Life"}}));

    U().DelUserBoxLife(1);
    EXPECT_EQ(Indexes(U().GetUserBoxLife()), (std::vector<std::int32_t>{0, 2}));
    U().AddUserBoxLife("GameCode");  // one more than the largest index
    EXPECT_EQ(Indexes(U().GetUserBoxLife()), (std::vector<std::int32_t>{0, 2, 3}));
    U().DelUserBoxLife(-1);  // the first one
    EXPECT_EQ(BoxText(), "2#AD Life|3#GameCode|");
    U().DelUserBoxLife(7);  // no such index: rewritten unchanged
    EXPECT_EQ(BoxText(), "2#AD Life|3#GameCode|");

    ClearCalls();
    RecordManager::SaveRecord("UserData", "UserBoxLifeStr", "");
    U().DelUserBoxLife(0);
    EXPECT_EQ(BoxText(), "");
    EXPECT_TRUE(Has("UserData", "UserBoxLifeStr"));
    EXPECT_EQ(Events(GameEventEnum::LifeChange), 1);
    U().AddUserBoxLife("Buy Life");
    EXPECT_EQ(BoxText(), "0#Buy Life|");
}

TEST_F(Lives, ADamagedBoxLifeIsLeftOutNotFatal) {
    RecordManager::SaveRecord("UserData", "UserBoxLifeStr", "0#Victory|x#Broken|junk|4#Win|");
    EXPECT_EQ(U().GetUserBoxLife(), (std::vector<BoxLife>{{0, "Victory"}, {4, "Win"}}));
    EXPECT_TRUE(log_->Contains("x#Broken"));
    U().AddUserBoxLife("Level");
    EXPECT_EQ(U().GetUserBoxLife().back(), BoxLife(5, "Level"));
    U().DelUserBoxLife(4);
    EXPECT_EQ(BoxText(), "0#Victory|x#Broken|5#Level|");
}

TEST_F(Lives, UnlimitedTimeAddsUpAndRunsWhileClosed) {
    // With no countdown.
    EXPECT_FALSE(U().GetInfiniteLife());
    EXPECT_EQ(U().GetInfiniteLifeTime(), "00:00:00");

    struct Step {
        double at;
        float addMinutes;  // 0: only look
        bool restart;
        bool running;
        const char* left;
    };
    const Step steps[] = {
        {T, 0.5f, false, true, "00:00:30"},
        {T + 29, 0, false, true, "00:00:01"},
        {T + 30, 0, false, false, "00:00:00"},
        {T + 100, 10, false, true, "00:10:00"},     // over: a new pack counts from now
        {T + 100, 60, false, true, "01:10:00"},     // running: added to what is left
        {T + 1900, 0, true, true, "00:40:00"},      // time runs while the game is closed
        {T + 1900, 1.15f, false, true, "00:41:09"}, // minutes of a pack cut to whole seconds
        {T + 4369, 0, true, false, "00:00:00"},
    };
    for (const auto& s : steps) {
        if (s.restart) RestartAt(s.at);
        else SetNow(s.at);
        if (s.addMinutes != 0) U().AddInfiniteLifeTime(s.addMinutes);
        EXPECT_EQ(U().GetInfiniteLife(), s.running) << s.at - T;
        EXPECT_EQ(U().GetInfiniteLifeTime(), s.left) << s.at - T;
    }
}

TEST_F(Lives, RefillCountAndFirstLifeFlag) {
    EXPECT_TRUE(U().GetIsFirstLifeAdd());
    U().AddRefillLifeTime();
    U().AddRefillLifeTime();
    EXPECT_EQ(U().GetRefillLifeTime(), 2);
    RestartAt(T + 5);
    EXPECT_EQ(U().GetRefillLifeTime(), 2);
}
