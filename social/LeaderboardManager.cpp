/*
 * Fills the rank page's three boards: players, teams and friends. LeaderboardManager switches the
 * tabs, empties the lists and calls the board behind the chosen tab, which asks the database or
 * the social network and builds one row per entry. Database answers are handed to an action queue
 * before they touch a board, and each board counts its requests in asked_, so an answer to an
 * older request is dropped. The friends board takes several steps: login, own info, friend list,
 * one level lookup per friend, and the build once the last lookup has ended.
 */
#include "social/LeaderboardManager.h"

#include <algorithm>

#include "data/UserData.h"
#include "engine/ComponentRegistry.h"
#include "engine/Graphic.h"
#include "engine/Layout.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Sprite.h"
#include "framework/LanguageManager.h"
#include "framework/RecordManager.h"
#include "lobby/LevelScene.h"
#include "platform/RemotePicture.h"
#include "platform/SocialSdk.h"
#include "shop/AliyunLog.h"
#include "social/DBManager.h"
#include "social/FacebookManager.h"
#include "social/TeamItem.h"
#include "social/TeamManager.h"
#include "social/TeamUI.h"

namespace {

using social::FaceBookUser;
using social::Team;
using social::User;

// A part that is not found leaves the Ref empty; the code that uses these fields tests Get() or
// passes the null on.
template <class T>
engine::Ref<T> Part(engine::GameObject* root, std::string_view path) {
    return engine::Ref<T>(levelui::Find<T>(root, path));
}
// A null root or an unknown path gives an empty Ref.
engine::Ref<engine::GameObject> Obj(engine::GameObject* root, std::string_view path) {
    auto* t = root ? root->transform()->Find(std::string(path)) : nullptr;
    return engine::Ref<engine::GameObject>(t ? t->gameObject() : nullptr);
}

// Without a DBManager this returns a default reference; callers test IsValid() before they query.
platform::DatabaseReference Db() {
    DBManager* db = DBManager::Instance();
    return db ? db->GetDBReference() : platform::DatabaseReference();
}

// A board's note under its tabs: what the list shows when it has no row
// (nobody on it yet, or no answer from the server). Empty key: hidden.
void ShowNote(engine::GameObject* view, const char* key) {
    engine::Text* note = view ? levelui::Find<engine::Text>(view, "Empty") : nullptr;
    if (!note) return;
    note->gameObject()->SetActive(key != nullptr);
    if (key) note->SetText(LanguageManager::GetTextByKey(key));
}

// Called after the rows are in place, so that the list object takes its size from them.
void EnableFitter(engine::GameObject* parent) {
    if (auto* fitter = parent ? parent->GetComponent<engine::ContentSizeFitter>() : nullptr) fitter->SetEnabled(true);
}

std::string T(const char* key) { return LanguageManager::GetTextByKey(key); }

}  // namespace

// ---- the page --------------------------------------------------------------------------------

void LeaderboardManager::Awake() {
    s_instance.Set(this);
    engine::GameObject* root = gameObject();
    nointernetObj = Obj(root, "NoInternet");
    loadingObj = Obj(root, "Loading");
    leaderboardObj = Obj(root, "Board");
    playersObj = Obj(root, "Board/Tabs/PlayersBtn");
    teamsObj = Obj(root, "Board/Tabs/TeamsBtn");
    friendsObj = Obj(root, "Board/Tabs/FriendsBtn");
    playersInfo = Obj(root, "Board/PlayersInfo");
    teamsInfo = Obj(root, "Board/TeamsInfo");
    friendsInfo = Obj(root, "Board/FriendsInfo");
    playersView = Obj(root, "Board/PlayersView");
    teamsView = Obj(root, "Board/TeamsView");
    friendsView = Obj(root, "Board/FriendsView");
    playersParent = Obj(root, "Board/PlayersView/Scroll/List");
    teamsParent = Obj(root, "Board/TeamsView/Scroll/List");
    friendsParent = Obj(root, "Board/FriendsView/Scroll/List");
    // Click handlers hold a Ref and not this, so a press that arrives after the page was destroyed
    // finds null and does nothing.
    const engine::Ref<LeaderboardManager> self(this);
    auto bind = [&](const char* path, void (LeaderboardManager::*fn)()) {
        social::OnClick(root, path, [self, fn] {
            if (auto* m = self.Get()) (m->*fn)();
        });
    };
    bind("Board/Tabs/PlayersBtn", &LeaderboardManager::OnClickPlayersBtn);
    bind("Board/Tabs/TeamsBtn", &LeaderboardManager::OnClickTeamsBtn);
    bind("Board/Tabs/FriendsBtn", &LeaderboardManager::OnClickFriendsBtn);
}

