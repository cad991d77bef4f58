#pragma once
// Internal: text through FreeType, shaped by HarfBuzz. DejaVu Sans for Latin,
// Greek and Cyrillic, WenQuanYi Micro Hei for whatever DejaVu lacks (Chinese,
// Japanese), chosen per character. One per runtime (fonts are closed with it).
// Lines are laid out and drawn as SDL2_ttf 2.20 lays them out (its sizes,
// ascent and line skip, light hinting, bold smeared across where the face has
// no bold of its own), so the window's text is the same without the window
// library loaded.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <unordered_map>
#include <vector>

#include "engine/Bitmap.h"

typedef struct FT_LibraryRec_* FT_Library;

namespace engine {

class Runtime;

struct TextBitmap {
    Bitmap bitmap;
    int baseline = 0;  // row of the baseline
};

class TextEngine {
public:
    explicit TextEngine(Runtime& rt);
    ~TextEngine();
    TextEngine(const TextEngine&) = delete;
    TextEngine& operator=(const TextEngine&) = delete;

    static TextEngine& Get();

    bool available() const { return ok_; }
    // Advance width in pixels of one line of text at `px` pixels.
    float Measure(std::string_view utf8, int px, bool bold);
    // Distance between baselines, and the part above the baseline.
    float LineHeight(int px);
    float Ascent(int px);
    // White glyphs whose alpha is the coverage; null for empty text or
    // without fonts. Cached.
    std::shared_ptr<const TextBitmap> Render(const std::string& utf8, int px, bool bold);

private:
    struct Run {
        int family;
        std::string text;
    };
    struct Face;
    struct Line;
    Face* Font(int family, int px, bool bold);
    std::vector<Run> Split(std::string_view utf8, int px, bool bold);

    bool ok_ = false;
    FT_Library library_ = nullptr;
    std::map<std::pair<int, bool>, std::unique_ptr<Face>> fonts_;  // by family and boldness
    std::unordered_map<std::string, std::shared_ptr<const TextBitmap>> cache_;
};

// UTF-8 helpers shared by text layout and input fields.
std::vector<char32_t> DecodeUtf8(std::string_view s);
std::string EncodeUtf8(char32_t c);
std::size_t Utf8Length(std::string_view s);

}  // namespace engine
