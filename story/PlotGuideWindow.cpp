/*
 * Runs a timed picture guide on one panel. Opening the window marks the guide as seen and starts
 * the show: the panel slides in, the first picture grows, and two routines started together bring
 * the second and third at 0.85 s and 1.7 s. The last picture's growth brings the continue button,
 * whose click slides the panel out and then closes the window. The isHidenGuiden flag keeps a
 * second show from starting until the panel has gone, and the pictures' own scales must be read at
 * set-up because each show starts them from zero.
 */
#include "story/PlotGuideWindow.h"

#include "engine/RectTransform.h"
#include "engine/Selectable.h"
#include "engine/Tween.h"
#include "framework/RecordManager.h"
#include "framework/UIManager.h"
#include "level/LevelUI.h"
#include "story/PlotHooks.h"

namespace {

// Exactly 1 on every axis: a row already breathing is left alone.
bool IsOne(engine::GameObject* go) {
    if (!go) return false;
    const engine::Vec3 s = go->transform()->localScale();
    const float dx = s.x - 1, dy = s.y - 1, dz = s.z - 1;
    // Compares the squared distance with a tiny limit to absorb rounding: a row at 1.001 on one
    // axis gives 0.000001, far above it, and counts as breathing.
    return dx * dx + dy * dy + dz * dz < 1e-10f;
}

}  // namespace

void PlotHooks::OpenPlotGuide() { UIManager::OpenUIWindow<PlotGuideWindow>(); }

void PlotGuideWindow::OnInit() {
    auto at = [this](const char* name) { return engine::Ref<engine::GameObject>(GetObject(name)); };
    guideObj = at("guideObj");
    guideImg = at("guideImg");
    guideImg2 = at("guideImg2");
    guideImg3 = at("guideImg3");
    guideButtonObj = at("guideButtonObj");
    continueObj = at("continueObj");
    row0 = at("row0");
    row1 = at("row1");
    row2 = at("row2");
    int k = 0;
    for (auto* img : {&guideImg, &guideImg2, &guideImg3}) {
        // Remembers the scale each picture was laid out with, before Grow sets it to zero. A
        // missing picture keeps the default of 1.
        if (*img) ownScale_[k] = (*img)->transform()->localScale();
        ++k;
    }
    const engine::Ref<PlotGuideWindow> self(this);
    if (auto* b = GetButton("continueObj"))
        b->onClick.Add([self] {
            if (self) self->OnClicCloseGuide();
        });
    if (auto* b = GetButton("guideButtonObj"))
        b->onClick.Add([self] {
            if (self) self->OnClickShowGuide();
        });
}

void PlotGuideWindow::OnOpen() {
    // Stored on opening, not on closing, so a guide cut short still counts as seen and
    // PlotMgr::InitMission goes on to the completion window next time.
    RecordManager::SaveRecord(kTable, kSeenKey, true);
    for (auto* ref : {&guideImg, &guideImg2, &guideImg3, &continueObj, &guideObj}) levelui::SetActive(ref->Get(), false);
    OnClickShowGuide();
}

// The target is worked out from the present scale: a row at 1 with growth 0.5 swings between 1 and
// 1.5. Called in mid-swing it would start from a larger size, hence the IsOne checks before it.
void PlotGuideWindow::HuxiDeng(engine::GameObject* target, float growth, float seconds) {
    if (!target) return;
    const engine::Vec3 s = target->transform()->localScale();
    engine::Tweens::Scale(target->transform(), engine::Vec3{s.x + growth, s.y + growth, s.z + growth}, seconds)
        .SetLoops(-1, engine::LoopType::Yoyo);
}

void PlotGuideWindow::Grow(engine::GameObject* img, std::function<void()> grown) {
    if (!img) return;
    // An object that is neither the first nor the second picture takes the third one's scale, so
    // this is for the three pictures alone.
    const int i = img == guideImg.Get() ? 0 : img == guideImg2.Get() ? 1 : 2;
    levelui::SetActive(img, true);
    img->transform()->SetLocalScale({0, 0, 0});
    auto tw = engine::Tweens::Scale(img->transform(), ownScale_[i], 0.8f).SetEase(engine::Ease::OutBounce);
    if (grown) tw.OnComplete(std::move(grown));
}

void PlotGuideWindow::OnClickShowGuide() {
    if (!isHidenGuiden) return;
    // Rows 1 and 2 go back to exactly 1 so that the routines start them again in time with their
    // pictures. Row 0 is not reset: if it still breathes, it just goes on.
    for (auto* row : {&row1, &row2})
        if (engine::GameObject* r = row->Get()) {
            engine::Tweens::Kill(r->transform());
            r->transform()->SetLocalScale({1, 1, 1});
        }
    levelui::SetActive(guideButtonObj.Get(), false);
    levelui::SetActive(guideObj.Get(), true);
    isHidenGuiden = false;
    for (auto* ref : {&guideImg, &guideImg2, &guideImg3, &continueObj}) levelui::SetActive(ref->Get(), false);
    if (engine::GameObject* g = guideObj.Get()) {
        // Closing leaves the panel far to the left; it is brought back to its anchor in 0.2 s.
        engine::Tweens::Kill(g->transform());
        if (auto* rect = dynamic_cast<engine::RectTransform*>(g->transform()))
            engine::Tweens::AnchorPos(rect, {0, 0}, 0.2f);
    }
    Grow(guideImg.Get());
    StartRoutine(showGude2());
    StartRoutine(showGude3());
}

engine::Routine PlotGuideWindow::showGude2() {
    if (IsOne(row0.Get())) HuxiDeng(row0.Get(), 0.5f, 1);
    // A picture grows for 0.8 s, so the next one starts just after it has settled.
    co_await engine::WaitForSeconds{0.85f};
    if (IsOne(row1.Get())) HuxiDeng(row1.Get(), 0.5f, 1);
    Grow(guideImg2.Get());
}

engine::Routine PlotGuideWindow::showGude3() {
    // Both routines start in the same call, so two waits make 1.7 s: one step after the second
    // picture.
    co_await engine::WaitForSeconds{0.85f};
    co_await engine::WaitForSeconds{0.85f};
    if (IsOne(row2.Get())) HuxiDeng(row2.Get(), 0.5f, 1);
    const engine::Ref<PlotGuideWindow> self(this);
    // The continue button waits for the third picture's full size, about 2.5 s after the show
    // began. The reference is tested because the window may be gone by then.
    Grow(guideImg3.Get(), [self] {
        if (!self) return;
        levelui::SetActive(self->continueObj.Get(), true);
        if (IsOne(self->continueObj.Get())) HuxiDeng(self->continueObj.Get(), 0.05f, 1.5f);
    });
}

// The flag, the show-again button and the closing wait for the end of the one-second slide.
// Without a panel there is nothing to slide, so the window closes at once.
void PlotGuideWindow::OnClicCloseGuide() {
    engine::GameObject* g = guideObj.Get();
    if (!g) {
        isHidenGuiden = true;
        OnClickClose();
        return;
    }
    engine::Tweens::Kill(g->transform());
    const engine::Ref<PlotGuideWindow> self(this);
    engine::Tweens::LocalMoveX(g->transform(), -1280, 1.0f).OnComplete([self] {
        if (!self) return;
        self->isHidenGuiden = true;
        levelui::SetActive(self->guideButtonObj.Get(), true);
        levelui::SetActive(self->guideObj.Get(), false);
        self->OnClickClose();
    });
}
