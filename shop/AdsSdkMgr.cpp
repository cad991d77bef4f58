/*
 * Carries an advert from request to payment. Request logs the click, asks the agent and queues a
 * ticket; the show callback moves the matching ticket from `waiting_` to `shown_`, the reward
 * callback pays it there, and the close callback clears it. Payment goes to the asker's function
 * or, without one, through PayPlace. Showing an advert mutes and freezes the game and closing it
 * restores both, whether or not a ticket matches. Interstitials have no ticket and pay nothing.
 */
#include "shop/AdsSdkMgr.h"

#include <nlohmann/json.hpp>

#include "data/UserData.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "framework/AudioPlayManager.h"
#include "framework/Common.h"
#include "framework/RecordManager.h"
#include "framework/UIManager.h"
#include "framework/UIStackManager.h"
#include "framework/ApplicationManager.h"
#include "framework/FrameworkServices.h"
#include "level/PlayWindow.h"
#include "shop/ADAgent.h"
#include "shop/AdjustSdk.h"
#include "shop/AliyunLog.h"
#include "shop/OndelLog.h"
#include "shop/RewardManager.h"
#include "shop/ShopLog.h"
#include "story/PlotSelect.h"

std::optional<AdBase> ParseAdBase(const std::string& text) {
    // The last argument turns exceptions off: bad text gives a discarded value, which the next
    // line tests.
    const auto doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
    auto field = [&doc](const char* key) {
        auto it = doc.find(key);
        return it != doc.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    return AdBase{field("type"), field("name"), field("page"), field("adId")};
}

namespace {

using Key = data::AdjustEventKey;
using L = EMAdLocaltion;
using OD = ODAdLocaltion;

// Analytics never stop an advert: a failing channel is logged and skipped.
template <class F>
void Guarded(const char* what, F&& fn) {
    // Catches what derives from std::exception; anything else thrown still reaches the caller.
    try {
        fn();
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("advert ") + what + ": " + e.what());
    }
}

void Adjust(Key key) {
    Guarded("event", [key] { AdjustSdk::Instance().AddEvent(key); });
}

// Compares enum values, both ends included, so it depends on the declaration order of
// EMAdLocaltion: a place inserted inside a range becomes part of it.
bool Between(L l, L first, L last) {
    const auto v = static_cast<std::int32_t>(l);
    return v >= static_cast<std::int32_t>(first) && v <= static_cast<std::int32_t>(last);
}

bool FreeRewardPlace(L l) { return Between(l, L::adswindows1_1, L::adswindows3_3); }

// Single places are settled by the switch, the three adswindows groups by range. Nullopt means the
// place has no click event of its own, and Request then sends just the general ones.
std::optional<Key> ClickEvent(L l) {
    switch (l) {
        case L::signday: return Key::EM2_signin_video_ad_click;
        case L::playgamebooster: return Key::EM2_front_video_ad_click;
        case L::rePlaygamebooster: return Key::EM2_retry_video_ad_click;
        case L::buymoves: return Key::EM2_step_video_ad_click;
        case L::checkerboardads: return Key::EM2_inlevel_video_ad_click;
        case L::chest1: return Key::EM2_starbox_video_ad_click;
        case L::chest2: return Key::EM2_levelbox_video_ad_click;
        case L::vadonelive: return Key::EM2_freelive_video_ad_click;
        default: break;
    }
    if (Between(l, L::adswindows1_1, L::adswindows1_3)) return Key::EM2_rank1_video_ad_click;
    if (Between(l, L::adswindows2_1, L::adswindows2_3)) return Key::EM2_rank2_video_ad_click;
    if (Between(l, L::adswindows3_1, L::adswindows3_3)) return Key::EM2_rank3_video_ad_click;
    return std::nullopt;
}

// The early-install tier event, by rewarded videos shown so far.
std::optional<Key> TierEvent(std::int32_t shown) {
    // Tested from the highest tier down, so the first hit is the highest tier reached: 12 videos
    // give the 10 event, 2 give the 1 event, 0 gives none.
    if (shown >= 20) return Key::EM1_reward_video_ad_click_20;
    if (shown >= 10) return Key::EM1_reward_video_ad_click_10;
    if (shown >= 7) return Key::EM1_reward_video_ad_click_7;
    if (shown >= 5) return Key::EM1_reward_video_ad_click_5;
    if (shown >= 3) return Key::EM1_reward_video_ad_click_3;
    if (shown >= 1) return Key::EM1_reward_video_ad_click_1;
    return std::nullopt;
}

// Compared with `<=`, so 345599 seconds after the install still counts and 345600 (4 * 86400) does
// not.
constexpr std::int64_t kTierSeconds = 345599;  // four days less one second

// Any network name other than "facebook", an empty one included, is reported as admob.
EMADPlatform PlatformOf(const AdBase& ad) { return ad.name == "facebook" ? EMADPlatform::facebook : EMADPlatform::admob; }

void Aliyun(EMADType type, L place, EMADState state, EMADPlatform platform) {
    Guarded("Aliyun line", [&] { AliyunLog::Instance().AdsLog(type, place, state, platform); });
}

// The page comes from the game's own record of the request, not from `ad.page`, which may be
// empty.
void Partner(const AdBase& ad, OD page, ODADState state) {
    Guarded("partner line", [&] { OndelLog::Instance().AdsLogNew(ad.type, ad.adId, EnumName(page), ad.name, state); });
}

// A window of the Normal layer on top, or null.
template <class W>
W* TopNormal() {
    // Null both when the layer is empty and when its top window is of another class, so callers
    // need one test.
    UIWindowBase* top = UIManager::s_UIStackManager()->GetLastUI(UIType::Normal);
    return top ? dynamic_cast<W*>(top) : nullptr;
}

// Unpaid tickets kept at most: one request at a time is what the game does;
// older ones the Android side never showed are let go.
constexpr std::size_t kWaitingTickets = 4;

}  // namespace

