/*
 * Runs the story's house page: it builds the current plot's room under a camera of its own, shows
 * that camera's picture on the page, and places tips on it. InitPlotScene loads the room and
 * replays the passed missions from PlotData; InitMission or setCompeletedMission then makes the
 * tips, which need the room and its layout. A tapped tip leads through a preview and perhaps a
 * design choice to ProcessUpgradeItem, which stores the pass, plays the step and moves on to the
 * next mission, plot or finished room. If the story pack is absent, Update keeps asking for it and
 * sets up the room when it arrives.
 */
#include "story/PlotMgr.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "data/CloudCopy.h"
#include "data/DataTables.h"
#include "data/UserData.h"
#include "engine/Bundle.h"
#include "engine/Canvas.h"
#include "engine/Log.h"
#include "engine/ParticleSystem.h"
#include "engine/Resources.h"
#include "engine/Runtime.h"
#include "engine/Screen.h"
#include "engine/Skeleton.h"
#include "engine/Time.h"
#include "engine/Tween.h"
#include "framework/ApplicationManager.h"
#include "framework/AudioPlayManager.h"
#include "framework/LanguageManager.h"
#include "framework/RecordManager.h"
#include "framework/SceneObjectManager.h"
#include "framework/StringUtils.h"
#include "framework/Timer.h"
#include "framework/UIManager.h"
#include "level/LevelServices.h"
#include "lobby/GameEntry.h"
#include "lobby/LevelScene.h"
#include "lobby/LobbyServices.h"
#include "story/MissionMgr.h"
#include "story/MissionTalk.h"
#include "story/MissionTipBT.h"
#include "story/PlotData.h"
#include "story/PlotTables.h"
#include "story/TableSnap.h"

using engine::Vec2;
using engine::Vec3;

namespace {

// Kept as a service of the runtime and not as plain globals, so a new runtime begins with the
// default hooks and no drag under way.
struct PageStatics {
    explicit PageStatics(engine::Runtime&) {}
    bool onDragging = false;
    std::shared_ptr<PlotHooks> hooks = std::make_shared<PlotHooks>();
};

PageStatics& Statics() { return engine::Runtime::Get().Service<PageStatics>(); }

void PlaySound(data::AudioKey key) {
    AudioPlayManager::PlaySFX2D(data::DataAudio::Instance().GetContentByKeyAndType(key, data::AudioType::name));
}

engine::RectTransform* RectOf(engine::GameObject* go) {
    return go ? dynamic_cast<engine::RectTransform*>(go->transform()) : nullptr;
}

// An empty path means the page has no such part and gives an empty reference without a lookup.
engine::Ref<engine::GameObject> RefAt(engine::GameObject* from, const std::string& path) {
    return engine::Ref<engine::GameObject>(path.empty() ? nullptr : levelui::Resolve(from, path));
}

// An empty result means the cell holds no number; callers check for it before they use the value.
std::optional<std::int32_t> ItemInt(const std::string& key, data::PlotItemType column) {
    return StringUtils::ParseInt(plottables::Item(key, column));
}

}  // namespace

// ---- statics and hooks ----------------------------------------------------------------

bool& PlotMgr::OnDragging() { return Statics().onDragging; }
PlotHooks& PlotMgr::Hooks() { return *Statics().hooks; }
// Null brings the default hooks back, so Hooks() has an object to return in either case.
void PlotMgr::SetHooks(std::shared_ptr<PlotHooks> hooks) {
    Statics().hooks = hooks ? std::move(hooks) : std::make_shared<PlotHooks>();
}

void PlotMgr::OpenTicketTip() { LobbyServices::Windows().Open("TicketTipWindow"); }

// Step 12 looks for the event "Plot_12_Finish"; a step without an entry in the event table sends
// nothing.
void PlotMgr::SendPlotStep(std::int32_t n) {
    if (auto key = data::DataAdjustEvent::FindKey("Plot_" + std::to_string(n) + "_Finish"))
        LevelServices::Shop().AddEvent(*key);
}


// ---- life ------------------------------------------------------------------------------

void PlotMgr::Load(const nlohmann::json& p) {
    // Only paths are read here; Awake turns them into objects.
    contentImgPath_ = levelui::PathProp(p, "contentImg");
    contentMirrorPath_ = levelui::PathProp(p, "contentMirror");
    // A missing or empty entry keeps the built-in room canvas path.
    if (auto s = levelui::PathProp(p, "sceneRoot"); !s.empty()) sceneRootPath_ = s;
    clearupTipPath_ = levelui::PathProp(p, "objClearupTipPrefab");
    freshTipPath_ = levelui::PathProp(p, "objFreshTipPrefab");
    talkBoxPath_ = levelui::PathProp(p, "objTalkBox");
    locationPath_ = levelui::PathProp(p, "objTipSelectItemOutline");
    returnPath_ = levelui::PathProp(p, "objReturnBT");
    hidePath_ = levelui::PathProp(p, "objHideBT");
    scrollHandPath_ = levelui::PathProp(p, "scrollHandText");
    downloadPath_ = levelui::PathProp(p, "downloadRoot");
    LoadControls(p);
}

// Resolves the paths from Load, then builds the room's canvas and camera and joins them to the
// page's two pictures through one render texture. No room is loaded yet; Start does that.
void PlotMgr::Awake() {
    s_instance.Set(this);
    OnDragging() = false;
    engine::GameObject* go = gameObject();
    contentImg_ = engine::Ref<engine::RawImage>(levelui::Find<engine::RawImage>(go, contentImgPath_));
    contentMirror_ = engine::Ref<engine::RawImage>(levelui::Find<engine::RawImage>(go, contentMirrorPath_));
    objClearupTipPrefab_ = RefAt(go, clearupTipPath_);
    objFreshTipPrefab_ = RefAt(go, freshTipPath_);
    objTalkBox_ = RefAt(go, talkBoxPath_);
    objTipSelectItemOutline_ = RefAt(go, locationPath_);
    objReturnBT_ = RefAt(go, returnPath_);
    objHideBT_ = RefAt(go, hidePath_);
    scrollHandText_ = RefAt(go, scrollHandPath_);
    downloadRoot_ = RefAt(go, downloadPath_);
    // The room's canvas and camera stand apart from the lobby's canvas: what
    // the camera draws goes into the picture only.
    if (engine::GameObject* root = engine::Instantiate(sceneRootPath_, nullptr)) {
        sceneRoot_ = engine::Ref<engine::GameObject>(root);
        sceneHolder_ = RefAt(root, "Holder");
        // Far to the side of everything else, one canvas unit a hundredth
        // of a world unit: the camera sees the room alone, 768 x 1024 units
        // exactly filling its picture.
        root->transform()->SetPosition(kRoomPlace);
        root->transform()->SetLocalScale({0.01f, 0.01f, 1});
        if (auto* cam = root->GetComponentInChildren<engine::Camera>(true)) {
            sceneCamera_ = engine::Ref<engine::Camera>(cam);
            cam->transform()->SetPosition({kRoomPlace.x, kRoomPlace.y, kRoomPlace.z - 10});
            // The orthographic size is half the visible height: 1024 units at 0.01 make 10.24
            // world units, so 5.12.
            cam->SetOrthographicSize(kPictureHeight * 0.01f / 2);
            // A texture already set on the camera is kept; otherwise one of the picture's size is
            // made.
            if (!cam->targetTexture())
                cam->SetTargetTexture(std::make_shared<engine::RenderTexture>(static_cast<int>(kPictureWidth),
                                                                              static_cast<int>(kPictureHeight)));
            plotTex_ = cam->targetTexture();
            if (auto* canvas = root->GetComponent<engine::Canvas>()) canvas->SetWorldCamera(cam);
        }
        // The step's tools and smoke play in the room, so its camera draws
        // them into the picture with the room.
        // Its scale undoes the canvas's, so an effect at scale 1 has the size
        // its art was made for.
        if (engine::GameObject* fx = levelui::Resolve(root, "FX")) {
            fx->transform()->SetLocalScale({100, 100, 1});
            objFXParent_ = engine::Ref<engine::GameObject>(fx);
        }
    } else {
        // The page lives on without the canvas: the holder stays empty, so InitPlotScene finds no
        // place for a room and shows the loading picture.
        engine::Log::Error("PlotMgr: no room canvas ->" + sceneRootPath_ + "<-");
    }
    if (auto* img = contentImg_.Get()) img->SetRenderTexture(plotTex_);
    if (auto* img = contentMirror_.Get()) img->SetRenderTexture(plotTex_);
    BindControls();
}

