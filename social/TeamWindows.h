#pragma once
// The popups of the team pages: another team's details with its join
// button, the own team's details, the leader's edit, the name of a first
// team record, the confirmations to kick, to leave and to move to another
// team, and the badge choice of the create form.
//
// Every change they ask for is one operation of the server, which checks
// the rules again (join rules, kick list, leader, the three members an edit
// may change) and counts the members itself; these windows decide what to
// ask and when, and change the player's records only once the server said
// yes.
//
// Each template has "Bg" (a tap beside the window closes it) and
// "Panel/CloseBtn"; the other parts are named by their fields below.
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <string>
#include <optional>
#include <vector>

#include "engine/Graphic.h"
#include "engine/Selectable.h"
#include "framework/UIWindowBase.h"
#include "level/LevelUI.h"
#include "lobby/LobbyWindowKit.h"
#include "platform/BadWordFilter.h"
#include "social/ActionQueue.h"
#include "social/Records.h"

namespace social {
void RegisterTeamWindows();
// A tip that shows, rises from `from` to `to` in 1 s and fades out after 1 s.
void PlayTip(engine::Text* tip, const std::string& text, engine::Vec2 from, engine::Vec2 to);
// Length as the game's text fields count it: UTF-16 units.
std::size_t Utf16Units(const std::string& text);
}  // namespace social

// What the team windows share: the close buttons, button bindings by path,
// an action queue drained every frame, and the bad-word filter for the texts
// a window sends.
class TeamWindow : public UIWindowBase {
public:
    social::ActionQueuePtr _actionQueue = std::make_shared<social::ActionQueue>();

    void OnInit() override;
    void OnRefresh() override {}
    LOBBY_STANDARD_ANIMS

protected:
    void Update() override { _actionQueue->Drain(); }
    template <class W>
    void Bind(const char* path, void (W::*fn)()) {
        lobbyui::OnClick(static_cast<W*>(this), levelui::Find<engine::Button>(gameObject(), path), fn);
    }
    template <class T>
    engine::Ref<T> Part(const char* path) {
        return engine::Ref<T>(levelui::Find<T>(gameObject(), path));
    }
    engine::Ref<engine::GameObject> Obj(const char* path) {
        return engine::Ref<engine::GameObject>(levelui::Resolve(gameObject(), path));
    }
    // The parts both details windows have: name, description, score, helps,
    // required level, type and members, and the badge.
    void FindDetails(engine::Ref<engine::Text>* const (&texts)[7], engine::Ref<engine::Image>& icon);
    // Texts of the template in the player's language: path, language key.
    void Localise(std::initializer_list<std::pair<const char*, const char*>> texts);
    // The offending parts of a text the player is about to send.
    std::vector<std::string> Offending(const std::string& text);

private:
    platform::BadWordFilter filter_;
    bool filterLoaded_ = false;
};

class TeamInfoWindow : public TeamWindow {
public:
    static constexpr const char* ItemTemplate = "UI/Team/TeamInfoUserItem";
    engine::Ref<engine::Text> teamNameText, teamScoreText, weeklyHelpsText, requiredLevelText, typeText, membersText, teamInfoText;
    engine::Ref<engine::Image> teamIcon;
    engine::Ref<engine::GameObject> myTeamParent, joinBtn2;
    std::string myTeamItemObj = ItemTemplate;
    std::int64_t teamScore = 0;  // levels summed in 64 bits: 50 members of any level fit
    social::Team team;

    void OnInit() override;
    void OnOpen() override;
    void UpInfo();
    void InitHelpCount(const std::string& teamId);
    void GetTeam(const std::string& teamId);
    void GetTeamUser(const std::string& teamId);
    void GetUserEnd(const std::vector<social::User>& list);
    void OnClickJoinTeam();

private:
    // Answers of an earlier opening are dropped.
    std::uint64_t opening_ = 0;
};

class MyTeamInfoWindow : public TeamWindow {
public:
    engine::Ref<engine::Text> teamNameText, teamInfoText, teamScoreText, weeklyHelpsText, requiredLevelText, typeText, membersText;
    engine::Ref<engine::Image> teamIcon;
    engine::Ref<engine::GameObject> editBtn;
    social::Team team;

    void OnInit() override;
    void OnOpen() override;
    void OnClickLeave();
    void OnClickEdit();
};

class TeamEditWindow : public TeamWindow {
public:
    engine::Ref<engine::Text> tipText, teamNameText, typeText, openLevelText;
    engine::Ref<engine::Image> teamIcon;
    engine::Ref<engine::InputField> teamInfoInputField;
    std::int32_t openLevel = 0;
    bool isOpen = true;
    social::Team team;

    void OnInit() override;
    void OnOpen() override;
    void OnClickLeftType();
    void OnClickRightType();
    void OnClickLeftOpenLvel();
    void OnClickRightOpenLvel();
    void OnClickSave();

private:
    void ShowType();
};

class TeamCreateUserWindow : public TeamWindow {
public:
    static constexpr int kNameLimit = 16;
    engine::Ref<engine::InputField> userNameInputField;
    engine::Ref<engine::Text> tipText;

    void OnInit() override;
    void OnOpen() override;
    void OnClickCreateUser();
};

class KickTeamWindow : public TeamWindow {
public:
    engine::Ref<engine::Text> nameText;
    social::User user;

    void OnInit() override;
    void OnOpen() override;
    void OnClickKickUser();
};

class ExitTeamWindow : public TeamWindow {
public:
    void OnInit() override;
    void OnOpen() override;
    void OnClickLeaveTeam();
};

class ChangeTeamWindow : public TeamWindow {
public:
    engine::Ref<engine::Text> teamNameText, toTeamNameText;
    engine::Ref<engine::Image> teamIcon, toTeamIcon;
    std::optional<social::Team> team;

    void OnInit() override;
    void OnOpen() override;
    void OnClickChangeTeam();
};

class SelectBadgeWindow : public TeamWindow {
public:
    static constexpr const char* ItemTemplate = "UI/Team/BadgeItem";
    static constexpr int kBadges = 8;
    std::string badgeObj = ItemTemplate;
    engine::Ref<engine::GameObject> badgeParent;

    void OnInit() override;
    void OnOpen() override;
};
