// The level controller's specials that come without a move: the start
// bonuses (chosen boosters, the pre-level video, the win streak), the
// bonuses of a second and later continue, the gift bag's reward and the
// in-level advert box. While any of them runs the board takes no input.
#include <algorithm>
#include <cmath>

#include "board/mechanics/CandyChange.h"
#include "board/model/BoardServices.h"
#include "board/model/Candy.h"
#include "board/model/CandyGameManage.h"
#include "board/model/GameManage.h"
#include "board/model/LevelManage.h"
#include "board/skills/EffectManage.h"
#include "data/UserData.h"
#include "data/UserDataDifficult.h"
#include "engine/Camera.h"
#include "engine/Canvas.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Resources.h"
#include "engine/Selectable.h"
#include "engine/Skeleton.h"
#include "engine/Tween.h"
#include "framework/Common.h"
#include "framework/RecordManager.h"
#include "framework/SceneObjectManager.h"
#include "level/GameScene.h"
#include "level/GameSceneFX.h"
#include "level/GameSceneProp.h"
#include "level/GameSceneRole.h"
#include "level/GameSceneSetting.h"
#include "level/LevelServices.h"
#include "level/LevelUI.h"
#include "level/RaceLamp.h"

namespace {

// Runs each bonus as a coroutine: close the board's input flag, wait, drop specials, wait for the
// board to settle, open the flag again. The start, continue and gift-bag bonuses go through
// DropBonus one piece at a time, so each special is in place before the next piece is picked. The
// advert box works differently: a press takes the reel's kind, the video's result comes back
// through a callback, and an icon flies to a chosen piece before it changes. Work that outlasts a
// frame holds Ref handles and looks them up again, because pieces, icons and the scene can go in
// the meantime.
constexpr const char* kBoxTemplate = "UI/GameScene/AdsReward";
constexpr const char* kBoxPlace = "checkerboardads";

// The flag is plain on or off, not a count: one call with true opens the board however many calls
// closed it. Every path that closes it therefore has to reach its own reopening, including those
// where nothing drops. Without a board the call does nothing.
void SetInput(bool on) {
    if (auto* b = CandyGameManage::InstanceManage()) b->isInitGame = on;
}

// Level 12 gives "Level12AdsBtnShow". The test and the save in CheckShowAdsRewardBtn both build
// the key here, so they cannot drift apart.
std::string BoxShownKey(std::int32_t level) { return "Level" + std::to_string(level) + "AdsBtnShow"; }

engine::Vec3 ToScreen(engine::Vec3 world) {
    auto* cam = engine::Camera::main();
    return cam ? cam->WorldToScreenPoint(world) : world;
}

// The depth is set to 0 so that the result lies in the board's plane. With no camera both
// conversions hand the point back unchanged, which keeps a flight in one space from start to end.
engine::Vec3 ToWorld(engine::Vec3 screen) {
    auto* cam = engine::Camera::main();
    if (!cam) return screen;
    engine::Vec3 w = cam->ScreenToWorldPoint(screen);
    w.z = 0;
    return w;
}

// The callback is taken by value because the coroutine's frame has to own it across the wait; a
// reference to the caller's function could be dead by then.
engine::Routine AfterSeconds(float seconds, std::function<void()> fn) {
    co_await engine::WaitForSeconds{seconds};
    fn();
}

}  // namespace

// ---- the HUD parts -------------------------------------------------------------

