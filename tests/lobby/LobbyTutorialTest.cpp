// The lobby's tutorials: the feature guides the after-win sequence offers
// (each once, ended by pressing the guided button through the mask), the
// story tutorial's steps on a stand-in mission button (steps 2 and 3 three
// times each, step 3.1 once), the ticket shortage hint and the top buttons.
#include "LobbyFixture.h"

#include <algorithm>
#include <cmath>

#include "engine/Canvas.h"
#include "engine/RectTransform.h"
#include "framework/LanguageManager.h"
#include "framework/RecordManager.h"
#include "lobby/LevelScene.h"
#include "lobby/LevelSceneEvent.h"
#include "lobby/LevelSceneGuid.h"
#include "lobby/LevelScrollView.h"
#include "lobby/LobbyHooks.h"

using namespace lobbytest;

namespace {

// A prefix: tests append the button, as in kMainPage + "/StarBox". The three paths below it are
// complete and serve both for clicking and for reading whether the button is interactable.
constexpr const char* kMainPage = "LevelSceneCanvas/Pages/Content/MainPage";
constexpr const char* kTicket = "LevelSceneCanvas/TopBar/TicketBox";
constexpr const char* kAddGold = "LevelSceneCanvas/TopBar/GoldBox/AddGold";
constexpr const char* kAddLife = "LevelSceneCanvas/TopBar/LifeBox/AddLife";

// The house page as the tutorial sees it: one mission button, with its hand,
// whose tool and item stand at fixed places; its holds and presses noted.
struct StandInStory : LobbyStory {
    // Set by MakeMissionButton and handed out by FirstMissionButton, so a test decides which
    // button the tutorial finds.
    engine::Ref<engine::GameObject> button;
    // Kept in call order, because step 2 must hold the button before it presses it.
    std::vector<std::string> calls;
    // The item lies to the right of the tool (x from 1 to 3), so the step 3 test can read the
    // hand's progress from x alone.
    engine::Vec3 tool{1, 2, 0}, item{3, -1, 0};
    engine::GameObject* FirstMissionButton() override { return button.Get(); }
    void HoldMissionButton(engine::GameObject*) override { calls.push_back("Hold"); }
    void PressMissionButton(engine::GameObject*) override { calls.push_back("Press"); }
    engine::Vec3 MissionToolPos(engine::GameObject*) override { return tool; }
    engine::Vec3 MissionItemPos(engine::GameObject*) override { return item; }
};

// Tests here first call RunEntry, so that the lobby's own entry has ended before they drive the
// guide, either through LobbyHooks or by calling LevelSceneGuid directly.
class LobbyTutorialTest : public LobbyTest {
protected:
    // The services and the fixture share one story object: a button put on it later is the one the
    // tutorial gets, and the calls it notes can be read here.
    void Prepare() override {
        story = std::make_shared<StandInStory>();
        LobbyServices::SetStory(story);
    }
    LevelSceneGuid& Guide() { return *LevelSceneGuid::Instance(); }
    // False while there is no LevelScene instance, so it can be polled at any moment of a load.
    static bool EntryDone() { return LevelScene::Instance() && LevelScene::Instance()->initEnd; }
    void RunEntry() {
        // A fatal assertion in a helper returns from the helper only; the calling test carries on
        // after a failure here.
        ASSERT_TRUE(rt().RunUntil(EntryDone, 60 * 30)) << "the lobby's entry never ended";
    }
    // A won level with `passed` levels behind the player, back in the lobby.
    void ReturnWon(std::int32_t passed) {
        // Windows are closed and the win is stored before the scene loads, because the after-win
        // sequence runs during the entry of the new lobby.
        UIManager::CloseAllUI(false);
        U().SetUserLevel(passed);
        U().gameWin = true;
        U().nowStar = 1;
        U().AddPendingWin(1, -1);
        // This replaces the lobby, so a LevelSceneGuid reference taken before the call must not be
        // used after it; callers fetch Guide() again.
        rt().LoadSceneNow(ApplicationManager::LevelScene);
        rt().Step(1);
        RunEntry();
    }
    // A mission button on the house page, made fresh in this lobby visit.
    void MakeMissionButton() {
        engine::GameObject* page = engine::GameObject::Find("LevelSceneCanvas/Pages/Content/LifeBoxPage");
        ASSERT_NE(page, nullptr);
        engine::GameObject* bt = engine::GameObject::Create("MissionTip0", page->transform());
        bt->AddComponent<engine::RectTransform>()->SetSizeDelta({150, 150});
        // Away from the origin, so a marker left at its default place would not pass for one
        // placed at the button.
        bt->transform()->SetLocalPosition({40, 60, 0});
        engine::GameObject* hand = engine::GameObject::Create("fx_ui_hand_new", bt->transform());
        hand->AddComponent<engine::RectTransform>();
        // Starts hidden, so a test that finds it active knows the tutorial switched it on.
        hand->SetActive(false);
        // Replaces the button of an earlier showing; the tests destroy the old one themselves
        // before they make the next.
        story->button = engine::Ref<engine::GameObject>(bt);
    }
    // Looks for the exact entry, such as "AddEvent New_16_Finish", anywhere in the calls so far.
    // It tells that the event was sent at least once, not when or how often.
    bool Sent(const std::string& event) {
        return std::count(shop->calls.begin(), shop->calls.end(), "AddEvent " + event) > 0;
    }
    // A null reference counts as inactive. Only the object's own flag is read, so an active object
    // under a hidden parent still counts as active.
    static bool Active(const engine::Ref<engine::GameObject>& go) { return go && go->activeSelf(); }
    // The story tutorial's line over the dimmed top.
    std::string GuideLine() {
        // A missing mask or a missing tip both give "(no line)", which then shows up in the failed
        // comparison instead of a crash.
        engine::GameObject* mask = Guide().ObjPlogGuidMaskNew.Get();
        engine::Transform* tip = mask ? mask->transform()->Find("Top/Tip/Text") : nullptr;
        return tip ? tip->gameObject()->GetComponent<engine::Text>()->text() : "(no line)";
    }
    // Gives -1 when there is no object or it has no canvas.
    static int Order(const engine::Ref<engine::GameObject>& go) {
        auto* canvas = go ? go->GetComponent<engine::Canvas>() : nullptr;
        return canvas ? canvas->sortingOrder() : -1;
    }
    // The path must exist, since the found object is used unchecked; an object without a Button
    // counts as not pressable.
    static bool Pressable(const char* path) {
        auto* button = engine::GameObject::Find(path)->GetComponent<engine::Button>();
        return button && button->interactable();
    }
    // These two are not opposites: with the ticket counter on and the gold button off, both are
    // false. A test therefore checks that all three buttons changed together.
    bool TopButtonsOn() { return Pressable(kTicket) && Pressable(kAddGold) && Pressable(kAddLife); }
    bool TopButtonsOff() { return !Pressable(kTicket) && !Pressable(kAddGold) && !Pressable(kAddLife); }

