/*
 * Pins down the text formats of the framework at three levels: Json for untyped values, Serializer
 * and Deserializer for C++ types, and JsonTool for dictionaries of fields, followed by ParseTool's
 * plain lists, vectors and colours. The levels fail differently, and callers depend on it.
 * Json::Deserialize returns an empty result for malformed text, Deserializer throws JsonError, and
 * ParseTool throws with the offending value in the message.
 */
#include <gtest/gtest.h>

#include <functional>

#include "framework/Json.h"
#include "framework/ParseTool.h"
#include "framework/SingleField.h"

using FrameWork::Json;

// The output is pure ASCII. For the character U+1F600, subtracting 0x10000 leaves 0xF600; its
// upper ten bits, 0x3D, give the unit d83d and its lower ten, 0x200, give de00. The slash is left
// bare, and object members keep insertion order, so "b" precedes "a".
TEST(FrameworkJson, WriterEscapesEverythingOutsidePrintableAscii) {
    // e-acute, a tab and a quote: backslash-u-00e9, backslash-t, backslash-quote.
    EXPECT_EQ(Json::Serialize(JsonValue("\xC3\xA9\t\"")), "\"\\u00e9\\t\\\"\"");
    EXPECT_EQ(Json::Serialize(JsonValue("a\\b/c\x7f\x01")), "\"a\\\\b/c\\u007f\\u0001\"");
    // A character beyond the 16-bit range is written as its two UTF-16 units.
    EXPECT_EQ(Json::Serialize(JsonValue("\xF0\x9F\x98\x80")), "\"\\ud83d\\ude00\"");
    JsonValue obj = JsonValue::object();
    obj["b"] = 1;
    obj["a"] = JsonValue::array({true, nullptr, "x"});
    EXPECT_EQ(Json::Serialize(obj), "{\"b\":1,\"a\":[true,null,\"x\"]}");
}

// A dot in the number decides its type: "12" becomes an integer and "12.0" a float of equal value.
TEST(FrameworkJson, ReaderNumbersAndMalformedTexts) {
    auto twelve = Json::Deserialize("12");
    ASSERT_TRUE(twelve && twelve->is_number_integer());
    EXPECT_EQ(twelve->get<std::int64_t>(), 12);
    auto twelveD = Json::Deserialize("12.0");
    ASSERT_TRUE(twelveD && twelveD->is_number_float());
    EXPECT_EQ(twelveD->get<double>(), 12.0);
    auto e3 = Json::Deserialize("1e3");  // no "." in the word: read as an int, which fails, so 0
    ASSERT_TRUE(e3 && e3->is_number_integer());
    EXPECT_EQ(e3->get<std::int64_t>(), 0);
    // The value is above 2147483647, the 32-bit signed limit, so integers have to be held in 64
    // bits.
    EXPECT_EQ(Json::Deserialize("4102444800")->get<std::int64_t>(), 4102444800LL);

    // Covers blank and cut-off texts, a missing colon, a key that is not a string, trailing
    // characters after a complete value and an unknown escape. None of them may throw; each gives
    // an empty result.
    for (const char* bad : {"", "   ", "{", "{\"a\" 1}", "{1:2}", "[1,2", "\"abc", "tru", "{\"a\":1} x", "\"\\q\""})
        EXPECT_FALSE(Json::Deserialize(bad)) << bad;
}

TEST(FrameworkJson, TextRoundTripsThroughWriterAndReader) {
    const std::string texts[] = {"", "plain", "quote \" back \\ slash /", "lines\r\n\ttab\b\f",
                                 "\xE4\xB8\xAD\xE6\x96\x87 \xC3\xA9\xC3\xA8", "\xF0\x9F\x98\x80 smile"};
    for (const auto& t : texts) {
        auto back = Json::Deserialize(Json::Serialize(JsonValue(t)));
        ASSERT_TRUE(back) << t;
        EXPECT_EQ(back->get<std::string>(), t);
    }
    // Escapes a writer elsewhere may have used are read too.
    EXPECT_EQ(Json::Deserialize("\"\\/\\u00E9\\ud83d\\ude00\"")->get<std::string>(), "/\xC3\xA9\xF0\x9F\x98\x80");
    // Members keep text order.
    auto obj = Json::Deserialize(" { \"z\" : 1 , \"a\" : { } , \"m\" : [ ] } ");
    ASSERT_TRUE(obj);
    std::vector<std::string> keys;
    for (auto& [k, v] : obj->items()) keys.push_back(k);
    // The order z, a, m is neither sorted nor reversed, so a container that sorts its keys would
    // fail here.
    EXPECT_EQ(keys, (std::vector<std::string>{"z", "a", "m"}));
}

