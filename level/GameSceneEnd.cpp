// The end of a level: the win with its cheer, the wait for a quiet board, the
// bonus phase that turns the moves left into rockets and fires every special,
// the win's records; and running out of moves, with the offer of more.
#include <algorithm>
#include <cmath>

#include "board/mechanics/RemoveManage.h"
#include "board/model/BoardServices.h"
#include "board/model/Candy.h"
#include "board/model/CandyGameManage.h"
#include "board/model/DataManage.h"
#include "board/model/GameManage.h"
#include "board/model/LevelManage.h"
#include "data/UserData.h"
#include "data/UserDataDifficult.h"
#include "engine/Camera.h"
#include "engine/Canvas.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "engine/Tween.h"
#include "framework/LanguageManager.h"
#include "framework/RecordManager.h"
#include "framework/SceneObjectManager.h"
#include "framework/StringUtils.h"
#include "level/DailyTaskFly.h"
#include "level/GameScene.h"
#include "level/LevelServices.h"
#include "level/LevelUI.h"

namespace {

constexpr std::int32_t kMovePoints = 3120;
constexpr std::int32_t kSpecialPoints = 120;
constexpr float kBonusMoveGap = 0.05f;
constexpr float kFireGap = 0.1f;
// How long the scene cheers when no cheer window is there to do it.
constexpr float kCheerSeconds = 1.6f;
constexpr const char* kBonusEffect = "GameScene/ChangeSkillByWin/ChangeSkillByWin";

CandyGameManage* Board() { return CandyGameManage::InstanceManage(); }

// Gold a won hard level pays: 10 for a very hard level, 5 for a hard one or
// the hard ladder, else 0.
std::int32_t HardLevelGold(std::int32_t level, bool ladder) {
    if (LevelManage::GetVeryDifficult(level)) return 10;
    if (LevelManage::GetDifficult(level) || ladder) return 5;
    return 0;
}

}  // namespace

std::int32_t GameScene::WinStarEntry(std::int32_t score, std::int32_t s2, std::int32_t s3) {
    if (score > s3) return 3;
    if (score > s2) return 2;
    return 1;
}

// ---- the win --------------------------------------------------------------------

void GameScene::GameWin() {
    // A level given up while its last icons flew stays given up.
    if (isWin || !Decide(LevelState::Won)) return;
    isWin = true;
    levelui::SetActive(adsRewardBtn.Get(), false);
    auto& user = UserData::Instance();
    auto& ladder = UserDataDifficult::Instance();
    const engine::Ref<GameScene> self(this);
    if (!LevelServices::EndWindows().OpenTipWin([self] {
            if (auto* g = self.Get()) g->TipWinEnd();
        }))
        StartRoutine(CheerStandIn());
    // The progress is cached before the win window commits it, so a win is
    // not lost when the game closes in between; the win is noted as owed with
    // it, so that a start that commits the cache books the whole win.
    RecordManager::WriteGroup([&] {
        if (ladder.isDifficultLevel) {
            ladder.AddCacheUserLevel(ladder.GetUserLevel() + 1);
        } else {
            const std::int32_t u = user.GetUserLevel();
            if (u < user.GetMaxLevel()) user.AddCacheUserLevel(u + 1);
            // At the last level the win leads to the next stage: that is what
            // the cache must hold, not the stage just played.
            else if (u == user.GetMaxLevel()) user.AddCacheUserStageLevel(user.GetUserStageLevel() + 1);
        }
        user.NoteOwedWin(ladder.isDifficultLevel, OwedStars());
        user.AddWinNumByLevel();
        // The level's ticket; the lobby flies it to its counter and leaves
        // it out until it lands.
        if (user.GetUserLevel() != user.GetMaxLevel()) {
            user.AddUserTicket(1);
            ++user.flyTicket;
        }
        const std::int32_t gold = HardLevelGold(user.GetUserSelectLevel(), ladder.isDifficultLevel);
        if (gold > 0) {
            addGold = gold;
            RecordManager::SaveRecord("UserData", "UserHardLevelRewardGold", gold);
            user.AddUserGold(gold);
            ladder.SetHardLvGetGold(true);
        }
    });
    roundCollect[4] = LevelManage::Instance().iMove;
}

engine::Routine GameScene::CheerStandIn() {
    BoardServices::Audio().PlaySFX2D(data::AudioKey::cheer);
    co_await engine::WaitForSeconds{kCheerSeconds};
    TipWinEnd();
}

