#pragma once
// The team feature's gateway to the shared database: it makes the database
// client, holds the root reference every team component reads and writes
// through, checks the server's team switch, loads and registers the
// player, lists, searches and fetches teams and posts team notices.
//
// Answers reach the main thread through `_actionQueue`, drained each frame.
// A blocking call (registration, the two searches and later join, create and
// change of team) arms a 15-second timer of game time: it closes the veil
// that was on top when the call began, and only that one, unless the
// call's answer came first and cancelled it.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "framework/Timer.h"
#include "level/LevelUI.h"
#include "platform/Database.h"
#include "social/ActionQueue.h"
#include "social/Records.h"

class DBManager : public engine::Behaviour {
public:
    static constexpr const char* ObjectName = "[DBManager]";
    // Setting: the Redis server ("host:port"); empty: the embedded store.
    static constexpr const char* AddressSetting = "databaseAddress";
    static constexpr const char* StoreFileName = "realtime.json";
    // Settings store: this player's own database user on a server with a
    // user per player, its password and the uid it was made for.
    static constexpr const char* LoginUserSetting = "databaseUser";
    static constexpr const char* LoginPasswordSetting = "databasePassword";
    static constexpr const char* LoginUidSetting = "databaseUid";
    // Left in the data folder by scripts/redis-users; taken into the
    // settings store and deleted at the first start after.
    static constexpr const char* LoginFileName = "database-login.json";
    // The key the social network's tokens are signed with, which the cloud
    // copy's operations check (platform/SocialSdk.h). Settings store: the
    // server's own, from the operator's login file; else the setting of the
    // same name (GameSettings.json); else the install's own, made once and
    // kept in the settings store.
    static constexpr const char* TokenKeySetting = "socialTokenKey";
    static constexpr const char* OwnTokenKeySetting = "socialOwnTokenKey";
    static std::string CloudTokenKey();
    static constexpr float kBlockingTimeout = 15.0f;
    static constexpr std::uint32_t kRandomTeams = 70;
    static constexpr std::uint32_t kSearchTeams = 50;

    static DBManager* Instance() { return s_instance.Get(); }
    // Makes "[DBManager]" once per runtime, kept across scenes.
    static void Init();
    // Tests: how the next client is made (deterministic mode, a server of
    // their own). Cleared with the runtime.
    static void SetClientOptions(std::optional<platform::DatabaseOptions> options);

    std::shared_ptr<platform::DatabaseClient> app;
    social::ActionQueuePtr _actionQueue = std::make_shared<social::ActionQueue>();

    // Results for the team views, which set these; the default of the two
    // searches only closes the veil.
    std::function<void(const std::vector<social::Team>&)> randomTeamCallBack;
    std::function<void(const std::vector<social::Team>&)> searchTeamCallBack;
    std::function<void(const std::vector<social::Team>&)> myTeamSearchTeamCallBack;

    void InitFirebase();
    void GetFirebaseState();
    void InitUser(const std::string& userid);
    void CreateUser(const std::string& username);
    void GetRandomTeam();
    static std::vector<social::Team> getDealTeams(const std::vector<social::Team>& teams);
    void SearchTeam(const std::string& name);
    void MyTeamSearchTeam(const std::string& name);
    void GetTeam(const std::string& teamid, bool isCreate);
    void UpMyTeam();
    // A chat entry. Kind 1, the request for lives, is the server's "ask"
    // operation (it removes the player's earlier requests, by author). The
    // notices of kinds 2 to 4 are written by the join, leave and kick
    // operations themselves, so nobody posts one in another's name; asked
    // for them this does nothing.
    void OnSendMessage(std::int32_t type, const std::string& teamid, const std::string& userid,
                       const std::string& username, const std::string& message);
    // Team creation for CreateTeamView::kPrice gold. The gold goes first,
    // in one write group with a pending-creation record ("Team" /
    // PendingCreateKey: the team's key); a refusal gives it back, an answer
    // that never came is settled at the next start by looking the team up.
    static constexpr const char* PendingCreateKey = "PendingCreate";
    void CreateTeam(const std::string& teamname, const std::string& teamInfo, const std::string& badge, bool isOpen,
                    std::int32_t openLevel);
    void SettlePendingCreation(const social::User& user);

    // Membership, each one operation of the server (which checks the rules,
    // writes the notice and hands a team on when its leader goes). The
    // player's records here change only once the server said yes.
    void JoinTeam(const social::Team& team);
    void UserExitTeam(const social::User& user, const social::Team& team);
    // A membership call whose outcome is not known (it failed on the way, or
    // its veil timed out) may have been done by the server all the same: the
    // player's record is read again, and the page follows what the server
    // holds, before another membership call is sent. `then` gets whether
    // the page moved (false also when the record could not be read).
    void Resync(std::function<void(bool moved)> then = {});
    bool OutOfStep() const { return outOfStep_; }
    void ExitTeamEnd();
    // Kicks MyTeamManager's selectKickUser, behind the connectivity probe.
    void KickUser();
    void KickUserEnd();

    // A help for another member's request for lives. The helper's gold and
    // the help counts come only once the server took the help; a help it
    // refuses (a second one, a sixth, a request gone) gives nothing. The
    // request is kept in "Team" / PendingHelpKey meanwhile, so a help whose
    // answer was lost is paid at the next start when the server shows it.
    static constexpr const char* PendingHelpKey = "PendingHelp";
    void Help(const std::string& messageId);
    void SettlePendingHelp(const social::User& user);

    // The player's level in its records (and its team's score).
    void UpdateLevel(std::int32_t level, std::int32_t stageLevel);
    // The player's team is gone: the server drops it from the player's record.
    void LeaveGoneTeam();

    // One of the database's team operations for this player (the caller's
    // uid is added); the answer comes on the main thread.
    void Operate(const std::string& name, platform::DbJson args, std::function<void(const platform::DbOperationResult&)> done = {});
    // The player's uid, given by the server's operator with its login; "" when
    // the server has no user per player.
    static std::string LoginUid();

    // The root reference; invalid until the client is ready.
    platform::DatabaseReference GetDBReference() const;
    void EnqueueAction(std::function<void()> action) { _actionQueue->Enqueue(std::move(action)); }
    // The client, made when there is none (the connectivity probe asks it).
    platform::DatabaseClient& Client();
    bool IsClientConnected() { return Client().IsConnected(); }

    // The 15 s timer of a blocking call (join, create and change of team use
    // it too): NewBlockingCall takes the call's number, StartTimeout arms the
    // timer that closes `veil` (the ticket on top when the call began), and
    // the call's answer calls Answered first, which cancels it.
    std::uint64_t NewBlockingCall() { return ++nextCall_; }
    void StartTimeout(std::uint64_t call, std::uint64_t veil);
    void Answered(std::uint64_t call);
    // Blocking calls whose timer has not yet fired or been cancelled.
    std::size_t PendingTimeouts() const { return timeouts_.size(); }

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void Search(const std::string& name, bool fromMyTeam);

    struct Published {
        std::mutex mutex;
        platform::DatabaseReference ref;
    };
    std::shared_ptr<Published> published_ = std::make_shared<Published>();
    std::map<std::uint64_t, TimerHandle> timeouts_;
    bool outOfStep_ = false;
    void JoinTeamNow(const social::Team& team, std::uint64_t veil);
    void ExitTeamNow(std::uint64_t veil);
    std::uint64_t nextCall_ = 0;
    static inline StaticInstance<DBManager> s_instance;
};
