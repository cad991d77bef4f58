/*
 * Fills the members tab, the member and badge rows and the search results of the own team page.
 * Opening the tab runs InitMyTeamView through a hook on the manager; it starts a read of the
 * member records, the answer goes into a queue, and Update drains that queue, so rows are built in
 * the frame loop and not in the database callback. Callbacks hold a Ref to their component and ask
 * it again before use, since the object can be gone when they run. Awake resolves the child paths
 * that Load stored, so Load has to come first.
 */
#include "social/MyTeamView.h"

#include "engine/Clock.h"
#include "engine/Graphic.h"
#include "engine/Layout.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/ScrollRect.h"
#include "engine/Selectable.h"
#include "framework/StringUtils.h"
#include "framework/UIManager.h"
#include "shop/AliyunLog.h"
#include "social/CreateTeamManager.h"
#include "social/CreateTeamView.h"
#include "social/DBManager.h"
#include "social/MyTeamManager.h"
#include "social/TeamItem.h"
#include "social/TeamManager.h"
#include "social/TeamUI.h"

namespace social {

// All four marks go off first, so a row filled a second time doesn't keep its old one. Position 1
// turns on marks[1] and returns before any text is written; position 3 turns on marks[3] and
// writes "4".
void ShowPositionMarks(engine::GameObject* const (&marks)[4], engine::Text* number, int position) {
    for (auto* m : marks) levelui::SetActive(m, false);
    if (position >= 0 && position < 3) return levelui::SetActive(marks[position], true);
    levelui::SetActive(marks[3], true);
    const std::string shown = std::to_string(position + 1);
    if (number) return levelui::SetText(number, shown);
    if (marks[3]) levelui::SetText(marks[3]->GetComponent<engine::Text>(), shown);
}

// Without a database or with a refused team id this returns without calling done, just as after a
// failed read, so a caller must not wait for an answer. Records that can't be parsed are left out,
// and the list can be shorter than the node.
void ReadMembers(const std::string& teamId, std::function<void(std::vector<User>)> done) {
    DBManager* db = DBManager::Instance();
    auto ref = db ? db->GetDBReference() : platform::DatabaseReference();
    auto key = DbKey(teamId, "team id");
    if (!ref.IsValid() || !key) return;
    ref.Child("TeamUsers").Child(*key).OrderByChild("level").GetValue([done](const platform::DbResult& r) {
        if (!r.ok) return;
        std::vector<User> list;
        for (const auto& child : r.snapshot.Children()) {
            auto u = User::FromJson(child.GetRawJsonValue());
            if (!u) continue;
            if (u->uid.empty()) u->uid = child.Key();  // the member's key is its id
            list.push_back(std::move(*u));
        }
        // Read lowest level first; shown from the last one on.
        done({list.rbegin(), list.rend()});
    });
}

// The marks come as pointers to the caller's own Ref fields, so the loop fills those fields
// directly. Names count from 1 and the array from 0: marks[0] gets "Index1".
void FindMarks(engine::GameObject* row, engine::Ref<engine::GameObject>* const (&marks)[4], engine::Ref<engine::Text>& number) {
    for (int i = 0; i < 4; ++i) *marks[i] = engine::Ref<engine::GameObject>(levelui::Resolve(row, "Index" + std::to_string(i + 1)));
    number = engine::Ref<engine::Text>(levelui::Find<engine::Text>(row, "Index4/Text"));
}

void FitList(engine::GameObject* list) {
    if (auto* fitter = list ? list->GetComponent<engine::ContentSizeFitter>() : nullptr) fitter->SetEnabled(true);
}

// The scroll view is looked for on the list's direct parent; a list placed deeper in the view is
// left where it is.
void ShowListFromTop(engine::GameObject* list) {
    engine::Transform* view = list ? list->transform()->parent() : nullptr;
    auto* scroll = view ? view->gameObject()->GetComponent<engine::ScrollRect>() : nullptr;
    if (!scroll) return;
    // Stopped before the jump, or the speed left from an earlier drag would carry the list away
    // from the top again.
    scroll->StopMovement();
    scroll->SetVerticalNormalizedPosition(1);
}

}  // namespace social

namespace {

template <class T>
engine::Ref<T> Part(engine::GameObject* root, std::string_view path) {
    return engine::Ref<T>(levelui::Find<T>(root, path));
}
engine::Ref<engine::GameObject> Obj(engine::GameObject* root, std::string_view path) {
    return engine::Ref<engine::GameObject>(levelui::Resolve(root, path));
}

// Gives an invalid reference when there is no DBManager, so callers test IsValid before they use
// it.
platform::DatabaseReference Db() {
    DBManager* db = DBManager::Instance();
    return db ? db->GetDBReference() : platform::DatabaseReference();
}

// Empty while there is no player record. Callers have to rule that out before comparing, because
// two empty ids are equal.
std::string MyUid() {
    TeamManager* tm = TeamManager::Instance();
    return tm && tm->GetUer() ? tm->GetUer()->uid : std::string();
}

// The leader is the team record's createUserID; empty while the player's team isn't known.
std::string LeaderUid() {
    TeamManager* tm = TeamManager::Instance();
    return tm && tm->GetMyTeam() ? tm->GetMyTeam()->createUserID : std::string();
}

}  // namespace

