// The Christmas activity as the lobby's button opens it: a pick opens its
// gift at once or asks for a task (the draw against 750), a task's gift is
// claimed only at its need and once, the countdown holds the gifts and ends
// a task not claimed in time, the fifth gift of a day closes them, and the
// share task stops being drawn once a share went through. Each gift pays
// one row, with its gain line, exactly once.
#include <fstream>

#include "EventsKill.h"
#include "LobbyEventsFixture.h"

#include "engine/Clock.h"
#include "engine/Random.h"
#include "events/ChristmasActivitiesWindow.h"
#include "events/EventsSocial.h"
#include "framework/CountDownTimerManager.h"
#include "framework/LanguageManager.h"
#include "framework/RecordManager.h"

using namespace eventstest;

namespace {

constexpr const char* kButton = "LevelSceneCanvas/Pages/Content/MainPage/LeftUI/Christmas";
const std::string kWin = "ChristmasActivitiesWindow/";
const std::string kPanel = kWin + "Panel/";
constexpr const char* kTable = ChristmasActivitiesWindow::kTable;

std::int32_t Stored(const char* key, std::int32_t def = 0) { return RecordManager::GetIntRecord(kTable, key, def); }

class ChristmasTest : public LobbyEventsTest {
protected:
    void Prepare() override {
        LobbyEventsTest::Prepare();
        events::SetChristmasLog([this](events::ChristmasLogType t, const std::string& id) {
            logs.push_back(std::string(events::ChristmasLogTypeName(t)) + ":" + id);
        });
    }
    void OpenWindow() {
        engine::Automation::Click(kButton);
        for (int n = 0; n < 30 && !UIManager::GetUI<ChristmasActivitiesWindow>(); ++n) rt().Step(1);
        rt().Step(2);
    }
    // A seed whose next game draw of 0..999 is on the side asked for.
    static std::uint64_t SeedFor(bool task) {
        for (std::uint64_t s = 1;; ++s) {
            engine::Random::Seed(s);
            if ((engine::Random::Range(0, 1000) >= ChristmasActivitiesWindow::kTaskFrom) == task) return s;
        }
    }
    // Gift k picked with the draw falling on the side asked for.
    void Pick(int k, bool task) {
        const std::uint64_t seed = SeedFor(task);
        engine::Random::Seed(seed);
        Press(kPanel + "button" + std::to_string(k));
    }
    // Ends a reward show as the player does, once the box has played.
    void Continue() {
        Wait(2.0f);
        Press(kWin + "rewardMask");
        Wait(0.5f);
    }
    std::int32_t Goods() {
        std::int32_t boosters = 0;
        for (int id = 1; id <= 6; ++id) boosters += U().GetUserPropByID(id);
        return U().GetUserGold() + 1000 * boosters;
    }
    std::string Tip() { return Text(kPanel + "christmasActivitiesTipText"); }
    ButtonAnimation* GiftButton(int k) {
        engine::GameObject* go = Obj(kPanel + "button" + std::to_string(k));
        return go ? go->GetComponent<ButtonAnimation>() : nullptr;
    }
    std::string GiftAnim(int k) {
        engine::GameObject* go = Obj(kPanel + "gift" + std::to_string(k));
        auto* sk = go ? go->GetComponent<engine::SkeletonGraphic>() : nullptr;
        return sk ? sk->AnimationName() : "<none>";
    }
    std::vector<std::string> logs;
};

}  // namespace