void GameScene::PlaceHudParts() {
    auto* ui = levelui::Resolve(gameObject(), "UI");
    if (!ui) return;
    engine::GameObject* box = nullptr;
    for (const char* path : {GameSceneFX::Template, GameSceneRole::Template, GameSceneProp::Template,
                             GameSceneSetting::Template, kBoxTemplate}) {
        // A part that fails to load is only logged and the loop goes on, so one absent template
        // does not cost the level the rest of its HUD.
        auto* part = engine::Instantiate(path, ui->transform());
        if (!part) engine::Log::Warning("GameScene: no ->" + std::string(path) + "<-");
        // This compares addresses, not text. It works because the list holds the very constant it
        // is compared with; a copy of the same path would not be certain to match.
        if (path == kBoxTemplate) box = part;
    }
    // The character was asked for its first idle before it stood here.
    if (auto* role = GameSceneRole::Instance()) role->PlayAnim("static", "static");
    // Without the box both Refs stay null, and CheckShowAdsRewardBtn and OnClickAdRewardBtn then
    // return at once.
    if (!box) return;
    adsRewardBtn = engine::Ref<engine::GameObject>(levelui::Resolve(box, "adsRewardBtn"));
    popList = engine::Ref<engine::GameObject>(levelui::Resolve(box, "popList"));
    // The box starts hidden and appears only when CheckShowAdsRewardBtn finds its conditions met
    // during play.
    levelui::SetActive(adsRewardBtn.Get(), false);
    levelui::SetActive(popList.Get(), false);
    if (auto* b = levelui::Find<engine::Button>(box, "adsRewardBtn")) b->onClick.Add([this] { OnClickAdRewardBtn(); });
    if (auto* b = levelui::Find<engine::Button>(box, "popList")) b->onClick.Add([this] { OnClickAdRewardBtn(); });
}

SkillType GameScene::RandomRocket() {
    return engine::Random::Range(0, 1000) < 500 ? SkillType::SkillH : SkillType::SkillV;
}

// ---- dropping a bonus ----------------------------------------------------------

engine::Routine GameScene::DropBonus(SkillType type, bool& dropped) {
    // The outcome goes back through the reference, so the caller's variable must live until this
    // coroutine ends. The callers keep it in their own coroutine frame and await the drop, which
    // guarantees that. It turns true only after the piece has really changed.
    dropped = false;
    auto* board = GameManage::Instance();
    Candy* piece = board ? board->GetNoneCandy() : nullptr;
    if (!piece) {
        engine::Log::Info("GameScene: no plain piece takes the bonus " + std::to_string(static_cast<int>(type)));
        co_return;
    }
    if (auto* fx = EffectManage::Instance()) fx->PlayNewPropEff(piece);
    // The piece can be destroyed during the 0.4 seconds of the effect. The Ref then yields null,
    // nothing changes and dropped stays false.
    const engine::Ref<Candy> ref(piece);
    co_await engine::WaitForSeconds{0.4f};
    if (Candy* p = ref.Get()) {
        p->ChangeToSkill(type, true, false);
        dropped = true;
    }
}

// ---- the start bonuses -----------------------------------------------------------

void GameScene::CheckStartBonuses() {
    // The tutorial hands over once it has ended; a level without one starts
    // them as soon as play opens.
    if (isInit || startBonusesAsked_) return;
    auto* board = CandyGameManage::InstanceManage();
    if (!board || !board->isInitGame || BoardServices::Guide().isGuide()) return;
    // StepLevel-style repeated calls would otherwise ask again; the flag is set before InitProp so
    // that one opening of play leads to one request.
    startBonusesAsked_ = true;
    InitProp();
}

void GameScene::InitProp() {
    if (isInit) return;
    // Set before anything else, so a second call, from the tutorial or from CheckStartBonuses,
    // neither logs the level's start again nor pays the bonuses twice.
    isInit = true;
    LevelServices::Shop().AliyunLevelLog("enter", 0);
    LevelServices::Shop().OndelLevelLog("levelenter", 0);
    // With nothing chosen, no video and no streak to pay, nothing can drop:
    // play stays open rather than pausing for a fall that changes nothing.
    auto& user = UserData::Instance();
    // A ladder level pays chosen boosters and the video but no streak. This test has to agree with
    // what StartBonuses pays: a bonus known only there would be skipped whenever it was the only
    // one due.
    const bool ladder = UserDataDifficult::Instance().isDifficultLevel;
    const bool anything = user.GetSelectProp(1) || user.GetSelectProp(2) || user.GetSelectProp(3) || user.playGameAD ||
                          (!ladder && user.GetNowWinningStreak() >= 1);
    if (!anything) return;
    // Closed before the routine starts, because StartBonuses waits first and a move could
    // otherwise slip in during that time.
    SetInput(false);
    StartRoutine(StartBonuses());
}

