// The play window: its difficulty tags, streak badge, video offer, booster
// rows, the one-time booster introduction, and the ways out (play, close).
#include "LevelFixture.h"
#include "engine/Clock.h"
#include "engine/Input.h"
#include "engine/Selectable.h"
#include "framework/ButtonAnimation.h"
#include "framework/LanguageManager.h"
#include "framework/RecordManager.h"
#include "level/BuyPropWindow.h"
#include "level/PlayWindow.h"

using namespace leveltest;

namespace {

// Local dates of the fixture's clock zone (UTC).
constexpr double kSaturday = 1767430800;   // 2026-01-03 09:00
// Each of these times is exactly two days, 172800 seconds, after the one before it, so the set
// covers a weekend day and two working days of one span.
constexpr double kMonday = 1767603600;     // 2026-01-05 09:00
constexpr double kWednesday = 1767776400;  // 2026-01-07 09:00

// The tests drive the window through its button paths and read the result from its public fields,
// from the user data and from the recorders `shop` and `entry`. User data, records and the clock
// carry over between openings within a test, and several tests rely on that, so the order of their
// steps matters.
class PlayWindowTest : public LevelTest {
protected:
    PlayWindow* OpenPlay() {
        auto* w = Open<PlayWindow>();
        EXPECT_NE(w, nullptr);
        return w;
    }
    // The extra frame lets the closing take effect before the next opening. The window object
    // survives this and is handed out again, so a pointer from OpenPlay() stays usable after the
    // call.
    void CloseAll() {
        UIManager::CloseAllUI(false);
        rt().Step(1);
    }
    static std::string Badge(PlayWindow* w) { return w->playBtnAnimation->AnimationName(); }
    // Reads the tag's animation without asking whether the tag shows, so check Shown(w->animObj)
    // first.
    static std::string Tag(PlayWindow* w) {
        return w->animObj->GetComponent<engine::SkeletonGraphic>()->AnimationName();
    }
    // Which of the four difficulty labels shows.
    static std::string Label(PlayWindow* w) {
        // Every visible label is appended, so two labels showing at once would give "normal hard "
        // and fail the comparison. The trailing space is part of the expected strings.
        std::string out;
        if (Shown(w->nomalImage)) out += "normal ";
        if (Shown(w->hardImage)) out += "hard ";
        if (Shown(w->veryHardImage)) out += "veryhard ";
        if (Shown(w->stagelImage)) out += "stage ";
        return out;
    }
    // Booster id n sits at index n - 1. The pointers are raw, so fetch them again after a
    // reopening, which may build the rows anew.
    std::vector<SelectProp*> Rows(PlayWindow* w) {
        std::vector<SelectProp*> rows;
        for (auto& r : w->createProp->props) rows.push_back(r.Get());
        return rows;
    }
    BtnState PlayState(PlayWindow* w) { return w->playBtnObj->GetComponent<ButtonAnimation>()->btnstate; }
    // The ids in the path start at 1: id 3 presses "imageBG/PropList/SelectProp3/Btn".
    void PressRow(PlayWindow* w, int id) { Press(w, "imageBG/PropList/SelectProp" + std::to_string(id) + "/Btn"); }
    // The play button springs back before it reports the press.
    void PressPlay(PlayWindow* w) { Press(w, "imageBG/playBtnObj"); rt().Step(15); }
};

}  // namespace