void PlotMgr::Start() {
    // In full-window mode, once the beginning of the story has been shown, the page's top edge is
    // set 35 units down.
    if (GameEntry::GetFullWindow() && RecordManager::GetBoolRecord(UserData::c_table, "BeginningPlotShown", false))
        if (auto* rt = dynamic_cast<engine::RectTransform*>(transform())) {
            Vec2 max = rt->offsetMax();
            rt->SetOffsetMax({max.x, -35});
        }
    try {
        TableSnap::Init();
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("PlotMgr: the story's item table is broken: ") + e.what());
    }
    levelui::SetActive(objClearupTipPrefab_.Get(), false);
    levelui::SetActive(objFreshTipPrefab_.Get(), false);
    levelui::SetActive(objTalkBox_.Get(), false);
    levelui::SetActive(downloadRoot_.Get(), false);
    try {
        // The room has to come first, as the tips are placed on its picture. It also makes
        // iCurPlotID the current plot, so InitMission sees no change of plot and starts no opening
        // talk, despite `true`.
        InitPlotScene(-1);
        InitMission(true);
    } catch (const std::exception& e) {
        // Broken shipped story data: the page stays as it is, the lobby goes on.
        engine::Log::Error(std::string("PlotMgr: the room could not be set up: ") + e.what());
    }
    levelui::SetActive(objReturnBT_.Get(), false);
    levelui::SetActive(objHideBT_.Get(), false);
    showReward = false;
    OnDragging() = false;
    // The lobby may have opened on this page before the tips were made.
    if (LevelScene* lobby = LevelScene::Instance(); lobby && lobby->selectBtnIndex == LevelScene::EMPage::LifeBox) {
        preveIndex = static_cast<std::int32_t>(LevelScene::EMPage::LifeBox);
        // While the pack is missing there are no tips to show; Update shows them once the room has
        // been built.
        if (!waitingForPack_) ShowMissionOrFresh(!isCompeletedScene);
    }
}

// The room's canvas was made without a parent, apart from the page, so it would outlive the page
// if it were not destroyed here.
void PlotMgr::OnDestroy() {
    EndControls();
    if (auto* root = sceneRoot_.Get()) engine::Destroy(root);
}

// Works only while a room waits for the story pack. Each frame it looks for the pack, then for a
// load that has just ended without one, and otherwise counts down to the next request.
void PlotMgr::Update() {
    if (!waitingForPack_) return;
    auto* hub = ApplicationManager::Instance();
    if (ApplicationManager::plotResource()) {
        waitingForPack_ = false;
        levelui::SetActive(downloadRoot_.Get(), false);
        // Builds the plot that was waiting, not simply the current one; InitMission changes rooms
        // afterwards if the two differ.
        InitPlotScene(iCurPlotID);
        InitMission(false);
        if (LevelScene* lobby = LevelScene::Instance(); lobby && lobby->selectBtnIndex == LevelScene::EMPage::LifeBox)
            ShowMissionOrFresh(!isCompeletedScene);
        return;
    }
    const bool running = ApplicationManager::loadRunning();
    // A load that ran last frame, has stopped now and left no pack counts as one failure. The
    // comparison with the last frame keeps it from being counted again in the frames after.
    if (packLoadWasRunning_ && !running) {
        ++packFailures_;
        engine::Log::Error("PlotMgr: the story pack did not load (" + std::to_string(packFailures_) + ")");
        if (packFailures_ >= kMaxPackLoads) {
            Hooks().ShowLoadAssetErr(*this);
            // The count starts over once the error has been shown, so the next notice comes after
            // another full round of failures and not after each one.
            packFailures_ = 0;
        }
    }
    packLoadWasRunning_ = running;
    if (running) return;
    // Asked again once a second, as the bundle's loading does.
    packRetry_ -= engine::Time::deltaTime();
    if (packRetry_ > 0) return;
    packRetry_ = 1;
    if (hub) {
        hub->StartLoadingSubPacket();
        // Noted right after the request, so that a load which starts and ends before the next
        // frame's check is still seen as a failure.
        packLoadWasRunning_ = ApplicationManager::loadRunning();
    }
}

// ---- the room ----------------------------------------------------------------------------

std::shared_ptr<const engine::Prefab> PlotMgr::LoadRoomTemplate(std::int32_t plot, bool& packMissing) {
    // Two kinds of null come back: with `packMissing` set the pack may still arrive and Update
    // waits for it; without it the room is missing or unreadable, and waiting would not help.
    packMissing = false;
    const std::string& path = plottables::List("A" + std::to_string(plot), data::PlotListType::PrefabPath);
    if (path.empty()) {
        engine::Log::Error("PlotMgr::InitPlotScene(): no room template for plot " + std::to_string(plot));
        return nullptr;
    }
    // The first plot's room comes from the game's own resources, so the story can begin before the
    // pack is there.
    if (plot == 1) {
        auto prefab = engine::Resources::LoadPrefab(path);
        if (!prefab) engine::Log::Error("PlotMgr::InitPlotScene(): no room template ->" + path + "<-");
        return prefab;
    }
    const auto& bundle = ApplicationManager::plotResource();
    if (!bundle) {
        packMissing = true;
        return nullptr;
    }
    // The pack is opened on first use and its contents are kept with it, so later rooms skip the
    // reading. A read error leaves `contents` empty and the next call tries again.
    if (!bundle->contents) {
        try {
            bundle->contents = engine::Bundle::FromFile(bundle->path);
        } catch (const std::exception& e) {
            engine::Log::Error(std::string("PlotMgr::InitPlotScene(): the story pack does not read: ") + e.what());
            return nullptr;
        }
    }
    auto prefab = bundle->contents->LoadPrefab(path);
    if (!prefab) engine::Log::Error("PlotMgr::InitPlotScene(): the story pack has no room ->" + path + "<-");
    return prefab;
}

