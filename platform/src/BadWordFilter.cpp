/*
 * Finds the parts of a text that the chosen sources object to: listed words, names under listed
 * domain endings, and long runs of capitals or punctuation. Loading turns JSON into two parallel
 * lists, the sources as read and their case-folded forms; a bad entry is logged and skipped
 * without ending the load. GetAll decodes the text into characters with byte ranges, matches words
 * and domains on the folded characters and cuts each hit from the original bytes. One index serves
 * both lists, so they must keep the same length and order.
 */
#include "platform/BadWordFilter.h"

#include <algorithm>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "engine/Resources.h"

namespace platform {

namespace {

// One decoded character and the bytes it came from, so that a hit can be
// handed back exactly as the player typed it.
struct Char {
    char32_t cp;
    std::size_t begin, end;
};

// Marks a broken byte in the decoded text. IsWordChar refuses it, so a word beside a broken byte
// still counts as whole.
constexpr char32_t kInvalid = 0xFFFD;

std::vector<Char> Decode(const std::string& s) {
    std::vector<Char> out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        // The top bits of the lead byte give the length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is
        // 3 and 11110xxx is 4. Other bytes, such as a stray continuation byte, give 0 and are
        // refused below.
        int len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
        char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        bool ok = len > 0 && i + len <= s.size();
        for (int k = 1; ok && k < len; ++k) {
            const auto c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80) ok = false;
            // Each continuation byte adds six bits: for C3 89, cp starts as 3 and becomes (3 << 6)
            // | 9 = 0xC9, a capital E with acute.
            cp = (cp << 6) | (c & 0x3F);
        }
        // Overlong forms and surrogates are refused like any broken byte.
        if (ok && ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
                   (cp >= 0xD800 && cp <= 0xDFFF)))
            ok = false;
        if (!ok) {
            // A broken byte stands for itself; nothing after it is lost.
            out.push_back({kInvalid, i, i + 1});
            ++i;
            continue;
        }
        out.push_back({cp, i, i + static_cast<std::size_t>(len)});
        i += static_cast<std::size_t>(len);
    }
    return out;
}

// Simple one-to-one lower-casing of the scripts players here mostly type in
// (Latin, Greek, Cyrillic, full-width Latin). One character stays one
// character, so positions in the folded text are positions in the original.
char32_t Fold(char32_t c) {
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    // 0xD7 is the multiplication sign, which sits among the capitals but has no lower case.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    if (c == 0x130) return U'i';
    // Capitals and small letters alternate in these blocks. Here the even code is the capital, in
    // the ranges of the next line the odd one: 0x100 becomes 0x101, and 0x139 becomes 0x13A.
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return (c % 2 == 0) ? c + 1 : c;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c % 2 == 1) ? c + 1 : c;
    if (c == 0x178) return 0xFF;
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 32;
    if (c == 0x386) return 0x3AC;
    if (c >= 0x388 && c <= 0x38A) return c + 37;
    if (c == 0x38C) return 0x3CC;
    if (c == 0x38E || c == 0x38F) return c + 63;
    if (c == 0x3C2) return 0x3C3;  // final sigma is the same letter
    if (c >= 0x410 && c <= 0x42F) return c + 32;
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    if ((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0 && c <= 0x52F))
        return (c % 2 == 0) ? c + 1 : c;
    if (c >= 0x4C1 && c <= 0x4CE) return (c % 2 == 1) ? c + 1 : c;
    if (c == 0x4C0) return 0x4CF;
    if (c >= 0xFF21 && c <= 0xFF3A) return c + 32;
    return c;
}

// Final sigma is a small letter that Fold still changes, so it is excepted; otherwise it would
// count as a capital.
bool IsUpper(char32_t c) { return c != 0x3C2 && Fold(c) != c; }

bool IsSpace(char32_t c) {
    // The range up to 0x200F takes in zero-width characters and direction marks too, so these also
    // end a word.
    return c == ' ' || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200F) ||
           c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