engine::Routine GameScene::StartBonuses() {
    auto& user = UserData::Instance();
    auto& shop = LevelServices::Shop();
    co_await engine::WaitForSeconds{0.1f};
    BoardServices::Mechanics().FallingObject();
    co_await engine::WaitForSeconds{0.1f};
    bool any = false;
    for (std::int32_t id = 1; id <= 3; ++id) {
        if (!user.GetSelectProp(id)) continue;
        const SkillType type = id == 1 ? RandomRocket() : id == 2 ? SkillType::SkillT : SkillType::SkillC;
        bool dropped = false;
        co_await DropBonus(type, dropped);
        // A booster is used up, logged and counted only when it reached a piece. When no piece
        // could take it, the player keeps it.
        if (dropped) {
            any = true;
            user.DelUsePropByID(id);
            shop.AliyunPropLog("none", "leveconsume", id, 1, 0);
            shop.OndelPropLog("resuse", "prop_use_lv", id, 1, false, "Prop");
            ++dicUsePropCount[PropKey(id)];
        }
        // The choice is cleared whether or not the booster dropped, so it does not carry over as
        // still selected.
        user.UnSelectProp(id);
    }
    if (user.playGameAD) {
        // Cleared before the drop, so the video's reward is tried once even if no piece can take
        // it.
        user.playGameAD = false;
        const std::int32_t index = user.playGameADIndex;
        const SkillType type = index == 0 ? RandomRocket() : index == 1 ? SkillType::SkillT : SkillType::SkillC;
        bool dropped = false;
        co_await DropBonus(type, dropped);
        if (dropped) {
            any = true;
            // The log uses booster ids, which start at 1, while the index starts at 0: index 0 is
            // logged as 1, index 1 as 2 and any other as 3.
            shop.OndelPropLog("resget", "prop_get_vad", index == 0 ? 1 : index == 1 ? 2 : 3, 1, true, "Prop");
        }
    }
    // A ladder level ends here, before the streak, so it needs its own reopening of the input.
    if (UserDataDifficult::Instance().isDifficultLevel) {
        if (any) co_await engine::WaitForSeconds{0.6f};
        SetInput(true);
        co_return;
    }
    const std::int32_t streak = user.GetNowWinningStreak();
    // The first entry only fills the place of the rocket, which is drawn at random in the loop and
    // never read from this table.
    const SkillType streakBonus[] = {SkillType::None, SkillType::SkillT, SkillType::SkillC};
    // The streak adds up: 1 gives a rocket, 2 adds SkillT, 3 or more adds SkillC as well. A streak
    // of 0 gives nothing.
    for (std::int32_t i = 0; i < std::min<std::int32_t>(streak, 3); ++i) {
        bool dropped = false;
        co_await DropBonus(i == 0 ? RandomRocket() : streakBonus[i], dropped);
        any = any || dropped;
    }
    // A streak of at least 1 counts as use of the start bonuses even when no piece could take its
    // specials.
    if (any || streak >= 1) {
        shop.AddEvent(data::AdjustEventKey::EM1_front_tool_user);
        user.AddUseFrontPropNum();
        // An equality test, so a count already past five does not send the event again.
        if (user.GetFrontpropNum() == 5) shop.AddEvent(data::AdjustEventKey::EM1_front_tool_5times_user);
        co_await engine::WaitForSeconds{0.6f};
    }
    SetInput(true);
}

// ---- bought moves -------------------------------------------------------------------

