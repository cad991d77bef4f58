#pragma once
// The lobby's shop page: one cell per row of the shop table that the page
// sells, in table order. Packages (coins with boosters, unlimited-life time
// and the removal of adverts) and plain gold packs; the one-time starter pack
// is left out once it was bought ("UserData"/"shop1"). A cell's buy button
// goes to the store through LevelShop::Pay with the origin of the window that
// built it (the page: MainShop, the shop window: WindowShop).
//
// The same two cells serve the shop window of the shop layer, which fills
// them with type 2.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Graphic.h"
#include "level/LevelUI.h"

// ShopType values the cells pass to the store.
namespace shoporigin {
inline constexpr std::int32_t MainShop = 0;
inline constexpr std::int32_t WindowShop = 1;
}  // namespace shoporigin

// One content line of a package. Template properties: "propIcon",
// "propNumText" (paths).
class ShopProp : public engine::Behaviour {
public:
    engine::Ref<engine::Image> propIcon;
    engine::Ref<engine::Text> propNumText;

    // Line `index` (0 minutes of unlimited lives, 1 to 6 and 9 boosters) with
    // the table's count `num`.
    void InitProp(std::int32_t index, const std::string& num);
    // What the line shows: for index 0 the hours ("0.5h" for 30 minutes, whole
    // hours as "2h", other minutes with one decimal, "1.5h"); else the count
    // as written.
    static std::string NumText(std::int32_t index, const std::string& num);

    void Load(const nlohmann::json& props) override;

protected:
    void Awake() override;

private:
    std::string iconPath_, numPath_;
};

// The row as column → text.
using ShopRow = std::map<std::string, std::string>;

// What both kinds of cell have: coins, price, picture, the remove-ads tag and
// the buy button. Template properties: paths of "goldText", "priceText",
// "icon", "noADS", "noADSText", "buyButton".
class ShopCell : public engine::Behaviour {
public:
    engine::Ref<engine::Text> goldText, priceText, noADSText;
    engine::Ref<engine::Image> icon;
    engine::Ref<engine::GameObject> noADS;
    // 1 built by the lobby's page, 2 by the shop window.
    std::int32_t shopType = 1;
    bool isGameShopWindow = false;
    ShopRow shop;
    std::string skuID;

    // The buy button: the store, with the origin of the window that built it.
    void ClickBuyGold();

    void Load(const nlohmann::json& props) override;

protected:
    void Awake() override;
    // Reads row `id` and fills the shared parts; false (the cell left as it
    // is) when the table has no such row or cannot be read. `noAdsKey`: the
    // tag's text.
    bool Fill(const std::string& id, std::int32_t type, bool gameShopWindow, const char* noAdsKey);
    std::map<std::string, std::string> paths_;
};

// A package cell; its own template properties: paths of "titleText",
// "prop" (the content line template), "labelObj", "labelText".
class ShopPakage : public ShopCell {
public:
    engine::Ref<engine::Text> titleText, labelText;
    engine::Ref<ShopProp> prop;
    engine::Ref<engine::GameObject> labelObj;
    // The content lines made so far, in order.
    std::vector<engine::Ref<ShopProp>> lines;

    bool InitPakege(const std::string& id, std::int32_t type, bool gameShopWindow);
    void InitProp(std::int32_t index, const std::string& num);
    void HideAdsTip();

protected:
    void Awake() override;
};

// A gold-pack cell.
class ShopGold : public ShopCell {
public:
    bool InitGold(const std::string& id, std::int32_t type, bool gameShopWindow) {
        return Fill(id, type, gameShopWindow, "NOADS");
    }
};

// On the shop page. Template properties: "shopPakege" and "shopGold" (paths
// of the two cell templates, children of the page's list).
// The page makes its cells the first time any of it is in its paged view's
// viewport (at its start when it is), not at the lobby's start: most visits
// to the lobby never show it, and its cells were an eighth of the start.
class LevelSceneShop : public engine::Behaviour {
public:
    static LevelSceneShop* Instance() { return s_instance.Get(); }

    engine::Ref<ShopPakage> shopPakege;
    engine::Ref<ShopGold> shopGold;
    // Row name → the cell made for it.
    std::map<std::string, engine::Ref<engine::GameObject>> dicItem;
    // Row names in the order the cells were made.
    std::vector<std::string> order;
    // Whether the cells were made.
    bool built() const { return built_; }
    // Whether any of the page lies in its paged view's viewport (true for a
    // page outside any scroll view).
    bool InView() const;

    // Hides the starter pack's cell once it was bought.
    void HideOtherItem();
    // Adverts were removed: no package cell offers it any more.
    void HideAdsTips();

    // The row as column → text; empty when there is no such row or the table
    // cannot be read (logged).
    static ShopRow ReadRow(const std::string& id);
    // The product id the store knows the row by on this build.
    static std::string ProductId(const ShopRow& row);

    void Load(const nlohmann::json& props) override;

protected:
    void Awake() override;
    void Start() override;
    void LateUpdate() override;

private:
    void Build();
    bool built_ = false;
    std::string pakegePath_, goldPath_;
    static inline StaticInstance<LevelSceneShop> s_instance;
};