TEST_F(PlayWindowTest, DifficultyTagsAndTitles) {
    struct Case {
        const char* name;
        int passed;
        std::string label;
        std::string tag;  // "" when the animated tag is hidden
        const char* tip;  // the first-time tip, "" for none
    };
    // `passed` counts finished levels, so 66 opens level 67. The two tips are remembered
    // separately: having seen the hard one at 66 does not suppress the very hard one at 123.
    const Case cases[] = {
        {"a normal level", 4, "normal ", "", ""},
        {"a hard level", 66, "hard ", "biaoqian5", "HardLvTip"},
        {"a very hard level", 123, "veryhard ", "biaoqian10", "SHardLvTip"},
        {"every level passed", 1200, "stage ", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        U().SetUserLevel(c.passed);
        PlayWindow* w = OpenPlay();
        EXPECT_EQ(Label(w), c.label);
        EXPECT_EQ(Shown(w->animObj), !c.tag.empty());
        if (!c.tag.empty()) {
            EXPECT_EQ(Tag(w), c.tag);
        }
        // An empty tip string has the terminator as its first character, so *c.tip is 0 and the
        // mask is expected to be hidden.
        EXPECT_EQ(Shown(w->guidMask), *c.tip != 0);
        if (*c.tip) {
            EXPECT_EQ(w->guidText->text(), LanguageManager::GetTextByKey(c.tip));
        }
        // The number comes from the user data rather than from passed + 1, so the row with every
        // level passed needs no special case.
        const std::string title = "Level " + std::to_string(U().GetUserSelectLevel());
        EXPECT_EQ(w->Play_title->text(), title);
        EXPECT_EQ(w->hardLevelText->text(), title);
        // The stage text is written even while its label is hidden. No stage is set in this test,
        // hence the 0 in all rows.
        EXPECT_EQ(w->stageLevelText->text(), "Stage 0");
        CloseAll();
        // The tip of a hard level shows once per install.
        if (*c.tip) {
            w = OpenPlay();
            EXPECT_FALSE(Shown(w->guidMask));
            CloseAll();
        }
    }
}

// The tip covers the window on the first opening of a hard level. Continue has to remove the mask
// and leave the window open with the label the level would have had without a tip.
TEST_F(PlayWindowTest, TheHardLevelTipsContinueButtonShowsTheHardLabel) {
    U().SetUserLevel(66);
    PlayWindow* w = OpenPlay();
    ASSERT_TRUE(Shown(w->guidMask));
    Press(w, "guidMask/Panel/Continue");
    EXPECT_FALSE(Shown(w->guidMask));
    EXPECT_EQ(Label(w), "hard ");
}

TEST_F(PlayWindowTest, TheLadderTitlesTheLaddersLevelWithoutBadgeOrStage) {
    U().SetUserLevel(10);  // the booster introduction would be due in a normal level
    // The ladder keeps its own count of passed levels. With 10 in the normal data and 4 here the
    // title must read "Level 5", not "Level 11", and the label is hard although 4 passed levels
    // give a normal one outside the ladder.
    UserDataDifficult::Instance().SetUserLevel(4);
    UserDataDifficult::Instance().isDifficultLevel = true;
    PlayWindow* w = OpenPlay();
    EXPECT_EQ(w->Play_title->text(), "Level 5");
    EXPECT_EQ(Label(w), "hard ");
    EXPECT_EQ(Badge(w), "huangguan_anniu");
    EXPECT_EQ(w->stageLevelText->text(), "");  // no stage title is written
    EXPECT_FALSE(w->isShowGuide10);
    // The record must stay unset as well: were it written here, the introduction would count as
    // seen and never come in a normal level.
    EXPECT_FALSE(RecordManager::GetBoolRecord("UserData", "GameGuid_10", false));
    // Past the hard-level tip, closing leaves the ladder.
    if (Shown(w->guidMask)) Press(w, "guidMask/Panel/Continue");
    Press(w, "imageBG/Close");
    // The flag lives in a shared instance, not in the window, so it would outlast the closing if
    // nothing reset it.
    EXPECT_FALSE(UserDataDifficult::Instance().isDifficultLevel);
}

TEST_F(PlayWindowTest, TheStreakBadgeFollowsTheStreakAndTheDay) {
    struct Case {
        int streak, dayType;
        bool last;
        const char* name;
    };
    // The first number in a name is the streak capped at 3, the second is that number plus one
    // when the day type is 2. A streak of 7 on day type 1 gives 03_3, and 3 on day type 2 gives
    // 03_4. Zero or less gives the plain badge whatever the day, and `last` puts "yellow_" in
    // front.
    const Case table[] = {
        {0, 2, false, "huangguan_anniu"}, {-1, 1, false, "huangguan_anniu"}, {1, 2, false, "huangguan01_2"},
        {1, 1, false, "huangguan01_1"},   {2, 2, false, "huangguan02_3"},    {2, 0, false, "huangguan02_2"},
        {3, 2, false, "huangguan03_4"},   {7, 1, false, "huangguan03_3"},    {2, 2, true, "yellow_huangguan02_3"},
        {0, 0, true, "yellow_huangguan_anniu"},
    };
    for (const auto& c : table) EXPECT_EQ(PlayWindow::BadgeName(c.streak, c.dayType, c.last), c.name);

    // As the window shows it: a streak of 2 on a Saturday; on a Wednesday the
    // stored streak of the weekend reads as none.
    U().SetUserLevel(60);
    // The clock is set before the wins are added because the streak is tied to the day. Two wins
    // on a Saturday match the table's row {2, 2}: step 2, and 3 for the day.
    engine::Clock::Set(kSaturday);
    U().AddWinningStreak();
    U().AddWinningStreak();
    PlayWindow* w = OpenPlay();
    EXPECT_EQ(Badge(w), "huangguan02_3");
    CloseAll();
    engine::Clock::Set(kWednesday);
    w = OpenPlay();
    EXPECT_EQ(Badge(w), "huangguan_anniu");
    CloseAll();
    // The clock goes back here, from Wednesday to Monday. The win starts a new streak of 1 instead
    // of raising the weekend's 2 to 3, and the day adds nothing to the second number, which gives
    // 01_1.
    engine::Clock::Set(kMonday);
    U().AddWinningStreak();
    w = OpenPlay();
    EXPECT_EQ(Badge(w), "huangguan01_1");
}

TEST_F(PlayWindowTest, AtTheLastLevelThePlayLabelTurnsOrange) {
    // An Outline is also a Shadow, so asking for shadows returns both kinds and the cast picks the
    // outline. Without one the default colour comes back, and the comparisons below are what would
    // notice it.
    auto outline = [](PlayWindow* w) {
        for (auto* s : w->Play_btn->gameObject()->GetComponents<engine::Shadow>())
            if (dynamic_cast<engine::Outline*>(s)) return s->effectColor;
        return engine::Color{};
    };
    PlayWindow* w = OpenPlay();
    EXPECT_NEAR(outline(w).g, 0.4784f, 1e-4);
    EXPECT_NEAR(w->play_btn_shadow->effectColor.g, 0.4824f, 1e-4);
    CloseAll();
    // The same cached window is opened again, so the colours have to be set on opening and cannot
    // rest on what the prefab holds. One channel is enough to tell the two looks apart.
    U().SetUserLevel(1200);
    w = OpenPlay();
    EXPECT_NEAR(outline(w).r, 0.678f, 1e-4);
    EXPECT_NEAR(w->play_btn_shadow->effectColor.r, 0.725f, 1e-4);
}

TEST_F(PlayWindowTest, TheVideoOfferShowsUntilFiveVideosToday) {
    // The values must rise, because the day's count is only ever added to: the second pass tops up
    // the 4 videos of the first with one more. Four is the last count with an offer, five the
    // first without.
    for (int watched : {4, 5}) {
        SCOPED_TRACE(watched);
        while (U().GetPlayADNum() < watched) U().AddPlayADNum();
        // Cleared before the opening so that the exposure events checked below can only come from
        // this one.
        shop->calls.clear();
        PlayWindow* w = OpenPlay();
        const bool offer = watched < 5;
        EXPECT_EQ(w->isShowAD, offer);
        // The panel moves up by 110 to make room for the offer and has to return to 0 when the
        // offer is gone.
        EXPECT_FLOAT_EQ(w->imageBG->transform()->localPosition().y, offer ? 110.0f : 0.0f);
        for (auto* o : {&w->adBG, &w->adBG2, &w->adBG3, &w->adBG4, &w->adbtn}) EXPECT_EQ(Shown(*o), offer);
        // The three exposure events are tied to the offer: a window without it must report none of
        // them, or the counts would include offers nobody saw.
        EXPECT_EQ(shop->Called("AliyunAdsLog video playgamebooster exposure MoPub"), offer);
        EXPECT_EQ(shop->Called("OndelAdsLog video vadplay show_button admob"), offer);
        EXPECT_EQ(shop->Called("AddEvent EM2_front_video_ad_imp"), offer);
        CloseAll();
    }
}

TEST_F(PlayWindowTest, TheVideoOfferTakesTheReelsKindAndWaitsForTheAdvert) {
    PlayWindow* w = OpenPlay();
    // Lets the reel run for a while, so the kind taken by the press is compared with a reel in
    // motion.
    rt().Step(30);
    Press(w, "adbtn");
    EXPECT_EQ(U().playGameADIndex, w->racelamp->currIndex);
    EXPECT_TRUE(shop->Called("ShowRewardVideo playgamebooster"));
    // No advert is available: the window stays and no level starts.
    EXPECT_TRUE(entry->sceneChanges.empty());
    EXPECT_EQ(UIManager::GetUI("PlayWindow"), w);
    // When a video pays out, the kind the reel shows then is the one used.
    rt().Step(60);
    // The callback is called directly, standing in for a video that paid out. The reel has had 60
    // more frames by then, so a kind remembered from the press could be out of date.
    w->ADCallBack();
    EXPECT_EQ(U().playGameADIndex, w->racelamp->currIndex);
    EXPECT_TRUE(shop->Called("OndelPropLog resget prop_get_vad 3 1 add Prop"));
}

TEST_F(PlayWindowTest, BoosterRowsShowStockLocksAndSelections) {
    PlayWindow* w = OpenPlay();
    auto rows = Rows(w);
    // An assertion, because the loop below indexes three rows and would read past the end of a
    // shorter list.
    ASSERT_EQ(rows.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rows[i]->propID, i + 1);
        EXPECT_EQ(rows[i]->propIcon->sprite()->name(), "UI/PlayWindow/play_skill_" + std::to_string(i + 1));
        // Below ten passed levels the rows are locked.
        EXPECT_TRUE(Shown(rows[i]->lockObj));
        EXPECT_FALSE(Shown(rows[i]->unlockObj));
        // No stock: the "+" shows.
        EXPECT_TRUE(Shown(rows[i]->propAddIcon));
        EXPECT_FALSE(Shown(rows[i]->propNum->gameObject()));
    }
    CloseAll();

    // Twelve is past the limit of ten, so the rows unlock. The three stocks differ, which would
    // show a row that displays another booster's count.
    U().SetUserLevel(12);
    U().AddUserPropByID(1, 999);
    U().AddUserPropByID(2, 998);
    U().AddUserPropByID(3, 2);
    w = OpenPlay();
    rows = Rows(w);
    EXPECT_TRUE(Shown(rows[0]->unlockObj));
    EXPECT_FALSE(Shown(rows[0]->lockObj));
    EXPECT_EQ(rows[0]->propNum->text(), "999");
    EXPECT_EQ(rows[1]->propNum->text(), "998");
    EXPECT_EQ(rows[2]->propNum->text(), "2");
    EXPECT_FALSE(Shown(rows[2]->propAddIcon));

    // A tap selects, a second one unselects.
    PressRow(w, 3);
    // The selection is kept in the user data and the row only mirrors it, so both are checked.
    // While a row is selected its tick takes the place of the number.
    EXPECT_TRUE(U().GetSelectProp(3));
    EXPECT_TRUE(Shown(rows[2]->propSelectIcon));
    EXPECT_FALSE(Shown(rows[2]->propNum->gameObject()));
    EXPECT_EQ(rows[2]->btnImage->sprite()->name(), rows[2]->propSelectSprite);
    PressRow(w, 3);
    EXPECT_FALSE(U().GetSelectProp(3));
    EXPECT_EQ(rows[2]->btnImage->sprite()->name(), rows[2]->propNoneSprite);

    // Closing the window drops the selections.
    PressRow(w, 1);
    // Proves that the row was selected before the closing. Without it the last check would also
    // pass if the press had done nothing.
    EXPECT_TRUE(U().GetSelectProp(1));
    Press(w, "imageBG/Close");
    EXPECT_FALSE(U().GetSelectProp(1));
}

