// The own team page with other players around it, on the embedded store and
// on a redis-server: joins, a leader leaving, kicks, kind-4 entries and the
// request for lives. The others act through the database's operations under
// their own ids; the game's player presses the page's buttons.
#include "TeamFixture.h"
#include "framework/CountDownTimerManager.h"

using namespace socialtest;
using platform::DbJson;

namespace {

class MyTeamTest : public TeamTest {
protected:
    // The help counters count in the server's month (Redis: its own clock).
    std::string ServerMonth() {
        Write("Probe", platform::ServerTimestamp());
        return social::MonthKey(Read("Probe").get<std::int64_t>() / 1000);
    }
};

TEST_P(MyTeamTest, JoinUnderTheServersRules) {
    const std::string bob = Other("Bob", 30);
    const std::string closed = NewTeam(bob, "Shut", /*open=*/false);
    GameJoins(closed);
    EXPECT_EQ(Panels(), "00010");           // refused: still the finder
    EXPECT_EQ(Tm()->GetUer()->teamID, "");  // and nothing changed here
    EXPECT_FALSE(veil->Showing());
    const std::string cy = Other("Cy", 30);
    const std::string bees = NewTeam(cy, "Bees");
    const std::string month = social::MonthKey(engine::Clock::Now());
    Write("TeamHelpCount/" + month + "/" + bees, 3);
    Write("UserHelpCount/" + month + "/" + me, "0");  // as a leave leaves it
    GameJoins(bees);
    EXPECT_EQ(Panels(), "00001");
    EXPECT_EQ(Tm()->GetUer()->teamID, bees);
    EXPECT_EQ(Read("Team/" + bees + "/userNum"), 2);
    Frames(5);
    EXPECT_EQ(MyTeamManager::Instance()->teamHelpCount, 3);
    EXPECT_EQ(MyTeamManager::Instance()->userHelpCount, 0);
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_EQ(Lines()[0].rfind("Ann ", 0), 0u);  // the server's own notice
}

TEST_P(MyTeamTest, TheLeaderLeavesAndTheServerHandsOn) {
    const std::string team = NewTeam(me, "Owls");
    OpenLobby(60);  // the page loads the player's team
    ClickAndWait("LevelSceneCanvas/BottomBar/Cells/Cell3/Btn", 40);
    ASSERT_EQ(Panels(), "00001");
    const std::string a = Other("A", 12), b = Other("B", 40), c = Other("C", 40);
    for (const auto& u : {a, b, c}) JoinAs(u, team);
    ClickAndWait(Page() + "/ChatView/LeaveBtn");
    Frames(20);
    EXPECT_EQ(Panels(), "00010");
    EXPECT_EQ(Tm()->GetUer()->teamID, "");
    EXPECT_FALSE(Tm()->GetMyTeam());
    EXPECT_EQ(Read("Team/" + team + "/createUserID"), std::max(b, c));
    EXPECT_EQ(Read("Team/" + team + "/userNum"), 3);
    EXPECT_EQ(Read("UserHelpCount/" + ServerMonth() + "/" + me), "0");
}

TEST_P(MyTeamTest, KicksChangeOnlyTheVictimsTeamMembers) {
    const std::string team = NewTeam(me, "Owls");
    OpenLobby(60);
    const std::string bob = Other("Bob", 30);
    JoinAs(bob, team);
    // The members list's copy of Bob is older than his record.
    auto copy = *social::User::FromJson(Read("TeamUsers/" + team + "/" + bob).dump());
    Write("Users/" + bob + "/name", "Robert");
    MyTeamManager::Instance()->selectKickUser = copy;
    Db().KickUser();
    Frames(20);
    EXPECT_EQ(Read("Users/" + bob + "/name"), "Robert");
    EXPECT_EQ(Read("Users/" + bob + "/teamID"), "");
    EXPECT_EQ(Read("TeamBlacklist/" + team + "/" + bob), "1");
    EXPECT_EQ(Read("Team/" + team + "/userNum"), 1);
    EXPECT_FALSE(veil->Showing());
    // A member is no leader: the server refuses, nothing changes.
    const std::string cy = Other("Cy", 30);
    JoinAs(cy, team);
    EXPECT_EQ(As(cy, "kick", {{"victim", me}, {"messageId", Root().Push().Key()}, {"month", "2026_01"}}).refused, "notLeader");
    EXPECT_EQ(Read("Users/" + me + "/teamID"), team);
}

TEST_P(MyTeamTest, AKindFourEntryCountsOnlyWhenTheServerAgrees) {
    const std::string bob = Other("Bob", 30);
    const std::string team = NewTeam(bob, "Bees");
    GameJoins(team);
    ASSERT_EQ(Panels(), "00001");
    // Written by someone with the database's raw access: says I was kicked.
    Write("Messages/" + team + "/-Nforged", DbJson{{"messageid", "-Nforged"}, {"messageType", 4}, {"authorId", me}, {"username", "Ann"}});
    Frames(10);
    EXPECT_EQ(Panels(), "00001");
    EXPECT_EQ(Tm()->GetUer()->teamID, team);
    // The leader's kick: the server's record agrees, back to the finder.
    ASSERT_TRUE(As(bob, "kick", {{"victim", me}, {"messageId", Root().Push().Key()}, {"month", "2026_01"}}).ok);
    Frames(10);
    EXPECT_EQ(Panels(), "00010");
    EXPECT_EQ(Tm()->GetUer()->teamID, "");
}

TEST_P(MyTeamTest, TheRequestForLivesWaitsFourHoursAndReplacesOnlyMine) {
    const std::string bob = Other("Bob", 30);
    const std::string team = NewTeam(bob, "Bees");
    GameJoins(team);
    const std::string twin = Other("Ann", 20);  // another member of the same name
    JoinAs(twin, team);
    ASSERT_TRUE(As(twin, "ask", {{"messageId", Root().Push().Key()}}).ok);
    ClickAndWait(Page() + "/ChatView/AskBtn");
    Frames(15);
    EXPECT_EQ(Requests(team, me), 1);
    EXPECT_TRUE(MyTeamManager::AskCoolingDown());
    // Pressed again at once: the countdown runs, nothing is sent.
    ClickAndWait(Page() + "/ChatView/AskBtn");
    Frames(15);
    EXPECT_EQ(Requests(team, me), 1);
    engine::Clock::Advance(MyTeamManager::kAskCoolDown);
    EXPECT_FALSE(MyTeamManager::AskCoolingDown());
    const DbJson before = Read("Messages/" + team);
    ClickAndWait(Page() + "/ChatView/AskBtn");
    Frames(15);
    EXPECT_EQ(Requests(team, me), 1);  // the old one went, a new one came
    EXPECT_EQ(Requests(team, twin), 1);
    EXPECT_NE(Read("Messages/" + team), before);
    EXPECT_TRUE(MyTeamManager::AskCoolingDown());
}

TEST_P(MyTeamTest, AHelpIsPaidOnceTheServerTookIt) {
    const auto [bob, team, req] = BobAsks();
    const std::string help = HelpButton(req);
    ASSERT_FALSE(help.empty());
    // Pressed twice before any answer: one help, one coin.
    ClickAndWait(help);
    ClickAndWait(help);
    Frames(20);
    EXPECT_EQ(U().GetUserGold(), 11);
    EXPECT_EQ(Read("Messages/" + team + "/" + req + "/helpUser"), me);
    const std::string month = ServerMonth();
    EXPECT_EQ(Read("UserHelpCount/" + month + "/" + me), 1);
    EXPECT_EQ(Read("TeamHelpCount/" + month + "/" + team), 1);
    EXPECT_EQ(MyTeamManager::Instance()->userHelpCount, 1);
    EXPECT_EQ(RecordManager::GetStringRecord(TeamManager::RecordTable, DBManager::PendingHelpKey, ""), "");
    EXPECT_THROW(engine::Automation::Click(help), engine::AutomationError);  // no button once helped
    // A request filled meanwhile: refused, and nothing paid.
    const std::string req2 = Root().Push().Key();
    ASSERT_TRUE(As(bob, "ask", {{"messageId", req2}}).ok);
    Frames(5);
    for (int i = 0; i < 5; ++i) {
        const std::string h = Other("H" + std::to_string(i), 20);
        JoinAs(h, team);
        ASSERT_TRUE(As(h, "help", {{"messageId", req2}, {"month", month}}).ok);
    }
    veil->Open();
    Db().Help(req2);
    Frames(10);
    EXPECT_EQ(U().GetUserGold(), 11);
    EXPECT_EQ(RecordManager::GetStringRecord(TeamManager::RecordTable, DBManager::PendingHelpKey, ""), "");
}

TEST_P(MyTeamTest, AHelpWhoseAnswerWasLostIsPaidAtTheNextStart) {
    const auto [bob, team, req] = BobAsks();
    ClickAndWait(HelpButton(req));
    // The server takes the help; the game dies before the answer is used.
    for (int i = 0; i < 20; ++i) Db().app->Pump(Remote() ? 5 : 0);
    EXPECT_EQ(Read("Messages/" + team + "/" + req + "/helpUser"), me);
    EXPECT_EQ(U().GetUserGold(), 10);
    Restart();
    Boot();
    OpenLobby(60);
    EXPECT_EQ(U().GetUserGold(), 11);
    EXPECT_EQ(RecordManager::GetStringRecord(TeamManager::RecordTable, DBManager::PendingHelpKey, ""), "");
    Restart();
    Boot();
    OpenLobby(60);
    EXPECT_EQ(U().GetUserGold(), 11);
}

TEST_P(MyTeamTest, TheAskerIsCreditedEachHelpOnce) {
    const std::string bob = Other("Bob", 30);
    const std::string team = NewTeam(bob, "Bees");
    GameJoins(team);
    ClickAndWait(Page() + "/ChatView/AskBtn");
    Frames(15);
    U().SetUserLife(0);
    std::string req;
    const DbJson all = Read("Messages/" + team);
    for (const auto& [id, m] : all.items())
        if (m.value("messageType", 0) == 1) req = id;
    ASSERT_FALSE(req.empty());
    const std::string month = social::MonthKey(engine::Clock::Now());
    auto helpBy = [&](const std::string& name) {
        const std::string h = Other(name, 20);
        JoinAs(h, team);
        ASSERT_TRUE(As(h, "help", {{"messageId", req}, {"month", month}}).ok);
    };
    helpBy("Cy");
    helpBy("Dee");
    Frames(10);
    EXPECT_EQ(U().GetUserLife(), 2);
    EXPECT_EQ(Read("Messages/" + team + "/" + req + "/receiveCount"), 2);
    // The stored count is lost (a failed write): this device's own record
    // keeps the two from being credited again.
    Write("Messages/" + team + "/" + req + "/receiveCount", 0);
    Frames(5);
    EXPECT_EQ(U().GetUserLife(), 2);
    helpBy("Eve");
    Frames(10);
    EXPECT_EQ(U().GetUserLife(), 3);
    // The game stops and starts again: nothing twice.
    Restart();
    Boot();
    OpenLobby(60);
    ClickAndWait("LevelSceneCanvas/BottomBar/Cells/Cell3/Btn", 40);
    Frames(10);
    EXPECT_EQ(U().GetUserLife(), 3);
    helpBy("Fay");
    helpBy("Gus");
    Frames(10);
    EXPECT_EQ(U().GetUserLife(), 5);  // the rest, then the request goes
    EXPECT_TRUE(Read("Messages/" + team + "/" + req).is_null());
}

TEST(Presence, CountsWithinFiveMinutesOfMine) {
    using U = social::UserOnline;
    constexpr std::int64_t t = 1767258000000;
    struct Case {
        std::vector<U> list;
        std::int32_t userNum;
        std::int32_t online;
    };
    const Case cases[] = {
        {{U{"me", t}, U{"b", t - 300000}}, 5, 1},      // exactly five minutes: gone
        {{U{"me", t}, U{"b", t - 299999}}, 5, 2},      // one ms later: there
        {{U{"b", t - 900000}, U{"c", t}}, 5, 2},       // no own entry yet: everyone
        {{U{"b", t}, U{"c", t}, U{"d", t}}, 2, 2},     // never above the member count
    };
    for (const auto& c : cases) EXPECT_EQ(ChatView::CountOnline(c.list, "me", c.userNum), c.online);
}

TEST_P(MyTeamTest, PresenceIsWrittenAndCounted) {
    const std::string bob = Other("Bob", 30);
    const std::string team = NewTeam(bob, "Bees");
    ASSERT_TRUE(As(bob, "presence", DbJson::object()).ok);
    GameJoins(team);
    Frames(10);
    EXPECT_EQ(Read("TeamOnlineUsers/" + team + "/" + me + "/userId"), me);
    // The fresh copy of the team the write asks for reads the count again.
    EXPECT_EQ(ChatView::Instance()->onlineCount, 2);
}

INSTANTIATE_TEST_SUITE_P(Backends, MyTeamTest, ::testing::Values(Backend::Embedded, Backend::Redis, Backend::Cluster),
                         [](const auto& info) { return BackendName(info.param); });

}  // namespace
