// The lobby's top-bar "+" buttons, its settings and chest buttons, the top
// tip and the analytics of a visit, pressed as a player does.
#include "LobbyFixture.h"

#include <algorithm>

#include "data/UserPurchaseData.h"
#include "engine/Clock.h"
#include "lobby/LevelScene.h"
#include "lobby/LevelSceneActivity.h"
#include "lobby/LevelScrollView.h"
#include "lobby/testing/RecordingLobby.h"

using namespace lobbytest;

namespace {

constexpr const char* kAddLife = "LevelSceneCanvas/TopBar/LifeBox/AddLife";
constexpr const char* kAddGold = "LevelSceneCanvas/TopBar/GoldBox/AddGold";
constexpr const char* kLeft = "LevelSceneCanvas/Pages/Content/MainPage/LeftUI/";
constexpr const char* kMain = "LevelSceneCanvas/Pages/Content/MainPage/";

// The house page's two states as plain switches; with both false the page is idle and holds
// nothing back.
struct HouseStory : LobbyStory {
    bool ploting = false, decorating = false;
    bool IsPloting() override { return ploting; }
    bool IsClearupState() override { return decorating; }
};

// The services are replaced by recorders, so these tests read the lists of what was asked for
// instead of looking for open windows.
class LobbyButtonsTest : public LobbyTest {
protected:
    // The recorders are in place before the lobby first loads: the daily visit test finds the
    // first load's analytics lines in them. The fixture keeps its own pointers, so a test can
    // change the guide and the story while the lobby uses them.
    void Prepare() override {
        windows = std::make_shared<RecordingLobbyWindows>();
        analytics = std::make_shared<RecordingLobbyAnalytics>();
        guide = std::make_shared<RecordingLobbyGuide>();
        story = std::make_shared<HouseStory>();
        LobbyServices::SetWindows(windows);
        LobbyServices::SetAnalytics(analytics);
        LobbyServices::SetGuide(guide);
        LobbyServices::SetStory(story);
    }
    LevelScene& Lobby() { return *LevelScene::Instance(); }
    bool TipShown() { return Lobby().Top_TipText->gameObject()->activeSelf(); }
    // Matches a whole recorded line, arguments included: "AddEvent New_44_Finish" is found,
    // "AddEvent" alone is not.
    bool ShopCalled(const char* call) {
        return std::find(shop->calls.begin(), shop->calls.end(), call) != shop->calls.end();
    }
    // Drops what loading the lobby or an earlier press left behind, so exact list comparisons see
    // one step only. The tip is hidden too, or an old one would pass for a new one.
    void Reset() {
        windows->opened.clear();
        analytics->lines.clear();
        shop->calls.clear();
        guide->calls.clear();
        Lobby().Top_TipText->gameObject()->SetActive(false);
    }
    std::shared_ptr<RecordingLobbyWindows> windows;
    std::shared_ptr<RecordingLobbyAnalytics> analytics;
    std::shared_ptr<RecordingLobbyGuide> guide;
    std::shared_ptr<HouseStory> story;
};

}  // namespace

