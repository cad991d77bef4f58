/*
 * Checks how tab-separated text becomes a DataTable and how config files become maps of fields,
 * down to the wording of the errors. The usual path is to write a file under Resources, load it by
 * name through DataManager or ConfigManager, and compare the parsed result; the line-ending test
 * hands text to DataTable::Analysis directly. Two caches lie on that path, the engine's resource
 * cache and the manager's store of parsed tables. A test that rewrites a file has to clear the
 * ones that would still answer with the old content.
 */
#include <gtest/gtest.h>

#include "FrameworkFixture.h"
#include "engine/Resources.h"
#include "framework/DataTable.h"
#include "framework/MemoryManager.h"

namespace {

class Tables : public FrameworkTest {
protected:
    // Turns a failure into a string, so a single comparison covers both that fn threw and what it
    // said. The placeholder comes back when fn returns normally and matches no expected message.
    // Only std::exception is caught; anything else leaves the helper.
    static std::string Error(const std::function<void()>& fn) {
        try {
            fn();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "<no error>";
    }
};

// Each line exercises one rule. The default line stops after EN, so CN has no default, and the
// blank line must not become a row. Quit has an empty EN cell and the word null in CN, while Quote
// has a tab inside quotes that must not split the cell. The CN type cell packs three things:
// String before the bar, LangEnum after it and Text after the ampersand.
const char* const kTable =
    "Key\tEN\tCN\n"
    "note\tEnglish\tChinese\n"
    "type\tString\tString|LangEnum&Text\n"
    "default\tdef-en\n"
    "\n"
    "Play\tPlay now\t\xE7\x8E\xA9\n"
    "Quit\t\tnull\n"
    "Quote\t\"a\tb\"\tx\n";

}  // namespace

TEST_F(Tables, ParsesHeaderSpecialLinesAndRows) {
    WriteResource("Lang.txt", kTable);
    const DataTable& t = DataManager::GetData("Lang");
    EXPECT_EQ(t.m_tableName, "Lang");
    EXPECT_EQ(t.TableKeys, (std::vector<std::string>{"Key", "EN", "CN"}));
    EXPECT_EQ(t.TableIDs, (std::vector<std::string>{"Play", "Quit", "Quote"}));
    EXPECT_EQ(t.m_noteValue.at("CN"), "Chinese");
    EXPECT_EQ(t.m_tableTypes.at("CN"), FieldType::String);
    EXPECT_EQ(t.m_tableEnumTypes.at("CN"), "LangEnum");
    EXPECT_EQ(t.m_fieldAssetTypes.at("CN"), "Text");
    EXPECT_EQ(t.Find("Play")->GetString("CN"), "\xE7\x8E\xA9");
    EXPECT_EQ(t.Find("Quit")->GetString("EN"), "def-en");  // empty cell: the column's default
    EXPECT_EQ(t.Find("Quit")->GetString("CN"), "");        // the null filter
    EXPECT_EQ(t.Find("Quote")->GetString("EN"), "\"a\tb\"");
    EXPECT_EQ(t.Find("Quote")->GetString("CN"), "x");
    // JP is not a column and has no default, so the lookup throws instead of returning an empty
    // string. The message has two levels: the outer line names table, key and row, and the inner
    // one gives the cause.
    EXPECT_EQ(Error([&] { t.Find("Quit")->GetString("JP"); }),
              "SingleData GetString Error TableName is :->Lang<- key->JP<-  singleDataName : ->Quit<- \n"
              "Don't Exist Value or DefaultValue by ->JP<- TableName is : ->Lang<- singleDataName : ->Quit<-");
}

TEST_F(Tables, CrLfLinesParseLikeLf) {
    std::string crlf;
    // Puts a carriage return before each newline, so both texts differ in nothing but their line
    // endings. A parser that kept the carriage return would leave it in the last cell of each row.
    for (const char* p = kTable; *p; ++p) {
        if (*p == '\n') crlf += '\r';
        crlf += *p;
    }
    auto lf = DataTable::Analysis(kTable);
    auto dos = DataTable::Analysis(crlf);
    EXPECT_EQ(dos->TableIDs, lf->TableIDs);
    // TableKeys includes the key column, so row names are compared along with the values.
    for (const auto& id : lf->TableIDs)
        for (const auto& key : lf->TableKeys) EXPECT_EQ(dos->Find(id)->GetString(key), lf->Find(id)->GetString(key));
}

TEST_F(Tables, CachedUntilCleaned) {
    WriteResource("Lang.txt", kTable);
    EXPECT_EQ(DataManager::GetData("Lang").TableIDs.size(), 3u);
    // A new text on disk is not read while the parsed table is cached ...
    WriteResource("Lang.txt", "Key\tEN\nOnly\tone\n");
    // Emptying the engine's cache rules it out as the source of the old text. The three rows seen
    // next can then only come from the table DataManager still holds.
    engine::Resources::ClearCache();
    EXPECT_EQ(DataManager::GetData("Lang").TableIDs.size(), 3u);
    // ... and is once the cache is cleaned.
    MemoryManager::FreeHeapMemory();
    const DataTable& again = DataManager::GetData("Lang");
    EXPECT_EQ(again.TableIDs, (std::vector<std::string>{"Only"}));
    EXPECT_EQ(again.Find("Only")->GetString("EN"), "one");
}

TEST_F(Tables, ErrorTexts) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"Key\tA\nr1\n",
         "DataTable Analysis Error: 错误位置：解析正文 行:1 列：1 key:->A<- PropertyName：->A<-\n"
         "Index was outside the bounds of the array."},
        {"Key\tA\ntype\tString\tInt\n",
         "DataTable Analysis Error: 错误位置：解析类型 行:1 列：2 key:->A<- PropertyName：->A<-\n"
         "Index was outside the bounds of the array."},
        {"Key\tA\ntype\tNumber\n",
         "DataTable Analysis Error: 错误位置：解析类型 行:1 列：1 key:->A<- PropertyName：->A<-\n"
         "AnalysisFieldType Exception: Requested value 'Number' was not found."},
        {"Key\tA\ndefault\t1\t2\n",
         "DataTable Analysis Error: 错误位置：解析默认值 行:1 列：2 key:->A<- PropertyName：->A<-\n"
         "Index was outside the bounds of the array."},
        {"Key\tA\n\tx\n",
         "DataTable Analysis Error: 错误位置：解析正文 行:1 列：2 key:->A<- PropertyName：->A<-\n"
         "Add SingleData fail! The dataTable dont have MainKey!"},
        {"Key\tA\nr\t1\nr\t2\n",
         "DataTable Analysis Error: 错误位置：解析正文 行:2 列：2 key:->A<- PropertyName：->A<-\n"
         "An item with the same key has already been added. Key: r"},
    };
    for (const auto& c : cases) {
        WriteResource("Bad.txt", c.text);
        // The cases share one file name, so without this the loader could be handed the previous
        // case's text.
        engine::Resources::ClearCache();
        EXPECT_EQ(Error([] { DataManager::GetData("Bad"); }), std::string("GetData Exception ->Bad<- : ") + c.error)
            << c.text;
    }
    EXPECT_EQ(Error([] { DataManager::GetData("Missing"); }), "GetData Exception ->Missing<- : Dont Find ->Missing<-");
    // An empty file gives the same error as an absent one, not an empty table.
    WriteResource("Empty.txt", "");
    EXPECT_EQ(Error([] { DataManager::GetData("Empty"); }), "GetData Exception ->Empty<- : Dont Find ->Empty<-");
    // Nothing is cached for a table that failed: once fixed, it loads.
    WriteResource("Bad.txt", "Key\tA\nr\t1\n");
    engine::Resources::ClearCache();
    EXPECT_EQ(DataManager::GetData("Bad").Find("r")->GetString("A"), "1");
}

