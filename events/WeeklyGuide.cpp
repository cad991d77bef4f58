/*
 * Runs the shared behaviour of the weekly windows: a timed picture guide, tip bubbles that hide
 * themselves, and gift windows that clear their fireworks. The guide's parts must be looked up by
 * name before it is shown; a timed routine then reveals the pictures while one flag marks whether
 * the guide is up. That flag gates showing and closing and ends the routine early, and it turns
 * back only when the closing slide has finished. Tips share one timer, and each gift window
 * animation is wrapped so that the clean-up follows a frame later.
 */
#include "events/WeeklyGuide.h"

#include <vector>

#include "engine/ParticleSystem.h"
#include "engine/RectTransform.h"
#include "engine/Resources.h"
#include "engine/Tween.h"
#include "framework/AudioPlayManager.h"
#include "level/LevelUI.h"

namespace T = engine::Tweens;

// Walks the tree depth first with its own stack and returns null when nothing matches. Children
// are pushed last to first so the first child is popped next: for children A and B, all of A's
// subtree is searched before B. With duplicate names, the earliest in that order wins.
engine::GameObject* WeeklyGuide::FindNamed(engine::GameObject* root, const std::string& name) {
    if (!root) return nullptr;
    std::vector<engine::Transform*> open{root->transform()};
    while (!open.empty()) {
        engine::Transform* t = open.back();
        open.pop_back();
        if (t->gameObject()->name() == name) return t->gameObject();
        for (int i = t->childCount() - 1; i >= 0; --i) open.push_back(t->GetChild(i));
    }
    return nullptr;
}

void WeeklyGuide::Find(engine::GameObject* root) {
    const auto obj = [root](const char* n) { return engine::Ref<engine::GameObject>(FindNamed(root, n)); };
    const auto image = [root](const char* n) {
        engine::GameObject* go = FindNamed(root, n);
        return engine::Ref<engine::Image>(go ? go->GetComponent<engine::Image>() : nullptr);
    };
    guideObj = obj("guideObj");
    row1 = obj("row1");
    row2 = obj("row2");
    continueObj = obj("continueObj");
    guideButtonObj = obj("guideButtonObj");
    closeBtn = obj("CloseBtn");
    guideImg = image("guideImg");
    guideImg2 = image("guideImg2");
    guideImg3 = image("guideImg3");
}

void WeeklyGuide::Pulse(engine::GameObject* go, float by, float seconds) {
    if (!go) return;
    engine::Transform* t = go->transform();
    const engine::Vec3 s = t->localScale();
    // A target in mid-pulse is off 1, so a repeated call does not stack a second endless tween on
    // it. From 1, a `by` of 0.5 swings between 1 and 1.5.
    if (s.x != 1 || s.y != 1 || s.z != 1) return;
    T::Scale(t, engine::Vec3{s.x + by, s.y + by, s.z + by}, seconds).SetLoops(-1, engine::LoopType::Yoyo);
}

void WeeklyGuide::Show(engine::Behaviour& owner, bool hideButtons) {
    if (!isHidenGuiden) return;
    engine::GameObject* panel = guideObj.Get();
    if (!panel) return;
    if (hideButtons) {
        levelui::SetActive(closeBtn.Get(), false);
        levelui::SetActive(guideButtonObj.Get(), false);
    }
    // Pulse refuses any other scale, so the rows must be back at exactly 1 before Steps reaches
    // them.
    for (auto& row : {row1, row2})
        if (engine::GameObject* r = row.Get()) r->transform()->SetLocalScale({1, 1, 1});
    panel->SetActive(true);
    isHidenGuiden = false;
    // Pictures and continue mark start hidden; Steps switches them on one at a time.
    for (auto& img : {guideImg, guideImg2, guideImg3})
        if (engine::Image* i = img.Get()) i->gameObject()->SetActive(false);
    levelui::SetActive(continueObj.Get(), false);
    if (auto* rt = dynamic_cast<engine::RectTransform*>(panel->transform())) T::AnchorPos(rt, engine::Vec2{0, 0}, 0.2f);
    owner.StartRoutine(Steps());
}

engine::Routine WeeklyGuide::Steps() {
    const auto grow = [](engine::Image* img) {
        if (!img) return;
        img->gameObject()->SetActive(true);
        img->transform()->SetLocalScale({0, 0, 0});
        T::Scale(img->transform(), 1.0f, 0.8f).SetEase(engine::Ease::OutBounce);
    };
    grow(guideImg.Get());
    co_await engine::WaitForSeconds{0.85f};
    // The guide may have closed during the wait; the flag is checked after each one so a hidden
    // guide gets no further steps.
    if (isHidenGuiden) co_return;
    grow(guideImg2.Get());
    Pulse(row1.Get(), 0.5f, 1.0f);
    co_await engine::WaitForSeconds{0.85f};
    if (isHidenGuiden) co_return;
    grow(guideImg3.Get());
    Pulse(row2.Get(), 0.5f, 1.0f);
    co_await engine::WaitForSeconds{0.8f};
    if (isHidenGuiden) co_return;
    Pulse(continueObj.Get(), 0.05f, 1.5f);
    levelui::SetActive(continueObj.Get(), true);
}

