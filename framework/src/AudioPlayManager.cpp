/*
 * Plays music and sound effects through one lasting manager object, which is made on first use.
 * Static calls go to a 2D player, with one music source per channel and a pool of effect sources,
 * or to a 3D player, which keeps the same for each owner object. Both build on a common base that
 * starts clips, turns down quick repeats and keeps at most one fade per source. The manager's
 * Update() steps those fades and now and then drops spare sources. Volumes are three settings in
 * shared state; their products are pushed to the players, and each source multiplies in its own
 * scale.
 */
#include "framework/AudioPlayManager.h"

#include <algorithm>
#include <cmath>

#include "engine/Clock.h"
#include "engine/Log.h"
#include "engine/Runtime.h"
#include "engine/Time.h"
#include "framework/RecordManager.h"
#include "framework/Timer.h"

namespace {

// Kept outside the manager component, so the clip cache and the play times outlive a destroyed
// manager and last until teardown.
struct AudioState {
    engine::Ref<AudioPlayManager> instance;
    // Clip name to the monotonic time in milliseconds of its last accepted start, shared by the 2D
    // and 3D players.
    std::unordered_map<std::string, std::int64_t> playTime;
    // A null entry marks a name that was not found at its last load.
    std::unordered_map<std::string, std::shared_ptr<const engine::AudioClip>> clips;
    float totleVolume = 1;
    float musicVolume = 1;
    float sfxVolume = 1;
};

std::unique_ptr<AudioState> g_audio;

// Made on first use. Each creation registers its own teardown, so a use after a teardown starts
// from fresh state.
AudioState& State() {
    if (!g_audio) {
        g_audio = std::make_unique<AudioState>();
        engine::RegisterTeardown([] { g_audio.reset(); });
    }
    return *g_audio;
}

// NaN and infinities become full volume. They are tested first because std::clamp would hand a NaN
// back unchanged.
float Clamp01(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 1.0f; }

// Takes the place of a zero or negative fade time, since the fade steps divide by it.
constexpr float kMinFadeTime = 0.000001f;

}  // namespace

// ---- sources ----------------------------------------------------------------------

void AudioAsset::SetTotleVolume(float v) {
    // Takes the product worked out by the manager, not a single setting, and writes the new level
    // to the source at once.
    totleVolume_ = v;
    ResetVolume();
}

void AudioAsset::SetVolumeScale(float v) {
    volumeScale_ = Clamp01(v);
    ResetVolume();
}

// The level a source has outside a fade: a product of 0.8 with a scale of 0.5 gives 0.4.
void AudioAsset::ResetVolume() { SetVolume(totleVolume_ * volumeScale_); }

float AudioAsset::Volume() const {
    if (auto* s = audioSource.Get()) return s->volume();
    return 0;
}

void AudioAsset::SetVolume(float v) {
    if (auto* s = audioSource.Get()) s->SetVolume(v);
}

bool AudioAsset::IsPlaying() const {
    auto* s = audioSource.Get();
    return s && s->isPlaying();
}

// ---- player base ------------------------------------------------------------------

AudioPlayerBase::AudioPlayerBase(engine::Behaviour* owner) : mono(owner) {}

// Without an object the asset has no source, and the calls that go through the source then do
// nothing. The volume is set after the source is attached, or the new source would not get it.
AudioAssetPtr AudioPlayerBase::CreateAudioAsset(engine::GameObject* on, float totleVolume) {
    auto au = std::make_shared<AudioAsset>();
    if (on) au->audioSource = engine::Ref<engine::AudioSource>(on->AddComponent<engine::AudioSource>());
    au->SetTotleVolume(totleVolume);
    return au;
}

// The end of a clip is not reported here, so a state of Playing is put right only when someone
// asks. A paused source is not playing either and must keep its state, or the pool would hand it
// out.
void AudioPlayerBase::RefreshState(AudioAsset& au) {
    if (!au.IsValid() || (!au.IsPlaying() && au.playState != AudioPlayState::Pause)) au.playState = AudioPlayState::Stop;
}

