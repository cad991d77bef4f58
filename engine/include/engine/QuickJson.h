#pragma once
// A quick reader for the plain JSON our data files are written in. It builds
// the very value nlohmann::json::parse builds (same types, same numbers, the
// last of two equal keys kept), several times faster, or declines: anything it
// does not handle itself -- an escape in a string, a number a double or a
// 64-bit integer cannot hold as parse would, a byte-order mark, deep nesting,
// and every error -- makes it return false, and the caller parses the text
// with nlohmann::json::parse, which then gives the value or the error message
// as ever.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine::quickjson {

bool TryParse(std::string_view text, nlohmann::json& out);
bool TryParse(std::string_view text, nlohmann::ordered_json& out);  // keys in the text's order

// TryParse, else the full parser (which throws on an error).
nlohmann::json Parse(std::string_view text);
nlohmann::ordered_json ParseOrdered(std::string_view text);

// The reader's own pieces, for a caller that reads a file of a known shape
// straight from its text without building a value tree: at a string's opening
// quote, or a number's first character, reads it as the reader does and moves
// `p` past it; false where the reader would decline (`p` is then anywhere).
bool ReadString(const char*& p, const char* end, std::string& out);
bool ReadNumber(const char*& p, const char* end, nlohmann::json& out);

}  // namespace engine::quickjson
