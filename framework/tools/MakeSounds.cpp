// Makes the game's sounds: one WAVE file (22 050 Hz, mono, 16 bit) for every
// clip the audio table names, written as <out folder>/<clip name>.wav. Every
// sound is synthesized here (tones, chimes, noise bursts, sweeps and three
// looping tunes), so the game ships sound of its own and nothing else.
// The clip's name picks its recipe; a hash of the name varies pitch and
// timing, so two clips of one family never sound the same. The same table
// always gives the same files, byte for byte.
//
//   MakeSounds <Audio.csv> <out folder>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kRate = 22050;
constexpr float kPi = 3.14159265f;

using Wave = std::vector<float>;

// A small generator of our own, so the files never depend on the library's.
struct Rng {
    std::uint32_t s;
    explicit Rng(std::uint32_t seed) : s(seed ? seed : 1u) {}
    std::uint32_t Next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
    float Uniform() { return static_cast<float>(Next() >> 8) / 16777216.0f; }  // [0, 1)
    float Signed() { return Uniform() * 2 - 1; }
};

std::uint32_t Hash(std::string_view s) {
    std::uint32_t h = 2166136261u;
    for (unsigned char c : s) h = (h ^ c) * 16777619u;
    return h;
}

int Samples(float seconds) { return std::max(1, static_cast<int>(seconds * kRate)); }

float Midi(float note) { return 440.0f * std::pow(2.0f, (note - 69) / 12.0f); }

// Adds `src` into `dst` from `at` seconds, scaled.
void Mix(Wave& dst, const Wave& src, float at, float gain = 1) {
    const int start = std::max(0, static_cast<int>(at * kRate));
    if (dst.size() < static_cast<std::size_t>(start) + src.size()) dst.resize(static_cast<std::size_t>(start) + src.size());
    for (std::size_t i = 0; i < src.size(); ++i) dst[static_cast<std::size_t>(start) + i] += src[i] * gain;
}

// A struck tone: a few partials with a fast attack and an exponential decay.
// `bright` weighs the upper partials (0 a pure sine, 1 a bell).
Wave Tone(float freq, float seconds, float decay, float bright, float glide = 0) {
    Wave w(static_cast<std::size_t>(Samples(seconds)));
    const float partials[][2] = {{1, 1}, {2, 0.5f}, {3, 0.28f}, {4.2f, 0.18f}};
    double phase[4] = {0, 0, 0, 0};
    for (std::size_t i = 0; i < w.size(); ++i) {
        const float t = static_cast<float>(i) / kRate;
        const float f = freq * std::pow(2.0f, glide * t / seconds);
        const float env = std::min(1.0f, t / 0.004f) * std::exp(-t * decay);
        float v = 0;
        for (int k = 0; k < 4; ++k) {
            const float amp = k == 0 ? 1 : partials[k][1] * bright;
            phase[k] += 2 * kPi * f * partials[k][0] / kRate;
            v += amp * std::sin(static_cast<float>(phase[k]));
        }
        w[i] = v * env * 0.5f;
    }
    return w;
}

// Noise through a one-pole low-pass whose cut-off moves from `from` to `to`
// (0..1 of the band), shaped by an attack and a decay.
Wave Noise(Rng& rng, float seconds, float from, float to, float attack, float decay, bool highPass = false) {
    Wave w(static_cast<std::size_t>(Samples(seconds)));
    float low = 0;
    for (std::size_t i = 0; i < w.size(); ++i) {
        const float t = static_cast<float>(i) / kRate;
        const float k = std::clamp(from + (to - from) * t / seconds, 0.005f, 1.0f);
        const float n = rng.Signed();
        low += k * (n - low);
        const float env = std::min(1.0f, t / std::max(attack, 0.001f)) * std::exp(-t * decay);
        w[i] = (highPass ? n - low : low) * env;
    }
    return w;
}

// A low drum: a sine falling in pitch.
Wave Thump(float from, float to, float seconds, float decay) {
    Wave w(static_cast<std::size_t>(Samples(seconds)));
    double phase = 0;
    for (std::size_t i = 0; i < w.size(); ++i) {
        const float t = static_cast<float>(i) / kRate;
        const float f = to + (from - to) * std::exp(-t * 30);
        phase += 2 * kPi * f / kRate;
        w[i] = std::sin(static_cast<float>(phase)) * std::min(1.0f, t / 0.002f) * std::exp(-t * decay);
    }
    return w;
}

// A run of struck notes, `gap` seconds apart.
Wave Arpeggio(const std::vector<float>& notes, float gap, float ring, float bright, float decay = 7) {
    Wave w;
    for (std::size_t i = 0; i < notes.size(); ++i) Mix(w, Tone(Midi(notes[i]), ring, decay, bright), gap * i, 0.8f);
    return w;
}

