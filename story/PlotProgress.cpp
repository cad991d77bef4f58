/*
 * Drives the house page's progress panel: a bar showing how much of a plot is done, and two reward
 * bags that open at set shares of it. The page's hooks first call initShow, which fills the bar,
 * readies the bags and parks the panel off its shown place. ShowProgressOn then slides it in,
 * ScrollProgress runs the bar up, and ShowRewards opens a bag that has come due. StopProgress
 * slides the panel out and runs the caller's parked continuation. Bag index 0 or 1 selects the
 * entry in every per-bag array, and that order also fixes sprite frames and record keys.
 */
#include "story/PlotProgress.h"

#include <algorithm>

#include "engine/Log.h"
#include "engine/Tween.h"
#include "framework/ButtonAnimation.h"
#include "framework/RecordManager.h"
#include "framework/StringUtils.h"
#include "framework/UIManager.h"
#include "story/MissionMgr.h"
#include "story/PlotData.h"
#include "story/PlotHooks.h"
#include "story/PlotRewardWindow.h"
#include "story/PlotTables.h"

namespace {

constexpr const char* kBagNames[2] = {"Bag1", "Bag2"};
constexpr const char* kAnimNames[2] = {"Bag1Anim", "Bag2Anim"};
// Loops while a due bag waits to be opened; the open animation below plays once in its place.
constexpr const char* kLoopAnims[2] = {"libao1", "libao2"};
// The Complete handler in Awake compares against these names, so ShowRewards must play exactly
// these.
constexpr const char* kOpenAnims[2] = {"open1", "open2"};

}  // namespace

// ---- the hooks the house page calls: the panel when the page has one ------------------

void PlotHooks::ProgressInitShow(std::int32_t plot, std::int32_t total, std::int32_t done) {
    if (PlotProgress* panel = PlotProgress::Instance())
        // The shown place is where the template put the panel, kept from its
        // creation: the panel stands parked by now.
        panel->initShow(plot, total, done, panel->defaultX, panel->uimovelen, panel->uimoveduration);
}

// Without a panel the continuation runs at once, so the page goes on as if the show had ended.
void PlotHooks::ShowProgressOn(std::int32_t plot, std::function<void()> done) {
    if (PlotProgress* panel = PlotProgress::Instance())
        panel->ShowProgressOn(plot, std::move(done));
    else
        done();
}

// ---- rows and slots --------------------------------------------------------------------

std::vector<PlotBagReward> PlotProgress::BagRewards(std::int32_t plotId, std::int32_t bag) {
    using C = data::PlotRewardType;
    // Plots past 16 pay the bags of plot 16 (the table's rows 17 stand unread).
    const std::string key = (bag == 0 ? "A" : "B") + std::to_string(std::min(plotId, kLastRewardPlot));
    std::vector<PlotBagReward> out;
    if (!plottables::HasReward(key)) {
        engine::Log::Error("PlotProgress: no reward row ->" + key + "<-");
        return out;
    }
    // Each reward id column goes with its own count column; a row gives at most two rewards.
    const std::pair<C, C> places[] = {{C::Reward1, C::Number1}, {C::Reward2, C::Number2}};
    for (auto [rewardCol, countCol] : places) {
        const std::string& reward = plottables::Reward(key, rewardCol);
        // A blank reward cell means no reward and is skipped silently, while an unreadable one is
        // logged. Either way the other pair is still read.
        if (StringUtils::Trim(reward).empty()) continue;
        const auto id = StringUtils::ParseInt(reward);
        if (!id) {
            engine::Log::Error("PlotProgress: row ->" + key + "<- has the reward ->" + reward + "<-");
            continue;
        }
        const std::string& count = plottables::Reward(key, countCol);
        // A blank count becomes 0 and stays in the result; setRewards then keeps that slot hidden.
        const auto n = StringUtils::Trim(count).empty() ? std::optional<std::int32_t>(0) : StringUtils::ParseInt(count);
        if (!n) {
            engine::Log::Error("PlotProgress: row ->" + key + "<- has the count ->" + count + "<-");
            continue;
        }
        out.push_back({*id, *n});
    }
    return out;
}

// Maps a reward id to its child index in the bubble's "Props" row, so the order of those children
// matters. Ids 3 to 6 land in slots 4 to 7; an id without a slot gives -1, which setRewards skips.
int PlotProgress::SlotOf(std::int32_t rewardId) {
    switch (rewardId) {
        case 7: return 0;
        case 0: return 1;
        case 2: return 2;
        case 1: return 3;
        case 3: case 4: case 5: case 6: return rewardId + 1;
        case 9: return 8;
        default: return -1;
    }
}

