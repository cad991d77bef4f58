// The house page's navigation and controls: page changes, the start talks,
// the drag hint, the lobby's controls sliding away for the decorating state,
// taps on the room, the back key, the return and hide buttons behind their
// wipes, the room's drag, the first game's opening and the lobby's queries.
#include "story/PlotPage.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <nlohmann/json.hpp>

#include "data/DataTables.h"
#include "data/UserData.h"
#include "engine/Camera.h"
#include "engine/Canvas.h"
#include "engine/EventSystem.h"
#include "engine/Log.h"
#include "engine/Screen.h"
#include "engine/Selectable.h"
#include "engine/Time.h"
#include "engine/Tween.h"
#include "framework/AudioPlayManager.h"
#include "framework/LanguageManager.h"
#include "framework/RecordManager.h"
#include "framework/Timer.h"
#include "framework/UIManager.h"
#include "lobby/GameEntry.h"
#include "lobby/LevelSceneGuid.h"
#include "lobby/LevelScene.h"
#include "lobby/LevelScrollView.h"
#include "lobby/LobbyServices.h"
#include "lobby/LobbyWindows.h"
#include "story/MissionMgr.h"
#include "story/MissionTalk.h"
#include "story/MissionTipBT.h"
#include "story/PlotData.h"
#include "story/PlotProgress.h"

using engine::Vec2;
using engine::Vec3;

namespace {

// Gives null for a null object and for one whose transform is not a RectTransform, so callers test
// only the result.
engine::RectTransform* RectOf(engine::GameObject* go) {
    return go ? dynamic_cast<engine::RectTransform*>(go->transform()) : nullptr;
}

bool Active(const engine::GameObject* go) { return go && go->activeInHierarchy(); }

// A story flag that was never saved reads as false, so a first run counts as "not yet seen".
bool StoryBool(const char* table, const std::string& key) { return RecordManager::GetBoolRecord(table, key, false); }

void PlaySound(data::AudioKey key) {
    AudioPlayManager::PlaySFX2D(data::DataAudio::Instance().GetContentByKeyAndType(key, data::AudioType::name));
}

void LobbyMusic() {
    AudioPlayManager::StopMusic2D(0, 0.5f);
    AudioPlayManager::PlayMusic2D(
        data::DataAudio::Instance().GetContentByKeyAndType(data::AudioKey::bg_music_level, data::AudioType::name), 0, 1,
        true, 0.5f);
}

// Whether a world point lies within half of `size` (times k) of `centre`,
// with `widen` units more across.
bool Near(Vec3 mouse, Vec3 centre, engine::Rect size, float k, float widen = 0) {
    // Both tests are strict and take `centre` as the middle of the box, leaving out the rect's own
    // x and y. The widening adds to the width before scaling and halving: a width of 100 with
    // `widen` 30 and k 1 reaches 65 units to each side, while the height stays as it is.
    return std::fabs(mouse.x - centre.x) < (size.width + widen) * k / 2 &&
           std::fabs(mouse.y - centre.y) < size.height * k / 2;
}

}  // namespace

// ---- the cover with the round opening ---------------------------------------------

void CircleWipe::SetFloat(const std::string& name, float value) {
    // An unknown property name leaves through the last branch, so it changes nothing and asks for
    // no redraw.
    if (name == "_PosX") posX_ = value;
    else if (name == "_PosY") posY_ = value;
    else if (name == "_LightRadius") radius_ = value;
    else return;
    // The opening is part of the mesh itself, so a new centre or radius shows only once the
    // vertices are built again.
    SetVerticesDirty();
}

float CircleWipe::GetFloat(const std::string& name) const {
    if (name == "_PosX") return posX_;
    if (name == "_PosY") return posY_;
    if (name == "_LightRadius") return radius_;
    return 0;
}

void CircleWipe::SetSide(float side) {
    // The cover is kept square because the radius is a fraction of its width and the centre a
    // fraction of each side.
    if (engine::RectTransform* rt = rectTransform()) rt->SetSizeDelta({side, side});
    SetVerticesDirty();
}

void CircleWipe::Load(const nlohmann::json& p) {
    Graphic::Load(p);
    // A key that the template leaves out keeps the value the field already has.
    if (auto it = p.find("_PosX"); it != p.end()) posX_ = it->get<float>();
    if (auto it = p.find("_PosY"); it != p.end()) posY_ = it->get<float>();
    if (auto it = p.find("_LightRadius"); it != p.end()) radius_ = it->get<float>();
}

void CircleWipe::OnPopulateMesh(engine::VertexHelper& vh) {
    const engine::RectTransform* rt = rectTransform();
    if (!rt) return;
    const engine::Rect r = rt->rect();
    const float radius = radius_ * r.width;
    // A closed opening needs no ring: the base class's mesh covers the whole rect. The wipes rely
    // on this for their fully black moment at radius 0.
    if (radius <= 0) {
        Graphic::OnPopulateMesh(vh);
        return;
    }
    const engine::Color32 c = engine::ToColor32(color_);
    // The opening's centre is kept on the cover, so every ray from it meets
    // the cover's edge once: the black part is the band between the circle
    // and the edge along rays, the four corners among them.
    const Vec2 centre{r.x + std::clamp(posX_, 0.0f, 1.0f) * r.width, r.y + std::clamp(posY_, 0.0f, 1.0f) * r.height};
    std::vector<float> angles;
    constexpr int kRays = 96;
    for (int i = 0; i < kRays; ++i) angles.push_back(2 * std::numbers::pi_v<float> * static_cast<float>(i) / kRays);
    // The four corner directions are added to the even rays. Without them the outer edge between
    // two neighbouring rays would run straight past a corner and leave a sliver of it uncovered.
    for (Vec2 corner : {Vec2{r.x, r.y}, Vec2{r.xMax(), r.y}, Vec2{r.xMax(), r.yMax()}, Vec2{r.x, r.yMax()}}) {
        float a = std::atan2(corner.y - centre.y, corner.x - centre.x);
        // atan2 answers from -pi to pi while the rays count from 0 to 2 pi, so negative angles are
        // turned once round before the sort. The lower left corner seen from the middle is -135
        // degrees and becomes 225.
        if (a < 0) a += 2 * std::numbers::pi_v<float>;
        angles.push_back(a);
    }
    std::sort(angles.begin(), angles.end());
    // Distance from the centre to the cover's edge along a unit direction: the nearest of the
    // sides that the ray heads for. Components near zero are skipped, which avoids dividing by
    // them. From the middle of a 1920 cover a ray to the right gives 960, one to a corner about
    // 1358. A centre lying on the edge gives 0.
    const auto edge = [&](Vec2 d) {
        float t = 1e30f;
        if (d.x > 1e-6f) t = std::min(t, (r.xMax() - centre.x) / d.x);
        if (d.x < -1e-6f) t = std::min(t, (r.x - centre.x) / d.x);
        if (d.y > 1e-6f) t = std::min(t, (r.yMax() - centre.y) / d.y);
        if (d.y < -1e-6f) t = std::min(t, (r.y - centre.y) / d.y);
        return std::max(0.0f, t);
    };
    for (float a : angles) {
        const Vec2 d{std::cos(a), std::sin(a)};
        const float t = edge(d);
        // The inner point never passes the edge, so where the circle reaches beyond the cover the
        // band has no width and nothing is black. With radius 0.6 on a 1920 cover the circle is
        // 1152 units: the sides at 960 are clear, the corners at about 1358 are still black.
        const float in = std::min(radius, t);
        vh.AddVert({centre.x + d.x * in, centre.y + d.y * in, 0}, c);
        vh.AddVert({centre.x + d.x * t, centre.y + d.y * t, 0}, c);
    }
    const int n = static_cast<int>(angles.size());
    // Ray i owns vertex 2i on the circle and 2i + 1 on the edge, and two triangles fill the band
    // to the next ray. The modulo joins the last ray to the first. 96 rays and 4 corners make 100
    // angles, 200 vertices and 200 triangles; where a corner falls on a ray, the piece between
    // them simply has no area.
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        vh.AddTriangle(2 * i, 2 * i + 1, 2 * j + 1);
        vh.AddTriangle(2 * i, 2 * j + 1, 2 * j);
    }
}