// Shows only the loading panel. It stays until InitLeaderboard puts the board in its place or
// NoInternet shows the offline panel.
void LeaderboardManager::Start() {
    levelui::SetActive(loadingObj.Get(), true);
    levelui::SetActive(leaderboardObj.Get(), false);
    levelui::SetActive(nointernetObj.Get(), false);
    isInitLeaderboard = false;
    isSelectFriends = false;
}

void LeaderboardManager::Update() {
    // The lobby selects its pages by itself; the board is set up the first
    // time the rank page shows.
    LevelScene* lobby = LevelScene::Instance();
    const bool shown = lobby && lobby->selectBtnIndex == LevelScene::EMPage::Rank;
    // Acts only on the change from hidden to shown, not on each frame. If the team data is not
    // ready then, InitLeaderboard returns without effect, and the next chance is the team
    // manager's initLeaderboard hook or another visit to the page.
    if (shown && !rankShown_) InitLeaderboard();
    rankShown_ = shown;
}

void LeaderboardManager::InitLeaderboard() {
    TeamManager* team = TeamManager::Instance();
    // Both the page's first showing and the team manager's hook lead here, in either order. The
    // first call that finds isInitTeam set does the work, and isInitLeaderboard turns later calls
    // away so that they don't throw the player back to the players tab.
    if (!team || !team->isInitTeam || isInitLeaderboard) return;
    levelui::SetActive(loadingObj.Get(), false);
    levelui::SetActive(nointernetObj.Get(), false);
    levelui::SetActive(leaderboardObj.Get(), true);
    OnClickPlayersBtn();
    isInitLeaderboard = true;
    isSelectFriends = false;
}

void LeaderboardManager::NoInternet() {
    levelui::SetActive(nointernetObj.Get(), true);
    levelui::SetActive(loadingObj.Get(), false);
    levelui::SetActive(leaderboardObj.Get(), false);
    // With the flag down, a finished upload that calls InitLeaderboardFriends builds no friend
    // rows behind the offline panel.
    isSelectFriends = false;
}

// The two arrays go by the same index: 0 players, 1 teams, 2 friends. SetView(false, true, false)
// therefore shows the teams tab, info and view and hides the other two sets.
void LeaderboardManager::SetView(bool isplayers, bool isteams, bool isfriends) {
    const social::Tab tabs[3] = {{playersObj.Get(), playersInfo.Get(), playersView.Get()},
                                 {teamsObj.Get(), teamsInfo.Get(), teamsView.Get()},
                                 {friendsObj.Get(), friendsInfo.Get(), friendsView.Get()}};
    const bool shown[3] = {isplayers, isteams, isfriends};
    social::ShowTabs(tabs, shown, selectImage);
}

void LeaderboardManager::RemoveTransformObj(engine::GameObject* parent) {
    if (!parent) return;
    engine::Transform* t = parent->transform();
    // Counts down so that the indexes still to come stay valid even if a destroyed child leaves
    // the parent at once.
    for (int i = t->childCount() - 1; i >= 0; --i) engine::Destroy(t->GetChild(i)->gameObject());
}

// Also the opening tab, called by InitLeaderboard. Lists are emptied before the view switches, so
// old rows don't show while the new query runs.
void LeaderboardManager::OnClickPlayersBtn() {
    RemoveTransformObj(playersParent.Get());
    RemoveTransformObj(friendsParent.Get());
    SetView(true, false, false);
    if (auto* p = LeaderboardPlayers::Instance()) p->InitPlayers();
    isSelectFriends = false;
}

void LeaderboardManager::OnClickTeamsBtn() {
    AliyunLog::Instance().TeamRankLog(EMTeamRankType::Teams);
    RemoveTransformObj(teamsParent.Get());
    RemoveTransformObj(friendsParent.Get());
    SetView(false, true, false);
    if (auto* t = LeaderboardTeams::Instance()) t->InitLeaderboardTeams();
    isSelectFriends = false;
}

void LeaderboardManager::OnClickFriendsBtn() {
    // Must be set before InitLeaderboardFriends, which reads it: with the flag still false it
    // would only hide the login button and build nothing.
    isSelectFriends = true;
    RemoveTransformObj(friendsParent.Get());
    SetView(false, false, true);
    if (auto* f = LeaderboardFriends::Instance()) f->InitLeaderboardFriends();
}

// ---- players -------------------------------------------------------------------------------

