/*
 * Drives the floating tips of the house page: a mission button that opens into a panel with a tool
 * to drag, a rising label for a short purse, and a design-change tip. InitTip fills a mission tip,
 * ShowNormalState grows the button, a tap opens the panel, and Update moves the tool with the
 * pointer until Drop pays or sends it back. bCurState is true while the button stands for the tip
 * and false once the panel is fully open; OnClickCBRunning covers the growing in between. Steps
 * that must wait for an animation run in its completion callback, which first tests a Ref to the
 * tip.
 */
#include "story/MissionTipBT.h"

#include <algorithm>
#include <initializer_list>
#include <optional>

#include <nlohmann/json.hpp>

#include "data/DataTables.h"
#include "data/UserData.h"
#include "engine/Input.h"
#include "engine/ParticleSystem.h"
#include "engine/Random.h"
#include "engine/Resources.h"
#include "engine/Screen.h"
#include "engine/Tween.h"
#include "framework/AudioPlayManager.h"
#include "framework/LanguageManager.h"
#include "framework/RecordManager.h"
#include "framework/StringUtils.h"
#include "framework/Timer.h"
#include "level/LevelServices.h"
#include "level/LevelUI.h"
#include "lobby/LevelScene.h"
#include "story/PlotMgr.h"

using engine::Vec2;
using engine::Vec3;

namespace {

void PlaySound(data::AudioKey key) {
    AudioPlayManager::PlaySFX2D(data::DataAudio::Instance().GetContentByKeyAndType(key, data::AudioType::name));
}

engine::RectTransform* RectOf(engine::GameObject* go) {
    return go ? dynamic_cast<engine::RectTransform*>(go->transform()) : nullptr;
}

// A screen point (pixels from the bottom left) on a UI object's rectangle.
// The lobby's canvas draws over the screen, so its world units are pixels.
bool ContainsScreenPoint(const engine::RectTransform* rt, Vec2 screen) {
    if (!rt) return false;
    // Tested in the object's own frame, so its scale and rotation count.
    const Vec3 local = rt->InverseTransformPoint({screen.x, screen.y, 0});
    return rt->rect().Contains({local.x, local.y});
}

constexpr const char* kLobbyCanvas = "LevelSceneCanvas";

// The world rectangle around the named UI objects below `root`.
std::optional<engine::Rect> WorldBounds(engine::GameObject* root, std::initializer_list<const char*> paths) {
    // Paths that do not resolve are skipped. With none found the result is empty, which callers
    // can tell apart from a rectangle at the origin.
    std::optional<engine::Rect> out;
    for (const char* path : paths) {
        engine::RectTransform* rt = RectOf(levelui::Resolve(root, path));
        if (!rt) continue;
        Vec3 c[4];
        rt->GetWorldCorners(c);
        Vec2 mn{c[0].x, c[0].y}, mx = mn;
        // The four corners are compared because on a rotated or mirrored object corner 0 need not
        // be the lowest or leftmost.
        for (const auto& v : c) {
            mn = {std::min(mn.x, v.x), std::min(mn.y, v.y)};
            mx = {std::max(mx.x, v.x), std::max(mx.y, v.y)};
        }
        if (out) {
            mn = {std::min(mn.x, out->xMin()), std::min(mn.y, out->yMin())};
            mx = {std::max(mx.x, out->xMax()), std::max(mx.y, out->yMax())};
        }
        out = engine::Rect::MinMax(mn, mx);
    }
    return out;
}

// Where the house page's texts and tools may stand: the screen between the
// lobby's top and bottom bars (where they stand now: they slide away while
// the player decorates).
engine::Rect PageArea() {
    // Starts from the full screen, and a bar can only narrow it. On a screen 1920 high, a top bar
    // from 1750 and a bottom bar up to 200 leave 200 to 1750; a top bar slid to 1950 leaves the
    // upper limit at 1920.
    float bottom = 0, top = static_cast<float>(engine::Screen::height());
    if (engine::GameObject* canvas = engine::GameObject::Find(kLobbyCanvas)) {
        if (auto bar = WorldBounds(canvas, {"TopBar"})) top = std::min(top, bar->yMin());
        if (auto bar = WorldBounds(canvas, {"BottomBar"})) bottom = std::max(bottom, bar->yMax());
    }
    // The inner max keeps the rectangle from turning over when the bars overlap: its height is
    // then zero.
    return engine::Rect::MinMax({0, bottom}, {static_cast<float>(engine::Screen::width()), std::max(bottom, top)});
}

// How far `r` must move along one axis to lie within [lo, hi]; a rectangle
// larger than the range keeps its low edge inside.
float Into(float rMin, float rMax, float lo, float hi) {
    // For the range 0 to 1000: -30..170 moves by 30, and 900..1100 by max(-100, -900) = -100. The
    // oversized 100..1300 moves by max(-300, -100) = -100 and then starts at 0.
    if (rMin < lo) return lo - rMin;
    if (rMax > hi) return std::max(hi - rMax, lo - rMin);
    return 0;
}

// The tween is stopped first, since a running one would overwrite the new scale on its next step.
void StopAndScale(engine::GameObject* go, float scale) {
    if (!go) return;
    engine::Tweens::Kill(go->transform());
    go->transform()->SetLocalScale({scale, scale, scale});
}

}  // namespace

