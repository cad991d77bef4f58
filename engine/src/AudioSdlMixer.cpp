// SDL2_mixer back end: plays the service's voices on mixer channels.
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "engine/Audio.h"
#include "engine/Log.h"
#include "engine/SharedLibrary.h"
#include "SdlLibrary.h"

namespace engine {
namespace {

// SDL2_mixer and the decoders it links (some thirty libraries) are opened when
// the window first asks for sound, not bound at every start: a headless run,
// silent, never pays for them. Only the calls below are used; SDL_mixer.h
// gives their types.
struct Mixer {
    // These pointers are filled by LoadMixer, so a call added here needs its bind line there as
    // well. Their types must match the declarations in SDL_mixer.h, since the calls go straight
    // through them.
    int (*OpenAudio)(int, Uint16, int, int);
    int (*AllocateChannels)(int);
    int (*HaltChannel)(int);
    void (*FreeChunk)(Mix_Chunk*);
    void (*CloseAudio)();
    int (*PlayChannelTimed)(int, Mix_Chunk*, int, int);
    int (*Volume)(int, int);
    void (*Pause)(int);
    void (*Resume)(int);
    int (*QuerySpec)(int*, Uint16*, int*);
    int (*Playing)(int);
    int (*Paused)(int);
    Mix_Chunk* (*LoadWAV_RW)(SDL_RWops*, int);
};

// The library once per process; null (with `why` said) when it cannot be
// opened or lacks a call we use.
const Mixer* LoadMixer(std::string& why) {
    return OpenLibraryOnce<Mixer>({"libSDL2_mixer-2.0.so.0", "libSDL2_mixer.so"}, "the sound library",
                                  [](SharedLibrary::Binder& bind, Mixer& mix) {
                                      bind(mix.OpenAudio, "Mix_OpenAudio");
                                      bind(mix.AllocateChannels, "Mix_AllocateChannels");
                                      bind(mix.HaltChannel, "Mix_HaltChannel");
                                      bind(mix.FreeChunk, "Mix_FreeChunk");
                                      bind(mix.CloseAudio, "Mix_CloseAudio");
                                      bind(mix.PlayChannelTimed, "Mix_PlayChannelTimed");
                                      bind(mix.Volume, "Mix_Volume");
                                      bind(mix.Pause, "Mix_Pause");
                                      bind(mix.Resume, "Mix_Resume");
                                      bind(mix.QuerySpec, "Mix_QuerySpec");
                                      bind(mix.Playing, "Mix_Playing");
                                      bind(mix.Paused, "Mix_Paused");
                                      bind(mix.LoadWAV_RW, "Mix_LoadWAV_RW");
                                      return std::string();
                                  },
                                  why);
}

// Gives each voice a mixer channel and remembers the pair in two maps, voiceOn_ and channelOf_,
// which mirror each other and must be changed together. A voice without a channel, because its
// sound was dropped or has ended, is ignored by Stop, Pause and SetVolume. Decoded sounds are kept
// by file path until the backend is destroyed.
class SdlMixerBackend final : public AudioBackend {
public:
    SdlMixerBackend() = default;
    SdlMixerBackend(const SdlMixerBackend&) = delete;
    SdlMixerBackend& operator=(const SdlMixerBackend&) = delete;

    // Goes step by step and sets a flag after each step that worked, so that the destructor undoes
    // just those after a failure halfway.
    bool Open() {
        std::string why;
        sdl_ = LoadSdl(why);
        // Tried only once SDL itself is there; otherwise `why` would lose the first reason.
        if (sdl_) mix_ = LoadMixer(why);
        if (!mix_) {
            Log::Warning("no audio: " + why);
            return false;
        }
        if (sdl_->InitSubSystem(SDL_INIT_AUDIO) != 0) {
            Log::Warning(std::string("no audio: ") + sdl_->GetError());
            return false;
        }
        subsystem_ = true;
        if (mix_->OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
            Log::Warning(std::string("no audio device: ") + sdl_->GetError());
            return false;
        }
        open_ = true;
        // At most 32 sounds can be heard together; Play drops the next one until a channel is
        // free.
        mix_->AllocateChannels(32);
        return true;
    }

    ~SdlMixerBackend() override {
        if (open_) {
            // Channels are silenced (-1 means all of them) before their chunks are freed, since a
            // playing channel still reads from its chunk.
            mix_->HaltChannel(-1);
            for (auto& [path, chunk] : chunks_)
                if (chunk) mix_->FreeChunk(chunk);
            mix_->CloseAudio();
        }
        if (subsystem_) sdl_->QuitSubSystem(SDL_INIT_AUDIO);
    }

