/*
 * Plays the opening before a level: a character appears over a darkened screen, the level's goals
 * show and slide away on its skeleton events, and then the board is released. Open creates the
 * window and hands the goals to SetImgAndCount, which fills and places the slots. OnOpen starts
 * the sound, the mask and the character; OnRoleEvent moves the goal row, with iCount telling the
 * first event from later ones. When the animation ends, or at once if there is no skeleton,
 * OnRoleComplete leads to FadeOutAndPlay, which closes the window and calls InitEnd on the board.
 * finishing_ keeps that last step to once per opening.
 */
#include "level/ReadyGoWindow.h"

#include <nlohmann/json.hpp>

#include "board/model/CandyGameManage.h"
#include "data/DataTables.h"
#include "engine/Log.h"
#include "engine/RectTransform.h"
#include "engine/Tween.h"
#include "framework/AudioPlayManager.h"
#include "framework/SceneObjectManager.h"
#include "framework/UIManager.h"

namespace {

constexpr int kSlots = 4;
// The goals slide out of view by this much on every later event.
constexpr float kSlideBy = 800;

std::string Clip(data::AudioKey key) {
    return data::DataAudio::Instance().GetContentByKeyAndType(key, data::AudioType::name);
}

// A missing or non-array property leaves out as it was. An entry with fewer than two values still
// adds a default vector, so the positions after it keep their slot numbers. For example [[-90, 0],
// [90, 0, 5]] gives (-90, 0, 0) and (90, 0, 5).
void LoadLayout(const nlohmann::json& props, const char* key, std::vector<engine::Vec3>& out) {
    auto it = props.find(key);
    if (it == props.end() || !it->is_array()) return;
    out.clear();
    for (const auto& p : *it) {
        engine::Vec3 v;
        if (p.is_array() && p.size() >= 2) v = {p[0].get<float>(), p[1].get<float>(), p.size() > 2 ? p[2].get<float>() : 0};
        out.push_back(v);
    }
}

void LoadScale(const nlohmann::json& props, const char* key, float& out) {
    // A value that is not a number keeps the member's present scale.
    if (auto it = props.find(key); it != props.end() && it->is_number()) out = it->get<float>();
}

}  // namespace

// The goals are filled in only after the window exists; if it could not be opened, the caller gets
// null and nothing is set.
ReadyGoWindow* ReadyGoWindow::Open(std::int32_t count, const std::vector<engine::SpritePtr>& icons,
                                   const std::vector<std::int32_t>& nums) {
    auto* w = UIManager::OpenUIWindow<ReadyGoWindow>();
    if (w) w->SetImgAndCount(count, icons, nums);
    return w;
}

void ReadyGoWindow::Load(const nlohmann::json& props) {
    UIWindowBase::Load(props);
    // Each list belongs to one goal count: p1 places a single goal, p4 places four, and the scale
    // with the same digit goes with it.
    LoadLayout(props, "p1", p1);
    LoadLayout(props, "p2", p2);
    LoadLayout(props, "p3", p3);
    LoadLayout(props, "p4", p4);
    LoadScale(props, "scale1", scale1);
    LoadScale(props, "scale2", scale2);
    LoadScale(props, "scale3", scale3);
    LoadScale(props, "scale4", scale4);
}

void ReadyGoWindow::OnInit() {
    maskImage = engine::Ref<engine::Image>(GetImage("maskImage"));
    contain = engine::Ref<engine::GameObject>(GetObject("contain"));
    for (int k = 1; k <= kSlots; ++k) {
        // Slot1 to Slot4 must exist, as the result is used unchecked. A missing Icon or Num child
        // is stored as a null entry, which keeps index k on the same slot in both lists.
        engine::Transform* slot = GetObject("Slot" + std::to_string(k))->transform();
        engine::Transform* icon = slot->Find("Icon");
        engine::Transform* num = slot->Find("Num");
        imgTarget.emplace_back(icon ? icon->gameObject()->GetComponent<engine::Image>() : nullptr);
        txtTarget.emplace_back(num ? num->gameObject()->GetComponent<engine::Text>() : nullptr);
    }
}