// ---- the room's drag -------------------------------------------------------------------

void LobbyRoomDrag::setMax(float max) {
    // The base class keeps the value as well, so the reads below still have an answer when the
    // scroller has been destroyed before this object.
    RoomDrag::setMax(max);
    if (DragScroll* d = drag_.Get()) d->setMax(max);
}
float LobbyRoomDrag::MaxMv() const { return drag_ ? drag_->MaxMv : RoomDrag::MaxMv(); }
void LobbyRoomDrag::setEnable(bool enable) {
    RoomDrag::setEnable(enable);
    if (DragScroll* d = drag_.Get()) d->setEnable(enable);
}
bool LobbyRoomDrag::enabled1() const { return drag_ ? drag_->enabled1 : RoomDrag::enabled1(); }
void LobbyRoomDrag::ScrollToCenter() {
    if (DragScroll* d = drag_.Get()) {
        // The speed is cleared before centring, so nothing left over from the player's drag is
        // carried past the jump.
        d->speed = 0;
        d->ScrollToCenter(true);
    }
}
void LobbyRoomDrag::ShowAnim() {
    if (DragScroll* d = drag_.Get()) d->ShowAnim();
}
// The result is the reach, not a sign that a swing took place. ShowPlotScrollGuid compares it with
// 10 to decide who closes the mask window.
float LobbyRoomDrag::ShowAnim2() { return drag_ ? drag_->ShowAnim2() : RoomDrag::ShowAnim2(); }
float LobbyRoomDrag::X() const { return drag_ ? drag_->X() : 0; }

namespace {
// Looked up on each call rather than kept, since the tutorial may not exist. The hooks below then
// answer false or do nothing, and the page runs on without a tutorial.
LevelSceneGuid* LobbyTutorial() { return LevelSceneGuid::Instance(); }
}  // namespace

bool PlotHooks::bPlotGuid2() { return LobbyTutorial() && LobbyTutorial()->bPlotGuid2; }
bool PlotHooks::bPlotGuid3() { return LobbyTutorial() && LobbyTutorial()->bPlotGuid3; }
void PlotHooks::ClickPlotGuid2() {
    if (LobbyTutorial()) LobbyTutorial()->ClickPlotGuid2();
}
void PlotHooks::PlotGuid2() {
    if (LobbyTutorial()) LobbyTutorial()->PlotGuid2();
}
void PlotHooks::PlotGuid3() {
    if (LobbyTutorial()) LobbyTutorial()->PlotGuid3();
}
void PlotHooks::ClickPlotGuid3() {
    if (LobbyTutorial()) LobbyTutorial()->ClickPlotGuid3();
}
bool PlotHooks::PlotGuid31() { return LobbyTutorial() && LobbyTutorial()->PlotGuid31(); }
void PlotHooks::ShowTicketNoEnough() {
    if (LobbyTutorial()) LobbyTutorial()->ShowTicketNoEnough();
}
void PlotHooks::disableTopButtons() {
    if (LobbyTutorial()) LobbyTutorial()->disableTopButtons();
}
void PlotHooks::enableTopButtons() {
    if (LobbyTutorial()) LobbyTutorial()->enableTopButtons();
}

// The number passed sets the routine's wait: 3 loads give 3 * 3.6 + 0.5 = 11.3 seconds before it
// looks for a free moment to open the error window.
void PlotHooks::ShowLoadAssetErr(PlotMgr& page) { page.StartRoutine(page.ShowLoadAssetErr(PlotMgr::kMaxPackLoads)); }

// ---- making and ending -------------------------------------------------------------------

void PlotMgr::LoadControls(const nlohmann::json& p) {
    // Only the paths are stored here. BindControls turns them into objects later, because the
    // lists name lobby controls that must exist before they can be found.
    contentScrollPath_ = levelui::PathProp(p, "contentScroll");
    blackSwitchPath_ = levelui::PathProp(p, "blackSwitch");
    bgBlackPath_ = levelui::PathProp(p, "bgBlack");
    plotSelectPath_ = levelui::PathProp(p, "plotSelect");
    hideTipPath_ = levelui::PathProp(p, "hideFreshBtnTip");
    topPaths_ = levelui::PathListProp(p, "topUI");
    downPaths_ = levelui::PathListProp(p, "downUI");
    leftPaths_ = levelui::PathListProp(p, "leftUI");
    rightPaths_ = levelui::PathListProp(p, "rightUI");
    scalePaths_ = levelui::PathListProp(p, "objScale");
    // An empty or missing list keeps the frames already set, so SetHideFreshBtnTip does not lose
    // its pictures.
    if (auto frames = levelui::PathListProp(p, "hideFreshBtnFrame"); !frames.empty()) hideFreshBtnFrame = frames;
    if (auto it = p.find("fUIMoveLenght"); it != p.end()) fUIMoveLenght = it->get<float>();
    if (auto it = p.find("fDuration"); it != p.end()) fDuration = it->get<float>();
}