// Id 7 counts time and takes the caller's unit: 30 with "m" reads "+30m". Any other id with 30
// reads "x30".
std::string PlotProgress::SlotLabel(std::int32_t rewardId, std::int32_t count, const char* minutes) {
    return rewardId == 7 ? "+" + std::to_string(count) + minutes : "x" + std::to_string(count);
}

// The plot number is not capped here as it is in BagRewards: plot 20 shows the rewards of row
// "A16" but keeps its own claim under "MissionBag1_20".
std::string PlotProgress::ClaimKey(std::int32_t plotId, std::int32_t bag) {
    return (bag == 0 ? "MissionBag1_" : "MissionBag2_") + std::to_string(plotId);
}

bool PlotProgress::Claimed(std::int32_t plotId, std::int32_t bag) {
    return RecordManager::GetBoolRecord(PlotData::Table, ClaimKey(plotId, bag), false);
}

// ---- life ------------------------------------------------------------------------------

void PlotProgress::Load(const nlohmann::json& p) {
    // A length or duration absent from the props leaves the member's present value standing.
    bagFrame_ = levelui::PathListProp(p, "bagFrame");
    tipFrame_ = levelui::PathListProp(p, "tipFrame");
    if (p.contains("uimovelen")) uimovelen = p["uimovelen"].get<float>();
    if (p.contains("uimoveduration")) uimoveduration = p["uimoveduration"].get<float>();
}

void PlotProgress::Awake() {
    s_instance.Set(this);
    engine::GameObject* me = gameObject();
    // Taken before initShow moves the panel, since ProgressInitShow later passes this value back
    // as the shown place.
    if (engine::RectTransform* r = rect()) defaultX = r->anchoredPosition().x;
    bar_ = engine::Ref<engine::Image>(levelui::Find<engine::Image>(me, "Bar"));
    // The callbacks below hold this reference and test it, because they may fire after the panel
    // is gone.
    engine::Ref<PlotProgress> self(this);
    for (int i = 0; i < 2; ++i) {
        engine::GameObject* bagObj = levelui::Resolve(me, kBagNames[i]);
        if (!bagObj) {
            engine::Log::Error("PlotProgress: no ->" + std::string(kBagNames[i]) + "<-");
            continue;
        }
        bags_[i] = engine::Ref<engine::Image>(bagObj->GetComponent<engine::Image>());
        buttons_[i] = engine::Ref<ButtonAnimation>(bagObj->GetComponent<ButtonAnimation>());
        // The bag's first child is taken as its bubble, whose own image is the tip frame. Slots
        // are stored in child order, the order SlotOf counts on.
        if (bagObj->transform()->childCount() > 0) {
            engine::GameObject* tip = bagObj->transform()->GetChild(0)->gameObject();
            bubbles_[i] = engine::Ref<engine::GameObject>(tip);
            tips_[i] = engine::Ref<engine::Image>(tip->GetComponent<engine::Image>());
            if (engine::GameObject* row = levelui::Resolve(tip, "Props"))
                for (int s = 0; s < kSlots && s < row->transform()->childCount(); ++s)
                    slots_[i][s] = engine::Ref<engine::GameObject>(row->transform()->GetChild(s)->gameObject());
        }
        if (ButtonAnimation* b = buttons_[i].Get())
            b->m_OnClick.Add([self, i] {
                if (self) self->OnBagClick(i);
            });
        anims_[i] = engine::Ref<engine::SkeletonGraphic>(levelui::Find<engine::SkeletonGraphic>(me, kAnimNames[i]));
        if (engine::SkeletonGraphic* anim = anims_[i].Get()) {
            // The looping animation completes on every round, so anything but the open animation
            // is ignored. When that one ends, the bag's still image returns, already carrying the
            // opened sprite set by ShowRewards.
            anim->state().Complete.Add([self, i](engine::TrackEntry& e) {
                if (!self || e.animationName() != kOpenAnims[i]) return;
                levelui::SetActive(self->anims_[i].Get() ? self->anims_[i]->gameObject() : nullptr, false);
                if (engine::Image* img = self->bags_[i].Get()) img->gameObject()->SetActive(true);
            });
            anim->gameObject()->SetActive(false);
        }
    }
    onRewarding = false;
}

void PlotProgress::OnDestroy() {
    // A show cut short by the page going away must still let its caller on.
    if (auto parked = std::move(parked_)) {
        // Emptied before the call, so a continuation that comes back into the panel can't be run
        // twice.
        parked_ = {};
        parked();
    }
}

engine::RectTransform* PlotProgress::rect() const {
    return dynamic_cast<engine::RectTransform*>(gameObject()->transform());
}

float PlotProgress::fill() const { return bar_ ? bar_->fillAmount() : 0.0f; }

