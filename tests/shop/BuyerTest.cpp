// The shop as a buyer meets it: the lobby's shop page and the shop window
// pressed through their template paths, the store's receipts credited
// through the flow, and what the windows around a purchase show.
#include "PurchaseFixture.h"

#include "framework/GameTopTip.h"
#include "framework/LanguageManager.h"
#include "framework/StringUtils.h"
#include "lobby/LevelSceneShop.h"
#include "lobby/RateWindows.h"
#include "lobby/SettingsBridge.h"
#include "platform/DesktopAndroidSide.h"
#include "shop/GameShopWindow.h"
#include "shop/JinzhuWindows.h"
#include "shop/PurchaseSuccessWindow.h"
#include "shop/SandboxPayWindow.h"
#include "shop/ShopSettingsBridge.h"
#include "shop/StandInAdvert.h"

using namespace shoptest;
using Row = data::ConfigGameShopKey;
using Col = data::ConfigGameShopType;

namespace {

const std::string kPage = "LevelSceneCanvas/Pages/Content/ShopPage/ShopScrollView/Content/";
const std::string kShopWindow = std::string(kNormal) + "GameShopWindow/Panel/Content/";

class BuyerTest : public PurchaseTest {
protected:
    void OpenShopPage() { Click("LevelSceneCanvas/BottomBar/Cells/Cell0/Btn", 40); }
    // The page's cell of a row, shown or not; null when the page made none.
    engine::GameObject* PageCell(const std::string& row) {
        LevelSceneShop* page = LevelSceneShop::Instance();
        auto it = page ? page->dicItem.find(row) : decltype(page->dicItem)::iterator{};
        return page && it != page->dicItem.end() ? it->second.Get() : nullptr;
    }
    PurchaseSuccessWindow* Success() {
        auto* w = dynamic_cast<PurchaseSuccessWindow*>(UIManager::GetUI("PurchaseSuccessWindow"));
        return w && w->gameObject()->activeInHierarchy() ? w : nullptr;
    }
    // Every tip of the game: emptied, so the next check sees only new ones.
    std::vector<GameTopTip*> Tips() {
        std::vector<GameTopTip*> out;
        for (auto& root : rt().roots())
            for (GameTopTip* tip : root->GetComponentsInChildren<GameTopTip>(true)) out.push_back(tip);
        return out;
    }
    void ClearTips() {
        for (GameTopTip* tip : Tips())
            if (tip->txtTip) tip->txtTip->SetText("");
    }
    bool Tipped(const std::string& key) {
        bool said = false;
        for (GameTopTip* tip : Tips()) said |= tip->txtTip && tip->txtTip->text() == LanguageManager::GetTextByKey(key);
        return said;
    }
    // The non-zero contents of a row, as the success window says them.
    static std::vector<std::string> Contents(Row row) {
        std::vector<std::string> out;
        for (Col c : PurchaseSuccessWindow::types1()) {
            const std::int32_t n = shop::IntCell(row, c);
            if (n == 0) continue;
            out.push_back(c == Col::LifeTime ? "+" + StringUtils::FormatFloat(static_cast<float>(n) / 60.0f) + "H"
                                             : "+" + std::to_string(n));
        }
        return out;
    }
};

}  // namespace