void PlotMgr::BindControls() {
    engine::GameObject* go = gameObject();
    blackSwitch_ = engine::Ref<engine::GameObject>(blackSwitchPath_.empty() ? nullptr : levelui::Resolve(go, blackSwitchPath_));
    bgBlack_ = engine::Ref<engine::GameObject>(bgBlackPath_.empty() ? nullptr : levelui::Resolve(go, bgBlackPath_));
    plotSelect_ = engine::Ref<engine::GameObject>(plotSelectPath_.empty() ? nullptr : levelui::Resolve(go, plotSelectPath_));
    // Without a path of its own, the picture that shows the tips' state is the hide button's own
    // image.
    hideFreshBtnTip_ = engine::Ref<engine::Image>(
        hideTipPath_.empty() ? (objHideBT_ ? objHideBT_->GetComponent<engine::Image>() : nullptr)
                             : levelui::Find<engine::Image>(go, hideTipPath_));
    // The lobby's controls are found from the page, which the lobby has made
    // on its page 1 by now.
    auto rects = [go](const std::vector<std::string>& paths, std::vector<engine::Ref<engine::RectTransform>>& out) {
        // Paths that lead nowhere are logged and left out, so a list can be shorter than its
        // paths. ShowOrHideUI takes the first entry as the measure for its whole group, so the
        // order in the template matters.
        out.clear();
        for (const auto& path : paths)
            if (auto* rt = RectOf(levelui::Resolve(go, path))) out.emplace_back(rt);
            else engine::Log::Error("PlotMgr: no lobby control ->" + path + "<-");
    };
    rects(topPaths_, topUI);
    rects(downPaths_, downUI);
    rects(leftPaths_, leftUI);
    rects(rightPaths_, rightUI);
    objScale.clear();
    for (const auto& path : scalePaths_)
        if (engine::GameObject* o = levelui::Resolve(go, path)) objScale.emplace_back(o);
    // Both covers start inactive. Whoever begins a wipe activates its cover first and switches it
    // off again when the circle has opened.
    levelui::SetActive(blackSwitch_.Get(), false);
    levelui::SetActive(bgBlack_.Get(), false);

    // The room's drag: the lobby's scroller over the pictures.
    if (auto* drag = contentScrollPath_.empty() ? nullptr : levelui::Find<DragScroll>(go, contentScrollPath_)) {
        // Without a scroller in the template the page keeps the plain RoomDrag, and the calls
        // through contentScroll() still work.
        SetContentScroll(std::make_shared<LobbyRoomDrag>(drag));
        // The scroller keeps these callbacks and may live longer than the page, so they hold a Ref
        // and test it instead of using `this`.
        const engine::Ref<PlotMgr> self(this);
        drag->touchedStoryControl = [self](Vec3 world) {
            if (!self) return false;
            // The scroller hands over the press in the main camera's world;
            // the lobby's overlay canvas counts in screen pixels.
            Vec3 point = world;
            if (const engine::Camera* camera = engine::Camera::main()) point = camera->WorldToScreenPoint(world);
            return self->CheckTouchedFreshTip({point.x, point.y, 0});
        };
        drag->onScrolling.Add([self] {
            if (self) self->OnScrollStart();
        });
        drag->onScrollEnd.Add([self] {
            if (self) self->OnScrollEnd();
        });
    }
    const engine::Ref<PlotMgr> self(this);
    // A button that is missing from the template, or has no Button component, is passed over
    // without an error. The handler runs only while the page still exists.
    auto bind = [&self](engine::GameObject* button, void (PlotMgr::*handler)()) {
        if (auto* b = button ? button->GetComponent<engine::Button>() : nullptr)
            b->onClick.Add([self, handler] {
                if (self) (self.Get()->*handler)();
            });
    };
    bind(objReturnBT_.Get(), &PlotMgr::OnReturnClick);
    bind(objHideBT_.Get(), &PlotMgr::OnHideClick);
    bind(levelui::Resolve(go, "View/TapArea"), &PlotMgr::OnSceneClickCB);
    bind(levelui::Resolve(go, "MapBT"), &PlotMgr::OnMapClickCB);
    bind(levelui::Resolve(go, "AlbumBT"), &PlotMgr::OnAlbumClick);
}

void PlotMgr::EndControls() {
    // A page that goes mid-slide must not leave the game without touches.
    if (touchesOff_)
        if (engine::EventSystem* events = engine::EventSystem::current()) events->SetEnabled(true);
    // Cleared so that a slide whose end still comes does not switch touches a second time.
    touchesOff_ = false;
}

// ---- page changes and start talks --------------------------------------------------------

void PlotMgr::OnPageChange(std::int32_t PageIndex) {
    const LevelScene* lobby = LevelScene::Instance();
    // A page change during the new-user tutorial is dropped before preveIndex is written, so the
    // same page is still handled as a change once the tutorial is over.
    if (PageIndex == preveIndex || (lobby && lobby->onNewUserGuiding)) return;
    preveIndex = PageIndex;
    if (PageIndex != static_cast<std::int32_t>(LevelScene::EMPage::LifeBox)) {
        HideAllMissionBT();
        contentScroll().ScrollToCenter();
        levelui::SetActive(scrollHandText_.Get(), false);
        return;
    }
    // No tips stand over the stock picture, and a running step keeps its own.
    if (!waitingForPack_ && !bClearuping) {
        // The start talks run only for a plot with no finished mission whose first talk, in key
        // order, has not been recorded as heard. In every other case the tips appear at once, and
        // the drag hint follows if it was never shown.
        std::int32_t done = 0;
        MissionMgr::Instance().GetMissionPlotProgress(MissionMgr::Instance().GetCurPoltID(), done);
        if (done == 0 && !dicMissionStartTalk.empty() &&
            !StoryBool(PlotData::Table, "missionStart_" + dicMissionStartTalk.begin()->first)) {
            StartRoutine(MissionStartTalk(dicMissionStartTalk));
        } else {
            ShowMissionOrFresh(true);
            if (!StoryBool(UserData::c_table, "PlotGuid_scroll")) StartRoutine(ShowPlotScrollGuid());
        }
    }
    if (RecordManager::GetIntRecord(PlotData::Table, "EnableCount", 0) <= 0)
        RecordManager::SaveRecord(PlotData::Table, "EnableCount", 1);
}

