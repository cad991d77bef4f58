#pragma once
// What the game asks of the system it runs on: the system's language, read
// from the locale (LC_ALL, else LC_MESSAGES, else LANG) as a language name
// ("English", "Russian", "ChineseSimplified", "ChineseTraditional", ...;
// "Unknown" for a language without a name here). Tests set the answer for
// their runtime.
#include <string>

namespace engine {

class SystemInfo {
public:
    static std::string Language();
    // For the current runtime; "" goes back to the locale.
    static void SetLanguage(const std::string& name);
    // The language name of a locale text such as "ru_RU.UTF-8" or "zh_TW".
    static std::string LanguageOfLocale(const std::string& locale);
};

}  // namespace engine
