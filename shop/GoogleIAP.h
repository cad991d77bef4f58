#pragma once
// The wrapper of the maker's payment class on the Android side. It fetches
// the payment object once at setup, hands it the payment requests, and takes
// the payment messages the Android side sends to "GoogleIAP".
#include <memory>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "level/LevelUI.h"
#include "platform/AndroidBridge.h"

class GoogleIAP : public engine::Behaviour {
public:
    static constexpr const char* ObjectName = "GoogleIAP";
    static constexpr const char* PaymentClass = "com.tolvanegamesdk.PurchaseActivity";
    static GoogleIAP* Instance() { return s_instance.Get(); }

    // The payment object; empty until the setup fetched one (never off Android).
    std::shared_ptr<platform::JavaObject> JavaPurchase;
    // The product id of the last payment request: failures are booked on it.
    std::string strPayingSKU;

    // Logs the ids with the debug flag; on Android fetches the payment
    // object and starts it with the host activity, the ids and the flag.
    void InitGoogleIAP(const std::vector<std::string>& strArrPurchaseID, bool bIsDebug);
    // Asks the payment object to pay when there is one; the id is kept in
    // every case. Without one there is no store: the payment fails on the
    // next frame ("JavaCallPayFailed"), as a store that said no.
    void Pay(const std::string& strSKU);
    void ShowToast(const std::string& msg);
    // Tells the payment object that the purchase of `token` is credited, so
    // it stops delivering it ("ConsumePurchase").
    void ConsumePurchase(const std::string& token);
    void JavaCallQueryPurchases();

    // Native messages.
    void JavaCallPaySuccess(const std::string& text);
    void JavaCallPayFailed(const std::string& text);
    void JavaCallPayCanceled(const std::string& text);
    void JavaCallConsumePurchase(const std::string& receipt);

protected:
    void Awake() override;
    void OnDestroy() override;
    void OnApplicationFocus(bool focused) override;

private:
    static inline StaticInstance<GoogleIAP> s_instance;
};
