// The house page's controls: the room's sideways drag and how it shares a
// gesture with the lobby's page swipe, page changes and start talks, the drag
// hint, the lobby's controls sliding away, taps on the room, the back key,
// the return behind its wipe, the hide button, the touch test, the first
// game's opening and what the lobby asks of the page.
#include "HousePageFixture.h"
#include "lobby/LevelSceneGuid.h"

#include "data/UserData.h"
#include "engine/EventSystem.h"
#include "engine/Input.h"
#include "engine/Screen.h"
#include "lobby/GameEntry.h"
#include "framework/RecordManager.h"
#include "framework/UIManager.h"
#include "lobby/LevelScrollView.h"
#include "story/MissionMgr.h"
#include "story/PlotData.h"
#include "story/PlotPage.h"

using namespace housetest;
using engine::Vec2;
using engine::Vec3;

namespace {

constexpr const char* kHouseButton = "LevelSceneCanvas/BottomBar/Cells/Cell1/Btn";

class HouseControls : public HousePageTest {
protected:
    LevelScene& Lobby() { return *LevelScene::Instance(); }
    std::int32_t LobbyPage() { return Lobby().scrollView->GetPageNum(); }
    DragScroll& Drag() { return *dynamic_cast<LobbyRoomDrag&>(Page().contentScroll()).drag(); }
    // A point of the room away from every tip, on the screen.
    Vec2 RoomPoint() {
        const Vec3 p = Page().PicturePoint(384, 660);
        return {p.x, p.y};
    }
    // A sideways drag over the room, then the frames of its glide.
    void DragRoom(float dx, Vec2 from = {-1, -1}) {
        if (from.x < 0) from = RoomPoint();
        engine::Automation::Drag(from, from + Vec2{dx, 0}, 10);
        rt().Step(90);
    }
    engine::RectTransform* Rect(const char* path) {
        return dynamic_cast<engine::RectTransform*>(engine::GameObject::Find(path)->transform());
    }
};

}  // namespace

TEST_F(HouseControls, ASidewaysDragMovesTheRoomUpToItsEdgeAndThePagedViewStaysUnderIt) {
    OpenHousePage();
    ASSERT_EQ(LobbyPage(), 1);
    const float pages = Lobby().scrollView->scrollRect->horizontalNormalizedPosition();
    const float max = Drag().MaxMv;
    ASSERT_GT(max, 100);
    ASSERT_NEAR(max, Page().contentScroll().MaxMv(), 0.01f);
    // To the left: the room follows the finger.
    DragRoom(-120);
    EXPECT_LT(Drag().X(), -40);
    EXPECT_TRUE(Page().bCurUIState);
    // Far to the right: the room stops at its edge, however far the drag goes.
    DragRoom(300);
    DragRoom(300);
    DragRoom(300);
    EXPECT_GT(Drag().X(), max - 20);
    EXPECT_LE(Drag().X(), max);
    // The pages never moved under the room, and the house page stays.
    EXPECT_EQ(LobbyPage(), 1);
    EXPECT_FLOAT_EQ(Lobby().scrollView->scrollRect->horizontalNormalizedPosition(), pages);
    // Leaving the page centres the room again.
    ClickAndWait("LevelSceneCanvas/BottomBar/Cells/Cell2/Btn", 60);
    EXPECT_FLOAT_EQ(Drag().X(), 0);
}

TEST_F(HouseControls, WhileDecoratingNeitherTheRoomNorThePagesMoveAndATouchOnATipDragsNothing) {
    U().SetUserTicket(10);
    OpenHousePage();
    // A drag that starts on a mission button leaves the room where it is.
    const Vec2 onTip = engine::Automation::ScreenCenterOf(Tip(2)->NormalState());
    engine::Automation::Drag(onTip, onTip + Vec2{-40, 0}, 10);
    rt().Step(30);
    EXPECT_FLOAT_EQ(Drag().X(), 0);
    // A tapped tip: the decorating state holds the room and the pages.
    ASSERT_EQ(LobbyPage(), 1);
    TapTip(1);
    ASSERT_FALSE(Page().bCurUIState);
    DragRoom(-300);
    DragRoom(400);
    EXPECT_FLOAT_EQ(Drag().X(), 0);
    EXPECT_EQ(LobbyPage(), 1);
}

