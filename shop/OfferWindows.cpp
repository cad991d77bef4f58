/*
 * Runs a family of offer windows from one table. OnInit finds the row with the window's own name,
 * and that row decides which buttons sell which product, which clock is shown and which event is
 * logged. A window without a row keeps its tabs and its close button, but sells nothing and shows
 * no clock. SpecialOfferWindow adds sliding animations and, when closed inside a level with
 * isBuyMove unset, opens BuyMoveWindow.
 */
#include "shop/OfferWindows.h"

#include "data/UserData.h"
#include "framework/UIManager.h"
#include "level/GameScene.h"
#include "level/LevelUI.h"
#include "shop/AliyunLog.h"
#include "shop/AndroidManager.h"

using Row = data::ConfigGameShopKey;

// The table is built at the first call and kept until the program ends, so the pointers and
// references taken from it outlive the windows that use them.
const std::vector<OfferWindow::Config>& OfferWindow::Configs() {
    using C = Clock;
    // A row without an event (std::nullopt) logs neither a purchase tap nor a close. The name
    // after the clock is read only for Clock::Gift. Flags left off at the end of a row take the
    // defaults of Config.
    static const std::vector<Config> configs = {
        {"GiftBag10_1Window", {{"BuyBtn", Row::October_1, ShopType::GiftBag10_1}}, C::NextSignin, "", EMEventType::october1},
        {"GiftBag10_2Window", {{"BuyBtn", Row::October_2, ShopType::GiftBag10_2}}, C::NextSignin, "", EMEventType::october2},
        {"GiftBag10_3Window", {{"BuyBtn", Row::October_3, ShopType::GiftBag10_3}}, C::NextSignin, "", EMEventType::october3,
         false, true},
        {"GiftBag10_4Window", {{"BuyBtn", Row::October_4, ShopType::GiftBag10_4}}, C::NextSignin, "", EMEventType::october4,
         false, true},
        {"GiftBag10_5Window", {{"BuyBtn", Row::October_5, ShopType::GiftBag10_5}}, C::NextSignin, "", EMEventType::october5,
         false, true},
        {"GiftBag10_6Window", {{"BuyBtn", Row::October_6, ShopType::GiftBag10_6}}, C::NextSignin, "", EMEventType::october6,
         false, true},
        {"ChristmasGiftWindow",
         {{"itemBtn1", Row::Christmas_1, ShopType::Christmas_1},
          {"itemBtn2", Row::Christmas_2, ShopType::Christmas_2},
          {"itemBtn3", Row::Christmas_3, ShopType::Christmas_3}},
         C::None, "", std::nullopt, false, false, true},
        {"NewYearGiftWindow",
         {{"itemBtn1", Row::NewYear_1, ShopType::NewYear_1},
          {"itemBtn2", Row::NewYear_2, ShopType::NewYear_2},
          {"itemBtn3", Row::NewYear_3, ShopType::NewYear_3}},
         C::None, "", std::nullopt, false, false, true},
        {"GiftNoviceWindow", {{"BuyBtn", Row::GiftNovice, ShopType::NewGiftNovice}}, C::Gift, "NovicelGift", std::nullopt,
         true},
        {"GiftSpecialWindow", {{"BuyBtn", Row::GiftSpecial, ShopType::NewGiftSpecial}}, C::Gift, "SpecialGift",
         std::nullopt, true},
        {"SpecialGiftGoldWindow", {{"BuyBtn", Row::SpecialGift, ShopType::NewGiftSpecial}}, C::Gift, "SpecialGift2",
         std::nullopt, true},
        {"LiveGiftWindow",
         {{"BuyLowBtn", Row::LiveGiftLow, ShopType::NewGiftSpecial},
          {"BuySuperBtn", Row::LiveGiftSuper, ShopType::NewGiftSpecial}},
         C::Gift, "LiveGift", std::nullopt, true},
        {"WeekEndGiftWindow", {{"BuyBtn", Row::GiftWeekend, ShopType::NewGiftWeekend}}, C::MiniGarden, "", std::nullopt,
         true},
        {"LimitedOfferWindow", {{"BuyBtn", Row::LimitedOffer, ShopType::LimitedOfferWindow}}, C::None, "",
         EMEventType::limitedoffer},
        {"SpecialOfferWindow", {{"BuyBtn", Row::SpecialOffer, ShopType::SpecialOfferWindow}}, C::None, "",
         EMEventType::specialoffer},
    };
    return configs;
}

// The match is exact, and a name not in the table gives null, which the methods using config_ test
// for or are wired up only without.
const OfferWindow::Config* OfferWindow::ConfigOf(const std::string& windowName) {
    for (const auto& c : Configs())
        if (windowName == c.name) return &c;
    return nullptr;
}

