#pragma once
// What a player reads on one screen (a window, or the scene's pages): every
// shown text comes from the language tables in the current language, holds in
// its box at the size it is drawn at, and covers no other shown control or
// text of the same screen.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "TextFit.h"
#include "engine/Graphic.h"
#include "engine/RectTransform.h"
#include "engine/Selectable.h"
#include "framework/StringUtils.h"

namespace scenario {

// ---- the texts of the language tables -------------------------------------

inline std::u32string Decode(const std::string& s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
        for (int k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(cp);
        i += n;
    }
    return out;
}

// Letters of any script; digits, signs, arrows and symbols are not.
inline bool IsLetter(char32_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) ||
           (c >= 0x370 && c <= 0x1FFF) || (c >= 0x3040 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) ||
           (c >= 0xFF21 && c <= 0xFF5A) || (c >= 0xFF66 && c <= 0xFF9F);
}

inline bool HasLetters(const std::string& s) {
    for (char32_t c : Decode(s))
        if (IsLetter(c)) return true;
    return false;
}

// Two letters in a row: a word, in a script that spaces its words or not.
inline bool HasWord(const std::string& s) {
    int run = 0;
    for (char32_t c : Decode(s)) {
        run = IsLetter(c) ? run + 1 : 0;
        if (run >= 2) return true;
    }
    return false;
}

// A text as compared: markup gone, line breaks (also the table's written
// "/r/n") as spaces, runs of spaces as one, and what stands around the words
// (numbers, signs, "x3", a colon) cut off both ends.
inline std::string Normalise(std::string s) {
    s = StringUtils::Replace(s, "/r/n", " ");
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '<') {
            const auto end = s.find('>', i);
            const std::string tag = end == std::string::npos ? "" : s.substr(i + 1, end - i - 1);
            if (tag == "b" || tag == "/b" || tag == "i" || tag == "/i" || tag == "/color" || tag.starts_with("color=")) {
                i = end;
                continue;
            }
        }
        const char c = s[i] == '\n' || s[i] == '\r' || s[i] == '\t' ? ' ' : s[i];
        if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
        out += c;
    }
    // Cut the ends down to the first and last letter or placeholder.
    auto keep = [](const std::string& t, std::size_t i) {
        const unsigned char c = static_cast<unsigned char>(t[i]);
        return c >= 0x80 || std::isalpha(c);
    };
    std::size_t a = 0, b = out.size();
    while (a < b && !keep(out, a)) ++a;
    while (b > a && !keep(out, b - 1)) --b;
    // A cut through a character of several bytes keeps the whole character.
    while (a > 0 && (static_cast<unsigned char>(out[a]) & 0xC0) == 0x80) --a;
    while (b < out.size() && (static_cast<unsigned char>(out[b]) & 0xC0) == 0x80) ++b;
    return out.substr(a, b - a);
}

// Every text of the language tables in one language: the game's table and
// the story's, each a column per language code.
class LanguageTexts {
public:
    LanguageTexts(const std::filesystem::path& assets, const std::string& lang) {
        const auto dir = assets / "Resources/Data/GameData";
        for (const char* table : {"LanguageEN", "PlotList", "PlotItem", "PlotTalk", "PlotExpression"})
            Read(dir / (std::string(table) + ".csv"), lang);
    }

