/*
 * Drives the lives window from opening to the way out the player picks. OnOpen fixes what the
 * second button offers and stores it in isShowAd, which OnClickADBuyMove follows until the next
 * opening. Update redraws the life count and the countdown and closes the window once unlimited
 * lives run. The refill, the video and the move to LivesWindow all leave through CloseSelf, whose
 * closing_ flag also stops Update.
 */
#include "shop/BuyLivesWindow.h"

#include <string>

#include "data/DataTables.h"
#include "data/UserData.h"
#include "engine/Log.h"
#include "engine/RectTransform.h"
#include "engine/Tween.h"
#include "framework/AudioPlayManager.h"
#include "framework/CountDownTimerManager.h"
#include "framework/RecordManager.h"
#include "framework/StringUtils.h"
#include "framework/UIManager.h"
#include "level/LevelServices.h"
#include "level/LevelUI.h"
#include "lobby/LevelSceneLiveBox.h"
#include "shop/AdjustSdk.h"
#include "shop/AdsSdkMgr.h"
#include "shop/AliyunLog.h"
#include "shop/LivesWindow.h"
#include "shop/OndelLog.h"

namespace {

using Key = data::AdjustEventKey;

// Analytics never stand between the player and their lives.
template <class F>
void Guarded(const char* what, F&& fn) {
    // Catches what derives from std::exception, logs it and carries on with the caller's next
    // line; other thrown types still pass through.
    try {
        fn();
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("lives window ") + what + ": " + e.what());
    }
}

void Adjust(Key key) {
    // Instance() is called inside the guarded lambda, so an exception from fetching the SDK is
    // caught as well as one from AddEvent.
    Guarded("event", [key] { AdjustSdk::Instance().AddEvent(key); });
}

void ButtonSound() {
    AudioPlayManager::PlaySFX2D(
        data::DataAudio::Instance().GetContentByKeyAndType(data::AudioKey::button, data::AudioType::name));
}

}  // namespace

// Shared with the lives list: a stored life needs room under five.
bool BuyLivesWindow::NoRoomForALife() {
    const UserData& user = UserData::Instance();
    return user.GetInfiniteLife() || user.GetUserLife() >= UserData::c_maxLife || !LevelSceneLiveBox::GetCanAdd();
}

void BuyLivesWindow::OnInit() {
    lifeText = engine::Ref<engine::Text>(GetText("lifeText"));
    lifeTimeText = engine::Ref<engine::Text>(GetText("lifeTimeText"));
    goldNumText = engine::Ref<engine::Text>(GetText("goldNumText"));
    tipText = engine::Ref<engine::Text>(GetText("tipText"));
    const auto obj = [this](const char* name) { return engine::Ref<engine::GameObject>(GetObject(name)); };
    nextLifeText = obj("nextLifeText");
    fullText = obj("fullText");
    ADBtn = obj("ADBtn");
    ADObj = obj("ADObj");
    MainBtn = obj("MainBtn");
    objLifeBTGuid = obj("objLifeBTGuid");
    LifeGuidTextTip = obj("LifeGuidTextTip");
    LifeGuidMarsk = obj("LifeGuidMarsk");

    // Each handler holds this Ref and tests it before the call, so a click does nothing once the
    // Ref no longer resolves to the window.
    const engine::Ref<BuyLivesWindow> self(this);
    const auto on = [this, self](const char* button, void (BuyLivesWindow::*handler)()) {
        // A button missing from the layout is skipped and the rest are still wired.
        if (auto* b = GetButton(button))
            b->onClick.Add([self, handler] {
                if (self) (self.Get()->*handler)();
            });
    };
    on("RefillBtn", &BuyLivesWindow::OnClickBuyLife);
    on("ADBtn", &BuyLivesWindow::OnClickADBuyMove);
    on("StoredBtn", &BuyLivesWindow::OnclicDuoyuLife);
    on("CloseBtn", &BuyLivesWindow::OnClickClose);
    on("Bg", &BuyLivesWindow::OnClickNull);
}

void BuyLivesWindow::OnOpen() {
    // CloseSelf leaves the flag set. Without this reset a reopened window would neither refresh in
    // Update nor close through CloseSelf.
    closing_ = false;
    const UserData& user = UserData::Instance();
    levelui::SetActive(LifeGuidMarsk.Get(), false);
    levelui::SetActive(ADBtn.Get(), true);
    // The third video of the day is the last one this window offers.
    isShowAd = !user.GetNoADS() && user.GetBuyLivesADNum() < kVideosPerDay;
    // This label is also the price source: OnClickBuyLife parses the text back and charges that
    // number.
    levelui::SetText(goldNumText.Get(), std::to_string(kRefillPrice));
    if (tipText) tipText->gameObject()->SetActive(false);
    Adjust(Key::EM2_life_coin_ad_imp);
    // Exactly one look is active. With ads allowed, 2 videos used today still shows ADObj; at 3
    // isShowAd is false and MainBtn takes its place.
    levelui::SetActive(MainBtn.Get(), !isShowAd);
    levelui::SetActive(ADObj.Get(), isShowAd);
    if (isShowAd) {
        Guarded("partner advert line", [] {
            OndelLog::Instance().AdsLog(ODADType::video, ODAdLocaltion::vadonelive, ODADState::show_button,
                                        EMADPlatform::admob);
        });
        Adjust(Key::EM2_freelive_video_ad_imp);
    }
    levelui::SetActive(objLifeBTGuid.Get(), false);
    levelui::SetActive(LifeGuidTextTip.Get(), false);
}