// A scattering of short high blips.
Wave Sparkle(Rng& rng, float seconds, float low, float high, int count) {
    Wave w(static_cast<std::size_t>(Samples(seconds)));
    for (int i = 0; i < count; ++i) {
        const float at = rng.Uniform() * seconds * 0.8f;
        Mix(w, Tone(Midi(low + rng.Uniform() * (high - low)), 0.12f, 35, 0.3f), at, 0.35f);
    }
    return w;
}

bool Has(std::string_view name, std::string_view part) { return name.find(part) != std::string_view::npos; }
bool HasAny(std::string_view name, std::initializer_list<std::string_view> parts) {
    return std::any_of(parts.begin(), parts.end(), [name](std::string_view p) { return Has(name, p); });
}

int TrailingNumber(std::string_view name) {
    std::size_t i = name.size();
    while (i > 0 && std::isdigit(static_cast<unsigned char>(name[i - 1]))) --i;
    return i == name.size() ? 0 : std::stoi(std::string(name.substr(i)));
}

// ---- music -----------------------------------------------------------------------

// A looping tune of `bars` bars of four beats: bass, a soft chord pad, a
// melody from the pentatonic scale and, when `drums`, a light beat. Every
// note ends inside the loop, so the end meets the start without a click.
Wave Tune(std::uint32_t seed, float bpm, int root, int bars, bool drums, float melodyGain) {
    Rng rng(seed);
    const float beat = 60.0f / bpm;
    const float length = beat * 4 * bars;
    Wave w(static_cast<std::size_t>(Samples(length)));
    // I - V - vi - IV, or I - vi - IV - V.
    const int progA[4] = {0, 7, 9, 5}, progB[4] = {0, 9, 5, 7};
    const int* prog = seed & 1 ? progA : progB;
    const int scale[5] = {0, 2, 4, 7, 9};
    for (int bar = 0; bar < bars; ++bar) {
        const int chord = prog[bar % 4];
        const bool minor = chord == 9;
        const float at = bar * 4 * beat;
        // Bass on beats 1 and 3.
        for (int b : {0, 2}) Mix(w, Tone(Midi(root - 12 + chord), beat * 1.8f, 2.5f, 0.2f), at + b * beat, 0.45f);
        // The pad: the chord held over the bar.
        for (int step : {0, minor ? 3 : 4, 7}) {
            Wave pad = Tone(Midi(root + chord + step), beat * 3.9f, 0.6f, 0.05f);
            for (std::size_t i = 0; i < pad.size(); ++i)  // a slow swell rather than a strike
                pad[i] *= std::min(1.0f, static_cast<float>(i) / (kRate * 0.25f));
            Mix(w, pad, at, 0.12f);
        }
        // Melody: eighth notes, some of them rests.
        for (int e = 0; e < 8; ++e) {
            if (rng.Uniform() < 0.35f) continue;
            const int degree = static_cast<int>(rng.Uniform() * 5);
            const int octave = rng.Uniform() < 0.3f ? 12 : 0;
            const float len = beat * (rng.Uniform() < 0.3f ? 1.0f : 0.5f);
            Mix(w, Tone(Midi(root + 12 + scale[degree] + octave), len, 6, 0.35f), at + e * beat / 2, melodyGain);
        }
        if (drums)
            for (int b = 0; b < 4; ++b) {
                if (b % 2 == 0) Mix(w, Thump(150, 50, beat * 0.8f, 12), at + b * beat, 0.5f);
                Wave hat = Noise(rng, 0.05f, 1, 1, 0.001f, 80, true);
                Mix(w, hat, at + b * beat + beat / 2, 0.18f);
            }
    }
    // Whatever rang past the end is folded onto the start: a seamless loop.
    const std::size_t n = static_cast<std::size_t>(Samples(length));
    for (std::size_t i = n; i < w.size(); ++i) w[i - n] += w[i];
    w.resize(n);
    return w;
}

// ---- the recipes -------------------------------------------------------------------

