// Every level window, the level's HUD and its settings menu laid out in each
// of the ten languages: every label the player sees holds its text inside its
// rectangle at its font size (no best fit shrinks it), and no word of a
// language that spaces its words is cut between its letters.
#include "LevelFixture.h"

#include <functional>
#include <sstream>

#include "engine/Graphic.h"
#include "engine/RectTransform.h"
#include "framework/LanguageManager.h"
#include "level/BuyMoveWindow.h"
#include "level/BuyPropWindow.h"
#include "level/ExitGameWindow.h"
#include "level/GamePauseWindow.h"
#include "level/LianshengWindow.h"
#include "level/PlayWindow.h"
#include "level/PropShowTipsWindow.h"
#include "level/PropUnlockWindow.h"
#include "level/RePlayWindow.h"
#include "level/ReadyGoWindow.h"
#include "level/TipWinWindow.h"
#include "level/WinWindow.h"

using namespace leveltest;

namespace {

const char* const kLanguages[] = {"EN", "CN", "CNC", "ES", "PT", "FR", "BE", "DE", "ITA", "JP"};

bool SpacesWords(const std::string& lang) { return lang != "CN" && lang != "CNC" && lang != "JP"; }

std::string PathOf(const engine::GameObject* go) {
    std::string p = go->name();
    for (auto* t = go->transform()->parent(); t; t = t->parent()) p = t->gameObject()->name() + "/" + p;
    return p;
}

class WindowTextFitTest : public LevelSceneTest {
protected:
    // A word's width at the label's own size and style: measured on the label
    // itself, its text put back after.
    static float WordWidth(engine::Text& t, const std::string& word) {
        const std::string text = t.text();
        t.SetText(word);
        const float w = t.preferredWidth();
        t.SetText(text);
        return w;
    }

    // Labels of `root` that are shown and do not hold their text.
    void Check(engine::GameObject* root, const std::string& lang, std::vector<std::string>& out) {
        for (auto* t : root->GetComponentsInChildren<engine::Text>()) {
            if (t->text().empty() || !t->enabled()) continue;
            const auto r = t->rectTransform()->rect();
            const std::string where = PathOf(t->gameObject()) + " '" + t->text() + "' (" + lang + ", size " +
                                      std::to_string(t->fontSize()) + ", box " + std::to_string(static_cast<int>(r.width)) +
                                      " x " + std::to_string(static_cast<int>(r.height)) + ")";
            const bool wraps = t->horizontalOverflow() == engine::Text::HorizontalWrapMode::Wrap;
            if (!wraps && t->preferredWidth() > r.width + 1)
                out.push_back(where + ": " + std::to_string(static_cast<int>(t->preferredWidth())) + " wide");
            if (t->preferredHeight() > r.height + 1)
                out.push_back(where + ": " + std::to_string(static_cast<int>(t->preferredHeight())) + " high");
            if (wraps && SpacesWords(lang)) {
                std::istringstream words(t->text());
                for (std::string w; words >> w;)
                    if (WordWidth(*t, w) > r.width + 1) out.push_back(where + ": the word '" + w + "' is cut");
            }
        }
    }
};

}  // namespace

TEST_F(WindowTextFitTest, EveryLabelOfTheLevelWindowsFitsInEveryLanguage) {
    shop->videoAvailable = true;  // the offers paid by a video show their labels too
    auto* g = StartLevel();
    ASSERT_NE(g, nullptr);
    rt().Step(5);
    const std::vector<std::pair<const char*, std::function<UIWindowBase*()>>> windows = {
        {"PlayWindow", [] { return UIManager::OpenUIWindow<PlayWindow>(); }},
        {"ReadyGoWindow", [g] {
             std::vector<engine::SpritePtr> icons;
             for (auto& icon : g->targetIcon) icons.push_back(icon ? icon->sprite() : nullptr);
             return ReadyGoWindow::Open(g->targetCount, icons, {20, 30, 40, 50});
         }},
        {"PropUnlockWindow", [] { return UIManager::OpenUIWindow<PropUnlockWindow>(); }},
        {"PropUnlock2Window", [] { return UIManager::OpenUIWindow<PropUnlock2Window>(); }},
        {"TipWinWindow", [] { return TipWinWindow::Open({}); }},
        {"WinWindow", [] { return UIManager::OpenUIWindow<WinWindow>(); }},
        {"BuyMoveWindow", [] { return BuyMoveWindow::Open({}); }},
        {"BuyPropWindow", [] { return UIManager::OpenUIWindow<BuyPropWindow>(); }},
        {"RePlayWindow", [] { return UIManager::OpenUIWindow<RePlayWindow>(); }},
        {"PropShowTipsWindow", [] { return UIManager::OpenUIWindow<PropShowTipsWindow>(); }},
        {"GamePauseWindow", [] { return UIManager::OpenUIWindow<GamePauseWindow>(); }},
        {"ExitGameWindow", [] { return UIManager::OpenUIWindow<ExitGameWindow>(); }},
        {"ExitGameLianshengWindow", [] { return UIManager::OpenUIWindow<ExitGameLianshengWindow>(); }},
        {"LianshengWindow", [] { return UIManager::OpenUIWindow<LianshengWindow>(); }},
    };
    std::vector<std::string> misfits;
    for (const char* lang : kLanguages) {
        LanguageManager::ChangeLanguage(lang);
        rt().Step(1);
        Check(g->gameObject(), lang, misfits);  // the HUD, the booster bar and the settings menu
        for (const auto& [name, open] : windows) {
            SCOPED_TRACE(std::string(name) + " in " + lang);
            auto* w = open();
            ASSERT_NE(w, nullptr) << name;
            rt().Step(30);  // past the enter animation and the texts filled in after it
            Check(w->gameObject(), lang, misfits);
            UIManager::CloseAllUI(false);
            rt().Step(1);
        }
    }
    LanguageManager::ChangeLanguage("EN");
    EXPECT_EQ(StringUtils::Join(misfits, "\n"), "");
}
