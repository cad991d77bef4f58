/*
 * Checks that text lookups through LanguageManager are answered from the language table once
 * data::RegisterFrameworkTables has run. The fixture starts the engine, then registers the tables;
 * the test compares the manager's source and its texts with the table read directly.
 */
#include <gtest/gtest.h>

#include <string>

#include "EngineFixture.h"
#include "data/DataTables.h"
#include "data/FrameworkTables.h"
#include "framework/LanguageManager.h"
#include "framework/RecordManager.h"
#include "framework/StringUtils.h"

namespace {

class FrameworkTables : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        data::RegisterFrameworkTables();
    }
};

}  // namespace

TEST_F(FrameworkTables, LanguageManagerReadsTheShippedLanguageTable) {
    using data::DataLanguageEN;
    using data::LanguageENKey;
    using data::LanguageENType;
    const auto& table = DataLanguageEN::Instance();

    // Every row is reachable by its name in every column, the key column
    // holding the key itself.
    const LanguageTextSource& source = LanguageManager::TextSource();
    for (std::size_t k = 0; k < data::LanguageENNames::keys.size(); ++k) {
        const auto key = data::LanguageENNames::keys[k];
        // A fatal check, since the next line dereferences the result.
        ASSERT_NE(source.Find(key, "Key"), nullptr) << key;
        EXPECT_EQ(*source.Find(key, "Key"), key);
        for (const auto column : LanguageManager::LanguageColumns) ASSERT_NE(source.Find(key, column), nullptr) << key;
    }
    EXPECT_EQ(source.Find("No_such_key", "EN"), nullptr);
    EXPECT_EQ(source.Find("Play", "XX"), nullptr);

    // A text with "@" in the table shows a comma, in the stored language.
    const std::string raw = table.GetContentByKeyAndType(LanguageENKey::ExitGame_info, LanguageENType::EN);
    // Without an "@" in the raw text the replacement would change nothing and the next check would
    // prove little.
    ASSERT_NE(raw.find('@'), std::string::npos);
    EXPECT_EQ(LanguageManager::GetTextByKey(LanguageENKey::ExitGame_info), StringUtils::Replace(raw, "@", ","));

    LanguageManager::ChangeLanguage("DE");
    // Compared with the raw cell, so this text must hold no "@".
    EXPECT_EQ(LanguageManager::GetTextByKey(LanguageENKey::Play),
              table.GetContentByKeyAndType(LanguageENKey::Play, LanguageENType::DE));
    EXPECT_EQ(LanguageManager::GetTextByKey("Play"), LanguageManager::GetTextByKey(LanguageENKey::Play));
    // The source answers an unknown key with nullptr, but the manager throws.
    EXPECT_THROW(LanguageManager::GetTextByKey("No_such_key"), LanguageKeyException);
}
