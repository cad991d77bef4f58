#pragma once
// The game's side of advertising. A feature asks for a rewarded video or an
// interstitial at a named place; this sends the request's events, asks the
// Android side through "ADAgent", silences the game while the advert shows
// and pays a finished rewarded video.
//
// Each rewarded request is a ticket. The advert the Android side shows
// ("onAdShow") is bound to the ticket whose place it names, and the reward of
// that advert pays that ticket, once: the asker's `done(true)` when it asked
// with PlayRewardVideo, otherwise the reward of the ticket's place. A reward
// or close that arrives again, or that names another place than the shown
// ticket's, pays nothing. A video closed without its reward answers
// `done(false)` once. The flags below tell the focus handler that an advert
// took the app out of focus.
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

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
    // The place of the last request, rewarded or interstitial.
    EMAdLocaltion ADLocaltion = EMAdLocaltion::none;
    // The partner place of the last rewarded request.
    ODAdLocaltion odAdLocation = ODAdLocaltion::none;

    // True when a video was asked of the Android side; false when none is
    // ready (or there is no Android side): then nothing is ever paid for it.
    bool ShowRewardVideo(EMAdLocaltion location);
    // The same, with the result going back to the asker: `done` runs once,
    // true when the video earned its reward, false when it was closed
    // without. When this returns false `done` never runs.
    bool PlayRewardVideo(EMAdLocaltion location, std::function<void(bool watched)> done);
    // None at a next level of 8 or below, nor after the no-ads pack.
    void ShowInterstitial(EMAdLocaltion location);

    // The partner place a request for `location` asks the Android side for.
    static ODAdLocaltion PartnerPlace(EMAdLocaltion location);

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
    void Start() override { rewardAdOn = interAdOn = false; }

private:
    struct Ticket {
        std::uint64_t id = 0;
        EMAdLocaltion place = EMAdLocaltion::none;
        ODAdLocaltion partner = ODAdLocaltion::none;
        std::function<void(bool)> done;
        bool paid = false;
    };

    bool Request(EMAdLocaltion location, std::function<void(bool)> done);
    // The place's own reward, for a ticket without an asker's `done`.
    void PayPlace(EMAdLocaltion place);
    // The ticket the showing advert belongs to, when `ad` is about it.
    Ticket* ShownFor(const AdBase& ad);
    static void Answer(Ticket& t, bool watched);

    std::uint64_t nextTicket_ = 1;
    // Asked of the Android side and not shown yet, oldest first.
    std::deque<Ticket> waiting_;
    // The ticket of the advert on screen.
    std::optional<Ticket> shown_;

    static inline StaticInstance<AdsSdkMgr> s_instance;
};
