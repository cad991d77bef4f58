#pragma once
// The column of activity and offer buttons beside the main page: which
// buttons show, their countdowns and badges, their order (by sort key, on
// one frame in 11), the column's scrolling and arrows, the daily task's
// progress on its button, and what each button opens. The lobby controller
// calls UpdateActivity once per frame.
//
// Template properties: paths (from this object) of the objects, texts and
// images named as the fields below; "dailyTaskImg" and "dailyTaskProgress"
// are lists of paths, "dailytaskframes" a list of seven sprites.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/GameObject.h"
#include "engine/Graphic.h"
#include "engine/Routine.h"
#include "engine/ScrollRect.h"
#include "level/LevelUI.h"
#include "lobby/ActivityOrder.h"

class LevelSceneActivity : public engine::Behaviour {
public:
    // Height of one button of the column, and of its visible window.
    static constexpr float kPitch = 176;
    static constexpr float kWindow = 800;

    static LevelSceneActivity* Instance() { return s_instance.Get(); }

    using Obj = engine::Ref<engine::GameObject>;
    using Txt = engine::Ref<engine::Text>;
    Obj jinzhuObj, jinzhuFullObj, signinObj, lianshengObj, facebookLikeBtn, libaoObj;
    Obj adsWindowBtn, adsWindowTip, adsTimeObj;
    Obj paintColorObj, kitchenObj, miniGardenObj, paintAnimation, jinzhuFullAnimation;
    Obj specialGiftObj, specialGiftObj2, liveGiftObj, novicesGiftObj, weekEndGiftObj;
    Obj dailyTaskObj, dailyTaskLight;
    // The Christmas activity's button (shown as the scene has it) and the pet house.
    Obj christmasActivitiesObj, petHouse;
    // The hard-level ladder's door, and the seasonal gift buttons the scene
    // shows or hides by itself.
    Obj difficultLevelObj, christmasGiftObj, newYearGiftObj;
    Obj LeftUI, RightUI, MainPlayBtnUI, plotTip, ThreeSelectObj, plotSceneInto;
    Txt jinzhuGoldText, adsTimeText, paintColorCountTimeText, paintColorShuiDiText, kitchenCountTimeText,
        miniGardenCountTimeText, miniGardenShuiDiText, specialGiftText, specialGiftText2, liveGiftText,
        novicesGiftText, weekEndGiftText, dailyTaskText;
    engine::Ref<engine::Image> adsIconImage, miniGardenFlowerImg;
    std::vector<engine::Ref<engine::Image>> dailyTaskImg, dailyTaskProgress;
    std::vector<std::string> dailytaskframes;
    engine::Ref<engine::ScrollRect> rightUiScroll;
    std::int32_t dailyTaskIndex = -1;
    // Frames since the column was last ordered; 10 orders it on the first.
    std::int32_t rightBtnSeqIdx = 10;
    std::vector<activity::SortPair> rightSeqs;

    void UpdateActivity();
    void checkScroll();
    // 0 one button up, 1 one button down.
    void onScrollArrowClick(std::int32_t direct);
    // The daily task's icon landed: its bar runs from what it showed to now.
    void StartDailyTaskProgress();
    void SetJinzhuFullObj() { levelui::SetActive(jinzhuFullObj.Get(), true); }
    void InitActivity() {}
    // The story's own overlays that hold the back key while shown.
    bool HoldsBackKey();

    // The developer buttons (the panel and the instant win): only a
    // developer build has them, or one that the debug switch turned on.
    Obj cdkObj, winObj;
    void ShowDeveloperButtons(bool show);
    // The debug switch's request to one developer endpoint: status 200 and
    // the exact switch word show the developer buttons and start the log
    // file.
    void LoadCDK(const std::string& url);

private:
    // Shows or hides the developer buttons by the build, binds them, and
    // asks both developer endpoints (developer builds only).
    void StartDebugSwitch();

public:

    // The fill of a daily-task bar for `progress` of `target`; a target of 0
    // or less is a full bar.
    static float Fill(std::int32_t progress, std::int32_t target);

    // The buttons.
    void ClickJinzhu();
    void ClickSignin();
    void ClickLiansheng();
    void ClickADS();
    void ClickDifficultLevel();
    void ClickFacebookLike();
    void ClickLibao();
    void ClickDailyTask();
    void ClicSpecialGift();
    void ClicSpecialGift2();
    void ClicLiveGift();
    void ClicNovicesGift();
    void ClicWeekEndGift();
    void ClicMiniGarden();
    void ClicPaintCarnival();
    void ClicMyKitchen();
    void ClickChristmasActivities();
    void ClickChristmasGift();
    void ClickNewYearGift();
    // Ends the lobby guide's step on the pet house, then opens the pet.
    void OnClickPetHouse();

    void Load(const nlohmann::json& props) override;

protected:
    void Awake() override;
    void Start() override;

private:
    void SetFills(float value);
    void SetDailyIcons(std::int32_t index);
    engine::Routine DailyTaskProgressAnim(std::int32_t prevNum, std::int32_t targetNum, std::int32_t endNum);
    void Bind(engine::GameObject* go, void (LevelSceneActivity::*handler)());
    nlohmann::json props_;
    static inline StaticInstance<LevelSceneActivity> s_instance;
};
