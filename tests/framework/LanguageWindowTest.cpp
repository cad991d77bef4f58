/*
 * Opens the language window from its shipped layout, clicks its buttons by object path and checks
 * the stored code, the calls made to the support and entry services, and the column numbers the
 * window reports for five tables. The fixture supplies the layout and a title text per code, so
 * both must be in place before a window opens. Tests that watch the services install the recording
 * ones first; without them the default scene change runs. Columns that were found stay cached, so
 * several tests read, store and read again to show when the record is consulted.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "WindowFixture.h"
#include "engine/Input.h"
#include "engine/Sprite.h"
#include "framework/LanguageManager.h"
#include "framework/LanguageWindow.h"
#include "framework/RecordManager.h"
#include "framework/testing/RecordingServices.h"

namespace {

// In column order: EN is language column 1 and JP is 10. The codes are also object names in the
// layout, since ButtonPath builds on them.
const std::vector<std::string> kCodes = {"EN", "CN", "CNC", "ES", "PT", "FR", "BE", "DE", "ITA", "JP"};

class LanguageWindowTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        CopyShipped("UI/LanguageWindow/LanguageWindow.json");
        auto texts = std::make_shared<MapLanguageTextSource>();
        // Each title carries its code, so the text on screen shows which column was read.
        for (const auto& code : kCodes) texts->Set("Language", code, "Language " + code);
        LanguageManager::SetTextSource(texts);
    }

    static LanguageWindow* OpenWindow() { return UIManager::OpenUIWindow<LanguageWindow>(); }
    static std::string ButtonPath(const std::string& code) {
        return "UIManager/DefaultUI/Canvas/Normal/LanguageWindow/Root/" + code + "/Button";
    }
    static void Store(const std::string& code) { RecordManager::SaveRecord("UserData", "Language", code); }

    // One reading of all five tables. The defaulted comparison lets a whole row be checked at
    // once.
    struct Columns {
        int language, plotList, plotTalk, plotExpression, plotItem;
        bool operator==(const Columns&) const = default;
    };
    // Reading is not neutral: a column that is found gets cached, so a code stored afterwards
    // stays unseen until a reset or a choice in the window.
    static Columns Read() {
        return {LanguageWindow::GetLanguageType(), LanguageWindow::GetPlotListType(), LanguageWindow::GetPlotTalkType(),
                LanguageWindow::GetPlotExpressionType(), LanguageWindow::GetPlotItemType()};
    }

    // Records calls only after Install; tests that skip it run with the default services.
    RecordingServices services;
};

}  // namespace

// ---- opening ---------------------------------------------------------------------

class MarksTheStoredCode : public LanguageWindowTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(MarksTheStoredCode, OnlyTheStoredCodesButtonLooksSelected) {
    const std::string stored = GetParam();
    if (!stored.empty()) Store(stored);
    // With nothing stored the window marks English.
    const std::string selected = stored.empty() ? "EN" : stored;
    LanguageWindow* w = OpenWindow();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->arrBT.size(), kCodes.size());
    // All ten buttons are visited, so a second button left highlighted fails as well as a missing
    // highlight.
    for (const auto& code : kCodes) {
        engine::GameObject* button = engine::GameObject::Find(ButtonPath(code));
        ASSERT_NE(button, nullptr) << code;
        const bool on = code == selected;
        EXPECT_EQ(button->GetComponent<engine::Image>()->sprite(),
                  engine::Sprite::Load(on ? w->spriteSelect : w->spriteNormal))
            << code;
        // The outline sits on the "Text" child, while the sprite above belongs to the button
        // itself.
        auto* outline = button->transform()->Find("Text")->gameObject()->GetComponent<engine::Outline>();
        EXPECT_EQ(outline->effectColor, on ? w->colSelect : w->colNormal) << code;
    }
}

INSTANTIATE_TEST_SUITE_P(Stored, MarksTheStoredCode, ::testing::Values("", "CN", "JP"));

// ---- choosing --------------------------------------------------------------------

TEST_F(LanguageWindowTest, PressingTheStoredLanguageOnlyClosesTheWindow) {
    services.Install();
    LanguageWindow* w = OpenWindow();
    rt().Step(1);
    // Nothing is stored, so EN already counts as the current language.
    engine::Automation::Click(ButtonPath("EN"));
    EXPECT_EQ(w->windowStatus, UIWindowBase::WindowStatus::Close);
    // The window is kept hidden for reuse; choosing another language destroys it instead.
    EXPECT_EQ(UIManager::GetHideUIs("LanguageWindow").size(), 1u);
    // Getting the fallback "absent" back proves that no code was written, not even "EN".
    EXPECT_EQ(RecordManager::GetStringRecord("UserData", "Language", "absent"), "absent");
    EXPECT_TRUE(services.entry->sceneChanges.empty());
    EXPECT_TRUE(services.shop->supportLanguages.empty());
}

// One row: the code pressed, the code support is told, and the five columns expected afterwards.
// PrintTo makes a failing case show its code.
struct Choice {
    std::string code, support;
    int language, plotList, plotTalk, plotExpression, plotItem;
    friend void PrintTo(const Choice& c, std::ostream* os) { *os << c.code; }
};

class ChoosingALanguage : public LanguageWindowTest, public ::testing::WithParamInterface<Choice> {};

TEST_P(ChoosingALanguage, StoresItTellsSupportRestartsAtTheFirstSceneAndDestroysEveryWindow) {
    const Choice c = GetParam();
    services.Install();
    // Fills the caches with English on purpose; the Read after the click then passes only if the
    // choice dropped them.
    EXPECT_EQ(Read(), (Columns{1, 3, 4, 3, 1}));  // EN, now cached
    WriteWindow("Other", "Fixed");  // under the language window
    Open("Other");
    // The reference turns false once the window is destroyed, where a raw pointer would dangle.
    engine::Ref<LanguageWindow> w(OpenWindow());
    rt().Step(1);

    engine::Automation::Click(ButtonPath(c.code));
    EXPECT_EQ(RecordManager::GetStringRecord("UserData", "Language", ""), c.code);
    EXPECT_EQ(services.shop->supportLanguages, (std::vector<std::string>{c.support}));
    EXPECT_EQ(services.entry->sceneChanges, (std::vector<std::string>{"MainScene"}));
    EXPECT_EQ(Read(), (Columns{c.language, c.plotList, c.plotTalk, c.plotExpression, c.plotItem}));
    EXPECT_EQ(UIManager::GetUI("LanguageWindow"), nullptr);
    EXPECT_EQ(UIManager::GetUI("Other"), nullptr);
    // The manager has already forgotten both windows; their objects are checked a step later,
    // which leaves room for deferred destruction.
    rt().Step(1);
    EXPECT_FALSE(w);
    EXPECT_EQ(engine::GameObject::Find("UIManager/DefaultUI/Canvas/Fixed/Other"), nullptr);
}

// The tables order their columns differently, so one number cannot be derived from another: CN is
// 2 in the language table but 10 for plot items, and CNC is 3 and 2.
INSTANTIATE_TEST_SUITE_P(Codes, ChoosingALanguage,
                         ::testing::Values(Choice{"CNC", "zh_TW", 3, 4, 5, 9, 2}, Choice{"CN", "zh_CN", 2, 2, 3, 2, 10},
                                           Choice{"JP", "jp", 10, 11, 12, 11, 9}, Choice{"BE", "be", 7, 8, 9, 7, 6},
                                           Choice{"ITA", "ita", 9, 10, 11, 10, 8}));

TEST_F(LanguageWindowTest, ACodeThatNamesNoColumnGivesZeroAndIsNotCached) {
    Store("XX");
    EXPECT_EQ(Read(), (Columns{0, 0, 0, 0, 0}));
    EXPECT_EQ(Read(), (Columns{0, 0, 0, 0, 0}));
    // Nothing was cached, so a code stored behind the window's back is found.
    Store("DE");
    EXPECT_EQ(Read(), (Columns{8, 9, 10, 8, 7}));
    // Now cached: only ResetLanguage reads the stored code again.
    Store("FR");
    // The item column for FR is 5; 7 is still the one cached for DE.
    EXPECT_EQ(Read().plotItem, 7);
    LanguageWindow::ResetLanguage();
    EXPECT_EQ(Read(), (Columns{6, 7, 8, 6, 5}));
}

TEST_F(LanguageWindowTest, SupportDeskCodes) {
    // Case does not matter for "cnc", and codes without a special form are lowered, as "ITA" to
    // "ita".
    const std::pair<const char*, const char*> cases[] = {
        {"CNC", "zh_TW"}, {"cnc", "zh_TW"}, {"CN", "zh_CN"}, {"EN", "en"}, {"ITA", "ita"}, {"BE", "be"}};
    for (const auto& [code, expected] : cases) EXPECT_EQ(LanguageWindow::getAIHelpLangCode(code), expected) << code;
}

TEST_F(LanguageWindowTest, WithoutTheEntryTheDefaultSeamLoadsTheFirstScene) {
    WriteFile(assetsDir_ / "Scenes" / "MainScene.json", R"({"objects": [{"name": "FirstSceneMarker"}]})");
    // The scene file and its registration have to exist before the choice below asks for the
    // scene.
    rt().RegisterScene("MainScene");
    engine::GameObject* root = UIManager::UIRoot();
    LanguageWindow* w = OpenWindow();
    rt().Step(1);
    // Calls the handler directly, without a click. The scene is checked only after the next step.
    w->OnSelectClickCB("FR");
    rt().Step(1);
    EXPECT_EQ(rt().activeScene(), "MainScene");
    EXPECT_EQ(ApplicationManager::SceneName(), "MainScene");
    EXPECT_NE(engine::GameObject::Find("FirstSceneMarker"), nullptr);
    // The UI root outlives the scene change, although the window under it does not.
    EXPECT_EQ(UIManager::UIRoot(), root);
    EXPECT_EQ(LanguageWindow::GetLanguageType(), 6);
    // Zero hidden windows: it was destroyed, not put aside for reuse.
    EXPECT_EQ(UIManager::GetHideUIs("LanguageWindow").size(), 0u);
}

TEST_F(LanguageWindowTest, TheCloseButtonClosesWithTheExitAnimation) {
    LanguageWindow* w = OpenWindow();
    rt().Step(1);
    EXPECT_EQ(w->GetText("Title")->text(), "Language EN");
    engine::Automation::Click("UIManager/DefaultUI/Canvas/Normal/LanguageWindow/Root/Close");
    // Checked straight after the click, with no step in between.
    EXPECT_EQ(w->windowStatus, UIWindowBase::WindowStatus::Close);
    EXPECT_FALSE(w->gameObject()->activeSelf());
}
