/*
 * Checks two separate lookups in LanguageManager: one finds a text by key in the column of a
 * language code stored in the "UserData" record, the other finds it by "module/id" in one file per
 * language and module. The Texts fixture installs an in-memory table before each test; the tests
 * then store a code, look keys up and compare. The column found for a code is cached, so a code
 * stored after a lookup is not seen until ResetLanguage or ChangeLanguage runs. Label tests set
 * their fields first and then step the runtime once, because a label takes its text when it
 * starts.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "FrameworkFixture.h"
#include "engine/Graphic.h"
#include "framework/GlobalEvent.h"
#include "framework/LanguageManager.h"
#include "framework/RecordManager.h"

namespace {

class Texts : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        auto table = std::make_shared<MapLanguageTextSource>();
        // The lookup turns "@" into a comma, so "Win 5@ lose 2" is read back as "Win 5, lose 2".
        table->Set("Win_tip", "EN", "Win 5@ lose 2");
        table->Set("Win_tip", "CN", "赢5@输2");
        table->Set("Win_tip", "FR", "Gagné 5@ perdu 2");
        table->Set("Level_n", "EN", "Level ^");
        table->Set("Level_n", "CN", "第^关");
        table->Set("Level_n", "FR", "Niveau ^");
        // Filled in for English only, so the same key is found in EN and missing in CN. The four
        // typed characters "/r/n" come back as a real carriage return and line feed.
        table->Set("Two_lines", "EN", "first/r/nsecond");
        LanguageManager::SetTextSource(table);
    }

    // Writes the record directly and so goes round ChangeLanguage: no event is raised and a column
    // already cached stays in use.
    static void Store(const std::string& code) { RecordManager::SaveRecord("UserData", "Language", code); }
};

}  // namespace

struct LookupCase {
    const char* stored;  // null: nothing stored
    const char* key;
    const char* expected;
};

TEST_F(Texts, LookupInTheStoredLanguage) {
    const LookupCase cases[] = {
        {nullptr, "Win_tip", "Win 5, lose 2"},  // no code stored: English
        {nullptr, "Level_n", "Level ^"},        // "^" is the caller's to fill
        {"CN", "Win_tip", "赢5,输2"},
        {"CN", "Level_n", "第^关"},
        {"FR", "Win_tip", "Gagné 5, perdu 2"},
        {"XX", "Win_tip", "Win_tip"},  // a code that names no column: the key column
        {"cn", "Level_n", "Level_n"},  // codes are matched exactly
    };
    for (const auto& c : cases) {
        // A null code clears the record, so a code stored by an earlier row cannot leak into this
        // one.
        if (c.stored) Store(c.stored);
        else RecordManager::CleanRecord("UserData");
        // Without this reset the rows after the first could be answered from the column cached for
        // the row before.
        LanguageManager::ResetLanguage();
        // A null code is replaced in the message because streaming a null char pointer is
        // undefined behaviour.
        EXPECT_EQ(LanguageManager::GetTextByKey(c.key), c.expected) << (c.stored ? c.stored : "(none)") << " " << c.key;
    }
}

TEST_F(Texts, CallerFillsTheMark) {
    Store("CN");
    // The lookup returns "第^关" with its mark untouched; filling it with "12" is left to the
    // caller.
    const std::string text = StringUtils::Replace(LanguageManager::GetTextByKey("Level_n"), "^", "12");
    EXPECT_EQ(text, "第12关");
}

TEST_F(Texts, MissingKeyThrowsNamingIt) {
    try {
        LanguageManager::GetTextByKey("No_such_key");
        // FAIL returns from the test instead of throwing, so the catch below cannot swallow it.
        FAIL() << "no exception";
    } catch (const LanguageKeyException& e) {
        EXPECT_NE(std::string(e.what()).find("->No_such_key<-"), std::string::npos) << e.what();
    }
    // A key missing only from the chosen language's column is missing too.
    Store("CN");
    // Drops any column the failed lookup above may have cached; with the English one still in use,
    // "Two_lines" would be found and nothing would throw.
    LanguageManager::ResetLanguage();
    EXPECT_THROW(LanguageManager::GetTextByKey("Two_lines"), LanguageKeyException);
}

TEST_F(Texts, WithoutATableEveryKeyIsMissing) {
    // A null source is accepted here; the failure comes only at the lookup, as the same exception
    // a missing key gives.
    LanguageManager::SetTextSource(nullptr);
    EXPECT_THROW(LanguageManager::GetTextByKey("Win_tip"), LanguageKeyException);
}

TEST_F(Texts, ChangeLanguageStoresAnnouncesAndSwitchesTexts) {
    EXPECT_EQ(LanguageManager::GetTextByKey("Level_n"), "Level ^");
    std::vector<std::string> heard;
    // The handler keeps a reference to heard, so heard has to outlive every raise of the event.
    // The ASSERT inside leaves only the handler, not the test.
    GlobalEvent::AddEvent(GameEventEnum::LanguageChange, EventHandle([&](const ObjectArray& args) {
                              ASSERT_EQ(args.size(), 1u);
                              heard.push_back(std::any_cast<std::string>(args[0]));
                              // Handlers already read the new language.
                              heard.push_back(LanguageManager::GetTextByKey("Level_n"));
                          }));

    LanguageManager::ChangeLanguage("CN");
    // The second entry shows the order inside ChangeLanguage: the new column is in effect before
    // the event is raised. Announcing first would have put "Level ^" here.
    EXPECT_EQ(heard, (std::vector<std::string>{"CN", "第^关"}));
    EXPECT_EQ(RecordManager::GetStringRecord("UserData", "Language", ""), "CN");
    EXPECT_EQ(LanguageManager::CurrentLanguage(), "CN");

    // The choice outlives a restart.
    Restart();
    // CN is column 2; after the restart the number can only come from the stored record.
    EXPECT_EQ(LanguageManager::GetLanguageType(), 2);
}

TEST_F(Texts, FoundColumnIsCachedUnknownCodeIsReadAgain) {
    // Nothing is stored yet, so English, column 1, is found and cached.
    EXPECT_EQ(LanguageManager::GetLanguageType(), 1);
    Store("CN");  // stored behind the manager's back: the cached column stays
    EXPECT_EQ(LanguageManager::GetLanguageType(), 1);
    LanguageManager::ResetLanguage();
    EXPECT_EQ(LanguageManager::GetLanguageType(), 2);

    Store("XX");
    LanguageManager::ResetLanguage();
    // Zero means that the code names no column. It is not kept, which is why "JP" below is found
    // without another reset.
    EXPECT_EQ(LanguageManager::GetLanguageType(), 0);
    Store("JP");  // nothing was cached for "XX"
    EXPECT_EQ(LanguageManager::GetLanguageType(), 10);
}

// ---- labels ---------------------------------------------------------------------

TEST_F(Texts, LabelTakesItsKeysTextWhenItStarts) {
    auto* go = engine::GameObject::Create("Label");
    auto* label = go->AddComponent<engine::Text>();
    label->SetText("template text");
    auto* lt = go->AddComponent<LanguageText>();
    lt->m_key = "Two_lines";
    auto* go2 = engine::GameObject::Create("Kept");
    auto* kept = go2->AddComponent<engine::Text>();
    kept->SetText("template text");
    auto* none = go2->AddComponent<LanguageText>();
    // With this table type the label leaves its text alone, although its key exists in the table.
    none->m_tableType = LanguageTableType::None;
    none->m_key = "Win_tip";
    rt().Step(1);
    EXPECT_EQ(label->text(), "first\r\nsecond");
    EXPECT_EQ(kept->text(), "template text");
}

// A label of several texts with numbers (an offer's contents, its price), as
// a template writes it; a label its window filled in before the first frame
// keeps what the window wrote.
TEST_F(Texts, ALabelFillsItsMarksAndStacksItsLines) {
    Store("FR");
    LanguageManager::ResetLanguage();
    auto* go = engine::GameObject::Create("Offer");
    auto* label = go->AddComponent<engine::Text>();
    label->SetText("Level 3, Win 5");
    auto* lt = go->AddComponent<LanguageText>();
    // The first line fills "Niveau ^" with "3". Each entry of m_lines adds a line after "\n"; the
    // last has two arguments but one mark, so "7" is used and "8" is dropped.
    lt->Load(nlohmann::json::parse(R"({"m_key": "Level_n", "m_args": ["3"],
                                       "m_lines": [{"m_key": "Win_tip"}, {"m_key": "Level_n", "m_args": ["7", "8"]}]})"));
    auto* go2 = engine::GameObject::Create("Filled");
    auto* filled = go2->AddComponent<engine::Text>();
    filled->SetText("Level 1");
    go2->AddComponent<LanguageText>()->m_key = "Level_n";
    // The text was "Level 1" when LanguageText was added and differs by the time it starts; that
    // later text is kept. The first label's text was not touched in between, so it is replaced.
    filled->SetText("Niveau 12");  // the window's own text, before the label starts
    rt().Step(1);
    EXPECT_EQ(label->text(), "Niveau 3\nGagné 5, perdu 2\nNiveau 7");
    EXPECT_EQ(filled->text(), "Niveau 12");
}

// ---- module lookup --------------------------------------------------------------

namespace {

class ModuleTexts : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        // Each field holds a JSON document as a string, hence the doubled escaping, and lists
        // inside it are separated by "|". The languages and modules named here have to match the
        // LangData file names below.
        WriteResource("LanguageConfig.json",
                      R"({"DefaultLanguage":"{\"m_type\":7,\"m_content\":\"English\",\"m_enumType\":\"SystemLanguage\"}",)"
                      R"("languageFields":"{\"m_type\":8,\"m_content\":\"English|German\",\"m_enumType\":\"\"}",)"
                      R"("Module":"{\"m_type\":8,\"m_content\":\"default|menu\",\"m_enumType\":\"\"}"})");
        // Tab-separated with a header row; {0} and {1} are filled by argument position.
        WriteResource("LangData_English_default.txt", "key\tvalue\nhello\tHello {0}\n");
        WriteResource("LangData_English_menu.txt", "key\tvalue\ntitle\tMenu {0} of {1}\ntab_title\tTab\n");
        WriteResource("LangData_German_default.txt", "key\tvalue\nhello\tHallo {0}\n");
        WriteResource("LangData_German_menu.txt", "key\tvalue\ntitle\tMenü {0} von {1}\ntab_title\tReiter\n");
    }
};

}  // namespace

TEST_F(ModuleTexts, KeysSplitIntoModuleAndId) {
    struct Case {
        std::string key;
        std::vector<std::string> args;
        std::string expected;
    };
    // The first part of a key is the module: "menu/tab/title" reads id "tab_title" in module
    // "menu". Unlike GetTextByKey, a bad or unknown key gives back an error text and does not
    // throw.
    const Case cases[] = {
        {"menu/title", {"1", "3"}, "Menu 1 of 3"},
        {"menu/tab/title", {}, "Tab"},  // the id is the rest joined by "_"
        {"default/hello", {"Ann"}, "Hello Ann"},
        {"", {}, "Error : key is null"},
        {"menutitle", {}, "Error : format is error！"},
        {"menu/none", {}, "Dont find language : ->none<-"},
        {"shop/title", {}, "Dont find language : ->title<-"},
    };
    for (const auto& c : cases) EXPECT_EQ(LanguageManager::GetContentByKey(c.key, c.args), c.expected) << c.key;
    EXPECT_TRUE(log_->Contains("多语言key格式错误 ：menutitle"));
    // The returned text names only the id; the module is found in the log alone.
    EXPECT_TRUE(log_->Contains("Dont find language moduleName:->shop<- contentID: ->title<-"));
    // GetContent takes a bare id and reads it from the "default" module.
    EXPECT_EQ(LanguageManager::GetContent("hello", {"Bo"}), "Hello Bo");
}

TEST_F(ModuleTexts, LanguageOutsideTheListFallsBackToTheDefault) {
    // "Klingon" is not in the configured "English|German", so DefaultLanguage is used and is also
    // what CurrentModuleLanguage reports.
    LanguageManager::SetSystemLanguage("Klingon");
    EXPECT_EQ(LanguageManager::GetContent("hello", {"x"}), "Hello x");
    EXPECT_EQ(LanguageManager::CurrentModuleLanguage(), "English");
}

TEST_F(ModuleTexts, LabelFollowsALanguageChange) {
    auto* go = engine::GameObject::Create("Label");
    auto* label = go->AddComponent<engine::Text>();
    auto* lc = go->AddComponent<LanguageComponent>();
    lc->languageKey = "menu/tab/title";
    rt().Step(1);
    EXPECT_EQ(label->text(), "Tab");
    // No step follows: the label has to be updated within this call.
    LanguageManager::SetLanguage("German");
    EXPECT_EQ(label->text(), "Reiter");
}
