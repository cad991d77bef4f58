/*
 * Runs the page of the player's own team: its three tabs, the listener on the team chat, the lives
 * due for the player's requests and the monthly help counts. TeamManager starts it through the
 * initMyTeam hook, which drops everything of the earlier chat before listening to the current one.
 * Database answers are only parsed or checked in their callbacks; the resulting work goes through
 * _actionQueue and runs in Update. Chat entries pass through Shown, which settles removals and
 * credits before handing them to the view's hooks.
 */
#include "social/MyTeamManager.h"

#include "engine/Clock.h"
#include "engine/Graphic.h"
#include "engine/Log.h"
#include "framework/CountDownTimerManager.h"
#include "framework/RecordManager.h"
#include "data/UserData.h"
#include "social/ChatView.h"
#include "social/CreateTeamManager.h"
#include "social/DBManager.h"
#include "social/MessageItem.h"
#include "social/TeamManager.h"
#include "social/TeamUI.h"

namespace {

// Awake pairs these with its fields by position, so both lists must keep the same order.
constexpr const char* kProps[] = {"chatObj",  "myTeamObj",  "searchTeamObj",  "chatInfo",   "myTeamInfo",  "searchInfo",
                                  "chatView", "myTeamView", "searchTeamView", "chatParent", "myTeamParent", "searchTeamParent"};

// A failed read, a missing or empty value and text that isn't a number all count as 0.
std::int32_t CountOf(const platform::DbResult& r) {
    if (!r.ok || !r.snapshot.Exists()) return 0;
    const std::string text = r.snapshot.ValueText();
    try {
        return text.empty() ? 0 : static_cast<std::int32_t>(std::stoll(text));
    } catch (const std::exception&) {
        return 0;
    }
}

std::string MonthNow() { return social::MonthKey(engine::Clock::Now()); }

}  // namespace

void MyTeamManager::Load(const nlohmann::json& p) {
    Behaviour::Load(p);
    paths_.clear();
    for (const char* k : kProps) paths_.push_back(levelui::PathProp(p, k));
    selectImage = levelui::PathListProp(p, "selectImage");
}

void MyTeamManager::Awake() {
    s_instance.Set(this);
    engine::Ref<engine::GameObject>* fields[] = {&chatObj,  &myTeamObj,  &searchTeamObj,  &chatInfo,   &myTeamInfo,  &searchInfo,
                                                 &chatView, &myTeamView, &searchTeamView, &chatParent, &myTeamParent, &searchTeamParent};
    for (std::size_t i = 0; i < paths_.size() && i < std::size(fields); ++i)
        *fields[i] = engine::Ref<engine::GameObject>(levelui::Resolve(gameObject(), paths_[i]));
    engine::Ref<MyTeamManager> me(this);
    social::OnClick(chatObj.Get(), "", [me] {
        if (auto* m = me.Get()) m->OnClickChatBtn();
    });
    social::OnClick(myTeamObj.Get(), "", [me] {
        if (auto* m = me.Get()) m->OnClickMyTeamBtn();
    });
    social::OnClick(searchTeamObj.Get(), "", [me] {
        if (auto* m = me.Get()) m->OnClickSearchTeamBtn();
    });
    social::OnClick(chatView.Get(), "LeaveBtn", [] {
        TeamManager* tm = TeamManager::Instance();
        // User and team are checked here and again after the network check, because either may
        // have gone while it was running.
        if (!tm || !tm->GetUer() || !tm->GetMyTeam()) return;
        tm->CheckNetwrok([] {
            TeamManager* t = TeamManager::Instance();
            DBManager* db = DBManager::Instance();
            if (t && db && t->GetUer() && t->GetMyTeam()) db->UserExitTeam(*t->GetUer(), *t->GetMyTeam());
        });
    });
    // The hooks are set only if TeamManager already exists at this point; otherwise InitMyTeam
    // isn't reached through it.
    if (TeamManager* t = TeamManager::Instance()) {
        t->initMyTeam = [me] {
            if (auto* m = me.Get()) m->InitMyTeam();
        };
        t->stopListening = [me] {
            if (auto* m = me.Get()) m->StopListening();
        };
    }
}

void MyTeamManager::OnDestroy() {
    StopListening();
    if (TeamManager* t = TeamManager::Instance()) {
        t->initMyTeam = nullptr;
        t->stopListening = nullptr;
    }
}

void MyTeamManager::Update() {
    // One failing action is dropped with its log line; the rest wait a frame.
    _actionQueue->Drain();
}

