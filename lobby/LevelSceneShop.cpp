/*
 * Fills the lobby's shop page with cells copied from two templates, a package and a gold pack,
 * according to the rows of the shop table. Load keeps the template paths, Awake resolves them, and
 * Build runs once, when the page first comes into view. Build reads a row to choose the template,
 * and the copy's own Init call reads the same row again to fill itself. A package cell copies its
 * content line in the same way. An empty ShopRow stands for failure throughout, and a missing
 * column reads as an empty string.
 */
#include "lobby/LevelSceneShop.h"

#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "data/DataTables.h"
#include "data/UserData.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/ScrollRect.h"
#include "engine/Selectable.h"
#include "framework/LanguageManager.h"
#include "framework/RecordManager.h"
#include "framework/StringUtils.h"
#include "level/LevelServices.h"

namespace {

using Table = data::DataConfigGameShop;
using Col = data::ConfigGameShopType;

// A missing column and an empty cell both give "", so callers need only one test for "nothing
// here".
std::string Cell(const ShopRow& row, Col column) {
    auto it = row.find(std::string(Table::ColumnName(column)));
    return it == row.end() ? std::string() : it->second;
}

std::map<std::string, std::string> ReadPaths(const nlohmann::json& p, std::initializer_list<const char*> keys) {
    std::map<std::string, std::string> paths;
    for (const char* key : keys) paths[key] = levelui::PathProp(p, key);
    return paths;
}

template <class T>
engine::Ref<T> FindAt(engine::GameObject* self, const std::map<std::string, std::string>& paths, const char* key) {
    // A key that was not read or has an empty path gives an empty reference without any lookup, so
    // optional parts can be left out of a template.
    auto it = paths.find(key);
    if (it == paths.end() || it->second.empty()) return {};
    return engine::Ref<T>(levelui::Find<T>(self, it->second));
}

engine::Ref<engine::GameObject> ObjAt(engine::GameObject* self, const std::map<std::string, std::string>& paths,
                                      const char* key) {
    auto it = paths.find(key);
    if (it == paths.end() || it->second.empty()) return {};
    return engine::Ref<engine::GameObject>(levelui::Resolve(self, it->second));
}




}  // namespace

// ---- the table ---------------------------------------------------------------------

ShopRow LevelSceneShop::ReadRow(const std::string& id) {
    ShopRow row;
    const auto key = Table::FindKey(id);
    if (!key) {
        engine::Log::Error("shop page: no shop row ->" + id + "<-");
        return row;
    }
    try {
        const auto& cells = Table::Instance().GetContentByKey(*key);
        // Bounded by the row's own length as well, so a short row lacks its last columns and Cell
        // reads those as "".
        for (std::size_t c = 0; c < Table::kColumnCount && c < cells.size(); ++c)
            row[std::string(Table::ColumnName(static_cast<Col>(c)))] = cells[c];
    } catch (const std::exception& e) {
        // Without its table the shop sells nothing, but the lobby stays.
        engine::Log::Error(std::string("shop page: ") + e.what());
        // Columns copied before the exception are dropped, because callers take any non-empty row
        // as a complete one.
        row.clear();
    }
    return row;
}

std::string LevelSceneShop::ProductId(const ShopRow& row) {
    // The desktop sells what the phone build sells: its product ids are in
    // the device column.
    return Cell(row, Col::GoogleID);
}

// ---- ShopProp ------------------------------------------------------------------------

void ShopProp::Load(const nlohmann::json& p) {
    Behaviour::Load(p);
    iconPath_ = levelui::PathProp(p, "propIcon");
    numPath_ = levelui::PathProp(p, "propNumText");
}

void ShopProp::Awake() {
    propIcon = engine::Ref<engine::Image>(levelui::Find<engine::Image>(gameObject(), iconPath_));
    propNumText = engine::Ref<engine::Text>(levelui::Find<engine::Text>(gameObject(), numPath_));
}

