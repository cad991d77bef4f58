/*
 * Text passes through three stages: Split cuts it into runs by which font has each character, Line
 * shapes a run with HarfBuzz, and then Measure adds up the run widths or Render draws the runs
 * into one white bitmap. Faces are opened on first use, kept in fonts_ and resized in place, so
 * every step of one call must ask Font for the same size. If FreeType or the Latin font is
 * missing, ok_ stays false: sizes are then estimated and nothing is drawn.
 */
#include "TextEngine.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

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

// The lower bound also keeps 0 out of Face::SetSize, where a px of 0 marks a face not sized yet.
int ClampPx(int px) { return std::clamp(px, 4, 512); }

// FreeType's 26.6 fixed point to whole pixels.
int Floor26(long x) { return static_cast<int>((x & -64) / 64); }
// The mask rounds down before the division, so negatives come out right: Floor26(-1) is -1,
// Ceil26(-1) is 0 and Ceil26(65) is 2.
int Ceil26(long x) { return static_cast<int>(((x + 63) & -64) / 64); }

// Shaping, boxes and drawing must share these flags, or hinted advances and outlines would no
// longer agree.
constexpr FT_Int32 kLoadFlags = FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT;

// A Unicode character map, the full range first.
void ChooseCharmap(FT_Face face) {
    FT_CharMap found = nullptr;
    // The whole list is searched for the full-range map before the second loop accepts a lesser
    // one.
    for (int i = 0; i < face->num_charmaps && !found; ++i) {
        FT_CharMap cm = face->charmaps[i];
        if (cm->platform_id == 3 && cm->encoding_id == 10) found = cm;
    }
    // Here the face's own order decides, not the order of the tests.
    for (int i = 0; i < face->num_charmaps && !found; ++i) {
        FT_CharMap cm = face->charmaps[i];
        if ((cm->platform_id == 3 && cm->encoding_id == 1) || (cm->platform_id == 3 && cm->encoding_id == 0) ||
            (cm->platform_id == 2 && cm->encoding_id == 1) || cm->platform_id == 0)
            found = cm;
    }
    // With no match the face keeps whatever map FreeType selected on opening.
    if (found) FT_Set_Charmap(face, found);
}


}  // namespace

std::vector<char32_t> DecodeUtf8(std::string_view s) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte's top bits give the length: 0xE4 >> 4 is 14, so three bytes. A stray
        // continuation byte gives 0.
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // The second test catches a sequence cut off by the end of the text, before its missing
        // bytes are read.
        if (len == 0 || i + len > s.size()) {
            out.push_back(0xFFFD);  // a broken byte shows as a replacement mark, never ends the text
            ++i;
            continue;
        }
        // The lead byte's payload bits come first, then six bits per following byte: E4 BD A0 goes
        // 0x4, 0x13D, 0x4F60.
        char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1f) : len == 3 ? (c & 0x0f) : (c & 0x07);
        bool bad = false;
        for (int k = 1; k < len; ++k) {
            const unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc >> 6) != 2) bad = true;
            cp = (cp << 6) | (cc & 0x3f);
        }
        // Only the lead byte is dropped, so a good character right after it survives: C3 41 gives
        // U+FFFD and then 'A'.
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

// The reverse of DecodeUtf8 for one code point: U+00E9 becomes C3 A9.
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

// Counts code points, not bytes or glyphs; a byte that cannot be decoded counts as one.
std::size_t Utf8Length(std::string_view s) { return DecodeUtf8(s).size(); }

// One face at its current size. Bold is drawn from the face's own bold
// outlines when it has them; otherwise each glyph is widened by a tenth of
// its size, smeared to the right.
struct TextEngine::Face {
    FT_Face face = nullptr;
    hb_font_t* hb = nullptr;
    bool smearBold = false;
    int px = 0;
    int ascent = 0, height = 0, lineSkip = 0, overhang = 0;
    struct Box {
        int left = 0, top = 0, width = 0, rows = 0;
    };
    std::unordered_map<unsigned, Box> boxes;  // by glyph, at this size

