// The house page: the room of the current plot drawn into its picture, the
// designs the saved passes bring back, the mission buttons from the item
// rows and their places, the tap and the drag of a tool with tickets enough
// or not, the decoration step in time, the end of a plot, the story pack
// missing and arriving, and a game closed in the middle of a step.
#include "HousePageFixture.h"

#include <sstream>

#include "data/UserData.h"
#include "engine/Input.h"
#include "engine/ParticleSystem.h"
#include "engine/Screen.h"
#include "engine/Render.h"
#include "framework/ApplicationManager.h"
#include "framework/LanguageManager.h"
#include "framework/RecordManager.h"
#include "story/MissionMgr.h"
#include "story/PlotData.h"
#include "story/PlotSelect.h"

using namespace housetest;
using engine::Vec2;
using engine::Vec3;

namespace {

class HousePage : public HousePageTest {
protected:
    bool ShopHas(const std::string& call) {
        return std::find(shop->calls.begin(), shop->calls.end(), call) != shop->calls.end();
    }
};

bool Near(Vec3 a, Vec3 b) { return std::abs(a.x - b.x) < 0.01f && std::abs(a.y - b.y) < 0.01f; }

}  // namespace

TEST_F(HousePage, TheRoomOfPlotOneIsDrawnIntoThePictureThatTheTwoRawImagesShowAtTheScreensHeight) {
    ASSERT_NE(PlotMgr::Instance(), nullptr);
    EXPECT_EQ(Page().iCurPlotID, 1);
    ASSERT_NE(Page().objScene(), nullptr);
    EXPECT_EQ(Page().objScene()->name(), "Room_1");
    ASSERT_TRUE(Page().plotTex());
    EXPECT_EQ(Page().contentImg()->renderTexture(), Page().plotTex());
    EXPECT_EQ(Page().contentMirror()->renderTexture(), Page().plotTex());
    // The picture fills the screen's height with half a percent to spare.
    auto* img = dynamic_cast<engine::RectTransform*>(Page().contentImg()->transform());
    const float shownHeight = img->rect().height * img->localScale().y * Page().contentImg()->canvas()->scaleFactor();
    EXPECT_NEAR(shownHeight, engine::Screen::height() * (1 + 0.005f * 1024 * Page().contentImg()->canvas()->scaleFactor() /
                                                                 engine::Screen::height()),
                1.0f);
    EXPECT_NEAR(Page().contentScroll().MaxMv(), 768 * Page().fPlotSceneScale * 0.5f - 540, 0.01f);
    // Drawing a frame draws the room into the picture.
    const long long before = Page().plotTex()->drawings();
    engine::FrameRenderer::Get().Render();
    EXPECT_EQ(Page().plotTex()->drawings(), before + 1);
    // Nothing passed yet: the room's own look, and the progress starts at 0.
    EXPECT_TRUE(Shown("SofaOld"));
    EXPECT_FALSE(Shown("SofaNew"));
    EXPECT_TRUE(hooks->Has("ProgressInitShow 1 5 0"));
}

// While the room stands still its picture stays the one the raw images
// show, so a lobby left alone paints next to nothing of the screen.
TEST_F(HousePage, AnIdleLobbyRepaintsLittleWhileTheRoomStandsStill) {
    auto& fr = engine::FrameRenderer::Get();
    rt().Step(60);
    fr.Render();
    fr.Render();
    const auto picture = Page().plotTex()->texture();
    rt().Step(1);
    fr.Render();
    EXPECT_EQ(Page().plotTex()->texture(), picture);
    EXPECT_LT(fr.lastPaintedPixels(), static_cast<long long>(engine::Screen::width()) * engine::Screen::height() / 10);
}

TEST_F(HousePage, PicturePointsAreCountedFromTheTopLeftOfTheSevenSixtyEightByTenTwentyFourPicture) {
    auto* img = dynamic_cast<engine::RectTransform*>(Page().contentImg()->transform());
    struct Case {
        float x, y;
        Vec2 local;  // on the picture, from its centre, y up
    } cases[] = {{384, 512, {0, 0}}, {0, 0, {-384, 512}}, {768, 1024, {384, -512}}, {100, 900, {-284, -388}}};
    for (const auto& c : cases)
        EXPECT_TRUE(Near(Page().PicturePoint(c.x, c.y), img->TransformPoint({c.local.x, c.local.y, 0})))
            << c.x << "," << c.y;
    // The tips stand where their rows say.
    ASSERT_NE(Tip(1), nullptr);
    EXPECT_TRUE(Near(Tip(1)->transform()->position(), img->TransformPoint({0, 0, 0})));
    EXPECT_TRUE(Near(Tip(2)->transform()->position(), img->TransformPoint({-184, 212, 0})));
}

