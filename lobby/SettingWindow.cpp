/*
 * Runs the settings window and its gift-code box. OnInit finds the children and binds the buttons;
 * OnOpen writes the texts, resets the panels and listens for gift-code answers until OnClose. A
 * typed code goes from OnClickSearch to GiftCodes, and its outcome comes back to ShowOutcome,
 * which shows an error, closes the window or opens the reward panel. A reward then waits in reward
 * and isTicket until AgainBtn or ContinueBtn runs ShowReward. The static address and escaping
 * helpers also serve the rating windows.
 */
#include "lobby/SettingWindow.h"

#include <cstdio>

#include "data/AppInfo.h"
#include "data/UserData.h"
#include "engine/Selectable.h"
#include "framework/ApplicationManager.h"
#include "framework/GameSettings.h"
#include "framework/LanguageManager.h"
#include "framework/LanguageWindow.h"
#include "framework/UIManager.h"
#include "level/LevelUI.h"
#include "lobby/LobbyWindowKit.h"
#include "lobby/GameEntry.h"
#include "lobby/LevelSceneFX.h"
#include "lobby/LobbyServices.h"
#include "lobby/SettingsBridge.h"

namespace {

using lobbyui::OnClick;
using lobbyui::Text;

}  // namespace

void SettingWindow::OnInit() {
    // Each row pairs a reference with its child's name, so a further text needs a row here before
    // OnOpen can fill it.
    const std::pair<engine::Ref<engine::Text>*, const char*> texts[] = {
        {&Setting_title, "Setting_title"},     {&Setting_sound, "Setting_sound"},
        {&Setting_music, "Setting_music"},     {&Setting_rateus, "Setting_rateus"},
        {&Setting_Support, "Setting_Support"}, {&Setting_Facebook, "Setting_Facebook"},
        {&version, "version"},                 {&txtLangeuage, "txtLangeuage"},
        {&tipText, "tipText"},                 {&errorTipText, "errorTipText"},
        {&reward_Text, "reward_Text"}};
    for (const auto& [field, name] : texts) *field = engine::Ref<engine::Text>(GetText(name));
    // Two names differ from their fields: rewardObj is the child "Reward" and bgImgObj the child
    // "Panel".
    const std::pair<engine::Ref<engine::GameObject>*, const char*> objects[] = {
        {&MusicClose, "MusicClose"},       {&SFXClose, "SFXClose"},   {&searchButtonObj, "searchButtonObj"},
        {&rewardObj, "Reward"},            {&bgImgObj, "Panel"},      {&rewardImgObj, "rewardImgObj"}};
    for (const auto& [field, name] : objects) *field = engine::Ref<engine::GameObject>(GetObject(name));
    DuiHuanMaInput = engine::Ref<engine::InputField>(GetInputField("DuiHuanMaInput"));

    OnClick(this, GetButton("MusicBtn"), &SettingWindow::OnClickMusic);
    OnClick(this, GetButton("SFXBtn"), &SettingWindow::OnClickSFX);
    OnClick(this, GetButton("LanguageBtn"), &SettingWindow::OnLanguageClickCB);
    OnClick(this, GetButton("FacebookBtn"), &SettingWindow::OnClickFacebook);
    OnClick(this, GetButton("RateBtn"), &SettingWindow::OnClickRateus);
    OnClick(this, GetButton("SupportBtn"), &SettingWindow::OnClickSupport);
    OnClick(this, GetButton("searchButtonObj"), &SettingWindow::OnClickSearch);
    OnClick(this, GetButton("AgainBtn"), &SettingWindow::OnAgainClickCB);
    OnClick(this, GetButton("ContinueBtn"), &SettingWindow::OnContinueClickCB);
    OnClick<UIWindowBase>(this, GetButton("CloseBtn"), &UIWindowBase::OnClickClose);
    OnClick<UIWindowBase>(this, GetButton("Bg"), &UIWindowBase::OnClickNull);
}