    // The HarfBuzz font was made over the FreeType face without owning it, so it has to go first.
    ~Face() {
        if (hb) hb_font_destroy(hb);
        if (face) FT_Done_Face(face);
    }

    // Needs both face and hb set. All sizes derived from the face are refreshed together here.
    void SetSize(int size) {
        if (size == px) return;
        px = size;
        // A zero resolution means 72 dpi, where one point is one pixel, so `size` is in pixels.
        FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(size) * 64, 0, 0);
        const FT_Fixed scale = face->size->metrics.y_scale;
        // Font units times the scale give 26.6 values, rounded up: 950 is 14.84 pixels and becomes
        // 15.
        ascent = Ceil26(FT_MulFix(face->ascender, scale));
        // The descender is negative below the baseline, so subtracting it adds its depth.
        height = Ceil26(FT_MulFix(face->ascender - face->descender, scale));
        lineSkip = Ceil26(FT_MulFix(face->height, scale));
        // Whole division: 24 pixels smear by 2, and sizes below 10 do not smear at all.
        overhang = face->size->metrics.y_ppem / 10;
        boxes.clear();
        // HarfBuzz keeps its own copy of the scale; without this call it would go on shaping at
        // the old size.
        hb_ft_font_changed(hb);
    }

    // Index 0 is the font's missing-glyph mark. The answer depends on the map set by
    // ChooseCharmap.
    bool Has(char32_t cp) const { return FT_Get_Char_Index(face, static_cast<FT_ULong>(cp)) != 0; }

    // The glyph's outline box in whole pixels, from its metrics.
    const Box& BoxOf(unsigned glyph) {
        if (auto it = boxes.find(glyph); it != boxes.end()) return it->second;
        Box b;
        // A glyph that fails to load is remembered with an empty box, so it is not tried again at
        // this size.
        if (FT_Load_Glyph(face, glyph, kLoadFlags) == 0) {
            const FT_Glyph_Metrics& m = face->glyph->metrics;
            // Edges round outward so no partly covered column is lost: a bearing of 70 and a width
            // of 300 span pixels 1 to 6.
            const int minx = Floor26(m.horiBearingX), maxx = Ceil26(m.horiBearingX + m.width);
            const int maxy = Floor26(m.horiBearingY), miny = maxy - Ceil26(m.height);
            b = {minx, maxy, maxx - minx, maxy - miny};
            if (smearBold) b.width += overhang;
        }
        // The reference lasts until SetSize clears the map; adding other glyphs does not move it.
        return boxes.emplace(glyph, b).first->second;
    }
};

// A shaped line: where each glyph's pen stands (26.6, y down from the top of
// the line) and the line's size in pixels.
struct TextEngine::Line {
    struct Glyph {
        unsigned index;
        long x, y;
    };
    std::vector<Glyph> glyphs;
    // xstart and ystart shift the drawing right and down when a glyph reaches left of the origin
    // or above the top.
    int width = 0, height = 0, xstart = 0, ystart = 0;

