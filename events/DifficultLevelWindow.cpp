/*
 * Shows how many hard levels the player has passed, the pack being worked toward and the number of
 * packs waiting, and hands out the waiting ones in order. The static methods turn the stored level
 * and reward count into tiers and packs. A tap on the reward button credits a pack at once; what
 * follows is only show, running from OnClickReward through ShowPack, PackAnimationDone and
 * ShowContinue to the player's tap, then OnClickContinue and CloseMask. isClickReward, showReward
 * and isReward keep taps from starting a step out of turn, and rewardList carries the pack through
 * the whole sequence.
 */
#include "events/DifficultLevelWindow.h"

#include <algorithm>

#include "data/DataTables.h"
#include "data/UserData.h"
#include "data/UserDataDifficult.h"
#include "engine/Canvas.h"
#include "engine/Log.h"
#include "engine/RectTransform.h"
#include "engine/Resources.h"
#include "engine/Skeleton.h"
#include "engine/Tween.h"
#include "events/DifficultReward.h"
#include "framework/LanguageManager.h"
#include "framework/RecordManager.h"
#include "framework/StringUtils.h"
#include "framework/UIManager.h"
#include "level/LevelUI.h"
#include "level/PlayWindow.h"
#include "lobby/GameEntry.h"
#include "lobby/LevelSceneFX.h"
#include "lobby/LobbyServices.h"

namespace {

namespace T = engine::Tweens;
using Col = data::ConfigDifficultyType;

// Packs are earned at these counts of hard levels passed.
constexpr std::int32_t kPackAt[DifficultLevelWindow::kPacks] = {3, 7, 10, 15, 20};

// Boosters 1 to 6 and 9, 7 a life, 8 gold.
bool KnownReward(std::int32_t id) { return id >= 1 && id <= 9; }

// Reads one reward from an id column and a count column. Text that is no number, an id outside 1
// to 9 or a count of 0 or less gives nullopt, which Pack and CheckTable both treat as a bad cell.
std::optional<RewardObj> Cell(data::ConfigDifficultyKey key, Col id, Col num) {
    const auto& t = data::DataConfigDifficulty::Instance();
    const auto i = StringUtils::ParseInt(t.GetContentByKeyAndType(key, id));
    const auto n = StringUtils::ParseInt(t.GetContentByKeyAndType(key, num));
    if (!i || !n || !KnownReward(*i) || *n <= 0) return std::nullopt;
    return RewardObj(*i, *n);
}

// Keeps the image's tint and changes only alpha. img must not be null.
engine::Color WithAlpha(engine::Image* img, float a) {
    engine::Color c = img->color();
    c.a = a;
    return c;
}

}  // namespace

// ---- the ladder's numbers -------------------------------------------------------------------

DifficultLevelWindow::Tier DifficultLevelWindow::TierOf(std::int32_t passed) {
    // kPackAt rises, so the number of marks reached is also the index of the next one. With 8
    // passed, 3 and 7 are reached: earned is 2 and the goal is kPackAt[2], 10. From 20 on, earned
    // is 5 and the goal is 0, which Refresh tests before it divides.
    std::int32_t earned = 0;
    for (std::int32_t at : kPackAt)
        if (passed >= at) ++earned;
    return {earned, earned < kPacks ? kPackAt[earned] : 0};
}

// With 8 passed, two packs are earned and the strip shows pack 3. With 20 passed the sum would be
// 6, and min holds it at 5.
std::int32_t DifficultLevelWindow::StripPack(std::int32_t passed) {
    // Once the ladder is done there is nothing to work toward: the strip
    // keeps the last pack rather than naming a row the table does not have.
    return std::min(TierOf(passed).earned + 1, kPacks);
}

// Rows are named A1, A2 and so on, counted from 1. A missing row gives an empty list and a bad
// cell is left out while the other stays, so callers must cope with zero, one or two rewards.
std::vector<RewardObj> DifficultLevelWindow::Pack(std::int32_t pack) {
    std::vector<RewardObj> out;
    const auto key = data::DataConfigDifficulty::FindKey("A" + std::to_string(pack));
    if (!key) {
        engine::Log::Error("DifficultLevelWindow: ConfigDifficulty has no pack ->A" + std::to_string(pack) + "<-");
        return out;
    }
    for (const auto& [id, num] : {std::pair{Col::id1, Col::num1}, std::pair{Col::id2, Col::num2}}) {
        if (auto r = Cell(*key, id, num)) out.push_back(*r);
        else engine::Log::Error("DifficultLevelWindow: pack ->A" + std::to_string(pack) + "<- has a cell that is no reward");
    }
    return out;
}

