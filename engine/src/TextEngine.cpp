#include "TextEngine.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/Log.h"
#include "engine/Runtime.h"

namespace engine {
namespace {

const char* const kLatinFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kLatinBoldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
const char* const kCjkFont = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

int ClampPx(int px) { return std::clamp(px, 4, 512); }

}  // namespace

std::vector<char32_t> DecodeUtf8(std::string_view s) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > s.size()) {
            out.push_back(0xFFFD);  // a broken byte shows as a replacement mark, never ends the text
            ++i;
            continue;
        }
        char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1f) : len == 3 ? (c & 0x0f) : (c & 0x07);
        bool bad = false;
        for (int k = 1; k < len; ++k) {
            const unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc >> 6) != 2) bad = true;
            cp = (cp << 6) | (cc & 0x3f);
        }
        if (bad) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += len;
    }
    return out;
}

std::string EncodeUtf8(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        s += static_cast<char>(0x80 | (c & 0x3f));
    } else {
        s += static_cast<char>(0xF0 | (c >> 18));
        s += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        s += static_cast<char>(0x80 | (c & 0x3f));
    }
    return s;
}

std::size_t Utf8Length(std::string_view s) { return DecodeUtf8(s).size(); }

TextEngine::TextEngine(Runtime&) {
    if (TTF_Init() != 0) {
        Log::Warning(std::string("text is not drawn: SDL_ttf failed to start: ") + TTF_GetError());
        return;
    }
    ttfInit_ = true;
    std::error_code ec;
    ok_ = std::filesystem::exists(kLatinFont, ec);
    if (!ok_) Log::Warning(std::string("text is not drawn: font ") + kLatinFont + " is missing (Debian fonts-dejavu-core)");
}

TextEngine::~TextEngine() {
    cache_.clear();
    for (auto& [k, face] : fonts_)
        if (face.font) TTF_CloseFont(face.font);
    fonts_.clear();
    if (ttfInit_) TTF_Quit();
}

TextEngine& TextEngine::Get() { return Runtime::Get().Service<TextEngine>(); }

// Each face is opened once and set to the size asked for: fitting a label
// tries many sizes, and opening the file again for each was most of the cost.
// The font returned is only good until the next call asks for another size.
TTF_Font* TextEngine::Font(int family, int px, bool bold) {
    px = ClampPx(px);
    const auto key = std::make_pair(family, bold);
    if (auto it = fonts_.find(key); it != fonts_.end()) {
        Face& face = it->second;
        if (face.font && face.px != px) {
            TTF_SetFontSize(face.font, px);
            face.px = px;
        }
        return face.font;
    }
    TTF_Font* f = nullptr;
    std::error_code ec;
    if (family == 0) {
        if (bold && std::filesystem::exists(kLatinBoldFont, ec)) f = TTF_OpenFont(kLatinBoldFont, px);
        else {
            f = TTF_OpenFont(kLatinFont, px);
            if (f && bold) TTF_SetFontStyle(f, TTF_STYLE_BOLD);
        }
    } else if (std::filesystem::exists(kCjkFont, ec)) {
        f = TTF_OpenFont(kCjkFont, px);
        if (f && bold) TTF_SetFontStyle(f, TTF_STYLE_BOLD);
    }
    if (f) TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
    fonts_[key] = {f, px};
    return f;
}

std::vector<TextEngine::Run> TextEngine::Split(std::string_view utf8, int px, bool bold) {
    std::vector<Run> runs;
    TTF_Font* latin = Font(0, px, bold);
    TTF_Font* cjk = nullptr;
    bool cjkTried = false;
    for (char32_t cp : DecodeUtf8(utf8)) {
        int family = 0;
        if (cp > 0x7f && latin && !TTF_GlyphIsProvided32(latin, static_cast<Uint32>(cp))) {
            if (!cjkTried) {
                cjk = Font(1, px, bold);
                cjkTried = true;
            }
            if (cjk && TTF_GlyphIsProvided32(cjk, static_cast<Uint32>(cp))) family = 1;
        }
        if (runs.empty() || runs.back().family != family) runs.push_back({family, {}});
        runs.back().text += EncodeUtf8(cp);
    }
    return runs;
}

