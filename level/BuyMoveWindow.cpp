/*
 * Offers the player more moves when a level is about to be lost, and tells the level what was
 * decided. Open shows the window and stores the level's two callbacks; every way of accepting ends
 * in Continue, which answers once and closes the window. Giving up only closes it: the refusal is
 * sent from ExitAnim, after the window has slid out, together with opening the next window. The
 * flag answered_ is shared by all these paths and keeps the level from getting two answers, so any
 * new path must test and set it too.
 */
#include "level/BuyMoveWindow.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "board/model/BoardServices.h"
#include "data/DataTables.h"
#include "data/UserData.h"
#include "engine/Clock.h"
#include "engine/Log.h"
#include "engine/Tween.h"
#include "framework/AudioPlayManager.h"
#include "framework/ButtonAnimation.h"
#include "framework/LanguageManager.h"
#include "framework/RecordManager.h"
#include "framework/Timer.h"
#include "framework/UIManager.h"
#include "level/GameScene.h"
#include "level/PropShowTipsWindow.h"
#include "level/RePlayWindow.h"
#include "level/ResultTicket.h"

namespace {

constexpr const char* kFreeMovesSprite = "UI/BuyMoveWindow/add_moves_free";

void SetSprite(engine::Image* img, const std::vector<std::string>& sprites, std::size_t i) {
    // A list that is too short leaves the current picture in place instead of failing.
    if (!img || i >= sprites.size()) return;
    img->SetSprite(sprites[i]);
    img->SetNativeSize();
}

std::int64_t SecondsPlayed() {
    auto* g = GameScene::Instance();
    return g ? engine::Clock::Now() - g->startTime : 0;
}

}  // namespace

// Rises by 100 with each continue and stops at 500: 0 gives 100, 2 gives 300, 4 and above give
// 500. A negative count is priced like 0.
std::int32_t BuyMoveWindow::Price(std::int32_t continues) { return std::clamp(continues, 0, 4) * 100 + 100; }

std::int32_t BuyMoveWindow::Continues() {
    auto* g = GameScene::Instance();
    return g ? g->buyMoveNum : 0;
}

// Needs at least two recorded failures on the selected level, no counted video for moves, and a
// free offer not yet taken in this scene. Without a scene the last condition is skipped.
bool BuyMoveWindow::FreeMovesOffered() {
    auto& user = UserData::Instance();
    auto* g = GameScene::Instance();
    if (g && g->freeMovesUsed) return false;
    return user.GetAliyunFailCount(user.GetUserSelectLevel()) >= 2 && user.GetBuyMoveADNum() <= 0;
}

BuyMoveWindow* BuyMoveWindow::Open(const MoveOffer& offer) {
    BuyMoveWindow* w = nullptr;
    try {
        w = UIManager::OpenUIWindow<BuyMoveWindow>();
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("BuyMoveWindow: ") + e.what());
    }
    // No window means nobody can answer, so the offer is declined at once and the level is not
    // left waiting.
    if (!w) {
        if (offer.Decline) offer.Decline();
        return nullptr;
    }
    // Stored only after OpenUIWindow has returned, because OnOpen clears offer_; set any earlier,
    // the callbacks would be wiped.
    w->offer_ = offer;
    w->answered_ = false;
    return w;
}

// The lists are read by index in OnOpen: up to 5 entries of buyMoveSprite, 3 of buyMoveSprite2 and
// 6 of roleSprite, where the second three serve winning type 2.
void BuyMoveWindow::Load(const nlohmann::json& p) {
    UIWindowBase::Load(p);
    buyMoveSprite = levelui::PathListProp(p, "buyMoveSprite");
    buyMoveSprite2 = levelui::PathListProp(p, "buyMoveSprite2");
    roleSprite = levelui::PathListProp(p, "roleSprite");
}

