/*
 * Fills the chat bubble of a request for lives and keeps it current. InitMessage sets up a new
 * bubble and lets it pop in, UpMessage refreshes a standing one; both lead to InitHelpMessage,
 * which works out the count, the bar and the buttons from the entry's helper text and from whether
 * the player wrote it. Load has to run before the parts can be bound, since it supplies their
 * paths. A press on the help button changes nothing here.
 */
#include "social/MessageItem.h"

#include <algorithm>

#include "engine/Ease.h"
#include "engine/Graphic.h"
#include "engine/Tween.h"
#include "framework/StringUtils.h"
#include "level/LevelUI.h"
#include "social/ChatView.h"
#include "social/DBManager.h"
#include "social/TeamItem.h"
#include "social/TeamManager.h"
#include "social/TeamUI.h"

namespace {

// The order is fixed: Bind picks each path by its position in this list.
constexpr const char* kProps[] = {"helpMessageObj", "helpMessageNameText", "helpAmount", "helpNumText",
                                  "helpNumObj",     "helpButtonObj",       "helpButton1", "helpButton2"};

// Empty when there is no team manager or no user yet; InitHelpMessage then offers no help button.
std::string MyUid() {
    TeamManager* tm = TeamManager::Instance();
    return tm && tm->GetUer() ? tm->GetUer()->uid : std::string();
}

}  // namespace

// Empty pieces are dropped, so "a#b#" gives two helpers and not three.
std::vector<std::string> MessageItem::Helpers(const std::string& helpUser) {
    std::vector<std::string> out;
    for (auto& h : StringUtils::Split(helpUser, '#'))
        if (!h.empty()) out.push_back(h);
    return out;
}

void MessageItem::Load(const nlohmann::json& p) {
    Behaviour::Load(p);
    paths_.clear();
    for (const char* k : kProps) paths_.push_back(levelui::PathProp(p, k));
    helpBtnSprite = levelui::PathListProp(p, "helpBtnSprite");
}

void MessageItem::Awake() { Bind(); }

// A bubble made while the chat tab is hidden is set before its Awake runs,
// so the parts are found by whichever comes first, once.
void MessageItem::Bind() {
    // Before Load there are no paths, so the call leaves bound_ false and a later one can still
    // succeed.
    if (bound_ || paths_.size() != std::size(kProps)) return;
    bound_ = true;
    engine::GameObject* self = gameObject();
    auto obj = [&](std::size_t i) { return engine::Ref<engine::GameObject>(levelui::Resolve(self, paths_[i])); };
    helpMessageObj = obj(0);
    helpMessageNameText = engine::Ref<engine::Text>(levelui::Find<engine::Text>(self, paths_[1]));
    helpAmount = engine::Ref<engine::Image>(levelui::Find<engine::Image>(self, paths_[2]));
    helpNumText = engine::Ref<engine::Text>(levelui::Find<engine::Text>(self, paths_[3]));
    helpNumObj = obj(4);
    helpButtonObj = obj(5);
    helpButton1 = obj(6);
    helpButton2 = obj(7);
    engine::Ref<MessageItem> me(this);
    social::OnClick(helpButton1.Get(), "", [me] {
        if (auto* m = me.Get()) m->OnClickHelp();
    });
}

void MessageItem::InitMessage(const social::Message& msg) {
    Bind();
    message = msg;
    isHelpEnd = false;
    // Hidden first, so an entry of another kind or one that is already full never shows the body.
    levelui::SetActive(helpMessageObj.Get(), false);
    if (message.messageType == 1) InitHelpMessage(true);
}

void MessageItem::UpMessage(const social::Message& msg) {
    Bind();
    message = msg;
    if (message.messageType == 1) InitHelpMessage(false);
}

void MessageItem::InitHelpMessage(bool isShow) {
    social::SetPlain(helpMessageNameText.Get(), message.username, social::kShownName);
    const auto helpers = Helpers(message.helpUser);
    // Capped for the display: 3 helpers give "3/5" and a bar of 0.6, 7 give "5/5" and a full bar.
    const int n = static_cast<int>(std::min<std::size_t>(helpers.size(), kMaxHelps));
    if (auto* bar = helpAmount.Get()) bar->SetFillAmount(static_cast<float>(n) / kMaxHelps);
    levelui::SetText(helpNumText.Get(), std::to_string(n) + "/" + std::to_string(kMaxHelps));
    const std::string uid = MyUid();
    // Without the check for an empty uid, an entry with no author would pass as the player's own.
    if (!uid.empty() && message.authorId == uid) {
        // The lives for it came before the entry reached the chat.
        if (n >= kMaxHelps) return RemoveMessage();
        levelui::SetActive(helpButtonObj.Get(), false);
        // With the button hidden, the asker's count moves to a fixed x; its height stays as the
        // template has it.
        if (auto* o = helpNumObj.Get()) {
            const engine::Vec3 p = o->transform()->localPosition();
            o->transform()->SetLocalPosition({kOwnCountX, p.y, 0});
        }
    } else {
        if (n >= kMaxHelps) {
            if (ChatView* chat = ChatView::Instance()) chat->RemoveMessageItem(message.messageid);
            return;
        }
        // Exactly one of the two buttons shows, and it is the inactive one while the player's id
        // is unknown.
        const bool helped = std::find(helpers.begin(), helpers.end(), uid) != helpers.end();
        const bool canHelp = !uid.empty() && !helped;
        levelui::SetActive(helpButton1.Get(), canHelp);
        levelui::SetActive(helpButton2.Get(), !canHelp);
    }
    if (isShow) ShowMessage(helpMessageObj.Get());
}

void MessageItem::ShowMessage(engine::GameObject* obj) {
    if (!obj) return;
    obj->SetActive(true);
    obj->transform()->SetLocalScale({0, 0, 0});
    engine::Tweens::Scale(obj->transform(), 1.0f, kPopSeconds).SetEase(engine::Ease::InQuart);
}

// The view's side only: the asker's client takes a finished request off the
// server once its last lives are in (MyTeamManager::CreditOwnRequest).
void MessageItem::RemoveMessage() {
    if (ChatView* chat = ChatView::Instance()) chat->RemoveMessageItem(message.messageid);
}

// The coin and the help counts come with the server's answer (DBManager::Help).
void MessageItem::OnClickHelp() {
    TeamManager* tm = TeamManager::Instance();
    if (!tm) return;
    // The callback holds a copy of the id, not the bubble, which may be gone by the time it runs.
    tm->CheckNetwrok([id = message.messageid] {
        if (DBManager* db = DBManager::Instance()) db->Help(id);
    });
}
