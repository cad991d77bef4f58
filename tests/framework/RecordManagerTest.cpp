#include <gtest/gtest.h>

#include <csignal>
#include <limits>
#include <sys/wait.h>
#include <unistd.h>

#include "FrameworkFixture.h"
#include "engine/Paths.h"
#include "engine/Settings.h"
#include "framework/RecordManager.h"

enum class Booster { Rocket = 1, Bomb = 2, Hammer = 4 };
template <>
struct EnumInfo<Booster> {
    static constexpr std::string_view name = "Booster";
    static constexpr std::pair<Booster, std::string_view> entries[] = {
        {Booster::Rocket, "Rocket"}, {Booster::Bomb, "Bomb"}, {Booster::Hammer, "Hammer"}};
};

namespace {

class RecordStore : public FrameworkTest {
protected:
    static std::string Stored(const std::string& table) { return engine::Settings::GetString(table, "<absent>"); }
};

}  // namespace

TEST_F(RecordStore, StoredTextIsExactlyTheGameFormat) {
    RecordManager::SaveRecord("UserData", "UserLevel", 5);
    RecordManager::SaveRecord("UserData", "Language", "EN");
    EXPECT_EQ(Stored("UserData"),
              R"({"UserLevel":"{\"m_type\":2,\"m_content\":\"5\",\"m_enumType\":\"\"}",)"
              R"("Language":"{\"m_type\":0,\"m_content\":\"EN\",\"m_enumType\":\"\"}"})");

    RecordManager::SaveRecord("T", "b", true);
    RecordManager::SaveRecord("T", "f", 0.1f);
    RecordManager::SaveRecord("T", "t", std::int64_t{1767258000});
    EXPECT_EQ(Stored("T"),
              R"({"b":"{\"m_type\":1,\"m_content\":\"True\",\"m_enumType\":\"\"}",)"
              R"("f":"{\"m_type\":3,\"m_content\":\"0.1\",\"m_enumType\":\"\"}",)"
              R"("t":"{\"m_type\":0,\"m_content\":\"1767258000\",\"m_enumType\":\"\"}"})");

    RecordManager::CleanRecord("T");
    EXPECT_EQ(Stored("T"), "{}");
}

// Values are written member by member without the general JSON writer; the
// text must still be exactly what writing the table through it gives.
TEST_F(RecordStore, StoredTextIsWhatTheGeneralWriterGives) {
    const std::string texts[] = {
        "quote \" backslash \\ slash /",
        std::string("controls \b\f\n\r\t \x01 \x1f \x7f end"),
        "\xC3\xA9t\xC3\xA9 \xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x8E\x82",
        std::string("broken \xFF\xC3 \xED\xA0\x80 UTF-8"),
        std::string("nul \0 inside", 12),
        "",
    };
    RecordTable t;
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        RecordManager::SaveRecord("Plot", "k" + std::to_string(i), texts[i]);
        t.Set("k" + std::to_string(i), SingleField::FromString(texts[i]));
    }
    t.Set("e", SingleField::FromEnum(FieldType::Vector2));
    RecordManager::SaveField("Plot", "e", SingleField::FromEnum(FieldType::Vector2));
    EXPECT_EQ(RecordManager::Serialize(t), JsonTool::Dictionary2Json(t));
    EXPECT_EQ(Stored("Plot"), JsonTool::Dictionary2Json(t));
}

