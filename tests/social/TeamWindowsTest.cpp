// The own team page's members and search tabs and the team windows, pressed
// as a player does, on the embedded store and on a redis-server: member
// order, marks and the leader's kick button, the join rules of another
// team's details, join, move, edit, leave and kick through their windows,
// the first team record's name, and the badge choice.
#include "SocialFixture.h"
#include "engine/Canvas.h"
#include "engine/RectTransform.h"
#include "engine/ScrollRect.h"
#include "engine/Selectable.h"
#include "framework/LanguageManager.h"
#include "framework/UIManager.h"
#include "social/CreateTeamManager.h"
#include "social/CreateTeamView.h"
#include "social/MyTeamManager.h"
#include "social/MyTeamView.h"
#include "social/TeamItem.h"
#include "social/TeamWindows.h"

using namespace socialtest;
using platform::DbJson;

namespace {

// The tests name the parts of a window by scene path, so this prefix is joined with a window's
// name and then "/Panel/...". The slash at the end belongs to it; callers add none before the
// window's name.
const std::string kWindows = "UIManager/DefaultUI/Canvas/Normal/";

// Each test runs once per backend. The player's side goes through presses on scene paths, the
// other players' side through the database's operations under their own ids, and the checks
// compare the screen, the game's own copy of the records and the stored records.
class TeamWindowsTest : public SocialTest, public ::testing::WithParamInterface<Backend> {
protected:
    // The backend is chosen before the base class starts up. The short first lobby provides a
    // client to write with, because a remote store begins without the TeamState switch, while a
    // fresh embedded one already has its teams on. Tests then open a lobby of their own through
    // OnTeamPage, which reads the switch as written here.
    void SetUp() override {
        UseBackend(GetParam());
        SocialTest::SetUp();
        OpenLobby(120, 3);
        if (Remote()) Write("TeamState", true);
    }
    // The base class comes down while the server still exists, the reverse of SetUp. On the
    // embedded store there is no server to drop and the reset does nothing.
    void TearDown() override {
        SocialTest::TearDown();
        server.reset();
    }

    // The lobby on the team page; `name` registers the player first.
    void OnTeamPage(int levelsPassed, const char* name = "Ann") {
        // Tests call this a second time after changing the player's records through As or Write,
        // since the page takes in such changes when the lobby is loaded anew.
        OpenLobby(levelsPassed);
        ClickAndWait("LevelSceneCanvas/BottomBar/Cells/Cell3/Btn", 40);
        // A player who already has a record is not registered twice, so a second call keeps the
        // uid. Passing nullptr leaves a fresh player without a record. The veil is opened before
        // the call, as the windows do it, and the answer closes it.
        if (name && !Tm()->GetUer()) {
            veil->Open();
            Db().CreateUser(name);
            Frames(5);
        }
        // Stays empty while the player has no record, so a test that passes nullptr must not build
        // paths or operations from it.
        me = Tm()->GetUer() ? Tm()->GetUer()->uid : "";
    }
    // The push key in front of the name keeps two teams of the same name apart. The leader may be
    // the game's own player; the team is then made behind the game's back, and the page shows it
    // after another OnTeamPage.
    std::string NewTeam(const std::string& leader, const std::string& name, bool open = true, int openLevel = 0) {
        const std::string id = Root().Push().Key() + "_" + name;
        EXPECT_TRUE(As(leader, "create",
                       {{"teamId", id}, {"name", name}, {"badge", "badge_3"}, {"isOpen", open}, {"openLevel", openLevel}})
                        .ok);
        return id;
    }
    void JoinAs(const std::string& uid, const std::string& team) {
        EXPECT_TRUE(As(uid, "join", {{"teamId", team}, {"messageId", Root().Push().Key()}}).ok) << uid;
    }
    // Reads the stored record at the moment of the call, so the result is a snapshot that later
    // operations do not change. The team must exist and parse, because the result is dereferenced
    // without a check.
    social::Team TeamRecord(const std::string& id) { return *social::Team::FromJson(Read("Team/" + id).dump()); }

    std::string Page() { return PathOf(MyTeamManager::Instance()->gameObject()); }
    std::string Finder() { return PathOf(CreateTeamManager::Instance()->gameObject()); }
    // A window that is kept but hidden counts as not showing, as does one that was not opened yet.
    // IsInit is asked first, since a test may check before any window has brought the manager up.
    bool Showing(const std::string& window) {
        UIWindowBase* w = UIManager::IsInit() ? UIManager::GetUI(window) : nullptr;
        return w && w->gameObject()->activeInHierarchy();
    }
    engine::GameObject* At(const std::string& path) { return engine::GameObject::Find(path); }
    // A path that finds no object gives the same answer as a hidden object: false.
    bool Active(const std::string& path) {
        engine::GameObject* go = At(path);
        return go && go->activeInHierarchy();
    }
    std::string TextAt(const std::string& path) {
        engine::GameObject* go = At(path);
        auto* t = go ? go->GetComponent<engine::Text>() : nullptr;
        return t ? t->text() : "<none>";
    }
    // The click gives the field the focus, and the frame at the end lets it take in the text.
    // Nothing is cleared here: a test that needs a fresh value calls SetText("") on the field
    // first.
    void TypeInto(const std::string& field, const std::string& text) {
        ClickAndWait(field, 2);
        engine::Automation::Type(text);
        rt().Step(1);
    }
    // The direct children in sibling order, hidden ones included; a null list gives no rows. The
    // pointers are good until the list is filled again, so tests fetch the rows anew after a
    // reload.
    std::vector<engine::GameObject*> Rows(engine::GameObject* list) {
        std::vector<engine::GameObject*> out;
        for (int i = 0; list && i < list->transform()->childCount(); ++i) {
            out.push_back(list->transform()->GetChild(i)->gameObject());
        }
        return out;
    }
    std::vector<engine::GameObject*> MemberRows() { return Rows(MyTeamManager::Instance()->myTeamParent.Get()); }
    // The members tab pressed, and the list loaded.
    void OpenMembers() {
        ClickAndWait(Page() + "/MembersTab");
        Frames(10);
    }
    // Another team's details, as a team row's join button opens them.
    void OpenDetails(const std::string& team) {
        // The details window shows the team held in selectTeam, so it is set before the window
        // opens. It is a copy of the record, which lets a test change the stored team while the
        // window still shows the earlier state.
        Tm()->selectTeam = TeamRecord(team);
        UIManager::OpenUIWindow("TeamInfoWindow");
        Frames(10);
    }

