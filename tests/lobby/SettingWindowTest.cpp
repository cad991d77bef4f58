// The settings window as a player uses it: opened from the lobby's settings
// button, its switches and buttons pressed through their paths.
#include "SettingWindowFixture.h"

#include "data/AppInfo.h"
#include "engine/RectTransform.h"

using namespace lobbytest;

namespace {

// A reference to the fixture's prefix, so there is one string to change if the window moves.
const std::string& kWin = kSettingWin;

// Login and Logout are noted but do not change loggedIn; a test sets that flag itself when it
// wants the window to see the other state.
class RecordingSocial : public LobbySocial {
public:
    bool loggedIn = false;
    std::vector<std::string> calls;
    bool IsLoggedIn() override { return loggedIn; }
    void Login() override { calls.push_back("Login"); }
    void Logout() override { calls.push_back("Logout"); }
};

class SettingWindowTest : public SettingWindowFixture {
protected:
    // The base puts the recording bridge in place, and the social service is added to it.
    void Prepare() override {
        SettingWindowFixture::Prepare();
        social = std::make_shared<RecordingSocial>();
        LobbyServices::SetSocial(social);
    }

    std::shared_ptr<RecordingSocial> social;
};

TEST_F(SettingWindowTest, TheSettingsButtonOpensTheWindowWithItsCaptions) {
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(Open());
    EXPECT_EQ(TextAt("Panel/Setting_title"), T("Setting_title"));
    EXPECT_EQ(TextAt("Panel/MusicBtn/Setting_music"), T("Setting_music"));
    EXPECT_EQ(TextAt("Panel/SFXBtn/Setting_sound"), T("Setting_sound"));
    EXPECT_EQ(TextAt("Panel/LanguageBtn/txtLangeuage"), T("Language"));
    EXPECT_EQ(TextAt("Panel/FacebookBtn/Setting_Facebook"), T("FBLoginIn"));
    EXPECT_EQ(TextAt("Panel/searchButtonObj/searchText"), T("Search"));
    EXPECT_EQ(TextAt("Panel/version"), data::AppInfo::Version());
    EXPECT_FALSE(Shown("Panel/errorTipText"));
    EXPECT_FALSE(Shown("Panel/tipText"));
    EXPECT_FALSE(Shown("Reward"));
    // Opening the window makes exactly one bridge call; a second profile sent, or any other call,
    // would fail here.
    EXPECT_EQ(bridge->calls, std::vector<std::string>{"SendSupportProfile"});
}

TEST_F(SettingWindowTest, TheSoundSwitchesAndTheirMarks) {
    ASSERT_TRUE(Settle());
    // The getter is held as a plain function pointer, so one loop body can serve both the music
    // and the sound switch.
    struct Case { const char* btn; const char* mark; const char* word; bool (*on)(); };
    const Case cases[] = {{"Panel/MusicBtn", "Panel/MusicBtn/MusicClose", "Panel/MusicBtn/Setting_music", &GameEntry::GetMusic},
                          {"Panel/SFXBtn", "Panel/SFXBtn/SFXClose", "Panel/SFXBtn/Setting_sound", &GameEntry::GetSFX}};
    // Bottom and top of a part of the button, in the button's units.
    auto span = [](engine::GameObject* go) {
        // The rect is measured from the part's pivot and the local position from its parent, so
        // their sum is in the button's units. A part 40 high with a centred pivot at y = 10 spans
        // -10 to 30. Mark and word are both children of the same button, which makes their spans
        // comparable.
        auto* r = go->GetComponent<engine::RectTransform>();
        const float y = r->localPosition().y;
        return std::pair{y + r->rect().y, y + r->rect().yMax()};
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.btn);
        // Off before the window opens: the mark shows at once.
        if (c.on()) (std::string(c.btn) == "Panel/MusicBtn" ? GameEntry::SetMusic() : GameEntry::SetSFX());
        // The two setters take no value and switch the setting over, so they are called just when
        // it is on; this makes sure it is off before the window opens.
        ASSERT_FALSE(c.on());
        ASSERT_TRUE(Open());
        EXPECT_TRUE(Shown(c.mark));
        // The mark lies under the word, never across it.
        const auto mark = span(engine::GameObject::Find(kWin + c.mark));
        const auto word = span(engine::GameObject::Find(kWin + c.word));
        EXPECT_LE(mark.second, word.first);
        ClickAndWait(kWin + c.btn);
        EXPECT_TRUE(c.on());
        EXPECT_FALSE(Shown(c.mark));
        // The second press brings the setting back to off, the state that the checks after the
        // loop expect of both switches.
        ClickAndWait(kWin + c.btn);
        EXPECT_FALSE(c.on());
        EXPECT_TRUE(Shown(c.mark));
        // The window has to go before the next pass, which presses the lobby's settings button to
        // open it again.
        ClickAndWait(kWin + "Panel/CloseBtn", 30);
        EXPECT_EQ(Window(), nullptr);
    }
    // Both kept in the store: a new start reads them back.
    EXPECT_FALSE(GameEntry::GetMusic());
    EXPECT_FALSE(GameEntry::GetSFX());
}

