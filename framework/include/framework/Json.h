#pragma once
// The framework's own JSON: the small reader and writer whose exact output the
// record store keeps on the player's device, the typed value writer and reader
// (Serializer, Deserializer), and the moves of maps and lists to and from JSON
// (JsonTool). Values in memory are nlohmann's ordered JSON, so objects keep
// their members in text order. Level files and network records use nlohmann
// directly, not these classes.
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/OrderedMap.h"
#include "framework/StringUtils.h"

using JsonValue = nlohmann::ordered_json;

// ---- enum names ------------------------------------------------------------
// An enum gets value names by specialising EnumInfo:
//   template <> struct EnumInfo<GameEventEnum> {
//       static constexpr std::string_view name = "GameEventEnum";
//       static constexpr std::pair<GameEventEnum, std::string_view> entries[] = {...};
//   };
template <class E>
struct EnumInfo;

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires { EnumInfo<E>::entries; };

// The value's name; a value without a name (or an enum without names) is its
// decimal number, as the game's enum text form is.
template <class E>
    requires std::is_enum_v<E>
std::string EnumName(E value) {
    if constexpr (NamedEnum<E>) {
        for (const auto& [v, n] : EnumInfo<E>::entries)
            if (v == value) return std::string(n);
    }
    return std::to_string(static_cast<long long>(value));
}

// The enum's type name (its C++ name when it has no EnumInfo).
template <class E>
    requires std::is_enum_v<E>
std::string EnumTypeName() {
    if constexpr (requires { EnumInfo<E>::name; }) return std::string(EnumInfo<E>::name);
    else return typeid(E).name();
}

// Parses a value name (exact case) or a decimal number, blanks around ignored.
template <class E>
    requires std::is_enum_v<E>
std::optional<E> ParseEnum(std::string_view text) {
    text = StringUtils::Trim(text);
    if constexpr (NamedEnum<E>) {
        for (const auto& [v, n] : EnumInfo<E>::entries)
            if (n == text) return v;
    }
    if (auto n = StringUtils::ParseInt64(text)) return static_cast<E>(*n);
    return std::nullopt;
}

namespace FrameWork {

class Json {
public:
    // One JSON value; nullopt when the text is empty or malformed (never throws).
    // Numbers without "." are 64-bit integers (a word that does not parse gives
    // 0), with "." doubles.
    static std::optional<JsonValue> Deserialize(std::string_view text);
    // Without any white space; every character outside 32..126 is escaped as
    // \uXXXX (lower-case hex, UTF-16 units), so the text is plain ASCII.
    static std::string Serialize(const JsonValue& value);
    static void WriteString(std::string& out, std::string_view text);
};

}  // namespace FrameWork

// Standard JSON text of a value (quotes, backslashes and control characters
// escaped; other characters as they are), as the platform's object writer does.
std::string StandardJson(const JsonValue& value);

class JsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// ---- typed values --------------------------------------------------------------

// Writes a typed value: integers as digits, enums as their name in a JSON
// string, bools, floats in shortest round-trip form, texts as JSON strings,
// vectors as arrays, an empty optional as undefined.
class Serializer {
public:
    template <class T>
    static std::string Serialize(const T& value) {
        std::string out;
        Write(out, value);
        return out;
    }

private:
    template <class T>
    static void Write(std::string& out, const T& v) {
        if constexpr (std::is_same_v<T, bool>) {
            out += v ? "true" : "false";
        } else if constexpr (std::is_enum_v<T>) {
            FrameWork::Json::WriteString(out, EnumName(v));
        } else if constexpr (std::is_integral_v<T>) {
            out += std::to_string(v);
        } else if constexpr (std::is_same_v<T, float>) {
            out += Real(StringUtils::ShortestFloat(v));
        } else if constexpr (std::is_floating_point_v<T>) {
            out += Real(StringUtils::ShortestDouble(static_cast<double>(v)));
        } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
            FrameWork::Json::WriteString(out, std::string_view(v));
        } else if constexpr (requires { v.has_value(); *v; }) {
            if (v) Write(out, *v);
            else out += "undefined";
        } else {
            out += '[';
            bool first = true;
            for (const auto& item : v) {
                if (!first) out += ',';
                first = false;
                Write(out, item);
            }
            out += ']';
        }
    }
    // An exponent form gets a "." so that the reader takes it as a double.
    static std::string Real(std::string s) {
        if (s.find('.') == std::string::npos) {
            if (auto e = s.find('E'); e != std::string::npos) s.insert(e, ".0");
        }
        return s;
    }
};