    // A team led by `leader` with `others` more members, each of a level
    // below the player's, the last of them the lowest; their uids in order.
    std::vector<std::string> BigTeam(const std::string& team, int others) {
        // Levels fall by one from 50, so the returned order is also the order of the rows below
        // the leader. With 29 others the last is M28 at level 22, well under the player's 61.
        std::vector<std::string> uids;
        for (int i = 0; i < others; ++i) {
            uids.push_back(Other("M" + std::to_string(i), 50 - i));
            JoinAs(uids.back(), team);
        }
        return uids;
    }
    // The vertical screen span of a UI object, lowest point first.
    std::pair<float, float> ScreenSpan(engine::GameObject* go) {
        // The object must have a RectTransform, as the cast is not checked. The canvases are
        // updated before the corners are read, so that a list filled or scrolled in this frame is
        // measured where it will be drawn.
        auto* rect = dynamic_cast<engine::RectTransform*>(go->transform());
        engine::Canvas::ForceUpdateCanvases();
        engine::Vec3 corners[4];
        rect->GetWorldCorners(corners);
        // Stays null when no canvas is found above the object, and is then passed on as it is.
        const engine::Camera* cam = nullptr;
        if (auto* canvas = go->GetComponentInParent<engine::Canvas>()) cam = canvas->eventCamera();
        const float a = engine::RectTransformUtility::WorldToScreenPoint(cam, corners[0]).y;
        const float b = engine::RectTransformUtility::WorldToScreenPoint(cam, corners[1]).y;
        // Ordering the two heights here means callers need not care which corner came first.
        return {std::min(a, b), std::max(a, b)};
    }
    // Wholly inside the scroll view that shows it.
    bool InSight(engine::GameObject* row) {
        // Compares heights alone, with half a pixel of slack for rounding. In a view spanning 100
        // to 500, a row from 99.6 to 180 is in sight and one from 99.4 is not. A row outside any
        // scroll view is not in sight.
        auto* view = row->GetComponentInParent<engine::ScrollRect>();
        if (!view) return false;
        const auto r = ScreenSpan(row), v = ScreenSpan(view->gameObject());
        return r.first >= v.first - 0.5f && r.second <= v.second + 0.5f;
    }
    // Drags on the view from near its bottom edge to near its top, as a
    // player pushes a list up, until `row` is in sight; the drags it took.
    int DragUntilInSight(engine::GameObject* row) {
        // The row must lie in a scroll view. Each drag covers 80% of the view's height: for a span
        // of 100 to 500 the reach is 160, so the pointer goes from 140 up to 460 and starts and
        // ends inside the view.
        auto* view = row->GetComponentInParent<engine::ScrollRect>();
        const engine::Vec2 centre = engine::Automation::ScreenCenterOf(view->gameObject());
        const auto span = ScreenSpan(view->gameObject());
        const float reach = (span.second - span.first) * 0.4f;
        int drags = 0;
        // Sight is checked before each drag, so a row already visible costs none. After 12 drags
        // the loop gives up without a failure, which is why callers check InSight themselves.
        for (; drags < 12 && !InSight(row); ++drags) {
            engine::Automation::Drag({centre.x, centre.y - reach}, {centre.x, centre.y + reach}, 10);
            Frames(40);  // the glide and the spring back settle
        }
        return drags;
    }