void LeaderboardPlayers::Awake() {
    s_instance.Set(this);
    engine::GameObject* root = gameObject();
    wordSelect = Obj(root, "SubTabs/WordBtn/Select");
    wordUnSelect = Obj(root, "SubTabs/WordBtn/UnSelect");
    regionSelect = Obj(root, "SubTabs/RegionBtn/Select");
    regionUnSelect = Obj(root, "SubTabs/RegionBtn/UnSelect");
    regionText = Part<engine::Text>(root, "SubTabs/RegionBtn/Select/Text");
    region2Text = Part<engine::Text>(root, "SubTabs/RegionBtn/UnSelect/Text");
    const engine::Ref<LeaderboardPlayers> self(this);
    social::OnClick(root, "SubTabs/WordBtn", [self] {
        if (auto* p = self.Get()) p->OnClickWordPlayers();
    });
    social::OnClick(root, "SubTabs/RegionBtn", [self] {
        if (auto* p = self.Get()) p->OnClickRegionPlayers();
    });
}

// The saved "city" wins over the region that UserData works out. The button's label and the
// regional query both start from this value, so they name the same region.
std::string LeaderboardPlayers::Region() {
    return RecordManager::GetStringRecord(UserData::c_table, "city", UserData::getUserRegion());
}

void LeaderboardPlayers::InitPlayers() {
    std::string upper = Region();
    // The parameter is unsigned char because toupper is undefined for negative values, which plain
    // char can give for bytes above 127.
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    // The player's region as a word the button can say ("Region HK").
    upper = levelui::TextWith("Rank_region", social::PlainShown(upper, social::kShownName));
    // The cap is 16 above that of a name, which leaves room for the words the text puts around the
    // region.
    for (engine::Text* t : {regionText.Get(), region2Text.Get()}) social::SetPlain(t, upper, social::kShownName + 16);
    // Each visit to the players tab starts on the world list, whatever sub-tab was open before.
    OnClickWordPlayers();
}

void LeaderboardPlayers::OnClickWordPlayers() {
    // Set before Query, because the answer compares its own kind with this flag and is dropped
    // when they differ.
    isSelectWord = true;
    levelui::SetActive(wordSelect.Get(), true);
    levelui::SetActive(wordUnSelect.Get(), false);
    levelui::SetActive(regionSelect.Get(), false);
    levelui::SetActive(regionUnSelect.Get(), true);
    if (auto* m = LeaderboardManager::Instance()) LeaderboardManager::RemoveTransformObj(m->playersParent.Get());
    Query("Users", true);
    AliyunLog::Instance().TeamRankLog(EMTeamRankType::Playersworld);
}

void LeaderboardPlayers::OnClickRegionPlayers() {
    isSelectWord = false;
    levelui::SetActive(wordSelect.Get(), false);
    levelui::SetActive(wordUnSelect.Get(), true);
    levelui::SetActive(regionSelect.Get(), true);
    levelui::SetActive(regionUnSelect.Get(), false);
    if (auto* m = LeaderboardManager::Instance()) LeaderboardManager::RemoveTransformObj(m->playersParent.Get());
    // Region() is passed as stored; the upper-case form made in InitPlayers is for the label only.
    Query(social::UsersNode(Region()), false);
    AliyunLog::Instance().TeamRankLog(EMTeamRankType::PlayersLocal);
}

void LeaderboardPlayers::Query(const std::string& node, bool world) {
    auto root = Db();
    if (!root.IsValid()) return;
    // Gives this request a number. If the player presses world and then region, the requests are,
    // say, 4 and 5; when answer 4 comes late, asked_ is already 5 and its rows are discarded.
    const std::uint64_t asked = ++asked_;
    // The database callback carries the queue and a Ref and touches no member itself; the board is
    // reached only from the queued actions.
    auto q = _actionQueue;
    const engine::Ref<LeaderboardPlayers> self(this);
    // The result is in rising order of level, so the last kRows are the highest. With levels 3, 7,
    // 9, 12 and a limit of 3, the answer holds 7, 9, 12.
    root.Child(node).OrderByChild("level").LimitToLast(kRows).GetValue([q, self, asked, world](const platform::DbResult& r) {
        if (!r.ok) {
            if (!world) engine::Log::Warning("========== 返回地区查询结果 IsFaulted========== ");
            // A failure shows its note only if the request is still the newest, or it would cover
            // the rows of a later one that succeeded.
            q->Enqueue([self, asked] {
                if (LeaderboardPlayers* p = self.Get(); p && asked == p->asked_) ShowNote(p->gameObject(), "NoInternetConnection");
            });
            return;
        }
        // Entries that don't read as a User are left out, so one broken record doesn't cost the
        // whole list.
        std::vector<User> list;
        for (const auto& child : r.snapshot.Children())
            if (auto u = User::FromJson(child.GetRawJsonValue())) list.push_back(std::move(*u));
        q->Enqueue([self, asked, world, list = std::move(list)] {
            LeaderboardPlayers* p = self.Get();
            // Only the sub-tab asked for last is shown.
            if (!p || asked != p->asked_ || p->isSelectWord != world) return;
            p->GetPlayersEnd(list);
        });
    });
}

