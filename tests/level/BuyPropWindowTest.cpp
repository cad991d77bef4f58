// The buy-booster window: packs of 1, 3 and 9 for gold, the shop when gold is
// short, the stock cap, and the board's input while it is shown.
#include "LevelFixture.h"
#include "board/model/BoardServices.h"
#include "engine/Input.h"
#include "engine/Selectable.h"
#include "framework/GlobalEvent.h"
#include "framework/LanguageManager.h"
#include "framework/StringUtils.h"
#include "level/BuyPropWindow.h"

using namespace leveltest;

namespace {

// The window is opened for one booster, a pack button is pressed, and the gold, the stock and the
// recorded shop calls are compared with what they were. Expected prices are read from the window's
// own price table, so the tests go on holding when its numbers change. Gold and stock have to be
// set before the window is filled, because the buttons' state and texts are settled then.
class BuyPropWindowTest : public LevelTest {
protected:
    BuyPropWindow* OpenFor(int id) {
        auto* w = Open<BuyPropWindow>();
        w->InitBuyProp(id);
        return w;
    }
    // Both results are dereferenced, so the booster and pack must have a numeric cell. Booster 7,
    // for one, has none.
    static int Price(int id, int n) { return *StringUtils::ParseInt(*BuyPropWindow::PriceCell(id, n)); }
    bool IsOpen() const { return UIManager::GetUI("BuyPropWindow") != nullptr; }
    static bool Blocked() { return BoardServices::Mechanics().candyChange.shopOn; }
    // One of the window's buttons, under its panel.
    void PressButton(BuyPropWindow* w, const std::string& button) { Press(w, "Panel/" + button); }
};

}  // namespace

TEST_F(BuyPropWindowTest, FillsItsPartsForTheBooster) {
    BuyPropWindow* w = OpenFor(5);
    EXPECT_EQ(w->propIcon->sprite()->name(), "Prop/target_icon_5c");
    EXPECT_EQ(w->propIcon2->sprite()->name(), "Prop/target_icon_5a");
    EXPECT_EQ(w->BuyProp_title->text(), "Buy Booster");
    EXPECT_EQ(w->BuyProp_propinfo->text(), LanguageManager::GetTextByKey("BuyProp_propinfo_5"));
    // The prices are the table's cells as they stand.
    EXPECT_EQ(w->propText1->text(), *BuyPropWindow::PriceCell(5, 1));
    EXPECT_EQ(w->propText3->text(), *BuyPropWindow::PriceCell(5, 9));
    // A booster without a price gives an empty result, not a price of zero.
    EXPECT_FALSE(BuyPropWindow::PriceCell(7, 1).has_value());
}

TEST_F(BuyPropWindowTest, EachPackCostsItsPriceAndAddsItsBoosters) {
    int refreshes = 0;
    for (int n : {1, 3, 9}) {
        SCOPED_TRACE(n);
        const int price = Price(2, n);
        // The 7 left over shows that exactly the price was taken and the purse not simply emptied.
        U().SetUserGold(price + 7);
        // A purchase closes the window, so each pack needs a freshly opened one.
        BuyPropWindow* w = OpenFor(2);
        GlobalEvent::AddEvent(GameEventEnum::RefreshProp, EventHandle([&](const ObjectArray&) { ++refreshes; }));
        const int stock = U().GetUserPropByID(2);
        // Cleared after opening, so that the list compared below holds this purchase alone.
        shop->calls.clear();
        refreshes = 0;
        PressButton(w, "Buy" + std::to_string(n));
        EXPECT_EQ(U().GetUserGold(), 7);
        EXPECT_EQ(U().GetUserPropByID(2), stock + n);
        EXPECT_EQ(refreshes, 1);
        EXPECT_FALSE(IsOpen());
        // Comparing whole lists fixes the order and the number of calls too: the boosters gained
        // are logged before the gold spent.
        EXPECT_EQ(shop->calls, (std::vector<std::string>{
                                   "AliyunPropLog coinsbuy none 2 " + std::to_string(n) + " 1",
                                   "OndelPropLog resget prop_get_coincost 2 " + std::to_string(n) + " add Prop",
                                   "AliyunPropLog none prop2 8 " + std::to_string(price) + " 0",
                                   "OndelPropLog resuse coin_use_props 8 " + std::to_string(price) + " use Gold"}));
        // Without this the next round would add a second handler and count every refresh twice.
        // The handler also refers to a local counter, so it must not outlive the test.
        GlobalEvent::RemoveAllEvent();
    }
}

TEST_F(BuyPropWindowTest, ExactGoldBuysAPackOfNineAndLeavesNothing) {
    // The boundary case: gold equal to the price is enough.
    U().SetUserGold(Price(9, 9));
    PressButton(OpenFor(9), "Buy9");
    EXPECT_EQ(U().GetUserGold(), 0);
    EXPECT_EQ(U().GetUserPropByID(9), 9);
}

TEST_F(BuyPropWindowTest, ShortOfGoldTheShopOpensAndNothingChanges) {
    // One gold short is the nearest miss. The list below holds the shop alone, so nothing was
    // logged as bought either.
    U().SetUserGold(Price(1, 3) - 1);
    BuyPropWindow* w = OpenFor(1);
    PressButton(w, "Buy3");
    EXPECT_EQ(shop->calls, (std::vector<std::string>{"GameShopWindow"}));
    EXPECT_EQ(U().GetUserGold(), Price(1, 3) - 1);
    EXPECT_EQ(U().GetUserPropByID(1), 0);
    EXPECT_TRUE(IsOpen());
}

TEST_F(BuyPropWindowTest, APackThatWouldPassTheCapCannotBeBought) {
    U().SetUserGold(90000);
    // 995 + 9 = 1004 passes the cap while 995 + 3 = 998 does not, and with 90000 gold the price
    // cannot be what stops a pack.
    U().AddUserPropByID(4, 995);
    BuyPropWindow* w = OpenFor(4);
    auto* buy3 = w->GetButton("Buy3");
    auto* buy9 = w->GetButton("Buy9");
    EXPECT_TRUE(buy3->interactable());
    EXPECT_FALSE(buy9->interactable());
    // The pack that does not fit shows this word in place of its price, while the pack of 3 keeps
    // its own.
    EXPECT_EQ(w->propText3->text(), "Full");
    EXPECT_EQ(w->propText2->text(), *BuyPropWindow::PriceCell(4, 3));
    // Even asked directly, no gold goes for boosters that could not be kept.
    w->BuyProp9();
    EXPECT_EQ(U().GetUserGold(), 90000);
    EXPECT_EQ(U().GetUserPropByID(4), 995);
    EXPECT_TRUE(IsOpen());
    // 995 + 3 still fits.
    PressButton(w, "Buy3");
    EXPECT_EQ(U().GetUserPropByID(4), 998);
    EXPECT_EQ(U().GetUserGold(), 90000 - Price(4, 3));
}

TEST_F(BuyPropWindowTest, TheBoardTakesNoSwipesWhileTheWindowIsShown) {
    EXPECT_FALSE(Blocked());
    BuyPropWindow* w = OpenFor(1);
    EXPECT_TRUE(Blocked());
    // The block follows whether the window is shown, not whether it exists: hiding it frees the
    // board and showing it again takes the board back.
    UIManager::HideUI(w);
    EXPECT_FALSE(Blocked());
    UIManager::ShowUI(w);
    EXPECT_TRUE(Blocked());
    PressButton(w, "Close");
    EXPECT_FALSE(Blocked());
}