    std::string me;
};

TEST_P(TeamWindowsTest, TheMembersTabShowsTheHighestLevelFirstWithMarksAndLooks) {
    OnTeamPage(60);
    const std::string team = NewTeam(me, "Owls");
    std::vector<std::string> uids;
    // The names are out of level order on purpose, so the sorted list can't match the order of
    // joining by chance. uids follows this order, which makes uids[2] Ed.
    for (auto [name, level] : {std::pair{"Cy", 12}, {"Di", 40}, {"Ed", 90}, {"Fay", 5}, {"Gus", 70}}) {
        uids.push_back(Other(name, level));
        JoinAs(uids.back(), team);
    }
    const std::string month = social::MonthKey(engine::Clock::Now());
    // Help counts are kept per month and then per player, so the key has to be built from the
    // game's clock. Only Ed gets one; the others' rows must cope with a missing node.
    Write("UserHelpCount/" + month + "/" + uids[2], "7");
    // Loading the page has the server count the team's score again, so the odd score below is
    // written after this call; before it, it would be replaced.
    OnTeamPage(60);
    // A count nobody recounted: looking at the list must not write over it.
    Write("Team/" + team + "/score", 1);
    OpenMembers();
    const auto rows = MemberRows();
    ASSERT_EQ(rows.size(), 6u);
    // What one row should show. mark is either the name of one of the three objects for the first
    // places or, from fourth place on, the text inside the shared Index4 object. look is the child
    // object that holds the name and is the one visible out of four.
    struct Want {
        const char* name;
        const char* level;
        const char* mark;
        const char* look;
    };
    // Ann passed 60 levels, so her record says 61.
    const Want want[] = {{"Ed", "90", "Index1", "Nomal"}, {"Gus", "70", "Index2", "Nomal"}, {"Ann", "61", "Index3", "MeIsLeader"},
                         {"Di", "40", "4", "Nomal"},      {"Cy", "12", "5", "Nomal"},       {"Fay", "5", "6", "Nomal"}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::string row = PathOf(rows[i]);
        SCOPED_TRACE(row);
        EXPECT_EQ(TextAt(row + "/" + want[i].look + "/Name"), want[i].name);
        EXPECT_EQ(TextAt(row + "/Level"), want[i].level);
        // Checks all four looks, so a row that shows the right one together with another fails
        // too.
        for (const char* look : {"Nomal", "Leader", "IsMe", "MeIsLeader"}) EXPECT_EQ(Active(row + "/" + look), look == std::string(want[i].look));
        const std::string mark = want[i].mark;
        if (mark.rfind("Index", 0) == 0) {
            EXPECT_TRUE(Active(row + "/" + mark));
            EXPECT_FALSE(Active(row + "/Index4"));
        } else {
            EXPECT_TRUE(Active(row + "/Index4"));
            EXPECT_EQ(TextAt(row + "/Index4/Text"), mark);
        }
    }
    // Row 0 is Ed with the count written above. Gus has no count stored, and that is shown as "0"
    // rather than left blank.
    EXPECT_EQ(TextAt(PathOf(rows[0]) + "/Helps"), "7");
    EXPECT_EQ(TextAt(PathOf(rows[1]) + "/Helps"), "0");
    EXPECT_EQ(TextAt(Page() + "/MembersView/Header/Members"), "6/50");
    EXPECT_EQ(TextAt(Page() + "/MembersView/Header/Name"), "Owls");
    // The page adds up the levels of the rows, 278 here, while the stored score keeps the 1
    // written before the tab was opened.
    EXPECT_EQ(MyTeamView::Instance()->GetTeamScore(), 90 + 70 + 61 + 40 + 12 + 5);
    EXPECT_EQ(Read("Team/" + team + "/score"), 1);
}

TEST_P(TeamWindowsTest, OnlyTheLeaderGetsTheKickButtonAndNeverOnTheOwnRow) {
    OnTeamPage(60);
    // With Bob at 90, Ann at 61 and Cy at 10, the rows come out as leader, own row, plain member,
    // so the loop below presses one of each kind.
    const std::string bob = Other("Bob", 90);
    const std::string team = NewTeam(bob, "Bees");
    const std::string cy = Other("Cy", 10);
    JoinAs(cy, team);
    veil->Open();
    // Here the game joins by its own call instead of through As, so its page knows about the team
    // without another lobby.
    Db().JoinTeam(TeamRecord(team));
    Frames(10);
    OpenMembers();
    auto rows = MemberRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_TRUE(Active(PathOf(rows[0]) + "/Leader"));  // Bob leads
    EXPECT_TRUE(Active(PathOf(rows[1]) + "/IsMe"));
    for (auto* row : rows) {
        ClickAndWait(PathOf(row), 2);
        EXPECT_FALSE(Active(PathOf(row) + "/KickBtn")) << PathOf(row);
    }
    // The same page with Ann leading her own team.
    ClickAndWait(Page() + "/MembersView/Header/InfoBtn");
    ClickAndWait(kWindows + "MyTeamInfoWindow/Panel/LeaveBtn");
    ClickAndWait(kWindows + "ExitTeamWindow/Panel/LeaveBtn");
    Frames(20);
    // The fourth digit is the panel for a player without a team. The test stops here if leaving
    // failed, because the player must be free before she can lead a team of her own.
    ASSERT_EQ(Panels(), "00010");
    const std::string mine = NewTeam(me, "Mine");
    JoinAs(Other("Cyd", 10), mine);
    OnTeamPage(60);
    OpenMembers();
    rows = MemberRows();
    ASSERT_EQ(rows.size(), 2u);
    // Ann at 61 stands above Cyd at 10, so row 0 is the leader's own.
    const std::string own = PathOf(rows[0]), other = PathOf(rows[1]);
    ClickAndWait(own, 2);
    EXPECT_FALSE(Active(own + "/KickBtn"));
    ClickAndWait(other, 2);
    EXPECT_TRUE(Active(other + "/KickBtn"));
    ClickAndWait(other, 2);
    EXPECT_FALSE(Active(other + "/KickBtn"));  // a second press hides it
}

TEST_P(TeamWindowsTest, TheLeaderKicksThroughTheKickWindow) {
    OnTeamPage(60);
    const std::string team = NewTeam(me, "Owls");
    const std::string bob = Other("Bob", 30);
    JoinAs(bob, team);
    OnTeamPage(60);
    OpenMembers();
    // The path is kept rather than the row, since the rows are made anew when the tab reloads
    // after the kick. Bob's 30 puts him below the player's 61, in row 1.
    const std::string bobRow = PathOf(MemberRows()[1]);
    ClickAndWait(bobRow, 2);
    ClickAndWait(bobRow + "/KickBtn");
    ASSERT_TRUE(Showing("KickTeamWindow"));
    EXPECT_EQ(TextAt(kWindows + "KickTeamWindow/Panel/Info"), "Remove Bob from the team?");
    ClickAndWait(kWindows + "KickTeamWindow/Panel/KickBtn");
    Frames(20);
    EXPECT_FALSE(Showing("KickTeamWindow"));
    EXPECT_FALSE(veil->Showing());
    // A kick has to touch three places: the player's own record lets go of the team, the team's
    // blacklist gains an entry that bars a return, and the member count drops from 2 to 1.
    EXPECT_EQ(Read("Users/" + bob + "/teamID"), "");
    EXPECT_EQ(Read("TeamBlacklist/" + team + "/" + bob), "1");
    EXPECT_EQ(Read("Team/" + team + "/userNum"), 1);
    ASSERT_EQ(MemberRows().size(), 1u);  // the tab reloaded
    EXPECT_EQ(TextAt(Page() + "/MembersView/Header/Members"), "1/50");
}

TEST_P(TeamWindowsTest, TheJoinCoverGoesOnlyWhenEveryRuleSeemsMet) {
    // One team as the player finds it, and whether its join button should be free. members leaves
    // out the leader, so 48 makes 49 people and one place left, while 49 makes a full team of 50.
    struct Case {
        const char* what;
        int members;  // besides the leader
        bool open;
        int openLevel;
        bool kicked;
        bool joinable;
    };
    // The player passed 49 levels: its record says 50.
    const Case cases[] = {{"49 members, open, level 50", 48, true, 50, false, true},
                          {"50 members", 49, true, 0, false, false},
                          {"closed", 0, false, 0, false, false},
                          {"level 100", 0, true, 100, false, false},
                          {"kicked before", 0, true, 0, true, false}};
    OnTeamPage(49);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string leader = Other("Lee", 80);
        const std::string team = NewTeam(leader, "T" + std::to_string(others_), c.open, c.openLevel);
        for (int i = 0; i < c.members; ++i) JoinAs(Other("M", 60 + i), team);
        if (c.kicked) {
            // The player joins and is kicked through the store, which leaves the blacklist entry
            // behind and the player without a team again. The game's page is not told of either.
            JoinAs(me, team);
            EXPECT_TRUE(As(leader, "kick", {{"victim", me}, {"messageId", Root().Push().Key()}, {"month", social::MonthKey(engine::Clock::Now())}}).ok);
        }
        OpenDetails(team);
        ASSERT_TRUE(Showing("TeamInfoWindow"));
        // JoinBtn2 is the cover over the join button: it is active when joining is barred, hence
        // the negation.
        EXPECT_EQ(!Active(kWindows + "TeamInfoWindow/Panel/JoinBtn2"), c.joinable);
        EXPECT_EQ(TextAt(kWindows + "TeamInfoWindow/Panel/Members/Value"), std::to_string(c.members + 1) + "/50");
        EXPECT_EQ(Rows(At(kWindows + "TeamInfoWindow/Panel/Scroll/List")).size(), static_cast<std::size_t>(c.members + 1));
        if (!c.joinable) {
            // The cover takes the press, so the automation finds the button beneath it out of
            // reach and throws. This proves more than the cover being visible.
            EXPECT_THROW(engine::Automation::Click(kWindows + "TeamInfoWindow/Panel/JoinBtn"), engine::AutomationError);
        }
        // The next case opens the same window for another team, so this one has to be gone first.
        UIManager::CloseAllUI(false);
        Frames(2);
    }
}