namespace {

// Mission 2 of plot 1 opens with a start talk.
class HouseStartTalk : public HouseControls {
protected:
    void SetUp() override {
        itemExtra["A2"][14] = "A5*A2";
        HouseControls::SetUp();
    }
    bool WaitTalkLine(int i) {
        auto* talk = Page().objTalkBox()->GetComponent<MissionTalk>();
        return rt().RunUntil([talk, i] { return talk->CurrentLine() == i; }, 200);
    }
};

class HouseStartTalkAfterAPass : public HouseStartTalk {
protected:
    void Prepare() override {
        prePasses = {{1, 1}};
        HouseStartTalk::Prepare();
    }
};

}  // namespace

TEST_F(HouseStartTalk, EnteringThePageBeforeAnyPassPlaysTheFirstStartTalkOnceWithTheLobbyControlsAway) {
    auto* bar = Rect("LevelSceneCanvas/BottomBar");
    const float rest = bar->anchoredPosition().y;
    OpenHousePage();
    // The controls leave at once; the talk plays over the room without tips.
    EXPECT_FALSE(bar->gameObject()->activeSelf());
    EXPECT_FLOAT_EQ(bar->anchoredPosition().y, rest - Page().fUIMoveLenght);
    EXPECT_FLOAT_EQ(Page().fDefaultDown, rest);
    ASSERT_TRUE(Page().objTalkBox()->activeSelf());
    EXPECT_FALSE(Tip(1)->gameObject()->activeSelf());
    EXPECT_EQ(RecordManager::GetIntRecord(PlotData::Table, "EnableCount", 0), 1);
    ASSERT_TRUE(WaitTalkLine(0));
    ClickAndWait(Page().objTalkBox()->Path(), 5);
    ASSERT_TRUE(WaitTalkLine(1));
    ClickAndWait(Page().objTalkBox()->Path(), 5);
    ASSERT_TRUE(rt().RunUntil([this] { return !Page().objTalkBox()->activeSelf(); }, 200));
    // Then the talk is stored as played, and the tips and the lobby's
    // controls come back.
    rt().Step(30);
    EXPECT_TRUE(RecordManager::GetBoolRecord(PlotData::Table, "missionStart_A2", false));
    EXPECT_TRUE(Page().bCurUIState);
    EXPECT_TRUE(bar->gameObject()->activeSelf());
    EXPECT_FLOAT_EQ(bar->anchoredPosition().y, rest);
    EXPECT_TRUE(Tip(1)->gameObject()->activeSelf());
    EXPECT_TRUE(Page().contentScroll().enabled1());
    // To the main page and back: the tips hide and show again, no talk.
    ClickAndWait("LevelSceneCanvas/BottomBar/Cells/Cell2/Btn", 60);
    EXPECT_FALSE(Tip(1)->gameObject()->activeSelf());
    ClickAndWait(kHouseButton, 60);
    EXPECT_FALSE(Page().objTalkBox()->activeSelf());
    EXPECT_TRUE(Tip(1)->gameObject()->activeSelf());
}

TEST_F(HouseStartTalkAfterAPass, OnceAMissionOfThePlotIsPassedThePageShowsItsTipsWithoutTheTalk) {
    OpenHousePage();
    EXPECT_FALSE(Page().objTalkBox()->activeSelf());
    EXPECT_TRUE(Page().bCurUIState);
    ASSERT_NE(Tip(2), nullptr);
    EXPECT_TRUE(Tip(2)->gameObject()->activeSelf());
}

