#pragma once
// The purchase side of the Android bridge: the store's outcomes arrive here
// (from "GoogleIAP" and as the messages to "AndroidManager"). A failure or a
// closed payment closes the loading veil and reports the purchase state to
// the analytics channels; crediting a delivered receipt belongs to the
// purchase flow.
#include <string>

#include "engine/GameObject.h"
#include "level/LevelUI.h"

class AndroidManager : public engine::Behaviour {
public:
    static constexpr const char* ObjectName = "AndroidManager";
    static AndroidManager* Instance() { return s_instance.Get(); }

    // A payment was started; read and cleared by the focus handler.
    bool inPayOn = false;

    // A store receipt (JSON) delivered by the payment object, or a gift code
    // naming a shop row (gift true).
    void onPurchaseSuccess(const std::string& receipt, bool gift);
    // The payment of `sku` failed / was closed by the player.
    void onPurchaseFail(const std::string& sku);
    void onPurchaseError(const std::string& sku);

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    static inline StaticInstance<AndroidManager> s_instance;
};

// The iOS counterpart of the purchase bridge; its messages come with the iOS side.
class IOSManager : public engine::Behaviour {
public:
    static constexpr const char* ObjectName = "IOSManager";
    static IOSManager* Instance() { return s_instance.Get(); }

protected:
    void Awake() override { s_instance.Set(this); }

private:
    static inline StaticInstance<IOSManager> s_instance;
};

// The social SDK's start-up component; it comes with social login.
class FacebookMgr : public engine::Behaviour {
public:
    static constexpr const char* ObjectName = "FacebookMgr";
};