// Returns false, with the source left as it was, when the same clip was started less than
// RepeatGapMillis ago. With nowPlay the gap is neither tested nor restarted.
bool AudioPlayerBase::PlayClip(AudioAsset& au, const std::string& audioName, bool isLoop, float volumeScale,
                               float delay, bool nowPlay) {
    if (!nowPlay) {
        // Measured on the monotonic clock: the wall clock may be moved by the
        // player, and its 12-hour face drops from 12:59 to 1:00, either of
        // which would make a time-of-day difference negative and silence the
        // clip for hours.
        const std::int64_t now = engine::Clock::MonotonicMillis();
        auto& times = AudioPlayManager::dPlayeTime();
        if (auto it = times.find(audioName);
            it != times.end() && now - it->second < AudioPlayManager::RepeatGapMillis)
            return false;
        // Only an accepted start moves the time. With tries at 0, 0.6 and 1.1 gaps the second is
        // refused, and the third plays because it is measured from the first.
        times[audioName] = now;
    }
    au.assetName = audioName;
    auto clip = AudioPlayManager::GetAudioClip(audioName);
    if (auto* s = au.audioSource.Get()) {
        s->SetClip(clip);
        s->SetLoop(isLoop);
        s->PlayDelayed(std::max(0.0f, delay));
    }
    au.playState = AudioPlayState::Playing;
    // Writes the full level to the source, which is why a change of clip in the middle of a fade
    // has to set the fade's level again afterwards.
    au.SetVolumeScale(volumeScale);
    return true;
}

// At most one record exists per source, so the first match is the only one; null means that no
// fade is running.
const VolumeFadeData* AudioPlayerBase::FindFade(const AudioAsset& au) const {
    for (const auto& d : fadeData)
        if (d->au.get() == &au) return d.get();
    return nullptr;
}

// Ends the fade of a source early by running its pending actions. The record itself stays in the
// list, without actions, for VolumeFade() to fill again. A FadeOut2In cut during its fade-out thus
// starts its new clip here.
void AudioPlayerBase::SettleFade(const AudioAssetPtr& au) {
    VolumeFadeData* data = nullptr;
    for (auto& d : fadeData)
        if (d->au == au) data = d.get();
    if (!data) return;
    // What the running fade would have done at its end happens now. Its
    // fade-out action is taken first so that it never runs twice (it is
    // cleared once it has run at the end of a fade-out).
    auto fadeOutDone = std::move(data->fadeOutCompleteCallBack);
    auto complete = std::move(data->fadeCompleteCallBack);
    data->fadeOutCompleteCallBack = nullptr;
    data->fadeCompleteCallBack = nullptr;
    // The record is not touched from here on, since an action may start fades and change the list.
    // The order is that of a fade running to its end: change of clip first, completion last.
    if (fadeOutDone) fadeOutDone(*au);
    if (complete) complete(*au);
}

// Starts a fade, replacing one already running on the source. The delay is used by FadeOut2In
// alone, as the silence between the two halves. The fade-out action belongs to that type as well
// and runs at its turning point; the completion action runs at the end of any type.
void AudioPlayerBase::VolumeFade(const AudioAssetPtr& au, VolumeFadeType fadeType, float fadeTime, float delay,
                                 AudioAssetCallBack fadeCompleteCallBack, AudioAssetCallBack fadeOutCompleteCallBack) {
    if (!au) return;
    // The running fade is cut short; its record, when an action left it in
    // place, is used again.
    SettleFade(au);
    VolumeFadeData* data = nullptr;
    for (auto& d : fadeData)
        if (d->au == au) data = d.get();
    if (!data) {
        std::unique_ptr<VolumeFadeData> made;
        // Finished records are used again before new ones are allocated.
        if (!catcheData.empty()) {
            made = std::move(catcheData.front());
            catcheData.pop_front();
        } else {
            made = std::make_unique<VolumeFadeData>();
        }
        data = made.get();
        fadeData.push_back(std::move(made));
    }
    // Every field has to be set here, because a recycled or settled record still holds values from
    // its last fade.
    data->au = au;
    data->fadeType = fadeType;
    data->fadeTime = fadeTime <= 0 ? kMinFadeTime : fadeTime;
    // Only FadeOut2In goes by this state later; like a plain fade-out it begins by going down.
    data->fadeState = fadeType == VolumeFadeType::FadeIn ? VolumeFadeStateType::FadeIn : VolumeFadeStateType::FadeOut;
    data->fadeCompleteCallBack = std::move(fadeCompleteCallBack);
    data->fadeOutCompleteCallBack = std::move(fadeOutCompleteCallBack);
    // The fade goes on from the present level: a fade-in begun while the source stands at 0.3
    // rises from 0.3, not from 0.
    data->tempVolume = au->Volume();
    data->delayTime = delay;
}

// Returns true once the fade is over. A source that has never been given a clip is over at once.
bool AudioPlayerBase::FadeInStep(VolumeFadeData& d, float dt) {
    AudioAsset& au = *d.au;
    if (au.assetName.empty()) {
        au.ResetVolume();
        return true;
    }
    // Full volume after half the fade time.
    const float target = au.totleVolume() * au.volumeScale();
    // With a target of 0.8, a fade time of 1 s and frames of 0.1 s, each step adds 0.16, so a rise
    // from 0 takes about five steps, or 0.5 s.
    d.tempVolume += dt * 2 * target / d.fadeTime;
    au.SetVolume(d.tempVolume);
    // The last step may overshoot, so the exact level is written at the end. A target of 0 is
    // reached at the first step.
    if (d.tempVolume >= target) {
        au.ResetVolume();
        return true;
    }
    return false;
}

