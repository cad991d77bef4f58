/*
 * Carries the board's calls to the running level. An override looks up the singleton it needs at
 * the moment of the call (GameScene, or one of the HUD parts: setting, prop, FX, role), then reads
 * a field or forwards the arguments. Nothing is cached between calls, so a scene that goes away is
 * noticed on the next call. With no instance, queries give a neutral value such as false, 0, null
 * or an empty list, and commands do nothing. The exceptions are DestroyCandyObject and
 * RemoveTarget6, which fall back to the base class, and GetTarget18Enough, which answers true.
 */
#include "level/GameSceneServices.h"

#include "level/GameScene.h"
#include "level/GameSceneFX.h"
#include "level/GameSceneProp.h"
#include "level/GameSceneRole.h"
#include "level/GameSceneSetting.h"

namespace {

// Has to pass before a slot is cast to std::size_t: a slot of -1 would turn into a huge index into
// the per-slot arrays.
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
    // The whole condition g && SlotOk(slot) picks the branch, so a slot of -1 or kMaxSlots yields
    // 0 without touching the array.
    return g && SlotOk(slot) ? g->iTargetNum[static_cast<std::size_t>(slot)] : 0;
}

std::int32_t GameSceneServices::iTargetMaxCount(int slot) {
    auto* g = GameScene::Instance();
    return g && SlotOk(slot) ? g->iTargetMaxCount[static_cast<std::size_t>(slot)] : 0;
}

