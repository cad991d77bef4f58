// The purchase flow end to end: Pay, the store's receipt, the crediting and
// its ledger, the acknowledgement, the windows that show it.
#include "PurchaseFixture.h"

#include "data/UserPurchaseData.h"
#include "engine/Time.h"
#include "framework/GameTopTip.h"
#include "framework/LanguageManager.h"
#include "engine/Tween.h"
#include "shop/GameShopWindow.h"
#include "shop/GoogleIAP.h"
#include "shop/ShopLoadingWindow.h"

using namespace shoptest;
using Row = data::ConfigGameShopKey;
using Col = data::ConfigGameShopType;

namespace {

bool Daily(const std::string& key) { return RecordManager::GetBoolRecord("DailyTaskData", key, false); }

}  // namespace

// Every kind of row, bought from its window: everything of the row is in the
// purse the moment the receipt is credited (gold in the lobby too), the store
// hears of it only then, and the coin flight shows the gold later without
// adding it (none for the shop window, none for the piggy bank's row).
namespace {

struct RowCase {
    Row row;
    ShopType origin;
    std::int32_t extraGold;  // beyond the row's own
    std::function<bool(UserData&)> recorded;
};

const RowCase kRowCases[] = {
    {Row::gold1, ShopType::MainShop, 0, [](UserData&) { return true; }},
    {Row::gold2, ShopType::WindowShop, 0, [](UserData&) { return true; }},
    {Row::shop2, ShopType::MainShop, 0,
     [](UserData& u) { return u.GetUserPropByID(1) >= 2 && u.GetUserPropByID(4) >= 2 && u.GetInfiniteLife(); }},
    {Row::shop3, ShopType::WinWindow, 0, [](UserData& u) { return u.GetNoADS(); }},
    {Row::October_3, ShopType::GiftBag10_3, 0, [](UserData&) { return UserPurchaseData::Instance().GetBuyGiftBagByID(3); }},
    {Row::LimitedOffer, ShopType::LimitedOfferWindow, 0, [](UserData& u) { return u.GetLimitedOffer(); }},
    // No level runs in the lobby: the five moves come as coins.
    {Row::SpecialOffer, ShopType::SpecialOfferWindow, 500, [](UserData& u) { return u.GetSpecialOfferBuyMove(); }},
    {Row::GiftNovice, ShopType::NewGiftNovice, 0, [](UserData&) { return Daily("NoviceGiftHasOpenON"); }},
    {Row::GiftSpecial, ShopType::NewGiftSpecial, 0, [](UserData&) { return Daily("SpecialGiftHasOpen"); }},
    {Row::SpecialGift, ShopType::NewGiftSpecial, 0, [](UserData&) { return Daily("SpecialGiftHasOpen2"); }},
    {Row::LiveGiftLow, ShopType::NewGiftSpecial, 0,
     [](UserData&) { return Daily("LiveGiftHasOpenON_" + std::to_string(UserData::GetCurrentWeek())); }},
    {Row::GiftWeekend, ShopType::NewGiftWeekend, 0,
     [](UserData&) { return Daily("WeekEndGiftHasOpenON_" + std::to_string(UserData::GetCurrentWeek())); }},
    {Row::Christmas_2, ShopType::Christmas_2, 0, [](UserData&) { return true; }},
    {Row::PiggyBank, ShopType::MainShop, 500, [](UserData& u) { return u.GetJinzhuGold() == 0 && u.GetJinzhuLock(); }},
};

class EachRow : public PurchaseTest, public ::testing::WithParamInterface<RowCase> {};

}  // namespace