// The values leave a gap on purpose: Pear is second in the list but has the value 3, so confusing
// position with value would show.
enum class Fruit { Apple = 0, Pear = 3 };
// Supplies the names used when a Fruit is written, parsed or stored in a SingleField. The
// specialisation must come before the first use that needs it, or the general template would be
// instantiated instead.
template <>
struct EnumInfo<Fruit> {
    static constexpr std::string_view name = "Fruit";
    static constexpr std::pair<Fruit, std::string_view> entries[] = {{Fruit::Apple, "Apple"}, {Fruit::Pear, "Pear"}};
};

TEST(FrameworkJson, TypedWriterAndReader) {
    EXPECT_EQ(Serializer::Serialize(std::int64_t{4102444800}), "4102444800");
    EXPECT_EQ(Serializer::Serialize(Fruit::Pear), "\"Pear\"");
    EXPECT_EQ(Serializer::Serialize(true), "true");
    EXPECT_EQ(Serializer::Serialize(std::string("a\"b")), "\"a\\\"b\"");
    EXPECT_EQ(Serializer::Serialize(std::vector<int>{1, 2}), "[1,2]");
    // An empty optional is written as a word that is not JSON. Reading that word back as an int
    // throws, as the misfit table below checks.
    EXPECT_EQ(Serializer::Serialize(std::optional<int>{}), "undefined");

    EXPECT_EQ(Deserializer::Deserialize<std::int64_t>("4102444800"), 4102444800LL);
    EXPECT_EQ(Deserializer::Deserialize<Fruit>("\"Pear\""), Fruit::Pear);
    // Goes through the writer's own output, so the form chosen for a very large float must be one
    // the reader accepts without losing the value.
    EXPECT_EQ(Deserializer::Deserialize<float>(Serializer::Serialize(1e20f)), 1e20f);
    EXPECT_EQ(Deserializer::Deserialize<double>(Serializer::Serialize(0.1)), 0.1);
    // Floats read as integers keep their whole part while it fits.
    EXPECT_EQ(Deserializer::Deserialize<std::int32_t>("2147483647.9"), 2147483647);
    // The fraction is cut toward zero, giving the lowest 32-bit value. It is spelled as a
    // subtraction because 2147483648 does not fit an int, so negating that literal would not have
    // type int.
    EXPECT_EQ(Deserializer::Deserialize<std::int32_t>("-2147483648.5"), -2147483647 - 1);
    EXPECT_EQ(Deserializer::Deserialize<std::uint32_t>("-0.5"), 0u);

    // Texts that do not fit the type asked for.
    struct Misfit {
        const char* text;
        std::function<void(std::string_view)> read;
    };
    // The pointer only carries the type T and is never dereferenced, which is why null will do.
    // Each call yields a reader for one type, and std::function lets them share a table.
    const auto as = []<class T>(T*) { return [](std::string_view t) { Deserializer::Deserialize<T>(t); }; };
    // Range is checked after the fraction is dropped: 2147483648.0 is one above the signed 32-bit
    // limit, and -1.0 is negative where -0.5 became 0. 9.3e18 exceeds the signed 64-bit limit of
    // about 9.22e18, and 1.0e20 the unsigned one of about 1.84e19. List elements get the same
    // check.
    const Misfit misfits[] = {
        {"4102444800", as(static_cast<std::int32_t*>(nullptr))},
        {"3.0e9", as(static_cast<std::int32_t*>(nullptr))},
        {"-3.0e9", as(static_cast<std::int32_t*>(nullptr))},
        {"2147483648.0", as(static_cast<std::int32_t*>(nullptr))},
        {"-1.0", as(static_cast<std::uint32_t*>(nullptr))},
        {"9.3e18", as(static_cast<std::int64_t*>(nullptr))},
        {"1.0e20", as(static_cast<std::uint64_t*>(nullptr))},
        {"[1.0e10]", as(static_cast<std::vector<int>*>(nullptr))},
        {"\"Plum\"", as(static_cast<Fruit*>(nullptr))},
        {"undefined", as(static_cast<int*>(nullptr))},
    };
    for (const auto& m : misfits) EXPECT_THROW(m.read(m.text), JsonError) << m.text;

    enum class Bare { X = 7 };  // no value names: its number stands in
    EXPECT_EQ(EnumName(Bare::X), "7");
    // Numbers are accepted with spaces around them, and also for enums that have names. Names must
    // match in case, so "pear" gives no value.
    EXPECT_EQ(ParseEnum<Bare>(" 7 "), Bare::X);
    EXPECT_EQ(ParseEnum<Fruit>("3"), Fruit::Pear);
    EXPECT_EQ(ParseEnum<Fruit>("pear"), std::nullopt);
}

