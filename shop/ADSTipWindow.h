#pragma once
// A short notice about the free rewards: it shows for 0.8 s and closes
// itself. Children: Panel, Panel/Text.
#include "engine/Routine.h"
#include "shop/ShopWindowBase.h"

class ADSTipWindow : public StandardShopWindow {
public:
    static constexpr float kShowSeconds = 0.8f;

    void OnOpen() override;
    void OnRefresh() override {}

private:
    engine::Routine CloseLater();
};
