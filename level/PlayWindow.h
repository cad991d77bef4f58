#pragma once
// The window between the lobby and a level: it names the level, marks hard
// and very hard levels, lets the player pick the three pre-level boosters
// (1 rocket, 2 bomb, 3 colour ball) or buy them, offers a rewarded video that
// starts the level with a special piece (the reel), shows the win streak on
// the play button, and changes to the level scene. It also carries the
// one-time introduction of the pre-level boosters after ten passed levels.
//
// Children (m_objectList): hardLevelText, veryHardText, stageLevelText,
// Play_title, Play_tip, Play_btn, txtADBT, guidText, minGardTimeText,
// minGardNumText (texts); flowerImg (image); imageBG, adBG, adBG2, adBG3,
// adBG4, adbtn, hardImage, veryHardImage, nomalImage, stagelImage, guidMask,
// MiniGardenObj, animObj (with a SkeletonGraphic), newUserMask, fx_ui_hand,
// playBtnObj (with ButtonAnimation and a SkeletonGraphic), PropList (with
// WindowCreateProp), RaceLamp (with RaceLamp), Close and Continue (buttons).
// Template property "ChgOrderInGuidingObj": paths of the parts with canvases
// of their own that go under the introduction's darkening.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/DataTables.h"
#include "engine/Canvas.h"
#include "engine/Graphic.h"
#include "engine/Skeleton.h"
#include "framework/ButtonAnimation.h"
#include "framework/UIWindowBase.h"
#include "level/LevelUI.h"
#include "level/RaceLamp.h"

class SelectProp;

// The booster row set: the row template inside the layout and the rows made
// from it.
class WindowCreateProp : public engine::Behaviour {
public:
    engine::Ref<SelectProp> selectProp;
    std::vector<engine::Ref<SelectProp>> props;

    // Makes the rows of boosters 1, 2 and 3 from the template and hides the
    // template. A window object keeps its rows: a later opening refreshes
    // them instead of adding more.
    void InitProp1_3();
    // Refreshes every row.
    void UpProp();

    void Load(const nlohmann::json& props) override;

protected:
    void Awake() override;

private:
    std::string templatePath_;
};

// One booster row. Template properties: "bindValue" (the value its button
// hands to Select_Prop; 0 also ends the booster introduction) and the paths
// of its parts: "propNum", "propIcon", "btnImage", "propAddIcon",
// "propSelectIcon", "unlockObj", "lockObj", with the two background sprites
// "propNoneSprite" and "propSelectSprite".
class SelectProp : public engine::Behaviour {
public:
    std::int32_t propID = 0;
    std::int32_t bindValue = 0;
    engine::Ref<engine::Text> propNum;
    engine::Ref<engine::Image> propIcon, btnImage;
    engine::Ref<engine::GameObject> propAddIcon, propSelectIcon, unlockObj, lockObj;
    std::string propNoneSprite, propSelectSprite;

    void InitPropByID(std::int32_t id);
    void Refresh();
    void Select_Prop(std::int32_t b);

    void Load(const nlohmann::json& props) override;

protected:
    void Awake() override;

private:
    void Bind();
    bool bound_ = false;
    std::string numPath_, iconPath_, bgPath_, addPath_, selectPath_, unlockPath_, lockPath_;
};

class PlayWindow : public UIWindowBase {
public:
    static PlayWindow* Instance() { return s_instance.Get(); }

    engine::Ref<engine::Text> hardLevelText, veryHardText, stageLevelText;
    engine::Ref<WindowCreateProp> createProp;
    engine::Ref<engine::SkeletonGraphic> playBtnAnimation;
    engine::Ref<engine::Text> Play_title, Play_tip, Play_btn, txtADBT;
    engine::Ref<engine::Shadow> play_btn_shadow;
    engine::Ref<engine::GameObject> imageBG;
    engine::Ref<engine::GameObject> adBG, adBG2, adBG3, adBG4, adbtn;
    engine::Ref<engine::GameObject> hardImage, veryHardImage, nomalImage, stagelImage;
    engine::Ref<engine::GameObject> guidMask;
    engine::Ref<engine::Text> guidText;
    engine::Ref<engine::Text> minGardTimeText, minGardNumText;
    engine::Ref<engine::Image> flowerImg;
    engine::Ref<engine::GameObject> MiniGardenObj;
    engine::Ref<engine::GameObject> animObj;
    bool isShowAD = true;
    std::int32_t winNum = 0;
    engine::Ref<engine::GameObject> newUserMask, fx_ui_hand;
    engine::Ref<RaceLamp> racelamp;
    std::vector<engine::Ref<engine::GameObject>> ChgOrderInGuidingObj;
    bool isShowGuide10 = false;
    engine::Ref<engine::GameObject> playBtnObj;

    // The new-player funnel event of a select level (3 to 30), if any.
    static std::optional<data::AdjustEventKey> FunnelEvent(std::int32_t selectLevel);
    // The play button's streak badge animation.
    static std::string BadgeName(std::int32_t streak, std::int32_t dayType, bool lastLevel);

    // The rewarded video of this window paid out while it was on top.
    void ADCallBack();
    // Ends the booster introduction: the play button takes presses again and
    // the parts under the darkening get their own drawing order back.
    void ResetOrder();

    void OnClickPlay();
    void OnClickAD();
    void OnClickContinue();
    void OnClickMiniGarden() {}

    void OnInit() override;
    void OnOpen() override;
    void OnShow() override;
    void OnRefresh() override {}
    void OnClickClose() override;
    engine::Routine EnterAnim(UIAnimCallBack c, UICallBack cb, ObjectArray objs) override {
        return StandardEnterAnim(std::move(c), std::move(cb), std::move(objs));
    }
    engine::Routine PauserAnim(UIAnimCallBack c, UICallBack cb, ObjectArray objs) override {
        return StandardPauserAnim(std::move(c), std::move(cb), std::move(objs));
    }
    engine::Routine ExitAnim(UIAnimCallBack c, UICallBack cb, ObjectArray objs) override {
        return StandardExitAnim(std::move(c), std::move(cb), std::move(objs));
    }

    void Load(const nlohmann::json& props) override;

protected:
    void Update() override;

private:
    // The lives test of Play and of the video offer: false (and the lives
    // window) when none is left.
    bool HasLives();
    void PlayButtonAnimation(const std::string& name);
    void SetCanvasOrders(bool own);
    std::vector<std::string> chgOrderPaths_;
    static inline StaticInstance<PlayWindow> s_instance;
};
