// Every level window, the level's HUD and its settings menu laid out in each
// of the ten languages: every label the player sees holds its text inside its
// rectangle at its font size (no best fit shrinks it), and no word of a
// language that spaces its words is cut between its letters.
#include "LevelFixture.h"
#include "TextFit.h"

#include <functional>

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

class WindowTextFitTest : public LevelSceneTest {};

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
    for (const char* lang : testsupport::kLanguages) {
        LanguageManager::ChangeLanguage(lang);
        rt().Step(1);
        testsupport::LabelMisfits(g->gameObject(), lang, misfits);  // the HUD, the booster bar and the settings menu
        for (const auto& [name, open] : windows) {
            SCOPED_TRACE(std::string(name) + " in " + lang);
            auto* w = open();
            ASSERT_NE(w, nullptr) << name;
            rt().Step(30);  // past the enter animation and the texts filled in after it
            testsupport::LabelMisfits(w->gameObject(), lang, misfits);
            UIManager::CloseAllUI(false);
            rt().Step(1);
        }
    }
    LanguageManager::ChangeLanguage("EN");
    EXPECT_EQ(StringUtils::Join(misfits, "\n"), "");
}