TEST_F(RecordStore, TableOrderSurvivesOverwriteAndRestart) {
    RecordManager::SaveRecord("Order", "a", 1);
    RecordManager::SaveRecord("Order", "b", 2);
    RecordManager::SaveRecord("Order", "c", 3);
    RecordManager::SaveRecord("Order", "a", 10);
    Restart();
    EXPECT_EQ(RecordManager::GetData("Order").Keys(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(RecordManager::GetIntRecord("Order", "a", 0), 10);
    RecordManager::SaveRecord("Order", "d", 4);
    EXPECT_EQ(RecordManager::GetData("Order").Keys(), (std::vector<std::string>{"a", "b", "c", "d"}));
}

TEST_F(RecordStore, EscapesAndNonAsciiRoundTripThroughSaveAndRestart) {
    const std::string texts[] = {
        "quote \" and backslash \\ and slash /",
        "lines\nand\r\ncarriage\ttab\b\f",
        "\xC3\xA9t\xC3\xA9 \xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x8E\x82",  // accents, CJK, a character beyond 16 bits
        "{\"m_type\":9,\"looks\":\"like json\"}",
        "",
    };
    for (std::size_t i = 0; i < std::size(texts); ++i)
        RecordManager::SaveRecord("Plot", "k" + std::to_string(i), texts[i]);
    // The stored text itself is plain ASCII.
    for (unsigned char c : Stored("Plot")) EXPECT_TRUE(c >= 32 && c <= 126);
    Restart();
    for (std::size_t i = 0; i < std::size(texts); ++i)
        EXPECT_EQ(RecordManager::GetStringRecord("Plot", "k" + std::to_string(i), "?"), texts[i]);
}

TEST_F(RecordStore, ReadsByKindAndReportsWrongKinds) {
    RecordManager::SaveRecord("UserData", "text12", "12");
    RecordManager::SaveRecord("UserData", "flag", true);
    RecordManager::SaveRecord("UserData", "rate", 2.5f);
    EXPECT_EQ(RecordManager::GetIntRecord("UserData", "text12", 0), 12);
    EXPECT_EQ(RecordManager::GetIntRecord("UserData", "absent", -1), -1);
    EXPECT_TRUE(RecordManager::GetBoolRecord("UserData", "flag", false));
    EXPECT_EQ(RecordManager::GetFloatRecord("UserData", "rate", 0), 2.5f);
    EXPECT_EQ(RecordManager::GetStringRecord("UserData", "flag", ""), "True");
    try {
        RecordManager::GetIntRecord("UserData", "flag", 0);
        FAIL() << "an int read of a bool must fail";
    } catch (const RecordException& e) {
        EXPECT_NE(std::string(e.what()).find("->UserData<- key ->flag<-"), std::string::npos) << e.what();
    }
    EXPECT_THROW(RecordManager::GetBoolRecord("UserData", "text12", false), RecordException);
}

TEST_F(RecordStore, UnixTimesBeyond2038) {
    const std::int64_t t = 4102444800;  // 2100-01-01
    RecordManager::SaveRecord("CountDownTimer", "StartTime_X", t);
    Restart();
    EXPECT_EQ(RecordManager::GetLongRecord("CountDownTimer", "StartTime_X", -1), t);
    EXPECT_EQ(RecordManager::GetTRecord<std::int64_t>("CountDownTimer", "StartTime_X", -1), t);
    // It no longer fits 32 bits: the int read says so instead of wrapping.
    EXPECT_THROW(RecordManager::GetIntRecord("CountDownTimer", "StartTime_X", -1), RecordException);
}

TEST_F(RecordStore, SaveRecordDataFileReplacesACachedTable) {
    RecordManager::SaveRecord("Plot", "a", 1);
    EXPECT_EQ(RecordManager::GetIntRecord("Plot", "a", 0), 1);  // cached now
    RecordManager::SaveRecordDataFile("Plot", R"({"a":"{\"m_type\":2,\"m_content\":\"7\",\"m_enumType\":\"\"}"})");
    EXPECT_EQ(RecordManager::GetIntRecord("Plot", "a", 0), 7);
    EXPECT_EQ(RecordManager::GetRecordJsonData("Plot"), R"({"a":"{\"m_type\":2,\"m_content\":\"7\",\"m_enumType\":\"\"}"})");
    EXPECT_EQ(RecordManager::GetRecordJsonData("Nothing"), "");
}

TEST_F(RecordStore, LegacyFileIsReadUntilTheFirstSave) {
    const auto file = engine::Paths::PersistentDataPath() / "Record" / "Old.json";
    WriteFile(file, R"({"gold":"{\"m_type\":2,\"m_content\":\"300\",\"m_enumType\":\"\"}"})");
    EXPECT_EQ(RecordManager::GetIntRecord("Old", "gold", 0), 300);
    EXPECT_FALSE(engine::Settings::HasKey("Old"));
    RecordManager::SaveRecord("Old", "life", 5);
    EXPECT_EQ(Stored("Old"), R"({"gold":"{\"m_type\":2,\"m_content\":\"300\",\"m_enumType\":\"\"}",)"
                             R"("life":"{\"m_type\":2,\"m_content\":\"5\",\"m_enumType\":\"\"}"})");
    EXPECT_TRUE(std::filesystem::exists(file));

    RecordManager::CleanAllRecord();
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(std::filesystem::exists(file.parent_path()));
    EXPECT_FALSE(engine::Settings::HasKey("Old"));
    EXPECT_EQ(RecordManager::GetIntRecord("Old", "gold", 0), 0);
}

TEST_F(RecordStore, BrokenMembersAreDroppedKeptAsideAndTheRestSurvives) {
    const std::string broken = R"({"good":"{\"m_type\":2,\"m_content\":\"5\",\"m_enumType\":\"\"}",)"
                               R"("garbled":"{\"m_type\":2,\"m_con",)"
                               R"("badType":"{\"m_type\":99,\"m_content\":\"1\",\"m_enumType\":\"\"}",)"
                               R"("last":"{\"m_type\":0,\"m_content\":\"EN\",\"m_enumType\":\"\"}"})";
    engine::Settings::SetString("UserData", broken);
    EXPECT_EQ(RecordManager::GetIntRecord("UserData", "good", 0), 5);
    EXPECT_EQ(RecordManager::GetStringRecord("UserData", "last", ""), "EN");
    EXPECT_EQ(RecordManager::GetIntRecord("UserData", "garbled", -1), -1);  // absent: the default
    EXPECT_TRUE(log_->Contains("->UserData<-"));
    EXPECT_TRUE(log_->Contains("garbled"));
    EXPECT_EQ(Stored("UserData.broken"), broken);

    // The next save writes the valid members only; the raw text stays aside, once.
    RecordManager::SaveRecord("UserData", "good", 6);
    EXPECT_EQ(RecordManager::GetData("UserData").Keys(), (std::vector<std::string>{"good", "last"}));
    engine::Settings::SetString("UserData", broken);
    RecordManager::CleanCache();
    EXPECT_EQ(RecordManager::GetIntRecord("UserData", "good", 0), 5);
    EXPECT_FALSE(engine::Settings::HasKey("UserData.broken.2"));
    EXPECT_EQ(Stored("UserData.broken"), broken);
}

TEST_F(RecordStore, ATableTextThatIsNotAnObjectReadsEmptyAndIsKept) {
    for (const std::string text : {"not json at all", "[1,2,3]", "{\"unterminated\":"}) {
        const std::string table = "Broken" + std::to_string(text.size());
        engine::Settings::SetString(table, text);
        EXPECT_TRUE(RecordManager::GetData(table).empty()) << text;
        EXPECT_EQ(Stored(table + ".broken"), text);
        RecordManager::SaveRecord(table, "fresh", 1);  // the game goes on with the table
        EXPECT_EQ(RecordManager::GetIntRecord(table, "fresh", 0), 1);
    }
    // A second, different broken text of the same table goes beside the first.
    engine::Settings::SetString("Broken15", "another bad text");
    RecordManager::CleanCache();
    RecordManager::GetData("Broken15");
    EXPECT_EQ(Stored("Broken15.broken"), "not json at all");
    EXPECT_EQ(Stored("Broken15.broken.2"), "another bad text");
}

TEST_F(RecordStore, SavesAreOnDiskAtOnce) {
    RecordManager::SaveRecord("UserData", "gold", 900);
    // The files as a crash now would leave them, opened by another store
    // (the game's own keeps the file to itself while it runs).
    const auto from = rt().settings().path();
    const auto crashed = assetsDir_ / "crashed";
    std::filesystem::create_directories(crashed);
    for (const char* suffix : {"", "-wal"}) {
        auto file = from;
        file += suffix;
        if (std::filesystem::exists(file))
            std::filesystem::copy_file(file, crashed / (from.filename().string() + suffix));
    }
    engine::SettingsStore other(crashed / from.filename());
    EXPECT_EQ(other.GetString("UserData"), R"({"gold":"{\"m_type\":2,\"m_content\":\"900\",\"m_enumType\":\"\"}"})");
}

// A player's table of thousands of keys, then saves of every kind of value at
// its start, middle and end, new keys, and values that grow and shrink by
// kilobytes. After each save the stored text is what writing the whole table
// gives; after a restart every key reads back as saved, in its place.
TEST_F(RecordStore, SavesIntoALargeTableReadBackExactlyAfterARestart) {
    RecordTable model;
    auto save = [&](const std::string& key, const SingleField& f) {
        RecordManager::SaveField("UserData", key, f);
        model.Set(key, f);
    };
    for (int i = 0; i < 1500; ++i) save("GameWinNum_" + std::to_string(i), SingleField::FromInt(i));
    const std::string longText(12000, 'L');
    struct Case {
        const char* key;
        SingleField field;
    };
    const Case cases[] = {
        {"GameWinNum_0", SingleField::FromInt(-2147483647 - 1)},
        {"GameWinNum_750", SingleField::FromInt(2147483647)},
        {"GameWinNum_1499", SingleField::FromBool(true)},
        {"GameWinNum_751", SingleField::FromFloat(-0.125f)},
        {"GameWinNum_752", SingleField::FromFloat(1e-7f)},
        {"GameWinNum_10", SingleField::FromString("quote \" backslash \\ slash / tab\t line\n")},
        {"GameWinNum_11", SingleField::FromString("\xC3\xA9t\xC3\xA9 \xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x8E\x82 \x7F \x01")},
        {"GameWinNum_12", SingleField::FromString("")},
        {"GameWinNum_13", SingleField::FromEnum(Booster::Hammer)},
        {"GameWinNum_753", SingleField::FromString(longText)},  // spans several parts of the store
        {"Language", SingleField::FromString("EN")},              // new keys at the end
        {"UserLevel", SingleField::FromInt(5)},
        {"GameWinNum_753", SingleField::FromString("short again")},
        {"GameWinNum_1498", SingleField::FromString(longText + longText)},
        {"GameWinNum_1", SingleField::FromString(std::string(3, '"'))},
        {"Language", SingleField::FromString("CN")},
    };
    for (const auto& c : cases) {
        save(c.key, c.field);
        ASSERT_TRUE(Stored("UserData") == RecordManager::Serialize(model)) << "after saving " << c.key;
    }
    // A text that is not UTF-8 is stored mended, and reads so at once.
    RecordManager::SaveRecord("UserData", "Name", std::string("a\xFF" "b"));
    const std::string mended = RecordManager::GetStringRecord("UserData", "Name", "");
    EXPECT_EQ(mended, "a\xEF\xBF\xBD" "b");
    model.Set("Name", SingleField::FromString(mended));
    EXPECT_TRUE(Stored("UserData") == RecordManager::Serialize(model));
    RecordManager::SaveRecord("CountDownTimer", "StartTime_X", std::int64_t{4102444800});
    const std::string text = Stored("UserData");

    Restart();
    EXPECT_TRUE(Stored("UserData") == text);
    const RecordTable& back = RecordManager::GetData("UserData");
    ASSERT_EQ(back.size(), model.size());
    for (std::size_t i = 0; i < model.size(); ++i) {
        EXPECT_EQ(back[i].first, model[i].first) << i;
        EXPECT_EQ(back[i].second, model[i].second) << model[i].first;
    }
    EXPECT_EQ(RecordManager::GetIntRecord("UserData", "GameWinNum_0", 0), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(RecordManager::GetFloatRecord("UserData", "GameWinNum_752", 0), 1e-7f);
    EXPECT_EQ(RecordManager::GetData("UserData").Find("GameWinNum_13")->GetEnum<Booster>(), Booster::Hammer);
    EXPECT_EQ(RecordManager::GetLongRecord("CountDownTimer", "StartTime_X", 0), 4102444800);
    // Saving on after the restart goes on from the stored text.
    RecordManager::SaveRecord("UserData", "GameWinNum_7", 77);
    model.Set("GameWinNum_7", SingleField::FromInt(77));
    EXPECT_TRUE(Stored("UserData") == RecordManager::Serialize(model));
}

// The game keeps going when the store's entry is written behind its back: the
// next save writes the cached table whole, as it always did.
TEST_F(RecordStore, ASaveAfterTheEntryWasReplacedWritesTheWholeTable) {
    for (int i = 0; i < 400; ++i) RecordManager::SaveRecord("UserData", "k" + std::to_string(i), i);
    engine::Settings::SetString("UserData", R"({"other":"{\"m_type\":2,\"m_content\":\"1\",\"m_enumType\":\"\"}"})");
    RecordManager::SaveRecord("UserData", "k0", -1);
    RecordTable expected = RecordManager::GetData("UserData");
    EXPECT_EQ(expected.size(), 400u);
    EXPECT_TRUE(Stored("UserData") == RecordManager::Serialize(expected));
    RecordManager::CleanCache();
    EXPECT_EQ(RecordManager::GetIntRecord("UserData", "k0", 0), -1);
    EXPECT_EQ(RecordManager::GetIntRecord("UserData", "k399", 0), 399);
}

// Texts written by other means than the game's writer (white space, escapes of
// any kind, a key twice, a member that is not a string) read as JSON says: a
// repeated key keeps its first place and its last value.
TEST_F(RecordStore, StoredTextsInOtherJsonFormsReadTheSame) {
    const std::string five = R"(\"m_type\":2,\"m_content\":\"5\",\"m_enumType\":\"\")";
    const std::pair<std::string, std::vector<std::pair<std::string, std::string>>> cases[] = {
        {"{ \"a\" : \"{" + five + "}\" }", {{"a", "5"}}},
        {R"({"\u0061":"{\"m_type\":0,\"m_content\":\"\u00e9\\u00e9\",\"m_enumType\":\"\"}"})", {{"a", "\xC3\xA9\xC3\xA9"}}},
        {R"({"a":"{\"m_type\":2,\"m_content\":\"1\",\"m_enumType\":\"\"}","b":"{)" + five + R"(}","a":"{\"m_type\":2,\"m_content\":\"9\",\"m_enumType\":\"\"}"})",
         {{"a", "9"}, {"b", "5"}}},
        {R"({"a":{"m_type":2,"m_content":"7","m_enumType":""}})", {{"a", "7"}}},
        {R"({"a":"{\"m_type\":0,\"m_content\":\"\ud83c\udf82 \ud800x\",\"m_enumType\":\"\"}"})",
         {{"a", "\xF0\x9F\x8E\x82 \xEF\xBF\xBDx"}}},
        {R"({"a":"{\"m_content\":\"x\", \"m_type\":0}"})", {{"a", "x"}}},
    };
    for (const auto& [text, want] : cases) {
        engine::Settings::SetString("T", text);
        RecordManager::CleanCache();
        const RecordTable& t = RecordManager::GetData("T");
        ASSERT_EQ(t.size(), want.size()) << text;
        for (std::size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(t[i].first, want[i].first) << text;
            EXPECT_EQ(t[i].second.m_content, want[i].second) << text;
        }
        EXPECT_FALSE(engine::Settings::HasKey("T.broken")) << text;
    }
}

