/*
 * Runs the loading screen: it settles the language, decides whether the story pack must be
 * fetched, fetches it with retries and hands over to the lobby. Load stores paths, Awake turns
 * them into references, and Start launches one of two coroutines. The device route compares
 * versions and then runs LoadingPacket; the local route reads a bundle file. Both end in
 * ChangeToLevelScene, with or without a pack. The members attempts_, lineVersion and demandUpdate
 * carry state between the steps, and the pack reaches the lobby through ApplicationManager.
 */
#include "lobby/MainScene.h"

#include <algorithm>
#include <utility>

#include <nlohmann/json.hpp>

#include "data/UserData.h"
#include "engine/Canvas.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/Bundle.h"
#include "engine/RectTransform.h"
#include "engine/Runtime.h"
#include "engine/Screen.h"
#include "engine/SystemInfo.h"
#include "engine/Time.h"
#include "framework/ApplicationManager.h"
#include "framework/LanguageManager.h"
#include "framework/LanguageWindow.h"
#include "framework/RecordManager.h"
#include "framework/StringUtils.h"
#include "framework/Timer.h"
#include "framework/UIManager.h"
#include "level/LevelServices.h"
#include "lobby/GameEntry.h"
#include "engine/Selectable.h"
#include "framework/GameSettings.h"
#include "lobby/LobbyServices.h"
#include "lobby/LobbyWindows.h"
#include "lobby/SettingsBridge.h"

namespace {

// The choice of route is kept in a runtime service and not in the scene object, so it can be set
// before the scene exists and does not reset when the scene loads again.
struct MainSceneState {
    explicit MainSceneState(engine::Runtime&) {}
    bool devicePath = true;
};

MainSceneState& State() { return engine::Runtime::Get().Service<MainSceneState>(); }

// The story's first-time flags a brand-new player starts without.
constexpr const char* kStoryFlags[] = {"BeginningPlotShown", "PlotGuid_02",   "PlotGuid_02_1", "PlotGuid_02_2",
                                       "PlotGuid_03",        "PlotGuid_03_1", "PlotGuid_03_2", "PlotGuid_03_3",
                                       "PlotGuid_03_4",      "Plot_ticket_Guid", "Plot_PlayWindow_Guid"};

// Both the mission checks and the new-player reset use this table, so cleaning it also makes the
// missions below read as not passed.
constexpr const char* kPlotTable = "Plot";

// Mission 3 is looked up as "MissionIsPass_1_3"; a missing record counts as not passed.
bool PlotOneMissionPassed(std::int32_t id) {
    return RecordManager::GetBoolRecord(kPlotTable, "MissionIsPass_1_" + std::to_string(id), false);
}

// False for an empty mission list. This is not the opposite of IsFirstPlotId: with missions 1 and
// 2 and only 1 passed, both are true.
bool AnyPlotOneMissionPassed() {
    const auto ids = LobbyServices::Story().MissionsOfPlot(1);
    return std::any_of(ids.begin(), ids.end(), PlotOneMissionPassed);
}

// A missing record reads as true, so an install with no saved data counts as new.
bool StoredInitGame() { return RecordManager::GetBoolRecord(UserData::c_table, MainScene::InitGameKey, true); }

double Now() { return engine::Time::realtimeSinceStartupAsDouble(); }

std::string Text(const char* key) { return LanguageManager::GetTextByKey(key); }

}  // namespace

bool MainScene::DevicePath() { return State().devicePath; }
void MainScene::SetDevicePath(bool device) { State().devicePath = device; }

void MainScene::Load(const nlohmann::json& p) {
    Behaviour::Load(p);
    barPath_ = levelui::PathProp(p, "progressBar");
    backPath_ = levelui::PathProp(p, "backImg");
    textPath_ = levelui::PathProp(p, "downloadText");
    supportPath_ = levelui::PathProp(p, "supportBtn");
}