void GameScene::TipWinEnd() {
    StartRoutine(CheckCandyNone());
    BoardServices::Scene().PlayAnim("succeed", "static");
}

bool GameScene::BoardIdle() const {
    auto* board = Board();
    // Planes in flight do not hold the board busy, but the level must not end
    // before they land.
    return !board || (board->CheckNone(false) && board->CheckAirPlaneNoFly());
}

void GameScene::BoardPass() {
    auto& mech = BoardServices::Mechanics();
    mech.FallingObject();
    mech.ChckShakeRemove();
}

engine::Routine GameScene::CheckCandyNone() {
    try {
        LevelServices::EndWindows().ShowInterstitial("InterstitialWin");
    } catch (const std::exception& e) {
        engine::Log::Info(std::string("interstitial: ") + e.what());
    }
    co_await engine::WaitForSeconds{0.1f};
    for (;;) {
        // The match pass stops with the win, so pieces a match marked while
        // they still fell would wait for it for ever: they go as they land.
        RemoveManage::Instance().WinCheckRemove();
        BoardPass();
        if (BoardIdle()) break;
        co_await engine::WaitForSeconds{0.2f};
    }
    StartRoutine(FlyTarget());
}

void GameScene::FlyTarget2() {
    auto* board = Board();
    if (!board) return;
    randomCandyList.clear();
    for (const auto& ref : board->AllCandies()) {
        Candy* c = ref.Get();
        // A piece under a Top (a curtain, a net) is never picked: the Top would
        // shield the rocket it became, and the bonus phase would wait for it.
        if (c && c->GetIsNone() && c->nowSkillType == SkillType::None && c->candyType >= 0 && c->candyType <= 5 &&
            !c->isWinRandomCandy && !board->GetTop(c->row, c->col))
            randomCandyList.push_back(ref);
    }
    if (randomCandyList.empty()) return;
    Candy* pick = randomCandyList[static_cast<std::size_t>(
                                      engine::Random::Range(0, static_cast<int>(randomCandyList.size())))]
                      .Get();
    if (!pick) return;
    pick->isWinRandomCandy = true;
    if (auto* parent = targetParent.Get())
        if (auto* fx = engine::Instantiate(kBonusEffect, parent->transform())) {
            fx->transform()->SetLocalScale({1, 0.1f, 0});
            fx->transform()->SetPosition(pick->transform()->position());
            engine::Destroy(fx, 0.8f);
        }
    pick->ChangeToSkill(engine::Random::Range(0, 100) <= 49 ? SkillType::SkillH : SkillType::SkillV, false, false);
}

engine::Routine GameScene::FlyTarget() {
    auto& user = UserData::Instance();
    // The ticket was credited with the win.
    if (user.GetUserLevel() != user.GetMaxLevel())
        LevelServices::Shop().OndelPropLog("resget", "decor_get_lv", 99, 1, true, "Ticket");
    levelui::SetActive(WinContinueBtn.Get(), true);
    levelui::SetText(txt_SkipTips.Get(), LanguageManager::GetTextByKey("TapToSkip"));
    // What the continues really gave, not five a continue.
    iAliyunUseMoveNum = iAliyunMoveNum + buyMoveTotal - iMoveNum;

    while (iMoveNum > 0) {
        --iMoveNum;
        levelui::SetText(moveText.Get(), std::to_string(iMoveNum));
        AddScore(SkillType::None, kMovePoints);
        FlyTarget2();
        if (clickWinContinue) {
            if (iMoveNum > 0)
                AddScore(SkillType::None, static_cast<std::int32_t>(std::min<std::int64_t>(
                                              std::int64_t{iMoveNum} * kMovePoints, INT32_MAX)));
            PlayWin();
            co_return;
        }
        co_await engine::WaitForSeconds{kBonusMoveGap};
    }

    // Row rockets first, then column rockets, then every other special, each
    // scan from the bottom row up and from the left.
    for (int pass = 0; pass < 3; ++pass) {
        for (int r = 0; r < DataManage::GribHeight; ++r) {
            for (int c = 0; c < DataManage::GribWidth; ++c) {
                if (clickWinContinue) {
                    PlayWin();
                    co_return;
                }
                auto* board = Board();
                Candy* p = board ? board->GetCandy(r, c) : nullptr;
                if (!p) continue;
                const SkillType s = p->nowSkillType;
                const bool fire = pass == 0 ? s == SkillType::SkillH : pass == 1 ? s == SkillType::SkillV : s != SkillType::None;
                if (!fire || board->GetTop(r, c)) continue;
                p->SetState(CandyState::WaitRemove, false);
                BoardServices::Mechanics().CheckRemove();
                BoardPass();
                co_await engine::WaitForSeconds{kFireGap};
            }
        }
    }
    BoardPass();
    co_await engine::WaitForSeconds{kBonusMoveGap};
    bool idle = false;
    for (;;) {
        if (idle || clickWinContinue) {
            PlayWin();
            co_return;
        }
        RemoveManage::Instance().WinCheckRemove();
        BoardPass();
        // Idle as BoardIdle, but read piece by piece below, so that a special a
        // Top holds does not count.
        auto* grid = Board();
        idle = !grid || (engine::Time::time() >= grid->delayTime && grid->CheckAirPlaneNoFly());
        if (auto* board = grid)
            for (const auto& ref : board->AllCandies()) {
                Candy* p = ref.Get();
                if (!p) continue;
                // A special under a Top cannot go off this round (the Top
                // shields it, and gives way at most once a move): it does not
                // hold the win, or the loop would never end.
                if (p->nowSkillType != SkillType::None && board->GetTop(p->row, p->col)) continue;
                if (!p->GetIsNone()) {
                    idle = false;
                } else if (p->nowSkillType != SkillType::None) {
                    p->isLock = false;
                    p->SetState(CandyState::WaitRemove, false);
                    idle = false;
                }
            }
        co_await engine::WaitForSeconds{kFireGap};
    }
}