std::string ShopProp::NumText(std::int32_t index, const std::string& num) {
    // Booster counts pass through unchanged; the rest of the method treats the number as minutes.
    if (index != 0) return num;
    const auto minutes = StringUtils::ParseInt(StringUtils::Trim(num));
    // Text that is not a number is kept and only gets the unit, so "x" shows as "xh".
    if (!minutes) return num + "h";
    if (*minutes == 30) return "0.5h";
    if (*minutes % 60 == 0) return std::to_string(*minutes / 60) + "h";
    // Part hours with one decimal: cutting 90 minutes to "1h" sold half an
    // hour short, and 20 minutes read as nothing at all.
    char text[32];
    // Minutes divided by 6 are tenths of an hour, rounded before the division by 10: 100 gives
    // 16.67, then 17, then "1.7h". A value just under a full hour keeps its decimal, so 119 shows
    // "2.0h" and not "2h".
    std::snprintf(text, sizeof text, "%.1fh", std::round(static_cast<double>(*minutes) / 6.0) / 10.0);
    return text;
}

void ShopProp::InitProp(std::int32_t index, const std::string& num) {
    levelui::SetText(propNumText.Get(), NumText(index, num));
    if (propIcon) propIcon->SetSprite("Prop/target_icon_" + std::to_string(index) + "a");
}

// ---- the cells ------------------------------------------------------------------------

void ShopCell::Load(const nlohmann::json& p) {
    Behaviour::Load(p);
    // One list serves both kinds of cell. ShopCell::Awake resolves the shared parts, and
    // ShopPakage::Awake the title, the label and the content line.
    paths_ = ReadPaths(p, {"goldText", "priceText", "icon", "noADS", "noADSText", "buyButton", "titleText", "prop",
                           "labelObj", "labelText"});
}

void ShopCell::Awake() {
    engine::GameObject* self = gameObject();
    goldText = FindAt<engine::Text>(self, paths_, "goldText");
    priceText = FindAt<engine::Text>(self, paths_, "priceText");
    noADSText = FindAt<engine::Text>(self, paths_, "noADSText");
    icon = FindAt<engine::Image>(self, paths_, "icon");
    noADS = ObjAt(self, paths_, "noADS");
    if (auto* button = FindAt<engine::Button>(self, paths_, "buyButton").Get()) {
        // The handler holds a Ref and tests it at the click, so a click that arrives when the cell
        // is gone does nothing.
        engine::Ref<ShopCell> me(this);
        button->onClick.Add([me] {
            if (me) me->ClickBuyGold();
        });
    }
}

bool ShopCell::Fill(const std::string& id, std::int32_t type, bool gameShopWindow, const char* noAdsKey) {
    shopType = type;
    isGameShopWindow = gameShopWindow;
    shop = LevelSceneShop::ReadRow(id);
    // Without a row the method stops before skuID, the texts, the picture and the tag are touched.
    if (shop.empty()) return false;
    skuID = LevelSceneShop::ProductId(shop);
    levelui::SetText(goldText.Get(), Cell(shop, Col::Gold));
    levelui::SetText(priceText.Get(), Cell(shop, Col::Price));
    if (icon) icon->SetSprite("UI/ShopWindow/" + Cell(shop, Col::icon));
    // The remove-ads tag: shown while the row removes adverts and they still run.
    const bool tag = Cell(shop, Col::NoAD) == "1" && !UserData::Instance().GetNoADS();
    levelui::SetActive(noADS.Get(), tag);
    if (tag) levelui::SetText(noADSText.Get(), LanguageManager::GetTextByKey(noAdsKey));
    return true;
}

void ShopCell::ClickBuyGold() {
    // Type 2 maps to the shop window's origin; any other type counts as the lobby page.
    LevelServices::Shop().Pay(skuID, shopType == 2 ? shoporigin::WindowShop : shoporigin::MainShop, {});
}