    // The face must already stand at the wanted size, which Font sees to.
    Line(Face& f, const std::string& utf8) {
        hb_buffer_t* buf = hb_buffer_create();
        hb_buffer_set_direction(buf, HB_DIRECTION_LTR);
        hb_buffer_set_script(buf, HB_SCRIPT_UNKNOWN);
        hb_buffer_add_utf8(buf, utf8.c_str(), -1, 0, -1);
        hb_feature_t kern{HB_TAG('k', 'e', 'r', 'n'), 1, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END};
        hb_shape(f.hb, buf, &kern, 1);
        unsigned count = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &count);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &count);
        long x = 0, y = 0;
        // Starting from 0 keeps the pen's origin inside the extents even when every glyph begins
        // to its right.
        int minx = 0, maxx = 0, miny = 0, maxy = 0;
        glyphs.reserve(count);
        for (unsigned g = 0; g < count; ++g) {
            // HarfBuzz offsets point up while y here runs down, hence the subtraction; the ascent
            // puts the baseline below the top of the line.
            const long px = x + pos[g].x_offset, py = y + static_cast<long>(f.ascent) * 64 - pos[g].y_offset;
            x += pos[g].x_advance;
            y += pos[g].y_advance;
            glyphs.push_back({info[g].codepoint, px, py});
            // After shaping, `codepoint` holds a glyph index, no longer a character.
            const Face::Box& b = f.BoxOf(info[g].codepoint);
            const int left = Floor26(px) + b.left, top = Floor26(py) - b.top;
            minx = std::min(minx, left);
            maxx = std::max(maxx, left + b.width);
            miny = std::min(miny, top);
            maxy = std::max(maxy, top + b.rows);
        }
        hb_buffer_destroy(buf);
        maxx = std::max(maxx, Floor26(x));  // a line of spaces still has its width
        // With minx at -2, everything is drawn 2 pixels further right and the width grows by the
        // same 2.
        xstart = minx < 0 ? -minx : 0;
        ystart = miny < 0 ? -miny : 0;
        width = maxx - minx;
        height = std::max(f.height, maxy) - miny;
    }
};

TextEngine::TextEngine(Runtime&) {
    if (FT_Init_FreeType(&library_) != 0) {
        library_ = nullptr;
        Log::Warning("text is not drawn: FreeType failed to start");
        return;
    }
    std::error_code ec;
    // Only the file's presence is checked here; a file that exists but cannot be opened shows up
    // later as a null Face.
    ok_ = std::filesystem::exists(kLatinFont, ec);
    if (!ok_) Log::Warning(std::string("text is not drawn: font ") + kLatinFont + " is missing (Debian fonts-dejavu-core)");
}

// FreeType's faces must be closed before their library, and the members would only be destroyed
// after this body.
TextEngine::~TextEngine() {
    cache_.clear();
    fonts_.clear();
    if (library_) FT_Done_FreeType(library_);
}

TextEngine& TextEngine::Get() { return Runtime::Get().Service<TextEngine>(); }

// Each face is opened once and set to the size asked for: fitting a label
// tries many sizes, and opening the file again for each was most of the cost.
TextEngine::Face* TextEngine::Font(int family, int px, bool bold) {
    px = ClampPx(px);
    // The size is not part of the key: asking for another size also changes the face behind a
    // pointer returned earlier.
    const auto key = std::make_pair(family, bold);
    auto it = fonts_.find(key);
    if (it == fonts_.end()) {
        const char* path = nullptr;
        bool smear = false;
        std::error_code ec;
        if (family == 0) {
            // Without the bold file the regular face is used and widened instead.
            if (bold && std::filesystem::exists(kLatinBoldFont, ec)) path = kLatinBoldFont;
            else {
                path = kLatinFont;
                smear = bold;
            }
        } else if (std::filesystem::exists(kCjkFont, ec)) {
            path = kCjkFont;
            smear = bold;
        }
        std::unique_ptr<Face> face;
        FT_Face ft = nullptr;
        if (path && library_ && FT_New_Face(library_, path, 0, &ft) == 0) {
            face = std::make_unique<Face>();
            face->face = ft;
            ChooseCharmap(ft);
            face->smearBold = smear && !(ft->style_flags & FT_STYLE_FLAG_BOLD);
            face->hb = hb_ft_font_create(ft, nullptr);
            hb_ft_font_set_load_flags(face->hb, kLoadFlags);
            // Fixed-size bitmap fonts are turned down, as SetSize relies on scalable metrics;
            // ~Face closes what was opened.
            if (!FT_IS_SCALABLE(ft)) face.reset();
        } else if (path) {
            Log::Warning(std::string("font ") + path + " cannot be read; its characters are not drawn");
        }
        // A null face is stored too, so a missing or unreadable font is tried and reported only
        // once.
        it = fonts_.emplace(key, std::move(face)).first;
    }
    Face* f = it->second.get();
    if (f) f->SetSize(px);
    return f;
}

