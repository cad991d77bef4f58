#include "shop/AndroidManager.h"

#include <cmath>

#include "data/DataTables.h"
#include "data/UserData.h"
#include "data/UserPurchaseData.h"
#include "engine/Clock.h"
#include "engine/Log.h"
#include "engine/Runtime.h"
#include "engine/Time.h"
#include "framework/ApplicationManager.h"
#include "framework/GlobalEvent.h"
#include "framework/RecordManager.h"
#include "framework/StringUtils.h"
#include "framework/Timer.h"
#include "framework/UIManager.h"
#include "framework/UIStackManager.h"
#include "level/GameScene.h"
#include "level/BuyMoveWindow.h"
#include "level/GameSceneProp.h"
#include "level/LevelServices.h"
#include "lobby/LevelScene.h"
#include "lobby/LevelSceneShop.h"
#include "platform/AndroidBridge.h"
#include "platform/SocialSdk.h"
#include "shop/ADAgent.h"
#include "shop/AdjustSdk.h"
#include "shop/AliyunLog.h"
#include "shop/GoogleIAP.h"
#include "shop/OfferWindows.h"
#include "shop/OndelLog.h"
#include "shop/PurchaseLedger.h"
#include "shop/PurchaseSuccessWindow.h"
#include "shop/ShopLog.h"

using platform::AndroidBridge;
using Row = data::ConfigGameShopKey;
using Col = data::ConfigGameShopType;

namespace {

struct PurchaseState {
    explicit PurchaseState(engine::Runtime&) {}
    ShopType stype = ShopType::MainShop;
    StorePlatform platform = StorePlatform::Android;
    std::function<void(std::int32_t)> coinFlight;
};
PurchaseState& State() { return engine::Runtime::Get().Service<PurchaseState>(); }

bool CloseIfTop(const char* name, UIType layer) {
    UIWindowBase* top = UIManager::s_UIStackManager()->GetLastUI(layer);
    if (!top || top->UIName() != name) return false;
    UIManager::CloseUIWindow(top, true);
    return true;
}

// "$4.99" -> "4.99"
std::string Dollars(Row row) { return StringUtils::Replace(shop::Cell(row, Col::Price), "$", ""); }
float DollarValue(Row row) { return StringUtils::ParseFloat(Dollars(row)).value_or(0.0f); }

// Seconds after the crediting at which the coins of a purchase fly.
float GoldStepDelay(const CreditRecord& c) {
    float x = 7;
    if (c.IsGold()) x = 1.35f;
    else if (c.productId.find("novicegift") != std::string::npos) x = 1.48f;
    else if (c.productId.find("specialgift1") != std::string::npos) x = 6;
    else if (c.productId.find("specialgift2") != std::string::npos) x = 3;
    else if (c.gift) x = 6;
    return x * 1.6f;
}

bool SoldByAnyRow(const std::string& productId) {
    for (std::size_t k = 0; k < data::DataConfigGameShop::kKeyCount; ++k)
        if (shop::Cell(static_cast<Row>(k), Col::GoogleID) == productId ||
            shop::Cell(static_cast<Row>(k), Col::IosID) == productId)
            return true;
    return false;
}

// A short stable name for a receipt that names itself by nothing better.
std::string TextKey(const std::string& text) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char ch : text) h = (h ^ ch) * 1099511628211ull;
    return std::to_string(h);
}

std::int32_t FiveMovesGold() { return BuyMoveWindow::Price(4); }

constexpr std::pair<Col, std::int32_t> kProps[] = {{Col::Prop1, 1}, {Col::Prop2, 2}, {Col::Prop3, 3}, {Col::Prop4, 4},
                                                   {Col::Prop5, 5}, {Col::Prop6, 6}, {Col::Prop9, 9}};

}  // namespace

ShopType& AndroidManager::stype() { return State().stype; }
StorePlatform CurrentStorePlatform() { return State().platform; }
void SetStorePlatform(StorePlatform platform) { State().platform = platform; }
void AndroidManager::SetCoinFlight(std::function<void(std::int32_t)> flight) { State().coinFlight = std::move(flight); }
void AndroidManager::FlyCoins(std::int32_t gold) {
    if (auto& flight = State().coinFlight) flight(gold);
}

void CloseShopLoadingVeil() { CloseIfTop("ShopLoadingWindow", UIType::TopBar); }

