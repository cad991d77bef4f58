#pragma once
// A plain notice about purchases: title, message and one button, the texts
// read from the language table at every opening. No flow opens it; the
// developer panel lists it (shop::UnopenedWindows).
//
// Children: Bg, Panel/Purchase_title, Panel/Purchase_info,
// Panel/OkBtn/Purchase_btn.
#include <string>
#include <vector>

#include "engine/Graphic.h"
#include "shop/ShopWindowBase.h"

class PurchaseWindow : public StandardShopWindow {
public:
    engine::Ref<engine::Text> Purchase_title, Purchase_info, Purchase_btn;

    void OnInit() override;
    void OnOpen() override;
    void OnRefresh() override {}
};

namespace shop {
// Windows of the shop that no flow of the game opens; the developer panel
// lists them so they can be looked at.
const std::vector<std::string>& UnopenedWindows();
}  // namespace shop