// The starter pack bought on the lobby's shop page leaves the page at once and
// cannot be bought again; a no-ads pack takes the remove-ads tags with it, on
// the page and in the shop window; a new visit builds neither.
TEST_F(BuyerTest, OneTimePacksAreSoldOnceAndNoAdsTagsGoWithTheNoAdsPack) {
    OpenShopPage();
    ASSERT_NE(PageCell("shop1"), nullptr);
    ASSERT_TRUE(PageCell("shop1")->activeInHierarchy());
    Click(kPage + "shop1/Buy");
    ASSERT_EQ(paid, std::vector<std::string>{Product(Row::shop1)});
    EXPECT_EQ(AndroidManager::stype(), ShopType::MainShop);
    Deliver(Receipt("GPA.starter", Product(Row::shop1), "t1"));
    EXPECT_FALSE(PageCell("shop1")->activeSelf());
    // A list that still offers it (or a second press) asks the store nothing.
    std::vector<bool> answers;
    M().Pay(Product(Row::shop1), ShopType::MainShop, [&](bool b) { answers.push_back(b); });
    EXPECT_EQ(answers, std::vector<bool>{false});
    EXPECT_EQ(paid.size(), 1u);
    rt().Step(60 * 12);
    UIManager::CloseAllUI(false);
    rt().Step(2);

    // The no-ads pack: every tag goes from the page and from an open shop window.
    UIManager::OpenUIWindow("GameShopWindow");
    rt().Step(2);
    for (const char* row : {"shop3", "shop4", "shop5", "shop6"}) {
        EXPECT_TRUE(PageCell(row)->GetComponent<ShopPakage>()->noADS->activeSelf()) << row;
        EXPECT_NE(engine::GameObject::Find(kShopWindow + row + "(Clone)/NoADS"), nullptr) << row;
    }
    M().Pay(Product(Row::shop3), ShopType::MainShop);
    Deliver(Receipt("GPA.noads", Product(Row::shop3), "t2"));
    EXPECT_TRUE(U().GetNoADS());
    for (const char* row : {"shop3", "shop4", "shop5", "shop6"}) {
        EXPECT_FALSE(PageCell(row)->GetComponent<ShopPakage>()->noADS->activeSelf()) << row;
        ASSERT_NE(engine::GameObject::Find(kShopWindow + row + "(Clone)"), nullptr) << row;
        EXPECT_EQ(engine::GameObject::Find(kShopWindow + row + "(Clone)/NoADS"), nullptr) << row;
    }
    rt().Step(60 * 12);
    UIManager::CloseAllUI(false);

    // The next visit of the lobby.
    rt().LoadSceneNow(ApplicationManager::LevelScene);
    rt().Step(2);
    OpenShopPage();
    EXPECT_EQ(PageCell("shop1"), nullptr);
    EXPECT_FALSE(PageCell("shop4")->GetComponent<ShopPakage>()->noADS->activeSelf());
}

// The shop window's rows are the page's cells: a bundle lists what it holds
// (lives as hours, each booster, the no-ads tag, the badge), and its title is
// the language table's; a coin row its coins.
TEST_F(BuyerTest, ShopWindowRowsShowWhatEachPackHolds) {
    UIManager::OpenUIWindow("GameShopWindow");
    rt().Step(2);
    const std::pair<Row, const char*> titles[] = {{Row::shop1, "StarterPackage"}, {Row::shop2, "ProPackage"},
                                                  {Row::shop3, "MasterPackage"},  {Row::shop4, "SuperPackage"},
                                                  {Row::shop5, "MegaPackage"},    {Row::shop6, "LegendaryPackage"}};
    const std::pair<Col, int> lines[] = {{Col::LifeTime, 0}, {Col::Prop1, 1}, {Col::Prop2, 2}, {Col::Prop3, 3},
                                         {Col::Prop4, 4},    {Col::Prop5, 5}, {Col::Prop6, 6}, {Col::Prop9, 9}};
    for (const auto& [row, titleKey] : titles) {
        const std::string name(data::DataConfigGameShop::KeyName(row));
        SCOPED_TRACE(name);
        auto* cell = engine::GameObject::Find(kShopWindow + name + "(Clone)")->GetComponent<ShopPakage>();
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->titleText->text(), LanguageManager::GetTextByKey(titleKey));
        EXPECT_EQ(cell->goldText->text(), shop::Cell(row, Col::Gold));
        EXPECT_EQ(cell->priceText->text(), shop::Cell(row, Col::Price));
        std::vector<std::string> want, got;
        for (const auto& [col, index] : lines)
            if (const std::string n = shop::Cell(row, col); n != "0")
                want.push_back("Prop" + std::to_string(index) + " " + ShopProp::NumText(index, n));
        for (const auto& line : cell->lines) got.push_back(line->gameObject()->name() + " " + line->propNumText->text());
        EXPECT_EQ(got, want);
        EXPECT_EQ(cell->noADS->activeSelf(), shop::Cell(row, Col::NoAD) == "1");
        EXPECT_EQ(cell->labelObj->activeSelf(), !shop::Cell(row, Col::Label).empty());
    }
    auto* coins = engine::GameObject::Find(kShopWindow + "gold6(Clone)")->GetComponent<ShopGold>();
    ASSERT_NE(coins, nullptr);
    EXPECT_EQ(coins->goldText->text(), "75000");

    // Its buy button pays from the shop window.
    Click(kShopWindow + "shop4(Clone)/BuyBtn");
    EXPECT_EQ(paid, std::vector<std::string>{Product(Row::shop4)});
    EXPECT_EQ(AndroidManager::stype(), ShopType::WindowShop);
}

