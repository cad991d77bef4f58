/*
 * Connects the interfaces that the framework, the lobby and the level call to the shop's managers,
 * log channels and HTTP client. RegisterServices installs the adapters; from then on each call
 * looks up the manager it needs at that moment, and does without or falls back when there is none.
 * Analytics calls that carry names take a longer path: Member turns each string into an enum
 * member, the line is sent only when all of them are known, and Guarded logs a standard exception
 * instead of letting it reach the game. The adapters keep no state of their own.
 */
#include "shop/ShopServices.h"

#include "engine/ComponentRegistry.h"
#include "framework/UIManager.h"

#include <functional>
#include <utility>

#include "data/DatedKeys.h"
#include "events/EventsSocial.h"
#include "events/SigninWindow.h"
#include "engine/Log.h"
#include "framework/FrameworkServices.h"
#include "framework/StringUtils.h"
#include "level/GameScene.h"
#include "framework/GameSettings.h"
#include "lobby/LevelSceneFX.h"
#include "lobby/LobbyServices.h"
#include "platform/Http.h"
#include "shop/ADAgent.h"
#include "shop/ADSWindow.h"
#include "shop/AIHelpMgr.h"
#include "shop/AdjustSdk.h"
#include "shop/AdsSdkMgr.h"
#include "shop/AliyunLog.h"
#include "shop/AndroidManager.h"
#include "shop/OndelLog.h"
#include "shop/RewardManager.h"
#include "shop/ShopLog.h"
#include "shop/ShopSettingsBridge.h"

namespace shop {
namespace {

// Analytics never stop the game: a failure is logged and the caller goes on.
void Guarded(const char* what, const std::function<void()>& fn) {
    // fn has finished by the time this function returns, so callers may capture their parameters,
    // string views included, by reference.
    try {
        fn();
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("analytics ") + what + ": " + e.what());
    }
}

// Returns the enum member with this name, or nothing after a developer log line. Callers with
// several names resolve all of them before testing any, so every unknown name in a call gets its
// own line rather than just the first.
template <class E>
std::optional<E> Member(std::string_view name) {
    auto v = MemberNamed<E>(name);
    if (!v) DevLog("analytics: ->" + std::string(name) + "<- is not a member of " + EnumTypeName<E>() + "; not sent");
    return v;
}

class GameShopServices : public ShopServices {
public:
    void AddEvent(::AdjustEventKey key) override {
        Guarded("AddEvent", [key] {
            // The framework's enum and the data layer's enum are matched by number, so a member
            // added or moved in one needs the same value in the other.
            AdjustSdk::Instance().AddEvent(static_cast<data::AdjustEventKey>(static_cast<std::int32_t>(key)));
        });
    }
    void LaunchAndUserExit(::EMEvent, const std::string& page, const std::string& target) override {
        // The framework sends only the launch.
        Guarded("launch", [&] { OndelLog::Instance().LaunchAndUserExit(shop::EMEvent::launch, page, target); });
    }
    bool TakePurchaseReturned() override {
        auto* m = AndroidManager::Instance();
        // Reading the flag clears it, so one return from a payment is reported once. Without a
        // manager the answer is false.
        return m && std::exchange(m->inPayOn, false);
    }
    bool TakeAdvertReturned() override {
        auto* ads = AdsSdkMgr::Instance();
        if (!ads) return false;
        // Both flags are read before either is cleared, and they are cleared together: a single
        // true answer covers a video and an interstitial alike.
        const bool any = ads->rewardAdOn || ads->interAdOn;
        ads->rewardAdOn = ads->interAdOn = false;
        return any;
    }
    void UpdateSupportLanguage(const std::string& code) override {
        if (auto* help = AIHelpMgr::Instance()) help->updateLanguage(code);
    }
};

// The libcurl client behind the lobby's seam: ok means a 2xx answer.
class CurlLobbyHttp : public HttpClient {
public:
    void Get(const std::string& url, std::function<void(const HttpAnswer&)> done) override {
        platform::Http::Get(url, [done = std::move(done)](const platform::HttpReply& r) {
            // The body is passed on only with an ok reply, so a lobby caller cannot take the text
            // of an error page for data; the error field goes along in both cases.
            if (done) done(HttpAnswer{r.ok(), r.ok() ? r.body : std::string(), r.error});
        });
    }
};

// ... and behind the level's: the status and body of any answer, 0 and the
// reason when none came.
class CurlLevelHttp : public LevelHttp {
public:
    void Get(const std::string& url, std::function<void(int, const std::string&)> done) override {
        platform::Http::Get(url, [done = std::move(done)](const platform::HttpReply& r) {
            if (!done) return;
            if (r.status == 0) done(0, r.error);
            else done(r.status, r.body);
        });
    }
};

// Reads a setting in seconds and returns milliseconds: "2.5" gives 2500. An unset value returns
// the fallback silently, while "0", "-1", "601" or text that is no number also logs a warning.
// With the limit of 600 the largest result is 600000, which fits a 32-bit long.
long TimeoutMs(const char* key, long fallback) {
    const std::string text = GameSettings::Get(key);
    if (text.empty()) return fallback;
    auto seconds = StringUtils::ParseDouble(text);
    if (!seconds || *seconds <= 0 || *seconds > 600) {
        engine::Log::Warning(std::string("setting ->") + key + "<- is not a number of seconds from 0 to 600: " + text);
        return fallback;
    }
    return static_cast<long>(*seconds * 1000);
}

}  // namespace

