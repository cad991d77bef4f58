// The shop's windows, pressed through their template paths as a player does.
#include "PurchaseFixture.h"
#include "ShopFixture.h"

#include <fstream>

#include "framework/LanguageManager.h"
#include "framework/StringUtils.h"

#include "engine/Clock.h"
#include "engine/Time.h"
#include "framework/CountDownTimerManager.h"
#include "shop/JinzhuWindows.h"
#include "shop/OfferWindows.h"
#include "shop/PurchaseSuccessWindow.h"
#include "shop/PurchaseWindow.h"

using namespace shoptest;
using Row = data::ConfigGameShopKey;
using Col = data::ConfigGameShopType;

namespace {

class ShopWindows : public PurchaseTest {
protected:
    // Answers the waiting purchase as failed, so the next may start.
    void Fail() {
        side->Queue("GoogleIAP", "JavaCallPayFailed", "");
        rt().Step(1);
    }
    PurchaseSuccessWindow* Success() {
        return dynamic_cast<PurchaseSuccessWindow*>(UIManager::GetUI("PurchaseSuccessWindow"));
    }
    std::string TextOf(const std::string& path) {
        auto* go = engine::GameObject::Find(path);
        auto* t = go ? go->GetComponent<engine::Text>() : nullptr;
        return t ? t->text() : "<none>";
    }
};

}  // namespace

// Every buy button sells its own row with its own purchase kind.
TEST_F(ShopWindows, EachOfferButtonBuysItsRowWithItsOrigin) {
    struct Case {
        const char* window;
        const char* button;  // under the window's Panel
        Row row;
        ShopType origin;
    };
    const Case cases[] = {
        {"GiftBag10_1Window", "BuyBtn", Row::October_1, ShopType::GiftBag10_1},
        {"GiftBag10_2Window", "BuyBtn", Row::October_2, ShopType::GiftBag10_2},
        {"GiftBag10_3Window", "BuyBtn", Row::October_3, ShopType::GiftBag10_3},
        {"GiftBag10_4Window", "BuyBtn", Row::October_4, ShopType::GiftBag10_4},
        {"GiftBag10_5Window", "BuyBtn", Row::October_5, ShopType::GiftBag10_5},
        {"GiftBag10_6Window", "BuyBtn", Row::October_6, ShopType::GiftBag10_6},
        {"ChristmasGiftWindow", "itemBtn1", Row::Christmas_1, ShopType::Christmas_1},
        {"NewYearGiftWindow", "itemBtn1", Row::NewYear_1, ShopType::NewYear_1},
        {"GiftNoviceWindow", "BuyBtn", Row::GiftNovice, ShopType::NewGiftNovice},
        {"GiftSpecialWindow", "BuyBtn", Row::GiftSpecial, ShopType::NewGiftSpecial},
        {"SpecialGiftGoldWindow", "BuyBtn", Row::SpecialGift, ShopType::NewGiftSpecial},
        {"LiveGiftWindow", "BuyLowBtn", Row::LiveGiftLow, ShopType::NewGiftSpecial},
        {"LiveGiftWindow", "BuySuperBtn", Row::LiveGiftSuper, ShopType::NewGiftSpecial},
        {"WeekEndGiftWindow", "BuyBtn", Row::GiftWeekend, ShopType::NewGiftWeekend},
        {"LimitedOfferWindow", "BuyBtn", Row::LimitedOffer, ShopType::LimitedOfferWindow},
        {"SpecialOfferWindow", "root/BuyBtn", Row::SpecialOffer, ShopType::SpecialOfferWindow},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.window) + "/" + c.button);
        ASSERT_NE(UIManager::OpenUIWindow(c.window), nullptr);
        rt().Step(30);
        paid.clear();
        Click(std::string(kNormal) + c.window + "/Panel/" + c.button, 2);
        EXPECT_EQ(paid, std::vector<std::string>{Product(c.row)});
        EXPECT_EQ(AndroidManager::stype(), c.origin);
        const bool clockGift = OfferWindow::ConfigOf(c.window)->closesOnBuy;
        EXPECT_EQ(UIManager::GetUI(c.window) == nullptr, clockGift);  // the clock gifts step aside first
        Fail();
        UIManager::CloseAllUI(false);
        rt().Step(30);
    }
}