void SettingWindow::OnOpen() {
    SettingsBridge::Get().SendSupportProfile();
    // The texts are looked up at each opening, so a language chosen since the last one shows.
    levelui::SetText(Setting_title.Get(), Text("Setting_title"));
    levelui::SetText(Setting_sound.Get(), Text("Setting_sound"));
    levelui::SetText(Setting_music.Get(), Text("Setting_music"));
    levelui::SetText(Setting_rateus.Get(), Text("Setting_rateus"));
    levelui::SetText(Setting_Support.Get(), Text("Setting_Support"));
    levelui::SetText(txtLangeuage.Get(), Text("Language"));
    // Tips left from an earlier visit are hidden before a waiting answer can show a new one below.
    if (tipText) levelui::SetActive(tipText->gameObject(), false);
    if (errorTipText) levelui::SetActive(errorTipText->gameObject(), false);
    // The placeholder need not be a Text; if it is something else, the cast gives null and the
    // hint is not written.
    if (auto* input = DuiHuanMaInput.Get())
        if (auto* holder = dynamic_cast<engine::Text*>(input->placeholder())) levelui::SetText(holder, Text("Duihuanma_GA"));
    const bool loggedIn = LobbyServices::Social().IsLoggedIn();
    // The label names what a press will do, so a logged-in player reads the logout text.
    levelui::SetText(Setting_Facebook.Get(), Text(loggedIn ? "FBLoginOut" : "FBLoginIn"));
    // The redeem button says what it does whether or not the player is
    // logged in.
    levelui::SetText(GetText("searchText"), Text("Search"));
    levelui::SetText(version.Get(), data::AppInfo::Version());
    ShowPanel(false);
    Refresh();

    // An answer that came while the settings were shut is shown now; one that
    // comes while they are open is shown at once.
    const engine::Ref<SettingWindow> self(this);
    GiftCodes::SetListener([self] {
        if (SettingWindow* w = self.Get())
            if (auto outcome = GiftCodes::TakeOutcome()) w->ShowOutcome(*outcome);
    });
    // Has to follow the resets above: a later ShowPanel(false) would hide the reward panel that
    // this may open.
    if (auto outcome = GiftCodes::TakeOutcome()) ShowOutcome(*outcome);
}

// With the listener gone, a late answer waits for the next OnOpen to take it.
void SettingWindow::OnClose() { GiftCodes::SetListener({}); }

// The marks mean "off", so each is active while its setting is false. They are read back from
// GameEntry, so this has to run after a setting changes.
void SettingWindow::Refresh() {
    levelui::SetActive(MusicClose.Get(), !GameEntry::GetMusic());
    levelui::SetActive(SFXClose.Get(), !GameEntry::GetSFX());
}

void SettingWindow::OnClickMusic() {
    GameEntry::SetMusic();
    Refresh();
}

void SettingWindow::OnClickSFX() {
    GameEntry::SetSFX();
    Refresh();
}

void SettingWindow::OnLanguageClickCB() { UIManager::OpenUIWindow<LanguageWindow>(); }

std::string SettingWindow::StorePageURL() {
    return GameSettings::Get("storeAddress") + "/store/apps/details?id=" +
           MyEscapeURL(GameSettings::Get("storePackageName"));
}

void SettingWindow::OnClickRateus() {
    // The desktop stands in for the phone: its URL opener shows the page.
    if (GameSettings::Get("storeAddress").empty()) return;
    SettingsBridge::Get().OpenURL(StorePageURL());
}

void SettingWindow::OnClickSupport() { SettingsBridge::Get().ShowFAQs(UserData::Instance().GetUserSelectLevel()); }

void SettingWindow::OnClickFacebook() {
    // Asked again here, since the login may have changed after OnOpen wrote the label. Login or
    // logout starts once the window has been told to close.
    const bool loggedIn = LobbyServices::Social().IsLoggedIn();
    UIManager::CloseUIWindow(this, true);
    if (loggedIn) LobbyServices::Social().Logout();
    else LobbyServices::Social().Login();
}

void SettingWindow::OnClickSearch() {
    // A missing input field counts as an empty code.
    const std::string code = DuiHuanMaInput ? DuiHuanMaInput->text() : std::string();
    // A developer types the answer he wants to see credited.
    if (ApplicationManager::appMode() == AppMode::Developing) {
        GiftCodes::AnswerTyped(code);
        return;
    }
    if (!GiftCodes::Matches(code)) {
        // Not a code: nothing goes out, the player sees how one looks.
        if (errorTipText) {
            levelui::SetActive(errorTipText->gameObject(), true);
            levelui::SetText(errorTipText.Get(), Text("Duihuanma_GA"));
        }
        return;
    }
    // The outcome is not returned here; it reaches ShowOutcome through the listener, or at the
    // next opening if the window has closed.
    GiftCodes::Send(code);
}

