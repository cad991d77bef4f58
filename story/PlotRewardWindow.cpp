/*
 * Pays one reward bag and then shows what was paid. InitReward comes first: it credits the bag's
 * row and sets the claim key in one write group, and fills the slots, starts the show and arms the
 * closing timer only if that group really paid. From there the routine ShowLiBaoYanHua and the
 * timer run side by side, and the timer ends in OnClickClose and in PlotProgress::StopProgress.
 * The timer handle is the shared state that tells OnClose whether the window went early, in which
 * case OnClose parks the panel itself.
 */
#include "story/PlotRewardWindow.h"

#include "data/DataTables.h"
#include "data/UserData.h"
#include "engine/Log.h"
#include "engine/ParticleSystem.h"
#include "engine/Tween.h"
#include "framework/AudioPlayManager.h"
#include "framework/RecordManager.h"
#include "framework/SceneObjectManager.h"
#include "framework/UIManager.h"
#include "level/LevelUI.h"
#include "story/PlotData.h"
#include "story/PlotProgress.h"

// Binds as many slots as "Props" has children, up to nine. Slots beyond that stay empty
// references, which is why the later loops test each one before using it.
void PlotRewardWindow::OnInit() {
    libaoObj = engine::Ref<engine::GameObject>(GetObject("libaoObj"));
    titleImage = engine::Ref<engine::Image>(GetImage("titleImage"));
    if (engine::GameObject* r = GetObject("Props"))
        for (int s = 0; s < kSlots && s < r->transform()->childCount(); ++s)
            props[static_cast<std::size_t>(s)] = engine::Ref<engine::GameObject>(r->transform()->GetChild(s)->gameObject());
}

// Finds the row through the parent of the first slot that is still alive, so it returns null when
// no slot was bound.
engine::GameObject* PlotRewardWindow::row() const {
    for (const auto& p : props)
        if (p) return p->transform()->parent() ? p->transform()->parent()->gameObject() : nullptr;
    return nullptr;
}

bool PlotRewardWindow::InitReward(std::int32_t plotId, std::int32_t typ) {
    rewardlist.clear();
    const std::int32_t bag = typ != 0 ? 1 : 0;
    const std::vector<PlotBagReward> row = PlotProgress::BagRewards(plotId, bag);
    for (auto& p : props) levelui::SetActive(p.Get(), false);

    // The goods and the claim key land together or not at all, and a bag
    // whose key is already set (a second press, a second window) pays nothing.
    const std::string claimKey = PlotProgress::ClaimKey(plotId, bag);
    bool paid = false;
    RecordManager::WriteGroup([&] {
        // This return leaves only the lambda, so `paid` stays false and the branch after the group
        // handles the refusal.
        if (RecordManager::GetBoolRecord(PlotData::Table, claimKey, false)) return;
        UserData& user = UserData::Instance();
        for (const PlotBagReward& r : row) {
            // An entry with no slot to show it, or with a count of 0 or less, is not credited.
            if (r.count <= 0 || PlotProgress::SlotOf(r.id) < 0) continue;
            if (r.id == 0)
                user.AddUserGold(r.count);
            else if (r.id == 7)
                user.AddInfiniteLifeTime(static_cast<float>(r.count));
            else
                user.AddUserPropByID(r.id, r.count);
        }
        RecordManager::SaveRecord(PlotData::Table, claimKey, true);
        paid = true;
    });
    if (!paid) {
        engine::Log::Warning("PlotRewardWindow: ->" + claimKey + "<- was paid already");
        OnClickClose();
        // A progress show waiting on this window must still end.
        if (PlotProgress* panel = PlotProgress::Instance(); panel && panel->onRewarding) panel->StopProgress();
        return false;
    }

    // Second pass over the same row, reached only after the payment has been stored: it fills the
    // slots and writes the logs, and changes no balance.
    auto& shop = LevelServices::Shop();
    for (const PlotBagReward& r : row) {
        const int s = PlotProgress::SlotOf(r.id);
        if (s < 0) continue;
        engine::GameObject* slot = props[static_cast<std::size_t>(s)].Get();
        if (slot) {
            levelui::SetText(levelui::Find<engine::Text>(slot, "Text"), PlotProgress::SlotLabel(r.id, r.count, "min"));
            slot->SetActive(r.count > 0);
        }
        if (r.count <= 0) continue;
        if (r.id == 0) {
            shop.OndelPropLog("resget", "coin_get_decoration", kGoldLogId, r.count, true, "Gold");
        } else if (r.id != 7) {
            shop.OndelPropLog("resget", "prop_get_decoration", r.id, r.count, true, "Prop");
            // Only boosters enter rewardlist; gold (id 0) and unlimited minutes (id 7) are left
            // out.
            rewardlist.emplace_back(r.id, r.count);
        }
    }

    // The routine waits for the next frame before it tweens, so the small scale and the row's
    // place at -120 set below become the starting values of the show.
    StartRoutine(ShowLiBaoYanHua());
    for (auto& p : props)
        if (p && p->activeSelf()) p->transform()->SetLocalScale({0.45f, 0.45f, 0});
    levelui::SetLocal(this->row(), {0, -120, 0});

    // A timer left from an earlier call would close the window before the new 2.5 s are over.
    if (closeTimer_) Timer::DestroyTimer(closeTimer_);
    engine::Ref<PlotRewardWindow> self(this);
    closeTimer_ = Timer::DelayCallBack(kCloseAfter, [self] {
        if (!self) return;
        // The handle is cleared before closing, because OnClose takes a set handle to mean an
        // early close and would destroy this timer and stop the panel itself.
        self->closeTimer_ = {};
        self->OnClickClose();
        if (PlotProgress* panel = PlotProgress::Instance()) panel->StopProgress();
    });
    return true;
}

