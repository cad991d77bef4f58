#pragma once
// The loading veil: a spinner over the whole screen, on the TopBar layer,
// while the game waits for the store (or the social network, the database).
// Whoever opened it closes it with CloseShopLoadingVeil (only when it is the
// top window of TopBar); it never closes itself. While it shows it takes
// every tap meant for what lies beneath, so a buy button cannot be pressed
// twice.
//
// Children: Bg (the full-screen catcher), loading (the spinner).
#include "engine/Graphic.h"
#include "shop/ShopWindowBase.h"

class ShopLoadingWindow : public StandardShopWindow {
public:
    engine::Ref<engine::Image> loading;

    // True when the veil is the top window of TopBar.
    static bool IsShowing();

    void OnInit() override;
    void OnOpen() override;
    void OnRefresh() override {}
};
