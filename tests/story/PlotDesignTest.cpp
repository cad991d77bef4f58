// The design preview on the room (which objects it shows and hides, what a
// follower inherits, what ending it puts back in a finished room and in an
// unfinished one), the glow of the pieces a clear-up will remove, and the
// change of a finished room's design from its design-change tip: the same
// design stores nothing, a new one is stored once with its pass, moves the
// followers, takes a new screenshot, and survives a kill whole or not at all.
#include "DesignFixture.h"
#include "engine/Input.h"
#include "framework/RecordManager.h"
#include "story/MissionTipBT.h"

using namespace housetest;

namespace {

std::vector<std::string> Names(const std::vector<engine::Ref<engine::GameObject>>& list) {
    std::vector<std::string> out;
    for (const auto& r : list) out.push_back(r ? r->name() : "(gone)");
    return out;
}

engine::Image* Img(engine::GameObject* go) { return go ? go->GetComponent<engine::Image>() : nullptr; }

// Plot 1 wholly done, shown finished as the end of the plot leaves it when
// the player chose to view the room.
class FinishedRoom : public DesignPanel {
protected:
    // Passed once, as a first session left them; a restart keeps what the
    // player has changed since.
    void Prepare() override {
        prePasses.clear();
        HousePageTest::Prepare();
        for (int m = 1; m <= 5; ++m)
            if (!PlotData::MissionIsPass(1, m)) PlotData::SaveMissionPass(1, m, 1, false);
    }
    void ShowFinished() {
        OpenHousePage();
        Page().setCompeletedMission(1);
        Page().isCompeletedScene = true;
        Page().ShowAllFreshes();
        rt().Step(30);
    }
    PlotFresh* Fresh() { return Page().dicFreshTipObj.at(3)->GetComponent<PlotFresh>(); }
    // The rug's design-change tip pressed; the panel opens on its design.
    void PressFresh() {
        ClickAndWait(Fresh()->gameObject()->Path(), 25);
        ASSERT_TRUE(Panel().panel()->activeSelf());
        WaitOpened();
    }
    int Passes() { return RecordManager::GetIntRecord("AdjustEvent", "PassMission", 0); }
};

}  // namespace

TEST_F(DesignPanel, APreviewShowsTheDesignsObjectsAndHidesWhatItWouldHide) {
    // Each case: the leader's stored design (0: not passed), the room shown
    // finished, the mission and the design asked; then the preview list and
    // what ending the preview leaves shown.
    struct Case {
        const char* what;
        int leader;
        bool finished;
        int mission, design;
        std::vector<std::string> list;
        std::vector<std::pair<std::string, bool>> after;
    } cases[] = {
        {"three designs, the second", 0, false, 3, 2, {"Rug2", "BareFloor"}, {{"Rug2", false}, {"BareFloor", true}}},
        {"a follower takes its leader's design whatever is asked", 3, false, 5, 1, {"Curtain3"}, {{"Curtain3", false}}},
        {"a follower of an open leader takes design 1", 0, false, 5, 2, {"Curtain1"}, {{"Curtain1", false}}},
        {"a clear-up previews nothing", 0, false, 2, 1, {}, {{"Dust", true}}},
        {"a finished room previews the followers too and keeps hidden what it hid", 1, true, 3, 2,
         {"Rug2", "BareFloor", "Curtain2"}, {{"Rug2", false}, {"BareFloor", false}, {"Curtain2", false}}},
    };
    OpenHousePage();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* n : {"Rug1_new", "Rug2", "Rug3", "Curtain1", "Curtain2", "Curtain3"}) RoomObject(n)->SetActive(false);
        RoomObject("BareFloor")->SetActive(true);
        RoomObject("Dust")->SetActive(true);
        RecordManager::SaveRecord(PlotData::Table, PlotData::PassKey(1, 3), c.leader > 0);
        if (c.leader > 0) PlotData::SaveMissionPass(1, 3, c.leader, false);
        Page().isCompeletedScene = c.finished;
        Page().ShowItemOutLIne(1, c.mission, c.design);
        EXPECT_EQ(Names(Page().vecTipItemSelect), c.list);
        for (const auto& name : c.list) {
            auto* go = RoomObject(name);
            if (name == "BareFloor") {
                EXPECT_FALSE(go->activeSelf());
                continue;
            }
            EXPECT_TRUE(go->activeSelf()) << name;
            EXPECT_EQ(Img(go)->material(), Page().materialSelectItem) << name;
        }
        Page().ClearTipItemSelect();
        EXPECT_TRUE(Page().vecTipItemSelect.empty());
        for (const auto& [name, shown] : c.after) {
            EXPECT_EQ(Shown(name), shown) << name;
            EXPECT_EQ(Img(RoomObject(name))->material(), nullptr) << name;
            EXPECT_FLOAT_EQ(Img(RoomObject(name))->color().a, 1) << name;
        }
    }
}

