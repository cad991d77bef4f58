#pragma once
// The data layer's answers to the framework's table sources: the language
// table "LanguageEN" for LanguageManager. The framework cannot see the
// generated tables, so start-up hands them over here.
#include <cstdint>
#include <string_view>

namespace data {

enum class LanguageENKey : std::int32_t;

// Makes LanguageManager read its texts from DataLanguageEN. Call once at
// start-up, before the first text is shown; calling again is harmless.
void RegisterFrameworkTables();

// The key's name, so that LanguageManager::GetTextByKey(LanguageENKey::Play)
// works (found by argument-dependent lookup).
std::string_view LanguageKeyName(LanguageENKey key);

}  // namespace data
