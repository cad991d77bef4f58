#pragma once
// What the free rewards are, shown once: the reward grant opens it after a
// free-reward video closes, until it has been seen ("ADSWindow" key
// "adsTipisShowOVe", set when it opens).
//
// Children: Bg, Panel, Panel/textTips, Panel/CloseBtn, Panel/OkBtn.
#include "engine/Graphic.h"
#include "shop/ShopWindowBase.h"

class AdsShowTipWindow : public StandardShopWindow {
public:
    static constexpr const char* kTable = "ADSWindow";
    static constexpr const char* kShownKey = "adsTipisShowOVe";

    engine::Ref<engine::Text> textTips;

    void OnInit() override;
    void OnOpen() override;
    void OnRefresh() override {}
};
