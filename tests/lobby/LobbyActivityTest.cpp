// The lobby's activity column on a simulated clock: which buttons show at
// their levels and days, their order, the column's scrolling and arrows, the
// daily task's bar, and what the buttons open.
#include "LobbyFixture.h"

#include <functional>

#include "data/AppInfo.h"
#include "engine/Clock.h"
#include "engine/RectTransform.h"
#include "framework/RecordManager.h"
#include "lobby/LevelSceneActivity.h"
#include "lobby/testing/RecordingLobby.h"

using namespace lobbytest;

namespace {

constexpr const char* kColumn = "LevelSceneCanvas/Pages/Content/MainPage/RightUI/Column/Content/";
constexpr const char* kRight = "LevelSceneCanvas/Pages/Content/MainPage/RightUI/";
// The fixture's clock starts on a Thursday.
constexpr double kDay = 24 * 3600;
constexpr double kMonday = -3 * kDay, kTuesday = -2 * kDay, kWednesday = -kDay, kFriday = kDay,
                 kSaturday = 2 * kDay;

class LobbyActivityTest : public LobbyTest {
protected:
    void Prepare() override {
        windows = std::make_shared<RecordingLobbyWindows>();
        LobbyServices::SetWindows(windows);
        // The column's rules reach past the shipped levels: the editor's
        // level count.
        data::AppInfo::SetPlatform(data::AppPlatform::Editor);
    }

    // The lobby again on `day` (from the start) with the player at `level`
    // passed levels, after `setUp`.
    void Open(double day, std::int32_t level, const std::function<void()>& setUp = {}) {
        engine::Clock::Set(kStartTime + day);
        U().SetUserLevel(level);
        if (setUp) setUp();
        rt().LoadSceneNow(ApplicationManager::LevelScene);
        rt().Step(2);
    }
    // Found also while hidden.
    static engine::GameObject* At(const std::string& path) {
        engine::Transform* t = engine::GameObject::Find("LevelSceneCanvas")->transform()->Find(path.substr(17));
        return t ? t->gameObject() : nullptr;
    }
    static engine::GameObject* Button(const std::string& name) { return At(kColumn + name); }
    static bool Shown(const std::string& path) {
        auto* go = At(path);
        return go && go->activeSelf();
    }
    static std::vector<std::string> ActiveButtons() {
        std::vector<std::string> names;
        engine::Transform* content = engine::GameObject::Find(kColumn)->transform();
        for (int i = 0; i < content->childCount(); ++i)
            if (content->GetChild(i)->gameObject()->activeSelf()) names.push_back(content->GetChild(i)->gameObject()->name());
        return names;
    }
    static LevelSceneActivity& Column() { return *LevelSceneActivity::Instance(); }
    static float ContentY() { return Column().rightUiScroll->content()->anchoredPosition().y; }
    std::shared_ptr<RecordingLobbyWindows> windows;
};

}  // namespace

