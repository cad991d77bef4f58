#pragma once
// The lobby with a scripted settings bridge, and the settings window's parts
// by path, as the settings and gift-code tests press and read them.
#include "LobbyFixture.h"

#include "engine/Selectable.h"
#include "framework/LanguageManager.h"
#include "framework/UIStackManager.h"
#include "lobby/SettingWindow.h"
#include "lobby/testing/RecordingSettingsBridge.h"

namespace lobbytest {

inline constexpr const char* kSettingsBtn = "LevelSceneCanvas/Pages/Content/MainPage/LeftUI/Setting";
inline const std::string kSettingWin = "UIManager/DefaultUI/Canvas/Normal/SettingWindow/";

class SettingWindowFixture : public LobbyTest {
protected:
    void Prepare() override {
        bridge = std::make_shared<RecordingSettingsBridge>();
        SettingsBridge::Set(bridge);
    }
    // The settings when they are the open window on top.
    SettingWindow* Window() {
        return dynamic_cast<SettingWindow*>(UIManager::s_UIStackManager()->GetLastUI(UIType::Normal));
    }
    bool Open() {
        ClickAndWait(kSettingsBtn, 30);
        return Window() != nullptr;
    }
    engine::GameObject* At(const std::string& path) { return engine::GameObject::Find(kSettingWin + path); }
    bool Shown(const std::string& path) {
        engine::GameObject* go = At(path);
        return go && go->activeInHierarchy();
    }
    std::string TextAt(const std::string& path) {
        engine::GameObject* go = At(path);
        auto* t = go ? go->GetComponent<engine::Text>() : nullptr;
        return t ? t->text() : "?";
    }
    // Types the code into the emptied box and presses the redeem button.
    void Redeem(const std::string& code) {
        At("Panel/DuiHuanMaInput")->GetComponent<engine::InputField>()->SetText("");
        engine::Automation::Click(kSettingWin + "Panel/DuiHuanMaInput");
        rt().Step(1);
        engine::Automation::Type(code);
        ClickAndWait(kSettingWin + "Panel/searchButtonObj");
    }
    std::string ErrorLine() { return Shown("Panel/errorTipText") ? TextAt("Panel/errorTipText") : ""; }
    static std::string T(const char* key) { return LanguageManager::GetTextByKey(key); }

    std::shared_ptr<RecordingSettingsBridge> bridge;
};

}  // namespace lobbytest
