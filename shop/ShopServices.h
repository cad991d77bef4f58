#pragma once
// What the shop layer registers for the seams of the layers below it, at
// start-up: the framework's shop services (launch and retention events, the
// purchase and advert flags, the support desk's language), the analytics
// methods of the level's shop, and the libcurl client as the HTTP client of
// the lobby and of the level. Its day keys go to the day sweep.
#include <memory>

#include "level/LevelServices.h"

namespace shop {

// The level shop's analytics calls, handed to the three channels. Names the
// channels do not know (an enum member misspelt) are dropped with a
// developer log line, never sent: member names are what the services read.
// Calls never fail toward the caller.
class ShopLevelAnalytics : public LevelShop {
public:
    void AddEvent(data::AdjustEventKey key) override;
    void AliyunAdsLog(std::string_view type, std::string_view place, std::string_view state,
                      std::string_view platform) override;
    void OndelAdsLog(std::string_view type, std::string_view place, std::string_view state,
                     std::string_view platform) override;
    void AliyunPropLog(std::string_view getPlace, std::string_view usePlace, std::int32_t item, std::int32_t count,
                       std::int32_t isAdd) override;
    void OndelPropLog(std::string_view event, std::string_view source, std::int32_t item, std::int32_t count,
                      bool isAdd, std::string_view kind) override;
    void AliyunLoginLog(std::string_view state) override;
    void EnterLevel(std::int32_t level) override;
    void PassLevel(std::int32_t level) override;
    void UploadGaid() override;
    void AliyunLevelLog(std::string_view state, std::int64_t seconds) override;
    void OndelLevelLog(std::string_view event, std::int64_t seconds) override;
    void OndelLevelLogSuccess() override;
    void OndelLevelLogFailQuit(bool isQuit) override;
    void FailLevel(std::int32_t level) override;
    // Through AdsSdkMgr; a place name it does not know starts nothing.
    bool ShowRewardVideo(const std::string& place) override;
    bool PlayRewardVideo(const std::string& place, std::function<void(bool watched)> done) override;
    void ShowInterstitial(std::string_view place) override;
    // Through AndroidManager.Pay: the veil, the store, the crediting.
    void Pay(const std::string& productId, std::int32_t origin, std::function<void(bool bought)> done) override;
    void OpenGameShopWindow() override;
    // RewardManager's closing flight of the unlocked boosters.
    void PropUnLockReward(const std::vector<RewardObj>& rewards) override;
    // The lives window: refill, a video for a life, or the stored lives.
    void OpenBuyLivesWindow() override;
    // ADSWindow.GetReward.
    bool DrawFreeRewards() override;
};

// Registers everything above for the current runtime.
void RegisterServices();

}  // namespace shop
