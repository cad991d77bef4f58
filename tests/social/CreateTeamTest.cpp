// The team finder's create form, pressed as a player does, on the embedded
// store and on a redis-server: the checks in their order, the price taken
// before the writes with a pending-creation record, the refund of a
// refusal, a lost answer settled at the next start, and the registration
// detour.
#include "SocialFixture.h"
#include "engine/Selectable.h"
#include "framework/LanguageManager.h"
#include "social/CreateTeamManager.h"
#include "social/CreateTeamView.h"

using namespace socialtest;
using platform::DbJson;

namespace {


class CreateTeamTest : public SocialTest, public ::testing::WithParamInterface<Backend> {
protected:
    void SetUp() override {
        UseBackend(GetParam(), /*appendOnly=*/true);
        SocialTest::SetUp();
        if (Remote()) {
            OpenLobby(30, 3);
            Write("TeamState", true);
        }
    }
    void TearDown() override {
        SocialTest::TearDown();
        server.reset();
    }

    std::string Finder() { return PathOf(CreateTeamManager::Instance()->gameObject()); }
    // The lobby on the team page, with the create tab open.
    void OpenForm(int gold, bool registered = true) {
        OpenLobby(120);
        U().SetUserGold(gold);
        ClickAndWait("LevelSceneCanvas/BottomBar/Cells/Cell3/Btn", 40);
        if (registered && !Tm()->GetUer()) {
            veil->Open();
            Db().CreateUser("Ann");
            Frames(5);
            ASSERT_TRUE(Tm()->GetUer());
        }
        ClickAndWait(Finder() + "/CreateTab");
    }
    void Type(const std::string& field, const std::string& text) {
        ClickAndWait(Finder() + "/CreateView/" + field + "/Input", 2);
        engine::Automation::Type(text);
        rt().Step(1);
    }
    void Press() {
        ClickAndWait(Finder() + "/CreateView/CreateBtn");
        Frames(10);
    }
    std::string Tip() {
        auto* tip = CreateTeamView::Instance()->tipText.Get();
        return tip && tip->gameObject()->activeSelf() ? tip->text() : std::string();
    }
    std::string Pending() { return RecordManager::GetStringRecord(TeamManager::RecordTable, DBManager::PendingCreateKey, ""); }
    // The game stopped and started again on the same data folder.
    void RestartGame() {
        Restart();
        Boot();
    }
};

TEST_P(CreateTeamTest, ChecksInTheirOrder) {
    struct Case {
        const char* name;
        const char* info;
        int gold;
        const char* tipKey;  // "" no tip
        bool shop;
        bool made;
    };
    const Case cases[] = {
        {"  ab  ", "", 1000, "AnotheOne2", false, false},
        {"   ", "", 1000, "AnotheOne2", false, false},
        {"a.b", "", 1000, "AnotheOne", false, false},
        {"x#y/z", "", 1000, "AnotheOne", false, false},
        {"shit happens", "", 1000, "AnotheOne", false, false},
        {"Bees", "visit bees.com", 1000, "AnotheOne1", false, false},
        {"ABCDEFGH", "", 1000, "AnotheOne", false, false},
        {"Bees", "All welcome", 999, "", true, false},
        {" Bee ", "All welcome", 1000, "", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenForm(c.gold);
        const std::size_t shopCalls = shop->calls.size();
        Type("Name", c.name);
        Type("Info", c.info);
        Press();
        EXPECT_EQ(Tip(), *c.tipKey ? LanguageManager::GetTextByKey(c.tipKey) : std::string());
        EXPECT_EQ(shop->calls.size() > shopCalls, c.shop);
        if (c.shop) {
            EXPECT_EQ(shop->calls.back(), "GameShopWindow");
        }
        EXPECT_EQ(Read("Team").is_null(), !c.made);
        EXPECT_EQ(U().GetUserGold(), c.made ? 0 : c.gold);
        EXPECT_FALSE(veil->Showing());
    }
    // The one made: trimmed name, creator leads, counted by the server.
    DbJson teams = Read("Team");
    ASSERT_EQ(teams.size(), 1u);
    const DbJson& t = teams.begin().value();
    EXPECT_EQ(t["name"], "Bee");
    EXPECT_EQ(t["teamInfo"], "All welcome");
    EXPECT_EQ(t["createUserID"], Tm()->GetUer()->uid);
    EXPECT_EQ(t["userNum"], 1);
    EXPECT_EQ(Panels(), "00001");
    EXPECT_EQ(Tm()->GetMyTeam()->teamId, teams.begin().key());
    EXPECT_EQ(Tm()->GetUer()->teamID, teams.begin().key());
    EXPECT_EQ(Pending(), "");
}

TEST_P(CreateTeamTest, RefusedByTheServerTheGoldComesBack) {
    OpenForm(1500);
    // Another device of this player made a team meanwhile: the server knows.
    const std::string uid = Tm()->GetUer()->uid;
    Write("Users/" + uid + "/teamID", "-Nx_Other");
    Type("Name", "Bees");
    Press();
    EXPECT_EQ(U().GetUserGold(), 1500);
    EXPECT_EQ(Pending(), "");
    EXPECT_TRUE(Read("Team").is_null());
    EXPECT_FALSE(veil->Showing());
    EXPECT_EQ(Panels(), "00010");
}

TEST_P(CreateTeamTest, AnAnswerLostToAKillIsSettledAtTheNextStart) {
    for (bool made : {true, false}) {
        SCOPED_TRACE(made ? "made" : "not made");
        OpenForm(1200);
        Type("Name", made ? "Made" : "Lost");
        ClickAndWait(Finder() + "/CreateView/CreateBtn", 1);
        if (made) {
            // The server runs it; the game dies before the answer is used.
            for (int i = 0; i < 20; ++i) Db().app->Pump(Remote() ? 5 : 0);
        }
        EXPECT_EQ(U().GetUserGold(), 200);  // taken before anything was sent
        EXPECT_NE(Pending(), "");
        const std::string uid = Tm()->GetUer()->uid;
        RestartGame();
        OpenLobby(60);
        EXPECT_EQ(Pending(), "");
        EXPECT_EQ(U().GetUserGold(), made ? 200 : 1200);
        EXPECT_EQ(Read("Team").is_null(), !made);
        if (made) {
            // Out again, for the second round.
            EXPECT_EQ(Panels(), "00001");
            Root().RunOperation("leave", {{"uid", uid}, {"messageId", Root().Push().Key()}, {"month", "2026_01"}});
            AwaitClient([&] { return Read("Users/" + uid + "/teamID") == ""; });
            Write("Team", DbJson());
        }
    }
}

TEST_P(CreateTeamTest, AnUnregisteredPlayerRegistersFirstThenEveryCheckAgain) {
    OpenForm(1000, /*registered=*/false);
    Type("Name", "Bees");
    Press();
    EXPECT_TRUE(Tm()->isCreateUserByCreateTeam);
    EXPECT_TRUE(Read("Team").is_null());
    // The registration window's answer comes back to the form.
    veil->Open();
    Db().CreateUser("Ann");
    Frames(10);
    EXPECT_FALSE(Tm()->isCreateUserByCreateTeam);
    EXPECT_FALSE(Read("Team").is_null());
    EXPECT_EQ(U().GetUserGold(), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, CreateTeamTest, ::testing::Values(Backend::Embedded, Backend::Redis, Backend::Cluster),
                         [](const auto& info) { return BackendName(info.param); });

}  // namespace
