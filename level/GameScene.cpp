/*
 * Drives a level's HUD: the move count, goal slots, score bar, stars and background, along with
 * the back key and the level's outcome. Place builds the scene from its template; Awake resets the
 * per-level state and registers the scene with the board. InitGameUI reads the level's moves and
 * star scores from LevelManage, so those must be loaded first, and it starts the wait for the
 * ready-go window. During play AddScore raises toScore at once, while StepLevel lets nowScore
 * climb after it and lights stars on the way. A win's owed stars therefore follow toScore, not the
 * bar.
 */
#include "level/GameScene.h"

#include "engine/Runtime.h"

#include <algorithm>
#include <cmath>

#include "board/model/BoardServices.h"
#include "board/mechanics/RemoveManage.h"
#include "board/model/Candy.h"
#include "board/model/CandyGameManage.h"
#include "board/model/GameManage.h"
#include "board/model/LevelManage.h"
#include "board/model/ResManage.h"
#include "board/model/TopManage.h"
#include "board/skills/EffectManage.h"
#include "data/UserData.h"
#include "data/UserDataDifficult.h"
#include "engine/Camera.h"
#include "engine/Clock.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Screen.h"
#include "engine/Selectable.h"
#include "engine/SpriteRenderer.h"
#include "engine/Tween.h"
#include "framework/ApplicationManager.h"
#include "framework/FrameworkServices.h"
#include "framework/RecordManager.h"
#include "framework/SceneObjectManager.h"
#include "framework/ScreenShakeManager.h"
#include "framework/UIManager.h"
#include "framework/UIStackManager.h"
#include "framework/UIWindowBase.h"
#include "level/ExitGameWindow.h"
#include "level/GameSceneFX.h"
#include "level/GameSceneProp.h"
#include "level/GameSceneServices.h"
#include "level/LevelServices.h"
#include "level/LevelUI.h"
#include "level/ReadyGoWindow.h"

engine::Ref<GameScene> GameScene::s_instance;
std::int32_t GameScene::addGold = 0;
std::int32_t GameScene::iPlayLevel = 0;

namespace {

constexpr const char* kTaskObj = "GameScene/GameObj/TaskObj";
constexpr const char* kColourBallTaskSprite = "GameScene/GameObj/Element/Candy/candy_Fragille_1";

constexpr float kPi = 3.1415927f;
constexpr float kStarRadius = 90;
// The score bar is the lower half of a ring around the marks' centre: its
// image turns a whole circle, so half a turn is a full bar and the fill
// reaches each mark at the same angle the mark sits at.
constexpr float kBarTurn = 0.5f;
// Same test as the entry's full-window flag: the level cannot see the lobby.
constexpr float kFullWindowRatio = 1.86f;

bool FullWindow() {
    const int w = engine::Screen::width();
    return w > 0 && static_cast<float>(engine::Screen::height()) / static_cast<float>(w) > kFullWindowRatio;
}

// Windows the back key leaves alone: closing them would skip a choice the
// player has to make.
bool BackKeyLeavesAlone(const std::string& name) {
    static constexpr const char* kKept[] = {"TreasureChestWindow", "GameShopWindow", "JinzhuEndWindow", "PlayWindow",
                                            "ReadyGoWindow", "TipWinWindow"};
    // The whole object name has to match, so renaming one of these windows, or adding a suffix,
    // lets the back key close it.
    return std::any_of(std::begin(kKept), std::end(kKept), [&](const char* k) { return name == k; });
}

}  // namespace

// Gives null when the template cannot be made or carries no GameScene, so callers must test the
// result. The effects manager is ensured before the template exists, ahead of anything the new
// scene might run.
GameScene* GameScene::Place() {
    EffectManage::Ensure();
    auto* go = engine::Instantiate(Template, nullptr);
    if (!go) {
        engine::Log::Error("the level scene has no ->" + std::string(Template) + "<-");
        return nullptr;
    }
    auto* scene = go->GetComponent<GameScene>();
    if (scene) scene->PlaceHudParts();
    return scene;
}

