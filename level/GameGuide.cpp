/*
 * Draws the visible side of a tutorial step: a text panel that springs in from below, an optional
 * continue button, a marker over the goal panel, and finger and arrow objects created for the
 * step. Awake resolves the parts below the template root, switches them off and registers the
 * instance that Ensure looks for. A step is put up with ShowPanel plus one of the finger calls,
 * and HidePanel takes it down again before the next one appears. Slides run as tweens and routines
 * that go on after the starting call returns, so they look up their targets again through shared
 * references such as shouzhi before acting.
 */
#include "level/GameGuide.h"

#include <cmath>

#include "board/model/GameManage.h"
#include "board/model/GuideManage.h"
#include "engine/Canvas.h"
#include "engine/Log.h"
#include "engine/Skeleton.h"
#include "engine/SpriteRenderer.h"
#include "engine/Tween.h"
#include "level/GameGuideManage.h"
#include "level/GameScene.h"
#include "level/LevelUI.h"

engine::Ref<GameGuide> GameGuide::s_instance;

namespace {

// The board mask dims everything drawn below the highlight tiles (order 40)
// and above the pieces and their locks.
constexpr int kBoardDimOrder = 20;
constexpr float kBoardDimScale = 40;

// Without a board there is no layer, and MakeOnBoard then creates nothing.
engine::Transform* GuideLayer() {
    auto* board = GameManage::Instance();
    return board ? board->GuideObjParent.Get() : nullptr;
}

// Handles both kinds of finger: a SkeletonAnimation is tried first and a SkeletonGraphic second.
// An object with neither is left as it is.
void PlayOn(engine::GameObject* go, const char* anim, bool loop) {
    if (!go) return;
    if (auto* sk = go->GetComponentInChildren<engine::SkeletonAnimation>(true)) sk->SetAnimation(0, anim, loop);
    else if (auto* ui = go->GetComponentInChildren<engine::SkeletonGraphic>(true)) ui->SetAnimation(0, anim, loop);
}

// A null object or one without a Canvas is ignored, so callers can pass scene references
// unchecked.
void SetCanvasOrder(engine::GameObject* go, int order) {
    if (auto* c = go ? go->GetComponent<engine::Canvas>() : nullptr) c->SetSortingOrder(order);
}

}  // namespace

// Returns the registered component if there is one; otherwise it instantiates the template and
// returns the component on its root, which is null when the root carries none. Registering the new
// instance is left to Awake.
GameGuide* GameGuide::Ensure() {
    if (auto* g = Instance()) return g;
    auto* scene = GameScene::Instance();
    if (!scene) return nullptr;
    engine::Transform* canvas = scene->transform()->Find("UI");
    // A scene without a "UI" child gets the guide directly below its root.
    auto* go = engine::Instantiate(Template, canvas ? canvas : scene->transform());
    if (!go) {
        engine::Log::Error("the level scene has no ->" + std::string(Template) + "<-");
        return nullptr;
    }
    return go->GetComponent<GameGuide>();
}

void GameGuide::Awake() {
    s_instance = engine::Ref<GameGuide>(this);
    auto* go = gameObject();
    targetGuid = engine::Ref<engine::GameObject>(levelui::Resolve(go, "TargetGuidParent/TargetGuid"));
    targetMove = engine::Ref<engine::GameObject>(levelui::Resolve(go, "TargetMove"));
    guidePanel = engine::Ref<engine::GameObject>(levelui::Resolve(go, "GuidePanel"));
    guidePanelText = engine::Ref<engine::Text>(levelui::Find<engine::Text>(go, "GuidePanel/Text"));
    guidePanelBtn = engine::Ref<engine::Button>(levelui::Find<engine::Button>(go, "GuidePanel/Btn"));
    if (auto* b = guidePanelBtn.Get()) b->onClick.Add([this] { ClickContinue(); });
    levelui::SetActive(guidePanel.Get(), false);
    levelui::SetActive(targetGuid.Get(), false);
    levelui::SetActive(targetMove.Get(), false);
    DressBoardMask();
}

void GameGuide::OnDestroy() {
    // Clears the registration only if it still points here, so a newer guide that has already
    // registered keeps its place.
    if (s_instance.Get() == this) s_instance = nullptr;
}