void AndroidManager::Awake() {
    s_instance.Set(this);
    const engine::Ref<AndroidManager> self(this);
    auto on = [self](void (AndroidManager::*fn)(const std::string&)) {
        return [self, fn](const std::string& text) {
            if (AndroidManager* m = self.Get()) (m->*fn)(text);
        };
    };
    AndroidBridge::Listen(ObjectName, "onPurchaseError", on(&AndroidManager::onPurchaseError));
    AndroidBridge::Listen(ObjectName, "onPurchaseFail", on(&AndroidManager::onPurchaseFail));
    AndroidBridge::Listen(ObjectName, "onSetupSuccess", [](const std::string&) {});
    AndroidBridge::Listen(ObjectName, "onSetupFail", [](const std::string&) {});
    AndroidBridge::Listen(ObjectName, "ShowToast", [](const std::string& text) {
        if (auto* g = GoogleIAP::Instance()) g->ShowToast(text);
    });
}

void AndroidManager::OnDestroy() { AndroidBridge::Forget(ObjectName); }

void AndroidManager::Start() {
    inPayOn = false;
    if (!AndroidBridge::Side()) return;
    AliyunLog::Instance().LoginLog(EMLoginState::opengame);
    try {
        const auto& table = data::DataConfigGameShop::Instance();
        for (const auto& row : table.dDataObj) {
            const std::string& id = row[static_cast<std::size_t>(Col::GoogleID)];
            if (!id.empty()) vecSKU.push_back(id);
        }
        for (const auto& fault : shop::CheckShopTable()) engine::Log::Error("shop table ConfigGameShop: " + fault);
    } catch (const std::exception& e) {
        // Without the shop table there is nothing to sell.
        engine::Log::Info(std::string("payment setup: nothing to sell: ") + e.what());
        return;
    }
    if (auto* g = GoogleIAP::Instance()) {
        g->InitGoogleIAP(vecSKU, true);
        // Whatever the store delivered and never heard back about (a kill
        // between a payment and its crediting) comes again now.
        g->JavaCallQueryPurchases();
    } else {
        engine::Log::Error("payment setup: GoogleIAP is missing");
    }
}

void AndroidManager::Pay(const std::string& skuid, ShopType type, std::function<void(bool)> done) {
    if (waiting_) {
        // A second press while the first purchase waits for its answer: the
        // store is asked once.
        shop::DevLog("purchase refused: " + waiting_->sku + " is still waiting for the store");
        if (done) done(false);
        return;
    }
    if (skuid == shop::ProductOfRow(Row::shop1) && RecordManager::GetBoolRecord(UserData::c_table, "shop1", false)) {
        // The starter bundle is sold once; a list that still shows it is
        // out of date.
        shop::DevLog("purchase refused: the starter bundle was bought already");
        if (done) done(false);
        return;
    }
    if (skuid == shop::ProductOfRow(Row::PiggyBank) && UserData::Instance().GetJinzhuGold() < 450) {
        // The bank is sold from 450 coins on; below that the money would buy
        // next to nothing.
        shop::DevLog("purchase refused: the piggy bank holds less than 450 coins");
        if (done) done(false);
        return;
    }
    inPayOn = true;
    stype() = type;
    waiting_ = PendingPay{skuid, std::move(done), ++serial_};
    UIManager::OpenUIWindow("ShopLoadingWindow");
    StartRoutine(VeilTimeout(serial_));
    if (CurrentStorePlatform() == StorePlatform::IOS) {
        if (auto* ios = IOSManager::Instance()) ios->Pay(skuid);
    } else if (auto* g = GoogleIAP::Instance()) {
        g->Pay(skuid);
    }
    AliyunLog::Instance().PurchaseLog(skuid, EMPurchaseState::launchpayment, "0");
}

engine::Routine AndroidManager::VeilTimeout(std::uint64_t serial) {
    co_await engine::WaitForSecondsRealtime{kVeilTimeout};
    if (!waiting_ || waiting_->serial != serial) co_return;
    // The store never answered: the player gets the screen back. A receipt
    // that still comes is credited then, without this purchase's `done`.
    CloseShopLoadingVeil();
    Answer(waiting_->sku, false);
}

void AndroidManager::CloseVeilFor(const std::string& productId) {
    // A late receipt of another product leaves the veil of the purchase that
    // waits now.
    if (!waiting_ || waiting_->sku == productId) CloseShopLoadingVeil();
}

