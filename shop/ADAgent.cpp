/*
 * Carries calls from the game to the Android activity and brings its answers back as text
 * messages. Awake registers the message handlers and Start fetches the activity, so messages can
 * be received before calls can go out. Advert messages are parsed by ParseAdBase, split by type
 * into video or interstitial, and passed to AdsSdkMgr. A rewarded video depends on message order:
 * show clears bIsRewarded, reward sets it, and close spends it. Gift-code answers leave through a
 * receiver kept as a runtime service, outside the component.
 */
#include "shop/ADAgent.h"

#include <utility>

#include "engine/Log.h"
#include "engine/Runtime.h"
#include "framework/RecordManager.h"
#include "framework/UIManager.h"
#include "framework/UIStackManager.h"
#include "shop/AdBase.h"
#include "shop/AdjustSdk.h"
#include "shop/AdsSdkMgr.h"
#include "shop/ShopLog.h"

using platform::AndroidBridge;

namespace {

struct GameCodeReceiver {
    explicit GameCodeReceiver(engine::Runtime&) {}
    std::function<void(const std::string&)> receiver;
};

GameCodeReceiver& Receiver() { return engine::Runtime::Get().Service<GameCodeReceiver>(); }

// A std::exception from the tracking call ends here as a log line, so the message handler that
// reported the event still runs to its end.
void Adjust(data::AdjustEventKey key) {
    try {
        AdjustSdk::Instance().AddEvent(key);
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("AdjustSdk: ") + e.what());
    }
}

}  // namespace

void ADAgent::SetGameCodeReceiver(std::function<void(const std::string&)> receiver) {
    // Replaces the earlier receiver; an empty function clears it.
    Receiver().receiver = std::move(receiver);
}

// Publishes the instance and binds each native message name to a member function. The names are
// matched as text, so they must agree with what the Android side sends, spelling and case
// included.
void ADAgent::Awake() {
    s_instance.Set(this);
    const engine::Ref<ADAgent> self(this);
    // Turns a member function into a text callback. It holds an engine Ref rather than a bare
    // `this` and looks the component up on each message, so a message that arrives when Get()
    // yields null is dropped.
    auto on = [self](void (ADAgent::*fn)(const std::string&)) {
        return [self, fn](const std::string& text) {
            if (ADAgent* a = self.Get()) (a->*fn)(text);
        };
    };
    AndroidBridge::Listen(ObjectName, "onAdLoadSucceeded", on(&ADAgent::onAdLoadSucceeded));
    AndroidBridge::Listen(ObjectName, "onAdNoFound", on(&ADAgent::onAdNoFound));
    AndroidBridge::Listen(ObjectName, "onAdError", on(&ADAgent::onAdError));
    AndroidBridge::Listen(ObjectName, "onRewarded", on(&ADAgent::onRewarded));
    AndroidBridge::Listen(ObjectName, "onAdShow", on(&ADAgent::onAdShow));
    AndroidBridge::Listen(ObjectName, "onAdClosed", on(&ADAgent::onAdClosed));
    AndroidBridge::Listen(ObjectName, "onAdClicked", on(&ADAgent::onAdClicked));
    AndroidBridge::Listen(ObjectName, "JavaCallPolicyResult", on(&ADAgent::JavaCallPolicyResult));
    AndroidBridge::Listen(ObjectName, "GetGaid", on(&ADAgent::GetGaid));
    AndroidBridge::Listen(ObjectName, "JavaCallGameCodeUsedResult", on(&ADAgent::JavaCallGameCodeUsedResult));
    AndroidBridge::Listen(ObjectName, "JavaCallNativeRateUs", on(&ADAgent::JavaCallNativeRateUs));
}

void ADAgent::Start() {
    if (auto* side = AndroidBridge::Side()) androidActivity = side->CurrentActivity();
}

// Must use the same object name as the Listen calls in Awake, since the handlers are dropped by
// that name.
void ADAgent::OnDestroy() { AndroidBridge::Forget(ObjectName); }

void ADAgent::Send(const std::string& method, const platform::JavaArgs& args) {
    if (androidActivity) androidActivity->Call(method, args);
}

bool ADAgent::HasRewardVideo(const std::string& place) {
    return androidActivity && androidActivity->CallBool("hasVideo", {place});
}

bool ADAgent::HasInterstitial(const std::string& place) {
    return androidActivity && androidActivity->CallBool("hasInterstitial", {place});
}

// Asks again whether a video is ready before starting it. True means the show request was sent,
// not that the video played: the outcome comes later through onAdShow, onRewarded and onAdClosed.
bool ADAgent::ShowRewardVideo(const std::string& place) {
    if (!androidActivity || !HasRewardVideo(place)) return false;
    androidActivity->Call("ShowRewardedVideo", {place});
    return true;
}

void ADAgent::ShowInterstitial(const std::string& place) { Send("ShowInterstitialAd", {place}); }

bool ADAgent::IsDebug() { return androidActivity && androidActivity->CallBool("IsDebug", {}); }

void ADAgent::ODtrackEvent(const std::string& key, const std::string& value) { Send("ODtrackEvents", {key, value}); }
void ADAgent::ODTrackUserSet(const std::string& value) { Send("ODtrackUserSetEvents", {value}); }
void ADAgent::ODTrackUserAdd(const std::string& value) { Send("ODtrackUserAddEvents", {value}); }
void ADAgent::ODTrackUserSetOnce(const std::string& value) { Send("ODtrackUserSetOnceEvents", {value}); }

