// Every clip the audio table names ships as a sound of our own, made at build
// time: the file is there, the mixer the window plays through decodes it to
// as long a sound as its header says, and it is not silence.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "EngineFixture.h"
#include "data/DataTables.h"
#include "engine/Audio.h"

namespace {

class SoundClips : public testsupport::EngineTest {};

// The loudest sample of a 16-bit PCM file, read past its 44-byte header.
int Peak(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int peak = 0;
    for (std::size_t i = 44; i + 1 < bytes.size(); i += 2) {
        const auto v = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[i]) |
                                                 static_cast<unsigned char>(bytes[i + 1]) << 8);
        peak = std::max(peak, std::abs(static_cast<int>(v)));
    }
    return peak;
}

TEST_F(SoundClips, EveryClipOfTheAudioTableExistsAndDecodes) {
    // SDL's silent driver stands in for a sound card.
    ASSERT_EQ(setenv("SDL_AUDIODRIVER", "dummy", 1), 0);
    auto mixer = engine::MakeSdlMixerBackend();
    unsetenv("SDL_AUDIODRIVER");
    ASSERT_TRUE(mixer) << "the mixer opens";
    const auto& table = data::DataAudio::Instance();
    for (std::string_view keyName : data::AudioNames::keys) {
        const std::string& name = table.GetContentByKeyAndType(keyName, data::AudioType::name);
        SCOPED_TRACE(name);
        auto clip = engine::AudioClip::Load("Audio/" + name);
        ASSERT_FALSE(clip->missing());
        const auto decoded = mixer->Length(*clip);
        ASSERT_TRUE(decoded) << "SDL_mixer decodes it";
        EXPECT_NEAR(*decoded, clip->length(), 0.01);
        EXPECT_GT(clip->length(), 0.04f);
        EXPECT_GT(Peak(*clip->file()), 8000) << "a sound, not silence";
        // Music loops for a while; a sound effect stays short.
        if (name.rfind("bg_music", 0) == 0) EXPECT_GT(clip->length(), 15.0f);
        else EXPECT_LT(clip->length(), 3.0f);
    }
    EXPECT_FALSE(log_->Contains("not found"));
}

}  // namespace