// The talks come by value: the routine waits across frames, and the page may fill
// dicMissionStartTalk for another room meanwhile, which would upset a loop over the member.
engine::Routine PlotMgr::MissionStartTalk(std::map<std::string, std::string> talks) {
    // With `silent` set the controls go in no time instead of sliding, so touches are back on
    // before the first talk needs them. It is reset at once so that later slides take their normal
    // time.
    silent = true;
    ShowOrHideUI(false, false);
    silent = false;
    contentScroll().setEnable(false);
    // Done here as well, because ShowOrHideUI returns early when the controls were already away,
    // and otherwise it has just shown the return button.
    levelui::SetActive(objReturnBT_.Get(), false);
    levelui::SetActive(objHideBT_.Get(), false);
    bool hidTips = false, played = false;
    for (const auto& [key, ids] : talks) {
        if (StoryBool(PlotData::Table, "missionStart_" + key)) continue;
        // The tips are hidden only when a talk not yet heard turns up, and once for the whole run.
        if (!hidTips) {
            hidTips = true;
            for (auto& [m, r] : dicMisionTipObj) levelui::SetActive(r.Get(), false);
        }
        // An entry without talk ids plays nothing and leaves no record.
        if (ids.empty()) continue;
        engine::GameObject* box = objTalkBox_.Get();
        auto* talk = box ? box->GetComponent<MissionTalk>() : nullptr;
        if (!talk) {
            engine::Log::Error("PlotMgr: no talk box for the start talk of " + key);
            continue;
        }
        // The flag is shared between this routine and the talk's callback, so whichever ends last
        // still has it to read or write.
        auto talking = std::make_shared<bool>(true);
        box->SetActive(true);
        talk->Init(ids, [talking] { *talking = false; });
        while (*talking) co_await engine::NextFrame{};
        // Saved only after the talk has ended: a game closed in the middle plays that talk again
        // next time, while those before it stay done.
        RecordManager::SaveRecord(PlotData::Table, "missionStart_" + key, true);
        levelui::SetActive(objTalkBox_.Get(), false);
        played = true;
    }
    // The tips are shown and given 0.4 seconds before the tutorial step begins, so that they are
    // already standing when it does.
    if (!StoryBool(UserData::c_table, "PlotGuid_02")) {
        ShowMissionOrFresh(true);
        co_await engine::WaitForSeconds{0.4f};
        Hooks().PlotGuid2();
    }
    if (played)
        for (auto& [m, r] : dicMisionTipObj) levelui::SetActive(r.Get(), true);
    // The next room of a finished plot starts its talks from inside the
    // step: a room without talk gets here before the step has ended, and its
    // tips would never show.
    while (bClearuping) co_await engine::NextFrame{};
    // The order matters: OnSceneClickCB returns at once while OnDragging is set and does not bring
    // the lobby's controls back while OnReturningClick is set. Both are cleared first, so the call
    // ends the talk state as a tap on the room would.
    contentScroll().setEnable(true);
    OnReturningClick = false;
    OnDragging() = false;
    OnSceneClickCB();
}

engine::Routine PlotMgr::ShowPlotScrollGuid() {
    co_await engine::WaitForSeconds{0.5f};
    // Recorded before the swing begins, so the hint comes once even if the player leaves while it
    // runs.
    RecordManager::SaveRecord(UserData::c_table, "PlotGuid_scroll", true);
    levelui::SetActive(scrollHandText_.Get(), true);
    UIManager::OpenUIWindow("UIMaskWindow");
    // A room too narrow to swing has no swing to close the mask: close it
    // here, or the lobby would stay blocked.
    if (contentScroll().ShowAnim2() <= 10) UIManager::CloseUIWindow("UIMaskWindow", true);
}

// ---- the lobby's controls --------------------------------------------------------------------

