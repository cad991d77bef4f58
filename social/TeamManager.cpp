/*
 * Runs the team feature's start-up and keeps the player's user and team records. InitTeamManager
 * probes the connection and starts the database; the chain then goes on through InitFirebaseEnd,
 * GetFireabseEnd and InitUser to InitUserEnd and, for a player with a team, GetTeamEnd. Each
 * outcome shows one of the page's panels, or calls a hook such as initMyTeam in its place when one
 * is set. Actions that need the network go through CheckNetwrok, which probes again before it runs
 * them.
 */
#include "social/TeamManager.h"

#include <memory>

#include "data/UserData.h"
#include "engine/Log.h"
#include "framework/GameSettings.h"
#include "framework/RecordManager.h"
#include "framework/UIManager.h"
#include "framework/UIStackManager.h"
#include "lobby/LevelScene.h"
#include "lobby/LobbyServices.h"
#include "shop/AliyunLog.h"
#include "social/DBManager.h"
#include "social/SocialServices.h"

namespace {

// Looked up at each use and not kept, because SetVeil can replace the veil object.
social::SocialVeil& Veil() { return social::SocialServices::Veil(); }

void CloseTopVeil() { Veil().Close(Veil().Current()); }

void CloseAllWindows() {
    if (UIManager::IsInit()) UIManager::CloseAllUI(false);
}

// Counts one lower than the level in the player's record; InitUserEnd adds 1 before storing it.
std::int32_t Level() { return UserData::Instance().GetUserLevel(); }

bool RankShowing() {
    LevelScene* lobby = LevelScene::Instance();
    return lobby && lobby->selectBtnIndex == LevelScene::EMPage::Rank;
}

}  // namespace

void TeamManager::Load(const nlohmann::json& p) {
    Behaviour::Load(p);
    lockPath_ = levelui::PathProp(p, "lockParent");
    nointernetPath_ = levelui::PathProp(p, "nointernetParent");
    loadingPath_ = levelui::PathProp(p, "loadingParent");
    createPath_ = levelui::PathProp(p, "createTeamParent");
    myTeamPath_ = levelui::PathProp(p, "myTeamParent");
}

void TeamManager::Awake() {
    s_instance.Set(this);
    engine::GameObject* self = gameObject();
    // The paths come from Load, so it must have run first. A path that finds nothing leaves an
    // empty Ref, which Panels skips.
    lockParent = engine::Ref<engine::GameObject>(levelui::Resolve(self, lockPath_));
    nointernetParent = engine::Ref<engine::GameObject>(levelui::Resolve(self, nointernetPath_));
    loadingParent = engine::Ref<engine::GameObject>(levelui::Resolve(self, loadingPath_));
    createTeamParent = engine::Ref<engine::GameObject>(levelui::Resolve(self, createPath_));
    myTeamParent = engine::Ref<engine::GameObject>(levelui::Resolve(self, myTeamPath_));
}

// For each panel 1 shows, 0 hides and a negative number leaves it as it is. Panels(-1, 0, -1, 1,
// 0) shows the team finder, hides the loading and own-team panels, and does not touch the lock and
// no-internet panels.
void TeamManager::Panels(int lock, int loading, int nointernet, int create, int myTeam) {
    auto set = [](engine::Ref<engine::GameObject>& panel, int on) {
        if (on >= 0 && panel) panel->SetActive(on == 1);
    };
    set(lockParent, lock);
    set(loadingParent, loading);
    set(nointernetParent, nointernet);
    set(createTeamParent, create);
    set(myTeamParent, myTeam);
}

// ---- the probe ---------------------------------------------------------------------------

void TeamManager::Probe(std::function<void(bool)> done) {
    const std::string address = GameSettings::Get(ProbeSetting);
    // With no address configured, the database client's connection state is the answer, and `done`
    // runs before Probe returns. Callers must be ready for an answer at once as well as for a
    // later one.
    if (address.empty()) {
        DBManager* db = DBManager::Instance();
        const bool connected = db && db->IsClientConnected();
        if (done) done(connected);
        return;
    }
    LobbyServices::Http().Get(address, [done](const HttpAnswer& a) {
        if (done) done(a.ok);
    });
}

// ---- the start-up chain --------------------------------------------------------------------

void TeamManager::InitTeamManager() {
    // Stays false until AfterPlayerKnown, so a restarted chain does not count as finished from the
    // run before.
    isInitTeam = false;
    if (Level() >= kOpenLevel) Panels(0, 1, 0, 0, 0);
    else Panels(1, 0, 0, 0, 0);
    StartRoutine(CheckNetwrokStart());
}