TEST_F(LobbyActivityTest, EachButtonAtItsLevelAndDay) {
    struct {
        const char* name;
        const char* button;
        double day;
        std::int32_t level;  // passed levels (the select level is one more)
        std::function<void()> setUp;
        bool shown;
    } cases[] = {
        {"piggy bank locked", "Jinzhu", 0, 34, {}, false},
        {"piggy bank open", "Jinzhu", 0, 35, {}, true},
        {"piggy bank full", "JinzhuFull", 0, 35, [] { UserData::Instance().AddJinzhuGoldCDK(600); }, true},
        {"sign-in closed", "Signin", 0, 4, {}, false},
        {"sign-in open", "Signin", 0, 5, {}, true},
        {"signed in today", "Signin", 0, 5, [] { UserData::Instance().SetTodySignin(); }, false},
        {"streak closed", "Liansheng", 0, 49, {}, false},
        {"streak open", "Liansheng", 0, 50, {}, true},
        {"advert closed", "ADS", 0, 14, {}, false},
        {"advert open", "ADS", 0, 15, {}, true},
        {"three videos watched", "ADS", 0, 15,
         [] {
             for (int i = 0; i < 3; ++i) UserData::Instance().AddPlayVideoCountByADSWindow();
         },
         false},
        {"like closed", "FacebookLike", 0, 9, {}, false},
        {"like open", "FacebookLike", 0, 10, {}, true},
        {"liked", "FacebookLike", 0, 10, [] { UserData::Instance().SetFacebookLike(); }, false},
        {"paint on Monday", "PaintColor", kMonday, 29, {}, true},
        {"paint on Tuesday", "PaintColor", kTuesday, 29, {}, true},
        {"paint on Wednesday", "PaintColor", kWednesday, 29, {}, false},
        {"paint below its level", "PaintColor", kMonday, 28, {}, false},
        {"kitchen on Wednesday", "Kitchen", kWednesday, 28, {}, true},
        {"kitchen on Friday", "Kitchen", kFriday, 28, {}, true},
        {"kitchen on Tuesday", "Kitchen", kTuesday, 28, {}, false},
        {"kitchen below its level", "Kitchen", kWednesday, 27, {}, false},
        {"garden on Saturday", "MiniGarden", kSaturday, 18, {}, true},
        {"garden on Friday", "MiniGarden", kFriday, 18, {}, false},
        {"garden below its level", "MiniGarden", kSaturday, 17, {}, false},
        {"second offer", "SpecialGift2", 0, 29, {}, true},
        {"second offer below its level", "SpecialGift2", 0, 28, {}, false},
        {"lives gift without lives", "LiveGift", 0, 18, [] { UserData::Instance().SetUserLife(0); }, true},
        {"lives gift with a life", "LiveGift", 0, 18, [] { UserData::Instance().SetUserLife(1); }, false},
        {"novice gift", "NovicesGift", 0, 34, {}, true},
        {"novice gift below its level", "NovicesGift", 0, 33, {}, false},
        {"weekend gift after a weekend win", "WeekEndGift", kSaturday, 18,
         [] { UserData::Instance().SaveWeekEndFirstWin(); }, true},
        {"weekend gift before a win", "WeekEndGift", kSaturday, 18, {}, false},
        {"first offer never", "SpecialGift", 0, 60, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordManager::CleanAllRecord();
        Open(c.day, c.level, c.setUp);
        ASSERT_NE(Button(c.button), nullptr);
        EXPECT_EQ(Button(c.button)->activeSelf(), c.shown);
    }
}

TEST_F(LobbyActivityTest, CountdownsAndBadges) {
    Open(0, 35, [] { UserData::Instance().SetUserLife(0); });
    EXPECT_EQ(Column().jinzhuGoldText->text(), "Empty");
    EXPECT_TRUE(Shown(std::string(kColumn) + "ADS/Badge"));
    EXPECT_FALSE(Shown(std::string(kColumn) + "ADS/Time"));
    EXPECT_EQ(Column().adsIconImage->sprite()->name(), "UI/SigninWindow/01-100px");
    EXPECT_EQ(Column().liveGiftText->text(), "48:00:00");
    engine::Clock::Advance(61);
    rt().Step(1);
    EXPECT_EQ(Column().liveGiftText->text(), "47:58:59");

    // One video watched, its cool-down running: the time replaces the badge.
    U().AddPlayVideoCountByADSWindow();
    rt().Step(1);
    EXPECT_FALSE(Shown(std::string(kColumn) + "ADS/Badge"));
    EXPECT_TRUE(Shown(std::string(kColumn) + "ADS/Time"));
    EXPECT_EQ(Column().adsTimeText->text(), "02:00");
    EXPECT_EQ(Column().adsIconImage->sprite()->name(), "UI/SigninWindow/02-100px");

    // The piggy bank's coins, then full.
    U().AddJinzhuGoldCDK(120);
    rt().Step(1);
    EXPECT_EQ(Column().jinzhuGoldText->text(), "120");
    U().AddJinzhuGoldCDK(480);
    rt().Step(1);
    EXPECT_FALSE(Button("Jinzhu")->activeSelf());
    EXPECT_TRUE(Button("JinzhuFull")->activeSelf());
}

TEST_F(LobbyActivityTest, TheColumnRunsByItsSortKeys) {
    // Saturday: the piggy bank, the advert, the garden, three offers with
    // different times left and the weekend gift; the rest keep their place.
    Open(kSaturday, 35, [] {
        auto& user = UserData::Instance();
        user.SetUserLife(0);
        user.SaveWeekEndFirstWin();
        user.GetGiftTime("SpecialGift2");  // started first: least time left
        engine::Clock::Advance(3600);
        user.GetGiftTime("NovicelGift");
        engine::Clock::Advance(3600);
    });
    EXPECT_EQ(ActiveButtons(), (std::vector<std::string>{"Jinzhu", "ADS", "MiniGarden", "SpecialGift2", "NovicesGift",
                                                         "LiveGift", "WeekEndGift", "Signin", "FacebookLike"}));
    // Ordered on the first frame and then on one frame in 11.
    Button("WeekEndGift")->transform()->SetSiblingIndex(0);
    rt().Step(9);
    EXPECT_EQ(ActiveButtons().front(), "WeekEndGift");
    rt().Step(1);
    EXPECT_EQ(ActiveButtons().front(), "Jinzhu");
}

TEST_F(LobbyActivityTest, FourButtonsStayPutFiveScroll) {
    // Saturday at select level 19: sign-in, advert, like and garden.
    Open(kSaturday, 18, [] { UserData::Instance().SetUserLife(1); });
    ASSERT_EQ(ActiveButtons().size(), 4u);
    auto* scroll = Column().rightUiScroll.Get();
    EXPECT_EQ(scroll->movementType, engine::ScrollRect::MovementType::Clamped);
    EXPECT_FLOAT_EQ(scroll->content()->sizeDelta().y, 4 * 176 + 20);
    EXPECT_FALSE(Shown(std::string(kRight) + "Up"));
    EXPECT_FALSE(Shown(std::string(kRight) + "Down"));

    // No life left: the lives gift makes five.
    U().SetUserLife(0);
    rt().Step(1);
    ASSERT_EQ(ActiveButtons().size(), 5u);
    EXPECT_EQ(scroll->movementType, engine::ScrollRect::MovementType::Elastic);
    EXPECT_FLOAT_EQ(scroll->content()->sizeDelta().y, 5 * 176 + 20);
    EXPECT_FALSE(Shown(std::string(kRight) + "Up"));
    EXPECT_TRUE(Shown(std::string(kRight) + "Down"));
}

TEST_F(LobbyActivityTest, TheArrowsStepOneButton) {
    // Thursday at select level 36 without lives: eight buttons, 1428 high.
    Open(0, 35, [] { UserData::Instance().SetUserLife(0); });
    ASSERT_EQ(ActiveButtons().size(), 8u);
    const std::string up = std::string(kRight) + "Up", down = std::string(kRight) + "Down";
    struct {
        const std::string& arrow;
        float y;
        bool upShown, downShown;
    } steps[] = {{down, 176, true, true}, {down, 352, true, true}, {up, 176, true, true}, {up, 0, false, true}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.y);
        ClickAndWait(s.arrow, 1);
        EXPECT_NEAR(ContentY(), s.y, 0.5f);
        EXPECT_EQ(Shown(up), s.upShown);
        EXPECT_EQ(Shown(down), s.downShown);
    }
    // Up at the top does nothing; between two buttons, down goes to the next.
    Column().onScrollArrowClick(0);
    EXPECT_NEAR(ContentY(), 0, 0.5f);
    Column().rightUiScroll->SetVerticalNormalizedPosition(1 - 250.0f / (1428 - 800));
    Column().onScrollArrowClick(1);
    EXPECT_NEAR(ContentY(), 352, 0.5f);
    // At the bottom only the up arrow shows.
    Column().rightUiScroll->SetVerticalNormalizedPosition(0);
    rt().Step(1);
    EXPECT_TRUE(Shown(up));
    EXPECT_FALSE(Shown(down));
}

