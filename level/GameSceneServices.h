/*
 * Declares the level's implementation of LevelSceneServices, through which board code asks about
 * goals, moves and score and reports removed pieces. It includes only the board's service header,
 * so the level's own classes stay out of it and are touched in the .cpp alone. The class has no
 * fields: the state behind its answers belongs to GameScene and the HUD parts.
 */
#pragma once
// The level scene's side of the board's seam, as the controller registers it:
// each call goes to GameScene::Instance, and does what the board's default
// does once the controller is gone (the scene is being torn down).
#include "board/model/BoardServices.h"

class GameSceneServices : public LevelSceneServices {
public:
    bool Exists() override;
    bool clickWinContinue() override;
    bool isWin() override;
    std::int32_t iTargetNum(int slot) override;
    std::int32_t iTargetMaxCount(int slot) override;
    void SetTargetMaxCount(int slot, std::int32_t count) override;
    std::int32_t iMoveNum() override;
    std::int32_t toScore() override;
    void SetAliyunMoveNum(std::int32_t moves) override;
    void InitGameUI() override;
    void AddScore(SkillType skill, std::int32_t num) override;
    void RefreshMove(bool isShow) override;
    void addRoundCollect(int index, int kind, SkillType skill, int row, int col) override;

    int LevelResult() override;
    std::int32_t StarNum() override;
    // One entry per goal slot, in slot order, taken from the numbers the panel shows, so a piece
    // whose icon is still flying counts as left.
    std::vector<std::int32_t> GoalsLeft() override;
    // May be null, so test the result before parenting anything to it.
    engine::Transform* TargetMoveParent(int slot) override;
    bool GetTargetWin(int code) override;
    void GameOver() override;
    // Covers only icons bound for the moves counter, not those flying to goal slots.
    bool MovesInFlight() override;
    std::int32_t GetTarget7Num() override;
    bool GetGameWinByChange() override;
    void RefreshTarget1(bool isInit) override;
    void RefreshTarget9(bool isInit) override;
    void DestroyCandyObject(Candy* piece, float delay) override;
    void AddGroundClearNum(std::int32_t n) override;
    void CheckRemoveTarget4(Candy* c) override;
    void CheckRemoveTarget5(Candy* c) override;
    void RemoveTarget6(engine::GameObject* strawberry) override;
    void CheckRemoveTarget7(Candy* c) override;
    void CheckRemoveTarget8(Candy* c) override;
    void CheckRemoveTarget9(Down* d) override;
    void CheckRemoveTarget10(Candy* c) override;
    void CheckRemoveTarget11(Candy* c) override;
    void CheckRemoveCandyTarget(std::int32_t kind, Candy* c) override;
    void CheckTargetRemove12And13(Candy* c) override;
    // row, col and world belong to the interface; this implementation ignores them, and does so
    // for goal 19 too.
    void CheckRemoveTarget16(int row, int col, engine::Vec3 world) override;
    void CheckRemoveTarget19(int row, int col, engine::Vec3 world) override;
    void CheckRemoveTarget20() override;
    void RemoveTarget2(int row, int col, Collect* obj) override;
    void RemoveTarget3(int row, int col, Candy* c) override;
    void FlyMoveToMoveTable(engine::GameObject* anim, int row, int colourId) override;
    void CameraShaker(float magnitude, float roughness, float fadeOut) override;
    bool InitCDNumLess() override;
    // Returns nothing although the scene's method of that name gives a bool; to ask whether the
    // goal is met, use GetTargetWin(12).
    void GetTarget12Win() override;
    bool InitHPNumLess() override;
    void GetTarget13Win() override;
    bool InitRingNumLess() override;
    // Answers true when there is no scene or no goal 18.
    bool GetTarget18Enough() override;
    void GetTarget18Win() override;

    // The HUD's parts: settings menu, boosters, effects and the character.
    bool isShowSetting() override;
    bool selectProp() override;
    void UseProp() override;
    void PlayCombo(std::int32_t count) override;
    void PlayADSLibao(float x, float y) override;
    bool isUsingMQ() override;
    void SetUsingMQ(bool on) override;
    void PlayAnim(const std::string& name, const std::string& oldName) override;
};
