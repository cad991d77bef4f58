/*
 * Keeps the list of playing sounds and counts their positions itself, so that they start, loop and
 * end on time even with no backend to make them heard. An AudioSource starts voices through
 * AudioService, then finds its main voice by the id it kept and all of its voices by its own
 * object id. Tick runs after each late update, counts down delays, moves positions on and removes
 * voices that reach their clip's length. That length comes from LoadClip, which loads a path once
 * and gives a silent clip for a sound it cannot find.
 */
#include "engine/Audio.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/Runtime.h"

namespace engine {
namespace {

// Puts the bytes together by shifts, so the result does not depend on the machine's byte order: 44
// AC 00 00 (hex) gives 44100.
std::uint32_t Le32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint64_t Le64(const unsigned char* p) {
    return static_cast<std::uint64_t>(Le32(p)) | static_cast<std::uint64_t>(Le32(p + 4)) << 32;
}

// Seconds of PCM in a RIFF/WAVE file, from its format and data chunks.
std::optional<double> WavLength(std::ifstream& in) {
    unsigned char head[12];
    if (!in.read(reinterpret_cast<char*>(head), 12)) return std::nullopt;
    if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0) return std::nullopt;
    std::uint32_t byteRate = 0;
    // At most 64 chunks are looked at, so a damaged file made of countless tiny chunks cannot keep
    // the loop busy.
    for (int guard = 0; guard < 64; ++guard) {
        unsigned char chunk[8];
        if (!in.read(reinterpret_cast<char*>(chunk), 8)) return std::nullopt;
        const std::uint32_t size = Le32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            unsigned char fmt[16];
            if (size < 16 || !in.read(reinterpret_cast<char*>(fmt), 16)) return std::nullopt;
            byteRate = Le32(fmt + 8);
            // Skips what is left of the format chunk, plus the pad byte that RIFF puts after a
            // chunk of odd size. A size of 18 leaves 2 bytes to skip.
            in.seekg(static_cast<std::streamoff>(size - 16 + (size & 1)), std::ios::cur);
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // The rate is still 0 when the data chunk comes before the format chunk; the length is
            // then unknown, and the division below must not run.
            if (byteRate == 0) return std::nullopt;
            // 352800 bytes of data at 176400 bytes a second (44.1 kHz, stereo, 16 bit) give 2
            // seconds.
            return static_cast<double>(size) / byteRate;
        } else {
            in.seekg(static_cast<std::streamoff>(size + (size & 1)), std::ios::cur);
        }
    }
    return std::nullopt;
}

// Seconds of an Ogg Vorbis or Opus stream: the last page's granule position
// over the sample rate of the stream's first header.
std::optional<double> OggLength(std::ifstream& in) {
    std::array<unsigned char, 4096> first{};
    in.read(reinterpret_cast<char*>(first.data()), first.size());
    const auto got = static_cast<std::size_t>(in.gcount());
    if (got < 64 || std::memcmp(first.data(), "OggS", 4) != 0) return std::nullopt;
    double rate = 0, preSkip = 0;
    // The bound keeps i + 15 inside the bytes read, which covers the furthest field used here, the
    // Vorbis rate at i + 12 to i + 15.
    for (std::size_t i = 0; i + 16 < got; ++i) {
        if (std::memcmp(first.data() + i, "\x01vorbis", 7) == 0) {
            rate = Le32(first.data() + i + 12);
            break;
        }
        if (std::memcmp(first.data() + i, "OpusHead", 8) == 0) {
            rate = 48000;  // Opus granules always count 48 kHz samples
            preSkip = static_cast<double>(first[i + 10] | first[i + 11] << 8);
            break;
        }
    }
    if (rate <= 0) return std::nullopt;
    // A file shorter than the 4096 bytes asked for has left the stream in a failed state, in which
    // seeking would do nothing.
    in.clear();
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // An Ogg page is at most 65307 bytes long, so the last 64 KiB are enough to hold the start of
    // the final page.
    const std::streamoff tail = std::min<std::streamoff>(size, 65536);
    std::vector<unsigned char> buf(static_cast<std::size_t>(tail));
    in.seekg(size - tail);
    if (!in.read(reinterpret_cast<char*>(buf.data()), tail)) return std::nullopt;
    // Searches backwards, so the first match is the last page. Starting below size - 14 keeps the
    // 8 granule bytes at i + 6 inside the buffer.
    for (std::size_t i = buf.size() >= 14 ? buf.size() - 14 : 0; i-- > 0;) {
        if (std::memcmp(buf.data() + i, "OggS", 4) == 0) {
            const std::uint64_t granule = Le64(buf.data() + i + 6);
            // An Opus granule of 96312 with a pre-skip of 312 gives 96000 / 48000 = 2 seconds; a
            // granule smaller than the pre-skip gives 0, not a negative length.
            return std::max(0.0, (static_cast<double>(granule) - preSkip) / rate);
        }
    }
    return std::nullopt;
}

}  // namespace

