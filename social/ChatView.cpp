/*
 * Shows the team chat and keeps its online count fresh. Chat entries come in through hooks set on
 * the page controller in Awake and become rows at once, while presence reads answer through the
 * action queue, which Update drains before it refreshes the ask controls. InitChatView must run
 * for each team shown: it forgets the old bubbles and queued answers and restarts the two presence
 * routines. Requests for lives are kept by message id so that later changes and removals find
 * their bubble.
 */
#include "social/ChatView.h"

#include <algorithm>

#include "engine/Graphic.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Selectable.h"
#include "engine/Tween.h"
#include "framework/CountDownTimerManager.h"
#include "framework/LanguageManager.h"
#include "shop/AliyunLog.h"
#include "social/DBManager.h"
#include "social/MessageItem.h"
#include "social/MessageItem2.h"
#include "social/MessageItem3.h"
#include "social/MyTeamManager.h"
#include "social/TeamItem.h"
#include "social/TeamManager.h"
#include "social/TeamUI.h"

// Only paths are stored here; Awake resolves those below this object. The three message paths stay
// strings, because AddMessage instantiates from them for each entry.
void ChatView::Load(const nlohmann::json& p) {
    Behaviour::Load(p);
    messageObj = levelui::PathProp(p, "messageObj");
    messageObj2 = levelui::PathProp(p, "messageObj2");
    messageObj3 = levelui::PathProp(p, "messageObj3");
    scrollbarPath_ = levelui::PathProp(p, "scrollbar");
    teamIconPath_ = levelui::PathProp(p, "teamIcon");
    teamNamePath_ = levelui::PathProp(p, "teamNameText");
    onlinePath_ = levelui::PathProp(p, "teamOnlineText");
    askObjPath_ = levelui::PathProp(p, "askCountDownObj");
    askTextPath_ = levelui::PathProp(p, "askCountDownText");
    askButtonPath_ = levelui::PathProp(p, "askButtonObj");
    offlinePath_ = levelui::PathProp(p, "offlineObj");
}

void ChatView::Awake() {
    s_instance.Set(this);
    engine::GameObject* self = gameObject();
    scrollbar = engine::Ref<engine::Scrollbar>(levelui::Find<engine::Scrollbar>(self, scrollbarPath_));
    teamIcon = engine::Ref<engine::Image>(levelui::Find<engine::Image>(self, teamIconPath_));
    teamNameText = engine::Ref<engine::Text>(levelui::Find<engine::Text>(self, teamNamePath_));
    teamOnlineText = engine::Ref<engine::Text>(levelui::Find<engine::Text>(self, onlinePath_));
    askCountDownObj = engine::Ref<engine::GameObject>(levelui::Resolve(self, askObjPath_));
    askCountDownText = engine::Ref<engine::Text>(levelui::Find<engine::Text>(self, askTextPath_));
    askButtonObj = engine::Ref<engine::GameObject>(levelui::Resolve(self, askButtonPath_));
    offlineObj = engine::Ref<engine::GameObject>(levelui::Resolve(self, offlinePath_));
    // The callbacks below hold this Ref and test it on each call, so a call that comes after the
    // view is gone does nothing.
    engine::Ref<ChatView> me(this);
    social::OnClick(self, "AskBtn", [me] {
        if (auto* c = me.Get()) c->OnSendHelpMessage();
    });
    // The hooks are single slots on the page controller: whoever sets them last receives the
    // entries. They are set only if the controller exists by now, as nothing here tries again
    // later.
    if (MyTeamManager* page = MyTeamManager::Instance()) {
        page->addMessage = [me](const social::Message& m) {
            if (auto* c = me.Get()) c->AddMessage(m);
        };
        page->changeMessage = [me](const social::Message& m) {
            if (auto* c = me.Get()) c->ChangeMessage(m);
        };
        page->removeMessageItem = [me](const std::string& id) {
            if (auto* c = me.Get()) c->RemoveMessageItem(id);
        };
    }
    if (TeamManager* t = TeamManager::Instance()) {
        t->chatGetOnline = [me] {
            if (auto* c = me.Get()) c->GetOnline();
        };
    }
}

void ChatView::OnDestroy() {
    // The routines usually run on the page's controller rather than on this object, so they have
    // to be stopped by hand.
    StopPresence();
    if (MyTeamManager* page = MyTeamManager::Instance()) {
        page->addMessage = nullptr;
        page->changeMessage = nullptr;
        page->removeMessageItem = nullptr;
    }
    if (TeamManager* t = TeamManager::Instance()) t->chatGetOnline = nullptr;
}

void ChatView::Update() {
    // One failing action is dropped with its log line; the cooldown still shows.
    _actionQueue->Drain();
    const bool online = ShowConnection();
    // Offline, the countdown is hidden along with the button, and the cooldown is not looked at
    // until the connection is back.
    if (!online) {
        levelui::SetActive(askCountDownObj.Get(), false);
        return;
    }
    ShowAskCountDown();
}