void LeaderboardPlayers::GetPlayersEnd(const std::vector<User>& list) {
    LeaderboardManager* m = LeaderboardManager::Instance();
    engine::GameObject* parent = m ? m->playersParent.Get() : nullptr;
    if (!parent) return;
    // Cleared here as well as on the press, so that a rebuild replaces rows and never appends to
    // them.
    LeaderboardManager::RemoveTransformObj(parent);
    // A list with rows passes null, which also hides a note left by an earlier failure.
    ShowNote(gameObject(), list.empty() ? "Rank_empty" : nullptr);
    std::int32_t index = 0;
    // Walks backwards because the query rises by level: 7, 9, 12 becomes 12 at index 0, 9 at 1 and
    // 7 at 2.
    for (auto it = list.rbegin(); it != list.rend(); ++it, ++index) {
        engine::GameObject* row = engine::Instantiate(playerInfoItem, parent->transform());
        if (auto* item = row ? row->GetComponent<PlayerInfoItem>() : nullptr) item->InitPlayerInfo(index, *it);
    }
    EnableFitter(parent);
}

// ---- teams ---------------------------------------------------------------------------------

void LeaderboardTeams::Awake() { s_instance.Set(this); }

// Works like LeaderboardPlayers::Query but without a kind flag: the board has a single list, so
// the request number alone tells a stale answer.
void LeaderboardTeams::InitLeaderboardTeams() {
    LeaderboardManager* m = LeaderboardManager::Instance();
    if (m) LeaderboardManager::RemoveTransformObj(m->teamsParent.Get());
    auto root = Db();
    if (!root.IsValid()) return;
    const std::uint64_t asked = ++asked_;
    auto q = _actionQueue;
    const engine::Ref<LeaderboardTeams> self(this);
    // Rising by score, so the best teams are the last kRows; GetTeamsEnd reverses them.
    root.Child("Team").OrderByChild("score").LimitToLast(kRows).GetValue([q, self, asked](const platform::DbResult& r) {
        if (!r.ok) {
            q->Enqueue([self, asked] {
                if (LeaderboardTeams* t = self.Get(); t && asked == t->asked_) ShowNote(t->gameObject(), "NoInternetConnection");
            });
            return;
        }
        std::vector<Team> list;
        for (const auto& child : r.snapshot.Children())
            if (auto t = Team::FromJson(child.GetRawJsonValue())) list.push_back(std::move(*t));
        q->Enqueue([self, asked, list = std::move(list)] {
            LeaderboardTeams* t = self.Get();
            if (t && asked == t->asked_) t->GetTeamsEnd(list);
        });
    });
}

// Expects the list in rising order of score and gives the last team index 0. Without a manager or
// a list object it leaves the screen as it is.
void LeaderboardTeams::GetTeamsEnd(const std::vector<Team>& list) {
    LeaderboardManager* m = LeaderboardManager::Instance();
    engine::GameObject* parent = m ? m->teamsParent.Get() : nullptr;
    if (!parent) return;
    LeaderboardManager::RemoveTransformObj(parent);
    ShowNote(gameObject(), list.empty() ? "Rank_empty" : nullptr);
    std::int32_t index = 0;
    for (auto it = list.rbegin(); it != list.rend(); ++it, ++index) {
        engine::GameObject* row = engine::Instantiate(teamsInfoItem, parent->transform());
        if (auto* item = row ? row->GetComponent<TeamsInfoItem>() : nullptr) item->InitTeamsInfo(index, *it);
    }
    EnableFitter(parent);
}

// ---- friends -------------------------------------------------------------------------------

void LeaderboardFriends::Awake() {
    s_instance.Set(this);
    facebookLoginObj = Obj(gameObject(), "LoginBtn");
    const engine::Ref<LeaderboardFriends> self(this);
    social::OnClick(gameObject(), "LoginBtn", [self] {
        if (auto* f = self.Get()) f->OnClickFacebookLogin();
    });
    // Init comes before Instance() so that there is a manager to take the upload hook set below.
    FacebookManager::Init();
    if (FacebookManager* fb = FacebookManager::Instance())
        fb->onLocalCopyUploaded = [self] {
            if (auto* f = self.Get()) f->InitLeaderboardFriends();
        };
}