TEST_F(LobbyButtonsTest, TheAddLifeButtonByState) {
    // The first row is the plain case, three lives and nothing in the way. The others change the
    // lives or switch on one obstacle. The last two columns are the outcome: full or unlimited
    // lives give the tip, and any obstacle gives neither tip nor window.
    struct {
        const char* name;
        std::int32_t lives;
        float unlimited;
        bool locked, guiding, opening, housePloting;
        bool tip, livesWindow;
    } cases[] = {
        {"lives to buy", 3, 0, false, false, false, false, false, true},
        {"no life", 0, 0, false, false, false, false, false, true},
        {"full", 5, 0, false, false, false, false, true, false},
        {"unlimited", 2, 60, false, false, false, false, true, false},
        {"locked", 3, 0, true, false, false, false, false, false},
        {"a tutorial runs", 3, 0, false, true, false, false, false, false},
        {"the opening runs", 3, 0, false, false, true, false, false, false},
        {"a step plays on the house page", 3, 0, false, false, false, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh lobby for each row, so page, tip and flags do not carry over.
        rt().LoadSceneNow(ApplicationManager::LevelScene);
        rt().Step(2);
        Reset();
        U().SetUserLife(c.lives);
        if (c.unlimited > 0) U().AddInfiniteLifeTime(c.unlimited);
        // Set after the reload, because these flags belong to the new scene's object; set earlier,
        // they would be lost with the old one.
        Lobby().initEnd = !c.locked;
        Lobby().onNewUserGuiding = c.opening;
        guide->guiding = c.guiding;
        story->ploting = c.housePloting;
        if (c.housePloting) {
            // The playing step counts on the house page, so this row moves there before pressing.
            Lobby().scrollView->ChangePage(1, false, false, false);
            rt().Step(2);
        }
        ClickAndWait(kAddLife);
        EXPECT_EQ(TipShown(), c.tip);
        EXPECT_EQ(ShopCalled("BuyLivesWindow"), c.livesWindow);
        // The guide and the story belong to the fixture and outlive the reload, so their switches
        // are put back for the next row.
        guide->guiding = false;
        story->ploting = false;
        engine::Clock::Advance(2 * 3600);  // the unlimited lives run out
    }
}

TEST_F(LobbyButtonsTest, TheTopTipFliesUpAndFades) {
    // Five lives are full, so the press shows the tip and not the lives window.
    U().SetUserLife(5);
    ClickAndWait(kAddLife, 2);
    engine::Text* tip = Lobby().Top_TipText.Get();
    ASSERT_TRUE(tip->gameObject()->activeSelf());
    // Two frames in, the fade has not begun.
    EXPECT_FLOAT_EQ(tip->color().a, 1);
    // 150 frames are 2.5 seconds, enough for the flight and the fade to end.
    rt().Step(150);
    auto* rect = tip->gameObject()->GetComponent<engine::RectTransform>();
    EXPECT_NEAR(rect->anchoredPosition().y, -130, 0.5f);
    // The end is checked by alpha alone; whether the object is then switched off is left open.
    EXPECT_NEAR(tip->color().a, 0, 0.01f);
}

TEST_F(LobbyButtonsTest, TheAddGoldButtonGoesToTheShop) {
    // Forty frames let the page change finish before the index is read.
    ClickAndWait(kAddGold, 40);
    EXPECT_EQ(Lobby().selectBtnIndex, LevelScene::EMPage::Shop);

    // While the house page decorates, the shop comes as a window over it.
    Lobby().ChangePage(LevelScene::EMPage::Main);
    rt().Step(40);
    story->decorating = true;
    ClickAndWait(kAddGold, 40);
    EXPECT_TRUE(ShopCalled("GameShopWindow"));
    // The window takes the place of the page change, so the selected page stays the same.
    EXPECT_EQ(Lobby().selectBtnIndex, LevelScene::EMPage::Main);

    // A tutorial holds the page change, not the window.
    story->decorating = false;
    guide->guiding = true;
    ClickAndWait(kAddGold, 40);
    EXPECT_EQ(Lobby().selectBtnIndex, LevelScene::EMPage::Main);
}

TEST_F(LobbyButtonsTest, SettingsAndChests) {
    // The visit itself has already written analytics lines, which would break the exact
    // comparisons below.
    Reset();
    ClickAndWait(std::string(kLeft) + "Setting");
    ClickAndWait(std::string(kMain) + "StarBox");
    ClickAndWait(std::string(kMain) + "MagicBox");
    EXPECT_EQ(windows->opened,
              (std::vector<std::string>{"SettingWindow", "StarChestTipWindow", "LevelChestTipWindow"}));
    EXPECT_TRUE(ShopCalled("AddEvent New_44_Finish"));
    EXPECT_TRUE(ShopCalled("AddEvent New_51_Finish"));
    // Three presses but two lines: the settings button logs nothing here, and the chests log in
    // the order pressed.
    EXPECT_EQ(analytics->lines, (std::vector<std::string>{"EventLog starschest clickicon", "EventLog levelchest clickicon"}));
    EXPECT_EQ(guide->calls, (std::vector<std::string>{"GuidClick", "GuidClick"}));

    // A full star chest opens; a tutorial keeps the settings shut.
    Reset();
    // Adds as many stars as the box needs, so the same button now opens the chest instead of its
    // tip window.
    for (int i = 0; i < U().GetUserStarBoxNeedNum(); ++i) U().AddUserStarBox();
    ClickAndWait(std::string(kMain) + "StarBox");
    // Switched on after the chest is pressed, so it affects the settings press alone.
    guide->guiding = true;
    ClickAndWait(std::string(kLeft) + "Setting");
    // One entry for two presses: the chest opened and the settings did not.
    EXPECT_EQ(windows->opened, (std::vector<std::string>{"TreasureChestWindow 1"}));

    // Nothing before the lobby's entry has run.
    Reset();
    // The tutorial is off again, so the entry flag alone must hold all three buttons.
    guide->guiding = false;
    Lobby().initEnd = false;
    for (const std::string& button : {std::string(kLeft) + "Setting", std::string(kMain) + "StarBox",
                                     std::string(kMain) + "MagicBox"})
        ClickAndWait(button);
    EXPECT_TRUE(windows->opened.empty());
}

TEST_F(LobbyButtonsTest, AVisitIsCountedOnceADay) {
    // Cut to whole seconds, as the recorded line has it.
    const std::string now = std::to_string(static_cast<std::int64_t>(kStartTime));
    // The whole list in order, written by the fixture's own first load.
    EXPECT_EQ(analytics->lines, (std::vector<std::string>{"UserAdd logindays:1", "UserSet last_loginday:" + now,
                                                          "UserSet isdebug:2"}));
    analytics->lines.clear();
    // One hour later is still the same day, so this second visit must not add a login day.
    engine::Clock::Advance(3600);
    rt().LoadSceneNow(ApplicationManager::LevelScene);
    rt().Step(1);
    // Counts this one line only, since a visit may write others each time.
    EXPECT_EQ(std::count(analytics->lines.begin(), analytics->lines.end(), "UserAdd logindays:1"), 0);
    // Now 25 hours after the start, which is the next day.
    engine::Clock::Advance(24 * 3600);
    rt().LoadSceneNow(ApplicationManager::LevelScene);
    rt().Step(1);
    EXPECT_EQ(std::count(analytics->lines.begin(), analytics->lines.end(), "UserAdd logindays:1"), 1);
    // Three visits on two days: the one an hour after the first is not counted.
    EXPECT_EQ(U().getUserLoginDaysTotal(), 2);
}

TEST_F(LobbyButtonsTest, ThePageButtonsTellTheTutorialAndTheSocialLines) {
    constexpr const char* kCells = "LevelSceneCanvas/BottomBar/Cells/Cell";
    // Pressed in this order, with time for each page change to end, since the checks below depend
    // on the order.
    for (int i : {1, 2, 3, 4}) ClickAndWait(kCells + std::to_string(i) + "/Btn", 40);
    // Two calls for four pages. Nothing was reset beforehand, so the list also shows that loading
    // the lobby made no guide call.
    EXPECT_EQ(guide->calls, (std::vector<std::string>{"EnableTopButtons", "EnableTopButtons"}));
    // Only the last two lines are compared, because the visit's own lines stand before them.
    EXPECT_EQ(analytics->lines.back(), "RankLog Click");
    EXPECT_EQ(analytics->lines[analytics->lines.size() - 2], "TeamLog chick");
}

TEST_F(LobbyButtonsTest, TheLaddersDoorAndTheSeasonalGiftButtonsOpenTheirWindows) {
    constexpr const char* kColumn = "LevelSceneCanvas/Pages/Content/MainPage/RightUI/Column/Content/";
    // The gift bag and the seasonal gifts show as the scene has them; a season shows them.
    LevelSceneActivity* column = LevelSceneActivity::Instance();
    ASSERT_NE(column, nullptr);
    // Pointers to the column's own fields, so the loop works on the references the lobby holds.
    for (auto* button : {&column->libaoObj, &column->christmasGiftObj, &column->newYearGiftObj}) {
        ASSERT_NE(button->Get(), nullptr);
        (*button)->SetActive(true);
    }
    // The bag's number goes into both names expected below: 3 gives "GiftBag10_3Window" and
    // "october3".
    UserPurchaseData::Instance().SetTodayGiftBagID(3);
    // An empty `lines` is a check too: those two gifts must open their window without an analytics
    // line.
    struct {
        std::string path;
        std::vector<std::string> windows, lines;
    } cases[] = {
        {std::string(kLeft) + "DifficultLevel", {"DifficultLevelWindow"}, {"EventLog challenge clickicon"}},
        {std::string(kColumn) + "ChristmasGift", {"ChristmasGiftWindow"}, {}},
        {std::string(kColumn) + "NewYearGift", {"NewYearGiftWindow"}, {}},
        {std::string(kColumn) + "Libao", {"GiftBag10_3Window"}, {"EventLog october3 clickicon"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Each row compares whole lists, so the previous row's window and line must be gone.
        Reset();
        // The column orders its buttons every few frames: keep the one pressed in view.
        engine::GameObject::Find(c.path)->transform()->SetSiblingIndex(0);
        ClickAndWait(c.path);
        EXPECT_EQ(windows->opened, c.windows);
        EXPECT_EQ(analytics->lines, c.lines);
    }
}