// Tests each cell with the same Cell that Pack uses, so what passes here is also what gets paid.
// An empty result means that no fault was found.
std::vector<std::string> DifficultLevelWindow::CheckTable() {
    std::vector<std::string> faults;
    const auto& t = data::DataConfigDifficulty::Instance();
    if (t.dDataObj.size() != static_cast<std::size_t>(kPacks))
        faults.push_back("ConfigDifficulty has " + std::to_string(t.dDataObj.size()) + " packs, not 5");
    for (std::size_t k = 0; k < t.dDataObj.size(); ++k) {
        // The row's position is taken as its key, so this holds only while the key enum counts
        // from 0 in row order.
        const auto key = static_cast<data::ConfigDifficultyKey>(k);
        const std::string name(data::DataConfigDifficulty::KeyName(key));
        for (const auto& [id, num] : {std::pair{Col::id1, Col::num1}, std::pair{Col::id2, Col::num2}})
            if (!Cell(key, id, num))
                faults.push_back(name + " " + std::string(data::DataConfigDifficulty::ColumnName(id)) + ": ->" +
                                 t.GetContentByKeyAndType(key, id) + "," + t.GetContentByKeyAndType(key, num) +
                                 "<- is no reward id with a count above 0");
    }
    return faults;
}

// A stored count outside 0 to 5 is read as 0 but not rewritten here; OnClickReward corrects the
// record when the next pack is taken.
std::int32_t DifficultLevelWindow::TakenPacks() {
    const std::int32_t taken = UserDataDifficult::Instance().GetRewardCount();
    if (taken < 0 || taken > kPacks) {
        engine::Log::Warning("DifficultLevelWindow: stored ->RewardCount<- " + std::to_string(taken) +
                             " names no pack; read as 0");
        return 0;
    }
    return taken;
}

// With 15 passed, four packs are earned; if one is taken, three wait. max keeps the result at 0
// when the stored count is ahead of the level.
std::int32_t DifficultLevelWindow::WaitingPacks() {
    return std::max(TierOf(UserDataDifficult::Instance().GetUserLevel()).earned - TakenPacks(), 0);
}

// ---- the window ---------------------------------------------------------------------------------

void DifficultLevelWindow::OnInit() {
    const auto obj = [this](const char* n) { return engine::Ref<engine::GameObject>(GetObject(n)); };
    topTrs = obj("topTrs");
    difficultRewardObj = obj("difficultRewardObj");
    NomalImg = obj("NomalImg");
    MaxImg = obj("MaxImg");
    rewardNumObj = obj("rewardNumObj");
    norewardObj = obj("norewardObj");
    rewardMask = obj("rewardMask");
    playBtn = obj("playBtn");
    levelText = engine::Ref<engine::Text>(GetText("levelText"));
    nowLevelProgressText = engine::Ref<engine::Text>(GetText("nowLevelProgressText"));
    rewardNumText = engine::Ref<engine::Text>(GetText("rewardNumText"));
    rewardText = engine::Ref<engine::Text>(GetText("rewardText"));
    nowLevelProgress = engine::Ref<engine::Image>(GetImage("nowLevelProgress"));
    // The click handlers hold this Ref and test it first, so they do nothing once the window is
    // gone.
    const engine::Ref<DifficultLevelWindow> self(this);
    const auto bind = [this, self](const char* name, void (DifficultLevelWindow::*handler)()) {
        if (auto* b = GetButton(name))
            b->onClick.Add([self, handler] {
                if (self) (self.Get()->*handler)();
            });
    };
    bind("rewardBtn", &DifficultLevelWindow::OnClickReward);
    // rewardMask is both the dimmed layer and a button, so a tap on the layer itself moves the
    // reward show on.
    bind("rewardMask", &DifficultLevelWindow::OnClickContinue);
    bind("playBtn", &DifficultLevelWindow::OnClickPlayGame);
    bind("CloseBtn", &DifficultLevelWindow::OnClickClose);
}