void AndroidManager::Answer(const std::string& sku, bool bought) {
    if (!waiting_) return;
    // A late receipt of another product leaves the waiting purchase alone.
    if (bought && waiting_->sku != sku) return;
    auto done = std::move(waiting_->done);
    waiting_.reset();
    if (done) done(bought);
}

void AndroidManager::onPurchaseFail(const std::string& sku) {
    CloseShopLoadingVeil();
    AliyunLog::Instance().PurchaseLog(sku, EMPurchaseState::paymentfailure, "0");
    OndelLog::Instance().PurchaseLog(sku, ODPurchaseState::failed, "0", "USD", "None", "0");
    Answer(sku, false);
}

void AndroidManager::PurchaseFailedQuietly(const std::string& sku) { Answer(sku, false); }

void AndroidManager::onPurchaseError(const std::string& sku) {
    CloseShopLoadingVeil();
    AliyunLog::Instance().PurchaseLog(sku, EMPurchaseState::closepayment, "0");
    OndelLog::Instance().PurchaseLog(sku, ODPurchaseState::quit, "0", "USD", "None", "0");
    Answer(sku, false);
}

void AndroidManager::Refuse(const std::string& productId, const std::string& why, const std::string& receiptKey) {
    // Nothing credited, nothing acknowledged: a receipt the game cannot
    // credit stays with the store, which keeps offering it at every start and
    // every return of focus. The player hears of it once per receipt, and
    // only the purchase it belongs to reads as failed.
    engine::Log::Warning("purchase of ->" + productId + "<- not credited: " + why);
    if (receiptKey.empty() || !RecordManager::GetBoolRecord(kRefusedTable, receiptKey, false)) {
        if (!receiptKey.empty()) RecordManager::SaveRecord(kRefusedTable, receiptKey, true);
        ShowNoPurchaseTip();
    }
    if (waiting_ && !productId.empty() && waiting_->sku == productId) {
        CloseShopLoadingVeil();
        Answer(productId, false);
    }
}

void AndroidManager::Dismiss(const Purchase& receipt, const std::string& why) {
    // Not ours to credit (another app's receipt, or a product this build
    // does not sell): the store is told we are done with it, so it stops
    // coming back and the store refunds it.
    engine::Log::Warning("receipt ->" + receipt.LedgerKey() + "<- of ->" + receipt.productId +
                         "<- dismissed: " + why);
    Acknowledge(receipt.purchaseToken);
    if (waiting_ && waiting_->sku == receipt.productId) {
        CloseShopLoadingVeil();
        ShowNoPurchaseTip();
        Answer(receipt.productId, false);
    }
}

void AndroidManager::Acknowledge(const std::string& token) {
    if (token.empty()) return;
    if (auto* g = GoogleIAP::Instance()) g->ConsumePurchase(token);
}

void AndroidManager::onPurchaseSuccess(const std::string& sku, bool isDuihuanma) {
    if (isDuihuanma) {
        const std::string code = ADAgent::Instance() ? ADAgent::Instance()->lastGameCode : std::string();
        CreditGiftCode(code, sku);
        return;
    }
    const auto receipt = Purchase::Parse(sku);
    if (!receipt) return Refuse("", "the receipt is no JSON object: " + sku, "unreadable:" + TextKey(sku));
    const std::string key = receipt->LedgerKey();
    if (key.empty())
        return Refuse(receipt->productId, "the receipt has neither order id nor token", "unnamed:" + TextKey(sku));
    const std::string package = shop::StorePackageName();
    if (!package.empty() && receipt->packageName != package)
        return Dismiss(*receipt, "it names the package ->" + receipt->packageName + "<-");
    if (PurchaseLedger::Has(key)) {
        // Credited before (the game was stopped before the store heard of
        // it, or the store delivered twice): only the store learns now.
        shop::DevLog("purchase " + key + " was credited already; acknowledged again");
        CloseVeilFor(receipt->productId);
        Acknowledge(receipt->purchaseToken);
        Answer(receipt->productId, true);
        return;
    }
    const auto row = shop::RowOfProduct(receipt->productId);
    // Sold by two rows is a fault of our table: the purchase stays with the
    // store until a table tells which row was paid for.
    if (!row && SoldByAnyRow(receipt->productId))
        return Refuse(receipt->productId, "more than one shop row sells it", key);
    if (!row) return Dismiss(*receipt, "no shop row sells it");
    purchase = *receipt;
    Credit(key, *row, receipt->productId, false, true, receipt->purchaseToken);
}

