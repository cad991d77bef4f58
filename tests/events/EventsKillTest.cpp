// The events' credits with the game really killed: each claim runs in a child
// of this program that stops itself with SIGKILL after every store write from
// the press to the end of the claim's write group in turn; the game started
// again on what the child left has the reward and its bookkeeping both or
// neither, and a second claim, press or delivery pays it exactly once.
#include <cstdlib>
#include <fstream>
#include <functional>

#include "../shop/KillChild.h"
#include "LobbyEventsFixture.h"

#include "data/UserDataDifficult.h"
#include "engine/Clock.h"
#include "events/DailyTaskWindow.h"
#include "events/DifficultLevelWindow.h"
#include "events/MiniGardenGiftWindow.h"
#include "events/MysteriouskitchenWindow.h"
#include "events/PaintCarnivalWindow.h"
#include "framework/RecordManager.h"

using namespace eventstest;
using shoptest::KillAfterStoreWrites;
using shoptest::ReadLong;
using shoptest::RunKillTable;

namespace {

constexpr double kDay = 86400;
// The fixture starts on Thursday 1 January 2026, 09:00.
constexpr double kThursday = testsupport::EngineTest::kStartTime;
constexpr double kSaturday = kThursday + 2 * kDay;
constexpr double kMonday = kThursday + 4 * kDay;

class EventsKill : public LobbyEventsTest {
protected:
    // The game started on `dir` at `now`, as a start with --data-dir.
    void StartOn(const std::filesystem::path& dir, double now) {
        StopRuntime();
        std::error_code ec;
        std::filesystem::remove_all(dataDir_, ec);
        dataDir_ = dir;
        StartRuntime(now);
        Boot();
        shop->videoAvailable = true;
    }
    // In a child of the kill table: the game on the table's folder at `now`.
    // False when the test runs on its own.
    bool StartChild(double now) {
        const char* dir = std::getenv(shoptest::kKillDirVar);
        if (!dir || !std::getenv(shoptest::kKillAfterVar)) return false;
        StartOn(dir, now);
        return true;
    }
    // From here on the child dies at the table's store write.
    void ArmKill() {
        KillAfterStoreWrites(std::atol(std::getenv(shoptest::kKillAfterVar)), dataDir_ / "group_end");
    }
    // In the child: notes the goods, makes the claim to be killed in, and
    // ends as an unkilled run does.
    [[noreturn]] void ClaimKilled(const std::function<void()>& claim) {
        NoteGoods();
        ArmKill();
        claim();
        rt().Step(5);
        std::_Exit(0);
    }
    // The same for a video's reward, asked for by `button` and delivered twice.
    [[noreturn]] void VideoRewardKilled(const std::string& button) {
        Press(button);
        if (shop->pending.size() != 1) std::_Exit(3);
        ClaimKilled([this] {
            shop->Finish(true);
            shop->Finish(true);
        });
    }
    // What the child had before its claim, for the parent to compare with.
    void Note(const std::string& name, long value) { std::ofstream(dataDir_ / name) << value; }
    static long Noted(const std::filesystem::path& dir, const std::string& name) {
        const long v = ReadLong(dir / name);
        EXPECT_GE(v, 0) << name;
        return v;
    }
    void NoteGoods() {
        Note("gold", U().GetUserGold());
        for (int id = 1; id <= 9; ++id) Note("p" + std::to_string(id), U().GetUserPropByID(id));
    }
    std::int32_t Prop(std::int32_t id) { return U().GetUserPropByID(id); }
    // The lobby scene again, with no popup in the way.
    void Lobby() {
        rt().LoadSceneNow(ApplicationManager::LevelScene);
        rt().Step(3);
        UIManager::CloseAllUI(false);
        rt().Step(1);
    }
    // The kill table of `child`; `check` looks at what one killed child left
    // and tells Saw whether its claim was paid. The kills before the commit
    // of the claim's group leave it unpaid, the later ones paid: both show.
    void KillTable(const std::string& child, const std::function<void(const std::filesystem::path&)>& check) {
        paid_ = unpaid_ = 0;
        RunKillTable(child, testsupport::MakeTempDir("kill"), check);
        EXPECT_GT(paid_, 0);
        EXPECT_GT(unpaid_, 0);
    }
    void Saw(bool paid) { ++(paid ? paid_ : unpaid_); }
    int paid_ = 0, unpaid_ = 0;
    template <class W>
    W* OpenByButton(const char* button) {
        engine::Automation::Click(button);
        for (int n = 0; n < 30 && !UIManager::GetUI<W>(); ++n) rt().Step(1);
        rt().Step(1);
        return UIManager::GetUI<W>();
    }
};

// ---- the hard-level ladder ------------------------------------------------------------------------

const std::string kLadderTake = "DifficultLevelWindow/Panel/rewardNumObj/rewardBtn";

// Seven hard levels passed, one pack taken: pack 2 (150 gold, one bomb) waits.
TEST_F(EventsKill, DISABLED_LadderChild) {
    if (!StartChild(kThursday)) GTEST_SKIP() << "run by the kill table only";
    UserDataDifficult::Instance().SetUserLevel(7);
    RecordManager::SaveRecord(UserDataDifficult::c_table, "RewardCount", 1);
    Lobby();
    LobbyServices::Windows().Open("DifficultLevelWindow");
    rt().Step(2);
    ClaimKilled([] { engine::Automation::Click(Normal(kLadderTake)); });
}

TEST_F(EventsKill, ALadderPackKilledAtAnyWriteIsTakenOnce) {
    KillTable("EventsKill.DISABLED_LadderChild", [&](const auto& dir) {
        const long gold = Noted(dir, "gold"), bombs = Noted(dir, "p2");
        StartOn(dir, kThursday);
        auto& ladder = UserDataDifficult::Instance();
        const bool taken = ladder.GetRewardCount() == 2;
        Saw(taken);
        if (!taken) {
            EXPECT_EQ(ladder.GetRewardCount(), 1);
            EXPECT_EQ(U().GetUserGold(), gold);
            EXPECT_EQ(Prop(2), bombs);
        }
        LobbyServices::Windows().Open("DifficultLevelWindow");
        rt().Step(2);
        // The pack waits exactly when it was not taken; taking it pays once.
        EXPECT_EQ(Shown(kLadderTake), !taken);
        if (!taken) Press(kLadderTake, 1);
        EXPECT_EQ(ladder.GetRewardCount(), 2);
        EXPECT_EQ(U().GetUserGold(), gold + 150);
        EXPECT_EQ(Prop(2), bombs + 1);
        Wait(3.0f);
        EXPECT_EQ(U().GetUserGold(), gold + 150);
    });
}

// ---- daily tasks ----------------------------------------------------------------------------------

constexpr const char* kDailyButton = "LevelSceneCanvas/Pages/Content/MainPage/LeftUI/DailyTask";
const std::string kDaily = "DailyTaskWindow/Panel/";
constexpr const char* kDailyTable = "DailyTaskData";
// Monday 5 January: 20 levels won of 20, 30 gold or 60 by video.
constexpr double kDailyDay = kMonday;

bool DailyFinished() { return RecordManager::GetBoolRecord(kDailyTable, DailyTaskWindow::FinishKeyToday(), false); }

class DailyKill : public EventsKill {
protected:
    void OpenDaily() {
        U().SetUserLevel(20);
        RecordManager::SaveRecord(kDailyTable, "dailytaskinfos_start_day", std::string("2025-12-29"));
        const std::string day = std::to_string(U().GetDailyTaskIndex());
        RecordManager::SaveRecord(kDailyTable, "dailytaskinfos_compnum_" + day, std::string("0-20-0-0-0-0-3"));
        RecordManager::SaveRecord(kDailyTable, "dailytaskinfos_prevprogress_" + day, 20);
        Lobby();
        ASSERT_NE(OpenByButton<DailyTaskWindow>(kDailyButton), nullptr);
    }
    std::int32_t Fetched() { return U().GetDailyTaskFetched(U().GetDailyTaskIndex()); }
    // What a killed claim of `kind` (1 the plain claim, 2 the video) left:
    // all of it or none of it. True when it was paid.
    bool PaidWhole(const std::filesystem::path& dir, std::int32_t kind, std::int32_t gold) {
        const long before = Noted(dir, "gold");
        StartOn(dir, kDailyDay);
        const bool paid = Fetched() == kind;
        Saw(paid);
        if (!paid) {
            EXPECT_EQ(Fetched(), 0);
        }
        EXPECT_EQ(DailyFinished(), paid);
        EXPECT_EQ(U().GetUserGold(), before + (paid ? gold : 0));
        return paid;
    }
};

TEST_F(DailyKill, DISABLED_PlainClaimChild) {
    if (!StartChild(kDailyDay)) GTEST_SKIP() << "run by the kill table only";
    OpenDaily();
    ClaimKilled([] { engine::Automation::Click(Normal(kDaily + "claimNormal")); });
}

TEST_F(DailyKill, DISABLED_VideoClaimChild) {
    if (!StartChild(kDailyDay)) GTEST_SKIP() << "run by the kill table only";
    OpenDaily();
    VideoRewardKilled(kDaily + "claimAds");
}

TEST_F(DailyKill, APlainClaimKilledAtAnyWriteIsPaidOnce) {
    KillTable("DailyKill.DISABLED_PlainClaimChild", [&](const auto& dir) {
        const long gold = Noted(dir, "gold");
        if (!PaidWhole(dir, 1, 30)) {
            ASSERT_NE(OpenByButton<DailyTaskWindow>(kDailyButton), nullptr);
            Press(kDaily + "claimNormal", 1);
        }
        EXPECT_EQ(Fetched(), 1);
        EXPECT_TRUE(DailyFinished());
        EXPECT_EQ(U().GetUserGold(), gold + 30);
    });
}

TEST_F(DailyKill, AVideoClaimKilledAtAnyWriteIsPaidOnceEvenDeliveredTwice) {
    KillTable("DailyKill.DISABLED_VideoClaimChild", [&](const auto& dir) {
        const long gold = Noted(dir, "gold");
        if (!PaidWhole(dir, 2, 60)) {
            // The video watched again, its reward delivered twice.
            ASSERT_NE(OpenByButton<DailyTaskWindow>(kDailyButton), nullptr);
            Press(kDaily + "claimAds");
            ASSERT_EQ(shop->pending.size(), 1u);
            shop->Finish(true);
            shop->Finish(true);
        }
        EXPECT_EQ(Fetched(), 2);
        EXPECT_TRUE(DailyFinished());
        EXPECT_EQ(U().GetUserGold(), gold + 60);
    });
}

// ---- the kitchen ----------------------------------------------------------------------------------

constexpr const char* kKitchenButton = "LevelSceneCanvas/Pages/Content/MainPage/RightUI/Column/Content/Kitchen";
const std::string kKitchen = "MysteriouskitchenWindow/Panel/";
constexpr const char* kKitchenTable = "Kitchen";
const std::string kDish2 = kKitchen + "row2/Dish2/DishBtn2";

std::string FoodKey(std::int32_t slot) {
    return "KitchenFood_" + std::to_string(UserData::GetCurrentWeek()) + "_" + std::to_string(slot);
}
std::int32_t Food(std::int32_t slot) { return RecordManager::GetIntRecord(kKitchenTable, FoodKey(slot), 0); }
std::int32_t Pantry() {
    std::int32_t n = 0;
    for (int i = 1; i <= 15; ++i) n += Food(i);
    return n;
}

class KitchenKill : public EventsKill {
protected:
    // Thursday, the kitchen's tutorial seen, next level 29, the kitchen open.
    void OpenKitchen() {
        U().SetUserLevel(28);
        RecordManager::SaveRecord(kKitchenTable, "GuideKitchenIsOpen", true);
        Lobby();
        ASSERT_NE(OpenByButton<MysteriouskitchenWindow>(kKitchenButton), nullptr);
    }
};

// Dish 2: ingredients 3 and 4 for boosters 2 and 1.
TEST_F(KitchenKill, DISABLED_CookChild) {
    if (!StartChild(kThursday)) GTEST_SKIP() << "run by the kill table only";
    RecordManager::SaveRecord(kKitchenTable, FoodKey(3), 1);
    RecordManager::SaveRecord(kKitchenTable, FoodKey(4), 2);
    OpenKitchen();
    ClaimKilled([] { engine::Automation::Click(Normal(kDish2)); });
}

TEST_F(KitchenKill, DISABLED_VideoIngredientChild) {
    if (!StartChild(kThursday)) GTEST_SKIP() << "run by the kill table only";
    OpenKitchen();
    VideoRewardKilled(kKitchen + "adButtonObj");
}

TEST_F(KitchenKill, ADishKilledAtAnyWriteIsCookedAndPaidOnce) {
    KillTable("KitchenKill.DISABLED_CookChild", [&](const auto& dir) {
        const long p1 = Noted(dir, "p1"), p2 = Noted(dir, "p2");
        StartOn(dir, kThursday);
        const bool cooked = Food(3) == 0;
        Saw(cooked);
        EXPECT_EQ(Food(4), cooked ? 1 : 2);
        EXPECT_EQ(Prop(1), p1 + (cooked ? 1 : 0));
        EXPECT_EQ(Prop(2), p2 + (cooked ? 1 : 0));
        // The dish again: cooked when it was not, only its hint when it was.
        OpenKitchen();
        Press(kDish2, 1);
        Wait(6.0f);
        EXPECT_EQ(Food(3), 0);
        EXPECT_EQ(Food(4), 1);
        EXPECT_EQ(Prop(1), p1 + 1);
        EXPECT_EQ(Prop(2), p2 + 1);
    });
}

TEST_F(KitchenKill, TheVideoIngredientKilledAtAnyWriteComesOnceADay) {
    KillTable("KitchenKill.DISABLED_VideoIngredientChild", [&](const auto& dir) {
        StartOn(dir, kThursday);
        const bool paid = RecordManager::GetBoolRecord(kKitchenTable, MysteriouskitchenWindow::TodayKey(), false);
        Saw(paid);
        EXPECT_EQ(Pantry(), paid ? 1 : 0);
        OpenKitchen();
        EXPECT_EQ(Shown(kKitchen + "adButtonObj"), !paid);
        if (!paid) {
            Press(kKitchen + "adButtonObj");
            ASSERT_EQ(shop->pending.size(), 1u);
            shop->Finish(true);
            shop->Finish(true);
            rt().Step(30);
        }
        EXPECT_TRUE(RecordManager::GetBoolRecord(kKitchenTable, MysteriouskitchenWindow::TodayKey(), false));
        EXPECT_EQ(Pantry(), 1);
    });
}

// ---- paint carnival and mini garden: the gifts paid on opening ------------------------------------

// Monday, week 20262: 16 wins with stage end 3 paid, so the gifts of 8
// (booster 2) and 16 (boosters 1 and 2) are owed.
constexpr const char* kPaintTable = "GameData";
const std::string kPaintWeek = "20262";

std::int32_t PaintPaid() { return RecordManager::GetIntRecord(kPaintTable, "PaintColorRewardPaid_" + kPaintWeek, -1); }

class PaintKill : public EventsKill {
protected:
    void OpenPaint() {
        LobbyServices::Windows().Open("PaintCarnivalWindow");
        rt().Step(1);
    }
};

TEST_F(PaintKill, DISABLED_OpeningChild) {
    if (!StartChild(kMonday)) GTEST_SKIP() << "run by the kill table only";
    U().SetUserLevel(30);
    RecordManager::SaveRecord(kPaintTable, "GuideFOrPaintColorIsOpen", true);
    RecordManager::SaveRecord(kPaintTable, "PaintColorWinNum_" + kPaintWeek, 16);
    RecordManager::SaveRecord(kPaintTable, "PaintColorRewardIsOpen_" + kPaintWeek, 16);
    RecordManager::SaveRecord(kPaintTable, "PaintColorRewardPaid_" + kPaintWeek, 3);
    Lobby();
    ClaimKilled([this] { OpenPaint(); });
}

TEST_F(PaintKill, TheGiftsKilledAtAnyWriteOfTheOpeningArePaidOnce) {
    KillTable("PaintKill.DISABLED_OpeningChild", [&](const auto& dir) {
        const long p1 = Noted(dir, "p1"), p2 = Noted(dir, "p2");
        StartOn(dir, kMonday);
        const bool paid = PaintPaid() == 16;
        Saw(paid);
        if (!paid) {
            EXPECT_EQ(PaintPaid(), 3);
        }
        EXPECT_EQ(U().GetPaintColorIsOpen(), !paid) << "a gift waits exactly when it was not paid";
        EXPECT_EQ(Prop(1), p1 + (paid ? 1 : 0));
        EXPECT_EQ(Prop(2), p2 + (paid ? 2 : 0));
        UIManager::CloseAllUI(false);
        rt().Step(1);
        OpenPaint();
        Wait(6.0f);
        UIManager::CloseAllUI(false);
        rt().Step(1);
        OpenPaint();
        EXPECT_EQ(PaintPaid(), 16);
        EXPECT_EQ(Prop(1), p1 + 1);
        EXPECT_EQ(Prop(2), p2 + 2);
    });
}

// Saturday, week 20261: 16 wins with stage end 3 paid, so the gifts of 8
// (booster 1) and 16 (boosters 1 and 3) are owed.
const std::string kGardenWeek = "20261";

std::int32_t GardenPaid() { return RecordManager::GetIntRecord("UserData", "MiniGardenRewardPaid_" + kGardenWeek, -1); }

TEST_F(EventsKill, DISABLED_GardenGiftChild) {
    if (!StartChild(kSaturday)) GTEST_SKIP() << "run by the kill table only";
    U().SetUserLevel(18);
    RecordManager::SaveRecord(kDailyTable, "GuideFOrMiniGardenIsOpen", true);
    RecordManager::SaveRecord("UserData", "MiniGardenWinNum_" + kGardenWeek, 16);
    RecordManager::SaveRecord("UserData", "MiniGardenRewardIsOpen_" + kGardenWeek, 16);
    RecordManager::SaveRecord("UserData", "MiniGardenRewardPaid_" + kGardenWeek, 3);
    Lobby();
    ClaimKilled([] { LobbyServices::Windows().Open("MiniGardenGiftWindow"); });
}

TEST_F(EventsKill, TheGardenGiftsKilledAtAnyWriteOfTheOpeningArePaidOnce) {
    KillTable("EventsKill.DISABLED_GardenGiftChild", [&](const auto& dir) {
        const long p1 = Noted(dir, "p1"), p3 = Noted(dir, "p3");
        StartOn(dir, kSaturday);
        const bool paid = GardenPaid() == 16;
        Saw(paid);
        if (!paid) {
            EXPECT_EQ(GardenPaid(), 3);
        }
        EXPECT_EQ(U().GetFlowerOpen(), !paid) << "a gift waits exactly when it was not paid";
        EXPECT_EQ(Prop(1), p1 + (paid ? 2 : 0));
        EXPECT_EQ(Prop(3), p3 + (paid ? 1 : 0));
        UIManager::CloseAllUI(false);
        rt().Step(1);
        LobbyServices::Windows().Open("MiniGardenGiftWindow");
        rt().Step(1);
        EXPECT_EQ(GardenPaid(), 16);
        EXPECT_EQ(Prop(1), p1 + 2);
        EXPECT_EQ(Prop(3), p3 + 1);
    });
}

}  // namespace
