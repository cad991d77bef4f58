#include "shop/AndroidManager.h"

#include "data/DataTables.h"
#include "engine/Log.h"
#include "framework/UIManager.h"
#include "framework/UIStackManager.h"
#include "platform/AndroidBridge.h"
#include "shop/AliyunLog.h"
#include "shop/GoogleIAP.h"
#include "shop/OndelLog.h"
#include "shop/ShopLog.h"

using platform::AndroidBridge;

namespace {

void CloseLoadingVeil() {
    UIWindowBase* top = UIManager::s_UIStackManager()->GetLastUI(UIType::TopBar);
    if (top && top->UIName() == "ShopLoadingWindow") UIManager::CloseUIWindow(top, true);
}

}  // namespace

void AndroidManager::Awake() {
    s_instance.Set(this);
    const engine::Ref<AndroidManager> self(this);
    AndroidBridge::Listen(ObjectName, "onPurchaseError", [self](const std::string& sku) {
        if (auto* m = self.Get()) m->onPurchaseError(sku);
    });
    AndroidBridge::Listen(ObjectName, "onPurchaseFail", [self](const std::string& sku) {
        if (auto* m = self.Get()) m->onPurchaseFail(sku);
    });
    AndroidBridge::Listen(ObjectName, "onSetupSuccess", [](const std::string&) {});
    AndroidBridge::Listen(ObjectName, "onSetupFail", [](const std::string&) {});
    AndroidBridge::Listen(ObjectName, "ShowToast", [](const std::string& text) {
        if (auto* g = GoogleIAP::Instance()) g->ShowToast(text);
    });
}

void AndroidManager::OnDestroy() { AndroidBridge::Forget(ObjectName); }

void AndroidManager::Start() {
    if (!AndroidBridge::Side()) return;
    AliyunLog::Instance().LoginLog(EMLoginState::opengame);
    std::vector<std::string> ids;
    try {
        const auto& table = data::DataConfigGameShop::Instance();
        for (const auto& row : table.dDataObj) {
            const std::string& id = row[static_cast<std::size_t>(data::ConfigGameShopType::GoogleID)];
            if (!id.empty()) ids.push_back(id);
        }
    } catch (const std::exception& e) {
        // Without the shop table there is nothing to sell.
        engine::Log::Info(std::string("payment setup: nothing to sell: ") + e.what());
        return;
    }
    if (auto* g = GoogleIAP::Instance()) g->InitGoogleIAP(ids, true);
    else engine::Log::Error("payment setup: GoogleIAP is missing");
}

void AndroidManager::onPurchaseSuccess(const std::string& receipt, bool gift) {
    // Crediting comes with the purchase flow; no store delivers here yet.
    shop::DevLog(std::string("purchase delivered (") + (gift ? "gift code" : "store") + "): " + receipt);
}

void AndroidManager::onPurchaseFail(const std::string& sku) {
    CloseLoadingVeil();
    AliyunLog::Instance().PurchaseLog(sku, EMPurchaseState::paymentfailure, "0");
    OndelLog::Instance().PurchaseLog(sku, ODPurchaseState::failed, "0", "USD", "None", "0");
}

void AndroidManager::onPurchaseError(const std::string& sku) {
    CloseLoadingVeil();
    AliyunLog::Instance().PurchaseLog(sku, EMPurchaseState::closepayment, "0");
    OndelLog::Instance().PurchaseLog(sku, ODPurchaseState::quit, "0", "USD", "None", "0");
}