// The success window lists only what the pack gives: no "+0" rows, one item
// after another.
TEST_F(BuyerTest, TheThankYouWindowListsOnlyWhatThePackGives) {
    for (Row row : {Row::shop2, Row::shop4}) {
        const std::string name(data::DataConfigGameShop::KeyName(row));
        SCOPED_TRACE(name);
        M().Pay(Product(row), ShopType::MainShop);
        Deliver(Receipt("GPA." + name, Product(row), "t-" + name));
        rt().Step(13);
        ASSERT_NE(Success(), nullptr);
        const auto want = Contents(row);
        rt().Step(75 * static_cast<int>(want.size()));
        ASSERT_NE(Success(), nullptr);
        EXPECT_EQ(Success()->shown, want);
        UIManager::CloseAllUI(false);
        rt().Step(2);
    }
}

// Two receipts credited together (as at a start) and a third bought: each
// crediting shows its own window, in order, one after the other.
TEST_F(BuyerTest, EachCreditShowsItsOwnThankYouWindowInOrder) {
    side->Queue("GoogleIAP", "JavaCallConsumePurchase", Receipt("GPA.a", Product(Row::shop2), "ta"));
    side->Queue("GoogleIAP", "JavaCallConsumePurchase", Receipt("GPA.b", Product(Row::gold2), "tb"));
    rt().Step(1);
    std::vector<Row> shown;
    std::uint64_t last = 0;
    auto watch = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            rt().Step(1);
            if (PurchaseSuccessWindow* w = Success(); w && w->creditSerial != last) {
                last = w->creditSerial;
                shown.push_back(w->shopKey);
            }
        }
    };
    watch(20);
    EXPECT_EQ(shown, std::vector<Row>{Row::shop2});
    // The second waits while the first shows, and comes when it is closed.
    watch(60);
    EXPECT_EQ(shown, std::vector<Row>{Row::shop2});
    Click(std::string(kNormal) + "PurchaseSuccessWindow/Panel/CloseBtn", 1);
    watch(20);
    EXPECT_EQ(shown, (std::vector<Row>{Row::shop2, Row::gold2}));
    // A third, bought while the second shows, waits its turn.
    M().Pay(Product(Row::gold3), ShopType::MainShop);
    Deliver(Receipt("GPA.c", Product(Row::gold3), "tc"));
    watch(20);
    ASSERT_NE(Success(), nullptr);
    EXPECT_EQ(Success()->shopKey, Row::gold2);
    Click(std::string(kNormal) + "PurchaseSuccessWindow/Panel/CloseBtn", 1);
    watch(20);
    EXPECT_EQ(shown, (std::vector<Row>{Row::shop2, Row::gold2, Row::gold3}));
    ASSERT_NE(Success(), nullptr);
    EXPECT_EQ(Success()->shown, std::vector<std::string>{"+6000"});
}