engine::Routine GameScene::AddProp() {
    // Copied before the first wait, so the set of bonuses is fixed for this continue even if the
    // member changes while the routine sleeps.
    const std::int32_t n = buyMoveNum;
    // The first continue brings moves only.
    if (n <= 1) co_return;
    SetInput(false);
    co_await engine::WaitForSeconds{0.1f};
    BoardServices::Mechanics().FallingObject();
    co_await engine::WaitForSeconds{0.1f};
    bool dropped = false;
    // The steps add up with the number of continues: the second brings SkillF, the third SkillF
    // and a rocket, the fifth and later ones all four. Whether a drop succeeded is not looked at;
    // the next one is tried either way.
    if (n >= 2) co_await DropBonus(SkillType::SkillF, dropped);
    if (n >= 3) co_await DropBonus(RandomRocket(), dropped);
    if (n >= 4) co_await DropBonus(SkillType::SkillT, dropped);
    if (n >= 5) co_await DropBonus(SkillType::SkillC, dropped);
    co_await engine::WaitForSeconds{0.6f};
    SetInput(true);
}

// ---- the gift bag -----------------------------------------------------------------------

void GameScene::ADSRewardCallBack() {
    SetInput(false);
    if (auto* fx = GameSceneFX::Instance())
        if (auto* bag = fx->adsObj.Get()) engine::Destroy(bag);
    StartRoutine(GiftBagBonus());
}

engine::Routine GameScene::GiftBagBonus() {
    bool dropped = false;
    co_await DropBonus(SkillType::SkillC, dropped);
    co_await engine::WaitForSeconds{0.6f};
    // Reached also when DropBonus found no piece, so the board opens again in either case.
    SetInput(true);
}

// ---- the advert box -------------------------------------------------------------------------

bool GameScene::AdsBoxWanted(std::int32_t movesLeft, std::int32_t movesAtStart, std::int32_t goalTotal,
                             std::int32_t goalMissing) {
    // Whole-number tests, so 8 moves of 20 is exactly the 0.4 it reads as.
    if (movesAtStart <= 0 || goalTotal <= 0) return false;
    // Widened to 64 bits so that the multiplications by 10 cannot overflow.
    const std::int64_t left = movesLeft, start = movesAtStart, total = goalTotal, missing = goalMissing;
    // Both tests are cross-multiplied. With 30 moves at the start, 12 left passes (120 against
    // 120) and 13 does not. With 10 goal items, 3 missing is not enough (30 is not above 30),
    // while 4 is.
    return left * 10 <= start * 4 && missing * 10 > total * 3;
}

void GameScene::CheckShowAdsRewardBtn() {
    auto* box = adsRewardBtn.Get();
    // An active box ends the check early, so repeated calls cost little and do not log the display
    // again.
    if (!box || box->activeSelf()) return;
    auto& user = UserData::Instance();
    const std::int32_t level = user.GetUserSelectLevel();
    if (RecordManager::GetBoolRecord("GameData", BoxShownKey(level), false) || ShowedBag) return;
    if (LevelManage::GetDifficult(level) || LevelManage::GetVeryDifficult(level)) return;
    // The count rises with each started video, so the box can still appear at 0 or 1 and stays
    // away from 2 on.
    if (user.GetGameSceneAdNum() > 1) return;
    std::int32_t total = 0, missing = 0;
    GetAllTargetCount(total, missing);
    if (!AdsBoxWanted(LevelManage::Instance().iMove, iAliyunMoveNum, total, missing)) return;
    box->SetActive(true);
    levelui::SetActive(popList.Get(), true);
    LevelServices::Shop().AddEvent(data::AdjustEventKey::EM2_inlevel_video_ad_imp);
    LevelServices::Shop().OndelAdsLog("video", kBoxPlace, "show_button", "admob");
    ShowedBag = true;
    // Saved when the box appears, not when it is pressed, so an ignored box also counts as shown
    // for this level number.
    RecordManager::SaveRecord("GameData", BoxShownKey(level), true);
}