TEST_F(HousePageTest, TappingAClearUpMakesItsPiecesGlowUntilTheTipsShowAgain) {
    OpenHousePage();
    TapTip(2);
    engine::GameObject* dust = RoomObject("Dust");
    ASSERT_EQ(Page().vecCurShowEffectItem.size(), 1u);
    EXPECT_EQ(Img(dust)->material(), Page().materialSelectItem);
    // The glow pulses between the two lightness ends, a second each way.
    const float l0 = Page().materialSelectItem->GetFloat(engine::Material::kLightness);
    rt().Step(30);
    const float l1 = Page().materialSelectItem->GetFloat(engine::Material::kLightness);
    EXPECT_GT(l1, l0);
    EXPECT_LE(l1, Page().fLightEnd + 1e-4f);
    // Asked again, or for a hidden piece: nothing more glows.
    Page().ItemMaterialEffect(dust, true);
    RoomObject("SofaNew")->SetActive(false);
    Page().ItemMaterialEffect(RoomObject("SofaNew"), true);
    EXPECT_EQ(Page().vecCurShowEffectItem.size(), 1u);
    // The tips shown again end every glow.
    Page().ShowMissionOrFresh(true);
    EXPECT_TRUE(Page().vecCurShowEffectItem.empty());
    EXPECT_EQ(Img(dust)->material(), nullptr);
}

TEST_F(FinishedRoom, TheDesignChangeTipPreviewsTheChosenDesignAndOpensThePanelOnIt) {
    ShowFinished();
    ASSERT_TRUE(Page().dicFreshTipObj.contains(3));
    PressFresh();
    EXPECT_TRUE(Page().bClearuping);
    EXPECT_FALSE(Page().contentScroll().enabled1());
    EXPECT_FALSE(Page().bCurUIState);
    EXPECT_FALSE(Page().freshshowflag);
    EXPECT_EQ(Names(Page().vecTipItemSelect), (std::vector<std::string>{"Rug1_new", "Curtain1"}));
    EXPECT_EQ(Panel().iconIndex, 0);
    EXPECT_EQ(Panel().plotId, 1);
    EXPECT_EQ(Panel().missionId, 3);
    rt().Step(30);
    EXPECT_FALSE(Fresh()->gameObject()->activeSelf());
}

TEST_F(FinishedRoom, ConfirmingTheSameDesignShowsTheRoomAsBeforeAndStoresNothing) {
    ShowFinished();
    const int passes = Passes();
    PressFresh();
    hooks->calls.clear();
    cloud->calls.clear();
    ClickAndWait(CardPath(0), 1);
    ClickAndWait(ConfirmPath(), 60);
    EXPECT_TRUE(Shown("Rug1_new"));
    EXPECT_TRUE(Shown("Curtain1"));
    EXPECT_FALSE(Shown("BareFloor"));
    EXPECT_FALSE(Page().bClearuping);
    EXPECT_FALSE(Page().StepRunning());
    EXPECT_EQ(Passes(), passes);
    EXPECT_FALSE(hooks->Has("CapturePlotScene 1"));
    EXPECT_TRUE(cloud->calls.empty());
    EXPECT_FALSE(RecordManager::GetBoolRecord(PlotData::Table, "ScenePlotChg_1", false));
    EXPECT_TRUE(Page().vecTipItemSelect.empty());
}