TEST_P(TeamWindowsTest, AFoundTeamIsJoinedThroughItsDetails) {
    OnTeamPage(60);
    const std::string bob = Other("Bob", 90);
    const std::string team = NewTeam(bob, "Bees");
    const std::string month = social::MonthKey(engine::Clock::Now());
    // The team's help count is stored per month apart from the team's record, so the details
    // window has to fetch it separately; the 4 is looked for below.
    Write("TeamHelpCount/" + month + "/" + team, 4);
    ClickAndWait(Finder() + "/SearchTab");
    TypeInto(Finder() + "/SearchView/Input", "Be");
    ClickAndWait(Finder() + "/SearchView/SearchBtn");
    Frames(10);
    const auto found = Rows(CreateTeamManager::Instance()->searchTeamParent.Get());
    ASSERT_EQ(found.size(), 1u);
    // The button on a row opens the details; the joining itself happens with the button inside
    // that window.
    ClickAndWait(PathOf(found[0]) + "/JoinBtn");
    Frames(10);
    ASSERT_TRUE(Showing("TeamInfoWindow"));
    const std::string w = kWindows + "TeamInfoWindow/Panel/";
    EXPECT_EQ(TextAt(w + "Name"), "Bees");
    EXPECT_EQ(TextAt(w + "Helps/Value"), "4");
    // Bob is the sole member, so the score is his level.
    EXPECT_EQ(TextAt(w + "Score/Value"), "90");
    const std::string row = PathOf(Rows(At(w + "Scroll/List"))[0]);
    EXPECT_TRUE(Active(row + "/Leader"));
    EXPECT_EQ(TextAt(row + "/Name"), "Bob");
    ClickAndWait(w + "JoinBtn");
    Frames(10);
    EXPECT_EQ(Panels(), "00001");
    EXPECT_EQ(Tm()->GetUer()->teamID, team);
    EXPECT_EQ(Read("Users/" + me + "/teamID"), team);
    EXPECT_FALSE(Showing("TeamInfoWindow"));
    EXPECT_FALSE(veil->Showing());
    // The own team's join button does nothing now.
    OpenDetails(team);
    ClickAndWait(w + "JoinBtn");
    EXPECT_TRUE(Showing("TeamInfoWindow"));
    EXPECT_FALSE(Showing("ChangeTeamWindow"));
}

