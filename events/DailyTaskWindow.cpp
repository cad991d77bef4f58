/*
 * Shows one day's task with its progress and two claims, and pays those claims. refresh loads the
 * day into currIndex, fetched and the count-up fields; Update plays the count-up, renews the time
 * text and calls refresh again when the schedule moves to a later day. Both claim handlers first
 * test fetched and Done, then end in the static Claim, which checks the stored data again before
 * it pays. Claim needs no window, so the video callback can pay even when this one has been
 * closed.
 */
#include "events/DailyTaskWindow.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "data/DataTables.h"
#include "data/DatedKeys.h"
#include "data/UserData.h"
#include "engine/Log.h"
#include "engine/RectTransform.h"
#include "engine/Time.h"
#include "engine/Tween.h"
#include "framework/LanguageManager.h"
#include "framework/RecordManager.h"
#include "framework/UIManager.h"
#include "level/LevelServices.h"
#include "lobby/LevelScene.h"
#include "lobby/LevelSceneFX.h"

namespace {

namespace T = engine::Tweens;

constexpr const char* kTable = "DailyTaskData";
constexpr const char* kPlace = "vaddailytask";
// The kinds are used as bits: Claim tests the stored state with &, so a state of 1 still leaves
// the video claim open, while 3 closes both.
constexpr std::int32_t kClaimNormal = 1, kClaimVideo = 2;

// A name that FindKey does not find sends nothing and logs nothing.
void Event(const char* name) {
    if (auto key = data::DataAdjustEvent::FindKey(name)) LevelServices::Shop().AddEvent(*key);
}

// Type 0 is gold, which Claim pays with AddUserGold. Other types build the path from their number,
// so 3 gives Prop/target_icon_3a.
std::string RewardIcon(std::int32_t type) {
    return type == 0 ? "Prop/007" : "Prop/target_icon_" + std::to_string(type) + "a";
}

void PlaceButton(engine::GameObject* button, float x) {
    if (!button) return;
    engine::Vec3 p = button->transform()->localPosition();
    p.x = x;
    p.y = DailyTaskWindow::kClaimY;
    button->transform()->SetLocalPosition(p);
}

}  // namespace

// The date is part of the record's name, so the flag that Claim saves gets a new name when the
// date changes and nothing has to be reset.
std::string DailyTaskWindow::FinishKeyToday() {
    return data::DatedKeys::TodayName("Finish_{date}", data::DateForm::MonthDay);
}

void DailyTaskWindow::Load(const nlohmann::json& props) {
    UIWindowBase::Load(props);
    targetBFrames = levelui::PathListProp(props, "targetBFrames");
    targetSFrames = levelui::PathListProp(props, "targetSFrames");
}

void DailyTaskWindow::OnInit() {
    const auto text = [this](const char* n) { return engine::Ref<engine::Text>(GetText(n)); };
    const auto image = [this](const char* n) { return engine::Ref<engine::Image>(GetImage(n)); };
    const auto obj = [this](const char* n) { return engine::Ref<engine::GameObject>(GetObject(n)); };
    titleTxt = text("titleTxt");
    tip = text("tip");
    coinText = text("coinText");
    progress = text("progress");
    time = text("time");
    tipText = text("tipText");
    targetBig = image("targetBig");
    targetProgress = image("targetProgress");
    rewardImg = image("rewardImg");
    progressBar = image("progressBar");
    completed = obj("completed");
    uncompleted = obj("uncompleted");
    claimNormal = obj("claimNormal");
    claimAds = obj("claimAds");
    const engine::Ref<DailyTaskWindow> self(this);
    // The handler runs through a Ref that is checked at the click, so a click that comes after the
    // window is gone does nothing.
    const auto bind = [this, self](const char* name, void (DailyTaskWindow::*handler)()) {
        if (auto* b = GetButton(name))
            b->onClick.Add([self, handler] {
                if (self) (self.Get()->*handler)();
            });
    };
    bind("claimNormal", &DailyTaskWindow::OnNormalClaim);
    bind("claimAds", &DailyTaskWindow::OnAdsClaim);
    bind("tipBtn", &DailyTaskWindow::ShowTip);
    bind("CloseBtn", &DailyTaskWindow::OnClickClose);
}

void DailyTaskWindow::OnOpen() {
    s_instance.Set(this);
    refresh();
}