    void Play(VoiceId voice, const AudioClip& clip, float /*offset*/, bool loop, float volume, float /*pitch*/) override {
        Mix_Chunk* chunk = Chunk(clip);
        if (!chunk) return;
        ForgetFinished();
        // The first -1 asks for any free channel and the last sets no time limit. For the loop
        // count, -1 repeats forever and 0 plays once.
        const int channel = mix_->PlayChannelTimed(-1, chunk, loop ? -1 : 0, -1);
        if (channel < 0) {
            // Said once per backend, because a busy scene could otherwise log it for every sound.
            if (!reportedBusy_) Log::Warning(std::string("sound dropped, every mixer channel is busy: ") + sdl_->GetError());
            reportedBusy_ = true;
            return;
        }
        // A channel can end between ForgetFinished and the call above, and is then handed out with
        // its old voice still listed. Without this line, stopping that old voice would cut the new
        // sound.
        if (auto old = voiceOn_.find(channel); old != voiceOn_.end()) channelOf_.erase(old->second);
        voiceOn_[channel] = voice;
        channelOf_[voice] = channel;
        // Set after the start because the channel is not known before. A channel keeps the volume
        // of its last sound, so this must be done for each one.
        mix_->Volume(channel, ToMixer(volume));
    }

    void Stop(VoiceId voice) override {
        // The service also stops voices that ran to their end, so a voice that has already lost
        // its channel is an ordinary case here.
        auto it = channelOf_.find(voice);
        if (it == channelOf_.end()) return;
        mix_->HaltChannel(it->second);
        voiceOn_.erase(it->second);
        channelOf_.erase(it);
    }

    void Pause(VoiceId voice, bool paused) override {
        auto it = channelOf_.find(voice);
        if (it == channelOf_.end()) return;
        if (paused) mix_->Pause(it->second);
        else mix_->Resume(it->second);
    }

    void SetVolume(VoiceId voice, float volume) override {
        auto it = channelOf_.find(voice);
        if (it != channelOf_.end()) mix_->Volume(it->second, ToMixer(volume));
    }

    std::optional<float> Length(const AudioClip& clip) override {
        Mix_Chunk* chunk = Chunk(clip);
        int freq = 0, channels = 0;
        Uint16 format = 0;
        // Chunks are converted to the device's format when loaded, so the length is worked out
        // from the opened device's figures and not from the file's.
        if (!chunk || !mix_->QuerySpec(&freq, &format, &channels) || freq <= 0 || channels <= 0) return std::nullopt;
        const int bytes = SDL_AUDIO_BITSIZE(format) / 8;
        if (bytes <= 0) return std::nullopt;
        // 352800 decoded bytes at 44100 Hz with 2 channels of 2 bytes each give 2 seconds.
        return static_cast<float>(static_cast<double>(chunk->alen) / (static_cast<double>(freq) * channels * bytes));
    }

private:
    // Maps 0 to 1 onto the mixer's 0 to 128, so 0.5 becomes 64.
    static int ToMixer(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME)); }

    // A channel that ended by itself may be handed to a new sound; drop its old
    // voice first so stopping that voice later cannot cut the new sound.
    void ForgetFinished() {
        for (auto it = voiceOn_.begin(); it != voiceOn_.end();) {
            if (!mix_->Playing(it->first) && !mix_->Paused(it->first)) {
                channelOf_.erase(it->second);
                it = voiceOn_.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Null when the device is not open, the clip has no file, or the file does not decode. The
    // chunk belongs to chunks_, so callers must not free it.
    Mix_Chunk* Chunk(const AudioClip& clip) {
        if (!open_ || !clip.file()) return nullptr;
        const std::string path = clip.file()->string();
        if (auto it = chunks_.find(path); it != chunks_.end()) return it->second;
        // The final 1 lets the mixer close the file handle itself. A file that cannot be opened
        // gives a null handle, which the mixer reports as a failed load.
        Mix_Chunk* chunk = mix_->LoadWAV_RW(sdl_->RWFromFile(path.c_str(), "rb"), 1);
        if (!chunk) Log::Warning("cannot decode sound ->" + path + "<-: " + sdl_->GetError());
        chunks_[path] = chunk;  // a failure is remembered too, so it is reported once
        return chunk;
    }

    const Sdl* sdl_ = nullptr;
    const Mixer* mix_ = nullptr;
    bool subsystem_ = false;
    bool open_ = false;
    bool reportedBusy_ = false;
    std::map<std::string, Mix_Chunk*> chunks_;
    std::map<int, VoiceId> voiceOn_;
    std::map<VoiceId, int> channelOf_;
};

}  // namespace

// Null means that no sound can be played, and the reason has been logged. The half-opened backend
// cleans up after itself as it goes out of scope.
std::unique_ptr<AudioBackend> MakeSdlMixerBackend() {
    auto backend = std::make_unique<SdlMixerBackend>();
    if (!backend->Open()) return nullptr;
    return backend;
}

}  // namespace engine