TEST_F(Tables, ConfigFilesAreMapsOfFields) {
    // Each member's value is itself JSON text stored in a string, which is why the inner quotes
    // are escaped. The field is decoded in a second step after the outer object.
    WriteResource("LanguageConfig.json",
                  R"({"DefaultLanguage":"{\"m_type\":7,\"m_content\":\"English\",\"m_enumType\":\"SystemLanguage\"}",)"
                  R"("languageFields":"{\"m_type\":8,\"m_content\":\"English|Chinese\",\"m_enumType\":\"\"}"})");
    const auto& config = ConfigManager::GetData("LanguageConfig");
    EXPECT_EQ(config.Keys(), (std::vector<std::string>{"DefaultLanguage", "languageFields"}));
    EXPECT_EQ(config.Find("DefaultLanguage")->m_enumType, "SystemLanguage");
    EXPECT_EQ(config.Find("languageFields")->GetStringArray(), (std::vector<std::string>{"English", "Chinese"}));
    // Comparing addresses shows that the second call returned the stored object and did not parse
    // the file again.
    EXPECT_EQ(&ConfigManager::GetData("LanguageConfig"), &config);

    // The two failures come from different stages: an absent file is reported by the text reader,
    // a blank one by ConfigManager after the read.
    EXPECT_EQ(Error([] { ConfigManager::GetData("Nope"); }), "ReadTextFile not find Nope");
    WriteResource("Blank.json", "");
    EXPECT_EQ(Error([] { ConfigManager::GetData("Blank"); }), "ConfigManager GetData not find Blank");
}