void LeaderboardFriends::OnDestroy() {
    // The hook is a single slot on a manager that outlives the scene, so the board empties it when
    // it goes.
    if (FacebookManager* fb = FacebookManager::Instance()) fb->onLocalCopyUploaded = nullptr;
}

// Called by the friends tab and by the upload hook, so it can run while another tab is open; in
// that case it only hides the login button. On the friends tab it offers the login or starts a new
// build, depending on the login state.
void LeaderboardFriends::InitLeaderboardFriends() {
    platform::SocialSdk& sdk = platform::Social::Sdk();
    if (!sdk.IsInitialized()) {
        engine::Log::Info("LeaderboardFriends: the social SDK is not initialised");
        return;
    }
    LeaderboardManager* m = LeaderboardManager::Instance();
    if (m && m->isSelectFriends) {
        LeaderboardManager::RemoveTransformObj(m->friendsParent.Get());
        if (!sdk.IsLoggedIn()) {
            levelui::SetActive(facebookLoginObj.Get(), true);
            return;
        }
        levelui::SetActive(facebookLoginObj.Get(), false);
        InitFriends();
    } else {
        levelui::SetActive(facebookLoginObj.Get(), false);
    }
}

void LeaderboardFriends::OnClickFacebookLogin() {
    if (platform::Social::Sdk().IsInitialized()) {
        if (FacebookManager* fb = FacebookManager::Instance()) fb->OnFacebookLogin();
    } else {
        engine::Log::Info("LeaderboardFriends: the social SDK is not initialised");
    }
}

// Starts a build from nothing. When the player's own record is not loaded yet, it asks for it and
// ends here; the next InitLeaderboardFriends, from the tab or the upload hook, begins again.
void LeaderboardFriends::InitFriends() {
    allFriends.clear();
    ++asked_;  // answers of an earlier build are dropped
    FacebookManager* fb = FacebookManager::Instance();
    if (fb && fb->fbUser) GetFBFriendInGame();
    else if (fb) fb->InitMyInfo();
}

// The first entry for an id wins. The player's own record is added first, so a later entry with
// the same id can't replace it.
void LeaderboardFriends::Add(const FaceBookUser& u) {
    for (const auto& [id, _] : allFriends)
        if (id == u.id) return;
    allFriends.emplace_back(u.id, u);
}

void LeaderboardFriends::GetFBFriendInGame() {
    FacebookManager* fb = FacebookManager::Instance();
    // The own entry goes in before the friend list is asked for, because FriendsAnswer counts what
    // allFriends already holds.
    if (fb && fb->fbUser) Add(*fb->fbUser);
    platform::SocialSdk& sdk = platform::Social::Sdk();
    if (!sdk.IsLoggedIn()) {
        engine::Log::Info("Not Login in");
        return;
    }
    // Copies the number that InitFriends raised and does not raise it again: the friend list and
    // its lookups belong to one build, and a new build drops them all together.
    const std::uint64_t asked = asked_;
    const engine::Ref<LeaderboardFriends> self(this);
    sdk.GraphGet("/me/friends", [self, asked](const platform::SocialGraphResult& r) {
        LeaderboardFriends* f = self.Get();
        if (!f || asked != f->asked_) return;
        if (r.cancelled || !r.error.empty()) return;
        f->FriendsAnswer(r.result);
    });
}

void LeaderboardFriends::FriendsAnswer(const nlohmann::json& result) {
    if (!result.is_object() || !result.contains("data") || !result["data"].is_array()) return;
    const auto& data = result["data"];
    // Counts the friends plus the own entry already stored. It is set before the first LookUp
    // because without a database a lookup ends at once, inside the loop below. With three friends
    // the count starts at 4 and each finished lookup takes one off: 3, 2, 1.
    friendCount = static_cast<std::int32_t>(data.size() + allFriends.size());
    // No friends leaves the count at 1, so the board is built with the player's own row alone.
    if (data.empty()) return TryBuild();
    for (const auto& entry : data) {
        // The tests run in this order because reading "id" as a string throws when the entry is no
        // object or the value is of another type.
        const bool usable = entry.is_object() && entry.contains("id") && entry["id"].is_string() &&
                            social::DbKey(entry["id"].get<std::string>(), "friend id");
        if (!usable) {
            // A broken entry is one lookup less, so the board still comes.
            engine::Log::Warning(" 好友数据解析错误 " + entry.dump());
            --friendCount;
            TryBuild();
            continue;
        }
        LookUp(entry["id"].get<std::string>());
    }
}

