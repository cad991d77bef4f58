#pragma once
// Audio: clips by resource path ("Audio/click"), sources that play them, one
// listener volume.
//
// The engine keeps every sound's time itself, on unscaled real time (times the
// pitch), so headless runs behave exactly like windowed ones: a source stops
// being `isPlaying` once its clip's length has passed, unless it loops. A mixer
// back end (AudioBackend) only mirrors what the service decides; the default is
// none, which is silence.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/Delegate.h"
#include "engine/GameObject.h"

namespace engine {

class Runtime;
class AudioSource;

class AudioClip {
public:
    // Length of a clip that has no file, or whose file's length cannot be read.
    static constexpr float kDefaultLength = 1.0f;

    // "Audio/<name>": always gives a clip. Without a file (.wav, .ogg, .mp3 under
    // assets/Resources) it is a silent stand-in of kDefaultLength, logged once
    // per path. Clips are cached per runtime.
    static std::shared_ptr<const AudioClip> Load(const std::string& path);

    const std::string& name() const { return name_; }  // last part of the path
    const std::string& path() const { return path_; }
    const std::optional<std::filesystem::path>& file() const { return file_; }
    float length() const { return length_; }
    bool missing() const { return !file_; }

private:
    friend class AudioService;
    std::string name_, path_;
    std::optional<std::filesystem::path> file_;
    float length_ = kDefaultLength;
};

using VoiceId = std::uint64_t;

// A real mixer behind the service. Called on the main thread only, from the
// service's calls and its once-a-frame update; it must not call back into the
// engine. Volumes are final (listener, source and one-shot scale applied), 0..1.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    // Starts `clip` on a new voice from `offset` seconds in.
    virtual void Play(VoiceId voice, const AudioClip& clip, float offset, bool loop, float volume, float pitch) = 0;
    virtual void Stop(VoiceId voice) = 0;
    virtual void Pause(VoiceId voice, bool paused) = 0;
    virtual void SetVolume(VoiceId voice, float volume) = 0;
    // The clip's length when the back end can tell (it decoded the file).
    virtual std::optional<float> Length(const AudioClip& /*clip*/) { return std::nullopt; }
    virtual void Update() {}
};

// The windowed game's mixer: SDL2_mixer on the default output device. Chunks
// start from their beginning (no seeking) and pitch is not applied; the
// service's clock still decides when a sound ends. Returns null (and logs) when
// no audio device opens. Needs SDL2_mixer linked into the program.
std::unique_ptr<AudioBackend> MakeSdlMixerBackend();

// The runtime's audio: rt.Service<AudioService>().
class AudioService {
public:
    explicit AudioService(Runtime& rt);
    ~AudioService();
    AudioService(const AudioService&) = delete;
    AudioService& operator=(const AudioService&) = delete;

    // Replaces the back end (null: silence); voices already playing stay silent.
    void SetBackend(std::unique_ptr<AudioBackend> backend);
    AudioBackend* backend() const { return backend_.get(); }

    std::shared_ptr<const AudioClip> LoadClip(const std::string& path);

    float listenerVolume() const { return listenerVolume_; }
    void SetListenerVolume(float v);

    // Voices now sounding (or waiting for their delay); for tests and tools.
    int VoiceCount() const { return static_cast<int>(voices_.size()); }

    // Advances every voice by realDelta seconds; called after LateUpdate.
    void Tick(float realDelta);

private:
    friend class AudioSource;
    struct Voice {
        VoiceId id = 0;
        ObjectId source;
        std::shared_ptr<const AudioClip> clip;
        bool loop = false;
        bool oneShot = false;
        bool paused = false;
        bool started = false;  // false while waiting for its delay
        float volumeScale = 1;
        double delay = 0;
        double time = 0;
    };
    VoiceId StartVoice(const AudioSource& src, std::shared_ptr<const AudioClip> clip, bool loop, bool oneShot,
                       float volumeScale, double delay, double offset);
    void StopVoice(VoiceId id);
    void StopVoicesOf(ObjectId source);
    void PauseVoicesOf(ObjectId source, bool paused);
    void RefreshVolumesOf(ObjectId source);
    Voice* FindVoice(VoiceId id);
    float VolumeOf(const Voice& v) const;
    void BackendStart(Voice& v);
    double ReadLength(const std::filesystem::path& file, const AudioClip& clip);

    Runtime& rt_;
    std::unique_ptr<AudioBackend> backend_;
    std::unordered_map<std::string, std::shared_ptr<const AudioClip>> clips_;
    std::set<std::string> reportedMissing_;
    std::vector<Voice> voices_;
    VoiceId nextVoice_ = 1;
    float listenerVolume_ = 1;
    Delegate<>::Handle hook_ = 0;
};

// Template properties: "clip" (resource path), "loop", "volume", "pitch",
// "mute". A source without a clip plays nothing. Disabling it stops it.
class AudioSource : public Behaviour {
public:
    ~AudioSource() override;
    void Load(const nlohmann::json& props) override;

    const std::shared_ptr<const AudioClip>& clip() const { return clip_; }
    void SetClip(std::shared_ptr<const AudioClip> clip) { clip_ = std::move(clip); }
    void SetClip(const std::string& path) { clip_ = AudioClip::Load(path); }

    bool loop() const { return loop_; }
    void SetLoop(bool on) { loop_ = on; }
    float volume() const { return volume_; }
    void SetVolume(float v);  // clamped to 0..1
    float pitch() const { return pitch_; }
    void SetPitch(float p) { pitch_ = p < 0 ? 0 : p; }
    bool mute() const { return mute_; }
    void SetMute(bool on);

    // Plays the clip from its start (again, when already playing).
    void Play();
    // Plays after `seconds` of real time; isPlaying is true while it waits.
    void PlayDelayed(float seconds);
    // A sound on its own voice that does not touch the clip, time or isPlaying;
    // Stop and Pause take it too.
    void PlayOneShot(const std::shared_ptr<const AudioClip>& clip, float volumeScale = 1);
    void Stop();
    void Pause();
    void UnPause();

    bool isPlaying() const;
    // Seconds into the clip; setting it while playing jumps there.
    float time() const;
    void SetTime(float seconds);

protected:
    void OnDisable() override;

private:
    friend class AudioService;
    AudioService* Service() const;
    std::shared_ptr<const AudioClip> clip_;
    bool loop_ = false;
    float volume_ = 1;
    float pitch_ = 1;
    bool mute_ = false;
    VoiceId voice_ = 0;  // the clip's own voice
};

// The ears of the scene; its volume scales every sound.
class AudioListener : public Behaviour {
public:
    static float volume();
    static void SetVolume(float v);  // clamped to 0..1
};

}  // namespace engine