TEST_F(HouseControls, TheLobbyControlsSlideAwayWithTouchesOffAndATapOnTheRoomBringsThemBack) {
    OpenHousePage();
    auto* bar = Rect("LevelSceneCanvas/BottomBar");
    auto* back = dynamic_cast<engine::RectTransform*>(Page().objReturnBT()->transform());
    const float rest = bar->anchoredPosition().y, backRest = back->anchoredPosition().y;
    // The bottom bar's whole height, on the lobby's 1080-unit canvas.
    EXPECT_FLOAT_EQ(Page().fUIMoveLenght, 300);
    // The tap on a tip: 0.3 s of slide, touches off all the while.
    engine::Automation::Click(PathOf(Tip(1)->NormalState()));
    rt().Step(9);
    EXPECT_FALSE(Page().bCurUIState);
    EXPECT_FALSE(engine::EventSystem::current()->enabled());
    EXPECT_LT(bar->anchoredPosition().y, rest);
    EXPECT_GT(bar->anchoredPosition().y, rest - Page().fUIMoveLenght);
    rt().Step(15);
    EXPECT_TRUE(engine::EventSystem::current()->enabled());
    EXPECT_FLOAT_EQ(bar->anchoredPosition().y, rest - Page().fUIMoveLenght);
    EXPECT_FALSE(bar->gameObject()->activeSelf());
    // The return button stands where it was made; the hide button is for
    // finished rooms only.
    EXPECT_TRUE(Page().objReturnBT()->activeSelf());
    EXPECT_FLOAT_EQ(back->anchoredPosition().y, backRest);
    EXPECT_FLOAT_EQ(Page().fDefaultReturnBT, backRest);
    EXPECT_FALSE(Page().objHideBT()->activeSelf());
    EXPECT_FALSE(Tip(2)->gameObject()->activeSelf());
    // A tap on the room: every tip is back and so are the controls.
    const Vec3 p = Page().PicturePoint(120, 700);
    engine::Automation::Tap({p.x, p.y});
    rt().Step(30);
    EXPECT_TRUE(Page().bCurUIState);
    EXPECT_TRUE(bar->gameObject()->activeSelf());
    EXPECT_FLOAT_EQ(bar->anchoredPosition().y, rest);
    EXPECT_FALSE(Page().objReturnBT()->activeSelf());
    EXPECT_FLOAT_EQ(back->anchoredPosition().y, backRest - Page().fUIMoveLenght);
    EXPECT_TRUE(Tip(2)->gameObject()->activeSelf());
    // Called back in the middle of a slide away: the controls come back and
    // so do touches.
    Page().ShowOrHideUI(false, false);
    rt().Step(5);
    ASSERT_FALSE(engine::EventSystem::current()->enabled());
    Page().ShowOrHideUI(true, false);
    rt().Step(30);
    EXPECT_TRUE(engine::EventSystem::current()->enabled());
    EXPECT_FLOAT_EQ(bar->anchoredPosition().y, rest);
    // Silent: away in no time, touches on at once.
    Page().silent = true;
    Page().ShowOrHideUI(false, true);
    Page().silent = false;
    EXPECT_FLOAT_EQ(bar->anchoredPosition().y, rest - Page().fUIMoveLenght);
    EXPECT_FALSE(bar->gameObject()->activeSelf());
    EXPECT_TRUE(engine::EventSystem::current()->enabled());
    EXPECT_FALSE(Page().objReturnBT()->activeSelf());  // held back on request
}

TEST_F(HouseControls, TheBackKeyOnThePageFollowsItsOrder) {
    struct Case {
        const char* what;
        std::function<void()> setUp;
        bool exitWindow;
        bool controlsAfter;
    };
    const std::vector<Case> cases = {
        {"lobby controls shown", [] {}, true, true},
        {"a tapped tip: back to the lobby's controls", [this] { TapTip(1); }, false, true},
        {"a reward sequence", [this] { TapTip(1); Page().showReward = true; }, false, false},
        {"a tool dragged", [this] { TapTip(1); PlotMgr::OnDragging() = true; }, false, false},
        {"the talk box open", [this] { TapTip(1); Page().objTalkBox()->SetActive(true); }, true, false},
        {"a step running", [this] { TapTip(1); Page().bClearuping = true; }, true, false},
    };
    U().SetUserTicket(10);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RestartGame();
        OpenHousePage();
        c.setUp();
        engine::Automation::Key("Escape");
        rt().Step(30);
        EXPECT_EQ(UIManager::GetUI("LevelSceneExitGameWindow") != nullptr, c.exitWindow);
        EXPECT_EQ(Page().bCurUIState, c.controlsAfter);
        PlotMgr::OnDragging() = false;
    }
}

TEST_F(HouseControls, TouchesOnTipsButtonsAndTheTopBarAreNotTheRoomsButOnTheTopTipTheyAre) {
    OpenHousePage();
    auto at = [](const engine::GameObject* go) {
        const Vec2 p = engine::Automation::ScreenCenterOf(go);
        return Vec3{p.x, p.y, 0};
    };
    const Vec3 room = Page().PicturePoint(120, 700);
    struct Case {
        const char* what;
        Vec3 point;
        bool control;
    } cases[] = {
        {"a mission tip", at(Tip(2)->gameObject()), true},
        {"the room", room, false},
        {"the ticket counter", at(engine::GameObject::Find("LevelSceneCanvas/TopBar/TicketBox")), true},
        {"the top bar's tip", at(Lobby().Top_TipText->gameObject()), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Page().CheckTouchedFreshTip(c.point), c.control);
    }
    // The return button counts once it shows.
    TapTip(1);
    EXPECT_TRUE(Page().CheckTouchedFreshTip(at(Page().objReturnBT())));
}