void AndroidManager::CreditGiftCode(const std::string& code, const std::string& rowOrProduct) {
    std::optional<Row> row = data::DataConfigGameShop::FindKey(rowOrProduct);
    if (!row) row = shop::RowOfProduct(rowOrProduct);
    if (!row) return Refuse("", "the gift code gives ->" + rowOrProduct + "<-, which no shop row is", "giftcode:" + code);
    // Keyed by the code, so an answer that comes twice credits once.
    const std::string key = "giftcode:" + (code.empty() ? rowOrProduct : code);
    if (PurchaseLedger::Has(key)) {
        shop::DevLog("gift code " + code + " was credited already");
        return;
    }
    Credit(key, *row, shop::ProductOfRow(*row), true, false, "");
}

void AndroidManager::CreditIOS(const std::string& transaction, const std::string& productId) {
    if (transaction.empty()) return Refuse(productId, "the iOS answer names no transaction", "");
    const std::string key = "ios:" + transaction;
    if (PurchaseLedger::Has(key)) {
        CloseVeilFor(productId);
        Answer(productId, true);
        return;
    }
    const auto row = shop::RowOfProduct(productId);
    if (!row) return Refuse(productId, "no shop row sells ->" + productId + "<-", "ios:" + transaction);
    // The iOS side hands over no receipt: the transaction stands for it.
    purchase = Purchase{};
    purchase.orderId = transaction;
    purchase.productId = productId;
    purchase.purchaseType = 1;
    Credit(key, *row, productId, false, true, "");
}

void AndroidManager::Credit(const std::string& key, Row row, const std::string& productId, bool gift,
                            bool storeReceipt, const std::string& token) {
    CreditRecord c;
    c.serial = ++creditSerial_;
    c.row = row;
    c.productId = productId;
    c.origin = stype();
    c.gift = gift;
    const std::int32_t kind = shop::IntCell(row, Col::Type);
    const std::int32_t purchaseType = gift ? 0 : purchase.purchaseType;
    UserData& u = UserData::Instance();
    UserPurchaseData& up = UserPurchaseData::Instance();
    const float price = DollarValue(row);
    const bool inLevel = GameScene::Instance() != nullptr;
    bool firstPurchase = false;
    try {
        // Everything the row gives and the ledger's entry: together or not at all.
        RecordManager::WriteGroup([&] {
            // The player paid the store: that, not opening a receipt, is what
            // makes a paying player.
            if (storeReceipt) RecordManager::SaveRecord(UserData::c_table, "isVIP", true);
            if (row == Row::shop1) RecordManager::SaveRecord(UserData::c_table, "shop1", true);
            if (!gift && purchaseType > 0) {
                u.Addpurchase_totaltimes();
                up.AddPurchaseNum(price);
                firstPurchase = !up.GetIsFirstPurchase();
                if (firstPurchase) RecordManager::SaveRecord(UserPurchaseData::c_table, UserPurchaseData::c_isFirstPurchase, true);
            }
            if (price > 10.0f) up.SetPurchase10Above();
            if (shop::Cell(row, Col::NoAD) == "1") u.SetNoADS();
            if (const std::int32_t minutes = shop::IntCell(row, Col::LifeTime); minutes != 0)
                u.AddInfiniteLifeTime(static_cast<float>(minutes));
            for (const auto& [col, id] : kProps)
                if (const std::int32_t n = shop::IntCell(row, col); n != 0) u.AddUserPropByID(id, n);
            const std::string week = std::to_string(UserData::GetCurrentWeek());
            switch (kind) {
            case 3:
                // The bank's coins, its lock and its emptying are one.
                c.piggyGold = u.GetJinzhuGold();
                u.SetJinzhuLock();
                u.DelJinzhuGold();
                break;
            case 4: u.SetSpecialOfferBuyMove(); break;
            case 5: u.SetLimitedOffer(); break;
            case 6: case 7: case 8: case 9: case 10: case 11: up.SetBuyGiftBagByID(kind - 5); break;
            case 18: RecordManager::SaveRecord("DailyTaskData", "SpecialGiftHasOpen", true); break;
            case 19: RecordManager::SaveRecord("DailyTaskData", "NoviceGiftHasOpenON", true); break;
            case 20: RecordManager::SaveRecord("DailyTaskData", "WeekEndGiftHasOpenON_" + week, true); break;
            case 21: RecordManager::SaveRecord("DailyTaskData", "SpecialGiftHasOpen2", true); break;
            case 22: case 23: RecordManager::SaveRecord("DailyTaskData", "LiveGiftHasOpenON_" + week, true); break;
            default: break;
            }
            // Gold of every kind lands with its row, in a level too, so a
            // scene change before the coin flight loses nothing; paid for,
            // it passes the cap of gold earned in play.
            c.gold = shop::IntCell(row, Col::Gold);
            // Five moves bought with no level to take them (the level ended
            // before the store answered, or the receipt came at a start) are
            // paid as the most five moves ever cost in coins.
            if (kind == 4 && !inLevel) c.gold += FiveMovesGold();
            if (c.gold + c.piggyGold > 0) u.AddBoughtGold(c.gold + c.piggyGold);
            PurchaseLedger::Mark(key, c);
        });
    } catch (const std::exception& e) {
        // Nothing was kept; the store keeps the purchase and offers it again.
        Refuse(productId, std::string("the crediting was not kept: ") + e.what(), key);
        return;
    }
    // Only now may the store forget it.
    if (storeReceipt) Acknowledge(token);
    if (firstPurchase)
        if (auto* agent = ADAgent::Instance())
            agent->ODTrackUserSetOnce("first_pur_buy:" + productId + "|first_pur_level:" +
                                      std::to_string(u.GetUserSelectLevel()) +
                                      "|first_pur_date:" + std::to_string(engine::Clock::Now()) +
                                      "|first_pur_dollar:" + StringUtils::FormatFloat(price));
    AfterCredit(c, purchaseType);
    Answer(productId, true);
}