bool IsPunct(char32_t c) {
    if (c < 0x80) return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x7E);
    return c == 0xA1 || c == 0xA7 || c == 0xAB || c == 0xB6 || c == 0xB7 || c == 0xBB || c == 0xBF ||
           (c >= 0x2010 && c <= 0x2027) || (c >= 0x2030 && c <= 0x205E) || (c >= 0x3001 && c <= 0x3003) ||
           (c >= 0x3008 && c <= 0x3011) || (c >= 0x3014 && c <= 0x301F) || (c >= 0xFF01 && c <= 0xFF0F) ||
           (c >= 0xFF1A && c <= 0xFF20) || (c >= 0xFF3B && c <= 0xFF40) || (c >= 0xFF5B && c <= 0xFF65);
}

// Letters and digits of any script: what a whole word may not touch.
bool IsWordChar(char32_t c) {
    if (c < 0x80) return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    // Beyond ASCII, whatever from 0xA0 upwards is no space, punctuation or broken byte counts as a
    // word character. That covers further scripts without a table, and it includes symbols such as
    // emoji.
    return c >= 0xA0 && c != kInvalid && !IsSpace(c) && !IsPunct(c);
}

std::u32string FoldAll(const std::vector<Char>& chars) {
    std::u32string out;
    out.reserve(chars.size());
    for (const auto& ch : chars) out.push_back(Fold(ch.cp));
    return out;
}

std::u32string FoldText(const std::string& s) { return FoldAll(Decode(s)); }

// Compares the original spelling: "Bad" and "bad" in one text are two hits, a second "bad" is not.
void AddOnce(std::vector<std::string>& hits, std::string part) {
    if (std::find(hits.begin(), hits.end(), part) == hits.end()) hits.push_back(std::move(part));
}

// first and count are in characters, and the byte offsets turn them back into the original text.
// count must be at least 1 and the range must lie inside chars.
std::string Slice(const std::string& text, const std::vector<Char>& chars, std::size_t first, std::size_t count) {
    return text.substr(chars[first].begin, chars[first + count - 1].end - chars[first].begin);
}

void Problem(const std::string& origin, const std::string& what) {
    engine::Log::Error("bad-word filter ->" + origin + "<-: " + what);
}

// Reads a list of texts; entries that are not texts are logged and skipped.
std::vector<std::string> ReadTexts(const nlohmann::json& src, const char* key, const std::string& where,
                                   const std::string& origin) {
    std::vector<std::string> out;
    auto it = src.find(key);
    if (it == src.end()) return out;
    if (!it->is_array()) {
        Problem(origin, where + " \"" + key + "\" is not a list; it is skipped");
        return out;
    }
    for (std::size_t i = 0; i < it->size(); ++i) {
        const auto& v = (*it)[i];
        if (v.is_string() && !v.get<std::string>().empty())
            out.push_back(v.get<std::string>());
        else
            Problem(origin, where + " \"" + key + "\" entry " + std::to_string(i) + " is not a text; it is skipped");
    }
    return out;
}

// 0 means the check is off and is also the answer for a missing key. Only a value that is present
// but not a whole number from 1 to 1000000 is logged.
int ReadLimit(const nlohmann::json& src, const char* key, const std::string& where, const std::string& origin) {
    auto it = src.find(key);
    if (it == src.end()) return 0;
    if (it->is_number_integer() && it->get<std::int64_t>() > 0 && it->get<std::int64_t>() <= 1000000)
        return static_cast<int>(it->get<std::int64_t>());
    Problem(origin, where + " \"" + key + "\" is not a positive whole number; that check is off");
    return 0;
}

}  // namespace

void BadWordFilter::LoadAll() {
    auto asset = engine::Resources::LoadText(kDataPath);
    if (!asset) {
        sources_.clear();
        compiled_.clear();
        Problem(kDataPath, "no data file; every text passes");
        return;
    }
    LoadFromText(asset->text, asset->file.string());
}