void OfferWindow::OnInit() {
    config_ = ConfigOf(UIName());
    // Each member has only some of the parts; a missing one is no fault.
    auto find = [this](const std::string& name) -> engine::GameObject* {
        // A failed lookup arrives as an exception; turning it into null lets the rest of the setup
        // go on.
        try {
            return GetObject(name);
        } catch (const std::exception&) {
            return nullptr;
        }
    };
    engine::GameObject* clock = find("endTimeText");
    // The clock text goes by one of two names; endTimeText wins where both exist.
    if (!clock) clock = find("clockText");
    clockText = engine::Ref<engine::Text>(clock ? clock->GetComponent<engine::Text>() : nullptr);
    noadsObj = engine::Ref<engine::GameObject>(find("noadsObj"));
    const engine::Ref<OfferWindow> self(this);
    // Names and OnClickItem count from 1, the arrays from 0: n = 0 looks for itemBtn1, itemObj1
    // and Item1Btn, whose click calls OnClickItem(1).
    for (int n = 0; n < 3; ++n) {
        itemBtn[n] = engine::Ref<engine::GameObject>(find("itemBtn" + std::to_string(n + 1)));
        itemObj[n] = engine::Ref<engine::GameObject>(find("itemObj" + std::to_string(n + 1)));
        if (engine::GameObject* tab = find("Item" + std::to_string(n + 1) + "Btn"))
            if (auto* b = tab->GetComponent<engine::Button>())
                b->onClick.Add([self, n] {
                    if (self) self->OnClickItem(n + 1);
                });
    }
    // Each buy button remembers its place in the row's list, so one handler serves windows with
    // one, two or three products.
    if (config_)
        for (std::size_t i = 0; i < config_->buys.size(); ++i)
            if (auto* b = GetButton(config_->buys[i].button))
                b->onClick.Add([self, i] {
                    if (self && self->config_) self->OnBuy(self->config_->buys[i]);
                });
    if (auto* close = GetButton("CloseBtn"))
        close->onClick.Add([self] {
            if (self) self->OnClickClose();
        });
}

void OfferWindow::OnOpen() {
    if (!config_) return;
    if (config_->noadsBadge) levelui::SetActive(noadsObj.Get(), !UserData::Instance().GetNoADS());
    if (config_->packs) OnClickItem(1);
    // Fills in the clock at once, so the window does not wait for the next frame to show the right
    // time.
    Update();
}

void OfferWindow::Update() {
    if (!config_ || !clockText) return;
    UserData& u = UserData::Instance();
    switch (config_->clock) {
    case Clock::NextSignin: levelui::SetText(clockText.Get(), u.GetNextSigninTime()); break;
    case Clock::Gift: levelui::SetText(clockText.Get(), u.GetGiftTime(config_->giftClock)); break;
    case Clock::MiniGarden: levelui::SetText(clockText.Get(), u.GetMiniGardenTime()); break;
    case Clock::None: break;
    }
}

// Shows one item and hides the other two: n = 2 leaves only index 1 active. A number outside 1 to
// 3 matches no index and hides them all.
void OfferWindow::OnClickItem(int n) {
    for (int k = 0; k < 3; ++k) {
        levelui::SetActive(itemBtn[k].Get(), k == n - 1);
        levelui::SetActive(itemObj[k].Get(), k == n - 1);
    }
}

// The close button comes here and is logged as a close. OnBuy calls the base version directly, so
// a window that steps aside for a purchase is not logged as closed.
void OfferWindow::OnClickClose() {
    UIWindowBase::OnClickClose();
    if (config_ && config_->aliyun) AliyunLog::Instance().EventLog(*config_->aliyun, EMEventState::close);
}

// Reached only from buttons wired up when config_ was found, so it is not tested again. `buy` lies
// in the static table and can still be read after the window has been closed.
void OfferWindow::OnBuy(const Buy& buy) {
    if (config_->aliyun) AliyunLog::Instance().EventLog(*config_->aliyun, EMEventState::receive);
    // The clock gifts step aside before the veil comes.
    if (config_->closesOnBuy) UIWindowBase::OnClickClose();
    // The row, not the type, decides the product: both LiveGiftWindow buttons pass NewGiftSpecial
    // but sell different rows.
    if (auto* m = AndroidManager::Instance()) m->Pay(shop::ProductOfRow(buy.row), buy.type);
}

// ---- SpecialOfferWindow -------------------------------------------------------------

void SpecialOfferWindow::OnOpen() {
    s_instance.Set(this);
    // Cleared at each opening, or a purchase from an earlier one would keep ExitAnim from opening
    // BuyMoveWindow.
    isBuyMove = false;
    OfferWindow::OnOpen();
}

// Reports completion while the slide is still running, unlike the two methods below, which wait
// first.
engine::Routine SpecialOfferWindow::EnterAnim(UIAnimCallBack c, UICallBack cb, ObjectArray o) {
    MoveInByLeft("root", 0.35f);
    c(this, cb, o);
    co_return;
}

engine::Routine SpecialOfferWindow::PauserAnim(UIAnimCallBack c, UICallBack cb, ObjectArray o) {
    MoveOutByRigth("root", 0.35f);
    // The wait has to match the 0.35 seconds of the slide; if it were shorter, the window would be
    // reported as finished while still moving.
    co_await engine::WaitForSeconds{0.35f};
    c(this, cb, o);
}

// Slides out like PauserAnim. Outside a level there is no GameScene, so no window is opened in its
// place.
engine::Routine SpecialOfferWindow::ExitAnim(UIAnimCallBack c, UICallBack cb, ObjectArray o) {
    MoveOutByRigth("root", 0.35f);
    co_await engine::WaitForSeconds{0.35f};
    // Closed without buying: the level's own offer of moves comes back.
    if (!isBuyMove && GameScene::Instance()) UIManager::OpenUIWindow("BuyMoveWindow");
    c(this, cb, o);
    co_await engine::NextFrame{};
}