// Also serves rooms that could not be built. Plot 3 shows "GameScene/BG/pic3" under the download
// text.
void PlotMgr::ShowPackMissing(std::int32_t plot) {
    engine::GameObject* root = downloadRoot_.Get();
    levelui::SetActive(root, true);
    if (auto* pic = levelui::Find<engine::Image>(root, "Pic")) pic->SetSprite("GameScene/BG/pic" + std::to_string(plot));
    levelui::SetText(levelui::Find<engine::Text>(root, "Text"), LanguageManager::GetTextByKey("Download_r"));
}

void PlotMgr::LayoutPictures() {
    // Runs once per page. The picture's position is moved relative to where it stands, so a second
    // pass would raise it again.
    if (inited) return;
    engine::RawImage* img = contentImg_.Get();
    auto* imgRect = img ? RectOf(img->gameObject()) : nullptr;
    if (!imgRect) return;
    if (auto* marker = objTipSelectItemOutline_.Get()) {
        // The marker copy is a child of the picture, so it shares the picture's scale and offset;
        // PicturePoint moves it about to turn table points into page positions.
        engine::GameObject* location = engine::Instantiate(*marker, imgRect);
        location->SetName("location");
        location->transform()->SetLocalScale({1, 1, 1});
        objLocation_ = engine::Ref<engine::GameObject>(location);
    }
    const auto* canvas = img->canvas();
    const float factor = canvas ? canvas->scaleFactor() : 1;
    // Scales the picture to the screen's height, with a little over so that no gap shows at the
    // edge. With a screen of 1920, a picture 1024 high and a canvas factor of 1 this is 1.875 +
    // 0.005 = 1.88.
    const float s = static_cast<float>(engine::Screen::height()) / (imgRect->rect().height * factor) + 0.005f;
    const bool tall = GameEntry::GetFullWindow();
    if (auto* mirror = contentMirror_.Get(); mirror && RectOf(mirror->gameObject())) {
        auto* m = RectOf(mirror->gameObject());
        m->SetAnchoredPosition({0, tall ? 17.5f : 0});
        m->SetLocalScale({s, s, 1});
    }
    imgRect->SetLocalScale({s, s, 1});
    fPlotSceneScale = s;
    // The picture keeps its centre on the page's centre, raised a little.
    imgRect->SetAnchoredPosition({imgRect->anchoredPosition().x, imgRect->anchoredPosition().y + (tall ? 72.0f : 2.0f)});
    const auto* page = dynamic_cast<engine::RectTransform*>(transform());
    const float halfPage = page ? page->rect().width * 0.5f : 540;
    // The scroll limit is how far the scaled picture reaches past the page on one side: 768 wide
    // at 1.88 gives a half of about 722, less 540 for a page 1080 wide, so about 182. A picture
    // narrower than the page gives 0.
    contentScroll().setMax(std::max(0.0f, imgRect->rect().width * s * 0.5f - halfPage));
    inited = true;
}

// Replaces the room by that of plot `forceId`, or of the current plot when it is negative. The
// steps are ordered: old room out, template loaded, pictures laid out, objects indexed by name,
// passed missions applied, progress reported. A failure on the way leaves the loading picture and
// no room.
void PlotMgr::InitPlotScene(std::int32_t forceId) {
    if (forceId < 0) forceId = MissionMgr::Instance().GetCurPoltID();
    iCurPlotID = forceId;
    const auto& index = TableSnap::dicTableIndex();
    const auto entry = index.find(iCurPlotID);
    // An unknown plot leaves the old room standing, though iCurPlotID already holds the new
    // number.
    if (entry == index.end()) {
        engine::Log::Error("PlotMgr::InitPlotScene(): 已经通关或剧情ID配置错误!");
        return;
    }
    if (auto* old = objScene_.Get()) {
        old->SetActive(false);
        engine::Destroy(old);
    }
    objScene_ = {};
    // The names and the show and hide lists point into the old room, so they are emptied along
    // with it.
    dicPlotSceneItem.clear();
    vecShowItem.clear();
    vecHideItem.clear();
    // Makes an empty entry for the plot, so later lookups by plot find one even when the room
    // cannot be built.
    dicPlotSceneItem[iCurPlotID];
    bool packMissing = false;
    auto prefab = LoadRoomTemplate(iCurPlotID, packMissing);
    waitingForPack_ = packMissing;
    levelui::SetActive(contentImg_ ? contentImg_->gameObject() : nullptr, !packMissing);
    levelui::SetActive(contentMirror_ ? contentMirror_->gameObject() : nullptr, !packMissing);
    if (packMissing) {
        // Starts a fresh wait. With the countdown at 0 the first request goes out at the next
        // Update, not a second later.
        packFailures_ = 0;
        packRetry_ = 0;
        packLoadWasRunning_ = false;
        ShowPackMissing(iCurPlotID);
        return;
    }
    engine::GameObject* holder = sceneHolder_.Get();
    engine::GameObject* copy = prefab && holder ? engine::Instantiate(prefab, holder->transform(), false) : nullptr;
    // waitingForPack_ is already false when the template or the holder is the trouble, so Update
    // does not try again.
    if (!copy) {
        // The loading picture stays; the lobby goes on without a room.
        ShowPackMissing(iCurPlotID);
        return;
    }
    objScene_ = engine::Ref<engine::GameObject>(copy);
    if (auto* c = RectOf(copy); c && RectOf(holder)) {
        const engine::Rect hr = RectOf(holder)->rect(), cr = c->rect();
        // Fits the room to the holder on each axis by itself: a room of 1536 x 2048 in a holder of
        // 768 x 1024 gets 0.5 on both. An empty rectangle is left alone, as it would divide by
        // zero.
        if (cr.width > 0 && cr.height > 0) c->SetLocalScale({hr.width / cr.width, hr.height / cr.height, 1});
    }
    LayoutPictures();
    auto& names = dicPlotSceneItem[iCurPlotID];
    for (int i = 0; i < copy->transform()->childCount(); ++i) {
        engine::GameObject* child = copy->transform()->GetChild(i)->gameObject();
        // The tables address objects by name, and only direct children of the room are listed. Two
        // of the same name would make a step ambiguous, so the whole room is given up instead of
        // picking one.
        if (!names.emplace(child->name(), engine::Ref<engine::GameObject>(child)).second) {
            engine::Log::Error("PlotMgr::InitPlotScene(): room of plot " + std::to_string(iCurPlotID) +
                               " has the object ->" + child->name() + "<- twice");
            copy->SetActive(false);
            engine::Destroy(copy);
            objScene_ = {};
            names.clear();
            ShowPackMissing(iCurPlotID);
            return;
        }
    }
    std::int32_t total = 0, done = 0;
    for (const auto& [mission, row] : entry->second) {
        const std::string key = TableSnap::GetTableIndex(iCurPlotID, mission);
        ++total;
        const std::int32_t d = PlotData::MissionPassStatu(iCurPlotID, mission);
        // Each passed mission is replayed in table order with its stored design, so the room looks
        // as the player left it. Missions not passed leave the template's state.
        if (d > 0) {
            ++done;
            SetItemResource(key, d, true, true);
        }
    }
    Hooks().ProgressInitShow(iCurPlotID, total, done);
    // Done after the new room has been made, so that what it uses is in use and only leftovers of
    // earlier rooms are candidates.
    if (const auto& bundle = ApplicationManager::plotResource(); bundle && bundle->contents)
        bundle->contents->UnloadUnusedAssets();
}