TEST_F(HousePage, EveryOpenMissionGetsATipFromItsRowAndABrokenRowIsLoggedAndLeftOut) {
    EXPECT_EQ(Page().dicMisionTipObj.size(), 2u);
    ASSERT_NE(Tip(1), nullptr);
    ASSERT_NE(Tip(2), nullptr);
    EXPECT_EQ(Tip(4), nullptr);
    EXPECT_TRUE(log_->Contains("PlotMgr::InitMission(): 任务数据配置错误:A4"));
    EXPECT_EQ(Tip(1)->tool, MissionTipBT::EMClearupTool::ChuiZi);
    EXPECT_EQ(Tip(1)->dir, MissionTipBT::EMDir::Down);
    EXPECT_EQ(Tip(1)->GetConsume(), 3);
    EXPECT_EQ(Tip(2)->tool, MissionTipBT::EMClearupTool::SaoBa);
    EXPECT_EQ(Tip(2)->tableIndex, "A2");
    // Hidden until the page is shown; the house page's button shows them.
    EXPECT_FALSE(Tip(1)->gameObject()->activeSelf());
    OpenHousePage();
    EXPECT_TRUE(Tip(1)->gameObject()->activeSelf());
    EXPECT_FLOAT_EQ(Tip(1)->NormalState()->transform()->localScale().x, 1);
}

TEST_F(HousePage, SavedPassesBringTheirDesignsBack) {
    // Each case: the passes (mission, design) before the room is built, then
    // the objects shown and hidden.
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> passes;
        std::vector<const char*> shown, hidden;
    } cases[] = {
        {"nothing passed", {}, {"SofaOld", "Dust", "BareFloor"}, {"SofaNew", "Rug1_new", "Curtain1"}},
        {"a repair", {{1, 1}}, {"SofaNew"}, {"SofaOld"}},
        {"the _new form of a name", {{1, 1}, {2, 1}, {3, 1}}, {"Rug1_new"}, {"Dust", "BareFloor", "Rug2", "Rug3"}},
        {"design 2 hides the others", {{1, 1}, {2, 1}, {3, 2}}, {"Rug2"}, {"Rug1_new", "Rug3"}},
        {"a follower takes the design of its leader", {{1, 1}, {2, 1}, {3, 3}, {5, 1}}, {"Curtain3", "Rug3"},
         {"Curtain1", "Curtain2"}},
        {"a follower of an open leader takes design 1", {{5, 2}}, {"Curtain1"}, {"Curtain2", "Curtain3"}},
    };
    for (const auto& c : cases) {
        RecordManager::CleanRecord(PlotData::Table);
        for (auto [m, d] : c.passes) PlotData::SaveMissionPass(1, m, d, false);
        Page().InitPlotScene(1);
        for (const char* n : c.shown) EXPECT_TRUE(Shown(n)) << c.what << ": " << n;
        for (const char* n : c.hidden) EXPECT_FALSE(Shown(n)) << c.what << ": " << n;
    }
}

TEST_F(HousePage, ANewHideWinsOverAnEarlierShowAndAnEarlierShowKeepsAnotherDesignVisible) {
    Page().InitPlotScene(1);
    Page().vecShowItem.clear();
    Page().vecHideItem.clear();
    // Shown by one mission, hidden by the next one of the same set-up.
    RoomObject("Dust")->SetActive(false);
    auto shown = Page().SetItemResource("A1", 1, true, true);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->name(), "SofaNew");
    Page().SetItemResource("A2", 1, true, true);
    EXPECT_FALSE(Shown("Dust"));
    // Rug2 shown earlier in the set-up stays when design 1 is applied.
    Page().vecShowItem.clear();
    Page().vecHideItem.clear();
    Page().vecShowItem.emplace_back(RoomObject("Rug2"));
    Page().SetItemResource("A3", 1, true, true);
    EXPECT_TRUE(Shown("Rug2"));
    EXPECT_TRUE(Shown("Rug1_new"));
    EXPECT_FALSE(Shown("Rug3"));
}

