#pragma once
// The one service through which the game makes sound: music on numbered
// channels with fades, and short effects by clip name (the audio table's
// `name` column), each effect on a free source from a pool that grows as
// needed and is trimmed back to 10 every 4 s.
//
// The manager is a component on the persistent object "[AudioManager]", made
// by Init (every static operation makes it on first use when Init has not run
// yet) and advanced once per frame by its own Update. Three volumes (total,
// music, effects) are kept in the record table "GameSettingData" and written
// only by SaveVolume.
//
// Repeat rule: a second play of the same clip name less than 301 ms after the
// last recorded start is skipped, unless nowPlay is set (which neither checks
// nor records). The gap is measured on the engine's monotonic clock, so moving
// the wall clock (or its 12-hour face turning from 12 to 1) never silences a
// clip.
//
// All state belongs to the current runtime and goes with it.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/Audio.h"
#include "engine/GameObject.h"
#include "engine/Math.h"

enum class AudioPlayState : std::int32_t { Playing = 0, Pause = 1, Stop = 2 };
enum class VolumeFadeType : std::int32_t { FadeIn = 0, FadeOut = 1, FadeOut2In = 2 };
enum class VolumeFadeStateType : std::int32_t { FadeIn = 0, FadeOut = 1, Delay = 2, Complete = 3 };

// One sound source and what the manager knows of it. The source's volume is
// always totleVolume x volumeScale (ResetVolume; both setters apply it).
class AudioAsset {
public:
    engine::Ref<engine::AudioSource> audioSource;
    std::string assetName;  // the clip name last given to it
    AudioPlayState playState = AudioPlayState::Stop;

    float totleVolume() const { return totleVolume_; }
    void SetTotleVolume(float v);
    float volumeScale() const { return volumeScale_; }
    void SetVolumeScale(float v);  // clamped to 0..1
    void ResetVolume();

    // The source's own volume (0 when the source is gone).
    float Volume() const;
    void SetVolume(float v);
    bool IsPlaying() const;
    bool IsValid() const { return static_cast<bool>(audioSource); }

private:
    float totleVolume_ = 1;
    float volumeScale_ = 1;
};

using AudioAssetPtr = std::shared_ptr<AudioAsset>;
using AudioAssetCallBack = std::function<void(AudioAsset&)>;

// One running fade. fadeTime is in seconds (<= 0 becomes 0.000001); delayTime
// is the pause between the fade-out and the fade-in of a FadeOut2In.
class VolumeFadeData {
public:
    AudioAssetPtr au;
    float fadeTime = 0;
    float tempVolume = 0;
    float delayTime = 0;
    VolumeFadeType fadeType = VolumeFadeType::FadeIn;
    VolumeFadeStateType fadeState = VolumeFadeStateType::FadeIn;
    AudioAssetCallBack fadeCompleteCallBack;
    AudioAssetCallBack fadeOutCompleteCallBack;
};

class AudioPlayerBase {
public:
    // New sources go on the owner's object.
    explicit AudioPlayerBase(engine::Behaviour* owner);
    virtual ~AudioPlayerBase() = default;
    AudioPlayerBase(const AudioPlayerBase&) = delete;
    AudioPlayerBase& operator=(const AudioPlayerBase&) = delete;

    engine::Ref<engine::Behaviour> mono;
    int maxSFXAudioAssetNum = 10;
    float musicVolume = 1;  // effective volume given to music sources
    float sfxVolume = 1;    // effective volume given to effect sources

    // Running fades in the order they were added (at most one per source).
    std::vector<std::unique_ptr<VolumeFadeData>> fadeData;
    std::vector<AudioAssetPtr> deleteAssets;
    std::deque<std::unique_ptr<VolumeFadeData>> catcheData;

    virtual void SetMusicVolume(float volume) { musicVolume = volume; }
    virtual void SetSFXVolume(float volume) { sfxVolume = volume; }

    // A new, stopped source on `on` with the given starting total volume.
    AudioAssetPtr CreateAudioAsset(engine::GameObject* on, float totleVolume);