void GameGuide::DressBoardMask() {
    // The board's mask object is an empty marker in the board's layout; the
    // tutorial gives it its looks.
    auto* board = GameManage::Instance();
    auto* mask = board ? board->GuideMask.Get() : nullptr;
    // A renderer already on the mask means it has been dressed, so a second guide on the same
    // board adds no second one.
    if (!mask || mask->GetComponent<engine::SpriteRenderer>()) return;
    auto* r = mask->AddComponent<engine::SpriteRenderer>();
    r->SetSprite(std::string(BoardDimSprite));
    r->SetSortingOrder(kBoardDimOrder);
    mask->transform()->SetLocalScale({kBoardDimScale, kBoardDimScale, 1});
}

// ---- the panel ---------------------------------------------------------------------------

void GameGuide::ShowPanel(int guideType, const std::string& text, float x, float y, bool showBtn) {
    // The goals step is the one type that also gets the marker over the goal panel.
    if (guideType == GuideGoals) ShowTargetGuid();
    MoveInByDown(x, y, showBtn);
    // The button stays off while the panel travels; the completion in MoveInByDown decides whether
    // it comes in. This also stops a button slide left over from an earlier step.
    HideBtn();
    levelui::SetText(guidePanelText.Get(), text);
}

void GameGuide::MoveInByDown(float x, float y, bool showBtn) {
    auto* panel = guidePanel.Get();
    auto* rt = panel ? dynamic_cast<engine::RectTransform*>(panel->transform()) : nullptr;
    if (!rt) return;
    // An unfinished earlier slide would otherwise go on moving the panel, and its completion would
    // apply that call's showBtn.
    engine::Tweens::Kill(rt);
    panel->SetActive(true);
    const engine::Vec2 start{x, y - 1000};
    rt->SetAnchoredPosition(start);
    // The start lies 1000 units straight below the target, so d is 1000 and the first leg lasts
    // 1000 / 3000, about 0.33 s. With the three short bounce legs the button follows after about
    // 0.62 s.
    const float d = std::hypot(x - start.x, y - start.y);
    const engine::Ref<GameGuide> self(this);
    engine::Tweens::Sequence(rt)
        .Append(engine::Tweens::AnchorPos(rt, {x, y}, d / 3000).SetEase(engine::Ease::InOutBack))
        .Append(engine::Tweens::AnchorPos(rt, {x, y + 10}, 0.1f).SetEase(engine::Ease::OutBack))
        .Append(engine::Tweens::AnchorPos(rt, {x, y - 10}, 0.1f).SetEase(engine::Ease::OutBack))
        .Append(engine::Tweens::AnchorPos(rt, {x, y}, 0.09f).SetEase(engine::Ease::Linear))
        .OnComplete([self, showBtn] {
            // The guide may be gone by the time the slide ends, so the reference is checked before
            // use.
            auto* g = self.Get();
            if (!g) return;
            if (showBtn) g->ShowBtn();
            else g->HideBtn();
        });
}

void GameGuide::ShowBtn() {
    auto* btn = guidePanelBtn.Get();
    if (!btn) return;
    btn->transform()->SetLocalPosition({0, 0, 0});
    btn->gameObject()->SetActive(true);
    MoveInByUp();
}

void GameGuide::HideBtn() {
    auto* btn = guidePanelBtn.Get();
    if (!btn) return;
    auto* rt = dynamic_cast<engine::RectTransform*>(btn->transform());
    // Stopped before the reset, because a running slide would carry the button away from the
    // origin again.
    if (rt) engine::Tweens::Kill(rt);
    btn->transform()->SetLocalPosition({0, 0, 0});
    btn->gameObject()->SetActive(false);
}

