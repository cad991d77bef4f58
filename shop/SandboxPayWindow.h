#pragma once
// The developer's sandbox store asks here (only with --developer): the
// product's title and price, Buy or Cancel. Buy has the sandbox deliver a
// receipt, which the game credits like any store's; Cancel answers as a
// cancelled payment. It sits on the TopBar layer above the loading veil.
//
// Children: Panel/title, Panel/price, Panel/BuyBtn, Panel/CancelBtn.
#include <functional>
#include <string>

#include "engine/Graphic.h"
#include "shop/ShopWindowBase.h"

class SandboxPayWindow : public StandardShopWindow {
public:
    engine::Ref<engine::Text> title, price;
    std::string productId;

    // Opens the dialog for `productId`; `answer` runs once (true: Buy).
    static void Ask(const std::string& productId, std::function<void(bool buy)> answer);

    void OnInit() override;
    void OnOpen() override {}
    void OnRefresh() override {}

private:
    void Answer(bool buy);
    std::function<void(bool)> answer_;
};