// Slots shrink as their number grows. Any count other than 2, 3 or 4 gets a single centred point,
// so the list can be shorter than the count asked for and must be checked before indexing.
GameScene::SlotLayout GameScene::LayoutFor(int count) {
    switch (count) {
        case 2: return {{{-48, 0, 0}, {41, 0, 0}}, 0.9f};
        case 3: return {{{-46, 22, 0}, {42, 22, 0}, {3, -40, 0}}, 0.8f};
        case 4: return {{{-45, 24, 0}, {42, 24, 0}, {-45, -42, 0}, {42, -42, 0}}, 0.75f};
        default: return {{{0, 0, 0}}, 1.0f};
    }
}

// The five skills have a fixed base multiplied by the cascade and ignore `score`: SkillH at
// cascade 3 gives 90 * 3 = 270. Anything else takes a non-zero `score` as it is, without the
// cascade; a `score` of 0 gives 30 per cascade step, so 60 at cascade 2.
std::int32_t GameScene::PointsFor(SkillType skill, std::int32_t score, std::int32_t cascade) {
    // Wrapping multiply: a runaway cascade counter must not become undefined behaviour.
    auto times = [cascade](std::int32_t v) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) * static_cast<std::uint32_t>(cascade));
    };
    switch (skill) {
        case SkillType::SkillF: return times(60);
        case SkillType::SkillH:
        case SkillType::SkillV: return times(90);
        case SkillType::SkillT: return times(120);
        case SkillType::SkillC: return times(300);
        default: return score != 0 ? score : times(30);
    }
}

int GameScene::BackgroundCount(std::int32_t userLevel) { return userLevel <= 20 ? 1 : (userLevel <= 100 ? 2 : 3); }

std::string GameScene::BackgroundFor(std::int32_t userLevel, std::int32_t pick) {
    const int unlocked = BackgroundCount(userLevel);
    // The second remainder brings a negative pick into range: with 3 unlocked, -1 becomes (-1 + 3)
    // % 3 = 2, which names game_bg_3.
    const int n = ((pick % unlocked) + unlocked) % unlocked;
    return "GameScene/BG/game_bg_" + std::to_string(n + 1);
}

// Turns the image's fill back into a share of the bar: a fill of 0.25 is 0.25 / 0.5 = 0.5, half
// full. Without a bar it reads 0.
float GameScene::ScoreBarFill() const {
    const auto* bar = scoreProgress.Get();
    return bar ? bar->fillAmount() / kBarTurn : 0;
}

engine::Vec3 GameScene::StarMarkPosition(std::int32_t score, std::int32_t threeStarScore) {
    // A level with a zero or smaller top score, or marks out of order, still
    // draws: the mark's share of the bar is kept between 0 and 1.
    float share = 1;
    if (threeStarScore > 0) share = std::clamp(static_cast<float>(score) / static_cast<float>(threeStarScore), 0.0f, 1.0f);
    // The share becomes an angle along the lower half circle, left to right: share 0 lies at (-90,
    // 45), one half at the bottom, (0, -45), and 1 at (90, 45).
    const float a = share * kPi;
    return {-kStarRadius * std::cos(a), 45 - kStarRadius * std::sin(a), 0};
}

std::int32_t GameScene::NowStar() { return UserData::Instance().GetNowStar(); }

void GameScene::Awake() {
    s_instance = engine::Ref<GameScene>(this);
    auto& user = UserData::Instance();
    user.SetNowStar(0);
    user.isShowLimitedOfferWindow = false;
    buyMoveNum = buyMoveNumByCoin = buyMoveNumByAD = 0;
    BindHud();
    // Must come before the PlayAnim call further down, which already goes through
    // BoardServices::Scene().
    BoardServices::SetScene(std::make_shared<GameSceneServices>());

    // What the scene's start does, in its order.
    clickWinContinue = false;
    levelui::SetActive(WinContinueBtn.Get(), false);
    user.SetGameWin(false);
    LevelServices::Shop().UploadGaid();
    ChooseBackground();
    // The streak is taken from the user's data as the level starts and copied back as this level's
    // state; AddMove clears both copies.
    isLianSheng = user.GetNowWinningStreak() > 0;
    user.SetLianShengState(isLianSheng);
    BoardServices::Scene().PlayAnim("static", "static");
    InitAnalytics();
    roundCollect.fill(0);
    // These are kept outside the scene object, so a new scene does not clear them by itself.
    RemoveManage::ResetSeq();
    TopManage::Instance().vecCurRoundClearJuanLian.clear();
}