// Drops the button out from the panel's origin: down to -180, on to -190, back to -170, and to
// rest at -180, in 0.49 s altogether.
void GameGuide::MoveInByUp() {
    auto* btn = guidePanelBtn.Get();
    auto* rt = btn ? dynamic_cast<engine::RectTransform*>(btn->transform()) : nullptr;
    if (!rt) return;
    engine::Tweens::Kill(rt);
    rt->SetAnchoredPosition({0, 0});
    engine::Tweens::Sequence(rt)
        .Append(engine::Tweens::AnchorPos(rt, {0, -180}, 0.2f).SetEase(engine::Ease::InOutBack))
        .Append(engine::Tweens::AnchorPos(rt, {0, -190}, 0.1f).SetEase(engine::Ease::OutBack))
        .Append(engine::Tweens::AnchorPos(rt, {0, -170}, 0.1f).SetEase(engine::Ease::OutBack))
        .Append(engine::Tweens::AnchorPos(rt, {0, -180}, 0.09f).SetEase(engine::Ease::Linear));
}

// Takes down whatever step is showing. It can be called when little or nothing is up, since the
// finger, panel and board are each checked first.
void GameGuide::HidePanel() {
    GuideManage::Instance().DelGuidObj();
    if (auto* finger = shouzhi.Get()) {
        // Stopped first, so the slide's completion never starts another round.
        engine::Tweens::Kill(finger->transform());
        engine::Destroy(finger);
    }
    levelui::SetActive(hint.Get(), false);
    // Clearing the reference also ends a PlayShouZhiMove that is still in its delay: it finds no
    // finger after the wait and returns.
    shouzhi = nullptr;
    HideTargetGuid();
    levelui::SetActive(targetMove.Get(), false);
    HideBtn();
    if (auto* panel = guidePanel.Get()) {
        // A panel still sliding in must not bring its button back once hidden.
        engine::Tweens::Kill(panel->transform());
        panel->SetActive(false);
    }
    auto* board = GameManage::Instance();
    levelui::SetActive(board ? board->GuideMask.Get() : nullptr, false);
}

void GameGuide::ClickContinue() {
    // Hiding has to come first, because NextStep may show the following step at once on the same
    // panel.
    HidePanel();
    GameGuideManage::Instance().NextStep();
}

void GameGuide::ShowTargetGuid() {
    auto* guide = targetGuid.Get();
    if (!guide) return;
    if (auto* parent = guide->transform()->parent()) SetCanvasOrder(parent->gameObject(), GameGuideManage::kRaisedOrder);
    // The marker sits over the goal panel, wherever the HUD laid it out.
    if (auto* scene = GameScene::Instance(); scene && scene->targetParent)
        guide->transform()->SetPosition(scene->targetParent->transform()->position());
    guide->SetActive(true);
}

void GameGuide::HideTargetGuid() {
    // The goal panel's canvas is raised by the controller's goals step, not by ShowTargetGuid, but
    // it is lowered here. HidePanel runs this for other step types too, where it just sets the
    // normal order again.
    if (auto* scene = GameScene::Instance()) SetCanvasOrder(scene->targetParent.Get(), GameGuideManage::kNormalOrder);
    if (auto* guide = targetGuid.Get()) {
        if (auto* parent = guide->transform()->parent())
            SetCanvasOrder(parent->gameObject(), GameGuideManage::kNormalOrder);
        guide->SetActive(false);
    }
}

// ---- fingers ---------------------------------------------------------------------------------

engine::GameObject* GameGuide::MakeOnBoard(const char* templatePath) {
    engine::Transform* layer = GuideLayer();
    if (!layer) return nullptr;
    return engine::Instantiate(templatePath, layer);
}

