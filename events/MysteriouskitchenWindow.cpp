/*
 * Runs the weekly kitchen window, from the pantry records to the served gift. initMyKitchenFoodNum
 * reads the records and draws the slots; OnClickReward does the paying, and all after it is show:
 * ShowCompound, GiveReward, GiftSequence, GiftLibaoDone, the player's tap, then GiftOpened with
 * RewardPicture and Fireworks side by side. isCanClickColse goes false when a dish is tapped on a
 * kitchen day and comes back in Fireworks, the chain's last step, so a change to the chain must
 * still lead there. The video ingredient goes through PayVideo, which needs no open window.
 */
#include "events/MysteriouskitchenWindow.h"

#include <algorithm>

#include "data/DataTables.h"
#include "data/DatedKeys.h"
#include "data/UserData.h"
#include "engine/Log.h"
#include "engine/ParticleSystem.h"
#include "engine/RectTransform.h"
#include "engine/Resources.h"
#include "engine/Tween.h"
#include "framework/AudioPlayManager.h"
#include "framework/RecordManager.h"
#include "framework/UIManager.h"
#include "level/LevelServices.h"
#include "level/PlayWindow.h"
#include "lobby/LevelSceneFX.h"
#include "lobby/LobbyServices.h"

namespace {

namespace T = engine::Tweens;
using weekly::Kill;
using weekly::SkeletonOf;
using weekly::Sound;

constexpr const char* kCookFx = "FXPre/UI/fx_mykitchen/meishizhizuo/meishizhizuo2";
constexpr const char* kGiftFx = "FXPre/UI/fx_mykitchen/fx_ui_chufanglibao/fx_ui_chufanglibao";
constexpr const char* kTitleFx = "FXPre/UI/fx_ui_yanliao/fx_ui_biaoti/fx_ui_biaoti";
constexpr const char* kGlowFx = "FXPre/UI/fx_ui_glow/fx_ui_glow2";
// Only the start of a path: Picture adds the slot number and the state letter.
constexpr const char* kPictures = "UI/MysteriouskitchenWindow/icon";

// A name without a key in the event table is dropped silently.
void Event(const char* name) {
    if (auto key = data::DataAdjustEvent::FindKey(name)) LevelServices::Shop().AddEvent(*key);
}

std::string N(std::int32_t v) { return std::to_string(v); }

// Week 12, slot 3 gives "KitchenFood_12_3" here and "12isGet_3" below. With the week in the key, a
// new week reads the defaults 0 and false, so no reset is needed.
std::string CountKey(std::int32_t week, std::int32_t slot) { return "KitchenFood_" + N(week) + "_" + N(slot); }
std::string HeldKey(std::int32_t week, std::int32_t slot) { return N(week) + "isGet_" + N(slot); }

// Sets the same local scale on the object and, by recursion, on everything under it. Scales
// multiply down the tree, so a value other than 1 would shrink or grow deeper children more.
void ScaleAll(engine::GameObject* go, float s) {
    if (!go) return;
    go->transform()->SetLocalScale({s, s, s});
    for (int i = 0; i < go->transform()->childCount(); ++i) ScaleAll(go->transform()->GetChild(i)->gameObject(), s);
}

}  // namespace

// ---- the kitchen's rules ---------------------------------------------------------------------

std::vector<std::int32_t> MysteriouskitchenWindow::Ingredients(std::int32_t dish) {
    // No ingredient appears in two dishes, so cooking one dish can't use up what another needs. An
    // unknown dish gives an empty list, which KitchenFoodCompound takes as not cookable.
    switch (dish) {
        case 1: return {1, 2};
        case 2: return {3, 4};
        case 3: return {5, 6};
        case 4: return {7, 8, 9};
        case 5: return {10, 11, 12};
        case 6: return {13, 14, 15};
        default: return {};
    }
}