void ShopPakage::Awake() {
    // This override replaces the base method, so the base must be called here: it finds the coins,
    // price and picture and connects the buy button.
    ShopCell::Awake();
    engine::GameObject* self = gameObject();
    titleText = FindAt<engine::Text>(self, paths_, "titleText");
    labelText = FindAt<engine::Text>(self, paths_, "labelText");
    prop = FindAt<ShopProp>(self, paths_, "prop");
    labelObj = ObjAt(self, paths_, "labelObj");
}

bool ShopPakage::InitPakege(const std::string& id, std::int32_t type, bool gameShopWindow) {
    if (!Fill(id, type, gameShopWindow, "RemoveADS")) return false;
    static constexpr std::pair<const char*, const char*> kTitles[] = {
        {"Starter Package", "StarterPackage"}, {"Pro Package", "ProPackage"},
        {"Master Package", "MasterPackage"},   {"Super Package", "SuperPackage"},
        {"Mega Package", "MegaPackage"},       {"Legendary Package", "LegendaryPackage"}};
    // The table holds English titles, which serve as lookup values for the language keys. A title
    // outside the list leaves the template's text in place.
    const std::string title = Cell(shop, Col::Title);
    for (const auto& [english, key] : kTitles)
        if (title == english) levelui::SetText(titleText.Get(), LanguageManager::GetTextByKey(key));

    const std::string label = Cell(shop, Col::Label);
    levelui::SetActive(labelObj.Get(), !label.empty());
    struct Badge {
        const char* label;
        int size;
        const char* key;
    };
    // Label "2", for example, shows the MostPopular text at size 20. Another non-empty label still
    // shows the label object, but with the text and size it already had.
    static constexpr Badge kBadges[] = {{"1", 35, "Sale"}, {"2", 20, "MostPopular"}, {"3", 25, "BestValue"}};
    for (const auto& badge : kBadges) {
        if (label != badge.label || !labelText) continue;
        labelText->SetFontSize(badge.size);
        labelText->SetText(LanguageManager::GetTextByKey(badge.key));
    }

    // The second number picks the line's icon and its format, with 0 read as minutes. A row with
    // LifeTime "120" and Prop2 "3" gets the lines "2h" and "3", in this array's order. Lines are
    // appended and never cleared, so a cell should be filled once.
    const std::pair<Col, std::int32_t> contents[] = {{Col::LifeTime, 0}, {Col::Prop1, 1}, {Col::Prop2, 2},
                                                     {Col::Prop3, 3},    {Col::Prop4, 4}, {Col::Prop5, 5},
                                                     {Col::Prop6, 6},    {Col::Prop9, 9}};
    for (const auto& [column, index] : contents) {
        const std::string count = Cell(shop, column);
        if (!count.empty() && count != "0") InitProp(index, count);
    }
    return true;
}

void ShopPakage::InitProp(std::int32_t index, const std::string& num) {
    ShopProp* line = prop.Get();
    if (!line) return;
    // The copy goes under the template line's parent, beside the template, and is switched on
    // because it may come from an inactive original.
    engine::GameObject* copy = engine::Instantiate(*line->gameObject(), line->gameObject()->transform()->parent());
    if (!copy) return;
    copy->SetName("Prop" + std::to_string(index));
    copy->SetActive(true);
    if (auto* made = copy->GetComponent<ShopProp>()) {
        made->InitProp(index, num);
        lines.emplace_back(made);
    }
}

void ShopPakage::HideAdsTip() { levelui::SetActive(noADS.Get(), false); }

// ---- LevelSceneShop --------------------------------------------------------------------

void LevelSceneShop::Load(const nlohmann::json& p) {
    Behaviour::Load(p);
    pakegePath_ = levelui::PathProp(p, "shopPakege");
    goldPath_ = levelui::PathProp(p, "shopGold");
}

void LevelSceneShop::Awake() {
    s_instance.Set(this);
    shopPakege = engine::Ref<ShopPakage>(levelui::Find<ShopPakage>(gameObject(), pakegePath_));
    shopGold = engine::Ref<ShopGold>(levelui::Find<ShopGold>(gameObject(), goldPath_));
}

