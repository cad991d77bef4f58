/*
 * Shows one crediting per opening and gives nothing itself. OnOpen takes the credit, copies it
 * into the window's fields, builds a fresh goods display and, for a coin pack, fills it at once.
 * For other packs a routine waits one frame and then ShopList starts one delayed routine per item,
 * each ending in ShowItem. All items share the same icon, glow and text, so a later one replaces
 * the one before. Update raises the global time scale on quick presses, and both ExitAnim and
 * OnDisable put it back to 1.
 */
#include "shop/PurchaseSuccessWindow.h"

#include "engine/Input.h"
#include "engine/Resources.h"
#include "engine/Time.h"
#include "framework/AudioPlayManager.h"
#include "framework/StringUtils.h"
#include "level/GameScene.h"
#include "level/LevelUI.h"
#include "shop/AndroidManager.h"

using Col = data::ConfigGameShopType;

namespace {

// Icons by column; the glow is one picture for all.
std::string IconOf(Col c) {
    // Every column named in the lists below has its case here; a column added to a list needs one
    // too, or its icon name comes out empty.
    switch (c) {
    case Col::Gold: return "UI/LevelScene/top_gold";
    case Col::LifeTime: return "UI/LevelScene/top_life_infinite";
    case Col::Prop1: return "Prop/target_icon_1a";
    case Col::Prop2: return "Prop/target_icon_2a";
    case Col::Prop3: return "Prop/target_icon_3a";
    case Col::Prop4: return "Prop/target_icon_4a";
    case Col::Prop5: return "Prop/target_icon_5a";
    case Col::Prop6: return "Prop/target_icon_6a";
    case Col::Prop9: return "Prop/target_icon_9a";
    default: return "";
    }
}
constexpr const char* kGlow = "UI/ShopLoadingWindow/guang";

}  // namespace

const PurchaseSuccessWindow::Columns& PurchaseSuccessWindow::types1() {
    // The order of a list is the order on screen. The lives column must stay second, since
    // ShopList looks for it at index 1 when it leaves it out for a gift code.
    static const Columns c{Col::Gold,  Col::LifeTime, Col::Prop1, Col::Prop2, Col::Prop3,
                           Col::Prop4, Col::Prop5,    Col::Prop6, Col::Prop9};
    return c;
}
const PurchaseSuccessWindow::Columns& PurchaseSuccessWindow::typesNovice() {
    static const Columns c{Col::Gold, Col::LifeTime};
    return c;
}
const PurchaseSuccessWindow::Columns& PurchaseSuccessWindow::typesSpecial() {
    static const Columns c{Col::Gold, Col::Prop1, Col::Prop2, Col::Prop3, Col::Prop4, Col::Prop5, Col::Prop6, Col::Prop9};
    return c;
}
const PurchaseSuccessWindow::Columns& PurchaseSuccessWindow::typesSpecial2() {
    static const Columns c{Col::Gold, Col::Prop1, Col::Prop2, Col::Prop3};
    return c;
}

const PurchaseSuccessWindow::Columns& PurchaseSuccessWindow::ListFor(const std::string& productId) {
    // The match is on a part of the id, so text before or after the name does not matter. An id
    // holding none of the three names, the empty one included, gets the full list.
    if (productId.find("novicegift") != std::string::npos) return typesNovice();
    if (productId.find("specialgift1") != std::string::npos) return typesSpecial();
    if (productId.find("specialgift2") != std::string::npos) return typesSpecial2();
    return types1();
}

void PurchaseSuccessWindow::OnInit() {
    const engine::Ref<PurchaseSuccessWindow> self(this);
    if (auto* close = GetButton("CloseBtn"))
        close->onClick.Add([self] {
            if (self) self->OnClickClose();
        });
}

void PurchaseSuccessWindow::OnOpen() {
    isShowad = false;
    // Hidden only when it was active, and remembered in isShowad, so that ExitAnim brings back the
    // button only if this opening hid it.
    if (GameScene* level = GameScene::Instance(); level && level->adsRewardBtn && level->adsRewardBtn->activeSelf()) {
        level->adsRewardBtn->SetActive(false);
        isShowad = true;
    }
    CreditRecord credit;
    if (AndroidManager* m = AndroidManager::Instance()) {
        // With no credit waiting, the manager's current shop fields stand in and the serial is not
        // set from them. With no manager at all the record keeps its defaults.
        if (auto next = m->TakeCreditToShow()) credit = *next;
        else {
            credit.row = m->shopKey;
            credit.productId = m->ShopSku;
            credit.gift = m->isDuihuanmaShop;
            credit.origin = AndroidManager::stype();
        }
    }
    creditSerial = credit.serial;
    // The coins the crediting gave (five moves with no level to take them
    // come as coins); without a crediting of its own, the row's.
    creditGold = credit.serial ? credit.gold : shop::IntCell(credit.row, Col::Gold);
    sku = credit.productId;
    isDuihuanma = credit.gift;
    shopKey = credit.row;
    isGold = credit.IsGold();
    type = credit.origin;
    shown.clear();
    num = 0;

    // A display left from an earlier opening goes before the new one is made. The Refs below are
    // cleared as well, so a child not found in the new display leaves an empty Ref instead of one
    // to the old display.
    if (shopGoodsPreb) engine::Destroy(shopGoodsPreb.Get());
    engine::GameObject* goods = engine::Instantiate(GoodsTemplate, m_uiRoot ? m_uiRoot->transform() : transform());
    shopGoodsPreb = engine::Ref<engine::GameObject>(goods);
    rwardPartcleSystem = {};
    Text_num = {};
    renderer = renderer2 = {};
    if (goods) {
        goods->transform()->SetLocalScale({1, 1, 1});
        goods->transform()->SetLocalPosition({0, 0, 0});
        if (auto* fx = goods->transform()->Find("fx_ui_duihuanmalingqu")) {
            rwardPartcleSystem = engine::Ref<engine::ParticleSystem>(fx->gameObject()->GetComponent<engine::ParticleSystem>());
            if (auto* icon = fx->Find("glow/yuansu"))
                renderer = engine::Ref<engine::Image>(icon->gameObject()->GetComponent<engine::Image>());
            if (auto* glow = fx->Find("glow/yuansu/guang"))
                renderer2 = engine::Ref<engine::Image>(glow->gameObject()->GetComponent<engine::Image>());
        }
        if (auto* text = goods->transform()->Find("Text_num"))
            Text_num = engine::Ref<engine::Text>(text->gameObject()->GetComponent<engine::Text>());
    }
    // A coin pack is finished here, without burst or sound; showShopReward skips ShopList for it.
    if (isGold) {
        const std::string gold = std::to_string(creditGold);
        levelui::SetText(Text_num.Get(), "+" + gold);
        shown.push_back("+" + gold);
        if (renderer) renderer->SetSprite(IconOf(Col::Gold));
        if (renderer2) renderer2->SetSprite(kGlow);
    }
    StartRoutine(showShopReward());
}