TEST_F(HousePage, DropsPayOrNot) {
    // Each case: tickets, the tutorial's step 3, where the tool is dropped;
    // then whether the step ran and the tickets after.
    struct Case {
        const char* what;
        int tickets;
        bool guid3;
        Vec2 off;
        bool paid;
        int after;
        const char* window;
    } cases[] = {
        {"exactly the price", 3, false, {0, 0}, true, 0, nullptr},
        {"one short", 2, false, {0, 0}, false, 2, "TicketTipWindow"},
        {"outside the target", 5, false, {400, 0}, false, 5, nullptr},
        {"the tutorial tops a short purse up", 2, true, {0, 0}, true, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecordManager::CleanRecord(PlotData::Table);
        RestartGame();
        hooks->guid3 = c.guid3;
        // The tutorial's drag comes before its step "PlotGuid_03_2".
        if (c.guid3) RecordManager::SaveRecord(UserData::c_table, "PlotGuid_03_2", false);
        U().SetUserTicket(c.tickets);
        OpenHousePage();
        TapTip(1);
        EXPECT_FALSE(Page().contentScroll().enabled1());
        DragTool(1, c.off);
        rt().Step(20);
        EXPECT_EQ(PlotData::MissionIsPass(1, 1), c.paid);
        EXPECT_EQ(U().GetUserTicket(), c.after);
        EXPECT_EQ(Page().bClearuping, c.paid);
        EXPECT_FALSE(PlotMgr::OnDragging());
        if (c.window)
            EXPECT_EQ(windows->opened, std::vector<std::string>{c.window});
        else
            EXPECT_TRUE(windows->opened.empty());
        windows->opened.clear();
        if (!c.paid) {
            // The tool has gone back to rest, and a later drop still works.
            MissionTipBT* tip = Tip(1);
            EXPECT_FALSE(tip->IconInsideTarget());
            EXPECT_FALSE(tip->bCurState);
        }
    }
}

TEST_F(HousePage, DuringTheNewPlayersGuideAShortPurseFloatsTheLabelAndASecondShortageReusesIt) {
    U().SetUserTicket(0);
    OpenHousePage();
    LevelScene::Instance()->onNewUserGuiding = true;
    TapTip(1);
    DragTool(1);
    rt().Step(5);
    NoEnoughTip* label = Tip(1)->Label();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->LabelsMade(), 1u);
    EXPECT_TRUE(windows->opened.empty());
    rt().Step(60);  // the label has risen and gone back to the pool
    EXPECT_EQ(label->PoolSize(), 1u);
    DragTool(1);
    rt().Step(5);
    EXPECT_EQ(label->LabelsMade(), 1u);
    EXPECT_FALSE(PlotData::MissionIsPass(1, 1));
}

TEST_F(HousePage, TheStepRunsItsPartsInOrderOnTheClock) {
    U().SetUserTicket(10);
    OpenHousePage();
    hooks->calls.clear();
    TapTip(1);
    DragTool(1);
    // The drop's shrink (0.2 s): then the pass and the price, in one frame.
    rt().Step(13);
    ASSERT_TRUE(Page().StepRunning());
    EXPECT_TRUE(PlotData::MissionIsPass(1, 1));
    EXPECT_EQ(U().GetUserTicket(), 7);
    EXPECT_EQ(PlotData::MissionPassStatu(1, 1), 1);
    // Two hammer points, 0.5 s apart, before any object changes.
    EXPECT_FALSE(Shown("SofaNew"));
    rt().Step(20);
    EXPECT_FALSE(Shown("SofaNew"));
    rt().Step(45);
    EXPECT_TRUE(Shown("SofaNew"));
    EXPECT_FALSE(Shown("SofaOld"));
    EXPECT_FALSE(hooks->Has("CapturePlotScene 1"));
    rt().Step(40);  // the wait of 0.5 s, the screenshot
    EXPECT_TRUE(hooks->Has("CapturePlotScene 1"));
    rt().Step(3);
    EXPECT_TRUE(RecordManager::GetBoolRecord(PlotData::Table, "ScenePlotChg_1", false));
    // The end talk holds the rest until it is read.
    ASSERT_TRUE(Page().objTalkBox()->activeSelf());
    EXPECT_FALSE(hooks->Has("ShowProgressOn 1"));
    auto* talk = Page().objTalkBox()->GetComponent<MissionTalk>();
    rt().RunUntil([talk] { return talk->CurrentLine() == 0; }, 120);
    ClickAndWait(Page().objTalkBox()->Path(), 5);
    rt().RunUntil([talk] { return talk->CurrentLine() == 1; }, 60);
    ClickAndWait(Page().objTalkBox()->Path(), 5);
    rt().RunUntil([this] { return !Page().StepRunning(); }, 300);
    EXPECT_FALSE(Page().objTalkBox()->activeSelf());
    EXPECT_TRUE(ShopHas("AddEvent Plot_3_Finish"));
    EXPECT_TRUE(hooks->Has("ShowProgressOn 1"));
    EXPECT_TRUE(hooks->Has("enableTopButtons"));
    EXPECT_EQ(std::count(cloud->calls.begin(), cloud->calls.end(), "UpUserPlotInfo"), 1);
    // The tips of what is open now stand again.
    EXPECT_FALSE(Page().bClearuping);
    ASSERT_NE(Tip(2), nullptr);
    EXPECT_EQ(Tip(1), nullptr);
    EXPECT_TRUE(Tip(2)->gameObject()->activeSelf());
}

