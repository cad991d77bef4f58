// The ticket tip, opened from the lobby's ticket counter as the player does.
#include "LobbyFixture.h"

#include "events/EventsStart.h"
#include "events/TicketTipWindow.h"
#include "framework/RecordManager.h"

using namespace lobbytest;

namespace {

constexpr const char* kCounter = "LevelSceneCanvas/TopBar/TicketBox";

class TicketTipTest : public LobbyTest {
protected:
    // The component types are registered before the base SetUp starts.
    void SetUp() override {
        events::RegisterEventsComponents();
        LobbyTest::SetUp();
    }
    void Prepare() override { events::RegisterEvents(); }
    // The tests pass as default the opposite of the value they expect to have been written, so a
    // record that was never stored fails the check.
    static bool Record(const char* key, bool def) { return RecordManager::GetBoolRecord(UserData::c_table, key, def); }
    // False for a missing window, a missing child and a hidden child alike. Before expecting
    // false, a test has to make sure that the window is open.
    static bool Shown(const char* child) {
        auto* tip = dynamic_cast<TicketTipWindow*>(UIManager::GetUI("TicketTipWindow"));
        engine::GameObject* go = tip ? tip->GetObject(child) : nullptr;
        return go && go->activeSelf();
    }
};

}  // namespace

TEST_F(TicketTipTest, TheTipEndsTheOpeningAndShowsTheHandOnce) {
    // The opening must still be pending here, or the later check that the tip ends it would prove
    // nothing.
    ASSERT_TRUE(Record("initgame", true));
    ClickAndWait(kCounter);
    ASSERT_NE(UIManager::GetUI("TicketTipWindow"), nullptr);
    EXPECT_EQ(engine::GameObject::Find("UIManager/DefaultUI/Canvas/Normal/TicketTipWindow/Panel/txt_info")->GetComponent<engine::Text>()->text(),
              "Win levels to get more tickets!");
    EXPECT_EQ(engine::GameObject::Find("UIManager/DefaultUI/Canvas/Normal/TicketTipWindow/Panel/PlayBtn/txt_playBtn")->GetComponent<engine::Text>()->text(),
              "Play");
    EXPECT_TRUE(Shown("fx_ui_hand"));
    EXPECT_TRUE(Shown("newUserMask"));
    EXPECT_TRUE(Record("Plot_ticket_Guid", false));
    EXPECT_FALSE(Record("initgame", true));
    EXPECT_TRUE(Record("BeginningPlotShown", false));

    // Waits longer than usual, so the window has really gone and the next click opens it anew.
    ClickAndWait("UIManager/DefaultUI/Canvas/Normal/TicketTipWindow/Panel/CloseBtn", 40);
    ASSERT_EQ(UIManager::GetUI("TicketTipWindow"), nullptr);
    // The second opening writes the two flags again but shows no hand.
    RecordManager::SaveRecord(UserData::c_table, "initgame", true);
    RecordManager::SaveRecord(UserData::c_table, "BeginningPlotShown", false);
    ClickAndWait(kCounter);
    ASSERT_NE(UIManager::GetUI("TicketTipWindow"), nullptr);
    EXPECT_FALSE(Shown("fx_ui_hand"));
    EXPECT_FALSE(Shown("newUserMask"));
    EXPECT_FALSE(Record("initgame", true));
    EXPECT_TRUE(Record("BeginningPlotShown", false));
}

TEST_F(TicketTipTest, ItsPlayButtonOpensThePlayWindowOnTop) {
    ClickAndWait(kCounter);
    ClickAndWait("UIManager/DefaultUI/Canvas/Normal/TicketTipWindow/Panel/PlayBtn");
    EXPECT_NE(UIManager::GetUI("PlayWindow"), nullptr);
    // The play window must not close the tip below it.
    EXPECT_NE(UIManager::GetUI("TicketTipWindow"), nullptr);
}
