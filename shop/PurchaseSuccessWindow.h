#pragma once
// What a purchase has just credited: a coin pack shows its coins at once,
// any other pack what it holds one item after another (icon, glow, burst,
// sound, count), 1.25 s apart; what it does not hold is not listed. It
// shows only: the crediting is done and kept before it opens. Two quick
// presses make everything run 1.75 times faster, up to 4 times.
//
// Its credit is the next one the purchase flow has for it
// (AndroidManager::TakeCreditToShow), so two purchases never mix; when it
// closes, the next crediting waiting for a window gets its own.
// Children: Bg, Panel, Panel/CloseBtn; the goods display comes from
// "UI/ShopLoadingWindow/shopGoodstPrefab" (fx_ui_duihuanmalingqu,
// fx_ui_duihuanmalingqu/glow/yuansu and .../yuansu/guang, Text_num).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/Graphic.h"
#include "engine/ParticleSystem.h"
#include "shop/ShopWindowBase.h"
#include "shop/Purchase.h"

class PurchaseSuccessWindow : public StandardShopWindow {
public:
    static constexpr const char* GoodsTemplate = "UI/ShopLoadingWindow/shopGoodstPrefab";
    static constexpr float kSpeedCap = 4.0f;

    engine::Ref<engine::ParticleSystem> rwardPartcleSystem;
    engine::Ref<engine::Text> Text_num;
    engine::Ref<engine::Image> renderer, renderer2;
    engine::Ref<engine::GameObject> shopGoodsPreb;
    ShopType type = ShopType::MainShop;
    data::ConfigGameShopKey shopKey = data::ConfigGameShopKey::gold1;
    std::string sku;
    bool isGold = false;
    bool isDuihuanma = false;
    bool isShowad = false;
    std::uint64_t creditSerial = 0;  // the crediting shown
    std::int32_t creditGold = 0;     // the coins it gave
    std::int32_t num = 0;
    float delayTime = 1.25f;
    float t1 = -1, t2 = -1;

    using Columns = std::vector<data::ConfigGameShopType>;
    static const Columns& types1();
    static const Columns& typesNovice();
    static const Columns& typesSpecial();
    static const Columns& typesSpecial2();
    // The columns shown for a product id, first match wins.
    static const Columns& ListFor(const std::string& productId);

    // What the count text showed, item by item, in the order shown.
    std::vector<std::string> shown;

    void OnInit() override;
    void OnOpen() override;
    void OnRefresh() override {}
    void OnClose() override;
    engine::Routine ExitAnim(UIAnimCallBack c, UICallBack cb, ObjectArray o) override;

protected:
    void Update() override;
    void OnDisable() override;

private:
    engine::Routine showShopReward();
    engine::Routine PayEnd(std::size_t i, data::ConfigGameShopType column, std::int32_t count);
    void ShopList();
    void ShowItem(data::ConfigGameShopType column, std::int32_t count);
};
