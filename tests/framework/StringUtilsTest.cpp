/*
 * Pins the text helpers to exact results for splitting, trimming, replacing, comparing, parsing
 * and float formatting. The parsers return an optional, so malformed or out-of-range text gives
 * nullopt, not a partial value.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "framework/StringUtils.h"

using namespace StringUtils;

TEST(StringUtils, SplitKeepsEmptyParts) {
    // The number of parts is the number of separators plus one: two bars give three parts, the
    // last one empty, and an empty text gives one empty part.
    EXPECT_EQ(Split("a|b|", '|'), (std::vector<std::string>{"a", "b", ""}));
    EXPECT_EQ(Split("", '|'), (std::vector<std::string>{""}));
    // Here "\r\n" is a set of single separators, so the \n right after the \r closes an empty
    // part. In the next check "::" is one separator as a whole.
    EXPECT_EQ(SplitAny("a\r\nb", "\r\n"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(Split("x::y::", std::string_view("::")), (std::vector<std::string>{"x", "y", ""}));
    EXPECT_EQ(Join({"a", "", "c"}, "|"), "a||c");
}

TEST(StringUtils, TrimReplaceAndCompare) {
    EXPECT_EQ(Trim("  \tx y \r\n"), "x y");
    EXPECT_EQ(Replace("Win 5@ lose 2@", "@", ","), "Win 5, lose 2,");
    EXPECT_EQ(Replace("A(Clone)(Clone)", "(Clone)", ""), "A");
    // Matches are taken from the left without overlapping: the first two letters become "b" and
    // the third stays.
    EXPECT_EQ(Replace("aaa", "aa", "b"), "ba");
    EXPECT_TRUE(StartsWith("StartTime_Life", "StartTime_"));
    EXPECT_FALSE(StartsWith("Start", "StartTime_"));
    EXPECT_TRUE(EndsWith("plot.json", ".json"));
    EXPECT_TRUE(EqualsIgnoreCase("TRUE", "true"));
    EXPECT_FALSE(EqualsIgnoreCase("True", "Tru"));
}

TEST(StringUtils, ParseWithFailure) {
    struct Case {
        const char* text;
        std::optional<std::int32_t> value;
    };
    // Outer blanks and one sign are accepted, but the rest must be digits to the end. 2147483647
    // is the largest 32-bit value; one more fails instead of wrapping.
    const Case cases[] = {
        {"12", 12},      {" -7 ", -7},   {"+3", 3},   {"2147483647", 2147483647}, {"2147483648", std::nullopt},
        {"1.5", std::nullopt}, {"", std::nullopt}, {"True", std::nullopt}, {"12abc", std::nullopt}, {"+-1", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseInt(c.text), c.value) << c.text;
    EXPECT_EQ(ParseInt64("4102444800"), 4102444800LL);
    EXPECT_EQ(ParseBool(" tRuE "), true);
    EXPECT_EQ(ParseBool("False"), false);
    EXPECT_EQ(ParseBool("1"), std::nullopt);
    EXPECT_EQ(ParseFloat("0.25"), 0.25f);
    EXPECT_EQ(ParseFloat("1E+07"), 1e7f);
    EXPECT_EQ(ParseFloat("-Infinity"), -std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(*ParseFloat("NaN")));
    EXPECT_EQ(ParseFloat("1,5"), std::nullopt);
    // Infinity has to be spelled out; the short form that strtof takes is refused.
    EXPECT_EQ(ParseFloat("inf"), std::nullopt);
}

TEST(StringUtils, FloatTextHasAtMostSevenDigits) {
    struct Case {
        float value;
        const char* text;
    };
    // Rounding is to seven significant digits, so 123456789 becomes 1.234568E+08. The exponent
    // form starts at 1E+07 and at 1E-05, while 1234567 and 0.0001 stay plain. Negative zero loses
    // its sign.
    const Case cases[] = {
        {0.1f, "0.1"},          {1.0f / 3, "0.3333333"}, {2.5f, "2.5"},     {-0.0f, "0"},
        {100.0f, "100"},        {1234567.0f, "1234567"}, {1e7f, "1E+07"},   {123456789.0f, "1.234568E+08"},
        {0.0001f, "0.0001"},    {0.00001f, "1E-05"},     {-1.5f, "-1.5"},   {16777216.0f, "1.677722E+07"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatFloat(c.value), c.text) << c.value;
    EXPECT_EQ(FormatFloat(std::numeric_limits<float>::infinity()), "Infinity");
    EXPECT_EQ(FormatFloat(std::nanf("")), "NaN");
    // The text reads back to the value it came from whenever 7 digits suffice.
    EXPECT_EQ(ParseFloat(FormatFloat(0.3f)), 0.3f);
}