// Neighbours of the same family share a run, so a Latin, a Chinese and another Latin letter make
// three runs.
std::vector<TextEngine::Run> TextEngine::Split(std::string_view utf8, int px, bool bold) {
    std::vector<Run> runs;
    Face* latin = Font(0, px, bold);
    Face* cjk = nullptr;
    bool cjkTried = false;
    for (char32_t cp : DecodeUtf8(utf8)) {
        int family = 0;
        if (cp > 0x7f && latin && !latin->Has(cp)) {
            // The CJK font is opened only when a character is first found missing from the Latin
            // one.
            if (!cjkTried) {
                cjk = Font(1, px, bold);
                cjkTried = true;
            }
            // A character neither font has stays with family 0 and shows that face's missing-glyph
            // mark.
            if (cjk && cjk->Has(cp)) family = 1;
        }
        if (runs.empty() || runs.back().family != family) runs.push_back({family, {}});
        // Encoding the decoded character again means a broken byte reaches HarfBuzz as U+FFFD.
        runs.back().text += EncodeUtf8(cp);
    }
    return runs;
}

float TextEngine::Measure(std::string_view utf8, int px, bool bold) {
    if (utf8.empty()) return 0;
    // A rough guess from the character count: 10 characters at 20 pixels give 110.
    if (!ok_) return 0.55f * px * static_cast<float>(Utf8Length(utf8));
    float w = 0;
    // Render places its runs by these same line widths, so the two agree.
    for (auto& run : Split(utf8, px, bold))
        if (Face* f = Font(run.family, px, bold)) w += static_cast<float>(Line(*f, run.text).width);
    return w;
}

float TextEngine::LineHeight(int px) {
    Face* f = ok_ ? Font(0, px, false) : nullptr;
    // The estimate also serves when the Latin face cannot be opened: 20 pixels give 23.
    return f ? static_cast<float>(f->lineSkip) : std::round(px * 1.17f);
}

float TextEngine::Ascent(int px) {
    Face* f = ok_ ? Font(0, px, false) : nullptr;
    return f ? static_cast<float>(f->ascent) : std::round(px * 0.93f);
}