bool AudioPlayerBase::FadeOutStep(VolumeFadeData& d, float dt) {
    AudioAsset& au = *d.au;
    const float target = au.totleVolume() * au.volumeScale();
    // With nothing to fade from (no clip, or the volume turned down to 0 while
    // fading) the fade-out is over at once; stepping by a zero target would
    // keep writing the old volume to the source and never end.
    if (au.assetName.empty() || target <= 0) {
        d.tempVolume = 0;
        au.SetVolume(0);
        return true;
    }
    // The rate comes from the full level, not the present one. With a target of 0.8, 2 s and
    // frames of 0.5 s, each step takes off 0.2: four steps from 0.8, but only two from 0.4.
    d.tempVolume -= dt * target / d.fadeTime;
    au.SetVolume(d.tempVolume);
    if (d.tempVolume <= 0) {
        d.tempVolume = 0;
        au.SetVolume(0);
        return true;
    }
    return false;
}

// Runs in two passes: the first steps the fades and notes those that ended, the second removes
// them and runs their completion actions.
void AudioPlayerBase::UpdateFade() {
    const float dt = engine::Time::deltaTime();
    deleteAssets.clear();
    // By index over the records present at the start; an action that adds a
    // fade for another source appends it, and it is first stepped next frame.
    const std::size_t count = fadeData.size();
    for (std::size_t i = 0; i < count && i < fadeData.size(); ++i) {
        // The reference stays good when an action appends a fade, since the list holds pointers
        // and the records themselves do not move.
        VolumeFadeData& d = *fadeData[i];
        if (!d.au) continue;
        bool ended = false;
        switch (d.fadeType) {
            case VolumeFadeType::FadeIn: ended = FadeInStep(d, dt); break;
            case VolumeFadeType::FadeOut: ended = FadeOutStep(d, dt); break;
            case VolumeFadeType::FadeOut2In:
                switch (d.fadeState) {
                    case VolumeFadeStateType::FadeOut:
                        if (FadeOutStep(d, dt)) {
                            // The state moves on and the action is taken out of the record before
                            // it runs, so it cannot run a second time for this fade.
                            d.fadeState = VolumeFadeStateType::Delay;
                            auto action = std::move(d.fadeOutCompleteCallBack);
                            d.fadeOutCompleteCallBack = nullptr;
                            // A copy of the pointer keeps the source alive through the action,
                            // whatever happens to the record.
                            AudioAssetPtr au = d.au;
                            if (action) action(*au);
                            // Starting the next clip applies its full volume;
                            // it stays silent until the fade-in raises it.
                            au->SetVolume(d.tempVolume);
                        }
                        break;
                    case VolumeFadeStateType::Delay:
                        // When the delay runs out only the state changes; the rise begins in the
                        // next frame. Even a delay of 0 therefore costs one frame.
                        d.delayTime -= dt;
                        if (d.delayTime <= 0) d.fadeState = VolumeFadeStateType::FadeIn;
                        break;
                    case VolumeFadeStateType::FadeIn:
                        if (FadeInStep(d, dt)) {
                            d.fadeState = VolumeFadeStateType::Complete;
                            ended = true;
                        }
                        break;
                    case VolumeFadeStateType::Complete: ended = true; break;
                }
                break;
        }
        // Only noted here, since erasing now would shift the indexes the loop still uses.
        if (ended) deleteAssets.push_back(d.au);
    }
    for (const auto& au : deleteAssets) {
        // Looked up anew for each source, because the action of an earlier one may have changed
        // the list.
        auto it = std::find_if(fadeData.begin(), fadeData.end(), [&](const auto& d) { return d->au == au; });
        if (it == fadeData.end()) continue;
        // The record leaves the running list before its action runs, so an
        // action that starts a new fade on the same source gets a fresh one.
        std::unique_ptr<VolumeFadeData> done = std::move(*it);
        fadeData.erase(it);
        auto complete = std::move(done->fadeCompleteCallBack);
        done->fadeCompleteCallBack = nullptr;
        done->fadeOutCompleteCallBack = nullptr;
        // A record waiting for reuse must not keep a source alive.
        done->au.reset();
        catcheData.push_back(std::move(done));
        if (complete) complete(*au);
    }
    deleteAssets.clear();
}