void DifficultLevelWindow::OnOpen() {
    if (engine::GameObject* top = topTrs.Get())
        if (auto* rt = dynamic_cast<engine::RectTransform*>(top->transform()))
            T::AnchorPos(rt, engine::Vec2{0, GameEntry::GetFullWindow() ? -60.0f : -25.0f}, 0.01f);

    const std::int32_t passed = UserDataDifficult::Instance().GetUserLevel();
    // This is the pack still to be earned, not one that waits to be taken; OnClickReward picks
    // that one by the reward count.
    showrewardList = Pack(StripPack(passed));

    // The window may have been closed in the middle of a reward show. A leftover isClickReward
    // would make the reward button ignore taps, and a visible mask would cover the window.
    isClickReward = isReward = showReward = false;
    levelui::SetActive(rewardMask.Get(), false);
    if (engine::Text* label = rewardText.Get()) label->gameObject()->SetActive(false);
    if (engine::Image* dim = rewardMask ? rewardMask->GetComponent<engine::Image>() : nullptr)
        dim->SetColor(WithAlpha(dim, 0));
    levelui::SetActive(difficultRewardObj.Get(), false);

    // The copies made at the last opening go first, or the strip would grow with each one.
    for (auto& item : rewardTopList)
        if (engine::GameObject* go = item.Get()) engine::Destroy(go);
    rewardTopList.clear();
    // The hidden template stays in place as the source. Its copies go under the same parent and
    // are switched on one by one, as the template was switched off above.
    if (engine::GameObject* tpl = difficultRewardObj.Get()) {
        for (const RewardObj& r : showrewardList) {
            engine::GameObject* item = engine::Instantiate(*tpl, tpl->transform()->parent());
            if (!item) continue;
            item->SetActive(true);
            if (auto* reward = item->GetComponent<DifficultReward>()) reward->Init(r);
            rewardTopList.emplace_back(item);
        }
    }
    Refresh();
}

void DifficultLevelWindow::Refresh() {
    auto& ladder = UserDataDifficult::Instance();
    // Keeps the shown number and the bar within the ladder, even if the stored level lies below 0
    // or above the maximum.
    const std::int32_t passed = std::clamp(ladder.GetUserLevel(), 0, ladder.GetMaxLevel());
    const bool done = passed >= ladder.GetMaxLevel();
    levelui::SetActive(NomalImg.Get(), !done);
    levelui::SetActive(MaxImg.Get(), done);
    const Tier tier = TierOf(passed);
    // With 8 passed and a goal of 10 the text reads 8/10 and the bar stands at 0.8. The count runs
    // from the start of the ladder, not from the last pack. The goal test also guards the
    // division.
    if (!done && tier.goal > 0) {
        levelui::SetText(nowLevelProgressText.Get(), std::to_string(passed) + "/" + std::to_string(tier.goal));
        if (engine::Image* bar = nowLevelProgress.Get())
            bar->SetFillAmount(static_cast<float>(passed) / static_cast<float>(tier.goal));
    }
    const std::int32_t waiting = std::max(tier.earned - TakenPacks(), 0);
    levelui::SetActive(norewardObj.Get(), waiting == 0);
    levelui::SetActive(rewardNumObj.Get(), waiting != 0);
    levelui::SetText(rewardNumText.Get(), std::to_string(waiting));
    // OnClickPlayGame raises this flag; each Refresh takes it down again, so returning to the
    // window leaves hard-level mode.
    ladder.isDifficultLevel = false;
    levelui::SetText(levelText.Get(), levelui::TextWith("Play_title", std::to_string(ladder.GetUserSelectLevel())));
}