void PlotRewardWindow::OnClose() {
    if (closeTimer_) {
        // Closed before its own time (the scene went): the panel parks all the same.
        Timer::DestroyTimer(closeTimer_);
        closeTimer_ = {};
        if (PlotProgress* panel = PlotProgress::Instance()) panel->StopProgress();
    }
    if (engine::GameObject* fx = libaoYanhuaObj.Get()) engine::Destroy(fx);
    libaoYanhuaObj = {};
}

// Each visible slot pulses for 0.2 + 0.1 + 0.1 + 0.1 = 0.5 s and comes to rest at scale 1.2, while
// the row rises to 0 in 0.2 s. The fireworks start 0.45 s after the pulses begin, during the last
// of them, well inside the 2.5 s before the window closes.
engine::Routine PlotRewardWindow::ShowLiBaoYanHua() {
    co_await engine::NextFrame{};
    for (auto& p : props) {
        engine::GameObject* slot = p.Get();
        if (!slot || !slot->activeSelf()) continue;
        engine::Tweens::Sequence(slot)
            .Append(engine::Tweens::Scale(slot->transform(), 1.2f, 0.2f))
            .Append(engine::Tweens::Scale(slot->transform(), 1.35f, 0.1f))
            .Append(engine::Tweens::Scale(slot->transform(), 1.0f, 0.1f))
            .Append(engine::Tweens::Scale(slot->transform(), 1.2f, 0.1f));
    }
    if (engine::GameObject* r = row()) engine::Tweens::LocalMoveY(r->transform(), 0, 0.2f);
    co_await engine::WaitForSeconds{0.45f};
    engine::GameObject* parent = libaoObj.Get();
    engine::GameObject* fx = SceneObjectManager::CreateObject(kFireworks, parent ? parent->transform() : nullptr);
    if (!fx) {
        engine::Log::Error(std::string("PlotRewardWindow: no effect ->") + kFireworks + "<-");
    } else {
        fx->transform()->SetLocalPosition({30, -235, 0});
        fx->transform()->SetLocalScale({1, 1, 1});
        libaoYanhuaObj = engine::Ref<engine::GameObject>(fx);
        if (auto* ps = levelui::Find<engine::ParticleSystem>(fx, "ParticleLibaoYanHua")) ps->Play();
    }
    AudioPlayManager::PlaySFX2D(
        data::DataAudio::Instance().GetContentByKeyAndType(data::AudioKey::ui_buypig, data::AudioType::name), true, 1);
}
