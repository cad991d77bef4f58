// The chat tab of the own team page as the game's player sees it: request
// bubbles with their bar, count and help buttons, the join and leave lines,
// the pop and the scroll to the newest entry, the header and the ask
// button's countdown. Entries are written as other clients would leave
// them; the player presses the bubbles' buttons by their paths.
#include "TeamFixture.h"
#include "engine/Selectable.h"
#include "engine/Time.h"
#include "framework/CountDownTimerManager.h"
#include "social/MessageItem2.h"
#include "social/MessageItem3.h"

using namespace socialtest;

namespace {

class ChatViewTest : public TeamTest {
protected:
    // Bob's team, which the game's player joined.
    void SetUp() override {
        TeamTest::SetUp();
        bob = Other("Bob", 30);
        team = NewTeam(bob, "Bees");
        GameJoins(team);
        Frames(20);
    }
    ChatView& Chat() { return *ChatView::Instance(); }
    // An entry as a client left it, shown once the listener brought it.
    std::string Entry(int kind, const std::string& author, const std::string& name, const std::string& helpUser = "",
                      int receiveCount = 0) {
        const std::string id = Root().Push().Key();
        Write("Messages/" + team + "/" + id, DbJson{{"messageid", id}, {"messageType", kind}, {"authorId", author},
                                                   {"username", name}, {"helpUser", helpUser}, {"receiveCount", receiveCount}});
        Frames(20);
        return id;
    }
    MessageItem* Bubble(const std::string& id) {
        auto it = Chat().dicMessageItem.find(id);
        return it == Chat().dicMessageItem.end() ? nullptr : it->second.Get();
    }
    engine::GameObject* Row(const std::string& id) {
        return levelui::Resolve(MyTeamManager::Instance()->chatParent.Get(), id);
    }
    std::string TextOf(engine::GameObject* go) {
        auto* t = go ? go->GetComponent<engine::Text>() : nullptr;
        return t ? t->text() : "<none>";
    }
    bool Shows(const engine::Ref<engine::GameObject>& go) { return go && go->activeInHierarchy(); }

