// The story map's cards (level ranges, states, the end card, the start at
// the current plot, scrolling), the plot completion window (its title's
// letters and timings, the choice the decoration step reads) and the story
// guide (its timings, the continue button, the guide key).
#include "StoryWindowsFixture.h"

#include "engine/Tween.h"
#include "framework/ApplicationManager.h"
#include "framework/LanguageManager.h"
#include "framework/RecordManager.h"
#include "story/MissionMgr.h"
#include "story/PlotGuideWindow.h"
#include "story/PuzzleUIWindow.h"
#include "story/PuzzleUnlockUIWindow.h"

using storywindows::StoryWindowsTest;

namespace {

// Opens the story map from the house page and puts what a card shows into one short string, so a
// test compares a whole state at once.
class StoryMap : public StoryWindowsTest {
protected:
    PuzzleUIWindow* OpenMap() {
        PressOnPage("MapBT");
        return UIManager::GetUI<PuzzleUIWindow>();
    }
    // Only active cells count, so an index that is scrolled out of view gives null, which State
    // reports as "not shown".
    PuzzleScrollViewItem* Card(PuzzleUIWindow* map, int index) {
        for (engine::GameObject* c : map->scrollView->Cells())
            if (c->activeSelf() && map->scrollView->IndexOf(c) == index) return c->GetComponent<PuzzleScrollViewItem>();
        return nullptr;
    }
    // "unlocked", "current", "later" or "end", with the picture.
    static std::string State(PuzzleScrollViewItem* card) {
        // The end card and the unlocked card each have an object of their own and are told by it.
        // The two states left differ in padlock and grey, and "mixed" stands for a card where
        // those two disagree, so a half-set card matches no expected string.
        if (!card) return "not shown";
        if (card->unlockedend->activeSelf()) return "end " + card->Title3->text();
        if (card->unlocked->activeSelf()) return "unlocked " + card->Picture();
        const bool padlock = card->imgLock->gameObject()->activeSelf();
        const bool grey = card->background1->color() == PuzzleScrollViewItem::disableColor &&
                          card->background2->color() == PuzzleScrollViewItem::disableColor;
        return std::string(padlock && grey ? "later " : !padlock && !grey ? "current " : "mixed ") + card->Picture();
    }
};
class StoryMapLater : public StoryMap {
protected:
    // The flag is set before the base SetUp, so it is already in place while that runs. The
    // fixtures below keep the same order.
    void SetUp() override {
        plotOneDone = true;
        StoryMap::SetUp();
    }
};
// Both flags end up set: storyDone here, then plotOneDone in StoryMapLater, before StoryMap's own
// SetUp.
class StoryMapDone : public StoryMapLater {
protected:
    void SetUp() override {
        storyDone = true;
        StoryMapLater::SetUp();
    }
};

class PlotEnd : public StoryWindowsTest {
protected:
    void SetUp() override {
        plotOneDone = true;
        StoryWindowsTest::SetUp();
    }
    // The page's own completion window behind the recording double.
    struct WindowHooks : housetest::RecordingHooks {
        // The call is recorded first and then handed to PlotHooks by its qualified name, which
        // goes past RecordingHooks and opens the real window.
        void OpenPuzzleUnlock(std::int32_t plot, std::function<void(std::int32_t)> chosen) override {
            calls.push_back("OpenPuzzleUnlock " + std::to_string(plot));
            PlotHooks::OpenPuzzleUnlock(plot, std::move(chosen));
        }
        void OpenPlotGuide() override {
            calls.push_back("OpenPlotGuide");
            PlotHooks::OpenPlotGuide();
        }
    };
    // Runs the base Prepare first, so this double is the one left installed. The test keeps the
    // same object in hooks and can ask it for its calls.
    void Prepare() override {
        StoryWindowsTest::Prepare();
        hooks = std::make_shared<WindowHooks>();
        PlotMgr::SetHooks(hooks);
    }
    // Opens the window through the hook without playing a mission, so the caller's own function
    // receives the choice. An empty function is accepted too.
    PuzzleUnlockUIWindow* OpenUnlock(std::function<void(std::int32_t)> chosen) {
        OpenHousePage();
        PlotMgr::Hooks().OpenPuzzleUnlock(1, std::move(chosen));
        return UIManager::GetUI<PuzzleUnlockUIWindow>();
    }
    // Taps the tip, drags its tool home and, with `toEnd`, waits for the step to end.
    void Decorate(std::int32_t mission, bool toEnd) {
        // A failed ASSERT leaves only this helper, not the test that called it, so the test's next
        // check has to notice a step that never ran.
        ASSERT_NE(Tip(mission), nullptr) << mission;
        TapTip(mission);
        DragTool(mission);
        ASSERT_TRUE(rt().RunUntil([this] { return Page().StepRunning(); }, 60)) << mission;
        if (!toEnd) return;
        ASSERT_TRUE(rt().RunUntil([this] { return !Page().StepRunning(); }, 900)) << mission;
        rt().Step(30);
    }
    bool ShopHas(const std::string& call) {
        return std::find(shop->calls.begin(), shop->calls.end(), call) != shop->calls.end();
    }
    // Skips empty entries, so the size is the number of letters that exist at this moment.
    std::vector<engine::GameObject*> Letters(PuzzleUnlockUIWindow* w) {
        std::vector<engine::GameObject*> out;
        for (auto& l : w->list)
            if (l) out.push_back(l.Get());
        return out;
    }
};

class PlotEndOneLetter : public PlotEnd {
protected:
    void SetUp() override {
        plotOneName = "W";
        PlotEnd::SetUp();
    }
};

}  // namespace

