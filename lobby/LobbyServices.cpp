/*
 * Keeps the lobby's replaceable services in one state object of the runtime and hands them out by
 * reference. The getters read the current pointer and the setters swap it, so a caller that asks
 * again gets the newest registration, while a reference kept across a set may dangle. The defaults
 * answer on the spot: HTTP fails, a pack is read from disk but reported a frame late, windows open
 * through UIManager, and the guide calls are passed to the scene's LevelSceneGuid.
 */
#include "lobby/LobbyServices.h"

#include "framework/UIManager.h"
#include "lobby/LevelSceneGuid.h"
#include "lobby/LobbyWindows.h"
#include "lobby/SettingWindow.h"

#include "engine/Bundle.h"
#include "engine/ComponentRegistry.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/Runtime.h"
#include "engine/Time.h"
#include "framework/ApplicationManager.h"

namespace {

// Every pointer starts with a default object and the setters replace null by a new one, which is
// why the getters dereference without a check. A new service needs both halves of this.
struct LobbyServicesState {
    explicit LobbyServicesState(engine::Runtime&) {}
    std::shared_ptr<HttpClient> http = std::make_shared<HttpClient>();
    std::shared_ptr<PackDelivery> delivery = std::make_shared<PackDelivery>();
    std::shared_ptr<LobbySocial> social = std::make_shared<LobbySocial>();
    std::shared_ptr<LobbyStory> story = std::make_shared<LobbyStory>();
    std::shared_ptr<LobbyTeam> team = std::make_shared<LobbyTeam>();
    std::shared_ptr<LobbyWindows> windows = std::make_shared<LobbyWindows>();
    std::shared_ptr<LobbyGuide> guide = std::make_shared<LobbyGuide>();
    std::shared_ptr<LobbyAnalytics> analytics = std::make_shared<LobbyAnalytics>();
};

LobbyServicesState& State() { return engine::Runtime::Get().Service<LobbyServicesState>(); }

// The desktop's delivery: the pack is read from the streaming-assets folder
// when asked for and reported one frame later, as a load from disk would.
class FilePackRequest : public PackRequest {
public:
    // The whole read happens here and blocks the caller; only the result is held back. A request
    // made in frame 100 gets readyFrame_ 101, so it is unfinished for the rest of frame 100 and
    // done from frame 101 on.
    explicit FilePackRequest(const std::string& pack) : readyFrame_(engine::Time::frameCount() + 1) {
        const auto file = engine::Paths::StreamingAssetsPath() / pack;
        std::error_code ec;
        // The error_code overload makes a failing file query count as "no file" instead of
        // throwing out of the constructor.
        if (!std::filesystem::is_regular_file(file, ec)) {
            error_ = "no pack file ->" + file.string() + "<-";
            return;
        }
        try {
            auto contents = engine::Bundle::FromFile(file);
            bundle_ = std::make_shared<AssetBundle>(AssetBundle{pack, file, std::move(contents)});
        } catch (const engine::BundleError& e) {
            error_ = e.what();
        }
    }
    bool IsDone() const override { return engine::Time::frameCount() >= readyFrame_; }
    PackStatus Status() const override {
        // Tested first so that an outcome already known from the constructor does not show before
        // the frame in which Error and Bundle reveal it.
        if (!IsDone()) return PackStatus::Retrieving;
        // An empty error_ is the only mark of success, so a new failure path has to leave a text
        // there.
        return error_.empty() ? PackStatus::Available : PackStatus::Failed;
    }
    float DownloadProgress() const override { return IsDone() ? 1.0f : 0.0f; }
    std::string Error() const override { return IsDone() ? error_ : std::string(); }
    std::shared_ptr<AssetBundle> Bundle() const override { return IsDone() ? bundle_ : nullptr; }

private:
    long long readyFrame_;
    std::string error_;
    std::shared_ptr<AssetBundle> bundle_;
};

}  // namespace

void HttpClient::Get(const std::string&, std::function<void(const HttpAnswer&)> done) {
    // Runs the callback before Get returns, so a caller must have set up whatever `done` touches
    // before it calls.
    if (done) done(HttpAnswer{false, "", "no HTTP client"});
}

std::shared_ptr<PackRequest> PackDelivery::RetrieveAssetBundle(const std::string& pack) {
    return std::make_shared<FilePackRequest>(pack);
}

void PackDelivery::ShowCellularDataConfirmation(std::function<void(const CellularAnswer&)> done) {
    // The empty error together with false means asked and declined, which differs from a question
    // that could not be asked.
    if (done) done(CellularAnswer{"", false});
}