TEST_F(PlayWindowTest, ABoosterWithoutStockOpensTheBuyBoosterWindowForIt) {
    U().SetUserLevel(12);
    PlayWindow* w = OpenPlay();
    // With no stock the press leads to the purchase and leaves the booster unselected, so the
    // level cannot start with one the player does not own.
    PressRow(w, 2);
    auto* buy = UIManager::GetUI<BuyPropWindow>();
    ASSERT_NE(buy, nullptr);
    EXPECT_EQ(buy->propID, 2);
    EXPECT_FALSE(U().GetSelectProp(2));
    // The play window waits under it and shows the bought stock when it is back.
    U().SetUserGold(5000);
    // The gold arrives after the buy window has opened, so the price is checked against the amount
    // at the press, not at the opening.
    Press(buy, "Panel/Buy3");
    rt().Step(1);
    EXPECT_EQ(UIManager::s_UIStackManager()->GetLastUI(UIType::Normal), w);
    // Booster 2 is at index 1. Its number changes from none to 3 without a new OpenPlay(), so the
    // row has to refresh when the window above it goes.
    EXPECT_EQ(Rows(w)[1]->propNum->text(), "3");
}

TEST_F(PlayWindowTest, ReopeningKeepsThreeRows) {
    PlayWindow* w = OpenPlay();
    // Taken after the first opening and compared at the end. It catches leftover row objects that
    // are no longer in `props` but still hang under the list.
    const int children = w->createProp->transform()->childCount();
    for (int i = 0; i < 3; ++i) {
        CloseAll();
        // The same object comes back, so each opening starts with the rows of the one before and
        // must not add three more to them.
        ASSERT_EQ(OpenPlay(), w);
    }
    EXPECT_EQ(w->createProp->props.size(), 3u);
    EXPECT_EQ(w->createProp->transform()->childCount(), children);
}