TEST_F(HousePage, AStepWithoutEndTalkSendsNoPlotEventAndAnActiveObjectIsKeptWithoutThePop) {
    U().SetUserTicket(10);
    OpenHousePage();
    TapTip(2);
    DragTool(2);
    ASSERT_TRUE(rt().RunUntil([this] { return Page().StepRunning(); }, 60))
        << U().GetUserTicket() << " " << Tip(2)->bCurState << " " << Tip(2)->IconInsideTarget();
    rt().RunUntil([this] { return !Page().StepRunning(); }, 300);
    EXPECT_FALSE(Shown("Dust"));
    EXPECT_FALSE(ShopHas("AddEvent Plot_6_Finish"));
    EXPECT_FALSE(Page().objTalkBox()->activeSelf());
    // Shown already: the design only keeps it.
    Page().vecShowItem.clear();
    Page().vecHideItem.clear();
    RoomObject("SofaNew")->SetActive(true);
    RoomObject("SofaNew")->transform()->SetLocalScale({1, 1, 1});
    PlotData::SaveMissionPass(1, 1, 1, false);
    Page().StartRoutine(Page().ProcessUpgradeItem(1, 1, 1));
    rt().Step(62);
    EXPECT_FLOAT_EQ(RoomObject("SofaNew")->transform()->localScale().x, 1);
}

TEST_F(HousePage, ParticleTimesFollowTheEmissionSwitchAndRate) {
    auto* go = engine::GameObject::Create("fx");
    auto* a = go->AddComponent<engine::ParticleSystem>();
    a->duration = 1;
    a->startLifetime = 0.6f;
    a->startDelay = 0.2f;
    EXPECT_FLOAT_EQ(PlotMgr::ParticleSystemLength(go), 1.2f);
    a->emission.rateOverTime = 0;  // bursts only: the lifetime alone
    EXPECT_FLOAT_EQ(PlotMgr::ParticleSystemLength(go), 0.8f);
    auto* child = engine::GameObject::Create("child", go->transform());
    auto* b = child->AddComponent<engine::ParticleSystem>();
    b->loop = true;
    EXPECT_FLOAT_EQ(PlotMgr::ParticleSystemLength(go), -1);
    b->emission.enabled = false;
    EXPECT_FLOAT_EQ(PlotMgr::ParticleSystemLength(go), 0.8f);
    a->emission.enabled = false;
    EXPECT_FLOAT_EQ(PlotMgr::ParticleSystemLength(go), 0);
}

TEST_F(HousePage, ClosingTheGameMidStepKeepsThePassAndThePriceTogether) {
    U().SetUserTicket(4);
    OpenHousePage();
    TapTip(1);
    DragTool(1);
    rt().RunUntil([this] { return Page().StepRunning(); }, 60);
    rt().Step(10);  // the hammer is still swinging
    RestartGame();
    EXPECT_TRUE(PlotData::MissionIsPass(1, 1));
    EXPECT_EQ(U().GetUserTicket(), 1);
    // The room comes back changed, and the mission is no longer offered.
    EXPECT_TRUE(Shown("SofaNew"));
    EXPECT_EQ(Tip(1), nullptr);
    EXPECT_NE(Tip(2), nullptr);
}