// One number tells the three kinds of level apart while levels stay below 10000: level 12 is
// logged as 12, hard-ladder level 12 as 10012 and stage 12 as 20012. The ladder is tested first,
// so it wins even for a player at the top level.
std::int32_t GameScene::LogLevel() {
    auto& user = UserData::Instance();
    auto& ladder = UserDataDifficult::Instance();
    if (ladder.isDifficultLevel) return ladder.GetUserSelectLevel() + 10000;
    if (user.GetUserLevel() >= user.GetMaxLevel()) return user.GetUserStageLevel() + 20000;
    return user.GetUserSelectLevel();
}

namespace {
struct RunStart {
    std::optional<std::int64_t> time;
    bool registered = false;
};
// The first use registers a teardown hook. The hook resets the whole struct, including
// `registered`, so the next use after a teardown registers again and starts without a time.
RunStart& TheRunStart() {
    static RunStart s;
    if (!s.registered) {
        s.registered = true;
        engine::RegisterTeardown([] { s = RunStart{}; });
    }
    return s;
}
}  // namespace

// Empty until a level has started since the last teardown; the time outlives the scene that set
// it.
std::optional<std::int64_t> GameScene::LastLevelStartTime() { return TheRunStart().time; }

void GameScene::InitAnalytics() {
    // Set first because the play-count key below is built from it. The count starts from 0 when no
    // record exists, so a level's first play stores 1.
    iPlayLevel = LogLevel();
    startTime = engine::Clock::Now();
    TheRunStart().time = startTime;
    const std::string key = "PlayCount" + std::to_string(iPlayLevel);
    RecordManager::SaveRecord("AliyunLog", key, RecordManager::GetIntRecord("AliyunLog", key, 0) + 1);
    LevelServices::Shop().EnterLevel(UserData::Instance().GetUserSelectLevel());
}

// Does nothing once the level is won, or when the camera has no shaker; EnsureShaker provides one
// as the HUD is set up.
void GameScene::ShakeScreen(float magnitude, float roughness, float fadeOutTime) {
    if (isWin) return;
    if (auto* shaker = ScreenShakeManager::GetShaker("Main Camera")) shaker->ShakeOnce(magnitude, roughness, 0, fadeOutTime);
}

void GameScene::EnsureShaker() {
    // The board's camera carries no shaker of its own; the skills' shakes
    // need one under the camera's name.
    auto* cam = engine::Camera::main();
    // Only a camera with the name ShakeScreen looks up is given a shaker. The registry is asked
    // here and the component below, so a second one is not added.
    if (!cam || cam->gameObject()->name() != "Main Camera" || ScreenShakeManager::HasShaker("Main Camera")) return;
    if (!cam->gameObject()->GetComponent<CameraShaker>()) cam->gameObject()->AddComponent<CameraShaker>();
}

// A piece with a PoolObject is handed to the pool's own destroy call, while one without it is
// destroyed outright. Null is ignored, and a time of 0 takes the pool call that has no delay.
void GameScene::DestroyCandyObject(Candy* piece, float time) {
    if (!piece) return;
    engine::GameObject* go = piece->gameObject();
    if (!go->GetComponent<PoolObject>()) {
        engine::Destroy(go, time);
        return;
    }
    if (time != 0) SceneObjectManager::DestroyPoolObject(go, time);
    else SceneObjectManager::DestroyPoolObject(go);
}

void GameScene::OnDestroy() {
    // Only the current scene unregisters. If the next scene wakes before this one is destroyed,
    // s_instance already names the new one, and clearing it here would cut the board off from it.
    if (s_instance.Get() == this) {
        s_instance = nullptr;
        BoardServices::SetScene(nullptr);
    }
}