bool ChatView::ShowConnection() {
    DBManager* db = DBManager::Instance();
    const bool online = db && db->app && db->app->IsConnected();
    // Exactly one of the two objects ends up active. This runs every frame, so SetActive is called
    // only when the state really changes.
    for (auto [obj, on] : {std::pair{askButtonObj.Get(), online}, std::pair{offlineObj.Get(), !online}})
        if (obj && obj->activeSelf() != on) obj->SetActive(on);
    return online;
}

void ChatView::ShowAskCountDown() {
    engine::GameObject* obj = askCountDownObj.Get();
    if (!obj) return;
    // The object's visibility follows the cooldown itself; the text is written only when the named
    // timer exists, and otherwise keeps what it last showed.
    if (MyTeamManager::AskCoolingDown()) {
        if (!obj->activeSelf()) obj->SetActive(true);
        CountDownTimerManager* m = CountDownTimerManager::Instance();
        if (CountDown* c = m ? m->GetCountDownTimer(MyTeamManager::AskCountDown) : nullptr)
            levelui::SetText(askCountDownText.Get(), c->GetCurrentTimeHMS());
    } else if (obj->activeSelf()) {
        obj->SetActive(false);
    }
}

// ---- entries -------------------------------------------------------------------------------------

void ChatView::InitChatView() {
    // The page emptied the chat's container; the bubbles went with it.
    dicMessageItem.clear();
    // Cleared before the new routines start, so that their first answer is not thrown away with
    // the old ones.
    _actionQueue->Clear();  // answers about the team shown before
    TeamManager* tm = TeamManager::Instance();
    if (tm && tm->GetMyTeam()) {
        const social::Team& team = *tm->GetMyTeam();
        social::SetPlain(teamNameText.Get(), team.name, social::kShownName);
        if (auto* icon = teamIcon.Get()) icon->SetSprite("Team/Badge/" + team.badge);
    }
    // Blank until the first presence answer, so the former team's count does not show under the
    // new name.
    levelui::SetText(teamOnlineText.Get(), "");
    // Without this, each opening of the page would add another pair of routines beside the running
    // ones.
    StopPresence();
    // On the page's controller, which stays active while another tab shows.
    engine::Behaviour* runner = MyTeamManager::Instance();
    if (!runner) runner = this;
    // Remembered because StopPresence has to stop the handles on the same behaviour that started
    // them.
    runner_ = engine::Ref<engine::Behaviour>(runner);
    presence_ = {runner->StartRoutine(Presence(true)), runner->StartRoutine(Presence(false))};
}

void ChatView::StopPresence() {
    if (engine::Behaviour* r = runner_.Get())
        for (auto h : presence_) r->StopRoutine(h);
    // The handles are dropped even when the runner is already gone, so a later call has nothing
    // stale to stop.
    presence_.clear();
}

void ChatView::AddMessage(const social::Message& message) {
    MyTeamManager* page = MyTeamManager::Instance();
    engine::GameObject* parent = page ? page->chatParent.Get() : nullptr;
    if (!parent) return;
    const int kind = message.messageType;
    // Types 1 and 2 have their own templates, and 3 and 4 share the third. Another type, such as
    // 5, yields an empty path and is ignored without a row.
    const std::string path = kind == 1 ? messageObj : kind == 2 ? messageObj2 : (kind == 3 || kind == 4) ? messageObj3 : "";
    if (path.empty()) return;
    engine::GameObject* row = engine::Instantiate(path, parent->transform());
    if (!row) return;
    row->SetName(message.messageid);  // each entry its own path
    if (kind == 1) {
        if (auto* item = row->GetComponent<MessageItem>()) {
            // An id that arrives twice keeps one bubble: the old one is destroyed before the map
            // entry is overwritten, since afterwards nothing here would refer to it. The new row
            // stands last among the siblings, not in the old one's place.
            if (auto old = dicMessageItem.find(message.messageid); old != dicMessageItem.end() && old->second)
                engine::Destroy(old->second->gameObject());
            dicMessageItem[message.messageid] = engine::Ref<MessageItem>(item);
            item->InitMessage(message);
        }
    } else if (kind == 2) {
        // Not entered in dicMessageItem, so ChangeMessage and RemoveMessageItem pass over these
        // lines.
        if (auto* item = row->GetComponent<MessageItem2>()) item->InitMessage(message);
    } else if (auto* item = row->GetComponent<MessageItem3>()) {
        item->InitMessage(message);
    }
    ScrollToNewest();
}

// Glides the scrollbar from its present value to 0 in 0.2 s. Getter and setter go through a Ref,
// as the bar may be destroyed while the tween runs.
void ChatView::ScrollToNewest() {
    engine::Scrollbar* bar = scrollbar.Get();
    if (!bar) return;
    engine::Ref<engine::Scrollbar> ref(bar);
    engine::Tweens::To<float>(
        bar, [ref] { return ref ? ref->value() : 0.0f; },
        [ref](float v) {
            if (auto* b = ref.Get()) b->SetValue(v);
        },
        0.0f, kScrollSeconds);
}

void ChatView::ChangeMessage(const social::Message& message) {
    auto it = dicMessageItem.find(message.messageid);
    // Changes for ids without a bubble are dropped; no row is created for them.
    if (it == dicMessageItem.end()) return;
    if (MessageItem* item = it->second.Get()) item->UpMessage(message);
}