namespace {

// The first plot finished but for mission 5, or wholly.
class HousePageLater : public HousePageTest {
protected:
    void Prepare() override {
        prePasses = {{1, 1}, {1, 2}, {1, 4}};
        if (plotOneDone) prePasses.insert(prePasses.end(), {{1, 3}, {1, 5}});
        HousePageTest::Prepare();
    }
    // Taps the tip, drags its tool home and waits for the step to end.
    void Decorate(std::int32_t mission) {
        ASSERT_NE(Tip(mission), nullptr) << mission;
        TapTip(mission);
        DragTool(mission);
        // A three-design mission asks for a design first: the one offered.
        if (rt().RunUntil([] { return PlotSelect::Instance()->panel()->activeSelf(); }, 20)) {
            rt().RunUntil([] { return !PlotSelect::Instance()->initing; }, 120);
            ClickAndWait(PlotSelect::Instance()->confirmImg()->gameObject()->Path(), 1);
        }
        ASSERT_TRUE(rt().RunUntil([this] { return Page().StepRunning(); }, 60)) << mission;
        ASSERT_TRUE(rt().RunUntil([this] { return !Page().StepRunning(); }, 600)) << mission;
        rt().Step(30);
    }
    bool ShopHas(const std::string& call) {
        return std::find(shop->calls.begin(), shop->calls.end(), call) != shop->calls.end();
    }
    bool plotOneDone = false;
};

class HousePageWithoutPack : public HousePageLater {
protected:
    void SetUp() override {
        writePack = false;
        plotOneDone = true;
        HousePageLater::SetUp();
    }
};

}  // namespace

TEST_F(HousePageLater, TheEndOfAPlotMovesOnToTheNextRoomAndTheEndOfTheStoryShowsTheLastRoomFinished) {
    U().SetUserTicket(20);
    OpenHousePage();
    // A three-design mission confirmed as it opens takes design 1; the
    // curtain that follows it takes the same.
    Decorate(3);
    EXPECT_EQ(PlotData::MissionPassStatu(1, 3), 1);
    EXPECT_TRUE(Shown("Rug1_new"));
    EXPECT_FALSE(Shown("BareFloor"));
    Decorate(5);
    EXPECT_EQ(PlotData::MissionPassStatu(1, 5), 1);
    EXPECT_TRUE(hooks->Has("OpenPuzzleUnlock 1"));
    // Went on: plot 2's room from the pack, with its first tip shown.
    EXPECT_EQ(Page().iCurPlotID, 2);
    ASSERT_NE(Page().objScene(), nullptr);
    EXPECT_EQ(Page().objScene()->name(), "Room_2");
    ASSERT_NE(Tip(1), nullptr);
    EXPECT_TRUE(Tip(1)->gameObject()->activeSelf());
    EXPECT_FALSE(Page().bClearuping);
    // Plot 2's mission 1 sends its event, mission 13 none.
    Decorate(1);
    EXPECT_TRUE(ShopHas("AddEvent Plot_38_Finish"));
    EXPECT_TRUE(Shown("OvenNew"));
    const auto before = shop->calls.size();
    RecordManager::SaveRecord("DailyTaskData", "GuideFOrPlotIsOpen", true);
    Decorate(13);
    for (std::size_t i = before; i < shop->calls.size(); ++i)
        EXPECT_EQ(shop->calls[i].find("AddEvent Plot_"), std::string::npos) << shop->calls[i];
    // The story is done: the last window, then the last room stays, finished.
    EXPECT_TRUE(MissionMgr::Instance().IsFinish());
    EXPECT_TRUE(hooks->Has("OpenPuzzleUnlock 2"));
    EXPECT_TRUE(Page().isCompeletedScene);
    EXPECT_EQ(Page().iCurPlotID, 2);
    EXPECT_TRUE(Shown("SinkNew"));
    EXPECT_TRUE(Page().dicFreshTipObj.empty());  // plot 2 has no three-design mission
    EXPECT_FALSE(Page().bClearuping);
}

