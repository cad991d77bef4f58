#pragma once
// The house page's mission buttons. A tap turns the button into its tool
// state: the tool icon (broom, hammer or add mark) with the mission's price
// and text stands beside the button in one of six panels, and the player
// drags the icon onto the item (the button's target area). Dropped there with
// tickets at least the price, the button calls the page's upgrade callback
// and takes the price; with fewer the icon jumps back and the player is told,
// by a floating label during the new player's guide, else by the ticket
// window.
//
// Template: "NormalState" (a button with "ToolIcon" and "Count"),
// "ClearupState" with the six panels "Dir0" ... "Dir5" (each "ClearupToolIcon",
// "ConsumeLabel/ConsumeResource/Text", "ConsumeLabel/TextTip"), "ItemPos" (the
// target area), "Trail", "CircleParticle", "CircleParticleOut" and
// "NoEnoughTip". Property "toolSprites": the three tool pictures.
//
// PlotFresh is the design-change bubble of a finished room; NoEnoughTip the
// floating "you need ^ tickets" label.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Graphic.h"
#include "engine/RectTransform.h"
#include "engine/Selectable.h"

class NoEnoughTip : public engine::Behaviour {
public:
    // Floats one label with NoEnoughClearupTip, "^" = count.
    void Tip(std::int32_t count);
    void HideArrow() {}
    std::size_t PoolSize() const { return vecTipLabel.size(); }
    std::size_t LabelsMade() const { return made_; }

protected:
    void Awake() override;

private:
    engine::Ref<engine::GameObject> objLabel;
    std::vector<engine::Ref<engine::GameObject>> vecTipLabel;
    std::size_t made_ = 0;
};

class MissionTipBT : public engine::Behaviour {
public:
    enum class EMClearupTool : std::int32_t { SaoBa = 0, ChuiZi = 1, Jia = 2 };
    enum class EMDir : std::int32_t { Up = 0, UpLeft = 1, UpRight = 2, Down = 3, DownLeft = 4, DownRight = 5 };
    using UpgradeFn = std::function<void(std::int32_t plot, std::int32_t mission)>;
    using ClearupFn = std::function<void(std::int32_t plot, std::int32_t mission, std::int32_t state)>;

    void InitTip(EMClearupTool tool, EMDir dir, std::int32_t consume, const std::string& strClearupTip,
                 std::int32_t misionID, std::int32_t plotID, const std::string& tableIndex, UpgradeFn funUpgradeItem,
                 ClearupFn funClearupState);
    void ShowNormalState(std::int32_t showIndex);
    void Hide(std::function<void()> funHide);
    void OnNormalStateClickCB();
    void NormalStateScaleToOne();
    void setNotShowNormalState() { notshowNormalstate = true; }
    engine::Vec3 GetPlotGuid3StartPos() const;
    engine::Vec3 GetPlotGuid3EndPos() const;
    std::int32_t GetConsume() const { return iConsume; }

    std::int32_t iMissionID = 0, iPlotID = 0, iConsume = 0;
    std::string tableIndex;
    EMClearupTool tool = EMClearupTool::ChuiZi;
    EMDir dir = EMDir::Down;
    bool bCurState = true;
    bool OnClickCBRunning = false;
    bool notshowNormalstate = false;
    bool bClearupIconFllowMouse = false;

    // The tool icon of the current panel (what the player drags).
    engine::RectTransform* ToolIcon() const { return traClearupToolIcon.Get(); }
    engine::RectTransform* ItemPos() const { return rectItemPos.Get(); }
    engine::GameObject* NormalState() const { return objNormalState.Get(); }
    NoEnoughTip* Label() const { return noEnoughTip.Get(); }
    // Whether the button and the tutorial's hand beside it lie wholly on the
    // page, between the lobby's bars, as the room stands now.
    bool ButtonOnPage() const;
    // Whether the tool icon lies over the target area.
    bool IconInsideTarget() const;

    void Load(const nlohmann::json& props) override;

protected:
    void Awake() override;
    void Update() override;

private:
    void Bind();
    void Drop();
    void BackToRest(bool hideTrail);
    // Shows panel `d` with the tool, price and text.
    void UsePanel(EMDir d);
    void KeepPanelOnPage();
    std::vector<std::string> spriteClearupIcon;
    std::vector<engine::Vec3> vecTipDirDefaultPos;
    std::string clearupTip;
    std::vector<engine::Ref<engine::GameObject>> objTipDir;
    engine::Ref<engine::GameObject> objNormalState, objClearupState, traTrail, traCircleParticle, traCircleParticleOut;
    engine::Ref<engine::Image> imgNormalStateClearupIcon;
    engine::Ref<engine::Text> txtNormalConsumeCount;
    engine::Ref<engine::RectTransform> traNormalStateToolIcon, rectItemPos, traClearupToolIcon;
    engine::Ref<NoEnoughTip> noEnoughTip;
    std::vector<engine::Vec2> vecClearupToolIconDefalutPos;
    engine::Vec3 vClearupIconOffestMouse;
    UpgradeFn funUpgradeItem;
    ClearupFn funClearupState;
    bool bound_ = false;
};

class PlotFresh : public engine::Behaviour {
public:
    using ClickFn = std::function<void(std::int32_t plot, std::int32_t mission)>;
    void InitTip(std::int32_t misionID, std::int32_t plotID, const std::string& tableIndex, ClickFn funClickedState);
    void Show(std::int32_t showIndex = 0);
    void Hide(std::function<void()> funHide);
    void OnClick();
    void SetFrame(bool allUnlocked);

    std::int32_t iMissionID = 0, iPlotID = 0;
    std::string tableIndex;
    bool OnClicking = false;
    // The frame now shown: 0 a design is still locked, 1 all are open.
    std::int32_t frame() const { return frame_; }

    void Load(const nlohmann::json& props) override;

protected:
    void Awake() override;

private:
    engine::Ref<engine::Image> itemback;
    std::vector<std::string> itemFrame;
    ClickFn funClickedState;
    std::int32_t frame_ = 0;
};
