#pragma once
// The shop layer's side of the settings window: gift codes through the
// Android side and the purchase ledger, the native rating dialog, the support
// desk and the analytics lines. Registered with the shop's services.
#include <functional>
#include <string>

#include "lobby/SettingsBridge.h"

class ShopSettingsBridge : public SettingsBridge {
public:
    void ActivityGameCode(const std::string& code) override;
    void CreditShopRow(const std::string& code, const std::string& rowKey) override;
    bool CreditOnce(const std::string& code, const std::string& answer, const std::function<void()>& credit) override;
    void NativeRateUs() override;
    void SendSupportProfile() override;
    void ShowFAQs(int level) override;
    void PropLog(const std::string& source, int prop, int count, const std::string& type) override;
    void EventLog(const std::string& type, const std::string& state) override;

    // The desktop's stand-in for the native rating dialog: the store page,
    // when the settings name a store.
    static void OpenStorePage();

    // Registers the bridge and sends every gift-code answer of the Android
    // side to the gift codes, settings window open or not.
    static void Register();
};