void DifficultLevelWindow::OnClickReward() {
    if (isClickReward) return;
    if (WaitingPacks() <= 0) {
        engine::Log::Info("DifficultLevelWindow: no pack waits");
        return;
    }
    auto& ladder = UserDataDifficult::Instance();
    // Packs are taken strictly in order, one per tap: with one taken this is pack 2. Any others
    // that wait need a tap of their own after the mask has closed.
    const std::int32_t pack = TakenPacks() + 1;
    rewardList = Pack(pack);
    // The count and the goods land together, here, whatever becomes of the
    // animation: a pack is never counted without its rewards nor paid twice.
    RecordManager::WriteGroup([&] {
        // A stored count outside the table restarts from the first pack.
        if (ladder.GetRewardCount() != pack - 1) RecordManager::SaveRecord(UserDataDifficult::c_table, "RewardCount", pack - 1);
        // The correction above must come first, because this call takes no number and works from
        // the stored count. A stored 9, for example, is read as 0, so pack is 1 and 0 is saved
        // before the count moves on.
        ladder.SetRewardCount();
        auto& user = UserData::Instance();
        for (const RewardObj& r : rewardList) {
            if (r.rewardID == 8) user.AddUserGold(r.rewardNum);
            else if (r.rewardID == 7) user.AddUserLife(r.rewardNum, "Level");
            else user.AddUserPropByID(r.rewardID, r.rewardNum);
        }
    });
    SendPackLogs();
    // isClickReward blocks another claim until CloseMask is done. showReward blocks the tap to
    // continue until ShowContinue has brought up the label. The Refresh that follows already shows
    // one pack fewer.
    isClickReward = showReward = true;
    Refresh();

    engine::GameObject* mask = rewardMask.Get();
    if (!mask) {
        showReward = false;
        return;
    }
    mask->SetActive(true);
    if (engine::Text* label = rewardText.Get()) label->gameObject()->SetActive(false);
    if (auto* dim = mask->GetComponent<engine::Image>()) T::Fade(dim, 0.8f, 0.2f);

    engine::GameObject* fx = engine::Instantiate(kPackFx, mask->transform());
    auto* sk = fx ? fx->GetComponentInChildren<engine::SkeletonBehaviour>(true) : nullptr;
    if (!sk) {
        // Without its effect the pack shows at once.
        if (fx) engine::Destroy(fx);
        // These are the two calls the animation would have made, in the same order, so the mask
        // can still be closed.
        ShowPack();
        PackAnimationDone();
        return;
    }
    packFx_ = engine::Ref<engine::GameObject>(fx);
    fx->transform()->SetPosition({0, 0, 0});
    fx->transform()->SetLocalScale({1, 1, 1});
    const engine::Ref<DifficultLevelWindow> self(this);
    // Both handlers are attached before the animation starts, so neither can miss its moment. The
    // boom event brings out the goods partway through, and the end of chu cleans up. Each checks
    // the Ref, since the window may go before the effect does.
    sk->state().Event.Add([self](engine::TrackEntry&, const engine::SkeletonEvent& e) {
        if (self && e.name == "boom") self->ShowPack();
    });
    sk->state().Complete.Add([self](engine::TrackEntry& entry) {
        if (self && entry.animationName() == "chu") self->PackAnimationDone();
    });
    sk->SetAnimation(0, "chu", false);
}

// Only draws what rewardList holds; the goods were credited in OnClickReward. Everything is
// created under the mask, because OnClickContinue shrinks and destroys the mask's children.
void DifficultLevelWindow::ShowPack() {
    engine::GameObject* mask = rewardMask.Get();
    if (!mask) return;
    if (engine::GameObject* boom = engine::Instantiate(kBoomFx, mask->transform())) {
        boom->transform()->SetPosition({0, 0, 0});
        boom->transform()->SetLocalScale({1, 1, 1});
        engine::Destroy(boom, 2.0f);
    }
    // The row is chosen by the number of items and the column by position: one sits at 0, two at
    // -120 and 120, three at -180, 0 and 180. With an empty list the loop does not run, so n - 1
    // is never used at n 0.
    static constexpr float kX[3][3] = {{0, 0, 0}, {-120, 120, 0}, {-180, 0, 180}};
    const std::size_t n = std::min<std::size_t>(rewardList.size(), 3);
    for (std::size_t i = 0; i < n; ++i) {
        engine::GameObject* item = engine::Instantiate(kRewardItem, mask->transform());
        if (!item) continue;
        item->transform()->SetLocalPosition({kX[n - 1][i], 0, 0});
        item->transform()->SetLocalScale({1, 1, 1});
        if (auto* canvas = item->GetComponent<engine::Canvas>()) canvas->SetSortingOrder(40);
        const RewardObj& r = rewardList[i];
        if (auto* reward = item->GetComponent<DifficultReward>()) reward->Init(r);
        if (auto* img = item->GetComponent<engine::Image>()) {
            img->SetSprite(DifficultReward::Icon(r.rewardID));
            img->SetNativeSize();
        }
        // As a child of the item, the spark shrinks with it and is destroyed with it.
        if (engine::GameObject* spark = engine::Instantiate(kSparkFx, item->transform())) {
            spark->transform()->SetLocalPosition({0, 0, 0});
            spark->transform()->SetLocalScale({1, 1, 1});
        }
    }
}

// Ends the effect and starts the wait for the player's tap. When the effect could not be played,
// packFx_ holds nothing from this pack and only the routine matters.
void DifficultLevelWindow::PackAnimationDone() {
    if (engine::GameObject* fx = packFx_.Get()) engine::Destroy(fx);
    packFx_ = {};
    StartRoutine(ShowContinue());
}

