#pragma once
// What the entry, the first scene and the lobby need from outside the lobby
// layer, each a small interface with a default that keeps the lobby running
// alone; the layer that owns the real thing registers it at start-up.
// Registrations last for one runtime.
//
//   Http      HTTP GET requests with text bodies. The platform's client
//             registers itself; until then every request fails with "no
//             HTTP client", as on a machine without a network.
//   Delivery  the store's delivery of downloadable content packs. The
//             default serves the pack file of the streaming-assets folder
//             as the delivered pack (the desktop has no store).
//   Social    the social login and the cloud save. Default: not logged in.
//   Story     the decoration story. Default: no story (no scene has a
//             mission); the story layer registers itself.
//   Team      the team page. Default: the page keeps its title; the
//             social layer registers the team feature.
//   Windows   the windows of the events, shop and social features that the
//             lobby's buttons open. Default: a plain stand-in popup titled
//             with the window's class name, so every button answers.
//   Guide     the lobby's tutorials. Default: none is running.
//   Analytics the lobby's own analytics lines (the shop layer sends them).
//             Default: dropped.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Math.h"

struct AssetBundle;
namespace engine {
class GameObject;
}

struct HttpAnswer {
    bool ok = false;
    std::string body;   // the answer's text when ok
    std::string error;  // why it failed otherwise
};

class HttpClient {
public:
    virtual ~HttpClient() = default;
    // Starts one GET of `url`; `done` runs once, on the main thread, with the
    // answer (it may run before Get returns). Default: fails at once.
    virtual void Get(const std::string& url, std::function<void(const HttpAnswer&)> done);
};

// ---- content packs ----------------------------------------------------------------

enum class PackStatus : std::int32_t { Pending, Retrieving, Downloading, WaitingForWifi, Available, Failed };

// One request for a pack's bundle; the first scene polls it once a frame.
class PackRequest {
public:
    virtual ~PackRequest() = default;
    virtual bool IsDone() const = 0;
    virtual PackStatus Status() const = 0;
    // 0..1.
    virtual float DownloadProgress() const = 0;
    // Why the request failed; "" while it has not.
    virtual std::string Error() const = 0;
    // The loaded bundle once done without an error, else null.
    virtual std::shared_ptr<AssetBundle> Bundle() const = 0;
};

// The answer to the cellular-data question.
struct CellularAnswer {
    std::string error;  // "" when the question was asked and answered
    bool accepted = false;
};

class PackDelivery {
public:
    virtual ~PackDelivery() = default;
    // Default: reads the file of that name in the streaming-assets folder and
    // checks it (engine::Bundle); done one frame later, failed when the file
    // is missing or fails its checks.
    virtual std::shared_ptr<PackRequest> RetrieveAssetBundle(const std::string& pack);
    // Asks whether to download over cellular data; `done` runs once, on the
    // main thread. Default: declined (a desktop never waits for Wi-Fi).
    virtual void ShowCellularDataConfirmation(std::function<void(const CellularAnswer&)> done);
    // Removes a downloaded pack from the device. Default: nothing (the
    // shipped file is not ours to delete).
    virtual void RemoveAssetPack(const std::string& /*pack*/) {}
};

// ---- social login and cloud save -------------------------------------------------------

// The cloud record the cloud-save choice compares with the local progress.
struct CloudSaveRecord {
    std::int32_t level = 0;  // levels passed
    std::int32_t gold = 0;
    std::string uptime;      // when it was uploaded, as the cloud keeps it
};

class LobbySocial {
public:
    virtual ~LobbySocial() = default;
    virtual bool IsLoggedIn() { return false; }
    // The settings' social button: log in, or log out (and rebuild the
    // friends' leaderboard when there is one).
    virtual void Login() {}
    virtual void Logout() {}
    // Loads the logged-in player's cloud save and, when it belongs to another
    // install, opens the cloud-save choice (LoadArchiveWindow).
    virtual void WaitLoadCloudConfig() {}
    // The loaded cloud record; none by default.
    virtual std::optional<CloudSaveRecord> ServerRecord() { return std::nullopt; }
    // The choice: take the cloud copy (restarts at "MainScene"), or keep the
    // local progress and upload it.
    virtual void GetServerData() {}
    virtual void GetLoaclData() {}
};

