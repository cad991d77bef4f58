/*
 * Carries payment traffic both ways between the game and the Java payment object. Requests go out
 * through JavaPurchase, which InitGoogleIAP has to fill first; until then they do nothing, except
 * that Pay answers with a failure. Replies come in as named messages, registered in Awake and
 * dropped in OnDestroy, and those that settle a purchase are passed on to AndroidManager.
 */
#include "shop/GoogleIAP.h"

#include "engine/Log.h"
#include "level/LevelServices.h"
#include "shop/AndroidManager.h"
#include "shop/ShopLog.h"

using platform::AndroidBridge;

void GoogleIAP::Awake() {
    s_instance.Set(this);
    const engine::Ref<GoogleIAP> self(this);
    // Turns a member function into a listener. The object is looked up again when a message comes,
    // so a message for an object already gone is dropped.
    auto on = [self](void (GoogleIAP::*fn)(const std::string&)) {
        return [self, fn](const std::string& text) {
            if (GoogleIAP* g = self.Get()) (g->*fn)(text);
        };
    };
    AndroidBridge::Listen(ObjectName, "JavaCallPaySuccess", on(&GoogleIAP::JavaCallPaySuccess));
    AndroidBridge::Listen(ObjectName, "JavaCallPayFailed", on(&GoogleIAP::JavaCallPayFailed));
    AndroidBridge::Listen(ObjectName, "JavaCallPayCanceled", on(&GoogleIAP::JavaCallPayCanceled));
    AndroidBridge::Listen(ObjectName, "JavaCallConsumePurchase", on(&GoogleIAP::JavaCallConsumePurchase));
    AndroidBridge::Listen(ObjectName, "JavaCallQueryPurchases", [self](const std::string&) {
        if (GoogleIAP* g = self.Get()) g->JavaCallQueryPurchases();
    });
}

void GoogleIAP::OnDestroy() { AndroidBridge::Forget(ObjectName); }

void GoogleIAP::OnApplicationFocus(bool focused) {
    if (focused) JavaCallQueryPurchases();
}

void GoogleIAP::InitGoogleIAP(const std::vector<std::string>& strArrPurchaseID, bool bIsDebug) {
    if (bIsDebug) {
        for (const auto& id : strArrPurchaseID) shop::DevLog("InitGoogleIAP id: " + id);
        shop::DevLog(std::string("InitGoogleIAP debug: ") + (bIsDebug ? "true" : "false"));
    }
    auto* side = AndroidBridge::Side();
    // Without an Android side JavaPurchase stays empty, and each request below takes its no-object
    // path.
    if (!side) return;
    auto activity = side->CurrentActivity();
    side->CallStatic(PaymentClass, "TestFun");
    JavaPurchase = side->GetStaticObject(PaymentClass, "Instance");
    if (JavaPurchase) JavaPurchase->Call("InitIAP", {activity, strArrPurchaseID, bIsDebug});
}

void GoogleIAP::Pay(const std::string& strSKU) {
    // Stored before the call, so that a failure message finds this request's id and not the one
    // before it.
    strPayingSKU = strSKU;
    if (JavaPurchase) JavaPurchase->Call("Pay", {strSKU});
    else AndroidBridge::SendMessage(ObjectName, "JavaCallPayFailed", "no store");
}

void GoogleIAP::ConsumePurchase(const std::string& token) {
    if (JavaPurchase) JavaPurchase->Call("ConsumePurchase", {token});
}

void GoogleIAP::ShowToast(const std::string& msg) {
    if (JavaPurchase) JavaPurchase->Call("ShowToast", {msg});
}

void GoogleIAP::JavaCallQueryPurchases() {
    if (JavaPurchase) JavaPurchase->Call("QueryPurchases", {});
}

// Credits nothing. The purchase reaches AndroidManager with its receipt through
// JavaCallConsumePurchase.
void GoogleIAP::JavaCallPaySuccess(const std::string& text) { shop::DevLog("JavaCallPaySuccess: " + text); }

void GoogleIAP::JavaCallPayFailed(const std::string&) {
    // No payment object: there is no store here, and the player is told so.
    if (!JavaPurchase) ShowNoPurchaseTip();
    // The message's own text is not trusted to name the product: the failure
    // belongs to the payment this game asked for last.
    if (auto* m = AndroidManager::Instance()) m->onPurchaseFail(strPayingSKU);
}

// A cancelled payment ends like a failed one: onPurchaseFail with the id asked for last.
void GoogleIAP::JavaCallPayCanceled(const std::string& text) { JavaCallPayFailed(text); }

// Runs the other way round from ConsumePurchase: here the Java side hands over a receipt, there
// the game hands back a token.
void GoogleIAP::JavaCallConsumePurchase(const std::string& receipt) {
    if (auto* m = AndroidManager::Instance()) m->onPurchaseSuccess(receipt, false);
}