// ---- clips ----------------------------------------------------------------------

std::shared_ptr<const AudioClip> AudioClip::Load(const std::string& path) {
    return Runtime::Get().Service<AudioService>().LoadClip(path);
}

// Tries the file's own headers first, then the backend, and last the default length. The extension
// is compared as written, so ".WAV" goes straight to the backend.
double AudioService::ReadLength(const std::filesystem::path& file, const AudioClip& clip) {
    std::ifstream in(file, std::ios::binary);
    std::optional<double> len;
    const std::string ext = file.extension().string();
    if (in && ext == ".wav") len = WavLength(in);
    else if (in && ext == ".ogg") len = OggLength(in);
    if (!len && backend_) {
        if (auto l = backend_->Length(clip)) len = *l;
    }
    if (!len) {
        Log::Info("length of sound ->" + file.string() + "<- unknown; taken as " +
                  std::to_string(AudioClip::kDefaultLength) + " s");
        return AudioClip::kDefaultLength;
    }
    return *len;
}

// Does not return null: a path without a file gives a clip with no file_, which is cached like the
// others. A file added later under the same path is therefore not noticed.
std::shared_ptr<const AudioClip> AudioService::LoadClip(const std::string& path) {
    if (auto it = clips_.find(path); it != clips_.end()) return it->second;
    auto clip = std::make_shared<AudioClip>();
    clip->path_ = path;
    const auto slash = path.rfind('/');
    clip->name_ = slash == std::string::npos ? path : path.substr(slash + 1);
    // A path containing ".." could lead out of the Resources folder, so it is treated as not
    // found.
    if (!path.empty() && path.find("..") == std::string::npos) {
        const auto base = Paths::AssetsPath() / "Resources";
        // The first extension that exists wins, so a .wav hides an .ogg of the same name. The
        // empty one comes last, for paths that already carry their extension.
        for (const char* ext : {".wav", ".ogg", ".mp3", ""}) {
            std::error_code ec;
            auto file = base / (path + ext);
            if (std::filesystem::is_regular_file(file, ec)) {
                // Must be set before ReadLength is called below, since the backend finds the sound
                // through the clip's file.
                clip->file_ = file;
                break;
            }
        }
    }
    if (clip->file_) {
        clip->length_ = static_cast<float>(ReadLength(*clip->file_, *clip));
    } else if (reportedMissing_.insert(path).second) {
        Log::Warning("sound ->" + path + "<- not found; it plays as " + std::to_string(AudioClip::kDefaultLength) +
                     " s of silence");
    }
    clips_[path] = clip;
    return clip;
}

// ---- service --------------------------------------------------------------------

AudioService::AudioService(Runtime& rt) : rt_(rt) {
    // Unscaled time is used, so slowing or stopping the game's clock does not slow or stop its
    // sounds.
    hook_ = rt_.onAfterLateUpdate.Add([this] { Tick(rt_.time().unscaledDeltaTime); });
}

AudioService::~AudioService() {
    rt_.onAfterLateUpdate.Remove(hook_);
    if (backend_)
        for (auto& v : voices_)
            if (v.started) backend_->Stop(v.id);
}

// The old backend is told to stop its voices while it still exists. The voices themselves stay in
// the list and go on being counted; nothing here starts them on the new backend.
void AudioService::SetBackend(std::unique_ptr<AudioBackend> backend) {
    if (backend_)
        for (auto& v : voices_)
            if (v.started) backend_->Stop(v.id);
    backend_ = std::move(backend);
}

void AudioService::SetListenerVolume(float v) {
    listenerVolume_ = std::clamp(std::isfinite(v) ? v : 1.0f, 0.0f, 1.0f);
    if (backend_)
        for (auto& voice : voices_)
            if (voice.started) backend_->SetVolume(voice.id, VolumeOf(voice));
}

// The pointer leads into voices_, so it must not be kept across a call that starts or stops a
// voice. An id of 0 stands for no voice.
AudioService::Voice* AudioService::FindVoice(VoiceId id) {
    if (id == 0) return nullptr;
    for (auto& v : voices_)
        if (v.id == id) return &v;
    return nullptr;
}