engine::Routine TeamManager::CheckNetwrokStart() {
    engine::Log::Info("TeamManager::CheckNetwork(): 检查网络状态");
    // Shared with the callback, so an answer that comes after this routine has ended still has a
    // place to be written. The empty optional means "no answer yet", which a plain bool could not
    // tell from a failed probe.
    auto answer = std::make_shared<std::optional<bool>>();
    Probe([answer](bool ok) { *answer = ok; });
    while (!answer->has_value()) co_await engine::NextFrame{};
    if (!**answer) {
        engine::Log::Info("TeamManager::网络错误");
        NoInternet();
        // The rank page waits for this chain, so it has to hear of the failure too.
        if (leaderboardNoInternet) leaderboardNoInternet();
        co_return;
    }
    InitTeam();
}

void TeamManager::InitTeam() {
    Panels(0, 1, 0, 0, 0);
    DBManager::Init();
    if (DBManager* db = DBManager::Instance()) db->InitFirebase();
}

void TeamManager::InitFirebaseEnd() {
    if (DBManager* db = DBManager::Instance()) db->GetFirebaseState();
}

void TeamManager::GetFireabseEnd(const std::string& state) {
    engine::Log::Info("TeamManager GetFireabseEnd  " + state);
    if (social::IsTeamStateOn(state)) InitUser();
}

void TeamManager::InitUser() {
    // Checked again here, as this is also reached from InitUserEnd and GetFireabseEnd, not just
    // straight after the check in InitTeamManager.
    if (Level() < kOpenLevel) {
        Panels(1, 0, 0, 0, 0);
    } else {
        const std::string userid = RecordManager::GetStringRecord(RecordTable, UserIdKey, "");
        if (!userid.empty()) {
            if (DBManager* db = DBManager::Instance()) db->InitUser(userid);
            // Returns without AfterPlayerKnown, because the record is still on its way;
            // InitUserEnd calls it once the record is there.
            return;
        }
        if (initCreateTeam) initCreateTeam();
        else ShowCreateTeam();
    }
    AfterPlayerKnown();
}

void TeamManager::AfterPlayerKnown() {
    isInitTeam = true;
    // The leaderboard is started from here only if the player is already looking at the rank page.
    if (RankShowing() && initLeaderboard) initLeaderboard();
}

void TeamManager::InitUserEnd(const std::optional<social::User>& user) {
    if (!user) {
        // The saved id has no record behind it. It must be cleared before InitUser runs again, or
        // InitUser would ask for the same id and end up here once more, without end.
        RecordManager::SaveRecord(RecordTable, UserIdKey, std::string());
        InitUser();
        return;
    }
    firebaseUser = user;
    DBManager* db = DBManager::Instance();
    if (db) db->SettlePendingCreation(*user);
    if (db) db->SettlePendingHelp(*user);
    // A local level of 20 is stored and sent as 21; the stage level below is raised by 1 in the
    // same way.
    const std::int32_t level = Level() + 1;
    firebaseUser->level = level;
    // The server writes the level in every copy and counts the team's score.
    if (db) db->UpdateLevel(level, UserData::Instance().GetUserStageLevel() + 1);
    if (!user->teamID.empty()) {
        if (db) db->GetTeam(user->teamID, true);
    } else if (initCreateTeam) {
        initCreateTeam();
    } else {
        ShowCreateTeam();
    }
    // Does not wait for GetTeam, so isInitTeam can be true while firebaseTeam is still empty.
    AfterPlayerKnown();
}

void TeamManager::InitUserFaulted() { engine::Log::Info("TeamManager::=========== InitUserFaulted ============"); }

void TeamManager::GetTeamEnd(const social::Team& team) {
    // The team is stored before the hook or panel, so whatever they show can already read it.
    SetMyTeam(team);
    if (initMyTeam) initMyTeam();
    else ShowMyTeam();
}

void TeamManager::TeamGone(const std::string& teamid) {
    engine::Log::Warning("TeamManager: the player's team is gone; back to the team finder");
    firebaseTeam.reset();
    // The player's own fields are cleared, and the leave sent, only while they still name this
    // team; a record that has moved on to another team is kept.
    if (firebaseUser && firebaseUser->teamID == teamid) {
        firebaseUser->teamID.clear();
        firebaseUser->teamName.clear();
        // The same badge that a new User record starts with.
        firebaseUser->badge = "badge_0";
        if (DBManager* db = DBManager::Instance()) db->LeaveGoneTeam();
    }
    if (initCreateTeam) initCreateTeam();
    else ShowCreateTeam();
}

// ---- records and panels ------------------------------------------------------------------------