void BadWordFilter::LoadFromText(const std::string& text, const std::string& origin) {
    // Emptied before parsing, so a failed load leaves no sources rather than the earlier ones.
    sources_.clear();
    compiled_.clear();
    nlohmann::json root;
    try {
        root = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        // The parser counts bytes from 1, so one is taken off to get an offset; 0 is left alone
        // because the unsigned value would wrap round.
        Problem(origin, "not valid JSON at " + engine::TextPosition(text, e.byte > 0 ? e.byte - 1 : 0) + " (" + e.what() +
                            "); every text passes");
        return;
    } catch (const nlohmann::json::exception& e) {
        Problem(origin, std::string("not valid JSON (") + e.what() + "); every text passes");
        return;
    }
    const auto list = root.is_object() ? root.find("sources") : root.end();
    if (!root.is_object() || list == root.end() || !list->is_array()) {
        Problem(origin, "has no \"sources\" list; every text passes");
        return;
    }
    for (std::size_t i = 0; i < list->size(); ++i) {
        const auto& src = (*list)[i];
        std::string where = "source " + std::to_string(i);
        auto name = src.is_object() ? src.find("name") : src.end();
        if (!src.is_object() || name == src.end() || !name->is_string() || name->get<std::string>().empty()) {
            Problem(origin, where + " has no name; it is skipped");
            continue;
        }
        BadWordSource s;
        s.name = name->get<std::string>();
        where += " \"" + s.name + "\"";
        // GetAll picks sources by name, so a name must be unique; the first one loaded stays.
        if (std::any_of(sources_.begin(), sources_.end(), [&](const BadWordSource& o) { return o.name == s.name; })) {
            Problem(origin, where + " repeats an earlier name; it is skipped");
            continue;
        }
        s.words = ReadTexts(src, "words", where, origin);
        s.domains = ReadTexts(src, "domains", where, origin);
        s.capitalsLimit = ReadLimit(src, "capitals", where, origin);
        s.punctuationLimit = ReadLimit(src, "punctuation", where, origin);

        Compiled c;
        for (const auto& w : s.words) {
            Word word;
            std::string body = w;
            // A star lifts the whole-word rule on its side: "*cat" also matches in "concat" but
            // not in "cats", and "cat*" the other way round.
            if (!body.empty() && body.front() == '*') {
                word.insideBefore = true;
                body.erase(0, 1);
            }
            if (!body.empty() && body.back() == '*') {
                word.insideAfter = true;
                body.pop_back();
            }
            word.folded = FoldText(body);
            if (word.folded.empty()) {
                // The entry stays in s.words as it was read; only the compiled list goes without
                // it. An empty word would match at each position.
                Problem(origin, where + " word \"" + w + "\" is empty once its marks are taken off; it is skipped");
                continue;
            }
            c.words.push_back(std::move(word));
        }
        for (const auto& d : s.domains) {
            // Leading dots come off, so ".com" and "com" act alike; GetAll checks for the dot in
            // front itself.
            auto folded = FoldText(d);
            while (!folded.empty() && folded.front() == U'.') folded.erase(0, 1);
            if (!folded.empty()) c.domains.push_back(std::move(folded));
        }
        sources_.push_back(std::move(s));
        compiled_.push_back(std::move(c));
    }
}

std::vector<std::string> BadWordFilter::SourceNames() const {
    std::vector<std::string> names;
    names.reserve(sources_.size());
    for (const auto& s : sources_) names.push_back(s.name);
    return names;
}