// ---- the members tab -------------------------------------------------------------------------

void MyTeamView::Load(const nlohmann::json& p) {
    Behaviour::Load(p);
    // The row template keeps its default unless the props name another; the three paths below are
    // taken as they come, even when empty.
    if (auto t = levelui::PathProp(p, "myTeamItemObj"); !t.empty()) myTeamItemObj = t;
    iconPath_ = levelui::PathProp(p, "teamIcon");
    namePath_ = levelui::PathProp(p, "teamNameText");
    membersPath_ = levelui::PathProp(p, "teamMembersText");
}

void MyTeamView::Awake() {
    s_instance.Set(this);
    engine::GameObject* self = gameObject();
    teamIcon = Part<engine::Image>(self, iconPath_);
    teamNameText = Part<engine::Text>(self, namePath_);
    teamMembersText = Part<engine::Text>(self, membersPath_);
    engine::Ref<MyTeamView> me(this);
    social::OnClick(self, "Header/InfoBtn", [me] {
        if (auto* v = me.Get()) v->OnClickTeamInfo();
    });
    // The manager has to exist by now, as this view sets the hook nowhere else; without it,
    // opening the tab would not fill the list.
    if (MyTeamManager* m = MyTeamManager::Instance()) {
        m->initMyTeamView = [me] {
            if (auto* v = me.Get()) v->InitMyTeamView();
        };
    }
}

void MyTeamView::OnDestroy() {
    if (MyTeamManager* m = MyTeamManager::Instance()) m->initMyTeamView = nullptr;
}

void MyTeamView::Update() { _actionQueue->Drain(); }

void MyTeamView::InitMyTeamView() {
    // Zeroed at once, so GetTeamScore doesn't give the former team's sum while the new answer is
    // on its way.
    teamScore = 0;
    _actionQueue->Clear();  // a slower answer of an earlier opening
    MyTeamManager* m = MyTeamManager::Instance();
    social::ShowListFromTop(m ? m->myTeamParent.Get() : nullptr);
    // The id comes from the page's own team record, the name and badge below from TeamManager's.
    // Each is tested by itself, so one can be shown without the other.
    if (m && m->myTeam) GetTeamUser(m->myTeam->teamId);
    TeamManager* tm = TeamManager::Instance();
    if (tm && tm->GetMyTeam()) {
        social::SetPlain(teamNameText.Get(), tm->GetMyTeam()->name, social::kShownName);
        if (auto* icon = teamIcon.Get()) icon->SetSprite("Team/Badge/" + tm->GetMyTeam()->badge);
    }
}

void MyTeamView::GetTeamUser(const std::string& teamid) {
    // The queue is held by shared pointer: an answer that comes after this view is destroyed still
    // has a valid queue to go into. The database callback touches nothing but that queue, and the
    // view is looked up only when the action runs.
    auto q = _actionQueue;
    engine::Ref<MyTeamView> me(this);
    social::ReadMembers(teamid, [q, me](std::vector<social::User> list) {
        q->Enqueue([me, list = std::move(list)] {
            if (auto* v = me.Get()) v->GetTeamUserEnd(list);
        });
    });
}

void MyTeamView::GetTeamUserEnd(const std::vector<social::User>& list) {
    MyTeamManager* m = MyTeamManager::Instance();
    engine::GameObject* parent = m ? m->myTeamParent.Get() : nullptr;
    // The old rows go before the new ones are made, otherwise a second opening would list each
    // member twice.
    CreateTeamManager::RemoveTransformObj(parent);
    levelui::SetText(teamMembersText.Get(), std::to_string(list.size()) + "/50");
    // The count and the score on the server are its own, counted whenever
    // the member list changes; what this player read is only shown.
    teamScore = 0;
    // The sum goes on even when there is no parent to put rows under: levels 120, 80 and 45 give
    // 245 with or without a visible list.
    for (std::size_t i = 0; i < list.size(); ++i) {
        teamScore += list[i].level;
        if (!parent) continue;
        engine::GameObject* row = engine::Instantiate(myTeamItemObj, parent->transform());
        if (row && !list[i].uid.empty()) row->SetName(list[i].uid);  // one name per member, so each is found
        // The loop index is the position shown. The list comes highest level first, so index 0
        // gets the first mark.
        if (auto* item = row ? row->GetComponent<UserInfoItem>() : nullptr) item->InitUserInfo(static_cast<int>(i), list[i]);
    }
    social::FitList(parent);
    // Asked last, once the rows stand in the list under their members' ids.
    if (m) m->UpdateOnline();
}