TEST_F(HousePageWithoutPack, WithoutThePackTheStockPictureStandsDimmedUntilThePackArrives) {
    EXPECT_EQ(Page().iCurPlotID, 2);
    EXPECT_TRUE(Page().WaitingForPack());
    ASSERT_TRUE(Page().downloadRoot()->activeSelf());
    auto* pic = Page().downloadRoot()->transform()->Find("Pic")->gameObject()->GetComponent<engine::Image>();
    ASSERT_TRUE(pic->sprite());
    EXPECT_EQ(pic->sprite()->name(), "GameScene/BG/pic2");
    EXPECT_EQ(Page().downloadRoot()->transform()->Find("Text")->gameObject()->GetComponent<engine::Text>()->text(),
              LanguageManager::GetTextByKey("Download_r"));
    EXPECT_FALSE(Page().contentImg()->gameObject()->activeSelf());
    OpenHousePage();
    EXPECT_TRUE(Page().dicMisionTipObj.empty());
    // Asked again every second; the third failure runs the load-error routine.
    ASSERT_TRUE(rt().RunUntil([this] { return hooks->Has("ShowLoadAssetErr"); }, 600));
    EXPECT_TRUE(Page().WaitingForPack());
    // The pack arrives: the room is built and its tips stand.
    WriteFile("StreamingAssets/plotasset",
              engine::Bundle::Pack({{engine::BundleAssetKind::Template, "Room_2/Room_2",
                                     Room("Room_2", {{"OvenOld", true}, {"OvenNew", false}, {"SinkNew", false}})}}));
    ASSERT_TRUE(rt().RunUntil([this] { return !Page().WaitingForPack(); }, 300));
    EXPECT_FALSE(Page().downloadRoot()->activeSelf());
    ASSERT_NE(Page().objScene(), nullptr);
    EXPECT_EQ(Page().objScene()->name(), "Room_2");
    ASSERT_NE(Tip(1), nullptr);
    EXPECT_TRUE(Tip(1)->gameObject()->activeSelf());
}

namespace {

// A pack that has no room for plot 2.
class HousePageWithBrokenPack : public HousePageLater {
protected:
    void SetUp() override {
        plotOneDone = true;
        HousePageLater::SetUp();
    }
    void WriteStory() override {
        HousePageLater::WriteStory();
        WriteFile("StreamingAssets/plotasset", engine::Bundle::Pack({}));
    }
};

}  // namespace

TEST_F(HousePageWithBrokenPack, ARoomThatCannotBeBuiltLeavesTheLoadingPictureAndTheLobbyGoesOn) {
    ASSERT_TRUE(rt().RunUntil([this] { return !Page().WaitingForPack(); }, 300));
    EXPECT_TRUE(log_->Contains("the story pack has no room ->Room_2/Room_2<-"));
    EXPECT_EQ(Page().objScene(), nullptr);
    EXPECT_TRUE(Page().downloadRoot()->activeSelf());
    EXPECT_FALSE(Page().WaitingForPack());
    OpenHousePage();
    EXPECT_TRUE(Page().dicMisionTipObj.empty());
    EXPECT_EQ(LevelScene::Instance()->selectBtnIndex, LevelScene::EMPage::LifeBox);
}

TEST_F(HousePage, AFinishedRoomShowsDesignChangeTipsWhoseFrameTellsWhetherEveryDesignIsOpen) {
    for (int m : {1, 2, 3, 4, 5}) PlotData::SaveMissionPass(1, m, 1, false);
    // Design 2 of the rug is free ("a"), design 3 is still locked.
    Page().setCompeletedMission(1);
    ASSERT_EQ(Page().dicFreshTipObj.size(), 1u);  // only the rug offers three designs
    auto* fresh = Page().dicFreshTipObj.at(3)->GetComponent<PlotFresh>();
    EXPECT_EQ(fresh->frame(), 0);
    PlotData::SaveMissionPass(1, 3, 3, true);  // design 3 unlocked, design 1 kept
    Page().setCompeletedMission(1);
    EXPECT_EQ(fresh->frame(), 1);
    EXPECT_EQ(PlotData::MissionPassStatu(1, 3), 1);
    Page().ShowAllFreshes();
    rt().Step(30);
    EXPECT_TRUE(fresh->gameObject()->activeSelf());
    EXPECT_FLOAT_EQ(fresh->transform()->localScale().x, 1);
    EXPECT_TRUE(Page().freshshowflag);
}

// The story as it ships: the new player's house page shows plot 1's room with
// its first mission, which the two tickets a new player starts with pay for.
class HousePageAsShipped : public HousePageTest {
protected:
    void WriteStory() override {}
};