MysteriouskitchenWindow::DishReward MysteriouskitchenWindow::RewardOf(std::int32_t dish) {
    // Dish 3, for example, gives one each of boosters 1, 2 and 4 and 15 minutes of unlimited
    // lives. An unknown dish gives nothing.
    switch (dish) {
        case 1: return {{}, 15};
        case 2: return {{2, 1}, 0};
        case 3: return {{1, 2, 4}, 15};
        case 4: return {{1, 2, 3}, 0};
        case 5: return {{1, 2, 3, 4}, 15};
        case 6: return {{1, 2, 3, 4, 5, 6}, 0};
        default: return {};
    }
}

std::string MysteriouskitchenWindow::Picture(std::int32_t slot, bool have, bool held) {
    // Slot 4 gives "icon4" while there is one, "icon4b" when it was held but is used up, and
    // "icon4a" when it was never held. With have true, held makes no difference.
    return kPictures + N(slot) + (have ? "" : held ? "b" : "a");
}

std::int32_t MysteriouskitchenWindow::FoodToFly() {
    const std::int32_t food = RecordManager::GetIntRecord(kTable, "KitchenFood_Fly", 0);
    // Zero is also the default of a missing record, so it means no ingredient and is not worth a
    // warning.
    if (food == 0) return 0;
    if (food < 1 || food > kIngredients) {
        engine::Log::Warning("Kitchen: stored ->KitchenFood_Fly<- " + N(food) + " names no ingredient; read as none");
        return 0;
    }
    return food;
}

std::string MysteriouskitchenWindow::TodayKey() {
    // The day is part of the key, so yesterday's flag simply stops being read and the video is on
    // offer again.
    return data::DatedKeys::TodayName("{date}_adReward", data::DateForm::YearMonthDay);
}

// ---- opening and the pantry -------------------------------------------------------------------

engine::GameObject* MysteriouskitchenWindow::FindNamed(const std::string& name) const {
    return WeeklyGuide::FindNamed(gameObject(), name);
}

void MysteriouskitchenWindow::OnInit() {
    const auto obj = [this](const std::string& n) { return engine::Ref<engine::GameObject>(FindNamed(n)); };
    const auto text = [this](const std::string& n) {
        engine::GameObject* go = FindNamed(n);
        return engine::Ref<engine::Text>(go ? go->GetComponent<engine::Text>() : nullptr);
    };
    guide.Find(gameObject());
    rewardObjs = obj("rewardObjs");
    adEndGameObj = obj("adEndGameObj");
    giftContinueObj = obj("giftContinueObj");
    UIMask = obj("UIMask");
    adButtonObj = obj("adButtonObj");
    tipText = text("tipText");
    paintCountTimeText = text("paintCountTimeText");
    for (std::int32_t k = 1; k <= kDishes; ++k) {
        // Dishes count from 1 in the child names and handlers, from 0 in the arrays.
        const auto at = static_cast<std::size_t>(k - 1);
        rewardObj[at] = obj("rewardObj" + N(k));
        tipObj.tips[at] = obj("tipObj" + N(k));
        engine::GameObject* dish = FindNamed("DishBtn" + N(k));
        btnSkes[at] = engine::Ref<engine::SkeletonBehaviour>(SkeletonOf(dish));
    }

    // The handlers can outlive the window, so they hold a Ref and test it instead of using this.
    const engine::Ref<MysteriouskitchenWindow> self(this);
    const auto bind = [this, self](const std::string& name, std::function<void(MysteriouskitchenWindow&)> f) {
        engine::GameObject* go = FindNamed(name);
        auto* b = go ? go->GetComponent<engine::Button>() : nullptr;
        // A missing button is logged and passed over, so the other buttons still get their
        // handlers.
        if (!b) {
            engine::Log::Error("MysteriouskitchenWindow: no button ->" + name + "<-");
            return;
        }
        b->onClick.Add([self, f] {
            if (self) f(*self.Get());
        });
    };
    for (std::int32_t k = 1; k <= kDishes; ++k) {
        // k is captured by value, since the loop variable is gone by the time of the click.
        bind("DishBtn" + N(k), [k](MysteriouskitchenWindow& w) { w.OnClickReward(k); });
        bind("tipObj" + N(k), [](MysteriouskitchenWindow& w) { w.OnClickHideHit(); });
    }
    bind("adEndGameObj", [](MysteriouskitchenWindow& w) { w.OnClickShowLibao(); });
    bind("adButtonObj", [](MysteriouskitchenWindow& w) { w.OnClickFreeADS(); });
    bind("guideButtonObj", [](MysteriouskitchenWindow& w) { w.OnClickShowGuide(); });
    bind("guideObj", [](MysteriouskitchenWindow& w) { w.OnClicCloseGuide(); });
    bind("playBtn", [](MysteriouskitchenWindow& w) { w.OnClickPlay(); });
    bind("tipBtn", [](MysteriouskitchenWindow& w) { w.ShowTip(); });
    // The close button is ignored while a dish is being cooked or served.
    bind("CloseBtn", [](MysteriouskitchenWindow& w) {
        if (w.isCanClickColse) w.OnClickClose();
    });
}