TEST_F(HouseControls, TheLobbyAsksThePageForTheCheapestMissionAndItsDecoratingState) {
    auto* found = engine::GameObject::Find("LevelSceneCanvas/BottomBar/Cells/Cell1/Btn")->transform()->Find("PlotTip");
    auto* badge = found ? found->gameObject() : nullptr;
    ASSERT_NE(badge, nullptr);
    struct Case {
        int tickets;
        bool shown;
    } cases[] = {{1, false}, {2, true}, {10, true}};
    rt().RunUntil([] { return LevelScene::Instance()->initEnd; }, 600);
    EXPECT_EQ(LobbyServices::Story().MinPlotCost(), 2);  // missions 1 (3) and 2 (2) are open
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tickets);
        U().SetUserTicket(c.tickets);
        rt().Step(30);
        EXPECT_EQ(badge->activeSelf(), c.shown);
    }
    EXPECT_FALSE(LobbyServices::Story().IsPloting());
    OpenHousePage();
    TapTip(1);
    EXPECT_TRUE(LobbyServices::Story().IsPloting());
    EXPECT_TRUE(LobbyServices::Story().IsClearupState());
    EXPECT_FALSE(LobbyServices::Story().IsClearuping());
}

namespace {

class HouseDragHint : public HouseControls {
protected:
    void SetUp() override {
        hintSeen = false;
        HouseControls::SetUp();
    }
};

}  // namespace

TEST_F(HouseDragHint, TheDragHintSwingsTheRoomOnceBehindTheMaskAndANarrowRoomStillClosesTheMask) {
    OpenHousePage();
    EXPECT_TRUE(Page().scrollHandText()->activeSelf());
    EXPECT_TRUE(RecordManager::GetBoolRecord(UserData::c_table, "PlotGuid_scroll", false));
    EXPECT_NE(UIManager::GetUI("UIMaskWindow"), nullptr);
    EXPECT_TRUE(Drag().onAnim);
    ASSERT_TRUE(rt().RunUntil([this] { return !Drag().onAnim; }, 400));
    rt().Step(30);
    EXPECT_EQ(UIManager::GetUI("UIMaskWindow"), nullptr);
    EXPECT_FLOAT_EQ(Drag().X(), 0);
    // A first drag puts the hint away.
    DragRoom(-120);
    EXPECT_FALSE(Page().scrollHandText()->activeSelf());

    // A room too narrow to swing.
    RecordManager::SaveRecord(UserData::c_table, "PlotGuid_scroll", false);
    RestartGame();
    rt().RunUntil([] { return LevelScene::Instance() && LevelScene::Instance()->initEnd; }, 600);
    Page().contentScroll().setMax(8);
    ClickAndWait(kHouseButton, 90);
    EXPECT_TRUE(Page().scrollHandText()->activeSelf());
    EXPECT_EQ(UIManager::GetUI("UIMaskWindow"), nullptr);
    ClickAndWait(PathOf(Tip(2)->NormalState()), 30);  // the page takes touches
    EXPECT_FALSE(Page().bCurUIState);
}

