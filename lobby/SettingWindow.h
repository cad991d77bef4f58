#pragma once
// The settings, opened by the lobby's settings button: the music and sound
// switches, the language choice, the social login, the store page, the
// support pages, the app's version and the gift-code box with its reward
// panel (whose leaving flies the reward to the lobby).
//
// Children: Bg; Panel (bgImgObj) with the texts Setting_title,
// Setting_sound, Setting_music, version, tipText, errorTipText, the buttons
// MusicBtn (mark MusicClose), SFXBtn (mark SFXClose), LanguageBtn (text
// txtLangeuage), FacebookBtn (Setting_Facebook), RateBtn (Setting_rateus),
// SupportBtn (Setting_Support), searchButtonObj (text searchText), CloseBtn
// and the input field DuiHuanMaInput; Reward (rewardObj) with rewardImgObj,
// reward_Text, AgainBtn and ContinueBtn.
#include <string>
#include <vector>

#include "engine/Graphic.h"
#include "framework/UIWindowBase.h"
#include "lobby/LobbyWindowKit.h"
#include "lobby/GiftCodes.h"

namespace engine {
class InputField;
}

class SettingWindow : public UIWindowBase {
public:
    engine::Ref<engine::GameObject> MusicClose, SFXClose;
    engine::Ref<engine::Text> Setting_title, Setting_sound, Setting_music, Setting_rateus, Setting_Support,
        Setting_Facebook, version, txtLangeuage;
    engine::Ref<engine::InputField> DuiHuanMaInput;
    engine::Ref<engine::GameObject> searchButtonObj;
    engine::Ref<engine::Text> tipText, errorTipText;
    std::string C = GiftCodes::Pattern;
    engine::Ref<engine::GameObject> rewardObj, bgImgObj;
    engine::Ref<engine::Text> reward_Text;
    engine::Ref<engine::GameObject> rewardImgObj;
    bool isTicket = false;
    std::vector<RewardObj> reward;
    std::string sku_res;

    void Refresh();
    void OnClickMusic();
    void OnClickSFX();
    void OnLanguageClickCB();
    void OnClickRateus();
    void OnClickSupport();
    void OnClickFacebook();
    void OnClickSearch();
    void UseGameCodeResult(const std::string& result);
    void OnAgainClickCB();
    void OnContinueClickCB();
    void ShowReward();

    // The support mail address (a setting).
    static std::string GetEmail();
    // The text form-URL-encoded in UTF-8, spaces as "%20".
    static std::string MyEscapeURL(const std::string& text);
    // The app's page in the store.
    static std::string StorePageURL();

    void OnInit() override;
    void OnOpen() override;
    void OnClose() override;
    void OnRefresh() override {}
    LOBBY_STANDARD_ANIMS

private:
    void ShowOutcome(const GiftCodeOutcome& outcome);
    void ShowError(const std::string& key);
    void ShowPanel(bool rewardShown);
};