TEST_P(EachRow, CreditsEverythingAtOnceAndTheFlightOnlyShowsIt) {
    RecordManager::SaveRecord("Activity", "JinzhuGold", 500);
    const RowCase& c = GetParam();
    const std::string order = "GPA.order.1", token = "token-1";
    const std::int32_t gold = shop::IntCell(c.row, Col::Gold) + c.extraGold;
    const std::int32_t before = U().GetUserGold();
    flights.clear();
    consumed.clear();
    int doneCalls = 0;
    bool bought = false;
    M().Pay(Product(c.row), c.origin, [&](bool b) {
        ++doneCalls;
        bought = b;
    });
    ASSERT_EQ(paid.back(), Product(c.row));
    EXPECT_TRUE(VeilShows());
    EXPECT_FALSE(PurchaseLedger::Has(order));

    Deliver(Receipt(order, Product(c.row), token));
    EXPECT_EQ(U().GetUserGold(), before + gold);
    EXPECT_TRUE(c.recorded(U()));
    EXPECT_TRUE(PurchaseLedger::Has(order));
    EXPECT_EQ(consumed, std::vector<std::string>{token});
    // The veil covers the shop until the success window does.
    EXPECT_EQ(VeilShows(), c.row != Row::PiggyBank);
    EXPECT_EQ(doneCalls, 1);
    EXPECT_TRUE(bought);
    const auto credit = PurchaseLedger::Find(order);
    ASSERT_TRUE(credit);
    EXPECT_EQ(credit->row, c.row);
    EXPECT_EQ(credit->origin, c.origin);

    rt().Step(15);  // 0.2 s: the success window, except for the piggy bank
    EXPECT_FALSE(VeilShows());
    if (c.row != Row::PiggyBank) EXPECT_NE(UIManager::GetUI("PurchaseSuccessWindow"), nullptr);
    else EXPECT_NE(UIManager::GetUI("JinzhuEndWindow"), nullptr);
    rt().Step(60 * 12);  // every gold step has run
    const bool flies = c.origin != ShopType::WindowShop && gold > 0;
    EXPECT_EQ(flights, flies ? std::vector<std::int32_t>{gold} : std::vector<std::int32_t>{});
    EXPECT_EQ(U().GetUserGold(), before + gold);  // shown, never added again
    EXPECT_EQ(doneCalls, 1);
    // Any purchase makes the player a paying one.
    EXPECT_TRUE(RecordManager::GetBoolRecord(UserData::c_table, "isVIP", false));
}

INSTANTIATE_TEST_SUITE_P(Rows, EachRow, ::testing::ValuesIn(kRowCases), [](const ::testing::TestParamInfo<RowCase>& i) {
    return std::string(data::DataConfigGameShop::KeyName(i.param.row));
});