// Parts are found by their path in the template, so renaming one there breaks its link here. The
// rest of the class tests each part before use, so a missing one costs only its own display.
void GameScene::BindHud() {
    auto* go = gameObject();
    moveText = engine::Ref<engine::Text>(levelui::Find<engine::Text>(go, "UI/top/Move/MoveText"));
    moveParent = engine::Ref<engine::GameObject>(levelui::Resolve(go, "UI/top/Move"));
    top = engine::Ref<engine::RectTransform>(levelui::Find<engine::RectTransform>(go, "UI/top"));
    scoreProgress = engine::Ref<engine::Image>(levelui::Find<engine::Image>(go, "UI/top/Score/Arc/ScoreProgress"));
    // The template numbers its parts from 1 and the arrays from 0: Star1 is scoreStar[0], and
    // background2 is background[1], the middle one.
    for (int i = 0; i < 3; ++i) {
        const std::string star = "UI/top/Score/Star" + std::to_string(i + 1);
        scoreStar[i] = engine::Ref<engine::Image>(levelui::Find<engine::Image>(go, star));
        scoreStarLit[i] = engine::Ref<engine::Image>(levelui::Find<engine::Image>(go, star + "/Lit"));
        background[i] = engine::Ref<engine::SpriteRenderer>(
            levelui::Find<engine::SpriteRenderer>(go, "BG/background" + std::to_string(i + 1)));
    }
    targetParent = engine::Ref<engine::GameObject>(levelui::Resolve(go, "UI/top/Target"));
    for (int i = 0; i < kMaxSlots; ++i) {
        const std::string slot = "UI/top/Target/Slot" + std::to_string(i + 1);
        targetSubParent[i] = engine::Ref<engine::GameObject>(levelui::Resolve(go, slot));
        targetIcon[i] = engine::Ref<engine::Image>(levelui::Find<engine::Image>(go, slot + "/Icon"));
        targetNum[i] = engine::Ref<engine::Text>(levelui::Find<engine::Text>(go, slot + "/Num"));
        TargetMoveParent[i] = engine::Ref<engine::GameObject>(levelui::Resolve(go, slot + "/Fly"));
    }
    WinContinueBtn = engine::Ref<engine::GameObject>(levelui::Resolve(go, "UI/WinContinue"));
    txt_SkipTips = engine::Ref<engine::Text>(levelui::Find<engine::Text>(go, "UI/WinContinue/Text"));
    if (auto* skip = levelui::Find<engine::Button>(go, "UI/WinContinue")) skip->onClick.Add([this] { WinContinue(); });
    if (auto* back = levelui::Find<engine::Button>(go, "UI/Back")) back->onClick.Add([this] { OnClickBack(); });
}

void GameScene::ChooseBackground() {
    // A look: drawn from the looks' generator, so it never shifts the board's fill.
    const std::int32_t passed = UserData::Instance().GetUserLevel();
    const std::string sprite = BackgroundFor(passed, engine::LooksRandom::Range(0, BackgroundCount(passed)));
    for (auto& r : background)
        if (auto* bg = r.Get()) bg->SetSprite(sprite);
    const int w = engine::Screen::width();
    if (w <= 0) return;
    const float ratio = static_cast<float>(engine::Screen::height()) / static_cast<float>(w);
    if (ratio > kTallBackgroundRatio)
        if (auto* bg = background[1].Get()) {
            // Half the screen's ratio: at 2.2 the middle background is scaled by 1.1. CoverScreen
            // later scales its parent, so the two factors multiply.
            const float s = ratio * 6 / 12;
            bg->transform()->SetLocalScale({s, s, 1});
        }
}

void GameScene::CoverScreen() {
    // The board sets the camera up as it builds, so the background is fitted
    // to the view here rather than when the scene starts.
    auto* cam = engine::Camera::main();
    auto* middle = background[1].Get();
    // The middle background's sprite sets the size, but its parent is what gets moved and scaled,
    // so everything under that parent follows.
    auto* root = middle ? middle->transform()->parent() : nullptr;
    if (!cam || !root || !middle->sprite()) return;
    const engine::Vec2 size = middle->sprite()->size();
    if (size.x <= 0 || size.y <= 0) return;
    const float viewH = cam->orthographicSize() * 2, viewW = viewH * cam->aspect();
    // The larger factor covers the view on both axes and lets the other one overflow. A view 10
    // high and 5 wide over a sprite 8 high and 6 wide gives max(1.25, 0.83) = 1.25; the smaller
    // factor would leave bare strips.
    const float s = std::max(viewH / size.y, viewW / size.x);
    const engine::Vec3 at = cam->transform()->position();
    root->SetPosition({at.x, at.y, 0});
    root->SetLocalScale({s, s, 1});
}

