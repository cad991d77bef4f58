/*
 * Reports the user's language as an English name such as "German". A name set on the runtime wins;
 * otherwise the locale variables of the environment are read and their code is looked up in a
 * table.
 */
#include "engine/SystemInfo.h"

#include <cstdlib>
#include <string_view>
#include <utility>

#include "engine/Runtime.h"

namespace engine {
namespace {

struct SystemInfoState {
    explicit SystemInfoState(Runtime&) {}
    std::string language;  // set by a test; "" reads the locale
};

// Several codes may share a name, as "nb" and "no" do. Chinese is absent because its name depends
// on more than the language code.
constexpr std::pair<std::string_view, std::string_view> kLanguages[] = {
    {"af", "Afrikaans"}, {"ar", "Arabic"},     {"eu", "Basque"},     {"be", "Belarusian"}, {"bg", "Bulgarian"},
    {"ca", "Catalan"},   {"cs", "Czech"},      {"da", "Danish"},     {"nl", "Dutch"},      {"en", "English"},
    {"et", "Estonian"},  {"fo", "Faroese"},    {"fi", "Finnish"},    {"fr", "French"},     {"de", "German"},
    {"el", "Greek"},     {"he", "Hebrew"},     {"hu", "Hungarian"},  {"is", "Icelandic"},  {"id", "Indonesian"},
    {"it", "Italian"},   {"ja", "Japanese"},   {"ko", "Korean"},     {"lv", "Latvian"},    {"lt", "Lithuanian"},
    {"nb", "Norwegian"}, {"no", "Norwegian"},  {"pl", "Polish"},     {"pt", "Portuguese"}, {"ro", "Romanian"},
    {"ru", "Russian"},   {"sr", "SerboCroatian"}, {"hr", "SerboCroatian"}, {"sk", "Slovak"}, {"sl", "Slovenian"},
    {"es", "Spanish"},   {"sv", "Swedish"},    {"th", "Thai"},       {"tr", "Turkish"},    {"uk", "Ukrainian"},
    {"vi", "Vietnamese"}};

}  // namespace

std::string SystemInfo::LanguageOfLocale(const std::string& locale) {
    if (locale.empty() || locale == "C" || locale == "POSIX" || locale.starts_with("C.")) return "English";
    // "de_DE.UTF-8" is cut at "_" and gives "de"; a plain "de" has no separator and is taken
    // whole.
    const std::string code = locale.substr(0, locale.find_first_of("_.@-"));
    if (code == "zh") {
        // Taiwan, Hong Kong, Macau and the script tag write traditional characters.
        for (std::string_view t : {"_TW", "_HK", "_MO", "Hant"})
            if (locale.find(t) != std::string::npos) return "ChineseTraditional";
        return "ChineseSimplified";
    }
    for (const auto& [c, name] : kLanguages)
        if (code == c) return std::string(name);
    return "Unknown";
}

// An unset or empty variable passes the question to the next one, and the first with a value
// decides, even if its language comes out as "Unknown". Without a current runtime the override is
// skipped.
std::string SystemInfo::Language() {
    if (Runtime* rt = Runtime::Current())
        if (const auto& set = rt->Service<SystemInfoState>().language; !set.empty()) return set;
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* v = std::getenv(var); v && *v) return LanguageOfLocale(v);
    return "English";
}

// Setting "" removes the override and goes back to the locale.
void SystemInfo::SetLanguage(const std::string& name) { Runtime::Get().Service<SystemInfoState>().language = name; }

}  // namespace engine