// Chooses between three cases: the clip the source already has is faded in again, a source that is
// not playing takes the new clip directly, and a playing one fades out, changes clip and fades in.
// All three mark the source Playing at once, so a stop or pause asked for during the change is not
// ignored.
void AudioPlayerBase::StartMusic(const AudioAssetPtr& music, const std::string& audioName, bool isLoop,
                                 float volumeScale, float fadeTime, float delay) {
    if (music->assetName == audioName) {
        music->playState = AudioPlayState::Playing;
        // Must come before Play(): a stop or pause still fading out is settled inside this call,
        // and run the other way round it would halt the clip just started.
        VolumeFade(music, VolumeFadeType::FadeIn, fadeTime, delay);
        if (auto* s = music->audioSource.Get()) s->Play();
    } else if (music->playState != AudioPlayState::Playing) {
        // A stop or pause still fading out on this source belongs to the clip
        // it was started for: its last act (stopping or pausing the source)
        // happens before the new clip starts, never after.
        SettleFade(music);
        music->playState = AudioPlayState::Playing;
        PlayClip(*music, audioName, isLoop, volumeScale, delay);
        VolumeFade(music, VolumeFadeType::FadeIn, fadeTime, delay);
    } else {
        music->playState = AudioPlayState::Playing;
        // The clip's name and settings are captured by value, since the change happens frames
        // after the caller has returned.
        VolumeFade(music, VolumeFadeType::FadeOut2In, fadeTime, delay, {},
                   [this, audioName, isLoop, volumeScale, delay](AudioAsset& a) {
                       PlayClip(a, audioName, isLoop, volumeScale, delay);
                   });
    }
}

// ---- 2D -----------------------------------------------------------------------------

void Audio2DPlayer::SetMusicVolume(float volume) {
    // The base call keeps the value for sources made later; the loop brings the existing ones up
    // to date.
    AudioPlayerBase::SetMusicVolume(volume);
    for (auto& [channel, au] : bgMusicDic) au->SetTotleVolume(volume);
}

void Audio2DPlayer::SetSFXVolume(float volume) {
    AudioPlayerBase::SetSFXVolume(volume);
    for (auto& au : sfxList) au->SetTotleVolume(volume);
}

// Null for a channel that has never played.
AudioAssetPtr Audio2DPlayer::MusicAsset(int channel) const {
    auto it = bgMusicDic.find(channel);
    return it == bgMusicDic.end() ? nullptr : it->second;
}

void Audio2DPlayer::PlayMusic(int channel, const std::string& audioName, bool isLoop, float volumeScale, float fadeTime,
                              float delay) {
    // The lookup adds an empty slot for a new channel, filled just below. A channel keeps its
    // source from then on, so music started later on it can fade over from the old clip.
    AudioAssetPtr& au = bgMusicDic[channel];
    if (!au) {
        engine::Behaviour* owner = mono.Get();
        au = CreateAudioAsset(owner ? owner->gameObject() : nullptr, musicVolume);
    }
    AudioAssetPtr music = au;  // the map may be touched by the actions below
    StartMusic(music, audioName, isLoop, volumeScale, fadeTime, delay);
}

// The state is Stop from now on, while the sound still fades; the source itself is stopped by the
// completion action. A second call during the fade returns early and does not start it over.
void Audio2DPlayer::StopMusic(int channel, float fadeTime) {
    AudioAssetPtr au = MusicAsset(channel);
    if (!au || au->playState == AudioPlayState::Stop) return;
    au->playState = AudioPlayState::Stop;
    engine::Log::Info("StopMusicControl Stop");
    VolumeFade(au, VolumeFadeType::FadeOut, fadeTime, 0, [](AudioAsset& a) {
        engine::Log::Warning("StopMusicControl Stop fade CallBack");
        if (auto* s = a.audioSource.Get()) s->Stop();
    });
}

// Pauses only what is playing and resumes only what is paused, so a resume does not bring back a
// stopped channel.
void Audio2DPlayer::PauseMusic(int channel, bool isPause, float fadeTime) {
    AudioAssetPtr au = MusicAsset(channel);
    if (!au) return;
    if (isPause) {
        if (au->playState != AudioPlayState::Playing) return;
        au->playState = AudioPlayState::Pause;
        VolumeFade(au, VolumeFadeType::FadeOut, fadeTime, 0, [](AudioAsset& a) {
            if (auto* s = a.audioSource.Get()) s->Pause();
        });
    } else {
        if (au->playState != AudioPlayState::Pause) return;
        au->playState = AudioPlayState::Playing;
        // Comes before UnPause() for a reason: if the pause is still fading out, this call runs
        // its pending Pause() first. In the other order the source would end up paused while
        // marked Playing.
        VolumeFade(au, VolumeFadeType::FadeIn, fadeTime, 0);
        if (auto* s = au->audioSource.Get()) s->UnPause();
    }
}

// The channel numbers are copied first, because PauseMusic() can run fade actions, which must be
// free to touch the map.
void Audio2DPlayer::PauseMusicAll(bool isPause, float fadeTime) {
    std::vector<int> channels;
    for (auto& [channel, au] : bgMusicDic) channels.push_back(channel);
    for (int c : channels) PauseMusic(c, isPause, fadeTime);
}