void GameScene::InitGameUI() {
    auto& level = LevelManage::Instance();
    // Has to run before the layout, which is chosen by targetCount.
    InitTargets();
    const SlotLayout layout = LayoutFor(targetCount);
    for (int i = 0; i < kMaxSlots; ++i) {
        auto* slot = targetSubParent[i].Get();
        if (!slot) continue;
        // The second test guards the index below: a count the layout does not know has one point
        // only, so just the first slot is shown. A count of 0 hides them all.
        const bool used = i < targetCount && i < static_cast<int>(layout.points.size());
        slot->SetActive(used);
        if (!used) continue;
        slot->transform()->SetLocalPosition(layout.points[static_cast<std::size_t>(i)]);
        slot->transform()->SetLocalScale({layout.scale, layout.scale, 1});
    }
    CoverScreen();
    EnsureShaker();
    iAliyunTargetMove = iMoveNum = level.iMove;
    levelui::SetText(moveText.Get(), std::to_string(iMoveNum));
    // On a full-window screen the top bar is placed 45 units further from its anchor than on
    // others.
    if (auto* bar = top.Get()) engine::Tweens::AnchorPos(bar, {0, FullWindow() ? -125.0f : -80.0f}, 0.01f);
    StartRoutine(InitTip());
    InitStar();
}

engine::Routine GameScene::InitTip() {
    // The top bar's 0.01 s move, started in InitGameUI, is over by then, so the goal panel's
    // position read below is its final one.
    co_await engine::WaitForSeconds{0.1f};
    // The board's UI effects rise from the goal panel.
    auto* board = GameManage::Instance();
    if (board && targetParent && board->UIFXObjParent)
        board->UIFXObjParent.Get()->SetPosition(targetParent->transform()->position());
    // The 0.1 s already waited is taken off, so the window opens kReadyGoDelay after the routine
    // began.
    co_await engine::WaitForSeconds{kReadyGoDelay - 0.1f};
    std::vector<engine::SpritePtr> icons;
    std::vector<std::int32_t> nums;
    for (int i = 0; i < targetCount; ++i) {
        auto* icon = targetIcon[static_cast<std::size_t>(i)].Get();
        // A missing icon still adds a null entry, which keeps icons and nums the same length and
        // in step.
        icons.push_back(icon ? icon->sprite() : nullptr);
        nums.push_back(iTargetMaxCount[static_cast<std::size_t>(i)]);
    }
    if (!ReadyGoWindow::Open(targetCount, icons, nums)) {
        // No ready-go window to close: play opens at once rather than never.
        engine::Log::Warning("GameScene: no ready-go window, play opens at once");
        if (auto* manage = CandyGameManage::InstanceManage()) manage->InitEnd();
    }
}

void GameScene::InitStar() {
    UserData::Instance().SetNowStar(0);
    if (auto* bar = scoreProgress.Get()) bar->SetFillAmount(0);
    const auto& level = LevelManage::Instance();
    if (auto* s = scoreStar[0].Get())
        s->transform()->SetLocalPosition(StarMarkPosition(level.levelMasteryScore1, level.levelMasteryScore3));
    if (auto* s = scoreStar[1].Get())
        s->transform()->SetLocalPosition(StarMarkPosition(level.levelMasteryScore2, level.levelMasteryScore3));
    // The third mark is the end of the bar by definition, the same point StarMarkPosition gives
    // for a share of 1.
    if (auto* s = scoreStar[2].Get()) s->transform()->SetLocalPosition({kStarRadius, 45, 0});
    // A disabled lit image means "not popped yet" to UpdateStars, so all three have to be off
    // before the score starts to climb.
    for (auto& lit : scoreStarLit)
        if (auto* l = lit.Get()) l->SetEnabled(false);
}

