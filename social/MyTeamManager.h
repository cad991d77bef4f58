#pragma once
// The own team page: chat, members and search tabs. It opens the page for
// the player's team, listens to the team's chat (the last 30 entries), keeps
// this month's help counts, sends the request for lives with its 4-hour
// cooldown and takes the page back to the finder after a leave or a kick.
//
// Every change of membership is one operation of the server, which also
// writes its notice into the chat and hands a team on when its leader goes;
// nothing here writes another player's record.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "level/LevelUI.h"
#include "platform/Database.h"
#include "social/ActionQueue.h"
#include "social/Records.h"

class MyTeamManager : public engine::Behaviour {
public:
    static constexpr const char* AskCountDown = "askCountDown";
    static constexpr std::int32_t kAskCoolDown = 14400;
    static constexpr std::uint32_t kChatEntries = 30;

    static MyTeamManager* Instance() { return s_instance.Get(); }

    engine::Ref<engine::GameObject> chatObj, myTeamObj, searchTeamObj;
    engine::Ref<engine::GameObject> chatInfo, myTeamInfo, searchInfo;
    engine::Ref<engine::GameObject> chatView, myTeamView, searchTeamView;
    engine::Ref<engine::GameObject> chatParent, myTeamParent, searchTeamParent;
    std::vector<std::string> selectImage;
    std::optional<social::Team> myTeam;
    std::int32_t userHelpCount = 0, teamHelpCount = 0;
    std::optional<social::User> selectKickUser;
    platform::ListenerRegistration messageQuery;
    social::ActionQueuePtr _actionQueue = std::make_shared<social::ActionQueue>();

    // The chat view's side (ChatView sets them): each added and changed
    // entry, and each request taken off.
    std::function<void(const social::Message&)> addMessage, changeMessage;
    std::function<void(const std::string& messageid)> removeMessageItem;
    // The members tab's view: its list, each time the tab opens.
    std::function<void()> initMyTeamView;

    void InitMyTeam();
    void OnClickChatBtn();
    void OnClickMyTeamBtn();
    void OnClickSearchTeamBtn();
    void SetView(bool isChat, bool isMyTeam, bool isSearchTeam);
    void LoadMessages();
    void StopListening();
    void InitHelpCount();
    // The counts the server answered a help with.
    void AddHelpCount(std::int32_t user, std::int32_t team);
    void ExitTeam();
    // The ask button's countdown runs (ChatView::OnSendHelpMessage).
    static bool AskCoolingDown();
    // A kind-4 entry naming the player: the page goes back to the finder only
    // when the server's record says the player left that team.
    void OnKickedEntry(const social::Message& message);

    // The player's own request, shown or changed: the lives for the helps
    // not yet credited. Credited is the larger of the stored receiveCount and
    // this device's own record for the request ("Team" / CreditedPrefix +
    // messageid), which is written with the lives in one write group; at 5
    // helps the rest is credited and then the request is taken off.
    static constexpr const char* CreditedPrefix = "Credited_";
    void CreditOwnRequest(const social::Message& m);

    // Presence is the chat view's (ChatView::UpdateOnline, GetOnline); these
    // ask it, for the page's other tabs.
    void UpdateOnline();
    void GetOnline();

    void EnqueueAction(std::function<void()> action) { _actionQueue->Enqueue(std::move(action)); }
    void Load(const nlohmann::json& props) override;

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void Shown(const social::Message& m, bool added);
    std::vector<std::string> paths_;
    static inline StaticInstance<MyTeamManager> s_instance;
};