void GameScene::WinContinue() {
    clickWinContinue = true;
    levelui::SetActive(WinContinueBtn.Get(), false);
}

void GameScene::PlayWin() {
    if (winPlayed_) return;
    winPlayed_ = true;
    auto& user = UserData::Instance();
    const auto& level = LevelManage::Instance();
    if (auto* board = Board())
        for (const auto& ref : board->AllCandies())
            if (Candy* p = ref.Get(); p && p->nowSkillType != SkillType::None) AddScore(SkillType::None, kSpecialPoints);
    levelui::SetActive(WinContinueBtn.Get(), false);
    const std::int32_t s1 = level.levelMasteryScore1, s2 = level.levelMasteryScore2, s3 = level.levelMasteryScore3;
    if (toScore > s3) user.SetNowStar(3);
    else if (toScore > s2) user.SetNowStar(2);
    else if (toScore > s1) user.SetNowStar(1);
    NoteWinStars();
    const std::int32_t d = user.GetDailyTaskIndex();
    roundCollect[5] = WinStarEntry(toScore, s2, s3);
    const std::int32_t lose = user.GetLoseNumByLevel();
    // The pass event names the level just won (the win window has not yet
    // moved the player on).
    LevelServices::Shop().PassLevel(UserDataDifficult::Instance().isDifficultLevel
                                        ? UserDataDifficult::Instance().GetUserSelectLevel()
                                        : user.GetUserSelectLevel());
    isLianSheng = true;
    user.SetLianShengState(true);
    user.AddMiniGardenWinNum(1);
    user.AddPaintColorWinNum(1);
    user.AddMyKitchenFoodInWin(1, 0);
    LevelServices::EndWindows().OpenWinWindow();
    levelResult = 1;
    user.AddDailyTaskNum(d, roundCollect, lose);
}

// ---- out of moves -----------------------------------------------------------------

void GameScene::GameOver() {
    if (isWin || Decided() || offerOpen_) return;
    if (GetGameWinByChange()) return;
    std::int32_t sum = 0;
    for (int i = 0; i < static_cast<int>(SlotCodes().size()); ++i)
        if (auto* t = targetNum[static_cast<std::size_t>(i)].Get()) sum += StringUtils::ParseInt(t->text()).value_or(0);
    const std::int32_t L = UserData::Instance().GetUserSelectLevel();
    const std::string tipKey = "ShowTipWindow_" + std::to_string(L);
    const std::int32_t best = RecordManager::GetIntRecord("GameData", tipKey, 0);
    if (best == 0 || best > sum) RecordManager::SaveRecord("GameData", tipKey, sum);
    if (LevelManage::GetDifficult(L) || LevelManage::GetVeryDifficult(L)) {
        const std::string failKey = "LevelFailNum_" + std::to_string(L);
        RecordManager::SaveRecord("GameData", failKey, RecordManager::GetIntRecord("GameData", failKey, 0) + 1);
    }
    offerOpen_ = true;
    const engine::Ref<GameScene> self(this);
    MoveOffer offer;
    offer.Continue = [self](std::int32_t moves, bool byVideo) {
        if (auto* g = self.Get()) g->AdThreeBtnCallback(moves, byVideo);
    };
    offer.Decline = [self] {
        if (auto* g = self.Get()) g->DeclineMoves();
    };
    LevelServices::EndWindows().OpenBuyMove(offer);
}