void MysteriouskitchenWindow::OnOpen() {
    s_instance.Set(this);
    // Read before initMyKitchenFoodNum, because the count and held keys of this window are built
    // from it until the next opening.
    currentWeek = UserData::GetCurrentWeek();
    levelui::SetActive(guide.continueObj.Get(), false);
    levelui::SetActive(UIMask.Get(), false);

    Time = data::DatedKeys::Today(data::DateForm::YearMonthDay);
    // The offer is hidden once today's ingredient is paid. The two events below count showings of
    // the button, so they are sent only when it is on show.
    if (RecordManager::GetBoolRecord(kTable, TodayKey(), false)) {
        levelui::SetActive(adButtonObj.Get(), false);
    } else {
        levelui::SetActive(adButtonObj.Get(), true);
        LevelServices::Shop().OndelAdsLog("video", kPlace, "show_button", "admob");
        Event("EM2_ingredients_video_ad_imp");
    }

    // The lookup by name is done once and kept for later openings; the first slot's entry stands
    // for the whole set.
    if (dicRoundImg.find("Round_Image1") == dicRoundImg.end()) {
        for (std::int32_t i = 1; i <= kSlots; ++i) {
            engine::GameObject* round = FindNamed("Round_Image" + N(i));
            engine::GameObject* num = FindNamed("Food_Text" + N(i));
            engine::GameObject* pic = FindNamed("Image_Food" + N(i));
            auto* numText = num ? num->GetComponent<engine::Text>() : nullptr;
            auto* picImage = pic ? pic->GetComponent<engine::Image>() : nullptr;
            // A slot lacking one of its three parts enters none of the maps, so code that reads
            // them has to expect a missing entry.
            if (!round || !numText || !picImage) {
                engine::Log::Error("error " + N(i));
                continue;
            }
            dicRoundImg["Round_Image" + N(i)] = engine::Ref<engine::GameObject>(round);
            dicTextNum["Food_Text" + N(i)] = engine::Ref<engine::Text>(numText);
            dicFoodImg["Image_Food" + N(i)] = engine::Ref<engine::Image>(picImage);
        }
    }
    // Needs currentWeek, the three maps and the dish skeletons, so it comes after all of them.
    initMyKitchenFoodNum();
    OnRefresh();
    // This key carries no week, so the guide opens by itself on the first opening ever and not
    // once a week.
    if (!RecordManager::GetBoolRecord(kTable, "GuideKitchenIsOpen", false)) {
        OnClickShowGuide();
        RecordManager::SaveRecord(kTable, "GuideKitchenIsOpen", true);
    }
    isComposing = false;
}