// Pack tabs of the Christmas and New Year windows; opening always shows pack 1.
TEST_F(ShopWindows, ThePackWindowsShowOnePackAtATimeAndOpenOnTheFirst) {
    for (const char* name : {"ChristmasGiftWindow", "NewYearGiftWindow"}) {
        SCOPED_TRACE(name);
        auto* w = dynamic_cast<OfferWindow*>(UIManager::OpenUIWindow(name));
        rt().Step(30);
        const std::string panel = std::string(kNormal) + name + "/Panel/";
        Click(panel + "Item3Btn");
        EXPECT_TRUE(w->itemObj[2]->activeSelf());
        EXPECT_FALSE(w->itemObj[0]->activeSelf());
        paid.clear();
        Click(panel + "itemBtn3");
        EXPECT_EQ(paid.size(), 1u);
        Fail();
        UIManager::CloseUIWindow(w, false);
        rt().Step(5);
        w = dynamic_cast<OfferWindow*>(UIManager::OpenUIWindow(name));
        rt().Step(5);
        EXPECT_TRUE(w->itemObj[0]->activeSelf());
        EXPECT_FALSE(w->itemObj[2]->activeSelf());
        UIManager::CloseAllUI(false);
        rt().Step(5);
    }
}

// The gift bags count down to local midnight and start again there; a
// 48-hour gift clock read 49 hours after it started shows 47 hours left.
TEST_F(ShopWindows, OfferClocksRunToMidnightAndRepeatEveryFortyEightHours) {
    const double midnight = std::floor(engine::Clock::NowPrecise() / 86400.0) * 86400.0 + 86400.0;
    Restart(midnight + 1);
    Boot();
    UIManager::OpenUIWindow("GiftBag10_1Window");
    rt().Step(2);
    EXPECT_EQ(TextOf(std::string(kNormal) + "GiftBag10_1Window/Panel/endTimeText"), "23:59:59");
    UIManager::CloseAllUI(false);

    UIManager::OpenUIWindow("GiftNoviceWindow");
    rt().Step(2);
    EXPECT_EQ(TextOf(std::string(kNormal) + "GiftNoviceWindow/Panel/clockText"), "48:00:00");
    UIManager::CloseAllUI(false);
    Restart(midnight + 1 + 49 * 3600);
    Boot();
    UIManager::OpenUIWindow("GiftNoviceWindow");
    rt().Step(2);
    EXPECT_EQ(TextOf(std::string(kNormal) + "GiftNoviceWindow/Panel/clockText"), "47:00:00");
}

// The five-moves offer: bought while open, its close opens nothing more.
TEST_F(ShopWindows, TheFiveMovesOfferKnowsItWasBought) {
    auto* w = dynamic_cast<SpecialOfferWindow*>(UIManager::OpenUIWindow("SpecialOfferWindow"));
    rt().Step(30);
    ASSERT_EQ(SpecialOfferWindow::Instance(), w);
    EXPECT_FALSE(w->isBuyMove);
    Click(std::string(kNormal) + "SpecialOfferWindow/Panel/root/BuyBtn");
    Deliver(Receipt("GPA.moves", Product(Row::SpecialOffer), "tm"));
    EXPECT_TRUE(w->isBuyMove);
    EXPECT_TRUE(U().GetSpecialOfferBuyMove());
    rt().Step(40);  // its 0.35 s slide out
    EXPECT_EQ(UIManager::GetUI("SpecialOfferWindow"), nullptr);
    EXPECT_EQ(UIManager::GetUI("BuyMoveWindow"), nullptr);
}

