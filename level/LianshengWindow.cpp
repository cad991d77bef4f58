/*
 * Shows the winning streak as three steps, each with a marker, a crown, a bar fill and an arrow
 * height. OnInit collects the parts, OnOpen clears them to an empty state, and InitWinning then
 * either sets the current step at once or starts StepUp, which animates from the step before.
 * InitWinning has to come after OnOpen, which would wipe what it shows. One looping sparkle is
 * held at a time, replaced by Sparkle and removed by OnClose.
 */
#include "level/LianshengWindow.h"

#include <nlohmann/json.hpp>

#include "data/DataTables.h"
#include "data/UserData.h"
#include "engine/Log.h"
#include "engine/Tween.h"
#include "framework/AudioPlayManager.h"
#include "framework/LanguageManager.h"
#include "framework/SceneObjectManager.h"
#include "level/LevelUI.h"

namespace {

void Sound(data::AudioKey key) {
    AudioPlayManager::PlaySFX2D(data::DataAudio::Instance().GetContentByKeyAndType(key, data::AudioType::name));
}

// A failed effect is logged and returned as null, so the window carries on without it. Callers
// must check the result.
engine::GameObject* MakeEffect(const char* path, engine::Transform* parent) {
    if (!parent) return nullptr;
    engine::GameObject* fx = nullptr;
    try {
        fx = SceneObjectManager::CreateObject(path, parent);
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("LianshengWindow: ") + e.what());
    }
    if (fx) {
        fx->transform()->SetLocalPosition({0, 0, 0});
        fx->transform()->SetLocalScale({1, 1, 1});
    }
    return fx;
}

void ShowAt(engine::Image* img, float alpha) {
    if (!img) return;
    img->gameObject()->SetActive(true);
    // The very short fade sets the starting alpha almost at once, well before the visible fades
    // that StepUp begins 0.2 s later.
    engine::Tweens::Fade(img, alpha, 0.001f);
}

}  // namespace

void LianshengWindow::Load(const nlohmann::json& p) {
    UIWindowBase::Load(p);
    crownImages = levelui::PathListProp(p, "crownImages");
}

void LianshengWindow::OnInit() {
    winningArrow = engine::Ref<engine::GameObject>(GetObject("winningArrow"));
    winningProgress = engine::Ref<engine::Image>(GetImage("winningProgress"));
    for (int k = 0; k < 3; ++k) {
        const std::string n = std::to_string(k + 1);
        down[k] = engine::Ref<engine::Image>(GetImage("winning" + n + "_down"));
        crown[k] = engine::Ref<engine::Image>(GetImage("winning" + n + "_crown"));
    }
    Liansheng_title = engine::Ref<engine::Text>(GetText("Liansheng_title"));
    Liansheng_info = engine::Ref<engine::Text>(GetText("Liansheng_info"));
    Liansheng_btn = engine::Ref<engine::Text>(GetText("Liansheng_btn"));
    // The button keeps a checked handle rather than a raw pointer, so a click after the window is
    // gone does nothing.
    const engine::Ref<LianshengWindow> self(this);
    GetButton("Close")->onClick.Add([self] {
        if (self) self->OnClickClose();
    });
}

void LianshengWindow::OnOpen() {
    levelui::SetText(Liansheng_title.Get(), LanguageManager::GetTextByKey("Liansheng_title"));
    levelui::SetText(Liansheng_info.Get(), LanguageManager::GetTextByKey("Liansheng_info"));
    levelui::SetText(Liansheng_btn.Get(), LanguageManager::GetTextByKey("Liansheng_btn"));
    for (auto& d : down)
        if (auto* img = d.Get()) img->gameObject()->SetActive(false);
    if (auto* bar = winningProgress.Get()) bar->SetFillAmount(0);
    levelui::SetActive(winningArrow.Get(), false);
}

void LianshengWindow::ArrowAt(float y) {
    levelui::SetActive(winningArrow.Get(), true);
    levelui::SetLocal(winningArrow.Get(), {10, y, 0});
}

void LianshengWindow::Sparkle(int step) {
    // The old loop goes first, even when the new crown is missing, so two never run together. The
    // step counts from 1 to 3; 0 would index outside the array.
    if (engine::GameObject* old = fx_ui_liansheng_boomlizi_loop.Get()) engine::Destroy(old);
    auto* pic = crown[static_cast<std::size_t>(step - 1)].Get();
    fx_ui_liansheng_boomlizi_loop =
        engine::Ref<engine::GameObject>(MakeEffect(SparkleLoop, pic ? pic->transform() : nullptr));
}

// With isAdd the stored streak must already include the new win, because StepUp(s) plays the move
// from s - 1 to s.
void LianshengWindow::InitWinning(bool isAdd) {
    const std::int32_t s = UserData::Instance().GetNowWinningStreak();
    if (!isAdd) {
        if (s < 1) return;
        // Longer streaks stay on the last step: a streak of 7 gives step 3 and index 2.
        const int step = std::min(s, 3);
        const auto i = static_cast<std::size_t>(step - 1);
        if (auto* d = down[i].Get()) d->gameObject()->SetActive(true);
        if (auto* bar = winningProgress.Get()) bar->SetFillAmount(StepFill[i]);
        ArrowAt(StepArrowY[i]);
        Sparkle(step);
        return;
    }
    // Past the third win there is no further step to climb, so no animation starts.
    if (s < 1 || s > 3) return;
    StartRoutine(StepUp(s));
}

