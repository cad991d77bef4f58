#include <gtest/gtest.h>

#include "FrameworkFixture.h"
#include "engine/Paths.h"
#include "engine/Settings.h"
#include "framework/RecordManager.h"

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
    // A second store on the same file, as after a crash, sees the save.
    engine::SettingsStore other(rt().settings().path());
    EXPECT_EQ(other.GetString("UserData"), R"({"gold":"{\"m_type\":2,\"m_content\":\"900\",\"m_enumType\":\"\"}"})");
}