// Several places can share a partner place: vadwinpool and winproppropcoins1 do, and so does the
// whole adswindows range. Adverts come back with the partner name alone, so tickets of such places
// cannot be told apart by it and the newest is taken. A place not listed maps to none.
ODAdLocaltion AdsSdkMgr::PartnerPlace(EMAdLocaltion l) {
    switch (l) {
        case L::signday: return OD::vadsignin;
        case L::playgamebooster: return OD::vadplay;
        case L::rePlaygamebooster: return OD::vadretey;
        case L::buymoves: return OD::vadbuymoves;
        case L::vadwinpool: return OD::vadwinpool;
        case L::winfreestars: return OD::vadfullstar;
        // The win window's coin video is its pool video by another button.
        case L::winproppropcoins1: return OD::vadwinpool;
        case L::gameads: return OD::gameads;
        case L::checkerboardads: return OD::checkerboardads;
        case L::chest1: return OD::vadstarbox;
        case L::chest2: return OD::vadlvbox;
        case L::adsplot: return OD::adsplot;
        case L::vaddailytask: return OD::vaddailytask;
        case L::vadrecipe: return OD::vadrecipe;
        case L::vadonelive: return OD::vadonelive;
        default: break;
    }
    if (FreeRewardPlace(l)) return OD::vaddailylist;
    return OD::none;
}

// The empty function marks a ticket without an asker, whose reward is then paid by PayPlace.
bool AdsSdkMgr::ShowRewardVideo(EMAdLocaltion location) { return Request(location, {}); }

bool AdsSdkMgr::PlayRewardVideo(EMAdLocaltion location, std::function<void(bool)> done) {
    // A null `done` becomes a function that does nothing. Left null, the ticket would look like
    // one from ShowRewardVideo and pay the place's own reward.
    return Request(location, done ? std::move(done) : [](bool) {});
}