void Audio2DPlayer::StopMusicAll() {
    std::vector<int> channels;
    for (auto& [channel, au] : bgMusicDic) channels.push_back(channel);
    for (int c : channels) StopMusic(c, 0.5f);
}

// Marks only effects that are really sounding, so a finished one is not taken for paused and
// revived on resume.
void Audio2DPlayer::PauseSFXAll(bool isPause) {
    for (auto& au : sfxList) {
        auto* s = au->audioSource.Get();
        if (!s) continue;
        if (isPause && au->playState == AudioPlayState::Playing && s->isPlaying()) {
            au->playState = AudioPlayState::Pause;
            s->Pause();
        } else if (!isPause && au->playState == AudioPlayState::Pause) {
            au->playState = AudioPlayState::Playing;
            s->UnPause();
        }
    }
}

// Hands out the first source found stopped, or adds a new one when all are busy. Paused effects
// keep their source and are not reused.
AudioAssetPtr Audio2DPlayer::GetEmptyAudioAssetFromSFXList() {
    // A source whose component is gone can play nothing: it leaves the list
    // rather than be handed out.
    std::erase_if(sfxList, [](const AudioAssetPtr& au) { return !au->IsValid(); });
    for (auto& au : sfxList) {
        RefreshState(*au);
        if (au->playState == AudioPlayState::Stop) return au;
    }
    engine::Behaviour* owner = mono.Get();
    auto au = CreateAudioAsset(owner ? owner->gameObject() : nullptr, sfxVolume);
    sfxList.push_back(au);
    return au;
}

AudioAssetPtr Audio2DPlayer::PlaySFX(const std::string& name, float volumeScale, float delay, bool nowPlay) {
    auto au = GetEmptyAudioAssetFromSFXList();
    PlayClip(*au, name, false, volumeScale, delay, nowPlay);
    return au;
}

AudioAssetPtr Audio2DPlayer::PlaySFXLoop(const std::string& name, float playTime, float volumeScale, bool nowPlay) {
    auto au = GetEmptyAudioAssetFromSFXList();
    PlayClip(*au, name, true, volumeScale, 0, nowPlay);
    // A looping clip does not end by itself, so the timer stops it: a playTime of 2 gives 2.2 s.
    // The captured pointer keeps the asset alive until then, even if it has left the list.
    Timer::DelayCallBack(playTime + 0.2f, [au] {
        if (auto* s = au->audioSource.Get()) s->Stop();
        au->playState = AudioPlayState::Stop;
    });
    return au;
}

// Trims the pool to its limit, taking stopped sources only. With three too many and one of them
// stopped, one goes and the rest wait for a later pass.
void Audio2DPlayer::ClearMoreAudioAsset() {
    if (static_cast<int>(sfxList.size()) <= maxSFXAudioAssetNum) return;
    clearList.clear();
    for (auto& au : sfxList) {
        RefreshState(*au);
        if (au->playState == AudioPlayState::Stop) clearList.push_back(au);
    }
    // A second list is walked here because erasing from sfxList while looping over it would break
    // the loop.
    for (auto& au : clearList) {
        if (static_cast<int>(sfxList.size()) <= maxSFXAudioAssetNum) break;
        if (auto* s = au->audioSource.Get()) engine::Destroy(s);
        std::erase(sfxList, au);
    }
    clearList.clear();
}

// ---- 3D -----------------------------------------------------------------------------

namespace {

// The result points into the vector and holds only until an entry is added or removed. Callers
// turn away a null owner first, because null would match an entry whose object is gone.
Audio3DPlayer::OwnerSources* FindOwner(std::vector<Audio3DPlayer::OwnerSources>& owners, engine::GameObject* owner,
                                       bool make) {
    for (auto& o : owners)
        if (o.owner.Get() == owner) return &o;
    if (!make) return nullptr;
    owners.push_back({engine::Ref<engine::GameObject>(owner), {}, {}});
    return &owners.back();
}

}  // namespace

void Audio3DPlayer::SetMusicVolume(float volume) {
    AudioPlayerBase::SetMusicVolume(volume);
    for (auto& o : owners)
        for (auto& [c, au] : o.music) au->SetTotleVolume(volume);
}

void Audio3DPlayer::SetSFXVolume(float volume) {
    AudioPlayerBase::SetSFXVolume(volume);
    for (auto& o : owners)
        for (auto& au : o.sfx) au->SetTotleVolume(volume);
}

