#pragma once
// The popup shop: every bundle (kind 1) and coin pack (kind 2) of the shop
// table, in table order, each row with its buy button; a purchase made here
// is a WindowShop purchase (coins added at once, none fly). The starter
// bundle is left out once bought, also from a list already open: the list
// is built anew when the purchase flow says the shop changed.
//
// Children: Bg, Panel (topImage, CloseBtn, Content with the hidden row
// templates shopPakege and shopGold, the lobby page's ShopPakage and ShopGold
// cells: Icon, title, gold, Props/Prop, Label/Text, NoADS/Text,
// BuyBtn/price). Copies are named "<row>(Clone)". A no-ads pack bought while
// the list is open takes the no-ads tags with it (the list is built anew).
#include <string>
#include <vector>

#include "engine/RectTransform.h"
#include "shop/ShopWindowBase.h"

class GameShopWindow : public StillShopWindow {
public:
    engine::Ref<engine::GameObject> shopPakege, shopGold;
    engine::Ref<engine::RectTransform> topImage, scrollView;

    // The row names listed, in order.
    std::vector<std::string> Listed() const;

    void OnInit() override;
    void OnOpen() override;
    void OnRefresh() override {}
    void OnClose() override;
    // Built anew: what the shop sells changed while the window is open.
    void OnShopChanged(const ObjectArray&) { Build(); }

protected:
    void OnDestroy() override;

private:
    void Build();
};
