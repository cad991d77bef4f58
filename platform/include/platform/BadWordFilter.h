#pragma once
// Our own filter for the names and texts players type (team names,
// descriptions, player names). Its data ships in
// assets/Resources/Data/Config/BadWordFilter.json as a list of named sources;
// each source may give bad words, domain endings and the longest allowed runs
// of capital letters and of punctuation. The game collects the names it wants
// and asks for every offending part of a text; an empty answer accepts.
//
// Matching is case-insensitive over UTF-8 (Latin, Greek and Cyrillic letters
// fold; other scripts compare as written). A word matches as a whole word: the
// characters either side of it must not be letters or digits. A "*" at the
// start or end of a word in the data lets it sit inside a longer word on that
// side ("*kill*" hits "skilled", "kill" does not), which is also how a word of
// a script written without spaces is listed.
#include <string>
#include <vector>

namespace platform {

struct BadWordSource {
    std::string name;
    std::vector<std::string> words;    // as in the data, "*" marks included
    std::vector<std::string> domains;  // endings such as "com" or "co.uk"
    int capitalsLimit = 0;             // longest allowed run; 0: no check
    int punctuationLimit = 0;          // longest allowed run; 0: no check
};

class BadWordFilter {
public:
    // Resource path of the shipped data.
    static constexpr const char* kDataPath = "Data/Config/BadWordFilter";

    // Loads every check from the shipped data, replacing what was loaded. A
    // missing or broken file, or a broken source in it, is logged as an error
    // (file, line and column where the text does not parse) and skipped; the
    // filter keeps working with whatever did load.
    void LoadAll();
    // The same from a text; `origin` names it in the log.
    void LoadFromText(const std::string& text, const std::string& origin);

    const std::vector<BadWordSource>& Sources() const { return sources_; }
    std::vector<std::string> SourceNames() const;

    // Every offending part of `text`, as it stands in the text, found by the
    // bad-word, domain, capital-letter and punctuation checks with the data
    // of the sources named in `sourceNames` (unknown names and repeats change
    // nothing). Each distinct part is listed once, words first, then domains,
    // capital runs and punctuation runs, each in text order. Empty: accepted.
    std::vector<std::string> GetAll(const std::string& text, const std::vector<std::string>& sourceNames) const;

private:
    struct Word {
        std::u32string folded;
        bool insideBefore = false;  // may continue a longer word on the left
        bool insideAfter = false;   // ... on the right
    };
    struct Compiled {
        std::vector<Word> words;
        std::vector<std::u32string> domains;  // folded, without a leading dot
    };

    std::vector<BadWordSource> sources_;
    std::vector<Compiled> compiled_;  // one per source, same order
};

}  // namespace platform
