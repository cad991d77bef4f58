/*
 * Pays the garden gifts owed, then plays a show of what was paid. OnOpen runs Grant first, which
 * credits everything and leaves the stage, skin, flower and reward list for the show. Watered,
 * Grown and BoxStands then follow one another, each started by the end of the previous skeleton
 * animation, or called directly where that skeleton is missing. From there the player's tap takes
 * over: OnClickShowLibao opens the box and starts the timer that closes the window. Cutting the
 * show short changes no reward.
 */
#include "events/MiniGardenGiftWindow.h"

#include "data/UserData.h"
#include "engine/ParticleSystem.h"
#include "engine/Resources.h"
#include "engine/Skeleton.h"
#include "engine/Tween.h"
#include "events/WeeklyGuide.h"
#include "framework/RecordManager.h"
#include "framework/UIManager.h"
#include "level/LevelUI.h"
#include "lobby/LevelSceneFX.h"

namespace {

namespace T = engine::Tweens;
using weekly::Kill;
using weekly::SkeletonOf;
using weekly::Sound;

// Total wins at which stages 1 to 6 end. The position plus one is the stage, so an owed end of 16
// is found at index 2 and means stage 3. MiniGardenNewWindow.cpp holds the same six numbers, and
// the two must agree.
constexpr std::int32_t kEnds[6] = {3, 8, 16, 26, 38, 53};

engine::GameObject* Make(const char* path, engine::GameObject* parent, engine::Vec3 at) {
    if (!parent) return nullptr;
    engine::GameObject* go = engine::Instantiate(path, parent->transform());
    if (!go) return nullptr;
    go->transform()->SetLocalPosition(at);
    go->transform()->SetLocalScale({1, 1, 1});
    return go;
}

void PlayParticles(engine::GameObject* fx, const char* child) {
    if (auto* ps = fx ? levelui::Find<engine::ParticleSystem>(fx, child) : nullptr) ps->Play();
}

}  // namespace

// A stage outside 1..6, such as the 0 left when nothing was owed, gives no boosters and no life
// time but still a skin and a flower, so the show can run.
MiniGardenGiftWindow::Gift MiniGardenGiftWindow::GiftOf(std::int32_t s) {
    switch (s) {
        case 1: return {{}, 15, "libao1", "shuixian"};
        case 2: return {{1}, 0, "libao2", "meigui"};
        case 3: return {{1, 3}, 0, "libao3", "lanhua"};
        case 4: return {{1, 2}, 15, "libao4", "juhua"};
        case 5: return {{1, 2, 3}, 15, "libao5", "kangnaixin"};
        case 6: return {{1, 2, 3, 5, 6}, 0, "libao6", "yujinxiang"};
        default: return {{}, 0, "libao1", "shuixian"};
    }
}

void MiniGardenGiftWindow::OnInit() {
    engine::GameObject* root = gameObject();
    const auto obj = [root](const std::string& n) { return engine::Ref<engine::GameObject>(WeeklyGuide::FindNamed(root, n)); };
    jiaoshuiObj = obj("jiaoshuiObj");
    libaoObj = obj("libaoObj");
    titleImage = obj("titleImage");
    continueObj = obj("continueObj");
    for (int k = 1; k <= 6; ++k) rewardObj[static_cast<std::size_t>(k - 1)] = obj("rewardObj" + std::to_string(k));
    const engine::Ref<MiniGardenGiftWindow> self(this);
    if (auto* b = libaoObj ? libaoObj->GetComponent<engine::Button>() : nullptr)
        b->onClick.Add([self] {
            if (self) self->OnClickShowLibao();
        });
}

