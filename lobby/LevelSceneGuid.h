#pragma once
// The lobby's one-time guidance. Feature guides, offered by the after-win
// sequence, darken the lobby, lift one button (the star chest, the level
// chest or the kitchen) above the mask and point at it until a guided button
// is pressed. The story tutorial on the house page points at a mission button
// (step 2), drags a hand from the tool onto the item (step 3), points at the
// ticket counter after the first decoration (step 3.1) and makes the counter
// blink when tickets are short. While the story tutorial or a decoration
// step runs, the top bar's ticket, add-gold and add-life buttons are off.
//
// Every guide writes its record key when it shows and never shows again;
// story steps 2 and 3 have three keys each, so they show up to three times.
//
// Template properties (paths from the component's object): "scrollView"
// (the paged view), "starBox", "levelBox", "petHouse", "myKitchenObj" (the
// four guided buttons, each with its own Canvas), "guidMask", "starBoxGuid",
// "levelBoxOpenGuid", "starBoxOpenGuid", "myKitchenOpenGuid",
// "petHouseOpenGuid", "fx_ui_hand_ticket", "LifeAddGuidObj",
// "objLifeBTGuid", "LifeGuidTextTip", "LifeGuidTextTip2",
// "objPlogGuidMask", "ObjPlogGuidMaskNew", "objPlotGuid2", "objPlotGuid3",
// "goldAddObj", "liveAddObj", "ticketButton" (the ticket counter's button),
// "ticketIcon" and "ticketHint" (the counter's icon and its shortage
// picture), "guidTip" (the objects the third step-2 showing hides when they
// stand on the right half), "lifeGuideSortingLayer" (the sorting layer the
// life guide's canvas goes back to).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Graphic.h"
#include "engine/Tween.h"
#include "level/LevelUI.h"

class LevelScrollView;

class LevelSceneGuid : public engine::Behaviour {
public:
    static LevelSceneGuid* Instance() { return s_instance.Get(); }

    // Canvas orders of a guided button: lifted over the mask, and at rest.
    static constexpr int kLiftedOrder = 15;
    static constexpr int kRestingOrder = 5;
    // The step 3 hand's offset from the tool and the item, world units.
    static constexpr float kHandDx = 0.3f, kHandDy = -0.4f;

    engine::Ref<LevelScrollView> scrollView;
    engine::Ref<engine::GameObject> starBox, levelBox, petHouse, myKitchenObj;
    engine::Ref<engine::GameObject> guidMask, starBoxGuid, levelBoxOpenGuid, starBoxOpenGuid, myKitchenOpenGuid,
        petHouseOpenGuid, fx_ui_hand_ticket, LifeAddGuidObj, objLifeBTGuid;
    engine::Ref<engine::Text> LifeGuidTextTip, LifeGuidTextTip2;
    engine::Ref<engine::GameObject> objPlogGuidMask, ObjPlogGuidMaskNew, objPlotGuid2, objPlotGuid3;
    engine::Ref<engine::GameObject> btPlotGuid2, btPlotGuid3, btPlotGuid2New, objHandGuid;
    engine::Ref<engine::GameObject> goldAddObj, liveAddObj, ticketButton, ticketIcon, ticketHint;
    std::vector<engine::Ref<engine::GameObject>> guidTips;
    engine::Tween objPlotGuidSeq;

    bool bPlotGuid2 = false, bPlotGuid3 = false, bPlotGuid31 = false;
    // The play button's guide; no guide of this game points there, so a tap
    // on the play button (SwingBT) ends nothing.
    bool bPlotGuid1 = false;
    // A guide showed in this lobby visit (never cleared).
    bool isOpen = false;
    // A feature guide waits for its press.
    bool isGuiding = false;
    std::int32_t guide2Num = 0, guide3Num = 0;

    // ---- feature guides: true when the guide showed ----
    // The star chest introduction, at exactly 3 levels passed.
    bool InitGuid();
    bool LevelBoxOpenGuid();
    bool StarBoxOpenGuid();
    bool MyKitchenOpenGuid();
    // No life guide is shown; the after-win sequence asks and goes on.
    bool LifeAddGuid() { return false; }
    // A guided button was pressed: the guide ends and everything it lifted
    // goes back, whether or not a guide is showing.
    void GuidClick();

    // ---- the story tutorial ----
    bool PlotGuid2();
    void ClickPlotGuid2();
    bool PlotGuid3();
    void ClickPlotGuid3();
    bool PlotGuid31();
    void ClickPlotGuid31();
    void ShowTicketNoEnough();
    void CloseTicketNoEnough();

    void disableTopButtons();
    void enableTopButtons();

    // The lives hint's rising text; no press of the game calls it.
    void ShowTip();

    void Load(const nlohmann::json& props) override;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void SetTopButtons(bool on);
    // The feature guides' common steps: the key, the mask, the pointer and
    // the lifted button.
    void OpenFeatureGuide(const char* table, const char* key, engine::GameObject* pointer, engine::GameObject* button);
    // The first mission button the house page shows, and its hand.
    engine::GameObject* FindMissionButton();

    std::string scrollPath_, starBoxPath_, levelBoxPath_, petHousePath_, kitchenPath_, maskPath_, starGuidPath_,
        levelOpenPath_, starOpenPath_, kitchenOpenPath_, petOpenPath_, handTicketPath_, lifeAddPath_, lifeBTPath_,
        lifeTipPath_, lifeTip2Path_, plotMaskPath_, plotMaskNewPath_, plotGuid2Path_, plotGuid3Path_, goldAddPath_,
        liveAddPath_, ticketButtonPath_, ticketIconPath_, ticketHintPath_;
    std::vector<std::string> guidTipPaths_;
    std::string lifeGuideLayer_ = "Default";
    static inline StaticInstance<LevelSceneGuid> s_instance;
};