std::shared_ptr<const TextBitmap> TextEngine::Render(const std::string& utf8, int px, bool bold) {
    if (!ok_ || utf8.empty()) return nullptr;
    px = ClampPx(px);
    // The key reads like "24b:Hi" or "24:Hi"; the first colon ends the size part, so no two
    // requests share a key.
    std::string key = std::to_string(px) + (bold ? "b:" : ":") + utf8;
    if (auto it = cache_.find(key); it != cache_.end()) return it->second;
    if (cache_.size() > 4096) cache_.clear();  // a changing counter must not grow the cache forever

    // Each run is drawn into its own coverage picture, the size of its line,
    // then laid beside the runs before it on the line's baseline.
    struct Piece {
        std::vector<std::uint8_t> alpha;
        int w, h, x, ascent;
    };
    std::vector<Piece> pieces;
    // The regular Latin face sets the minimum ascent and line height, for bold text too, so labels
    // of one size normally share a baseline.
    const int baseAscent = static_cast<int>(Ascent(px));
    int width = 0, above = baseAscent, below = static_cast<int>(LineHeight(px)) - baseAscent;
    for (auto& run : Split(utf8, px, bold)) {
        Face* f = Font(run.family, px, bold);
        if (!f) continue;
        const Line line(*f, run.text);
        if (line.width <= 0 || line.height <= 0) continue;
        Piece piece{std::vector<std::uint8_t>(static_cast<std::size_t>(line.width) * line.height, 0), line.width,
                    line.height, width, f->ascent};
        for (const auto& g : line.glyphs) {
            // The face holds one loaded glyph at a time, so each is loaded again just before it is
            // drawn.
            if (FT_Load_Glyph(f->face, g.index, kLoadFlags | FT_LOAD_COLOR) != 0) continue;
            FT_GlyphSlot slot = f->face->glyph;
            if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) continue;
            const FT_Bitmap& src = slot->bitmap;
            // Spaces have no pixels and end here; their advance is already in the later pen
            // positions.
            if (src.pixel_mode != FT_PIXEL_MODE_GRAY || src.width == 0 || src.rows == 0) continue;
            const int gw = static_cast<int>(src.width) + (f->smearBold ? f->overhang : 0), gh = static_cast<int>(src.rows);
            std::vector<std::uint8_t> glyph(static_cast<std::size_t>(gw) * gh, 0);
            for (int y = 0; y < gh; ++y) {
                // Rows are `pitch` bytes apart, which may be more than the width.
                const std::uint8_t* row = src.buffer + static_cast<std::ptrdiff_t>(y) * src.pitch;
                std::copy(row, row + src.width, glyph.begin() + static_cast<std::ptrdiff_t>(y) * gw);
            }
            if (f->smearBold) {
                for (int y = 0; y < gh; ++y) {
                    std::uint8_t* row = glyph.data() + static_cast<std::ptrdiff_t>(y) * gw;
                    // Each pass spreads the glyph one pixel right. Going from right to left reads
                    // neighbours this pass has not changed yet: 100, 0, 0 becomes 100, 100, 0 and
                    // then 100, 200, 100.
                    for (int k = 1; k <= f->overhang; ++k)
                        for (int x = gw - 1; x > 0; --x) row[x] = static_cast<std::uint8_t>(std::min(255, row[x] + row[x - 1]));
                }
            }
            const int ox = Floor26(g.x) + line.xstart + slot->bitmap_left;
            const int oy = Floor26(g.y) + line.ystart - slot->bitmap_top;
            // Parts outside the piece are clipped, and overlapping glyphs are merged bit by bit
            // instead of overwriting each other.
            for (int y = std::max(0, -oy); y < gh && oy + y < piece.h; ++y)
                for (int x = std::max(0, -ox); x < gw && ox + x < piece.w; ++x)
                    piece.alpha[static_cast<std::size_t>(oy + y) * piece.w + (ox + x)] |= glyph[static_cast<std::size_t>(y) * gw + x];
        }
        // A run that is taller or deeper than the Latin line enlarges the whole bitmap.
        above = std::max(above, piece.ascent);
        below = std::max(below, piece.h - piece.ascent);
        width = std::max(width + line.width, piece.x + piece.w);
        pieces.push_back(std::move(piece));
    }
    auto out = std::make_shared<TextBitmap>();
    out->baseline = above;
    // At least one pixel each way, so non-empty text yields a bitmap even if no glyph could be
    // drawn.
    out->bitmap = Bitmap(std::max(width, 1), std::max(above + below, 1));
    Bitmap* bmp = &out->bitmap;
    for (auto& p : pieces) {
        // Lines up the baselines: with `above` at 20, a run whose ascent is 18 starts 2 rows down.
        const int top = above - p.ascent;
        for (int y = 0; y < p.h; ++y) {
            const int ty = y + top;
            if (ty < 0 || ty >= bmp->height()) continue;
            for (int x = 0; x < p.w; ++x) {
                const int tx = p.x + x;
                if (tx < 0 || tx >= bmp->width()) continue;
                if (const std::uint8_t a = p.alpha[static_cast<std::size_t>(y) * p.w + x]) {
                    const Color32 old = bmp->At(tx, ty);
                    bmp->Set(tx, ty, {255, 255, 255, std::max(old.a, a)});
                }
            }
        }
    }
    cache_[key] = out;
    return out;
}

}  // namespace engine