// Works out what a mission with design `selectIndex` shows and hides, and where its smoke rises.
// The objects are added to vecShowItem and vecHideItem, the points to vecPlayEffectPos. With
// `isInit` the lists are applied at once and no points are gathered; otherwise the caller empties
// them before and plays them after.
std::vector<engine::GameObject*> PlotMgr::SetItemResource(const std::string& key, std::int32_t selectIndex, bool isInit,
                                                          bool checkLink) {
    std::vector<engine::GameObject*> result;
    auto& names = dicPlotSceneItem[iCurPlotID];
    auto find = [&names](const std::string& name) -> engine::GameObject* {
        auto it = names.find(name);
        return it == names.end() ? nullptr : it->second.Get();
    };
    using data::PlotSelectType;
    const std::string& link = plottables::Select(key, PlotSelectType::Link);
    // A mission without a choice of its own that links to another takes that one's stored design,
    // or 1 while the other is not passed. Callers that already know the right design switch this
    // off with `checkLink`.
    if (checkLink && !link.empty() && plottables::Select(key, PlotSelectType::Type) != "1") {
        const auto plot = StringUtils::ParseInt(plottables::Item(link, data::PlotItemType::PlotID)).value_or(0);
        const auto mission = StringUtils::ParseInt(plottables::Item(link, data::PlotItemType::MissionID)).value_or(0);
        const std::int32_t d = PlotData::MissionPassStatu(plot, mission);
        selectIndex = (d >= 1 && d <= 3) ? d : 1;
    }
    const EMMissionType type = GetMissionTypeByStr(plottables::Item(key, data::PlotItemType::MissionType));
    if (type == EMMissionType::none) return result;
    // Smoke points have three sources in falling order: the table's own points, else the places of
    // the shown objects, else those of the hidden ones. The two flags keep a lower source from
    // adding to a higher one.
    bool tablePoints = false;
    if (!isInit)
        for (const Vec3& p : GetEffectPos(key)) {
            vecPlayEffectPos.push_back(p);
            tablePoints = true;
        }
    auto showColumn = [](std::int32_t d) {
        return d == 2 ? PlotSelectType::NewShow2 : d == 3 ? PlotSelectType::NewShow3 : PlotSelectType::NewShow1;
    };
    bool shownGavePoint = false;
    if (const std::string& cell = plottables::Select(key, showColumn(selectIndex)); !cell.empty())
        for (const auto& name : StringUtils::Split(cell, '*')) {
            engine::GameObject* obj = find(name);
            // The table may name an object that stands in the room with "_new" at its end; a name
            // found neither way is skipped without a log here.
            if (!obj) obj = find(name + "_new");
            if (!obj) continue;
            vecShowItem.emplace_back(obj);
            result.push_back(obj);
            if (!isInit && !tablePoints) {
                vecPlayEffectPos.push_back(obj->transform()->position());
                shownGavePoint = true;
            }
        }
    if (const std::string& cell = plottables::Select(key, PlotSelectType::NewHide); !cell.empty())
        for (const auto& name : StringUtils::Split(cell, '*')) {
            engine::GameObject* obj = find(name);
            if (!obj) {
                engine::Log::Error("PlogMgr::InitPlotScene(): 场景不存在道具: " + name);
                continue;
            }
            vecHideItem.emplace_back(obj);
            if (!isInit && !tablePoints && !shownGavePoint) vecPlayEffectPos.push_back(obj->transform()->position());
        }
    auto shown = [this](engine::GameObject* obj) {
        return std::any_of(vecShowItem.begin(), vecShowItem.end(), [obj](const auto& r) { return r.Get() == obj; });
    };
    // Objects of the other designs go off unless the chosen one uses them too. With "sofa*rug" for
    // design 1 and "bed*rug" for design 2, choosing 2 hides the sofa and keeps the rug. The test
    // covers the whole show list, so objects shown by a linked mission handled earlier are spared
    // as well.
    for (std::int32_t d = 1; d <= 3; ++d) {
        if (d == selectIndex) continue;
        const std::string& cell = plottables::Select(key, showColumn(d));
        if (cell.empty()) continue;
        for (const auto& name : StringUtils::Split(cell, '*'))
            if (engine::GameObject* obj = find(name); obj && !shown(obj)) vecHideItem.emplace_back(obj);
    }
    // The lists keep growing from mission to mission while a room is set up, and each call applies
    // them whole. Hiding comes last, so an object in both lists ends hidden.
    if (isInit) {
        for (auto& r : vecShowItem) levelui::SetActive(r.Get(), true);
        for (auto& r : vecHideItem) levelui::SetActive(r.Get(), false);
    }
    return result;
}

// Turns a table point, counted from the picture's top left corner with y downwards, into a world
// point in the room. In a centred holder of 768 x 1024, the point (384, 256) becomes (0, 256): the
// middle, a quarter of the way down. Effects use it; tips use PicturePoint.
Vec3 PlotMgr::RoomPoint(float x, float y) const {
    auto* holder = RectOf(sceneHolder_.Get());
    if (!holder) return {};
    const engine::Rect r = holder->rect();
    // The holder is the picture: its rectangle spans the 768 x 1024 units.
    return holder->TransformPoint({r.x + x / kPictureWidth * r.width, r.y + (1 - y / kPictureHeight) * r.height, 0});
}

// The same kind of table point, but as a place on the page's picture. The marker is moved there
// and its world position read, so the picture's scale and offset are included: (100, 200) becomes
// (-284, 312) from the centre. Before LayoutPictures has made the marker the result is zero.
Vec3 PlotMgr::PicturePoint(float x, float y) {
    engine::GameObject* marker = objLocation_.Get();
    auto* rect = RectOf(marker);
    if (!rect) return {};
    rect->SetAnchoredPosition({x - kPictureWidth / 2, -(y - kPictureHeight / 2)});
    return rect->position();
}

// An unknown code gives `none`, and callers must handle it: SetItemResource returns at once and
// InitMission skips the tip.
PlotMgr::EMMissionType PlotMgr::GetMissionTypeByStr(const std::string& t) {
    if (t == "0") return EMMissionType::Clearup;
    if (t == "1") return EMMissionType::Repair;
    if (t == "2") return EMMissionType::Add;
    engine::Log::Error("PlotMgr::GetMissionTypeByStr(): 未知任务类型:" + t);
    return EMMissionType::none;
}

engine::GameObject* PlotMgr::GetNewItemObjRef(const std::string& itemName) {
    if (engine::GameObject* scene = objScene_.Get())
        for (int i = 0; i < scene->transform()->childCount(); ++i) {
            engine::GameObject* c = scene->transform()->GetChild(i)->gameObject();
            if (c->name() == itemName + "_new") return c;
        }
    engine::Log::Error("PlotMgr::GetNewItemObjRef(): 找不到道具: " + itemName);
    return nullptr;
}

// ---- tips ---------------------------------------------------------------------------------