void MiniGardenGiftWindow::Grant() {
    for (auto& r : rewardObj) levelui::SetActive(r.Get(), false);
    rewardlist.clear();
    auto& user = UserData::Instance();
    std::vector<std::int32_t> paid;
    // Every stage end owed, and the disarm, in one write: a gift is paid
    // once, whatever happens to the show.
    RecordManager::WriteGroup([&] {
        paid = user.GetMiniGardenGiftsOwed();
        for (std::int32_t end : paid) {
            std::int32_t s = 0;
            for (int i = 0; i < 6; ++i)
                if (kEnds[i] == end) s = i + 1;
            // An end that is not in kEnds leaves s at 0, whose gift is empty, so it credits
            // nothing.
            const Gift gift = GiftOf(s);
            for (std::int32_t id : gift.boosters) user.AddUserPropByID(id, 1);
            if (gift.lifeMinutes > 0) user.AddInfiniteLifeTime(static_cast<float>(gift.lifeMinutes));
        }
        // One number settles the whole list: with ends 3 and 8 owed, 8 is saved. It belongs in the
        // same group as the credits, or a stop between the two could pay the same gifts twice.
        user.SaveMiniGardenGiftsPaid(paid.empty() ? 0 : paid.back());
    });
    stage = 0;
    // With 3 and 8 owed, stage ends up as 2 and rewardlist gathers the boosters of both stages,
    // here just booster 1 of stage 2. The 15 life minutes of stage 1 are credited but not listed,
    // so they do not fly.
    for (std::int32_t end : paid)
        for (int i = 0; i < 6; ++i)
            if (kEnds[i] == end) {
                stage = i + 1;
                for (std::int32_t id : GiftOf(stage).boosters) {
                    LevelServices::Shop().OndelPropLog("resget", "prop_get_garden", id, 1, true, "Prop");
                    rewardlist.emplace_back(id, 1);
                }
            }
    const Gift shown = GiftOf(stage);
    libaoIndex = shown.skin;
    flowerNmae = shown.flower;
}

void MiniGardenGiftWindow::OnOpen() {
    boxStanding_ = false;
    // Has to precede the show, because Watered plays the flower and Grown uses the skin chosen
    // here.
    Grant();
    levelui::SetActive(titleImage.Get(), false);
    levelui::SetActive(continueObj.Get(), false);
    engine::GameObject* can = Make("FXPre/UI/fx_ui_zhiwu/fx_ui_jiaoshui", jiaoshuiObj.Get(), {-139, 196, 0});
    animjiaoshui = engine::Ref<engine::GameObject>(can);
    engine::SkeletonBehaviour* sk = SkeletonOf(can);
    // No skeleton means no Complete event, so the next step is called at once; otherwise the show
    // would stop here with no box to tap.
    if (!sk) {
        Watered();
        return;
    }
    const engine::Ref<MiniGardenGiftWindow> self(this);
    sk->state().Complete.Add([self](engine::TrackEntry& e) {
        if (self && e.animationName() == "jiaoshui") self->Watered();
    });
    sk->SetAnimation(0, "jiaoshui", false);
}

void MiniGardenGiftWindow::Watered() {
    engine::GameObject* water = Make("FXPre/UI/fx_ui_zhiwu/fx_ui_shui", jiaoshuiObj.Get(), {0, 0, 0});
    particleObj = engine::Ref<engine::GameObject>(water);
    PlayParticles(water, "Particle System");
    Sound(data::AudioKey::minigarden_water);
    engine::GameObject* plant = Make("FXPre/UI/fx_ui_zhiwu/fx_ui_zhiwu", jiaoshuiObj.Get(), {43, -296, 0});
    animzhiwu = engine::Ref<engine::GameObject>(plant);
    engine::SkeletonBehaviour* sk = SkeletonOf(plant);
    if (!sk) {
        Grown();
        return;
    }
    const engine::Ref<MiniGardenGiftWindow> self(this);
    const std::string flower = flowerNmae;
    sk->state().Complete.Add([self, flower](engine::TrackEntry& e) {
        if (self && e.animationName() == flower) self->Grown();
    });
    sk->SetAnimation(0, flower, false);
    // The flower starts slowly, then grows at its pace.
    sk->timeScale = 0.2f;
    const engine::Ref<engine::SkeletonBehaviour> ref(sk);
    Timer::DelayCallBack(0.2f, [ref] {
        if (ref) ref->timeScale = 1;
    });
}

