#pragma once
// The controller of the lobby's team page: runs the team feature's start-up
// chain (connectivity probe, database start, server switch, player record,
// team record), shows one of the page's five panels, keeps the player's
// database records for the other team components and offers the guarded
// way of starting a network action (CheckNetwrok).
//
// Template properties: paths of the panels "lockParent", "nointernetParent",
// "loadingParent", "createTeamParent" and "myTeamParent".
//
// The connectivity probe is one GET of the setting "connectivityProbeAddress";
// with the setting empty (a machine without a network) it asks the database
// client whether it is connected instead.
//
// The parts of the page that later team views own are reached through the
// hooks below; each defaults to the least that keeps the page consistent.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "level/LevelUI.h"
#include "social/Records.h"

class TeamManager : public engine::Behaviour {
public:
    static constexpr const char* ProbeSetting = "connectivityProbeAddress";
    static constexpr const char* RecordTable = "Team";
    static constexpr const char* UserIdKey = "UserID";
    static constexpr std::int32_t kOpenLevel = 20;
    static constexpr const char* PanelsTemplate = "UI/Team/TeamPanels";

    static TeamManager* Instance() { return s_instance.Get(); }

    engine::Ref<engine::GameObject> lockParent, nointernetParent, loadingParent, createTeamParent, myTeamParent;
    std::optional<social::Team> selectTeam, changeToTeam;
    bool isCreateUserByCreateTeam = false;
    bool isCreateUserByJoin = false;
    std::optional<social::User> firebaseUser;
    std::optional<social::Team> firebaseTeam;
    bool isInitTeam = false;

    // Hooks of the team views and the rank page (later parts of the page).
    std::function<void()> initCreateTeam;         // CreateTeamManager.InitCreateTeam; default ShowCreateTeam
    std::function<void()> initMyTeam;             // MyTeamManager.InitMyTeam; default ShowMyTeam
    std::function<void()> stopListening;          // MyTeamManager's stop-listening step
    std::function<void()> leaderboardNoInternet;  // LeaderboardManager.NoInternet
    std::function<void()> initLeaderboard;        // LeaderboardManager.InitLeaderboard
    std::function<void()> chatGetOnline;          // ChatView.GetOnline
    std::function<void()> openTeamInfoWindow;     // TeamInfoWindow for selectTeam
    std::function<void()> createTeamAgain;        // CreateTeamView.OnClickCreateTeam

    void InitTeamManager();
    void InitTeam();
    void InitFirebaseEnd();
    void GetFireabseEnd(const std::string& state);
    void InitUser();
    void InitUserEnd(const std::optional<social::User>& user);
    void InitUserFaulted();
    void GetTeamEnd(const social::Team& team);
    // The stored team id names no team (any more): the player's records
    // leave it and the finder opens.
    void TeamGone(const std::string& teamid);
    // `veil`: the ticket of the registration's veil; none: the one on top.
    void CreateUserEnd(const social::User& user, std::optional<std::uint64_t> veil = std::nullopt);
    void JoinTeam(const social::Team& team);
    void ShowCreateTeam();
    void ShowMyTeam();
    void NoInternet();
    void SetUser(const social::User& user) { firebaseUser = user; }
    const std::optional<social::User>& GetUer() const { return firebaseUser; }
    const std::optional<social::Team>& GetMyTeam() const { return firebaseTeam; }
    void SetMyTeam(const social::Team& team);
    void ForgetTeam() { firebaseTeam.reset(); }
    void OnSendJoinedMessage(const std::string& teamid, const social::User& user);
    void OnSendLeftMessage(const std::string& teamid, const social::User& user);
    void OnSendkickMessage(const std::string& teamid, const social::User& user);
    // Runs `action` behind the connectivity probe and the veil.
    void CheckNetwrok(std::function<void()> action);

    // One probe; `done(ok)` runs on the main thread.
    static void Probe(std::function<void(bool)> done);

    void Load(const nlohmann::json& props) override;

protected:
    void Awake() override;

private:
    engine::Routine CheckNetwrokStart();
    engine::Routine CheckNetwrokAction(std::function<void()> action);
    // -1 keeps a panel as it is.
    void Panels(int lock, int loading, int nointernet, int create, int myTeam);
    void AfterPlayerKnown();
    void SendNotice(std::int32_t type, const std::string& teamid, const social::User& user);

    std::string lockPath_, nointernetPath_, loadingPath_, createPath_, myTeamPath_;
    static inline StaticInstance<TeamManager> s_instance;
};