    std::string bob, team;
};

TEST_P(ChatViewTest, ARequestShowsItsHelpsAndWhetherThePlayerMayHelp) {
    struct Case {
        const char* what;
        std::string helpUser;
        const char* count;
        float bar;
        bool help, helped;
    };
    const Case cases[] = {
        {"no helps yet", "", "0/5", 0.0f, true, false},
        {"two others helped", "-Na#-Nb", "2/5", 0.4f, true, false},
        {"the player among them", "-Na#" + me, "2/5", 0.4f, false, true},
        {"four, the player not", "-Na#-Nb#-Nc#-Nd", "4/5", 0.8f, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string id = Entry(1, bob, "Bob", c.helpUser);
        MessageItem* item = Bubble(id);
        ASSERT_TRUE(item);
        EXPECT_EQ(TextOf(item->helpMessageNameText->gameObject()), "Bob");
        EXPECT_EQ(TextOf(item->helpNumObj.Get()), c.count);
        EXPECT_FLOAT_EQ(item->helpAmount->fillAmount(), c.bar);
        EXPECT_EQ(Shows(item->helpButton1), c.help);
        EXPECT_EQ(Shows(item->helpButton2), c.helped);
    }
}

TEST_P(ChatViewTest, AFullRequestLeavesOtherMembersChats) {
    const std::string id = Entry(1, bob, "Bob", "-Na#-Nb#-Nc#-Nd");
    ASSERT_TRUE(Bubble(id));
    // The fifth help arrives as a change of the entry.
    Write("Messages/" + team + "/" + id + "/helpUser", "-Na#-Nb#-Nc#-Nd#-Ne");
    Frames(5);
    EXPECT_FALSE(Bubble(id));
    EXPECT_FALSE(Row(id));
    // Written full, even naming the player: never a bubble, nothing paid.
    U().SetUserGold(10);
    const std::string forged = Entry(1, bob, "Bob", "-Na#-Nb#-Nc#-Nd#" + me);
    EXPECT_FALSE(Bubble(forged));
    EXPECT_FALSE(Row(forged));
    EXPECT_EQ(U().GetUserGold(), 10);
}

TEST_P(ChatViewTest, ThePlayersOwnRequestShowsNoButtons) {
    U().SetUserLife(0);
    const std::string id = Entry(1, me, "Ann", "-Na#-Nb#-Nc", 1);
    MessageItem* item = Bubble(id);
    ASSERT_TRUE(item);
    EXPECT_FALSE(Shows(item->helpButtonObj));
    EXPECT_FLOAT_EQ(item->helpNumObj->transform()->localPosition().x, MessageItem::kOwnCountX);
    EXPECT_EQ(TextOf(item->helpNumObj.Get()), "3/5");
    // Three helps of which one was credited before: two lives, three stored.
    EXPECT_EQ(U().GetUserLife(), 2);
    EXPECT_EQ(Read("Messages/" + team + "/" + id + "/receiveCount"), 3);
}

TEST_P(ChatViewTest, JoinAndLeaveLinesShowNamesAsPlainText) {
    struct Case {
        int kind;
        std::string name;
        std::string line;
    };
    const Case cases[] = {
        {2, "Cy", "Cy joined the team."},
        {3, "Cy", "Cy left the team."},
        {4, "Dee", "Dee left the team."},
        {2, "  <b>Eve</b>  ", "<b>Eve</b> joined the team."},
        {3, "Abcdefghijklmnopqrstuvwxyz", "Abcdefghijklmnopqrst… left the team."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string id = Entry(c.kind, "-Nsomeone", c.name);
        engine::GameObject* row = Row(id);
        ASSERT_TRUE(row);
        EXPECT_EQ(c.kind == 2, row->GetComponent<MessageItem2>() != nullptr);
        EXPECT_EQ(c.kind != 2, row->GetComponent<MessageItem3>() != nullptr);
        auto* text = levelui::Find<engine::Text>(row, "Text");
        ASSERT_TRUE(text);
        EXPECT_EQ(text->text(), c.line);
        EXPECT_FALSE(text->supportRichText());
        EXPECT_FALSE(Bubble(id));
    }
}

TEST_P(ChatViewTest, NewEntriesPopInAndTheChatScrollsToThem) {
    engine::Scrollbar* bar = Chat().scrollbar.Get();
    ASSERT_TRUE(bar);
    const std::string id = Root().Push().Key();
    bar->SetValue(1);
    Write("Messages/" + team + "/" + id, DbJson{{"messageid", id}, {"messageType", 1}, {"authorId", bob}, {"username", "Bob"}});
    for (int i = 0; i < 10 && !Bubble(id); ++i) Frames(1);
    MessageItem* item = Bubble(id);
    ASSERT_TRUE(item);
    EXPECT_LT(item->helpMessageObj->transform()->localScale().x, 0.1f);
    EXPECT_GT(bar->value(), 0.0f);
    Frames(16);  // 0.25 s
    EXPECT_FLOAT_EQ(item->helpMessageObj->transform()->localScale().x, 1.0f);
    EXPECT_FLOAT_EQ(bar->value(), 0.0f);
    // A kind the chat does not know: nothing added, no scroll.
    const std::size_t rows = MyTeamManager::Instance()->chatParent->transform()->childCount();
    bar->SetValue(1);
    Entry(7, bob, "Bob");
    EXPECT_EQ(MyTeamManager::Instance()->chatParent->transform()->childCount(), rows);
    EXPECT_FLOAT_EQ(bar->value(), 1.0f);
}

TEST_P(ChatViewTest, TheHeaderAndTheAskCountdown) {
    EXPECT_EQ(TextOf(Chat().teamNameText->gameObject()), "Bees");
    ASSERT_TRUE(Chat().teamIcon->sprite());
    EXPECT_EQ(Chat().teamIcon->sprite()->name(), "Team/Badge/badge_2");
    EXPECT_FALSE(Shows(Chat().askCountDownObj));
    ClickAndWait(Page() + "/ChatView/AskBtn");
    Frames(15);
    ASSERT_TRUE(Shows(Chat().askCountDownObj));
    EXPECT_EQ(TextOf(Chat().askCountDownText->gameObject()), "04:00:00");
    engine::Clock::Advance(3 * 3600 + 59 * 60 + 51);
    Frames(1);
    EXPECT_EQ(TextOf(Chat().askCountDownText->gameObject()), "00:00:09");
    engine::Clock::Advance(9);
    Frames(1);
    EXPECT_FALSE(Shows(Chat().askCountDownObj));
}

TEST_P(ChatViewTest, PresenceGoesOnEvery180SecondsWhileAnotherTabShows) {
    ClickAndWait(Page() + "/MembersTab");
    ASSERT_FALSE(Chat().gameObject()->activeInHierarchy());
    // The members list writes the player's presence once it has loaded;
    // only then is the 180 s routine the one writer left.
    Frames(30);
    Write("TeamOnlineUsers/" + team + "/" + me, nullptr);
    Chat().onlineCount = -1;
    // Just short of the period: neither routine ran again.
    engine::Time::SetTimeScale(60);
    Frames(170);
    EXPECT_TRUE(Read("TeamOnlineUsers/" + team + "/" + me).is_null());
    EXPECT_EQ(Chat().onlineCount, -1);
    Frames(20);
    engine::Time::SetTimeScale(1);
    Frames(10);
    EXPECT_EQ(Read("TeamOnlineUsers/" + team + "/" + me + "/userId"), me);
    // The count read meanwhile shows once the chat tab is back.
    ClickAndWait(Page() + "/ChatTab");
    EXPECT_EQ(Chat().onlineCount, 1);
}

TEST_P(ChatViewTest, EntriesThatCameWhileAnotherTabShowedWork) {
    ClickAndWait(Page() + "/MembersTab");
    const std::string id = Entry(1, bob, "Bob", "-Na");
    const std::string line = Entry(2, "-Ncy", "Cy");
    ClickAndWait(Page() + "/ChatTab");
    MessageItem* item = Bubble(id);
    ASSERT_TRUE(item);
    EXPECT_EQ(TextOf(item->helpMessageNameText->gameObject()), "Bob");
    EXPECT_EQ(TextOf(item->helpNumObj.Get()), "1/5");
    EXPECT_EQ(levelui::Find<engine::Text>(Row(line), "Text")->text(), "Cy joined the team.");
    U().SetUserGold(10);
    ClickAndWait(HelpButton(id));
    Frames(20);
    EXPECT_EQ(Read("Messages/" + team + "/" + id + "/helpUser"), "-Na#" + me);
    EXPECT_EQ(U().GetUserGold(), 11);
    EXPECT_TRUE(Shows(item->helpButton2));
}

// The embedded store is always there; a server can go away.
class ChatViewRedisTest : public ChatViewTest {};

TEST_P(ChatViewRedisTest, AHelpWithoutAConnectionGivesNothing) {
    const std::string id = Entry(1, bob, "Bob");
    U().SetUserGold(10);
    server->Kill();
    Frames(3);
    ClickAndWait(HelpButton(id));
    Frames(10);
    EXPECT_EQ(Panels(), "00100");
    EXPECT_EQ(U().GetUserGold(), 10);
    EXPECT_EQ(RecordManager::GetStringRecord(TeamManager::RecordTable, DBManager::PendingHelpKey, ""), "");
    EXPECT_FALSE(veil->Showing());
}

// With the server gone the ask button has no one to ask: the chat says it is
// offline in its place, and comes back with the server.
TEST_P(ChatViewRedisTest, WithoutAConnectionTheChatSaysSoInPlaceOfTheAskButton) {
    engine::GameObject* ask = levelui::Resolve(Chat().gameObject(), "AskBtn");
    engine::GameObject* offline = levelui::Resolve(Chat().gameObject(), "Offline");
    ASSERT_TRUE(ask && offline);
    EXPECT_TRUE(ask->activeInHierarchy());
    EXPECT_FALSE(offline->activeInHierarchy());
    server->Kill();
    Frames(3);
    EXPECT_FALSE(ask->activeInHierarchy());
    ASSERT_TRUE(offline->activeInHierarchy());
    EXPECT_EQ(TextOf(offline), "You are offline. Connect to chat with your team.");
    EXPECT_THROW(engine::Automation::Click(Page() + "/ChatView/AskBtn"), engine::AutomationError);
    EXPECT_FALSE(Shows(Chat().askCountDownObj));
    server->Restart();
    Frames(30);
    EXPECT_TRUE(ask->activeInHierarchy());
    EXPECT_FALSE(offline->activeInHierarchy());
}

INSTANTIATE_TEST_SUITE_P(Backends, ChatViewTest, ::testing::Values(Backend::Embedded, Backend::Redis, Backend::Cluster),
                         [](const auto& info) { return BackendName(info.param); });

INSTANTIATE_TEST_SUITE_P(Backends, ChatViewRedisTest, ::testing::Values(Backend::Redis),
                         [](const auto&) { return "Redis"; });

}  // namespace