TEST_P(TeamWindowsTest, AMoveIsOneOperationAndTheOldTeamIsHandedOn) {
    OnTeamPage(60);
    const std::string old = NewTeam(me, "Owls");
    const std::string cy = Other("Cy", 40);
    JoinAs(cy, old);
    const std::string bob = Other("Bob", 90);
    const std::string bees = NewTeam(bob, "Bees");
    const std::string shut = NewTeam(Other("Sam", 9), "Shut");
    OnTeamPage(60);
    const std::string w = kWindows + "ChangeTeamWindow/Panel/";
    // Refused: the team closed after its details were read.
    OpenDetails(shut);
    // The window read the team while it was open, so the button is free. That is needed to reach a
    // refusal by the store instead of one by the window.
    ASSERT_FALSE(Active(kWindows + "TeamInfoWindow/Panel/JoinBtn2"));
    ClickAndWait(kWindows + "TeamInfoWindow/Panel/JoinBtn");
    ASSERT_TRUE(Showing("ChangeTeamWindow"));
    EXPECT_EQ(TextAt(w + "From/Name"), "Owls");
    EXPECT_EQ(TextAt(w + "To/Name"), "Shut");
    // The edit must come from the team's leader, whose uid is read from the record because Sam's
    // was not kept. It happens with the change window already open, so the game goes on with an
    // outdated copy.
    EXPECT_TRUE(As(Read("Team/" + shut + "/createUserID").get<std::string>(), "edit",
                   {{"teamId", shut}, {"isOpen", false}, {"openLevel", 0}, {"teamInfo", ""}})
                    .ok);
    ClickAndWait(w + "ChangeBtn");
    Frames(10);
    EXPECT_FALSE(veil->Showing());
    // After the refusal the player is still in the old team in the game's copy and in the store,
    // and still leads it. A move done as a leave followed by a join would have lost the team here.
    EXPECT_EQ(Tm()->GetUer()->teamID, old);
    EXPECT_EQ(Read("Users/" + me + "/teamID"), old);
    EXPECT_EQ(Read("Team/" + old + "/createUserID"), me);
    UIManager::CloseAllUI(false);
    // Taken: out of the old team, which Cy now leads, and into the new one.
    OpenDetails(bees);
    ClickAndWait(kWindows + "TeamInfoWindow/Panel/JoinBtn");
    ClickAndWait(w + "ChangeBtn");
    Frames(10);
    EXPECT_EQ(Panels(), "00001");
    EXPECT_FALSE(Showing("ChangeTeamWindow"));
    EXPECT_FALSE(veil->Showing());
    EXPECT_EQ(Tm()->GetUer()->teamID, bees);
    EXPECT_EQ(Tm()->GetMyTeam()->teamId, bees);
    EXPECT_EQ(Read("Users/" + me + "/teamID"), bees);
    EXPECT_TRUE(Read("TeamUsers/" + old + "/" + me).is_null());
    // The player led the old team, so leaving it hands the lead to Cy, the one member left. The
    // counts follow: 1 in the old team, and 2 in the new one with Bob.
    EXPECT_EQ(Read("Team/" + old + "/createUserID"), cy);
    EXPECT_EQ(Read("Team/" + old + "/userNum"), 1);
    EXPECT_EQ(Read("Team/" + bees + "/userNum"), 2);
    // Both the refused and the accepted move were answered, and an answer has to cancel the timer
    // its call started.
    EXPECT_EQ(Db().PendingTimeouts(), 0u);
}