void AndroidManager::AfterCredit(const CreditRecord& c, std::int32_t purchaseType) {
    ShopSku = c.productId;
    shopKey = c.row;
    isGold = c.IsGold();
    isDuihuanmaShop = c.gift;
    goldNum = c.gold + c.piggyGold;
    // The veil stays until the success window covers the screen (0.2 s from
    // now): a tap in between would land on the shop under it, and the close
    // button of the window to come lies over another pack's buy button.
    const bool thanks = c.productId.find("newpiggybank") == std::string::npos;
    if (!thanks) CloseVeilFor(c.productId);

    const Row row = c.row;
    const std::string dollars = Dollars(row);
    const std::int32_t kind = shop::IntCell(row, Col::Type);
    AliyunLog::Instance().PurchaseLog(c.productId, EMPurchaseState::paymentsuccessful, dollars);
    if (purchase.priceAmountMicros.empty()) {
        purchase.priceAmountMicros = dollars;
        purchase.orderId = purchase.orderId.empty() ? "None" : purchase.orderId;
        purchase.priceCurrencyCode = "USD";
    }
    const bool revenue = !c.gift && purchaseType > 0;
    if (revenue) {
        OndelLog::Instance().PurchaseLog(c.productId, ODPurchaseState::success, purchase.priceAmountMicros,
                                         purchase.priceCurrencyCode, purchase.orderId, std::string(StringUtils::Trim(dollars)));
        AdjustSdk::Instance().AddEvent(data::AdjustEventKey::EM1_all_all_iap_user);
        AdjustSdk::Instance().AddEvent(data::AdjustEventKey::EM2_all_all_iap_times);
        if (auto* agent = ADAgent::Instance()) {
            agent->ODTrackUserAdd("purchase_times:1");
            agent->ODTrackUserAdd("purchase_dollar:" + StringUtils::FormatFloat(DollarValue(row)));
        }
    }
    for (const auto& [col, id] : kProps) {
        const std::int32_t n = shop::IntCell(row, col);
        if (n == 0) continue;
        AliyunLog::Instance().PropLog(EMPropsGetLocaltion::shopbuy, EMUsePropLocaltion::none, id, n, true);
        if (revenue)
            OndelLog::Instance().PropLog(shop::EMEvent::resget, ODResource::prop_get_purchase, id, n, true,
                                         ODPropType::Prop);
    }
    if (purchaseType > 0 && c.gold > 0) {
        AliyunLog::Instance().PropLog(EMPropsGetLocaltion::shopbuy, EMUsePropLocaltion::none, 8, c.gold, true);
        OndelLog::Instance().PropLog(shop::EMEvent::resget,
                                     c.gift ? ODResource::coin_get_cdkey : ODResource::coin_get_purchase, 8, c.gold,
                                     true, ODPropType::Gold);
    }
    if (kind == 21) AdjustSdk::Instance().AddEvent(data::AdjustEventKey::EM2_specialgift2099);
    if (kind == 22) AdjustSdk::Instance().AddEvent(data::AdjustEventKey::EM2_livegift1199);
    if (kind == 23) AdjustSdk::Instance().AddEvent(data::AdjustEventKey::EM2_livegift2499);

    // A starter bundle leaves every shop list at once, and a no-ads pack takes
    // the remove-ads tags with it: the lobby's shop page is told here, the
    // shop window rebuilds on the event. A gift code that gives the starter
    // bundle uses it up too, so it goes from the lists all the same.
    const bool noAds = shop::Cell(row, Col::NoAD) == "1";
    if (LevelSceneShop* page = LevelSceneShop::Instance()) {
        if (c.row == Row::shop1) page->HideOtherItem();
        if (noAds) page->HideAdsTips();
    }
    if (c.row == Row::shop1 || noAds) GlobalEvent::DispatchEvent(ShopListChanged);

    // The windows that sold it, by kind.
    switch (kind) {
    case 1: case 2: case 5:
        if (kind == 5) CloseIfTop("LimitedOfferWindow", UIType::Normal);
        if (c.origin == ShopType::WindowShop || ApplicationManager::SceneName() == "GameScene")
            CloseIfTop("GameShopWindow", UIType::Normal);
        break;
    case 3:
        lastPiggyGold = c.piggyGold;
        CloseIfTop("JinzhuWindow", UIType::Normal);
        UIManager::OpenUIWindow("JinzhuEndWindow");
        break;
    case 4:
        if (SpecialOfferWindow* offer = SpecialOfferWindow::Instance()) offer->isBuyMove = true;
        if (GameSceneProp* bar = GameSceneProp::Instance(); bar && ApplicationManager::SceneName() == "GameScene")
            bar->Refresh();
        CloseIfTop("SpecialOfferWindow", UIType::Normal);
        if (GameScene* level = GameScene::Instance()) level->AddMoveRealive(5);
        else engine::Log::Info("five moves bought outside a level: paid as " + std::to_string(c.gold) + " coins");
        break;
    case 6: case 7: case 8: case 9: case 10: case 11:
        CloseIfTop(("GiftBag10_" + std::to_string(kind - 5) + "Window").c_str(), UIType::Normal);
        break;
    default:
        CloseIfTop("ChristmasGiftWindow", UIType::Normal);
        CloseIfTop("NewYearGiftWindow", UIType::Normal);
        break;
    }

    if (thanks) {
        toShow_.push_back(c);
        StartRoutine(OpenSuccessWindow());
    }
    const std::int32_t flying = c.gold;
    if (flying >= 1 && kind != 3) {
        const ShopType origin = c.origin;
        const std::uint64_t serial = c.serial;
        Timer::DelayCallBack(GoldStepDelay(c), [flying, origin, serial] {
            // Only the window that shows this purchase: a later purchase's
            // window stays until its own coins fly.
            auto* shown = dynamic_cast<PurchaseSuccessWindow*>(UIManager::s_UIStackManager()->GetLastUI(UIType::Normal));
            if (shown && shown->UIName() == "PurchaseSuccessWindow" && shown->creditSerial == serial)
                UIManager::CloseUIWindow(shown, true);
            if (origin == ShopType::WinWindow) UIManager::OpenUIWindow("WinWindow");
            if (LevelScene* lobby = LevelScene::Instance(); lobby && origin != ShopType::WindowShop) {
                // The coins are in the purse already: the counter starts at
                // the old total and the flight only shows them landing.
                if (lobby->Top_GoldText) levelui::SetText(lobby->Top_GoldText.Get(),
                                                          std::to_string(UserData::Instance().GetUserGold() - flying));
                AndroidManager::FlyCoins(flying);
            }
            UIManager::CloseUIWindow("UIMaskWindow", true);
        });
    }
}