TEST(PuzzleCard, LevelRangesGrowFromTwentyToFortyToAHundredLevelsAPlot) {
    struct Case {
        int index, first, last;
    };
    // Indexes count from 0. The cases sit on both sides of each change of size: 4 ends the plots
    // of 20 levels at 100, 5 starts those of 40 at 101, 9 ends them at 300 and 10 starts those of
    // 100.
    for (const Case& c : {Case{0, 1, 20}, Case{4, 81, 100}, Case{5, 101, 140}, Case{9, 261, 300}, Case{10, 301, 400},
                          Case{11, 401, 500}}) {
        const auto [first, last] = PuzzleScrollViewItem::LevelRange(c.index);
        EXPECT_EQ(first, c.first) << c.index;
        EXPECT_EQ(last, c.last) << c.index;
    }
}

TEST_F(StoryMapLater, TheMapStartsAtTheCurrentPlotAndEachCardShowsItsState) {
    PuzzleUIWindow* map = OpenMap();
    ASSERT_NE(map, nullptr);
    // The map id counts from 0 like the cards: plot 2 is current, so both are 1.
    EXPECT_EQ(ApplicationManager::iNowMapID(), 1);
    // One card for each shipped plot, then the end card.
    EXPECT_EQ(map->scrollView->totalCount, kPlots + 1);
    // One stride means exactly one card, plot 1's, has been scrolled past.
    EXPECT_NEAR(map->scrollView->Position(), map->scrollView->Stride(), 0.01f);
    PuzzleScrollViewItem* current = Card(map, 1);
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(State(current), "current GameScene/BG/pic2");
    EXPECT_EQ(current->EpisodeText2->text(), "Episode 2");
    EXPECT_EQ(current->Title2->text(), "K");
    EXPECT_EQ(current->LevelInfo2->text(), "Level 21-40");
    EXPECT_EQ(State(Card(map, 2)), "later GameScene/BG/pic3");

    // Back to the top, as a player scrolls: the first card comes in.
    map->scrollView->SetPosition(0);
    // The cells are read only after two frames at the new position.
    rt().Step(2);
    EXPECT_EQ(State(Card(map, 0)), "unlocked GameScene/BG/pic1_new");
    EXPECT_EQ(Card(map, 0)->Title1->text(), "Living Room");
    // And to the end: the end card follows the last plot.
    map->scrollView->ScrollToIndex(kPlots);
    rt().Step(2);
    EXPECT_EQ(State(Card(map, kPlots)), "end " + LanguageManager::GetTextByKey("Puzzle_info_0"));
    // Seventeen plots ship, so the last plot's card has index 16 and picture 17, and its levels
    // run from 100 * 16 - 699 = 901 to 1000.
    EXPECT_EQ(State(Card(map, kPlots - 1)), "later GameScene/BG/pic17");
    EXPECT_EQ(Card(map, kPlots - 1)->LevelInfo2->text(), "Level 901-1000");
}