// Rebuilds kitchList from the records and redraws every slot. It runs on opening, after a failed
// try, when cooking starts and shortly after the dish is served.
void MysteriouskitchenWindow::initMyKitchenFoodNum() {
    kitchList.clear();
    // One entry more than there are slots, so that it can be indexed by slot number; entry 0 stays
    // unused. Ingredients come first in the loop, so their counts are in place when the dishes ask
    // for them.
    std::array<std::int32_t, kSlots + 1> counts{};
    for (std::int32_t i = 1; i <= kSlots; ++i) {
        const std::int32_t num = RecordManager::GetIntRecord(kTable, CountKey(currentWeek, i), 0);
        counts[static_cast<std::size_t>(i)] = num;
        const auto text = dicTextNum.find("Food_Text" + N(i));
        if (text != dicTextNum.end()) levelui::SetText(text->second.Get(), N(num));
        bool held = RecordManager::GetBoolRecord(kTable, HeldKey(currentWeek, i), false);
        const auto round = dicRoundImg.find("Round_Image" + N(i));
        engine::GameObject* badge = round != dicRoundImg.end() ? round->second.Get() : nullptr;
        const auto pic = dicFoodImg.find("Image_Food" + N(i));
        engine::Image* image = pic != dicFoodImg.end() ? pic->second.Get() : nullptr;
        if (i <= kIngredients) {
            // A used-up ingredient keeps its badge and shows 0, while one not yet found this week
            // has no badge.
            levelui::SetActive(badge, num != 0 || held);
            // The first draw that sees a count marks the ingredient as held for the week. Without
            // the mark it would fall back to the "a" picture once cooked away.
            if (num != 0 && !held) {
                RecordManager::SaveRecord(kTable, HeldKey(currentWeek, i), true);
                held = true;
            }
            if (image) image->SetSprite(Picture(i, num != 0, held));
        } else {
            levelui::SetActive(badge, false);
            // Slots 16 to 21 are dishes 1 to 6: slot 19 is dish 4, ready when ingredients 7, 8 and
            // 9 all have a count above 0.
            const std::int32_t k = i - kIngredients;
            bool ready = true;
            for (std::int32_t food : Ingredients(k)) ready = ready && counts[static_cast<std::size_t>(food)] > 0;
            // For a dish, held means it was tapped on a kitchen day, whether or not it could be
            // cooked; OnClickReward writes that mark.
            if (image) image->SetSprite(Picture(i, ready, held));
            engine::SkeletonBehaviour* sk = btnSkes[static_cast<std::size_t>(k - 1)].Get();
            if (sk) {
                if (ready) {
                    sk->SetAnimation(0, "loop", true);
                } else {
                    // Clearing the tracks stops the loop, and the setup pose then puts the dish at
                    // rest instead of leaving it in the middle of a movement.
                    sk->ClearTracks();
                    sk->SetToSetupPose();
                }
            }
            // The button's parent holds the ready mark as its second child.
            engine::GameObject* button = FindNamed("DishBtn" + N(k));
            engine::Transform* parent = button ? button->transform()->parent() : nullptr;
            if (parent && parent->childCount() > 1) parent->GetChild(1)->gameObject()->SetActive(ready);
        }
        // Pushed in slot order, so slot i lies at index i - 1. KitchenFoodCompound relies on that.
        kitchList.push_back({i, num});
    }
}

// ---- cooking -------------------------------------------------------------------------------------

bool MysteriouskitchenWindow::KitchenFoodCompound(std::int32_t k) const {
    // Asks whether dish k could be made from the counts last drawn, not from the records.
    // OnClickReward calls it after the ingredients are taken but before the pantry is redrawn;
    // after a redraw, a dish cooked from the last of an ingredient would read 0 and fail here.
    const std::vector<std::int32_t> foods = Ingredients(k);
    if (foods.empty()) return false;
    // Three places are enough for the largest dish, and -1 marks one not used: dish 1 is logged as
    // cal:[0,1,-1] to:16.
    std::int32_t pos[3] = {-1, -1, -1};
    for (std::size_t j = 0; j < foods.size(); ++j) pos[j] = foods[j] - 1;
    engine::Log::Info("Use Index:" + N(k) + " cal:[" + N(pos[0]) + "," + N(pos[1]) + "," + N(pos[2]) + "] to:" +
                      N(kIngredients + k));
    for (std::int32_t food : foods) {
        const auto at = static_cast<std::size_t>(food - 1);
        if (at >= kitchList.size() || kitchList[at].num <= 0) return false;
    }
    return true;
}

