/*
 * Drives two windows that animate a piggy skeleton and deal with its coins. The first compares the
 * stored coins with the capacity and the selling limit, chooses texts, animation and button from
 * that, and hands the purchase to AndroidManager. The second plays the breaking animation, then
 * reads the amount from lastPiggyGold, lets that many coins fly and closes itself. Both work on a
 * fresh copy of the skeleton at each opening and destroy it on closing, so an animation handler
 * belongs to one opening only.
 */
#include "shop/JinzhuWindows.h"

#include "data/UserData.h"
#include "engine/Resources.h"
#include "framework/AudioPlayManager.h"
#include "framework/LanguageManager.h"
#include "framework/UIManager.h"
#include "level/LevelUI.h"
#include "lobby/LevelScene.h"
#include "shop/AliyunLog.h"
#include "shop/AndroidManager.h"
#include "shop/OndelLog.h"

using Row = data::ConfigGameShopKey;
using Col = data::ConfigGameShopType;

namespace {

// Makes a visible copy under the original's parent and leaves the original hidden as a template.
// The original is switched on first because a copy takes over its active flag: copied while
// hidden, it would give a hidden copy. A null original gives null.
engine::GameObject* CopyBeside(engine::GameObject* original) {
    if (!original) return nullptr;
    original->SetActive(true);
    engine::GameObject* copy = engine::Instantiate(*original, original->transform()->parent());
    original->SetActive(false);
    return copy;
}

}  // namespace

// ---- JinzhuWindow --------------------------------------------------------------------

void JinzhuWindow::OnInit() {
    jinzhuObj = engine::Ref<engine::GameObject>(GetObject("jinzhuObj"));
    jinzhuBuyBtn = engine::Ref<engine::GameObject>(GetObject("jinzhuBuyBtn"));
    jinzhuBuyBtn2 = engine::Ref<engine::GameObject>(GetObject("jinzhuBuyBtn2"));
    noADS = engine::Ref<engine::GameObject>(GetObject("noADS"));
    jinzhuText = engine::Ref<engine::Text>(GetText("jinzhuText"));
    Jinzhu_info = engine::Ref<engine::Text>(GetText("Jinzhu_info"));
    jinzhuBtnText = engine::Ref<engine::Text>(GetText("jinzhuBtnText"));
    jinzhuBtnText2 = engine::Ref<engine::Text>(GetText("jinzhuBtnText2"));
    const engine::Ref<JinzhuWindow> self(this);
    if (auto* buy = GetButton("jinzhuBuyBtn"))
        buy->onClick.Add([self] {
            if (self) self->BuyJinzhu();
        });
    if (auto* close = GetButton("CloseBtn"))
        close->onClick.Add([self] {
            if (self) self->OnClickClose();
        });
}

void JinzhuWindow::OnOpen() {
    UserData& u = UserData::Instance();
    levelui::SetActive(noADS.Get(), false);
    // A copy left over from an earlier opening goes first, or two piggies would show at once.
    if (jinzhuObj2) engine::Destroy(jinzhuObj2.Get());
    jinzhuObj2 = engine::Ref<engine::GameObject>(CopyBeside(jinzhuObj.Get()));
    const std::int32_t coins = u.GetJinzhuGold();
    const std::int32_t capacity = u.GetJinzhuMaxGold();
    levelui::SetText(jinzhuText.Get(), std::to_string(coins) + "/" + std::to_string(capacity));
    const std::string price = shop::Cell(Row::PiggyBank, Col::Price);
    levelui::SetText(jinzhuBtnText.Get(), price);
    levelui::SetText(jinzhuBtnText2.Get(), price);
    // Picks the text and the animation only; the buttons follow the lower limit further down. With
    // a capacity of 600, a bank of 450 shows "450/600", the ordinary piggy and the working buy
    // button.
    const bool full = coins >= capacity;
    levelui::SetText(Jinzhu_info.Get(), LanguageManager::GetTextByKey(full ? "Jinzhu_info_2" : "Jinzhu_info"));
    appearAnimation = full ? "jinzhu_appear_full" : "jinzhu_appear";
    jinzhuAnimation = engine::Ref<engine::SkeletonGraphic>(
        jinzhuObj2 ? jinzhuObj2->GetComponent<engine::SkeletonGraphic>() : nullptr);
    if (engine::SkeletonGraphic* piggy = jinzhuAnimation.Get()) {
        piggy->SetAnimation(0, appearAnimation, false);
        const engine::Ref<engine::SkeletonGraphic> ref(piggy);
        // Complete also fires at the end of each loop. The standing animations match neither name,
        // so they simply go on looping. The handler sits on the copy's own state, so handlers do
        // not pile up from one opening to the next.
        piggy->state().Complete.Add([ref](engine::TrackEntry& done) {
            engine::SkeletonGraphic* p = ref.Get();
            if (!p || done.trackIndex() != 0) return;
            if (done.animationName() == "jinzhu_appear") p->SetAnimation(0, "jinzhu_stand", true);
            else if (done.animationName() == "jinzhu_appear_full") p->SetAnimation(0, "jinzhu_stand_full", true);
        });
    }
    // Exactly one of the two buttons shows: 449 coins give jinzhuBuyBtn2, 450 give jinzhuBuyBtn.
    const bool buyable = coins >= kBuyFrom;
    levelui::SetActive(jinzhuBuyBtn.Get(), buyable);
    levelui::SetActive(jinzhuBuyBtn2.Get(), !buyable);
}