// ---- the floating label -----------------------------------------------------------------

void NoEnoughTip::Awake() {
    // The child is a template: it stays hidden, and Tip shows copies of it.
    if (auto* t = transform()->Find("Label")) {
        objLabel = engine::Ref<engine::GameObject>(t->gameObject());
        t->gameObject()->SetActive(false);
    }
}

// Shows one label that rises for half a second. A label is back in the pool only after its rise,
// so tips in quick succession get labels of their own.
void NoEnoughTip::Tip(std::int32_t count) {
    engine::GameObject* tmpl = objLabel.Get();
    if (!tmpl) return;
    engine::GameObject* label = nullptr;
    // A pooled label may have been destroyed meanwhile. Such entries are dropped until a live one
    // turns up or the pool is empty.
    while (!vecTipLabel.empty() && !label) {
        label = vecTipLabel.back().Get();
        vecTipLabel.pop_back();
    }
    if (!label) {
        label = engine::Instantiate(*tmpl, tmpl->transform()->parent());
        ++made_;
    }
    label->SetActive(true);
    // The translated text holds "^" where the number goes.
    if (auto* text = label->GetComponentInChildren<engine::Text>(true))
        text->SetText(StringUtils::Replace(LanguageManager::GetTextByKey("NoEnoughClearupTip"), "^", std::to_string(count)));
    // Half a world unit of the original's camera; the lobby's canvas counts
    // in pixels of its reference screen.
    constexpr float kRise = 50;
    Vec3 start = tmpl->transform()->position();
    // Over a tip near the page's edge the label would rise under the top bar
    // or off the screen's side: it starts where all of its rise stays on the
    // page.
    if (auto box = WorldBounds(tmpl, {""})) {
        const engine::Rect area = PageArea();
        start.x += Into(box->xMin(), box->xMax(), area.xMin(), area.xMax());
        // The rise is counted into the upper edge. With the page's top at 1750 and a box from 1680
        // to 1720, 1720 + 50 is 20 too high, so the label starts 20 lower.
        start.y += Into(box->yMin(), box->yMax() + kRise, area.yMin(), area.yMax());
    }
    label->transform()->SetPosition(start);
    const engine::Ref<NoEnoughTip> self(this);
    const engine::Ref<engine::GameObject> made(label);
    engine::Tweens::Move(label->transform(), {start.x, start.y + kRise, start.z}, 0.5f).OnComplete([self, made] {
        // If the tip itself is gone by now, the label is still hidden but goes to no pool.
        if (!made) return;
        made->SetActive(false);
        if (self) self->vecTipLabel.push_back(made);
    });
}

// ---- the mission button ----------------------------------------------------------------------

void MissionTipBT::Load(const nlohmann::json& p) {
    // Without the key the list stays as it is. A value that is not a list of strings makes the
    // json library throw.
    if (auto it = p.find("toolSprites"); it != p.end()) spriteClearupIcon = it->get<std::vector<std::string>>();
}

void MissionTipBT::Awake() { Bind(); }