void ReadyGoWindow::OnOpen() {
    // A window that is opened again must be able to finish again.
    finishing_ = false;
    AudioPlayManager::PlayMusic2D(Clip(data::AudioKey::startgame_music), 0, 1, false, 0.5f, 0);
    // The row ended the previous opening shifted sideways, so it is centred again and stays hidden
    // until the first skeleton event.
    if (engine::GameObject* row = contain.Get()) {
        row->SetActive(false);
        row->transform()->SetLocalPosition({0, 0, 0});
    }
    iCount = 0;
    // Each count sits at the right edge of its icon, as the layout sizes the icons.
    for (std::size_t k = 0; k < txtTarget.size() && k < imgTarget.size(); ++k) {
        engine::Text* text = txtTarget[k].Get();
        engine::Image* icon = imgTarget[k].Get();
        if (!text || !icon) continue;
        const engine::Vec3 at = icon->transform()->localPosition();
        // An icon at x 10 with width 80 puts its count at x 50. Without a RectTransform the width
        // stays 0 and the count lands on the icon's own position.
        float width = 0;
        if (auto* rt = dynamic_cast<engine::RectTransform*>(icon->transform())) width = rt->rect().width;
        text->transform()->SetLocalPosition({at.x + 0.5f * width, at.y, at.z});
    }
    AudioPlayManager::PlaySFX2D(Clip(data::AudioKey::target_in), true, 1);
    // The two very short steps bring the mask to fully clear whatever alpha it had, so the
    // darkening to 0.5 starts from nothing.
    if (engine::Image* mask = maskImage.Get()) {
        engine::Tweens::Sequence(mask)
            .Append(engine::Tweens::Fade(mask, 0.0f, 0.001f))
            .AppendInterval(0.001f)
            .Append(engine::Tweens::Fade(mask, 0.5f, 0.3f));
    }
    engine::GameObject* role = SceneObjectManager::CreateObject(RoleTemplate, transform());
    role->transform()->SetLocalPosition({0, 0, 0});
    role->transform()->SetLocalScale({1, 1, 1});
    // Kept so that ExitAnim can destroy the character when the window closes.
    roleObj = engine::Ref<engine::GameObject>(role);
    auto* sk = role->GetComponentInChildren<engine::SkeletonGraphic>(true);
    if (!sk) {
        // Nothing to wait for: play opens rather than never.
        engine::Log::Error("ReadyGoWindow: ->" + std::string(RoleTemplate) + "<- has no skeleton");
        // This takes the same route as a finished animation, so the mask still fades and the
        // window still closes.
        OnRoleComplete();
        return;
    }
    engine::Ref<ReadyGoWindow> self(this);
    sk->state().Event.Add([self](engine::TrackEntry& entry, const engine::SkeletonEvent& e) {
        if (ReadyGoWindow* w = self.Get()) w->OnRoleEvent(entry, e);
    });
    // The wait belongs to the window and gives up on a missing or stalled
    // opening after its length, so the level always opens.
    engine::WhenAnimationEnds(*this, *sk, sk->state().GetCurrent(0), [self] {
        if (ReadyGoWindow* w = self.Get()) w->OnRoleComplete();
    });
}

