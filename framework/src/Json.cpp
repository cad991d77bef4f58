/*
 * Reads JSON text into a JsonValue tree and writes a tree back as compact ASCII text, with looser
 * reading rules than the standard parser. Reading goes through one Reader, whose methods descend
 * recursively and share a byte position; a failure at any level passes up as nullopt, so no
 * partial tree gets out. Writing recurses over the value types and appends to a single string. The
 * helpers at the end use the nlohmann parser and writer instead, and the parsing one reports bad
 * input by throwing JsonError.
 */
#include "framework/Json.h"

#include <cstdio>
#include <unordered_map>

namespace FrameWork {
namespace {

// The outermost value has depth 0, so a value inside 512 nested containers is still read and one
// inside 513 is refused.
constexpr int kMaxDepth = 512;  // deeper texts are treated as malformed, never a stack overflow

// Wider than the four whitespace characters of standard JSON: a no-break space or a line separator
// between tokens is skipped too.
bool IsUnicodeSpace(char32_t c) {
    switch (c) {
        case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0x85: case 0xA0:
        case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200A;
    }
}

bool IsBreak(char c) { return std::string_view("{}[],:\"").find(c) != std::string_view::npos; }

// pos_ is the next unread byte, and a method that succeeds leaves it just past what it read. After
// a nullopt the position means nothing, so callers must give up the whole text. The Reader keeps
// only a view, so the text must outlive it.
class Reader {
public:
    explicit Reader(std::string_view s) : s_(s) {}

    std::optional<JsonValue> ReadAll() {
        auto v = Value(0);
        if (!v) return std::nullopt;
        SkipSpace();
        if (pos_ != s_.size()) return std::nullopt;  // text after the value
        return v;
    }

private:
    void SkipSpace() {
        while (pos_ < s_.size()) {
            std::size_t p = pos_;
            // Decoding advances the copy p, and pos_ follows only when the character was a space,
            // so the first byte of the next token is never consumed.
            const char32_t c = StringUtils::DecodeUtf8(s_, p);
            if (!IsUnicodeSpace(c)) return;
            pos_ = p;
        }
    }

    bool AtBreakOrSpace() {
        if (pos_ >= s_.size()) return true;
        if (IsBreak(s_[pos_])) return true;
        std::size_t p = pos_;
        return IsUnicodeSpace(StringUtils::DecodeUtf8(s_, p));
    }

    // Takes everything up to the next space, structural character or end of text. Value checks the
    // first character beforehand, so the word has at least one byte.
    std::string Word() {
        const std::size_t start = pos_;
        while (!AtBreakOrSpace()) ++pos_;
        return std::string(s_.substr(start, pos_ - start));
    }

    std::optional<JsonValue> Value(int depth) {
        if (depth > kMaxDepth) return std::nullopt;
        SkipSpace();
        if (pos_ >= s_.size()) return std::nullopt;
        const char c = s_[pos_];
        if (c == '{') return Object(depth);
        if (c == '[') return Array(depth);
        if (c == '"') {
            auto str = String();
            if (!str) return std::nullopt;
            return JsonValue(std::move(*str));
        }
        if (c == '-' || (c >= '0' && c <= '9')) return Number();
        // A structural character where a value should start is an error. This is what refuses
        // "[1,]": after the comma Value meets the closing bracket.
        if (IsBreak(c)) return std::nullopt;
        const std::string w = Word();
        if (w == "true") return JsonValue(true);
        if (w == "false") return JsonValue(false);
        if (w == "null") return JsonValue(nullptr);
        return std::nullopt;
    }

    // The dot alone picks the type: "12" becomes an integer and "12.0" a double. A word that the
    // chosen parser refuses reads as zero and does not fail the text.
    std::optional<JsonValue> Number() {
        const std::string w = Word();
        if (w.find('.') == std::string::npos) {
            auto n = StringUtils::ParseInt64(w);
            return JsonValue(n ? *n : std::int64_t{0});
        }
        auto d = StringUtils::ParseDouble(w);
        return JsonValue(d ? *d : 0.0);
    }