// InitTip calls this too, so a tip can be filled before Awake. Binding twice would append six more
// panels and run the click handler twice for one tap.
void MissionTipBT::Bind() {
    if (bound_) return;
    bound_ = true;
    engine::GameObject* go = gameObject();
    auto obj = [go](const char* path) { return engine::Ref<engine::GameObject>(levelui::Resolve(go, path)); };
    objNormalState = obj("NormalState");
    objClearupState = obj("ClearupState");
    traTrail = obj("Trail");
    traCircleParticle = obj("CircleParticle");
    traCircleParticleOut = obj("CircleParticleOut");
    // A missing panel still takes its place as an empty Ref, so the index stays equal to the EMDir
    // value.
    for (int i = 0; i < 6; ++i) objTipDir.push_back(obj(("ClearupState/Dir" + std::to_string(i)).c_str()));
    imgNormalStateClearupIcon = engine::Ref<engine::Image>(levelui::Find<engine::Image>(go, "NormalState/ToolIcon"));
    txtNormalConsumeCount = engine::Ref<engine::Text>(levelui::Find<engine::Text>(go, "NormalState/Count"));
    traNormalStateToolIcon = engine::Ref<engine::RectTransform>(RectOf(levelui::Resolve(go, "NormalState/ToolIcon")));
    rectItemPos = engine::Ref<engine::RectTransform>(RectOf(levelui::Resolve(go, "ItemPos")));
    noEnoughTip = engine::Ref<NoEnoughTip>(levelui::Find<NoEnoughTip>(go, "NoEnoughTip"));
    if (auto* button = levelui::Find<engine::Button>(go, "NormalState")) {
        const engine::Ref<MissionTipBT> self(this);
        button->onClick.Add([self] {
            if (self) self->OnNormalStateClickCB();
        });
    }
}

// Prepares the tip for a mission and leaves it unseen, with both states at scale 0 until
// ShowNormalState. It can be called again on the same object; drag and panel state start over.
void MissionTipBT::InitTip(EMClearupTool toolIn, EMDir dirIn, std::int32_t consume, const std::string& strClearupTip,
                           std::int32_t misionID, std::int32_t plotID, const std::string& tableIndexIn,
                           UpgradeFn upgrade, ClearupFn clearup) {
    Bind();
    StopAndScale(objNormalState.Get(), 0);
    StopAndScale(objClearupState.Get(), 0);
    levelui::SetActive(traTrail.Get(), false);
    for (auto& d : objTipDir) levelui::SetActive(d.Get(), false);
    tool = toolIn;
    dir = dirIn;
    iConsume = consume;
    iMissionID = misionID;
    iPlotID = plotID;
    tableIndex = tableIndexIn;
    funUpgradeItem = std::move(upgrade);
    funClearupState = std::move(clearup);
    bCurState = true;
    bClearupIconFllowMouse = false;
    const auto toolIndex = static_cast<std::size_t>(tool);
    // The tool's enum value is the index into the sprites from Load. Past the end the name stays
    // empty and the icon keeps its present sprite.
    const std::string toolSprite = toolIndex < spriteClearupIcon.size() ? spriteClearupIcon[toolIndex] : "";
    if (auto* img = imgNormalStateClearupIcon.Get(); img && !toolSprite.empty()) img->SetSprite(toolSprite);
    levelui::SetText(txtNormalConsumeCount.Get(), std::to_string(consume));
    // The rest positions are taken on the first call alone, before a drag or KeepPanelOnPage has
    // moved anything. Reading them again later could store a shifted place as the rest.
    if (vecClearupToolIconDefalutPos.empty())
        for (auto& d : objTipDir) {
            auto* icon = RectOf(levelui::Resolve(d.Get(), "ClearupToolIcon"));
            vecClearupToolIconDefalutPos.push_back(icon ? icon->anchoredPosition() : Vec2{});
        }
    if (vecTipDirDefaultPos.empty())
        for (auto& d : objTipDir) vecTipDirDefaultPos.push_back(d ? d->transform()->localPosition() : Vec3{});
    clearupTip = strClearupTip;
    // Comes last because UsePanel reads the tool, the price, the tip text and the rest positions
    // set above.
    UsePanel(dir);
}