TEST_F(HousePageAsShipped, PlotOnesFirstMissionIsDecoratedFromTheHousePage) {
    OpenHousePage();
    ASSERT_NE(PlotMgr::Instance(), nullptr);
    EXPECT_EQ(Page().iCurPlotID, 1);
    ASSERT_NE(Page().objScene(), nullptr);
    EXPECT_EQ(Page().objScene()->name(), "Room_1");
    ASSERT_NE(Tip(1), nullptr);
    EXPECT_TRUE(Tip(1)->gameObject()->activeInHierarchy());

    U().SetUserTicket(2);  // what the first scene gives a new player
    const std::int32_t tickets = U().GetUserTicket();
    TapTip(1);
    DragTool(1);
    rt().RunUntil([] { return PlotData::MissionIsPass(1, 1); }, 60);
    EXPECT_TRUE(PlotData::MissionIsPass(1, 1));
    EXPECT_LT(U().GetUserTicket(), tickets);
}

// ---- tips at the page's edges ---------------------------------------------------

namespace {

// The world rectangle of a UI object.
engine::Rect WorldRect(engine::GameObject* go) {
    Vec3 c[4];
    dynamic_cast<engine::RectTransform*>(go->transform())->GetWorldCorners(c);
    return engine::Rect::MinMax({c[0].x, c[0].y}, {c[2].x, c[2].y});
}

engine::Rect Union(engine::Rect a, engine::Rect b) {
    return engine::Rect::MinMax({std::min(a.xMin(), b.xMin()), std::min(a.yMin(), b.yMin())},
                                {std::max(a.xMax(), b.xMax()), std::max(a.yMax(), b.yMax())});
}

struct EdgeTip {
    const char* what;
    int dir, x, y;
    int screenHeight = 960;  // 540 wide; 1170 is a tall phone's shape
};

// The dust mission's tip placed at (x, y) of the picture, its panel in
// direction `dir`, with the room where the page opens it.
class HouseEdgeTip : public HousePageTest, public ::testing::WithParamInterface<EdgeTip> {
protected:
    void SetUp() override {
        const EdgeTip& e = GetParam();
        itemExtra["A2"] = {{22, std::to_string(e.dir)}, {24, std::to_string(e.x)}, {25, std::to_string(e.y)}};
        HousePageTest::SetUp();
        if (e.screenHeight != engine::Screen::height()) {
            Restart();
            engine::Screen::SetResolution(540, e.screenHeight);
            Boot();
        }
    }
    // Where a text or tool may stand: on the screen, clear of the lobby's bars.
    std::string Fault(engine::Rect r) {
        std::ostringstream out;
        constexpr float kPixel = 0.01f;  // what a float sum may be off
        r = engine::Rect::MinMax({r.xMin() + kPixel, r.yMin() + kPixel}, {r.xMax() - kPixel, r.yMax() - kPixel});
        engine::GameObject* canvas = engine::GameObject::Find("LevelSceneCanvas");
        const engine::Rect top = WorldRect(levelui::Resolve(canvas, "TopBar"));
        const engine::Rect bottom = WorldRect(levelui::Resolve(canvas, "BottomBar"));
        if (r.xMin() < 0 || r.xMax() > engine::Screen::width() || r.yMin() < 0 || r.yMax() > engine::Screen::height())
            out << "off the " << engine::Screen::width() << "x" << engine::Screen::height() << " screen";
        if (r.yMax() > top.yMin()) out << " under the top bar (from y " << top.yMin() << ")";
        if (r.yMin() < bottom.yMax()) out << " under the bottom bar (to y " << bottom.yMax() << ")";
        if (!out.str().empty())
            out << ": " << r.xMin() << ".." << r.xMax() << " x " << r.yMin() << ".." << r.yMax();
        return out.str();
    }
};

}  // namespace