void GameScene::OnClickAdRewardBtn() {
    // One request at a time: the menu is hidden while a video is out.
    auto* menu = popList.Get();
    if (!menu || !menu->activeSelf() || rewardGet) return;
    auto* box = adsRewardBtn.Get();
    auto* reel = box ? box->GetComponentInChildren<RaceLamp>(true) : nullptr;
    // Taken at the press, since the reward is paid later and the reel's index may have changed by
    // then. Without a reel the kind is 0.
    AdRewardType = reel ? reel->currIndex : 0;
    rewardGet = false;
    menu->SetActive(false);
    // The video can outlast the scene. The callback holds a Ref instead of this and does nothing
    // once the controller is gone.
    const engine::Ref<GameScene> self(this);
    const bool started = LevelServices::Shop().PlayRewardVideo(kBoxPlace, [self](bool watched) {
        auto* g = self.Get();
        if (!g) return;
        if (watched) g->AdRewardBtnCallback();
        else g->OnAdRewardNotFinished();
    });
    if (!started) {
        // Nothing was shown, so nothing is paid and the day's count stays.
        ShowNoVideoTip();
        OnAdRewardNotFinished();
        return;
    }
    UserData::Instance().AddGameSceneAdNum(1);
}

void GameScene::OnAdRewardNotFinished() { StartRoutine(ShowBoxAgain()); }

engine::Routine GameScene::ShowBoxAgain() {
    co_await engine::WaitForSeconds{2.0f};
    // Tested again after the wait, because the reward may have been paid during those two seconds
    // and the box must then stay closed.
    if (rewardGet) co_return;
    levelui::SetActive(adsRewardBtn.Get(), true);
    levelui::SetActive(popList.Get(), true);
}

// The control point sits beside the line from start to end, pushed out by offset along the line's
// normal. A result 6 or more from the centre sideways is replaced by the zero point, which the
// caller then uses as the control point.
engine::Vec3 GameScene::CaluateAdsRewardFlyControl(engine::Vec3 b, engine::Vec3 e, float rate, float offset) {
    const float dx = e.x - b.x, dy = e.y - b.y;
    const float l = std::sqrt(dx * dx + dy * dy);
    // The same point twice has no side to bend to.
    if (!(l > 0)) return {0, 0, 0};
    // The normal's side depends on dx. From the origin, an end at (4, 0) or (-4, 0) bends the
    // curve upwards, while one at (2, 0) bends it downwards, because 2 is not above 2.5.
    const engine::Vec3 normal = dx > 2.5f ? engine::Vec3{-dy / l, dx / l, 0} : engine::Vec3{dy / l, -dx / l, 0};
    const engine::Vec3 m = Common::GetPosInLine(e, b, rate);
    const engine::Vec3 c{m.x + offset * normal.x, m.y + offset * normal.y, 0};
    if (std::fabs(c.x) >= 6) return {0, 0, 0};
    return c;
}

engine::Vec3 GameScene::CaluateAdsRewardFlyControl(engine::Vec3 b, engine::Vec3 e) {
    const float dx = e.x - b.x, dy = e.y - b.y;
    const float l = std::sqrt(dx * dx + dy * dy);
    // The curve's bend is looks only: it never moves the game's generator.
    const float rate = engine::LooksRandom::Range(0.49f, 0.51f);
    // The bend grows with the distance: a flight of length 4 is pushed out by 1.6 to 2.4.
    const float offset = engine::LooksRandom::Range(0.4f * l, 0.6f * l);
    return CaluateAdsRewardFlyControl(b, e, rate, offset);
}