TEST_F(SettingWindowTest, LanguageRateSupportAndTheSocialButton) {
    ASSERT_TRUE(Settle());
    U().SetUserLevel(6);
    ASSERT_TRUE(Open());
    ClickAndWait(kWin + "Panel/RateBtn");
    EXPECT_EQ(bridge->urls, std::vector<std::string>{"https://play.google.com/store/apps/details?id=com.swapstead.game"});
    ClickAndWait(kWin + "Panel/SupportBtn");
    // The stored level is 6 and the call carries 7, the level the player is on now.
    EXPECT_EQ(bridge->calls.back(), "ShowFAQs 7");
    ClickAndWait(kWin + "Panel/LanguageBtn", 30);
    UIWindowBase* language = UIManager::s_UIStackManager()->GetLastUI(UIType::Normal);
    ASSERT_NE(language, nullptr);
    EXPECT_EQ(language->UIName(), "LanguageWindow");
    // The language window lies over the settings; it is closed, with two frames to go in, so that
    // the next press reaches the settings window's button.
    UIManager::CloseUIWindow(language, false);
    rt().Step(2);

    // Logged out: the button logs in, and the window goes.
    ClickAndWait(kWin + "Panel/FacebookBtn", 30);
    EXPECT_EQ(Window(), nullptr);
    // The recorder's Login did not change the state, so it is set here, before the window opens
    // again and writes its caption.
    social->loggedIn = true;
    ASSERT_TRUE(Open());
    EXPECT_EQ(TextAt("Panel/FacebookBtn/Setting_Facebook"), T("FBLoginOut"));
    ClickAndWait(kWin + "Panel/FacebookBtn", 30);
    EXPECT_EQ(social->calls, (std::vector<std::string>{"Login", "Logout"}));
}

}  // namespace

namespace {

class SettingUrlTest : public SettingWindowTest {
protected:
    // The order matters: the base installs the recording bridge, and Set(nullptr) must come after
    // it to take that bridge out again. Addresses then go through the lobby's own checks, and the
    // opener sees the ones that pass.
    void Prepare() override {
        SettingWindowTest::Prepare();
        SettingsBridge::Set(nullptr);  // the lobby's own bridge, with an opener that records
        SettingsBridge::SetUrlOpener([this](const std::string& url) { opened.push_back(url); });
    }
    std::vector<std::string> opened;
};

TEST_F(SettingUrlTest, OnlyOurOwnPagesAndMailsReachTheSystemsOpener) {
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(Open());
    ClickAndWait(kWin + "Panel/RateBtn");
    EXPECT_EQ(opened, std::vector<std::string>{"https://play.google.com/store/apps/details?id=com.swapstead.game"});
    // None of these five may be passed on: other schemes, a plain http page, and text that merely
    // contains an https address.
    for (const char* url : {"file:///etc/passwd", "http://example.com", "javascript:alert(1)", "-a https://x", ""})
        SettingsBridge::Get().OpenURL(url);
    SettingsBridge::Get().OpenURL("mailto:support@swapstead.example?subject=x");
    // Two in all: the store page from the rate button and the mail just opened, so the five in the
    // loop added nothing.
    EXPECT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened.back(), "mailto:support@swapstead.example?subject=x");
}

}  // namespace