void BuyMoveWindow::OnInit() {
    auto obj = [this](const char* n) { return engine::Ref<engine::GameObject>(GetObject(n)); };
    buymove1 = obj("buymove1");
    buymove2 = obj("buymove2");
    buymoveBtn = obj("buymoveBtn");
    MainBtn = obj("MainBtn");
    AdBtn = obj("AdBtn");
    AdThree = obj("AdThree");
    goldNumText = engine::Ref<engine::Text>(GetText("goldNumText"));
    goldNumADText = engine::Ref<engine::Text>(GetText("goldNumADText"));
    BuyMove_info = engine::Ref<engine::Text>(GetText("BuyMove_info"));
    Crown_txt = engine::Ref<engine::Text>(GetText("Crown_txt"));
    PropImage = engine::Ref<engine::Image>(GetImage("PropImage"));
    PropImage2 = engine::Ref<engine::Image>(GetImage("PropImage2"));
    RoleImage = engine::Ref<engine::Image>(GetImage("RoleImage"));
    // The handlers share this Ref rather than a bare this, so a press arriving after the window is
    // destroyed is ignored.
    const engine::Ref<BuyMoveWindow> self(this);
    GetButton("buymoveBtn")->onClick.Add([self] {
        if (self) self->OnClickBuyMove();
    });
    GetButton("AdThree")->onClick.Add([self] {
        if (self) self->OnClickAdThreeBtn();
    });
    GetButton("AdBtn")->onClick.Add([self] {
        if (self) self->OnClickADBuyMove();
    });
    // The offer panel's close and the streak panel's give-up are one press each
    // of the same give-up.
    for (const char* name : {"Close", "giveUp"})
        GetButton(name)->onClick.Add([self] {
            if (self) self->OnClickClose();
        });
}

void BuyMoveWindow::OnOpen() {
    ++openSerial_;
    // A window opened by class alone has no level to answer; Open hands it one.
    offer_ = MoveOffer{};
    answered_ = false;
    auto& user = UserData::Instance();
    AudioPlayManager::PlaySFX2D(data::DataAudio::Instance().GetContentByKeyAndType(data::AudioKey::ui_revive, data::AudioType::name));
    BoardServices::Scene().PlayAnim("3bu_loser", "static");
    // Undoes what an earlier give-up press left behind: buymove2 waits off to the left at x -1200
    // and buymove1 is back in the middle, ready for OnClickClose to slide them again.
    isClickClose = false;
    levelui::SetActive(buymove2.Get(), true);
    levelui::SetLocal(buymove2.Get(), {-1200, 0, 0});
    levelui::SetLocal(buymove1.Get(), {0, 62, 0});
    s_instance.Set(this);
    isBuyMove = false;

    const std::int32_t n = Continues();
    SetSprite(PropImage.Get(), buyMoveSprite, static_cast<std::size_t>(std::clamp(n, 0, 4)));
    const std::int32_t t = UserData::GetWinningType();
    const std::int32_t s = user.GetNowWinningStreak();
    if (s > 0) {
        // Streaks of 3 and more share the last step. A streak of 5 gives step 2, and with winning
        // type 2 the role picture is entry 2 + 3 = 5. The streak is above zero here, so the
        // subtraction cannot go below 0.
        const std::size_t step = static_cast<std::size_t>(std::min(s, 3) - 1);
        SetSprite(PropImage2.Get(), buyMoveSprite2, step);
        SetSprite(RoleImage.Get(), roleSprite, t == 2 ? step + 3 : step);
    }
    if (t == 2) levelui::SetText(Crown_txt.Get(), LanguageManager::GetTextByKey("Flower_title"));
    else if (t == 1) levelui::SetText(Crown_txt.Get(), LanguageManager::GetTextByKey("Crown"));

    // The free moves are no advert: nothing is logged as one shown.
    const bool free = FreeMovesOffered();
    // MainBtn and AdThree exclude each other, while AdBtn stays hidden in both cases.
    levelui::SetActive(MainBtn.Get(), !free);
    levelui::SetActive(AdBtn.Get(), false);
    levelui::SetActive(AdThree.Get(), free);

    // The price shown is the price paid.
    price_ = Price(n);
    const std::string price = std::to_string(price_);
    levelui::SetText(goldNumText.Get(), price);
    levelui::SetText(goldNumADText.Get(), price);
    levelui::SetText(BuyMove_info.Get(),
                     LanguageManager::GetTextByKey(n == 0 ? "Add5Moves0" : n == 1 ? "Add5Moves1" : "Add5Moves2"));
    // The free offer gives three moves, not the five that gold buys: the
    // picture and the line say so too.
    if (free) {
        // Must come after the normal picture and text are set, as it replaces both.
        if (engine::Image* image = PropImage.Get()) image->SetSprite(kFreeMovesSprite);
        levelui::SetText(BuyMove_info.Get(), LanguageManager::GetTextByKey("BuyMove_free3"));
    }
    SetButtonState(true);
}