// Receipts the game cannot credit stay with the store: nothing is given and
// nothing acknowledged; the purchase waiting meanwhile fails only when the
// receipt names its product, else it waits for its own answer. Receipts that
// are not this game's (another package, a product no row sells) are
// acknowledged, so the store stops offering them.
TEST_F(PurchaseTest, ReceiptsThatCannotBeCreditedAreNeitherCreditedNorAcknowledged) {
    const std::string gold1 = Product(Row::gold1);
    struct Case {
        const char* what;
        std::string receipt;
        bool notOurs;  // acknowledged
        bool fails;    // it names gold1: the waiting purchase fails
    };
    const Case cases[] = {
        {"not JSON", "{\"orderId\":", false, false},
        {"no order id and no token", Receipt("", gold1, ""), false, true},
        {"a key of the wrong kind", R"({"orderId":"GPA.3","productId":"x","purchaseType":{}})", false, false},
        {"a product no row sells", Receipt("GPA.1", "bt_qlmv730496218.nosuchpack.99", "t1"), true, false},
        {"another package", Receipt("GPA.2", gold1, "t2", 1, "com.someone.else"), true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::int32_t before = U().GetUserGold();
        const auto ledger = PurchaseLedger::Count();
        consumed.clear();
        std::vector<bool> answers;
        M().Pay(gold1, ShopType::MainShop, [&](bool b) { answers.push_back(b); });
        Deliver(c.receipt);
        EXPECT_EQ(U().GetUserGold(), before);
        EXPECT_EQ(PurchaseLedger::Count(), ledger);
        EXPECT_EQ(consumed.size(), c.notOurs ? 1u : 0u);
        EXPECT_EQ(answers, c.fails ? std::vector<bool>{false} : std::vector<bool>{});
        EXPECT_EQ(VeilShows(), !c.fails);
        EXPECT_FALSE(RecordManager::GetBoolRecord(UserData::c_table, "isVIP", false));
        if (!c.fails) {
            side->Queue("GoogleIAP", "JavaCallPayFailed", "");
            rt().Step(1);
            EXPECT_EQ(answers, std::vector<bool>{false});
        }
    }
    // An order id is not needed when the token names the purchase.
    consumed.clear();
    Deliver(Receipt("", gold1, "only-a-token"));
    EXPECT_TRUE(PurchaseLedger::Has("only-a-token"));
    EXPECT_EQ(consumed, std::vector<std::string>{"only-a-token"});
}

// Purchase type 0 (a sandbox or test purchase) credits in full but counts no
// revenue; type 1 counts it, and the first such purchase is remembered.
TEST_F(PurchaseTest, OnlyPaidReceiptsCountAsRevenue) {
    auto iapEvents = [this] {
        int count = 0;
        for (const auto& c : side->CallsOf("trackEvent")) count += c.find("trackEvent") != std::string::npos;
        return count;
    };
    const std::int32_t before = U().GetUserGold();
    const int tracked = iapEvents();
    Deliver(Receipt("GPA.free", Product(Row::gold1), "t0", 0));
    EXPECT_EQ(U().GetUserGold(), before + 500);
    EXPECT_EQ(iapEvents(), tracked);
    EXPECT_FALSE(UserPurchaseData::Instance().GetIsFirstPurchase());
    EXPECT_EQ(UserPurchaseData::Instance().GetPurchaseNum(), 0.0f);

    Deliver(Receipt("GPA.paid", Product(Row::gold1), "t1", 1));
    EXPECT_EQ(U().GetUserGold(), before + 1000);
    EXPECT_GT(iapEvents(), tracked);
    EXPECT_TRUE(UserPurchaseData::Instance().GetIsFirstPurchase());
    EXPECT_FLOAT_EQ(UserPurchaseData::Instance().GetPurchaseNum(), 0.99f);
}

// The store delivering one purchase a hundred times, interleaved with
// another's hundred deliveries: each is credited once and acknowledged every
// time it comes.
TEST_F(PurchaseTest, AReceiptDeliveredAHundredTimesIsCreditedOnce) {
    const std::int32_t before = U().GetUserGold();
    const std::string a = Receipt("GPA.a", Product(Row::gold1), "ta");
    const std::string b = Receipt("GPA.b", Product(Row::gold3), "tb");
    for (int i = 0; i < 100; ++i) {
        side->Queue("GoogleIAP", "JavaCallConsumePurchase", a);
        side->Queue("GoogleIAP", "JavaCallConsumePurchase", b);
        if (i % 7 == 0) rt().Step(1);
    }
    rt().Step(1);
    EXPECT_EQ(U().GetUserGold(), before + 500 + 6000);
    EXPECT_EQ(PurchaseLedger::Count(), 2u);
    EXPECT_EQ(std::count(consumed.begin(), consumed.end(), "ta"), 100);
    EXPECT_EQ(std::count(consumed.begin(), consumed.end(), "tb"), 100);
    rt().Step(60 * 12);
    EXPECT_EQ(flights, (std::vector<std::int32_t>{500, 6000}));
    EXPECT_EQ(U().GetUserGold(), before + 500 + 6000);
}

// Each crediting keeps its own record: two purchases credited before either
// coin flight fly their own gold, and the success windows show their own rows.
TEST_F(PurchaseTest, TwoPurchasesNeverShareTheirFields) {
    M().Pay(Product(Row::gold1), ShopType::WinWindow);
    Deliver(Receipt("GPA.1", Product(Row::gold1), "t1"));
    Deliver(Receipt("GPA.2", Product(Row::gold4), "t2"));  // delivered at a regain of focus
    EXPECT_EQ(PurchaseLedger::Find("GPA.1")->origin, ShopType::WinWindow);
    EXPECT_EQ(PurchaseLedger::Find("GPA.2")->gold, 13000);
    rt().Step(60 * 12);
    EXPECT_EQ(flights, (std::vector<std::int32_t>{500, 13000}));
}

// A press on a buy button, then another while the veil waits: the store is
// asked once and the second press cannot reach the button under the veil.
TEST_F(PurchaseTest, ADoublePressBuysOnce) {
    LevelServices::Shop().OpenGameShopWindow();
    rt().Step(2);
    const std::string buy = std::string(kNormal) + "GameShopWindow/Panel/Content/gold1(Clone)/BuyBtn";
    Click(buy, 1);
    EXPECT_THROW(engine::Automation::Click(buy), engine::AutomationError);
    int refused = 0;
    M().Pay(Product(Row::gold1), ShopType::WindowShop, [&](bool b) { refused += !b; });
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(paid, std::vector<std::string>{Product(Row::gold1)});
    EXPECT_EQ(AndroidManager::stype(), ShopType::WindowShop);
}

// The veil: every answer closes it, and so do 60 s without one; a receipt
// after that is still credited once. Opening it again spins it once, and a
// TopBar window above it keeps it open.
TEST_F(PurchaseTest, TheVeilClosesOnEveryAnswerAndAfterAMinute) {
    std::vector<bool> answers;
    M().Pay(Product(Row::gold2), ShopType::MainShop, [&](bool b) { answers.push_back(b); });
    side->Queue("GoogleIAP", "JavaCallPayCanceled", "");
    rt().Step(1);
    EXPECT_FALSE(VeilShows());
    EXPECT_EQ(answers, std::vector<bool>{false});

    M().Pay(Product(Row::gold2), ShopType::MainShop, [&](bool b) { answers.push_back(b); });
    rt().Step(60 * 59);
    EXPECT_TRUE(VeilShows());
    rt().Step(62);
    EXPECT_FALSE(VeilShows());
    EXPECT_EQ(answers, (std::vector<bool>{false, false}));
    const std::int32_t before = U().GetUserGold();
    Deliver(Receipt("GPA.late", Product(Row::gold2), "late"));
    Deliver(Receipt("GPA.late", Product(Row::gold2), "late"));
    EXPECT_EQ(U().GetUserGold(), before + 2800);
    EXPECT_EQ(answers.size(), 2u);  // done ran once per purchase

    // Opened twice: one rotation runs.
    auto* veil = UIManager::OpenUIWindow<ShopLoadingWindow>();
    UIManager::OpenUIWindow<ShopLoadingWindow>();
    rt().Step(1);
    ASSERT_TRUE(veil && veil->loading);
    const float before1 = veil->loading->gameObject()->transform()->localEulerAngles().z;
    rt().Step(6);  // a tenth of a second
    const float turned = veil->loading->gameObject()->transform()->localEulerAngles().z - before1;
    EXPECT_NEAR(turned, -30.0f, 0.6f);

    // A TopBar window above the veil: an answer leaves the veil under it.
    UIManager::OpenUIWindow("SandboxPayWindow");
    rt().Step(1);
    side->Queue("GoogleIAP", "JavaCallPayFailed", "");
    rt().Step(1);
    EXPECT_NE(UIManager::GetUI("ShopLoadingWindow"), nullptr);
}

// Without a payment object (the desktop without --developer) a payment is
// answered as failed on the next frame, with a tip.
TEST_F(PurchaseTest, WithoutAStoreThePaymentFailsOnTheNextFrame) {
    GoogleIAP::Instance()->JavaPurchase = nullptr;
    std::vector<bool> answers;
    M().Pay(Product(Row::gold1), ShopType::MainShop, [&](bool b) { answers.push_back(b); });
    EXPECT_TRUE(VeilShows());
    EXPECT_TRUE(answers.empty());
    rt().Step(1);
    EXPECT_FALSE(VeilShows());
    EXPECT_EQ(answers, std::vector<bool>{false});
    bool tipped = false;
    for (auto& root : rt().roots())
        for (GameTopTip* tip : root->GetComponentsInChildren<GameTopTip>(true))
            tipped |= tip->txtTip && tip->txtTip->text() == LanguageManager::GetTextByKey("NoPurchase");
    EXPECT_TRUE(tipped);
}

// The store is asked for what it delivered and never heard back about at
// start-up and at each regain of focus.
TEST_F(PurchaseTest, PurchasesAreQueriedAtStartAndAtEveryRegainOfFocus) {
    queries = 0;
    RestartGame();
    EXPECT_GE(queries, 1);
    const int atStart = queries;
    rt().RaiseFocus(true);
    EXPECT_EQ(queries, atStart + 1);
}

// A gift code naming a shop row is credited under the code: an answer that
// comes twice gives the row once; a gift of the starter bundle marks it.
TEST_F(PurchaseTest, AGiftCodeIsCreditedOncePerCode) {
    const std::int32_t before = U().GetUserGold();
    M().CreditGiftCode("WELCOME7", "gold3");
    M().CreditGiftCode("WELCOME7", "gold3");
    EXPECT_EQ(U().GetUserGold(), before + 6000);
    M().CreditGiftCode("STARTER", "shop1");
    EXPECT_TRUE(RecordManager::GetBoolRecord(UserData::c_table, "shop1", false));
    EXPECT_FALSE(RecordManager::GetBoolRecord(UserData::c_table, "isVIP", false));  // no store receipt
    M().CreditGiftCode("BOGUS", "nosuchrow");
    EXPECT_EQ(PurchaseLedger::Count(), 2u);
}

// iOS: answers without a pending purchase credit nothing; a success and a
// restore of one purchase go through the ledger.
TEST_F(PurchaseTest, IOSAnswersCreditOnlyAPendingPurchaseOnce) {
    SetStorePlatform(StorePlatform::IOS);
    IOSManager& ios = *IOSManager::Instance();
    const std::int32_t before = U().GetUserGold();
    side->Queue("IOSManager", "BuyProcuctSucessCallBack", "tx-0");
    rt().Step(1);
    EXPECT_EQ(U().GetUserGold(), before);

    M().Pay(Product(Row::gold1), ShopType::MainShop);
    ios.Pay(Product(Row::gold2));  // a second request while one is pending
    EXPECT_TRUE(ios.isPay);
    EXPECT_EQ(ios.playSkuID, Product(Row::gold1));
    side->Queue("IOSManager", "BuyProcuctSucessCallBack", "tx-1");
    side->Queue("IOSManager", "Restore", "tx-1");
    rt().Step(1);
    EXPECT_EQ(U().GetUserGold(), before + 500);
    rt().Step(13);  // the veil goes as the success window comes
    EXPECT_FALSE(VeilShows());

    // Restoring the same purchase later, with a pending one: only once.
    M().Pay(Product(Row::gold1), ShopType::MainShop);
    side->Queue("IOSManager", "Restore", "tx-1");
    rt().Step(1);
    EXPECT_EQ(U().GetUserGold(), before + 500);
    M().Pay(Product(Row::gold2), ShopType::MainShop);
    side->Queue("IOSManager", "BuyProcuctFailedCallBack", "");
    rt().Step(1);
    EXPECT_FALSE(ios.isPay);
    EXPECT_FALSE(VeilShows());
    EXPECT_EQ(U().GetUserGold(), before + 500);
}

// The shop window lists every bundle and coin pack, in table order, once per
// opening; a starter bundle credited while it is open leaves the list at once.
TEST_F(PurchaseTest, TheShopListsBundlesAndCoinPacksAndDropsABoughtStarterBundle) {
    const std::vector<std::string> all = {"shop1", "shop2", "shop3", "shop4", "shop5", "shop6",
                                          "gold1", "gold2", "gold3", "gold4", "gold5", "gold6"};
    auto* w = dynamic_cast<GameShopWindow*>(UIManager::OpenUIWindow("GameShopWindow"));
    ASSERT_NE(w, nullptr);
    rt().Step(2);
    EXPECT_EQ(w->Listed(), all);
    UIManager::CloseUIWindow(w, false);
    rt().Step(2);
    w = dynamic_cast<GameShopWindow*>(UIManager::OpenUIWindow("GameShopWindow"));
    rt().Step(2);
    EXPECT_EQ(w->Listed(), all);

    Click(std::string(kNormal) + "GameShopWindow/Panel/Content/shop1(Clone)/BuyBtn");
    EXPECT_EQ(paid, std::vector<std::string>{Product(Row::shop1)});
    EXPECT_EQ(AndroidManager::stype(), ShopType::WindowShop);
    Deliver(Receipt("GPA.starter", Product(Row::shop1), "ts"));
    EXPECT_EQ(std::vector<std::string>(all.begin() + 1, all.end()), w->Listed());
    // Credited from the shop window: it closes when it is on top.
    rt().Step(2);
    EXPECT_EQ(UIManager::GetUI("GameShopWindow"), nullptr);
}
