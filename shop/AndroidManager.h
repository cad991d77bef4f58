#pragma once
// Every store purchase of the game runs here: Pay covers the screen with the
// loading veil and hands the product id to the payment object; the store's
// answer comes back as a receipt (from "GoogleIAP" and as the messages to
// "AndroidManager"), which is credited exactly once:
//   - the ledger ("PurchaseLedger") names every credited purchase by its
//     order id (its token when the order id is empty);
//   - the goods of the row and the ledger's entry are written in one write
//     group, so a kill leaves both or neither;
//   - only after that group committed is the store told the purchase is done
//     ("ConsumePurchase" with the token); a receipt the ledger names already
//     is only acknowledged again;
//   - the store re-delivers what it was never told about at each
//     "QueryPurchases" (start-up and each regain of focus).
// Windows and the lobby's coin flight only show what was credited.
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "level/LevelUI.h"
#include "shop/Purchase.h"

class AndroidManager : public engine::Behaviour {
public:
    static constexpr const char* ObjectName = "AndroidManager";
    static AndroidManager* Instance() { return s_instance.Get(); }
    // Seconds the veil of one purchase waits for the store's answer.
    static constexpr float kVeilTimeout = 60.0f;
    // Receipts the player was told could not be credited, one key each.
    static constexpr const char* kRefusedTable = "PurchaseRefused";

    // The last crediting (each crediting also keeps its own CreditRecord).
    data::ConfigGameShopKey shopKey = data::ConfigGameShopKey::gold1;
    std::string ShopSku;
    bool isGold = false;
    std::int32_t goldNum = 0;
    bool isDuihuanmaShop = false;
    Purchase purchase;
    // A payment was started; read and cleared by the focus handler.
    bool inPayOn = false;
    std::vector<std::string> vecSKU;
    // The origin of the last payment request.
    static ShopType& stype();

    // Starts a purchase: the veil opens, the store is asked. `done` runs
    // once: true when the product was credited, false when the store said
    // no, the veil timed out first, or another purchase is still waiting
    // (a second press then starts nothing).
    void Pay(const std::string& skuid, ShopType type, std::function<void(bool bought)> done = {});
    // A store receipt (JSON), or for a gift code (isDuihuanma) the product id
    // or row name the code gives.
    void onPurchaseSuccess(const std::string& sku, bool isDuihuanma);
    // A gift code's answer naming a shop row or product: credited once per
    // code, however often the answer comes.
    void CreditGiftCode(const std::string& code, const std::string& rowOrProduct);
    // An iOS purchase or restore, known by the iOS side's transaction text.
    void CreditIOS(const std::string& transaction, const std::string& productId);
    void onPurchaseFail(const std::string& sku);
    void onPurchaseError(const std::string& sku);
    // A failed payment that sends no analytics (the iOS side's): the waiting
    // purchase ends as not bought.
    void PurchaseFailedQuietly(const std::string& sku);

    // The lobby's coin flight: shows `gold` coins landing on the top bar
    // without adding them (the crediting added them). Default: nothing.
    static void SetCoinFlight(std::function<void(std::int32_t gold)> flight);
    static void FlyCoins(std::int32_t gold);
    // The piggy bank's coins paid out by the last piggy purchase (shown by
    // JinzhuEndWindow).
    std::int32_t lastPiggyGold = 0;
    // The next crediting whose success window has not shown it yet.
    std::optional<CreditRecord> TakeCreditToShow();
    // The success window has closed: the next crediting waiting for one
    // gets its own, 0.2 s later.
    void SuccessWindowClosed();
    // Payments waiting for the store's answer (0 or 1).
    bool IsWaiting() const { return waiting_.has_value(); }

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    struct PendingPay {
        std::string sku;
        std::function<void(bool)> done;
        std::uint64_t serial = 0;
    };
    // Credits `row` under `key` (already checked against the ledger) and
    // runs everything that follows a credited purchase.
    void Credit(const std::string& key, data::ConfigGameShopKey row, const std::string& productId, bool gift,
                bool storeReceipt, const std::string& token);
    // A receipt that cannot be credited now; `receiptKey` names it for the
    // once-only tip (kept across starts; empty: always said).
    void Refuse(const std::string& productId, const std::string& why, const std::string& receiptKey);
    // A receipt that is not this game's to credit: logged and acknowledged.
    void Dismiss(const Purchase& receipt, const std::string& why);
    void Acknowledge(const std::string& token);
    void CloseVeilFor(const std::string& productId);
    void Answer(const std::string& sku, bool bought);
    void AfterCredit(const CreditRecord& credit, std::int32_t purchaseType);
    engine::Routine VeilTimeout(std::uint64_t serial);
    engine::Routine OpenSuccessWindow();

    std::optional<PendingPay> waiting_;
    std::uint64_t serial_ = 0;
    std::uint64_t creditSerial_ = 0;
    std::deque<CreditRecord> toShow_;
    static inline StaticInstance<AndroidManager> s_instance;
};

// The iOS counterpart of the payment bridge: it keeps the pending product id
// and routes the iOS side's answers into the crediting. An answer without a
// pending purchase credits nothing.
class IOSManager : public engine::Behaviour {
public:
    static constexpr const char* ObjectName = "IOSManager";
    static IOSManager* Instance() { return s_instance.Get(); }

    std::string playSkuID;
    bool isPay = false;
    std::vector<std::string> productInfo;

    void Pay(const std::string& skuID);
    bool IsProductVailable() const { return false; }
    void RequstALLProductInfo() {}
    void RequestRestore() {}
    void GoToCommnet() {}

    // Native messages.
    void IOSToU(const std::string& text);
    void ShowProductList(const std::string& text);
    void ProvideContent(const std::string& text);
    void BuyProcuctPurchasingCallBack(const std::string&) {}
    void BuyProcuctSucessCallBack(const std::string& text);
    void BuyProcuctFailedCallBack(const std::string& text);
    void Restore(const std::string& text);
    void OCCallIDFA(const std::string& text);
    void PaySuccessReport(const std::string&) {}

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    static inline StaticInstance<IOSManager> s_instance;
};

// Which store answers the game's purchases: the Android side's payment
// object (every build here) or the iOS side (its double in tests).
enum class StorePlatform { Android, IOS };
StorePlatform CurrentStorePlatform();
void SetStorePlatform(StorePlatform platform);

// The social SDK's start-up component: starts the registered SDK (see
// platform/SocialSdk.h) with its two callbacks. When the SDK reports itself
// started, the app's activation is reported; while the SDK's own screens
// cover the game, the game's time stands still.
class FacebookMgr : public engine::Behaviour {
public:
    static constexpr const char* ObjectName = "FacebookMgr";
    static FacebookMgr* Instance() { return s_instance.Get(); }

protected:
    void Awake() override { s_instance.Set(this); }
    void Start() override;

private:
    static inline StaticInstance<FacebookMgr> s_instance;
};

// Closes the loading veil when it is the top window of the TopBar layer.
void CloseShopLoadingVeil();