void ShopLevelAnalytics::AddEvent(data::AdjustEventKey key) {
    Guarded("AddEvent", [key] { AdjustSdk::Instance().AddEvent(key); });
}

void ShopLevelAnalytics::AliyunAdsLog(std::string_view type, std::string_view place, std::string_view state,
                                      std::string_view platform) {
    Guarded("AdsLog", [&] {
        auto t = Member<EMADType>(type);
        auto p = Member<EMAdLocaltion>(place);
        auto s = Member<EMADState>(state);
        auto f = Member<EMADPlatform>(platform);
        if (t && p && s && f) AliyunLog::Instance().AdsLog(*t, *p, *s, *f);
    });
}

void ShopLevelAnalytics::OndelAdsLog(std::string_view type, std::string_view place, std::string_view state,
                                     std::string_view platform) {
    Guarded("AdsLog", [&] {
        // Type, place and state are looked up in this channel's own enums, so a name known to the
        // Aliyun line may be unknown here and the other way round. Only the platform enum is
        // shared by both.
        auto t = Member<ODADType>(type);
        auto p = Member<ODAdLocaltion>(place);
        auto s = Member<ODADState>(state);
        auto f = Member<EMADPlatform>(platform);
        if (t && p && s && f) OndelLog::Instance().AdsLog(*t, *p, *s, *f);
    });
}

void ShopLevelAnalytics::AliyunPropLog(std::string_view getPlace, std::string_view usePlace, std::int32_t item,
                                       std::int32_t count, std::int32_t isAdd) {
    Guarded("PropLog", [&] {
        auto g = Member<EMPropsGetLocaltion>(getPlace);
        auto u = Member<EMUsePropLocaltion>(usePlace);
        // This channel's caller passes isAdd as a number, and any nonzero value counts as true.
        if (g && u) AliyunLog::Instance().PropLog(*g, *u, item, count, isAdd != 0);
    });
}

void ShopLevelAnalytics::OndelPropLog(std::string_view event, std::string_view source, std::int32_t item,
                                      std::int32_t count, bool isAdd, std::string_view kind) {
    Guarded("PropLog", [&] {
        auto e = Member<shop::EMEvent>(event);
        auto s = Member<ODResource>(source);
        auto k = Member<ODPropType>(kind);
        if (e && s && k) OndelLog::Instance().PropLog(*e, *s, item, count, isAdd, *k);
    });
}

void ShopLevelAnalytics::AliyunLoginLog(std::string_view state) {
    Guarded("LoginLog", [&] {
        if (auto s = Member<EMLoginState>(state)) AliyunLog::Instance().LoginLog(*s);
    });
}

void ShopLevelAnalytics::EnterLevel(std::int32_t level) {
    Guarded("EnterLevel", [level] { AdjustSdk::Instance().EnterLevel(level); });
}

void ShopLevelAnalytics::PassLevel(std::int32_t level) {
    Guarded("PassLevel", [level] { AdjustSdk::Instance().PassLevel(level); });
}

void ShopLevelAnalytics::FailLevel(std::int32_t level) {
    Guarded("FailLevel", [level] { AdjustSdk::Instance().FailLevel(level); });
}

void ShopLevelAnalytics::UploadGaid() {
    if (auto* agent = ADAgent::Instance()) agent->UploadGaid();
}

void ShopLevelAnalytics::AliyunLevelLog(std::string_view state, std::int64_t seconds) {
    Guarded("LevelLog", [&] {
        auto s = Member<EMLevelState>(state);
        if (!s) return;
        auto* g = GameScene::Instance();
        // Without a level scene there are no prop counts, and null is passed in their place. With
        // one, the pointer leads to the scene's own counts, not to a copy.
        AliyunLog::Instance().LevelLog(*s, static_cast<float>(seconds), g ? &g->dicUsePropCount : nullptr);
    });
}

void ShopLevelAnalytics::OndelLevelLog(std::string_view event, std::int64_t seconds) {
    Guarded("LevelLog", [&] {
        if (auto e = Member<shop::EMEvent>(event)) OndelLog::Instance().LevelLog(*e, static_cast<float>(seconds));
    });
}

void ShopLevelAnalytics::OndelLevelLogSuccess() {
    Guarded("LevelLogSuccess", [] { OndelLog::Instance().LevelLogSuccess(); });
}

void ShopLevelAnalytics::OndelLevelLogFailQuit(bool isQuit) {
    // The level's windows book the failure in the fail count themselves,
    // right after this call: counting here too would count it twice.
    Guarded("LevelLogFailQuit", [isQuit] { OndelLog::Instance().LevelLogFailQuit(isQuit, false); });
}

