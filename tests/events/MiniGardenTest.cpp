// The mini garden's two windows: the overview's stages, guide and tips, and
// the gift window, which pays every stage end reached and not yet paid, with
// its disarm, in one write group when it opens, then shows the last of them.
#include "LobbyEventsFixture.h"

#include "data/DatedKeys.h"
#include "engine/Clock.h"
#include "events/MiniGardenGiftWindow.h"
#include "events/MiniGardenNewWindow.h"
#include "framework/RecordManager.h"
#include "lobby/LevelScene.h"
#include "lobby/LevelSceneFX.h"

using namespace eventstest;

namespace {

// Saturday 3 January 2026, week 20261.
constexpr int kSaturday = 2;
const std::string kWeek = "20261";
const std::string kNew = "MiniGardenNewWindow/Panel/";
const std::string kGift = "MiniGardenGiftWindow/Panel/";

class MiniGardenTest : public LobbyEventsTest {
protected:
    void Weekend(std::int32_t total, std::int32_t armed = 0, std::int32_t paid = 0, bool guideSeen = true) {
        UIManager::CloseAllUI(false);
        engine::Clock::Set(kStartTime + kSaturday * 86400.0);
        rt().Step(1);
        U().SetUserLevel(18);
        RecordManager::SaveRecord("DailyTaskData", "GuideFOrMiniGardenIsOpen", guideSeen);
        RecordManager::SaveRecord("UserData", "MiniGardenWinNum_" + kWeek, total);
        RecordManager::SaveRecord("UserData", "MiniGardenRewardIsOpen_" + kWeek, armed);
        RecordManager::SaveRecord("UserData", "MiniGardenRewardPaid_" + kWeek, paid);
        rt().LoadSceneNow(ApplicationManager::LevelScene);
        rt().Step(3);
        UIManager::CloseAllUI(false);
        rt().Step(1);
    }
    template <class W>
    W* Open(const char* name) {
        LobbyServices::Windows().Open(name);
        rt().Step(1);
        return UIManager::GetUI<W>();
    }
    static std::int32_t Key(const std::string& prefix) {
        return RecordManager::GetIntRecord("UserData", prefix + kWeek, -1);
    }
    int FlyingIcons() {
        int n = 0;
        engine::Transform* layer = LevelSceneFX::Instance()->fxParent->transform();
        for (int i = 0; i < layer->childCount(); ++i) n += layer->GetChild(i)->gameObject()->name().rfind("GiveProps", 0) == 0;
        return n;
    }
    std::string FlowerPic(int k) {
        auto* img = Img(kNew + "row" + std::to_string(k <= 3 ? 1 : 2) + "/stage" + std::to_string(k) + "/flower" + std::to_string(k));
        return img && img->sprite() ? img->sprite()->name().substr(24) : "?";
    }
    std::string Stage(int k) { return kNew + "row" + std::to_string(k <= 3 ? 1 : 2) + "/stage" + std::to_string(k) + "/"; }
};

}  // namespace

TEST_F(MiniGardenTest, TheOverviewShowsEachStageFinishedCurrentOrAhead) {
    struct Case {
        std::int32_t total;
        int finished;  // stages finished
        const char* currentText;
    };
    const Case cases[] = {
        {0, 0, "<color=red>0</color> <color=white>/ 3</color>"},
        {8, 2, "<color=red>0</color> <color=white>/ 8</color>"},
        {20, 3, "<color=red>4</color> <color=white>/ 10</color>"},
        {53, 6, ""},
        {60, 6, ""},
    };
    const char* sizes[] = {"3", "5", "8", "10", "12", "15"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.total);
        Weekend(c.total);
        ASSERT_NE(Open<MiniGardenNewWindow>("MiniGardenNewWindow"), nullptr);
        for (int k = 1; k <= 6; ++k) {
            SCOPED_TRACE(k);
            const bool done = k <= c.finished;
            EXPECT_EQ(FlowerPic(k), "pic_" + std::to_string(k) + (done ? "a" : ""));
            EXPECT_EQ(Shown(Stage(k) + "libaoObj" + std::to_string(k)), !done);
            const std::string text = Text(Stage(k) + "flowerText" + std::to_string(k));
            if (done) EXPECT_EQ(text, std::string("<color=green>") + sizes[k - 1] + "/" + sizes[k - 1] + "</color>");
            else if (k == c.finished + 1) EXPECT_EQ(text, c.currentText);
            else EXPECT_EQ(text, std::string("<color=red>0</color> <color=white>/ ") + sizes[k - 1] + "</color>");
        }
    }
}