void PlotMgr::ShowOrHideUI(bool bState, bool forceHideReturnbt) {
    // Asking for the state already held does nothing at all, not even for the return button.
    // `forceHideReturnbt` matters only when the controls go away.
    if (bState == bCurUIState) return;
    bCurUIState = bState;
    const float d = silent ? 0 : fDuration;
    auto* back = RectOf(objReturnBT_.Get());
    // The resting places are read once, on the first real change, which is a move away because
    // bCurUIState starts as true. Reading them later could take a slid position for the default
    // and push the controls further each time. One value, from the first control, serves each
    // whole group.
    if (fDefaultTop == kUnset) {
        fDefaultDown = downUI.empty() || !downUI[0] ? 0 : downUI[0]->anchoredPosition().y;
        fDefaultLeft = leftUI.empty() || !leftUI[0] ? 0 : leftUI[0]->anchoredPosition().x;
        fDefaultRight = rightUI.empty() || !rightUI[0] ? 0 : rightUI[0]->anchoredPosition().x;
        fDefaultTop = topUI.empty() || !topUI[0] ? 0 : topUI[0]->anchoredPosition().y;
        fDefaultReturnBT = fDefaultMapBT = back ? back->anchoredPosition().y : 0;
        // The return button is set one move length below its place, to rise as the others leave:
        // with y 100 and a length of 200 it waits at -100.
        if (back) back->SetAnchoredPosition({back->anchoredPosition().x, fDefaultReturnBT - fUIMoveLenght});
    }
    ++slide_;
    // A slide in no time lands at once; a tween of no length would wait a frame.
    auto moveY = [](engine::RectTransform* rt, float y, float t) {
        // Any tween still running on the control is stopped first, or the old and the new one
        // would both write its position.
        engine::Tweens::Kill(rt);
        if (t <= 0) rt->SetAnchoredPosition({rt->anchoredPosition().x, y});
        else engine::Tweens::AnchorPosY(rt, y, t);
    };
    auto moveX = [](engine::RectTransform* rt, float x, float t) {
        engine::Tweens::Kill(rt);
        if (t <= 0) rt->SetAnchoredPosition({x, rt->anchoredPosition().y});
        else engine::Tweens::AnchorPosX(rt, x, t);
    };
    if (bState) {
        // A slide away cut short (the back key needs no touch) never reaches
        // its end, which would have switched touches on again.
        if (touchesOff_)
            if (engine::EventSystem* events = engine::EventSystem::current()) events->SetEnabled(true);
        touchesOff_ = false;
        ItemMaterialEffect(nullptr, false);
        // The end of a slide away switched these groups off, so they must be active again before
        // they can be seen sliding in. The way back uses fDuration even when `silent` is set.
        for (auto* group : {&downUI, &leftUI, &rightUI})
            for (auto& r : *group) levelui::SetActive(r ? r->gameObject() : nullptr, true);
        // The top group is not moved by the slide away below; it is only put back if something
        // else has shifted it.
        for (auto& r : topUI)
            if (r && r->anchoredPosition().y != fDefaultTop) moveY(r.Get(), fDefaultTop, fDuration);
        for (auto& r : downUI)
            if (r) moveY(r.Get(), fDefaultDown, fDuration);
        for (auto& r : leftUI)
            if (r) moveX(r.Get(), fDefaultLeft, fDuration);
        for (auto& r : rightUI)
            if (r) moveX(r.Get(), fDefaultRight, fDuration);
        // The controls pop in from 0.7 with an elastic end. The scale is set outright first,
        // because the slide away left them at 0 or somewhere between.
        for (auto& o : objScale)
            if (engine::GameObject* obj = o.Get()) {
                obj->SetActive(true);
                engine::Tweens::Kill(obj->transform());
                obj->transform()->SetLocalScale({0.7f, 0.7f, 1});
                engine::Tweens::Scale(obj->transform(), Vec3{1, 1, 1}, fDuration).SetEase(engine::Ease::OutElastic);
            }
        // The button is hidden right below, but it must still go down to its starting place so
        // that the next slide away can raise it again.
        if (back) moveY(back, fDefaultReturnBT - fUIMoveLenght, fDuration);
        levelui::SetActive(objReturnBT_.Get(), false);
        levelui::SetActive(objHideBT_.Get(), false);
        return;
    }
    // touchesOff_ is set only when touches were really switched off here, so the later code gives
    // back only what this page took.
    if (engine::EventSystem* events = engine::EventSystem::current()) {
        events->SetEnabled(false);
        touchesOff_ = true;
    }
    // Hidden for the length of the slide; `landed` shows them again when it is over.
    levelui::SetActive(objReturnBT_.Get(), false);
    levelui::SetActive(objHideBT_.Get(), false);
    for (auto& r : downUI)
        if (r) moveY(r.Get(), fDefaultDown - fUIMoveLenght, d);
    for (auto& r : leftUI)
        if (r) moveX(r.Get(), fDefaultLeft - fUIMoveLenght, d);
    for (auto& r : rightUI)
        if (r) moveX(r.Get(), fDefaultRight + fUIMoveLenght, d);
    for (auto& o : objScale)
        if (engine::GameObject* obj = o.Get()) {
            engine::Tweens::Kill(obj->transform());
            if (d <= 0) obj->transform()->SetLocalScale({0, 0, 0});
            else engine::Tweens::Scale(obj->transform(), 0.0f, d);
        }
    const engine::Ref<PlotMgr> self(this);
    // The slide's number is copied, so its end can tell whether a newer call has taken over since.
    const int slide = slide_;
    auto landed = [self, slide, forceHideReturnbt] {
        if (!self) return;
        PlotMgr& page = *self.Get();
        if (page.touchesOff_)
            if (engine::EventSystem* events = engine::EventSystem::current()) events->SetEnabled(true);
        page.touchesOff_ = false;
        // The controls came back before this slide ended.
        if (slide != page.slide_) return;
        // Switched off only after the slide, since inactive controls would vanish before they had
        // moved.
        for (auto* group : {&page.downUI, &page.leftUI, &page.rightUI})
            for (auto& r : *group) levelui::SetActive(r ? r->gameObject() : nullptr, false);
        for (auto& o : page.objScale) levelui::SetActive(o.Get(), false);
        if (forceHideReturnbt) return;
        levelui::SetActive(page.objReturnBT_.Get(), true);
        if (page.isCompeletedScene) levelui::SetActive(page.objHideBT_.Get(), true);
    };
    // In no time the button is placed first and the end runs directly, so touches are back on
    // before this call returns.
    if (d <= 0) {
        if (back) moveY(back, fDefaultReturnBT, 0);
        landed();
    } else if (back) {
        engine::Tweens::Kill(back);
        engine::Tweens::AnchorPosY(back, fDefaultReturnBT, d).OnComplete(landed);
    } else {
        // Without a return button there is no movement to hang the end on, so an empty tween of
        // the same length carries it.
        engine::Tweens::Float(0, 1, d, [](float) {}, this).OnComplete(landed);
    }
}

void PlotMgr::OnSceneClickCB() {
    const LevelScene* lobby = LevelScene::Instance();
    const bool guiding = lobby && lobby->onNewUserGuiding;
    if ((guiding && Hooks().bPlotGuid3()) || OnDragging()) return;
    // Comes before the test of the controls' state, so a tap closes the bags in both states.
    if (PlotProgress* progress = PlotProgress::Instance()) progress->HideBags();
    // With the lobby's controls shown, the tap is the lobby's background's,
    // which does nothing.
    if (bCurUIState) return;
    if (bClearuping) return;
    contentScroll().setEnable(true);
    ShowMissionOrFresh(true);
    // The controls stay away during the tutorial, in a finished room, under an open talk and while
    // a return is under way. A finished room is left through its return button, which is shown
    // below instead.
    if (!guiding && !isCompeletedScene && !TalkBoxOpen() && !OnReturningClick) ShowOrHideUI(true, false);
    if (isCompeletedScene) {
        levelui::SetActive(objReturnBT_.Get(), true);
        levelui::SetActive(objHideBT_.Get(), true);
    }
}

bool PlotMgr::TalkBoxOpen() const { return Active(objTalkBox_.Get()); }
bool PlotMgr::ThreeDesignOpen() const { return Active(plotSelect_.Get()); }

// True means the key is used up, even where nothing visible happens; false leaves it to the
// caller. Rewards, a drag, a tip still handling its click and standing change tips swallow the
// key. A talk, the design panel, a running step and the lobby's normal state pass it on.
bool PlotMgr::CheckQuitPlotMgr() {
    const PlotProgress* progress = PlotProgress::Instance();
    if (showReward || (progress && progress->onRewarding) || OnDragging()) return true;
    if (bCurUIState || TalkBoxOpen() || ThreeDesignOpen() || bClearuping) return false;
    for (const auto& [m, r] : dicMisionTipObj)
        if (auto* bt = r ? r->GetComponent<MissionTipBT>() : nullptr; bt && bt->OnClickCBRunning) return true;
    if (!dicFreshTipObj.empty()) return true;
    // The controls come back first. In the current plot's room OnReturnClick then finds that state
    // already set; in another plot's room it goes on to the wipe.
    ShowOrHideUI(true, false);
    OnReturnClick();
    return true;
}