// The click events and the click line go out before the agent is asked, so they count attempts,
// including those that return false.
bool AdsSdkMgr::Request(EMAdLocaltion location, std::function<void(bool)> done) {
    Adjust(Key::EM1_reward_video_ad_click_user);
    Adjust(Key::EM2_all_all_ad_click);
    Adjust(Key::EM2_reward_video_ad_click);
    if (auto click = ClickEvent(location)) Adjust(*click);
    // Every place has a partner place of its own, so the Android side is
    // never asked for the one a previous request left behind.
    odAdLocation = PartnerPlace(location);

    // The install time sits in the same record table as the once-only flags. Without it no tier
    // event is sent.
    const std::string installed = RecordManager::GetStringRecord(AdjustSdk::strRecordName, "FirstInstall", "");
    if (!installed.empty()) {
        // std::stoll throws on text that does not start with a number or does not fit; the request
        // goes on without a tier event.
        try {
            const std::int64_t since = Common::GetNowTime() - std::stoll(installed);
            if (since <= kTierSeconds) {
                if (auto tier = TierEvent(RecordManager::GetIntRecord(AdjustSdk::strRecordName, "RewardVideoShow", 0)))
                    Adjust(*tier);
            }
        } catch (const std::exception&) {
            engine::Log::Warning("advert: the first install time ->" + installed + "<- is not a number of seconds");
        }
    }

    ADLocaltion = location;
    Aliyun(EMADType::video, location, EMADState::click, EMADPlatform::none);
    rewardAdOn = true;

    ADAgent* agent = ADAgent::Instance();
    // On refusal `done` is dropped without being run, as the header promises. The ticket is queued
    // after the agent accepts, so a show report must arrive after this call to find it.
    if (!agent || !agent->ShowRewardVideo(EnumName(odAdLocation))) return false;
    Ticket t;
    t.id = nextTicket_++;
    t.place = location;
    t.partner = odAdLocation;
    t.done = std::move(done);
    waiting_.push_back(std::move(t));
    // With four tickets waiting, a fifth request pushes the oldest out.
    while (waiting_.size() > kWaitingTickets) {
        // Taken off the queue before it is answered, because the asker's function may request
        // another video and change `waiting_`.
        Ticket old = std::move(waiting_.front());
        waiting_.pop_front();
        engine::Log::Info("advert for " + EnumName(old.place) + " never shown; its asker hears it was not watched");
        Answer(old, false);
    }
    return true;
}

void AdsSdkMgr::ShowInterstitial(EMAdLocaltion location) {
    UserData& user = UserData::Instance();
    if (user.GetUserSelectLevel() <= 8 || user.GetNoADS()) return;
    ADLocaltion = location;
    interAdOn = true;
    // The agent gets the game's own place name here, whereas a rewarded request passes the partner
    // place's name.
    if (ADAgent* agent = ADAgent::Instance()) agent->ShowInterstitial(EnumName(location));
}

void AdsSdkMgr::Answer(Ticket& t, bool watched) {
    if (!t.done) return;
    // Moved out before it runs, so a second Answer for the same ticket does nothing, even from
    // inside the call. The ticket is not touched after the call, since `done` may lead to its
    // replacement.
    auto done = std::move(t.done);
    // A moved-from std::function has no guaranteed state, so it is emptied explicitly for the test
    // at the top.
    t.done = nullptr;
    done(watched);
}

// An advert without a page matches whatever is showing. The pointer leads into `shown_`, so it
// must not be used once that is reset or assigned.
AdsSdkMgr::Ticket* AdsSdkMgr::ShownFor(const AdBase& ad) {
    if (!shown_) return nullptr;
    if (!ad.page.empty() && ad.page != EnumName(shown_->partner)) return nullptr;
    return &*shown_;
}

// The game is silenced before any matching, so an advert nobody is waiting for mutes it too. Both
// log lines carry the places of the last request, since no ticket is bound yet.
void AdsSdkMgr::OnRewardVideoShowCallback(const AdBase& ad) {
    StopGame();
    Partner(ad, odAdLocation, ODADState::show_ad);
    Aliyun(EMADType::video, ADLocaltion, EMADState::show, PlatformOf(ad));
    // The same advert reported shown again keeps its ticket.
    if (shown_ && (ad.page.empty() || ad.page == EnumName(shown_->partner))) return;
    // The newest waiting ticket of the place the advert names (any place when
    // it names none); older waiting tickets will not be shown any more.
    for (auto it = waiting_.rbegin(); it != waiting_.rend(); ++it) {
        if (!ad.page.empty() && ad.page != EnumName(it->partner)) continue;
        if (shown_) {
            engine::Log::Info("advert for " + EnumName(shown_->place) + " replaced by another before it closed");
            // Tells the replaced asker its video was not watched. If that ticket was already paid,
            // its `done` is empty and nothing happens.
            Answer(*shown_, false);
        }
        shown_ = std::move(*it);
        // erase needs a forward iterator to the element `it` stands on, and base() points one past
        // it. With A, B, C waiting and `it` on B, `it.base()` is C and `std::next(it).base()` is
        // B.
        waiting_.erase(std::next(it).base());
        return;
    }
    engine::Log::Warning("advert shown for ->" + ad.page + "<- which no request is waiting for; it pays nothing");
}

