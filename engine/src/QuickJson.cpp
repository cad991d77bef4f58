/*
 * Parses plain JSON in one pass and gives up on whatever it does not handle itself, such as
 * escapes in strings or numbers out of range. A false result therefore means "not handled", not
 * "invalid": Parse and ParseOrdered then run the library's parser over the whole text, and that
 * one accepts it or throws the error. The Reader moves a single pointer forward through Value,
 * Object, Array, String and Number, and is thrown away after a failure. Whatever it does accept
 * has to give the value the library would give, or results would depend on which path ran.
 */
#include "engine/QuickJson.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

namespace engine::quickjson {
namespace {

// Deeper than any data file goes; beyond it the full parser takes over.
constexpr int kMaxDepth = 64;

// Json is nlohmann::json or ordered_json; the code is the same, and the type alone decides whether
// objects keep the order of their keys. The text is not copied, so it must outlive the Reader.
template <class Json>
class Reader {
public:
    explicit Reader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

    bool Document(Json& out) {
        SkipSpace();
        if (!Value(out, 0)) return false;
        SkipSpace();
        // Text left over after the value is a failure, so "1 2" is refused and so is "012", where
        // Number stops after the 0.
        return p_ == end_;
    }

    // One string or number at the start of the text; `used` is how far it went.
    bool StringAt(std::string& out, std::size_t& used) {
        const char* from = p_;
        // String() skips its first character unseen, so the quote has to be checked before each
        // call to it. Leading space is not skipped here.
        if (p_ == end_ || *p_ != '"' || !String(out)) return false;
        used = static_cast<std::size_t>(p_ - from);
        return true;
    }
    bool NumberAt(Json& out, std::size_t& used) {
        const char* from = p_;
        if (!Number(out)) return false;
        used = static_cast<std::size_t>(p_ - from);
        return true;
    }

private:
    void SkipSpace() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
    }

    bool Literal(std::string_view word) {
        // The length is compared first so that a text ending in "tr" is not read past its end.
        if (static_cast<std::size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) return false;
        p_ += word.size();
        return true;
    }

    bool Value(Json& out, int depth) {
        if (p_ == end_) return false;
        switch (*p_) {
            // The root container has depth 1, so 64 nested containers pass and the 65th is refused
            // before it recurses further.
            case '{': return Object(out, depth + 1);
            case '[': return Array(out, depth + 1);
            case '"': {
                std::string s;
                if (!String(s)) return false;
                out = std::move(s);
                return true;
            }
            // The value is set before the word is checked; if the word turns out wrong, the whole
            // result is dropped, so the early write does no harm.
            case 't': out = true; return Literal("true");
            case 'f': out = false; return Literal("false");
            case 'n': out = nullptr; return Literal("null");
            default: return Number(out);
        }
    }

    bool Object(Json& out, int depth) {
        if (depth > kMaxDepth) return false;
        ++p_;  // {
        // Assigning a fresh object also clears what an earlier equal key left in this slot, so two
        // objects under the same key are not merged.
        out = Json::object();
        SkipSpace();
        if (p_ < end_ && *p_ == '}') {
            ++p_;
            return true;
        }
        std::string key;
        while (true) {
            SkipSpace();
            // After a comma this insists on another key, which is how a trailing comma as in
            // {"a":1,} is refused.
            if (p_ == end_ || *p_ != '"' || !String(key)) return false;
            SkipSpace();
            if (p_ == end_ || *p_ != ':') return false;
            ++p_;
            SkipSpace();
            // operator[] then assignment: the later of two equal keys wins, as in parse.
            if (!Value(out[key], depth)) return false;
            SkipSpace();
            if (p_ == end_) return false;
            if (*p_ == '}') {
                ++p_;
                return true;
            }
            if (*p_ != ',') return false;
            ++p_;
        }
    }

    bool Array(Json& out, int depth) {
        if (depth > kMaxDepth) return false;
        ++p_;  // [
        out = Json::array();
        SkipSpace();
        if (p_ < end_ && *p_ == ']') {
            ++p_;
            return true;
        }
        while (true) {
            SkipSpace();
            // The element is added first and filled in place, which saves moving a finished
            // subtree. The reference from back() stays good because nothing is added to this array
            // until Value returns.
            out.push_back(nullptr);
            if (!Value(out.back(), depth)) return false;
            SkipSpace();
            if (p_ == end_) return false;
            if (*p_ == ']') {
                ++p_;
                return true;
            }
            if (*p_ != ',') return false;
            ++p_;
        }
    }