TEST_F(ChristmasTest, APickOpensItsGiftBelow750AndAsksForATaskFrom750) {
    struct Case {
        const char* name;
        int gift;
        bool task;
        std::int32_t state;
    };
    const Case cases[] = {
        {"gift 3 below 750 opens at once", 3, false, 6},
        {"gift 1 at or above 750 asks for a task", 1, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UIManager::CloseAllUI(false);
        RecordManager::CleanRecord(kTable);
        RecordManager::CleanRecord(CountDown::c_recordName);
        if (auto* m = CountDownTimerManager::Instance()) m->ClearAllCountDown();
        logs.clear();
        OpenWindow();
        EXPECT_EQ(Tip(), "Please select one of the gifts to open");
        EXPECT_EQ(GiftAnim(1), "dianji");
        const std::int32_t before = Goods();
        shop->calls.clear();
        Pick(c.gift, c.task);
        EXPECT_EQ(Stored("GetGift"), c.state);
        EXPECT_FALSE(ChristmasActivitiesWindow::CheckCountDown()) << "the countdown starts with the pick";
        if (c.task) {
            EXPECT_EQ(Goods(), before) << "a task pays nothing yet";
            EXPECT_EQ(U().GetChristmasNum(), 0);
            EXPECT_TRUE(Shown(kPanel + "taskPanel"));
            EXPECT_EQ(Tip(), "Pick up your Christmas gift after completing your task");
            EXPECT_EQ(Stored("TaskNum", -1), 0);
            ASSERT_EQ(logs.size(), 2u);
            EXPECT_EQ(logs[1].rfind("Select:", 0), 0u);
            EXPECT_NE(logs[1], "Select:Reward");
        } else {
            EXPECT_GT(Goods(), before);
            EXPECT_EQ(U().GetChristmasNum(), 1);
            EXPECT_EQ(GiftAnim(3), "kai");
            EXPECT_EQ(Tip(), "Santa is on his way");
            EXPECT_EQ(logs, (std::vector<std::string>{"Click:", "Select:Reward", "Complete:Reward"}));
            int gains = 0;
            for (const auto& line : shop->calls) gains += line.rfind("AliyunPropLog christmas none", 0) == 0;
            // Sent as the gift pays; the redraws that follow send none.
            Continue();
            Wait(1.0f);
            int after = 0;
            for (const auto& line : shop->calls) after += line.rfind("AliyunPropLog christmas none", 0) == 0;
            EXPECT_EQ(gains, 1);
            EXPECT_EQ(after, 1);
        }
        for (int k = 1; k <= 3; ++k) EXPECT_EQ(GiftButton(k)->btnstate, BtnState::Disabled);
    }
}

TEST_F(ChristmasTest, ATaskIsClaimedOnlyAtItsNeedAndOnce) {
    // A running task: clear two levels, for gift 2.
    OpenWindow();
    Pick(2, true);
    RecordManager::SaveRecord(kTable, "nowTaskIndex", 0);
    RecordManager::SaveRecord(kTable, "TaskNum", 1);
    UIManager::CloseAllUI(false);
    OpenWindow();
    EXPECT_EQ(Text(kPanel + "taskPanel/taskText"), "Clear 2 levels");
    EXPECT_EQ(Text(kPanel + "taskPanel/taskNumText"), "1/2");
    EXPECT_FALSE(Shown(kPanel + "taskPanel/receiveButton"));
    EXPECT_TRUE(Shown(kPanel + "taskPanel/unReceiveButton"));
    const std::int32_t before = Goods();
    // The greyed button takes no claim.
    Press(kPanel + "taskPanel/unReceiveButton");
    UIManager::GetUI<ChristmasActivitiesWindow>()->OnClickReceive();
    EXPECT_EQ(Stored("GetGift"), 2);
    EXPECT_EQ(Goods(), before);

    // Past its need (up to 30) the count shows need/need and the claim pays once.
    U().AddChristmasTaskNum(5);
    UIManager::GetUI<ChristmasActivitiesWindow>()->Refresh();
    EXPECT_EQ(Text(kPanel + "taskPanel/taskNumText"), "2/2");
    ASSERT_TRUE(Shown(kPanel + "taskPanel/receiveButton"));
    Press(kPanel + "taskPanel/receiveButton");
    EXPECT_EQ(Stored("GetGift"), 5);
    EXPECT_EQ(U().GetChristmasNum(), 1);
    const std::int32_t paid = Goods();
    EXPECT_GT(paid, before);
    EXPECT_FALSE(Shown(kPanel + "taskPanel"));
    Continue();
    // The same claim again (a second tap, a reopened window) pays nothing.
    UIManager::GetUI<ChristmasActivitiesWindow>()->OnClickReceive();
    UIManager::CloseAllUI(false);
    OpenWindow();
    EXPECT_FALSE(Shown(kPanel + "taskPanel"));
    EXPECT_EQ(Goods(), paid);
    EXPECT_EQ(U().GetChristmasNum(), 1);
}

TEST_F(ChristmasTest, TheCountdownHoldsTheGiftsAndEndsATaskNotClaimedInTime) {
    OpenWindow();
    Pick(1, true);
    Wait(1.0f);
    const CountDown* clock = CountDownTimerManager::Instance()->GetCountDownTimer(ChristmasActivitiesWindow::kCountDown);
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(Text(kPanel + "countDownTimeText"), clock->GetCurrentTimeHMS());
    EXPECT_NE(Text(kPanel + "countDownTimeText"), "00:00:00");
    // While it runs a pick does nothing.
    Pick(3, false);
    EXPECT_EQ(Stored("GetGift"), 1);
    EXPECT_EQ(U().GetChristmasNum(), 0);
    // It runs out: the unclaimed task is lost and the gifts are offered again.
    U().AddChristmasTaskNum(30);
    engine::Clock::Advance(ChristmasActivitiesWindow::kPeriod + 1);
    rt().Step(2);
    EXPECT_EQ(Text(kPanel + "countDownTimeText"), "00:00:00");
    EXPECT_EQ(Tip(), "Please select one of the gifts to open");
    EXPECT_FALSE(Shown(kPanel + "taskPanel"));
    const std::int32_t before = Goods();
    UIManager::GetUI<ChristmasActivitiesWindow>()->OnClickReceive();
    EXPECT_EQ(Goods(), before) << "a lost task cannot be claimed";
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(GiftButton(k)->btnstate, BtnState::Nomal);
}

// A gift opened, then the clock set to the day before: the countdown never
// shows more than its period and ends that long after the setback.
TEST_F(ChristmasTest, AClockSetBackNeverHoldsTheGiftsLongerThanTheCountdown) {
    OpenWindow();
    Pick(1, true);
    Wait(1.0f);
    engine::Clock::Advance(-86400);
    rt().Step(2);
    const CountDown* clock = CountDownTimerManager::Instance()->GetCountDownTimer(ChristmasActivitiesWindow::kCountDown);
    ASSERT_NE(clock, nullptr);
    EXPECT_LE(clock->GetCurrentTime(), ChristmasActivitiesWindow::kPeriod);
    EXPECT_EQ(Text(kPanel + "countDownTimeText"), clock->GetCurrentTimeHMS());
    engine::Clock::Advance(ChristmasActivitiesWindow::kPeriod + 1);
    rt().Step(2);
    EXPECT_EQ(Text(kPanel + "countDownTimeText"), "00:00:00");
    EXPECT_EQ(Tip(), "Please select one of the gifts to open");
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(GiftButton(k)->btnstate, BtnState::Nomal);
}

TEST_F(ChristmasTest, TheFifthGiftOfADayClosesTheGiftsUntilTomorrow) {
    OpenWindow();
    for (int g = 1; g <= 5; ++g) {
        SCOPED_TRACE("gift " + std::to_string(g));
        Pick(1 + g % 3, false);
        EXPECT_EQ(U().GetChristmasNum(), g);
        Continue();
        engine::Clock::Advance(ChristmasActivitiesWindow::kPeriod + 1);
        rt().Step(2);
    }
    EXPECT_EQ(Stored("GetGift", -1), 0);
    EXPECT_EQ(Tip(), "Today's gift has been all received. Please come back tomorrow");
    EXPECT_EQ(Text(kPanel + "countDownTimeText"), "00:00:00");
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(GiftButton(k)->btnstate, BtnState::Disabled);
    const std::int32_t goods = Goods();
    Pick(2, false);
    EXPECT_EQ(U().GetChristmasNum(), 5);
    EXPECT_EQ(Goods(), goods) << "no sixth gift";
}

TEST_F(ChristmasTest, OnceAShareWentThroughTheShareTaskIsNeverDrawn) {
    RecordManager::SaveRecord(kTable, "todayShare", true);
    OpenWindow();
    for (std::uint64_t s = 1; s <= 40; ++s) {
        RecordManager::SaveRecord(kTable, "GetGift", 0);
        RecordManager::CleanRecord(CountDown::c_recordName);
        CountDownTimerManager::Instance()->ClearAllCountDown();
        UIManager::GetUI<ChristmasActivitiesWindow>()->Refresh();
        Pick(1, true);
        ASSERT_EQ(Stored("GetGift"), 1);
        EXPECT_NE(Stored("nowTaskIndex"), 5);
    }
}

TEST_F(ChristmasTest, StoredValuesNamingNoRowOrTaskReadAsTheirDefaults) {
    RecordManager::SaveRecord(kTable, "RewardID", std::string("id99"));
    RecordManager::SaveRecord(kTable, "nowTaskIndex", 9);
    EXPECT_EQ(ChristmasActivitiesWindow::StoredRewardID(), "id1");
    EXPECT_EQ(ChristmasActivitiesWindow::StoredTaskIndex(), 0);
    RecordManager::SaveRecord(kTable, "GetGift", 2);
    CountDownTimerManager::Instance()->AddCountDownTimer(ChristmasActivitiesWindow::kCountDown, 7200);
    OpenWindow();
    EXPECT_EQ(Text(kPanel + "taskPanel/taskText"), "Clear 2 levels");
}

// A running task's line reads in the player's language, its count filled in.
TEST_F(ChristmasTest, EveryTaskLineReadsInThePlayersLanguage) {
    struct Line {
        const char* lang;
        std::int32_t task;
        const char* text;
    };
    const Line lines[] = {
        {"EN", 1, "Clear 30 red candies"},   {"EN", 5, "Share the event on Facebook"},
        {"DE", 0, "Schaffe 2 Level"},        {"DE", 1, "Entferne 30 rote Bonbons"},
        {"DE", 2, "Entferne 30 gelbe Bonbons"}, {"DE", 3, "Entferne 30 blaue Bonbons"},
        {"DE", 4, "Sammle 3 Sterne"},        {"DE", 5, "Teile das Event auf Facebook"},
        {"JP", 0, "2レベルをクリア"},        {"JP", 2, "黄色いキャンディを30個消す"},
        {"BE", 3, "Прыбяры 30 сініх цукерак"},
    };
    for (const Line& l : lines) {
        SCOPED_TRACE(std::string(l.lang) + " task " + std::to_string(l.task));
        LanguageManager::ChangeLanguage(l.lang);
        RecordManager::SaveRecord(kTable, "GetGift", 2);
        RecordManager::SaveRecord(kTable, "nowTaskIndex", l.task);
        CountDownTimerManager::Instance()->ClearAllCountDown();
        CountDownTimerManager::Instance()->AddCountDownTimer(ChristmasActivitiesWindow::kCountDown, 7200);
        UIManager::CloseAllUI(false);
        OpenWindow();
        EXPECT_EQ(Text(kPanel + "taskPanel/taskText"), l.text);
    }
}

TEST_F(ChristmasTest, TheShippedTableHasRowsOfBothTypesAndWholeNumbers) {
    EXPECT_NO_THROW(ChristmasActivitiesWindow::CheckTable());
}

// ---- kills -------------------------------------------------------------------------------------------

namespace {

using ChristmasKill = KillTest<ChristmasTest>;

// The child: picks gift 2 with an immediate opening and is killed after the
// k-th store write from the press on; it notes the goods it started with.
TEST_F(ChristmasKill, DISABLED_ChildPicksAndIsKilled) {
    const long after = StartChild();
    if (!after) GTEST_SKIP() << "run by the kill table only";
    std::ofstream(dataDir_ / "start_goods") << Goods();
    OpenWindow();
    const std::uint64_t seed = SeedFor(false);
    engine::Random::Seed(seed);
    shoptest::KillAfterStoreWrites(after, dataDir_ / "group_end");
    Press(kPanel + "button2");
    std::_Exit(0);
}

TEST_F(ChristmasKill, AKillAtAnyStoreWriteOfAGiftLeavesItOpenedAndPaidOrNeither) {
    shoptest::RunKillTable("ChristmasKill.DISABLED_ChildPicksAndIsKilled", testsupport::MakeTempDir("xmaskill"),
                           [&](const std::filesystem::path& dir) {
        const long start = shoptest::ReadLong(dir / "start_goods");
        ASSERT_GE(start, 0);
        StartOn(dir);
        const bool opened = U().GetChristmasNum() == 1;
        EXPECT_EQ(Stored("GetGift") == 5, opened);
        EXPECT_EQ(Goods() > start, opened);
        if (!opened) {
            EXPECT_EQ(Goods(), start);
        }
    });
}

}  // namespace