void GameScene::StepLevel() {
    bool skipRest = false;
    // skipRest is set only when the key met a window it must leave alone; bonuses, pops and the
    // score then wait for a later call.
    HandleBackKey(skipRest);
    if (skipRest) return;
    CheckStartBonuses();
    if (!task.empty()) {
        // One pop per call, so several collected together start one after another. The entry is
        // copied before it is removed, and holds row, column, candy type and skill in that order.
        const auto pop = task.front();
        task.pop_front();
        FlyDailyTaskCollect(pop[0], pop[1], pop[2], static_cast<SkillType>(pop[3]));
    }
    if (nowScore >= toScore) return;
    // The shown score climbs by 8 a call, or by 500 once won, and the last step lands exactly on
    // toScore: from 100 to 110 it shows 108, then 110.
    const std::int32_t step = isWin ? 500 : 8;
    nowScore = toScore - nowScore <= step ? toScore : nowScore + step;
    const std::int32_t s3 = LevelManage::Instance().levelMasteryScore3;
    // At 3000 of 6000 points the fill is 0.5 * 0.5 = 0.25, half of the visible bar. The share
    // stops at 1 beyond the top score, and a top score of 0 or less shows a full bar.
    if (auto* bar = scoreProgress.Get())
        bar->SetFillAmount(kBarTurn * (s3 > 0 ? std::min(1.0f, static_cast<float>(nowScore) / static_cast<float>(s3)) : 1.0f));
    UpdateStars();
}

std::int32_t GameScene::OwedStars() const {
    // The score reached, not the one the bar still counts up to it.
    const auto& level = LevelManage::Instance();
    std::int32_t stars = 0;
    // A star needs more than its score, not just as much: with marks at 1000, 2000 and 3000, a
    // score of 2000 owes one star. Taking the larger value below means stars already given are not
    // lost.
    for (const std::int32_t s : {level.levelMasteryScore1, level.levelMasteryScore2, level.levelMasteryScore3})
        if (toScore > s) ++stars;
    return std::max(stars, UserData::Instance().GetNowStar());
}

void GameScene::NoteWinStars() {
    // A win not yet booked owes the stars it has reached: a game closed now
    // books them at its next start.
    if (!isWin) return;
    auto& user = UserData::Instance();
    // The record is only ever raised, and only if one exists; its `hard` value is passed back
    // unchanged.
    if (const auto owed = user.GetOwedWin(); owed && owed->stars < OwedStars())
        user.NoteOwedWin(owed->hard, OwedStars());
}

void GameScene::UpdateStars() {
    const auto& level = LevelManage::Instance();
    auto& user = UserData::Instance();
    const std::int32_t scores[3] = {level.levelMasteryScore1, level.levelMasteryScore2, level.levelMasteryScore3};
    // Going from the lowest mark up lets a jump past several marks in one step end on the highest,
    // and the star count is never lowered here.
    for (int k = 0; k < 3; ++k) {
        if (nowScore > scores[k] && user.GetNowStar() <= k) user.SetNowStar(k + 1);
    }
    for (int k = 0; k < 3; ++k) {
        auto* lit = scoreStarLit[k].Get();
        // Lighting follows the star count, not the score, so every unlit mark below the count pops
        // in the same call.
        if (user.GetNowStar() > k && lit && !lit->enabled()) PopStar(k);
    }
}

void GameScene::PopStar(int index) {
    auto* lit = scoreStarLit[index].Get();
    if (!lit) return;
    // Enabled at once, so each star pops only once.
    lit->SetEnabled(true);
    auto* t = lit->transform();
    // The mark grows for 0.22 s; the return to normal size is set to start after 0.08 s and finish
    // at 0.28 s, when the sound and the effect follow.
    engine::Tweens::Scale(t, 3.5f, 0.22f);
    // The tween may finish after the scene has gone, so the callback holds a Ref and tests it.
    const engine::Ref<engine::Image> ref(lit);
    engine::Tweens::Scale(t, 1.0f, 0.2f).SetDelay(0.08f).OnComplete([ref] {
        auto* star = ref.Get();
        if (!star) return;
        BoardServices::Audio().PlaySFX2D(data::AudioKey::score_star);
        if (auto* fx = engine::Instantiate(StarEffect, star->transform())) {
            fx->transform()->SetLocalScale({1, 1, 1});
            fx->transform()->SetLocalPosition({0, 0, 0});
            engine::Destroy(fx, 1.0f);
        }
    });
}