engine::Routine LianshengWindow::StepUp(int s) {
    Sound(data::AudioKey::ui_slider);
    const std::int32_t t = UserData::GetWinningType();
    // The list holds two sets of three: type 1 takes entries 0 to 2, type 2 takes 3 to 5, so the
    // second crown of type 2 is entry 4. With fewer than six entries, or another type, the crowns
    // keep their pictures.
    if ((t == 1 || t == 2) && crownImages.size() >= 6)
        for (std::size_t k = 0; k < 3; ++k)
            if (auto* pic = crown[k].Get()) {
                pic->SetSprite(crownImages[k + (t == 2 ? 3 : 0)]);
                pic->SetNativeSize();
            }
    const auto i = static_cast<std::size_t>(s - 1);
    auto* bar = winningProgress.Get();
    // The first step has no predecessor, so it starts from an empty bar and a low arrow. For s = 2
    // the first marker is shown full, the second transparent, the bar at StepFill[0] and the arrow
    // at -140.
    if (s == 1) {
        ShowAt(down[0].Get(), 0);
        if (bar) bar->SetFillAmount(0);
        ArrowAt(-170);
    } else {
        ShowAt(down[i - 1].Get(), 1);
        ShowAt(down[i].Get(), 0);
        if (bar) bar->SetFillAmount(StepFill[i - 1]);
        ArrowAt(s == 2 ? -140 : 0);
    }
    co_await engine::WaitForSeconds{0.2f};
    // The image is fetched again because it may have been destroyed during the wait.
    if ((bar = winningProgress.Get())) engine::Tweens::FillAmount(bar, StepFill[i], 0.3f);
    if (auto* d = down[i].Get()) engine::Tweens::Fade(d, 1.0f, 0.2f);
    if (s > 1)
        if (auto* prev = down[i - 1].Get()) engine::Tweens::Fade(prev, 0.0f, 0.1f);
    // The arrow overshoots, dips and settles. For s = 2 it runs from -140 to 10, back to -5, then
    // to StepArrowY[1].
    static constexpr float kOver[] = {-130, 10, 180}, kBack[] = {-145, -5, 165};
    engine::GameObject* arrow = winningArrow.Get();
    if (!arrow) co_return;
    engine::Transform* at = arrow->transform();
    const engine::Ref<LianshengWindow> self(this);
    // The crown's bounce and the sparkles wait until the arrow reaches its highest point. The
    // handle is checked because the window can be gone by then.
    engine::Tweens::LocalMoveY(at, kOver[i], 0.3f).OnComplete([self, s, i] {
        LianshengWindow* w = self.Get();
        if (!w) return;
        if (s > 1)
            if (auto* prev = w->down[i - 1].Get()) prev->gameObject()->SetActive(true);
        if (auto* pic = w->crown[i].Get()) {
            engine::Transform* pt = pic->transform();
            auto seq = engine::Tweens::Sequence(pic);
            // The insert times join end to end: 1.3 by 0.2 s, 0.8 by 0.3, 1.1 by 0.4, 0.92 by 0.5
            // and back to 1.0 by 0.55. Changing one duration means moving the later starts.
            seq.Insert(0, engine::Tweens::Scale(pt, 1.3f, 0.2f));
            seq.Insert(0.2f, engine::Tweens::Scale(pt, 0.8f, 0.1f));
            seq.Insert(0.3f, engine::Tweens::Scale(pt, 1.1f, 0.1f));
            seq.Insert(0.4f, engine::Tweens::Scale(pt, 0.92f, 0.1f));
            seq.Insert(0.5f, engine::Tweens::Scale(pt, 1.0f, 0.05f));
            // The burst is removed after one second, while the loop stays until it is replaced or
            // the window closes.
            if (auto* burst = MakeEffect(SparkleBurst, pt)) engine::Destroy(burst, 1.0f);
        }
        w->Sparkle(s);
        Sound(data::AudioKey::ui_taira);
    });
    // The delays put these moves after the 0.3 s rise: the dip runs from 0.3 to 0.4 s, the
    // settling from 0.4 to 0.5 s. Without them, three tweens would pull at the same height
    // together.
    engine::Tweens::LocalMoveY(at, kBack[i], 0.1f).SetDelay(0.3f);
    engine::Tweens::LocalMoveY(at, StepArrowY[i], 0.1f).SetDelay(0.4f);
}

void LianshengWindow::OnClose() {
    UIWindowBase::OnClose();
    if (engine::GameObject* fx = fx_ui_liansheng_boomlizi_loop.Get()) engine::Destroy(fx);
    // Clearing the handle leaves the next opening with no old loop to destroy.
    fx_ui_liansheng_boomlizi_loop = engine::Ref<engine::GameObject>();
}