Wave Make(const std::string& name) {
    const std::uint32_t h = Hash(name);
    Rng rng(h);
    const float vary = static_cast<float>(h % 7);  // semitones up, per clip
    const int n = TrailingNumber(name);

    if (name == "bg_music_level") return Tune(h, 92, 60, 8, false, 0.3f);
    if (Has(name, "bg_music_game")) return Tune(h, n == 2 ? 118 : 110, n == 2 ? 62 : 57, 8, true, 0.28f);
    if (name == "startgame_music") return Arpeggio({60, 64, 67, 72, 76}, 0.12f, 0.9f, 0.4f, 4);

    // Combination banners and cascades climb in pitch.
    if (Has(name, "combo_sound")) return Tone(Midi(72 + 2.0f * std::max(n - 1, 0)), 0.35f, 10, 0.5f);
    if (name == "good") return Arpeggio({72, 76}, 0.08f, 0.5f, 0.5f);
    if (name == "great") return Arpeggio({72, 76, 79}, 0.08f, 0.5f, 0.5f);
    if (name == "perfect") return Arpeggio({72, 76, 79, 84}, 0.08f, 0.6f, 0.5f);
    if (name == "unbelievable") return Arpeggio({72, 76, 79, 84, 88}, 0.07f, 0.7f, 0.6f);
    if (name == "ui_win" || name == "cheer" || name == "ui_sign7") {
        Wave w = Arpeggio({60, 64, 67, 72, 76, 79, 84}, 0.09f, 1.2f, 0.5f, 3);
        if (name == "cheer") Mix(w, Noise(rng, 1.2f, 0.3f, 0.1f, 0.1f, 2.5f), 0, 0.25f);
        return w;
    }
    if (name == "ui_lose") return Arpeggio({67, 63, 60, 55}, 0.18f, 0.8f, 0.2f, 4);
    if (name == "ui_revive") return Arpeggio({64, 69, 73}, 0.1f, 0.6f, 0.4f);
    if (Has(name, "Star") || Has(name, "star")) {
        if (HasAny(name, {"fly", "Fly"})) {
            Wave w = Noise(rng, 0.45f, 0.05f, 0.6f, 0.3f, 3);
            Mix(w, Sparkle(rng, 0.45f, 84, 96, 6), 0, 1);
            return w;
        }
        return Tone(Midi(79 + 4.0f * std::max(n - 1, 0)), 0.6f, 6, 0.7f);
    }
    if (HasAny(name, {"coin", "Coin"})) return Arpeggio({83 + vary / 3, 88 + vary / 3}, 0.07f, 0.35f, 0.6f, 12);
    if (name == "button" || name == "ui_level_button" || name == "change_home" || name == "task_list")
        return Tone(Midi(84 + vary), 0.06f, 60, 0.2f);
    if (HasAny(name, {"reward", "item", "ui_box", "unlocking", "chest_open", "buypig", "out_pig", "painting", "new_good",
                      "winStar", "crown", "taira", "slider"}))
        return Arpeggio({72 + vary, 76 + vary, 79 + vary}, 0.06f, 0.5f, 0.6f);

    // Swaps and falls.
    if (name == "switch_sound_1") return Tone(Midi(67), 0.14f, 14, 0.2f, 0.8f);
    if (name == "switch_sound_2") {
        Wave w = Tone(Midi(67), 0.1f, 14, 0.2f, 0.6f);
        Mix(w, Tone(Midi(70), 0.12f, 14, 0.2f, -0.8f), 0.1f);
        return w;
    }
    if (name == "candy_fall1") return Thump(260, 140, 0.08f, 40);
    if (name == "candy_shuffling") {
        Wave w;
        for (int i = 0; i < 6; ++i) Mix(w, Noise(rng, 0.08f, 0.4f, 0.2f, 0.005f, 40), i * 0.07f, 0.5f);
        return w;
    }

    // Specials.
    if (HasAny(name, {"compose"})) {
        Wave w = Tone(Midi(72 + vary), 0.4f, 6, 0.6f, 1.0f);
        Mix(w, Sparkle(rng, 0.4f, 88, 100, 5), 0.05f, 1);
        return w;
    }
    if (HasAny(name, {"line_blast", "prop_brush", "prop_glove", "fengche", "gt_off"})) {
        Wave w = Noise(rng, 0.4f, 0.9f, 0.05f, 0.01f, 6, true);
        Mix(w, Tone(Midi(84), 0.3f, 9, 0.3f, -2.0f), 0, 0.5f);
        return w;
    }
    if (HasAny(name, {"magic", "skill_combo"})) {
        Wave w = Sparkle(rng, 0.6f, 80, 100, 14);
        Mix(w, Tone(Midi(60 + vary), 0.6f, 4, 0.6f, 1.5f), 0, 0.5f);
        return w;
    }
    if (HasAny(name, {"explosion", "bomb", "Bomb", "woodBreak", "box_break", "fourcolorbomb", "minigarden_bomb",
                      "HPClear", "honeypot"})) {
        Wave w = Thump(140, 45, 0.6f, 6);
        Mix(w, Noise(rng, 0.5f, 0.5f, 0.02f, 0.003f, 7), 0, 0.8f);
        return w;
    }
    if (name == "prop_hammer" || name == "decorate_hummer") {
        Wave w = Thump(400, 150, 0.2f, 25);
        Mix(w, Noise(rng, 0.1f, 0.8f, 0.3f, 0.001f, 40), 0, 0.6f);
        return w;
    }
    if (HasAny(name, {"Air", "fly", "Fly", "out", "obj_portal", "hcMove", "release", "decorate_brush"})) {
        const bool up = !Has(name, "Hit") && !Has(name, "reach");
        Wave w = Noise(rng, 0.35f, up ? 0.05f : 0.5f, up ? 0.5f : 0.05f, 0.12f, 5);
        if (Has(name, "Hit")) Mix(w, Thump(200, 80, 0.25f, 14), 0.0f, 0.8f);
        return w;
    }
    if (HasAny(name, {"target", "prop_opening", "game_useprops", "ring", "Ring", "card", "key"}))
        return Arpeggio({76 + vary, 83 + vary}, 0.05f, 0.3f, 0.5f, 10);
    if (Has(name, "闹钟")) {
        Wave w;
        for (int i = 0; i < 3; ++i) Mix(w, Tone(Midi(93 - (i % 2) * 5), 0.07f, 40, 0.8f), i * 0.12f, 0.6f);
        return w;
    }
    if (HasAny(name, {"click", "candy_count", "skill_shake", "泡沫"})) return Tone(Midi(88 + vary), 0.08f, 45, 0.4f);
    if (HasAny(name, {"jelly", "cookie", "cake", "waffle", "water"})) {
        Wave w = Tone(Midi(55 + vary), 0.18f, 18, 0.1f, 0.7f);
        Mix(w, Noise(rng, 0.12f, 0.2f, 0.05f, 0.005f, 30), 0, 0.4f);
        return w;
    }
    // Everything left is an obstacle that cracks, breaks or gives way: a
    // short knock with a ring whose pitch follows the clip.
    Wave w = Noise(rng, 0.15f, 0.7f, 0.1f, 0.001f, 35);
    Mix(w, Tone(Midi(64 + vary * 2), 0.2f, 20, 0.7f), 0, 0.35f);
    return w;
}

