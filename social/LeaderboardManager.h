#pragma once
// The lobby's rank page: three boards, players (world or the player's
// region, by level), teams (by score) and friends of the social network (by
// the levels in their cloud copies). LeaderboardManager switches the tabs
// and the page's panels; each board loads through its own query and hands
// the answer to the main thread through its own queue.
//
// The page (template "UI/Rank/RankPanels") is put on the lobby's "RankPage"
// with the team page; it is set up once the team start-up has ended and the
// rank page shows. Answers of a board that was reloaded meanwhile (a tab
// tapped again, the other sub-tab) are dropped, so only the last asked-for
// list is shown whatever order the answers come in.
//
// The friends board reads only the level of each friend's cloud copy (the
// name comes from the social network); a lookup that fails and a broken
// entry of the friends answer each count as done, so the board is always
// built, and it always holds the player.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/GameObject.h"
#include "level/LevelUI.h"
#include "social/ActionQueue.h"
#include "social/Records.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

class LeaderboardManager : public engine::Behaviour {
public:
    static constexpr const char* PanelsTemplate = "UI/Rank/RankPanels";
    static LeaderboardManager* Instance() { return s_instance.Get(); }

    engine::Ref<engine::GameObject> nointernetObj, loadingObj, leaderboardObj;
    engine::Ref<engine::GameObject> playersObj, teamsObj, friendsObj;
    engine::Ref<engine::GameObject> playersInfo, teamsInfo, friendsInfo, playersView, teamsView, friendsView;
    engine::Ref<engine::GameObject> playersParent, teamsParent, friendsParent;
    std::vector<std::string> selectImage = {"UI/Common/btn_green", "UI/Common/btn_blue"};
    bool isInitLeaderboard = false;
    bool isSelectFriends = false;

    void InitLeaderboard();
    void NoInternet();
    void OnClickPlayersBtn();
    void OnClickTeamsBtn();
    void OnClickFriendsBtn();
    void SetView(bool isplayers, bool isteams, bool isfriends);
    static void RemoveTransformObj(engine::GameObject* parent);

protected:
    void Awake() override;
    void Start() override;
    void Update() override;

private:
    bool rankShown_ = false;
    static inline StaticInstance<LeaderboardManager> s_instance;
};

class LeaderboardPlayers : public engine::Behaviour {
public:
    static constexpr std::uint32_t kRows = 50;
    static constexpr const char* RowTemplate = "UI/Rank/PlayerInfoItem";
    static LeaderboardPlayers* Instance() { return s_instance.Get(); }

    engine::Ref<engine::GameObject> wordUnSelect, wordSelect, regionUnSelect, regionSelect;
    engine::Ref<engine::Text> regionText, region2Text;
    std::string playerInfoItem = RowTemplate;
    bool isSelectWord = true;
    social::ActionQueuePtr _actionQueue = std::make_shared<social::ActionQueue>();

    void InitPlayers();
    void OnClickWordPlayers();
    void OnClickRegionPlayers();
    void GetPlayersEnd(const std::vector<social::User>& list);
    static std::string Region();

protected:
    void Awake() override;
    void Update() override { _actionQueue->Drain(); }

private:
    void Query(const std::string& node, bool world);
    std::uint64_t asked_ = 0;
    static inline StaticInstance<LeaderboardPlayers> s_instance;
};

class LeaderboardTeams : public engine::Behaviour {
public:
    static constexpr std::uint32_t kRows = 50;
    static constexpr const char* RowTemplate = "UI/Rank/TeamsInfoItem";
    static LeaderboardTeams* Instance() { return s_instance.Get(); }

    std::string teamsInfoItem = RowTemplate;
    social::ActionQueuePtr _actionQueue = std::make_shared<social::ActionQueue>();

    void InitLeaderboardTeams();
    void GetTeamsEnd(const std::vector<social::Team>& list);

protected:
    void Awake() override;
    void Update() override { _actionQueue->Drain(); }

private:
    std::uint64_t asked_ = 0;
    static inline StaticInstance<LeaderboardTeams> s_instance;
};

class LeaderboardFriends : public engine::Behaviour {
public:
    static constexpr const char* RowTemplate = "UI/Rank/FriendInfoItem";
    static LeaderboardFriends* Instance() { return s_instance.Get(); }

    engine::Ref<engine::GameObject> facebookLoginObj;
    std::string friendInfoItem = RowTemplate;
    std::int32_t friendCount = 0;
    // Social id -> copy, in the order they came.
    std::vector<std::pair<std::string, social::FaceBookUser>> allFriends;
    social::ActionQueuePtr _actionQueue = std::make_shared<social::ActionQueue>();

    void InitLeaderboardFriends();
    void OnClickFacebookLogin();
    void InitFriends();
    void GetFBFriendInGame();
    // The social network's friends answer ("data": [{"id", "name"}, ...]).
    void FriendsAnswer(const nlohmann::json& result);
    // Builds the board once no lookup is outstanding.
    void TryBuild();

protected:
    void Awake() override;
    void OnDestroy() override;
    void Update() override { _actionQueue->Drain(); }

private:
    void Add(const social::FaceBookUser& u);
    void LookUp(const std::string& id);
    std::uint64_t asked_ = 0;
    static inline StaticInstance<LeaderboardFriends> s_instance;
};

// ---- rows ---------------------------------------------------------------------------------

// Position 0 to 2 show their medal (index1..index3), any other its number in
// index4; all four are hidden first.
void ShowPositionMarks(engine::GameObject* row, std::int32_t index);
// The badge's picture; a name outside "badge_0".."badge_8" shows badge_0.
std::string BadgeSprite(const std::string& badge);

class PlayerInfoItem : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> isMeObj;
    engine::Ref<engine::Text> nomalNameText, nomalTeamText, meNameText, meTeamText, levelText;
    engine::Ref<engine::Image> iconImage;
    void InitPlayerInfo(std::int32_t index, const social::User& user);

protected:
    void Awake() override;
};

class TeamsInfoItem : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> isMeObj;
    engine::Ref<engine::Text> nomaTeamText, meTeamText, scoreText;
    engine::Ref<engine::Image> iconImage;
    void InitTeamsInfo(std::int32_t index, const social::Team& team);

protected:
    void Awake() override;
};

class FriendInfoItem : public engine::Behaviour {
public:
    engine::Ref<engine::Text> nameText, levelText;
    engine::Ref<engine::Image> iconImage;
    social::FaceBookUser fbUser;
    void InitFriend(std::int32_t index, const social::FaceBookUser& user);

protected:
    void Awake() override;
};

namespace social {
// Puts the rank page on the lobby's "RankPage" and ties it to the team
// start-up. Called with the team page's start.
void InitRankPage(engine::GameObject* lobbyRoot);
void RegisterLeaderboardComponents();
}  // namespace social