// Makes panel `d` the current one and puts it and its tool back at rest. traClearupToolIcon then
// points into this panel, and dragging, dropping and the tutorial positions work on that icon.
void MissionTipBT::UsePanel(EMDir d) {
    dir = d;
    const auto i = static_cast<std::size_t>(d);
    engine::GameObject* panel = i < objTipDir.size() ? objTipDir[i].Get() : nullptr;
    if (panel && i < vecTipDirDefaultPos.size()) panel->transform()->SetLocalPosition(vecTipDirDefaultPos[i]);
    const auto toolIndex = static_cast<std::size_t>(tool);
    const std::string toolSprite = toolIndex < spriteClearupIcon.size() ? spriteClearupIcon[toolIndex] : "";
    traClearupToolIcon = engine::Ref<engine::RectTransform>(RectOf(levelui::Resolve(panel, "ClearupToolIcon")));
    if (auto* icon = traClearupToolIcon.Get(); icon && i < vecClearupToolIconDefalutPos.size()) {
        if (auto* img = icon->gameObject()->GetComponent<engine::Image>(); img && !toolSprite.empty()) img->SetSprite(toolSprite);
        icon->SetAnchoredPosition(vecClearupToolIconDefalutPos[i]);
        icon->SetLocalScale({1, 1, 1});
    }
    levelui::SetText(levelui::Find<engine::Text>(panel, "ConsumeLabel/ConsumeResource/Text"), std::to_string(iConsume));
    levelui::SetText(levelui::Find<engine::Text>(panel, "ConsumeLabel/TextTip"), clearupTip);
}

// The panel of a tip near the page's edge would stand partly off the screen
// or under the top bar: above or below the tip is swapped when only the
// other side fits, and the panel slides sideways onto the page. Only
// sideways: every panel's tool stands well above or below the target area,
// so a slid tool never starts inside it, where it could not be picked up.
void MissionTipBT::KeepPanelOnPage() {
    engine::GameObject* state = objClearupState.Get();
    if (!state) return;
    const Vec3 scale = state->transform()->localScale();
    state->transform()->SetLocalScale({1, 1, 1});  // measured as it will stand
    const engine::Rect area = PageArea();
    // Each measurement first puts the panel back at its rest place, so shifts from an earlier
    // opening do not add up. It therefore moves the panel as well as measuring it.
    const auto bounds = [this](EMDir d) {
        const auto i = static_cast<std::size_t>(d);
        engine::GameObject* panel = i < objTipDir.size() ? objTipDir[i].Get() : nullptr;
        if (panel && i < vecTipDirDefaultPos.size()) panel->transform()->SetLocalPosition(vecTipDirDefaultPos[i]);
        return WorldBounds(panel, {"ClearupToolIcon", "ConsumeLabel"});
    };
    const auto fitsUpDown = [&](EMDir d) {
        const auto b = bounds(d);
        return b && b->yMin() >= area.yMin() && b->yMax() <= area.yMax();
    };
    // Up 0, UpLeft 1, UpRight 2 mirror Down 3, DownLeft 4, DownRight 5.
    const auto mirror = static_cast<EMDir>((static_cast<int>(dir) + 3) % 6);
    // For example UpRight 2 gives (2 + 3) % 6 = 5, DownRight, and DownLeft 4 gives 7 % 6 = 1,
    // UpLeft. If neither side fits, the given one stays.
    if (!fitsUpDown(dir) && fitsUpDown(mirror)) {
        levelui::SetActive(objTipDir[static_cast<std::size_t>(dir)].Get(), false);
        // This changes `dir`, so a caller has to read it after KeepPanelOnPage.
        UsePanel(mirror);
    }
    const auto i = static_cast<std::size_t>(dir);
    // Measured again because the panel may have been swapped. Bounds from -40 to 260 on a page
    // starting at 0 shift the panel 40 to the right.
    if (auto b = bounds(dir); b && i < objTipDir.size() && objTipDir[i]) {
        engine::Transform* panel = objTipDir[i]->transform();
        const Vec3 at = panel->position();
        panel->SetPosition({at.x + Into(b->xMin(), b->xMax(), area.xMin(), area.xMax()), at.y, at.z});
    }
    // The scale from before is put back so that the opening animation starts where it was.
    state->transform()->SetLocalScale(scale);
}