TEST(FrameworkJson, DictionaryOfFields) {
    // Empty text and valid JSON that is not an object both yield an empty dictionary, not an
    // error.
    EXPECT_TRUE(JsonTool::Json2Dictionary<SingleField>("").empty());
    EXPECT_TRUE(JsonTool::Json2Dictionary<SingleField>("[1,2]").empty());

    OrderedMap<SingleField> m;
    m.Set("k", SingleField::FromEnum(Fruit::Pear));
    m.Set("list", SingleField(FieldType::StringArray, "a|b|"));
    // Encoding happens twice: each field becomes JSON text, and that text is then stored as a
    // string member. Reading has to undo both layers in reverse order.
    const std::string text = JsonTool::Dictionary2Json(m);
    EXPECT_EQ(text,
              "{\"k\":\"{\\\"m_type\\\":7,\\\"m_content\\\":\\\"Pear\\\",\\\"m_enumType\\\":\\\"Fruit\\\"}\","
              "\"list\":\"{\\\"m_type\\\":8,\\\"m_content\\\":\\\"a|b|\\\",\\\"m_enumType\\\":\\\"\\\"}\"}");
    auto back = JsonTool::Json2Dictionary<SingleField>(text);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back.Find("k")->GetEnum<Fruit>(), Fruit::Pear);
    EXPECT_EQ(back.Find("list")->GetStringArray(), (std::vector<std::string>{"a", "b", ""}));
    // A member that is not an object text reaches the caller.
    EXPECT_THROW(JsonTool::Json2Dictionary<SingleField>("{\"k\":\"5\"}"), JsonError);
}

TEST(ParseTool, ListsVectorsAndColours) {
    // A trailing bar produces a final empty element, so "a|b|" has three entries. Empty text and
    // the null words below give no entries at all, not one empty entry.
    EXPECT_EQ(ParseTool::String2StringArray("a|b|"), (std::vector<std::string>{"a", "b", ""}));
    for (const char* none : {"", "null", "Null", "NULL", "None"}) EXPECT_TRUE(ParseTool::String2StringArray(none).empty());
    EXPECT_EQ(ParseTool::String2Vector3("1,2.5,-3"), engine::Vec3(1, 2.5f, -3));
    // With three parts, alpha defaults to 1.
    EXPECT_EQ(ParseTool::String2Color("0.1,0.2,0.3"), engine::Color(0.1f, 0.2f, 0.3f, 1));
    EXPECT_EQ(ParseTool::String2Color("0.1,0.2,0.3,0.5"), engine::Color(0.1f, 0.2f, 0.3f, 0.5f));
    try {
        // The separator is a comma, so "1;2" stays a single piece and reading the second component
        // fails. In the colour case below there are enough pieces, but "x" is not a number, hence
        // the different second line.
        ParseTool::String2Vector2("1;2");
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "ParseVector2: Don't convert value to Vector2 value:1;2\nIndex was outside the bounds of the array.");
    }
    try {
        ParseTool::String2Color("1,x,2");
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "ParseColor: Don't convert value to Color value:1,x,2\nInput string was not in a correct format.");
    }
    EXPECT_EQ(ExpandMethod::ToSaveString(engine::Vec3(1, 0.5f, -2)), "1|0.5|-2");
    // A quarter turn takes (1, 7, 0) to (0, 7, 1). Height is passed through untouched and compared
    // exactly; x and z come from sine and cosine of 90 degrees, which are not exact in floating
    // point, so they get a tolerance.
    const auto r = ExpandMethod::Vector3RotateInXZ({1, 7, 0}, 90);
    EXPECT_NEAR(r.x, 0, 1e-6);
    EXPECT_EQ(r.y, 7);
    EXPECT_NEAR(r.z, 1, 1e-6);
}