void PlotMgr::InitMission(bool showTalk) {
    // Hiding walks the two maps, so it has to come before they are emptied; otherwise old tips
    // would stay on the page.
    QuickHideAllMissionBT();
    dicMisionTipObj.clear();
    dicFreshTipObj.clear();
    MissionMgr& model = MissionMgr::Instance();
    const auto open = model.GetCurMission();
    // With no mission left the story ends over several calls. The first opens the guide, which
    // stores its own flag; a later one finds that flag, stores `shownKey` and opens the completion
    // window; after that the last room is set up as a finished one.
    if (open.empty()) {
        engine::Log::Info("任务已经全部完成");
        const std::int32_t p = model.GetCurPoltID();
        const std::string shownKey = "PuzzleUnlockUIWindow" + std::to_string(p);
        if (RecordManager::GetBoolRecord(PlotData::Table, shownKey, false)) {
            setCompeletedMission(UserData::GetMapCount() - 1);
            isCompeletedScene = true;
        } else if (RecordManager::GetBoolRecord("DailyTaskData", "GuideFOrPlotIsOpen", false)) {
            RecordManager::SaveRecord(PlotData::Table, shownKey, true);
            const engine::Ref<PlotMgr> self(this);
            // The window answers later, so the choice is only noted in compStatu, where a running
            // ProcessUpgradeItem picks it up. The reference covers a page that has gone by then.
            Hooks().OpenPuzzleUnlock(p, [self](std::int32_t choice) {
                if (self) self->compStatu = choice;
            });
        } else {
            Hooks().OpenPlotGuide();
        }
        return;
    }
    // True once a plot's last mission has been passed and the next plot has become the current
    // one; its room must exist before any tip can be placed.
    const bool changed = iCurPlotID != model.GetCurPoltID();
    if (changed) InitPlotScene(-1);
    iCurPlotID = model.GetCurPoltID();
    if (waitingForPack_ || !objScene_) return;  // no tips over the stock picture
    std::size_t n = 0;
    using data::PlotItemType;
    for (const auto& [missionId, name] : open) {
        const std::string key = TableSnap::GetTableIndex(iCurPlotID, missionId);
        const auto tool = ItemInt(key, PlotItemType::ClearupIcon);
        const auto dir = ItemInt(key, PlotItemType::ClearupDir);
        const auto price = ItemInt(key, PlotItemType::Consume);
        const auto id = ItemInt(key, PlotItemType::MissionID);
        // Tool and direction are cast to enums further on, so codes outside 0 to 2 and 0 to 5 are
        // refused here, as is a negative price.
        if (!tool || !dir || !price || !id || *tool < 0 || *tool > 2 || *dir < 0 || *dir > 5 || *price < 0) {
            engine::Log::Error("PlotMgr::InitMission(): 任务数据配置错误:" + key);
            continue;
        }
        Vec3 pos{};
        const auto x = ItemInt(key, PlotItemType::TipX), y = ItemInt(key, PlotItemType::TipY);
        // A bad position does not cost the player the mission: it is logged, and the tip is still
        // made at the origin.
        if (x && y)
            pos = PicturePoint(static_cast<float>(*x), static_cast<float>(*y));
        else
            engine::Log::Error("PlotMgr::InitMission(): 提示位置配置错误!");
        const std::string& text = plottables::ItemText(key);
        if (GetMissionTypeByStr(plottables::Item(key, PlotItemType::MissionType)) == EMMissionType::none) {
            engine::Log::Error("PlotMgr::InitMission(): 未处理道具类型");
            // A skipped mission does not advance `n`, so the tips in use fill the pool from its
            // start without gaps.
            continue;
        }
        CreateMissionTipBT(n, key, pos, *price, text, *tool, *dir, *id);
        dicMisionTipObj[missionId] = vecClearupTip[n];
        // The opening talk is queued only until its "missionStart_" record is set, so a talk
        // already held is not repeated.
        if (const std::string& old = plottables::Item(key, PlotItemType::Old);
            !old.empty() && !RecordManager::GetBoolRecord(PlotData::Table, "missionStart_" + key, false))
            dicMissionStartTalk.emplace(key, old);
        ++n;
    }
    // Talk belongs to a plot that has just begun. In the other case the mission tips stay hidden:
    // `false` leaves them out, and a caller who wants them asks for them afterwards.
    if (showTalk && changed)
        StartRoutine(MissionStartTalk(dicMissionStartTalk));
    else
        ShowMissionOrFresh(false);
}

void PlotMgr::setCompeletedMission(std::int32_t id) {
    // Sets up a finished room, where tips change designs instead of selling steps. Only missions
    // with a choice of three get one. The caller sets isCompeletedScene and shows the tips, which
    // are made hidden.
    QuickHideAllMissionBT();
    dicMisionTipObj.clear();
    dicFreshTipObj.clear();
    // The plot is named outright because the current plot may already be the next one.
    if (id != iCurPlotID) InitPlotScene(id);
    iCurPlotID = id;
    std::size_t n = 0;
    for (const auto& [missionId, name] : MissionMgr::Instance().GetMissionByPlotId(id)) {
        const std::string key = TableSnap::GetTableIndex(iCurPlotID, missionId);
        const auto parsed = ItemInt(key, data::PlotItemType::MissionID);
        if (!parsed) continue;
        Vec3 pos{};
        const auto x = ItemInt(key, data::PlotItemType::TipX), y = ItemInt(key, data::PlotItemType::TipY);
        if (x && y) pos = PicturePoint(static_cast<float>(*x), static_cast<float>(*y));
        if (plottables::Select(key, data::PlotSelectType::Type) != "1") continue;
        CreateFreshTip(n, key, pos, id, *parsed);
        dicFreshTipObj[missionId] = vecFreshTip[n];
        ++n;
    }
    if (n == 0) return;
    std::map<std::int32_t, engine::GameObject*> tips;
    for (auto& [m, r] : dicFreshTipObj) tips[m] = r.Get();
    PlotData::SetFreshTipImg(tips, id);
}

// Hands out pooled tip `n`, hidden and at its new place, and makes copies until the pool reaches
// it: with 2 tips in the pool and n = 4, three are added. Tips are reused from room to room, so
// the caller must set each one up again.
engine::GameObject* PlotMgr::PoolTip(std::vector<engine::Ref<engine::GameObject>>& pool, engine::GameObject* tmpl,
                                     std::size_t n, Vec3 pos) {
    if (!tmpl) return nullptr;
    while (pool.size() <= n) {
        // Named by pool place, so each tip has a path of its own.
        engine::GameObject* made = engine::Instantiate(*tmpl, tmpl->transform()->parent());
        made->SetName(tmpl->name() + std::to_string(pool.size()));
        pool.emplace_back(made);
    }
    engine::GameObject* tip = pool[n].Get();
    if (!tip) return nullptr;
    tip->SetActive(false);
    tip->transform()->SetPosition(pos);
    return tip;
}

// The tip reports back through two callbacks: a choice of this mission goes to
// HideOtherMissionTipCB, a paid step to UpgradeItemCB. Both hold a reference to the page, as a
// tip's animation can outlast it.
void PlotMgr::CreateMissionTipBT(std::size_t n, const std::string& tableIndex, Vec3 pos, std::int32_t consume,
                                 const std::string& strTip, std::int32_t tool, std::int32_t dir, std::int32_t missionID) {
    engine::GameObject* tip = PoolTip(vecClearupTip, objClearupTipPrefab_.Get(), n, pos);
    if (!tip) return;
    if (auto* bt = tip->GetComponent<MissionTipBT>()) {
        const engine::Ref<PlotMgr> self(this);
        bt->InitTip(static_cast<MissionTipBT::EMClearupTool>(tool), static_cast<MissionTipBT::EMDir>(dir), consume, strTip,
                    missionID, iCurPlotID, tableIndex,
                    [self](std::int32_t p, std::int32_t m) {
                        if (self) self->UpgradeItemCB(p, m);
                    },
                    [self](std::int32_t p, std::int32_t m, std::int32_t s) {
                        if (self) self->HideOtherMissionTipCB(p, m, s);
                    });
    }
}