    std::shared_ptr<StandInStory> story;
};

}  // namespace

// ---- feature guides ------------------------------------------------------------------------------

TEST_F(LobbyTutorialTest, EachFeatureGuideShowsOnceAndItsButtonEndsItThroughTheMask) {
    // The guide's parts are named by pointers to members, not by references, because each
    // ReturnWon makes a new guide; guide.*c.pointer picks the part from whichever guide is
    // current.
    struct Case {
        const char* name;
        std::int32_t passed;
        int stars;
        engine::Ref<engine::GameObject> LevelSceneGuid::*pointer;
        engine::Ref<engine::GameObject> LevelSceneGuid::*button;
        const char* key;
        const char* buttonPath;
    };
    // The two star chest rows lift the same button but show different pointers. Records are kept
    // from row to row, so each guide needs a key of its own.
    const Case cases[] = {
        {"star chest introduction", 3, 0, &LevelSceneGuid::starBoxGuid, &LevelSceneGuid::starBox, "GameGuid_01", "StarBox"},
        {"level chest", 14, 0, &LevelSceneGuid::levelBoxOpenGuid, &LevelSceneGuid::levelBox, "GameGuid_02", "MagicBox"},
        {"star chest", 6, 20, &LevelSceneGuid::starBoxOpenGuid, &LevelSceneGuid::starBox, "GameGuid_03", "StarBox"},
    };
    RunEntry();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stored ahead of ReturnWon, so the star count is in place when the new lobby's entry
        // chooses its guide.
        RecordManager::SaveRecord(UserData::c_table, "StarBox", c.stars);
        ReturnWon(c.passed);
        LevelSceneGuid& guide = Guide();
        ASSERT_TRUE(Active(guide.*c.pointer))
            << "the guide showed; the popup was " << LevelSceneEvent::PopupName(LevelSceneEvent::Instance()->lastPopup);
        EXPECT_TRUE(Active(guide.guidMask));
        EXPECT_TRUE(RecordManager::GetBoolRecord(UserData::c_table, c.key, false)) << "stored as it showed";
        // The button's canvas is raised above the mask, which is how it can still be pressed while
        // the rest is covered.
        EXPECT_EQ(Order(guide.*c.button), LevelSceneGuid::kLiftedOrder);
        // Only the first row has 3 passed levels. Its guide leaves isGuiding false and turns the
        // top buttons off; the other two set isGuiding.
        const bool intro = c.passed == 3;
        EXPECT_EQ(guide.isGuiding, !intro);
        if (intro) {
            EXPECT_TRUE(TopButtonsOff());
            // The pages stay put: the lobby's other buttons lie under the mask.
            EXPECT_THROW(engine::Automation::Click(std::string(kMainPage) + "/PlayButton"), engine::AutomationError);
            EXPECT_THROW(engine::Automation::Click("LevelSceneCanvas/BottomBar/Cells/Cell0/Btn"), engine::AutomationError);
        }

        // The lifted button takes the press over the mask and ends the guide.
        ClickAndWait(std::string(kMainPage) + "/" + c.buttonPath);
        EXPECT_FALSE(Active(guide.*c.pointer));
        EXPECT_FALSE(Active(guide.guidMask));
        EXPECT_FALSE(guide.isGuiding);
        EXPECT_EQ(Order(guide.*c.button), LevelSceneGuid::kRestingOrder);
        if (intro) {
            EXPECT_TRUE(Sent("New_16_Finish"));
            EXPECT_TRUE(TopButtonsOn());
        }

        // The same state on the next return shows nothing again.
        ReturnWon(c.passed);
        // The chest stars and passed levels are the same as before, so the stored key is what
        // keeps the guide away.
        EXPECT_FALSE(Active(Guide().*c.pointer)) << "shown once";
        EXPECT_FALSE(Active(Guide().guidMask));
    }
}

