#pragma once
// The loading veil: a spinner over the whole screen, on the TopBar layer,
// while the game waits for the store (or the social network, the database).
// Whoever opened it closes it with CloseShopLoadingVeil (only when it is the
// top window of TopBar); it never closes itself. While it shows it takes
// every tap meant for what lies beneath, so a buy button cannot be pressed
// twice.
//
// Children: Bg (the full-screen catcher), loading (the spinner).
#include <cstdint>

#include "engine/Graphic.h"
#include "shop/ShopWindowBase.h"

class ShopLoadingWindow : public StandardShopWindow {
public:
    engine::Ref<engine::Image> loading;
    // Who opened the veil last, for callers that close only their own (the
    // database's blocking calls); 0 when the shop opened it.
    std::uint64_t ticket = 0;

    // True when the veil is the top window of TopBar.
    static bool IsShowing();
    // The veil when it is the top window of TopBar, else null.
    static ShopLoadingWindow* Top();

    void OnInit() override;
    void OnOpen() override;
    void OnRefresh() override {}
};
