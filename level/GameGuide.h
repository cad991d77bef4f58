#pragma once
// The visible half of the level tutorial: the text panel with its continue
// button, the goal guide over the goal panel, and the fingers and the arrow
// that show the gesture a step asks for. The controller (GameGuideManage)
// shows a step through it and hides it again; the boosters hide it when one
// is used.
//
// Lives on the root of the template "UI/GameScene/GameGuide", which Ensure
// places under the level scene's canvas the first time a tutorial needs it.
// Fingers and arrows on the board are children of the board's guide layer
// (GameManage::GuideObjParent) and use board coordinates.
#include <string>
#include <utility>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Graphic.h"
#include "engine/Math.h"
#include "engine/RectTransform.h"
#include "engine/Routine.h"
#include "engine/Selectable.h"

class GameGuide : public engine::Behaviour {
public:
    static constexpr const char* Template = "UI/GameScene/GameGuide";
    // Finger on the board, finger on interface buttons, and the swap arrow.
    static constexpr const char* FingerTemplate = "GameScene/Guide/ShouZhi";
    static constexpr const char* FingerUITemplate = "UI/GameScene/ShouZhiUI";
    static constexpr const char* ArrowTemplate = "GameScene/Guide/YinDao";
    // The dimming picture the board's guide mask shows.
    static constexpr const char* BoardDimSprite = "GameScene/Guide/guide_board_dim";
    static constexpr const char* SlideAnim = "shouzhi_yidong";
    static constexpr const char* SlideOutAnim = "shouzhi_yidong_xiaoshi";
    static constexpr const char* TapAnim = "shouzhi_dianji";
    static constexpr const char* DoubleTapAnim = "shouzhi_suangji";
    // The swap finger's offset from a cell centre, and the pause before each
    // slide after the first.
    static constexpr engine::Vec3 kFingerOffset{0.45f, -0.7f, 0};
    static constexpr float kSlideRepeatDelay = 0.4525f;

    // The component of the current level scene; null without one.
    static GameGuide* Instance() { return s_instance.Get(); }
    // The level scene's component, placed under its canvas when missing; null
    // without a level scene.
    static GameGuide* Ensure();

    engine::Ref<engine::GameObject> targetGuid, targetMove, guidePanel;
    engine::Ref<engine::Text> guidePanelText;
    engine::Ref<engine::Button> guidePanelBtn;
    // The finger shown last (one is tracked at a time) and the swap arrow.
    engine::Ref<engine::GameObject> shouzhi, hint;

    void ShowPanel(int guideType, const std::string& text, float x, float y, bool showBtn);
    void HidePanel();
    void ClickContinue();
    void ShowTargetGuid();
    void HideTargetGuid();
    void ShowBtn();
    void HideBtn();
    // The sliding finger and the arrow of a swap step between the first two
    // cells (row, col); nothing with fewer than two.
    void ShowShouZhi(const std::vector<std::pair<int, int>>& cells);
    // Tapping / double-tapping finger at a board point (board coordinates).
    void ShowShouZhiDianji(float x, float y, float z);
    void ShowShouZhiShuangji(float x, float y, float z);
    // Tapping finger at a world point beside interface buttons.
    void ShowShouZhiDianjiUI(float x, float y, float z);

    // The panel's and the button's arrival.
    void MoveInByDown(float x, float y, bool showBtn);
    void MoveInByUp();

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    engine::GameObject* MakeOnBoard(const char* templatePath);
    void ShowTapFinger(float x, float y, float z, const char* anim);
    engine::Routine PlayShouZhiMove(engine::Vec3 from, engine::Vec3 to, float delay);
    engine::Routine PlayHintMove(float delay);
    void DressBoardMask();

    static engine::Ref<GameGuide> s_instance;
};