// A tap on this tip goes to OnFreshTipClick, which opens the design choice for a mission already
// passed.
void PlotMgr::CreateFreshTip(std::size_t n, const std::string& tableIndex, Vec3 pos, std::int32_t plotId,
                             std::int32_t missionId) {
    engine::GameObject* tip = PoolTip(vecFreshTip, objFreshTipPrefab_.Get(), n, pos);
    if (!tip) return;
    if (auto* fresh = tip->GetComponent<PlotFresh>())
        fresh->InitTip(missionId, plotId, tableIndex, [self = engine::Ref<PlotMgr>(this)](std::int32_t p, std::int32_t m) {
            if (self) self->OnFreshTipClick(p, m);
        });
}

void PlotMgr::SetTipsActive(bool on) {
    for (auto& [m, r] : dicMisionTipObj) levelui::SetActive(r.Get(), on);
    for (auto& [m, r] : dicFreshTipObj) levelui::SetActive(r.Get(), on);
}

// Switches the tips off at once, for changes of room. HideAllMissionBT lets each play its hide
// animation and switches it off at the end.
void PlotMgr::QuickHideAllMissionBT() {
    SetTipsActive(false);
    SetHideFreshBtnTip(false);
    ClearTipItemSelect();
}

void PlotMgr::HideAllMissionBT() {
    for (auto& [m, r] : dicMisionTipObj)
        if (auto* bt = r ? r->GetComponent<MissionTipBT>() : nullptr) {
            const engine::Ref<engine::GameObject> go = r;
            bt->Hide([go] { levelui::SetActive(go.Get(), false); });
        }
    for (auto& [m, r] : dicFreshTipObj)
        if (auto* f = r ? r->GetComponent<PlotFresh>() : nullptr) {
            const engine::Ref<engine::GameObject> go = r;
            f->Hide([go] { levelui::SetActive(go.Get(), false); });
        }
    SetHideFreshBtnTip(false);
    ClearTipItemSelect();
}

void PlotMgr::forceHideAllFreshBT() {
    // Goes through the whole pool, not the map, so it also catches tips that are no longer listed
    // for the present room. Running tweens are killed so they cannot act on a hidden tip.
    for (auto& r : vecFreshTip)
        if (r) {
            engine::Tweens::Kill(r->transform());
            r->SetActive(false);
        }
}

void PlotMgr::ShowAllMissions() {
    // The number given to ShowNormalState counts the tips shown, from 1 in order of mission id;
    // missing ones are passed over without leaving a gap.
    std::int32_t k = 1;
    for (auto& [m, r] : dicMisionTipObj)
        if (r) {
            r->SetActive(true);
            if (auto* bt = r->GetComponent<MissionTipBT>()) bt->ShowNormalState(k++);
        }
}

void PlotMgr::ShowAllFreshes() {
    for (auto& [m, r] : dicFreshTipObj)
        if (r) {
            r->SetActive(true);
            // A hide animation may still be running; it is stopped before the tip shows itself
            // again.
            engine::Tweens::Kill(r->transform());
            if (auto* f = r->GetComponent<PlotFresh>()) f->Show();
        }
    SetHideFreshBtnTip(true);
}

// Design-change tips are shown in both cases, which does nothing in an unfinished room as none are
// listed there. Preview and glow are cleared so the room is seen as it stands.
void PlotMgr::ShowMissionOrFresh(bool showMission) {
    if (showMission) ShowAllMissions();
    ShowAllFreshes();
    ClearTipItemSelect();
    ItemMaterialEffect(nullptr, false);
}


// ---- the decoration step ------------------------------------------------------------------------

void PlotMgr::HideOtherMissionTipCB(std::int32_t plotID, std::int32_t missionID, std::int32_t selectIndex) {
    // Runs when one mission tip is chosen: the page is held still, the other tips leave, and the
    // room shows what the step will touch.
    contentScroll().setEnable(false);
    ShowOrHideUI(false, false);
    for (auto& [m, r] : dicMisionTipObj) {
        if (m == missionID || !r) continue;
        if (auto* bt = r->GetComponent<MissionTipBT>()) {
            const engine::Ref<engine::GameObject> go = r;
            bt->Hide([go] { levelui::SetActive(go.Get(), false); });
        }
    }
    if (!dicPlotSceneItem.contains(plotID)) {
        engine::Log::Error("PlotMgr::UpgradeItemCB(): 新道具不存在1");
        return;
    }
    const std::string key = TableSnap::GetTableIndex(plotID, missionID);
    const EMMissionType type = GetMissionTypeByStr(plottables::Item(key, data::PlotItemType::MissionType));
    // A clean-up makes the objects that will go away glow where they are; the other types preview
    // what will appear, in the chosen design.
    if (type == EMMissionType::Clearup) {
        auto& names = dicPlotSceneItem[plotID];
        for (const auto& name : StringUtils::Split(plottables::Select(key, data::PlotSelectType::NewHide), '*'))
            if (auto it = names.find(name); it != names.end()) ItemMaterialEffect(it->second.Get(), true);
    } else if (type == EMMissionType::Repair || type == EMMissionType::Add) {
        ShowItemOutLIne(plotID, missionID, selectIndex);
    }
    levelui::SetActive(scrollHandText_.Get(), false);
}

// Starts the step of a mission tip. A mission without a choice goes straight to ProcessUpgradeItem
// with design 1; one with a choice opens the panel, whose answer arrives through
// UpgradeItemBy3select.
void PlotMgr::UpgradeItemCB(std::int32_t plotID, std::int32_t missionID) {
    if (bCurUIState) return;
    if (!dicPlotSceneItem.contains(plotID)) {
        engine::Log::Error("PlotMgr::UpgradeItemCB(): 新道具不存在1");
        return;
    }
    bClearuping = true;
    if (auto it = dicMisionTipObj.find(missionID); it != dicMisionTipObj.end()) levelui::SetActive(it->second.Get(), false);
    levelui::SetActive(objReturnBT_.Get(), false);
    levelui::SetActive(objHideBT_.Get(), false);
    const std::string key = TableSnap::GetTableIndex(plotID, missionID);
    Hooks().disableTopButtons();
    if (plottables::Select(key, data::PlotSelectType::Type) != "1") {
        StartRoutine(ProcessUpgradeItem(plotID, missionID, 1));
        return;
    }
    // The pass is stored with design 1 before the panel opens, so a game closed during the choice
    // keeps the mission. The confirmed design replaces it when the step starts.
    PlotData::SaveMissionPass(plotID, missionID, 1, false);
    Hooks().OpenThreeDesign(*this, key, plotID, missionID);
}