void BuyLivesWindow::Update() {
    if (windowStatus == WindowStatus::Close || closing_) return;
    UserData& user = UserData::Instance();
    if (user.GetInfiniteLife()) {
        CloseSelf();
        return;
    }
    const std::int32_t lives = user.GetUserLife();
    const bool full = lives >= UserData::c_maxLife;
    levelui::SetActive(nextLifeText.Get(), !full);
    levelui::SetActive(fullText.Get(), full);
    // Below the maximum with no running countdown, the label keeps its previous text.
    if (engine::Text* time = lifeTimeText.Get()) {
        if (full) {
            time->SetText("Full");
        } else if (CountDown* next = user.GetLifeCountDown()) {
            time->SetText(next->GetCurrentTimeMS());
        }
        time->gameObject()->SetActive(!full);
    }
    levelui::SetText(lifeText.Get(), std::to_string(lives));
}

void BuyLivesWindow::CloseSelf() {
    // Closing happens once per opening, even if a click and Update both ask for it.
    if (closing_) return;
    closing_ = true;
    UIManager::CloseUIWindow(this, true);
}

void BuyLivesWindow::OnClickBuyLife() {
    ButtonSound();
    UserData& user = UserData::Instance();
    // Checked at the click because lives may have filled up since the window opened; going on
    // would take the coins for no lives.
    if (user.GetInfiniteLife() || user.GetUserLife() >= UserData::c_maxLife) {
        CloseSelf();
        return;
    }
    // A missing label or a text that doesn't parse falls back to kRefillPrice.
    const std::int32_t price =
        goldNumText ? StringUtils::ParseInt(goldNumText->text()).value_or(kRefillPrice) : kRefillPrice;
    // Holding exactly the price is enough. With less, the shop opens, nothing is charged and this
    // window isn't closed.
    if (user.GetUserGold() < price) {
        LevelServices::Shop().OpenGameShopWindow();
        return;
    }
    Adjust(Key::EM2_life_coin_ad_click);
    // The lives, the coins and the refill count are one write: a kill leaves
    // the refill bought whole or not at all.
    std::int32_t refills = 0;
    // The price is flat whatever is missing: with 1 life held 4 are added, with 4 held 1 is added,
    // both for 100 coins. The refill count is read after its increment, so it includes this
    // purchase. The code below relies on WriteGroup having run the lambda before it returns.
    RecordManager::WriteGroup([&] {
        user.AddUserLife(UserData::c_maxLife - user.GetUserLife(), "Buy Life");
        user.DelUserGold(price);
        user.AddRefillLifeTime();
        refills = user.GetRefillLifeTime();
    });
    // Equality keeps this event to a count of exactly 3; a count of 4 or more sends only the
    // general refill event.
    if (refills == 3) Adjust(Key::EM1_refill_lives_3times_user);
    Adjust(Key::EM1_refill_lives_user);
    // Logged after the write group, so an exception caught here can't undo the refill or keep the
    // window from closing.
    Guarded("resource lines", [price] {
        AliyunLog::Instance().PropLog(EMPropsGetLocaltion::none, EMUsePropLocaltion::buylife, 8, price, false);
        OndelLog::Instance().PropLog(shop::EMEvent::resuse, ODResource::coin_use_lifes, 8, price, false,
                                     ODPropType::Gold);
    });
    CloseSelf();
}

void BuyLivesWindow::OnClickADBuyMove() {
    ButtonSound();
    // Uses the choice made at opening, so the button does what its visible look promised.
    if (isShowAd) {
        AdsSdkMgr* ads = AdsSdkMgr::Instance();
        // A missing ads manager counts as a video that didn't start and leads to the same tip.
        const bool started = ads && ads->ShowRewardVideo(EMAdLocaltion::vadonelive);
        CloseSelf();
        // The life comes with the video's reward; without a video the player
        // hears why nothing happened.
        if (!started) ShowNoVideoTip();
        return;
    }
    // In the stored-lives look, an empty box makes the button do nothing beyond its sound.
    if (UserData::Instance().GetUserBoxLife().empty()) return;
    if (NoRoomForALife()) {
        ShowTip();
        return;
    }
    CloseSelf();
    UIManager::OpenUIWindow<LivesWindow>();
}

void BuyLivesWindow::OnclicDuoyuLife() {
    ButtonSound();
    // The tip needs both a stored life and no room for it. An empty box opens LivesWindow even at
    // full lives, unlike the stored-lives branch of OnClickADBuyMove.
    if (!UserData::Instance().GetUserBoxLife().empty() && NoRoomForALife()) {
        ShowTip();
        return;
    }
    CloseSelf();
    UIManager::OpenUIWindow<LivesWindow>();
}

// The tip travels 70 units in y, from 210 to 280, with x unchanged.
void BuyLivesWindow::ShowTip() { LivesWindow::FloatTip(tipText.Get(), kTipFrom, kTipTo); }
