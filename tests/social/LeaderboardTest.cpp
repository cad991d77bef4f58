// The rank page's three boards on the embedded store: the players' sub-tabs
// tapped quickly, the player's own marks, the team board, and the friends
// board with its lookups (an empty list, friends without a copy, broken
// entries of the answer).
#include "SocialLoginFixture.h"
#include "framework/LanguageManager.h"
#include "social/FacebookManager.h"
#include "social/LeaderboardManager.h"

#include <cctype>

namespace {

using socialtest::PathOf;
using socialtest::SocialLoginTest;

// These tests write players, teams and friends' copies into the database, open the rank page, tap
// its tabs by object path and read the texts of the resulting rows. Data and the player's own
// identity are set before the page or tab that shows them is opened, because opening it is what
// asks for the list. Answers arrive over frames, so taps are followed by Frames unless a test
// wants two requests waiting at once. The friends tests build on the same fixture and add a login
// and hand-fed graph answers.
class LeaderboardTest : public SocialLoginTest {
protected:
    void SetUp() override {
        SocialLoginTest::SetUp();
        OpenLobby(30);
        ASSERT_TRUE(Tm() && Tm()->isInitTeam);
        ASSERT_TRUE(Board());
    }
    LeaderboardManager* Board() { return LeaderboardManager::Instance(); }
    std::string Page() { return PathOf(Board()->gameObject()); }
    // The frames cover both the page change and the answer to the first list, so callers can read
    // rows straight away.
    void ShowRank() {
        LevelScene::Instance()->ChangePage(LevelScene::EMPage::Rank);
        Frames(40);
    }
    // The path is prefixed with the page's own, so an object of the same name elsewhere in the
    // scene is not hit.
    void Tap(const std::string& path, int frames = 5) {
        engine::Automation::Click(Page() + "/" + path);
        Frames(frames);
    }
    // Each row's texts, "name level" from the top.
    std::vector<std::string> Rows(engine::GameObject* parent, const char* name, const char* value) {
        std::vector<std::string> out;
        // A null parent gives an empty list, the same result as a parent without rows.
        for (int i = 0; parent && i < parent->transform()->childCount(); ++i) {
            engine::GameObject* row = parent->transform()->GetChild(i)->gameObject();
            auto* n = levelui::Find<engine::Text>(row, name);
            auto* v = levelui::Find<engine::Text>(row, value);
            // A missing text object turns into "?", so the comparison fails with a readable row
            // instead of crashing.
            out.push_back((n ? n->text() : "?") + " " + (v ? v->text() : "?"));
        }
        return out;
    }
    // Looks at the object's own flag, not its ancestors', so a child of a hidden view can still
    // count as shown. A path that does not exist counts as not shown.
    bool Shown(engine::GameObject* row, const char* path) {
        auto* t = row->transform()->Find(path);
        return t && t->gameObject()->activeSelf();
    }
    // The node is a parameter so that the same helper can fill the world list under "Users" and a
    // region's list.
    void Player(const std::string& node, const std::string& uid, const std::string& name, int level,
                const std::string& teamName = "") {
        social::User u;
        u.uid = uid;
        u.name = name;
        u.level = level;
        u.teamName = teamName;
        Write(node + "/" + uid, platform::DbJson::parse(u.ToJsonText()));
    }

};

TEST_F(LeaderboardTest, TheRankPageShowsTheWorldPlayersHighestFirst) {
    Player("Users", "a", "Ann", 12);
    Player("Users", "b", "Bo", 40);
    Player("Users", "c", "Cy", 7);
    ShowRank();
    EXPECT_TRUE(Board()->leaderboardObj->activeSelf());
    EXPECT_FALSE(Board()->loadingObj->activeSelf());
    // Written as 12, 40, 7 and expected as 40, 12, 7, so the order comes from the level and not
    // from the writing.
    EXPECT_EQ(Rows(Board()->playersParent.Get(), "NomalName", "Level"),
              (std::vector<std::string>{"Bo 40", "Ann 12", "Cy 7"}));
    engine::GameObject* first = Board()->playersParent->transform()->GetChild(0)->gameObject();
    EXPECT_TRUE(Shown(first, "index1"));
    EXPECT_FALSE(Shown(first, "index4"));
}

// An empty list says so under its tabs, and the region's tab names what it is.
TEST_F(LeaderboardTest, AnEmptyListSaysSoAndTheRegionTabSaysRegion) {
    Player("Users", "w", "World", 30);
    ShowRank();
    // Checks the whole hierarchy, so a note inside a hidden view also reads as "". An empty result
    // means that the player sees no note.
    auto note = [this](const char* view) {
        engine::Transform* t = Board()->gameObject()->transform()->Find(std::string("Board/") + view + "/Empty");
        return t && t->gameObject()->activeInHierarchy() ? t->gameObject()->GetComponent<engine::Text>()->text() : "";
    };
    const std::string empty = LanguageManager::GetTextByKey("Rank_empty");
    EXPECT_EQ(note("PlayersView"), "") << "the world list has a row";
    std::string region = LeaderboardPlayers::Region();
    // The cast is needed because toupper is undefined for negative char values.
    for (char& c : region) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(levelui::Find<engine::Text>(Board()->gameObject(), "Board/PlayersView/SubTabs/RegionBtn/UnSelect/Text")->text(),
              "Region " + region);
    Tap("Board/PlayersView/SubTabs/RegionBtn", 10);
    // The player was written under "Users" alone, so the region's own node is still empty while
    // the world list has a row.
    EXPECT_TRUE(Rows(Board()->playersParent.Get(), "NomalName", "Level").empty());
    EXPECT_EQ(note("PlayersView"), empty) << "nobody in the player's region";
    // Both sub-tabs fill the same parent, so going back must also take the note away.
    Tap("Board/PlayersView/SubTabs/WordBtn", 10);
    EXPECT_EQ(note("PlayersView"), "");
    Tap("Board/Tabs/TeamsBtn", 10);
    EXPECT_EQ(note("TeamsView"), empty) << "no team yet";
}

TEST_F(LeaderboardTest, SubTabsTappedQuicklyShowOnlyTheLastOneWhateverComesFirst) {
    Player("Users", "w", "World", 30);
    Player(social::UsersNode(LeaderboardPlayers::Region()), "r", "Region", 20);
    ShowRank();
    for (bool worldLast : {true, false}) {
        SCOPED_TRACE(worldLast ? "region then world" : "world then region");
        // Both asked before any answer is let through.
        engine::Automation::Click(Page() + (worldLast ? "/Board/PlayersView/SubTabs/RegionBtn"
                                                      : "/Board/PlayersView/SubTabs/WordBtn"));
        // Clicked directly and not through Tap, which would run frames and let the first answer in
        // before the second request.
        engine::Automation::Click(Page() + (worldLast ? "/Board/PlayersView/SubTabs/WordBtn"
                                                      : "/Board/PlayersView/SubTabs/RegionBtn"));
        Frames(10);
        // Exactly one row is expected. If the earlier tab's answer were also used, the list would
        // hold two rows or the wrong one.
        EXPECT_EQ(Rows(Board()->playersParent.Get(), "NomalName", "Level"),
                  std::vector<std::string>{worldLast ? "World 30" : "Region 20"});
    }
}

TEST_F(LeaderboardTest, ThePlayersOwnRowShowsItsTeamOrTheNameAlone) {
    for (const char* team : {"Ants", ""}) {
        SCOPED_TRACE(team);
        social::User me;
        me.uid = "me";
        me.name = "Me";
        me.teamName = team;
        // The board recognises the player's row by the current user, so this is set before the
        // list is built.
        Tm()->SetUser(me);
        Player("Users", "me", "Me", 50, team);
        Player("Users", "x", "Xo", 10);
        // Clearing the flag lets InitLeaderboard below build the list again, which the second
        // round needs because the page is already open and the team name has changed.
        Board()->isInitLeaderboard = false;
        ShowRank();
        Board()->InitLeaderboard();
        Frames(10);
        engine::GameObject* first = Board()->playersParent->transform()->GetChild(0)->gameObject();
        EXPECT_TRUE(Shown(first, "IsMe"));
        EXPECT_FALSE(Shown(first, "NomalName"));
        EXPECT_EQ(levelui::Find<engine::Text>(first, "IsMe/MeName")->text(), "Me");
        // The team label is expected for "Ants" and must be hidden for the empty name.
        EXPECT_EQ(Shown(first, "IsMe/MeTeam"), *team != 0);
        engine::GameObject* second = Board()->playersParent->transform()->GetChild(1)->gameObject();
        EXPECT_FALSE(Shown(second, "IsMe"));
    }
}

TEST_F(LeaderboardTest, TheTeamBoardMarksThePlayersTeam) {
    for (auto [id, score] : {std::pair{"t1", 90}, std::pair{"t2", 300}}) {
        social::Team t;
        t.teamId = id;
        t.name = std::string("Team ") + id;
        t.score = score;
        Write(std::string("Team/") + id, platform::DbJson::parse(t.ToJsonText()));
    }
    // Only the id is filled in, so the mark cannot depend on the team's name or score.
    social::Team mine;
    mine.teamId = "t1";
    Tm()->SetMyTeam(mine);
    ShowRank();
    Tap("Board/Tabs/TeamsBtn", 10);
    EXPECT_EQ(Rows(Board()->teamsParent.Get(), "NomaTeam", "Score"),
              (std::vector<std::string>{"Team t2 300", "Team t1 90"}));
    // With 300 against 90 the player's t1 comes second, so the mark has to follow the team and not
    // the first place.
    EXPECT_FALSE(Shown(Board()->teamsParent->transform()->GetChild(0)->gameObject(), "IsMe"));
    EXPECT_TRUE(Shown(Board()->teamsParent->transform()->GetChild(1)->gameObject(), "IsMe"));
}

// Adds the logged-in state and the answers to graph requests. The double holds a request until the
// test answers it, so a test decides when and in which order the answers arrive.
class FriendsBoardTest : public LeaderboardTest {
protected:
    // Logged in as 1001, the local copy uploaded (at 30 levels passed).
    void LoggedIn() {
        ShowRank();
        Tap("Board/Tabs/FriendsBtn");
        EXPECT_TRUE(Shown(Board()->friendsView.Get(), "LoginBtn"));
        Tap("Board/FriendsView/LoginBtn");
        sdk->AnswerLogin("1001");
        Frames(5);
        // No copy exists under 1001, so the cloud check uploads at once and sets fbUser without
        // opening the choice window.
        ASSERT_TRUE(FacebookManager::Instance()->fbUser);
        EXPECT_FALSE(Shown(Board()->friendsView.Get(), "LoginBtn"));
    }
    // The entries are wrapped in "data", the shape of a Graph list answer. The result tells
    // whether such a request was waiting, so a caller can assert that the board really asked.
    bool AnswerFriends(nlohmann::json data) {
        platform::SocialGraphResult r;
        r.result = {{"data", std::move(data)}};
        const bool asked = sdk->AnswerGraph("/me/friends", r);
        Frames(5);
        return asked;
    }
    // Runs no frames, so several names can be answered before the board gets to update.
    void AnswerName(const std::string& id, const std::string& name) {
        platform::SocialGraphResult r;
        r.result = {{"id", id}, {"name", name}};
        sdk->AnswerGraph("/" + id + "?fields=id,name", r);
    }
};

TEST_F(FriendsBoardTest, AnEmptyFriendsListShowsThePlayerAloneAndFirst) {
    LoggedIn();
    ASSERT_TRUE(AnswerFriends(nlohmann::json::array()));
    // The copy stores levels passed and the row shows the level being played, so 30 becomes 31.
    EXPECT_EQ(Rows(Board()->friendsParent.Get(), "Name", "Level"), std::vector<std::string>{"You 31"});
    EXPECT_TRUE(Shown(Board()->friendsParent->transform()->GetChild(0)->gameObject(), "index1"));
}

TEST_F(FriendsBoardTest, FriendsWithAndWithoutACopyAndBrokenEntries) {
    social::FaceBookUser ann;
    ann.id = "2001";
    // Stored as levels passed, so the row reads 71. Bo has no copy, which counts as none passed
    // and reads 1.
    ann.level = 70;
    ann.strPlotRecord = std::string(5000, 'x');  // never read by the board
    Write("Facebook/2001", platform::DbJson::parse(ann.ToJson().dump()));
    LoggedIn();
    // The last three entries have a number as id, an id with a slash that would change the
    // database path, and no object at all. They must be dropped without losing the two good ones.
    ASSERT_TRUE(AnswerFriends(nlohmann::json::array({{{"id", "2001"}, {"name", "Ann"}},
                                                      {{"id", "2002"}, {"name", "Bo"}},
                                                      {{"id", 5}},
                                                      {{"id", "a/b"}},
                                                      "junk"})));
    AnswerName("2001", "Ann");
    AnswerName("2002", "Bo");
    Frames(2);
    // Sorted by level; a friend without a copy shows level 1.
    EXPECT_EQ(Rows(Board()->friendsParent.Get(), "Name", "Level"),
              (std::vector<std::string>{"Ann 71", "You 31", "Bo 1"}));
    // Rows ask for each picture; the stand-in network has none to give.
    EXPECT_NE(std::find(sdk->calls.begin(), sdk->calls.end(), "GraphGet /2001/picture?redirect=false"), sdk->calls.end());
}

TEST_F(FriendsBoardTest, NotLoggedInShowsTheLoginButtonAndAnUninitialisedSdkNothing) {
    ShowRank();
    Tap("Board/Tabs/FriendsBtn");
    EXPECT_TRUE(Shown(Board()->friendsView.Get(), "LoginBtn"));
    // Without a login even the player's own row is left out.
    EXPECT_EQ(Board()->friendsParent->transform()->childCount(), 0);
    // Leaving the tab and coming back opens the friends view afresh, this time with the SDK not
    // initialised.
    Tap("Board/Tabs/PlayersBtn");
    sdk->initialized = false;
    Tap("Board/Tabs/FriendsBtn");
    Tap("Board/FriendsView/LoginBtn");
    EXPECT_TRUE(sdk->logins.empty());
}

}  // namespace