void MainScene::Awake() {
    s_instance.Set(this);
    engine::GameObject* self = gameObject();
    progressBar = engine::Ref<engine::Image>(levelui::Find<engine::Image>(self, barPath_));
    backImg = engine::Ref<engine::GameObject>(levelui::Resolve(self, backPath_));
    downloadText = engine::Ref<engine::Text>(levelui::Find<engine::Text>(self, textPath_));
    // The button is optional, and an empty path is not looked up at all. The handler holds a Ref
    // and tests it, so a click after the scene is gone does nothing.
    if (auto* support = supportPath_.empty() ? nullptr : levelui::Find<engine::Button>(self, supportPath_))
        support->onClick.Add([me = engine::Ref<MainScene>(this)] {
            if (me) me->OnClickSupport();
        });
}

// A player stuck on the loading bar reaches the support desk's answers here.
void MainScene::OnClickSupport() { SettingsBridge::Get().ShowFAQs(UserData::Instance().GetUserSelectLevel()); }

// One open mission is enough for true. It is false when every mission is passed, and also when the
// list is empty.
bool MainScene::IsFirstPlotId() {
    const auto ids = LobbyServices::Story().MissionsOfPlot(1);
    return std::any_of(ids.begin(), ids.end(), [](std::int32_t id) { return !PlotOneMissionPassed(id); });
}

// Names are matched exactly, including case. A name not listed here gets "EN".
std::string MainScene::LanguageCodeOf(const std::string& l) {
    if (l == "Belarusian" || l == "Russian") return "BE";
    if (l == "Chinese" || l == "ChineseSimplified") return "CN";
    if (l == "ChineseTraditional") return "CNC";
    if (l == "French") return "FR";
    if (l == "German") return "DE";
    if (l == "Italian") return "ITA";
    if (l == "Japanese") return "JP";
    if (l == "Portuguese") return "PT";
    if (l == "Spanish") return "ES";
    return "EN";
}

