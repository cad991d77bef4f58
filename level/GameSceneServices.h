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
};
