#pragma once
// The fifteen offer windows: each sells fixed rows of the shop table through
// the store with its own purchase kind. Buying, crediting, closing the
// window when it is on top and the records that withdraw a bought offer all
// belong to the purchase flow (AndroidManager); a window shows its offer,
// keeps its clock running and starts the purchase.
//
// One class serves the fourteen plain ones, told apart by their template's
// name (OfferWindow::ConfigOf); SpecialOfferWindow (five more moves in a
// level) slides and remembers whether the moves were bought.
//
// Children by name: BuyBtn (or the buttons of the config: BuyLowBtn,
// BuySuperBtn, itemBtn1..3), CloseBtn, Bg, the clock text endTimeText or
// clockText, noadsObj (gift bags 3 to 6), itemObj1..3 and Item1Btn..Item3Btn
// (the Christmas and New Year packs).
#include <optional>
#include <string>
#include <vector>

#include "engine/Graphic.h"
#include "shop/ShopWindowBase.h"
#include "level/LevelUI.h"
#include "shop/AnalyticsEnums.h"
#include "shop/Purchase.h"

class OfferWindow : public StandardShopWindow {
public:
    struct Buy {
        const char* button;
        data::ConfigGameShopKey row;
        ShopType type;
    };
    enum class Clock { None, NextSignin, Gift, MiniGarden };
    struct Config {
        const char* name;
        std::vector<Buy> buys;
        Clock clock = Clock::None;
        const char* giftClock = "";  // the countdown of a Gift clock
        std::optional<EMEventType> aliyun;
        bool closesOnBuy = false;  // the clock gifts close before the veil opens
        bool noadsBadge = false;
        bool packs = false;  // three packs shown one at a time
    };
    // Null for a name that is no offer window.
    static const Config* ConfigOf(const std::string& windowName);
    static const std::vector<Config>& Configs();

    engine::Ref<engine::Text> clockText;
    engine::Ref<engine::GameObject> noadsObj;
    engine::Ref<engine::GameObject> itemBtn[3], itemObj[3];

    // Shows pack n (1 to 3) of the Christmas and New Year windows.
    void OnClickItem(int n);
    void OnClickClose() override;

    void OnInit() override;
    void OnOpen() override;
    void OnRefresh() override {}

protected:
    void Update() override;
    void OnBuy(const Buy& buy);
    const Config* config_ = nullptr;
};

class SpecialOfferWindow : public OfferWindow {
public:
    static SpecialOfferWindow* Instance() { return s_instance.Get(); }
    // The moves were bought while the window was open (the crediting sets it).
    bool isBuyMove = false;

    void OnOpen() override;
    engine::Routine EnterAnim(UIAnimCallBack c, UICallBack cb, ObjectArray o) override;
    engine::Routine PauserAnim(UIAnimCallBack c, UICallBack cb, ObjectArray o) override;
    engine::Routine ExitAnim(UIAnimCallBack c, UICallBack cb, ObjectArray o) override;

private:
    static inline StaticInstance<SpecialOfferWindow> s_instance;
};