TEST_F(FinishedRoom, ANewDesignPopsInWithItsFollowersIsStoredOnceAndComesBackAfterARestart) {
    U().SetUserGold(1000);
    ShowFinished();
    const int passes = Passes();
    PressFresh();
    ClickAndWait(CardPath(1), 1);
    // The pick previews the new rug and the new curtain.
    EXPECT_TRUE(Shown("Rug2"));
    EXPECT_TRUE(Shown("Curtain2"));
    hooks->calls.clear();
    cloud->calls.clear();
    engine::Automation::Click(ConfirmPath());
    // Stored at once, with the gold: the design, one pass, the cloud copy.
    EXPECT_EQ(PlotData::MissionPassStatu(1, 3), 2);
    EXPECT_EQ(Passes(), passes + 1);
    EXPECT_EQ(U().GetUserGold(), 700);
    EXPECT_EQ(std::count(cloud->calls.begin(), cloud->calls.end(), "UpUserPlotInfo"), 1);
    EXPECT_TRUE(Page().contentScroll().enabled1());
    EXPECT_FALSE(Page().bClearuping);
    // The new pieces pop in, the old ones are gone.
    EXPECT_TRUE(Shown("Rug2"));
    EXPECT_TRUE(Shown("Curtain2"));
    EXPECT_FALSE(Shown("Rug1_new"));
    EXPECT_FALSE(Shown("Curtain1"));
    float smallest = 1, largest = 1;
    for (int f = 0; f < 27; ++f) {
        rt().Step(1);
        smallest = std::min(smallest, RoomObject("Rug2")->transform()->localScale().x);
        largest = std::max(largest, RoomObject("Rug2")->transform()->localScale().x);
    }
    EXPECT_LT(smallest, 0.95f);
    EXPECT_GT(largest, 1.1f);
    EXPECT_FALSE(hooks->Has("CapturePlotScene 1"));
    // Half a second on: the screenshot, then the album's mark.
    ASSERT_TRUE(rt().RunUntil([this] { return !Page().StepRunning(); }, 60));
    EXPECT_TRUE(hooks->Has("CapturePlotScene 1"));
    EXPECT_TRUE(RecordManager::GetBoolRecord(PlotData::Table, "ScenePlotChg_1", false));
    EXPECT_FLOAT_EQ(RoomObject("Rug2")->transform()->localScale().x, 1.0f);
    EXPECT_EQ(Img(RoomObject("Rug2"))->material(), nullptr);
    // Restarted, the room comes back with the new rug and its curtain.
    RestartGame();
    ShowFinished();
    EXPECT_TRUE(Shown("Rug2"));
    EXPECT_TRUE(Shown("Curtain2"));
    EXPECT_FALSE(Shown("Rug1_new"));
    EXPECT_EQ(U().GetUserGold(), 700);
}

// The game killed at every store write from the confirm of a bought design
// change on: after the next start the design, its pass and the gold are all
// stored, or none of them.
TEST_F(FinishedRoom, AKillAtAnyWriteOfADesignChangeLeavesItWholeOrNotAtAll) {
    bool covered = false;
    for (int k = 1; k <= 30 && !covered; ++k) {
        SCOPED_TRACE("killed after write " + std::to_string(k));
        RecordManager::CleanRecord(PlotData::Table);
        RestartGame();
        U().SetUserGold(1000);
        ShowFinished();
        PressFresh();
        ClickAndWait(CardPath(1), 1);
        const int passes = Passes();
        const int run = RunKilledAtWrite(k, [this] {
            engine::Automation::Click(ConfirmPath());
            rt().RunUntil([this] { return !Page().StepRunning(); }, 60);
            return PlotData::MissionPassStatu(1, 3) == 2;
        });
        ASSERT_GE(run, 0);
        covered = run == 1;
        RestartGame();
        const bool changed = PlotData::MissionPassStatu(1, 3) == 2;
        if (!changed) {
            EXPECT_EQ(PlotData::MissionPassStatu(1, 3), 1);
        }
        EXPECT_EQ(U().GetUserGold(), changed ? 700 : 1000);
        EXPECT_EQ(Passes(), passes + (changed ? 1 : 0));
    }
    EXPECT_TRUE(covered);
}
