#include "level/GameSceneServices.h"

#include "level/GameScene.h"

namespace {

bool SlotOk(int slot) { return slot >= 0 && slot < GameScene::kMaxSlots; }

}  // namespace

bool GameSceneServices::Exists() { return GameScene::Instance() != nullptr; }

bool GameSceneServices::clickWinContinue() {
    auto* g = GameScene::Instance();
    return g && g->clickWinContinue;
}

bool GameSceneServices::isWin() {
    auto* g = GameScene::Instance();
    return g && g->isWin;
}

std::int32_t GameSceneServices::iTargetNum(int slot) {
    auto* g = GameScene::Instance();
    return g && SlotOk(slot) ? g->iTargetNum[static_cast<std::size_t>(slot)] : 0;
}

std::int32_t GameSceneServices::iTargetMaxCount(int slot) {
    auto* g = GameScene::Instance();
    return g && SlotOk(slot) ? g->iTargetMaxCount[static_cast<std::size_t>(slot)] : 0;
}

void GameSceneServices::SetTargetMaxCount(int slot, std::int32_t count) {
    if (auto* g = GameScene::Instance(); g && SlotOk(slot)) g->iTargetMaxCount[static_cast<std::size_t>(slot)] = count;
}

std::int32_t GameSceneServices::iMoveNum() {
    auto* g = GameScene::Instance();
    return g ? g->iMoveNum : 0;
}

std::int32_t GameSceneServices::toScore() {
    auto* g = GameScene::Instance();
    return g ? g->toScore : 0;
}

void GameSceneServices::SetAliyunMoveNum(std::int32_t moves) {
    if (auto* g = GameScene::Instance()) g->iAliyunMoveNum = moves;
}

void GameSceneServices::InitGameUI() {
    if (auto* g = GameScene::Instance()) g->InitGameUI();
}

void GameSceneServices::AddScore(SkillType skill, std::int32_t num) {
    if (auto* g = GameScene::Instance()) g->AddScore(skill, num);
}

void GameSceneServices::RefreshMove(bool isShow) {
    if (auto* g = GameScene::Instance()) g->RefreshMove(isShow);
}

void GameSceneServices::addRoundCollect(int index, int kind, SkillType skill, int row, int col) {
    if (auto* g = GameScene::Instance()) g->addRoundCollect(index, kind, skill, row, col);
}