void LeaderboardFriends::LookUp(const std::string& id) {
    auto root = Db();
    const std::uint64_t asked = asked_;
    const engine::Ref<LeaderboardFriends> self(this);
    // The one exit of a lookup, whatever its outcome. It must lower friendCount for each friend of
    // the current build, failed lookups included, or the board would wait for ever.
    auto done = [self, asked, id](bool ok, bool exists, std::int32_t level) {
        LeaderboardFriends* f = self.Get();
        if (!f || asked != f->asked_) return;
        // A failed lookup adds no row. A friend without a copy is added at level 0, which
        // InitFriend shows as 1.
        if (ok) {
            FaceBookUser u;
            u.id = id;
            // InitFriend does not read this name; the row shows a translated word until the social
            // network sends the real one.
            u.name = "Friends";
            u.level = exists ? level : 0;
            f->Add(u);
        }
        --f->friendCount;
        f->TryBuild();
    };
    if (!root.IsValid()) return done(false, false, 0);
    auto q = _actionQueue;
    // Only the level is read: the name comes from the social network, and
    // the rest of a friend's copy is not ours to fetch (the server gives
    // no more to anyone but its account).
    root.RunOperation("cloudLevel", {{"id", id}}, [q, done](const platform::DbOperationResult& r) {
        // A missing "level" gives a null value, which is no integer and so counts as no copy.
        const platform::DbJson l = r.ok ? r.answer.value("level", platform::DbJson()) : platform::DbJson();
        const bool exists = l.is_number_integer();
        std::int32_t level = 0;
        // Clamped as 64-bit before it is narrowed: 5000000000 becomes 1000000 and -3 becomes 0,
        // where a plain cast could give an unrelated level.
        if (exists) level = static_cast<std::int32_t>(std::clamp<std::int64_t>(l.get<std::int64_t>(), 0, 1000000));
        // An id the server takes for no account's is a friend without a copy.
        const bool ok = r.ok || r.refused == "id";
        // Goes through the queue because done changes the board's list and may build its rows.
        q->Enqueue([done, ok, exists, level] { done(ok, exists, level); });
    });
}

void LeaderboardFriends::TryBuild() {
    // The own entry has no lookup, so its share of the count is never taken off: 1 means that all
    // friends have ended. Calls before that return here.
    if (friendCount > 1) return;
    LeaderboardManager* m = LeaderboardManager::Instance();
    engine::GameObject* parent = m ? m->friendsParent.Get() : nullptr;
    if (!parent) return;
    LeaderboardManager::RemoveTransformObj(parent);
    // Sorts a copy, so allFriends keeps its order of arrival.
    auto sorted = allFriends;
    // Highest level first; equal levels keep their order of arrival. If the player has 5 and two
    // friends have 8 and 5, the rows are 8, the player, then the other 5.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a.second.level > b.second.level; });
    std::int32_t index = 0;
    for (const auto& [id, u] : sorted) {
        engine::GameObject* row = engine::Instantiate(friendInfoItem, parent->transform());
        if (auto* item = row ? row->GetComponent<FriendInfoItem>() : nullptr) item->InitFriend(index, u);
        ++index;
    }
    EnableFitter(parent);
}

// ---- rows ----------------------------------------------------------------------------------

void ShowPositionMarks(engine::GameObject* row, std::int32_t index) {
    if (!row) return;
    const char* marks[] = {"index1", "index2", "index3", "index4"};
    // All marks go off first, whatever state the row came in, so only the one chosen below can
    // show.
    for (const char* mark : marks) levelui::SetActive(Obj(row, mark).Get(), false);
    // Indexes 0 to 2 have marks of their own, "index1" to "index3". From 3 on "index4" carries the
    // place as a number: index 3 reads "4".
    if (index >= 0 && index < 3) {
        levelui::SetActive(Obj(row, marks[index]).Get(), true);
        return;
    }
    levelui::SetActive(Obj(row, "index4").Get(), true);
    levelui::SetText(levelui::Find<engine::Text>(row, "index4"), std::to_string(index + 1));
}

std::string BadgeSprite(const std::string& badge) {
    // The badge name comes from a database record and becomes part of a resource path, so only
    // "badge_0" to "badge_8" pass. "badge_9", "badge_10" and an empty string fall back to
    // "badge_0". The size test comes first, which makes reading badge[6] valid.
    const bool known = badge.size() == 7 && badge.compare(0, 6, "badge_") == 0 && badge[6] >= '0' && badge[6] <= '8';
    return std::string("Team/Badge/") + (known ? badge : "badge_0");
}