// Grows the button, after shrinking the open panel if there is one. showIndex staggers a row of
// tips by 0.1 s each: index 3 starts 0.3 s late. While notshowNormalstate is set the call does
// nothing.
void MissionTipBT::ShowNormalState(std::int32_t showIndex) {
    if (notshowNormalstate) return;
    engine::GameObject* normal = objNormalState.Get();
    if (!normal) return;
    const engine::Ref<MissionTipBT> self(this);
    auto grow = [self, showIndex] {
        if (!self || !self->objNormalState) return;
        engine::GameObject* n = self->objNormalState.Get();
        n->SetActive(true);
        levelui::SetActive(self->objClearupState.Get(), false);
        engine::Tweens::Kill(n->transform());
        engine::Tweens::Scale(n->transform(), 1.0f, 0.2f)
            .SetEase(engine::Ease::InOutQuad)
            .SetDelay(static_cast<float>(showIndex) * 0.1f)
            .OnComplete([self] {
                if (!self) return;
                engine::RectTransform* icon = self->traNormalStateToolIcon.Get();
                if (!icon) return;
                // Back to zero before the endless swing starts, so a second show does not swing
                // around a point left over from the first.
                icon->SetLocalPosition({0, 0, 0});
                engine::Tweens::LocalMoveY(icon, 10, 1).SetEase(engine::Ease::InOutSine).SetLoops(-1, engine::LoopType::Yoyo);
            });
    };
    if (bCurState) {
        grow();
    } else if (engine::GameObject* tool = objClearupState.Get()) {
        engine::Tweens::Kill(tool->transform());
        engine::Tweens::Scale(tool->transform(), 0.0f, 0.3f).SetEase(engine::Ease::InOutQuad).OnComplete(grow);
    } else {
        grow();
    }
    levelui::SetActive(traTrail.Get(), false);
    // Set at once and not when the panel has shrunk, so Update takes no drag on a closing panel.
    bCurState = true;
}

// Opens the panel. While the tutorial's second step is on, the tap belongs to the hooks and the
// panel stays shut.
void MissionTipBT::OnNormalStateClickCB() {
    PlotHooks& hooks = PlotMgr::Hooks();
    if (hooks.bPlotGuid2()) {
        hooks.ClickPlotGuid2();
        return;
    }
    PlaySound(data::AudioKey::click_decorate);
    // Scene 1 reports numbered steps, three to a mission: mission 2 sends 2 * 3 - 2 = 4 on this
    // tap and 5 when its tool is picked up in Update.
    if (iPlotID == 1) PlotMgr::SendPlotStep(iMissionID * 3 - 2);
    StopAndScale(objNormalState.Get(), 0);
    if (engine::GameObject* toolState = objClearupState.Get()) {
        toolState->SetActive(true);
        KeepPanelOnPage();
        // Read after KeepPanelOnPage, which may have chosen the mirrored panel.
        const auto d = static_cast<std::size_t>(dir);
        if (d < objTipDir.size()) levelui::SetActive(objTipDir[d].Get(), true);
        // Holds Update off while the panel grows. bCurState turns false only at full size, so a
        // drag cannot begin on a panel that is still changing.
        OnClickCBRunning = true;
        // A different swing on every tap, for looks only.
        const auto ease = engine::EaseFromIndex(engine::LooksRandom::Range(0, 35));
        const engine::Ref<MissionTipBT> self(this);
        engine::Tweens::Kill(toolState->transform());
        engine::Tweens::Scale(toolState->transform(), 1.0f, 0.3f).SetEase(ease).OnComplete([self] {
            if (!self) return;
            self->bCurState = false;
            self->OnClickCBRunning = false;
            PlotMgr::Hooks().PlotGuid3();
            self->notshowNormalstate = false;
        });
    }
    if (funClearupState) funClearupState(iPlotID, iMissionID, 1);
    // The swing loops without end and would go on under the button now scaled to 0.
    if (auto* icon = traNormalStateToolIcon.Get()) engine::Tweens::Kill(icon);
}

// Shrinks whichever state is showing and then calls funHide. With neither showing, funHide is
// called at once, so a caller waiting for it is not left hanging.
void MissionTipBT::Hide(std::function<void()> funHide) {
    engine::GameObject* shown = nullptr;
    if (objClearupState && objClearupState->activeSelf() && !bCurState)
        shown = objClearupState.Get();
    else if (objNormalState && objNormalState->activeSelf())
        shown = objNormalState.Get();
    if (auto* icon = traClearupToolIcon.Get()) icon->SetLocalScale({1, 1, 1});
    levelui::SetActive(traTrail.Get(), false);
    if (!shown) {
        if (funHide) funHide();
        return;
    }
    const engine::Ref<engine::GameObject> go(shown);
    engine::Tweens::Kill(shown->transform());
    engine::Tweens::Scale(shown->transform(), 0.0f, 0.3f).SetEase(engine::Ease::InOutQuad).OnComplete([go, funHide] {
        // The object is held by a Ref and looked up after funHide, since the callback may have
        // removed it.
        if (funHide) funHide();
        levelui::SetActive(go.Get(), false);
    });
}