float AudioService::VolumeOf(const Voice& v) const {
    auto* src = static_cast<AudioSource*>(detail::ResolveObject(v.source));
    if (!src || src->mute_) return 0;
    return std::clamp(src->volume_ * v.volumeScale * listenerVolume_, 0.0f, 1.0f);
}

// Without a backend or a sound file this does nothing, and the voice simply runs silently until
// Tick ends it.
void AudioService::BackendStart(Voice& v) {
    if (!backend_ || !v.clip || v.clip->missing()) return;
    auto* src = static_cast<AudioSource*>(detail::ResolveObject(v.source));
    backend_->Play(v.id, *v.clip, static_cast<float>(v.time), v.loop, VolumeOf(v), src ? src->pitch_ : 1);
}

// The clip must not be null, because its length bounds the offset. A voice with a delay is only
// listed here; Tick hands it to the backend once the delay has run out.
VoiceId AudioService::StartVoice(const AudioSource& src, std::shared_ptr<const AudioClip> clip, bool loop,
                                 bool oneShot, float volumeScale, double delay, double offset) {
    Voice v;
    v.id = nextVoice_++;
    v.source = src.id();
    v.clip = std::move(clip);
    v.loop = loop;
    v.oneShot = oneShot;
    v.volumeScale = volumeScale;
    v.delay = std::max(0.0, delay);
    v.time = std::clamp(offset, 0.0, static_cast<double>(v.clip->length()));
    v.started = v.delay <= 0;
    voices_.push_back(v);
    if (v.started) BackendStart(voices_.back());
    return v.id;
}

void AudioService::StopVoice(VoiceId id) {
    auto it = std::find_if(voices_.begin(), voices_.end(), [id](const Voice& v) { return v.id == id; });
    if (it == voices_.end()) return;
    if (backend_ && it->started) backend_->Stop(it->id);
    voices_.erase(it);
}

void AudioService::StopVoicesOf(ObjectId source) {
    std::erase_if(voices_, [&](const Voice& v) {
        if (!(v.source == source)) return false;
        if (backend_ && v.started) backend_->Stop(v.id);
        return true;
    });
}

// Only voices whose state really changes are passed on. One still waiting out its delay is just
// marked, since the backend does not know it yet, and Tick then leaves its delay alone.
void AudioService::PauseVoicesOf(ObjectId source, bool paused) {
    for (auto& v : voices_)
        if (v.source == source && v.paused != paused) {
            v.paused = paused;
            if (backend_ && v.started) backend_->Pause(v.id, paused);
        }
}

void AudioService::RefreshVolumesOf(ObjectId source) {
    if (!backend_) return;
    for (auto& v : voices_)
        if (v.source == source && v.started) backend_->SetVolume(v.id, VolumeOf(v));
}

