#pragma once
// The level-failed window. Opening it records the loss (once a level
// attempt, however often it opens); it offers a retry (a life is needed), a
// retry with a rewarded video that gives the next start its bonus piece, and
// leaving for the lobby. Retrying or leaving counts the failed attempt of
// the level. It shows the pre-level booster rows for the retry.
//
// Children (m_objectList): titleText, hardLevelText, veryHardLevel,
// stageLevelText, RePlay_levelfailed, RePlay_tip, RePlay_btn, txt_ADBT
// (texts); nomalImage, hardImage, veryHardImage, stagelImage, animObj (with
// a SkeletonGraphic), imageBG, adBG, adBG2, adBG3, adBG4, adbtn, playBtn
// (with a SkeletonGraphic), PropList (WindowCreateProp), Close (button).
#include <cstdint>

#include "engine/Graphic.h"
#include "engine/Skeleton.h"
#include "framework/UIWindowBase.h"
#include "level/LevelUI.h"

class WindowCreateProp;

class RePlayWindow : public UIWindowBase {
public:
    static RePlayWindow* Instance() { return s_instance.Get(); }
    static constexpr std::int32_t VideosPerDay = 5;

    bool isShowAD = true;
    engine::Ref<WindowCreateProp> createProp;
    engine::Ref<engine::SkeletonGraphic> playBtnAnimation;
    engine::Ref<engine::Text> titleText, hardLevelText, veryHardLevel, stageLevelText, RePlay_levelfailed, RePlay_tip,
        RePlay_btn, txt_ADBT;
    engine::Ref<engine::GameObject> nomalImage, hardImage, veryHardImage, stagelImage, animObj, imageBG, adBG, adBG2,
        adBG3, adBG4, adbtn;

    void OnClickPlay();
    void OnClickAD();
    void OnClickClose() override;
    // The retry video was watched while this window is open.
    void ADCallBack();

    std::uint32_t OpenSerial() const { return openSerial_; }

    void OnInit() override;
    void OnOpen() override;
    void OnShow() override;
    void OnRefresh() override {}
    engine::Routine EnterAnim(UIAnimCallBack c, UICallBack cb, ObjectArray objs) override {
        return StandardEnterAnim(std::move(c), std::move(cb), std::move(objs));
    }
    engine::Routine PauserAnim(UIAnimCallBack c, UICallBack cb, ObjectArray objs) override {
        return StandardPauserAnim(std::move(c), std::move(cb), std::move(objs));
    }
    engine::Routine ExitAnim(UIAnimCallBack c, UICallBack cb, ObjectArray objs) override {
        return StandardExitAnim(std::move(c), std::move(cb), std::move(objs));
    }

private:
    bool HasLives();
    static void CountFailedAttempt();
    std::uint32_t openSerial_ = 0;
    static inline StaticInstance<RePlayWindow> s_instance;
};
