/*
 * Plays the guide as a timed chain of tweens. OnInit gathers the children and the pictures'
 * scales, and OnOpen resets what is visible and calls showGuide, which starts the Guide coroutine.
 * Guide grows the pictures in turn and finally reveals the continue button, whose click ends in
 * OnClicCloseGuide. The isHidenGuiden flag ties these together: showGuide acts only while it is
 * true, and closing the guide sets it again.
 */
#include "events/ChampionLevelTipWindow.h"

#include "engine/RectTransform.h"
#include "engine/Tween.h"
#include "level/LevelUI.h"

namespace T = engine::Tweens;

namespace {

// True within about 0.00001 of scale (1, 1, 1). Guide asks this before starting a pulse, so a
// target caught in mid-pulse does not get a second one.
bool IsOne(engine::GameObject* go) {
    if (!go) return false;
    const engine::Vec3 s = go->transform()->localScale();
    const float dx = s.x - 1, dy = s.y - 1, dz = s.z - 1;
    return dx * dx + dy * dy + dz * dz < 1e-10f;
}

}  // namespace

void ChampionLevelTipWindow::OnInit() {
    auto obj = [this](const char* name) { return engine::Ref<engine::GameObject>(GetObject(name)); };
    guideObj = obj("guideObj");
    guideImg = obj("guideImg");
    guideImg2 = obj("guideImg2");
    guideImg3 = obj("guideImg3");
    continueObj = obj("continueObj");
    row1 = obj("row1");
    row2 = obj("row2");
    // The pictures grow to the scale their template gives them.
    engine::GameObject* imgs[] = {guideImg.Get(), guideImg2.Get(), guideImg3.Get()};
    // Must run before the first Grow, which sets the scale to zero. A missing picture keeps the
    // default of (1, 1, 1).
    for (int i = 0; i < 3; ++i)
        if (imgs[i]) ownScale_[i] = imgs[i]->transform()->localScale();
    const engine::Ref<ChampionLevelTipWindow> self(this);
    if (auto* b = GetButton("continueObj"))
        b->onClick.Add([self] {
            if (self) self->OnClicCloseGuide();
        });
    if (auto* b = GetButton("CloseBtn"))
        b->onClick.Add([self] {
            if (self) self->OnClickClose();
        });
}

void ChampionLevelTipWindow::OnOpen() {
    levelui::SetActive(guideObj.Get(), true);
    for (auto* ref : {&guideImg, &guideImg2, &guideImg3, &continueObj}) levelui::SetActive(ref->Get(), false);
    showGuide();
}

void ChampionLevelTipWindow::showGuide() {
    if (!isHidenGuiden) return;
    isHidenGuiden = false;
    levelui::SetActive(guideObj.Get(), true);
    for (auto* ref : {&guideImg, &guideImg2, &guideImg3, &continueObj}) levelui::SetActive(ref->Get(), false);
    if (engine::GameObject* g = guideObj.Get()) {
        // A slide-out from an earlier close may still be running and would pull against the
        // slide-in.
        engine::Tweens::Kill(g->transform());
        if (auto* rect = g->GetComponent<engine::RectTransform>()) T::AnchorPos(rect, {0, 0}, 0.2f);
    }
    StopRoutine(guide_);
    guide_ = StartRoutine(Guide());
}

void ChampionLevelTipWindow::Grow(engine::GameObject* img, std::function<void()> grown) {
    if (!img) return;
    // Whatever is not the first or second picture takes the third one's scale, so pass only these
    // three.
    const int i = img == guideImg.Get() ? 0 : img == guideImg2.Get() ? 1 : 2;
    levelui::SetActive(img, true);
    img->transform()->SetLocalScale({0, 0, 0});
    auto tw = T::Scale(img->transform(), ownScale_[i], 0.8f).SetEase(engine::Ease::OutBounce);
    if (grown) tw.OnComplete(std::move(grown));
}

engine::Routine ChampionLevelTipWindow::Guide() {
    Grow(guideImg.Get());
    // Slightly longer than the 0.8 second growth, so each picture settles before the next starts.
    // The third begins at about 1.7 seconds and the continue button follows at about 2.5.
    co_await engine::WaitForSeconds{0.85f};
    Grow(guideImg2.Get());
    if (IsOne(row1.Get())) HuxiDengEffect(row1.Get(), 0.5f, 1);
    co_await engine::WaitForSeconds{0.85f};
    levelui::SetActive(guideImg3.Get(), true);
    if (IsOne(row2.Get())) HuxiDengEffect(row2.Get(), 0.5f, 1);
    const engine::Ref<ChampionLevelTipWindow> self(this);
    Grow(guideImg3.Get(), [self] {
        if (!self) return;
        levelui::SetActive(self->continueObj.Get(), true);
        if (IsOne(self->continueObj.Get())) HuxiDengEffect(self->continueObj.Get(), 0.05f, 1.5f);
    });
}

void ChampionLevelTipWindow::HuxiDengEffect(engine::GameObject* target, float a, float b) {
    if (!target) return;
    // The current scale becomes the low point of the pulse; calling this on a swollen target would
    // make it larger for good.
    const engine::Vec3 s = target->transform()->localScale();
    T::Scale(target->transform(), engine::Vec3{s.x + a, s.y + a, s.z + a}, b).SetLoops(-1, engine::LoopType::Yoyo);
}

void ChampionLevelTipWindow::OnClicCloseGuide() {
    isHidenGuiden = true;
    // Keeps pictures still to come from popping up while the panel slides away.
    StopRoutine(guide_);
    engine::GameObject* g = guideObj.Get();
    if (!g) return;
    // The slide takes a second and the panel may be gone by then, so the callback goes through a
    // reference.
    const engine::Ref<engine::GameObject> ref(g);
    engine::Tweens::Kill(g->transform());
    T::LocalMoveX(g->transform(), -1280, 1.0f).OnComplete([ref] { levelui::SetActive(ref.Get(), false); });
}