// A receipt that cannot be credited is said once, across starts and returns
// of focus, and fails no other purchase; a receipt of another app or of a
// product this build does not sell is logged and acknowledged.
TEST_F(BuyerTest, AnUncreditableReceiptIsSaidOnceAndFailsNoOtherPurchase) {
    const std::string unreadable = R"({"orderId":"GPA.x","productId":)";
    const std::int32_t gold = U().GetUserGold();
    std::vector<bool> answers;
    M().Pay(Product(Row::gold2), ShopType::MainShop, [&](bool b) { answers.push_back(b); });
    ClearTips();
    Deliver(unreadable);
    EXPECT_TRUE(Tipped("NoPurchase"));
    EXPECT_TRUE(answers.empty());
    EXPECT_TRUE(VeilShows());
    // The waiting purchase is still answered by its own receipt.
    Deliver(Receipt("GPA.own", Product(Row::gold2), "town"));
    EXPECT_EQ(answers, std::vector<bool>{true});
    ClearTips();
    Deliver(unreadable);  // the store offers it again at the next return of focus
    EXPECT_FALSE(Tipped("NoPurchase"));

    RestartGame();
    ClearTips();
    Deliver(unreadable);
    EXPECT_FALSE(Tipped("NoPurchase"));
    EXPECT_EQ(U().GetUserGold(), gold + 2800);

    // Not ours: acknowledged, so the store stops offering it; nothing given.
    const auto ledger = PurchaseLedger::Count();
    Deliver(Receipt("GPA.other", Product(Row::gold1), "tother", 1, "com.someone.else"));
    Deliver(Receipt("GPA.gone", "bt_qlmv730496218.nosuchpack.99", "tgone"));
    EXPECT_EQ(consumed, (std::vector<std::string>{"tother", "tgone"}));
    EXPECT_EQ(PurchaseLedger::Count(), ledger);
    EXPECT_EQ(U().GetUserGold(), gold + 2800);
}

// Bought gold is never lost to the cap of gold earned in play: it passes the
// cap, and earning more afterwards takes none of it away.
TEST_F(BuyerTest, BoughtGoldPassesTheCap) {
    U().SetUserGold(30000);
    M().Pay(Product(Row::gold6), ShopType::WindowShop);
    Deliver(Receipt("GPA.vault", Product(Row::gold6), "tv"));
    EXPECT_EQ(U().GetUserGold(), 105000);
    U().AddUserGold(100);
    EXPECT_EQ(U().GetUserGold(), 105000);
    // Spent below the cap, earned gold stops at it again.
    U().DelUserGold(5100);
    U().AddUserGold(100);
    EXPECT_EQ(U().GetUserGold(), 99999);
}

// Five moves bought with no level to take them are paid as coins, once.
TEST_F(BuyerTest, FiveMovesOutsideALevelComeAsCoins) {
    const std::int32_t gold = U().GetUserGold();
    Deliver(Receipt("GPA.moves", Product(Row::SpecialOffer), "tm"));
    EXPECT_EQ(U().GetUserGold(), gold + 500);
    EXPECT_EQ(PurchaseLedger::Find("GPA.moves")->gold, 500);
    Deliver(Receipt("GPA.moves", Product(Row::SpecialOffer), "tm"));
    EXPECT_EQ(U().GetUserGold(), gold + 500);
    rt().Step(15);
    ASSERT_NE(Success(), nullptr);
    rt().Step(2);
    EXPECT_EQ(Success()->shown, std::vector<std::string>{"+500"});
}