void TeamManager::CreateUserEnd(const social::User& user, std::optional<std::uint64_t> veil) {
    firebaseUser = user;
    // With a ticket only the veil of that call closes, and a newer one stays; without a ticket the
    // veil now on top is closed.
    Veil().Close(veil ? *veil : Veil().Current());
    // InitUser reads this id at the next start-up and loads the record instead of showing the
    // finder.
    RecordManager::SaveRecord(RecordTable, UserIdKey, user.uid);
    if (UIManager::IsInit() && UIManager::GetNormalUICount() > 0) {
        UIStackManager* stack = UIManager::s_UIStackManager();
        UIWindowBase* top = stack ? stack->GetLastUI(UIType::Normal) : nullptr;
        // The creation window closes only when it is the top normal window; any other window there
        // is left open.
        if (top && top->UIName() == "TeamCreateUserWindow") UIManager::CloseUIWindow(top, true);
    }
    if (isCreateUserByJoin) {
        // Both flags are reset before their follow-up runs, so one record creation resumes the
        // waiting join or team creation just once.
        isCreateUserByJoin = false;
        if (openTeamInfoWindow) openTeamInfoWindow();
        else UIManager::OpenUIWindow("TeamInfoWindow");
    }
    if (isCreateUserByCreateTeam) {
        isCreateUserByCreateTeam = false;
        if (createTeamAgain) createTeamAgain();
    }
}

void TeamManager::JoinTeam(const social::Team& team) {
    AliyunLog::Instance().TeamLog(EMTeamType::join);
    CloseTopVeil();
    CloseAllWindows();
    // The local record takes the new team at once, so team rows filled from now on mark it as the
    // player's own.
    if (firebaseUser) {
        firebaseUser->teamID = team.teamId;
        firebaseUser->teamName = team.name;
    }
    firebaseTeam = team;
    if (initMyTeam) initMyTeam();
    else ShowMyTeam();
    if (firebaseUser) OnSendJoinedMessage(team.teamId, *firebaseUser);
}

void TeamManager::ShowCreateTeam() { Panels(-1, 0, -1, 1, 0); }

void TeamManager::ShowMyTeam() { Panels(-1, 0, -1, 0, 1); }

void TeamManager::NoInternet() {
    Panels(0, 0, 1, 0, 0);
    // AfterPlayerKnown sets this again, so the start-up chain has to get through once more after a
    // lost connection.
    isInitTeam = false;
    if (stopListening) stopListening();
}

void TeamManager::SetMyTeam(const social::Team& team) {
    firebaseTeam = team;
    if (chatGetOnline) chatGetOnline();
}

// ---- team notices --------------------------------------------------------------------------------

void TeamManager::SendNotice(std::int32_t type, const std::string& teamid, const social::User& user) {
    // The values are captured by copy, as the action runs after the probe, when the caller's
    // references may no longer be valid.
    CheckNetwrok([type, teamid, user] {
        if (DBManager* db = DBManager::Instance()) db->OnSendMessage(type, teamid, user.uid, user.name, "");
    });
}

void TeamManager::OnSendJoinedMessage(const std::string& teamid, const social::User& user) { SendNotice(2, teamid, user); }

// The leave itself sends the team line; the notice adds none.
void TeamManager::OnSendLeftMessage(const std::string& teamid, const social::User& user) { SendNotice(3, teamid, user); }

void TeamManager::OnSendkickMessage(const std::string& teamid, const social::User& user) { SendNotice(4, teamid, user); }

// ---- the guarded action ------------------------------------------------------------------------------

void TeamManager::CheckNetwrok(std::function<void()> action) { StartRoutine(CheckNetwrokAction(std::move(action))); }

engine::Routine TeamManager::CheckNetwrokAction(std::function<void()> action) {
    // Opens a veil only on an empty layer, so a second call made while one is showing does not
    // stack another on top.
    if (Veil().TopBarEmpty()) Veil().Open();
    auto answer = std::make_shared<std::optional<bool>>();
    Probe([answer](bool ok) { *answer = ok; });
    while (!answer->has_value()) co_await engine::NextFrame{};
    if (!**answer) {
        engine::Log::Info("TeamManager::网络错误");
        CloseTopVeil();
        CloseAllWindows();
        // On a failed probe the action is dropped, not kept for later; the player sees the
        // no-internet panel instead.
        NoInternet();
        if (leaderboardNoInternet) leaderboardNoInternet();
        co_return;
    }
    if (action) action();
    co_await engine::WaitForSeconds{0.1f};
    CloseTopVeil();
    CloseAllWindows();
}