TEST_P(TeamWindowsTest, TheLeaderEditsOnlyTheThreeMembers) {
    OnTeamPage(120);
    const std::string team = NewTeam(me, "Owls");
    OnTeamPage(120);
    OpenMembers();
    ClickAndWait(Page() + "/MembersView/Header/InfoBtn");
    ASSERT_TRUE(Showing("MyTeamInfoWindow"));
    EXPECT_EQ(TextAt(kWindows + "MyTeamInfoWindow/Panel/Members/Value"), "1/50");
    // A player who passed 120 levels is recorded at 121, and the score of a team of one is that
    // level.
    EXPECT_EQ(TextAt(kWindows + "MyTeamInfoWindow/Panel/Score/Value"), "121");
    ClickAndWait(kWindows + "MyTeamInfoWindow/Panel/EditBtn");
    ASSERT_TRUE(Showing("TeamEditWindow"));
    const std::string w = kWindows + "TeamEditWindow/Panel/";
    // A description with a bad word is not sent.
    TypeInto(w + "Info/Input", "visit bees.com");
    ClickAndWait(w + "SaveBtn");
    Frames(5);
    EXPECT_EQ(TextAt(w + "TipAnchor/Tip"), LanguageManager::GetTextByKey("AnotheOne1"));
    EXPECT_EQ(Read("Team/" + team + "/teamInfo"), "");
    // The refused text is still in the field, and typing would come on top of it.
    At(w + "Info/Input")->GetComponent<engine::InputField>()->SetText("");
    // The spaces around the text are there to be dropped: the stored description is checked
    // without them.
    TypeInto(w + "Info/Input", "  We like honey  ");
    ClickAndWait(w + "Type/RightType", 2);
    ClickAndWait(w + "OpenLevel/LeftOpenLevel", 2);
    EXPECT_EQ(TextAt(w + "OpenLevel/LevelText"), "0");  // not below 0
    for (int i = 0; i < 3; ++i) ClickAndWait(w + "OpenLevel/RightOpenLevel", 2);  // 50, 100, not 150
    EXPECT_EQ(TextAt(w + "OpenLevel/LevelText"), "100");
    // One step back from 100, so that the saved 50 is neither the starting value nor the upper
    // end.
    ClickAndWait(w + "OpenLevel/LeftOpenLevel", 2);
    ClickAndWait(w + "SaveBtn");
    Frames(10);
    EXPECT_FALSE(Showing("TeamEditWindow"));
    EXPECT_FALSE(Showing("MyTeamInfoWindow"));
    EXPECT_EQ(Read("Team/" + team + "/isOpen"), false);
    EXPECT_EQ(Read("Team/" + team + "/openLevel"), 50);
    EXPECT_EQ(Read("Team/" + team + "/teamInfo"), "We like honey");
    // The name and the member count must come through the save unchanged; a save that wrote the
    // whole record from the window could overwrite them.
    EXPECT_EQ(Read("Team/" + team + "/name"), "Owls");
    EXPECT_EQ(Read("Team/" + team + "/userNum"), 1);
    // The game's own copy has to follow the save without another lobby.
    EXPECT_EQ(Tm()->GetMyTeam()->openLevel, 50);
    EXPECT_FALSE(Tm()->GetMyTeam()->isOpen);
}

TEST_P(TeamWindowsTest, AMemberSeesNoEditAndLeavesThroughTheWindows) {
    OnTeamPage(60);
    const std::string bob = Other("Bob", 90);
    const std::string team = NewTeam(bob, "Bees");
    veil->Open();
    Db().JoinTeam(TeamRecord(team));
    Frames(10);
    OpenMembers();
    ClickAndWait(Page() + "/MembersView/Header/InfoBtn");
    ASSERT_TRUE(Showing("MyTeamInfoWindow"));
    // Bob leads this team, so the window opens for the player without its edit button, while
    // leaving remains possible.
    EXPECT_FALSE(Active(kWindows + "MyTeamInfoWindow/Panel/EditBtn"));
    ClickAndWait(kWindows + "MyTeamInfoWindow/Panel/LeaveBtn");
    ASSERT_TRUE(Showing("ExitTeamWindow"));
    ClickAndWait(kWindows + "ExitTeamWindow/Panel/LeaveBtn");
    Frames(20);
    EXPECT_EQ(Panels(), "00010");
    EXPECT_FALSE(Showing("ExitTeamWindow"));
    EXPECT_FALSE(veil->Showing());
    EXPECT_EQ(Read("Users/" + me + "/teamID"), "");
    EXPECT_EQ(Read("Team/" + team + "/userNum"), 1);
}

TEST_P(TeamWindowsTest, AFirstRecordNeedsAnAcceptableNameAndThenOpensTheDetails) {
    // No name is passed, so the player comes to the finder without a record, which is what makes
    // the name window appear.
    OnTeamPage(60, nullptr);
    const std::string bob = Other("Bob", 90);
    const std::string team = NewTeam(bob, "Bees");
    ClickAndWait(Finder() + "/SearchTab");
    TypeInto(Finder() + "/SearchView/Input", "Bees");
    ClickAndWait(Finder() + "/SearchView/SearchBtn");
    Frames(10);
    // For a player without a record the row's button leads to the name window first; the chosen
    // team has to be remembered until the name is accepted.
    ClickAndWait(PathOf(Rows(CreateTeamManager::Instance()->searchTeamParent.Get())[0]) + "/JoinBtn");
    ASSERT_TRUE(Showing("TeamCreateUserWindow"));
    const std::string w = kWindows + "TeamCreateUserWindow/Panel/";
    EXPECT_FALSE(Active(w + "TipAnchor/Tip"));
    struct Case {
        const char* name;
        const char* tipKey;
    };
    // The length counts after trimming: "  Al  " leaves two letters and gets the same tip as an
    // empty name, while " Ann " with three is accepted further down. A bad word has a tip of its
    // own.
    for (const Case& c : {Case{"  Al  ", "Name_Input"}, Case{"", "Name_Input"}, Case{"shit", "EnterName"}}) {
        At(w + "Input")->GetComponent<engine::InputField>()->SetText("");
        if (*c.name) TypeInto(w + "Input", c.name);
        ClickAndWait(w + "OkBtn", 3);
        EXPECT_EQ(TextAt(w + "TipAnchor/Tip"), LanguageManager::GetTextByKey(c.tipKey)) << c.name;
        // No veil and no record show that the name was turned down in the window, before anything
        // was sent.
        EXPECT_FALSE(veil->Showing());
        EXPECT_FALSE(Tm()->GetUer());
    }
    At(w + "Input")->GetComponent<engine::InputField>()->SetText("");
    TypeInto(w + "Input", " Ann ");
    ClickAndWait(w + "OkBtn");
    Frames(10);
    ASSERT_TRUE(Tm()->GetUer());
    EXPECT_EQ(Tm()->GetUer()->name, "Ann");
    EXPECT_FALSE(Showing("TeamCreateUserWindow"));
    // Once the name is accepted the interrupted join goes on, with the details of the team picked
    // before.
    EXPECT_TRUE(Showing("TeamInfoWindow"));
    EXPECT_EQ(TextAt(kWindows + "TeamInfoWindow/Panel/Name"), "Bees");
    EXPECT_FALSE(veil->Showing());
}

