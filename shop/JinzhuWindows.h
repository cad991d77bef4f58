#pragma once
// The piggy bank's two windows. JinzhuWindow shows the bank's fill out of
// 600 and sells the row PiggyBank from 450 coins on (below that only the
// inactive second button shows). JinzhuEndWindow, opened by the purchase
// flow once the bank is credited, breaks the piggy and shows the coins
// flying to the lobby's counter: the coins, the 48-hour lock and the
// emptying were written with the purchase, so a window closed early, a
// scene change or a kill loses nothing.
//
// JinzhuWindow children: jinzhuObj (the piggy's skeleton, copied at opening),
// jinzhuText, Jinzhu_info, jinzhuBuyBtn/jinzhuBtnText, jinzhuBuyBtn2/
// jinzhuBtnText2, noADS, CloseBtn. JinzhuEndWindow: jinzhuObj, jinzhuBoom.
#include "engine/Graphic.h"
#include "engine/Skeleton.h"
#include "shop/ShopWindowBase.h"

class JinzhuWindow : public StillShopWindow {
public:
    static constexpr std::int32_t kBuyFrom = 450;
    engine::Ref<engine::GameObject> jinzhuObj, jinzhuObj2, jinzhuBuyBtn, jinzhuBuyBtn2, noADS;
    // The copy's skeleton: it appears once, then stands in a loop.
    engine::Ref<engine::SkeletonGraphic> jinzhuAnimation;
    engine::Ref<engine::Text> jinzhuText, Jinzhu_info, jinzhuBtnText, jinzhuBtnText2;
    // "jinzhu_appear" or "jinzhu_appear_full", as the piggy was shown.
    std::string appearAnimation;

    void BuyJinzhu();
    void OnInit() override;
    void OnOpen() override;
    void OnClose() override;
    void OnRefresh() override {}
};

// The piggy breaks open ("jinzhu_goumai"): a burst at the start and at each
// "boom" of the animation; when it completes the coins fly and the window
// closes.
class JinzhuEndWindow : public StillShopWindow {
public:
    engine::Ref<engine::GameObject> jinzhuObj, jinzhuBoom, jinzhuCopy;
    engine::Ref<engine::SkeletonGraphic> jinzhuAnimation;

    void OnInit() override;
    void OnOpen() override;
    void OnClose() override;
    void OnRefresh() override {}

private:
    void Burst();
    void Broken();
    engine::Routine BrokenNextFrame();
};
