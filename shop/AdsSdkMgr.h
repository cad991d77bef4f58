#pragma once
// The game's side of advertising. The flags below tell the focus handler
// that an advert took the app out of focus; the steps are what the advert
// messages of "ADAgent" lead to. The requests and the rewards of each place
// come with the advert flow; until then the steps only note what arrived.
#include "engine/GameObject.h"
#include "level/LevelUI.h"
#include "shop/AdBase.h"
#include "shop/AnalyticsEnums.h"

class AdsSdkMgr : public engine::Behaviour {
public:
    static constexpr const char* ObjectName = "AdsSdkMgr";
    static AdsSdkMgr* Instance() { return s_instance.Get(); }

    bool rewardAdOn = false;
    bool interAdOn = false;

    void OnRewardVideoShowCallback(const AdBase& ad);
    void OnRewardVideoRewardCallback(const AdBase& ad);
    void OnRewardVideoCloseCallback(const AdBase& ad);
    void OnRewardVideoClickCallback(const AdBase& ad);
    void OnRewardVideoLoadFailCallback(EMADPlatform platform);
    void OnInterstitialShowCallback(const AdBase& ad);
    void OnInterstitialCloseCallback(const AdBase& ad);
    void OnInterstitialClickCallback(const AdBase& ad);
    void OnInterstitialLoadFailCallback(const AdBase& ad);

    // Silence the game while an advert shows (volumes and time scale 0), and
    // bring it back (the stored volumes, time scale 1).
    static void StopGame();
    static void StartGame();

protected:
    void Awake() override { s_instance.Set(this); }

private:
    static inline StaticInstance<AdsSdkMgr> s_instance;
};
