// The quick JSON reader gives exactly what nlohmann's parser gives, or
// declines and leaves the text to it.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/QuickJson.h"

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Same type at every node (an unsigned 1 is not a signed 1 nor 1.0), same
// keys, same values, the sign of a zero included.
template <class Json>
::testing::AssertionResult Same(const Json& a, const Json& b, const std::string& at = "$") {
    if (a.type() != b.type()) return ::testing::AssertionFailure() << at << ": " << a.type_name() << " vs " << b.type_name();
    if (a.is_object()) {
        if (a.size() != b.size()) return ::testing::AssertionFailure() << at << ": " << a.size() << " vs " << b.size() << " keys";
        for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
            if (ia.key() != ib.key()) return ::testing::AssertionFailure() << at << ": key " << ia.key() << " vs " << ib.key();
            if (auto r = Same(*ia, *ib, at + "." + ia.key()); !r) return r;
        }
        return ::testing::AssertionSuccess();
    }
    if (a.is_array()) {
        if (a.size() != b.size()) return ::testing::AssertionFailure() << at << ": " << a.size() << " vs " << b.size() << " items";
        for (std::size_t i = 0; i < a.size(); ++i)
            if (auto r = Same(a[i], b[i], at + "[" + std::to_string(i) + "]"); !r) return r;
        return ::testing::AssertionSuccess();
    }
    if (a.is_number_float() && std::signbit(a.template get<double>()) != std::signbit(b.template get<double>()))
        return ::testing::AssertionFailure() << at << ": signed zero";
    if (a != b) return ::testing::AssertionFailure() << at << ": " << a.dump() << " vs " << b.dump();
    return ::testing::AssertionSuccess();
}

TEST(QuickJsonTest, EachTextIsReadAsTheFullParserReadsItOrDeclined) {
    struct Case {
        std::string text;
        bool quick;  // read by the quick reader (else declined)
    };
    const Case cases[] = {
        {R"({"a": [1, 2.5, -3, true, false, null, {}, [], ""], "b": {"c": "d"}})", true},
        {" \t\r\n[1]\n ", true},
        {R"({"k": 1, "k": 2.0})", true},  // the later key wins, as a double
        {R"({"z": 1, "a": {"y": [], "b": 2}, "z": 3})", true},
        {"-0", true},
        {"-0.0", true},
        {"0.1", true},
        {"1E5", true},
        {"1e-5", true},
        {"2.2250738585072014e-308", true},
        {"1.7976931348623157e308", true},
        {"18446744073709551615", true},   // the largest unsigned
        {"-9223372036854775808", true},   // the smallest signed
        {"18446744073709551616", false},  // the parser makes it a double
        {"-9223372036854775809", false},
        {"1e999", false},                 // the parser's own error
        {"1e-400", false},
        {"\"caf\xC3\xA9 \xE2\x99\xA5 \xF0\x9F\x8D\xAC\"", true},
        {"\"\xC0\x80\"", false},          // overlong
        {"\"\xED\xA0\x80\"", false},      // a lone surrogate
        {"\"\xF4\x90\x80\x80\"", false},  // above U+10FFFF
        {"\"\xE2\x99\"", false},          // cut short
        {R"("a\nb")", false},
        {R"("\u00e9")", false},
        {"\"a\x01\"", false},
        {"\xEF\xBB\xBF[1]", false},       // a byte-order mark
        {"", false},
        {"[1,]", false},
        {"{\"a\" 1}", false},
        {"01", false},
        {"1.", false},
        {".5", false},
        {"-", false},
        {"1 2", false},
        {"tru", false},
        {"nul", false},
        {"[1", false},
        {"{\"a\":1", false},
        {"\"open", false},
        {std::string(70, '[') + std::string(70, ']'), false},  // deeper than the quick reader goes
        {std::string(60, '[') + std::string(60, ']'), true},
    };
    // Both kinds of value: keys sorted, and keys in the text's order.
    auto check = [](const Case& c, auto full, auto parse) {
        using Json = decltype(full);
        Json quick;
        const bool read = engine::quickjson::TryParse(c.text, quick);
        EXPECT_EQ(read, c.quick);
        bool fullOk = true;
        try {
            full = Json::parse(c.text);
        } catch (const typename Json::exception&) {
            fullOk = false;
        }
        if (read) {
            ASSERT_TRUE(fullOk) << "read quickly what the parser refuses";
            EXPECT_TRUE(Same(quick, full));
        }
        // Parse answers as the full parser does: the same value or a throw.
        if (fullOk) {
            EXPECT_TRUE(Same(parse(c.text), full));
        } else {
            EXPECT_THROW(parse(c.text), typename Json::exception);
        }
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        check(c, json(), [](std::string_view t) { return engine::quickjson::Parse(t); });
        check(c, ordered_json(), [](std::string_view t) { return engine::quickjson::ParseOrdered(t); });
    }
}

TEST(QuickJsonTest, EveryShippedJsonFileIsReadAlikeAndTheArtRulesQuickly) {
    int files = 0, art = 0, quickly = 0;
    for (auto& e : std::filesystem::recursive_directory_iterator(SWAPSTEAD_TEST_ASSETS)) {
        if (!e.is_regular_file() || e.path().extension() != ".json") continue;
        SCOPED_TRACE(e.path().string());
        std::ifstream in(e.path(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        const std::string text = ss.str();
        json full;
        try {
            full = json::parse(text);
        } catch (const json::exception&) {
            continue;  // not ours to judge here
        }
        json quick;
        const bool read = engine::quickjson::TryParse(text, quick);
        if (read) {
            EXPECT_TRUE(Same(quick, full));
        }
        ordered_json quickOrdered;
        EXPECT_EQ(engine::quickjson::TryParse(text, quickOrdered), read);
        if (read) {
            EXPECT_TRUE(Same(quickOrdered, ordered_json::parse(text)));
        }
        quickly += read;
        if (e.path().parent_path().filename() == "art") {
            EXPECT_TRUE(read);
            ++art;
        }
        ++files;
    }
    EXPECT_GT(files, 50);
    EXPECT_GT(art, 10);
    EXPECT_GT(quickly, files / 2) << "most data files are plain JSON";
}

}  // namespace