void LevelSceneShop::Start() {
    if (InView()) Build();
}

// After every Update, so a page the paged view moved into sight this frame is
// built before the frame is drawn.
void LevelSceneShop::LateUpdate() {
    // The flag is tested first, so the corner comparison costs nothing once the cells exist.
    if (!built_ && InView()) Build();
}

bool LevelSceneShop::InView() const {
    const auto* page = dynamic_cast<const engine::RectTransform*>(transform());
    const engine::ScrollRect* view = gameObject()->GetComponentInParent<engine::ScrollRect>();
    const engine::RectTransform* port = view ? view->viewport() : nullptr;
    // With nothing to compare against, or when the page is itself the viewport, it counts as
    // visible, so its cells are still made.
    if (!page || !port || port == page) return true;
    engine::Vec3 a[4], b[4];
    page->GetWorldCorners(a);
    port->GetWorldCorners(b);
    // Corner 0 serves as the lower left and corner 2 as the upper right. The comparisons are
    // strict: a page from x 100 to 200 beside a viewport from 0 to 100 only touches it and is not
    // in view.
    return a[0].x < b[2].x && a[2].x > b[0].x && a[0].y < b[2].y && a[2].y > b[0].y;
}

void LevelSceneShop::Build() {
    // Set before any return, so an unreadable table is not tried and logged again by LateUpdate in
    // every frame.
    built_ = true;
    // The templates themselves must not show as cells; the copies are switched on one by one
    // below.
    if (shopPakege) shopPakege->gameObject()->SetActive(false);
    if (shopGold) shopGold->gameObject()->SetActive(false);
    const bool starterBought = RecordManager::GetBoolRecord(UserData::c_table, "shop1", false);
    for (std::size_t k = 0; k < Table::kKeyCount; ++k) {
        const std::string name(Table::KeyName(static_cast<data::ConfigGameShopKey>(k)));
        const ShopRow row = ReadRow(name);
        if (row.empty()) {
            if (k == 0) return;  // no table: no page, the error is logged once
            continue;
        }
        // This is the row's kind: "1" a package, "2" a gold pack, anything else gets no cell. It
        // is separate from the 1 passed to both Init calls, which marks the cell as built by the
        // page.
        const std::string type = Cell(row, Col::Type);
        engine::GameObject* original = nullptr;
        if (type == "1" && !(name == "shop1" && starterBought)) original = shopPakege ? shopPakege->gameObject() : nullptr;
        else if (type == "2") original = shopGold ? shopGold->gameObject() : nullptr;
        if (!original) continue;
        engine::GameObject* copy = engine::Instantiate(*original, original->transform()->parent());
        if (!copy) continue;
        copy->SetName(name);
        // Keep this before the Init calls, which write through the references that the cell's
        // Awake sets.
        copy->SetActive(true);
        if (auto* cell = copy->GetComponent<ShopPakage>(); cell && type == "1") cell->InitPakege(name, 1, false);
        else if (auto* gold = copy->GetComponent<ShopGold>()) gold->InitGold(name, 1, false);
        // The map sorts by name, which puts "shop10" before "shop2", so the creation order is kept
        // separately in the vector.
        dicItem[name] = engine::Ref<engine::GameObject>(copy);
        order.push_back(name);
    }
}

void LevelSceneShop::HideOtherItem() {
    if (!RecordManager::GetBoolRecord(UserData::c_table, "shop1", false)) return;
    // A starter pack bought before the page was built has no entry here, and then there is nothing
    // to hide.
    if (auto it = dicItem.find("shop1"); it != dicItem.end()) levelui::SetActive(it->second.Get(), false);
}

void LevelSceneShop::HideAdsTips() {
    for (auto& [name, cell] : dicItem)
        if (auto* package = cell ? cell->GetComponent<ShopPakage>() : nullptr) package->HideAdsTip();
}