TEST_P(HouseEdgeTip, ItsPanelLiesWhollyOnThePageAndItsToolStillReachesTheItem) {
    U().SetUserTicket(10);
    OpenHousePage();
    MissionTipBT* tip = Tip(2);
    ASSERT_NE(tip, nullptr);
    TapTip(2);
    engine::RectTransform* tool = tip->ToolIcon();
    ASSERT_TRUE(tool && tool->gameObject()->activeInHierarchy());
    engine::GameObject* panel = tool->gameObject()->transform()->parent()->gameObject();
    const engine::Rect box = Union(WorldRect(tool->gameObject()), WorldRect(levelui::Resolve(panel, "ConsumeLabel")));
    EXPECT_EQ(Fault(box), "") << panel->name() << " with \"" << levelui::Find<engine::Text>(panel, "ConsumeLabel/TextTip")->text()
                              << "\"";
    EXPECT_EQ(levelui::Find<engine::Text>(panel, "ConsumeLabel/TextTip")->text(), "Do 1.2");
    DragTool(2);
    ASSERT_TRUE(rt().RunUntil([this] { return Page().StepRunning(); }, 60)) << "the drop started no step";
    EXPECT_TRUE(PlotData::MissionIsPass(1, 2));
}

INSTANTIATE_TEST_SUITE_P(Edges, HouseEdgeTip,
                         ::testing::Values(EdgeTip{"LeftUp", 0, 170, 512}, EdgeTip{"LeftUpLeft", 1, 170, 512},
                                           EdgeTip{"LeftDownLeft", 4, 170, 512}, EdgeTip{"RightDown", 3, 598, 512},
                                           EdgeTip{"RightUpRight", 2, 598, 512}, EdgeTip{"RightDownRight", 5, 598, 512},
                                           EdgeTip{"TopUp", 0, 384, 150}, EdgeTip{"TopRightUpRight", 2, 598, 150},
                                           EdgeTip{"BottomDown", 3, 384, 850}, EdgeTip{"Middle", 1, 384, 512},
                                           EdgeTip{"TallLeftUpLeft", 1, 200, 512, 1170},
                                           EdgeTip{"TallTopUp", 0, 384, 210, 1170},
                                           EdgeTip{"TallBottomDown", 3, 384, 850, 1170}),
                         [](const auto& info) { return std::string(info.param.what); });

// During the new player's guide a short purse floats the label; over a tip at
// the page's top or side it rises on the page, clear of the top bar.
TEST_P(HouseEdgeTip, TheNotEnoughTicketsLabelRisesOnThePage) {
    U().SetUserTicket(0);
    OpenHousePage();
    LevelScene::Instance()->onNewUserGuiding = true;
    TapTip(2);
    DragTool(2);
    rt().Step(28);  // near the end of its rise
    NoEnoughTip* tip = Tip(2)->Label();
    ASSERT_NE(tip, nullptr);
    ASSERT_EQ(tip->LabelsMade(), 1u);
    engine::GameObject* label = nullptr;
    for (int i = 0; i < tip->transform()->childCount(); ++i)
        if (engine::GameObject* c = tip->transform()->GetChild(i)->gameObject(); c->activeSelf()) label = c;
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(levelui::Find<engine::Text>(label, "")->text(), "You need 2 tickets.");
    EXPECT_EQ(Fault(WorldRect(label)), "");
}

namespace {

struct GuidedTip {
    const char* what;
    int sofaX, dustX;
    std::int32_t guided;
};

// The sofa's tip (mission 1) and the dust's (mission 2) at these picture x.
class HouseGuidedTip : public HousePageTest, public ::testing::WithParamInterface<GuidedTip> {
protected:
    void SetUp() override {
        itemExtra["A1"] = {{24, std::to_string(GetParam().sofaX)}};
        itemExtra["A2"] = {{24, std::to_string(GetParam().dustX)}};
        HousePageTest::SetUp();
    }
};

}  // namespace

// The tutorial points at one button, and a tap on any button presses that
// one: it is a button the player sees whole where the room rests.
TEST_P(HouseGuidedTip, TheTutorialPointsAtAButtonWhollyOnTheScreen) {
    OpenHousePage();
    rt().Step(60);  // the tips have grown in
    engine::GameObject* guided = LobbyServices::Story().FirstMissionButton();
    ASSERT_NE(guided, nullptr);
    EXPECT_EQ(guided, Tip(GetParam().guided)->gameObject());
}

INSTANTIATE_TEST_SUITE_P(Rooms, HouseGuidedTip,
                         ::testing::Values(GuidedTip{"BothOnScreen", 384, 200, 1}, GuidedTip{"FirstCutAtTheRight", 740, 200, 2},
                                           GuidedTip{"FirstCutAtTheLeft", 60, 384, 2}, GuidedTip{"BothCut", 740, 30, 1}),
                         [](const auto& info) { return std::string(info.param.what); });