TEST_P(TeamWindowsTest, TheBadgeWindowOffersBadgesOneToEight) {
    OnTeamPage(60);
    ClickAndWait(Finder() + "/CreateTab");
    ClickAndWait(Finder() + "/CreateView/Badge/SelectBadge");
    ASSERT_TRUE(Showing("SelectBadgeWindow"));
    auto rows = Rows(At(kWindows + "SelectBadgeWindow/Panel/List"));
    ASSERT_EQ(rows.size(), 8u);
    // Rows count from 0 and badges from 1, so the first row is badge_1 and row 4, pressed below,
    // is badge_5.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(rows[i]->GetComponent<BadgeItem>()->badgename, "badge_" + std::to_string(i + 1));
    ClickAndWait(PathOf(rows[4]));
    EXPECT_FALSE(Showing("SelectBadgeWindow"));
    EXPECT_EQ(CreateTeamView::Instance()->badge, "badge_5");
    // Opened again: still eight, not sixteen.
    ClickAndWait(Finder() + "/CreateView/Badge/SelectBadge");
    EXPECT_EQ(Rows(At(kWindows + "SelectBadgeWindow/Panel/List")).size(), 8u);
}

TEST_P(TeamWindowsTest, TheOwnTeamPagesSearchSendsNothingEmptyAndItsRowsOpenDetails) {
    OnTeamPage(60);
    const std::string team = NewTeam(me, "Owls");
    NewTeam(Other("Bob", 9), "Bees");
    NewTeam(Other("Cy", 9), "Bears");
    OnTeamPage(60);
    ClickAndWait(Page() + "/SearchTab");
    // A search opens the veil when it is sent, and the recording veil notes that, so an unchanged
    // number of calls means nothing went out.
    const auto before = veil->calls.size();
    TypeInto(Page() + "/SearchView/Input", "   ");
    ClickAndWait(Page() + "/SearchView/SearchBtn");
    Frames(10);
    EXPECT_EQ(veil->calls.size(), before);  // no veil: nothing was sent
    EXPECT_TRUE(Rows(MyTeamManager::Instance()->searchTeamParent.Get()).empty());
    TypeInto(Page() + "/SearchView/Input", "Be");
    ClickAndWait(Page() + "/SearchView/SearchBtn");
    Frames(10);
    EXPECT_GT(veil->calls.size(), before);
    const auto found = Rows(MyTeamManager::Instance()->searchTeamParent.Get());
    // Results come in name order, not in the order the teams were made: "Bears" sorts before
    // "Bees". The player's "Owls" does not begin with the text and is left out.
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0]->GetComponent<TeamItem>()->team.name, "Bears");
    EXPECT_EQ(found[1]->GetComponent<TeamItem>()->team.name, "Bees");
    // A row's info: another team's details, or the own team's.
    ClickAndWait(PathOf(found[0]) + "/InfoBtn");
    Frames(5);
    EXPECT_TRUE(Showing("TeamInfoWindow"));
    EXPECT_EQ(TextAt(kWindows + "TeamInfoWindow/Panel/Name"), "Bears");
    UIManager::CloseAllUI(false);
    At(Page() + "/SearchView/Input")->GetComponent<engine::InputField>()->SetText("");
    TypeInto(Page() + "/SearchView/Input", "Ow");
    ClickAndWait(Page() + "/SearchView/SearchBtn");
    Frames(10);
    const auto own = Rows(MyTeamManager::Instance()->searchTeamParent.Get());
    ASSERT_EQ(own.size(), 1u);
    EXPECT_TRUE(Active(PathOf(own[0]) + "/IsMyTeam"));
    // The own team's row leads to the window with its leave and edit buttons, not to the one for
    // joining.
    ClickAndWait(PathOf(own[0]) + "/InfoBtn");
    EXPECT_TRUE(Showing("MyTeamInfoWindow"));
    EXPECT_FALSE(Showing("TeamInfoWindow"));
    EXPECT_EQ(TextAt(kWindows + "MyTeamInfoWindow/Panel/Name"), "Owls");
    (void)team;
}