TEST_F(MiniGardenTest, TheFirstOpeningPlaysTheGuideWithoutItsButtonsAndATipHidesOnTime) {
    Weekend(4, 0, 3, false);
    ASSERT_NE(Open<MiniGardenNewWindow>("MiniGardenNewWindow"), nullptr);
    EXPECT_TRUE(RecordManager::GetBoolRecord("DailyTaskData", "GuideFOrMiniGardenIsOpen", false));
    EXPECT_TRUE(Shown("MiniGardenNewWindow/guideObj"));
    EXPECT_FALSE(Shown(kNew + "CloseBtn"));
    EXPECT_FALSE(Shown(kNew + "guideButtonObj"));
    EXPECT_TRUE(UIManager::GetUI<MiniGardenNewWindow>()->OnLobbyBackKey());
    Wait(3.0f);
    ASSERT_TRUE(Shown("MiniGardenNewWindow/guideObj/continueObj"));
    Press("MiniGardenNewWindow/guideObj", 70);
    EXPECT_FALSE(Shown("MiniGardenNewWindow/guideObj"));
    EXPECT_TRUE(Shown(kNew + "CloseBtn"));
    EXPECT_FALSE(UIManager::GetUI<MiniGardenNewWindow>()->OnLobbyBackKey());
    // One tip at a time, all gone 1.25 s after the first.
    Press(Stage(2) + "libaoObj2", 2);
    EXPECT_TRUE(Shown(kNew + "tipObj2"));
    Press(Stage(3) + "libaoObj3", 2);
    EXPECT_FALSE(Shown(kNew + "tipObj3"));
    Wait(1.3f);
    EXPECT_FALSE(Shown(kNew + "tipObj2"));
}

TEST_F(MiniGardenTest, TheGiftWindowPaysEachStageReachedOnceAndFliesItsBoosters) {
    struct Case {
        std::int32_t total, armed, paid;
        std::int32_t p1, p2, p3, p5, p6;
        bool lives;
        int icons;
        int picture;  // reward picture shown, 0 none
        std::int32_t paidAfter;
    };
    const Case cases[] = {
        {3, 3, 0, 0, 0, 0, 0, 0, true, 0, 1, 3},
        {8, 8, 3, 1, 0, 0, 0, 0, false, 1, 2, 8},
        {26, 26, 16, 1, 1, 0, 0, 0, true, 2, 4, 26},
        {53, 53, 38, 1, 1, 1, 1, 1, false, 4, 6, 53},
        // The total moved on past the stage end before the window came: the
        // stage reached is paid all the same.
        {9, 8, 3, 1, 0, 0, 0, 0, false, 1, 2, 8},
        // 7, 8, 16 before the window: both gifts, in order.
        {16, 16, 3, 2, 0, 1, 0, 0, false, 3, 3, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.total) + " armed " + std::to_string(c.armed));
        Weekend(c.total, c.armed, c.paid);
        ASSERT_TRUE(U().GetFlowerOpen());
        U().AddInfiniteLifeTime(-1000);
        std::int32_t before[7];
        for (int i = 1; i <= 6; ++i) before[i] = U().GetUserPropByID(i);
        ASSERT_NE(Open<MiniGardenGiftWindow>("MiniGardenGiftWindow"), nullptr);
        EXPECT_EQ(U().GetUserPropByID(1) - before[1], c.p1);
        EXPECT_EQ(U().GetUserPropByID(2) - before[2], c.p2);
        EXPECT_EQ(U().GetUserPropByID(3) - before[3], c.p3);
        EXPECT_EQ(U().GetUserPropByID(5) - before[5], c.p5);
        EXPECT_EQ(U().GetUserPropByID(6) - before[6], c.p6);
        EXPECT_EQ(U().GetInfiniteLife(), c.lives);
        EXPECT_EQ(Key("MiniGardenRewardPaid_"), c.paidAfter);
        EXPECT_EQ(Key("MiniGardenRewardIsOpen_"), 0);
        EXPECT_FALSE(U().GetFlowerOpen());
        // Watered, grown, the box stands; the tap opens it.
        EXPECT_TRUE(UIManager::GetUI<MiniGardenGiftWindow>()->OnLobbyBackKey());
        Wait(3.2f);
        ASSERT_TRUE(Shown(kGift + "continueObj"));
        Press(kGift + "libaoObj", 2);
        for (int k = 1; k <= 6; ++k) EXPECT_EQ(Shown(kGift + "rewardObj" + std::to_string(k)), k == c.picture) << k;
        Wait(2.6f);
        EXPECT_EQ(UIManager::GetUI<MiniGardenGiftWindow>(), nullptr);
        rt().Step(30);  // the icons leave one after the other
        EXPECT_EQ(FlyingIcons(), c.icons);
        Wait(2.0f);
        // Nothing more for the same week.
        EXPECT_EQ(U().GetUserPropByID(1) - before[1], c.p1);
    }
}