void PlayerInfoItem::Awake() {
    engine::GameObject* root = gameObject();
    isMeObj = Obj(root, "IsMe");
    nomalNameText = Part<engine::Text>(root, "NomalName");
    nomalTeamText = Part<engine::Text>(root, "NomalTeam");
    meNameText = Part<engine::Text>(root, "IsMe/MeName");
    meTeamText = Part<engine::Text>(root, "IsMe/MeTeam");
    levelText = Part<engine::Text>(root, "Level");
    iconImage = Part<engine::Image>(root, "Icon");
}

// The row holds two sets of texts, a normal one and one under IsMe for the player's own entry.
// Both names are filled, and one set is then shown.
void PlayerInfoItem::InitPlayerInfo(std::int32_t index, const User& user) {
    social::SetPlain(nomalNameText.Get(), user.name, social::kShownName);
    social::SetPlain(meNameText.Get(), user.name, social::kShownName);
    levelui::SetActive(isMeObj.Get(), false);
    ShowPositionMarks(gameObject(), index);
    if (auto* icon = iconImage.Get()) icon->SetSprite(BadgeSprite(user.badge));
    levelui::SetText(levelText.Get(), std::to_string(user.level));
    TeamManager* team = TeamManager::Instance();
    // Until the team manager knows the player, no row matches and each one takes the normal look.
    const bool me = team && team->GetUer() && team->GetUer()->uid == user.uid;
    engine::Text* name = me ? meNameText.Get() : nomalNameText.Get();
    engine::Text* teamText = me ? meTeamText.Get() : nomalTeamText.Get();
    levelui::SetActive(nomalNameText.Get() ? nomalNameText->gameObject() : nullptr, !me);
    levelui::SetActive(nomalTeamText.Get() ? nomalTeamText->gameObject() : nullptr, !me);
    if (me) levelui::SetActive(isMeObj.Get(), true);
    if (!user.teamName.empty()) {
        social::SetPlain(teamText, user.teamName, social::kShownName);
        levelui::SetActive(teamText ? teamText->gameObject() : nullptr, true);
    } else if (name && teamText) {
        // Without a team the name sits in the middle of the row.
        const engine::Vec3 at = name->transform()->localPosition();
        // On the own row the name moves to the x of the team text, which is hidden below; on other
        // rows it keeps its x. In both cases the height becomes 0.
        const float x = me ? teamText->transform()->localPosition().x : at.x;
        name->transform()->SetLocalPosition({x, 0, 0});
        levelui::SetActive(teamText->gameObject(), false);
    }
}

void TeamsInfoItem::Awake() {
    engine::GameObject* root = gameObject();
    isMeObj = Obj(root, "IsMe");
    nomaTeamText = Part<engine::Text>(root, "NomaTeam");
    meTeamText = Part<engine::Text>(root, "IsMe/MeTeam");
    scoreText = Part<engine::Text>(root, "Score");
    iconImage = Part<engine::Image>(root, "Icon");
}

void TeamsInfoItem::InitTeamsInfo(std::int32_t index, const Team& team) {
    levelui::SetActive(isMeObj.Get(), false);
    social::SetPlain(nomaTeamText.Get(), team.name, social::kShownName);
    social::SetPlain(meTeamText.Get(), team.name, social::kShownName);
    levelui::SetText(scoreText.Get(), std::to_string(team.score));
    if (auto* icon = iconImage.Get()) icon->SetSprite(BadgeSprite(team.badge));
    ShowPositionMarks(gameObject(), index);
    TeamManager* tm = TeamManager::Instance();
    // Compared by teamId and not by name, so another team with the same name is not marked.
    if (tm && tm->GetMyTeam() && tm->GetMyTeam()->teamId == team.teamId) levelui::SetActive(isMeObj.Get(), true);
}

void FriendInfoItem::Awake() {
    engine::GameObject* root = gameObject();
    nameText = Part<engine::Text>(root, "Name");
    levelText = Part<engine::Text>(root, "Level");
    iconImage = Part<engine::Image>(root, "Icon");
}