void BuyMoveWindow::SetButtonState(bool enabled) {
    engine::GameObject* btn = buymoveBtn.Get();
    if (!btn || !btn->activeInHierarchy()) return;
    if (auto* anim = btn->GetComponent<ButtonAnimation>()) anim->ChangeStates(enabled ? BtnState::Nomal : BtnState::Disabled);
}

// The single exit for accepted offers. Both flags are set before the callback runs, so a nested
// call returns at the guard and ExitAnim does not decline as well. The callback may itself have
// closed the window, hence the IsOpen test before closing.
void BuyMoveWindow::Continue(std::int32_t moves, bool byVideo) {
    if (answered_) return;
    answered_ = true;
    isBuyMove = true;
    if (offer_.Continue) offer_.Continue(moves, byVideo);
    if (levelresult::IsOpen(this)) UIManager::CloseUIWindow(this, true);
}

void BuyMoveWindow::OnClickBuyMove() {
    if (answered_ || isBuyMove) return;
    SetButtonState(false);
    auto& user = UserData::Instance();
    const std::int32_t price = price_;
    // Gold equal to the price is enough. When it falls short the offer stays unanswered and the
    // button is enabled again, so the player can return from the shop and press once more.
    if (user.GetUserGold() < price) {
        // Nothing is written as spent or failed: the player only looked.
        LevelServices::Shop().OpenGameShopWindow();
        SetButtonState(true);
        return;
    }
    auto& shop = LevelServices::Shop();
    shop.AliyunLevelLog("fail", SecondsPlayed());
    user.saveIsBuyMove();
    user.DelUserGold(price);
    shop.AliyunPropLog("none", "buymove", 8, price, 0);
    shop.OndelPropLog("resuse", "coin_use_revive", 8, price, false, "Gold");
    // The window may be gone when the timer fires, so the delayed call goes through a Ref.
    const engine::Ref<BuyMoveWindow> self(this);
    Timer::DelayCallBack(0.3f, [self] {
        if (BuyMoveWindow* w = self.Get()) w->SetButtonState(true);
    });
    // Last on purpose: the gold is taken and logged before the level resumes and the window
    // closes.
    Continue(5, false);
}

void BuyMoveWindow::OnClickAdThreeBtn() {
    if (answered_ || !FreeMovesOffered()) return;
    // Taken at the press: a second press inside the delay gets nothing.
    if (auto* g = GameScene::Instance()) g->freeMovesUsed = true;
    levelui::SetActive(AdThree.Get(), false);
    const engine::Ref<BuyMoveWindow> self(this);
    // The level receives the same pair, 3 and true, as after a watched video, but the video count
    // is not raised here.
    Timer::DelayCallBack(0.1f, [self] {
        if (BuyMoveWindow* w = self.Get()) w->Continue(3, true);
    });
}

void BuyMoveWindow::OnClickADBuyMove() {
    if (answered_) return;
    // Two outcomes are prepared: with the window still there the watch is counted and the moves
    // are granted, without it only the count is raised. If PlayRewardVideo returns false, the tip
    // is shown and the offer stays open.
    auto done = levelresult::PayOnce<BuyMoveWindow>(
        this,
        [](BuyMoveWindow& w) { w.OnVideoWatched(); },
        // Once the window is gone the level has moved on; only the watch counts.
        [] { UserData::Instance().AddBuyMoveADNum(); });
    if (!LevelServices::Shop().PlayRewardVideo("buymoves", done)) ShowNoVideoTip();
}

void BuyMoveWindow::OnVideoWatched() {
    UserData::Instance().AddBuyMoveADNum();
    Continue(3, true);
}

