#include "shop/ShopSettingsBridge.h"

#include "engine/Log.h"
#include "framework/RecordManager.h"
#include "framework/GameSettings.h"
#include "lobby/GiftCodes.h"
#include "lobby/SettingWindow.h"
#include "framework/LanguageManager.h"
#include "level/LevelServices.h"
#include "shop/ADAgent.h"
#include "shop/AIHelpMgr.h"
#include "shop/AliyunLog.h"
#include "shop/AnalyticsEnums.h"
#include "shop/AndroidManager.h"
#include "shop/OndelLog.h"
#include "shop/PurchaseLedger.h"

void ShopSettingsBridge::Register() {
    SettingsBridge::Set(std::make_shared<ShopSettingsBridge>());
    ADAgent::SetGameCodeReceiver([](const std::string& answer) { GiftCodes::Answer(answer); });
}

void ShopSettingsBridge::ActivityGameCode(const std::string& code) {
    ADAgent* agent = ADAgent::Instance();
    if (!agent || !agent->androidActivity) return SettingsBridge::ActivityGameCode(code);
    agent->ActivityGameCode(code);
}

void ShopSettingsBridge::CreditShopRow(const std::string& code, const std::string& rowKey) {
    if (AndroidManager* m = AndroidManager::Instance()) m->CreditGiftCode(code, rowKey);
    else engine::Log::Warning("gift code ->" + code + "<- names a pack, but no purchase path runs");
}

bool ShopSettingsBridge::CreditOnce(const std::string& code, const std::string& answer,
                                    const std::function<void()>& credit) {
    // The same ledger and key as a gift code that names a pack: one code,
    // one credit, whatever it gives.
    const std::string key = "giftcode:" + code;
    if (PurchaseLedger::Has(key)) return false;
    RecordManager::WriteGroup([&] {
        credit();
        // A kind is no shop row: the entry names the answer it credited
        // (its row is the record's default and means nothing here).
        CreditRecord entry;
        entry.productId = answer;
        entry.gift = true;
        PurchaseLedger::Mark(key, entry);
    });
    return true;
}

void ShopSettingsBridge::NativeRateUs() {
    // Whatever Android side is in place answers (the desktop's opens the
    // store page, however it is wrapped).
    if (ADAgent* agent = ADAgent::Instance()) agent->NativeRateUs();
}

void ShopSettingsBridge::OpenStorePage() {
    if (GameSettings::Get("storeAddress").empty()) {
        engine::Log::Info("no store address set: no store page to open");
        return;
    }
    SettingsBridge::Get().OpenURL(SettingWindow::StorePageURL());
}

void ShopSettingsBridge::SendSupportProfile() {
    if (AIHelpMgr* help = AIHelpMgr::Instance()) help->updateUserInfo();
}

void ShopSettingsBridge::ShowFAQs(int level) {
    AIHelpMgr* help = AIHelpMgr::Instance();
    // Without its settings the desk cannot open: the button says so rather
    // than doing nothing.
    if (!help || !help->available()) return ShowSceneTip(LanguageManager::GetTextByKey("SupportUnavailable"));
    help->showAllFAQSections(level);
}

void ShopSettingsBridge::PropLog(const std::string& source, int prop, int count, const std::string& type) {
    const auto resource = shop::MemberNamed<ODResource>(source);
    const auto kind = shop::MemberNamed<ODPropType>(type);
    if (!resource || !kind) return engine::Log::Warning("no partner line for ->" + source + "/" + type + "<-");
    OndelLog::Instance().PropLog(shop::EMEvent::resget, *resource, prop, count, true, *kind);
}

void ShopSettingsBridge::EventLog(const std::string& type, const std::string& state) {
    const auto t = shop::MemberNamed<EMEventType>(type);
    const auto s = shop::MemberNamed<EMEventState>(state);
    if (!t || !s) return engine::Log::Warning("no Aliyun line for ->" + type + "/" + state + "<-");
    AliyunLog::Instance().EventLog(*t, *s);
}