// ---- the return, the wipes and the album's jump ------------------------------------------------

float PlotMgr::CoverSide() {
    // The lobby's canvas is laid out for 1080 x 1920 units: the cover is the
    // reference screen's height, or taller on a narrower screen, or the width
    // on a landscape one.
    const float w = static_cast<float>(engine::Screen::width()), h = static_cast<float>(engine::Screen::height());
    // With no screen size known yet the reference height stands in, which also avoids a division
    // by zero.
    if (w <= 0 || h <= 0) return 1920;
    // A tablet of 1536 x 2048 has the ratio 0.75 and takes 1920. A phone of 1080 x 2400 has 0.45
    // and takes 2400 * 1080 / 1080 = 2400, its full height in canvas units.
    if (w < h) return w / h > 0.564f ? 1920.0f : h * 1080.0f / w;
    // On a landscape screen the width is the longer side: 1920 x 1080 gives about 3413.
    return w * 1920.0f / h;
}

void PlotMgr::Wipe(engine::GameObject* cover, float posX, float posY, float from, float to, float delay,
                   std::function<void()> done) {
    auto* wipe = cover ? cover->GetComponent<CircleWipe>() : nullptr;
    if (!wipe) {
        // No cover in the template: the change happens without its wipe.
        if (done) done();
        return;
    }
    // Centre and radius are set before the tween exists, so during a delay the cover already
    // stands at `from`: an opening wipe with a delay stays black until it starts.
    wipe->SetFloat("_PosX", posX);
    wipe->SetFloat("_PosY", posY);
    wipe->SetFloat("_LightRadius", from);
    const engine::Ref<CircleWipe> ref(wipe);
    // The tween is tied to the wipe component, so a new wipe on the same cover replaces the
    // running one and the two never fight over the radius.
    engine::Tweens::Kill(wipe);
    engine::Tween t = engine::Tweens::Float(from, to, 0.8f, [ref](float v) {
        if (ref) ref->SetFloat("_LightRadius", v);
    }, wipe);
    if (delay > 0) t.SetDelay(delay);
    t.OnComplete(std::move(done));
}

void PlotMgr::OnReturnClick() {
    if (OnDragging()) return;
    // The current plot's room is already shown, so only the controls and tips change and no wipe
    // is needed.
    if (iCurPlotID == MissionMgr::Instance().GetCurPoltID()) {
        contentScroll().setEnable(true);
        ShowMissionOrFresh(true);
        ShowOrHideUI(true, false);
        return;
    }
    // Stays set until the start talks or the finished room's branch have run, so that a tap during
    // the change does not bring the lobby's controls back too early.
    OnReturningClick = true;
    const float L = CoverSide();
    engine::GameObject* cover = blackSwitch_.Get();
    float posX = 0.5f, posY = 0.5f;
    // The circle closes on the button's first child, or on the button itself. Its place on the
    // cover is turned into a fraction: with L 1920 and local.x -480 the result is (960 - 480) /
    // 1920 = 0.25.
    if (engine::GameObject* back = objReturnBT_.Get(); back && cover) {
        engine::Transform* mark = back->transform()->childCount() > 0 ? back->transform()->GetChild(0) : back->transform();
        const Vec3 local = cover->transform()->InverseTransformPoint(mark->position());
        // The cover stands centred on the page on every screen, so a tall one
        // needs no other centre than the button's own.
        posX = (L / 2 + local.x) / L;
        posY = (L / 2 + local.y) / L;
    }
    if (cover) {
        cover->SetActive(true);
        // The size comes before the wipe because the radius is a fraction of the side.
        if (auto* wipe = cover->GetComponent<CircleWipe>()) wipe->SetSide(L);
    }
    const engine::Ref<PlotMgr> self(this);
    // The centre may lie at a corner of the cover, from where the opposite one is about 1.41 sides
    // away, so 2.6 and 2.8 leave the whole page clear. The room is changed only at radius 0, when
    // the cover hides it, and stays hidden for another half second.
    Wipe(cover, posX, posY, 2.6f, 0, 0, [self, posX, posY] {
        if (!self) return;
        self->ChangeToCurrScene();
        self->contentScroll().ScrollToCenter();
        self->Wipe(self->blackSwitch_.Get(), posX, posY, 0, 2.8f, 0.5f, [self] {
            if (!self) return;
            PlotMgr& page = *self.Get();
            levelui::SetActive(page.blackSwitch_.Get(), false);
            page.contentScroll().setEnable(true);
            // An unfinished room goes into the decorating state for its talks, and
            // MissionStartTalk brings the controls back at its end. A finished one has no talks,
            // so everything is restored here.
            if (!page.isCompeletedScene) {
                page.ShowOrHideUI(false, false);
                page.StartRoutine(page.MissionStartTalk(page.dicMissionStartTalk));
            } else {
                page.ShowOrHideUI(true, false);
                page.ShowMissionOrFresh(true);
                page.OnReturningClick = false;
            }
        });
    });
}

bool PlotMgr::ChangeToCurrScene() {
    MissionMgr& model = MissionMgr::Instance();
    // With missions left, the room is built only if another plot is shown. With none left, the
    // last plot is shown finished; plots count from 0, so a map count of 5 means plot 4.
    if (!model.GetCurMission().empty()) {
        if (iCurPlotID != model.GetCurPoltID()) {
            isCompeletedScene = false;
            InitMission(false);
        }
    } else {
        engine::Log::Info("任务已经全部完成3");
        setCompeletedMission(UserData::GetMapCount() - 1);
        isCompeletedScene = true;
    }
    return false;
}