    // Whether `shown` is one of the texts, a placeholder ("^", "{0}") standing
    // for any run; a text of several lines may be one text per line. A text
    // without a word ("x3", "1h", "12:30") is a number, not a table text.
    bool Has(const std::string& shown) const {
        const std::string n = Normalise(shown);
        if (!HasWord(n) || Matches(n)) return true;
        const auto lines = StringUtils::Split(shown, '\n');
        if (lines.size() < 2) return false;
        for (const auto& line : lines) {
            const std::string l = Normalise(line);
            if (HasWord(l) && !Matches(l)) return false;
        }
        return true;
    }

private:
    void Read(const std::filesystem::path& file, const std::string& lang) {
        std::ifstream in(file);
        std::string line;
        int column = -1;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            const auto cells = StringUtils::Split(line, ',');
            if (column < 0) {
                const auto it = std::find(cells.begin(), cells.end(), lang);
                if (it == cells.end()) return;
                column = static_cast<int>(it - cells.begin());
                continue;
            }
            if (column >= static_cast<int>(cells.size())) continue;
            const std::string t = Squeeze(Normalise(Marks(StringUtils::Replace(cells[column], "@", ","))));
            if (t.empty()) continue;
            if (t.find('*') != std::string::npos) patterns_.push_back(t);
            else exact_.insert(t);
        }
    }
    // "^" and "{n}", the places a caller fills, as "*".
    static std::string Marks(const std::string& t) {
        std::string g;
        for (std::size_t i = 0; i < t.size(); ++i) {
            if (t[i] == '^') g += '*';
            else if (t[i] == '{' && t.find('}', i) != std::string::npos) {
                g += '*';
                i = t.find('}', i);
            } else g += t[i];
        }
        return g;
    }
    // Without spaces: a name left empty leaves two spaces where one was.
    static std::string Squeeze(const std::string& t) {
        std::string out;
        for (char c : t)
            if (c != ' ') out += c;
        return out;
    }
    static bool GlobMatch(const char* p, const char* s) {
        for (; *p; ++p, ++s) {
            if (*p == '*') {
                while (p[1] == '*') ++p;
                for (const char* t = s;; ++t) {
                    if (GlobMatch(p + 1, t)) return true;
                    if (!*t) return false;
                }
            }
            if (*s != *p) return false;
        }
        return !*s;
    }
    bool Matches(const std::string& shown) const {
        const std::string n = Squeeze(shown);
        if (exact_.count(n)) return true;
        for (const auto& g : patterns_)
            if (GlobMatch(g.c_str(), n.c_str())) return true;
        return false;
    }

    std::set<std::string> exact_;
    std::vector<std::string> patterns_;
};

// ---- what shows where -------------------------------------------------------

// An upright box in world space.
struct Box {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Empty() const { return x1 <= x0 || y1 <= y0; }
    Box Clip(const Box& o) const { return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)}; }
    bool Contains(const Box& o) const { return o.x0 >= x0 - 1 && o.y0 >= y0 - 1 && o.x1 <= x1 + 1 && o.y1 <= y1 + 1; }
    Box Inset(float d) const { return {x0 + d, y0 + d, x1 - d, y1 - d}; }
};

// A rect of an object's own space, in world space.
inline Box WorldBox(const engine::Transform* t, const engine::Rect& r) {
    Box b{1e30f, 1e30f, -1e30f, -1e30f};
    for (engine::Vec2 p : {r.min(), r.max(), engine::Vec2{r.x, r.yMax()}, engine::Vec2{r.xMax(), r.y}}) {
        const engine::Vec3 w = t->TransformPoint({p.x, p.y, 0});
        b.x0 = std::min(b.x0, w.x);
        b.y0 = std::min(b.y0, w.y);
        b.x1 = std::max(b.x1, w.x);
        b.y1 = std::max(b.y1, w.y);
    }
    return b;
}

inline bool IsAncestor(const engine::GameObject* a, const engine::GameObject* of) {
    for (auto* t = of->transform()->parent(); t; t = t->parent())
        if (t->gameObject() == a) return true;
    return false;
}

// What of a box shows: inside every mask above and the outermost canvas; an
// empty box when a group above fades it out.
inline Box ShownPart(const engine::GameObject* go, Box b) {
    float alpha = 1;
    for (auto* t = go->transform(); t; t = t->parent()) {
        auto* o = t->gameObject();
        if (auto* g = o->GetComponent<engine::CanvasGroup>(); g && g->enabled()) alpha *= g->alpha();
        auto* rt = o->GetComponent<engine::RectTransform>();
        if (!rt) continue;
        const bool masks = (o->GetComponent<engine::Mask>() && o->GetComponent<engine::Mask>()->enabled()) ||
                           (o->GetComponent<engine::RectMask2D>() && o->GetComponent<engine::RectMask2D>()->enabled());
        const bool screen = o->GetComponent<engine::Canvas>() && !t->parent();
        if (masks || screen) b = b.Clip(WorldBox(t, rt->rect()));
    }
    if (alpha < 0.05f) return {};
    return b;
}

inline bool Shows(const engine::Graphic* g) {
    return g && g->enabled() && g->color().a * g->rendererAlpha() >= 0.05f;
}