TEST_F(MiniGardenTest, AGameKilledWhileTheFlowerGrowsHasTheGiftOnce) {
    Weekend(16, 16, 8);
    const std::int32_t p3 = U().GetUserPropByID(3);
    ASSERT_NE(Open<MiniGardenGiftWindow>("MiniGardenGiftWindow"), nullptr);
    Wait(1.0f);
    Restart();
    Boot();
    EXPECT_EQ(U().GetUserPropByID(3), p3 + 1);
    EXPECT_EQ(Key("MiniGardenRewardPaid_"), 16);
    EXPECT_FALSE(U().GetFlowerOpen());
}

// A won weekend level whose win reached a stage end: back in the lobby the
// after-win sequence opens the gift by itself, before the garden's guide
// and the first daily task; the gift pays once, and the next return opens
// neither garden window. Without a gift armed the guide's window comes,
// once a day; on a Friday neither.
TEST_F(MiniGardenTest, TheAfterWinSequenceOpensTheGiftFirstAndPaysItOnce) {
    struct Case {
        const char* what;
        int day;  // days after Saturday
        std::int32_t before;
        bool guideSeen, firstDailyTaskDue;
        const char* opens;  // "" for neither garden window
    };
    const Case cases[] = {
        {"the win reaches 16", 0, 15, true, true, "MiniGardenGiftWindow"},
        {"the win reaches 16, guide not seen", 0, 15, false, true, "MiniGardenGiftWindow"},
        {"the win reaches 17, guide not seen", 0, 16, false, false, "MiniGardenNewWindow"},
        {"Friday", -1, 15, false, false, ""},
    };
    const auto garden = [] {
        if (UIManager::GetUI<MiniGardenGiftWindow>()) return std::string("MiniGardenGiftWindow");
        if (UIManager::GetUI<MiniGardenNewWindow>()) return std::string("MiniGardenNewWindow");
        return std::string();
    };
    // A won level as the level scene books it, then the lobby's return.
    const auto winAndReturn = [this] {
        U().AddMiniGardenWinNum(1);
        U().gameWin = true;
        U().nowStar = 3;
        U().AddPendingWin(3, -1);
        UIManager::CloseAllUI(false);
        rt().LoadSceneNow(ApplicationManager::LevelScene);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Weekend(c.before, 0, c.before >= 8 ? 8 : 3, c.guideSeen);
        engine::Clock::Set(kStartTime + (kSaturday + c.day) * 86400.0);
        RecordManager::SaveRecord("DailyTaskData", "DailyFirstTask", !c.firstDailyTaskDue);
        U().AddInfiniteLifeTime(-1000);
        std::int32_t before[7];
        for (int i = 1; i <= 6; ++i) before[i] = U().GetUserPropByID(i);
        winAndReturn();
        rt().RunUntil([&] { return !garden().empty(); }, 60 * 15);
        EXPECT_EQ(garden(), c.opens);
        const std::string opened = garden();
        if (opened == "MiniGardenGiftWindow") {
            // Paid as it opened: the gift of 16 is boosters 1 and 3.
            EXPECT_EQ(U().GetUserPropByID(1) - before[1], 1);
            EXPECT_EQ(U().GetUserPropByID(3) - before[3], 1);
            EXPECT_FALSE(U().GetFlowerOpen());
            Wait(3.2f);
            Press(kGift + "libaoObj", 2);
            Wait(3.0f);
            EXPECT_EQ(UIManager::GetUI<MiniGardenGiftWindow>(), nullptr);
        }
        if (opened == "MiniGardenNewWindow") {
            EXPECT_TRUE(RecordManager::GetBoolRecord(
                "DailyTaskData", "MiniGardenIsOpen_" + data::DatedKeys::Today(data::DateForm::MonthDay), false));
        }
        // The next return of the day: no garden window.
        winAndReturn();
        ASSERT_TRUE(rt().RunUntil([] { return LevelScene::Instance() && LevelScene::Instance()->initEnd; }, 60 * 15));
        rt().Step(30);
        EXPECT_EQ(garden(), "");
        EXPECT_EQ(U().GetUserPropByID(1) - before[1], opened == "MiniGardenGiftWindow" ? 1 : 0);
    }
}
