#pragma once
// One stored value: its kind, its content as text and, for enums, the enum's
// type name. Record tables and JSON config files are maps of these.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/Json.h"

enum class FieldType : std::int32_t {
    String = 0,
    Bool = 1,
    Int = 2,
    Float = 3,
    Vector2 = 4,
    Vector3 = 5,
    Color = 6,
    Enum = 7,
    StringArray = 8,
    IntArray = 9,
    FloatArray = 10,
    BoolArray = 11,
    Vector2Array = 12,
    Vector3Array = 13,
};

template <>
struct EnumInfo<FieldType> {
    static constexpr std::string_view name = "FieldType";
    static constexpr std::pair<FieldType, std::string_view> entries[] = {
        {FieldType::String, "String"},           {FieldType::Bool, "Bool"},
        {FieldType::Int, "Int"},                 {FieldType::Float, "Float"},
        {FieldType::Vector2, "Vector2"},         {FieldType::Vector3, "Vector3"},
        {FieldType::Color, "Color"},             {FieldType::Enum, "Enum"},
        {FieldType::StringArray, "StringArray"}, {FieldType::IntArray, "IntArray"},
        {FieldType::FloatArray, "FloatArray"},   {FieldType::BoolArray, "BoolArray"},
        {FieldType::Vector2Array, "Vector2Array"}, {FieldType::Vector3Array, "Vector3Array"},
    };
};

// A read of a value whose content does not parse as the asked kind.
class SingleFieldError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SingleField {
public:
    FieldType m_type = FieldType::String;
    std::string m_content;
    std::string m_enumType;

    SingleField() = default;
    SingleField(FieldType type, std::string content, std::string enumType = {})
        : m_type(type), m_content(std::move(content)), m_enumType(std::move(enumType)) {}

    static SingleField FromString(std::string text) { return {FieldType::String, std::move(text)}; }
    static SingleField FromInt(std::int32_t v) { return {FieldType::Int, std::to_string(v)}; }
    static SingleField FromInt64(std::int64_t v) { return {FieldType::Int, std::to_string(v)}; }
    static SingleField FromBool(bool v) { return {FieldType::Bool, StringUtils::FormatBool(v)}; }
    static SingleField FromFloat(float v) { return {FieldType::Float, StringUtils::FormatFloat(v)}; }
    template <class E>
        requires std::is_enum_v<E>
    static SingleField FromEnum(E v) {
        return {FieldType::Enum, EnumName(v), EnumTypeName<E>()};
    }

    const std::string& GetString() const { return m_content; }
    // Each throws SingleFieldError when the content does not parse.
    std::int32_t GetInt() const;
    std::int64_t GetInt64() const;
    float GetFloat() const;
    bool GetBool() const;
    // Split on "|"; "", "null", "Null", "NULL" and "None" give an empty list.
    std::vector<std::string> GetStringArray() const;
    template <class E>
        requires std::is_enum_v<E>
    E GetEnum() const {
        if (auto v = ParseEnum<E>(m_content)) return *v;
        throw SingleFieldError("SingleField: ->" + m_content + "<- is not a value of ->" + EnumTypeName<E>() + "<-");
    }

    bool operator==(const SingleField&) const = default;
};

// The object text of a field: {"m_type":2,"m_content":"5","m_enumType":""}.
template <>
struct JsonObject<SingleField> {
    static JsonValue ToJson(const SingleField& f);
    // Throws JsonError when a member has the wrong kind or the type is unknown;
    // a missing member keeps its default.
    static SingleField FromJson(const JsonValue& obj);
};