TEST_F(StoryMapDone, WithTheWholeStoryFinishedEveryCardButTheEndIsUnlocked) {
    ASSERT_TRUE(MissionMgr::Instance().IsFinish());
    PuzzleUIWindow* map = OpenMap();
    ASSERT_NE(map, nullptr);
    // Samples every third card, 0 to 15 for 17 plots. The picture's number is the index plus one.
    for (int index = 0; index < kPlots; index += 3) {
        map->scrollView->ScrollToIndex(index);
        rt().Step(2);
        EXPECT_EQ(State(Card(map, index)), "unlocked GameScene/BG/pic" + std::to_string(index + 1) + "_new");
    }
}

TEST_F(PlotEnd, TheTitlePopsLetterByLetterThenTheButtonsShowAndTheChoiceGoesToThePage) {
    // Plot 2 is current: the title is plot 1's name.
    std::vector<int> chosen;
    PuzzleUnlockUIWindow* w = OpenUnlock([&](std::int32_t c) { chosen.push_back(c); });
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->FinishedPlot(), 1);
    EXPECT_TRUE(ShopHas("AddEvent Plot_37_Finish"));
    EXPECT_EQ(w->background->renderTexture(), Page().plotTex());
    EXPECT_FALSE(w->btnTrs->activeSelf());
    // Letter i at 1.2 + 0.04 i s ("Living Room": 11 letters).
    rt().Step(71);  // 1.183 s
    EXPECT_TRUE(Letters(w).empty());
    rt().Step(2);  // 1.217 s
    EXPECT_EQ(Letters(w).size(), 1u);
    rt().Step(3);  // 1.267 s
    // Frame 76 falls between letter 1 at 1.24 s and letter 2 at 1.28 s. A wrong delay between
    // letters would change the count here.
    EXPECT_EQ(Letters(w).size(), 2u);
    rt().Step(25);  // 1.683 s
    // The space counts as a letter, so the last one has i = 10 and is due at 1.6 s.
    EXPECT_EQ(Letters(w).size(), 11u);
    EXPECT_FALSE(w->btnVrs->activeSelf());
    rt().Step(20);  // 2.017 s
    EXPECT_TRUE(w->btnVrs->activeSelf());
    EXPECT_TRUE(w->btnTrs->activeSelf());
    // This button stands for choice 1, looking at the room: it closes the window and opens no
    // guide.
    ClickAndWait(w->btnVrs->Path(), 2);
    EXPECT_EQ(chosen, std::vector<int>{1});
    EXPECT_EQ(UIManager::GetUI<PuzzleUnlockUIWindow>(), nullptr);
    EXPECT_EQ(UIManager::GetUI<PlotGuideWindow>(), nullptr);
}

TEST_F(PlotEndOneLetter, AOneLetterTitleStandsAtMinusTwentyPlusHalfItsWidth) {
    PuzzleUnlockUIWindow* w = OpenUnlock({});
    ASSERT_NE(w, nullptr);
    const float width = w->text->GetComponent<engine::Text>()->preferredWidth();
    // With a width of 0 the position below would be -20 whatever the formula did with the width.
    ASSERT_GT(width, 0);
    rt().Step(80);
    ASSERT_EQ(Letters(w).size(), 1u);
    EXPECT_NEAR(Letters(w)[0]->transform()->localPosition().x, -20 + width / 2, 0.01f);
    EXPECT_EQ(Letters(w)[0]->GetComponent<engine::Text>()->text(), "W");
}