// Reads a text written by Serializer back into a T; throws JsonError when the
// text is not JSON or does not fit T.
class Deserializer {
public:
    template <class T>
    static T Deserialize(std::string_view text) {
        auto v = FrameWork::Json::Deserialize(text);
        if (!v) throw JsonError("Deserializer: ->" + std::string(text) + "<- is not a JSON value");
        return Convert<T>(*v, text);
    }

private:
    template <class T>
    static T Convert(const JsonValue& v, std::string_view text) {
        auto fail = [&]() -> JsonError {
            return JsonError("Deserializer: ->" + std::string(text) + "<- does not fit ->" + typeid(T).name() + "<-");
        };
        if constexpr (std::is_same_v<T, bool>) {
            if (!v.is_boolean()) throw fail();
            return v.get<bool>();
        } else if constexpr (std::is_enum_v<T>) {
            if (v.is_string()) {
                if (auto e = ParseEnum<T>(v.get<std::string>())) return *e;
                throw fail();
            }
            if (v.is_number_integer()) return static_cast<T>(v.get<std::int64_t>());
            throw fail();
        } else if constexpr (std::is_integral_v<T>) {
            if (v.is_number_integer()) {
                const auto n = v.get<std::int64_t>();
                if (n < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
                    (n > 0 && static_cast<std::uint64_t>(n) > static_cast<std::uint64_t>(std::numeric_limits<T>::max())))
                    throw fail();
                return static_cast<T>(n);
            }
            if (v.is_number_float()) {
                // A float outside T's range has no T value (and converting it
                // would be undefined): it does not fit.
                const double whole = std::trunc(v.get<double>());
                const double end = std::ldexp(1.0, std::numeric_limits<T>::digits);
                const double low = std::is_signed_v<T> ? -end : 0.0;
                if (!(whole >= low && whole < end)) throw fail();
                return static_cast<T>(whole);
            }
            throw fail();
        } else if constexpr (std::is_floating_point_v<T>) {
            if (!v.is_number()) throw fail();
            return static_cast<T>(v.get<double>());
        } else if constexpr (std::is_same_v<T, std::string>) {
            if (!v.is_string()) throw fail();
            return v.get<std::string>();
        } else {
            if (!v.is_array()) throw fail();
            T out;
            for (const auto& item : v) out.push_back(Convert<typename T::value_type>(item, text));
            return out;
        }
    }
};

// ---- maps and lists of objects ------------------------------------------------

// How an object type goes to and from a JSON object, as the platform's object
// writer and reader do it (public fields in declaration order). Specialise:
//   template <> struct JsonObject<SingleField> { static JsonValue ToJson(const SingleField&);
//                                                static SingleField FromJson(const JsonValue&); };
template <class T>
struct JsonObject;

class JsonTool {
public:
    // The platform's object reader: the text must be a JSON object (throws JsonError).
    static JsonValue ParseObjectText(std::string_view text);
    // A member value "taken as text": a string's content, else its JSON text.
    static std::string MemberText(const JsonValue& v);

    template <class T>
    static std::string Object2Json(const T& value) {
        return StandardJson(JsonObject<T>::ToJson(value));
    }

    // An object whose member values are JSON strings holding each value's
    // object text (JSON inside JSON).
    template <class T>
    static std::string Dictionary2Json(const OrderedMap<T>& map) {
        JsonValue obj = JsonValue::object();
        for (const auto& [k, v] : map) obj[k] = Object2Json(v);
        return FrameWork::Json::Serialize(obj);
    }

    // The reverse: an empty text or one that is not an object gives an empty
    // map; a member that is not a valid object text throws.
    template <class T>
    static OrderedMap<T> Json2Dictionary(std::string_view text) {
        OrderedMap<T> out;
        auto v = FrameWork::Json::Deserialize(text);
        if (!v || !v->is_object()) return out;
        for (const auto& [k, member] : v->items())
            out.Set(k, JsonObject<T>::FromJson(ParseObjectText(MemberText(member))));
        return out;
    }

    template <class T>
    static std::string List2Json(const std::vector<T>& list) {
        JsonValue arr = JsonValue::array();
        for (const auto& v : list) arr.push_back(Object2Json(v));
        return FrameWork::Json::Serialize(arr);
    }

    template <class T>
    static std::vector<T> Json2List(std::string_view text) {
        std::vector<T> out;
        auto v = FrameWork::Json::Deserialize(text);
        if (!v || !v->is_array()) return out;
        for (const auto& member : *v) out.push_back(JsonObject<T>::FromJson(ParseObjectText(MemberText(member))));
        return out;
    }
};