void GameSceneServices::SetTargetMaxCount(int slot, std::int32_t count) {
    // Changes only the stored requirement. GoalsLeft reads the slot's text, so it keeps giving the
    // old number until that goal is refreshed.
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

int GameSceneServices::LevelResult() {
    auto* g = GameScene::Instance();
    return g ? g->levelResult : 0;
}

// NowStar is called on the class, so the instance is looked up only to learn whether a scene
// exists.
std::int32_t GameSceneServices::StarNum() { return GameScene::Instance() ? GameScene::NowStar() : 0; }

// Without a scene a goal counts as not met, while GameScene::GetTargetWin itself answers true for
// a code that is not among the level's goals.
bool GameSceneServices::GetTargetWin(int code) {
    auto* g = GameScene::Instance();
    return g && g->GetTargetWin(code);
}

// Returns the parent under which GameScene::Fly puts the icons flying to this slot. Callers must
// expect null: for a slot out of range, for a missing scene and for a slot whose parent object is
// gone.
engine::Transform* GameSceneServices::TargetMoveParent(int slot) {
    auto* g = GameScene::Instance();
    if (!g || slot < 0 || slot >= GameScene::kMaxSlots) return nullptr;
    auto* parent = g->TargetMoveParent[static_cast<std::size_t>(slot)].Get();
    return parent ? parent->transform() : nullptr;
}

// An empty list means there is no scene. With one, the list has an entry per goal slot, met goals
// included as 0.
std::vector<std::int32_t> GameSceneServices::GoalsLeft() {
    auto* g = GameScene::Instance();
    return g ? g->GoalsLeft() : std::vector<std::int32_t>{};
}

void GameSceneServices::GameOver() {
    if (auto* g = GameScene::Instance()) g->GameOver();
}

bool GameSceneServices::MovesInFlight() {
    auto* g = GameScene::Instance();
    engine::GameObject* parent = g ? g->moveParent.Get() : nullptr;
    if (!parent) return false;
    // Every flight to the moves counter is a "TargetObj" under it until it lands.
    const engine::Transform* t = parent->transform();
    // rfind with start position 0 is a starts-with test, so a name with a suffix, such as
    // "TargetObj(Clone)", matches as well. GameScene::Fly puts flights with slot -1 under this
    // parent, and these add their moves only on landing.
    for (int i = 0; i < t->childCount(); ++i)
        if (t->GetChild(i)->gameObject()->name().rfind("TargetObj", 0) == 0) return true;
    return false;
}

std::int32_t GameSceneServices::GetTarget7Num() {
    auto* g = GameScene::Instance();
    return g ? g->GetTarget7Num() : 0;
}

bool GameSceneServices::GetGameWinByChange() {
    auto* g = GameScene::Instance();
    return g && g->GetGameWinByChange();
}

// RefreshTarget takes a goal code, not a slot. The 1 here and the 9 below are codes, which the
// scene turns into slots with SlotOf.
void GameSceneServices::RefreshTarget1(bool isInit) {
    if (auto* g = GameScene::Instance()) g->RefreshTarget(1, isInit);
}

void GameSceneServices::RefreshTarget9(bool isInit) {
    if (auto* g = GameScene::Instance()) g->RefreshTarget(9, isInit);
}

// The base class takes the piece when no scene exists, so the request is still handled during
// teardown.
void GameSceneServices::DestroyCandyObject(Candy* piece, float delay) {
    if (auto* g = GameScene::Instance()) g->DestroyCandyObject(piece, delay);
    else LevelSceneServices::DestroyCandyObject(piece, delay);
}

void GameSceneServices::AddGroundClearNum(std::int32_t n) {
    if (auto* g = GameScene::Instance()) g->AddGroundClearNum(n);
}

void GameSceneServices::CheckRemoveTarget4(Candy* c) {
    if (auto* g = GameScene::Instance()) g->CheckRemoveTarget4(c);
}

void GameSceneServices::CheckRemoveTarget5(Candy* c) {
    if (auto* g = GameScene::Instance()) g->CheckRemoveTarget5(c);
}

// The scene's version destroys a non-null strawberry whether or not the level has goal 6, so
// callers should not use the object after this call.
void GameSceneServices::RemoveTarget6(engine::GameObject* strawberry) {
    if (auto* g = GameScene::Instance()) g->RemoveTarget6(strawberry);
    else LevelSceneServices::RemoveTarget6(strawberry);
}

void GameSceneServices::CheckRemoveTarget7(Candy* c) {
    if (auto* g = GameScene::Instance()) g->CheckRemoveTarget7(c);
}

void GameSceneServices::CheckRemoveTarget8(Candy* c) {
    if (auto* g = GameScene::Instance()) g->CheckRemoveTarget8(c);
}

void GameSceneServices::CheckRemoveTarget9(Down* d) {
    if (auto* g = GameScene::Instance()) g->CheckRemoveTarget9(d);
}

void GameSceneServices::CheckRemoveTarget10(Candy* c) {
    if (auto* g = GameScene::Instance()) g->CheckRemoveTarget10(c);
}

void GameSceneServices::CheckRemoveTarget11(Candy* c) {
    if (auto* g = GameScene::Instance()) g->CheckRemoveTarget11(c);
}

// kind is a goal code: the scene handles 11 and the colour codes, and returns without counting for
// others.
void GameSceneServices::CheckRemoveCandyTarget(std::int32_t kind, Candy* c) {
    if (auto* g = GameScene::Instance()) g->CheckRemoveCandyTarget(kind, c);
}

void GameSceneServices::CheckTargetRemove12And13(Candy* c) {
    if (auto* g = GameScene::Instance()) g->CheckTargetRemove12And13(c);
}

// The cell and world position are dropped because goal 16 is counted at once, without an icon
// flying from the board. Goal 19 below works the same way.
void GameSceneServices::CheckRemoveTarget16(int, int, engine::Vec3) {
    if (auto* g = GameScene::Instance()) g->CheckRemoveTarget16();
}

void GameSceneServices::CheckRemoveTarget19(int, int, engine::Vec3) {
    if (auto* g = GameScene::Instance()) g->CheckRemoveTarget19();
}

void GameSceneServices::CheckRemoveTarget20() {
    if (auto* g = GameScene::Instance()) g->CheckRemoveTarget20();
}

void GameSceneServices::RemoveTarget2(int row, int col, Collect* obj) {
    if (auto* g = GameScene::Instance()) g->RemoveTarget2(row, col, obj);
}

void GameSceneServices::RemoveTarget3(int row, int col, Candy* c) {
    if (auto* g = GameScene::Instance()) g->RemoveTarget3(row, col, c);
}

// anim is read only for its position; the flight makes an icon of its own.
void GameSceneServices::FlyMoveToMoveTable(engine::GameObject* anim, int row, int colourId) {
    if (auto* g = GameScene::Instance()) g->FlyMoveToMoveTable(anim, row, colourId);
}

void GameSceneServices::CameraShaker(float magnitude, float roughness, float fadeOut) {
    if (auto* g = GameScene::Instance()) g->ShakeScreen(magnitude, roughness, fadeOut);
}

bool GameSceneServices::InitCDNumLess() {
    auto* g = GameScene::Instance();
    return g && g->InitCDNumLess;
}

// Called for its side effect, so the result is dropped: the test clears InitCDNumLess once the
// pieces on the board plus those collected cover the goal. The versions for goals 13 and 18 do the
// same with their own flags.
void GameSceneServices::GetTarget12Win() {
    if (auto* g = GameScene::Instance()) g->GetTarget12Win();
}

bool GameSceneServices::InitHPNumLess() {
    auto* g = GameScene::Instance();
    return g && g->InitHPNumLess;
}

void GameSceneServices::GetTarget13Win() {
    if (auto* g = GameScene::Instance()) g->GetTarget13Win();
}

bool GameSceneServices::InitRingNumLess() {
    auto* g = GameScene::Instance();
    return g && g->InitRingNumLess;
}

// True without a scene, unlike the other yes/no queries here. It matches the scene's own answer
// when the level has no goal 18.
bool GameSceneServices::GetTarget18Enough() {
    auto* g = GameScene::Instance();
    return !g || g->GetTarget18Enough();
}

void GameSceneServices::GetTarget18Win() {
    if (auto* g = GameScene::Instance()) g->GetTarget18Win();
}

// The flag flips when the click is accepted, so it already reads false while the closing slides
// are still running.
bool GameSceneServices::isShowSetting() {
    auto* s = GameSceneSetting::Instance();
    return s && s->isShowSetting;
}

bool GameSceneServices::selectProp() {
    auto* p = GameSceneProp::Instance();
    return p && p->selectProp;
}

void GameSceneServices::UseProp() {
    if (auto* p = GameSceneProp::Instance()) p->UseProp();
}

void GameSceneServices::PlayCombo(std::int32_t count) {
    if (auto* fx = GameSceneFX::Instance()) fx->PlayCombo(count);
}

void GameSceneServices::PlayADSLibao(float x, float y) {
    if (auto* fx = GameSceneFX::Instance()) fx->PlayADSLibao(x, y);
}

bool GameSceneServices::isUsingMQ() {
    auto* fx = GameSceneFX::Instance();
    return fx && fx->isUsingMQ;
}

// With no FX object the value is lost, and isUsingMQ goes on reading false.
void GameSceneServices::SetUsingMQ(bool on) {
    if (auto* fx = GameSceneFX::Instance()) fx->isUsingMQ = on;
}

void GameSceneServices::PlayAnim(const std::string& name, const std::string& oldName) {
    if (auto* r = GameSceneRole::Instance()) r->PlayAnim(name, oldName);
}