void GameScene::AdRewardBtnCallback() {
    // A reward is paid once, whatever the advert side reports after it.
    if (rewardGet) return;
    rewardGet = true;
    levelui::SetActive(popList.Get(), false);
    // Folds every value other than 0 and 1 into 2, so kind is always a valid index for the
    // animation table below.
    const int kind = AdRewardType == 0 ? 0 : AdRewardType == 1 ? 1 : 2;
    SetInput(false);
    auto* box = adsRewardBtn.Get();
    engine::GameObject* icon = nullptr;
    if (auto* parent = targetParent.Get()) {
        try {
            // If the icon cannot be made, the error is logged and the reward goes on with a null
            // icon; FlyBoxReward then changes the piece without a flight.
            icon = SceneObjectManager::CreateObject("GameScene/GameObj/TargetObj", parent->transform());
        } catch (const std::exception& e) {
            engine::Log::Error(e.what());
        }
    }
    if (icon) {
        if (auto* canvas = icon->GetComponent<engine::Canvas>()) canvas->SetSortingOrder(99);
        icon->transform()->SetLocalScale({0, 0, 0});
        if (box) icon->transform()->SetPosition(box->transform()->position());
        if (auto* img = icon->GetComponent<engine::Image>()) img->SetSprite("Prop/00" + std::to_string(kind + 1));
    }
    const engine::Ref<GameScene> self(this);
    const engine::Ref<engine::GameObject> iconRef(icon);
    auto opened = [self, iconRef, kind] {
        if (auto* g = self.Get()) g->FlyBoxReward(iconRef.Get(), kind);
    };
    static constexpr const char* kOpen[] = {"open_tuoluo", "open_zhadan", "open_mofang"};
    auto* sk = box ? box->GetComponentInChildren<engine::SkeletonBehaviour>(true) : nullptr;
    // With no skeleton or a hidden box there is no animation to wait for, so the next step is
    // called directly. Otherwise the input closed above would wait for an end that may not come.
    if (!sk || !box->activeInHierarchy()) {
        opened();
        return;
    }
    sk->ClearTracks();
    auto entry = sk->SetAnimation(0, kOpen[kind], false);
    engine::WhenAnimationEnds(*this, *sk, entry, opened);
}