// One press does at most one thing, tried in this order: close the top normal window, put back a
// chosen booster, ask to quit. Changing the order would let a press ask to leave while something
// is still open.
void GameScene::HandleBackKey(bool& skipRest) {
    if (!engine::Input::GetKeyDown(engine::KeyCode::Escape)) return;
    if (UIManager::IsInit()) {
        if (auto* topWindow = UIManager::s_UIStackManager()->GetLastUI(UIType::Normal)) {
            if (BackKeyLeavesAlone(topWindow->gameObject()->name())) {
                skipRest = true;
                return;
            }
            UIManager::CloseLastUI(UIType::Normal);
            return;
        }
    }
    auto& scene = BoardServices::Scene();
    // An open settings menu or a running tutorial swallows the press.
    if (scene.isShowSetting() || BoardServices::Guide().isGuide()) return;
    // A chosen booster is put back first; the next press asks to leave.
    if (auto* prop = GameSceneProp::Instance(); prop && prop->OnPropSelecting()) {
        prop->ClosePropSelecting();
        return;
    }
    // Once the level is decided (or its win is under way) the quit
    // confirmation has nothing to ask.
    if (Decided() || WinUnderWay()) return;
    UIManager::OpenUIWindow<ExitGameWindow>();
}

void GameScene::RefreshMove(bool isShow) {
    auto& level = LevelManage::Instance();
    bSetMoveNum = false;
    iMoveNum = level.iMove;
    iAliyunUseMoveNum = iAliyunMoveNum - level.iMove;
    levelui::SetText(moveText.Get(), std::to_string(iMoveNum));
    if (iMoveNum == 5 && isShow)
        if (auto* fx = GameSceneFX::Instance()) fx->Play5MoveAnim();
    CheckShowAdsRewardBtn();
}

void GameScene::AddMove(std::int32_t move) {
    // Extra moves end the streak state for this level, in the scene and in the user's data alike.
    isLianSheng = false;
    UserData::Instance().SetLianShengState(false);
    LevelManage::Instance().iMove += move;
    RefreshMove(true);
    BoardServices::Scene().PlayAnim("AddMove", "static");
}

void GameScene::AddScore(SkillType skill, std::int32_t score) {
    auto* board = GameManage::Instance();
    // Without a board the cascade is 0, so only a plain removal with its own score adds points.
    const std::int32_t cascade = board ? board->removeIndex : 0;
    // Added as unsigned, so an overflowing total wraps instead of being undefined behaviour.
    toScore = static_cast<std::int32_t>(static_cast<std::uint32_t>(toScore) +
                                        static_cast<std::uint32_t>(PointsFor(skill, score, cascade)));
    UserData::Instance().SetScore(toScore, LevelManage::Instance().levelMasteryScore3);
    // Comes after toScore has changed, because the owed stars are worked out from it.
    NoteWinStars();
}

void GameScene::addRoundCollect(int index, int candyType, SkillType skill, int row, int col) {
    // An index outside the table is dropped whole: nothing is counted and nothing flies.
    if (index < 0 || index >= static_cast<int>(roundCollect.size())) return;
    ++roundCollect[static_cast<std::size_t>(index)];
    auto& user = UserData::Instance();
    const std::int32_t d = user.GetDailyTaskIndex();
    // The round's count above is kept either way; only the flying pop needs a valid daily task
    // that has not been fetched yet.
    if (d < 0 || user.GetDailyTaskFetched(d) > 0) return;
    bool wanted = false;
    // The wanted skill repeats every seven task indexes: index 9 gives 9 % 7 = 2, so SkillT.
    // Remainders 1, 3 and 5 want none of these skills.
    switch (d % 7) {
        case 0: wanted = skill == SkillType::SkillH || skill == SkillType::SkillV; break;
        case 2: wanted = skill == SkillType::SkillT; break;
        case 4: wanted = skill == SkillType::SkillC; break;
        case 6: wanted = skill == SkillType::SkillF; break;
        default: break;
    }
    if (wanted) task.push_back({row, col, candyType, static_cast<std::int32_t>(skill)});
}