// One entry for the confirmed design: a finished room only swaps the design, while an unfinished
// one plays the whole step with its talk, progress and what follows.
void PlotMgr::UpgradeItemBy3select(std::int32_t plotID, std::int32_t missionID, std::int32_t selectIndex) {
    StartRoutine(isCompeletedScene ? ProcessChangeItem(plotID, missionID, selectIndex)
                                   : ProcessUpgradeItem(plotID, missionID, selectIndex));
}

// Plays a step from the stored pass to the next set of tips. The order is preview off, tool
// strokes, objects and smoke, screenshot, closing talk, progress bar, and then one of three ends:
// more missions, the end of the story, or a new plot. stepRunning_ stays set until the last frame
// of it.
engine::Routine PlotMgr::ProcessUpgradeItem(std::int32_t plotID, std::int32_t missionID, std::int32_t selectIndex) {
    stepRunning_ = true;
    // The pass is stored as the step starts, in the frame the tip takes the
    // price: the animation, the talk and the progress only show it, so a game
    // closed mid-step has neither lost tickets nor left a paid mission open.
    MissionMgr::Instance().PassMission(plotID, missionID, selectIndex);
    fClearupEffectTime = 0;
    // The preview's objects must be off again before the step looks at them: the pop-in below is
    // for objects that are not active yet.
    ClearTipItemSelect();
    ItemMaterialEffect(nullptr, false);
    vecPlayEffectPos.clear();
    vecShowItem.clear();
    vecHideItem.clear();
    const std::string key = TableSnap::GetTableIndex(plotID, missionID);
    const EMMissionType type = GetMissionTypeByStr(plottables::Item(key, data::PlotItemType::MissionType));
    // Only fills the lists, as this is not a set-up; the room changes after the tool strokes, so
    // the tool seems to do the work.
    SetItemResource(key, selectIndex, false, true);
    const std::string& toolType = plottables::Item(key, data::PlotItemType::ToolType);
    if (toolType == "1" || toolType == "0") {
        // One stroke after another, each with its wait of 0.5 s, so three points take 1.5 s before
        // the room changes. Other tool codes go straight to the change.
        for (const Vec3& p : GetEffectAction(key)) {
            if (toolType == "1")
                AddRepairEffectAction(p, 0.5f);
            else
                AddClearupEffectAction(p, 0.5f);
            co_await engine::WaitForSeconds{0.5f};
        }
    }
    for (auto& r : vecShowItem) {
        engine::GameObject* obj = r.Get();
        if (!obj) continue;
        // An object that is already visible is not popped again, and the objects of a clean-up
        // simply appear.
        if (!obj->activeSelf() && (type == EMMissionType::Repair || type == EMMissionType::Add)) {
            PopIn(obj);
        } else {
            obj->SetActive(true);
        }
    }
    for (auto& r : vecHideItem) levelui::SetActive(r.Get(), false);
    for (const Vec3& p : vecPlayEffectPos) {
        if (type == EMMissionType::Clearup)
            AddClearupEffectParticle(p);
        else if (type == EMMissionType::Repair || type == EMMissionType::Add)
            AddRepairEffectParticle(p);
        else
            engine::Log::Error("PlogMgr::ProcessUpgradeItem(): 未知任务类型: none");
    }
    // Lets the effects play before the screenshot: half a second at least, longer if
    // fClearupEffectTime has been raised.
    co_await engine::WaitForSeconds{std::max(fClearupEffectTime, 0.5f)};
    Hooks().CapturePlotScene(plotID);
    co_await engine::NextFrame{};
    const std::string changed = "ScenePlotChg_" + std::to_string(plotID);
    // Written only when not set yet, which saves a record write on each later step.
    if (!RecordManager::GetBoolRecord(PlotData::Table, changed, false)) RecordManager::SaveRecord(PlotData::Table, changed, true);
    co_await engine::NextFrame{};
    const std::string& endTalk = plottables::Item(key, data::PlotItemType::New);
    engine::GameObject* box = objTalkBox_.Get();
    auto* talk = box ? box->GetComponent<MissionTalk>() : nullptr;
    if (!endTalk.empty() && talk) {
        // The flag is shared with the callback and not a plain local: the callback may still be
        // held after this routine has ended.
        auto talking = std::make_shared<bool>(true);
        box->SetActive(true);
        talk->Init(endTalk, [talking] { *talking = false; });
        while (*talking) co_await engine::NextFrame{};
        levelui::SetActive(objTalkBox_.Get(), false);
        // Steps of the first plot are reported by closing talk, three numbers apart: mission 4
        // sends "Plot_12_Finish".
        if (plotID == 1) SendPlotStep(3 * missionID);
    }
    // The second plot sends one event per mission, whether it talks or not: missions 1 to 12
    // become steps 38 to 49.
    if (plotID == 2 && missionID >= 1 && missionID <= 12) SendPlotStep(37 + missionID);
    {
        auto rewarding = std::make_shared<bool>(true);
        Hooks().ShowProgressOn(plotID, [rewarding] { *rewarding = false; });
        while (*rewarding) co_await engine::NextFrame{};
    }
    Hooks().enableTopButtons();
    MissionMgr& model = MissionMgr::Instance();
    // PassMission moved the records on at the start, while iCurPlotID still names the room on
    // screen. Equal numbers mean the plot goes on or the story has ended; different ones mean this
    // step finished the plot.
    if (iCurPlotID == model.GetCurPoltID()) {
        InitMission(true);
        const std::string shownKey = "PuzzleUnlockUIWindow" + std::to_string(model.GetCurPoltID());
        // True only at the story's end: no mission is left, the completion window has been opened,
        // and the room is not yet treated as finished. The call to InitMission just above may have
        // opened that window.
        if (RecordManager::GetBoolRecord(PlotData::Table, shownKey, false) && model.GetCurMission().empty() &&
            !isCompeletedScene) {
            // The story has ended and its last window was opened.
            while (compStatu == 0 && UIManager::IsHasUIShowing()) co_await engine::NextFrame{};
            showReward = true;
            // Choice 1 shows off the finished room: a camera pass over it, then its design tips
            // and the return and hide buttons.
            if (compStatu == 1) {
                co_await engine::NextFrame{};
                contentScroll().ShowAnim();
                co_await engine::WaitForSeconds{2};
                setCompeletedMission(iCurPlotID);
                isCompeletedScene = true;
                bClearuping = false;
                ShowAllFreshes();
                co_await engine::WaitForSeconds{0.4f};
                levelui::SetActive(objReturnBT_.Get(), true);
                levelui::SetActive(objHideBT_.Get(), true);
                contentScroll().setEnable(true);
            } else if (compStatu == 2) {
                // Choice 2 goes back to the normal page with its buttons, though the room is set
                // up as finished here too, as there is no further plot to open.
                contentScroll().ScrollToCenter();
                ShowOrHideUI(true, false);
                co_await engine::WaitForSeconds{0.4f};
                setCompeletedMission(iCurPlotID);
                isCompeletedScene = true;
                ShowAllFreshes();
                contentScroll().setEnable(true);
            }
            bClearuping = false;
            compStatu = 0;
            // The end-of-plot sequence is over: the back key is the page's again.
            showReward = false;
        } else {
            // The usual end of a step: the page is released and treated as if the room had been
            // tapped, with the next tips already made by InitMission.
            bClearuping = false;
            OnDragging() = false;
            OnSceneClickCB();
        }
    } else {
        // After plot 7 the rename window comes before the completion window. Both its callback and
        // any window still on screen hold the routine back.
        if (plotID == 7) {
            auto open = std::make_shared<bool>(true);
            Hooks().OpenDogRename([open] { *open = false; });
            // One frame passes before the windows are polled, so that the new one has a chance to
            // appear.
            co_await engine::NextFrame{};
            while (*open || UIManager::IsHasUIShowing()) co_await engine::NextFrame{};
        }
        {
            auto open = std::make_shared<bool>(true);
            const engine::Ref<PlotMgr> self(this);
            Hooks().OpenPuzzleUnlock(plotID, [self, open](std::int32_t choice) {
                if (self) self->compStatu = choice;
                *open = false;
            });
            co_await engine::NextFrame{};
            while (*open || UIManager::IsHasUIShowing()) co_await engine::NextFrame{};
        }
        showReward = true;
        if (compStatu == 1) {
            contentScroll().ScrollToCenter();
            co_await engine::NextFrame{};
            contentScroll().ShowAnim();
            co_await engine::WaitForSeconds{2};
            // iCurPlotID is still the plot just finished, so its room stays up and gets its design
            // tips.
            setCompeletedMission(iCurPlotID);
            isCompeletedScene = true;
            bClearuping = false;
            ShowAllFreshes();
            co_await engine::WaitForSeconds{0.4f};
            contentScroll().setEnable(true);
            levelui::SetActive(objReturnBT_.Get(), true);
            levelui::SetActive(objHideBT_.Get(), true);
        } else {
            // Going on: InitMission finds the plot changed, loads the new room and starts its
            // opening talk.
            InitMission(true);
            contentScroll().ScrollToCenter();
            co_await engine::WaitForSeconds{0.2f};
            bClearuping = false;
        }
        // Cleared for the next plot's end; a leftover choice would be taken as the answer to a
        // window that has not been asked yet.
        compStatu = 0;
        // The end-of-plot sequence is over: the back key is the page's again.
        showReward = false;
    }
    PlayerStateServices::CloudCopy().UpUserPlotInfo();
    // The tutorial hook is offered after each step until both of its parts are on record.
    if (!(RecordManager::GetBoolRecord(UserData::c_table, "PlotGuid_02_1", false) &&
          RecordManager::GetBoolRecord(UserData::c_table, "PlotGuid_02_2", false))) {
        co_await engine::WaitForSeconds{0.4f};
        Hooks().PlotGuid2();
    }
    co_await engine::NextFrame{};
    stepRunning_ = false;
}