TEST_F(LobbyActivityTest, TheDailyTaskBar) {
    struct {
        std::int32_t progress, target;
        float fill;
    } cases[] = {{0, 4, 0}, {1, 4, 0.25f}, {4, 4, 1}, {0, 0, 1}, {3, 0, 1}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(LevelSceneActivity::Fill(c.progress, c.target), c.fill);

    Open(0, 18, [] { UserData::Instance().SetDailyTaskOpenDay(); });
    ASSERT_TRUE(Column().dailyTaskObj->activeSelf());
    EXPECT_EQ(Column().dailyTaskText->text(), UserData::Instance().GetDailyTaskTime());
    EXPECT_EQ(Column().dailyTaskIndex, UserData::Instance().GetDailyTaskIndex());
    Open(0, 17);
    EXPECT_FALSE(Column().dailyTaskObj->activeSelf());
}

TEST_F(LobbyActivityTest, TheButtonsOpenTheirWindows) {
    Open(kSaturday, 35, [] {
        UserData::Instance().SetUserLife(0);
        UserData::Instance().SaveWeekEndFirstWin();
    });
    // With no life left the entry itself offers the lives gift first.
    EXPECT_EQ(windows->opened, (std::vector<std::string>{"LiveGiftWindow"}));
    windows->opened.clear();
    for (const char* button : {"Jinzhu", "Signin", "MiniGarden", "SpecialGift2", "LiveGift", "NovicesGift", "WeekEndGift"}) {
        Column().rightUiScroll->SetVerticalNormalizedPosition(1);
        // Each button scrolled into the column's window before its press.
        const float at = -Button(button)->GetComponent<engine::RectTransform>()->anchoredPosition().y - 88;
        Column().rightUiScroll->SetVerticalNormalizedPosition(1 - std::max(0.0f, at) / (9 * 176 + 20 - 800));
        rt().Step(1);
        ClickAndWait(std::string(kColumn) + button, 2);
    }
    EXPECT_EQ(windows->opened, (std::vector<std::string>{"JinzhuWindow", "SigninWindow", "MiniGardenNewWindow",
                                                         "SpecialGiftGoldWindow", "LiveGiftWindow", "GiftNoviceWindow",
                                                         "WeekEndGiftWindow"}));
}

TEST_F(LobbyActivityTest, TheStorysOverlaysHoldTheBackKey) {
    // The house page's scene intro, found by name under the main page.
    auto* intro = engine::GameObject::Create("PlotSceneInto", At(std::string(kColumn))->transform());
    Column().plotSceneInto = engine::Ref<engine::GameObject>(intro);
    engine::Automation::Key("Escape");
    rt().Step(30);
    EXPECT_EQ(UIManager::GetUI("LevelSceneExitGameWindow"), nullptr);
    intro->SetActive(false);
    engine::Automation::Key("Escape");
    rt().Step(30);
    EXPECT_NE(UIManager::GetUI("LevelSceneExitGameWindow"), nullptr);
}

TEST_F(LobbyActivityTest, TheDailyTaskBarFillsWhenItsIconLands) {
    Open(0, 18, [] { UserData::Instance().SetDailyTaskOpenDay(); });
    auto& user = UserData::Instance();
    const std::int32_t day = user.GetDailyTaskIndex();
    ASSERT_GE(day, 0);
    const std::int32_t need = user.CheckDailyProgress(day)[1];
    ASSERT_GT(need, 0);
    auto fill = [] { return Column().dailyTaskProgress[0]->fillAmount(); };

    // Two wins' worth past the need: the bar runs from empty to full in
    // steps of 0.01 every 0.1 s, then the light comes on.
    std::array<std::int32_t, UserData::c_dailyTaskCounters> won{};
    won.fill(need);
    user.AddDailyTaskNum(day, won, 0);
    user.AddDailyTaskNum(day, won, 0);
    Column().StartDailyTaskProgress();
    EXPECT_EQ(user.GetDailyTaskPrevProgress(day, 1), user.CheckDailyProgress(day)[0]);
    rt().Step(31);
    EXPECT_NEAR(fill(), 0.05f, 0.011f);
    EXPECT_FALSE(Column().dailyTaskLight->activeSelf());
    rt().Step(10 * 60);
    EXPECT_NEAR(fill(), 1.0f, 0.011f);
    EXPECT_TRUE(Column().dailyTaskLight->activeSelf());

    // Nothing new since: the bar is set at once.
    Column().StartDailyTaskProgress();
    EXPECT_NEAR(fill(), std::min(1.0f, LevelSceneActivity::Fill(user.CheckDailyProgress(day)[0], need)), 1e-5f);
}