void ADAgent::UploadGaid() {
    // A missing record reads as empty, so the id is requested until GetGaid has stored one under
    // this same table and key. An empty reply leaves the record empty, and the next call asks
    // again.
    if (!RecordManager::GetStringRecord(GaidTable, GaidKey, "").empty()) return;
    Send("uploadGaid", {});
}

void ADAgent::ActivityGameCode(const std::string& code) {
    // Set before the call goes out, so an answer that comes back during the call already finds its
    // code here.
    lastGameCode = code;
    Send("ActivityGameCode", {code});
}
void ADAgent::NativeRateUs() { Send("NativeRateUs", {}); }
void ADAgent::AdjustEvent(const std::string& token) { Send("trackEvent", {token}); }

void ADAgent::onAdLoadSucceeded(const std::string& json) {
    ParseAdBase(json);
    shop::DevLog("onAdLoadSucceeded: " + json);
}

void ADAgent::onAdNoFound(const std::string& json) {
    ParseAdBase(json);
    shop::DevLog("onAdNoFound: " + json);
}

// Only load failures of a known type go on. Text that does not parse, a missing AdsSdkMgr or any
// other type ends here without effect.
void ADAgent::onAdError(const std::string& json) {
    auto ad = ParseAdBase(json);
    auto* ads = AdsSdkMgr::Instance();
    if (!ad || !ads) return;
    if (ad->type == "video") ads->OnRewardVideoLoadFailCallback(EMADPlatform::admob);
    else if (ad->type == "interstitial") ads->OnInterstitialLoadFailCallback(*ad);
}

void ADAgent::onRewarded(const std::string&) { bIsRewarded = true; }

void ADAgent::onAdShow(const std::string& json) {
    // Cleared before parsing, so even a show message that cannot be read does not let an earlier
    // reward carry over to this advert.
    bIsRewarded = false;
    auto ad = ParseAdBase(json);
    auto* ads = AdsSdkMgr::Instance();
    if (!ad) return;
    if (ad->type == "video") {
        if (ads) ads->OnRewardVideoShowCallback(*ad);
        // A lifetime count kept in the records: no record gives 1, a stored 4 gives 5. It
        // advances, and the event is sent, even when there is no AdsSdkMgr.
        const std::int32_t shown = RecordManager::GetIntRecord(AdjustSdk::strRecordName, "RewardVideoShow", 0) + 1;
        RecordManager::SaveRecord(AdjustSdk::strRecordName, "RewardVideoShow", shown);
        Adjust(data::AdjustEventKey::EM2_reward_video_ad_imp);
    } else if (ad->type == "interstitial") {
        if (ads) ads->OnInterstitialShowCallback(*ad);
    }
}

// For a video the reward callback comes before the close callback, so the reward is already handed
// on when the close is processed. A video closed without onRewarded gets the close callback alone.
void ADAgent::onAdClosed(const std::string& json) {
    auto ad = ParseAdBase(json);
    auto* ads = AdsSdkMgr::Instance();
    if (!ad) {
        // Without a parsed advert there is no type to choose a close callback by, so StartGame is
        // called directly; it is static and needs no instance.
        AdsSdkMgr::StartGame();
        return;
    }
    if (!ads) return;
    if (ad->type == "video") {
        // The flag is the advert's one reward: a second close pays nothing.
        if (std::exchange(bIsRewarded, false)) ads->OnRewardVideoRewardCallback(*ad);
        ads->OnRewardVideoCloseCallback(*ad);
    } else if (ad->type == "interstitial") {
        ads->OnInterstitialCloseCallback(*ad);
    }
}

void ADAgent::onAdClicked(const std::string& json) {
    auto ad = ParseAdBase(json);
    auto* ads = AdsSdkMgr::Instance();
    if (!ad) return;
    if (ad->type == "video") {
        if (ads) ads->OnRewardVideoClickCallback(*ad);
    } else if (ad->type == "interstitial") {
        if (ads) ads->OnInterstitialClickCallback(*ad);
        Adjust(data::AdjustEventKey::EM2_all_all_ad_click);
    }
}

void ADAgent::JavaCallPolicyResult(const std::string& text) {
    // Only the exact text "true" counts as agreement; "True" or an empty text sends nothing.
    if (text == "true") Adjust(data::AdjustEventKey::Click_agree_New);
}

void ADAgent::GetGaid(const std::string& gaid) { RecordManager::SaveRecord(GaidTable, GaidKey, gaid); }

void ADAgent::JavaCallGameCodeUsedResult(const std::string& answer) {
    auto& receiver = Receiver().receiver;
    if (!receiver) {
        engine::Log::Info("gift-code answer dropped: no settings window is open");
        return;
    }
    // Calls a copy because the receiver may call SetGameCodeReceiver while it runs, which would
    // destroy the function being executed.
    const auto copy = receiver;
    copy(answer);
}

void ADAgent::JavaCallNativeRateUs(const std::string&) {
    // Closes the rating window only while it is the last one on the Normal stack. If another
    // window lies above it, or the stack is empty, nothing is closed.
    UIWindowBase* top = UIManager::s_UIStackManager()->GetLastUI(UIType::Normal);
    if (top && top->UIName() == "RateUsWindow") UIManager::CloseUIWindow(top, true);
}