// The ticket stays in `shown_` after payment, so a repeated reward finds `paid` set and is refused
// until the close clears it.
void AdsSdkMgr::OnRewardVideoRewardCallback(const AdBase& ad) {
    Ticket* t = ShownFor(ad);
    if (!t || t->paid) {
        engine::Log::Warning("advert reward for ->" + ad.page + "<- has no unpaid request; nothing paid");
        return;
    }
    // Marked before anything is granted, so a second reward report arriving during the payment is
    // refused.
    t->paid = true;
    UserData::Instance().AddODUserData("video_times");
    if (ADAgent* agent = ADAgent::Instance()) agent->ODTrackUserAdd("video_times:1");
    Partner(ad, t->partner, ODADState::complete_ad);
    Aliyun(EMADType::video, t->place, EMADState::reward, PlatformOf(ad));
    Aliyun(EMADType::video, t->place, EMADState::over, PlatformOf(ad));
    if (t->done) Answer(*t, true);
    else PayPlace(t->place);
}

// Sound and time come back first, also for a close that matches no ticket; otherwise the game
// would stay frozen.
void AdsSdkMgr::OnRewardVideoCloseCallback(const AdBase& ad) {
    StartGame();
    Ticket* t = ShownFor(ad);
    if (!t) return;
    // The slot is emptied before the asker is answered, so `done` can start another request
    // without meeting the old ticket.
    Ticket closed = std::move(*t);
    shown_.reset();
    if (!closed.paid) {
        if (closed.done) Answer(closed, false);
        else if (FreeRewardPlace(closed.place))
            engine::Log::Info("free-reward video closed before its end; nothing paid");
    }
    // Paid or not, a closed free-reward video may lead to the offer's tip.
    if (FreeRewardPlace(closed.place))
        if (RewardManager* rewards = RewardManager::Instance()) rewards->OnClickNotFinishADSReward();
    // The log lines use the closed ticket's own places, as ADLocaltion and odAdLocation may
    // already belong to a later request.
    Aliyun(EMADType::video, closed.place, EMADState::close, PlatformOf(ad));
    Partner(ad, closed.partner, ODADState::close_ad);
}

// A click is just logged, under the last request's places; no ticket changes.
void AdsSdkMgr::OnRewardVideoClickCallback(const AdBase& ad) {
    Aliyun(EMADType::video, ADLocaltion, EMADState::click, PlatformOf(ad));
    Partner(ad, odAdLocation, ODADState::click_ad);
}

void AdsSdkMgr::OnRewardVideoLoadFailCallback(EMADPlatform platform) {
    Aliyun(EMADType::video, ADLocaltion, EMADState::loadfail, platform);
    // The advert that failed is the newest asked for: its asker hears it was
    // not watched, so the advert box can be offered again.
    if (!waiting_.empty()) {
        // Removed before the answer, so an asker that tries again at once queues its new ticket
        // behind the others, with the failed one gone.
        Ticket failed = std::move(waiting_.back());
        waiting_.pop_back();
        Answer(failed, false);
    }
}

void AdsSdkMgr::OnInterstitialShowCallback(const AdBase& ad) {
    // Undone by OnInterstitialCloseCallback; until that arrives the game stays silent with time at
    // 0.
    StopGame();
    Aliyun(EMADType::insertads, ADLocaltion, EMADState::show, PlatformOf(ad));
    Partner(ad, odAdLocation, ODADState::show_ad);
}