void MissionTipBT::NormalStateScaleToOne() {
    if (auto* n = objNormalState.Get()) n->transform()->SetLocalScale({1, 1, 1});
}

// With GetPlotGuid3EndPos this gives the two ends of the tool's drag, from the icon to the target
// area. Each falls back to the tip's own position when its object is missing.
Vec3 MissionTipBT::GetPlotGuid3StartPos() const {
    return traClearupToolIcon ? traClearupToolIcon->position() : transform()->position();
}
Vec3 MissionTipBT::GetPlotGuid3EndPos() const {
    return rectItemPos ? rectItemPos->position() : transform()->position();
}

bool MissionTipBT::ButtonOnPage() const {
    engine::GameObject* normal = objNormalState.Get();
    if (!normal) return false;
    // Measured as it stands grown: it may still be growing in.
    const Vec3 scale = normal->transform()->localScale();
    // Set to full size for the measurement and put back before returning, so the animation is not
    // disturbed.
    normal->transform()->SetLocalScale({1, 1, 1});
    const auto box = WorldBounds(gameObject(), {"NormalState", "fx_ui_hand_new"});
    normal->transform()->SetLocalScale(scale);
    const engine::Rect area = PageArea();
    // An edge lying exactly on the page's border still counts as on the page. With neither object
    // found the answer is false.
    return box && box->xMin() >= area.xMin() && box->xMax() <= area.xMax() && box->yMin() >= area.yMin() &&
           box->yMax() <= area.yMax();
}

// It is the icon's position that is tested, not its whole rectangle, so an icon partly outside the
// area can still count as inside.
bool MissionTipBT::IconInsideTarget() const {
    const engine::RectTransform* icon = traClearupToolIcon.Get();
    const engine::RectTransform* target = rectItemPos.Get();
    if (!icon || !target) return false;
    // Both in the target's own frame: the icon and the area sit in different
    // panels, so their anchored positions alone cannot be compared.
    const Vec3 local = target->InverseTransformPoint(icon->position());
    return target->rect().Contains({local.x, local.y});
}

// Handles the press, the hold and the release of one drag, one of them per frame. It is idle while
// the button stands for the tip or the panel is growing.
void MissionTipBT::Update() {
    if (bCurState || OnClickCBRunning) return;
    engine::RectTransform* icon = traClearupToolIcon.Get();
    if (!icon) return;
    const Vec3 mouse = engine::Input::mousePosition();
    const Vec2 pointer{mouse.x, mouse.y};
    if (engine::Input::GetMouseButtonDown(0) && !bClearupIconFllowMouse) {
        // An icon already in the target cannot be picked up. That covers the time after a paid
        // drop, when it stays there until the panel has shrunk, so a second drag cannot pay again.
        if (!IconInsideTarget() && ContainsScreenPoint(icon, pointer)) {
            bClearupIconFllowMouse = true;
            PlotMgr::OnDragging() = true;
            const Vec3 p = icon->position();
            // Keeps the grip point: with the icon at 300 and the pointer at 290 the offset is 10,
            // and a pointer at 400 puts the icon at 410 instead of jumping under it.
            vClearupIconOffestMouse = {p.x - pointer.x, p.y - pointer.y, 0};
            if (auto* trail = traTrail.Get()) {
                trail->transform()->SetPosition(p);
                trail->SetActive(true);
            }
            if (iPlotID == 1) PlotMgr::SendPlotStep(iMissionID * 3 - 1);
        }
        return;
    }
    if (!bClearupIconFllowMouse) return;
    // A release reported in this frame counts as a release even if the button still reads as held.
    if (engine::Input::GetMouseButton(0) && !engine::Input::GetMouseButtonUp(0)) {
        PlotMgr::OnDragging() = true;
        const Vec3 to{pointer.x + vClearupIconOffestMouse.x, pointer.y + vClearupIconOffestMouse.y, 0};
        icon->SetPosition(to);
        if (auto* trail = traTrail.Get()) trail->transform()->SetPosition(to);
        const Vec3 s = icon->localScale();
        // Shrinks by 0.02 a frame down to about 0.8, some ten frames from full size; the pace
        // follows the frame rate.
        if (s.x > 0.8f) icon->SetLocalScale({s.x - 0.02f, s.y - 0.02f, s.z});
        engine::GameObject* fx = traCircleParticle.Get();
        // Testing that the effect is inactive keeps it from restarting in each frame over the
        // target. The timer hides it after a second, and it can then play again if the tool is
        // still there.
        if (IconInsideTarget() && fx && !fx->activeSelf()) {
            for (engine::GameObject* e : {traCircleParticle.Get(), traCircleParticleOut.Get()}) {
                if (!e) continue;
                e->transform()->SetPosition(rectItemPos->position());
                e->SetActive(true);
                if (auto* ps = e->GetComponent<engine::ParticleSystem>()) ps->Play();
            }
            const engine::Ref<MissionTipBT> self(this);
            Timer::DelayCallBack(1.0f, [self] {
                if (!self) return;
                levelui::SetActive(self->traCircleParticle.Get(), false);
                levelui::SetActive(self->traCircleParticleOut.Get(), false);
            });
        }
        return;
    }
    Drop();
}