// Frames lie in closed and opened pairs: bag 0 uses 0 and 1, bag 1 uses 2 and 3. A frame list that
// is too short leaves the sprite unchanged.
void PlotProgress::SetBagSprite(int i, bool opened) {
    engine::Image* img = bags_[i].Get();
    const std::size_t frame = static_cast<std::size_t>(2 * i + (opened ? 1 : 0));
    if (!img || frame >= bagFrame_.size()) return;
    img->SetSprite(bagFrame_[frame]);
    img->SetNativeSize();
}

// ---- set-up ----------------------------------------------------------------------------

void PlotProgress::initShow(std::int32_t plotId, std::int32_t processTotal, std::int32_t processNow,
                            float fLeftDefaultX, float fUIMoveLenght, float fduration) {
    currSceneId = plotId;
    // With no total given, both numbers come from MissionMgr, which writes the done count into
    // processNow. A total still at 0 gives an empty bar instead of a division by zero; 3 of 4
    // gives 0.75.
    if (processTotal <= 0) processTotal = MissionMgr::Instance().GetMissionPlotProgress(plotId, processNow);
    const float share = processTotal > 0 ? static_cast<float>(processNow) / static_cast<float>(processTotal) : 0.0f;
    if (engine::Image* b = bar_.Get()) b->SetFillAmount(share);
    engine::Log::Info("plotprogress:" + std::to_string(processNow) + " count:" + std::to_string(processTotal));
    setRewards(plotId);
    HideBags();
    freshBags(plotId);
    uimovelen = fUIMoveLenght;
    uimoveduration = fduration;
    engine::RectTransform* r = rect();
    // kNoPosition asks for the panel's present x as the shown place. That fits only while the
    // panel is not parked, or the offset would be subtracted a second time.
    defaultX = fLeftDefaultX == kNoPosition && r ? r->anchoredPosition().x : fLeftDefaultX;
    if (r) {
        // A slide still running would go on moving the panel away from its parked place.
        engine::Tweens::Kill(r);
        r->SetAnchoredPosition({defaultX - uimovelen, r->anchoredPosition().y});
    }
    onRewarding = false;
}

void PlotProgress::setRewards(std::int32_t plotId) {
    for (int i = 0; i < 2; ++i) {
        // Slots another plot's row showed must not stay in this plot's bubble.
        for (auto& s : slots_[i]) levelui::SetActive(s.Get(), false);
        for (const PlotBagReward& r : BagRewards(plotId, i)) {
            // Two rewards that share a slot would overwrite each other, the later one staying.
            const int s = SlotOf(r.id);
            if (s < 0) continue;
            engine::GameObject* slotObj = slots_[i][static_cast<std::size_t>(s)].Get();
            if (!slotObj) continue;
            levelui::SetText(levelui::Find<engine::Text>(slotObj, "Text"), SlotLabel(r.id, r.count, "m"));
            slotObj->SetActive(r.count > 0);
        }
        if (engine::Image* tip = tips_[i].Get(); tip && !tipFrame_.empty()) {
            tip->SetSprite(tipFrame_.front());
            tip->SetNativeSize();
        }
    }
}

void PlotProgress::freshBags(std::int32_t plotId) {
    for (int i = 0; i < 2; ++i) {
        const bool claimed = Claimed(plotId, i);
        SetBagSprite(i, claimed);
        if (ButtonAnimation* b = buttons_[i].Get()) b->ChangeStates(claimed ? BtnState::Disabled : BtnState::Nomal);
    }
}

void PlotProgress::HideBags() {
    for (auto& b : bubbles_) levelui::SetActive(b.Get(), false);
}

void PlotProgress::ShowBags() {
    for (auto& b : bubbles_) levelui::SetActive(b.Get(), true);
}

// ---- the show after a pass -------------------------------------------------------------