void ChatView::RemoveMessageItem(const std::string& messageid) {
    auto it = dicMessageItem.find(messageid);
    if (it == dicMessageItem.end()) return;
    if (MessageItem* item = it->second.Get()) engine::Destroy(item->gameObject());
    // Erased even if the bubble was already destroyed, so no dead entry stays under this id.
    dicMessageItem.erase(it);
}

// ---- presence ------------------------------------------------------------------------------------

engine::Routine ChatView::Presence(bool write) {
    // Acts first and waits afterwards, so a newly shown team does not wait 180 s for its first
    // count. The loop has no exit of its own; StopPresence ends it.
    for (;;) {
        if (write) UpdateOnline();
        else GetOnline();
        co_await engine::WaitForSeconds{kPresenceEvery};
    }
}

void ChatView::UpdateOnline() {
    TeamManager* tm = TeamManager::Instance();
    DBManager* db = DBManager::Instance();
    // The routine goes on without a team, so this is checked at every pass.
    if (!tm || !db || !tm->GetMyTeam()) return;
    db->UpMyTeam();
    // The server stamps its own time under the caller's own uid.
    db->Operate("presence", platform::DbJson::object());
}

void ChatView::GetOnline() {
    TeamManager* tm = TeamManager::Instance();
    DBManager* db = DBManager::Instance();
    auto ref = db ? db->GetDBReference() : platform::DatabaseReference();
    if (!tm || !tm->GetMyTeam() || !ref.IsValid()) return;
    // An id that gives no usable key skips this read; the next pass tries again.
    auto key = social::DbKey(tm->GetMyTeam()->teamId, "team id");
    if (!key) return;
    // The callback owns a share of the queue and so never needs the view to enqueue. The view is
    // looked up only when the action runs, in Update.
    auto q = _actionQueue;
    engine::Ref<ChatView> me(this);
    // Ordered by time and cut to the last 60, these are the most recent stamps, so the count can
    // never exceed 60 even in a larger team.
    ref.Child("TeamOnlineUsers").Child(*key).OrderByChild("timestamp").LimitToLast(kOnlineRead).GetValue([q, me](const platform::DbResult& r) {
        // A failed read leaves the last count on screen.
        if (!r.ok) return;
        std::vector<social::UserOnline> list;
        for (const auto& c : r.snapshot.Children())
            if (auto u = social::UserOnline::FromJson(c.GetRawJsonValue())) list.push_back(*u);
        q->Enqueue([me, list] {
            if (auto* c = me.Get()) c->ShowUserOnline(list);
        });
    });
}

// Counts stamps newer than the player's own less 300000 ms. With an own stamp of 1000000 the bound
// is 700000: 700001 counts, 700000 does not. Members write every 180 s, which leaves 120 s of
// slack for a late write. Stamps later than the player's own count too, and the player counts as
// well.
std::int32_t ChatView::CountOnline(const std::vector<social::UserOnline>& list, const std::string& uid, std::int32_t userNum) {
    std::int64_t own = 0;
    for (const auto& u : list)
        if (u.userId == uid) own = u.timestamp;
    std::int32_t n = 0;
    for (const auto& u : list)
        if (u.timestamp > own - kOnlineWindowMs) ++n;
    // The list can hold more users than userNum says; 12 recent stamps with a userNum of 10 give
    // 10, so the text never reads 12/10.
    return std::min(n, userNum);
}

void ChatView::ShowUserOnline(const std::vector<social::UserOnline>& list) {
    TeamManager* tm = TeamManager::Instance();
    // An empty list keeps the old text. The user is needed for the uid whose stamp sets the bound.
    if (list.empty() || !tm || !tm->GetUer()) return;
    const std::int32_t userNum = tm->GetMyTeam() ? tm->GetMyTeam()->userNum : 0;
    onlineCount = CountOnline(list, tm->GetUer()->uid, userNum);
    levelui::SetText(teamOnlineText.Get(),
                     LanguageManager::GetTextByKey("Online") + std::to_string(onlineCount) + "/" + std::to_string(userNum));
}

// ---- the ask button ----------------------------------------------------------------------------------

void ChatView::OnSendHelpMessage() {
    // Tested here as well, because the cooldown hides no button: ShowConnection goes by the
    // connection alone.
    if (MyTeamManager::AskCoolingDown()) return;
    TeamManager* tm = TeamManager::Instance();
    if (!tm) return;
    // The callback captures nothing and looks up managers, user and team again, since they may
    // have changed by the time it runs.
    tm->CheckNetwrok([] {
        TeamManager* t = TeamManager::Instance();
        DBManager* db = DBManager::Instance();
        if (!t || !db || !t->GetUer() || !t->GetMyTeam()) return;
        AliyunLog::Instance().TeamLog(EMTeamType::asklife);
        // Type 1 is the request that AddMessage shows as a bubble.
        db->OnSendMessage(1, t->GetMyTeam()->teamId, t->GetUer()->uid, t->GetUer()->name, "");
    });
}