// The piggy plays its skeleton's animations: it appears, then stands in a
// loop; bought, it breaks open with a burst at each "boom", and its coins fly
// when the break completes.
TEST_F(BuyerTest, ThePiggyBankPlaysItsSkeleton) {
    for (std::int32_t coins : {300, 600}) {
        SCOPED_TRACE(coins);
        RecordManager::SaveRecord("Activity", "JinzhuGold", coins);
        auto* w = dynamic_cast<JinzhuWindow*>(UIManager::OpenUIWindow("JinzhuWindow"));
        rt().Step(2);
        ASSERT_TRUE(w->jinzhuAnimation);
        const std::string full = coins >= 600 ? "_full" : "";
        EXPECT_EQ(w->jinzhuAnimation->AnimationName(), "jinzhu_appear" + full);
        rt().Step(40);
        EXPECT_EQ(w->jinzhuAnimation->AnimationName(), "jinzhu_stand" + full);
        UIManager::CloseAllUI(false);
        rt().Step(2);
    }
    RecordManager::SaveRecord("Activity", "JinzhuGold", 500);
    UIManager::OpenUIWindow("JinzhuWindow");
    rt().Step(2);
    Click(std::string(kNormal) + "JinzhuWindow/Panel/jinzhuBuyBtn");
    Deliver(Receipt("GPA.pig", Product(Row::PiggyBank), "tp"));
    auto* end = dynamic_cast<JinzhuEndWindow*>(UIManager::GetUI("JinzhuEndWindow"));
    ASSERT_NE(end, nullptr);
    ASSERT_TRUE(end->jinzhuAnimation);
    EXPECT_EQ(end->jinzhuAnimation->AnimationName(), "jinzhu_goumai");
    engine::Transform* panel = end->jinzhuObj->transform()->parent();
    auto bursts = [panel] {
        int n = 0;
        for (int i = 0; i < panel->childCount(); ++i)
            n += panel->GetChild(i)->gameObject()->activeSelf() &&
                 panel->GetChild(i)->gameObject()->name().starts_with("jinzhuBoom");
        return n;
    };
    EXPECT_EQ(bursts(), 1);
    rt().Step(35);  // past the first "boom" at 0.5 s
    EXPECT_EQ(bursts(), 2);
    EXPECT_TRUE(flights.empty());
    rt().Step(65);  // the break completes at 1.5 s
    EXPECT_EQ(flights, std::vector<std::int32_t>{500});
    EXPECT_EQ(UIManager::GetUI("JinzhuEndWindow"), nullptr);
}

// The iOS side's failure ends the purchase and sends no failure lines.
TEST_F(BuyerTest, AnIOSFailureSendsNoFailureLines) {
    SetStorePlatform(StorePlatform::IOS);
    std::vector<bool> answers;
    M().Pay(Product(Row::gold1), ShopType::MainShop, [&](bool b) { answers.push_back(b); });
    side->calls.clear();
    side->linesWithoutSink.clear();
    side->Queue("IOSManager", "BuyProcuctFailedCallBack", "");
    rt().Step(1);
    EXPECT_EQ(answers, std::vector<bool>{false});
    EXPECT_FALSE(VeilShows());
    EXPECT_TRUE(side->linesWithoutSink.empty());
    EXPECT_TRUE(side->CallsOf("ODtrackEvents").empty());
    SetStorePlatform(StorePlatform::Android);
}

namespace {

// The game as the executable sets it up in its window: the desktop's Android
// side wrapped in the stand-in adverts, and a URL opener that records.
class WindowedBuyerTest : public BuyerTest {
protected:
    void InstallSide() override {
        platform::DesktopSideOptions options;
        options.rateUs = [] { ShopSettingsBridge::OpenStorePage(); };
        auto desktop = std::make_shared<platform::DesktopAndroidSide>(std::move(options));
        platform::AndroidBridge::SetSide(std::make_shared<shop::StandInAdvertSide>(desktop));
        SettingsBridge::SetUrlOpener([this](const std::string& url) { urls.push_back(url); });
    }
    std::vector<std::string> urls;
};

}  // namespace