// The kitchen guide is called through its hook, without a won level. Only the pointer's y follows
// the button; its x must stay what it was before the call.
TEST_F(LobbyTutorialTest, TheKitchenPointerTakesTheKitchenButtonsHeight) {
    RunEntry();
    LevelSceneGuid& guide = Guide();
    ASSERT_TRUE(guide.myKitchenObj && guide.myKitchenOpenGuid);
    const float x = guide.myKitchenOpenGuid->transform()->position().x;
    // Two ingredients of the first dish.
    const std::string week = std::to_string(UserData::GetCurrentWeek());
    // The keys carry the current week: in week 3 they would be "KitchenFood_3_1" and
    // "KitchenFood_3_2".
    for (const char* n : {"1", "2"}) RecordManager::SaveRecord("Kitchen", "KitchenFood_" + week + "_" + n, 1);
    // If these two records are not enough to compose a dish, the guide has no reason to show, so
    // the test is skipped rather than failed.
    if (!U().MyKitchenIsCanComposed()) GTEST_SKIP() << "the kitchen's keys changed";
    ASSERT_TRUE(LobbyHooks::Get().MyKitchenOpenGuid());
    EXPECT_TRUE(Active(guide.myKitchenOpenGuid));
    EXPECT_FLOAT_EQ(guide.myKitchenOpenGuid->transform()->position().x, x);
    EXPECT_FLOAT_EQ(guide.myKitchenOpenGuid->transform()->position().y, guide.myKitchenObj->transform()->position().y);
    // The star chest introduction uses a key of the same name in UserData::c_table; the two stay
    // apart because they are in different tables.
    EXPECT_TRUE(RecordManager::GetBoolRecord("Kitchen", "GameGuid_01", false));
    EXPECT_FALSE(LobbyHooks::Get().MyKitchenOpenGuid()) << "once";
    // Whatever ends it restores every lifted canvas and hides every pointer.
    LobbyServices::Guide().GuidClick();
    EXPECT_FALSE(Active(guide.myKitchenOpenGuid));
    EXPECT_FALSE(Active(guide.guidMask));
    for (auto* b : {&guide.starBox, &guide.levelBox, &guide.myKitchenObj}) EXPECT_EQ(Order(*b), LevelSceneGuid::kRestingOrder);
}