HttpClient& LobbyServices::Http() { return *State().http; }
PackDelivery& LobbyServices::Delivery() { return *State().delivery; }
LobbySocial& LobbyServices::Social() { return *State().social; }
LobbyStory& LobbyServices::Story() { return *State().story; }
LobbyTeam& LobbyServices::Team() { return *State().team; }
void LobbyServices::SetTeam(std::shared_ptr<LobbyTeam> team) {
    State().team = team ? std::move(team) : std::make_shared<LobbyTeam>();
}

void LobbyServices::SetHttp(std::shared_ptr<HttpClient> client) {
    State().http = client ? std::move(client) : std::make_shared<HttpClient>();
}

void LobbyServices::SetDelivery(std::shared_ptr<PackDelivery> delivery) {
    State().delivery = delivery ? std::move(delivery) : std::make_shared<PackDelivery>();
}

void LobbyServices::SetSocial(std::shared_ptr<LobbySocial> social) {
    State().social = social ? std::move(social) : std::make_shared<LobbySocial>();
}

void LobbyServices::SetStory(std::shared_ptr<LobbyStory> story) {
    State().story = story ? std::move(story) : std::make_shared<LobbyStory>();
}

LobbyWindows& LobbyServices::Windows() { return *State().windows; }
// Returns an owner, so a wrapper can keep forwarding to the previous service after SetWindows has
// put the wrapper in its place.
std::shared_ptr<LobbyWindows> LobbyServices::WindowsShared() { return State().windows; }

void LobbyServices::SetWindows(std::shared_ptr<LobbyWindows> windows) {
    State().windows = windows ? std::move(windows) : std::make_shared<LobbyWindows>();
}

void LobbyWindows::Open(const std::string& windowName) {
    if (windowName == "SettingWindow") {
        UIManager::OpenUIWindow<SettingWindow>();
        return;
    }
    if (auto* standIn = UIManager::OpenUIWindow<LobbyStandInWindow>()) standIn->SetTitle(windowName);
}

void LobbyWindows::OpenTreasureChest(std::int32_t chestType) {
    // The class is looked up by name, so this layer needs no chest window of its own. With it
    // registered, chest type 2 goes to UIManager as 2; without it the fallback passes through the
    // virtual Open and the number is dropped.
    if (engine::ComponentRegistry::Find(UIManager::TreasureChestWindowName)) UIManager::OpenTreasureChest(chestType);
    else Open(UIManager::TreasureChestWindowName);
}

LobbyGuide& LobbyServices::Guide() { return *State().guide; }
LobbyAnalytics& LobbyServices::Analytics() { return *State().analytics; }

void LobbyServices::SetGuide(std::shared_ptr<LobbyGuide> guide) {
    State().guide = guide ? std::move(guide) : std::make_shared<LobbyGuide>();
}

void LobbyServices::SetAnalytics(std::shared_ptr<LobbyAnalytics> analytics) {
    State().analytics = analytics ? std::move(analytics) : std::make_shared<LobbyAnalytics>();
}

// ---- the lobby's tutorials and the story's mission buttons ------------------------------

bool LobbyGuide::IsGuiding() {
    // The instance is fetched anew on every call, here and in the methods below, so no pointer
    // outlives the scene that holds the tutorial.
    const LevelSceneGuid* guide = LevelSceneGuid::Instance();
    return guide && guide->isGuiding;
}
bool LobbyGuide::GuidesPlayButton() {
    const LevelSceneGuid* guide = LevelSceneGuid::Instance();
    return guide && guide->bPlotGuid1 && guide->isOpen;
}
void LobbyGuide::GuidClick() {
    if (LevelSceneGuid* guide = LevelSceneGuid::Instance()) guide->GuidClick();
}
void LobbyGuide::EnableTopButtons() {
    if (LevelSceneGuid* guide = LevelSceneGuid::Instance()) guide->enableTopButtons();
}
void LobbyGuide::ClickPlotGuid31() {
    if (LevelSceneGuid* guide = LevelSceneGuid::Instance()) guide->ClickPlotGuid31();
}

engine::Vec3 LobbyStory::MissionToolPos(engine::GameObject* button) {
    // A null button gives the zero vector, which a caller cannot tell from a button standing at
    // the origin.
    return button ? button->transform()->position() : engine::Vec3{};
}
engine::Vec3 LobbyStory::MissionItemPos(engine::GameObject* button) {
    return button ? button->transform()->position() : engine::Vec3{};
}
