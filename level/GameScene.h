#pragma once
// The level scene's controller: owns the HUD (moves, score bar with its three
// stars, goal panel, background), keeps the moves and the score, counts the
// specials made this level and takes the level from its set-up through the
// ready-go window to play. The board reaches it through BoardServices::Scene(),
// which it registers while it lives, and through the static Instance.
//
// Lives on the root of the template "UI/GameScene/GameScene", which the level
// scene's set-up places (Place).
#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "board/model/BoardTypes.h"
#include "engine/Graphic.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/RectTransform.h"
#include "engine/Routine.h"
#include "engine/SpriteRenderer.h"

class GameScene : public engine::Behaviour {
public:
    static constexpr const char* Template = "UI/GameScene/GameScene";
    static constexpr const char* StarEffect = "FXPre/UI/fx_huode_xx/fx_huode_xx_lizi";
    static constexpr int kMaxSlots = 4;
    // Seconds between the HUD being laid out and the ready-go window.
    static constexpr float kReadyGoDelay = 0.2f;
    // Taller screens than this (height over width) get the middle background stretched.
    static constexpr float kTallBackgroundRatio = 2.1666667f;

    // The controller of the running level scene; null without one.
    static GameScene* Instance() { return s_instance.Get(); }
    // Places the controller with its HUD in the loaded level scene.
    static GameScene* Place();

    // Slot positions and scale for a level with `count` goals (1 to 4); an
    // other count gets the one-goal layout.
    struct SlotLayout {
        std::vector<engine::Vec3> points;
        float scale = 1;
    };
    static SlotLayout LayoutFor(int count);
    // Points a removal earns: the fixed value of the special times the cascade
    // step, the given score for any other skill, 30 times the step without one.
    static std::int32_t PointsFor(SkillType skill, std::int32_t score, std::int32_t cascade);
    // The background sprite for the number of levels passed; `pick` chooses
    // among the backgrounds unlocked at that point (taken modulo their count).
    static std::string BackgroundFor(std::int32_t userLevel, std::int32_t pick);
    // How many backgrounds that many levels passed unlock (1 to 3).
    static int BackgroundCount(std::int32_t userLevel);
    // Local position of star mark 1 or 2 on the bar's half circle for the
    // level's star scores; safe for zero or out-of-order scores.
    static engine::Vec3 StarMarkPosition(std::int32_t score, std::int32_t threeStarScore);

    // ---- HUD ----
    engine::Ref<engine::Text> moveText;
    engine::Ref<engine::RectTransform> top;
    engine::Ref<engine::Image> scoreProgress;
    std::array<engine::Ref<engine::Image>, 3> scoreStar;     // the marks on the bar
    std::array<engine::Ref<engine::Image>, 3> scoreStarLit;  // enabled once earned
    std::array<engine::Ref<engine::SpriteRenderer>, 3> background;
    engine::Ref<engine::GameObject> moveParent, targetParent;
    std::array<engine::Ref<engine::GameObject>, kMaxSlots> targetSubParent;
    std::array<engine::Ref<engine::Image>, kMaxSlots> targetIcon;
    std::array<engine::Ref<engine::Text>, kMaxSlots> targetNum;

    // ---- state ----
    std::int32_t nowScore = 0, toScore = 0;
    bool isWin = false;
    bool clickWinContinue = false;
    bool isInit = false;
    bool isLianSheng = false;
    bool bSetMoveNum = false;
    std::int32_t buyMoveNum = 0, buyMoveNumByCoin = 0, buyMoveNumByAD = 0;
    std::int32_t iAliyunTargetMove = 0, iMoveNum = 0, iAliyunMoveNum = 0, iAliyunUseMoveNum = 0;
    std::int64_t startTime = 0;
    std::array<std::int32_t, 6> roundCollect{};
    std::array<std::int32_t, kMaxSlots> iTargetMoveNum{}, iTargetMaxCount{}, iTargetNum{};
    // Daily-task pops waiting: row, column, candy kind, skill.
    std::deque<std::array<std::int32_t, 4>> task;
    int targetCount = 0;

    // ---- operations ----
    void InitGameUI();
    void InitStar();
    // Every frame: back key, daily-task pops, score climb and stars.
    void StepLevel();
    void RefreshMove(bool isShow);
    void AddMove(std::int32_t move);
    void AddScore(SkillType skill, std::int32_t score);
    void addRoundCollect(int index, int candyType, SkillType skill, int row, int col);
    void OnClickBack();
    // Stars earned so far (UserData.nowStar).
    static std::int32_t NowStar();

protected:
    void Awake() override;
    void Update() override { StepLevel(); }
    void OnDestroy() override;

private:
    void BindHud();
    void ChooseBackground();
    void CoverScreen();
    void HandleBackKey(bool& skipRest);
    void UpdateStars();
    void PopStar(int index);
    engine::Routine InitTip();

    static engine::Ref<GameScene> s_instance;
};