// The listener goes before the queue is cleared, or it could still add entries of the old chat.
// myTeam is taken over before LoadMessages, which builds its path from it, and the chat view is
// set up before the first entries can be drained into it.
void MyTeamManager::InitMyTeam() {
    StopListening();
    _actionQueue->Clear();  // they belong to the chat listened to before
    CreateTeamManager::RemoveTransformObj(chatParent.Get());
    CreateTeamManager::RemoveTransformObj(myTeamParent.Get());
    CreateTeamManager::RemoveTransformObj(searchTeamParent.Get());
    TeamManager* tm = TeamManager::Instance();
    myTeam = tm ? tm->GetMyTeam() : std::nullopt;
    if (tm) tm->ShowMyTeam();
    StopAllRoutines();
    if (ChatView* chat = ChatView::Instance()) chat->InitChatView();
    LoadMessages();
    OnClickChatBtn();
    InitHelpCount();
}

void MyTeamManager::UpdateOnline() {
    if (ChatView* chat = ChatView::Instance()) chat->UpdateOnline();
}

void MyTeamManager::GetOnline() {
    if (ChatView* chat = ChatView::Instance()) chat->GetOnline();
}

void MyTeamManager::OnClickChatBtn() {
    CreateTeamManager::RemoveTransformObj(searchTeamParent.Get());
    SetView(true, false, false);
}

void MyTeamManager::OnClickMyTeamBtn() {
    CreateTeamManager::RemoveTransformObj(searchTeamParent.Get());
    // Old rows go before the hook runs, so repeated taps don't pile new rows on top of them.
    CreateTeamManager::RemoveTransformObj(myTeamParent.Get());
    SetView(false, true, false);
    if (initMyTeamView) initMyTeamView();
}

void MyTeamManager::OnClickSearchTeamBtn() {
    CreateTeamManager::RemoveTransformObj(searchTeamParent.Get());
    SetView(false, false, true);
}

void MyTeamManager::SetView(bool isChat, bool isMyTeam, bool isSearchTeam) {
    const bool shown[] = {isChat, isMyTeam, isSearchTeam};
    social::ShowTabs({{chatObj.Get(), chatInfo.Get(), chatView.Get()},
                      {myTeamObj.Get(), myTeamInfo.Get(), myTeamView.Get()},
                      {searchTeamObj.Get(), searchInfo.Get(), searchTeamView.Get()}},
                     shown, selectImage);
}

// Listens to the last kChatEntries entries of the team by key. Without a valid database reference,
// a team or a usable team id, no listener is set and the chat stays empty.
void MyTeamManager::LoadMessages() {
    DBManager* db = DBManager::Instance();
    auto ref = db ? db->GetDBReference() : platform::DatabaseReference();
    if (!ref.IsValid() || !myTeam || !social::DbKey(myTeam->teamId, "team id")) return;
    auto q = _actionQueue;
    engine::Ref<MyTeamManager> me(this);
    // Both listeners differ only in the flag that later picks addMessage or changeMessage. The
    // lambda shares ownership of the queue and reaches the manager through a Ref, so a late entry
    // finds a live queue even if the page is gone.
    auto report = [q, me](bool added) {
        return [q, me, added](const platform::DataSnapshot& snap) {
            auto m = social::Message::FromJson(snap.GetRawJsonValue());
            if (!m) return;
            q->Enqueue([me, added, m = *m] {
                if (auto* t = me.Get()) t->Shown(m, added);
            });
        };
    };
    platform::ChildListener l;
    l.added = report(true);
    l.changed = report(false);
    l.error = [](const std::string& e) { engine::Log::Error("MyTeamManager chat: " + e); };
    messageQuery = ref.Child("Messages").Child(myTeam->teamId).OrderByKey().LimitToLast(kChatEntries).AddChildListener(std::move(l));
}

void MyTeamManager::StopListening() {
    if (messageQuery.Active()) messageQuery.Remove();
}

// Gives the lives not yet given for one request. The larger of the server's receiveCount and the
// local record counts as given: with 3 helpers, receiveCount 1 and a record of 2, one life is
// added, the record becomes 3 and "receive" is sent with expected 1 and value 3. The local record
// keeps the same entry from paying twice when it comes again before the server has caught up.
void MyTeamManager::CreditOwnRequest(const social::Message& m) {
    DBManager* db = DBManager::Instance();
    if (!db) return;
    const auto helpers = MessageItem::Helpers(m.helpUser);
    const std::int32_t n = static_cast<std::int32_t>(std::min<std::size_t>(helpers.size(), 5));
    const std::string key = CreditedPrefix + m.messageid;
    const std::int32_t mine = RecordManager::GetIntRecord(TeamManager::RecordTable, key, 0);
    const std::int32_t credited = std::max(m.receiveCount, mine);
    if (n > credited) {
        // The lives and the record of them belong in one group: saved apart, lives could be given
        // twice or lost.
        RecordManager::WriteGroup([&] {
            UserData::Instance().AddUserLife(n - credited, "Team Life");
            RecordManager::SaveRecord(TeamManager::RecordTable, key, n);
        });
    }
    // A full request is finished instead of acknowledged. Below five, "receive" is sent only while
    // the server's count lags, so the entry that comes back with the new count doesn't set off
    // another call.
    if (n >= 5) {
        db->Operate("finish", {{"messageId", m.messageid}});
        if (removeMessageItem) removeMessageItem(m.messageid);
    } else if (n > m.receiveCount) {
        db->Operate("receive", {{"messageId", m.messageid}, {"expected", m.receiveCount}, {"value", n}});
    }
}

