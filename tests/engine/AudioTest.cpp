/*
 * Checks sound playback without any sound device: small WAV and Ogg files are built byte by byte,
 * loaded as clips and played by sources while the test steps the engine frame by frame. Sources
 * start voices in the audio service, and the service passes them on to a back end if one is set; a
 * recording one stands in for the mixer. The expected times rest on a step of 1/60 second, so 30
 * steps are half a second of sound. Files must be in the assets folder before the engine starts.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "engine/Audio.h"
#include "engine/GameObject.h"
#include "engine/Time.h"

using engine::AudioClip;
using engine::AudioSource;
using engine::GameObject;

namespace {

// The three Put helpers write the lowest byte first, as both WAV and Ogg require, whatever the
// byte order of the machine.
void Put16(std::string& s, std::uint16_t v) {
    s += static_cast<char>(v & 0xff);
    s += static_cast<char>(v >> 8);
}
void Put32(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xff);
}
void Put64(std::string& s, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) s += static_cast<char>((v >> (8 * i)) & 0xff);
}

// 16-bit mono PCM of the given length at 8 kHz, with a LIST chunk before the
// data as editors write it.
std::string Wav(double seconds) {
    // Two bytes a sample: half a second is 4000 samples and 8000 bytes.
    const std::uint32_t rate = 8000, bytes = static_cast<std::uint32_t>(seconds * rate) * 2;
    std::string s = "RIFF";
    // The RIFF size leaves out its own first 8 bytes. 36 covers "WAVE", the format chunk and the
    // data header, and 12 the LIST chunk, so half a second gives 8048. A reader that expects the
    // data at a fixed offset would trip over LIST.
    Put32(s, 36 + 12 + bytes);
    s += "WAVEfmt ";
    Put32(s, 16);
    Put16(s, 1);
    Put16(s, 1);
    Put32(s, rate);
    Put32(s, rate * 2);
    Put16(s, 2);
    Put16(s, 16);
    s += "LIST";
    Put32(s, 4);
    s += "INFO";
    s += "data";
    Put32(s, bytes);
    s.append(bytes, '\0');
    return s;
}

// The two pages an Ogg Vorbis length is read from: the identification header
// (sample rate) and the last page (granule position).
std::string Ogg(std::uint32_t rate, std::uint64_t samples) {
    // Builds a page with a single packet. The checksum field stays 0, so these files load only
    // with a reader that does not verify it.
    auto page = [](std::uint64_t granule, const std::string& packet) {
        std::string p = "OggS";
        p += '\0';
        p += '\x02';
        Put64(p, granule);
        Put32(p, 1);
        Put32(p, 0);
        Put32(p, 0);
        p += '\x01';
        // One length byte describes the whole packet, so it must stay under 255 bytes; the two
        // used here have 30 and 10.
        p += static_cast<char>(packet.size());
        return p + packet;
    };
    std::string id = "\x01vorbis";
    Put32(id, 0);
    id += '\x01';
    Put32(id, rate);
    // The fields so far take 16 bytes; zeros fill the header up to its full 30.
    id.append(30 - id.size(), '\0');
    // The length is the last granule position divided by the rate: 88200 samples at 44100 give 2
    // seconds.
    return page(0, id) + page(samples, std::string(10, '\0'));
}

// Shipped assets carry no sounds; these tests make their own in a temporary
// assets folder.
class Audio : public testsupport::EngineTest {
protected:
    // The sounds are written and assetsDir_ is set before the base set-up, so that it already
    // finds this folder.
    void SetUp() override {
        assets_ = testsupport::MakeTempDir("audio-assets");
        std::filesystem::create_directories(assets_ / "Resources" / "Audio");
        std::ofstream(assets_ / "Resources" / "Audio" / "beep.wav", std::ios::binary) << Wav(0.5);
        std::ofstream(assets_ / "Resources" / "Audio" / "theme.ogg", std::ios::binary) << Ogg(44100, 88200);
        assetsDir_ = assets_;
        EngineTest::SetUp();
    }
    // The engine goes first, while its folder still exists. With the error code a failed removal
    // does not throw.
    void TearDown() override {
        EngineTest::TearDown();
        std::error_code ec;
        std::filesystem::remove_all(assets_, ec);
    }
    // The game object owns the source, so the pointer is good only until that object is destroyed.
    // A null clip leaves the source without one.
    AudioSource* MakeSource(const char* clip) {
        auto* s = GameObject::Create("Speaker")->AddComponent<AudioSource>();
        if (clip) s->SetClip(clip);
        return s;
    }
    std::filesystem::path assets_;
};

// One message to the back end. The value is the volume for "play" and "volume" and 0 for the
// others.
struct Call {
    std::string what;
    engine::VoiceId voice;
    float value;
};

// Writes down what a mixer would be told.
class RecordingBackend : public engine::AudioBackend {
public:
    // The list belongs to the test and is not copied, so it must outlive this back end.
    explicit RecordingBackend(std::vector<Call>* calls) : calls_(calls) {}
    void Play(engine::VoiceId v, const AudioClip& clip, float offset, bool, float volume, float) override {
        calls_->push_back({"play " + clip.name(), v, volume});
        (void)offset;
    }
    void Stop(engine::VoiceId v) override { calls_->push_back({"stop", v, 0}); }
    void Pause(engine::VoiceId v, bool paused) override { calls_->push_back({paused ? "pause" : "resume", v, 0}); }
    void SetVolume(engine::VoiceId v, float volume) override { calls_->push_back({"volume", v, volume}); }

private:
    std::vector<Call>* calls_;
};

TEST_F(Audio, ClipLengthsComeFromTheFilesOrTheDefault) {
    struct Row {
        const char* path;
        float length;
        bool missing;
    };
    const Row rows[] = {
        {"Audio/beep", 0.5f, false},
        {"Audio/theme", 2.0f, false},
        {"Audio/none", AudioClip::kDefaultLength, true},
    };
    // A missing file still gives a usable clip, marked as missing and with the default length, so
    // callers need no null check.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.path);
        auto clip = AudioClip::Load(r.path);
        ASSERT_NE(clip, nullptr);
        EXPECT_FLOAT_EQ(clip->length(), r.length);
        EXPECT_EQ(clip->missing(), r.missing);
    }
    EXPECT_EQ(AudioClip::Load("Audio/beep"), AudioClip::Load("Audio/beep"));  // cached
    EXPECT_EQ(AudioClip::Load("Audio/none")->name(), "none");
}

TEST_F(Audio, AMissingClipPlaysSilenceForItsDefaultLengthAndIsLoggedOnce) {
    auto* a = MakeSource("Audio/nothing");
    auto* b = MakeSource("Audio/nothing");
    int warnings = 0;
    // Setting the clip is enough to log it. The second source asks for the same path and must add
    // no second line.
    for (auto& line : log_->Lines())
        if (line.find("sound ->Audio/nothing<- not found") != std::string::npos) ++warnings;
    EXPECT_EQ(warnings, 1);
    a->Play();
    b->Play();
    engine::Time::SetTimeScale(0);  // sound runs on real time
    // The default length is one second: after 59 frames the source still plays at 59/60, and the
    // 60th ends it and puts its time back to 0. The zero time scale must not hold it up.
    rt().Step(59);
    EXPECT_TRUE(a->isPlaying());
    EXPECT_NEAR(a->time(), 59.0f / 60, 1e-4f);
    rt().Step(1);
    EXPECT_FALSE(a->isPlaying());
    EXPECT_FALSE(b->isPlaying());
    EXPECT_EQ(a->time(), 0);
}

TEST_F(Audio, LoopsPitchAndDelays) {
    auto* looping = MakeSource("Audio/beep");
    looping->SetLoop(true);
    looping->Play();
    auto* fast = MakeSource("Audio/beep");
    fast->SetPitch(2);
    fast->Play();
    auto* later = MakeSource("Audio/beep");
    later->PlayDelayed(0.5f);
    EXPECT_TRUE(later->isPlaying());  // counts as playing while it waits
    // After 15 frames, 0.25 s, the fast source has used up its 0.5 s of sound, while the delayed
    // one is still waiting with its time at 0.
    rt().Step(15);
    EXPECT_FALSE(fast->isPlaying());  // 0.5 s at double speed
    EXPECT_EQ(later->time(), 0);
    // 45 frames in all are 0.75 s: 0.5 s of waiting, then 0.25 s of sound.
    rt().Step(30);
    EXPECT_NEAR(later->time(), 0.25f, 1e-3f);
    rt().Step(14);
    EXPECT_TRUE(later->isPlaying());
    rt().Step(1);  // 0.5 s of waiting and 0.5 s of sound
    EXPECT_FALSE(later->isPlaying());
    EXPECT_TRUE(looping->isPlaying());
    EXPECT_NEAR(looping->time(), 0, 1e-3f);  // wrapped round twice
}

TEST_F(Audio, PauseKeepsTimeStopAndDisableEndEverything) {
    auto* s = MakeSource("Audio/theme");
    auto& service = rt().Service<engine::AudioService>();
    s->Play();
    rt().Step(15);
    // A one-shot gets a voice of its own beside the main clip, hence two voices. It starts at 0.25
    // s and has 0.25 s left when the pause comes.
    s->PlayOneShot(AudioClip::Load("Audio/beep"), 0.5f);
    EXPECT_EQ(service.VoiceCount(), 2);
    EXPECT_TRUE(s->isPlaying());
    rt().Step(15);
    s->Pause();
    EXPECT_FALSE(s->isPlaying());
    // A full second passes while paused, longer than either remainder needs to show a leak: the
    // clip must still stand at 0.5 s.
    rt().Step(60);
    EXPECT_NEAR(s->time(), 0.5f, 1e-3f);
    EXPECT_EQ(service.VoiceCount(), 2);  // the one-shot paused with it
    s->UnPause();
    rt().Step(30);
    EXPECT_EQ(service.VoiceCount(), 1);  // the 0.5 s one-shot is over
    EXPECT_NEAR(s->time(), 1.0f, 1e-3f);
    // From 1.9 s of a 2 s clip about six frames remain, so it still plays after 5 and is over
    // after 7.
    s->SetTime(1.9f);
    rt().Step(5);
    EXPECT_TRUE(s->isPlaying());
    rt().Step(2);
    EXPECT_FALSE(s->isPlaying());

    s->Play();
    s->PlayOneShot(AudioClip::Load("Audio/beep"));
    s->Stop();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(service.VoiceCount(), 0);

    s->Play();
    // Disabling ends the voice at once, as does destroying the object further down, after which s
    // must not be used.
    s->SetEnabled(false);
    EXPECT_EQ(service.VoiceCount(), 0);
    s->Play();
    EXPECT_FALSE(s->isPlaying());  // a disabled source does not play
    EXPECT_TRUE(log_->Contains("is disabled or inactive"));
    s->SetEnabled(true);
    s->Play();
    engine::DestroyImmediate(s->gameObject());
    EXPECT_EQ(service.VoiceCount(), 0);
}

TEST_F(Audio, TheBackEndHearsPlaysStopsAndFinalVolumes) {
    std::vector<Call> calls;
    auto& service = rt().Service<engine::AudioService>();
    service.SetBackend(std::make_unique<RecordingBackend>(&calls));
    engine::AudioListener::SetVolume(0.5f);
    auto* s = MakeSource("Audio/beep");
    s->SetVolume(0.8f);
    s->Play();
    // The volumes set before Play sent nothing, as no voice existed yet; the first message already
    // carries the product of listener and source, 0.5 times 0.8.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].what, "play beep");
    EXPECT_FLOAT_EQ(calls[0].value, 0.4f);
    const auto voice = calls[0].voice;
    s->SetMute(true);
    EXPECT_EQ(calls.back().what, "volume");
    EXPECT_EQ(calls.back().value, 0);
    s->SetMute(false);
    engine::AudioListener::SetVolume(1);
    EXPECT_FLOAT_EQ(calls.back().value, 0.8f);
    s->Pause();
    EXPECT_EQ(calls.back().what, "pause");
    s->UnPause();
    // The clip's 30 frames run out, and a natural end is reported as a stop for the same voice
    // that was played.
    rt().Step(30);
    EXPECT_EQ(calls.back().what, "stop");
    EXPECT_EQ(calls.back().voice, voice);

    // Silent stand-ins never reach the mixer.
    calls.clear();
    MakeSource("Audio/none")->Play();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(engine::AudioListener::volume(), 1);
    service.SetBackend(nullptr);  // `calls` goes before the runtime does
}

}  // namespace