// ---- the story -------------------------------------------------------------------------

class LobbyStory {
public:
    virtual ~LobbyStory() = default;
    // The mission ids of the story scene, passed or not, in tree order.
    virtual std::vector<std::int32_t> MissionsOfPlot(std::int32_t /*plotId*/) { return {}; }
    // The record table "Plot" was cleared or replaced.
    virtual void PlotTableReplaced() {}
    // PlotMgr.SetShowPlotMgrOnFirstGame: the house page starts the new
    // player's opening story; true when it did. False while there is no
    // house page: the lobby then runs as for a player who has seen the
    // opening but marks none of its steps done, so it still comes once the
    // house page exists.
    virtual bool SetShowPlotMgrOnFirstGame() { return false; }
    // The back key with no window open: true when the house page took it
    // (PlotMgr.CheckQuitPlotMgr). Default: never.
    virtual bool TakesBackKey() { return false; }
    // The lobby now shows `page` (LevelScene::EMPage as a number).
    virtual void OnLobbyPageChanged(std::int32_t /*page*/) {}
    // PlotMgr.OnPloting(): a decoration step is playing on the house page.
    virtual bool IsPloting() { return false; }
    // PlotMgr.bIsClearupState: the house page is in its decorating state.
    virtual bool IsClearupState() { return false; }
    // PlotMgr.bClearuping: the house page is clearing up after a step.
    virtual bool IsClearuping() { return false; }
    // PlotMgr.MinPlotCost(): tickets of the cheapest open mission, -1 when none.
    virtual std::int32_t MinPlotCost() { return -1; }
    // Whether a drag that begins on the house page, moving `dx` screen pixels
    // sideways, belongs to the house page's room rather than to the paged
    // view.
    virtual bool HoldsPageDrag(float /*dx*/) { return false; }
    // PlotSysUseTip.IsCanShowTip and Tip: the story's hint on the main page.
    virtual bool PlotTipCanShow() { return false; }
    virtual void ShowPlotTip() {}

    // What the story tutorial (LevelSceneGuid) needs of the house page's
    // mission buttons. The first mission button the page shows, null when
    // none does; its child "fx_ui_hand_new" is the guide's hand.
    virtual engine::GameObject* FirstMissionButton() { return nullptr; }
    // MissionTipBT.setNotShowNormalState: the button waits in its guided look.
    virtual void HoldMissionButton(engine::GameObject* /*button*/) {}
    // MissionTipBT.OnNormalStateClickCB: the button's press, as the player's.
    virtual void PressMissionButton(engine::GameObject* /*button*/) {}
    // World positions of the button's tool icon and of its item, where the
    // step 3 hand starts and ends.
    virtual engine::Vec3 MissionToolPos(engine::GameObject* button);
    virtual engine::Vec3 MissionItemPos(engine::GameObject* button);

    // ---- the developer panel ----
    // MissionMgr.Reset: the missions are scanned again on their next use.
    virtual void ResetMissions() {}
    // Opens the story guide (PlotGuideWindow).
    virtual void OpenPlotGuide() {}
    // Starts the story again and passes every mission with design 1 until
    // `plot` is the current plot, or no mission is left to pass.
    virtual void PassToPlot(std::int32_t /*plot*/) {}
};

// ---- the lobby's tutorials -------------------------------------------------------------