// The piggy bank sells from 450 coins on; full at 600; bought, its coins,
// lock and emptying land together and the end window only shows them.
TEST_F(ShopWindows, ThePiggyBankSellsFrom450AndPaysOutOnce) {
    struct Case {
        std::int32_t coins;
        bool buyable;
        const char* appear;
        const char* info;
    };
    const Case cases[] = {{449, false, "jinzhu_appear", "Jinzhu_info"},
                          {450, true, "jinzhu_appear", "Jinzhu_info"},
                          {599, true, "jinzhu_appear", "Jinzhu_info"},
                          {600, true, "jinzhu_appear_full", "Jinzhu_info_2"}};
    const std::string panel = std::string(kNormal) + "JinzhuWindow/Panel/";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.coins);
        RecordManager::SaveRecord("Activity", "JinzhuGold", c.coins);
        auto* w = dynamic_cast<JinzhuWindow*>(UIManager::OpenUIWindow("JinzhuWindow"));
        rt().Step(2);
        EXPECT_EQ(w->jinzhuBuyBtn->activeSelf(), c.buyable);
        EXPECT_EQ(w->jinzhuBuyBtn2->activeSelf(), !c.buyable);
        EXPECT_EQ(w->appearAnimation, c.appear);
        EXPECT_EQ(TextOf(panel + "Jinzhu_info"), LanguageManager::GetTextByKey(c.info));
        EXPECT_EQ(TextOf(panel + "jinzhuText"), std::to_string(c.coins) + "/600");
        paid.clear();
        w->BuyJinzhu();
        EXPECT_EQ(paid.size(), c.buyable ? 1u : 0u);
        if (c.buyable) Fail();
        UIManager::CloseAllUI(false);
        rt().Step(2);
    }

    RecordManager::SaveRecord("Activity", "JinzhuGold", 520);
    UIManager::OpenUIWindow("JinzhuWindow");
    rt().Step(2);
    const std::int32_t before = U().GetUserGold();
    paid.clear();
    Click(panel + "jinzhuBuyBtn");
    ASSERT_EQ(paid, std::vector<std::string>{Product(Row::PiggyBank)});
    EXPECT_EQ(AndroidManager::stype(), ShopType::MainShop);
    Deliver(Receipt("GPA.pig", Product(Row::PiggyBank), "tp"));
    EXPECT_EQ(U().GetUserGold(), before + 520);
    EXPECT_EQ(U().GetJinzhuGold(), 0);
    EXPECT_TRUE(U().GetJinzhuLock());
    EXPECT_EQ(UIManager::GetUI("JinzhuWindow"), nullptr);
    ASSERT_NE(UIManager::GetUI("JinzhuEndWindow"), nullptr);
    rt().Step(100);
    EXPECT_EQ(UIManager::GetUI("JinzhuEndWindow"), nullptr);
    EXPECT_EQ(flights, std::vector<std::int32_t>{520});
    EXPECT_EQ(UIManager::GetUI("PurchaseSuccessWindow"), nullptr);
    EXPECT_EQ(U().GetUserGold(), before + 520);

    // The lock lasts 48 hours.
    Restart(engine::Clock::NowPrecise() + 47 * 3600);
    Boot();
    EXPECT_TRUE(U().GetJinzhuLock());
    Restart(engine::Clock::NowPrecise() + 2 * 3600);
    Boot();
    EXPECT_FALSE(U().GetJinzhuLock());
}

// The success window: a coin pack shows its coins at once; a bundle its nine
// items 1.25 s apart, the lives as hours; a gift code skips the lives; the
// second special gift shows four plain counts; quick presses speed it up to
// four times at most, and closing it puts the speed back.
TEST_F(ShopWindows, TheSuccessWindowShowsWhatWasCredited) {
    Deliver(Receipt("GPA.g1", Product(Row::gold1), "t1"));
    rt().Step(15);
    ASSERT_NE(Success(), nullptr);
    EXPECT_EQ(Success()->shown, std::vector<std::string>{"+500"});
    rt().Step(200);
    EXPECT_EQ(Success(), nullptr);  // the coin flight closes it

    Deliver(Receipt("GPA.s2", Product(Row::shop2), "t2"));
    rt().Step(13);  // 0.2 s and the first frame
    ASSERT_NE(Success(), nullptr);
    EXPECT_EQ(Success()->shown, std::vector<std::string>{"+3000"});
    rt().Step(75);  // 1.25 s later
    EXPECT_EQ(Success()->shown, (std::vector<std::string>{"+3000", "+2H"}));
    rt().Step(75 * 7 + 5);
    // What the pack holds, and nothing it does not.
    EXPECT_EQ(Success()->shown, (std::vector<std::string>{"+3000", "+2H", "+2", "+2", "+2", "+2"}));
    UIManager::CloseAllUI(false);
    rt().Step(2);

    M().CreditGiftCode("CODE-S2", "shop2");
    rt().Step(13 + 150 + 2);  // no lives from a gift code: the boosters follow the coins at once
    ASSERT_NE(Success(), nullptr);
    EXPECT_EQ(Success()->shown, (std::vector<std::string>{"+3000", "+2", "+2"}));
    rt().Step(75 * 2);
    ASSERT_NE(Success(), nullptr);
    EXPECT_EQ(Success()->shown, (std::vector<std::string>{"+3000", "+2", "+2", "+2", "+2"}));
    UIManager::CloseAllUI(false);
    rt().Step(2);

    M().Pay(Product(Row::SpecialGift), ShopType::NewGiftSpecial);
    Deliver(Receipt("GPA.sg2", Product(Row::SpecialGift), "t3"));
    rt().Step(13 + 75 * 3 + 10);  // before its coins fly at 4.8 s
    ASSERT_NE(Success(), nullptr);
    EXPECT_EQ(Success()->shown, (std::vector<std::string>{"+20000", "+5", "+5", "+5"}));
    UIManager::CloseAllUI(false);
    rt().Step(2);

    Deliver(Receipt("GPA.s3", Product(Row::shop3), "t4"));
    rt().Step(13);
    ASSERT_NE(Success(), nullptr);

    // Quick double presses: 1.75, 3.0625, then never past 4.
    const engine::Vec2 centre = engine::Automation::ScreenCenterOf(Success()->gameObject());
    for (int i = 0; i < 4; ++i) {
        engine::Automation::Tap(centre);
        engine::Automation::Tap(centre);
        rt().Step(20);
    }
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), PurchaseSuccessWindow::kSpeedCap);
    Click(std::string(kNormal) + "PurchaseSuccessWindow/Panel/CloseBtn");
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.0f);
}