namespace {

// Plot 1 finished, or all but its mission 5; plot 2 from the pack.
class HouseLater : public HouseControls {
protected:
    void Prepare() override {
        prePasses = {{1, 1}, {1, 2}, {1, 3}, {1, 4}};
        if (plotOneDone) prePasses.push_back({1, 5});
        HouseControls::Prepare();
    }
    void Decorate(std::int32_t mission) {
        ASSERT_NE(Tip(mission), nullptr) << mission;
        TapTip(mission);
        DragTool(mission);
        ASSERT_TRUE(rt().RunUntil([this] { return Page().StepRunning(); }, 60)) << mission;
        ASSERT_TRUE(rt().RunUntil([this] { return !Page().StepRunning(); }, 600)) << mission;
        rt().Step(30);
    }
    CircleWipe& Cover() { return *Page().blackSwitch()->GetComponent<CircleWipe>(); }
    // The cover's opening is centred on the return button's picture.
    void ExpectWipeOnReturnButton() {
        const float L = PlotMgr::CoverSide();
        const Vec3 centre = Page().blackSwitch()->transform()->TransformPoint(
            {(Cover().GetFloat("_PosX") - 0.5f) * L, (Cover().GetFloat("_PosY") - 0.5f) * L, 0});
        const Vec3 icon = Page().objReturnBT()->transform()->GetChild(0)->position();
        EXPECT_NEAR(centre.x, icon.x, 1);
        EXPECT_NEAR(centre.y, icon.y, 1);
    }
    std::string HideSprite() {
        const auto& sprite = Page().objHideBT()->GetComponent<engine::Image>()->sprite();
        return sprite ? sprite->name() : "";
    }
    bool plotOneDone = true;
};

class HouseLastMission : public HouseLater {
protected:
    void SetUp() override {
        plotOneDone = false;
        HouseLater::SetUp();
    }
};

}  // namespace

TEST_F(HouseLater, AFinishedRoomIsReachedBehindTheWipeAndTheReturnButtonWipesBackFromItself) {
    U().SetUserTicket(10);
    OpenHousePage();
    ASSERT_EQ(Page().iCurPlotID, 2);
    // The album's jump: the cover closes from the middle, the finished room
    // comes behind it, and it opens again.
    Page().jumpToSceneByPlotId(1);
    ASSERT_TRUE(Page().blackSwitch()->activeSelf());
    EXPECT_FLOAT_EQ(Cover().GetFloat("_LightRadius"), 1);
    rt().Step(50);
    EXPECT_EQ(Page().iCurPlotID, 1);
    EXPECT_TRUE(Page().isCompeletedScene);
    EXPECT_TRUE(Page().blackSwitch()->activeSelf());
    rt().Step(90);
    EXPECT_FALSE(Page().blackSwitch()->activeSelf());
    EXPECT_FALSE(Page().dicFreshTipObj.empty());  // the rug's three designs
    EXPECT_TRUE(Page().objReturnBT()->activeSelf());
    EXPECT_TRUE(Page().objHideBT()->activeSelf());
    // The hide button hides the design tips and shows them again.
    EXPECT_EQ(HideSprite(), "UI/Plot/btn_hide");
    ClickAndWait(Page().objHideBT()->Path(), 30);
    EXPECT_FALSE(Page().freshshowflag);
    EXPECT_EQ(HideSprite(), "UI/Plot/btn_hide_off");
    EXPECT_FALSE(Page().dicFreshTipObj.begin()->second->activeSelf());
    ClickAndWait(Page().objHideBT()->Path(), 30);
    EXPECT_TRUE(Page().freshshowflag);
    EXPECT_EQ(HideSprite(), "UI/Plot/btn_hide");
    EXPECT_TRUE(Page().dicFreshTipObj.begin()->second->activeSelf());
    // The back key leaves a finished room alone.
    engine::Automation::Key("Escape");
    rt().Step(10);
    EXPECT_EQ(UIManager::GetUI("LevelSceneExitGameWindow"), nullptr);
    EXPECT_EQ(Page().iCurPlotID, 1);
    // The return: the cover closes on the return button's own picture.
    engine::Automation::Click(Page().objReturnBT()->Path());
    rt().Step(2);
    ASSERT_TRUE(Page().blackSwitch()->activeSelf());
    EXPECT_TRUE(Page().OnReturningClick);
    ExpectWipeOnReturnButton();
    rt().Step(50);
    EXPECT_EQ(Page().iCurPlotID, 2);
    EXPECT_FALSE(Page().isCompeletedScene);
    EXPECT_TRUE(Page().blackSwitch()->activeSelf());
    rt().Step(120);
    EXPECT_FALSE(Page().blackSwitch()->activeSelf());
    EXPECT_FALSE(Page().OnReturningClick);
    EXPECT_TRUE(Page().bCurUIState);
    ASSERT_NE(Tip(1), nullptr);
    EXPECT_TRUE(Tip(1)->gameObject()->activeSelf());
}