// Places an effect at a world point under the room's effect parent, so the room camera draws it.
// Position and scale are set after parenting, so they do not depend on how the effect was left or
// made. Null when the effect cannot be made; callers then still play their sound.
engine::GameObject* PlotMgr::MakeEffect(const char* path, Vec3 pos) {
    engine::GameObject* parent = objFXParent_.Get();
    engine::GameObject* fx = SceneObjectManager::CreateObject(path, parent ? parent->transform() : nullptr);
    if (!fx) {
        engine::Log::Error(std::string("PlotMgr: no effect ->") + path + "<-");
        return nullptr;
    }
    fx->transform()->SetPosition(pos);
    fx->transform()->SetLocalScale({1, 1, 1});
    return fx;
}

// The tool animation loops, so the effect ends by being destroyed after `delayTime`; the step
// passes the same 0.5 s it waits between strokes.
void PlotMgr::AddRepairEffectAction(Vec3 pos, float delayTime) {
    PlaySound(data::AudioKey::decorate_hummer);
    if (engine::GameObject* fx = MakeEffect(kToolEffect, pos)) {
        if (auto* sk = fx->GetComponentInChildren<engine::SkeletonAnimation>(true)) sk->state().SetAnimation(0, "chuizi", true);
        engine::Destroy(fx, delayTime);
    }
}

void PlotMgr::AddClearupEffectAction(Vec3 pos, float delayTime) {
    if (engine::GameObject* fx = MakeEffect(kToolEffect, pos)) {
        if (auto* sk = fx->GetComponentInChildren<engine::SkeletonAnimation>(true)) sk->state().SetAnimation(0, "saoba", true);
        engine::Destroy(fx, delayTime);
    }
    PlaySound(data::AudioKey::decorate_brush);
}

void PlotMgr::AddRepairEffectParticle(Vec3 pos) {
    if (engine::GameObject* fx = MakeEffect(kSmokeEffect, pos)) {
        // A looping effect reports -1, which the clamp below turns into 0 so that no negative
        // delay reaches Destroy.
        const float t = ParticleSystemLength(fx);
        fx->SetActive(true);
        engine::Destroy(fx, std::max(0.0f, t));
    }
    PlaySound(data::AudioKey::new_good);
}

void PlotMgr::AddClearupEffectParticle(Vec3 pos) { AddRepairEffectParticle(pos); }

// Differs from the smoke in that it raises fClearupEffectTime to its own length, which makes the
// step wait for it before the screenshot.
void PlotMgr::AddAddEffectParticle(Vec3 pos) {
    if (engine::GameObject* fx = MakeEffect(kLightEffect, pos)) {
        const float t = ParticleSystemLength(fx);
        fClearupEffectTime = std::max(fClearupEffectTime, t);
        engine::Destroy(fx, std::max(0.0f, t));
    }
    PlaySound(data::AudioKey::ui_revive);
}

// Gives the time until the last particle is expected to be gone, taken over the active systems
// that emit. One that emits at a rate counts the longer of duration and lifetime: delay 0.2,
// duration 2, lifetime 1 give 2.2. Without a rate, as in a single burst, only the lifetime counts:
// 1.2. One looping system makes the whole answer -1; no system gives 0.
float PlotMgr::ParticleSystemLength(engine::GameObject* obj) {
    if (!obj) return 0;
    float longest = 0;
    for (auto* ps : obj->GetComponentsInChildren<engine::ParticleSystem>(false)) {
        if (!ps->emission.enabled) continue;
        if (ps->loop) return -1;
        const float t = ps->startDelay + (ps->emission.rateOverTime <= 0 ? ps->startLifetime
                                                                          : std::max(ps->duration, ps->startLifetime));
        longest = std::max(longest, t);
    }
    return longest;
}

// An empty list is a normal answer and makes SetItemResource take the smoke points from the
// objects themselves.
std::vector<Vec3> PlotMgr::GetEffectPos(const std::string& tableIndex) {
    std::vector<Vec3> out;
    for (const Vec2& p : plottables::ParsePoints(plottables::Item(tableIndex, data::PlotItemType::EffectPos)))
        out.push_back(RoomPoint(p.x, p.y));
    return out;
}

std::vector<Vec3> PlotMgr::GetEffectAction(const std::string& tableIndex) {
    const std::string& cell = plottables::Item(tableIndex, data::PlotItemType::ToolEffectPos);
    // Asked only for steps that use a tool, so an empty cell is worth a warning; the step then
    // runs without strokes.
    if (cell.empty()) engine::Log::Warning("PlotMgr::InitMission(): 提示位置配置错误!");
    std::vector<Vec3> out;
    for (const Vec2& p : plottables::ParsePoints(cell)) out.push_back(RoomPoint(p.x, p.y));
    return out;
}