engine::Routine PurchaseSuccessWindow::showShopReward() {
    co_await engine::NextFrame{};
    // Without the icon image no item is started, so the text, sound and shown list stay empty too.
    if (renderer && !isGold) ShopList();
}

void PurchaseSuccessWindow::ShopList() {
    const Columns& list = ListFor(sku);
    // A gift code gives no unlimited lives: the lives column is left out,
    // and only where the list has one.
    const bool skipsLives = isDuihuanma && list.size() > 1 && list[1] == Col::LifeTime;
    // Only what the pack gives, one after another: a "+0" would promise a
    // booster the pack does not hold.
    std::size_t slot = 0;
    // Only an item that is really shown uses up a slot, so gaps in the list cost no time. A pack
    // with 500 coins, no lives, 2 of Prop1 and none of Prop2 but 1 of Prop3 gets slots 0, 1 and 2,
    // shown at 0, 1.25 and 2.5 seconds.
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i == 1 && skipsLives) continue;
        const std::int32_t count = list[i] == Col::Gold ? creditGold : shop::IntCell(shopKey, list[i]);
        if (count <= 0) continue;
        StartRoutine(PayEnd(slot++, list[i], count));
    }
}

void PurchaseSuccessWindow::OnClose() {
    if (AndroidManager* m = AndroidManager::Instance()) m->SuccessWindowClosed();
}

engine::Routine PurchaseSuccessWindow::PayEnd(std::size_t i, Col column, std::int32_t count) {
    // All these routines start together, so each waits from the common start and not from the item
    // before it.
    if (i > 0) co_await engine::WaitForSeconds{delayTime * static_cast<float>(i)};
    ShowItem(column, count);
}

void PurchaseSuccessWindow::ShowItem(Col column, std::int32_t count) {
    // num holds just the latest count, while shown collects every text. A lives count of 120 is
    // divided by 60 and read as 2 hours.
    num = count;
    if (renderer) renderer->SetSprite(IconOf(column));
    if (renderer2) renderer2->SetSprite(kGlow);
    if (rwardPartcleSystem) rwardPartcleSystem->Play();
    AudioPlayManager::PlaySFX2D("ui_item_reward", true, 1);
    // Minutes of unlimited lives read as hours, wherever the column is the
    // lives column.
    const std::string text = column == Col::LifeTime ? "+" + StringUtils::FormatFloat(static_cast<float>(count) / 60.0f) + "H"
                                                     : "+" + std::to_string(count);
    levelui::SetText(Text_num.Get(), text);
    shown.push_back(text);
}

void PurchaseSuccessWindow::Update() {
    // A mouse press or any touch that began in this frame counts, and several in one frame count
    // as one press.
    bool pressed = engine::Input::GetMouseButtonDown(0);
    for (int k = 0; !pressed && k < engine::Input::touchCount(); ++k)
        pressed = engine::Input::GetTouch(k).phase == engine::TouchPhase::Began;
    if (!pressed) return;
    const float now = engine::Time::realtimeSinceStartup();
    // Real time is used because the scaled clock would change the 0.2 second limit as the speed
    // rises. A negative t2 means no press yet. Each press is compared with the one before, so four
    // quick presses give 1, 1.75, 3.0625 and then 4, the cap.
    if (t2 >= 0 && now - t2 < 0.2f)
        engine::Time::SetTimeScale(std::min(engine::Time::timeScale() * 1.75f, kSpeedCap));
    t1 = t2;
    t2 = now;
}

// The time scale belongs to the whole game, so it must not stay raised when the window is disabled
// without its exit animation.
void PurchaseSuccessWindow::OnDisable() { engine::Time::SetTimeScale(1); }

engine::Routine PurchaseSuccessWindow::ExitAnim(UIAnimCallBack c, UICallBack cb, ObjectArray o) {
    if (shopGoodsPreb) engine::Destroy(shopGoodsPreb.Get());
    shopGoodsPreb = {};
    // The level is looked up again, since the one seen in OnOpen may be gone by now.
    if (isShowad)
        if (GameScene* level = GameScene::Instance(); level && level->adsRewardBtn) level->adsRewardBtn->SetActive(true);
    isShowad = false;
    engine::Time::SetTimeScale(1);
    return StandardExitAnim(std::move(c), std::move(cb), std::move(o));
}