engine::Routine AndroidManager::OpenSuccessWindow() {
    co_await engine::WaitForSeconds{0.2f};
    // In the same frame as the window opens, unless a new purchase waits
    // under its own veil.
    if (!waiting_) CloseShopLoadingVeil();
    if (toShow_.empty()) co_return;
    // One window at a time, each crediting in its own: the one showing asks
    // for the next when it closes.
    for (UIWindowBase* w : UIManager::GetOpenUIs("PurchaseSuccessWindow"))
        if (w->windowStatus != UIWindowBase::WindowStatus::Close) co_return;
    UIManager::OpenUIWindow("PurchaseSuccessWindow");
}

void AndroidManager::SuccessWindowClosed() {
    if (!toShow_.empty()) StartRoutine(OpenSuccessWindow());
}

std::optional<CreditRecord> AndroidManager::TakeCreditToShow() {
    if (toShow_.empty()) return std::nullopt;
    CreditRecord c = toShow_.front();
    toShow_.pop_front();
    return c;
}

// ---- IOSManager ---------------------------------------------------------------

void IOSManager::Awake() {
    s_instance.Set(this);
    const engine::Ref<IOSManager> self(this);
    auto on = [self](void (IOSManager::*fn)(const std::string&)) {
        return [self, fn](const std::string& text) {
            if (IOSManager* m = self.Get()) (m->*fn)(text);
        };
    };
    AndroidBridge::Listen(ObjectName, "IOSToU", on(&IOSManager::IOSToU));
    AndroidBridge::Listen(ObjectName, "ShowProductList", on(&IOSManager::ShowProductList));
    AndroidBridge::Listen(ObjectName, "ProvideContent", on(&IOSManager::ProvideContent));
    AndroidBridge::Listen(ObjectName, "BuyProcuctPurchasingCallBack", on(&IOSManager::BuyProcuctPurchasingCallBack));
    AndroidBridge::Listen(ObjectName, "BuyProcuctSucessCallBack", on(&IOSManager::BuyProcuctSucessCallBack));
    AndroidBridge::Listen(ObjectName, "BuyProcuctFailedCallBack", on(&IOSManager::BuyProcuctFailedCallBack));
    AndroidBridge::Listen(ObjectName, "Restore", on(&IOSManager::Restore));
    AndroidBridge::Listen(ObjectName, "OCCallIDFA", on(&IOSManager::OCCallIDFA));
    AndroidBridge::Listen(ObjectName, "PaySuccessReport", on(&IOSManager::PaySuccessReport));
}