float TextEngine::Measure(std::string_view utf8, int px, bool bold) {
    if (utf8.empty()) return 0;
    if (!ok_) return 0.55f * px * static_cast<float>(Utf8Length(utf8));
    float w = 0;
    for (auto& run : Split(utf8, px, bold)) {
        TTF_Font* f = Font(run.family, px, bold);
        int rw = 0, rh = 0;
        if (f && TTF_SizeUTF8(f, run.text.c_str(), &rw, &rh) == 0) w += static_cast<float>(rw);
    }
    return w;
}

float TextEngine::LineHeight(int px) {
    TTF_Font* f = ok_ ? Font(0, px, false) : nullptr;
    return f ? static_cast<float>(TTF_FontLineSkip(f)) : std::round(px * 1.17f);
}

float TextEngine::Ascent(int px) {
    TTF_Font* f = ok_ ? Font(0, px, false) : nullptr;
    return f ? static_cast<float>(TTF_FontAscent(f)) : std::round(px * 0.93f);
}

std::shared_ptr<const TextBitmap> TextEngine::Render(const std::string& utf8, int px, bool bold) {
    if (!ok_ || utf8.empty()) return nullptr;
    px = ClampPx(px);
    std::string key = std::to_string(px) + (bold ? "b:" : ":") + utf8;
    if (auto it = cache_.find(key); it != cache_.end()) return it->second;
    if (cache_.size() > 4096) cache_.clear();  // a changing counter must not grow the cache forever

    struct Piece {
        SDL_Surface* s;
        int x, ascent;
    };
    std::vector<Piece> pieces;
    const int baseAscent = static_cast<int>(Ascent(px));
    int width = 0, above = baseAscent, below = static_cast<int>(LineHeight(px)) - baseAscent;
    for (auto& run : Split(utf8, px, bold)) {
        TTF_Font* f = Font(run.family, px, bold);
        if (!f) continue;
        int rw = 0, rh = 0;
        TTF_SizeUTF8(f, run.text.c_str(), &rw, &rh);
        SDL_Surface* s = TTF_RenderUTF8_Blended(f, run.text.c_str(), SDL_Color{255, 255, 255, 255});
        if (!s) continue;
        SDL_Surface* conv = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(s);
        if (!conv) continue;
        const int asc = TTF_FontAscent(f);
        pieces.push_back({conv, width, asc});
        above = std::max(above, asc);
        below = std::max(below, conv->h - asc);
        width += std::max(rw, 0);
        width = std::max(width, pieces.back().x + conv->w);
    }
    auto out = std::make_shared<TextBitmap>();
    out->baseline = above;
    out->bitmap = Bitmap(std::max(width, 1), std::max(above + below, 1));
    Bitmap* bmp = &out->bitmap;
    for (auto& p : pieces) {
        SDL_LockSurface(p.s);
        const int top = above - p.ascent;
        for (int y = 0; y < p.s->h; ++y) {
            const int ty = y + top;
            if (ty < 0 || ty >= bmp->height()) continue;
            const auto* src = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(p.s->pixels) + y * p.s->pitch);
            for (int x = 0; x < p.s->w; ++x) {
                const int tx = p.x + x;
                if (tx < 0 || tx >= bmp->width()) continue;
                const std::uint8_t a = static_cast<std::uint8_t>(src[x] >> 24);
                if (a) {
                    const Color32 old = bmp->At(tx, ty);
                    bmp->Set(tx, ty, {255, 255, 255, std::max(old.a, a)});
                }
            }
        }
        SDL_UnlockSurface(p.s);
        SDL_FreeSurface(p.s);
    }
    cache_[key] = out;
    return out;
}

}  // namespace engine