TEST_F(PlotEnd, GoingOnOpensTheGuideTheFirstTimeOnlyAndTheGuideShowsInTime) {
    std::vector<int> chosen;
    PuzzleUnlockUIWindow* w = OpenUnlock([&](std::int32_t c) { chosen.push_back(c); });
    // 125 frames are 2.08 s, past the point where the buttons show.
    rt().Step(125);
    ClickAndWait(w->btnTrs->Path(), 1);
    EXPECT_EQ(chosen, std::vector<int>{2});
    auto* guide = UIManager::GetUI<PlotGuideWindow>();
    ASSERT_NE(guide, nullptr);
    // The same record is set by hand in the last test to keep the guide away.
    EXPECT_TRUE(RecordManager::GetBoolRecord("DailyTaskData", "GuideFOrPlotIsOpen", false));
    // The pictures at 0, 0.85 and 1.7 s; the continue button once the third has grown.
    EXPECT_TRUE(guide->guideImg->activeSelf());
    EXPECT_FALSE(guide->guideImg2->activeSelf());
    // 51 frames at 60 a second are 0.85 s, the gap between two pictures.
    rt().Step(51);
    EXPECT_TRUE(guide->guideImg2->activeSelf());
    EXPECT_FALSE(guide->guideImg3->activeSelf());
    rt().Step(51);
    EXPECT_TRUE(guide->guideImg3->activeSelf());
    EXPECT_FALSE(guide->continueObj->activeSelf());
    // The third picture is already on while its row still grows, which is why the button has to
    // wait.
    EXPECT_NE(guide->row2->transform()->localScale().x, 1.0f);
    rt().Step(50);
    ASSERT_TRUE(guide->continueObj->activeSelf());
    // Showing again while shown does nothing.
    guide->OnClickShowGuide();
    EXPECT_TRUE(guide->guideImg3->activeSelf());
    ClickAndWait(guide->continueObj->Path(), 70);
    EXPECT_EQ(UIManager::GetUI<PlotGuideWindow>(), nullptr);

    // A second completion only closes.
    w = OpenUnlock({});
    rt().Step(125);
    ClickAndWait(w->btnTrs->Path(), 2);
    EXPECT_EQ(UIManager::GetUI<PlotGuideWindow>(), nullptr);
}

TEST_F(PlotEnd, TheLastMissionOfTheStoryOpensTheWindowAndLookingAtTheRoomEndsTheStepInTheFinishedRoom) {
    U().SetUserTicket(20);
    // The guide was seen: the end of the story shows the completion window.
    RecordManager::SaveRecord("DailyTaskData", "GuideFOrPlotIsOpen", true);
    OpenHousePage();
    ASSERT_EQ(Page().iCurPlotID, 2);
    Decorate(1, true);
    // Does not wait for the end: the step stays open until a button in the completion window is
    // pressed.
    Decorate(13, false);
    ASSERT_TRUE(rt().RunUntil([] { return UIManager::GetUI<PuzzleUnlockUIWindow>() != nullptr; }, 900));
    EXPECT_TRUE(hooks->Has("OpenPuzzleUnlock 2"));
    PuzzleUnlockUIWindow* w = UIManager::GetUI<PuzzleUnlockUIWindow>();
    // The whole story is done: the title spells its last listed plot.
    EXPECT_EQ(w->FinishedPlot(), kPlots);
    rt().Step(125);
    ClickAndWait(w->btnVrs->Path(), 1);
    // The step ends only after the choice has come back, so the page's state is read after this
    // wait.
    ASSERT_TRUE(rt().RunUntil([this] { return !Page().StepRunning(); }, 900));
    EXPECT_TRUE(Page().isCompeletedScene);
    EXPECT_EQ(Page().compStatu, 0);
}