TEST_F(HouseLastMission, TheEndOfAPlotGivesTheBackKeyBackToThePage) {
    struct Case {
        int choice;
        bool finishedRoom;
    } cases[] = {{2, false}, {1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.choice);
        RecordManager::CleanRecord(PlotData::Table);
        for (int m : {1, 2, 3, 4}) PlotData::SaveMissionPass(1, m, 1, false);
        RestartGame();
        hooks->puzzleChoice = c.choice;
        U().SetUserTicket(10);
        OpenHousePage();
        Decorate(5);
        rt().Step(180);
        EXPECT_TRUE(hooks->Has("OpenPuzzleUnlock 1"));
        EXPECT_EQ(Page().isCompeletedScene, c.finishedRoom);
        EXPECT_FALSE(Page().showReward);
        EXPECT_FALSE(Page().bClearuping);
        if (!c.finishedRoom) {
            // On to plot 2 with the lobby's controls: the back key asks
            // whether to leave, as anywhere in the lobby.
            EXPECT_TRUE(Page().bCurUIState);
            engine::Automation::Key("Escape");
            rt().Step(30);
            EXPECT_NE(UIManager::GetUI("LevelSceneExitGameWindow"), nullptr);
        }
    }
}

namespace {

// A new player, whose first mission opens with the opening talk.
class HouseFirstGame : public HouseControls {
protected:
    void SetUp() override {
        newPlayer = true;
        itemExtra["A1"][14] = "A1*A2";
        HouseControls::SetUp();
    }
    void Prepare() override {
        HouseControls::Prepare();
        hooks->tutorial = true;
    }
};

}  // namespace

TEST_F(HouseFirstGame, TheOpeningRunsFromTheFirstLobbyEntryThroughTheGuidedFirstDecoration) {
    rt().Step(2);
    // The house page alone, under the opening picture, with the lobby's
    // controls away and the return button off.
    ASSERT_TRUE(Page().bgFirst);
    EXPECT_EQ(Page().bgFirst->GetComponent<engine::Image>()->sprite()->name(), "Plot/firstPage");
    EXPECT_EQ(Page().bgFirst->transform()->GetSiblingIndex(), 2);
    EXPECT_TRUE(Lobby().onNewUserGuiding);
    EXPECT_FALSE(engine::GameObject::Find("LevelSceneCanvas/BottomBar"));
    EXPECT_FALSE(Page().objReturnBT()->GetComponent<engine::Button>()->interactable());
    ASSERT_TRUE(rt().RunUntil([this] { return Page().objTalkBox()->activeSelf(); }, 30));
    EXPECT_EQ(LobbyPage(), 1);
    // Skipped: the black cover closes, the picture goes, the cover opens.
    auto* talk = Page().objTalkBox()->GetComponent<MissionTalk>();
    ASSERT_TRUE(rt().RunUntil([talk] { return talk->CurrentLine() == 0; }, 120));
    ClickAndWait(Page().objTalkBox()->Path() + "/Top/SkipBT", 3);
    ASSERT_TRUE(rt().RunUntil([this] { return Page().bgBlack()->activeSelf(); }, 120));
    ASSERT_TRUE(rt().RunUntil([this] { return !Page().bgFirst; }, 300));
    ASSERT_TRUE(rt().RunUntil([this] { return !Page().bgBlack()->activeSelf(); }, 120));
    ASSERT_TRUE(rt().RunUntil([this] { return !Page().objTalkBox()->activeSelf(); }, 300));
    rt().Step(60);
    EXPECT_TRUE(RecordManager::GetBoolRecord(PlotData::Table, "missionStart_A1", false));
    ASSERT_NE(Tip(1), nullptr);
    EXPECT_TRUE(Tip(1)->gameObject()->activeSelf());
    // Still the opening: the back key does nothing.
    EXPECT_TRUE(Lobby().onNewUserGuiding);
    engine::Automation::Key("Escape");
    rt().Step(10);
    EXPECT_EQ(UIManager::GetUI("LevelSceneExitGameWindow"), nullptr);

    // Step 2 points its hand at a mission button; the top bar waits.
    LevelSceneGuid* guide = LevelSceneGuid::Instance();
    ASSERT_NE(guide, nullptr);
    ASSERT_TRUE(rt().RunUntil([guide] { return guide->bPlotGuid2; }, 60));
    ASSERT_TRUE(guide->btPlotGuid2 && guide->objHandGuid);
    auto* guided = guide->btPlotGuid2->GetComponent<MissionTipBT>();
    ASSERT_NE(guided, nullptr);
    const std::int32_t mission = guided->iMissionID;
    EXPECT_TRUE(guide->objHandGuid->activeSelf());
    EXPECT_EQ(guide->objHandGuid->transform()->parent(), guided->transform());
    EXPECT_THROW(engine::Automation::Click("LevelSceneCanvas/TopBar/TicketBox"), engine::AutomationError);

    // The tap opens the tool, and step 3 drags its hand from tool to item.
    TapTip(mission);
    EXPECT_FALSE(guide->bPlotGuid2);
    EXPECT_FALSE(guide->objHandGuid->activeSelf());
    ASSERT_TRUE(guide->bPlotGuid3);
    EXPECT_TRUE(guide->objPlotGuid3->activeSelf());
    // One ticket short, the guided drop still decorates.
    U().SetUserTicket(guided->GetConsume() - 1);
    DragTool(mission);
    rt().Step(20);
    EXPECT_TRUE(PlotData::MissionIsPass(1, mission));
    EXPECT_FALSE(guide->bPlotGuid3);
    EXPECT_FALSE(guide->objPlotGuid3->activeSelf());
    EXPECT_TRUE(RecordManager::GetBoolRecord(UserData::c_table, "PlotGuid_03", false));

    // After the decoration and its talk, step 2 comes back for the next
    // mission.
    ASSERT_TRUE(rt().RunUntil([this] { return Page().objTalkBox()->activeSelf(); }, 60 * 30));
    ASSERT_TRUE(rt().RunUntil([talk] { return talk->CurrentLine() == 0; }, 120));
    ClickAndWait(Page().objTalkBox()->Path() + "/Top/SkipBT", 3);
    ASSERT_TRUE(rt().RunUntil([guide] { return guide->bPlotGuid2; }, 60 * 30));
    EXPECT_EQ(guide->guide2Num, 2);
    EXPECT_TRUE(RecordManager::GetBoolRecord(UserData::c_table, "PlotGuid_02_1", false));
    EXPECT_FALSE(RecordManager::GetBoolRecord(UserData::c_table, "PlotGuid_03_3", false)) << "the ticket step waits";
}

