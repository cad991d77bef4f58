#pragma once
// The own team page's members tab and search tab, and the rows of the team
// lists: a member of the own team (with the leader's kick button), a member
// in another team's details, and a badge of the badge choice.
//
// Member counts and scores are the server's: it counts them from the member
// list whenever that changes, so looking at a list writes nothing, and only
// a leader's own leave hands a team on.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "level/LevelUI.h"
#include "platform/Database.h"
#include "social/ActionQueue.h"
#include "social/Records.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

namespace social {
// The marks of a list position: 0, 1 and 2 show their own mark, any other
// position the fourth with the number position + 1 (in `number`, or in the
// fourth mark itself when that is a text).
void ShowPositionMarks(engine::GameObject* const (&marks)[4], engine::Text* number, int position);
// Reads a team's member records; `done` gets them, on the client's thread,
// as the lists show them: the highest level first. A failed read calls
// nothing.
void ReadMembers(const std::string& teamId, std::function<void(std::vector<User>)> done);
// A row's four position marks ("Index1" to "Index4") and the number text of
// the fourth ("Index4/Text").
void FindMarks(engine::GameObject* row, engine::Ref<engine::GameObject>* const (&marks)[4], engine::Ref<engine::Text>& number);
// A member list is the content of a masked scroll view: once it is filled its
// fitter sizes it to its rows, so those past the view's bottom can be dragged
// into sight.
void FitList(engine::GameObject* list);
// A list opened afresh starts at its top, not where the last one was left.
void ShowListFromTop(engine::GameObject* list);
}  // namespace social

class MyTeamView : public engine::Behaviour {
public:
    static constexpr const char* ItemTemplate = "UI/Team/UserInfoItem";
    static MyTeamView* Instance() { return s_instance.Get(); }

    std::string myTeamItemObj = ItemTemplate;
    engine::Ref<engine::Image> teamIcon;
    engine::Ref<engine::Text> teamNameText, teamMembersText;
    std::int64_t teamScore = 0;  // levels summed in 64 bits: 50 members of any level fit
    social::ActionQueuePtr _actionQueue = std::make_shared<social::ActionQueue>();

    void InitMyTeamView();
    void GetTeamUser(const std::string& teamid);
    void GetTeamUserEnd(const std::vector<social::User>& list);
    void OnClickTeamInfo();
    std::int64_t GetTeamScore() const { return teamScore; }

    void Load(const nlohmann::json& props) override;

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    std::string iconPath_, namePath_, membersPath_;
    static inline StaticInstance<MyTeamView> s_instance;
};

// One member of the own team. A press on the row shows the kick button, to
// the team's leader only and never on the leader's own row.
class UserInfoItem : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> index1, index2, index3, index4;
    engine::Ref<engine::Text> indexText, helpsText, levelText;
    engine::Ref<engine::GameObject> nomal, leader, isMe, meIsLeader;
    engine::Ref<engine::Text> nomalNameText, leaderNameText, isMeNameText, meIsLeaderNameText;
    engine::Ref<engine::GameObject> kickObj;
    social::User user;
    social::ActionQueuePtr _actionQueue = std::make_shared<social::ActionQueue>();

    void InitUserInfo(int index, const social::User& u);
    void GetHelps(const std::string& uid);
    void OnClickItem();
    void OnClickKick();

protected:
    void Awake() override;
    void Update() override;
};

// One member in another team's details window.
class TeamInfoUserItem : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> index1, index2, index3, index4;
    engine::Ref<engine::Text> indexText, nameText, levelText;
    engine::Ref<engine::GameObject> leaderObj;

    void InitUserInfo(int index, const social::User& user, const social::Team& team);

protected:
    void Awake() override;
};

// One badge of the badge window.
class BadgeItem : public engine::Behaviour {
public:
    engine::Ref<engine::Image> badgeIcon;
    std::string badgename;

    void InitBadge(int index);
    void OnClickSelectBadge();

protected:
    void Awake() override;
};

// The own team page's search by name.
class MyTeamSearchTeamView : public engine::Behaviour {
public:
    static MyTeamSearchTeamView* Instance() { return s_instance.Get(); }
    std::string searchTeamItem;
    engine::Ref<engine::GameObject> searchTeamNameInputField;
    void OnClickSearch();
    void SearchTeamCallBack(const std::vector<social::Team>& list);
    void Load(const nlohmann::json& props) override;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    std::string inputPath_;
    static inline StaticInstance<MyTeamSearchTeamView> s_instance;
};