// The default is the lobby's own tutorial (LevelSceneGuid) while a lobby
// scene has one, else none is running.
class LobbyGuide {
public:
    virtual ~LobbyGuide() = default;
    // LevelSceneGuid.isGuiding: a lobby tutorial holds the buttons.
    virtual bool IsGuiding();
    // bPlotGuid1 and isOpen: the guide points at the play button.
    virtual bool GuidesPlayButton();
    // LevelSceneGuid.GuidClick(): the guided button was pressed.
    virtual void GuidClick();
    // LevelSceneGuid.enableTopButtons().
    virtual void EnableTopButtons();
    // LevelSceneGuid.ClickPlotGuid31(): the ticket counter was pressed.
    virtual void ClickPlotGuid31();
};

// ---- the lobby's analytics -------------------------------------------------------------

class LobbyAnalytics {
public:
    virtual ~LobbyAnalytics() = default;
    // AliyunLog.EventLog(type, state), e.g. ("starschest", "clickicon").
    virtual void EventLog(const std::string& /*type*/, const std::string& /*state*/) {}
    // ADAgent.ODTrackUserAdd / ODTrackUserSet: "logindays:1", "isdebug:2", ...
    virtual void TrackUserAdd(const std::string& /*text*/) {}
    virtual void TrackUserSet(const std::string& /*text*/) {}
    // The team and rank lines of the bottom buttons ("chick", "Click").
    virtual void TeamLog(const std::string& /*type*/) {}
    virtual void RankLog(const std::string& /*type*/) {}
    // OndelLog.PropLog(event, source, item, count, isAdd, kind).
    virtual void PropLog(const std::string& /*event*/, const std::string& /*source*/, std::int32_t /*item*/,
                         std::int32_t /*count*/, bool /*isAdd*/, const std::string& /*kind*/) {}
};

// ---- windows of the layers below the lobby ---------------------------------------------

class LobbyWindows {
public:
    virtual ~LobbyWindows() = default;
    // Opens the window of that class name ("TicketTipWindow", ...). Default:
    // LobbyStandInWindow, titled with the name.
    virtual void Open(const std::string& windowName);
    // UIManager.OpenTreasureChest: the star chest (1) or the level chest (2).
    // Default: the chest window when a layer registered its class (whoever
    // registered the windows service), else the stand-in titled
    // "TreasureChestWindow".
    virtual void OpenTreasureChest(std::int32_t chestType);
};

// A window that answers the lobby's back key itself while it is the top
// window of the Normal layer: a guide that must not be left, a close button
// of its own. True when it used or ignores the key; false to be closed as on
// its close button.
class LobbyBackKeyHandler {
public:
    virtual ~LobbyBackKeyHandler() = default;
    virtual bool OnLobbyBackKey() = 0;
};

// ---- the team page -----------------------------------------------------------------------

class LobbyTeam {
public:
    virtual ~LobbyTeam() = default;
    // The lobby scene has started, after its own set-up; `lobbyRoot` holds
    // the page "TeamPage". Once per lobby scene.
    virtual void InitTeamManager(engine::GameObject* /*lobbyRoot*/) {}
};

class LobbyServices {
public:
    static LobbyTeam& Team();
    static void SetTeam(std::shared_ptr<LobbyTeam> team);
    static LobbyWindows& Windows();
    static void SetWindows(std::shared_ptr<LobbyWindows> windows);
    // The registered windows service itself, for a layer that adds its own
    // windows in front of it.
    static std::shared_ptr<LobbyWindows> WindowsShared();
    static HttpClient& Http();
    static PackDelivery& Delivery();
    static LobbySocial& Social();
    static LobbyStory& Story();
    static LobbyGuide& Guide();
    static LobbyAnalytics& Analytics();
    static void SetGuide(std::shared_ptr<LobbyGuide> guide);
    static void SetAnalytics(std::shared_ptr<LobbyAnalytics> analytics);
    // Null puts the default back.
    static void SetHttp(std::shared_ptr<HttpClient> client);
    static void SetDelivery(std::shared_ptr<PackDelivery> delivery);
    static void SetSocial(std::shared_ptr<LobbySocial> social);
    static void SetStory(std::shared_ptr<LobbyStory> story);
};