// Thirty members fill the tab more than twice over: a drag brings the last
// into sight, where its row and the leader's kick button on it take presses;
// what the view hides takes none.
TEST_P(TeamWindowsTest, AFullMembersTabScrollsToItsLastRowWhichStaysPressable) {
    OnTeamPage(60);
    const std::string team = NewTeam(me, "Owls");
    const auto uids = BigTeam(team, 29);
    OnTeamPage(60);
    OpenMembers();
    auto rows = MemberRows();
    ASSERT_EQ(rows.size(), 30u);
    engine::GameObject* last = rows.back();
    // Rows are named after the member's uid, so the name tells whose row it is without reading its
    // labels.
    ASSERT_EQ(last->name(), uids.back());  // the lowest level comes last
    EXPECT_TRUE(InSight(rows.front()));
    EXPECT_FALSE(InSight(last));
    // The row exists and is active but is clipped by the view, and a press on it has to be
    // refused.
    EXPECT_THROW(engine::Automation::Click(PathOf(last)), engine::AutomationError);

    const int drags = DragUntilInSight(last);
    ASSERT_TRUE(InSight(last)) << "after " << drags << " drags";
    EXPECT_GT(drags, 1);  // a page at a time, not a jump
    EXPECT_FALSE(InSight(rows.front()));
    EXPECT_FALSE(Showing("KickTeamWindow"));  // the drags pressed nothing
    EXPECT_FALSE(Active(PathOf(last) + "/KickBtn"));

    ClickAndWait(PathOf(last), 2);
    ASSERT_TRUE(Active(PathOf(last) + "/KickBtn"));
    ClickAndWait(PathOf(last) + "/KickBtn");
    ASSERT_TRUE(Showing("KickTeamWindow"));
    // The names count from 0, so the last of the 29 others is M28.
    EXPECT_EQ(TextAt(kWindows + "KickTeamWindow/Panel/Info"), "Remove M28 from the team?");
    ClickAndWait(kWindows + "KickTeamWindow/Panel/KickBtn");
    Frames(20);
    EXPECT_EQ(Read("Users/" + uids.back() + "/teamID"), "");
    EXPECT_EQ(Read("TeamUsers/" + team + "/" + uids[0] + "/name"), "M0");  // the others stay
    // The tab reloads from its top.
    rows = MemberRows();
    ASSERT_EQ(rows.size(), 29u);
    EXPECT_TRUE(InSight(rows.front()));
    EXPECT_FALSE(InSight(rows.back()));
}

// Another team's details show about six members; the rest come up with a
// drag, and a window opened again starts at the top.
TEST_P(TeamWindowsTest, TheDetailsWindowsMemberListScrolls) {
    OnTeamPage(60);
    const std::string bob = Other("Bob", 90);
    const std::string team = NewTeam(bob, "Bees");
    // With Bob that makes 15 rows. The player is not in this team, so no row here is the own one.
    const auto uids = BigTeam(team, 14);
    OpenDetails(team);
    ASSERT_TRUE(Showing("TeamInfoWindow"));
    auto rows = Rows(At(kWindows + "TeamInfoWindow/Panel/Scroll/List"));
    ASSERT_EQ(rows.size(), 15u);
    EXPECT_EQ(rows.back()->name(), uids.back());
    EXPECT_FALSE(InSight(rows.back()));
    const int drags = DragUntilInSight(rows.back());
    ASSERT_TRUE(InSight(rows.back())) << "after " << drags << " drags";
    EXPECT_FALSE(InSight(rows.front()));
    EXPECT_EQ(Read("Users/" + me + "/teamID"), "");  // the drags joined nothing

    ClickAndWait(kWindows + "TeamInfoWindow/Panel/CloseBtn", 30);
    ASSERT_FALSE(Showing("TeamInfoWindow"));
    OpenDetails(team);
    // The window was closed and filled again, so the rows are looked up once more before their
    // places are measured.
    rows = Rows(At(kWindows + "TeamInfoWindow/Panel/Scroll/List"));
    ASSERT_EQ(rows.size(), 15u);
    EXPECT_TRUE(InSight(rows.front()));
    EXPECT_FALSE(InSight(rows.back()));
}

// Levels an older server let in, at the top of what a record holds: the
// score shown is their sum, not a wrapped number.
TEST_P(TeamWindowsTest, TheScoreOfHugeLevelsDoesNotWrap) {
    OnTeamPage(60);
    const std::string team = NewTeam(me, "Owls");
    std::vector<std::string> uids;
    for (const char* name : {"Cy", "Di"}) {
        uids.push_back(Other(name, 12));
        JoinAs(uids.back(), team);
        // Written straight into the member's node, past the operations, and after the join, which
        // stores a level of its own.
        Write("TeamUsers/" + team + "/" + uids.back() + "/level", 1e300);
    }
    OnTeamPage(60);
    OpenMembers();
    // Each huge level is read as 2147483647, the largest 32-bit value, and the player adds 61,
    // which gives 4294967355. That no longer fits into 32 bits, so the sum has to be kept in 64.
    EXPECT_EQ(MyTeamView::Instance()->GetTeamScore(), 2 * std::int64_t{2147483647} + 61);
}

// Runs every test above on the three backends. The lambda turns the backend into the end of the
// test's name, and googletest needs those endings to differ from one another.
INSTANTIATE_TEST_SUITE_P(Backends, TeamWindowsTest, ::testing::Values(Backend::Embedded, Backend::Redis, Backend::Cluster),
                         [](const auto& info) { return BackendName(info.param); });

}  // namespace