void MyTeamView::OnClickTeamInfo() { UIManager::OpenUIWindow("MyTeamInfoWindow"); }

// ---- member rows ---------------------------------------------------------------------------------

void UserInfoItem::Awake() {
    engine::GameObject* self = gameObject();
    social::FindMarks(self, {&index1, &index2, &index3, &index4}, indexText);
    helpsText = Part<engine::Text>(self, "Helps");
    levelText = Part<engine::Text>(self, "Level");
    nomal = Obj(self, "Nomal");
    leader = Obj(self, "Leader");
    isMe = Obj(self, "IsMe");
    meIsLeader = Obj(self, "MeIsLeader");
    nomalNameText = Part<engine::Text>(self, "Nomal/Name");
    leaderNameText = Part<engine::Text>(self, "Leader/Name");
    isMeNameText = Part<engine::Text>(self, "IsMe/Name");
    meIsLeaderNameText = Part<engine::Text>(self, "MeIsLeader/Name");
    kickObj = Obj(self, "KickBtn");
    engine::Ref<UserInfoItem> me(this);
    social::OnClick(self, "", [me] {
        if (auto* i = me.Get()) i->OnClickItem();
    });
    social::OnClick(kickObj.Get(), "", [me] {
        if (auto* i = me.Get()) i->OnClickKick();
    });
}

void UserInfoItem::Update() { _actionQueue->Drain(); }

void UserInfoItem::InitUserInfo(int index, const social::User& u) {
    user = u;
    // The kick button and all four looks are hidden before one is chosen, so filling a row again
    // leaves nothing of the former member's look.
    levelui::SetActive(kickObj.Get(), false);
    for (auto* look : {&nomal, &leader, &isMe, &meIsLeader}) levelui::SetActive(look->Get(), false);
    // The test for an empty id matters while the player's own record is not there: MyUid is then
    // empty too, and a member without an id would be taken for the player.
    const bool mine = !u.uid.empty() && u.uid == MyUid();
    const bool leads = !u.uid.empty() && u.uid == LeaderUid();
    // The case of both is asked first, since a leading player also meets each of the single
    // conditions. The choice of name text below must keep the same order, or the name would be
    // written into a hidden look.
    auto& look = mine && leads ? meIsLeader : mine ? isMe : leads ? leader : nomal;
    auto& name = mine && leads ? meIsLeaderNameText : mine ? isMeNameText : leads ? leaderNameText : nomalNameText;
    levelui::SetActive(look.Get(), true);
    social::SetPlain(name.Get(), u.name, social::kShownName);
    engine::GameObject* const marks[] = {index1.Get(), index2.Get(), index3.Get(), index4.Get()};
    social::ShowPositionMarks(marks, indexText.Get(), index);
    // The count from the member's record is shown at once; GetHelps replaces it with this month's
    // count when that arrives.
    levelui::SetText(helpsText.Get(), std::to_string(u.helps));
    levelui::SetText(levelText.Get(), std::to_string(u.level));
    GetHelps(u.uid);
}

void UserInfoItem::GetHelps(const std::string& uid) {
    auto ref = Db();
    auto key = social::DbKey(uid, "player id");
    if (!ref.IsValid() || !key) return;
    auto q = _actionQueue;
    engine::Ref<UserInfoItem> me(this);
    // The counts lie under UserHelpCount, then the month, then the player id. A new month
    // therefore starts with no entry, which is shown as "0", while a failed read leaves the text
    // alone.
    ref.Child("UserHelpCount").Child(social::MonthKey(engine::Clock::Now())).Child(*key).GetValue([q, me](const platform::DbResult& r) {
        if (!r.ok) return;  // the record's count stays
        std::string shown = r.snapshot.Exists() ? r.snapshot.ValueText() : std::string();
        if (shown.empty()) shown = "0";
        q->Enqueue([me, shown] {
            if (auto* i = me.Get()) levelui::SetText(i->helpsText.Get(), social::PlainShown(shown, 9));
        });
    });
}

void UserInfoItem::OnClickItem() {
    const std::string uid = MyUid();
    // Stops unless the player is the known leader and the row is another member's. The empty id is
    // ruled out first, because with no records loaded both ids would be empty and the player would
    // pass as leader.
    if (uid.empty() || uid != LeaderUid() || user.uid == uid) return;
    engine::GameObject* kick = kickObj.Get();
    // A second press on the same row hides the button again.
    levelui::SetActive(kick, !(kick && kick->activeSelf()));
}

