#pragma once
// What the level windows need from the shop layer above them: rewarded
// videos, the shop and lives windows, the flight of unlocked boosters, and
// the three analytics channels. The level windows call these interfaces; the
// shop layer registers its implementation at start-up (LevelServices::SetShop).
// Until then no advert is available, nothing is sold and analytics go
// nowhere; the two windows the shop owns are stood in for by a short tip.
// Registrations last for one runtime.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/DataTables.h"

// One reward line: a reward id (boosters 1 to 6 and 9 are the same
// everywhere) and how many.
struct RewardObj {
    RewardObj(std::int32_t id, std::int32_t num) : rewardID(id), rewardNum(num) {}
    std::int32_t rewardID;
    std::int32_t rewardNum;
    bool operator==(const RewardObj&) const = default;
};

class LevelShop {
public:
    virtual ~LevelShop() = default;

    // AdsSdkMgr.ShowRewardVideo: starts a rewarded video for an advert place
    // ("playgamebooster", ...). True when one started; its reward is paid by
    // the advert side when it ends. Default: no advert is available (false).
    virtual bool ShowRewardVideo(const std::string& /*place*/) { return false; }

    // A rewarded video whose result comes back to the asker: `done` runs
    // once, on the main thread, with true when the video was watched to its
    // end and false when it was not. Returns false when no video started;
    // `done` is then never called. Default: no advert is available.
    virtual bool PlayRewardVideo(const std::string& /*place*/, std::function<void(bool watched)> /*done*/) {
        return false;
    }
    // AndroidManager.Pay(productId, origin): buys a store product; the shop
    // credits the pack, then `done` runs once with whether it was bought.
    // Default: there is no store, the purchase fails at once.
    virtual void Pay(const std::string& /*productId*/, std::int32_t /*origin*/, std::function<void(bool bought)> done) {
        if (done) done(false);
    }
    // AdsSdkMgr.ShowInterstitial(place). Default: none is shown.
    virtual void ShowInterstitial(std::string_view /*place*/) {}

    // ADSWindow.GetReward: today's free rewards, drawn on the day's first
    // ask, before a free-reward video is asked for. False when they cannot be
    // drawn; no video is asked for then. Default: nothing to draw (true).
    virtual bool DrawFreeRewards() { return true; }

    // BuyLivesWindow, opened when a level is started without lives. Default:
    // the scene's tip says that no lives are left.
    virtual void OpenBuyLivesWindow();
    // GameShopWindow, opened when gold is short. Default: the scene's tip
    // points to the shop.
    virtual void OpenGameShopWindow();
    // RewardManager.PropUnLockReward: closes PropUnlockWindow when it is the
    // top window of the Normal layer and flies the rewards to the lobby's top
    // bar. Default: the close without the flight.
    virtual void PropUnLockReward(const std::vector<RewardObj>& rewards);

    // ---- analytics: fire and forget, never fail toward the caller ----
    // AdjustSdk.AddEvent.
    virtual void AddEvent(data::AdjustEventKey /*key*/) {}
    // AliyunLog.AdsLog(type, place, state, platform).
    virtual void AliyunAdsLog(std::string_view /*type*/, std::string_view /*place*/, std::string_view /*state*/,
                              std::string_view /*platform*/) {}
    // OndelLog.AdsLog(type, place, state, platform); the platform is not sent.
    virtual void OndelAdsLog(std::string_view /*type*/, std::string_view /*place*/, std::string_view /*state*/,
                             std::string_view /*platform*/) {}
    // AliyunLog.PropLog(getPlace, usePlace, item, count, isAdd).
    virtual void AliyunPropLog(std::string_view /*getPlace*/, std::string_view /*usePlace*/, std::int32_t /*item*/,
                               std::int32_t /*count*/, std::int32_t /*isAdd*/) {}
    // OndelLog.PropLog(event, source, item, count, isAdd, kind).
    virtual void OndelPropLog(std::string_view /*event*/, std::string_view /*source*/, std::int32_t /*item*/,
                              std::int32_t /*count*/, bool /*isAdd*/, std::string_view /*kind*/) {}
    // AliyunLog.LoginLog(state): "entergame", "leavegame", ...
    virtual void AliyunLoginLog(std::string_view /*state*/) {}
    // The partner's launch line: the page the app opens on and where it goes.
    virtual void OndelLaunchAndUserExit(std::string_view /*page*/, std::string_view /*destination*/) {}
    // AdjustSdk.EnterLevel / PassLevel: the level-start and level-pass events.
    virtual void EnterLevel(std::int32_t /*level*/) {}
    virtual void PassLevel(std::int32_t /*level*/) {}
    // ADAgent.UploadGaid: asks for the advertising id to be reported.
    virtual void UploadGaid() {}
    // AliyunLog.LevelLog(state, seconds, boosters used by id).
    virtual void AliyunLevelLog(std::string_view /*state*/, std::int64_t /*seconds*/) {}
    // OndelLog.LevelLog(event, seconds), LevelLogSuccess, LevelLogFailQuit.
    // The level's failure count is the game's own (UserData.AddAliyunFailCount),
    // not these logs'.
    virtual void OndelLevelLog(std::string_view /*event*/, std::int64_t /*seconds*/) {}
    virtual void OndelLevelLogSuccess() {}
    virtual void OndelLevelLogFailQuit(bool /*isQuit*/) {}
    // AdjustSdk.FailLevel(level).
    virtual void FailLevel(std::int32_t /*level*/) {}
};