// Peaks at 0.7 of full scale with short fades at both ends (music keeps its
// ends as they are: the loop joins them).
void Finish(Wave& w, bool loop) {
    float peak = 0;
    for (float v : w) peak = std::max(peak, std::abs(v));
    const float gain = peak > 0 ? 0.7f / peak : 0;
    for (float& v : w) v *= gain;
    if (loop) return;
    const std::size_t fade = std::min<std::size_t>(w.size() / 4, kRate / 200);
    for (std::size_t i = 0; i < fade; ++i) w[w.size() - 1 - i] *= static_cast<float>(i) / fade;
}

void Put16(std::string& out, std::uint16_t v) {
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>(v >> 8);
}
void Put32(std::string& out, std::uint32_t v) {
    Put16(out, static_cast<std::uint16_t>(v & 0xffff));
    Put16(out, static_cast<std::uint16_t>(v >> 16));
}

std::string Wav(const Wave& w) {
    const std::uint32_t data = static_cast<std::uint32_t>(w.size() * 2);
    std::string out = "RIFF";
    Put32(out, 36 + data);
    out += "WAVEfmt ";
    Put32(out, 16);
    Put16(out, 1);  // PCM
    Put16(out, 1);  // mono
    Put32(out, kRate);
    Put32(out, kRate * 2);
    Put16(out, 2);
    Put16(out, 16);
    out += "data";
    Put32(out, data);
    for (float v : w) Put16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767))));
    return out;
}

// Written beside and renamed, so a reader never sees half a file.
bool WriteFile(const fs::path& file, const std::string& bytes) {
    const fs::path tmp = fs::path(file).concat(".part");
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return false;
    }
    std::error_code ec;
    fs::rename(tmp, file, ec);
    return !ec;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: MakeSounds <Audio.csv> <out folder>\n");
        return 2;
    }
    std::ifstream table(argv[1]);
    if (!table) {
        std::fprintf(stderr, "MakeSounds: cannot read %s\n", argv[1]);
        return 1;
    }
    const fs::path out = argv[2];
    std::error_code ec;
    fs::create_directories(out, ec);
    std::string line;
    int lineNo = 0, made = 0;
    while (std::getline(table, line)) {
        if (++lineNo <= 2) continue;  // the column names and their descriptions
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        const auto first = line.find(',');
        const auto second = first == std::string::npos ? std::string::npos : line.find(',', first + 1);
        const std::string name = first == std::string::npos ? "" : line.substr(first + 1, second - first - 1);
        if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos) {
            std::fprintf(stderr, "%s:%d: no usable clip name\n", argv[1], lineNo);
            return 1;
        }
        Wave w = Make(name);
        Finish(w, name.rfind("bg_music", 0) == 0);
        if (!WriteFile(out / (name + ".wav"), Wav(w))) {
            std::fprintf(stderr, "MakeSounds: cannot write %s\n", (out / (name + ".wav")).c_str());
            return 1;
        }
        ++made;
    }
    std::printf("MakeSounds: %d clips in %s\n", made, out.c_str());
    return 0;
}