void IOSManager::OnDestroy() { AndroidBridge::Forget(ObjectName); }

void IOSManager::Pay(const std::string& skuID) {
    if (isPay) return;
    isPay = true;
    playSkuID = skuID;
}

void IOSManager::IOSToU(const std::string& text) { shop::DevLog("IOSToU: " + text); }
void IOSManager::ShowProductList(const std::string& text) { productInfo.push_back(text); }
void IOSManager::ProvideContent(const std::string& text) { shop::DevLog("ProvideContent: " + text); }
void IOSManager::OCCallIDFA(const std::string& text) { shop::DevLog("OCCallIDFA: " + text); }

void IOSManager::BuyProcuctSucessCallBack(const std::string& text) {
    if (!isPay) {
        // Nothing was bought here: an answer out of nowhere gives nothing.
        engine::Log::Warning("iOS purchase answer without a pending purchase: nothing credited");
        return;
    }
    isPay = false;
    if (auto* m = AndroidManager::Instance()) m->CreditIOS(text, playSkuID);
}

void IOSManager::BuyProcuctFailedCallBack(const std::string&) {
    CloseShopLoadingVeil();
    isPay = false;
    // The iOS side reports no failure lines: the purchase only ends.
    if (auto* m = AndroidManager::Instance()) m->PurchaseFailedQuietly(playSkuID);
}

void IOSManager::Restore(const std::string& text) {
    shop::DevLog("Restore: " + text);
    BuyProcuctSucessCallBack(text);
}

// ---- the social SDK's start ------------------------------------------------------------------

void FacebookMgr::Start() {
    platform::Social::Sdk().Init(
        [] {
            platform::SocialSdk& sdk = platform::Social::Sdk();
            if (sdk.IsInitialized()) {
                sdk.ActivateApp();
                engine::Log::Info("FacebookMgr: the social SDK is initialised");
            } else {
                engine::Log::Info("Failed to Initialize the Facebook SDK");
            }
        },
        [](bool shown) { engine::Time::SetTimeScale(shown ? 1.0f : 0.0f); });
}
