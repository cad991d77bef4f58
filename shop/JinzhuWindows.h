#pragma once
// The piggy bank's two windows. JinzhuWindow shows the bank's fill out of
// 600 and sells the row PiggyBank from 450 coins on (below that only the
// inactive second button shows). JinzhuEndWindow, opened by the purchase
// flow once the bank is credited, breaks the piggy and shows the coins
// flying to the lobby's counter: the coins, the 48-hour lock and the
// emptying were written with the purchase, so a window closed early, a
// scene change or a kill loses nothing.
//
// JinzhuWindow children: jinzhuObj (the piggy, copied at opening),
// jinzhuText, Jinzhu_info, jinzhuBuyBtn/jinzhuBtnText, jinzhuBuyBtn2/
// jinzhuBtnText2, noADS, CloseBtn. JinzhuEndWindow: jinzhuObj, jinzhuBoom.
#include "engine/Graphic.h"
#include "shop/ShopWindowBase.h"

class JinzhuWindow : public StillShopWindow {
public:
    static constexpr std::int32_t kBuyFrom = 450;
    engine::Ref<engine::GameObject> jinzhuObj, jinzhuObj2, jinzhuBuyBtn, jinzhuBuyBtn2, noADS;
    engine::Ref<engine::Text> jinzhuText, Jinzhu_info, jinzhuBtnText, jinzhuBtnText2;
    // "jinzhu_appear" or "jinzhu_appear_full", as the piggy was shown.
    std::string appearAnimation;

    void BuyJinzhu();
    void OnInit() override;
    void OnOpen() override;
    void OnClose() override;
    void OnRefresh() override {}
};

class JinzhuEndWindow : public StillShopWindow {
public:
    // The break lasts this long before the coins fly and the window closes.
    static constexpr float kBreakSeconds = 1.5f;
    engine::Ref<engine::GameObject> jinzhuObj, jinzhuBoom, jinzhuCopy;

    void OnInit() override;
    void OnOpen() override;
    void OnClose() override;
    void OnRefresh() override {}

private:
    engine::Routine Break();
};