void AdsSdkMgr::OnInterstitialCloseCallback(const AdBase& ad) {
    StartGame();
    Aliyun(EMADType::insertads, ADLocaltion, EMADState::close, PlatformOf(ad));
    Partner(ad, odAdLocation, ODADState::close_ad);
    // Counted at the close, not at the show, so an interstitial that never reports closing is not
    // counted.
    UserData::Instance().AddODUserData("interstitial_times");
    if (ADAgent* agent = ADAgent::Instance()) agent->ODTrackUserAdd("interstitial_times:1");
}

void AdsSdkMgr::OnInterstitialClickCallback(const AdBase& ad) { Partner(ad, odAdLocation, ODADState::click_ad); }

void AdsSdkMgr::OnInterstitialLoadFailCallback(const AdBase& ad) {
    Aliyun(EMADType::insertads, ADLocaltion, EMADState::loadfail, PlatformOf(ad));
}

// Pays by place alone. The first group needs the RewardManager; when it is absent those places
// have no case in the switch either, so they end in the default branch with an error and no
// reward.
void AdsSdkMgr::PayPlace(EMAdLocaltion place) {
    UserData& user = UserData::Instance();
    RewardManager* rewards = RewardManager::Instance();
    if (rewards && (place == L::signday || place == L::buymoves || FreeRewardPlace(place))) {
        if (place == L::signday) rewards->SigninReward(true);
        else if (place == L::buymoves) rewards->BuyMoveAD(3);
        else rewards->ADSReward();
        return;
    }
    switch (place) {
        case L::playgamebooster: {
            // Flag and count are set before the scene change, which follows even when no
            // PlayWindow is on top.
            user.playGameAD = true;
            user.AddPlayADNum();
            // The window's own step runs before the change closes it.
            if (auto* w = TopNormal<PlayWindow>()) w->ADCallBack();
            FrameworkServices::Entry().ChangeScene(ApplicationManager::GameScene);
            return;
        }
        case L::vadonelive: {
            // The life and its count are one write: a kill between them
            // neither loses the life nor counts an advert that paid none.
            RecordManager::WriteGroup([&user] {
                user.AddUserLife(1, "AD Life");
                user.AddBuyLivesADNum();
            });
            // Logged after the write group, so a failing channel cannot undo the life.
            Guarded("partner resource line", [] {
                OndelLog::Instance().PropLog(shop::EMEvent::resget, ODResource::extralife_get_vad, 7, 1, true,
                                             ODPropType::Life);
            });
            UIWindowBase* top = UIManager::s_UIStackManager()->GetLastUI(UIType::Normal);
            // Closes the top window only if it is the lives window; another window on top stays
            // open.
            if (top && top->UIName() == "BuyLivesWindow") UIManager::CloseUIWindow(top, true);
            return;
        }
        case L::adsplot: {
            // A design exists only inside the house page's panel: with the
            // panel gone there is nothing to unlock.
            if (PlotSelect* panel = PlotSelect::Instance()) panel->AfterAds();
            else engine::Log::Warning("design video paid with no design panel open; dropped");
            return;
        }
        default:
            engine::Log::Error("advert reward for place ->" + EnumName(place) + "<- has no grant here; nothing paid");
            return;
    }
}

void AdsSdkMgr::StopGame() {
    AudioPlayManager::SetMusicVolume(0);
    AudioPlayManager::SetSFXVolume(0);
    engine::Time::SetTimeScale(0);
}

// Volumes come from the saved settings, 1.0 when none are stored, and time goes to 1 whatever it
// was before. Nothing is counted, so one call undoes any number of StopGame calls.
void AdsSdkMgr::StartGame() {
    AudioPlayManager::SetMusicVolume(
        RecordManager::GetFloatRecord("GameSettingData", AudioPlayManager::MusicVolumeKey, 1.0f));
    AudioPlayManager::SetSFXVolume(RecordManager::GetFloatRecord("GameSettingData", AudioPlayManager::SFXVolumeKey, 1.0f));
    engine::Time::SetTimeScale(1);
}
