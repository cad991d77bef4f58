#pragma once
// The chat tab of the own team page: the team's last entries as bubbles and
// lines, the team's name and badge, who is online and the ask button with
// what is left of its cooldown.
//
// MyTeamManager's chat listener hands every added and changed entry here
// (after the player's own requests were credited). A request for lives is a
// MessageItem bubble, kept by its message id; a join is a MessageItem2 line,
// a leave or a kick a MessageItem3 line.
//
// Presence: this member's time is written every 180 s and the team's last
// 60 times are read as often; the count is of those within 300000 ms of the
// player's own (every listed member while there is none yet), at most the
// team's userNum. The two routines run on the team page's controller, so
// they go on while another tab of the page is shown.
//
// Template properties: "messageObj", "messageObj2", "messageObj3" (template
// paths of the bubble and the two lines); "scrollbar", "teamIcon",
// "teamNameText", "teamOnlineText", "askCountDownObj", "askCountDownText",
// "askButtonObj", "offlineObj" (paths below this object).
//
// While the team database is not connected (a server that went away) the
// ask button cannot reach anyone: the offline line takes its place.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "level/LevelUI.h"
#include "social/ActionQueue.h"
#include "social/Records.h"

namespace engine {
class Image;
class Scrollbar;
class Text;
}  // namespace engine

class MessageItem;

class ChatView : public engine::Behaviour {
public:
    static constexpr float kPresenceEvery = 180.0f;
    static constexpr std::int64_t kOnlineWindowMs = 300000;
    static constexpr std::uint32_t kOnlineRead = 60;
    static constexpr float kScrollSeconds = 0.2f;

    static ChatView* Instance() { return s_instance.Get(); }

    std::string messageObj, messageObj2, messageObj3;
    engine::Ref<engine::Scrollbar> scrollbar;
    engine::Ref<engine::Image> teamIcon;
    engine::Ref<engine::Text> teamNameText;
    engine::Ref<engine::Text> teamOnlineText;
    engine::Ref<engine::GameObject> askCountDownObj;
    engine::Ref<engine::Text> askCountDownText;
    engine::Ref<engine::GameObject> askButtonObj;
    engine::Ref<engine::GameObject> offlineObj;
    std::map<std::string, engine::Ref<MessageItem>> dicMessageItem;
    social::ActionQueuePtr _actionQueue = std::make_shared<social::ActionQueue>();
    // The last count shown.
    std::int32_t onlineCount = 0;

    void InitChatView();
    void AddMessage(const social::Message& message);
    void ChangeMessage(const social::Message& message);
    void RemoveMessageItem(const std::string& messageid);

    void UpdateOnline();
    void GetOnline();
    void ShowUserOnline(const std::vector<social::UserOnline>& userOnlineList);
    static std::int32_t CountOnline(const std::vector<social::UserOnline>& list, const std::string& uid, std::int32_t userNum);

    // The ask button: refused while the countdown runs.
    void OnSendHelpMessage();

    void EnqueueAction(std::function<void()> action) { _actionQueue->Enqueue(std::move(action)); }
    void Load(const nlohmann::json& props) override;

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    engine::Routine Presence(bool write);
    void StopPresence();
    void ScrollToNewest();
    void ShowAskCountDown();
    // Whether the database answers; the ask button or the offline line shows.
    bool ShowConnection();

    std::string scrollbarPath_, teamIconPath_, teamNamePath_, onlinePath_, askObjPath_, askTextPath_, askButtonPath_, offlinePath_;
    engine::Ref<engine::Behaviour> runner_;
    std::vector<engine::RoutineHandle> presence_;
    static inline StaticInstance<ChatView> s_instance;
};