void FriendInfoItem::InitFriend(std::int32_t index, const FaceBookUser& user) {
    // Kept in the row because the picture's answer comes after this call has ended and needs the
    // id for the texture's name.
    fbUser = user;
    ShowPositionMarks(gameObject(), index);
    // Levels are stored from 0 and shown from 1. The sum is made in 64 bits, so 2147483647 shows
    // as 2147483648 and does not overflow.
    levelui::SetText(levelText.Get(), std::to_string(static_cast<std::int64_t>(user.level) + 1));
    platform::SocialSdk& sdk = platform::Social::Sdk();
    const engine::Ref<FriendInfoItem> self(this);
    // With redirect=false the answer is JSON that holds the picture's address, not the picture
    // itself, so a second request fetches the image.
    sdk.GraphGet("/" + user.id + "/picture?redirect=false", [self](const platform::SocialGraphResult& r) {
        if (r.cancelled || !r.error.empty() || !self.Get()) return;
        // value() throws on anything but an object, so other results are replaced by a null value
        // that the next test turns away.
        const auto& data = r.result.is_object() ? r.result.value("data", nlohmann::json()) : nlohmann::json();
        if (!data.is_object() || !data.contains("url") || !data["url"].is_string()) return;
        platform::RemotePicture::Fetch(data["url"].get<std::string>(), [self](std::optional<engine::Bitmap> picture) {
            // Checked again because the row may have been destroyed during the download, for
            // example by a tab change.
            FriendInfoItem* row = self.Get();
            if (!row || !picture || !row->iconImage) return;
            // Width and height are read before the bitmap is moved into the texture; afterwards it
            // no longer holds them reliably.
            const float w = static_cast<float>(picture->width()), h = static_cast<float>(picture->height());
            auto texture = std::make_shared<const engine::Texture>("friend/" + row->fbUser.id, std::move(*picture));
            row->iconImage->SetSprite(engine::Sprite::Create(texture, engine::Rect(0, 0, w, h), {0, 0}));
        });
    });
    // The player's own row is known by the id saved on this device. It reads "You" and needs no
    // name request.
    if (user.id == RecordManager::GetStringRecord(TeamManager::RecordTable, FacebookManager::FacebookIdKey, "")) {
        levelui::SetText(nameText.Get(), T("You"));
        return;
    }
    // Stays on the row if the name request below fails or brings no name.
    levelui::SetText(nameText.Get(), T("Friends"));
    sdk.GraphGet("/" + user.id + "?fields=id,name", [self](const platform::SocialGraphResult& r) {
        FriendInfoItem* row = self.Get();
        if (!row || r.cancelled || !r.error.empty() || !r.result.is_object()) return;
        if (r.result.contains("name") && r.result["name"].is_string())
            social::SetPlain(row->nameText.Get(), r.result["name"].get<std::string>(), social::kShownName);
    });
}

// ---- start ---------------------------------------------------------------------------------

namespace social {

// Searches the whole lobby tree by name with an explicit stack, so the page is found at any depth.
// The search ends at the first match.
void InitRankPage(engine::GameObject* lobbyRoot) {
    engine::Transform* page = nullptr;
    if (lobbyRoot) {
        std::vector<engine::Transform*> todo{lobbyRoot->transform()};
        while (!todo.empty() && !page) {
            engine::Transform* t = todo.back();
            todo.pop_back();
            if (t->gameObject()->name() == "RankPage") page = t;
            for (int i = 0; i < t->childCount(); ++i) todo.push_back(t->GetChild(i));
        }
    }
    if (!page) {
        engine::Log::Warning("rank page: the lobby has no object ->RankPage<-");
        return;
    }
    engine::GameObject* panels = engine::Instantiate(LeaderboardManager::PanelsTemplate, page);
    LeaderboardManager* board = panels ? panels->GetComponent<LeaderboardManager>() : nullptr;
    TeamManager* team = TeamManager::Instance();
    // The TeamManager must exist before this call; without it neither hook is set, and only the
    // board's own Update can start it.
    if (!board || !team) return;
    const engine::Ref<LeaderboardManager> ref(board);
    // These two hooks are how the team manager reports that its data is ready or the network is
    // missing. They hold a Ref because the board goes with its page, and a later call then does
    // nothing.
    team->initLeaderboard = [ref] {
        if (auto* b = ref.Get()) b->InitLeaderboard();
    };
    team->leaderboardNoInternet = [ref] {
        if (auto* b = ref.Get()) b->NoInternet();
    };
}

void RegisterLeaderboardComponents() {
    engine::ComponentRegistry::Register<LeaderboardManager>("LeaderboardManager");
    engine::ComponentRegistry::Register<LeaderboardPlayers>("LeaderboardPlayers");
    engine::ComponentRegistry::Register<LeaderboardTeams>("LeaderboardTeams");
    engine::ComponentRegistry::Register<LeaderboardFriends>("LeaderboardFriends");
    engine::ComponentRegistry::Register<PlayerInfoItem>("PlayerInfoItem");
    engine::ComponentRegistry::Register<TeamsInfoItem>("TeamsInfoItem");
    engine::ComponentRegistry::Register<FriendInfoItem>("FriendInfoItem");
}

}  // namespace social
