// The filter that checks the names and texts players type.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineFixture.h"
#include "platform/BadWordFilter.h"

namespace {

using platform::BadWordFilter;
using Hits = std::vector<std::string>;

// Small data of our own so that the cases do not move when the shipped lists do.
const char* const kData = R"({
  "sources": [
    { "name": "words", "words": ["Kill", "*slug*", "bad*", "*ster", "мразь", "*ばか*", "go away"] },
    { "name": "more", "words": ["troll"] },
    { "name": "domains", "domains": ["com", ".co.uk", "рф"] },
    { "name": "caps", "capitals": 4 },
    { "name": "loose caps", "capitals": 9 },
    { "name": "punct", "punctuation": 2 }
  ]
})";

const std::vector<std::string> kAll = {"words", "more", "domains", "caps", "loose caps", "punct"};

class BadWordFilterTest : public testsupport::EngineTest {
protected:
    BadWordFilter filter;
};

struct Case {
    const char* text;
    Hits hits;
};

TEST_F(BadWordFilterTest, FindsEveryOffendingPartUnderTheFourChecks) {
    filter.LoadFromText(kData, "test data");
    EXPECT_EQ(filter.SourceNames(), kAll);
    const Case cases[] = {
        // Empty and plain texts pass.
        {"", {}},
        {"Sweet Home Builders", {}},
        // Whole words, any case, as typed; a word inside a longer one only where the data marks it.
        {"kill", {"kill"}},
        {"we KiLL them", {"KiLL"}},
        {"skilled killer", {}},
        {"Kill, kill!", {"Kill", "kill"}},
        {"Slugger", {"Slug"}},
        {"megaSLUGs", {"SLUG"}},
        {"Badlands", {"Bad"}},
        {"abad", {}},
        {"Monster", {"ster"}},
        {"sterling", {}},
        {"please GO  away", {}},
        {"please go away", {"go away"}},
        {"2kill2", {}},
        {"_kill_", {"kill"}},
        // Multi-byte text: Cyrillic folds, a word of a script without spaces is marked to sit anywhere.
        {"Ты МРАЗЬ", {"МРАЗЬ"}},
        {"мразьё", {}},
        {"おまえはばかだ", {"ばか"}},
        {"Дом мечты 🏠", {}},
        {"Café Ünïcode", {}},
        // Domains: any dotted name with a listed ending.
        {"visit swap.com now", {"swap.com"}},
        {"WWW.Swap-Deals.COM/free", {"WWW.Swap-Deals.COM"}},
        {"shop.co.uk.", {"shop.co.uk"}},
        {"сайт.рф", {"сайт.рф"}},
        {"e.g. this", {}},
        {".com alone", {}},
        {"swap..com", {}},
        {"swap.community", {}},
        // Capital runs: the strictest limit of the named sources (4) holds.
        {"GOOD team", {}},
        {"GREAT team", {"GREAT"}},
        {"ÜBERSTARK", {"ÜBERSTARK"}},
        {"ПРИВЕТ", {"ПРИВЕТ"}},
        {"ABCD EFGH", {}},
        // Punctuation runs: more than 2 in a row.
        {"Hi!!", {}},
        {"Hi!!!", {"!!!"}},
        {"wow?!…", {"?!…"}},
        {"a!! b!!", {}},
        // Several checks at once, each part once, in check order.
        {"KILL KILL at KILL.com!!!", {"KILL", "KILL.com", "!!!"}},
    };
    for (const auto& c : cases) EXPECT_EQ(filter.GetAll(c.text, kAll), c.hits) << '"' << c.text << '"';
}