void MiniGardenGiftWindow::Grown() {
    Kill(particleObj);
    Kill(animzhiwu);
    Kill(animjiaoshui);
    levelui::SetActive(titleImage.Get(), true);
    levelui::SetActive(continueObj.Get(), true);
    engine::GameObject* box = Make("FXPre/UI/fx_ui_libao/fx_ui_libao", libaoObj.Get(), {0, 0, 0});
    animlibao = engine::Ref<engine::GameObject>(box);
    engine::SkeletonBehaviour* sk = SkeletonOf(box);
    if (!sk) {
        BoxStands();
        return;
    }
    sk->SetSkin(libaoIndex);
    const engine::Ref<MiniGardenGiftWindow> self(this);
    sk->state().Complete.Add([self](engine::TrackEntry& e) {
        if (self && e.animationName() == "fx_ui_libao") self->BoxStands();
    });
    sk->SetAnimation(0, "fx_ui_libao", false);
}

void MiniGardenGiftWindow::BoxStands() {
    // Keeps a repeated call from adding a second glow and playing the sounds again; the same flag
    // lets the tap through from here on.
    if (boxStanding_) return;
    boxStanding_ = true;
    engine::GameObject* glow = Make("FXPre/UI/fx_ui_glow/fx_ui_glow2", libaoObj.Get(), {0, 0, 0});
    libaoGrowObj = engine::Ref<engine::GameObject>(glow);
    PlayParticles(glow, "ParticleLibaoGrow");
    Sound(data::AudioKey::ui_chest_open);
    Sound(data::AudioKey::ui_item_bag);
}

void MiniGardenGiftWindow::OnClickShowLibao() {
    // The pending close timer doubles as the mark of an opened box: a second tap within the 2.5 s
    // would otherwise replay the opening and start another timer.
    if (!boxStanding_ || closeTimer_) return;
    levelui::SetActive(continueObj.Get(), false);
    Kill(libaoGrowObj);
    Kill(animlibao);
    if (stage >= 1)
        if (engine::GameObject* picture = rewardObj[static_cast<std::size_t>(stage - 1)].Get()) {
            picture->SetActive(true);
            picture->transform()->SetLocalScale({1, 1, 1});
            // The punch takes 1.25 s and the shrink to 0.8 waits just that long, then takes 0.35
            // s, so the picture rests after 1.6 s, before the close at 2.5 s.
            T::PunchScale(picture->transform(), {1.5f, 1.5f, 1.5f}, 1.25f, 2, 0.1f);
            T::Scale(picture->transform(), 0.8f, 0.35f).SetDelay(1.25f);
        }
    engine::GameObject* open = Make("FXPre/UI/fx_ui_libao/fx_ui_libao_open", libaoObj.Get(), {0, 0, 0});
    libaoOpenanim = engine::Ref<engine::GameObject>(open);
    PlayParticles(open, "ParticleLibaoOpen");
    StartRoutine(Fireworks());
    const engine::Ref<MiniGardenGiftWindow> self(this);
    closeTimer_ = Timer::DelayCallBack(kCloseAfter, [self] {
        if (!self) return;
        // Cleared before closing, so that OnClose finds no handle and does not destroy the timer
        // whose callback is running.
        self->closeTimer_ = {};
        // Paid on opening; this closes the window and flies the boosters.
        const std::vector<RewardObj> flown = self->rewardlist;
        UIManager::CloseUIWindow(self.Get(), true);
        if (LevelSceneFX* fx = LevelSceneFX::Instance(); fx && !flown.empty()) fx->GiveProps(flown, 1, nullptr, nullptr);
    });
}

engine::Routine MiniGardenGiftWindow::Fireworks() {
    co_await engine::WaitForSeconds{0.45f};
    Kill(libaoOpenanim);
    libaoYanhuaObj = engine::Ref<engine::GameObject>(weekly::Fireworks(libaoObj.Get()));
}

void MiniGardenGiftWindow::OnClose() {
    // If the window closes some other way first, the delayed close and the flight of boosters must
    // not follow.
    if (closeTimer_) Timer::DestroyTimer(closeTimer_);
    closeTimer_ = {};
}

