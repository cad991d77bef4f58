#pragma once
// Sells one booster for gold in packs of 1, 3 or 9, at the prices of the
// table ConfigBuyProp (row "A" + booster id). Opened over a booster whose
// stock is 0 (the play window's rows, the level's booster buttons); the
// opener then calls InitBuyProp. While it is shown the board takes no swipes.
//
// A pack that would take the stock past its cap of 999 is not sold: its
// button is switched off and shows that the stock is full, so no gold is
// ever paid for boosters that could not be kept.
//
// Children (m_objectList): propIcon, propIcon1, propIcon2, propIcon3 (images),
// Buy1, Buy3, Buy9 (buttons) with the price texts propText1, propText2,
// propText3, BuyProp_title, BuyProp_propinfo (texts), Close (button).
#include <cstdint>
#include <optional>

#include "engine/Graphic.h"
#include "engine/Selectable.h"
#include "framework/UIWindowBase.h"

class BuyPropWindow : public UIWindowBase {
public:
    std::int32_t propID = 0;
    engine::Ref<engine::Image> propIcon, propIcon1, propIcon2, propIcon3;
    engine::Ref<engine::Text> propText1, propText2, propText3, BuyProp_title, BuyProp_propinfo;

    // The price cell of a pack of n (1, 3 or 9) of a booster, as the table
    // holds it; nullopt when the table has no row for the booster.
    static std::optional<std::string> PriceCell(std::int32_t id, std::int32_t n);
    // Whether a pack of n still fits under the booster's cap.
    static bool PackFits(std::int32_t id, std::int32_t n);

    void InitBuyProp(std::int32_t id);
    void BuyProp1() { Buy(1); }
    void BuyProp3() { Buy(3); }
    void BuyProp9() { Buy(9); }

    void OnInit() override;
    void OnShow() override;
    void OnHide() override;
    void OnClose() override;
    void OnRefresh() override {}
    engine::Routine EnterAnim(UIAnimCallBack c, UICallBack cb, ObjectArray objs) override {
        return StandardEnterAnim(std::move(c), std::move(cb), std::move(objs));
    }
    engine::Routine PauserAnim(UIAnimCallBack c, UICallBack cb, ObjectArray objs) override {
        return StandardPauserAnim(std::move(c), std::move(cb), std::move(objs));
    }
    engine::Routine ExitAnim(UIAnimCallBack c, UICallBack cb, ObjectArray objs) override {
        return StandardExitAnim(std::move(c), std::move(cb), std::move(objs));
    }

private:
    void Buy(std::int32_t n);
    // Each pack's button and price text: its price, or "full" when the pack
    // would not fit.
    void ShowPacks();
    engine::Ref<engine::Button> buy1_, buy3_, buy9_;
};