void DailyTaskWindow::refresh() {
    Event("EM2_dailyeventl_video_ad_imp");
    auto& user = UserData::Instance();
    currIndex = user.GetDailyTaskIndex();
    if (currIndex < 0) {
        engine::Log::Info("DailyTaskWindow: the schedule has not started (day " + std::to_string(currIndex) +
                          "); day 0 is shown");
        // C++ keeps the sign of a remainder, so -1 % 7 would be -1 and name no task; 0 keeps the
        // lookups below in range.
        currIndex = 0;
    }
    // Texts and pictures repeat every seven days, while progress and claim state go by the full
    // index: day 9 shows task 2 but has its own records.
    const std::int32_t d = currIndex % 7;
    const auto [now, need] = user.CheckDailyProgress(currIndex);
    fetched = user.GetDailyTaskFetched(currIndex);
    // Must be read before the save on the next line replaces it. Since the save happens here and
    // not at the end of the count-up, the same gain is animated once, even if the window closes
    // halfway.
    const std::int32_t prev = user.GetDailyTaskPrevProgress(currIndex, 0);
    user.SaveDailyTaskPrevProgress(currIndex, now, 0);

    // A list with no entry for this day gives an empty path, and the image then keeps the sprite
    // it has.
    const auto frame = [d](const std::vector<std::string>& frames) {
        return static_cast<std::size_t>(d) < frames.size() ? frames[static_cast<std::size_t>(d)] : std::string();
    };
    if (engine::Image* big = targetBig.Get(); big && !frame(targetBFrames).empty()) {
        big->SetSprite(frame(targetBFrames));
        big->SetNativeSize();
    }
    if (engine::Image* small = targetProgress.Get(); small && !frame(targetSFrames).empty()) {
        small->SetSprite(frame(targetSFrames));
        small->SetNativeSize();
    }
    levelui::SetText(titleTxt.Get(), LanguageManager::GetTextByKey("DailyTask_title" + std::to_string(d)));
    levelui::SetText(tip.Get(), LanguageManager::GetTextByKey("DailyTask_task" + std::to_string(d)));
    std::int32_t type = 0;
    const std::int32_t count = user.GetDailyTaskRewardNum(d, type);
    levelui::SetText(coinText.Get(), "+" + std::to_string(count));
    if (engine::Image* icon = rewardImg.Get()) {
        icon->SetSprite(RewardIcon(type));
        icon->SetNativeSize();
    }

    // A claimed button is moved far to the side instead of being switched off, and the one still
    // open takes the middle. Any other state leaves both where they are.
    switch (fetched) {
        case 0:
            PlaceButton(claimNormal.Get(), -155);
            PlaceButton(claimAds.Get(), 150);
            break;
        case 1:
            PlaceButton(claimNormal.Get(), -1550);
            PlaceButton(claimAds.Get(), -2);
            break;
        case 2:
            PlaceButton(claimNormal.Get(), -2);
            PlaceButton(claimAds.Get(), 1500);
            break;
        default: break;
    }

    beginTarget = endTarget = target = 0;
    add = 0;
    // With prev 2, now 9 and need 5 the text starts at 2/5 with the bar at 0.4, and Update counts
    // from 2 to 5, because the end is capped at need. Without a gain, or when need was already
    // reached last time, the final value shows at once. A need of 0 gives a full bar instead of a
    // division by zero.
    if (prev < now && prev < need) {
        ShowProgress(prev, need, need > 0 ? static_cast<float>(prev) / static_cast<float>(need) : 1.0f);
        beginTarget = prev;
        endTarget = std::min(now, need);
        target = need;
    } else {
        const std::int32_t shown = std::min(now, need);
        ShowProgress(shown, need, need > 0 ? static_cast<float>(shown) / static_cast<float>(need) : 1.0f);
    }

    const bool done = now >= need;
    levelui::SetActive(uncompleted.Get(), !done);
    levelui::SetActive(completed.Get(), done);
    if (done) LevelServices::Shop().OndelAdsLog("video", kPlace, "show_button", "admob");
}

void DailyTaskWindow::ShowProgress(std::int32_t shown, std::int32_t need, float fill) {
    levelui::SetText(progress.Get(), std::to_string(shown) + "/" + std::to_string(need));
    if (engine::Image* bar = progressBar.Get()) bar->SetFillAmount(fill);
}