void MyTeamManager::Shown(const social::Message& m, bool added) {
    // The entry still goes on to the chat below, whatever the membership check finds.
    if (m.messageType == 4) OnKickedEntry(m);
    TeamManager* tm = TeamManager::Instance();
    const std::string uid = tm && tm->GetUer() ? tm->GetUer()->uid : std::string();
    if (m.messageType == 1 && m.authorId == uid && !uid.empty()) {
        CreditOwnRequest(m);
        // CreditOwnRequest has already had this bubble removed; passing the entry on would add it
        // again.
        if (MessageItem::Helpers(m.helpUser).size() >= 5) return;
    }
    if (added && addMessage) addMessage(m);
    else if (!added && changeMessage) changeMessage(m);
}

// The two reads are independent. A failed one keeps the count already held, while a month without
// a record sets it to 0.
void MyTeamManager::InitHelpCount() {
    DBManager* db = DBManager::Instance();
    TeamManager* tm = TeamManager::Instance();
    auto ref = db ? db->GetDBReference() : platform::DatabaseReference();
    if (!ref.IsValid() || !tm || !tm->GetUer()) return;
    const std::string month = MonthNow();
    auto q = _actionQueue;
    engine::Ref<MyTeamManager> me(this);
    if (auto team = social::DbKey(tm->GetUer()->teamID, "team id")) {
        ref.Child("TeamHelpCount").Child(month).Child(*team).GetValue([q, me](const platform::DbResult& r) {
            if (!r.ok) return;
            q->Enqueue([me, n = CountOf(r)] {
                if (auto* m = me.Get()) m->teamHelpCount = n;
            });
        });
    }
    if (auto uid = social::DbKey(tm->GetUer()->uid, "player id")) {
        ref.Child("UserHelpCount").Child(month).Child(*uid).GetValue([q, me](const platform::DbResult& r) {
            if (!r.ok) return;
            q->Enqueue([me, n = CountOf(r)] {
                if (auto* m = me.Get()) m->userHelpCount = n;
            });
        });
    }
}

// Both are new totals that replace the held ones; nothing is added up here.
void MyTeamManager::AddHelpCount(std::int32_t user, std::int32_t team) {
    userHelpCount = user;
    teamHelpCount = team;
}

// InitUserEnd gets the user as held now, so a caller that ends a membership must store the changed
// user first.
void MyTeamManager::ExitTeam() {
    StopListening();
    TeamManager* tm = TeamManager::Instance();
    if (tm && tm->GetUer()) tm->InitUserEnd(*tm->GetUer());
}

bool MyTeamManager::AskCoolingDown() {
    CountDownTimerManager* m = CountDownTimerManager::Instance();
    CountDown* c = m ? m->GetCountDownTimer(AskCountDown) : nullptr;
    // The last second of the wait still counts: with start 100 and a wait of 60 it is true at 159
    // and false at 160. Without a timer there is no wait.
    return c && c->StartTime() + c->CoolDownTime() - 1 >= CountDown::GetTimeStamp();
}

void MyTeamManager::OnKickedEntry(const social::Message& message) {
    TeamManager* tm = TeamManager::Instance();
    if (!tm || !tm->GetUer() || !myTeam || message.authorId != tm->GetUer()->uid) return;
    DBManager* db = DBManager::Instance();
    auto ref = db ? db->GetDBReference() : platform::DatabaseReference();
    auto uid = social::DbKey(tm->GetUer()->uid, "player id");
    if (!ref.IsValid() || !uid) return;
    // Anyone in the team can write an entry; only the server's record says
    // whether the player is still in it.
    auto q = _actionQueue;
    engine::Ref<MyTeamManager> me(this);
    ref.Child("Users").Child(*uid).Child("teamID").GetValue([q, me, team = myTeam->teamId](const platform::DbResult& r) {
        // A failed read says nothing about the membership, so the player stays in the team.
        if (!r.ok) return;
        const std::string now = r.snapshot.ValueText();
        if (now == team) return;
        q->Enqueue([me, team] {
            MyTeamManager* m = me.Get();
            TeamManager* t = TeamManager::Instance();
            // Checked again when the action runs, because the player may have moved to another
            // team since the question was sent.
            if (!m || !t || !t->GetUer() || !m->myTeam || m->myTeam->teamId != team) return;
            social::User u = *t->GetUer();
            u.teamID.clear();
            u.teamName.clear();
            u.badge = "badge_0";
            // The cleared user is stored and the team forgotten before ExitTeam, which starts over
            // from the stored user.
            t->SetUser(u);
            t->ForgetTeam();
            m->ExitTeam();
        });
    });
}