TEST_F(PlayWindowTest, TheBoosterIntroductionComesOnceAtTenPassedLevels) {
    // A part under the introduction's darkening that draws with its own order.
    PlayWindow* w = OpenPlay();
    // This first opening, below ten passed levels, serves only to get hold of the window. It is
    // cached, so the canvas added below is still there when the introduction starts.
    CloseAll();
    ASSERT_FALSE(w->ChgOrderInGuidingObj.empty());
    auto* own = w->ChgOrderInGuidingObj[0]->AddComponent<engine::Canvas>();
    own->SetOverrideSorting(true);

    U().SetUserLevel(10);
    ASSERT_EQ(OpenPlay(), w);
    EXPECT_TRUE(w->isShowGuide10);
    // The introduction gives three of each booster at the opening, and the row's number below
    // already includes them.
    for (int id = 1; id <= 3; ++id) EXPECT_EQ(U().GetUserPropByID(id), 3);
    EXPECT_EQ(Rows(w)[0]->propNum->text(), "3");
    EXPECT_TRUE(RecordManager::GetBoolRecord("UserData", "GameGuid_10", false));
    EXPECT_EQ(PlayState(w), BtnState::Disabled);
    EXPECT_NE(UIManager::GetUI("PropUnlock2Window"), nullptr);
    // A canvas with its own order would draw above the darkening, so its override is off for as
    // long as the introduction runs and is restored at the end.
    EXPECT_FALSE(own->overrideSorting());
    // The play window stays in view under the introduction.
    EXPECT_TRUE(w->gameObject()->activeSelf());

    // Once the introduction is closed, a row of binding value 0 ends it.
    Press(UIManager::GetUI("PropUnlock2Window"), "maskBG/Bottom/Panel/Close");
    PressRow(w, 1);
    EXPECT_EQ(PlayState(w), BtnState::Nomal);
    EXPECT_TRUE(own->overrideSorting());
    CloseAll();

    w = OpenPlay();
    // Still 3 and not 6: the record written at the first introduction prevents a second gift.
    // Booster 1 was selected above but not spent, as no level was started.
    for (int id = 1; id <= 3; ++id) EXPECT_EQ(U().GetUserPropByID(id), 3);
    EXPECT_EQ(UIManager::GetUI("PropUnlock2Window"), nullptr);
}

