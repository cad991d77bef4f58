// The lobby laid out in each of the ten languages: its top bar, its buttons
// and the play window its Play button opens hold every label inside its
// rectangle.
#include "LobbyFixture.h"
#include "TextFit.h"

#include "framework/LanguageManager.h"

using namespace lobbytest;

namespace {

class LobbyTextFitTest : public LobbyTest {};

}  // namespace

TEST_F(LobbyTextFitTest, EveryLabelOfTheLobbyFitsInEveryLanguage) {
    std::vector<std::string> misfits;
    for (const char* lang : testsupport::kLanguages) {
        LanguageManager::ChangeLanguage(lang);
        rt().Step(2);
        testsupport::LabelMisfits(engine::GameObject::Find("LevelSceneCanvas"), lang, misfits);
        ClickAndWait("LevelSceneCanvas/Pages/Content/MainPage/PlayButton", 30);
        auto* play = UIManager::GetUI("PlayWindow");
        ASSERT_NE(play, nullptr) << lang;
        testsupport::LabelMisfits(play->gameObject(), lang, misfits);
        UIManager::CloseAllUI(false);
        rt().Step(2);
    }
    LanguageManager::ChangeLanguage("EN");
    EXPECT_EQ(StringUtils::Join(misfits, "\n"), "");
}