TEST_F(LobbyTutorialTest, NoLifeGuideAndAPressWithNoGuideChangesNothing) {
    RunEntry();
    EXPECT_FALSE(LobbyHooks::Get().LifeAddGuid());
    EXPECT_FALSE(Guide().isOpen);
    // The same button ends the level chest guide when that one is showing; here the press must
    // leave the guide's state alone.
    ClickAndWait(std::string(kMainPage) + "/MagicBox");
    EXPECT_FALSE(Guide().isOpen);
    EXPECT_TRUE(TopButtonsOn());
}

// ---- the story tutorial ----------------------------------------------------------------------------

TEST_F(LobbyTutorialTest, StoryStepTwoShowsThreeTimesAndTheThirdHidesTheRightHandTips) {
    RunEntry();
    LevelSceneGuid& guide = Guide();
    ASSERT_EQ(guide.guidTips.size(), 1u);
    // The third showing hides tips on the right, so the check of the tip below means something
    // only if it stands at a positive x.
    ASSERT_GT(guide.guidTips[0]->transform()->localPosition().x, 0) << "the fixture's tip stands on the right";
    // One key for each showing, in order: showing 1 stores "PlotGuid_02", showing 3 stores
    // "PlotGuid_02_2".
    const char* keys[] = {"PlotGuid_02", "PlotGuid_02_1", "PlotGuid_02_2"};
    for (int showing = 1; showing <= 3; ++showing) {
        SCOPED_TRACE(showing);
        MakeMissionButton();
        ASSERT_TRUE(guide.PlotGuid2());
        EXPECT_TRUE(RecordManager::GetBoolRecord(UserData::c_table, keys[showing - 1], false));
        EXPECT_EQ(guide.guide2Num, showing);
        EXPECT_TRUE(guide.bPlotGuid2 && guide.isOpen);
        EXPECT_TRUE(Active(guide.ObjPlogGuidMaskNew));
        // The step takes a press of the button, and the drag comes next.
        EXPECT_EQ(GuideLine(), LanguageManager::GetTextByKey("PlotGuide_tap"));
        EXPECT_TRUE(Active(guide.objHandGuid)) << "the hand in the mission button";
        EXPECT_EQ(guide.btPlotGuid2.Get(), story->button.Get());
        EXPECT_TRUE(TopButtonsOff());
        // The marker beside the button.
        ASSERT_TRUE(guide.btPlotGuid2New);
        EXPECT_EQ(guide.btPlotGuid2New->transform()->parent(), story->button->transform()->parent());
        // Local positions can be compared because the line above has shown that both objects have
        // the same parent.
        EXPECT_EQ(guide.btPlotGuid2New->transform()->localPosition(), story->button->transform()->localPosition());
        // True for showings 1 and 2, false for 3.
        EXPECT_EQ(guide.guidTips[0]->activeSelf(), showing < 3);

        // Reports the tap directly instead of clicking the button. The step is over once
        // bPlotGuid2 is false, which is why the repeated report below adds no calls.
        guide.ClickPlotGuid2();
        EXPECT_FALSE(guide.bPlotGuid2);
        EXPECT_FALSE(Active(guide.ObjPlogGuidMaskNew));
        EXPECT_FALSE(Active(guide.objHandGuid));
        EXPECT_EQ(story->calls, (std::vector<std::string>{"Hold", "Press"})) << "the button's own press runs";
        story->calls.clear();
        // A second report of the same tap does nothing.
        guide.ClickPlotGuid2();
        EXPECT_TRUE(story->calls.empty());
        engine::Destroy(story->button.Get());
        rt().Step(1);
    }
    // Checked after the loop, so it does not tell which showing sent the event.
    EXPECT_TRUE(Sent("New_9_Finish"));
    MakeMissionButton();
    EXPECT_FALSE(guide.PlotGuid2()) << "three showings at most";
    EXPECT_FALSE(guide.bPlotGuid2);
    EXPECT_FALSE(Active(guide.ObjPlogGuidMaskNew));
    EXPECT_TRUE(story->calls.empty());
}