    // Well-formed UTF-8 only (the ranges parse accepts); no escapes.
    bool String(std::string& out) {
        ++p_;  // opening quote
        const char* start = p_;
        while (p_ < end_) {
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                out.assign(start, p_);
                ++p_;
                return true;
            }
            if (c == '\\' || c < 0x20) return false;
            if (c < 0x80) {
                ++p_;
                continue;
            }
            int more;
            // Only the second byte ever has a narrower range. E0 and F0 raise the low end to bar
            // characters written longer than needed, ED lowers the high end to bar surrogates, and
            // F4 lowers it to stay within U+10FFFF.
            unsigned char lo = 0x80, hi = 0xBF;  // the allowed range of the second byte
            if (c >= 0xC2 && c <= 0xDF) more = 1;
            else if (c == 0xE0) more = 2, lo = 0xA0;
            else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) more = 2;
            else if (c == 0xED) more = 2, hi = 0x9F;
            else if (c == 0xF0) more = 3, lo = 0x90;
            else if (c >= 0xF1 && c <= 0xF3) more = 3;
            else if (c == 0xF4) more = 3, hi = 0x8F;
            else return false;
            // The lead byte and its followers must all be there: with two bytes left and more = 2,
            // 2 <= 2 refuses before p_[2] is read.
            if (end_ - p_ <= more) return false;
            for (int i = 1; i <= more; ++i) {
                const auto b = static_cast<unsigned char>(p_[i]);
                if (b < (i == 1 ? lo : 0x80) || b > (i == 1 ? hi : 0xBF)) return false;
            }
            p_ += more + 1;
        }
        return false;
    }

    // JSON's number grammar; integers as parse keeps them (unsigned when not
    // negative, signed when negative), others as doubles, correctly rounded
    // both ways.
    bool Number(Json& out) {
        const char* start = p_;
        const char* q = p_;
        if (q < end_ && *q == '-') ++q;
        if (q == end_) return false;
        // A leading zero stands alone, so in "012" the number ends after the 0 and the caller
        // meets the 1.
        if (*q == '0') {
            ++q;
        } else if (*q >= '1' && *q <= '9') {
            while (q < end_ && *q >= '0' && *q <= '9') ++q;
        } else {
            return false;
        }
        bool integer = true;
        if (q < end_ && *q == '.') {
            integer = false;
            ++q;
            if (q == end_ || *q < '0' || *q > '9') return false;
            while (q < end_ && *q >= '0' && *q <= '9') ++q;
        }
        if (q < end_ && (*q == 'e' || *q == 'E')) {
            integer = false;
            ++q;
            if (q < end_ && (*q == '+' || *q == '-')) ++q;
            if (q == end_ || *q < '0' || *q > '9') return false;
            while (q < end_ && *q >= '0' && *q <= '9') ++q;
        }
        p_ = q;
        if (integer) {
            // The sign picks the type because from_chars takes no minus for an unsigned target.
            // 18446744073709551615 still fits the unsigned branch; one more is out of range and
            // goes back as false.
            if (*start == '-') {
                std::int64_t v = 0;
                const auto r = std::from_chars(start, q, v);
                if (r.ec != std::errc() || r.ptr != q) return false;  // too big: parse makes it a double
                out = v;
            } else {
                std::uint64_t v = 0;
                const auto r = std::from_chars(start, q, v);
                if (r.ec != std::errc() || r.ptr != q) return false;
                out = v;
            }
            return true;
        }
        double v = 0;
        const auto r = std::from_chars(start, q, v);
        // Out of range either way (1e999, 1e-999): parse's own rules apply.
        if (r.ec != std::errc() || r.ptr != q || !std::isfinite(v)) return false;
        out = v;
        return true;
    }

    const char* p_;
    const char* end_;
};

template <class Json>
bool TryParseAs(std::string_view text, Json& out) {
    // Parsing into a local keeps the caller's value untouched when the text is given up halfway.
    Json value;
    if (!Reader<Json>(text).Document(value)) return false;
    out = std::move(value);
    return true;
}

template <class Json>
Json ParseAs(std::string_view text) {
    Json out;
    if (TryParseAs(text, out)) return out;
    return Json::parse(text);
}

}  // namespace

bool TryParse(std::string_view text, nlohmann::json& out) { return TryParseAs(text, out); }
bool TryParse(std::string_view text, nlohmann::ordered_json& out) { return TryParseAs(text, out); }
nlohmann::json Parse(std::string_view text) { return ParseAs<nlohmann::json>(text); }
nlohmann::ordered_json ParseOrdered(std::string_view text) { return ParseAs<nlohmann::ordered_json>(text); }

// Reads one string at p inside a larger text and moves p just past its closing quote. On false p
// stays where it was, so the caller can try another way from the same place.
bool ReadString(const char*& p, const char* end, std::string& out) {
    std::size_t used = 0;
    if (!Reader<nlohmann::json>(std::string_view(p, static_cast<std::size_t>(end - p))).StringAt(out, used)) return false;
    p += used;
    return true;
}

// Works like ReadString but takes the longest number at p and does not look at what follows: at
// "12abc" it gives 12 and moves two characters.
bool ReadNumber(const char*& p, const char* end, nlohmann::json& out) {
    std::size_t used = 0;
    if (!Reader<nlohmann::json>(std::string_view(p, static_cast<std::size_t>(end - p))).NumberAt(out, used)) return false;
    p += used;
    return true;
}

}  // namespace engine::quickjson
