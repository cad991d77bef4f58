#pragma once
// The kept object "ADAgent": adverts, the partner's tracking calls, the
// advertising id, gift codes and the native rating dialog, all through the
// host activity on the Android side. Without an activity (off Android, or
// before this component started) every call is skipped and a question
// answers false.
#include <functional>
#include <memory>
#include <string>

#include "engine/GameObject.h"
#include "level/LevelUI.h"
#include "platform/AndroidBridge.h"

class ADAgent : public engine::Behaviour {
public:
    static constexpr const char* ObjectName = "ADAgent";
    static constexpr const char* GaidTable = "UserData";
    static constexpr const char* GaidKey = "User_Gaid";
    static ADAgent* Instance() { return s_instance.Get(); }

    std::shared_ptr<platform::JavaObject> androidActivity;
    // The running rewarded video has earned its reward.
    bool bIsRewarded = false;

    // Place texts are the advert places' member names.
    bool ShowRewardVideo(const std::string& place);
    bool HasRewardVideo(const std::string& place);
    bool HasInterstitial(const std::string& place);
    void ShowInterstitial(const std::string& place);
    bool IsDebug();
    void ODtrackEvent(const std::string& key, const std::string& value);
    void ODTrackUserSet(const std::string& value);
    void ODTrackUserAdd(const std::string& value);
    void ODTrackUserSetOnce(const std::string& value);
    // Asks for the advertising id while none is stored.
    void UploadGaid();
    void ActivityGameCode(const std::string& code);
    // The code last sent for redemption: its answer is credited under it.
    std::string lastGameCode;
    void NativeRateUs();
    void AdjustEvent(const std::string& token);

    // Where gift-code answers go: the shop's services send them to the gift
    // codes, which credit them whether a settings window is open or not.
    // With none set an answer is dropped.
    static void SetGameCodeReceiver(std::function<void(const std::string&)> receiver);

    // Native messages.
    void onAdLoadSucceeded(const std::string& json);
    void onAdNoFound(const std::string& json);
    void onAdError(const std::string& json);
    void onRewarded(const std::string& text);
    void onAdShow(const std::string& json);
    void onAdClosed(const std::string& json);
    void onAdClicked(const std::string& json);
    void JavaCallPolicyResult(const std::string& text);
    void GetGaid(const std::string& gaid);
    void JavaCallGameCodeUsedResult(const std::string& answer);
    void JavaCallNativeRateUs(const std::string& text);

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void Send(const std::string& method, const platform::JavaArgs& args);
    static inline StaticInstance<ADAgent> s_instance;
};