TEST_F(LobbyTutorialTest, StoryStepThreeLoopsItsHandFromToolToItemAndShowsThreeTimes) {
    RunEntry();
    LevelSceneGuid& guide = Guide();
    const engine::Vec3 offset{LevelSceneGuid::kHandDx, LevelSceneGuid::kHandDy, 0};
    // Compares x and y within 0.001 and ignores z.
    auto near = [](engine::Vec3 a, engine::Vec3 b) { return std::abs(a.x - b.x) < 1e-3f && std::abs(a.y - b.y) < 1e-3f; };
    for (int showing = 1; showing <= 3; ++showing) {
        SCOPED_TRACE(showing);
        // No step 2 in this visit: step 3 finds the hand itself.
        MakeMissionButton();
        ASSERT_TRUE(guide.PlotGuid3());
        EXPECT_EQ(guide.guide3Num, showing);
        EXPECT_TRUE(guide.bPlotGuid3);
        ASSERT_TRUE(guide.objHandGuid);
        EXPECT_EQ(guide.objHandGuid->transform()->parent()->gameObject(), story->button.Get());
        // This is the moving hand, a different object from objHandGuid, which sits inside the
        // mission button.
        engine::Transform* hand = guide.objPlotGuid3->transform();
        EXPECT_TRUE(Active(guide.objPlotGuid3));
        // This step takes a drag of the tool: a tap on it does nothing.
        EXPECT_EQ(GuideLine(), LanguageManager::GetTextByKey("PlotGuide_drag"));
        rt().Step(1);
        // After one frame the hand may still be at the start or already under way, so both are
        // accepted; the way ends at x = 3 + kHandDx.
        EXPECT_TRUE(near(hand->position(), story->tool + offset) ||
                    (hand->position().x > story->tool.x && hand->position().x < story->item.x + offset.x));
        rt().Step(60);  // 1 s: at the item
        EXPECT_TRUE(near(hand->position(), story->item + offset));
        rt().Step(30);  // the fade, then the pass starts again at the tool
        // Being more than 0.1 left of the end shows that the hand has gone back and is not merely
        // resting at the item.
        EXPECT_LT(hand->position().x, story->item.x + offset.x - 0.1f);
        EXPECT_TRUE(guide.objPlotGuidSeq.IsActive());

        guide.ClickPlotGuid3();
        EXPECT_FALSE(guide.bPlotGuid3);
        EXPECT_FALSE(guide.objPlotGuidSeq.IsActive());
        EXPECT_FALSE(Active(guide.objPlotGuid3));
        EXPECT_FALSE(Active(guide.ObjPlogGuidMaskNew));
        // Read after the click, so that the 30 frames that follow would reveal a tween still
        // running.
        const engine::Vec3 stopped = hand->position();
        rt().Step(30);
        EXPECT_EQ(hand->position(), stopped) << "nothing moves it after the step";
        engine::Destroy(story->button.Get());
        rt().Step(1);
    }
    EXPECT_TRUE(Sent("New_10_Finish"));
    MakeMissionButton();
    EXPECT_FALSE(guide.PlotGuid3());
    EXPECT_FALSE(Active(guide.objPlotGuid3));
}

TEST_F(LobbyTutorialTest, StepThreeOneWaitsForTheTicketCounterOnce) {
    RunEntry();
    LevelSceneGuid& guide = Guide();
    // Three step-2 showings in this visit: step 3.1 frees the top bar and
    // points at the counter.
    for (int i = 0; i < 3; ++i) {
        MakeMissionButton();
        ASSERT_TRUE(guide.PlotGuid2());
        guide.ClickPlotGuid2();
    }
    // Ending step 2 does not give the top buttons back. Without this check, finding them on after
    // step 3.1 would prove nothing.
    ASSERT_TRUE(TopButtonsOff());
    ASSERT_TRUE(guide.PlotGuid31());
    EXPECT_TRUE(RecordManager::GetBoolRecord(UserData::c_table, "PlotGuid_03_3", false));
    EXPECT_TRUE(guide.bPlotGuid31);
    EXPECT_TRUE(Active(guide.fx_ui_hand_ticket));
    EXPECT_TRUE(TopButtonsOn());
    ClickAndWait(kTicket);
    EXPECT_FALSE(guide.bPlotGuid31);
    EXPECT_FALSE(Active(guide.fx_ui_hand_ticket));
    EXPECT_NE(UIManager::GetUI("LobbyStandInWindow"), nullptr) << "the counter's own window opens too";
    EXPECT_FALSE(guide.PlotGuid31()) << "once";
}