void WeeklyGuide::Close() {
    engine::GameObject* panel = guideObj.Get();
    if (!panel || isHidenGuiden) return;
    // The tween belongs to the panel, a child of the window that holds this
    // guide, so it never outlives the guide.
    WeeklyGuide* self = this;
    const engine::Ref<engine::GameObject> ref(panel);
    T::LocalMoveX(panel->transform(), -1280, 1.0f).OnComplete([self, ref] {
        if (!ref) return;
        // Set only when the one-second slide ends, so Show does nothing while the panel is still
        // leaving.
        self->isHidenGuiden = true;
        levelui::SetActive(self->guideButtonObj.Get(), true);
        levelui::SetActive(self->closeBtn.Get(), true);
        ref->SetActive(false);
        for (auto& row : {self->row1, self->row2})
            if (engine::GameObject* r = row.Get()) {
                // The pulse loops without end, so it is killed before the reset; otherwise it
                // would overwrite the scale again.
                T::Kill(r->transform());
                r->transform()->SetLocalScale({1, 1, 1});
            }
    });
}

// ---- tips ------------------------------------------------------------------------------------------------

bool WeeklyTips::AnyShown() const {
    for (const auto& tip : tips)
        if (tip && tip->activeSelf()) return true;
    return false;
}

void WeeklyTips::Show(std::size_t at, float seconds) {
    // A tip already on screen keeps its place and its remaining time; the new request is dropped.
    if (AnyShown()) return;
    if (at < tips.size()) levelui::SetActive(tips[at].Get(), true);
    if (timer) Timer::DestroyTimer(timer);
    // The bubbles are the window's children, as this is the window's: a
    // timer that finds them gone has nothing left to hide.
    engine::Ref<engine::GameObject> owner;
    for (const auto& tip : tips)
        if (tip && !owner) owner = tip;
    WeeklyTips* self = this;
    timer = Timer::DelayCallBack(seconds, [self, owner] {
        if (!owner) return;
        // The handle is cleared first so that Hide does not destroy the timer whose callback is
        // running.
        self->timer = {};
        self->Hide();
    });
}

void WeeklyTips::Hide() {
    for (auto& tip : tips) levelui::SetActive(tip.Get(), false);
    if (timer) Timer::DestroyTimer(timer);
    timer = {};
}

// ---- shared pieces of the gifts ---------------------------------------------------------------------

namespace weekly {

engine::SkeletonBehaviour* SkeletonOf(engine::GameObject* go) {
    return go ? go->GetComponentInChildren<engine::SkeletonBehaviour>(true) : nullptr;
}

// Takes the reference itself, so the caller's handle is emptied along with the object; an empty
// one is harmless.
void Kill(engine::Ref<engine::GameObject>& ref) {
    if (engine::GameObject* go = ref.Get()) engine::Destroy(go);
    ref = {};
}

void Sound(data::AudioKey key) {
    AudioPlayManager::PlaySFX2D(data::DataAudio::Instance().GetContentByKeyAndType(key, data::AudioType::name));
}

engine::GameObject* Fireworks(engine::GameObject* parent) {
    if (!parent) return nullptr;
    engine::GameObject* fx = engine::Instantiate("FXPre/UI/fx_ui_libao/fx_ui_libao_yanhua", parent->transform());
    if (fx) {
        fx->transform()->SetLocalPosition({30, -235, 0});
        fx->transform()->SetLocalScale({1, 1, 1});
        if (auto* ps = levelui::Find<engine::ParticleSystem>(fx, "ParticleLibaoYanHua")) ps->Play();
    }
    Sound(data::AudioKey::ui_buypig);
    return fx;
}

}  // namespace weekly

// Starts the base animation as its own routine and does not wait for it to end: this one finishes
// after a single frame, while the animation may still be running.
engine::Routine WeeklyGiftWindow::Then(engine::Routine base, bool drop) {
    StartRoutine(std::move(base));
    co_await engine::NextFrame{};
    if (drop) weekly::Kill(libaoYanhuaObj);
}

engine::Routine WeeklyGiftWindow::EnterAnim(UIAnimCallBack c, UICallBack cb, ObjectArray o) {
    return Then(UIWindowBase::EnterAnim(std::move(c), std::move(cb), std::move(o)), true);
}

engine::Routine WeeklyGiftWindow::PauserAnim(UIAnimCallBack c, UICallBack cb, ObjectArray o) {
    // The flag is read when the pause begins; changing it during the one-frame wait has no effect
    // on this pause.
    return Then(UIWindowBase::PauserAnim(std::move(c), std::move(cb), std::move(o)), dropFireworksOnPause_);
}

engine::Routine WeeklyGiftWindow::ExitAnim(UIAnimCallBack c, UICallBack cb, ObjectArray o) {
    return Then(UIWindowBase::ExitAnim(std::move(c), std::move(cb), std::move(o)), true);
}