void Audio3DPlayer::PlayMusic(engine::GameObject* owner, const std::string& audioName, int channel, bool isLoop,
                              float volumeScale, float fadeTime, float delay) {
    if (!owner) {
        engine::Log::Error("can not play 3d player, owner is null");
        return;
    }
    // Playing makes an entry for a new owner, while pausing and stopping pass false and leave
    // unknown owners alone.
    auto* o = FindOwner(owners, owner, true);
    AudioAssetPtr& slot = o->music[channel];
    if (!slot) slot = CreateAudioAsset(owner, musicVolume);
    AudioAssetPtr au = slot;  // the map may be touched by the actions below
    StartMusic(au, audioName, isLoop, volumeScale, fadeTime, delay);
}

// Follows the rules of the 2D pause: only a playing source pauses and only a paused one resumes.
// An unknown owner or channel is passed over.
void Audio3DPlayer::PauseMusic(engine::GameObject* owner, int channel, bool isPause, float fadeTime) {
    if (!owner) {
        engine::Log::Error("can not Pause , owner is null");
        return;
    }
    auto* o = FindOwner(owners, owner, false);
    if (!o) return;
    auto it = o->music.find(channel);
    if (it == o->music.end()) return;
    AudioAssetPtr au = it->second;
    if (isPause && au->playState == AudioPlayState::Playing) {
        au->playState = AudioPlayState::Pause;
        VolumeFade(au, VolumeFadeType::FadeOut, fadeTime, 0, [](AudioAsset& a) {
            if (auto* s = a.audioSource.Get()) s->Pause();
        });
    } else if (!isPause && au->playState == AudioPlayState::Pause) {
        au->playState = AudioPlayState::Playing;
        // Settles a pause still fading out before UnPause(), as in the 2D player.
        VolumeFade(au, VolumeFadeType::FadeIn, fadeTime, 0);
        if (auto* s = au->audioSource.Get()) s->UnPause();
    }
}

void Audio3DPlayer::StopMusic(engine::GameObject* owner, int channel, float fadeTime) {
    if (!owner) {
        engine::Log::Error("can not Pause , owner is null");
        return;
    }
    auto* o = FindOwner(owners, owner, false);
    if (!o) return;
    auto it = o->music.find(channel);
    if (it == o->music.end() || it->second->playState == AudioPlayState::Stop) return;
    AudioAssetPtr au = it->second;
    // Marked at once, with the source stopped only when the fade completes, so a repeated stop is
    // turned away above.
    au->playState = AudioPlayState::Stop;
    VolumeFade(au, VolumeFadeType::FadeOut, fadeTime, 0, [](AudioAsset& a) {
        if (auto* s = a.audioSource.Get()) s->Stop();
    });
}

void Audio3DPlayer::PlaySFX(engine::GameObject* owner, const std::string& name, float volumeScale, float delay) {
    if (!owner) {
        engine::Log::Error("can not play 3d player, owner is null");
        return;
    }
    auto* o = FindOwner(owners, owner, true);
    AudioAssetPtr au;
    for (auto& a : o->sfx) {
        RefreshState(*a);
        // Both tests are needed: RefreshState() gives a source whose component is gone the state
        // Stop as well, and such a source could play nothing.
        if (a->IsValid() && a->playState == AudioPlayState::Stop) {
            au = a;
            break;
        }
    }
    if (!au) {
        au = CreateAudioAsset(owner, sfxVolume);
        o->sfx.push_back(au);
    }
    PlayClip(*au, name, false, volumeScale, delay);
}

// Plays at a point, on an object made for this one sound. The source is in no owner's list, so
// later volume changes do not reach it.
void Audio3DPlayer::PlaySFX(engine::Vec3 position, const std::string& name, float volumeScale, float delay) {
    engine::GameObject* temp = engine::GameObject::Create("[Audio3D] " + name);
    temp->transform()->SetPosition(position);
    auto au = CreateAudioAsset(temp, sfxVolume);
    PlayClip(*au, name, false, volumeScale, delay);
    float length = 0;
    if (auto* s = au->audioSource.Get(); s && s->clip()) length = s->clip()->length();
    // The object goes when the sound should be over: a delay of 0.5 s and a clip of 2 s give 2.5
    // s. With no clip on the source the length counts as 0.
    engine::Destroy(temp, std::max(0.0f, delay) + length);
}

// Destroys the sources added for this owner but not the owner itself. Their fade records are left
// to UpdateFade() and ClearDestroyObjectData().
void Audio3DPlayer::ReleaseAudio(engine::GameObject* owner) {
    auto it = std::find_if(owners.begin(), owners.end(), [&](const OwnerSources& o) { return o.owner.Get() == owner; });
    if (it == owners.end()) return;
    for (auto& [c, au] : it->music)
        if (auto* s = au->audioSource.Get()) engine::Destroy(s);
    for (auto& au : it->sfx)
        if (auto* s = au->audioSource.Get()) engine::Destroy(s);
    owners.erase(it);
}