// The answer to an out-of-moves offer: a continue with the moves it gives
// (paid with gold, or by a rewarded video), or leaving the level.
struct MoveOffer {
    std::function<void(std::int32_t moves, bool byVideo)> Continue;
    std::function<void()> Decline;
};

// The windows that end a level, which the level windows will own. Until they
// exist the defaults keep a level ending: no cheer window (the scene cheers
// by itself), no interstitial, every offer of moves declined, and the win's
// bookkeeping done as the win window does it on opening, with the player
// left on the finished board.
class LevelEndWindows {
public:
    virtual ~LevelEndWindows() = default;
    // TipWinWindow. True when it opened; it calls `closed` once it closes.
    virtual bool OpenTipWin(std::function<void()> /*closed*/) { return false; }
    // AdsSdkMgr.ShowInterstitial(place). May throw; the caller logs and goes on.
    virtual void ShowInterstitial(std::string_view /*place*/) {}
    // BuyMoveWindow. The offer is answered once, now or later.
    virtual void OpenBuyMove(const MoveOffer& offer) {
        if (offer.Decline) offer.Decline();
    }
    // WinWindow, after the stars of the win are set.
    virtual void OpenWinWindow();
};

// What the in-level boosters and the settings menu ask of the in-level
// tutorial. The tutorial registers its own (LevelServices::SetPropGuide);
// the default is a level without a tutorial: every booster, cell and the
// settings menu are allowed, and the step calls do nothing.
class LevelPropGuide {
public:
    virtual ~LevelPropGuide() = default;
    // GameGuideManage.UseProp(id): the booster's button may be pressed.
    virtual bool UseProp(std::int32_t /*id*/) { return true; }
    // GameGuideManage.UseProp2(row, col): the booster may land on the cell.
    virtual bool UseProp2(int /*row*/, int /*col*/) { return true; }
    // GameGuideManage.PropEnd: a guided booster is being applied.
    virtual void PropEnd() {}
    // GameGuideManage.PropEnd2: a guided booster has finished.
    virtual void PropEnd2() {}
    // GameGuideManage.UseStting: the settings menu may open.
    virtual bool UseStting() { return true; }
    // The running tutorial teaches booster `id` (it has a step for its
    // button), so the booster is usable there whatever its lock.
    virtual bool Teaches(std::int32_t /*id*/) { return false; }
};

// One HTTP GET for the level scene's developer switch. `done` runs once on
// the main thread with the status (0 when the request failed) and the body,
// or the error text of a failed request. Default: there is no HTTP client in
// the level layer, every request fails at once.
class LevelHttp {
public:
    virtual ~LevelHttp() = default;
    virtual void Get(const std::string& /*url*/, std::function<void(int status, const std::string& body)> done) {
        if (done) done(0, "no HTTP client");
    }
};

class LevelServices {
public:
    static LevelShop& Shop();
    // Null puts the default back.
    static void SetShop(std::shared_ptr<LevelShop> s);
    static LevelEndWindows& EndWindows();
    static void SetEndWindows(std::shared_ptr<LevelEndWindows> w);
    // BuyMoveWindow.currentTarget: the goal total of the level being played,
    // taken when its goal panel is filled (0 until then), against which the
    // buy-moves window weighs how close the player came.
    static std::int32_t& BuyMoveCurrentTarget();
    static LevelPropGuide& PropGuide();
    static void SetPropGuide(std::shared_ptr<LevelPropGuide> g);
    static LevelHttp& Http();
    static void SetHttp(std::shared_ptr<LevelHttp> h);
};

// The scene's tip (its first GameTopTip) shows the text, or, while a window
// is open or the scene has none, the window root's tip above the windows;
// logged when there is neither.
void ShowSceneTip(const std::string& text);
// An offer the player pressed could not be served: no video was ready, or the
// store did not sell. The player is told so instead of seeing nothing happen.
void ShowNoVideoTip();
void ShowNoPurchaseTip();