struct Shown {
    const engine::GameObject* go;
    Box box;
    std::string what;
};

// Appends one line per fault of the screen under `root` in `lang`: fixed
// text, a text that does not hold in its box, a text over another control or
// text. `ignore`: object paths (from the root's parent down) whose texts are
// data, not table texts (a player's name, a team's).
inline void ScreenFaults(engine::GameObject* root, const std::string& lang, const LanguageTexts& texts,
                         std::vector<std::string>& out, const std::vector<std::string>& dataTexts = {}) {
    if (!root || !root->activeInHierarchy()) return;
    std::vector<Shown> shownTexts, controls;
    for (auto* t : root->GetComponentsInChildren<engine::Text>()) {
        if (t->text().find_first_not_of(" \n") == std::string::npos || !Shows(t))
            continue;
        const Box box = ShownPart(t->gameObject(), WorldBox(t->transform(), t->drawnBounds()));
        if (box.Empty()) continue;
        const std::string path = testsupport::ObjectPath(t->gameObject());
        const std::string where = path + " '" + t->text() + "'";
        const bool data = std::any_of(dataTexts.begin(), dataTexts.end(),
                                      [&](const std::string& d) { return path.find(d) != std::string::npos; });
        if (!data && !texts.Has(t->text())) out.push_back(where + ": not a text of the language table in " + lang);
        if (!t->fitsRect()) {
            const auto r = t->rectTransform()->rect();
            const auto b = t->drawnBounds();
            out.push_back(where + ": does not hold in its box " + std::to_string(static_cast<int>(r.width)) + " x " +
                          std::to_string(static_cast<int>(r.height)) + " at size " +
                          std::to_string(t->fontSizeUsed()) + " (drawn " + std::to_string(static_cast<int>(b.width)) +
                          " x " + std::to_string(static_cast<int>(b.height)) + ")");
        }
        shownTexts.push_back({t->gameObject(), box, where});
    }
    for (auto* s : root->GetComponentsInChildren<engine::Selectable>()) {
        if (!s->enabled()) continue;
        auto* g = s->gameObject()->GetComponent<engine::Graphic>();
        if (!Shows(g) || dynamic_cast<engine::Text*>(g)) continue;
        const Box box = ShownPart(s->gameObject(), WorldBox(s->transform(), g->rectTransform()->rect()));
        if (!box.Empty()) controls.push_back({s->gameObject(), box, testsupport::ObjectPath(s->gameObject())});
    }
    // Line boxes hold some air above and below the letters; a few units of
    // touch are not a cover.
    constexpr float kAir = 4;
    for (std::size_t i = 0; i < shownTexts.size(); ++i) {
        const Shown& a = shownTexts[i];
        const Box ink = a.box.Inset(kAir);
        for (std::size_t j = i + 1; j < shownTexts.size(); ++j) {
            const Shown& b = shownTexts[j];
            if (IsAncestor(a.go, b.go) || IsAncestor(b.go, a.go)) continue;
            // One label drawn twice in one place (a busy copy of a button
            // over the button) reads as one.
            const bool copy = a.what.substr(a.what.find(" '")) == b.what.substr(b.what.find(" '")) &&
                              std::abs(a.box.x0 - b.box.x0) < 1 && std::abs(a.box.y0 - b.box.y0) < 1;
            if (copy) continue;
            if (!ink.Clip(b.box.Inset(kAir)).Empty()) out.push_back(a.what + ": over the text " + b.what);
        }
        for (const Shown& c : controls) {
            if (IsAncestor(c.go, a.go) || IsAncestor(a.go, c.go) || c.go == a.go) continue;
            // A text on a panel that takes the touches over a control (a
            // guide laid over its window) covers that control by design.
            bool underPanel = false;
            for (const Shown& p : controls)
                if (p.go != c.go && IsAncestor(p.go, a.go) && !IsAncestor(p.go, c.go) && p.box.Contains(c.box))
                    underPanel = true;
            if (underPanel) continue;
            // A text on a control that holds it whole is its label or sits on
            // its panel.
            if (c.box.Contains(a.box)) continue;
            if (!ink.Clip(c.box).Empty()) out.push_back(a.what + ": over the control " + c.what);
        }
    }
}

}  // namespace scenario