void JinzhuWindow::BuyJinzhu() {
    // The bank is sold from 450 coins on, whatever button a layout shows.
    if (UserData::Instance().GetJinzhuGold() < kBuyFrom) return;
    AliyunLog::Instance().EventLog(EMEventType::piggbank, EMEventState::receive);
    // The product id comes from the same table row as the price on the buttons, so the two cannot
    // name different goods.
    if (auto* m = AndroidManager::Instance()) m->Pay(shop::ProductOfRow(Row::PiggyBank), ShopType::MainShop);
}

void JinzhuWindow::OnClose() {
    AliyunLog::Instance().EventLog(EMEventType::piggbank, EMEventState::close);
    if (jinzhuObj2) engine::Destroy(jinzhuObj2.Get());
    jinzhuObj2 = {};
    jinzhuAnimation = {};
}


// ---- JinzhuEndWindow -----------------------------------------------------------------

void JinzhuEndWindow::OnInit() {
    jinzhuObj = engine::Ref<engine::GameObject>(GetObject("jinzhuObj"));
    jinzhuBoom = engine::Ref<engine::GameObject>(GetObject("jinzhuBoom"));
}

void JinzhuEndWindow::OnOpen() {
    AudioPlayManager::PlaySFX2D("ui_buypig", false, 1);
    if (jinzhuCopy) engine::Destroy(jinzhuCopy.Get());
    jinzhuCopy = engine::Ref<engine::GameObject>(CopyBeside(jinzhuObj.Get()));
    jinzhuAnimation = engine::Ref<engine::SkeletonGraphic>(
        jinzhuCopy ? jinzhuCopy->GetComponent<engine::SkeletonGraphic>() : nullptr);
    // The first burst does not wait for the skeleton, so it also shows when there is no piggy to
    // animate.
    Burst();
    engine::SkeletonGraphic* piggy = jinzhuAnimation.Get();
    if (!piggy) {
        // No piggy to break: the coins were credited with the purchase, so
        // the window only shows them.
        StartRoutine(BrokenNextFrame());
        return;
    }
    const engine::Ref<JinzhuEndWindow> self(this);
    piggy->SetAnimation(0, "jinzhu_goumai", false);
    piggy->state().Event.Add([self](engine::TrackEntry&, const engine::SkeletonEvent& e) {
        if (self && e.name == "boom") self->Burst();
    });
    // The animation is played once and not looped, so its completion leads to Broken a single time
    // per opening.
    piggy->state().Complete.Add([self](engine::TrackEntry& done) {
        if (self && done.animationName() == "jinzhu_goumai") self->Broken();
    });
}

// The wait of one frame lets OnOpen return before Broken closes the window that is still being
// opened.
engine::Routine JinzhuEndWindow::BrokenNextFrame() {
    co_await engine::NextFrame{};
    Broken();
}

void JinzhuEndWindow::Burst() {
    // Each burst is a copy of its own that goes after 1.2 seconds, so bursts may overlap and
    // OnClose has none to clear up.
    if (engine::GameObject* boom = CopyBeside(jinzhuBoom.Get())) engine::Destroy(boom, 1.2f);
}

void JinzhuEndWindow::Broken() {
    // The animation can end after the window was closed; then no coins fly and nothing is logged.
    if (windowStatus == WindowStatus::Close) return;
    // The coins are in the purse since the purchase; they are only shown now.
    const AndroidManager* m = AndroidManager::Instance();
    const std::int32_t g = m ? m->lastPiggyGold : 0;
    if (g > 0) {
        // Only the text is set back, not the purse. With 1600 coins in the purse and g at 600 the
        // lobby reads 1000 as the flight starts.
        if (LevelScene* lobby = LevelScene::Instance(); lobby && lobby->Top_GoldText)
            levelui::SetText(lobby->Top_GoldText.Get(), std::to_string(UserData::Instance().GetUserGold() - g));
        AndroidManager::FlyCoins(g);
        AliyunLog::Instance().PropLog(EMPropsGetLocaltion::piggybank, EMUsePropLocaltion::none, 8, g, true);
        OndelLog::Instance().PropLog(shop::EMEvent::resget, ODResource::coin_get_purchase, 8, g, true, ODPropType::Gold);
    }
    UIManager::CloseUIWindow(this, true);
}

void JinzhuEndWindow::OnClose() {
    if (jinzhuCopy) engine::Destroy(jinzhuCopy.Get());
    jinzhuCopy = {};
    jinzhuAnimation = {};
}

