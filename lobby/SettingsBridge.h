#pragma once
// What the settings window, the gift codes and the rating windows ask of the
// device and of the layers above the lobby: the Android side (gift codes, the
// native rating dialog), the purchase ledger, the support desk, the social
// login and the system's URL opener. The shop layer registers the real one
// at start-up; the default keeps the lobby running alone and never gives
// goods away. Registrations last for one runtime.
#include <functional>
#include <memory>
#include <string>

class SettingsBridge {
public:
    virtual ~SettingsBridge() = default;
    static SettingsBridge& Get();
    // Null puts the default back.
    static void Set(std::shared_ptr<SettingsBridge> bridge);

    // Sends a gift code for redemption; the answer comes back later through
    // GiftCodes::Answer. Default: nothing here redeems codes, so every code
    // is answered "Error:6001" at once.
    virtual void ActivityGameCode(const std::string& code);
    // Credits the shop row `rowKey` as the gift of `code`, through the
    // purchase path and its ledger (once per code). Default: nothing.
    virtual void CreditShopRow(const std::string& /*code*/, const std::string& /*rowKey*/) {}
    // Runs `credit` in one write group with the ledger's entry for `code`;
    // false, and `credit` not run, when the code was credited before or
    // there is no ledger (the default).
    virtual bool CreditOnce(const std::string& code, const std::string& answer, const std::function<void()>& credit);

    // The native rating dialog. Default: nothing.
    virtual void NativeRateUs() {}
    // Opens a URL with the system (the store page, a "mailto:" mail) through
    // the URL opener; only "https:" and "mailto:" addresses go out.
    virtual void OpenURL(const std::string& url);

    // The system's URL opener. None by default (headless runs and tests
    // open nothing; the URL is logged); the windowed game sets the
    // desktop's.
    using UrlOpener = std::function<void(const std::string& url)>;
    static void SetUrlOpener(UrlOpener opener);
    // The desktop's opener: "xdg-open" with the URL as its one argument.
    static UrlOpener DesktopUrlOpener();

    // The support desk: the player's profile, and its FAQ pages at the
    // selected level. Default: nothing.
    virtual void SendSupportProfile() {}
    virtual void ShowFAQs(int /*level*/) {}

    // The social login (the lobby's social seam tells whether logged in).
    virtual void SocialLogin() {}
    virtual void SocialLogout() {}

    // A partner resource line (OndelLog.PropLog, event "resget").
    virtual void PropLog(const std::string& /*source*/, int /*prop*/, int /*count*/, const std::string& /*type*/) {}
    // An Aliyun event line ("rateus", "close").
    virtual void EventLog(const std::string& /*type*/, const std::string& /*state*/) {}
};
