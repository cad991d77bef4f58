#pragma once
// The text operations the whole game leans on, written once. Texts are UTF-8;
// case and blanks are ASCII rules (the game's keys and numbers are ASCII).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace StringUtils {

// Splits at every `sep`; empty parts stay, so "a|b|" gives "a", "b", "".
std::vector<std::string> Split(std::string_view text, char sep);
// Splits at every character that is one of `seps`.
std::vector<std::string> SplitAny(std::string_view text, std::string_view seps);
// Splits at every occurrence of the separator text (an empty one splits nothing).
std::vector<std::string> Split(std::string_view text, std::string_view sep);
std::string Join(const std::vector<std::string>& parts, std::string_view sep);

bool IsBlank(char c);
std::string_view Trim(std::string_view text);
std::string_view TrimStart(std::string_view text);
std::string_view TrimEnd(std::string_view text);

// Every occurrence of `from` (not empty) replaced by `to`, left to right.
std::string Replace(std::string_view text, std::string_view from, std::string_view to);
bool StartsWith(std::string_view text, std::string_view prefix);
bool EndsWith(std::string_view text, std::string_view suffix);
bool Contains(std::string_view text, std::string_view part);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
std::string ToLower(std::string_view text);

// Parses with failure as nullopt. Surrounding blanks are allowed, a sign may
// lead, nothing else may follow; a value out of range fails.
std::optional<std::int32_t> ParseInt(std::string_view text);
std::optional<std::int64_t> ParseInt64(std::string_view text);
// Decimal or exponent form with "." as the point, and "NaN", "Infinity",
// "-Infinity".
std::optional<float> ParseFloat(std::string_view text);
std::optional<double> ParseDouble(std::string_view text);
// "True" or "False" in any letter case, surrounding blanks ignored.
std::optional<bool> ParseBool(std::string_view text);

// The game's text of a float: at most 7 significant digits, "." as the point,
// exponent form ("1E+07", "1E-05") outside 1e-5 .. 1e7, "NaN", "Infinity".
std::string FormatFloat(float value);
// "True" / "False", as the game writes bools.
inline std::string FormatBool(bool value) { return value ? "True" : "False"; }

// Shortest text that reads back to the same float or double (for JSON).
std::string ShortestFloat(float value);
std::string ShortestDouble(double value);

// Decodes one UTF-8 sequence at `pos` (advanced past it); an invalid byte
// gives U+FFFD and advances by one.
char32_t DecodeUtf8(std::string_view text, std::size_t& pos);
void AppendUtf8(std::string& out, char32_t cp);

}  // namespace StringUtils