engine::Routine DifficultLevelWindow::ShowContinue() {
    co_await engine::WaitForSeconds{0.3f};
    // The label is set to scale 0 first, so it grows from nothing on each pack instead of
    // appearing at the size it had before.
    if (engine::Text* label = rewardText.Get()) {
        label->gameObject()->SetActive(true);
        label->transform()->SetLocalScale({0, 0, 0});
        T::Scale(label->transform(), 1.0f, 0.2f);
    }
    // From here on a tap on the mask counts. This stands outside the label test, so the show can
    // be ended even without a label.
    showReward = false;
}

void DifficultLevelWindow::OnClickContinue() {
    // Refuses a tap while the mask is already closing, while the pack is still coming out, or when
    // no pack was taken.
    if (isReward || showReward || !isClickReward) return;
    isReward = true;
    if (engine::GameObject* mask = rewardMask.Get()) {
        for (int i = 0; i < mask->transform()->childCount(); ++i) {
            engine::GameObject* child = mask->transform()->GetChild(i)->gameObject();
            // The destroy waits for the tween to end, so the child count does not change during
            // this loop. The Ref covers a child that goes earlier, such as the boom effect with
            // its own two-second timer.
            const engine::Ref<engine::GameObject> ref(child);
            T::Scale(child->transform(), 0.0f, 0.2f).OnComplete([ref] {
                if (ref) engine::Destroy(ref.Get());
            });
        }
    }
    if (engine::Text* label = rewardText.Get()) T::Scale(label->transform(), 0.0f, 0.2f);
    StartRoutine(CloseMask());
}

engine::Routine DifficultLevelWindow::CloseMask() {
    // The mask fades for 0.3 seconds and the items shrink for 0.2, so they are gone before the
    // mask is switched off.
    if (engine::Image* dim = rewardMask ? rewardMask->GetComponent<engine::Image>() : nullptr) T::Fade(dim, 0.0f, 0.3f);
    co_await engine::WaitForSeconds{0.3f};
    levelui::SetActive(rewardMask.Get(), false);
    // Credited when the pack was taken; this only flies it to the play button.
    if (LevelSceneFX* fx = LevelSceneFX::Instance()) fx->GiveProps(rewardList, 2, playBtn.Get(), gameObject());
    Refresh();
    // Cleared last, so the next waiting pack can be taken only after the mask is down and
    // rewardList has been handed to the flight.
    isClickReward = isReward = false;
}

// Reads rewardList, so it must run after OnClickReward has filled it. Each reward gets one entry
// in both logs.
void DifficultLevelWindow::SendPackLogs() {
    auto& shop = LevelServices::Shop();
    for (const RewardObj& r : rewardList) {
        shop.AliyunPropLog("difficultypack", "none", r.rewardID, r.rewardNum, 1);
        shop.OndelPropLog("resget", "prop_get_coincost", r.rewardID, r.rewardNum, true, "Prop");
    }
}

void DifficultLevelWindow::OnClickPlayGame() {
    auto& user = UserData::Instance();
    // Infinite life or at least one life opens the play window; otherwise the shop for lives
    // opens. No life is taken here. The flag is raised before the window opens, so code that runs
    // during the opening already finds it set.
    if (user.GetInfiniteLife() || user.GetUserLife() > 0) {
        UserDataDifficult::Instance().isDifficultLevel = true;
        UIManager::OpenUIWindow<PlayWindow>();
    } else {
        LevelServices::Shop().OpenBuyLivesWindow();
    }
    LobbyServices::Analytics().EventLog("challenge", "receive");
}

// There is no motion to wait for, so the callback is called at once and the routine ends.
// PauserAnim does the same, and ExitAnim only adds its log entry first.
engine::Routine DifficultLevelWindow::EnterAnim(UIAnimCallBack c, UICallBack cb, ObjectArray o) {
    c(this, cb, o);
    co_return;
}

engine::Routine DifficultLevelWindow::PauserAnim(UIAnimCallBack c, UICallBack cb, ObjectArray o) {
    c(this, cb, o);
    co_return;
}

engine::Routine DifficultLevelWindow::ExitAnim(UIAnimCallBack c, UICallBack cb, ObjectArray o) {
    LobbyServices::Analytics().EventLog("challenge", "close");
    c(this, cb, o);
    co_return;
}