    // The play every other play goes through: the repeat rule (unless nowPlay),
    // the clip from the cache ("Audio/" + name on a miss), loop, the delayed
    // start, state Playing and the caller's scale. False when the repeat rule
    // skipped it.
    bool PlayClip(AudioAsset& au, const std::string& audioName, bool isLoop, float volumeScale, float delay,
                  bool nowPlay = false);

    // Runs the actions of the fade running on the source, if any, at once: its
    // fade-out action, then its completion action. The record stays.
    void SettleFade(const AudioAssetPtr& au);
    // Starts a fade on the source. A fade already running on it is ended first
    // (SettleFade).
    void VolumeFade(const AudioAssetPtr& au, VolumeFadeType fadeType, float fadeTime, float delay = 0,
                    AudioAssetCallBack fadeCompleteCallBack = {}, AudioAssetCallBack fadeOutCompleteCallBack = {});
    // Music on a channel's source: the same clip fades back in, a stopped source
    // starts the clip with a fade-in, a playing one fades out into the new clip.
    void StartMusic(const AudioAssetPtr& music, const std::string& audioName, bool isLoop, float volumeScale,
                    float fadeTime, float delay);
    // One frame of every fade, by the scaled frame time.
    void UpdateFade();
    const VolumeFadeData* FindFade(const AudioAsset& au) const;

protected:
    // A source gone or finished (and not paused) becomes Stop.
    static void RefreshState(AudioAsset& au);

private:
    static bool FadeInStep(VolumeFadeData& d, float dt);
    static bool FadeOutStep(VolumeFadeData& d, float dt);
};

class Audio2DPlayer : public AudioPlayerBase {
public:
    using AudioPlayerBase::AudioPlayerBase;

    std::map<int, AudioAssetPtr> bgMusicDic;
    std::vector<AudioAssetPtr> sfxList;
    std::vector<AudioAssetPtr> clearList;

    void SetMusicVolume(float volume) override;
    void SetSFXVolume(float volume) override;

    void PlayMusic(int channel, const std::string& audioName, bool isLoop = true, float volumeScale = 1,
                   float fadeTime = 0.5f, float delay = 0);
    void StopMusic(int channel, float fadeTime = 0.5f);
    void PauseMusic(int channel, bool isPause, float fadeTime = 0.5f);
    void PauseMusicAll(bool isPause, float fadeTime = 0.5f);
    void StopMusicAll();
    void PauseSFXAll(bool isPause);

    // The first stopped effect source, else a new one.
    AudioAssetPtr GetEmptyAudioAssetFromSFXList();
    AudioAssetPtr PlaySFX(const std::string& name, float volumeScale = 1, float delay = 0, bool nowPlay = false);
    // Looped, stopped playTime + 0.2 s later by a one-shot timer.
    AudioAssetPtr PlaySFXLoop(const std::string& name, float playTime, float volumeScale = 1, bool nowPlay = false);
    // Destroys stopped effect sources while more than maxSFXAudioAssetNum exist.
    void ClearMoreAudioAsset();

    AudioAssetPtr MusicAsset(int channel) const;
};

// Sources on owner objects: music per owner and channel, effects attached to
// an owner or played at a position on a temporary object.
class Audio3DPlayer : public AudioPlayerBase {
public:
    using AudioPlayerBase::AudioPlayerBase;

    struct OwnerSources {
        engine::Ref<engine::GameObject> owner;
        std::map<int, AudioAssetPtr> music;
        std::vector<AudioAssetPtr> sfx;
    };
    std::vector<OwnerSources> owners;

    void SetMusicVolume(float volume) override;
    void SetSFXVolume(float volume) override;

    void PlayMusic(engine::GameObject* owner, const std::string& audioName, int channel = 0, bool isLoop = true,
                   float volumeScale = 1, float fadeTime = 0.5f, float delay = 0);
    void PauseMusic(engine::GameObject* owner, int channel, bool isPause, float fadeTime = 0.5f);
    void StopMusic(engine::GameObject* owner, int channel, float fadeTime = 0.5f);
    void PlaySFX(engine::GameObject* owner, const std::string& name, float volumeScale = 1, float delay = 0);
    // On a temporary object at the position, destroyed once the clip is done.
    void PlaySFX(engine::Vec3 position, const std::string& name, float volumeScale = 1, float delay = 0);
    void ReleaseAudio(engine::GameObject* owner);
    // Forgets owners that no longer exist.
    void ClearDestroyObjectData();
};

