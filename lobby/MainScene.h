#pragma once
// The first scene's controller, on the root object of "MainScene". The game
// opens here, and comes back after a language change or a cloud-save
// takeover. When it starts it fits the background to the screen, marks the
// lobby's next entry as the first of this run, reads the content version of
// the last fetch, picks the language from the system's on a first run and
// then checks the story's content pack: the version file, then the pack
// "plotasset" through the delivery service, with up to three attempts and
// the load-error window between them. Then it loads the lobby directly
// (no transition overlay), resetting the story of a brand-new player (the
// table "Plot" emptied, the story's first-time flags cleared, 2 tickets) and
// starting the cloud-save check of a logged-in player.
//
// While it is shown the bar under the picture follows the fetch and the text
// under it changes every second between "Download_r" and "Newtwork_open".
//
// Template properties: paths of "progressBar" (a filled image), "backImg"
// (the background) and "downloadText" (a text).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/GameObject.h"
#include "engine/Graphic.h"
#include "engine/Routine.h"
#include "level/LevelUI.h"

class PackRequest;

class MainScene : public engine::Behaviour {
public:
    // Records of the first scene ("UserData" table).
    static constexpr const char* InitGameKey = "initgame";                  // bool, default true
    static constexpr const char* BeginningPlotShownKey = "BeginningPlotShown";  // bool, default false
    static constexpr const char* VersionTable = "Version";
    static constexpr const char* VersionKey = "versionNo";
    static constexpr const char* PackName = "plotasset";
    static constexpr const char* VersionPath = "/family/version.json";
    // Attempts of a fetch before the lobby opens without the pack.
    static constexpr int kAttempts = 3;
    // A download without progress, or pending for this long, has failed.
    static constexpr double kStallSeconds = 300;
    static constexpr int kNewPlayerTickets = 2;

    static MainScene* Instance() { return s_instance.Get(); }

    engine::Ref<engine::Image> progressBar;
    engine::Ref<engine::GameObject> backImg;
    engine::Ref<engine::Text> downloadText;
    std::string versionUrl;
    std::int32_t lineVersion = 0;
    std::int32_t localVersion = 0;
    bool demandUpdate = false;
    float timer = 0;

    // The store's device path (version check, then the delivered pack); the
    // desktop runs it too. Off: the local-bundle routine of builds that ship
    // the pack file. For the current runtime.
    static bool DevicePath();
    static void SetDevicePath(bool device);

    // True while a mission of story scene 1 is not passed.
    static bool IsFirstPlotId();
    // The language code for a system language name ("Russian" -> "BE").
    static std::string LanguageCodeOf(const std::string& systemLanguage);
    // The version file's body as a content version: a decimal integer, white
    // space around it allowed; anything else is no answer.
    static std::optional<std::int32_t> ParseVersion(const std::string& body);

    // Opens the load-error window with this message.
    void ShowError(const std::string& content);
    // The scene's support button: the support desk's FAQ pages, for the level to play.
    void OnClickSupport();
    // Where the fetch stands: attempts made, and whether the lobby step ran.
    int attempts() const { return attempts_; }
    bool lobbyStepRan() const { return lobbyStepRan_; }

    void Load(const nlohmann::json& props) override;

protected:
    void Awake() override;
    void Start() override;
    void Update() override;

private:
    void FitBackground();
    void DefaultLanguage();
    void SetBar(float fill);
    bool SkipFetch() const;
    engine::Routine GetVerionFromAliyunOSS();
    engine::Routine LoadingPacket();
    engine::Routine LocalBundle();
    // Waits after a failed attempt until no window shows (the error closed).
    engine::Routine AfterFailure();
    engine::Routine ChangeToLevelScene();
    static void LoadLobby();

    std::string barPath_, backPath_, textPath_, supportPath_;
    int attempts_ = 0;
    bool lobbyStepRan_ = false;
    static inline StaticInstance<MainScene> s_instance;
};