// Drops entries whose owner object is gone, and the fades of sources that no longer exist. The
// actions of those fades are not run.
void Audio3DPlayer::ClearDestroyObjectData() {
    std::erase_if(owners, [](const OwnerSources& o) { return !o.owner; });
    std::erase_if(fadeData, [](const std::unique_ptr<VolumeFadeData>& d) { return d->au && !d->au->IsValid(); });
}

// ---- manager ------------------------------------------------------------------------

AudioPlayManager* AudioPlayManager::Init() {
    auto& st = State();
    if (auto* m = st.instance.Get()) return m;
    engine::GameObject* go = engine::GameObject::Create(ObjectName);
    engine::DontDestroyOnLoad(go);
    auto* m = go->AddComponent<AudioPlayManager>();
    // Stored before the volumes are loaded: the setters below call Init() again, and it must find
    // this manager instead of making another. The two players have to be in place for them as
    // well.
    st.instance = engine::Ref<AudioPlayManager>(m);
    m->m_2D = std::make_unique<Audio2DPlayer>(m);
    m->m_3D = std::make_unique<Audio3DPlayer>(m);
    // A volume without a record is 1, full. Each setter pushes its products at once, so after the
    // third call the players hold the final levels.
    SetTotleVolume(RecordManager::GetFloatRecord(RecordTable, TotleVolumeKey, 1));
    SetMusicVolume(RecordManager::GetFloatRecord(RecordTable, MusicVolumeKey, 1));
    SetSFXVolume(RecordManager::GetFloatRecord(RecordTable, SFXVolumeKey, 1));
    return m;
}

AudioPlayManager* AudioPlayManager::Instance() { return Init(); }

Audio2DPlayer& AudioPlayManager::a2DPlayer() {
    AudioPlayManager* m = Instance();
    if (!m->m_2D) m->m_2D = std::make_unique<Audio2DPlayer>(m);
    return *m->m_2D;
}

Audio3DPlayer& AudioPlayManager::a3DPlayer() {
    AudioPlayManager* m = Instance();
    if (!m->m_3D) m->m_3D = std::make_unique<Audio3DPlayer>(m);
    return *m->m_3D;
}

std::unordered_map<std::string, std::int64_t>& AudioPlayManager::dPlayeTime() { return State().playTime; }

std::unordered_map<std::string, std::shared_ptr<const engine::AudioClip>>& AudioPlayManager::dClips() {
    return State().clips;
}

// A hit needs a clip that is not null, so a name once not found is looked for again at the next
// call, while a loaded clip comes from the cache until teardown.
std::shared_ptr<const engine::AudioClip> AudioPlayManager::GetAudioClip(const std::string& name) {
    auto& clips = dClips();
    if (auto it = clips.find(name); it != clips.end() && it->second) return it->second;
    auto clip = engine::AudioClip::Load("Audio/" + name);
    // The engine stands in a silent clip for a missing file; the game treats
    // that as not found, so the log names the name at every play.
    if (!clip || clip->missing()) {
        engine::Log::Error("Can not find AudioClip:" + name);
        clips[name] = nullptr;
        return nullptr;
    }
    clips[name] = clip;
    return clip;
}

// Fills the cache ahead of time, so that the first play need not load the clip.
void AudioPlayManager::LoadMusic(const std::string& name) { GetAudioClip(name); }

// The second argument picks the overload: a bool plays the clip once, a float loops it for that
// many seconds.
void AudioPlayManager::PlaySFX2D(const std::string& name, bool nowPlay, float volumeScale) {
    a2DPlayer().PlaySFX(name, volumeScale, 0, nowPlay);
}

void AudioPlayManager::PlaySFX2D(const std::string& name, float playTime, bool nowPlay, float volumeScale) {
    // The order of the last two arguments changes on the way to the player. Float and bool convert
    // into each other silently, so a mix-up here would still compile.
    a2DPlayer().PlaySFXLoop(name, playTime, volumeScale, nowPlay);
}

void AudioPlayManager::PlayMusic2D(const std::string& name, int channel, float volumeScale, bool isLoop, float fadeTime,
                                   float delay) {
    a2DPlayer().PlayMusic(channel, name, isLoop, volumeScale, fadeTime, delay);
}

void AudioPlayManager::StopMusic2D(int channel, float fadeTime) { a2DPlayer().StopMusic(channel, fadeTime); }
void AudioPlayManager::PauseMusic2D(int channel, bool isPause, float fadeTime) {
    a2DPlayer().PauseMusic(channel, isPause, fadeTime);
}
void AudioPlayManager::PauseMusicAll2D(bool isPause, float fadeTime) { a2DPlayer().PauseMusicAll(isPause, fadeTime); }
void AudioPlayManager::StopMusicAll2D() { a2DPlayer().StopMusicAll(); }
void AudioPlayManager::PauseSFXAll2D(bool isPause) { a2DPlayer().PauseSFXAll(isPause); }

