// SDL2_mixer back end: plays the service's voices on mixer channels.
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "engine/Audio.h"
#include "engine/Log.h"

namespace engine {
namespace {

class SdlMixerBackend final : public AudioBackend {
public:
    SdlMixerBackend() = default;
    SdlMixerBackend(const SdlMixerBackend&) = delete;
    SdlMixerBackend& operator=(const SdlMixerBackend&) = delete;

    bool Open() {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            Log::Warning(std::string("no audio: ") + SDL_GetError());
            return false;
        }
        subsystem_ = true;
        if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
            Log::Warning(std::string("no audio device: ") + Mix_GetError());
            return false;
        }
        open_ = true;
        Mix_AllocateChannels(32);
        return true;
    }

    ~SdlMixerBackend() override {
        if (open_) {
            Mix_HaltChannel(-1);
            for (auto& [path, chunk] : chunks_)
                if (chunk) Mix_FreeChunk(chunk);
            Mix_CloseAudio();
        }
        if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    void Play(VoiceId voice, const AudioClip& clip, float /*offset*/, bool loop, float volume, float /*pitch*/) override {
        Mix_Chunk* chunk = Chunk(clip);
        if (!chunk) return;
        ForgetFinished();
        const int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
        if (channel < 0) {
            if (!reportedBusy_) Log::Warning(std::string("sound dropped, every mixer channel is busy: ") + Mix_GetError());
            reportedBusy_ = true;
            return;
        }
        if (auto old = voiceOn_.find(channel); old != voiceOn_.end()) channelOf_.erase(old->second);
        voiceOn_[channel] = voice;
        channelOf_[voice] = channel;
        Mix_Volume(channel, ToMixer(volume));
    }

    void Stop(VoiceId voice) override {
        auto it = channelOf_.find(voice);
        if (it == channelOf_.end()) return;
        Mix_HaltChannel(it->second);
        voiceOn_.erase(it->second);
        channelOf_.erase(it);
    }

    void Pause(VoiceId voice, bool paused) override {
        auto it = channelOf_.find(voice);
        if (it == channelOf_.end()) return;
        if (paused) Mix_Pause(it->second);
        else Mix_Resume(it->second);
    }

    void SetVolume(VoiceId voice, float volume) override {
        auto it = channelOf_.find(voice);
        if (it != channelOf_.end()) Mix_Volume(it->second, ToMixer(volume));
    }

    std::optional<float> Length(const AudioClip& clip) override {
        Mix_Chunk* chunk = Chunk(clip);
        int freq = 0, channels = 0;
        Uint16 format = 0;
        if (!chunk || !Mix_QuerySpec(&freq, &format, &channels) || freq <= 0 || channels <= 0) return std::nullopt;
        const int bytes = SDL_AUDIO_BITSIZE(format) / 8;
        if (bytes <= 0) return std::nullopt;
        return static_cast<float>(static_cast<double>(chunk->alen) / (static_cast<double>(freq) * channels * bytes));
    }

private:
    static int ToMixer(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME)); }

    // A channel that ended by itself may be handed to a new sound; drop its old
    // voice first so stopping that voice later cannot cut the new sound.
    void ForgetFinished() {
        for (auto it = voiceOn_.begin(); it != voiceOn_.end();) {
            if (!Mix_Playing(it->first) && !Mix_Paused(it->first)) {
                channelOf_.erase(it->second);
                it = voiceOn_.erase(it);
            } else {
                ++it;
            }
        }
    }

    Mix_Chunk* Chunk(const AudioClip& clip) {
        if (!open_ || !clip.file()) return nullptr;
        const std::string path = clip.file()->string();
        if (auto it = chunks_.find(path); it != chunks_.end()) return it->second;
        Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
        if (!chunk) Log::Warning("cannot decode sound ->" + path + "<-: " + Mix_GetError());
        chunks_[path] = chunk;  // a failure is remembered too, so it is reported once
        return chunk;
    }

    bool subsystem_ = false;
    bool open_ = false;
    bool reportedBusy_ = false;
    std::map<std::string, Mix_Chunk*> chunks_;
    std::map<int, VoiceId> voiceOn_;
    std::map<VoiceId, int> channelOf_;
};

}  // namespace

std::unique_ptr<AudioBackend> MakeSdlMixerBackend() {
    auto backend = std::make_unique<SdlMixerBackend>();
    if (!backend->Open()) return nullptr;
    return backend;
}

}  // namespace engine
