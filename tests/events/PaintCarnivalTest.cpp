// The paint carnival's window: the page each total shows, and the gifts it
// pays on opening (every stage end reached and not yet paid, in order, with
// the disarm in one write group), shown by the gift that flies in and opens.
#include "LobbyEventsFixture.h"

#include "engine/Clock.h"
#include "events/PaintCarnivalWindow.h"
#include "framework/RecordManager.h"

using namespace eventstest;

namespace {

// Each test sets a date, writes this week's total, armed and paid stage ends under keys that carry
// the week, reloads the lobby and opens the carnival. The window pays while it opens, so purse
// snapshots belong before Open, and whatever follows is only the show. The stage ends are 3, 8,
// 16, 26, 38 and 53 wins, three to a page. The tests check what is drawn for a total, what is paid
// for a gap between paid and total, and that reopening or a restart adds nothing.
constexpr const char* kTable = "GameData";
const std::string kWin = "PaintCarnivalWindow/";
const std::string kRow = kWin + "Panel/row2/";
// Monday 5 January 2026, week 20262.
constexpr int kMonday = 4;
// Must name the week that kMonday falls in: if only one of the two is changed, the records are
// written under keys of another week.
const std::string kWeek = "20262";

class PaintCarnivalTest : public LobbyEventsTest {
protected:
    // The lobby on Monday with this week's total, the armed and the paid
    // stage ends, then the carnival window.
    PaintCarnivalWindow* Open(std::int32_t total, std::int32_t armed = 0, std::int32_t paid = 0, bool guideSeen = true) {
        UIManager::CloseAllUI(false);
        // The clock is moved before the records are written and the lobby loaded, so the whole
        // setup sees the same week.
        engine::Clock::Set(kStartTime + kMonday * 86400.0);
        rt().Step(1);
        U().SetUserLevel(30);
        RecordManager::SaveRecord(kTable, "GuideFOrPaintColorIsOpen", guideSeen);
        RecordManager::SaveRecord(kTable, "PaintColorWinNum_" + kWeek, total);
        RecordManager::SaveRecord(kTable, "PaintColorRewardIsOpen_" + kWeek, armed);
        RecordManager::SaveRecord(kTable, "PaintColorRewardPaid_" + kWeek, paid);
        // The lobby is loaded after the records are in place, then any window it opened by itself
        // is closed, so the carnival is the only one up.
        rt().LoadSceneNow(ApplicationManager::LevelScene);
        rt().Step(3);
        UIManager::CloseAllUI(false);
        rt().Step(1);
        LobbyServices::Windows().Open("PaintCarnivalWindow");
        // A single frame, so callers see the window as it stands at the start of its show, before
        // the gift has flown.
        rt().Step(1);
        return UIManager::GetUI<PaintCarnivalWindow>();
    }
    // Gives the sprite's name without its folder, or "?" when the image or its sprite is absent.
    std::string IconSprite(int k) {
        auto* img = Img(kRow + "libaoObj" + std::to_string(k));
        return img && img->sprite() ? img->sprite()->name().substr(std::string("UI/PaintCarnivalWindow/").size()) : "?";
    }
    // The leading zero in Now fills slot 0, so p is indexed by prop id, 1 to 4. The flag tells
    // whether infinite life is running.
    struct Goods {
        std::int32_t p[5];
        bool lives;
    };
    Goods Now() { return {{0, U().GetUserPropByID(1), U().GetUserPropByID(2), U().GetUserPropByID(3), U().GetUserPropByID(4)}, U().GetInfiniteLife()}; }
    // The default of -1 keeps an absent record apart from a stored 0, so a check for 0 also proves
    // that the record exists.
    static std::int32_t Key(const std::string& prefix) { return RecordManager::GetIntRecord(kTable, prefix + kWeek, -1); }
};

}  // namespace