TEST_F(HouseLater, OnATallScreenTooTheReturnWipeClosesOnTheReturnButton) {
    Restart();
    engine::Screen::SetResolution(540, 1170);
    Boot();
    ASSERT_TRUE(GameEntry::GetFullWindow());
    OpenHousePage();
    Page().jumpToSceneByPlotId(1);
    rt().Step(160);
    ASSERT_TRUE(Page().objReturnBT()->activeSelf());
    engine::Automation::Click(Page().objReturnBT()->Path());
    rt().Step(2);
    EXPECT_FLOAT_EQ(PlotMgr::CoverSide(), 1170.0f * 1080 / 540);
    ExpectWipeOnReturnButton();
    rt().Step(170);
    EXPECT_EQ(Page().iCurPlotID, 2);
    EXPECT_FALSE(Page().blackSwitch()->activeSelf());
}

TEST_F(HouseLater, ATapOnAFinishedRoomShowsItsTipsAndButtonsAndKeepsTheLobbysControlsAway) {
    OpenHousePage();
    Page().jumpToSceneByPlotId(1);
    rt().Step(160);
    ASSERT_TRUE(Page().isCompeletedScene);
    ClickAndWait(Page().objHideBT()->Path(), 30);  // the design tips hidden
    ASSERT_FALSE(Page().dicFreshTipObj.begin()->second->activeSelf());
    const Vec3 p = Page().PicturePoint(120, 700);
    engine::Automation::Tap({p.x, p.y});
    rt().Step(30);
    EXPECT_TRUE(Page().dicFreshTipObj.begin()->second->activeSelf());
    EXPECT_FALSE(Page().bCurUIState);
    EXPECT_TRUE(Page().objReturnBT()->activeSelf());
    EXPECT_TRUE(Page().objHideBT()->activeSelf());
    // While a step runs, a tap on the room changes nothing.
    Page().bClearuping = true;
    ClickAndWait(Page().objHideBT()->Path(), 30);
    engine::Automation::Tap({p.x, p.y});
    rt().Step(30);
    EXPECT_FALSE(Page().dicFreshTipObj.begin()->second->activeSelf());
    Page().bClearuping = false;
}