// Rate in the rating guide and Like in the like window open the store page
// through the Android side in place, however it is wrapped; Support without
// its settings says it is not available.
TEST_F(WindowedBuyerTest, RatingButtonsAskTheSideInPlaceAndSupportSaysWhenItIsAbsent) {
    const std::string store = "https://play.google.com/store/apps/details?id=com.swapstead.game";
    UIManager::OpenUIWindow("RateGuidWindow");
    rt().Step(30);
    Click(std::string(kNormal) + "RateGuidWindow/Root/obj1/LikeBtn", 30);
    Click(std::string(kNormal) + "RateGuidWindow/Root/obj2/RateBtn", 30);
    EXPECT_EQ(urls, std::vector<std::string>{store});
    UIManager::CloseAllUI(false);
    rt().Step(2);

    UIManager::OpenUIWindow("LikeUsWindow");
    rt().Step(30);
    Click(std::string(kNormal) + "LikeUsWindow/Panel/LikeBtn", 30);
    EXPECT_EQ(urls, (std::vector<std::string>{store, store}));
    UIManager::CloseAllUI(false);
    rt().Step(2);

    UIManager::OpenUIWindow("SettingWindow");
    rt().Step(30);
    ClearTips();
    Click(std::string(kNormal) + "SettingWindow/Panel/SupportBtn", 5);
    EXPECT_TRUE(Tipped("SupportUnavailable"));
}

namespace {

// The developer's sandbox store, as the executable sets it up with
// --developer: its dialog asks, its Buy delivers a receipt.
class SandboxBuyerTest : public BuyerTest {
protected:
    void InstallSide() override {
        platform::DesktopSideOptions o;
        o.developer = true;
        o.askToBuy = [this](const std::string& id, std::function<void(bool)> answer) {
            asked.push_back(id);
            SandboxPayWindow::Ask(id, std::move(answer));
        };
        o.sandboxFile = dataDir_ / platform::DesktopAndroidSide::kSandboxFileName;
        o.packageName = shop::StorePackageName();
        platform::AndroidBridge::SetSide(std::make_shared<platform::DesktopAndroidSide>(std::move(o)));
    }
    std::vector<std::string> asked;
};

}  // namespace

// The thank-you window's close button lies over the starter pack's buy
// button. From the sandbox's Buy until the window is up the purchase's veil
// covers the page, so a quick tap there at any moment (17 to 67 ms) buys
// nothing; once up, the tap closes the window and buys nothing either.
TEST_F(SandboxBuyerTest, AQuickTapAroundTheThankYouWindowStartsNoPurchase) {
    OpenShopPage();
    const std::string close = std::string(kNormal) + "PurchaseSuccessWindow/Panel/CloseBtn";
    const std::string buy = std::string(kTopBar) + "SandboxPayWindow/Panel/BuyBtn";
    engine::Vec2 x{};
    for (int hold : {1, 4}) {
        for (int at = 0; at <= 16; at += 2) {
            SCOPED_TRACE("hold " + std::to_string(hold) + " at " + std::to_string(at));
            asked.clear();
            Click(kPage + "shop2/Buy", 3);
            ASSERT_EQ(asked, std::vector<std::string>{Product(Row::shop2)});
            engine::Automation::Click(buy);
            if (x.x == 0) {
                rt().Step(15);
                x = engine::Automation::ScreenCenterOf(engine::GameObject::Find(close));
                // Under it, the page's first pack.
                ASSERT_LT(std::abs(x.y - engine::Automation::ScreenCenterOf(
                                             engine::GameObject::Find(kPage + "shop1/Buy")).y), 20.0f);
                UIManager::CloseAllUI(false);
                rt().Step(2);
                continue;
            }
            engine::Automation::Move(x);
            rt().Step(at);
            engine::Automation::Press(x);
            rt().Step(hold);
            engine::Automation::Release(x);
            rt().Step(20);
            EXPECT_EQ(asked.size(), 1u);
            if (Success()) {
                engine::Automation::Press(x);
                rt().Step(hold);
                engine::Automation::Release(x);
                rt().Step(20);
                EXPECT_EQ(Success(), nullptr);
                EXPECT_EQ(asked.size(), 1u);
            }
            UIManager::CloseAllUI(false);
            rt().Step(2);
        }
    }
}