// A game killed in the middle of its saves: every key of the table holds the
// value of the last save that returned or of the one before, never a mixture,
// and the table reads without a broken member.
TEST_F(RecordStore, AKillDuringSavesLeavesTheTableWhole) {
    constexpr int kKeys = 300;
    StopRuntime();
    int pipefd[2];
    ASSERT_EQ(pipe(pipefd), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(pipefd[0]);
        try {
            StartRuntime();
            for (int round = 1;; ++round) {
                // Values of changing length, so every save moves the text after it.
                for (int k = 0; k < kKeys; ++k)
                    RecordManager::SaveRecord("UserData", "k" + std::to_string(k),
                                              std::to_string(round) + ":" + std::string((k * 13 + round * 7) % 90, 'x'));
                if (round == 3) (void)!write(pipefd[1], "x", 1);  // enough saves done: the parent may kill now
            }
        } catch (...) {
        }
        _exit(1);
    }
    close(pipefd[1]);
    char c;
    ASSERT_EQ(read(pipefd[0], &c, 1), 1);
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    close(pipefd[0]);
    ASSERT_TRUE(WIFSIGNALED(status));

    StartRuntime();
    const RecordTable& t = RecordManager::GetData("UserData");
    ASSERT_EQ(t.size(), static_cast<std::size_t>(kKeys));
    EXPECT_FALSE(engine::Settings::HasKey("UserData.broken"));
    std::vector<int> rounds;
    for (int k = 0; k < kKeys; ++k) {
        ASSERT_EQ(t[static_cast<std::size_t>(k)].first, "k" + std::to_string(k));
        const std::string v = t[static_cast<std::size_t>(k)].second.m_content;
        const int round = std::stoi(v.substr(0, v.find(':')));
        EXPECT_EQ(v, std::to_string(round) + ":" + std::string((k * 13 + round * 7) % 90, 'x')) << k;
        rounds.push_back(round);
    }
    // Keys before the one being saved hold round r, those after it round r - 1.
    const int r = rounds.front();
    EXPECT_GE(r, 3);
    const auto split = std::find_if(rounds.begin(), rounds.end(), [&](int x) { return x != r; });
    EXPECT_TRUE(std::all_of(split, rounds.end(), [&](int x) { return x == r - 1; }));
}