TEST_F(BadWordFilterTest, OnlyTheNamedSourcesAreUsed) {
    filter.LoadFromText(kData, "test data");
    const std::string text = "troll kill at x.com GREAT!!!";
    EXPECT_EQ(filter.GetAll(text, {}), Hits{});
    EXPECT_EQ(filter.GetAll(text, {"nobody"}), Hits{});
    EXPECT_EQ(filter.GetAll(text, {"more"}), Hits{"troll"});
    EXPECT_EQ(filter.GetAll(text, {"domains", "punct"}), (Hits{"x.com", "!!!"}));
    // Only the loose limit named: a five-letter run is allowed.
    EXPECT_EQ(filter.GetAll(text, {"loose caps"}), Hits{});
    // Repeats, as the finder collects them on every visit, change nothing.
    EXPECT_EQ(filter.GetAll(text, {"more", "more", "caps", "more"}), (Hits{"troll", "GREAT"}));
}

TEST_F(BadWordFilterTest, BrokenBytesNeverHideOrBreakAWord) {
    filter.LoadFromText(kData, "test data");
    // A stray continuation byte, a cut-off sequence and an overlong form.
    EXPECT_EQ(filter.GetAll("\x80kill\xC3", kAll), Hits{"kill"});
    EXPECT_EQ(filter.GetAll("ki\xE2\x82ll", kAll), Hits{});
    EXPECT_EQ(filter.GetAll("\xC1\x81 ok", kAll), Hits{});
}

struct BrokenCase {
    const char* name;
    const char* text;
    const char* logged;  // a fragment the log must hold
    Hits hits;           // what "kill at x.com" gives afterwards
};

TEST_F(BadWordFilterTest, BrokenDataIsLoggedAndTheFilterKeepsWorking) {
    const BrokenCase cases[] = {
        {"not json", "{\n  \"sources\": [\n    { \"name\": \"w\", \"words\": [\"kill\" }\n]}", "line 3, column 37", {}},
        {"empty file", "", "not valid JSON", {}},
        {"no list", R"({"words": ["kill"]})", "no \"sources\" list", {}},
        {"source without a name", R"({"sources": [{"words": ["kill"]}, {"name": "d", "domains": ["com"]}]})",
         "source 0 has no name", {"x.com"}},
        {"repeated name", R"({"sources": [{"name": "w", "words": ["kill"]}, {"name": "w", "words": ["at"]}]})",
         "source 1 \"w\" repeats", {"kill"}},
        {"bad entries", R"({"sources": [{"name": "w", "words": [7, "kill", "", "*"], "domains": "com"}]})",
         "\"words\" entry 0 is not a text", {"kill"}},
        {"bad limit", R"({"sources": [{"name": "w", "words": ["kill"], "capitals": -3, "punctuation": "2"}]})",
         "\"capitals\" is not a positive whole number", {"kill"}},
    };
    for (const auto& c : cases) {
        log_->Clear();
        filter.LoadFromText(c.text, "Broken.json");
        EXPECT_TRUE(log_->Contains("Broken.json")) << c.name;
        EXPECT_TRUE(log_->Contains(c.logged)) << c.name;
        std::vector<std::string> names = filter.SourceNames();
        EXPECT_EQ(filter.GetAll("kill at x.com", names), c.hits) << c.name;
    }
}

TEST_F(BadWordFilterTest, TheShippedDataLoadsAndDoesItsWork) {
    filter.LoadAll();
    EXPECT_FALSE(log_->Contains("bad-word filter")) << "the shipped data has a fault";
    const auto names = filter.SourceNames();
    ASSERT_FALSE(names.empty());
    EXPECT_TRUE(filter.GetAll("Happy Swappers", names).empty());
    EXPECT_TRUE(filter.GetAll("Grandma's Cosy Kitchen. Be kind, help often!", names).empty());
    EXPECT_FALSE(filter.GetAll("FuckING team", names).empty());
    EXPECT_FALSE(filter.GetAll("best-coins.net", names).empty());
    EXPECT_FALSE(filter.GetAll("JOIN US NOWWWWWW", names).empty());
    EXPECT_FALSE(filter.GetAll("help????", names).empty());
}

}  // namespace