// The hint is used up by being shown. The play button is not pressed here, and still the second
// opening comes without mask and hand.
TEST_F(PlayWindowTest, TheFirstOpeningPointsAtThePlayButtonOnce) {
    PlayWindow* w = OpenPlay();
    EXPECT_TRUE(Shown(w->newUserMask));
    EXPECT_TRUE(Shown(w->fx_ui_hand));
    CloseAll();
    w = OpenPlay();
    EXPECT_FALSE(Shown(w->newUserMask));
    EXPECT_FALSE(Shown(w->fx_ui_hand));
}

TEST_F(PlayWindowTest, PlayStartsTheLevelOrAsksForLives) {
    const struct {
        int passed;
        // These are the two edges of the range: FunnelEvent takes the level about to be played, so
        // 2 passed asks for level 3, the first with an event, and 29 for level 30, the last.
        const char* funnel;  // "" for none
    } funnels[] = {{1, ""}, {2, "New_12_Finish"}, {29, "New_115_Finish"}, {30, ""}};
    for (const auto& f : funnels) {
        SCOPED_TRACE(f.passed);
        const auto e = PlayWindow::FunnelEvent(f.passed + 1);
        EXPECT_EQ(e.has_value(), *f.funnel != 0);
        if (e) {
            EXPECT_EQ(data::DataAdjustEvent::KeyName(*e), f.funnel);
        }
    }

    U().SetUserLevel(9);
    PlayWindow* w = OpenPlay();
    shop->calls.clear();
    PressPlay(w);
    EXPECT_EQ(entry->sceneChanges, (std::vector<std::string>{"GameScene"}));
    // Compares the whole list, so starting level 10 must report this one event and call nothing
    // else in the shop.
    EXPECT_EQ(shop->calls, (std::vector<std::string>{"AddEvent New_55_Finish"}));

    U().SetUserLife(0);
    entry->sceneChanges.clear();
    shop->calls.clear();
    PressPlay(w);
    Press(w, "adbtn");
    EXPECT_TRUE(entry->sceneChanges.empty());
    // Both buttons ask for lives first. The full comparison also shows that no video was requested
    // and no funnel event was sent for a level that did not start.
    EXPECT_EQ(shop->calls, (std::vector<std::string>{"BuyLivesWindow", "BuyLivesWindow"}));

    // The stored lives are still 0, so it is the running infinite time alone that lets the level
    // start.
    U().AddInfiniteLifeTime(30);
    PressPlay(w);
    EXPECT_EQ(entry->sceneChanges, (std::vector<std::string>{"GameScene"}));
}

TEST_F(PlayWindowTest, InstanceIsClearedWhenTheWindowGoes) {
    PlayWindow* w = OpenPlay();
    EXPECT_EQ(PlayWindow::Instance(), w);
    // Closing must not clear the instance, since the same object is used for the next opening. It
    // is the destruction that resets it, and `w` is not to be followed after that.
    CloseAll();
    EXPECT_EQ(PlayWindow::Instance(), w);  // a closed window waits in the cache
    UIManager::DestroyAllUI();
    rt().Step(1);
    EXPECT_EQ(PlayWindow::Instance(), nullptr);
}