void MysteriouskitchenWindow::OnClickReward(std::int32_t k) {
    // A second tap while a dish is cooking would take ingredients again, so it is dropped. The
    // range check also covers ShowTip2, which turns k into an index without testing it.
    if (isComposing || k < 1 || k > kDishes) return;
    auto& user = UserData::Instance();
    // Outside the kitchen days nothing is cooked and nothing changes: the
    // dish only says what it is missing.
    if (!user.GetKitchenForLevelAct()) {
        ShowTip2(k);
        return;
    }
    // Both locks are set before anything is written. A failed try lifts them below; after a
    // success GiveReward lifts isComposing and Fireworks lifts isCanClickColse.
    isComposing = true;
    isCanClickColse = false;
    const std::int32_t week = currentWeek;
    bool cooked = false;
    // All ingredients are checked before the first one is taken, so a try that fails on the third
    // has not used up the first two.
    RecordManager::WriteGroup([&] {
        // The records decide, not the counts the window last drew.
        for (std::int32_t food : Ingredients(k))
            if (RecordManager::GetIntRecord(kTable, CountKey(week, food), 0) <= 0) {
                // Even a failed try marks the dish as held, which turns its picture from the "a"
                // to the "b" form at the redraw.
                RecordManager::SaveRecord(kTable, HeldKey(week, kIngredients + k), true);
                return;
            }
        // A dish lists no ingredient twice, so the test for more than 0 above guarantees that no
        // count drops below 0.
        for (std::int32_t food : Ingredients(k))
            RecordManager::SaveRecord(kTable, CountKey(week, food), RecordManager::GetIntRecord(kTable, CountKey(week, food), 0) - 1);
        const DishReward reward = RewardOf(k);
        for (std::int32_t id : reward.boosters) user.AddUserPropByID(id, 1);
        if (reward.lifeMinutes > 0) user.AddInfiniteLifeTime(static_cast<float>(reward.lifeMinutes));
        RecordManager::SaveRecord(kTable, HeldKey(week, kIngredients + k), true);
        // Set last, so it is true only when the whole group ran through.
        cooked = true;
    });
    // Nothing will be served, so the locks have to be lifted here before the hint is shown.
    if (!cooked || !KitchenFoodCompound(k)) {
        isCanClickColse = true;
        isComposing = false;
        ShowTip2(k);
        initMyKitchenFoodNum();
        return;
    }
    // Logged outside the write group, when the boosters are already credited. Minutes of unlimited
    // lives are not logged here.
    for (std::int32_t id : RewardOf(k).boosters)
        LevelServices::Shop().OndelPropLog("resget", "prop_get_recipe", id, 1, true, "Prop");
    ShowCompound(k);
}

void MysteriouskitchenWindow::ShowTip2(std::int32_t k) { tipObj.Show(static_cast<std::size_t>(k - 1), kTipTime); }

void MysteriouskitchenWindow::OnClickHideHit() { tipObj.Hide(); }

void MysteriouskitchenWindow::ShowCompound(std::int32_t k) {
    // Redraws first, so the ingredients just taken disappear before the cooking starts; the dish's
    // own text is overwritten after it, or the redraw would undo that.
    initMyKitchenFoodNum();
    // The dish shows as cooking until it is served.
    if (auto it = dicTextNum.find("Food_Text" + N(kIngredients + k)); it != dicTextNum.end())
        levelui::SetText(it->second.Get(), "1");
    levelui::SetActive(rewardObjs.Get(), true);
    for (auto& picture : rewardObj) levelui::SetActive(picture.Get(), false);
    levelui::SetActive(giftContinueObj.Get(), false);
    levelui::SetActive(UIMask.Get(), true);
    engine::GameObject* fx = engine::Instantiate(kCookFx, gameObject()->transform());
    engine::SkeletonBehaviour* sk = SkeletonOf(fx);
    // With no skeleton there is no completion to wait for, so the dish is served at once;
    // otherwise the locks would stay on.
    if (!sk) {
        if (fx) engine::Destroy(fx);
        GiveReward(k);
        return;
    }
    ScaleAll(fx, 1);
    // Reset for each dish, as the handler below counts from it.
    animCount = 0;
    const engine::Ref<MysteriouskitchenWindow> self(this);
    const engine::Ref<engine::GameObject> ref(fx);
    sk->state().Complete.Add([self, ref, k](engine::TrackEntry&) {
        if (!self) return;
        // The animation loops, and Complete fires at the end of each pass. The first is let go by,
        // the second ends the cooking, and the exact test keeps a later one from serving again.
        if (++self->animCount != 2) return;
        if (auto* s = SkeletonOf(ref.Get())) s->ClearTracks();
        if (ref) engine::Destroy(ref.Get());
        self->GiveReward(k);
    });
    // Started after the handler is added, so that no pass goes uncounted.
    sk->SetAnimation(0, "meishizhizuo", true);
}

