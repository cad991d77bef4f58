#pragma once
// The daily task: today's task by weekday, its progress counting up from
// what the window showed last, the time left until midnight, and the two
// claims, the normal one and the doubled one after a rewarded video.
//
// A claim is paid only once the day's progress has reached its need and
// only once per kind. Its reward, the day's claim state and today's
// "Finish_" flag are written in one write group, when the reward is paid:
// for the video claim that is when the video has earned it, so a video that
// is not ready or not watched leaves the lobby's button in place.
//
// Children: the texts titleTxt, tip, coinText, progress, time, tipText; the
// images targetBig, targetProgress, rewardImg, progressBar (filled);
// completed and uncompleted; the buttons claimNormal, claimAds, tipBtn and
// CloseBtn. Template properties: "targetBFrames" and "targetSFrames", the
// seven big and small task pictures, Monday first.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Graphic.h"
#include "lobby/LobbyWindowKit.h"
#include "framework/UIWindowBase.h"
#include "level/LevelUI.h"

class DailyTaskWindow : public UIWindowBase {
public:
    static DailyTaskWindow* Instance() { return s_instance.Get(); }
    static constexpr float kClaimY = -398;

    engine::Ref<engine::Text> titleTxt, tip, coinText, progress, time, tipText;
    engine::Ref<engine::Image> targetBig, targetProgress, rewardImg, progressBar;
    engine::Ref<engine::GameObject> completed, uncompleted, claimNormal, claimAds;
    std::vector<std::string> targetBFrames, targetSFrames;

    std::int32_t currIndex = -1;
    std::int32_t fetched = 0;
    std::int32_t beginTarget = 0, endTarget = 0, target = 0;
    float add = 0;
    std::int32_t idx = 0;

    void OnNormalClaim();
    void OnAdsClaim();
    // The reward of the claim video of the day shown.
    void VideoCallBack();
    void ShowTip();

    // Pays claim `kind` (1 normal, 2 video, doubled) of schedule day `index`
    // when its progress has reached the need and that claim was not made:
    // the reward with the claim state and today's "Finish_" flag, in one
    // write group, then its flight. False when nothing was paid.
    static bool Claim(std::int32_t index, std::int32_t kind);
    static std::string FinishKeyToday();

    void OnInit() override;
    void OnOpen() override;
    void OnRefresh() override {}
    void Load(const nlohmann::json& props) override;
    LOBBY_STANDARD_ANIMS

protected:
    void Update() override;

private:
    void refresh();
    bool Done() const;
    void ShowProgress(std::int32_t shown, std::int32_t need, float fill);
    static inline StaticInstance<DailyTaskWindow> s_instance;
};