void GameScene::DeclineMoves() {
    offerOpen_ = false;
    if (Decide(LevelState::Lost)) levelResult = 2;
}

void GameScene::AdThreeBtnCallback(std::int32_t move, bool byVideo) {
    if (byVideo) ++buyMoveNumByAD;
    else ++buyMoveNumByCoin;
    const engine::Ref<GameScene> self(this);
    auto land = [self, move] {
        if (auto* g = self.Get()) {
            g->AddMoveRealive(move);
            g->RefreshMove(false);
        }
    };
    engine::GameObject* icon = nullptr;
    if (auto* parent = moveParent.Get()) {
        try {
            icon = SceneObjectManager::CreateObject(DailyTaskFly::kTemplate, parent->transform());
        } catch (const std::exception& e) {
            engine::Log::Error(e.what());
        }
    }
    if (!icon) {
        land();
        return;
    }
    auto* t = icon->transform();
    t->SetLocalScale({0, 0, 0});
    // The moves picture of the daily task's icon, with "+" and the moves.
    if (auto* fly = icon->GetComponent<DailyTaskFly>()) fly->SetStatu(3, move);
    // Its own canvas keeps it above the board and the goal bar in flight.
    auto* canvas = icon->GetComponent<engine::Canvas>();
    if (!canvas) canvas = icon->AddComponent<engine::Canvas>();
    canvas->SetOverrideSorting(true);
    // The icon rises from the middle of the screen.
    if (auto* cam = engine::Camera::main()) {
        const engine::Vec3 sp = cam->WorldToScreenPoint(cam->transform()->position());
        t->SetPosition({sp.x, sp.y, 0});
    }
    float d = 0;
    if (auto* cam = engine::Camera::main()) {
        const engine::Vec3 a = cam->ScreenToWorldPoint(t->position());
        const engine::Vec3 b = cam->ScreenToWorldPoint(moveParent->transform()->position());
        d = std::hypot(a.x - b.x, a.y - b.y);
    }
    const float time = (std::isfinite(d) ? d : 0.0f) / 8 + 0.1f;
    canvas->SetSortingOrder(FlightSortingOrder(time, engine::Time::time()));
    auto seq = engine::Tweens::Sequence(icon);
    seq.Insert(0, engine::Tweens::Scale(t, engine::Vec3{3, 3, 0}, 0.2f).SetEase(engine::Ease::OutQuad));
    seq.Insert(0.2f, engine::Tweens::Scale(t, engine::Vec3{1, 1, 0}, 0.2f).SetEase(engine::Ease::OutQuad));
    seq.Insert(0.4f, engine::Tweens::Scale(t, engine::Vec3{1.2f, 1.2f, 0}, 0.1f).SetEase(engine::Ease::OutQuad));
    seq.Insert(0, engine::Tweens::LocalRotate(t, {0, 0, 15}, 0.2f));
    seq.Insert(0.2f, engine::Tweens::LocalRotate(t, {0, 0, -15}, 0.2f));
    seq.Insert(0.4f, engine::Tweens::LocalRotate(t, {0, 0, 0}, 0.1f));
    if (auto* rect = icon->GetComponent<engine::RectTransform>())
        seq.Insert(0.5f, engine::Tweens::AnchorPos(rect, {0, 0}, time).SetEase(engine::Ease::OutQuad));
    seq.Insert(0.5f, engine::Tweens::Scale(t, engine::Vec3{2, 2, 0}, time / 2));
    seq.InsertCallback(0.5f + time / 2, [] { BoardServices::Audio().PlaySFX2D(data::AudioKey::target_fly); });
    seq.Insert(0.5f + time / 2, engine::Tweens::Scale(t, engine::Vec3{1, 1, 1}, time / 2));
    const engine::Ref<engine::GameObject> iconRef(icon);
    seq.InsertCallback(0.5f + time, [land, iconRef] {
        if (auto* go = iconRef.Get()) engine::Destroy(go);
        land();
    });
}

void GameScene::AddMoveRealive(std::int32_t move) {
    offerOpen_ = false;
    LevelManage::Instance().iMove = move;
    RefreshMove(false);
    ++buyMoveNum;
    buyMoveTotal += move;
    StartRoutine(AddProp());
    BoardServices::Scene().PlayAnim("AddMove", "static");
}
