/*
 * Fills the window for one booster and carries out the purchase. OnInit binds the children and
 * sends the three buy buttons into Buy with their pack sizes; InitBuyProp then sets propID, which
 * ShowPacks and Buy read, so it has to run after OnInit and before a sale. PriceCell and PackFits
 * serve the display and the sale alike, so both follow the same price and cap. A finished sale
 * announces the new stock, writes its log lines and closes the window, while showing, hiding and
 * closing switch the board's shopOn flag.
 */
#include "level/BuyPropWindow.h"

#include <string>

#include "board/model/BoardServices.h"
#include "data/DataTables.h"
#include "data/UserData.h"
#include "engine/Log.h"
#include "framework/GlobalEvent.h"
#include "framework/LanguageManager.h"
#include "framework/StringUtils.h"
#include "level/LevelServices.h"
#include "level/LevelUI.h"

namespace {

std::optional<data::ConfigBuyPropType> PriceColumn(std::int32_t n) {
    switch (n) {
        case 1: return data::ConfigBuyPropType::Price1;
        case 3: return data::ConfigBuyPropType::Price3;
        case 9: return data::ConfigBuyPropType::Price9;
        default: return std::nullopt;
    }
}

// The gold spending line names the booster's use place; unknown ids count as
// the first booster.
const char* UsePlace(std::int32_t id) {
    switch (id) {
        case 2: return "prop2";
        case 3: return "prop3";
        case 4: return "prop4";
        case 5: return "prop5";
        case 6: return "prop6";
        default: return "prop1";
    }
}

// A plain flag, not a count: the last call decides, and clearing it twice does no harm.
void SetBlocked(bool on) { BoardServices::Mechanics().candyChange.shopOn = on; }

}  // namespace

std::optional<std::string> BuyPropWindow::PriceCell(std::int32_t id, std::int32_t n) {
    const auto key = data::DataConfigBuyProp::FindKey("A" + std::to_string(id));
    const auto column = PriceColumn(n);
    if (!key || !column) return std::nullopt;
    return data::DataConfigBuyProp::Instance().GetContentByKeyAndType(*key, *column);
}

// Reaching the cap exactly still fits: with a cap of 999, a stock of 990 takes a pack of 9, a
// stock of 991 does not.
bool BuyPropWindow::PackFits(std::int32_t id, std::int32_t n) {
    return UserData::Instance().GetUserPropByID(id) + n <= UserData::c_maxProp;
}

void BuyPropWindow::OnInit() {
    propIcon = engine::Ref<engine::Image>(GetImage("propIcon"));
    propIcon1 = engine::Ref<engine::Image>(GetImage("propIcon1"));
    propIcon2 = engine::Ref<engine::Image>(GetImage("propIcon2"));
    propIcon3 = engine::Ref<engine::Image>(GetImage("propIcon3"));
    propText1 = engine::Ref<engine::Text>(GetText("propText1"));
    propText2 = engine::Ref<engine::Text>(GetText("propText2"));
    propText3 = engine::Ref<engine::Text>(GetText("propText3"));
    BuyProp_title = engine::Ref<engine::Text>(GetText("BuyProp_title"));
    BuyProp_propinfo = engine::Ref<engine::Text>(GetText("BuyProp_propinfo"));
    buy1_ = engine::Ref<engine::Button>(GetButton("Buy1"));
    buy3_ = engine::Ref<engine::Button>(GetButton("Buy3"));
    buy9_ = engine::Ref<engine::Button>(GetButton("Buy9"));
    // The handlers hold a Ref and test it before use, so a click does not reach a window that is
    // gone.
    engine::Ref<BuyPropWindow> self(this);
    buy1_->onClick.Add([self] {
        if (self) self->BuyProp1();
    });
    buy3_->onClick.Add([self] {
        if (self) self->BuyProp3();
    });
    buy9_->onClick.Add([self] {
        if (self) self->BuyProp9();
    });
    GetButton("Close")->onClick.Add([self] {
        if (self) self->OnClickClose();
    });
}

