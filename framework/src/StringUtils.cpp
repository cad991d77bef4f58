/*
 * Stateless helpers for splitting, trimming, comparing, parsing and formatting text, and for
 * reading and writing UTF-8. The parsers trim blanks, must consume everything that is left, and
 * return an empty optional instead of throwing. The trim functions return views into the caller's
 * text, which has to outlive them. Case handling covers ASCII letters only, so the bytes of
 * multi-byte characters pass through unchanged.
 */
#include "framework/StringUtils.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

namespace StringUtils {

std::vector<std::string> Split(std::string_view text, char sep) {
    std::vector<std::string> out;
    std::size_t start = 0;
    // Runs one step past the end so that the last part is emitted by the same branch. Empty parts
    // are kept: "a||b" gives "a", "" and "b", and an empty text gives one empty part.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == sep) {
            out.emplace_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return out;
}

// Each character of seps splits on its own, so "a, b" with the separators ", " gives "a", "" and
// "b".
std::vector<std::string> SplitAny(std::string_view text, std::string_view seps) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || seps.find(text[i]) != std::string_view::npos) {
            out.emplace_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return out;
}

std::vector<std::string> Split(std::string_view text, std::string_view sep) {
    // An empty separator is found at every position without moving forward, so the loop below
    // would not end.
    if (sep.empty()) return {std::string(text)};
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        const auto at = text.find(sep, start);
        if (at == std::string_view::npos) {
            out.emplace_back(text.substr(start));
            return out;
        }
        out.emplace_back(text.substr(start, at - start));
        // Skips the whole separator, so matches don't overlap.
        start = at + sep.size();
    }
}

std::string Join(const std::vector<std::string>& parts, std::string_view sep) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += sep;
        out += parts[i];
    }
    return out;
}

// Only the six ASCII blanks count; a no-break space, for example, is not trimmed.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view TrimStart(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    return text.substr(i);
}

std::string_view TrimEnd(std::string_view text) {
    std::size_t n = text.size();
    while (n > 0 && IsBlank(text[n - 1])) --n;
    return text.substr(0, n);
}

std::string_view Trim(std::string_view text) { return TrimEnd(TrimStart(text)); }

// Goes through the text once, left to right, and doesn't search the inserted text again: replacing
// "aa" with "b" in "aaa" gives "ba".
std::string Replace(std::string_view text, std::string_view from, std::string_view to) {
    if (from.empty()) return std::string(text);
    std::string out;
    std::size_t start = 0;
    while (true) {
        const auto at = text.find(from, start);
        if (at == std::string_view::npos) break;
        out.append(text.substr(start, at - start));
        out.append(to);
        start = at + from.size();
    }
    out.append(text.substr(start));
    return out;
}

// substr shortens the length to what is there, so a prefix longer than the text simply compares
// unequal.
bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool EndsWith(std::string_view text, std::string_view suffix) {
    // The size test has to come first, because the unsigned subtraction would wrap for a suffix
    // longer than the text.
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

namespace {
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

template <class T>
std::optional<T> ParseInteger(std::string_view text) {
    text = Trim(text);
    // from_chars accepts a minus but no plus, so the plus is removed by hand. The second test
    // keeps "+-5" from being read as -5.
    if (!text.empty() && text[0] == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text[0] == '-') return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    T out{};
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    // Refuses trailing characters, as in "42x", and numbers outside the range of T.
    if (ec != std::errc() || p != text.data() + text.size()) return std::nullopt;
    return out;
}

// Takes the sign off first and puts it back at the end, so "+1.5" and "-.5" both work. "Infinity"
// may carry a sign, "NaN" may not, and both are case-sensitive.
template <class T>
std::optional<T> ParseReal(std::string_view text) {
    text = Trim(text);
    bool negative = false;
    std::string_view body = text;
    if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
        negative = body[0] == '-';
        body.remove_prefix(1);
    }
    if (body == "Infinity") return negative ? -std::numeric_limits<T>::infinity() : std::numeric_limits<T>::infinity();
    if (body == "NaN" && text == "NaN") return std::numeric_limits<T>::quiet_NaN();
    // from_chars would also take "inf" and "nan"; the game's texts never use those.
    if (body.empty() || !(std::isdigit(static_cast<unsigned char>(body[0])) || body[0] == '.')) return std::nullopt;
    T out{};
    auto [p, ec] = std::from_chars(body.data(), body.data() + body.size(), out, std::chars_format::general);
    // A number too large for T is refused here as well, not turned into infinity.
    if (ec != std::errc() || p != body.data() + body.size()) return std::nullopt;
    return negative ? -out : out;
}
}  // namespace

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

