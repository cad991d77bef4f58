/*
 * Drives the audio manager in a headless engine with generated silent clips, then checks which
 * sources play, at what volume and with which fade left over. The fixture writes the clips, starts
 * the engine and both managers and runs one frame, so a test begins just after the first clean-up.
 * Play, stop and volume calls act at once or start a fade, and stepping frames of 1/60 s carries
 * those fades, timers and clean-ups forward. Frame counts are therefore chosen to fall just before
 * or just after a boundary. Volumes are stored through RecordManager, and some tests restart the
 * program to read them back.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "FrameworkFixture.h"
#include "engine/Audio.h"
#include "engine/Clock.h"
#include "framework/ApplicationManager.h"
#include "framework/AudioPlayManager.h"
#include "framework/RecordManager.h"

namespace {

// A silent PCM file of the given length (8 kHz, 8-bit, mono): the engine reads
// its length from the header, so sounds end on time in headless runs.
std::string Wav(double seconds) {
    // At 8000 one-byte samples a second this number is also the size of the data in bytes: 0.5 s
    // gives 4000.
    const auto samples = static_cast<std::uint32_t>(seconds * 8000);
    auto u32 = [](std::string& s, std::uint32_t v) {
        // WAV numbers are little-endian, so the lowest byte goes first whatever the byte order of
        // the host. 8000 is 0x1F40 and is written as 40 1F 00 00.
        for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xff);
    };
    auto u16 = [](std::string& s, std::uint16_t v) {
        s += static_cast<char>(v & 0xff);
        s += static_cast<char>(v >> 8);
    };
    std::string w = "RIFF";
    // The RIFF size counts what follows this field: 4 bytes of "WAVE", 24 of the fmt chunk and 8
    // of the data chunk's header make 36, then the samples.
    u32(w, 36 + samples);
    w += "WAVEfmt ";
    u32(w, 16);
    u16(w, 1);     // PCM
    u16(w, 1);     // mono
    u32(w, 8000);  // sample rate
    u32(w, 8000);  // byte rate
    u16(w, 1);     // block align
    u16(w, 8);     // bits
    w += "data";
    u32(w, samples);
    // 8-bit PCM is unsigned with its midpoint at 0x80, so silence is this value and not zero.
    w.append(samples, '\x80');
    return w;
}

// Frames of the headless clock (1/60 s each).
constexpr int kFrames200ms = 12;
// The two gaps lie on either side of the 301 ms repeat limit. Both are shorter than the 1 s button
// clip, so an earlier play still counts as playing when the second one is made.
constexpr int kFrames350ms = 21;

// Common start for the manager's tests. Clip lengths matter here: effects must outlast the gaps
// under test, and a minute of music outlasts the fades.
class AudioManagerTest : public FrameworkTest {
protected:
    void SetUp() override {
        // Effects of 1 s, a short one, and music clips of a minute.
        WriteResource("Audio/button.wav", Wav(1.0));
        // Twelve distinct names let a test start twelve effects in one frame without meeting the
        // repeat rule, two more than the clean-up keeps.
        for (int i = 0; i < 12; ++i) WriteResource("Audio/fx" + std::to_string(i) + ".wav", Wav(0.5));
        WriteResource("Audio/bg_a.wav", Wav(60));
        WriteResource("Audio/bg_b.wav", Wav(60));
        WriteResource("Audio/bg_c.wav", Wav(60));
        FrameworkTest::SetUp();
        ApplicationManager::Init();  // frame timers (the looped effect's stop)
        AudioPlayManager::Init();
        // Later clean-ups are timed from this frame, so the pool test can count on about 4 s
        // before the next one.
        rt().Step(1);  // the manager's first frame runs its first clean-up
    }

    static Audio2DPlayer& Player() { return AudioPlayManager::a2DPlayer(); }

    // Stopped sources stay in the pool for reuse, so the length of sfxList would not tell how many
    // effects are heard.
    static int PlayingEffects() {
        int n = 0;
        for (auto& au : Player().sfxList)
            if (au->IsPlaying()) ++n;
        return n;
    }

    // Counts the components themselves, so that a source dropped from the list but left on the
    // object would show up.
    static int SourcesOnManager() {
        return static_cast<int>(AudioPlayManager::Instance()->gameObject()->GetComponents<engine::AudioSource>().size());
    }

    // Gives an empty pointer for a channel that has not played yet, so tests on such a channel
    // must not dereference it.
    static AudioAssetPtr Music(int channel) { return Player().MusicAsset(channel); }
};

}  // namespace

// ---- the repeat rule ------------------------------------------------------------

struct RepeatCase {
    // Becomes part of the test's name, where gtest accepts only letters, digits and underscores,
    // hence "At0_2s" and not "At0.2s".
    const char* name;
    int gapFrames;
    // Passed as the second play's now-play flag, which skips the repeat check.
    bool secondNowPlay;
    int expectedPlaying;
};
// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of RepeatCase.
// Without it a failure would print the raw bytes of the struct.
void PrintTo(const RepeatCase& c, std::ostream* os) { *os << c.name; }

class RepeatRule : public AudioManagerTest, public ::testing::WithParamInterface<RepeatCase> {};

TEST_P(RepeatRule, SecondPlayOfOneNameIsSkippedWithin301Ms) {
    const RepeatCase c = GetParam();
    AudioPlayManager::PlaySFX2D("button");
    rt().Step(c.gapFrames);
    AudioPlayManager::PlaySFX2D("button", c.secondNowPlay);
    // The first play is still sounding at the longest gap, so 2 means the second call started a
    // source and 1 means it was skipped.
    EXPECT_EQ(PlayingEffects(), c.expectedPlaying);
}

// 18 frames are 300 ms and still inside the limit, 19 are about 317 ms and outside it. These two
// cases pin the limit to within one frame.
INSTANTIATE_TEST_SUITE_P(
    Gaps, RepeatRule,
    ::testing::Values(RepeatCase{"At0_2s", kFrames200ms, false, 1},  //
                      RepeatCase{"At0_35s", kFrames350ms, false, 2},
                      RepeatCase{"At300msStillSkipped", 18, false, 1},  // 300 ms < 301
                      RepeatCase{"At317msPlays", 19, false, 2},
                      RepeatCase{"SameFrame", 0, false, 1},
                      RepeatCase{"NowPlayAlwaysPlays", 0, true, 2},
                      RepeatCase{"NowPlayAt0_2s", kFrames200ms, true, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AudioManagerTest, NowPlayNeitherChecksNorMovesTheRecordedStart) {
    AudioPlayManager::PlaySFX2D("button");        // recorded at t0
    rt().Step(kFrames200ms);
    AudioPlayManager::PlaySFX2D("button", true);  // plays, records nothing
    // Nine more frames: the last play comes 350 ms after the recorded one but only 150 ms after
    // the forced one. Had the forced play moved the record, the last would be skipped and the
    // count would be 2.
    rt().Step(kFrames350ms - kFrames200ms);
    AudioPlayManager::PlaySFX2D("button");        // 0.35 s after t0: plays
    EXPECT_EQ(PlayingEffects(), 3);
}

TEST_F(AudioManagerTest, DifferentNamesDoNotHoldEachOtherBack) {
    AudioPlayManager::PlaySFX2D("fx0");
    AudioPlayManager::PlaySFX2D("fx1");
    EXPECT_EQ(PlayingEffects(), 2);
}

// The wall clock's 12-hour face drops from 12:59:59 to 1:00:00, and players
// move their clocks; neither may silence a clip.
struct ClockCase {
    const char* name;
    double wallBefore;  // seconds after the fixture's 09:00 start
    double wallJump;    // moved between the plays, on top of the frames
};
void PrintTo(const ClockCase& c, std::ostream* os) { *os << c.name; }

class RepeatRuleClock : public AudioManagerTest, public ::testing::WithParamInterface<ClockCase> {};

// The button is played twice 350 ms of frames apart while the wall clock wraps or jumps back. A
// gap taken from the wall clock would come out negative in the setback cases and could hold the
// second play back.
TEST_P(RepeatRuleClock, GapIsMeasuredOnTheMonotonicClock) {
    const ClockCase c = GetParam();
    // The first case starts 3:59:59.9 after 09:00, which is 12:59:59.9, so the 0.35 s of frames
    // carry the clock over the wrap.
    SetNow(kStartTime + c.wallBefore);
    AudioPlayManager::PlaySFX2D("button");
    rt().Step(kFrames350ms);
    engine::Clock::Advance(c.wallJump);
    AudioPlayManager::PlaySFX2D("button");
    EXPECT_EQ(PlayingEffects(), 2);
}

// The last case starts at 23:59:59.9, passes midnight to 0:00:00.25 and is then set back a minute
// to 23:59:00.25 of the day before, so date and time of day both go backwards.
INSTANTIATE_TEST_SUITE_P(
    Clock, RepeatRuleClock,
    ::testing::Values(ClockCase{"TwelveHourWrap", 3 * 3600 + 59 * 60 + 59.9, 0},  // 12:59:59.9 -> 1:00:00.25
                      ClockCase{"ClockSetBackAnHour", 0, -3600},
                      ClockCase{"ClockSetBackAcrossMidnight", 15 * 3600 - 0.1, -60}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- effects --------------------------------------------------------------------

TEST_F(AudioManagerTest, PoolGrowsForOverlappingEffectsAndIsTrimmedToTenOnceStopped) {
    // All twelve start in the same frame, so there is no stopped source to reuse and each call has
    // to add one.
    for (int i = 0; i < 12; ++i) AudioPlayManager::PlaySFX2D("fx" + std::to_string(i));
    EXPECT_EQ(Player().sfxList.size(), 12u);
    EXPECT_EQ(PlayingEffects(), 12);

    // The clean-up every 4 s only takes stopped sources: at the next one the
    // 0.5 s effects are over and two of the twelve go.
    rt().Step(60);
    // After 1 s the effects are over but no clean-up has come due, so the pool keeps its size.
    // Stopping alone does not shrink it.
    EXPECT_EQ(Player().sfxList.size(), 12u);
    rt().Step(4 * 60);
    EXPECT_EQ(Player().sfxList.size(), 10u);
    // Trimming has to remove the component from the object as well as the entry from the list.
    EXPECT_EQ(SourcesOnManager(), 10);

    // Stopped sources are reused rather than added.
    AudioPlayManager::PlaySFX2D("fx0");
    EXPECT_EQ(Player().sfxList.size(), 10u);
}

TEST_F(AudioManagerTest, CleanUpKeepsSourcesThatStillPlay) {
    for (int i = 0; i < 12; ++i) AudioPlayManager::PlaySFX2D("fx" + std::to_string(i));
    AudioPlayManager::Instance()->runTimeCount = 0;  // clean-up on the next frame
    rt().Step(1);
    // The pool is over ten, but with all twelve still sounding there is nothing the clean-up may
    // take.
    EXPECT_EQ(Player().sfxList.size(), 12u);
}

// The second argument is the play time of a looped effect. 1.0 s plus 0.2 s is 72 frames, and the
// two checks sit at 70 and 74 frames.
TEST_F(AudioManagerTest, LoopedEffectStopsPlayTimePlusAFifthOfASecondLater) {
    AudioPlayManager::PlaySFX2D("fx0", 1.0f);
    // The effect just started is taken from the end of the list. Holding the pointer lets the test
    // look at the same source after it has stopped.
    auto au = Player().sfxList.back();
    rt().Step(70);  // 1.17 s: longer than the clip, still looping
    EXPECT_TRUE(au->IsPlaying());
    rt().Step(4);   // past 1.2 s
    EXPECT_FALSE(au->IsPlaying());
    EXPECT_EQ(au->playState, AudioPlayState::Stop);
}

// The now-play flag takes both calls past the repeat rule, so both reach the clip lookup. The
// failed lookup stays in dClips as a null entry, and the second play must log again although the
// name is already there.
TEST_F(AudioManagerTest, MissingClipIsLoggedAtEveryPlayAndPlaysSilence) {
    AudioPlayManager::PlaySFX2D("nothing", true);
    AudioPlayManager::PlaySFX2D("nothing", true);
    int logged = 0;
    for (const auto& line : log_->Lines())
        if (line.find("Can not find AudioClip:nothing") != std::string::npos) ++logged;
    EXPECT_EQ(logged, 2);
    EXPECT_EQ(PlayingEffects(), 0);
    EXPECT_EQ(AudioPlayManager::dClips().at("nothing"), nullptr);
}

// ---- music ----------------------------------------------------------------------

TEST_F(AudioManagerTest, MusicOnANewChannelStartsAtFullVolume) {
    AudioPlayManager::PlayMusic2D("bg_a", 0, 1, true, 1.0f);
    auto au = Music(0);
    ASSERT_TRUE(au);
    EXPECT_TRUE(au->IsPlaying());
    rt().Step(1);
    EXPECT_FLOAT_EQ(au->Volume(), 1.0f);
    // FindFade gives null when no fade is running on the asset. With nothing to fade out from, the
    // fade time of 1 s has no effect here.
    EXPECT_EQ(Player().FindFade(*au), nullptr);
}

TEST_F(AudioManagerTest, SameMusicAgainRestartsFromTheStartAtItsVolume) {
    AudioPlayManager::PlayMusic2D("bg_a", 0, 0.5f, true, 1.0f);
    rt().Step(60);
    auto au = Music(0);
    // Shows that the clip has really advanced, otherwise the check for a restart below would pass
    // on a clip that never moved.
    EXPECT_GT(au->audioSource->time(), 0.9f);
    AudioPlayManager::PlayMusic2D("bg_a", 0, 1, true, 1.0f);
    EXPECT_LT(au->audioSource->time(), 0.05f);
    rt().Step(1);
    EXPECT_FLOAT_EQ(au->Volume(), 0.5f);  // its own scale, not the new call's
}

// The whole course for a fade time of 1 s: 60 frames of fade-out, the change of clip at silence,
// 15 frames of delay, then 30 frames of fade-in. Each step count stops in the middle or just past
// the end of one stage.
TEST_F(AudioManagerTest, AnotherMusicFadesOutStartsWaitsAndFadesIn) {
    AudioPlayManager::PlayMusic2D("bg_a", 0, 1, true, 1.0f);
    rt().Step(1);
    auto au = Music(0);
    const float delay = 0.25f;  // 15 frames
    AudioPlayManager::PlayMusic2D("bg_b", 0, 1, true, 1.0f, delay);

    // Fade-out: full to 0 in 1 s.
    rt().Step(30);
    EXPECT_NEAR(au->Volume(), 0.5f, 0.02f);
    // The old clip must stay on the source until it is silent, because both clips share the
    // channel's one source.
    EXPECT_EQ(au->audioSource->clip()->name(), "bg_a");
    rt().Step(30);
    EXPECT_NEAR(au->Volume(), 0.0f, 0.02f);
    rt().Step(1);
    EXPECT_EQ(au->assetName, "bg_b");
    EXPECT_FLOAT_EQ(au->Volume(), 0.0f);

    // The delay, then the fade-in: 0 to full in half the fade time.
    rt().Step(16);
    // 16 frames are one past the delay, so the fade-in may have just begun. One frame of it adds
    // about 0.033, hence the tolerance of 0.04.
    EXPECT_NEAR(au->Volume(), 0.0f, 0.04f);
    rt().Step(15);
    EXPECT_NEAR(au->Volume(), 0.5f, 0.05f);
    rt().Step(16);
    EXPECT_FLOAT_EQ(au->Volume(), 1.0f);
    EXPECT_EQ(Player().FindFade(*au), nullptr);
    EXPECT_TRUE(au->IsPlaying());
}

TEST_F(AudioManagerTest, CutShortTransitionDoesNotStartItsClipTwice) {
    // Fade time 2 s: the fade-out takes 2 s (120 frames), the fade-in 1 s.
    AudioPlayManager::PlayMusic2D("bg_a", 0, 1, true, 2.0f);
    rt().Step(1);
    AudioPlayManager::PlayMusic2D("bg_b", 0, 1, true, 2.0f);
    rt().Step(122);  // faded out, bg_b started, its fade-in begun
    auto au = Music(0);
    ASSERT_EQ(au->assetName, "bg_b");
    // Half of the 60-frame fade-in: a fade is still there to be interrupted, and bg_b has played
    // for about half a second.
    rt().Step(30);
    ASSERT_NE(Player().FindFade(*au), nullptr);
    const float played = au->audioSource->time();
    ASSERT_GT(played, 0.4f);
    AudioPlayManager::PlayMusic2D("bg_c", 0, 1, true, 2.0f);  // cuts bg_b's fade-in short
    // If cutting the fade short ran its start step again, the play position would fall back to 0.
    EXPECT_GE(au->audioSource->time(), played);             // bg_b was not started again
    rt().Step(80);
    EXPECT_EQ(au->assetName, "bg_c");
}

// The state turns to Stop at the call while the source goes on sounding until the fade ends. Code
// that needs to know whether music is heard has to ask IsPlaying, not playState.
TEST_F(AudioManagerTest, StopMusicFadesOutThenStops) {
    AudioPlayManager::PlayMusic2D("bg_a", 0, 1, true, 1.0f);
    rt().Step(1);
    auto au = Music(0);
    log_->Clear();
    AudioPlayManager::StopMusic2D(0, 1.0f);
    EXPECT_EQ(au->playState, AudioPlayState::Stop);
    // Checked before a frame is run, since the message logged at the end of the fade begins with
    // the same words and would match too.
    EXPECT_TRUE(log_->Contains("StopMusicControl Stop"));
    rt().Step(30);
    EXPECT_TRUE(au->IsPlaying());
    // 62 frames in all, two past the end of the 60-frame fade.
    rt().Step(32);
    EXPECT_FALSE(au->IsPlaying());
    EXPECT_TRUE(log_->Contains("StopMusicControl Stop fade CallBack"));
}

// The lobby takes the channel over while the opening's music still fades out.
TEST_F(AudioManagerTest, MusicStartedDuringAStopFadeKeepsPlaying) {
    // The other clip and the same clip are both tried, because a play of the name already on the
    // channel restarts it instead of changing clips. In both cases the pending stop must not fire
    // later.
    for (const char* next : {"bg_b", "bg_a"}) {
        AudioPlayManager::PlayMusic2D("bg_a", 0, 1, true, 1.0f);
        rt().Step(1);
        auto au = Music(0);
        AudioPlayManager::StopMusic2D(0, 1.0f);
        rt().Step(10);
        AudioPlayManager::PlayMusic2D(next, 0, 1, true, 1.0f);
        rt().Step(90);  // well past the end the stop's fade would have had
        EXPECT_EQ(au->playState, AudioPlayState::Playing) << next;
        EXPECT_TRUE(au->IsPlaying()) << next;
        EXPECT_EQ(au->audioSource->clip()->name(), next);
        EXPECT_FLOAT_EQ(au->Volume(), 1.0f) << next;
        EXPECT_EQ(Player().FindFade(*au), nullptr) << next;
        // A fade time of 0 stops the channel at once, so the next round starts from a stopped
        // channel and not from this round's music.
        AudioPlayManager::StopMusic2D(0, 0);
        rt().Step(2);
    }
}

// An unused channel must not get an asset just because it was asked to stop, and a stopped one
// must neither log nor start a fade.
TEST_F(AudioManagerTest, StopMusicOnAStoppedOrUnusedChannelDoesNothing) {
    AudioPlayManager::StopMusic2D(3, 1.0f);
    EXPECT_FALSE(Music(3));
    AudioPlayManager::PlayMusic2D("bg_a", 0, 1, true, 0);
    AudioPlayManager::StopMusic2D(0, 0);
    rt().Step(2);
    log_->Clear();
    AudioPlayManager::StopMusic2D(0, 1.0f);
    EXPECT_FALSE(log_->Contains("StopMusicControl Stop"));
    EXPECT_EQ(Player().FindFade(*Music(0)), nullptr);
}

TEST_F(AudioManagerTest, TurningMusicDownDuringAFadeOutEndsIt) {
    AudioPlayManager::PlayMusic2D("bg_a", 0, 1, true, 1.0f);
    rt().Step(1);
    auto au = Music(0);
    AudioPlayManager::StopMusic2D(0, 1.0f);
    rt().Step(10);
    // Ten frames into a 60-frame fade. At volume 0 there is nothing left to fade, so the stop is
    // due within two frames and not after the remaining fifty.
    AudioPlayManager::SetMusicVolume(0);
    rt().Step(2);
    EXPECT_FLOAT_EQ(au->Volume(), 0.0f);
    EXPECT_FALSE(au->IsPlaying());
    EXPECT_EQ(Player().FindFade(*au), nullptr);
}

// ---- volumes --------------------------------------------------------------------

struct VolumeCase {
    float set;
    float stored;
};
void PrintTo(const VolumeCase& c, std::ostream* os) { *os << c.set << " -> " << c.stored; }

class Volumes : public AudioManagerTest, public ::testing::WithParamInterface<VolumeCase> {};

// The three setters share one rule, so each value goes through all of them: 1.5 is stored as 1,
// -0.2 as 0, and 0.4 stays as it is.
TEST_P(Volumes, SettingClampsToZeroToOne) {
    const VolumeCase c = GetParam();
    AudioPlayManager::SetMusicVolume(c.set);
    AudioPlayManager::SetSFXVolume(c.set);
    AudioPlayManager::SetTotleVolume(c.set);
    EXPECT_FLOAT_EQ(AudioPlayManager::MusicVolume(), c.stored);
    EXPECT_FLOAT_EQ(AudioPlayManager::SFXVolume(), c.stored);
    EXPECT_FLOAT_EQ(AudioPlayManager::TotleVolume(), c.stored);
}

INSTANTIATE_TEST_SUITE_P(Values, Volumes,
                         ::testing::Values(VolumeCase{1.5f, 1.0f}, VolumeCase{-0.2f, 0.0f}, VolumeCase{0.4f, 0.4f}));

// The last factor is the scale given with the play call. Music ends at 0.8 * 0.5 * 0.5 = 0.2 and
// the effect at 0.4 * 0.5 * 0.5 = 0.1, so changing a volume must reach sources already playing
// without losing their scale.
TEST_F(AudioManagerTest, SourcesPlayAtChannelVolumeTimesTotalTimesTheirScale) {
    AudioPlayManager::PlayMusic2D("bg_a", 0, 0.5f, true, 0);
    AudioPlayManager::PlaySFX2D("button", false, 0.5f);
    rt().Step(1);
    AudioPlayManager::SetTotleVolume(0.5f);
    AudioPlayManager::SetMusicVolume(0.8f);
    AudioPlayManager::SetSFXVolume(0.4f);
    EXPECT_FLOAT_EQ(Music(0)->Volume(), 0.8f * 0.5f * 0.5f);
    EXPECT_FLOAT_EQ(Player().sfxList.front()->Volume(), 0.4f * 0.5f * 0.5f);
    // A source made later starts at the effective volume too.
    AudioPlayManager::PlaySFX2D("fx1");
    // The button still sounds, so fx1 gets a new source at the back of the list. Its scale is 1,
    // which gives 0.4 * 0.5 = 0.2.
    EXPECT_FLOAT_EQ(Player().sfxList.back()->Volume(), 0.4f * 0.5f);
}

TEST_F(AudioManagerTest, VolumesAreOneWithoutRecordsAndKeptOnlyBySaveVolume) {
    EXPECT_FLOAT_EQ(AudioPlayManager::TotleVolume(), 1.0f);
    EXPECT_FLOAT_EQ(AudioPlayManager::MusicVolume(), 1.0f);
    EXPECT_FLOAT_EQ(AudioPlayManager::SFXVolume(), 1.0f);

    AudioPlayManager::SetMusicVolume(0.3f);
    // Setters change only the running values. The record table stays empty until SaveVolume.
    EXPECT_EQ(RecordManager::GetData("GameSettingData").size(), 0u);
    AudioPlayManager::SetSFXVolume(0.6f);
    AudioPlayManager::SetTotleVolume(0.9f);
    AudioPlayManager::SaveVolume();
    EXPECT_FLOAT_EQ(RecordManager::GetFloatRecord("GameSettingData", "MusicVolume", 1), 0.3f);

    Restart();
    AudioPlayManager::Init();
    EXPECT_FLOAT_EQ(AudioPlayManager::MusicVolume(), 0.3f);
    EXPECT_FLOAT_EQ(AudioPlayManager::SFXVolume(), 0.6f);
    EXPECT_FLOAT_EQ(AudioPlayManager::TotleVolume(), 0.9f);
    // The player holds the effective music volume, 0.3 * 0.9 = 0.27, while MusicVolume() gives the
    // plain setting.
    EXPECT_FLOAT_EQ(AudioPlayManager::a2DPlayer().musicVolume, 0.3f * 0.9f);
}

// After each restart a setter is the first call to need the manager. Creating it loads the stored
// 0.3 and 0.6, and that load must come before the new value is applied, or it would overwrite it.
TEST_F(AudioManagerTest, AVolumeSetBeforeTheManagerExistsIsKept) {
    AudioPlayManager::SetMusicVolume(0.3f);
    AudioPlayManager::SetSFXVolume(0.6f);
    AudioPlayManager::SaveVolume();
    Restart();
    // Making the manager reads the stored volumes; the one asked for wins.
    AudioPlayManager::SetMusicVolume(0.7f);
    EXPECT_FLOAT_EQ(AudioPlayManager::MusicVolume(), 0.7f);
    EXPECT_FLOAT_EQ(AudioPlayManager::a2DPlayer().musicVolume, 0.7f);
    Restart();
    AudioPlayManager::SetSFXVolume(0.2f);
    EXPECT_FLOAT_EQ(AudioPlayManager::SFXVolume(), 0.2f);
    Restart();
    AudioPlayManager::SetTotleVolume(0.5f);
    EXPECT_FLOAT_EQ(AudioPlayManager::TotleVolume(), 0.5f);
    // The 0.7 from the earlier run was never saved, so the stored 0.3 is back and the new total
    // scales it to 0.15.
    EXPECT_FLOAT_EQ(AudioPlayManager::a2DPlayer().musicVolume, 0.3f * 0.5f);
}

TEST_F(AudioManagerTest, ManagerSurvivesSceneChangesOnItsPersistentObject) {
    auto* m = AudioPlayManager::Instance();
    EXPECT_EQ(m->gameObject()->name(), "[AudioManager]");
    EXPECT_TRUE(m->gameObject()->dontDestroyOnLoad());
    // A second Init hands back the existing manager and does not build another.
    EXPECT_EQ(AudioPlayManager::Init(), m);
}
