/*
 * Holds a value as text with a type tag and converts it on request. The getters hand the text to
 * the StringUtils parsers and throw SingleFieldError when it doesn't fit, so a bad value never
 * turns silently into a default. The type tag isn't consulted by these getters. The JSON functions
 * store the tag as a number and check it when reading.
 */
#include "framework/SingleField.h"

namespace {
// Builds the exception without throwing it; the getters throw the result.
SingleFieldError Bad(const std::string& content, const char* kind) {
    return SingleFieldError("SingleField: ->" + content + "<- is not " + kind);
}
}  // namespace

std::int32_t SingleField::GetInt() const {
    if (auto v = StringUtils::ParseInt(m_content)) return *v;
    throw Bad(m_content, "an int");
}

std::int64_t SingleField::GetInt64() const {
    if (auto v = StringUtils::ParseInt64(m_content)) return *v;
    throw Bad(m_content, "a 64-bit int");
}

float SingleField::GetFloat() const {
    if (auto v = StringUtils::ParseFloat(m_content)) return *v;
    throw Bad(m_content, "a float");
}

bool SingleField::GetBool() const {
    if (auto v = StringUtils::ParseBool(m_content)) return *v;
    throw Bad(m_content, "a bool");
}

// Empty text and these exact spellings mean no elements; splitting them would give a list of one
// text. Otherwise empty parts are kept, so "a||b" has three elements.
std::vector<std::string> SingleField::GetStringArray() const {
    if (m_content.empty() || m_content == "null" || m_content == "Null" || m_content == "NULL" || m_content == "None")
        return {};
    return StringUtils::Split(m_content, '|');
}

JsonValue JsonObject<SingleField>::ToJson(const SingleField& f) {
    JsonValue obj = JsonValue::object();
    obj["m_type"] = static_cast<std::int32_t>(f.m_type);
    obj["m_content"] = f.m_content;
    obj["m_enumType"] = f.m_enumType;
    return obj;
}

SingleField JsonObject<SingleField>::FromJson(const JsonValue& obj) {
    SingleField f;
    if (auto it = obj.find("m_type"); it != obj.end()) {
        if (!it->is_number_integer()) throw JsonError("m_type is not a number");
        // Read as 64 bits and checked before the cast, so a large number is refused instead of
        // wrapping into a valid type. The check relies on Vector3Array being the highest type.
        const auto t = it->get<std::int64_t>();
        if (t < 0 || t > static_cast<std::int64_t>(FieldType::Vector3Array))
            throw JsonError("m_type " + std::to_string(t) + " is not a field type");
        f.m_type = static_cast<FieldType>(t);
    }
    // A missing or null text keeps the field's default, while any other non-text value is an
    // error.
    auto text = [&](const char* name, std::string& into) {
        auto it = obj.find(name);
        if (it == obj.end() || it->is_null()) return;
        if (!it->is_string()) throw JsonError(std::string(name) + " is not a text");
        into = it->get<std::string>();
    };
    text("m_content", f.m_content);
    text("m_enumType", f.m_enumType);
    return f;
}
