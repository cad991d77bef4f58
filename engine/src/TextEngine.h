#pragma once
// Internal: text through SDL2_ttf. DejaVu Sans for Latin, Greek and Cyrillic,
// WenQuanYi Micro Hei for whatever DejaVu lacks (Chinese, Japanese), chosen per
// character. One per runtime (fonts are closed with it).
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <unordered_map>
#include <vector>

#include "engine/Bitmap.h"

typedef struct _TTF_Font TTF_Font;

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
    TTF_Font* Font(int family, int px, bool bold);
    std::vector<Run> Split(std::string_view utf8, int px, bool bold);

    bool ok_ = false;
    bool ttfInit_ = false;
    struct Face {
        TTF_Font* font = nullptr;
        int px = 0;  // the size it is set to now
    };
    std::map<std::pair<int, bool>, Face> fonts_;  // by family and boldness
    std::unordered_map<std::string, std::shared_ptr<const TextBitmap>> cache_;
};

// UTF-8 helpers shared by text layout and input fields.
std::vector<char32_t> DecodeUtf8(std::string_view s);
std::string EncodeUtf8(char32_t c);
std::size_t Utf8Length(std::string_view s);

}  // namespace engine