// The index moves on only when the voice stays: after an erase the next voice has slid into the
// same place.
void AudioService::Tick(float realDelta) {
    if (backend_) backend_->Update();
    for (std::size_t i = 0; i < voices_.size();) {
        Voice& v = voices_[i];
        auto* src = static_cast<AudioSource*>(detail::ResolveObject(v.source));
        if (!src) {  // its source went without saying so
            if (backend_ && v.started) backend_->Stop(v.id);
            voices_.erase(voices_.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (v.paused) {
            ++i;
            continue;
        }
        double step = realDelta;
        if (!v.started) {
            v.delay -= step;
            if (v.delay > 0) {
                ++i;
                continue;
            }
            // The part of the frame after the delay ran out already counts as playing time. With
            // 0.010 s of delay left and a frame of 0.016 s, the voice starts and moves on by 0.006
            // s.
            step = -v.delay;
            v.delay = 0;
            v.started = true;
            BackendStart(v);
        }
        // Pitch changes the speed of the count, so a clip of 2 seconds at pitch 2 ends after 1
        // second.
        v.time += step * src->pitch_;
        const double len = v.clip->length();
        if (v.time >= len) {
            if (v.loop && len > 0) {
                // Keeps what ran past the end, so loops do not drift: 4.5 s into a 2 s clip
                // becomes 0.5 s. A clip of length 0 does not get here and ends at once, even when
                // looping.
                v.time = std::fmod(v.time, len);
            } else {
                if (backend_) backend_->Stop(v.id);
                voices_.erase(voices_.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
        }
        ++i;
    }
}

// ---- source -------------------------------------------------------------------

AudioSource::~AudioSource() {
    if (Runtime* rt = Runtime::Current())
        if (auto* s = rt->FindService<AudioService>()) s->StopVoicesOf(id());
}

AudioService* AudioSource::Service() const {
    Runtime* rt = Runtime::Current();
    return rt ? &rt->Service<AudioService>() : nullptr;
}

// A property that is absent keeps its present value. Volume and pitch go through their setters, so
// the same limits hold for loaded values.
void AudioSource::Load(const nlohmann::json& props) {
    if (auto it = props.find("clip"); it != props.end() && it->is_string()) SetClip(it->get<std::string>());
    loop_ = props.value("loop", loop_);
    SetVolume(props.value("volume", volume_));
    SetPitch(props.value("pitch", pitch_));
    mute_ = props.value("mute", mute_);
}

void AudioSource::SetVolume(float v) {
    volume_ = std::clamp(std::isfinite(v) ? v : 1.0f, 0.0f, 1.0f);
    if (auto* s = Service()) s->RefreshVolumesOf(id());
}

void AudioSource::SetMute(bool on) {
    mute_ = on;
    if (auto* s = Service()) s->RefreshVolumesOf(id());
}

void AudioSource::Play() { PlayDelayed(0); }

void AudioSource::PlayDelayed(float seconds) {
    auto* s = Service();
    if (!s) return;
    // The earlier main voice is stopped first, so a source has at most one. The id is cleared
    // before the checks below, so a call that plays nothing leaves isPlaying false.
    s->StopVoice(voice_);
    voice_ = 0;
    if (!clip_) return;
    if (!isActiveAndEnabled()) {
        Log::Warning("sound not played: its source on ->" + gameObject()->Path() + "<- is disabled or inactive");
        return;
    }
    voice_ = s->StartVoice(*this, clip_, loop_, false, 1, std::isfinite(seconds) ? seconds : 0, 0);
}

// The new voice's id is not kept, so isPlaying, time and SetTime do not see it and several can
// overlap. Stop and Pause still reach it, as they go by the source's id.
void AudioSource::PlayOneShot(const std::shared_ptr<const AudioClip>& clip, float volumeScale) {
    auto* s = Service();
    if (!s || !clip) return;
    if (!isActiveAndEnabled()) return;
    s->StartVoice(*this, clip, false, true, std::clamp(volumeScale, 0.0f, 1.0f), 0, 0);
}

void AudioSource::Stop() {
    voice_ = 0;
    if (Runtime* rt = Runtime::Current())
        if (auto* s = rt->FindService<AudioService>()) s->StopVoicesOf(id());
}

void AudioSource::Pause() {
    if (auto* s = Service()) s->PauseVoicesOf(id(), true);
}

void AudioSource::UnPause() {
    if (auto* s = Service()) s->PauseVoicesOf(id(), false);
}

// True while a delayed voice is still waiting as well, because the voice exists from the moment
// PlayDelayed is called.
bool AudioSource::isPlaying() const {
    auto* s = Service();
    auto* v = s ? s->FindVoice(voice_) : nullptr;
    return v && !v->paused;
}

float AudioSource::time() const {
    auto* s = Service();
    auto* v = s ? s->FindVoice(voice_) : nullptr;
    return v ? static_cast<float>(v->time) : 0;
}

void AudioSource::SetTime(float seconds) {
    auto* s = Service();
    auto* v = s ? s->FindVoice(voice_) : nullptr;
    if (!v || !std::isfinite(seconds)) return;
    v->time = std::clamp(static_cast<double>(seconds), 0.0, static_cast<double>(v->clip->length()));
    if (s->backend_ && v->started) {
        // Mixers cannot seek a playing voice: start it again at the new time.
        s->backend_->Stop(v->id);
        s->BackendStart(*v);
        // Play starts the voice running, so a paused one has to be paused again.
        if (v->paused) s->backend_->Pause(v->id, true);
    }
}

// Ends one-shots too, and enabling the source again does not bring any of them back.
void AudioSource::OnDisable() { Stop(); }

// ---- listener -------------------------------------------------------------------

float AudioListener::volume() {
    Runtime* rt = Runtime::Current();
    auto* s = rt ? rt->FindService<AudioService>() : nullptr;
    return s ? s->listenerVolume() : 1.0f;
}

void AudioListener::SetVolume(float v) { Runtime::Get().Service<AudioService>().SetListenerVolume(v); }

}  // namespace engine
