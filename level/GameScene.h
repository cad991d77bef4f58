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
#include <optional>
#include <deque>
#include <map>
#include <vector>

#include "board/model/BoardTypes.h"
#include "level/EMProps.h"
#include "engine/Graphic.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/RectTransform.h"
#include "engine/Routine.h"
#include "engine/SpriteRenderer.h"

class Candy;
class Collect;
class Down;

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
    // How much of the score bar is filled, 0 to 1.
    float ScoreBarFill() const;

    // ---- HUD ----
    engine::Ref<engine::Text> moveText;
    engine::Ref<engine::RectTransform> top;
    engine::Ref<engine::Image> scoreProgress;  // a ring turning from the left; its lower half shows
    std::array<engine::Ref<engine::Image>, 3> scoreStar;     // the marks on the bar
    std::array<engine::Ref<engine::Image>, 3> scoreStarLit;  // enabled once earned
    std::array<engine::Ref<engine::SpriteRenderer>, 3> background;
    engine::Ref<engine::GameObject> moveParent, targetParent;
    std::array<engine::Ref<engine::GameObject>, kMaxSlots> targetSubParent;
    std::array<engine::Ref<engine::Image>, kMaxSlots> targetIcon;
    std::array<engine::Ref<engine::Text>, kMaxSlots> targetNum;
    // Per slot, the object under which icons flying to it are made.
    std::array<engine::Ref<engine::GameObject>, kMaxSlots> TargetMoveParent;
    // The bonus phase's skip button and its caption.
    engine::Ref<engine::GameObject> WinContinueBtn;
    engine::Ref<engine::Text> txt_SkipTips;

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
    // Scratch list of the bonus phase's random draws.
    std::vector<engine::Ref<Candy>> randomCandyList;
    int targetCount = 0;
    // Goal pieces the refill may still have to drop (goals 12, 13 and 18).
    bool InitCDNumLess = false, InitHPNumLess = false, InitRingNumLess = false;
    // Unscaled time at which the last strawberry icon began to fly.
    float lastFlyTarget6Time = 0;
    // Ground clears of this level, for the level line of the analytics.
    std::int32_t iAliyunRoundClearNum = 0;
    // Moves the continues of this level gave, all together.
    std::int32_t buyMoveTotal = 0;
    // The free three moves of the buy-moves window were taken in this level.
    bool freeMovesUsed = false;
    // Gold paid for winning a hard level; the lobby shows it.
    static std::int32_t addGold;
    // The level id of this play as the logs use it.
    static std::int32_t iPlayLevel;
    // How the level stands for the board's seam: 0 running, 1 won and
    // recorded, 2 lost (out of moves, no continue taken, or quit).
    int levelResult = 0;
    // How the level was decided. Set once: a won level is never lost after
    // it, nor a lost or quit one won.
    enum class LevelState { Running, Won, Lost, Quit };
    LevelState state() const { return state_; }
    bool Decided() const { return state_ != LevelState::Running; }
    // Decides the level; false (and nothing changed) when it was decided.
    bool Decide(LevelState s);
    // Every goal is met, though the last icons may still fly: the level is
    // as good as won and can no longer be given up.
    bool WinUnderWay();
    // The developer buttons (shown in the developer build only).
    void OnClickWin();
    void OnClickLose();
    // The pop of a special that counts for today's daily task.
    void FlyDailyTaskCollect(int row, int col, int candyType, SkillType skill);
    // Boosters used in this level by kind, for the level's analytics line.
    std::map<EMProps, std::int32_t> dicUsePropCount;
    // The in-level advert box: its button (with the reward reel and the
    // box's animation) and its reward menu; shown once per level number.
    engine::Ref<engine::GameObject> adsRewardBtn, popList;
    bool ShowedBag = false;
    // The reel's kind taken at the press: 0 rocket, 1 bomb, 2 colour ball.
    std::int32_t AdRewardType = -1;
    // The box's video paid its reward.
    bool rewardGet = false;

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
    // One camera shake of the board camera; nothing once the level is won.
    void ShakeScreen(float magnitude, float roughness, float fadeOutTime);
    // The piece's pooled object goes back to its pool, after `time` seconds
    // when that is not 0.
    void DestroyCandyObject(Candy* piece, float time);
    void AddGroundClearNum(std::int32_t n) { iAliyunRoundClearNum += n; }
    // The level id the logs use: the ladder level + 10000, the endless stage
    // + 20000 at the last normal level, else the selected level.
    // When the last level of this run started (Clock seconds); none before
    // the first. The lobby's exit reports the time since then.
    static std::optional<std::int64_t> LastLevelStartTime();
    static std::int32_t LogLevel();

    // ---- start and bought-move bonuses, the advert box (GameSceneBonus.cpp) ----
    // Places the HUD's boosters, effects, character, settings menu and
    // advert box under the scene's canvas.
    void PlaceHudParts();
    void InitProp();
    // Starts the start bonuses once play has opened and no tutorial runs.
    void CheckStartBonuses();
    engine::Routine AddProp();
    void ADSRewardCallBack();
    void CheckShowAdsRewardBtn();
    // The box's rule on its own: shown while moves left over moves at the
    // start is at most 0.4 and more than 30 % of the goal items are missing;
    // false for a zero total of either.
    static bool AdsBoxWanted(std::int32_t movesLeft, std::int32_t movesAtStart, std::int32_t goalTotal,
                             std::int32_t goalMissing);
    void OnClickAdRewardBtn();
    void AdRewardBtnCallback();
    void OnAdRewardNotFinished();
    // The control point of the box reward's curve; the zero point when it
    // would leave the board's width.
    static engine::Vec3 CaluateAdsRewardFlyControl(engine::Vec3 begin, engine::Vec3 end, float rate, float offset);
    static engine::Vec3 CaluateAdsRewardFlyControl(engine::Vec3 begin, engine::Vec3 end);
    // A random rocket: a row clearer when a draw from 0 to 999 is below 500.
    static SkillType RandomRocket();

    // ---- goals: set-up and tests (GameSceneTarget.cpp) ----
    // The slot of a goal code: the first index of the code among the level's
    // goals, -1 when the level lacks it.
    int SlotOf(int code) const;
    // The goal codes of the level's slots (at most four).
    std::vector<int> SlotCodes() const;
    void InitTargets();
    void InitTarget(int code, int idx);
    void InitTargetCandy(int type, int idx);
    bool GetGameWinByChange();
    // The win test of one goal code; false for a code without one.
    bool GetTargetWin(int code);
    bool GetTarget12Win();
    bool GetTarget13Win();
    bool GetTarget18Win();
    bool GetTarget18Enough();
    std::int32_t GetTarget1Count() const;
    std::int32_t GetTarget2Count() const;
    std::int32_t GetTarget3Count() const;
    std::int32_t GetTarget4Count() const;
    std::int32_t GetTarget9Count() const;
    std::int32_t GetCandyTypeCount(const std::string& key) const;
    std::int32_t GetCrateNum() const;
    void GetAllTargetCount(std::int32_t& targetNum, std::int32_t& nowNum);
    std::int32_t GetAllITargetMoveNum() const;
    std::int32_t GetTarget7Num() const;
    std::int32_t GetTarget8WinNum() const;
    // What each slot still needs as its count text shows it.
    std::vector<std::int32_t> GoalsLeft() const;
    // The colour letter of a "CANDY_<n>" key ("A" for 1), "" for another key.
    static std::string ColourLetter(const std::string& key);

    // ---- goals: counting and refresh ----
    void RefreshTarget(int code, bool isInit);
    void UpTargetNum(std::int32_t num, int idx);
    void RemoveTarget2(int row, int col, Collect* obj);
    void RemoveTarget3(int row, int col, Candy* candy);
    void CheckRemoveTarget4(Candy* candy);
    void CheckRemoveTarget5(Candy* candy);
    void RemoveTarget6(engine::GameObject* strawberry);
    void CheckRemoveTarget7(Candy* candy);
    void CheckRemoveTarget8(Candy* candy);
    void CheckRemoveTarget9(Down* down);
    void CheckRemoveTarget10(Candy* candy);
    void CheckRemoveTarget11(Candy* candy);
    void CheckRemoveCandyTarget(int type, Candy* candy);
    void CheckTargetRemove12And13(Candy* candy);
    void CheckRemoveTarget12();
    void CheckRemoveTarget13();
    void CheckRemoveTarget18();
    void CheckRemoveTarget16();
    void CheckRemoveTarget19();
    void CheckRemoveTarget20();
    void FlyMoveToMoveTable(engine::GameObject* source, int row, int clockColor);
    void FlyTarget4(const std::string& key, engine::Vec3 world, int row);

    // One icon flight's figures: the time of its move and its drawing order.
    // The row term counts rows below the top row of a nine-row board and is
    // never negative; the order stays within a canvas's 16-bit range.
    static float FlightTime(int row, bool rowTerm, float distance, float k);
    static int FlightSortingOrder(float flightTime, float gameTime);

    // One icon flight: what it shows, where it starts, and its timings.
    struct Flight;

    // ---- level end (GameSceneEnd.cpp) ----
    void GameWin();
    void TipWinEnd();
    void WinContinue();
    void PlayWin();
    void GameOver();
    // A continue after running out of moves: flies `move` moves to the
    // counter; `byVideo` says how it was paid.
    void AdThreeBtnCallback(std::int32_t move, bool byVideo);
    void AddMoveRealive(std::int32_t move);
    // The buy-moves window was left without a continue.
    void DeclineMoves();
    // The stars a final score earns (1 to 3) for the win statistics.
    static std::int32_t WinStarEntry(std::int32_t score, std::int32_t s2, std::int32_t s3);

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
    // The stars of a win not yet booked, noted as owed when they rise.
    void NoteWinStars();
    std::int32_t OwedStars() const;
    void PopStar(int index);
    engine::Routine InitTip();
    void InitAnalytics();
    void EnsureShaker();
    // Flights (GameSceneTarget.cpp).
    void Fly(const Flight& f);
    bool winPlayed_ = false;
    LevelState state_ = LevelState::Running;
    bool offerOpen_ = false;
    void Landed(int code, int slot, const std::string& effect);
    engine::Routine DelayRemove12Or13(int type);
    // Level end (GameSceneEnd.cpp).
    engine::Routine CheerStandIn();
    engine::Routine CheckCandyNone();
    // Bonuses (GameSceneBonus.cpp).
    engine::Routine StartBonuses();
    engine::Routine GiftBagBonus();
    // Drops a special on a random plain piece; false when none qualifies.
    engine::Routine DropBonus(SkillType type, bool& dropped);
    engine::Routine ShowBoxAgain();
    void FlyBoxReward(engine::GameObject* icon, int kind);
    bool startBonusesAsked_ = false;
    engine::Routine FlyTarget();
    void FlyTarget2();
    bool BoardIdle() const;
    void BoardPass();

    static engine::Ref<GameScene> s_instance;
};