// Takes the tool back to its rest place and size in 0.1 s. hideTrail leaves the trail visible
// until the tool has arrived; without it the caller has hidden the trail already.
void MissionTipBT::BackToRest(bool hideTrail) {
    engine::RectTransform* icon = traClearupToolIcon.Get();
    const auto d = static_cast<std::size_t>(dir);
    if (!icon || d >= vecClearupToolIconDefalutPos.size()) return;
    const engine::Ref<MissionTipBT> self(this);
    auto move = engine::Tweens::AnchorPos(icon, vecClearupToolIconDefalutPos[d], 0.1f);
    if (hideTrail)
        move.OnComplete([self] {
            if (self) levelui::SetActive(self->traTrail.Get(), false);
        });
    engine::Tweens::Scale(icon, 1.0f, 0.1f);
}

// Ends a drag in one of three ways: outside the target the tool goes back, with enough tickets the
// step is paid, and with too few the tool goes back and the player is told.
void MissionTipBT::Drop() {
    bClearupIconFllowMouse = false;
    PlaySound(data::AudioKey::release_decoration);
    PlotHooks& hooks = PlotMgr::Hooks();
    UserData& user = UserData::Instance();
    if (!IconInsideTarget()) {
        PlotMgr::OnDragging() = false;
        BackToRest(true);
        return;
    }
    levelui::SetActive(traTrail.Get(), false);
    const bool guid032 = RecordManager::GetBoolRecord(UserData::c_table, "PlotGuid_03_2", false);
    // The tutorial's drag must always succeed: it tops a short purse up by one.
    if (hooks.bPlotGuid3() && user.GetUserTicket() < iConsume && !guid032) user.AddUserTicket(1);
    const LevelScene* lobby = LevelScene::Instance();
    const bool guiding = lobby && lobby->onNewUserGuiding;
    if (guid032 && guiding) {
        hooks.ClickPlotGuid3();
        if (!hooks.PlotGuid31() && user.GetUserTicket() < iConsume) hooks.ShowTicketNoEnough();
    }
    // A purse equal to the price is enough.
    if (user.GetUserTicket() >= iConsume) {
        hooks.ClickPlotGuid3();
        engine::GameObject* toolState = objClearupState.Get();
        const engine::Ref<MissionTipBT> self(this);
        // Runs when the panel has shrunk, or at once when there is no panel. OnDragging stays true
        // until then.
        auto pay = [self] {
            if (!self) return;
            PlotMgr::OnDragging() = false;
            const auto d = static_cast<std::size_t>(self->dir);
            if (auto* icon = self->traClearupToolIcon.Get(); icon && d < self->vecClearupToolIconDefalutPos.size()) {
                // The panel is at scale 0 by now, so the tool's jump back to rest is not seen and
                // the next opening finds it in place.
                icon->SetAnchoredPosition(self->vecClearupToolIconDefalutPos[d]);
                icon->SetLocalScale({1, 1, 1});
            }
            // Copied before the callback, so the deduction and the log use the same price even if
            // the callback fills this tip anew.
            const std::int32_t price = self->iConsume;
            // The page stores the pass as it starts the step; the price goes
            // in the same write group, so a game closed at any moment keeps
            // both or neither.
            RecordManager::WriteGroup([&] {
                if (self->funUpgradeItem) self->funUpgradeItem(self->iPlotID, self->iMissionID);
                UserData::Instance().DelUserTicket(price);
            });
            LevelServices::Shop().OndelPropLog("resuse", "decor_use_task", 99, price, false, "Ticket");
        };
        if (toolState)
            engine::Tweens::Scale(toolState->transform(), 0.0f, 0.2f).SetEase(engine::Ease::InOutQuad).OnComplete(pay);
        else
            pay();
        return;
    }
    PlotMgr::OnDragging() = false;
    BackToRest(false);
    // During the new-player guide a small label tells the price; otherwise the ticket window
    // opens.
    if (guiding) {
        if (auto* label = noEnoughTip.Get()) label->Tip(iConsume);
    } else {
        PlotMgr::OpenTicketTip();
    }
}