void PlotMgr::jumpToSceneByPlotId(std::int32_t id) {
    // Effects and pieces noted for the room being left are dropped, so that they are not played or
    // shown in the next one.
    vecPlayEffectPos.clear();
    vecShowItem.clear();
    vecHideItem.clear();
    const std::int32_t current = MissionMgr::Instance().GetCurPoltID();
    QuickHideAllMissionBT();
    engine::GameObject* cover = blackSwitch_.Get();
    if (cover) {
        cover->SetActive(true);
        if (auto* wipe = cover->GetComponent<CircleWipe>()) wipe->SetSide(CoverSide());
    }
    const engine::Ref<PlotMgr> self(this);
    // From the middle the corners are about 0.71 sides away, so a radius of 1 is fully open.
    // `current` was read before the wipe, and the new room is built when the circle has closed.
    Wipe(cover, 0.5f, 0.5f, 1, 0, 0, [self, id, current] {
        if (!self) return;
        PlotMgr& page = *self.Get();
        // Only the current plot with missions left is set up as work in progress. Any other id, or
        // the current one once all is done, is shown as a finished room.
        if (id == current && !MissionMgr::Instance().GetCurMission().empty()) {
            page.isCompeletedScene = false;
            page.InitMission(false);
        } else {
            page.isCompeletedScene = true;
            page.setCompeletedMission(id);
        }
        page.ShowOrHideUI(false, false);
        page.ClearTipItemSelect();
        page.ItemMaterialEffect(nullptr, false);
        page.Wipe(page.blackSwitch_.Get(), 0.5f, 0.5f, 0, 1, 0.5f, [self] {
            if (!self) return;
            self->contentScroll().setEnable(true);
            self->contentScroll().ScrollToCenter();
            levelui::SetActive(self->blackSwitch_.Get(), false);
            self->ShowMissionOrFresh(true);
        });
    });
}

// ---- buttons and the room's drag ------------------------------------------------------------------

void PlotMgr::SetHideFreshBtnTip(bool statu) {
    // The flag changes even when the picture or its frame is missing, so OnHideClick keeps
    // alternating without them.
    freshshowflag = statu;
    const std::size_t frame = statu ? 1 : 0;
    if (engine::Image* image = hideFreshBtnTip_.Get(); image && frame < hideFreshBtnFrame.size())
        image->SetSprite(hideFreshBtnFrame[frame]);
}

void PlotMgr::OnHideClick() {
    // The button only has a meaning in a finished room; there it switches the change tips on and
    // off, with freshshowflag as the state.
    if (!isCompeletedScene) return;
    if (freshshowflag) {
        SetHideFreshBtnTip(false);
        HideAllMissionBT();
    } else {
        ShowAllFreshes();
        SetHideFreshBtnTip(true);
    }
}

void PlotMgr::OnMapClickCB() {
    PlaySound(data::AudioKey::button);
    LobbyServices::Windows().Open("PuzzleUIWindow");
}

void PlotMgr::OnAlbumClick() {
    PlaySound(data::AudioKey::button);
    LobbyServices::Windows().Open("AlbumWindow");
}

void PlotMgr::OnScrollStart() {
    levelui::SetActive(scrollHandText_.Get(), false);
    // In the lobby's normal state a finished room has both buttons hidden already, and OnScrollEnd
    // would not bring them back.
    if (bCurUIState && isCompeletedScene) return;
    levelui::SetActive(objReturnBT_.Get(), false);
    levelui::SetActive(objHideBT_.Get(), false);
}

void PlotMgr::OnScrollEnd() {
    // The buttons return only in the decorating state, and not under the open design panel.
    if (bCurUIState || ThreeDesignOpen()) return;
    levelui::SetActive(objReturnBT_.Get(), true);
    if (isCompeletedScene) levelui::SetActive(objHideBT_.Get(), true);
}

bool PlotMgr::CheckTouchedFreshTip(Vec3 mouse) {
    const LevelScene* lobby = LevelScene::Instance();
    // The controls' rects are in canvas units and the point in the canvas's world, so sizes are
    // scaled by the lobby's own scale. Without a lobby they count as they are.
    const float k = lobby ? lobby->transform()->localScale().y : 1;
    auto hitPool = [&](const std::vector<engine::Ref<engine::GameObject>>& pool, engine::GameObject* tmpl) {
        // All tips of a pool are measured by their template's rect. Without a template nothing in
        // that pool can be hit; inactive tips are passed over.
        const auto* rect = RectOf(tmpl);
        if (!rect) return false;
        for (const auto& r : pool)
            if (r && r->activeInHierarchy() && Near(mouse, r->transform()->position(), rect->rect(), k)) return true;
        return false;
    };
    auto hitSelf = [&](engine::GameObject* go) {
        const auto* rect = RectOf(go);
        return rect && go->activeInHierarchy() && Near(mouse, go->transform()->position(), rect->rect(), k);
    };
    if (hitPool(vecFreshTip, objFreshTipPrefab_.Get())) return true;
    if (hitPool(vecClearupTip, objClearupTipPrefab_.Get())) return true;
    if (hitSelf(objReturnBT_.Get()) || hitSelf(objHideBT_.Get())) return true;
    if (!topUI.empty() && topUI[0]) {
        // The top bar's short tip is a wide label over the room, and a touch
        // there drags the room: the lobby's own tip text, whatever its name.
        const engine::GameObject* tip = lobby && lobby->Top_TipText ? lobby->Top_TipText->gameObject() : nullptr;
        engine::Transform* top = topUI[0]->gameObject()->transform();
        for (int i = 0; i < top->childCount(); ++i) {
            engine::GameObject* child = top->GetChild(i)->gameObject();
            const auto* rect = RectOf(child);
            if (!rect || child == tip || child->name() == "TopTipText") continue;
            // The top bar's controls get 30 units more across, 15 to each side, so a near miss
            // beside one does not start a drag.
            if (Near(mouse, child->transform()->position(), rect->rect(), k, 30)) return true;
        }
    }
    return false;
}

bool PlotMgr::HoldsPageDrag(float) {
    // Decorating, the lobby's pages stay where they are; otherwise a drag
    // that the room has taken moves the room alone, up to its edge, and the
    // paged view does not snap under it.
    if (!bCurUIState) return true;
    // With the plain RoomDrag there is no scroller to ask, so the answer is false and the lobby's
    // pages take the drag.
    auto* lobbyDrag = dynamic_cast<LobbyRoomDrag*>(&contentScroll());
    const DragScroll* drag = lobbyDrag ? lobbyDrag->drag() : nullptr;
    return drag && drag->IsEnabled() && drag->currTouchId != 1 && !drag->onAnim;
}

// ---- the first game ---------------------------------------------------------------------------------

