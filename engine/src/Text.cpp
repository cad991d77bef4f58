/*
 * Lays out, measures and draws text with simple colour and bold markup. The string becomes styled
 * tokens, the tokens get widths and are wrapped into lines, and neighbours of one style join into
 * runs. These results are cached per font size and shared by the size queries, the best-fit search
 * and drawing, until Changed() drops them. Drawing keeps the line breaks of the canvas-unit layout
 * but measures the runs again at the real pixel size, so zooming never moves a word to another
 * line.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "Props.h"
#include "TextEngine.h"
#include "engine/Graphic.h"
#include "engine/RectTransform.h"

namespace engine {
namespace {

struct Style {
    Color color;
    bool hasColor = false;
    bool bold = false;
    // The colour counts only when one is set, so two styles without their own colour are equal
    // whatever their colour fields hold.
    bool operator==(const Style& o) const {
        return hasColor == o.hasColor && bold == o.bold && (!hasColor || color == o.color);
    }
};

struct Token {
    enum Kind { Word, Space, Newline } kind;
    std::string text;
    Style style;
    float width = 0;
};

struct Run {
    std::string text;
    Style style;
    float x = 0;
};

struct Line {
    std::vector<Run> runs;
    float width = 0;
};

// Names match exactly, in lower case: "Red" is not found here. A colour tag whose value is neither
// hex nor a listed name stays in the text as written.
std::optional<Color> NamedColor(const std::string& name) {
    static const std::unordered_map<std::string, Color> names = {
        {"red", {1, 0, 0, 1}},           {"green", {0, 0.5f, 0, 1}},   {"blue", {0, 0, 1, 1}},
        {"white", {1, 1, 1, 1}},         {"black", {0, 0, 0, 1}},      {"yellow", {1, 0.92f, 0.016f, 1}},
        {"orange", {1, 0.65f, 0, 1}},    {"purple", {0.5f, 0, 0.5f, 1}}, {"grey", {0.5f, 0.5f, 0.5f, 1}},
        {"gray", {0.5f, 0.5f, 0.5f, 1}}, {"cyan", {0, 1, 1, 1}},       {"magenta", {1, 0, 1, 1}},
        {"lime", {0, 1, 0, 1}},          {"brown", {0.65f, 0.16f, 0.16f, 1}}};
    auto it = names.find(name);
    if (it == names.end()) return std::nullopt;
    return it->second;
}

// Characters in these ranges become words of their own, which lets a line break before them
// without a space.
bool IsCjk(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x3000 && c <= 0x303F);
}

// Splits marked-up text into tokens that carry their style.
std::vector<Token> Tokenize(const std::string& s, bool rich, bool bold) {
    std::vector<Token> out;
    // A stack, so closing an inner colour brings back the outer one.
    std::vector<Color> colors;
    int boldDepth = 0;
    auto style = [&] {
        Style st;
        if (!colors.empty()) {
            st.color = colors.back();
            st.hasColor = true;
        }
        st.bold = bold || boldDepth > 0;
        return st;
    };
    // Joins a word to the one before it when their styles are equal. In "ab<b></b>cd" the tags
    // flush "ab" early, but "cd" has the same style again, so the result is the single word "abcd"
    // and no line break can fall inside it.
    auto push = [&](Token::Kind k, const std::string& text) {
        const Style st = style();
        if (k == Token::Word && !out.empty() && out.back().kind == Token::Word && out.back().style == st &&
            !text.empty()) {
            out.back().text += text;
            return;
        }
        out.push_back({k, text, st, 0});
    };
    std::size_t i = 0;
    auto cps = DecodeUtf8(s);
    // Work on code points but keep tags recognisable.
    std::string pendingWord;
    // A token takes the style in force when it is pushed, so the pending letters must be flushed
    // before a tag changes the colour stack or the bold depth.
    auto flush = [&] {
        if (!pendingWord.empty()) push(Token::Word, pendingWord);
        pendingWord.clear();
    };
    while (i < cps.size()) {
        const char32_t c = cps[i];
        if (rich && c == U'<') {
            // Looks ahead at most 63 code points for the closing bracket. Without one in reach,
            // the "<" is treated as an ordinary character.
            std::size_t j = i + 1;
            std::string tag;
            while (j < cps.size() && cps[j] != U'>' && j - i < 64) tag += EncodeUtf8(cps[j++]);
            if (j < cps.size() && cps[j] == U'>') {
                bool known = true;
                if (tag.rfind("color=", 0) == 0) {
                    std::string v = tag.substr(6);
                    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'')) v = v.substr(1, v.size() - 2);
                    auto col = props::ParseHexColor(v);
                    if (!col) col = NamedColor(v);
                    if (col) {
                        flush();
                        colors.push_back(*col);
                    } else {
                        known = false;
                    }
                } else if (tag == "/color") {
                    // A closing tag with nothing open is swallowed without effect; the same holds
                    // for bold below.
                    flush();
                    if (!colors.empty()) colors.pop_back();
                } else if (tag == "b") {
                    flush();
                    ++boldDepth;
                } else if (tag == "/b") {
                    flush();
                    if (boldDepth > 0) --boldDepth;
                } else if (tag == "i" || tag == "/i") {
                    // No italic face ships; the text stays upright.
                } else {
                    known = false;
                }
                // An unknown tag falls through: its "<" joins the pending word and scanning
                // resumes at the very next character, so "a<q>b" shows in full.
                if (known) {
                    i = j + 1;
                    continue;
                }
            }
        }
        if (c == U'\r') {
            // Texts written on Windows end lines with "\r\n"; the return is no glyph.
            ++i;
            continue;
        }
        if (c == U'\n') {
            flush();
            out.push_back({Token::Newline, "", style(), 0});
        } else if (c == U' ' || c == U'\t') {
            // A tab becomes one plain space. Each space is a token of its own, so a row's end can
            // be trimmed one by one.
            flush();
            out.push_back({Token::Space, " ", style(), 0});
        } else if (IsCjk(c)) {
            flush();
            // Pushed directly rather than through push, which would glue it to the word before and
            // take away the break between them.
            out.push_back({Token::Word, EncodeUtf8(c), style(), 0});
        } else {
            pendingWord += EncodeUtf8(c);
        }
        ++i;
    }
    flush();
    return out;
}

// The text's words and spaces with their widths at the font size: measured
// once per change of the text or its font.
std::vector<Token> MeasuredTokens(const Text& t, int size) {
    TextEngine& te = TextEngine::Get();
    const bool boldAll = t.fontStyle() == Text::FontStyle::Bold || t.fontStyle() == Text::FontStyle::BoldAndItalic;
    auto tokens = Tokenize(t.text(), t.supportRichText(), boldAll);
    // Each token is measured in its own weight, since bold letters may be wider. Newlines keep
    // width 0.
    for (auto& tk : tokens)
        if (tk.kind != Token::Newline) tk.width = te.Measure(tk.text, size, tk.style.bold);
    return tokens;
}

// Breaks measured tokens into lines no wider than maxWidth; `broken` tells
// whether a word had to break between its letters.
std::vector<Line> WrapTokens(const std::vector<Token>& tokens, int size, float maxWidth, bool* broken = nullptr) {
    TextEngine& te = TextEngine::Get();

    // Starting with one row means the result always has at least one line, even for no tokens; the
    // height formulas subtract one from the line count and rely on this. "a\n" gives two lines,
    // the second empty.
    std::vector<std::vector<Token>> rows(1);
    float cur = 0;
    // Spaces at the end of a row are dropped so that they don't shift centred or right-aligned
    // lines.
    auto endRow = [&] {
        while (!rows.back().empty() && rows.back().back().kind == Token::Space) {
            cur -= rows.back().back().width;
            rows.back().pop_back();
        }
        rows.emplace_back();
        cur = 0;
    };
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        Token tk = tokens[i];
        if (tk.kind == Token::Newline) {
            endRow();
            continue;
        }
        if (tk.kind == Token::Space && rows.back().empty() && rows.size() > 1 && i > 0 &&
            tokens[i - 1].kind != Token::Newline)
            continue;  // a wrapped line does not start with the space it broke at
        // Only words move to a new row; a space may hang over the edge and is trimmed when the row
        // ends. With maxWidth 100, a row at 70 and a space of 5, a word of 30 would reach 105, so
        // it starts the next row. The 0.01 absorbs rounding in the summed widths.
        if (cur + tk.width > maxWidth + 0.01f && !rows.back().empty() && tk.kind == Token::Word) endRow();
        // Tested after the move above, so an overlong word first gets a fresh row and is split
        // only if it still doesn't fit there.
        if (tk.kind == Token::Word && tk.width > maxWidth + 0.01f && rows.back().empty()) {
            // A word wider than the line breaks between its characters.
            if (broken) *broken = true;
            std::string piece;
            float pw = 0;
            for (char32_t c : DecodeUtf8(tk.text)) {
                const std::string ch = EncodeUtf8(c);
                // The growing piece is measured whole rather than by adding up letter widths, so
                // the result is the width of the string itself.
                const float cw = te.Measure(piece + ch, size, tk.style.bold);
                // The check for an empty piece puts at least one character on each row, even when
                // the width is smaller than a single letter or is zero.
                if (cw > maxWidth && !piece.empty()) {
                    rows.back().push_back({Token::Word, piece, tk.style, pw});
                    endRow();
                    piece = ch;
                    pw = te.Measure(piece, size, tk.style.bold);
                } else {
                    piece += ch;
                    pw = cw;
                }
            }
            // The rest of the split word goes on as a normal token, so the words after it can
            // share its row.
            tk.text = piece;
            tk.width = pw;
        }
        rows.back().push_back(tk);
        cur += tk.width;
    }
    while (!rows.back().empty() && rows.back().back().kind == Token::Space) rows.back().pop_back();

    std::vector<Line> lines;
    for (auto& row : rows) {
        Line line;
        float x = 0;
        for (auto& tk : row) {
            // Tokens of one style merge into one run, spaces included, so "a b" in a single style
            // is one string to render. A run's x is the sum of the widths before it.
            if (!line.runs.empty() && line.runs.back().style == tk.style) line.runs.back().text += tk.text;
            else line.runs.push_back({tk.text, tk.style, x});
            x += tk.width;
        }
        line.width = x;
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace

// What a text's layout and drawing reuse until the text or its font changes:
// the measured words, the lines at the last width asked (and unwrapped), and
// where the runs of those lines go at the last drawn pixel size.
struct Text::Measured {
    // Everything below belongs to this font size; another size means a new object.
    int size = 0;
    bool tokensValid = false;
    std::vector<Token> tokens;
    // The unwrapped layout depends on the tokens alone, so it stays valid while they do. The
    // wrapped lines are kept for one width at a time.
    bool wideValid = false;
    std::vector<Line> wide;  // unwrapped
    float wideWidth = 0;
    bool wideBroken = false;
    bool linesValid = false;
    float linesWidth = 0;
    std::vector<Line> lines;
    bool linesBroken = false;
    int drawnPx = 0;  // 0: no drawn layout
    bool drawnWide = false;
    std::vector<Line> drawn;
};

Text::Text() = default;
Text::~Text() = default;

// Whatever alters the text, its font or its fitting has to end here, because the caches don't
// compare those fields themselves. The -1 marks that no fitted size is remembered, so the next
// query searches again.
void Text::Changed() {
    measured_.reset();
    fitted_.reset();
    fitWidth_ = fitHeight_ = -1;
    SetLayoutDirty();
}

// Two slots keep the set font size and the best-fit size from evicting each other. The returned
// reference dies when its slot is replaced, by Changed() or by a call with another size that lands
// in the same slot, so don't hold it across either.
const Text::Measured& Text::Measure(float maxWidth, int size) const {
    auto& slot = size == fontSize_ ? measured_ : fitted_;
    if (!slot || slot->size != size) {
        slot = std::make_unique<Measured>();
        slot->size = size;
    }
    Measured& m = *slot;
    if (!m.tokensValid) {
        m.tokens = MeasuredTokens(*this, size);
        m.tokensValid = true;
    }
    // Infinity stands for "no wrapping": only newlines break lines then.
    if (std::isinf(maxWidth)) {
        if (!m.wideValid) {
            m.wideBroken = false;
            m.wide = WrapTokens(m.tokens, size, maxWidth, &m.wideBroken);
            m.wideWidth = 0;
            for (auto& l : m.wide) m.wideWidth = std::max(m.wideWidth, l.width);
            m.wideValid = true;
        }
    } else if (!m.linesValid || m.linesWidth != maxWidth) {
        m.linesBroken = false;
        m.lines = WrapTokens(m.tokens, size, maxWidth, &m.linesBroken);
        m.linesWidth = maxWidth;
        m.linesValid = true;
        // The drawn runs were copied from the lines just replaced, so they must be rebuilt even if
        // the pixel size is the same.
        m.drawnPx = 0;
    }
    return m;
}

// Infinite when the text may overflow sideways or has no rect to wrap in.
float Text::WrapWidth() const {
    const RectTransform* rt = rectTransform();
    return hOverflow_ == HorizontalWrapMode::Wrap && rt ? rt->rect().width : std::numeric_limits<float>::infinity();
}

namespace {

// Whether measured lines hold in a rect at `size` (see Text::fitsRect).
bool LinesHold(const std::vector<Line>& lines, bool broken, int size, float lineSpacing, const Rect& r) {
    // A word split between its letters counts as not fitting, so best fit goes on to a smaller
    // size instead of showing it broken.
    if (broken) return false;
    float widest = 0;
    for (const Line& l : lines) widest = std::max(widest, l.width);
    const float lh = TextEngine::Get().LineHeight(size);
    // The first line takes its full height and each further one adds a spaced step: three lines of
    // height 20 at spacing 1.5 make 20 + 2 * 30 = 80. Both limits below allow one unit of slack.
    const float block = lh + (lines.size() - 1) * lh * lineSpacing;
    return widest <= r.width + 1 && block <= r.height + 1;
}

}  // namespace

// Without best fit, a rect or any text this is the set font size. Otherwise the answer is
// remembered for the rect's width and height, and searched again when either differs or after
// Changed().
int Text::fontSizeUsed() const {
    const RectTransform* rt = rectTransform();
    if (!bestFit_ || !rt || text_.empty()) return fontSize_;
    const Rect r = rt->rect();
    if (fitWidth_ == r.width && fitHeight_ == r.height) return fitSize_;
    const int hi = resizeTextMaxSize();
    // A minimum above the maximum is pulled down to it, so the range is never reversed.
    const int lo = std::min(resizeTextMinSize(), hi);
    // The smallest size is the answer when nothing larger holds, so the loop never tests it. With
    // a range of 10 to 14 it tries 14, 13, 12 and 11, then settles for 10.
    int chosen = lo;
    // Down from the largest: the first size that holds is the one shown.
    for (int s = hi; s > lo; --s) {
        // Each try replaces the slot of the one before, unless it is the set font size. The size
        // that holds is measured last, so drawing at it finds its lines ready.
        const Measured& m = Measure(WrapWidth(), s);
        const bool wide = std::isinf(WrapWidth());
        if (LinesHold(wide ? m.wide : m.lines, wide ? m.wideBroken : m.linesBroken, s, lineSpacing_, r)) {
            chosen = s;
            break;
        }
    }
    fitWidth_ = r.width;
    fitHeight_ = r.height;
    fitSize_ = chosen;
    return chosen;
}

// Judges the full block of lines, including those that truncation would hide. Text that is empty
// or has no rect counts as fitting.
bool Text::fitsRect() const {
    const RectTransform* rt = rectTransform();
    if (!rt || text_.empty()) return true;
    const int size = fontSizeUsed();
    const float maxW = WrapWidth();
    const Measured& m = Measure(maxW, size);
    const bool wide = std::isinf(maxW);
    return LinesHold(wide ? m.wide : m.lines, wide ? m.wideBroken : m.linesBroken, size, lineSpacing_, rt->rect());
}

// Bounds in the rect's own space, using the widths at the layout size. The truncation and
// alignment rules repeat those in DrawGraphic, so a change to one has to be made in the other.
Rect Text::drawnBounds() const {
    const RectTransform* rt = rectTransform();
    if (!rt || text_.empty()) return {};
    const Rect r = rt->rect();
    const int size = fontSizeUsed();
    const float maxW = WrapWidth();
    const Measured& m = Measure(maxW, size);
    const auto& lines = std::isinf(maxW) ? m.wide : m.lines;
    TextEngine& te = TextEngine::Get();
    const float fontLine = te.LineHeight(size);
    const float step = fontLine * lineSpacing_;
    std::size_t count = lines.size();
    if (vOverflow_ == VerticalWrapMode::Truncate) {
        // Counts the lines that fit, beginning with the one that always shows. With line height
        // and step both 20 and a rect 50 high, two lines need 40 and pass, three need 60 and
        // don't, so two remain.
        std::size_t fit = 1;
        while (fit < count && fontLine + fit * step <= r.height + 0.5f) ++fit;
        count = fit;
    }
    float widest = 0;
    for (std::size_t i = 0; i < count; ++i) widest = std::max(widest, lines[i].width);
    const float block = fontLine + (count - 1) * step;
    // Needs the anchors numbered in reading order, three to a row: value 5 gives row 1 and column
    // 2, the middle right.
    const int a = static_cast<int>(alignment_);
    const int row = a / 3, col = a % 3;
    // The y axis points up: the block hangs down from its top edge, so bottom alignment puts the
    // top one block height above the rect's lower edge.
    const float top = row == 0 ? r.yMax() : row == 1 ? r.center().y + block / 2 : r.y + block;
    const float x0 = col == 0 ? r.x : col == 1 ? r.center().x - widest / 2 : r.xMax() - widest;
    return {x0, top - block, widest, block};
}

// Rounded up so that a rect given this width is not a fraction too narrow for the text.
float Text::preferredWidth() const { return std::ceil(Measure(std::numeric_limits<float>::infinity()).wideWidth); }

// When wrapping, the height follows from the rect's current width, so the width has to be settled
// before this is asked. It uses the set font size, not the best-fit one.
float Text::preferredHeight() const {
    const RectTransform* rt = rectTransform();
    const float maxW = hOverflow_ == HorizontalWrapMode::Wrap && rt ? rt->rect().width
                                                                    : std::numeric_limits<float>::infinity();
    if (text_.empty()) return 0;
    const Measured& m = Measure(maxW);
    const std::size_t count = std::isinf(maxW) ? m.wide.size() : m.lines.size();
    TextEngine& te = TextEngine::Get();
    const float lh = te.LineHeight(fontSize_);
    return std::ceil(lh + (count - 1) * lh * lineSpacing_);
}

void Text::DrawGraphic(GraphicDrawContext& ctx) {
    const RectTransform* rt = rectTransform();
    if (!rt || text_.empty()) return;
    const Rect r = rt->rect();
    const int size = fontSizeUsed();
    const float maxW = hOverflow_ == HorizontalWrapMode::Wrap ? r.width : std::numeric_limits<float>::infinity();
    const Measured& measured = Measure(maxW, size);
    const auto& lines = std::isinf(maxW) ? measured.wide : measured.lines;
    TextEngine& te = TextEngine::Get();
    const float fontLine = te.LineHeight(size);
    const float step = fontLine * lineSpacing_;
    const float ascent = te.Ascent(size);
    std::size_t count = lines.size();
    if (vOverflow_ == VerticalWrapMode::Truncate) {
        // Lines that do not fit go, but the first always shows.
        std::size_t fit = 1;
        while (fit < count && fontLine + fit * step <= r.height + 0.5f) ++fit;
        count = fit;
    }
    // The block is aligned by the lines left after truncation, not by all of them.
    const float block = fontLine + (count - 1) * step;
    const int a = static_cast<int>(alignment_);
    const int row = a / 3, col = a % 3;
    float top = row == 0 ? r.yMax() : row == 1 ? r.center().y + block / 2 : r.y + block;

    // The square root of the area factor gives one scale for both axes: a transform that doubles x
    // and y has determinant 4 and scale 2. The absolute value keeps mirrored text working.
    const float scale = std::sqrt(std::abs(ctx.localToTarget.Determinant()));
    // Rounding makes the drawn size differ slightly from the scaled one: size 20 at scale 1.33 is
    // 26.6 and is drawn at 27 pixels. That is why the runs are measured again below. Text under 2
    // pixels is not drawn at all.
    const int px = static_cast<int>(std::lround(size * scale));
    if (px < 2) return;
    // Glyphs are drawn at a whole pixel size, texel for frame pixel; runs are
    // placed by their widths at that size so the pieces of a line meet.
    const float k = scale;  // texels per canvas unit
    // Lines break by the canvas-unit layout; within a line, runs are placed by
    // their widths at the drawn size, so pieces of one line meet exactly. Kept
    // while the size and the lines stay.
    Measured& m = const_cast<Measured&>(measured);
    const bool wide = std::isinf(maxW);
    // The wrapped and unwrapped layouts share one drawn copy, so a switch between them rebuilds it
    // just as a new pixel size does.
    if (m.drawnPx != px || m.drawnWide != wide) {
        m.drawn = lines;
        for (Line& line : m.drawn) {
            float at = 0;
            for (Run& run : line.runs) {
                run.x = at;
                // Widths come back in pixels; dividing by the scale returns them to canvas units,
                // in which the runs are placed.
                at += te.Measure(run.text, px, run.style.bold) / k;
            }
            line.width = at;
        }
        m.drawnPx = px;
        m.drawnWide = wide;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const Line& line = m.drawn[i];
        // Each baseline lies one ascent below the top of its line, and each line one step below
        // the last.
        const float baseline = top - ascent - i * step;
        // Every line is aligned by its own drawn width, so centred lines of different lengths each
        // sit in the middle.
        const float x0 = col == 0 ? r.x : col == 1 ? r.center().x - line.width / 2 : r.xMax() - line.width;
        for (const Run& run : line.runs) {
            auto tb = te.Render(run.text, px, run.style.bold);
            if (!tb) continue;
            // Maps texels to local space. Rows run down in the bitmap while local y runs up, hence
            // the negative scale; the offset makes the bitmap's baseline row land exactly on the
            // line's baseline.
            const Affine2 texToLocal{1 / k, 0, 0, -1 / k, x0 + run.x, baseline + tb->baseline / k};
            Affine2 m2 = ctx.localToTarget * texToLocal;
            // Unrotated text at (nearly) its own size is placed on whole pixels
            // and drawn texel for texel, which keeps it sharp.
            if (std::abs(m2.b) < 1e-4f && std::abs(m2.c) < 1e-4f && std::abs(std::abs(m2.a) - 1) < 0.06f &&
                std::abs(std::abs(m2.d) - 1) < 0.06f) {
                // Only the size is snapped to 1; the sign stays, so flipped text remains flipped.
                m2.a = m2.a < 0 ? -1.0f : 1.0f;
                m2.d = m2.d < 0 ? -1.0f : 1.0f;
                m2.tx = std::round(m2.tx);
                m2.ty = std::round(m2.ty);
            }
            Color c = ctx.color;
            // A tag's colour replaces the text's own but is still tinted by the modulation and
            // multiplied by the overall alpha, so tagged words fade along with the rest. While an
            // effect is drawn, the context's colour applies to all runs.
            if (run.style.hasColor && !ctx.effect)
                c = {run.style.color.r * ctx.modulate.r, run.style.color.g * ctx.modulate.g,
                     run.style.color.b * ctx.modulate.b, run.style.color.a * ctx.color.a};
            const Bitmap& bmp = tb->bitmap;
            ctx.painter.DrawTexture(bmp, {0, 0, bmp.width(), bmp.height()}, m2, c);
            ctx.painter.Keep(tb);  // the text cache may drop it before the frame is painted
        }
    }
}

// Most fields are written directly here, without their setters, so the Changed() at the end is
// what drops the old layout and has to stay after the last of them.
void Text::Load(const nlohmann::json& p) {
    Graphic::Load(p);
    props::Get(p, "text", text_);
    int size = fontSize_;
    props::Get(p, "fontSize", size);
    SetFontSize(size);
    props::GetEnum(p, "alignment", alignment_,
                   {{"UpperLeft", TextAnchor::UpperLeft},     {"UpperCenter", TextAnchor::UpperCenter},
                    {"UpperRight", TextAnchor::UpperRight},   {"MiddleLeft", TextAnchor::MiddleLeft},
                    {"MiddleCenter", TextAnchor::MiddleCenter}, {"MiddleRight", TextAnchor::MiddleRight},
                    {"LowerLeft", TextAnchor::LowerLeft},     {"LowerCenter", TextAnchor::LowerCenter},
                    {"LowerRight", TextAnchor::LowerRight}});
    props::Get(p, "supportRichText", richText_);
    props::GetEnum(p, "fontStyle", fontStyle_,
                   {{"Normal", FontStyle::Normal}, {"Bold", FontStyle::Bold}, {"Italic", FontStyle::Italic},
                    {"BoldAndItalic", FontStyle::BoldAndItalic}});
    props::Get(p, "lineSpacing", lineSpacing_);
    props::GetEnum(p, "horizontalOverflow", hOverflow_,
                   {{"Wrap", HorizontalWrapMode::Wrap}, {"Overflow", HorizontalWrapMode::Overflow}});
    props::GetEnum(p, "verticalOverflow", vOverflow_,
                   {{"Truncate", VerticalWrapMode::Truncate}, {"Overflow", VerticalWrapMode::Overflow}});
    props::Get(p, "resizeTextForBestFit", bestFit_);
    props::Get(p, "resizeTextMinSize", minSize_);
    props::Get(p, "resizeTextMaxSize", maxSize_);
    Changed();
}

}  // namespace engine
