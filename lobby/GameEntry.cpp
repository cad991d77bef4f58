/*
 * Builds the one persistent entry object and drives the game's start from it. Init registers the
 * data services and creates the object; Awake publishes the instance and hooks it into the
 * framework; Start runs the start steps, reads the volumes and launches the address lookup as a
 * routine. The splash picture sits in a per-runtime service, from where ChangeScene hands it to
 * the transition overlay. The sound switches always decide from the stored records, and the fields
 * on the instance only mirror them.
 */
#include "lobby/GameEntry.h"

#include <memory>

#include <nlohmann/json.hpp>

#include "data/DataTables.h"
#include "data/FrameworkTables.h"
#include "data/Startup.h"
#include "data/UserData.h"
#include "engine/Clock.h"
#include "engine/Log.h"
#include "engine/Runtime.h"
#include "engine/Screen.h"
#include "engine/Time.h"
#include "engine/Tween.h"
#include "framework/ApplicationManager.h"
#include "framework/AudioPlayManager.h"
#include "framework/CountDownTimerManager.h"
#include "framework/DebugHelper.h"
#include "framework/FrameworkServices.h"
#include "framework/RecordManager.h"
#include "framework/UIManager.h"
#include "level/LevelServices.h"
#include "framework/GameSettings.h"
#include "lobby/TransitionManager.h"

namespace {

struct EntryState {
    explicit EntryState(engine::Runtime&) {}
    engine::SpritePtr loadingBG;
};

EntryState& State() { return engine::Runtime::Get().Service<EntryState>(); }

// The framework's view of the entry: the latch and the scene change.
class GameEntryServices : public EntryServices {
public:
    // The latch lives on the entry while there is one. Without an entry both calls fall back to
    // the base class, so a read and a write made at the same moment use the same place.
    bool IsButtonDown() override {
        GameEntry* e = GameEntry::Instance();
        return e ? e->isButtonDown : EntryServices::IsButtonDown();
    }
    void SetButtonDown(bool down) override {
        if (GameEntry* e = GameEntry::Instance()) e->isButtonDown = down;
        else EntryServices::SetButtonDown(down);
    }
    void ChangeScene(const std::string& sceneName) override { GameEntry::ChangeScene(sceneName); }
};

std::string Clip(data::AudioKey key) {
    return data::DataAudio::Instance().GetContentByKeyAndType(key, data::AudioType::name);
}

float StoredVolume(const char* key) { return RecordManager::GetFloatRecord(GameEntry::SoundTable, key, 1); }

}  // namespace

const engine::SpritePtr& GameEntry::loadingBG() { return State().loadingBG; }

void GameEntry::Init() {
    // The test rests on s_instance, which Awake fills. A repeated call returns here, before any
    // service is registered a second time.
    if (Instance()) return;
    // The layers below register what the framework asks of them first: the
    // hub's launch already reads the player's state and the texts.
    data::RegisterServices();
    data::RegisterFrameworkTables();
    RegisterWindowServices();

    engine::GameObject* go = engine::GameObject::Create(ObjectName);
    engine::DontDestroyOnLoad(go);
    go->AddComponent<GameEntry>();
    // The countdown manager shares the persistent object, so running countdowns outlive scene
    // changes. One that already exists is kept.
    if (!CountDownTimerManager::Instance()) go->AddComponent<CountDownTimerManager>();
    State().loadingBG = engine::Sprite::Load(SplashSprite);
    UIManager::Init();
    AudioPlayManager::Init();
}

void GameEntry::Awake() {
    s_instance.Set(this);
    engine::Time::SetTargetFrameRate(60);
    // Set in Awake so that the framework can reach the latch and the scene change before Start
    // runs its steps.
    FrameworkServices::SetEntry(std::make_shared<GameEntryServices>());
}

void GameEntry::Start() {
    try {
        ApplicationManager::Init();
        data::RunStartupSteps();
    } catch (const std::exception& e) {
        // A build without its shipped data cannot run: stop here, before the
        // player's state is touched any further.
        startError_ = e.what();
        engine::Log::Error("the game cannot start: " + startError_);
        engine::Runtime::Get().RequestQuit();
        // Nothing below runs after a failure: no music is loaded, the volume fields keep their
        // default of 1 and no lookup starts.
        return;
    }
    AudioPlayManager::LoadMusic(Clip(data::AudioKey::bg_music_level));
    AudioPlayManager::LoadMusic(Clip(data::AudioKey::bg_music_game1));
    AudioPlayManager::LoadMusic(Clip(data::AudioKey::bg_music_game2));
    MusicVolume = StoredVolume(AudioPlayManager::MusicVolumeKey);
    SFXVolume = StoredVolume(AudioPlayManager::SFXVolumeKey);
    engine::Tweens::Move(transform(), {0, 0, 0}, 0.1f);
    gameStartTime = LocalTicks();
    // The lookup runs over later frames, so a slow server does not hold up the start.
    StartRoutine(IGetIPData());
}

void GameEntry::OnApplicationFocus(bool focused) {
    LevelServices::Shop().AliyunLoginLog(focused ? "entergame" : "leavegame");
}