void PlotProgress::ShowProgressOn(std::int32_t plotId, std::function<void()> parked) {
    // Only one continuation can be parked, so an earlier caller is let on before its place is
    // taken.
    if (auto earlier = std::move(parked_)) earlier();
    parked_ = std::move(parked);
    onRewarding = true;
    // The mask window stays open for the whole show; StopProgress closes it.
    UIManager::OpenUIWindow(kMaskWindow);
    engine::RectTransform* r = rect();
    if (!r) {
        StopProgress();
        return;
    }
    engine::Ref<PlotProgress> self(this);
    engine::Tweens::AnchorPosX(r, defaultX, uimoveduration * 3.5f)
        .SetEase(engine::Ease::InOutElastic)
        .OnComplete([self, plotId] {
            if (!self) return;
            std::int32_t done = 0;
            const std::int32_t total = MissionMgr::Instance().GetMissionPlotProgress(plotId, done);
            // The bar still stands at the share it last showed, which is where the scroll starts
            // from.
            const float prev = self->fill();
            const float now = total > 0 ? static_cast<float>(done) / static_cast<float>(total) : 0.0f;
            bool reward = false;
            // Picks the one bag this show deals with: the second at a full bar, the first from
            // kBag1Due up to just below full, none under that. A jump straight to full therefore
            // shows only the second bag; an unclaimed first one can still be opened by a press.
            const int t = now >= 1.0f ? 1 : (now >= kBag1Due ? 0 : -1);
            if (t >= 0) {
                engine::SkeletonGraphic* anim = self->anims_[t].Get();
                engine::Image* img = self->bags_[t].Get();
                if (Claimed(plotId, t)) {
                    levelui::SetActive(anim ? anim->gameObject() : nullptr, false);
                    levelui::SetActive(img ? img->gameObject() : nullptr, true);
                } else {
                    if (anim) {
                        anim->gameObject()->SetActive(true);
                        anim->SetAnimation(0, kLoopAnims[t], true);
                    }
                    // The looping animation stands in for the still image, so the two are not
                    // drawn together.
                    levelui::SetActive(img ? img->gameObject() : nullptr, false);
                    reward = true;
                }
            }
            self->StartRoutine(self->ScrollProgress(plotId, now, prev, reward));
        });
}

engine::Routine PlotProgress::ScrollProgress(std::int32_t plotId, float now, float prev, bool reward) {
    co_await engine::NextFrame{};
    // Moves kStep per frame, so the time taken depends on the frame rate. If the share has not
    // grown, the loop is skipped.
    while (prev < now) {
        prev += kStep;
        if (engine::Image* b = bar_.Get()) b->SetFillAmount(prev);
        co_await engine::NextFrame{};
    }
    // The last step may overshoot, so the bar is set to the exact share. The bag is then chosen by
    // the same limits as in ShowProgressOn, and reward is true only if one of them was reached.
    if (engine::Image* b = bar_.Get()) b->SetFillAmount(now);
    if (reward)
        StartRoutine(ShowRewards(plotId, now >= kBag1Due && now < 1.0f ? 0 : 1));
    else
        StopProgress();
}

// Ends by opening the reward window and does not call StopProgress. During a show, the mask,
// onRewarding and the parked continuation therefore stay as they are until StopProgress runs.
engine::Routine PlotProgress::ShowRewards(std::int32_t plotId, int t) {
    co_await engine::NextFrame{};
    if (engine::Image* img = bags_[t].Get()) {
        // Swapped to the opened sprite while hidden, ready for the Complete handler to show it
        // again.
        SetBagSprite(t, true);
        img->gameObject()->SetActive(false);
    }
    if (engine::SkeletonGraphic* anim = anims_[t].Get()) {
        anim->gameObject()->SetActive(true);
        anim->SetAnimation(0, kOpenAnims[t], false);
    }
    // Gives the open animation a head start before the window covers it.
    co_await engine::WaitForSeconds{0.6f};
    UIManager::OpenUIAsync<PlotRewardWindow>([plotId, t](UIWindowBase* w, const ObjectArray&) {
        if (auto* window = dynamic_cast<PlotRewardWindow*>(w)) window->InitReward(plotId, t);
    });
}

void PlotProgress::StopProgress() {
    engine::RectTransform* r = rect();
    engine::Ref<PlotProgress> self(this);
    // The mask is closed even if the panel has gone meanwhile. The flag and parked_ are cleared
    // before the continuation runs, so it may start a new show without having its state wiped
    // afterwards.
    auto parkedNow = [self] {
        UIManager::CloseUIWindow(kMaskWindow, true);
        if (!self) return;
        self->onRewarding = false;
        if (auto parked = std::move(self->parked_)) {
            self->parked_ = {};
            parked();
        }
    };
    // Nothing can slide without a RectTransform, so the show ends at once and the caller is not
    // left waiting.
    if (!r) {
        parkedNow();
        return;
    }
    engine::Tweens::AnchorPosX(r, defaultX - uimovelen, uimoveduration).SetDelay(0.5f).OnComplete(parkedNow);
}

// ---- presses ---------------------------------------------------------------------------

void PlotProgress::OnBag1Click() { OnBagClick(0); }
void PlotProgress::OnBag2Click() { OnBagClick(1); }

// A press opens the bag only if the bar as drawn has reached its share and the bag is unclaimed
// for the plot last given to initShow. Otherwise it shows the bubble with the bag's contents.
void PlotProgress::OnBagClick(int i) {
    const float due = i == 0 ? kBag1Due : kBag2Due;
    if (fill() >= due && !Claimed(currSceneId, i))
        StartRoutine(ShowRewards(currSceneId, i));
    else
        levelui::SetActive(bubbles_[i].Get(), true);
}