class AudioPlayManager : public engine::Behaviour {
public:
    static constexpr const char* ObjectName = "[AudioManager]";
    static constexpr const char* RecordTable = "GameSettingData";
    static constexpr const char* TotleVolumeKey = "TotleVolume";
    static constexpr const char* MusicVolumeKey = "MusicVolume";
    static constexpr const char* SFXVolumeKey = "SFXVolume";
    // A repeat of one clip name sooner than this after its recorded start is
    // skipped (unless nowPlay).
    static constexpr std::int64_t RepeatGapMillis = 301;
    static constexpr float ClearInterval = 4;

    // Makes "[AudioManager]" with the manager and its two players, keeps it
    // across scene changes and reads the three volumes. Runs once per runtime;
    // later calls return the same manager.
    static AudioPlayManager* Init();
    static AudioPlayManager* Instance();
    static Audio2DPlayer& a2DPlayer();
    static Audio3DPlayer& a3DPlayer();

    // The usual sound call: one play of the clip on a free effect source.
    static void PlaySFX2D(const std::string& name, bool nowPlay = false, float volumeScale = 1);
    // Looped, stopped playTime + 0.2 s later (the stop is set even when the
    // repeat rule skipped the play).
    static void PlaySFX2D(const std::string& name, float playTime, bool nowPlay = false, float volumeScale = 1);
    static void PlayMusic2D(const std::string& name, int channel, float volumeScale = 1, bool isLoop = true,
                            float fadeTime = 0.5f, float delay = 0);
    // Fades the channel out and stops it; nothing for a stopped or unused one.
    static void StopMusic2D(int channel, float fadeTime = 0.5f);
    static void PauseMusic2D(int channel, bool isPause, float fadeTime = 0.5f);
    static void PauseMusicAll2D(bool isPause, float fadeTime = 0.5f);
    static void StopMusicAll2D();
    static void PauseSFXAll2D(bool isPause);

    static void PlayMusic3D(engine::GameObject* owner, const std::string& name, int channel = 0, float volumeScale = 1,
                            bool isLoop = true, float fadeTime = 0.5f, float delay = 0);
    static void PauseMusic3D(engine::GameObject* owner, int channel, bool isPause, float fadeTime = 0.5f);
    static void StopMusic3D(engine::GameObject* owner, int channel, float fadeTime = 0.5f);
    static void PlaySFX3D(engine::GameObject* owner, const std::string& name, float volumeScale = 1, float delay = 0);
    static void PlaySFX3D(engine::Vec3 position, const std::string& name, float volumeScale = 1, float delay = 0);
    static void ReleaseAudio3D(engine::GameObject* owner);

    // Puts the clip into the cache without playing it.
    static void LoadMusic(const std::string& name);
    // The cached clip of a name (null when never loaded or not found); loads
    // "Audio/" + name when not cached (or cached as not found).
    static std::shared_ptr<const engine::AudioClip> GetAudioClip(const std::string& name);

    // Setting clamps to 0..1 and passes the effective volumes (music x total,
    // effects x total) to the players; reading gives the set value.
    static float TotleVolume();
    static void SetTotleVolume(float v);
    static float MusicVolume();
    static void SetMusicVolume(float v);
    static float SFXVolume();
    static void SetSFXVolume(float v);
    static void SaveVolume();

    // The monotonic millisecond at which each clip name last started (repeat
    // rule), and the clip cache (null: looked for and not found).
    static std::unordered_map<std::string, std::int64_t>& dPlayeTime();
    static std::unordered_map<std::string, std::shared_ptr<const engine::AudioClip>>& dClips();

    float runTimeCount = 0;  // seconds until the next pool clean-up

protected:
    void Update() override;
    void OnDestroy() override;

private:
    std::unique_ptr<Audio2DPlayer> m_2D;
    std::unique_ptr<Audio3DPlayer> m_3D;
};