void AudioPlayManager::PlayMusic3D(engine::GameObject* owner, const std::string& name, int channel, float volumeScale,
                                   bool isLoop, float fadeTime, float delay) {
    a3DPlayer().PlayMusic(owner, name, channel, isLoop, volumeScale, fadeTime, delay);
}
void AudioPlayManager::PauseMusic3D(engine::GameObject* owner, int channel, bool isPause, float fadeTime) {
    a3DPlayer().PauseMusic(owner, channel, isPause, fadeTime);
}
void AudioPlayManager::StopMusic3D(engine::GameObject* owner, int channel, float fadeTime) {
    a3DPlayer().StopMusic(owner, channel, fadeTime);
}
void AudioPlayManager::PlaySFX3D(engine::GameObject* owner, const std::string& name, float volumeScale, float delay) {
    a3DPlayer().PlaySFX(owner, name, volumeScale, delay);
}
void AudioPlayManager::PlaySFX3D(engine::Vec3 position, const std::string& name, float volumeScale, float delay) {
    a3DPlayer().PlaySFX(position, name, volumeScale, delay);
}
void AudioPlayManager::ReleaseAudio3D(engine::GameObject* owner) { a3DPlayer().ReleaseAudio(owner); }

// These return the three settings as set, not the products that the sources get.
float AudioPlayManager::TotleVolume() { return State().totleVolume; }
float AudioPlayManager::MusicVolume() { return State().musicVolume; }
float AudioPlayManager::SFXVolume() { return State().sfxVolume; }

void AudioPlayManager::SetTotleVolume(float v) {
    // Made first: making the manager loads the stored volumes, which must
    // not overwrite the one asked for here.
    Init();
    auto& st = State();
    // The total is a factor of both groups, so both products are pushed again: with a total of
    // 0.6, music at 0.5 and effects at 1, music plays at 0.3 and effects at 0.6.
    st.totleVolume = Clamp01(v);
    const float music = st.musicVolume * st.totleVolume;
    const float sfx = st.sfxVolume * st.totleVolume;
    a2DPlayer().SetMusicVolume(music);
    a2DPlayer().SetSFXVolume(sfx);
    a3DPlayer().SetMusicVolume(music);
    a3DPlayer().SetSFXVolume(sfx);
}

void AudioPlayManager::SetMusicVolume(float v) {
    // Made first: making the manager loads the stored volumes, which must
    // not overwrite the one asked for here.
    Init();
    auto& st = State();
    st.musicVolume = Clamp01(v);
    const float music = st.musicVolume * st.totleVolume;
    a2DPlayer().SetMusicVolume(music);
    a3DPlayer().SetMusicVolume(music);
}

void AudioPlayManager::SetSFXVolume(float v) {
    // Made first: making the manager loads the stored volumes, which must
    // not overwrite the one asked for here.
    Init();
    auto& st = State();
    st.sfxVolume = Clamp01(v);
    const float sfx = st.sfxVolume * st.totleVolume;
    a2DPlayer().SetSFXVolume(sfx);
    a3DPlayer().SetSFXVolume(sfx);
}

// The setters change memory only; nothing lasts to the next start without this call. The settings
// are stored singly, since storing products would apply the total twice after loading.
void AudioPlayManager::SaveVolume() {
    auto& st = State();
    RecordManager::SaveRecord(RecordTable, TotleVolumeKey, st.totleVolume);
    RecordManager::SaveRecord(RecordTable, MusicVolumeKey, st.musicVolume);
    RecordManager::SaveRecord(RecordTable, SFXVolumeKey, st.sfxVolume);
}

void AudioPlayManager::Update() {
    if (!m_2D) m_2D = std::make_unique<Audio2DPlayer>(this);
    if (!m_3D) m_3D = std::make_unique<Audio3DPlayer>(this);
    // The cleanup counts unscaled time, whereas the fades are stepped with deltaTime().
    runTimeCount -= engine::Time::unscaledDeltaTime();
    if (runTimeCount <= 0) {
        runTimeCount = ClearInterval;
        // Runs before the fades are stepped, so in this frame no time goes into 3D sources already
        // known to be gone.
        m_3D->ClearDestroyObjectData();
        m_2D->ClearMoreAudioAsset();
    }
    m_2D->UpdateFade();
    m_3D->UpdateFade();
}

// Looks at g_audio directly, not through State(), which would build the state anew if teardown had
// already released it. The comparison keeps a different, newer manager registered.
void AudioPlayManager::OnDestroy() {
    // The players' sources die with this object; a later call makes a new one.
    if (g_audio && g_audio->instance.Get() == this) g_audio->instance = nullptr;
}