void ReadyGoWindow::SetImgAndCount(std::int32_t count, const std::vector<engine::SpritePtr>& icons,
                                   const std::vector<std::int32_t>& nums) {
    const auto slots = static_cast<std::int32_t>(txtTarget.size());
    // Goals beyond the four slots are ignored. A goal without an icon gets a null sprite, and one
    // without a number gets empty text.
    for (std::int32_t i = 0; i < count && i < slots; ++i) {
        const auto k = static_cast<std::size_t>(i);
        if (engine::Image* icon = imgTarget[k].Get()) {
            icon->SetSprite(k < icons.size() ? icons[k] : nullptr);
            // The native size comes from the sprite, so it has to be applied after the sprite is
            // set.
            icon->SetNativeSize();
            icon->transform()->parent()->gameObject()->SetActive(true);
        }
        if (engine::Text* text = txtTarget[k].Get()) text->SetText(k < nums.size() ? std::to_string(nums[k]) : "");
    }
    // A count of 2 hides slots 2 and 3. The lower bound of 0 keeps a negative count from indexing
    // before the first slot and hides the whole row instead.
    for (std::int32_t i = std::max(count, 0); i < slots; ++i)
        if (engine::Image* icon = imgTarget[static_cast<std::size_t>(i)].Get())
            icon->transform()->parent()->gameObject()->SetActive(false);

    const std::vector<engine::Vec3>* layout = nullptr;
    float scale = 1;
    switch (count) {
        case 1: layout = &p1, scale = scale1; break;
        case 2: layout = &p2, scale = scale2; break;
        case 3: layout = &p3, scale = scale3; break;
        case 4: layout = &p4, scale = scale4; break;
        // Other counts have no layout, so the slots keep the places and scales they had.
        default: return;
    }
    for (std::int32_t i = 0; i < count && i < slots; ++i) {
        const auto k = static_cast<std::size_t>(i);
        engine::Image* icon = imgTarget[k].Get();
        // A layout list shorter than the count leaves the remaining slots where they were.
        if (!icon || k >= layout->size()) continue;
        // Only the slot itself is scaled, not what it holds.
        engine::Transform* slot = icon->transform()->parent();
        slot->SetLocalPosition((*layout)[k]);
        slot->SetLocalScale({scale, scale, 1});
    }
}

void ReadyGoWindow::OnRoleEvent(engine::TrackEntry& entry, const engine::SkeletonEvent&) {
    // Events from the character's other animations must not advance the row.
    if (entry.animationName() != OpeningAnimation) return;
    engine::GameObject* row = contain.Get();
    if (!row) return;
    if (iCount == 0) {
        row->SetActive(true);
    } else {
        engine::Transform* t = row->transform();
        // The target is relative to the present x: from 0 the second event leads to 800, and a
        // third after that slide would lead to 1600.
        engine::Tweens::LocalMoveX(t, t->localPosition().x + kSlideBy, 0.3f);
    }
    ++iCount;
}

void ReadyGoWindow::OnRoleComplete() {
    // The opening plays once; a character that completed again must not open
    // play a second time.
    if (finishing_) return;
    // Set before the fade begins, because the fade takes time and a second completion could arrive
    // during it.
    finishing_ = true;
    FadeOutAndPlay();
}

void ReadyGoWindow::FadeOutAndPlay() {
    engine::Ref<ReadyGoWindow> self(this);
    // Runs after the fade. If the window has been destroyed by then, it neither closes anything
    // nor starts the board.
    auto done = [self] {
        ReadyGoWindow* w = self.Get();
        if (!w) return;
        // The window is closed only while it is still the one registered under this name, but the
        // board is started either way. Closing comes first, so InitEnd is called after the close
        // request.
        if (UIManager::GetUI("ReadyGoWindow") == w) UIManager::CloseUIWindow(w, true);
        if (CandyGameManage* board = CandyGameManage::InstanceManage()) board->InitEnd();
    };
    if (engine::Image* mask = maskImage.Get()) {
        engine::Tweens::Fade(mask, 0.0f, 0.2f).OnComplete(done);
    } else {
        // With no mask there is no tween to wait for, so play opens immediately.
        done();
    }
}

engine::Routine ReadyGoWindow::EnterAnim(UIAnimCallBack c, UICallBack cb, ObjectArray objs) {
    // There is no motion to wait for, so the callback is called at once; it may be empty.
    if (c) c(this, cb, objs);
    // This wait also makes the function a coroutine, which its Routine result depends on.
    co_await engine::NextFrame{};
}

engine::Routine ReadyGoWindow::PauserAnim(UIAnimCallBack c, UICallBack cb, ObjectArray objs) {
    if (c) c(this, cb, objs);
    co_await engine::NextFrame{};
}

engine::Routine ReadyGoWindow::ExitAnim(UIAnimCallBack c, UICallBack cb, ObjectArray objs) {
    // The character goes before the callback reports the exit, and the cleared reference keeps a
    // later exit from destroying it twice.
    if (engine::GameObject* role = roleObj.Get()) engine::Destroy(role);
    roleObj = engine::Ref<engine::GameObject>();
    if (c) c(this, cb, objs);
    co_await engine::NextFrame{};
}