void DailyTaskWindow::Update() {
    // One unit takes 0.15 seconds, and add holds the fraction of the current one. A frame advances
    // by at most one unit and carries the surplus over. At beginTarget 2, add 0.5 and target 5 the
    // bar stands at 0.5, so it glides while the number steps.
    if (beginTarget < endTarget) {
        add += engine::Time::deltaTime() * 6.6666665f;
        if (add >= 1) {
            add -= 1;
            ++beginTarget;
        }
        const float fill = target > 0 ? (add + static_cast<float>(beginTarget)) / static_cast<float>(target) : 1.0f;
        ShowProgress(beginTarget, target, std::min(fill, 1.0f));
    }
    // The count-up above needs every frame; the time text and the day check run on each sixth one.
    if (++idx % 6 != 0) return;
    auto& user = UserData::Instance();
    levelui::SetText(time.Get(), user.GetDailyTaskTime());
    // A window left open past midnight shows the new day's task.
    if (user.GetDailyTaskIndex() > currIndex) refresh();
}

// Reads the progress again instead of keeping the result of refresh, so progress made while the
// window is open counts.
bool DailyTaskWindow::Done() const {
    const auto [now, need] = UserData::Instance().CheckDailyProgress(currIndex);
    return now >= need;
}

bool DailyTaskWindow::Claim(std::int32_t index, std::int32_t kind) {
    auto& user = UserData::Instance();
    if (index < 0) index = 0;
    std::int32_t type = 0;
    const std::int32_t count = user.GetDailyTaskRewardNum(index, type) * (kind == kClaimVideo ? 2 : 1);
    bool paid = false;
    // The checks sit inside the group, so an early return writes nothing and leaves paid false.
    // paid is read right after the call, so this relies on the group running its body before it
    // returns.
    RecordManager::WriteGroup([&] {
        const auto [now, need] = user.CheckDailyProgress(index);
        if (now < need || (user.GetDailyTaskFetched(index) & kind) != 0) return;
        if (type == 0) user.AddUserGold(count);
        else user.AddUserPropByID(type, count);
        user.SetDailyTaskFetched(index, kind);
        RecordManager::SaveRecord(kTable, FinishKeyToday(), true);
        paid = true;
    });
    if (!paid) {
        engine::Log::Info("DailyTaskWindow: claim " + std::to_string(kind) + " of day " + std::to_string(index) +
                          " is not due");
        return false;
    }
    auto& shop = LevelServices::Shop();
    LevelSceneFX* fx = LevelSceneFX::Instance();
    if (type == 0) {
        shop.OndelPropLog("resget", "coin_get_dailytask", 8, count, true, "Gold");
        if (fx) {
            // The counter counts up to the new total as the coins land.
            if (LevelScene* lobby = LevelScene::Instance())
                levelui::SetText(lobby->Top_GoldText.Get(), std::to_string(user.GetUserGold() - count));
            fx->AddGold2(count);
        }
    } else {
        shop.OndelPropLog("resget", "prop_get_dailytask", type, count, true, "Prop");
        if (fx) fx->GiveProps({RewardObj(type, count)}, 1, nullptr, nullptr);
    }
    return true;
}

void DailyTaskWindow::OnNormalClaim() {
    if (fetched != 0 && fetched != kClaimVideo) return;
    if (!Done()) {
        ShowTip();
        return;
    }
    // A refused claim means the stored state differs from what is shown, so the window reads it
    // again instead of closing.
    if (Claim(currIndex, kClaimNormal)) UIManager::CloseUIWindow(this, true);
    else refresh();
}

void DailyTaskWindow::OnAdsClaim() {
    if (fetched != 0 && fetched != kClaimNormal) return;
    if (!Done()) {
        ShowTip();
        return;
    }
    Event("EM2_dailyeventl_video_ad_click");
    const std::int32_t index = currIndex;
    // The day is fixed at the tap: a video that ends after midnight still
    // pays the task it was watched for.
    LevelServices::Shop().PlayRewardVideo(kPlace, [index](bool watched) {
        if (!watched) return;
        // The callback captures the index and not the window, which may have closed during the
        // video. The payment stands either way; an open window is looked up and closed afterwards.
        if (!Claim(index, kClaimVideo)) return;
        if (auto* w = UIManager::GetUI<DailyTaskWindow>()) UIManager::CloseUIWindow(w, true);
    });
}

void DailyTaskWindow::VideoCallBack() {
    if (Claim(currIndex, kClaimVideo)) UIManager::CloseUIWindow(this, true);
}

void DailyTaskWindow::ShowTip() {
    engine::Text* t = tipText.Get();
    if (!t) return;
    t->gameObject()->SetActive(true);
    // The running fade is stopped before alpha goes back to 1, or it would go on dimming the text.
    // Each call thus shows the tip in full for one second and then fades it for another.
    T::Kill(t);
    engine::Color c = t->color();
    c.a = 1;
    t->SetColor(c);
    T::Fade(t, 0.0f, 1.0f).SetDelay(1.0f);
}