namespace {

// The lobby opens the windows of the layers below it by name: every window
// with a registered class opens for real (the shop's offers, the piggy bank,
// the events' windows); the others keep the lobby's stand-in.
class ShopLobbyWindows : public LobbyWindows {
public:
    void Open(const std::string& windowName) override {
        if (engine::ComponentRegistry::Find(windowName) && UIManager::OpenUIWindow(windowName)) return;
        LobbyWindows::Open(windowName);
    }
};

}  // namespace

void RegisterServices() {
    FrameworkServices::SetShop(std::make_shared<GameShopServices>());
    LobbyServices::SetWindows(std::make_shared<ShopLobbyWindows>());
    ShopSettingsBridge::Register();
    LevelServices::SetShop(std::make_shared<ShopLevelAnalytics>());
    // The manager is looked up when a claim arrives, not captured now, so registration does not
    // depend on it existing yet. The coin flight below does the same with the lobby's effects.
    events::SetSigninGrant([](bool isAD) {
        if (RewardManager* r = RewardManager::Instance()) r->SigninReward(isAD);
        else engine::Log::Warning("sign-in claimed before the reward grants exist; nothing paid");
    });
    events::SetChristmasLog([](events::ChristmasLogType type, const std::string& id) {
        // Another pair of enums matched by number: the events' type and the channel's must keep
        // equal values.
        AliyunLog::Instance().ChristmasLog(static_cast<EMChristmasType>(type), id);
    });
    // A purchase's gold is credited with its receipt; the lobby's flight only
    // shows it arriving.
    AndroidManager::SetCoinFlight([](std::int32_t gold) {
        if (LevelSceneFX* fx = LevelSceneFX::Instance()) fx->AddGold2(gold);
    });

    // Starts from the settings in force, so fields not set here keep their values and the present
    // timeouts serve as fallbacks. Nothing takes effect until Configure is given the changed copy.
    platform::HttpSettings http = platform::Http::Settings();
    http.connectTimeoutMs = TimeoutMs("httpConnectTimeoutSeconds", http.connectTimeoutMs);
    http.timeoutMs = TimeoutMs("httpTimeoutSeconds", http.timeoutMs);
    platform::Http::Configure(http);
    LobbyServices::SetHttp(std::make_shared<CurlLobbyHttp>());
    LevelServices::SetHttp(std::make_shared<CurlLevelHttp>());

    // The day counters of the Aliyun event lines, one key per kind and day.
    for (const auto& [type, name] : EnumInfo<EMEventType>::entries)
        data::DatedKeys::Instance().Register({AliyunLog::EventTable, std::string(name) + "_{date}"});
}

}  // namespace shop

namespace shop {

void ShopLevelAnalytics::Pay(const std::string& productId, std::int32_t origin, std::function<void(bool)> done) {
    // Without a manager the caller hears false before this function returns. Otherwise the
    // callback is handed over and the answer is the manager's to give. The origin is taken as a
    // ShopType by its number.
    if (auto* m = AndroidManager::Instance()) m->Pay(productId, static_cast<ShopType>(origin), std::move(done));
    else if (done) done(false);
}

void ShopLevelAnalytics::OpenGameShopWindow() { UIManager::OpenUIWindow("GameShopWindow"); }

void ShopLevelAnalytics::PropUnLockReward(const std::vector<RewardObj>& rewards) {
    // When no manager exists, the level's own base implementation handles the boosters, so the
    // call is not lost.
    if (RewardManager* r = RewardManager::Instance()) r->PropUnLockReward(rewards);
    else LevelShop::PropUnLockReward(rewards);
}
void ShopLevelAnalytics::OpenBuyLivesWindow() { UIManager::OpenUIWindow("BuyLivesWindow"); }

// Reduces the optional reward to whether there was one; what was drawn is not passed on to the
// level.
bool ShopLevelAnalytics::DrawFreeRewards() { return ADSWindow::Instance().GetReward().has_value(); }

bool ShopLevelAnalytics::ShowRewardVideo(const std::string& place) {
    auto* ads = AdsSdkMgr::Instance();
    // Looked up even when there is no advert manager, so an unknown place is logged either way.
    auto where = Member<EMAdLocaltion>(place);
    return ads && where && ads->ShowRewardVideo(*where);
}

bool ShopLevelAnalytics::PlayRewardVideo(const std::string& place, std::function<void(bool)> done) {
    auto* ads = AdsSdkMgr::Instance();
    auto where = Member<EMAdLocaltion>(place);
    // With no manager or an unknown place the call stops before the callback is handed over: done
    // is then never run, and the false returned is the only answer.
    return ads && where && ads->PlayRewardVideo(*where, std::move(done));
}

void ShopLevelAnalytics::ShowInterstitial(std::string_view place) {
    auto* ads = AdsSdkMgr::Instance();
    if (auto where = Member<EMAdLocaltion>(place); ads && where) ads->ShowInterstitial(*where);
}

}  // namespace shop
