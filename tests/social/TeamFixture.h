#pragma once
// Team tests with other players around the game's own: on the embedded store
// or a redis-server (the parameter), the game's player Ann registered on the
// team page; the others act through the database's operations under their
// own ids, as their own clients would.
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "SocialFixture.h"
#include "social/ChatView.h"
#include "social/MessageItem.h"
#include "social/MyTeamManager.h"

namespace socialtest {

using platform::DbJson;

class TeamTest : public SocialTest, public ::testing::WithParamInterface<Backend> {
protected:
    void SetUp() override {
        UseBackend(GetParam());
        SocialTest::SetUp();
        OpenLobby(120, 3);
        if (Remote()) Write("TeamState", true);
        OpenLobby(120);
        ClickAndWait("LevelSceneCanvas/BottomBar/Cells/Cell3/Btn", 40);
        veil->Open();
        Db().CreateUser("Ann");
        Frames(5);
        me = Tm()->GetUer()->uid;
    }
    void TearDown() override {
        SocialTest::TearDown();
        server.reset();
    }

    std::string NewTeam(const std::string& leader, const std::string& name, bool open = true) {
        const std::string id = Root().Push().Key() + "_" + name;
        EXPECT_TRUE(As(leader, "create", {{"teamId", id}, {"name", name}, {"badge", "badge_2"}, {"isOpen", open}, {"openLevel", 0}}).ok);
        return id;
    }
    void JoinAs(const std::string& uid, const std::string& team) {
        EXPECT_TRUE(As(uid, "join", {{"teamId", team}, {"messageId", Root().Push().Key()}}).ok);
    }
    social::Team TeamRecord(const std::string& id) { return *social::Team::FromJson(Read("Team/" + id).dump()); }
    // The game joins as the team info window does: veil open, then the call.
    void GameJoins(const std::string& team) {
        veil->Open();
        Db().JoinTeam(TeamRecord(team));
        Frames(10);
    }
    std::string Page() { return PathOf(MyTeamManager::Instance()->gameObject()); }
    std::vector<std::string> Lines() {
        std::vector<std::string> out;
        auto* m = MyTeamManager::Instance();
        engine::GameObject* list = m ? m->chatParent.Get() : nullptr;
        for (int i = 0; list && i < list->transform()->childCount(); ++i) {
            engine::GameObject* row = list->transform()->GetChild(i)->gameObject();
            if (auto* t = levelui::Find<engine::Text>(row, "Text")) out.push_back(t->text());
        }
        return out;
    }
    // The help button of the bubble of request `id`, as a click names it.
    std::string HelpButton(const std::string& id) {
        auto* chat = ChatView::Instance();
        if (!chat) return "";
        auto it = chat->dicMessageItem.find(id);
        if (it == chat->dicMessageItem.end() || !it->second) return "";
        return PathOf(it->second->gameObject()) + "/HelpMessage/Buttons/HelpBtn";
    }
    int Requests(const std::string& team, const std::string& author) {
        int n = 0;
        const DbJson all = Read("Messages/" + team);
        for (const auto& m : all)
            if (m.value("messageType", 0) == 1 && m.value("authorId", "") == author) ++n;
        return n;
    }

    // Bob leads a team the game's player is in, and asks for lives; the
    // player has 10 gold.
    std::tuple<std::string, std::string, std::string> BobAsks() {
        const std::string bob = Other("Bob", 30);
        const std::string team = NewTeam(bob, "Bees");
        GameJoins(team);
        const std::string req = Root().Push().Key();
        EXPECT_TRUE(As(bob, "ask", {{"messageId", req}}).ok);
        Frames(20);  // the bubble pops in and the chat scrolls to it
        U().SetUserGold(10);
        return {bob, team, req};
    }

    std::string me;
};

}  // namespace socialtest