std::vector<std::string> BadWordFilter::GetAll(const std::string& text, const std::vector<std::string>& sourceNames) const {
    std::vector<std::string> hits;
    if (text.empty()) return hits;
    std::vector<std::size_t> chosen;
    int capitals = 0, punctuation = 0;
    for (std::size_t i = 0; i < sources_.size(); ++i) {
        // A requested name that no loaded source has is passed over without a message.
        if (std::find(sourceNames.begin(), sourceNames.end(), sources_[i].name) == sourceNames.end()) continue;
        chosen.push_back(i);
        // The strictest limit among the chosen sources wins.
        if (int l = sources_[i].capitalsLimit; l > 0 && (capitals == 0 || l < capitals)) capitals = l;
        if (int l = sources_[i].punctuationLimit; l > 0 && (punctuation == 0 || l < punctuation)) punctuation = l;
    }
    if (chosen.empty()) return hits;

    const auto chars = Decode(text);
    const auto folded = FoldAll(chars);
    const std::size_t n = folded.size();

    // Bad words, found in one pass over the text so they come out in its order.
    for (std::size_t at = 0; at < n; ++at) {
        for (std::size_t si : chosen) {
            for (const auto& w : compiled_[si].words) {
                const std::size_t len = w.folded.size();
                if (at + len > n || folded.compare(at, len, w.folded) != 0) continue;
                // For "cat" in "concat", at is 3 and the character before it is 'n', so the match
                // is refused; in "my cat" a space comes before and it stands. A listed word that
                // itself starts with punctuation skips this test, as there is no word edge to
                // protect.
                if (!w.insideBefore && IsWordChar(w.folded.front()) && at > 0 && IsWordChar(folded[at - 1])) continue;
                if (!w.insideAfter && IsWordChar(w.folded.back()) && at + len < n && IsWordChar(folded[at + len])) continue;
                AddOnce(hits, Slice(text, chars, at, len));
            }
        }
    }

    // Domains: a dotted run of letters, digits and hyphens ending in a listed
    // ending, with at least one label in front ("swap.com", "www.x.co.uk").
    for (std::size_t at = 0; at < n;) {
        auto inRun = [&](std::size_t k) { return IsWordChar(folded[k]) || folded[k] == U'-' || folded[k] == U'.'; };
        if (!inRun(at)) {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < n && inRun(end)) ++end;
        // Dots and hyphens at the edges are trimmed, so the full stop of a sentence does not hide
        // an ending: "swap.com." is judged as "swap.com".
        std::size_t b = at, e = end;
        while (b < e && (folded[b] == U'.' || folded[b] == U'-')) ++b;
        while (e > b && (folded[e - 1] == U'.' || folded[e - 1] == U'-')) --e;
        const std::u32string run = folded.substr(b, e - b);
        bool hit = false;
        for (std::size_t si : chosen) {
            for (const auto& d : compiled_[si].domains) {
                // For the run "swap.com" and the ending "com" the sizes are 8 and 3: position 4
                // must be a dot and position 3 must not be one. The size test comes first because
                // it keeps both positions inside the run.
                if (run.size() > d.size() + 1 && run.compare(run.size() - d.size(), d.size(), d) == 0 &&
                    run[run.size() - d.size() - 1] == U'.' && run[run.size() - d.size() - 2] != U'.') {
                    hit = true;
                    break;
                }
            }
            if (hit) break;
        }
        // The whole run is reported, not just the ending, and once however many endings fit.
        if (hit) AddOnce(hits, Slice(text, chars, b, e - b));
        at = end;
    }

    // Runs of capitals and of punctuation longer than the limits allow.
    auto runs = [&](int limit, bool (*member)(char32_t)) {
        if (limit <= 0) return;
        for (std::size_t at = 0; at < n;) {
            // Looks at the characters as typed, since the folded text has no capitals left.
            if (!member(chars[at].cp)) {
                ++at;
                continue;
            }
            std::size_t end = at;
            while (end < n && member(chars[end].cp)) ++end;
            // A run has to exceed the limit: with a limit of 3, "ABC" passes and "ABCD" is a hit.
            // A space ends a run, so "ABC DEF" counts as two runs of 3.
            if (end - at > static_cast<std::size_t>(limit)) AddOnce(hits, Slice(text, chars, at, end - at));
            at = end;
        }
    };
    runs(capitals, IsUpper);
    runs(punctuation, IsPunct);
    return hits;
}

}  // namespace platform