void GameGuide::ShowShouZhi(const std::vector<std::pair<int, int>>& cells) {
    // A swap needs two cells; further ones are ignored.
    if (cells.size() < 2) return;
    auto* finger = MakeOnBoard(FingerTemplate);
    auto* arrow = MakeOnBoard(ArrowTemplate);
    // Finger and arrow are shown together or not at all, so a lone one is destroyed again.
    if (!finger || !arrow) {
        if (finger) engine::Destroy(finger);
        if (arrow) engine::Destroy(arrow);
        return;
    }
    PlayOn(finger, SlideAnim, false);
    const auto [ar, ac] = cells[0];
    const auto [br, bc] = cells[1];
    const engine::Vec3 pa = GameManage::GetPositionByRowCol(ar, ac), pb = GameManage::GetPositionByRowCol(br, bc);
    engine::Vec3 from, to, arrowAt;
    float turn = 0;
    // The order of the pair doesn't decide the direction. In one row the finger goes from the
    // smaller column to the larger; otherwise it goes from the larger row to the smaller, which is
    // downwards. For (2,3) and (3,3), ar < br, so it starts at row 3, ends at row 2, and the arrow
    // keeps turn 0.
    if (ar == br) {
        if (ac > bc) {
            from = pb + kFingerOffset, to = pa + kFingerOffset, arrowAt = pb, turn = -90;
        } else {
            from = pa + kFingerOffset, to = pb + kFingerOffset, arrowAt = pa + engine::Vec3{-0.2f, 0, 0}, turn = 90;
        }
    } else if (ar < br) {
        from = pb + kFingerOffset, to = pa + kFingerOffset, arrowAt = pb + engine::Vec3{0, 0.2f, 0};
    } else {
        from = pa + kFingerOffset, to = pb + kFingerOffset, arrowAt = pa;
    }
    finger->transform()->SetLocalPosition(from);
    arrow->transform()->SetLocalPosition(arrowAt);
    arrow->transform()->SetLocalEulerAngles({0, 0, turn});
    // Hidden until PlayHintMove switches it on.
    arrow->SetActive(false);
    // Both references must be stored before the routines start, since the routines read them after
    // their delay.
    shouzhi = engine::Ref<engine::GameObject>(finger);
    hint = engine::Ref<engine::GameObject>(arrow);
    StartRoutine(PlayShouZhiMove(from, to, 0.01f));
    StartRoutine(PlayHintMove(0.01f));
}

// One round of the swap gesture. The loop is made by the tween's completion, which starts this
// routine again with the same end points and a longer delay.
engine::Routine GameGuide::PlayShouZhiMove(engine::Vec3 from, engine::Vec3 to, float delay) {
    co_await engine::WaitForSeconds{delay};
    auto* finger = shouzhi.Get();
    if (!finger) co_return;
    PlayOn(finger, SlideAnim, false);
    finger->SetActive(true);
    finger->transform()->SetLocalPosition(from);
    const engine::Ref<GameGuide> self(this);
    const engine::Ref<engine::GameObject> ref(finger);
    engine::Tweens::LocalMove(finger->transform(), to, 1.0f).OnComplete([self, ref, from, to] {
        auto* g = self.Get();
        // A finger replaced by a later step stops on its own.
        if (!g || !ref || g->shouzhi.Get() != ref.Get()) return;
        // The next round waits 0.4525 s, during which the slide-out animation plays at the end
        // point. With the 1 s slide a round takes about 1.45 s.
        g->StartRoutine(g->PlayShouZhiMove(from, to, kSlideRepeatDelay));
        PlayOn(ref.Get(), SlideOutAnim, false);
    });
}

engine::Routine GameGuide::PlayHintMove(float delay) {
    co_await engine::WaitForSeconds{delay};
    levelui::SetActive(hint.Get(), true);
}

void GameGuide::ShowTapFinger(float x, float y, float z, const char* anim) {
    auto* finger = MakeOnBoard(FingerTemplate);
    if (!finger) return;
    // Shifted so that the finger sits right of and below the target: the point (2, 3) puts it at
    // (2.6, 2).
    finger->transform()->SetLocalPosition({x + 0.6f, y - 1, z});
    PlayOn(finger, anim, true);
    shouzhi = engine::Ref<engine::GameObject>(finger);
}

void GameGuide::ShowShouZhiDianji(float x, float y, float z) { ShowTapFinger(x, y, z, TapAnim); }

void GameGuide::ShowShouZhiShuangji(float x, float y, float z) { ShowTapFinger(x, y, z, DoubleTapAnim); }

void GameGuide::ShowShouZhiDianjiUI(float x, float y, float z) {
    auto* panel = guidePanel.Get();
    // Placed beside the panel in the hierarchy, so it shares the panel's parent; without a panel
    // it goes below this object.
    engine::Transform* parent = panel ? panel->transform()->parent() : transform();
    auto* finger = engine::Instantiate(FingerUITemplate, parent);
    if (!finger) return;
    // Takes a world position, unlike the board fingers, which are placed in their layer's local
    // coordinates. No animation is started here.
    finger->transform()->SetPosition({x + 0.6f, y - 1, z});
    shouzhi = engine::Ref<engine::GameObject>(finger);
}