void GameScene::FlyDailyTaskCollect(int row, int col, int /*candyType*/, SkillType skill) {
    auto* board = GameManage::Instance();
    auto* parent = board ? board->FXObjParent.Get() : nullptr;
    if (!parent) return;
    engine::GameObject* pop = nullptr;
    // The pop is decoration, so a failure to create it is logged and skipped rather than allowed
    // to stop the level's step.
    try {
        pop = SceneObjectManager::CreateObject(kTaskObj, parent->transform());
    } catch (const std::exception& e) {
        engine::Log::Error(e.what());
    }
    if (!pop) return;
    auto* t = pop->transform();
    t->SetLocalPosition(GameManage::GetPositionByRowCol(row, col) + engine::Vec3{0.19f, 0.19f, 0});
    auto* sr = pop->GetComponent<engine::SpriteRenderer>();
    if (sr) {
        auto* res = ResManage::Instance();
        const std::vector<engine::SpritePtr>* set = nullptr;
        if (res) switch (skill) {
                case SkillType::SkillF: set = &res->Skill_L; break;
                case SkillType::SkillH: set = &res->Skill_H; break;
                case SkillType::SkillV: set = &res->Skill_V; break;
                case SkillType::SkillT: set = &res->Skill_T; break;
                default: break;
            }
        // SkillC has no sprite list here and uses a sprite path of its own. If nothing matches, or
        // the list has no such entry, the template's sprite stays.
        if (set) {
            if (auto sprite = ResManage::At(*set, 6)) sr->SetSprite(sprite);
        } else if (skill == SkillType::SkillC) {
            sr->SetSprite(kColourBallTaskSprite);
        }
        sr->SetColor({1, 1, 1, 1});
    }
    auto seq = engine::Tweens::Sequence(pop);
    seq.Append(engine::Tweens::Scale(t, engine::Vec3{2.5f, 3, 0}, 0.2f));
    seq.Append(engine::Tweens::Scale(t, engine::Vec3{1, 1, 0}, 0.3f));
    seq.SetEase(engine::Ease::OutQuad);
    // Only the scale changes before the rise begins, so the height read now still holds after the
    // delay.
    const float y = t->localPosition().y + 0.5f;
    engine::Tweens::LocalMoveY(t, y, 0.5f).SetDelay(0.7f).SetEase(engine::Ease::Linear);
    if (sr) {
        const engine::Ref<engine::GameObject> ref(pop);
        engine::Tweens::Fade(sr, 0.0f, 0.35f).SetDelay(0.95f).SetEase(engine::Ease::Linear).OnComplete([ref] {
            if (auto* go = ref.Get()) engine::Destroy(go);
        });
    } else {
        // Without a renderer there is no fade whose end could remove the pop, so it is timed to
        // the same moment: 0.95 + 0.35 = 1.3 s.
        engine::Destroy(pop, 1.3f);
    }
}

// The first outcome stands: once decided, later calls return false and change nothing, and Running
// is refused as an outcome. Callers can use the result to run their ending once.
bool GameScene::Decide(LevelState s) {
    if (Decided() || s == LevelState::Running) return false;
    state_ = s;
    if (s == LevelState::Quit) levelResult = 2;
    return true;
}

// True for a flagged win, a decided one, or a still undecided level whose win GetGameWinByChange
// already reports. After a loss or a quit that last question is not asked.
bool GameScene::WinUnderWay() { return isWin || state_ == LevelState::Won || (!Decided() && GetGameWinByChange()); }

void GameScene::OnClickBack() {
    // Once won, the win window books the win and leads to the lobby; before
    // that the button leaves without recording anything.
    if (WinUnderWay()) return;
    FrameworkServices::Entry().ChangeScene(ApplicationManager::LevelScene);
}

// Developer help: never in a release build, whatever shows the buttons.
void GameScene::OnClickWin() {
    if (ApplicationManager::appMode() == AppMode::Developing && !Decided()) GameWin();
}

void GameScene::OnClickLose() {
    if (ApplicationManager::appMode() == AppMode::Developing && !Decided()) GameOver();
}