TEST_F(PaintCarnivalTest, EachTotalShowsItsPageOfThreeStages) {
    // Past a page's first stage, the bar is a fixed offset plus a share for the wins inside the
    // current stage. A total of 7 is 4 wins past the end at 3, so 4 / 16.7 + 0.37, about 0.61; a
    // total of 52 is 14 past 38, so 14 / 45.4 + 0.67, about 0.98.
    struct Case {
        std::int32_t total;
        const char* icons;  // "x" finished, "-" not
        const char* painting;
        const char* text1;
        const char* text3;
        float fill;
    };
    // At 16 the page turns: the icons and the bar start again for stages 4 to 6, but the painting
    // stays at the third, the last one finished. A total past 53 keeps the last page full.
    const Case cases[] = {
        {0, "---", "", "<color=red>0</color> <color=white>/ 3</color>", "<color=red>8</color>", 0},
        {2, "---", "", "<color=red>2</color> <color=white>/ 3</color>", "<color=red>8</color>", 0.25f},
        {7, "x--", "paint_1", "<color=green>3</color>", "<color=red>8</color>", 4 / 16.7f + 0.37f},
        {15, "xx-", "paint_2", "<color=green>3</color>", "<color=red>7</color> <color=white>/ 8</color>", 7 / 24.0f + 0.67f},
        {16, "---", "paint_3", "<color=red>0</color> <color=white>/ 10</color>", "<color=red>15</color>", 0},
        {37, "x--", "paint_4", "<color=green>10</color>", "<color=red>15</color>", 11 / 40.0f + 0.37f},
        {52, "xx-", "paint_5", "<color=green>10</color>", "<color=red>14</color> <color=white>/ 15</color>", 14 / 45.4f + 0.67f},
        {60, "xxx", "paint_6", "<color=green>10</color>", "<color=green>15</color>", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.total);
        // Paid up to where the total stands: nothing plays.
        std::int32_t paid = 0;
        // The loop keeps the largest end not above the total: 37 gives 26, and 2 gives 0. With a
        // smaller value the window would owe a gift, and the bar and the mask would be those of
        // its show.
        for (std::int32_t end : {3, 8, 16, 26, 38, 53})
            if (end <= c.total) paid = end;
        ASSERT_NE(Open(c.total, 0, paid), nullptr);
        std::string icons;
        for (int k = 1; k <= 3; ++k) icons += IconSprite(k).ends_with("_done") ? "x" : "-";
        EXPECT_EQ(icons, c.icons);
        engine::Image* painting = Img(kWin + "Panel/row1/paintImage");
        // The 23 characters cut off are the folder "UI/PaintCarnivalWindow/". Before the first
        // stage is finished there is no painting image at all, which reads as "".
        EXPECT_EQ(painting ? painting->sprite()->name().substr(23) : "", c.painting);
        EXPECT_EQ(Text(kRow + "text1"), c.text1);
        EXPECT_EQ(Text(kRow + "text3"), c.text3);
        EXPECT_NEAR(Img(kRow + "jdt1")->fillAmount(), c.fill, 1e-4);
        EXPECT_FALSE(Shown(kWin + "UIMask"));
    }
}

TEST_F(PaintCarnivalTest, OpeningPaysEachStageEndOnceAndDisarmsItInTheSameWrite) {
    // The four boosters are props 1 to 4 in that order, and each number is what the opening adds,
    // not what the purse holds.
    struct Case {
        std::int32_t total, armed, paid;
        std::int32_t rocket, bomb, ball, hammer;
        bool lives;
        std::int32_t paidAfter;
    };
    // What is owed is every end above the paid one and not above the total. With 16 reached and 3
    // paid, that is the gift of 8 (a bomb) and the gift of 16 (a rocket and a bomb), so one rocket
    // and two bombs.
    const Case cases[] = {
        {3, 3, 0, 0, 0, 0, 0, true, 3},      {8, 8, 3, 0, 1, 0, 0, false, 8},    {16, 16, 8, 1, 1, 0, 0, false, 16},
        {26, 26, 16, 1, 1, 0, 0, true, 26},  {38, 38, 26, 1, 1, 1, 0, true, 38}, {53, 53, 38, 1, 1, 1, 1, false, 53},
        // Past the last stage nothing more is owed.
        {54, 0, 53, 0, 0, 0, 0, false, 53},
        // 7, 8, 9 before opening: the gift of 8 all the same.
        {9, 8, 3, 0, 1, 0, 0, false, 8},
        // 7, 8, 16 before opening: both gifts, in order.
        {16, 16, 3, 1, 2, 0, 0, false, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.total) + " armed " + std::to_string(c.armed) + " paid " + std::to_string(c.paid));
        U().SetUserLevel(30);
        // Taken before Open, since the gifts are already in the purse when it returns.
        const Goods before = Now();
        ASSERT_NE(Open(c.total, c.armed, c.paid), nullptr);
        const Goods after = Now();
        EXPECT_EQ(after.p[1] - before.p[1], c.rocket);
        EXPECT_EQ(after.p[2] - before.p[2], c.bomb);
        EXPECT_EQ(after.p[3] - before.p[3], c.ball);
        EXPECT_EQ(after.p[4] - before.p[4], c.hammer);
        // Only a gift with lives is checked for them; the other cases say nothing about infinite
        // life.
        if (c.lives) {
            EXPECT_TRUE(after.lives);
        }
        EXPECT_EQ(Key("PaintColorRewardPaid_"), c.paidAfter);
        EXPECT_EQ(Key("PaintColorRewardIsOpen_"), 0);
        EXPECT_FALSE(U().GetPaintColorIsOpen());
        // Opened again, it pays nothing.
        UIManager::CloseAllUI(false);
        rt().Step(2);
        LobbyServices::Windows().Open("PaintCarnivalWindow");
        rt().Step(2);
        EXPECT_EQ(Now().p[2], after.p[2]);
        // Takes away the infinite life a gift has granted, so the next case that expects lives
        // must get them from its own gift.
        U().AddInfiniteLifeTime(-1000);
    }
}