void PlotMgr::SetShowPlotMgrOnFirstGame() {
    // Left set on purpose beyond this call: MissionStartTalk, started below after 0.2 seconds,
    // resets it. Until then a slide away happens at once.
    silent = true;
    ShowOrHideUI(false, false);
    QuickHideAllMissionBT();
    // The opening shows the house page alone: the lobby stands on page 1,
    // and the page's own change does not start the talks a second time.
    auto toHousePage = [](PlotMgr& page) {
        page.preveIndex = static_cast<std::int32_t>(LevelScene::EMPage::LifeBox);
        if (LevelScene* lobby = LevelScene::Instance())
            if (LevelScrollView* view = lobby->scrollView.Get()) {
                // At once, and over any slide to the main page that the view
                // has begun as it opened.
                view->scrollNeedMove = false;
                view->ChangePage(static_cast<std::int32_t>(LevelScene::EMPage::LifeBox), false, false, false);
            }
    };
    toHousePage(*this);
    const engine::Ref<PlotMgr> self(this);
    // The talks start from this timer alone, because preveIndex already holds the house page and
    // OnPageChange ignores it.
    Timer::DelayCallBack(0.2f, std::function<void()>([self, toHousePage] {
        if (!self) return;
        // The paged view may have opened on its main page after this call.
        toHousePage(*self.Get());
        self->StartRoutine(self->MissionStartTalk(self->dicMissionStartTalk));
    }));
    if (GameEntry::GetFullWindow())
        if (auto* rt = dynamic_cast<engine::RectTransform*>(transform())) rt->SetOffsetMax({rt->offsetMax().x, -35});
    if (auto* back = objReturnBT_ ? objReturnBT_->GetComponent<engine::Button>() : nullptr) back->SetInteractable(false);
    // The picture is made once: not while one stands, and not after the first start talk has been
    // heard.
    if (bgFirst || StoryBool(PlotData::Table, "missionStart_A1")) return;
    auto* picture = engine::GameObject::Create("bgFirst");
    picture->AddComponent<engine::RectTransform>();
    picture->transform()->SetParent(transform(), false);
    auto* image = picture->AddComponent<engine::Image>();
    image->SetSprite("Plot/firstPage");
    image->SetNativeSize();
    // The picture (720 x 1280) spans the lobby canvas's 1080 units across on
    // a 9:16 screen, and grows with a taller one.
    const float s = 1080.0f / static_cast<float>(std::max(1, engine::Screen::width())) *
                    static_cast<float>(engine::Screen::height()) / 1280.0f;
    picture->transform()->SetLocalScale({s, s, 1});
    // Siblings draw in order, so index 2 puts the picture over the page's first two children and
    // under the later ones.
    picture->transform()->SetSiblingIndex(2);
    // The house's name stands in the picture's upper part, above where the
    // opening talk's portraits come in.
    auto* title = engine::GameObject::Create("Title");
    auto* titleRect = title->AddComponent<engine::RectTransform>();
    title->transform()->SetParent(picture->transform(), false);
    titleRect->SetSizeDelta({700, 140});
    titleRect->SetAnchoredPosition({0, 240});
    auto* text = title->AddComponent<engine::Text>();
    text->SetFontSize(60);
    text->SetFontStyle(engine::Text::FontStyle::Bold);
    text->SetAlignment(engine::TextAnchor::MiddleCenter);
    text->SetColor(engine::Color{1.0f, 0.878f, 0.698f, 1});
    // The title takes no touches, so it does not block what lies beneath it.
    text->SetRaycastTarget(false);
    text->SetText(LanguageManager::GetTextByKey("Plot_firstPage"));
    bgFirst = engine::Ref<engine::GameObject>(picture);
}

bool PlotMgr::destroyBgFirst() {
    // False tells the caller that there is nothing to remove. With no cover the answer is still
    // true, since the picture stands and destroyBgFirstEnd has to take it away.
    if (!bgFirst) return false;
    engine::GameObject* cover = bgBlack_.Get();
    if (!cover) return true;
    cover->SetActive(true);
    if (auto* wipe = cover->GetComponent<CircleWipe>()) wipe->SetSide(CoverSide());
    engine::GameObject* mark = cover->transform()->childCount() > 0 ? cover->transform()->GetChild(0)->gameObject() : nullptr;
    // The cover's first child stays hidden while the circle closes and appears once all is black.
    levelui::SetActive(mark, false);
    const engine::Ref<engine::GameObject> markRef(mark);
    Wipe(cover, 0.5f, 0.5f, 1, 0, 0, [markRef] { levelui::SetActive(markRef.Get(), true); });
    return true;
}

void PlotMgr::destroyBgFirstEnd() {
    engine::GameObject* cover = bgBlack_.Get();
    // Also the way out of a second call, as the reference is emptied below: the music starts and
    // the cover goes, without a wipe.
    if (!bgFirst) {
        LobbyMusic();
        levelui::SetActive(cover, false);
        return;
    }
    // The picture goes while the cover is still closed from destroyBgFirst, so its removal is not
    // seen; the circle then opens on the room.
    engine::Destroy(bgFirst.Get());
    bgFirst = {};
    if (cover && cover->transform()->childCount() > 0) cover->transform()->GetChild(0)->gameObject()->SetActive(false);
    const engine::Ref<engine::GameObject> coverRef(cover);
    // Without a cover Wipe runs the end at once, so the lobby's music starts in that case too.
    Wipe(cover, 0.5f, 0.5f, 0, 1, 0, [coverRef] {
        levelui::SetActive(coverRef.Get(), false);
        LobbyMusic();
    });
}

engine::Routine PlotMgr::ShowLoadAssetErr(std::int32_t times) {
    co_await engine::WaitForSeconds{static_cast<float>(times) * 3.6f + 0.5f};
    // Waits for other windows to close, but for no more than 50 * 0.1 = 5 seconds; then the error
    // opens over whatever is showing.
    for (int i = 0; i < 50 && UIManager::IsHasUIShowing(); ++i) co_await engine::WaitForSeconds{0.1f};
    const std::string content = LanguageManager::GetTextByKey("LoadFail_e1");
    // The window is made asynchronously, so its text is copied into the callback and set once the
    // window exists.
    UIManager::OpenUIAsync<LoadErrWindow>([content](UIWindowBase* w, const ObjectArray&) {
        if (auto* err = dynamic_cast<LoadErrWindow*>(w)) err->InitContent(content);
    });
}

// The lowest ticket cost among the mission tips, or -1 for a finished room or no fitting tip.
// Costs outside 1 to 99 are left out: tips of 3, 2 and 100 give 2.
std::int32_t PlotMgr::MinPlotCost() const {
    if (isCompeletedScene) return -1;
    std::int32_t best = -1;
    for (const auto& [m, r] : dicMisionTipObj)
        if (auto* bt = r ? r->GetComponent<MissionTipBT>() : nullptr; bt && bt->iConsume >= 1 && bt->iConsume <= 99)
            if (best < 0 || bt->iConsume < best) best = bt->iConsume;
    return best;
}