void MysteriouskitchenWindow::GiveReward(std::int32_t k) {
    // Credited when the cooking began; this serves it.
    rewardIndex = k;
    const engine::Ref<MysteriouskitchenWindow> self(this);
    // The redraw replaces the "1" that ShowCompound put on the dish with the stored count.
    Timer::DelayCallBack(0.25f, [self] {
        if (!self) return;
        self->OnRefresh();
        self->initMyKitchenFoodNum();
    });
    // Closing stays locked until the fireworks are over, though the cooking itself ends here.
    isCanClickColse = false;
    isComposing = false;
    StartRoutine(GiftSequence());
}

// ---- the gift -------------------------------------------------------------------------------------

engine::Routine MysteriouskitchenWindow::GiftSequence() {
    co_await engine::NextFrame{};
    levelui::SetActive(rewardObjs.Get(), true);
    engine::GameObject* parent = adEndGameObj.Get();
    engine::GameObject* gift = parent ? engine::Instantiate(kGiftFx, parent->transform()) : nullptr;
    // Without a gift the steps that unlock the window will not run, so it is unlocked here.
    if (!gift) {
        levelui::SetActive(UIMask.Get(), false);
        isCanClickColse = true;
        co_return;
    }
    // Cleared for each new gift, or the tap on the second one would be ignored.
    giftTapped_ = false;
    animlibao = engine::Ref<engine::GameObject>(gift);
    engine::Transform* t = gift->transform();
    t->SetLocalPosition({0, 0, 0});
    t->SetLocalScale({30, 30, 30});
    // The three tweens follow one another through their delays: 0 to 0.15 s, 0.15 to 0.27 s and
    // 0.27 to 0.37 s. The wait of 0.47 s covers them with 0.1 s to spare, and the scale is then
    // set to 80.
    T::Scale(t, 115.0f, 0.15f).SetEase(engine::Ease::InCubic);
    T::Scale(t, 80.0f, 0.12f).SetDelay(0.15f).SetEase(engine::Ease::InCubic);
    T::Scale(t, 115.0f, 0.1f).SetDelay(0.27f).SetEase(engine::Ease::InCubic);
    co_await engine::WaitForSeconds{0.47f};
    // OnClose kills the gift, and then the pointer t must not be used after the wait.
    if (!animlibao) co_return;
    if (engine::GameObject* title = engine::Instantiate(kTitleFx, parent->transform())) {
        animlibaoTitle = engine::Ref<engine::GameObject>(title);
        title->transform()->SetLocalPosition({0, 500, 0});
        title->transform()->SetLocalScale({100, 100, 100});
        if (auto* sk = SkeletonOf(title)) sk->SetAnimation(0, "fx_ui_biaoti", false);
    }
    t->SetLocalScale({80, 80, 80});
    engine::SkeletonBehaviour* sk = SkeletonOf(gift);
    if (!sk) {
        GiftLibaoDone();
        co_return;
    }
    const engine::Ref<MysteriouskitchenWindow> self(this);
    // One handler serves both animations, told apart by name. OnClickShowLibao therefore only has
    // to start "open1" and the rest follows from here.
    sk->state().Complete.Add([self](engine::TrackEntry& e) {
        if (!self) return;
        if (e.animationName() == "libao1") self->GiftLibaoDone();
        else if (e.animationName() == "open1") self->StartRoutine(self->GiftOpened());
    });
    sk->SetAnimation(0, "libao1", false);
}