// Hands the raw answer on and shows nothing itself; the listener set in OnOpen brings the outcome
// back.
void SettingWindow::UseGameCodeResult(const std::string& result) {
    GiftCodes::Answer(result);
}

// Switches both panels together, so the settings and the reward are not shown at once.
void SettingWindow::ShowPanel(bool rewardShown) {
    levelui::SetActive(rewardObj.Get(), rewardShown);
    levelui::SetActive(bgImgObj.Get(), !rewardShown);
}

// The key names a text and is not the message itself. The input is emptied, so the next code
// starts from a blank field.
void SettingWindow::ShowError(const std::string& key) {
    ShowPanel(false);
    if (errorTipText) {
        levelui::SetActive(errorTipText->gameObject(), true);
        levelui::SetText(errorTipText.Get(), Text(key.c_str()));
    }
    if (DuiHuanMaInput) DuiHuanMaInput->SetText("");
}

void SettingWindow::ShowOutcome(const GiftCodeOutcome& outcome) {
    // A reward is the one kind that goes on past the switch. A shop row closes the window without
    // opening the reward panel.
    switch (outcome.kind) {
        case GiftCodeOutcome::Kind::None: return;
        case GiftCodeOutcome::Kind::Error: return ShowError(outcome.errorKey);
        case GiftCodeOutcome::Kind::ShopRow:
            ShowPanel(false);
            UIManager::CloseUIWindow(this, true);
            return;
        case GiftCodeOutcome::Kind::Reward: break;
    }
    if (errorTipText) levelui::SetActive(errorTipText->gameObject(), false);
    ShowPanel(true);
    sku_res = outcome.sku_res;
    // A count of 5 reads "+5". Text and picture show the latest outcome, even when an earlier one
    // is still waiting.
    levelui::SetText(reward_Text.Get(), "+" + std::to_string(outcome.count));
    if (auto* img = rewardImgObj ? rewardImgObj->GetComponent<engine::Image>() : nullptr) {
        img->SetSprite(outcome.picture);
        img->SetNativeSize();
    }
    // Added to what is waiting and not put in its place, so a second answer before ShowReward does
    // not wipe out the first.
    isTicket = isTicket || outcome.isTicket;
    reward.insert(reward.end(), outcome.reward.begin(), outcome.reward.end());
}

void SettingWindow::ShowReward() {
    if (LevelSceneFX* fx = LevelSceneFX::Instance()) {
        if (isTicket) fx->AddTickey(true);
        else if (!reward.empty()) fx->GiveProps(reward, 1, nullptr, nullptr);
    }
    // Emptied so that another press cannot hand over the same reward again.
    reward.clear();
    isTicket = false;
    ShowPanel(false);
}

// The window stays open and ShowReward brings the settings panel back, ready for another code.
void SettingWindow::OnAgainClickCB() { ShowReward(); }

void SettingWindow::OnContinueClickCB() {
    // ShowReward uses members after this call, so the window object must stay alive until the
    // handler returns.
    UIManager::CloseUIWindow(this, true);
    ShowReward();
}

std::string SettingWindow::GetEmail() {
    // The desktop is no iPhone: the address of every other platform.
    return GameSettings::Get("supportEmail");
}

std::string SettingWindow::MyEscapeURL(const std::string& text) {
    std::string out;
    // The bytes are unsigned because a negative char would widen to a negative int and print as
    // eight hex digits. An e with an acute accent, C3 A9 in UTF-8, becomes "%C3%A9".
    for (const unsigned char c : text) {
        // Spelled-out ranges keep the result independent of the locale, unlike isalnum. A tilde is
        // not in the set and becomes "%7E".
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '*') {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            // Form encoding writes a space as "+", which mail apps show as a
            // plus sign.
            out += "%20";
        } else {
            // Room for the percent sign, two hex digits and the closing zero. "&" becomes "%26",
            // so it cannot split a link's query.
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        }
    }
    return out;
}