TEST_F(LobbyTutorialTest, StepThreeOneAfterFewerShowingsLeavesTheTopBarAsItIs) {
    RunEntry();
    LevelSceneGuid& guide = Guide();
    MakeMissionButton();
    ASSERT_TRUE(guide.PlotGuid2());
    guide.ClickPlotGuid2();
    // After a single step 2 showing the step still reports true, but it neither shows the hand at
    // the counter nor frees the top bar.
    ASSERT_TRUE(guide.PlotGuid31());
    EXPECT_FALSE(Active(guide.fx_ui_hand_ticket));
    EXPECT_TRUE(TopButtonsOff()) << "the decoration step's end frees them";
}

TEST_F(LobbyTutorialTest, TheShortageHintBlinksUntilTheCounterIsPressed) {
    RunEntry();
    LevelSceneGuid& guide = Guide();
    // Starts with the buttons off, so that finding them on below is the work of
    // ShowTicketNoEnough.
    guide.disableTopButtons();
    EXPECT_THROW(engine::Automation::Click(kTicket), engine::AutomationError) << "a disabled counter takes no press";
    guide.ShowTicketNoEnough();
    EXPECT_TRUE(TopButtonsOn());
    ASSERT_TRUE(Active(guide.ticketHint));
    engine::Transform* icon = guide.ticketIcon->transform();
    auto* hint = guide.ticketHint->GetComponent<engine::Image>();
    // One beat is 24 frames: 12 up to a scale of 1.2 and 12 back to 1. The 48 frames after the
    // first beat outlast the second, and the icon must then be at rest.
    rt().Step(12);  // 0.2 s: the icon at its largest
    EXPECT_NEAR(icon->localScale().x, 1.2f, 0.02f);
    rt().Step(12);
    EXPECT_NEAR(icon->localScale().x, 1.0f, 0.02f);
    rt().Step(48);  // two beats done
    EXPECT_NEAR(icon->localScale().x, 1.0f, 0.02f);
    // The hint keeps blinking.
    float lowest = 1;
    // A single frame could catch the blink at its brightest, so the lowest alpha over 120 frames
    // is kept.
    for (int f = 0; f < 120; ++f) {
        rt().Step(1);
        lowest = std::min(lowest, hint->color().a);
    }
    EXPECT_LT(lowest, 0.1f);
    EXPECT_TRUE(engine::Tweens::IsTweening(hint));
    // Not in step 3.1: the press only ends the hint.
    ClickAndWait(kTicket);
    EXPECT_FALSE(Active(guide.ticketHint));
    // Hiding the hint is not enough: its endless blink must be stopped as well.
    EXPECT_FALSE(engine::Tweens::IsTweening(hint));
}

TEST_F(LobbyTutorialTest, TheStoryReachesTheTutorialOnlyWhileTheLobbyIsLoaded) {
    RunEntry();
    // Page buttons free the top bar; the home button also hides step 3's button.
    MakeMissionButton();
    ASSERT_TRUE(Guide().PlotGuid3());
    Guide().ClickPlotGuid3();
    // Turned off by hand, so that the page button alone accounts for their being on again.
    Guide().disableTopButtons();
    ClickAndWait("LevelSceneCanvas/BottomBar/Cells/Cell2/Btn");
    EXPECT_TRUE(TopButtonsOn());
    EXPECT_FALSE(story->button->activeSelf());
    rt().LoadSceneNow(ApplicationManager::LoadingScene);
    rt().Step(1);
    EXPECT_EQ(LevelSceneGuid::Instance(), nullptr);
    // With the lobby gone, the hook and the guide service can still be called, and both answer
    // false.
    EXPECT_FALSE(LobbyHooks::Get().InitGuid());
    EXPECT_FALSE(LobbyServices::Guide().IsGuiding());
}