// The gift has landed: adds its glow and makes it ready for the tap. It is reached from the end of
// "libao1", or directly when the gift has no skeleton.
void MysteriouskitchenWindow::GiftLibaoDone() {
    engine::GameObject* gift = animlibao.Get();
    if (!gift) return;
    if (engine::GameObject* glow = engine::Instantiate(kGlowFx, gift->transform())) {
        libaoGrowObj = engine::Ref<engine::GameObject>(glow);
        glow->transform()->SetLocalPosition({0, 0, 0});
        glow->transform()->SetLocalScale({1, 1, 1});
        if (auto* ps = levelui::Find<engine::ParticleSystem>(glow, "ParticleLibaoGrow")) ps->Play();
    }
    Sound(data::AudioKey::ui_chest_open);
    Sound(data::AudioKey::ui_item_bag);
    const engine::Ref<MysteriouskitchenWindow> self(this);
    // About one frame at sixty a second. Then the continue mark appears and the mask goes, which
    // opens the gift to the player.
    Timer::DelayCallBack(1.0f / 60.0f, [self] {
        if (!self) return;
        if (engine::GameObject* mark = self->giftContinueObj.Get()) {
            mark->SetActive(true);
            WeeklyGuide::Pulse(mark, 0.05f, 1.5f);
        }
        levelui::SetActive(self->UIMask.Get(), false);
    });
}

void MysteriouskitchenWindow::OnClickShowLibao() {
    engine::GameObject* gift = animlibao.Get();
    // Taps before a gift exists, and further taps on the same gift, do nothing; a second one would
    // start the opening over.
    if (!gift || giftTapped_) return;
    giftTapped_ = true;
    levelui::SetActive(UIMask.Get(), true);
    // A gift without a skeleton never reports the end of "open1", so its opening is started by
    // hand.
    if (auto* sk = SkeletonOf(gift)) sk->SetAnimation(0, "open1", false);
    else StartRoutine(GiftOpened());
    Sound(data::AudioKey::ui_item_bag);
}

engine::Routine MysteriouskitchenWindow::GiftOpened() {
    Kill(libaoGrowObj);
    Kill(animlibao);
    levelui::SetActive(guide.continueObj.Get(), false);
    levelui::SetActive(giftContinueObj.Get(), false);
    co_await engine::WaitForSeconds{0.15f};
    levelui::SetActive(UIMask.Get(), true);
    // The two run side by side. The picture needs 0.25 + 1.25 + 0.35 = 1.85 s, and Fireworks hides
    // it after 2.5 s, so lengthening the one means lengthening the other.
    StartRoutine(RewardPicture());
    StartRoutine(Fireworks());
}

engine::Routine MysteriouskitchenWindow::RewardPicture() {
    co_await engine::WaitForSeconds{0.25f};
    if (rewardIndex < 1 || rewardIndex > kDishes) co_return;
    engine::GameObject* picture = rewardObj[static_cast<std::size_t>(rewardIndex - 1)].Get();
    if (!picture) co_return;
    picture->SetActive(true);
    picture->transform()->SetLocalScale({1, 1, 1});
    T::PunchScale(picture->transform(), {1.5f, 1.5f, 1.5f}, 1.25f, 2, 0.1f);
    co_await engine::WaitForSeconds{1.25f};
    // The picture may have gone during the wait, so the raw pointer is compared with the live Ref
    // before it is used again.
    if (picture == rewardObj[static_cast<std::size_t>(rewardIndex - 1)].Get() && rewardObj[static_cast<std::size_t>(rewardIndex - 1)])
        T::Scale(picture->transform(), 0.8f, 0.35f);
}

engine::Routine MysteriouskitchenWindow::Fireworks() {
    co_await engine::NextFrame{};
    libaoYanhuaObj = engine::Ref<engine::GameObject>(weekly::Fireworks(adEndGameObj.Get()));
    co_await engine::WaitForSeconds{2.5f};
    // Clears the whole serving away, and half a second later allows closing again.
    levelui::SetActive(rewardObjs.Get(), false);
    for (auto& picture : rewardObj) levelui::SetActive(picture.Get(), false);
    Kill(libaoYanhuaObj);
    Kill(animlibaoTitle);
    levelui::SetActive(UIMask.Get(), false);
    co_await engine::WaitForSeconds{0.5f};
    isCanClickColse = true;
}