void BuyPropWindow::InitBuyProp(std::int32_t id) {
    propID = id;
    const std::string n = std::to_string(id);
    if (auto* i = propIcon.Get()) i->SetSprite("Prop/target_icon_" + n + "c");
    for (auto* slot : {&propIcon1, &propIcon2, &propIcon3})
        if (auto* i = slot->Get()) i->SetSprite("Prop/target_icon_" + n + "a");
    levelui::SetText(BuyProp_title.Get(), LanguageManager::GetTextByKey("BuyProp_title"));
    // A booster without a description keeps the text shown before.
    const std::string info = "BuyProp_propinfo_" + n;
    if (data::DataLanguageEN::FindKey(info)) levelui::SetText(BuyProp_propinfo.Get(), LanguageManager::GetTextByKey(info));
    ShowPacks();
}

// Packs and sizes are matched by position, so both arrays must keep the order 1, 3, 9. A fitting
// pack without a price shows an empty text, and Buy turns it down.
void BuyPropWindow::ShowPacks() {
    const std::pair<engine::Ref<engine::Button>*, engine::Ref<engine::Text>*> packs[] = {
        {&buy1_, &propText1}, {&buy3_, &propText2}, {&buy9_, &propText3}};
    const std::int32_t sizes[] = {1, 3, 9};
    for (int k = 0; k < 3; ++k) {
        const bool fits = PackFits(propID, sizes[k]);
        if (auto* b = packs[k].first->Get()) b->SetInteractable(fits);
        levelui::SetText(packs[k].second->Get(),
                         fits ? PriceCell(propID, sizes[k]).value_or("") : LanguageManager::GetTextByKey("BuyLives_full"));
    }
}

// All checks come before the first change, so every early return leaves gold and stock as they
// were.
void BuyPropWindow::Buy(std::int32_t n) {
    const auto cell = PriceCell(propID, n);
    const auto price = cell ? StringUtils::ParseInt(*cell) : std::nullopt;
    if (!price) {
        engine::Log::Error("BuyPropWindow: no price of ->A" + std::to_string(propID) + "<- for a pack of " +
                           std::to_string(n));
        return;
    }
    auto& user = UserData::Instance();
    // Checked again at the click, since the buttons show the stock as it was at the last
    // ShowPacks.
    if (!PackFits(propID, n)) {
        // The stock would pass its cap: what does not fit would be paid for
        // and thrown away.
        ShowPacks();
        return;
    }
    auto& shop = LevelServices::Shop();
    // Gold equal to the price is enough. When it falls short the shop opens and this window is not
    // closed, so propID stays set for another try.
    if (user.GetUserGold() < *price) {
        shop.OpenGameShopWindow();
        return;
    }
    user.DelUserGold(*price);
    user.AddUserPropByID(propID, n);
    // Sent after the stock has changed, so that a listener reading it finds the new count.
    GlobalEvent::DispatchEvent(GameEventEnum::RefreshProp, {std::any(1)});
    // The first two lines record the booster gained, with n as the amount; the next two record the
    // gold spent, with the price as the amount.
    shop.AliyunPropLog("coinsbuy", "none", propID, n, 1);
    shop.OndelPropLog("resget", "prop_get_coincost", propID, n, true, "Prop");
    shop.AliyunPropLog("none", UsePlace(propID), 8, *price, 0);
    shop.OndelPropLog("resuse", "coin_use_props", 8, *price, false, "Gold");
    OnClickClose();
}

void BuyPropWindow::OnShow() {
    UIWindowBase::OnShow();
    GlobalEvent::DispatchEvent(GameEventEnum::RefreshProp, {std::any(1)});
    SetBlocked(true);
}

void BuyPropWindow::OnHide() {
    UIWindowBase::OnHide();
    SetBlocked(false);
}

void BuyPropWindow::OnClose() {
    UIWindowBase::OnClose();
    SetBlocked(false);
}