// The digit test comes before the parse so that signs, points and trailing text are refused: "
// 12\n" gives 12, while "-3", "1.2" and an empty body give no version.
std::optional<std::int32_t> MainScene::ParseVersion(const std::string& body) {
    const std::string t(StringUtils::Trim(body));
    if (t.empty() || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    return StringUtils::ParseInt(t);
}

void MainScene::Start() {
    FitBackground();
    LevelServices::Shop().AddEvent(data::AdjustEventKey::LoadingStart_Newuser);
    UserData::Instance().initGame = true;
    // Has to be read before the version coroutine starts, which compares it with the server's
    // number. 0 means no fetch was ever recorded, so any positive server version is newer.
    localVersion = RecordManager::GetIntRecord(VersionTable, VersionKey, 0);
    // The once-per-process progress repair and streak reset ran when the
    // entry started (data::CommitCachedProgress); a restart here keeps both.
    DefaultLanguage();
    SetBar(0);
    if (DevicePath()) StartRoutine(GetVerionFromAliyunOSS());
    else StartRoutine(LocalBundle());
}

// The first second of each two-second cycle shows one text, the second the other. The text is
// looked up every frame, so it follows the language in force.
void MainScene::Update() {
    timer += engine::Time::deltaTime();
    if (timer > 2) timer = 0;
    levelui::SetText(downloadText.Get(), Text(timer < 1 ? "Download_r" : "Newtwork_open"));
}

void MainScene::FitBackground() {
    engine::GameObject* back = backImg.Get();
    if (!back) return;
    auto* rect = back->GetComponent<engine::RectTransform>();
    auto* canvas = back->GetComponentInParent<engine::Canvas>();
    if (!rect || !canvas) return;
    const float s = canvas->scaleFactor();
    const engine::Vec2 size = rect->sizeDelta();
    if (s <= 0 || size.x <= 0 || size.y <= 0) return;
    // The larger ratio wins, so the picture covers the screen and may overflow on the other axis.
    // A 1080x1920 picture at canvas scale 1 on a 1080x2400 screen gives max(1, 1.25) = 1.25. The
    // check above keeps zero sizes out of the division.
    const float a = std::max(float(engine::Screen::width()) / (size.x * s), float(engine::Screen::height()) / (size.y * s));
    back->transform()->SetLocalScale({a, a, 1});
}

void MainScene::DefaultLanguage() {
    // Only a first run takes the system's language: once a code is stored
    // (the language window's choice among them) it stands, even before the
    // opening story has been shown.
    if (RecordManager::GetBoolRecord(UserData::c_table, BeginningPlotShownKey, false)) return;
    if (!RecordManager::GetStringRecord(UserData::c_table, LanguageManager::RecordKey, "").empty()) return;
    LanguageWindow::ResetLanguage();
    RecordManager::SaveRecord(UserData::c_table, LanguageManager::RecordKey,
                              LanguageCodeOf(engine::SystemInfo::Language()));
}

void MainScene::SetBar(float fill) {
    if (engine::Image* bar = progressBar.Get()) bar->SetFillAmount(fill);
}

// No fetch for a new player, for one who still has a story scene 1 mission open, or when a pack is
// already held. LoadingPacket lets demandUpdate override this answer; LocalBundle takes it as it
// is.
bool MainScene::SkipFetch() const {
    return (StoredInitGame() && UserData::Instance().GetUserLevel() == 0) || IsFirstPlotId() ||
           ApplicationManager::plotResource() != nullptr;
}

// The window opens asynchronously, so the message is captured by value and handed over once the
// window exists.
void MainScene::ShowError(const std::string& content) {
    UIManager::OpenUIAsync<LoadErrWindow>([content](UIWindowBase* w, const ObjectArray&) {
        if (auto* err = dynamic_cast<LoadErrWindow*>(w)) err->InitContent(content);
    });
}

// Ends in LoadingPacket whatever the check gives. An empty address leaves the answer unset and
// logs nothing; a refused address, a failed request or an unreadable body logs a warning and keeps
// the local version.
engine::Routine MainScene::GetVerionFromAliyunOSS() {
    versionUrl = GameSettings::Get(GameSettings::ContentVersionAddress);
    std::optional<HttpAnswer> answer;
    if (versionUrl.empty()) {
        // No version file is set: the local number stands.
    } else if (!versionUrl.starts_with("https://")) {
        // The content version decides whether the pack is removed and fetched
        // again, so it is only taken from a server that proves who it is.
        answer = HttpAnswer{false, "", "the version address is not https: " + versionUrl};
    } else {
        // The result sits in shared storage because the callback may arrive after this coroutine
        // is gone; a reference to a local would then dangle. The loop below polls it once per
        // frame.
        auto box = std::make_shared<std::optional<HttpAnswer>>();
        LobbyServices::Http().Get(versionUrl + VersionPath, [box](const HttpAnswer& a) { *box = a; });
        while (!*box) co_await engine::NextFrame{};
        answer = **box;
    }
    std::optional<std::int32_t> version;
    if (answer && answer->ok) {
        version = ParseVersion(answer->body);
        if (!version) answer = HttpAnswer{false, "", "the version file is not a number: '" + answer->body + "'"};
    }
    if (version) {
        lineVersion = *version;
        // With 3 stored and 5 on the server, the held pack is dropped and the delivered one
        // removed, so the fetch cannot be satisfied by old content. An equal or lower server
        // number changes nothing.
        if (localVersion < lineVersion) {
            demandUpdate = true;
            ApplicationManager::SetPlotResource(nullptr);
            LobbyServices::Delivery().RemoveAssetPack(PackName);
        }
    } else {
        if (answer) engine::Log::Warning("mainscene::Get error " + answer->error);
        // Makes a later save of lineVersion write back the number already stored, so a failed
        // check cannot raise the recorded version.
        lineVersion = localVersion;
    }
    co_await LoadingPacket();
}

// The error window opens asynchronously, so the half second gives it time to appear; polling at
// once could find no window and retry behind it. The attempt is counted only after the windows
// have closed.
engine::Routine MainScene::AfterFailure() {
    ShowError(Text("LoadFail_e1"));
    co_await engine::WaitForSeconds{0.5f};
    while (UIManager::IsHasUIShowing()) co_await engine::WaitForSeconds{0.1f};
    ++attempts_;
}

engine::Routine MainScene::LoadingPacket() {
    // A newer version forces the fetch even where it would be skipped, since the old pack has just
    // been removed.
    if (SkipFetch() && !demandUpdate) {
        co_await ChangeToLevelScene();
        co_return;
    }
    std::shared_ptr<AssetBundle> bundle;
    // attempts_ goes 0, 1, 2 and the loop stops at 3. The last failure also shows the error window
    // and waits for it before the lobby opens.
    while (attempts_ < kAttempts) {
        auto request = LobbyServices::Delivery().RetrieveAssetBundle(PackName);
        co_await engine::WaitForSeconds{0.1f};
        bool timedOut = false;
        if (request->IsDone()) {
            // The pack was ready almost at once, so there is no progress to follow; the bar is
            // walked up to 0.9 in steps of 0.05, one per frame.
            for (float v = 0.05f; v <= 0.9f; v += 0.05f) {
                SetBar(std::min(v, 0.9f));
                co_await engine::NextFrame{};
            }
        } else {
            double lastChange = Now();
            float lastProgress = 0;
            // Two clocks run side by side: lastChange marks the last movement of the progress, and
            // pendingFrom to pendingTo spans an unbroken stay in Pending or Retrieving.
            double pendingFrom = Now(), pendingTo = Now();
            while (true) {
                if (request->IsDone()) break;
                const PackStatus status = request->Status();
                if (status == PackStatus::Failed) break;
                if (status == PackStatus::WaitingForWifi) {
                    auto box = std::make_shared<std::optional<CellularAnswer>>();
                    LobbyServices::Delivery().ShowCellularDataConfirmation([box](const CellularAnswer& a) { *box = a; });
                    while (!*box) co_await engine::NextFrame{};
                    // An error or a refusal ends the attempt without setting timedOut, so the
                    // check after the loop decides by the request's own error and bundle.
                    if (!(*box)->error.empty() || !(*box)->accepted) break;
                    while (request->Status() == PackStatus::WaitingForWifi) co_await engine::NextFrame{};
                    // Both clocks restart here, so time spent on the question or waiting for the
                    // state to change does not count as a stall.
                    pendingFrom = pendingTo = lastChange = Now();
                } else {
                    // In other states both ends move together and the span stays near zero. In
                    // Pending or Retrieving only the end moves, so the span grows even while
                    // progress is made.
                    if (status != PackStatus::Pending && status != PackStatus::Retrieving) pendingFrom = Now();
                    pendingTo = Now();
                }
                const float progress = request->DownloadProgress();
                // The download fills the bar to 0.9 at most; the last tenth is left for
                // ChangeToLevelScene, which sets it to 1.
                SetBar(progress * 0.9f);
                if (progress != lastProgress) {
                    lastProgress = progress;
                    lastChange = Now();
                }
                // Either clock is enough. Entering Pending at 10 s and still being there at 311 s
                // gives a span of 301, above the limit of 300.
                if (Now() - lastChange > kStallSeconds || pendingTo - pendingFrom > kStallSeconds) {
                    timedOut = true;
                    break;
                }
                co_await engine::NextFrame{};
            }
        }
        // A request that ended without a bundle (declined over cellular data,
        // or gone quiet without an error) is a failed attempt too: the lobby
        // must not record this content version as fetched.
        bundle = timedOut || !request->Error().empty() ? nullptr : request->Bundle();
        if (bundle) break;
        engine::Log::Warning("mainscene: fetch of the pack failed: " +
                             (timedOut ? std::string("no progress for 300 s") : request->Error()));
        co_await AfterFailure();
    }
    // Sent after a fetch whether it succeeded or ran out of attempts; the skip path above returns
    // before it.
    LevelServices::Shop().AddEvent(data::AdjustEventKey::EM1_opening_pass_user);
    if (bundle) {
        ApplicationManager::SetPlotResource(bundle);
        // Saved only with a bundle in hand, so the stored number stands for content that did
        // arrive.
        RecordManager::SaveRecord(VersionTable, VersionKey, lineVersion);
    }
    // Without the pack the stored version stays, so the next start fetches
    // again; the lobby's own later load of the bundle may still find it.
    co_await ChangeToLevelScene();
}

// Uses the same attempts and error window as the device route, but neither compares nor records a
// content version.
engine::Routine MainScene::LocalBundle() {
    if (SkipFetch()) {
        co_await ChangeToLevelScene();
        co_return;
    }
    std::shared_ptr<AssetBundle> bundle;
    while (attempts_ < kAttempts) {
        const auto file = engine::Paths::StreamingAssetsPath() / PackName;
        float counter = 0;
        // The load completes over a frame, as an asynchronous read does.
        counter += 0.001f;
        SetBar(std::min(counter, 1.0f) * 0.1f);
        co_await engine::NextFrame{};
        try {
            bundle = std::make_shared<AssetBundle>(AssetBundle{PackName, file, engine::Bundle::FromFile(file)});
        } catch (const engine::BundleError& e) {
            engine::Log::Warning(std::string("mainscene: the local pack did not load: ") + e.what());
            // The failure is only noted here, because C++ does not allow co_await inside a catch
            // block; the wait follows after the try.
            bundle = nullptr;
        }
        if (bundle) break;
        co_await AfterFailure();
    }
    if (bundle) {
        ApplicationManager::SetPlotResource(bundle);
        co_await engine::NextFrame{};
    }
    co_await ChangeToLevelScene();
}

void MainScene::LoadLobby() {
    ApplicationManager::SceneName() = ApplicationManager::LevelScene;
    engine::Runtime::Get().LoadScene(ApplicationManager::LevelScene);
}

// The common last step of both routes. It reports the start, then either loads the lobby at once
// or resets the story first and loads it after a short delay.
engine::Routine MainScene::ChangeToLevelScene() {
    lobbyStepRan_ = true;
    auto& shop = LevelServices::Shop();
    shop.OndelLaunchAndUserExit("home", "None");
    shop.AliyunLoginLog("startgame");
    if (GameEntry* entry = GameEntry::Instance()) entry->gameStartTime = GameEntry::LocalTicks();

    auto& user = UserData::Instance();
    // A player who decorated in the opening and quit before level 1 is not
    // new any more: the room and the tickets stay.
    const bool newPlayer = StoredInitGame() && user.GetUserLevel() == 0 && !AnyPlotOneMissionPassed();
    // Needs all three signs: the stored flag, level 0 and no mission passed. Level 0 with one
    // mission passed takes the direct path and keeps its progress.
    if (!newPlayer) {
        SetBar(1);
        LoadLobby();
    } else {
        user.initGame = false;
        // The table is emptied before the story service is told of it, so the service is not
        // notified while the old records are still there.
        RecordManager::CleanRecord(kPlotTable);
        LobbyServices::Story().PlotTableReplaced();
        // Only flags that are set get written back as false; unset ones already read as false.
        for (const char* flag : kStoryFlags)
            if (RecordManager::GetBoolRecord(UserData::c_table, flag, false))
                RecordManager::SaveRecord(UserData::c_table, flag, false);
        const engine::Ref<MainScene> self(this);
        // The scene may be gone when the timer fires, so only the bar depends on the reference.
        // The tickets and the lobby load do not need the scene and happen either way.
        Timer::DelayCallBack(0.2f, [self] {
            if (MainScene* scene = self.Get()) scene->SetBar(1);
            UserData::Instance().AddUserTicket(kNewPlayerTickets);
            LoadLobby();
        });
    }
    // Applies to new and returning players alike: a logged-in player whose "RandomID" is missing
    // or 0 starts the cloud check.
    if (LobbyServices::Social().IsLoggedIn() && RecordManager::GetIntRecord("Facebook", "RandomID", 0) == 0)
        LobbyServices::Social().WaitLoadCloudConfig();
    co_await engine::NextFrame{};
}