// Without a winning streak one press closes the window. With one, the first press only slides in
// the panel about the streak, and the second resets the streak and closes. Decline is not called
// here; ExitAnim does that.
void BuyMoveWindow::OnClickClose() {
    if (answered_) return;
    if (UserData::Instance().GetNowWinningStreak() <= 0) {
        levelui::SetActive(buymove2.Get(), false);
        UIManager::CloseUIWindow(this, true);
        return;
    }
    if (!isClickClose) {
        isClickClose = true;
        if (auto* p = buymove1.Get()) engine::Tweens::LocalMoveX(p->transform(), 1200, 0.5f);
        if (auto* p = buymove2.Get()) engine::Tweens::LocalMoveX(p->transform(), 0, 0.5f);
        return;
    }
    UserData::Instance().ResetWinningStreak();
    UIManager::CloseUIWindow(this, true);
}

std::int32_t BuyMoveWindow::getTipImageIndex() const {
    const std::int32_t target = LevelServices::BuyMoveCurrentTarget();
    // A level whose goal total was never taken gives the mildest hint.
    if (target <= 0) return 0;
    const std::int32_t left = RecordManager::GetIntRecord(
        "GameData", "ShowTipWindow_" + std::to_string(UserData::Instance().GetUserSelectLevel()), 0);
    // With a target of 30, a record of 25 gives 2, records from 10 to 20 give 1, and 9 or less
    // gives 0. Both limits, exactly one third and exactly two thirds, belong to the middle step. A
    // missing record counts as 0.
    const double x = static_cast<double>(left) / static_cast<double>(target);
    if (x > 2.0 / 3.0) return 2;
    if (x >= 1.0 / 3.0) return 1;
    return 0;
}

engine::Routine BuyMoveWindow::EnterAnim(UIAnimCallBack c, UICallBack cb, ObjectArray objs) {
    MoveInByLeft("root", moveTime);
    // Called right after the slide is started, without waiting for it to end. The co_await below
    // is what makes this function a coroutine.
    if (c) c(this, cb, objs);
    co_await engine::NextFrame{};
}

engine::Routine BuyMoveWindow::PauserAnim(UIAnimCallBack c, UICallBack cb, ObjectArray objs) {
    MoveOutByRigth("root", moveTime);
    co_await engine::WaitForSeconds{moveTime};
    if (c) c(this, cb, objs);
}

engine::Routine BuyMoveWindow::ExitAnim(UIAnimCallBack c, UICallBack cb, ObjectArray objs) {
    // If the streak panel was never brought in, it is hidden so that it does not cross the screen
    // as the root slides right.
    if (!isClickClose) levelui::SetActive(buymove2.Get(), false);
    MoveOutByRigth("root", moveTime);
    co_await engine::WaitForSeconds{moveTime};
    // Reached unanswered only when the player gave up or the window was closed from elsewhere; an
    // accepted offer has set both flags and skips to the final callback.
    if (!isBuyMove && !answered_) {
        answered_ = true;
        auto& user = UserData::Instance();
        // The level is lost before the next window records the loss.
        if (offer_.Decline) offer_.Decline();
        if (user.ShowPropTip()) {
            PropShowTipsWindow::ShowTipImg = getTipImageIndex();
            UIManager::OpenUIWindow<PropShowTipsWindow>();
        } else {
            UIManager::OpenUIWindow<RePlayWindow>();
        }
        user.isShowLimitedOfferWindow = true;
        // Starting moves plus bought moves minus those remaining: 25 + 5 - 2 = 28, for example.
        if (auto* g = GameScene::Instance())
            g->iAliyunUseMoveNum = g->iAliyunMoveNum + g->buyMoveTotal - g->iMoveNum;
        // A standard exception here is only logged, so the callback below still runs and the
        // closing can complete.
        try {
            LevelServices::Shop().ShowInterstitial("InterstitialFail");
        } catch (const std::exception& e) {
            engine::Log::Info(std::string("interstitial: ") + e.what());
        }
    }
    if (c) c(this, cb, objs);
    co_await engine::NextFrame{};
}