void MysteriouskitchenWindow::ShowTip() {
    engine::Text* t = tipText.Get();
    if (!t) return;
    t->gameObject()->SetActive(true);
    // Pressing again during the tip must start it anew, so the old tweens are stopped before the
    // alpha and position are put back.
    T::Kill(t);
    T::Kill(t->transform());
    engine::Color c = t->color();
    c.a = 1;
    t->SetColor(c);
    if (auto* rt = dynamic_cast<engine::RectTransform*>(t->transform())) {
        rt->SetAnchoredPosition({33, 210});
        T::AnchorPos(rt, engine::Vec2{33, 280}, 1.0f);
    }
    const engine::Ref<engine::Text> ref(t);
    // The text rises for 1 s, then fades for 1 s, and is switched off after 2 s in all.
    T::Fade(t, 0.0f, 1.0f).SetDelay(1.0f).OnComplete([ref] {
        if (ref) ref->gameObject()->SetActive(false);
    });
}

// ---- the video ingredient -------------------------------------------------------------------------

void MysteriouskitchenWindow::OnClickFreeADS() {
    LobbyServices::Analytics().EventLog("freereward", "receive");
    Event("EM2_ingredients_video_ad_click");
    // The callback holds no pointer to this window; it looks for an open one when the video ends,
    // since that can be long after the click.
    LevelServices::Shop().PlayRewardVideo(kPlace, [](bool watched) {
        if (!watched) return;
        if (auto* w = UIManager::GetUI<MysteriouskitchenWindow>()) {
            w->VideoCallBack();
            return;
        }
        // The window went while the video played: the ingredient is still
        // the player's, once a day.
        MysteriouskitchenWindow::PayVideo();
    });
}

// The window closes whether or not anything was paid.
void MysteriouskitchenWindow::VideoCallBack() {
    if (PayVideo()) levelui::SetActive(adButtonObj.Get(), false);
    OnClickClose();
}

bool MysteriouskitchenWindow::PayVideo() {
    auto& user = UserData::Instance();
    // Built once, so the test and the write below use the same day even if midnight falls between
    // them.
    const std::string key = TodayKey();
    if (RecordManager::GetBoolRecord(kTable, key, false)) return false;
    // Leaves before the flag is written, so a refused ingredient does not use up the day.
    if (!user.GetKitchenForLevelAct()) {
        engine::Log::Info("Kitchen: the video's ingredient came after the kitchen closed");
        return false;
    }
    // The ingredient and the day's flag land together: a second reward of
    // the day, or one delivered again, finds the flag and pays nothing.
    RecordManager::WriteGroup([&] {
        RecordManager::SaveRecord(kTable, key, true);
        user.AddMyKitchenFoodInWin(1, 0);
    });
    // The flight is only show. Without the lobby effects or a stored ingredient it is left out,
    // and the payment still counts as made.
    if (LevelSceneFX* fx = LevelSceneFX::Instance())
        if (const std::int32_t food = FoodToFly(); food > 0) fx->AddMyKitchenReward(food, 1);
    return true;
}

// ---- the guide, the play button, the countdown ----------------------------------------------------

void MysteriouskitchenWindow::OnClickShowGuide() { guide.Show(*this); }

void MysteriouskitchenWindow::OnClicCloseGuide() { guide.Close(); }

void MysteriouskitchenWindow::OnClickPlay() { UIManager::OpenUIWindow<PlayWindow>(); }

void MysteriouskitchenWindow::Update() {
    // Refreshed with every update, so the countdown runs while the window is open.
    levelui::SetText(paintCountTimeText.Get(), UserData::Instance().GetKitchenTime());
}

void MysteriouskitchenWindow::OnClose() {
    // Removes what a serving may have left on show. With the gift gone, GiftSequence ends at its
    // check after the wait, and GiftLibaoDone and OnClickShowLibao return at once.
    tipObj.Hide();
    Kill(animlibao);
    Kill(animlibaoTitle);
    Kill(libaoGrowObj);
    Kill(libaoYanhuaObj);
}

bool MysteriouskitchenWindow::OnLobbyBackKey() {
    // Neither the guide nor a dish being served can be left by the back key.
    return guide.Showing() || !isCanClickColse;
}