    std::optional<JsonValue> Object(int depth) {
        ++pos_;  // {
        JsonValue obj = JsonValue::object();
        // The ordered object finds a name by walking its members; a big object
        // (a player's record table) keeps positions by name here instead, so
        // reading it stays linear. A repeated name keeps its first place and
        // takes the last value.
        auto& members = obj.get_ref<JsonValue::object_t&>();
        std::unordered_map<std::string, std::size_t> where;
        SkipSpace();
        if (pos_ < s_.size() && s_[pos_] == '}') {
            ++pos_;
            return obj;
        }
        while (true) {
            SkipSpace();
            // This check also runs after a comma, so a trailing comma as in {"a":1,} fails here.
            if (pos_ >= s_.size() || s_[pos_] != '"') return std::nullopt;  // missing name
            auto name = String();
            if (!name) return std::nullopt;
            SkipSpace();
            if (pos_ >= s_.size() || s_[pos_] != ':') return std::nullopt;
            ++pos_;
            auto v = Value(depth + 1);
            if (!v) return std::nullopt;
            // members.size() is taken before the append, so it is the index the new member will
            // get. For {"a":1,"b":2,"a":3} the map holds a at 0 and b at 1; the third name finds 0
            // and overwrites there, giving a=3, b=2. Indexes are kept because iterators would not
            // survive the growth of the vector.
            auto [at, fresh] = where.try_emplace(*name, members.size());
            if (fresh) members.emplace_back(std::move(*name), std::move(*v));
            else (members.begin() + static_cast<std::ptrdiff_t>(at->second))->second = std::move(*v);
            SkipSpace();
            if (pos_ >= s_.size()) return std::nullopt;
            if (s_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (s_[pos_] == '}') {
                ++pos_;
                return obj;
            }
            return std::nullopt;
        }
    }

    std::optional<JsonValue> Array(int depth) {
        ++pos_;  // [
        JsonValue arr = JsonValue::array();
        SkipSpace();
        if (pos_ < s_.size() && s_[pos_] == ']') {
            ++pos_;
            return arr;
        }
        while (true) {
            auto v = Value(depth + 1);
            if (!v) return std::nullopt;
            arr.push_back(std::move(*v));
            SkipSpace();
            if (pos_ >= s_.size()) return std::nullopt;
            if (s_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (s_[pos_] == ']') {
                ++pos_;
                return arr;
            }
            return std::nullopt;
        }
    }

    static int Hex(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // Reads exactly four hex digits of either case, as in 00e9 giving 0xE9. pos_ moves only on
    // success.
    std::optional<char16_t> Unit() {
        if (pos_ + 4 > s_.size()) return std::nullopt;
        int v = 0;
        for (int i = 0; i < 4; ++i) {
            const int h = Hex(s_[pos_ + static_cast<std::size_t>(i)]);
            if (h < 0) return std::nullopt;
            v = v * 16 + h;
        }
        pos_ += 4;
        return static_cast<char16_t>(v);
    }

    std::optional<std::string> String() {
        ++pos_;  // opening quote
        std::string out;
        while (true) {
            if (pos_ >= s_.size()) return std::nullopt;
            const char c = s_[pos_++];
            if (c == '"') return out;
            if (c != '\\') {
                // Bytes are copied unchanged, raw control characters included. Going byte by byte
                // cannot split a UTF-8 character, since its later bytes never equal a quote or a
                // backslash.
                out += c;
                continue;
            }
            if (pos_ >= s_.size()) return std::nullopt;
            const char e = s_[pos_++];
            switch (e) {
                case '"': case '\\': case '/': out += e; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    auto u = Unit();
                    if (!u) return std::nullopt;
                    char32_t cp = *u;
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        // A high surrogate pairs with a following \uDC00..\uDFFF.
                        if (pos_ + 6 <= s_.size() && s_[pos_] == '\\' && s_[pos_ + 1] == 'u') {
                            const std::size_t save = pos_;
                            pos_ += 2;
                            auto low = Unit();
                            if (low && *low >= 0xDC00 && *low <= 0xDFFF) {
                                // Each half carries ten bits. For D83D and DE00 this is 0x10000 +
                                // (0x3D << 10) + 0x200 = 0x1F600.
                                cp = 0x10000 + ((cp - 0xD800) << 10) + (*low - 0xDC00);
                            } else {
                                pos_ = save;
                                cp = 0xFFFD;
                            }
                        } else {
                            cp = 0xFFFD;
                        }
                    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                        // A low half with no high half before it has no character of its own.
                        cp = 0xFFFD;
                    }
                    StringUtils::AppendUtf8(out, cp);
                    break;
                }
                default:
                    return std::nullopt;
            }
        }
    }

    std::string_view s_;
    std::size_t pos_ = 0;
};

void WriteUnit(std::string& out, unsigned unit) {
    // A UTF-16 unit: four hex digits (masked, so the buffer always fits).
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\u%04x", unit & 0xFFFFu);
    out += buf;
}

// Appends to out and recurses into containers, adding no whitespace. Signed and unsigned integers
// have separate cases so that values above the signed 64-bit maximum keep their digits.
void WriteValue(std::string& out, const JsonValue& v) {
    switch (v.type()) {
        case JsonValue::value_t::null: out += "null"; break;
        case JsonValue::value_t::boolean: out += v.get<bool>() ? "true" : "false"; break;
        case JsonValue::value_t::string: Json::WriteString(out, v.get_ref<const std::string&>()); break;
        case JsonValue::value_t::number_integer: out += std::to_string(v.get<std::int64_t>()); break;
        case JsonValue::value_t::number_unsigned: out += std::to_string(v.get<std::uint64_t>()); break;
        case JsonValue::value_t::number_float: out += Serializer::Serialize(v.get<double>()); break;
        case JsonValue::value_t::array: {
            out += '[';
            bool first = true;
            for (const auto& item : v) {
                if (!first) out += ',';
                first = false;
                WriteValue(out, item);
            }
            out += ']';
            break;
        }
        case JsonValue::value_t::object: {
            out += '{';
            bool first = true;
            for (const auto& [k, item] : v.items()) {
                if (!first) out += ',';
                first = false;
                Json::WriteString(out, k);
                out += ':';
                WriteValue(out, item);
            }
            out += '}';
            break;
        }
        // Types with no JSON form, such as binary, are written as null so the text stays well
        // formed.
        default: out += "null"; break;
    }
}

}  // namespace

// nullopt means the text was malformed or blank; the text "null" succeeds and gives a null value,
// so callers must tell the two apart.
std::optional<JsonValue> Json::Deserialize(std::string_view text) {
    if (text.empty()) return std::nullopt;
    return Reader(text).ReadAll();
}

std::string Json::Serialize(const JsonValue& value) {
    std::string out;
    WriteValue(out, value);
    return out;
}

// Appends the text in quotes, with everything outside printable ASCII escaped. The text must not
// be a view into out, because growing out may move its buffer.
void Json::WriteString(std::string& out, std::string_view text) {
    out.reserve(out.size() + text.size() + text.size() / 4 + 2);
    out += '"';
    std::size_t pos = 0;
    while (pos < text.size()) {
        // A run of printable ASCII other than the quote and the backslash
        // goes as it is, at once.
        std::size_t run = pos;
        while (run < text.size()) {
            const auto c = static_cast<unsigned char>(text[run]);
            if (c < 32 || c > 126 || c == '"' || c == '\\') break;
            ++run;
        }
        if (run > pos) {
            out.append(text.data() + pos, run - pos);
            pos = run;
            continue;
        }
        // Only characters that ended a run get here. Decoding also moves pos on, which is what
        // lets the loop finish.
        const char32_t cp = StringUtils::DecodeUtf8(text, pos);
        switch (cp) {
            case '"': out += "\\\""; continue;
            case '\\': out += "\\\\"; continue;
            case '\b': out += "\\b"; continue;
            case '\f': out += "\\f"; continue;
            case '\n': out += "\\n"; continue;
            case '\r': out += "\\r"; continue;
            case '\t': out += "\\t"; continue;
            default: break;
        }
        if (cp >= 32 && cp <= 126) {
            out += static_cast<char>(cp);
        } else if (cp < 0x10000) {
            WriteUnit(out, static_cast<unsigned>(cp));
        } else {
            // Above 0xFFFF a character needs two units. For 0x1F600, v is 0xF600: the top bits
            // 0x3D give d83d and the low ten bits 0x200 give de00, the reverse of the sum in
            // String.
            const char32_t v = cp - 0x10000;
            WriteUnit(out, static_cast<unsigned>(0xD800 + (v >> 10)));
            WriteUnit(out, static_cast<unsigned>(0xDC00 + (v & 0x3FF)));
        }
    }
    out += '"';
}

}  // namespace FrameWork

// Compact output that keeps non-ASCII characters as UTF-8. The replace handler puts U+FFFD in
// place of invalid bytes, where the default handler would throw.
std::string StandardJson(const JsonValue& value) {
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// Throws JsonError both for text that does not parse and for valid JSON of another kind, such as
// an array, so a returned value is always an object.
JsonValue JsonTool::ParseObjectText(std::string_view text) {
    JsonValue v;
    try {
        v = JsonValue::parse(text);
    } catch (const nlohmann::json::exception& e) {
        throw JsonError("JSON object text ->" + std::string(text) + "<- is not valid: " + e.what());
    }
    if (!v.is_object()) throw JsonError("JSON text ->" + std::string(text) + "<- is not an object");
    return v;
}

// A string comes back without quotes or escapes, so the string "5" and the number 5 give the same
// text.
std::string JsonTool::MemberText(const JsonValue& v) {
    if (v.is_string()) return v.get<std::string>();
    return FrameWork::Json::Serialize(v);
}