void GameEntry::ChangeScene(const std::string& sceneName) {
    // The check comes before SceneName is written, so a wrong name leaves the earlier target in
    // place.
    if (!engine::Runtime::Get().HasScene(sceneName)) {
        engine::Log::Error("GameEntry.ChangeScene: no scene ->" + sceneName + "<-");
        return;
    }
    ApplicationManager::SceneName() = sceneName;
    TransitionManager::Get()->LoadSceneIn(ApplicationManager::LoadingScene, loadingBG());
}

bool GameEntry::GetFullWindow() {
    const int w = engine::Screen::width();
    // The width test guards the division, and a zero width counts as not tall. For example 2340 by
    // 1080 gives 2.17 and is tall, while 1920 by 1080 gives 1.78 and is not.
    return w > 0 && static_cast<float>(engine::Screen::height()) / static_cast<float>(w) > kTallScreenRatio;
}

// Reads the record rather than the field and refreshes the field on the way, so the answer is
// right even before an entry exists.
bool GameEntry::GetMusic() {
    const float v = StoredVolume(AudioPlayManager::MusicVolumeKey);
    if (GameEntry* e = Instance()) e->MusicVolume = v;
    return v > 0;
}

bool GameEntry::GetSFX() {
    const float v = StoredVolume(AudioPlayManager::SFXVolumeKey);
    if (GameEntry* e = Instance()) e->SFXVolume = v;
    return v > 0;
}

void GameEntry::SetMusic() {
    // Any volume above 0 counts as on: a stored 0.4 goes to 0, and the next call goes to 1, not
    // back to 0.4. The save below matters because GetMusic decides the next switch from the
    // record.
    AudioPlayManager::SetMusicVolume(GetMusic() ? 0.0f : 1.0f);
    AudioPlayManager::SaveVolume();
}

void GameEntry::SetSFX() {
    AudioPlayManager::SetSFXVolume(GetSFX() ? 0.0f : 1.0f);
    AudioPlayManager::SaveVolume();
}

std::int64_t GameEntry::LocalTicks() {
    constexpr std::int64_t kEpochTicks = 621355968000000000LL;  // 1970-01-01 in ticks from 0001-01-01
    const std::int64_t ms = engine::Clock::NowMillis();
    // The offset is in seconds and is asked for the same instant as the time. With ms = 1000 and
    // an offset of 3600 the sum is 3601000 ms, or 36010000000 ticks after the epoch.
    const std::int64_t offset = engine::Clock::UtcOffsetAt(ms / 1000);
    return kEpochTicks + (ms + offset * 1000) * 10000;
}

// ---- the IP lookup ----------------------------------------------------------------------

bool GameEntry::IsCountryCode(const std::string& text) {
    return text.size() == 2 && text[0] >= 'A' && text[0] <= 'Z' && text[1] >= 'A' && text[1] <= 'Z';
}

bool GameEntry::IsAddress(const std::string& text) {
    // The longest IPv6 text (with an IPv4 tail) has 45 characters.
    if (text.empty() || text.size() > 45) return false;
    // This tests characters, not structure. A word such as "cafe" is made of hex digits throughout
    // but fails because it holds neither a dot nor a colon.
    bool dot = false, colon = false;
    for (char c : text) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (c == '.') dot = true;
        else if (c == ':') colon = true;
        else if (!hex) return false;
    }
    return dot || colon;
}

void GameEntry::ApplyIpAnswer(const HttpAnswer& answer) {
    if (!answer.ok) {
        DebugHelper::Log("InitGame::IGetIPData(): " + answer.error);
        return;
    }
    // Both values are read into locals and checked before anything is stored, so a bad half never
    // replaces a good pair.
    std::string country, address;
    try {
        // A body that is not JSON, a missing key and a value that is not a text all throw, and all
        // end in the one catch below.
        const auto doc = nlohmann::json::parse(answer.body);
        country = doc.at("countryCode").get<std::string>();
        address = doc.at("query").get<std::string>();
    } catch (const std::exception& e) {
        DebugHelper::Log(std::string("InitGame::IGetIPData(): Error: ") + e.what());
        return;
    }
    if (!IsCountryCode(country) || !IsAddress(address)) {
        DebugHelper::Log("InitGame::IGetIPData(): Error: not a country and an address: " + country + " " + address);
        return;
    }
    auto& user = UserData::Instance();
    user.city = country;
    user.ip = address;
    RecordManager::SaveRecord(UserData::c_table, "city", country);
    RecordManager::SaveRecord(UserData::c_table, "ip", address);
}

engine::Routine GameEntry::IGetIPData() {
    const std::string address = GameSettings::Get(GameSettings::IpLookupAddress);
    if (address.empty()) {
        DebugHelper::Log("InitGame::IGetIPData(): no lookup address is set");
        co_return;
    }
    // Clears an answer left by an earlier run; the wait loop would otherwise end at once on the
    // old one.
    ipAnswer_.reset();
    // The answer may come after the entry is gone. The callback then finds no object and drops it.
    engine::Ref<GameEntry> self(this);
    LobbyServices::Http().Get(address + "/json", [self](const HttpAnswer& a) {
        if (GameEntry* e = self.Get()) e->ipAnswer_ = a;
    });
    while (!ipAnswer_) co_await engine::NextFrame{};
    ApplyIpAnswer(*ipAnswer_);
}