// ---- the design-change tip --------------------------------------------------------------------

void PlotFresh::Load(const nlohmann::json& p) {
    // SetFrame takes entry 0 or 1 of this list.
    if (auto it = p.find("itemFrame"); it != p.end()) itemFrame = it->get<std::vector<std::string>>();
}

void PlotFresh::Awake() {
    itemback = engine::Ref<engine::Image>(levelui::Find<engine::Image>(gameObject(), "itemback"));
    if (auto* button = gameObject()->GetComponent<engine::Button>()) {
        const engine::Ref<PlotFresh> self(this);
        button->onClick.Add([self] {
            if (self) self->OnClick();
        });
    }
}

// Leaves the tip at scale 0, so nothing shows until Show is called.
void PlotFresh::InitTip(std::int32_t misionID, std::int32_t plotID, const std::string& key, ClickFn fn) {
    StopAndScale(gameObject(), 0);
    iMissionID = misionID;
    iPlotID = plotID;
    tableIndex = key;
    funClickedState = std::move(fn);
}

void PlotFresh::Show(std::int32_t) {
    const engine::Ref<PlotFresh> self(this);
    engine::Tweens::Scale(transform(), 1.0f, 0.3f).SetEase(engine::Ease::InOutQuad).OnComplete([self] {
        if (!self || !self->itemback) return;
        engine::Transform* back = self->itemback->transform();
        self->itemback->gameObject()->SetActive(true);
        // Starts from a fixed point, so the swing runs between -7 and 10, one second each way,
        // however the last one ended.
        back->SetLocalPosition({0, -7, 0});
        engine::Tweens::LocalMoveY(back, 10, 1).SetEase(engine::Ease::InOutSine).SetLoops(-1, engine::LoopType::Yoyo);
    });
}

// Stops the endless swing once the tip has shrunk. funHide is called even if the tip is gone by
// then.
void PlotFresh::Hide(std::function<void()> funHide) {
    const engine::Ref<PlotFresh> self(this);
    engine::Tweens::Scale(transform(), 0.0f, 0.3f).SetEase(engine::Ease::InOutQuad).OnComplete([self, funHide] {
        if (self && self->itemback) {
            engine::Tweens::Kill(self->itemback->transform());
            self->itemback->gameObject()->SetActive(false);
        }
        if (funHide) funHide();
    });
}

void PlotFresh::OnClick() {
    // A second tap during the 0.3 s of shrinking is ignored, so funClickedState runs once per
    // click. The flag is cleared after the callback, and the tip stays at scale 0 until it is
    // shown again.
    if (OnClicking) return;
    OnClicking = true;
    const engine::Ref<PlotFresh> self(this);
    engine::Tweens::Scale(transform(), 0.0f, 0.3f).SetEase(engine::Ease::InOutQuad).OnComplete([self] {
        if (!self) return;
        if (self->itemback) {
            engine::Tweens::Kill(self->itemback->transform());
            self->itemback->gameObject()->SetActive(false);
        }
        if (self->funClickedState) self->funClickedState(self->iPlotID, self->iMissionID);
        self->OnClicking = false;
    });
}

// The choice is kept in frame_ even when no image or no matching sprite exists; the picture then
// stays as it was.
void PlotFresh::SetFrame(bool allUnlocked) {
    frame_ = allUnlocked ? 1 : 0;
    const auto i = static_cast<std::size_t>(frame_);
    if (itemback && i < itemFrame.size()) itemback->SetSprite(itemFrame[i]);
}