// The purchase notice reads its texts at every opening; nothing opens it but
// the developer panel, which lists it with the two offers no flow opens.
TEST_F(ShopWindows, ThePurchaseNoticeReadsItsTextsWhenItOpens) {
    EXPECT_EQ(shop::UnopenedWindows(),
              (std::vector<std::string>{"LimitedOfferWindow", "SpecialOfferWindow", "PurchaseWindow"}));
    UIManager::OpenUIWindow("PurchaseWindow");
    rt().Step(2);
    EXPECT_EQ(TextOf(std::string(kNormal) + "PurchaseWindow/Panel/Purchase_title"), "Purchase");
    EXPECT_EQ(TextOf(std::string(kNormal) + "PurchaseWindow/Panel/OkBtn/Purchase_btn"), "OK");
    Click(std::string(kNormal) + "PurchaseWindow/Panel/OkBtn", 5);
    EXPECT_EQ(UIManager::GetUI("PurchaseWindow"), nullptr);
}

// The shipped shop table passes its check; a table selling one id twice, or
// with a cell that does not parse, is refused row and column by name.
TEST_F(ShopWindows, TheShopTableIsChecked) {
    EXPECT_EQ(shop::CheckShopTable(), std::vector<std::string>{});
    for (std::size_t k = 0; k < data::DataConfigGameShop::kKeyCount; ++k)
        EXPECT_EQ(shop::RowOfProduct(Product(static_cast<Row>(k))), static_cast<Row>(k));
}

TEST_F(ShopWindows, ATableSellingAnIdTwiceOrWithABadCellIsRefused) {
    std::ifstream in(std::filesystem::path(SWAPSTEAD_TEST_ASSETS) / "Resources/Data/GameData/ConfigGameShop.csv");
    std::string csv, line;
    const std::string gold1 = Product(Row::gold1), gold2 = Product(Row::gold2);
    while (std::getline(in, line)) {
        if (line.starts_with("gold2,")) line = StringUtils::Replace(line, gold2, gold1);
        if (line.starts_with("gold3,")) line = StringUtils::Replace(line, "gold3,2,6000,", "gold3,2,lots,");
        csv += line + "\n";
    }
    assetsDir_ = MakeOverlayAssets({{"Resources/Data/GameData/ConfigGameShop.csv", csv}});
    Restart();
    Boot();
    const auto faults = shop::CheckShopTable();
    auto has = [&](const std::string& part) {
        return std::any_of(faults.begin(), faults.end(), [&](const std::string& f) { return f.find(part) != std::string::npos; });
    };
    EXPECT_TRUE(has("gold2 GoogleID: ->" + gold1 + "<- is sold by gold1 as well"));
    EXPECT_TRUE(has("gold3 Gold: ->lots<- is no count"));
    EXPECT_FALSE(shop::RowOfProduct(gold1));
    const std::int32_t before = U().GetUserGold();
    Deliver(Receipt("GPA.twice", gold1, "tt"));
    EXPECT_EQ(U().GetUserGold(), before);
    EXPECT_TRUE(consumed.empty());
    std::error_code ec;
    std::filesystem::remove_all(assetsDir_, ec);
}
