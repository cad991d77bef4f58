// The gateway and the team page controller on the embedded store: the
// start-up chain to each panel, registration with its veil and timer, the
// team lists, the hand-over queue.
#include <fstream>

#include "SocialFixture.h"
#include "engine/Settings.h"

#include "framework/UIManager.h"
#include "framework/UIStackManager.h"
#include "shop/AndroidManager.h"
#include "shop/SDKManager.h"

using namespace socialtest;
using platform::DbJson;
using social::Team;

namespace {

// Panels: lock, loading, no internet, create, my team.
constexpr const char* kLocked = "10000";
constexpr const char* kLoading = "01000";
constexpr const char* kNoTeam = "00010";
constexpr const char* kMyTeam = "00001";

class TeamPageTest : public SocialTest {};

TEST_F(TeamPageTest, FreshPlayerSeesTheNoTeamPanelOnTheEmbeddedStore) {
    OpenLobby(25);
    EXPECT_EQ(Panels(), kNoTeam);
    EXPECT_TRUE(Tm()->isInitTeam);
    EXPECT_EQ(StoredUserId(), "");
    EXPECT_TRUE(std::filesystem::exists(dataDir_ / DBManager::StoreFileName));
}

TEST_F(TeamPageTest, ThePlayerPressesTeamAndSeesTheFinderPanel) {
    OpenLobby(25);
    ClickAndWait("LevelSceneCanvas/BottomBar/Cells/Cell3/Btn", 40);
    ASSERT_NE(LevelScene::Instance(), nullptr);
    EXPECT_EQ(LevelScene::Instance()->selectBtnIndex, LevelScene::EMPage::Team);
    ASSERT_TRUE(Tm()->createTeamParent);
    EXPECT_TRUE(Tm()->createTeamParent->activeInHierarchy());
    EXPECT_EQ(Tm()->gameObject()->transform()->parent()->gameObject()->name(), "TeamPage");
}

TEST_F(TeamPageTest, LevelNineteenIsLockedAndTheSwitchDecides) {
    struct Case {
        DbJson state;
        const char* panels;
        bool initTeam;
    };
    for (const Case& c : {Case{true, kLocked, true}, Case{"true", kLocked, true}, Case{"false", kLoading, false},
                          Case{"TRUE", kLoading, false}, Case{DbJson(), kLoading, false}}) {
        OpenLobby(25, 2);  // a lobby first, for a client to write with
        Write("TeamState", c.state);
        SetLevelsPassed(19);
        rt().LoadSceneNow(ApplicationManager::LevelScene);
        rt().Step(2);  // the probe passed, the database not yet answered
        EXPECT_EQ(Panels(), kLoading) << c.state.dump();
        Frames(10);
        EXPECT_EQ(Panels(), c.panels) << c.state.dump();
        EXPECT_EQ(Tm()->isInitTeam, c.initTeam) << c.state.dump();
    }
}

TEST_F(TeamPageTest, StoredIdWithoutRecordOffersRegistrationAgain) {
    RecordManager::SaveRecord(TeamManager::RecordTable, TeamManager::UserIdKey, std::string("-Ngone0000000000000"));
    OpenLobby(30);
    EXPECT_EQ(Panels(), kNoTeam);
    EXPECT_EQ(StoredUserId(), "");
    // A stored id that is no key at all reads the same way, and no path is
    // made of it.
    RecordManager::SaveRecord(TeamManager::RecordTable, TeamManager::UserIdKey, std::string("../Team/x"));
    OpenLobby(30);
    EXPECT_EQ(Panels(), kNoTeam);
    EXPECT_EQ(StoredUserId(), "");
}

TEST_F(TeamPageTest, RegistrationWithoutRegionWritesOneNodeAndEndsOnce) {
    OpenLobby(30);
    RecordManager::SaveRecord(UserData::c_table, "city", std::string(""));
    RecordManager::SaveRecord(UserData::c_table, "ip", std::string("203.0.113.9"));
    const auto ticket = veil->Open();
    Db().CreateUser("Ann");
    EXPECT_EQ(Db().PendingTimeouts(), 1u);
    Frames(3);
    const std::string uid = StoredUserId();
    ASSERT_FALSE(uid.empty());
    EXPECT_FALSE(veil->Showing());
    EXPECT_EQ(Db().PendingTimeouts(), 0u);  // the answer cancelled its timer
    DbJson user = Read("Users/" + uid);
    EXPECT_EQ(user["name"], "Ann");
    EXPECT_EQ(user["ip"], "");  // world-readable: no address
    EXPECT_EQ(user["region"], "");
    EXPECT_EQ(user["level"], 31);
    EXPECT_EQ(Tm()->GetUer()->uid, uid);
    EXPECT_EQ(veil->calls, (std::vector<std::string>{"open " + std::to_string(ticket), "close " + std::to_string(ticket)}));
}

TEST_F(TeamPageTest, TimersCloseOnlyTheirOwnVeil) {
    OpenLobby(30);
    // Answered after 2 s: its timer is cancelled, so the veil of a call made
    // 10 s later stays until that call's own answer or timer.
    veil->Open();
    Db().CreateUser("Ann");
    rt().Step(120);
    Frames(2);
    EXPECT_FALSE(veil->Showing());
    rt().Step(600);
    const auto second = veil->Open();
    Db().SearchTeam("b");  // held: no pumping
    rt().Step(5 * 60 + 30);  // past the first call's 15 s
    EXPECT_TRUE(veil->Showing());
    rt().Step(10 * 60);  // the search's own 15 s
    EXPECT_FALSE(veil->Showing());
    EXPECT_EQ(veil->calls.back(), "close " + std::to_string(second));

    // The late answer finds no veil of its own and closes nobody else's.
    const auto third = veil->Open();
    Frames(3);
    EXPECT_TRUE(veil->Showing());
    EXPECT_EQ(veil->Current(), third);
}

TEST_F(TeamPageTest, NoAnswerForTwentySecondsThenTheLateAnswerActsOnce) {
    OpenLobby(30);
    veil->Open();
    Db().CreateUser("Bob");
    rt().Step(20 * 60);  // answers held: the server says nothing for 20 s
    EXPECT_FALSE(veil->Showing());
    EXPECT_EQ(StoredUserId(), "");
    const std::size_t calls = veil->calls.size();
    Frames(5);
    EXPECT_FALSE(StoredUserId().empty());
    EXPECT_EQ(veil->calls.size(), calls);  // nothing more to close
    const std::string uid = StoredUserId();
    Frames(5);
    EXPECT_EQ(StoredUserId(), uid);
}

TEST_F(TeamPageTest, StoredTeamThatIsGoneSendsThePlayerToTheFinder) {
    OpenLobby(30);
    Write("Users/-Nu1", DbJson{{"uid", "-Nu1"}, {"name", "Ann"}, {"teamID", "-Nt1_Bears"}, {"teamName", "Bears"},
                               {"badge", "badge_3"}, {"region", "US"}});
    RecordManager::SaveRecord(TeamManager::RecordTable, TeamManager::UserIdKey, std::string("-Nu1"));
    OpenLobby(30);
    EXPECT_EQ(Panels(), kNoTeam);
    EXPECT_EQ(StoredUserId(), "-Nu1");
    EXPECT_EQ(Read("Users/-Nu1/teamID"), "");
    EXPECT_EQ(Read("Users/-Nu1/badge"), "badge_0");
    EXPECT_EQ(Read("UsersUS/-Nu1/teamID"), "");
    EXPECT_FALSE(Tm()->GetMyTeam());

    // With the team there, the own-team panel, and the levels written.
    Write("Team/-Nt2_Cats", [] {
        Team t;
        t.teamId = "-Nt2_Cats";
        t.name = "Cats";
        return nlohmann::json::parse(t.ToJsonText());
    }());
    Write("Users/-Nu1/teamID", "-Nt2_Cats");
    Write("TeamUsers/-Nt2_Cats/-Nu1", DbJson{{"uid", "-Nu1"}, {"name", "Ann"}, {"level", 3}});
    OpenLobby(30);
    EXPECT_EQ(Panels(), kMyTeam);
    EXPECT_EQ(Tm()->GetMyTeam()->name, "Cats");
    EXPECT_EQ(Read("TeamUsers/-Nt2_Cats/-Nu1/level"), 31);
    EXPECT_EQ(Read("UsersUS/-Nu1/level"), 31);
    EXPECT_EQ(Read("Team/-Nt2_Cats/score"), 31);  // counted by the server
}

TEST_F(TeamPageTest, RandomListAndSearch) {
    OpenLobby(30);
    // 70 teams with the fewest members, 60 of them open: 51 taken, the first
    // dropped, 50 shown. Teams with more members are not read.
    DbJson teams = DbJson::object();
    for (int i = 0; i < 80; ++i) {
        Team t;
        t.teamId = "t" + std::to_string(100 + i);
        t.name = i < 60 ? "bee" + std::to_string(i) : "zoo" + std::to_string(i);
        t.userNum = i < 70 ? 1 + i % 10 : 40;
        t.isOpen = i % 7 != 6 || i >= 70;
        teams[t.teamId] = nlohmann::json::parse(t.ToJsonText());
    }
    int openAmongFirst70 = 0;
    for (int i = 0; i < 70; ++i) openAmongFirst70 += (i % 7 != 6);
    ASSERT_EQ(openAmongFirst70, 60);
    teams["b"] = nlohmann::json::parse(Team{"b", "b", "", "", "", "badge_1", "hk", 0, true, 45}.ToJsonText());
    teams["bear"] = nlohmann::json::parse(Team{"bear", "bear", "", "", "", "badge_1", "hk", 0, true, 45}.ToJsonText());
    teams["cat"] = nlohmann::json::parse(Team{"cat", "cat", "", "", "", "badge_1", "hk", 0, true, 45}.ToJsonText());
    Write("Team", teams);

    std::vector<Team> shown;
    bool answered = false;
    Db().randomTeamCallBack = [&](const std::vector<Team>& list) {
        shown = list;
        answered = true;
    };
    Db().GetRandomTeam();
    Frames(3);
    ASSERT_TRUE(answered);
    EXPECT_EQ(shown.size(), 50u);
    for (const auto& t : shown) EXPECT_TRUE(t.isOpen);
    EXPECT_EQ(DBManager::getDealTeams({}).size(), 0u);
    std::vector<Team> closed(70);
    for (auto& t : closed) t.isOpen = false;
    EXPECT_EQ(DBManager::getDealTeams(closed).size(), 0u);

    // Names that begin with the text, at most 50, in name order.
    std::vector<std::string> found;
    Db().searchTeamCallBack = [&](const std::vector<Team>& list) {
        found.clear();
        for (const auto& t : list) found.push_back(t.name);
        social::SocialServices::Veil().Close(social::SocialServices::Veil().Current());
    };
    Db().SearchTeam("be");
    Frames(3);
    EXPECT_EQ(found.size(), 50u);
    EXPECT_EQ(found.front(), "bear");
    for (const auto& n : found) EXPECT_TRUE(n.starts_with("be")) << n;
    Db().SearchTeam("b");
    Frames(3);
    EXPECT_EQ(found.front(), "b");
    EXPECT_EQ(std::count(found.begin(), found.end(), "cat"), 0);
    Db().SearchTeam("bear");
    Frames(3);
    EXPECT_EQ(found, (std::vector<std::string>{"bear"}));
}

TEST_F(TeamPageTest, AThrowingActionEndsTheFramesDraining) {
    OpenLobby(25, 5);
    std::vector<int> ran;
    Db().EnqueueAction([&] { ran.push_back(1); });
    Db().EnqueueAction([&] {
        ran.push_back(2);
        throw std::runtime_error("boom");
    });
    Db().EnqueueAction([&] { ran.push_back(3); });
    log_->Clear();
    rt().Step(1);
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    EXPECT_TRUE(log_->Contains("====== actionQueue error"));
    rt().Step(1);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST_F(TeamPageTest, HostileNodesAreRefused) {
    OpenLobby(30);
    // A player node far over 64 KiB reads as no record.
    Write("Users/-Nhuge", DbJson{{"uid", "-Nhuge"}, {"name", std::string(100 * 1024, 'x')}});
    RecordManager::SaveRecord(TeamManager::RecordTable, TeamManager::UserIdKey, std::string("-Nhuge"));
    log_->Clear();
    OpenLobby(30);
    EXPECT_EQ(Panels(), kNoTeam);
    EXPECT_TRUE(log_->Contains("over the limit"));
    // A team id holding "/" never becomes a path.
    Write("Users/-Nu2", DbJson{{"uid", "-Nu2"}, {"teamID", "x/../../Users/-Nu2"}});
    RecordManager::SaveRecord(TeamManager::RecordTable, TeamManager::UserIdKey, std::string("-Nu2"));
    OpenLobby(30);
    EXPECT_EQ(Panels(), kNoTeam);
    EXPECT_EQ(Read("Users/-Nu2/teamID"), "");
    EXPECT_TRUE(Read("TeamUsers").is_null());
}

// Notices of joins, leaves and kicks are written by those operations on the
// server; the page asking for one in someone's name writes nothing.
TEST_F(TeamPageTest, NoNoticeInAnothersName) {
    OpenLobby(30);
    social::User u;
    u.uid = "-Nu3";
    u.name = "Cy";
    Tm()->OnSendLeftMessage("-Nt9_Owls", u);
    Frames(10);
    EXPECT_TRUE(Read("Messages").is_null());
    EXPECT_FALSE(veil->Showing());
}

}  // namespace

// The game's own veil behind the database's blocking calls: the shop's
// loading window, which a call closes only while it is still the one that
// call opened.
TEST_F(TeamPageTest, TheShopsVeilClosesOnlyForItsOwnTicket) {
    RegisterShopComponents();
    social::RegisterServices();  // the shop's veil instead of the recording one
    OpenLobby(25);
    auto top = [] {
        UIWindowBase* w = UIManager::s_UIStackManager()->GetLastUI(UIType::TopBar);
        return w ? w->UIName() : std::string();
    };
    social::SocialVeil& veil = social::SocialServices::Veil();
    const std::uint64_t first = veil.Open();
    ASSERT_NE(first, 0u);
    EXPECT_EQ(top(), "ShopLoadingWindow");
    EXPECT_EQ(veil.Current(), first);

    // The shop opens a veil of its own above it (a purchase): the call's
    // timer must leave that one open; once it closes, the call's veil is on
    // top again and closes for its ticket.
    UIManager::OpenUIWindow("ShopLoadingWindow");
    EXPECT_EQ(veil.Current(), 0u);
    veil.Close(first);
    Frames(120);
    EXPECT_EQ(top(), "ShopLoadingWindow");
    CloseShopLoadingVeil();
    Frames(120);
    EXPECT_EQ(veil.Current(), first);
    veil.Close(first + 1);  // a ticket never handed out
    Frames(120);
    EXPECT_EQ(veil.Current(), first);
    veil.Close(first);
    Frames(120);
    EXPECT_EQ(top(), "");

    const std::uint64_t second = veil.Open();
    EXPECT_GT(second, first);
    veil.Close(second);
    Frames(120);
    EXPECT_EQ(top(), "");
    EXPECT_EQ(veil.Current(), 0u);
}

// The login the operator's script leaves in the data folder goes into the
// settings store at the next start, and the file goes.
TEST_F(TeamPageTest, TheOperatorsLoginIsTakenInAndTheFileRemoved) {
    OpenLobby(5);
    const auto file = dataDir_ / DBManager::LoginFileName;
    {
        std::ofstream out(file);
        out << R"({"user":"p_abc","password":"s3cret","uid":"abc"})";
    }
    Db().app.reset();
    DBManager::SetClientOptions(std::nullopt);
    Db().Client();
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(engine::Settings::GetString(DBManager::LoginUserSetting), "p_abc");
    EXPECT_EQ(engine::Settings::GetString(DBManager::LoginPasswordSetting), "s3cret");
    EXPECT_EQ(DBManager::LoginUid(), "abc");
    EXPECT_FALSE(log_->Contains("s3cret"));
}