void GameScene::FlyBoxReward(engine::GameObject* icon, int kind) {
    levelui::SetActive(adsRewardBtn.Get(), false);
    auto* board = GameManage::Instance();
    std::vector<Candy*> candidates;
    if (board)
        for (Candy* p : board->CandyObjArray.All())
            if (p && p->GetIsNone() && p->candyType <= 5 && !board->GetTop(p->row, p->col)) candidates.push_back(p);
    // Input was closed before the box opened, so this exit must open it again and also remove the
    // icon that now has nowhere to fly.
    if (candidates.empty()) {
        engine::Log::Info("GameScene: no piece can take the advert box's reward");
        if (icon) engine::Destroy(icon);
        SetInput(true);
        return;
    }
    // The target uses the game's own generator, unlike the curve's bend. The draw comes after the
    // empty test, since it needs at least one candidate.
    Candy* target = candidates[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(candidates.size())))];
    const SkillType type = kind == 0 ? SkillType::SkillV : kind == 1 ? SkillType::SkillT : SkillType::SkillC;
    const engine::Ref<Candy> targetRef(target);
    const engine::Ref<GameScene> self(this);
    // The last step of every route with a target. It reopens the input even if the piece has gone,
    // and captures no pointer to the scene or the icon.
    auto finish = [targetRef, type, kind] {
        if (Candy* t = targetRef.Get()) {
            t->ChangeToSkill(type, false, false);
            LevelServices::Shop().OndelPropLog("resget", "prop_get_checkerboard", kind + 1, 1, true, "Prop");
        } else {
            engine::Log::Info("GameScene: the advert box's target left the board");
        }
        SetInput(true);
    };
    if (!icon) {
        finish();
        return;
    }
    if (auto* img = icon->GetComponent<engine::Image>()) img->SetNativeSize();
    auto* t = icon->transform();
    // The icon is placed in screen coordinates and the piece in world coordinates. The curve is
    // worked out in world space and each point is turned back to screen space as it is applied.
    const engine::Vec3 beginWorld = ToWorld(t->position());
    const engine::Vec3 targetWorld = target->transform()->position();
    const engine::Vec3 control = CaluateAdsRewardFlyControl(beginWorld, targetWorld);
    const float dist = std::hypot(targetWorld.x - beginWorld.x, targetWorld.y - beginWorld.y);
    // Distance over 6 plus 0.02 seconds for each row below 8: a distance of 3 to row 3 gives 0.5 +
    // 0.1 = 0.6 seconds. A distance that is not finite counts as 0, and the floor of 0.05 keeps
    // the tween's duration positive.
    const float d = std::max(0.05f, (std::isfinite(dist) ? dist : 0.0f) / 6 + static_cast<float>(8 - target->row) * 0.02f);

    // The scaling and the swing below each last 0.5 seconds and run side by side. The flight's
    // delay of 0.5 matches them, so changing one means changing the other.
    auto pop = engine::Tweens::Sequence(icon);
    pop.Append(engine::Tweens::Scale(t, 1.6f, 0.2f).SetEase(engine::Ease::OutQuad));
    pop.Append(engine::Tweens::Scale(t, 0.6f, 0.2f).SetEase(engine::Ease::OutQuad));
    pop.Append(engine::Tweens::Scale(t, 0.8f, 0.1f).SetEase(engine::Ease::OutQuad));
    auto turn = engine::Tweens::Sequence(icon);
    turn.Append(engine::Tweens::LocalRotate(t, {0, 0, 15}, 0.2f));
    turn.Append(engine::Tweens::LocalRotate(t, {0, 0, -15}, 0.2f));
    turn.Append(engine::Tweens::LocalRotate(t, {0, 0, 0}, 0.1f));

    const engine::Ref<engine::GameObject> iconRef(icon);
    engine::Tweens::Float(
        0, 1, d,
        [iconRef, beginWorld, control, targetRef](float u) {
            auto* go = iconRef.Get();
            if (!go) return;
            Candy* tg = targetRef.Get();
            // The end is read afresh on each update, so the icon follows a piece that moves. If
            // the piece is gone, the curve ends at its own starting point.
            const engine::Vec3 end = tg ? tg->transform()->position() : beginWorld;
            go->transform()->SetPosition(ToScreen(Common::Bezier2(beginWorld, control, end, u)));
        },
        icon)
        .SetDelay(0.5f)
        .SetEase(engine::Ease::InQuint);
    // Starts as the flight ends and takes 0.16 seconds, which is where the 0.66 of the next tween
    // comes from. The landing effect therefore plays before the piece changes.
    engine::Tweens::Scale(t, 1.0f, 0.16f).SetDelay(0.5f + d).SetEase(engine::Ease::OutQuad).OnComplete([targetRef] {
        auto* b = GameManage::Instance();
        Candy* tg = targetRef.Get();
        if (!b || !tg) return;
        if (auto* fx = engine::Instantiate("FXPre/UI/fx_ui_newProp/fx_ui_newProp2", b->FXObjParent.Get())) {
            fx->transform()->SetPosition(tg->transform()->position());
            engine::Destroy(fx, 2.0f);
        }
    });
    // With d at 0.6 the shrinking starts at 1.26 seconds, ends at 1.36, and finish runs at 1.56.
    engine::Tweens::Scale(t, 0.3f, 0.1f).SetDelay(0.66f + d).SetEase(engine::Ease::OutQuad).OnComplete([self, iconRef, finish] {
        if (auto* go = iconRef.Get()) engine::Destroy(go, 0.1f);
        // The wait runs on the scene, not on the icon, because the icon is destroyed after 0.1
        // seconds and the change comes after 0.2.
        if (auto* g = self.Get()) g->StartRoutine(AfterSeconds(0.2f, finish));
    });
}