// Goods and their bookkeeping in one group: an exception inside leaves the
// store and the cached tables as they were, a second table included; a group
// that ends writes both in one go.
TEST_F(RecordStore, AWriteGroupKeepsBothTablesOrNeither) {
    RecordManager::SaveRecord("UserData", "Gold", 100);
    RecordManager::SaveRecord("Ledger", "first", "gold1");
    const std::string before = Stored("UserData");

    EXPECT_THROW(RecordManager::WriteGroup([] {
                     RecordManager::SaveRecord("UserData", "Gold", 600);
                     RecordManager::SaveRecord("Ledger", "order2", "gold1");
                     EXPECT_EQ(RecordManager::GetIntRecord("UserData", "Gold", 0), 600);
                     throw std::runtime_error("the crediting failed half-way");
                 }),
                 std::runtime_error);
    EXPECT_EQ(RecordManager::GetIntRecord("UserData", "Gold", 0), 100);
    EXPECT_EQ(RecordManager::GetStringRecord("Ledger", "order2", "<none>"), "<none>");
    EXPECT_EQ(Stored("UserData"), before);
    // Saves after the rollback go on from what the store holds.
    RecordManager::SaveRecord("UserData", "Lives", 5);
    EXPECT_EQ(RecordManager::GetIntRecord("UserData", "Gold", 0), 100);

    RecordManager::WriteGroup([] {
        RecordManager::SaveRecord("UserData", "Gold", 600);
        RecordManager::SaveRecord("Ledger", "order2", "gold1");
    });
    RecordManager::CleanCache();
    EXPECT_EQ(RecordManager::GetIntRecord("UserData", "Gold", 0), 600);
    EXPECT_EQ(RecordManager::GetIntRecord("UserData", "Lives", 0), 5);
    EXPECT_EQ(RecordManager::GetStringRecord("Ledger", "order2", ""), "gold1");
}