std::string ToLower(std::string_view text) {
    std::string out(text);
    for (auto& c : out) c = Lower(c);
    return out;
}

std::optional<std::int32_t> ParseInt(std::string_view text) { return ParseInteger<std::int32_t>(text); }
std::optional<std::int64_t> ParseInt64(std::string_view text) { return ParseInteger<std::int64_t>(text); }
std::optional<float> ParseFloat(std::string_view text) { return ParseReal<float>(text); }
std::optional<double> ParseDouble(std::string_view text) { return ParseReal<double>(text); }

// Accepts the two words in any case, with blanks around them; "1" and "0" are not booleans here.
std::optional<bool> ParseBool(std::string_view text) {
    text = Trim(text);
    if (EqualsIgnoreCase(text, "true")) return true;
    if (EqualsIgnoreCase(text, "false")) return false;
    return std::nullopt;
}

namespace {
// "1e+07" -> "1E+07": the game writes the exponent mark in capitals.
std::string UpperExponent(std::string s) {
    for (auto& c : s)
        if (c == 'e') c = 'E';
    return s;
}
}  // namespace

// Writes at most seven significant digits, so the result may not read back as the same float: a
// third becomes "0.3333333". From 1e7 upwards the exponent form is used, giving "1E+07".
std::string FormatFloat(float value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    if (value == 0) return "0";  // negative zero too
    char buf[64];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, static_cast<double>(value), std::chars_format::general, 7);
    (void)ec;
    return UpperExponent(std::string(buf, p));
}

// Writes the fewest digits that read back as the same float, so a third becomes "0.33333334".
// Unlike FormatFloat it keeps the sign of negative zero, as "-0".
std::string ShortestFloat(float value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    char buf[64];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, value);
    (void)ec;
    return UpperExponent(std::string(buf, p));
}

std::string ShortestDouble(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    char buf[64];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, value);
    (void)ec;
    return UpperExponent(std::string(buf, p));
}

// Reads one character at pos and moves pos past it; pos must be less than the size. Malformed
// input gives U+FFFD and moves one byte only, so a loop always gets on and can pick up again at
// the next valid start byte.
char32_t DecodeUtf8(std::string_view s, std::size_t& pos) {
    const auto b0 = static_cast<unsigned char>(s[pos]);
    // Gives the six payload bits of a continuation byte, or -1 when the text ends or the byte
    // isn't one.
    auto cont = [&](std::size_t i) -> int {
        if (pos + i >= s.size()) return -1;
        const auto b = static_cast<unsigned char>(s[pos + i]);
        return (b & 0xC0) == 0x80 ? (b & 0x3F) : -1;
    };
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    int len = 0;
    char32_t cp = 0, min = 0;
    // The first byte fixes the length, its own payload bits and the smallest value that needs this
    // length.
    if ((b0 & 0xE0) == 0xC0) len = 2, cp = b0 & 0x1F, min = 0x80;
    else if ((b0 & 0xF0) == 0xE0) len = 3, cp = b0 & 0x0F, min = 0x800;
    else if ((b0 & 0xF8) == 0xF0) len = 4, cp = b0 & 0x07, min = 0x10000;
    else {
        ++pos;
        return 0xFFFD;
    }
    for (int i = 1; i < len; ++i) {
        const int c = cont(static_cast<std::size_t>(i));
        if (c < 0) {
            ++pos;
            return 0xFFFD;
        }
        // For the bytes E2 82 AC the value goes from 2 to 2 * 64 + 2 = 130 and then to 130 * 64 +
        // 44 = 8364, which is U+20AC.
        cp = (cp << 6) | static_cast<char32_t>(c);
    }
    // Refuses values written with more bytes than needed, such as C0 80 for zero, values above the
    // Unicode range and surrogate halves.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return 0xFFFD;
    }
    pos += static_cast<std::size_t>(len);
    return cp;
}

// The reverse of DecodeUtf8: U+20AC becomes E2 82 AC. The value isn't checked, so the caller must
// pass a valid code point.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace StringUtils