TEST_F(PaintCarnivalTest, TheGiftOfEightFliesInOpensAndShowsItsPicture) {
    ASSERT_NE(Open(8, 8, 3), nullptr);
    EXPECT_TRUE(Shown(kWin + "UIMask"));
    EXPECT_FALSE(UIManager::GetUI<PaintCarnivalWindow>()->isCanClickColse);
    // The resting value for 8 wins is 5 / 16.7 + 0.37, about 0.669. The bar starts the show 0.082
    // below it, and the end of this test finds it back at the full value.
    EXPECT_NEAR(Img(kRow + "jdt1")->fillAmount(), 5 / 16.7f + 0.37f - 0.082f, 1e-4) << "the bar dips";
    // The icon of the second gift box.
    engine::GameObject* icon = nullptr;
    engine::Transform* window = Obj(kWin)->transform();
    // The icon is a direct child of the window and is known only by the start of its name; were
    // there several, the last would be kept.
    for (int i = 0; i < window->childCount(); ++i)
        if (window->GetChild(i)->gameObject()->name().rfind("GivePropsUI2", 0) == 0) icon = window->GetChild(i)->gameObject();
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->GetComponent<engine::Image>()->sprite()->name(), "Prop/libao_2");
    EXPECT_EQ(UIManager::GetUI<PaintCarnivalWindow>()->libaoIndex, "libao2");
    EXPECT_EQ(UIManager::GetUI<PaintCarnivalWindow>()->libaoOpenIndex, "open2");
    // Flown, the box plays "libao2" then "open2"; then its picture.
    Wait(3.2f);
    EXPECT_TRUE(Shown(kWin + "rewardObjs/rewardObj2"));
    EXPECT_FALSE(Shown(kWin + "rewardObjs/rewardObj1"));
    EXPECT_FALSE(Shown(kWin + "UIMask"));
    // The mask is already gone here, so it is the window itself that refuses to close. The same
    // press at the end of the test succeeds, which shows that the refusal lasts only as long as
    // the gift.
    Press(kWin + "Panel/CloseBtn", 30);
    EXPECT_NE(UIManager::GetUI<PaintCarnivalWindow>(), nullptr) << "the gift holds the window";
    Wait(2.6f);
    ASSERT_TRUE(Shown(kWin + "rewardObjs/giftContinueObj"));
    Press(kWin + "rewardObjs/giftContinueObj", 2);
    EXPECT_FALSE(Shown(kWin + "rewardObjs"));
    // Closing is allowed again only after the picture is dismissed and the rest of the show has
    // run.
    Wait(2.2f);
    EXPECT_TRUE(UIManager::GetUI<PaintCarnivalWindow>()->isCanClickColse);
    EXPECT_NEAR(Img(kRow + "jdt1")->fillAmount(), 5 / 16.7f + 0.37f, 1e-4);
    Press(kWin + "Panel/CloseBtn", 30);
    EXPECT_EQ(UIManager::GetUI<PaintCarnivalWindow>(), nullptr);
}

TEST_F(PaintCarnivalTest, TheFirstOpeningPlaysTheGuideAndAGiftArmedMeanwhile) {
    // The gift of the first stage is infinite life alone, so the bomb count must not move while
    // the guide and the gift run together.
    const Goods before = Now();
    ASSERT_NE(Open(3, 3, 0, false), nullptr);
    EXPECT_TRUE(RecordManager::GetBoolRecord(kTable, "GuideFOrPaintColorIsOpen", false));
    EXPECT_TRUE(Shown(kWin + "guideObj"));
    EXPECT_TRUE(U().GetInfiniteLife());
    EXPECT_EQ(Now().p[2], before.p[2]);
    // The guide plays to its end beside the gift.
    Wait(3.0f);
    EXPECT_TRUE(Shown(kWin + "guideObj/guideImg3"));
}

TEST_F(PaintCarnivalTest, AGameKilledDuringTheGiftHasItOnce) {
    const Goods before = Now();
    ASSERT_NE(Open(38, 38, 26), nullptr);
    // One second is well short of the 3.2 seconds the gift's picture is given in the test above,
    // so the game ends while the box is still on its way.
    Wait(1.0f);
    Restart();
    Boot();
    EXPECT_EQ(Now().p[3], before.p[3] + 1);
    EXPECT_EQ(Key("PaintColorRewardPaid_"), 38);
    // Open writes the records anew, so this half shows that a week paid up to its total pays
    // nothing. That the payment itself outlived the restart is shown by the two checks before it.
    ASSERT_NE(Open(38, 0, 38), nullptr);
    EXPECT_EQ(Now().p[3], before.p[3] + 1);
    EXPECT_FALSE(Shown(kWin + "UIMask"));
}

TEST_F(PaintCarnivalTest, ATipShowsForItsPageAndHidesOnItsOwnTime) {
    ASSERT_NE(Open(20, 0, 16), nullptr);
    // The second box on the second page is stage 5, so its tip is number 5 and not 2. The press
    // runs only two frames, to look before the tip's time is up.
    Press(kRow + "libaoObj2", 2);
    EXPECT_TRUE(Shown(kWin + "Panel/tipObj5")) << "above 15 wins the page is stages 4 to 6";
    Wait(1.3f);
    EXPECT_FALSE(Shown(kWin + "Panel/tipObj5"));
}