void UserInfoItem::OnClickKick() {
    // The member is stored before the window opens, so the choice is already set when the window
    // starts.
    if (MyTeamManager* m = MyTeamManager::Instance()) m->selectKickUser = user;
    UIManager::OpenUIWindow("KickTeamWindow");
}

// ---- rows of the details window and the badge window -------------------------------------

void TeamInfoUserItem::Awake() {
    engine::GameObject* self = gameObject();
    social::FindMarks(self, {&index1, &index2, &index3, &index4}, indexText);
    nameText = Part<engine::Text>(self, "Name");
    levelText = Part<engine::Text>(self, "Level");
    leaderObj = Obj(self, "Leader");
}

void TeamInfoUserItem::InitUserInfo(int index, const social::User& user, const social::Team& team) {
    engine::GameObject* const marks[] = {index1.Get(), index2.Get(), index3.Get(), index4.Get()};
    social::ShowPositionMarks(marks, indexText.Get(), index);
    levelui::SetText(levelText.Get(), std::to_string(user.level));
    social::SetPlain(nameText.Get(), user.name, social::kShownName);
    // The leader is judged by the team passed in and not by LeaderUid, since this row can show a
    // team the player isn't in.
    const bool leads = !user.uid.empty() && user.uid == team.createUserID;
    levelui::SetActive(leaderObj.Get(), leads);
    if (!leads && nameText) {
        // No crown before the name: it moves up to the row's middle line.
        engine::GameObject* go = nameText->gameObject();
        const engine::Vec3 at = go->transform()->localPosition();
        // Only x is kept: a name at (-120, 14, 0) moves to (-120, 0, 0).
        levelui::SetLocal(go, {at.x, 0, 0});
    }
}

void BadgeItem::Awake() {
    badgeIcon = Part<engine::Image>(gameObject(), "Icon");
    engine::Ref<BadgeItem> me(this);
    social::OnClick(gameObject(), "", [me] {
        if (auto* b = me.Get()) b->OnClickSelectBadge();
    });
}

void BadgeItem::InitBadge(int index) {
    // The index becomes part of the sprite name: 3 gives "badge_3". The same text is handed on
    // when the badge is chosen.
    badgename = "badge_" + std::to_string(index);
    if (auto* icon = badgeIcon.Get()) icon->SetSprite("Team/Badge/" + badgename);
}

void BadgeItem::OnClickSelectBadge() {
    if (UIManager::IsInit()) {
        UIStackManager* stack = UIManager::s_UIStackManager();
        UIWindowBase* top = stack ? stack->GetLastUI(UIType::Normal) : nullptr;
        // Closed only when the badge window is the topmost normal window, so a press can't close
        // some other one. The choice below is passed on in either case.
        if (top && top->UIName() == "SelectBadgeWindow") UIManager::CloseUIWindow(top, true);
    }
    if (CreateTeamView* v = CreateTeamView::Instance()) v->UpBadgeIcon(badgename);
}

// ---- the own team page's search ------------------------------------------------------------

void MyTeamSearchTeamView::Load(const nlohmann::json& p) {
    Behaviour::Load(p);
    searchTeamItem = levelui::PathProp(p, "searchTeamItem");
    inputPath_ = levelui::PathProp(p, "searchTeamNameInputField");
}

void MyTeamSearchTeamView::Awake() {
    s_instance.Set(this);
    searchTeamNameInputField = Obj(gameObject(), inputPath_);
    engine::Ref<MyTeamSearchTeamView> me(this);
    social::OnClick(gameObject(), "SearchBtn", [me] {
        if (auto* v = me.Get()) v->OnClickSearch();
    });
    // DBManager delivers the results through this hook, so it has to exist before this view
    // awakes.
    if (DBManager* db = DBManager::Instance()) {
        db->myTeamSearchTeamCallBack = [me](const std::vector<social::Team>& list) {
            if (auto* v = me.Get()) v->SearchTeamCallBack(list);
        };
    }
}

void MyTeamSearchTeamView::OnDestroy() {
    if (DBManager* db = DBManager::Instance()) db->myTeamSearchTeamCallBack = nullptr;
}

void MyTeamSearchTeamView::OnClickSearch() { social::SearchByName(searchTeamNameInputField.Get(), true); }

// The gateway has closed the search's own veil.
void MyTeamSearchTeamView::SearchTeamCallBack(const std::vector<social::Team>& list) {
    MyTeamManager* m = MyTeamManager::Instance();
    // The rows go under the page's own search list, which the manager holds, and not under an
    // object of this view.
    FillTeamRows(m ? m->searchTeamParent.Get() : nullptr, searchTeamItem, list);
}
