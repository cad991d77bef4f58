#pragma once
// The lobby's house page (page 1): the room of the current plot, its mission
// buttons, the decoration step and the mission talks.
//
// The room is a copy of the plot's room template (plot 1 from the resources,
// later plots from the story pack) under the holder of its own world-space
// canvas; a camera draws that canvas into `plotTex`, which the two raw
// pictures of the page show at the screen's height. Mission buttons stand
// over the picture, placed from the tables' picture space (768 x 1024, origin
// top left) through a location marker on the picture, so they follow it.
//
// While the story pack is not loaded, a plot past the first shows its stock
// picture dimmed under "Download_r", asks for the pack again every second
// and builds the room once it is there; after three failed loads the page's
// load-error routine runs (PlotHooks::ShowLoadAssetErr).
//
// Template properties (paths from the page object): "contentImg",
// "contentMirror", "sceneRoot" (template path of the room's canvas, with its
// "Holder", "FX" for the step's effects and the camera, made as a root
// object), "objClearupTipPrefab", "objFreshTipPrefab",
// "objTalkBox", "objTipSelectItemOutline", "objReturnBT",
// "objHideBT", "scrollHandText", "downloadRoot" (the pack-missing state, with
// "Pic" and "Text"); for the controls (PlotPage.cpp) "contentScroll" (the
// lobby's DragScroll over the pictures), "topUI", "downUI", "leftUI",
// "rightUI" and "objScale" (lists of the lobby's controls, from the page),
// "blackSwitch" and "bgBlack" (CircleWipe covers), "plotSelect" (the
// three-design panel), "hideFreshBtnFrame" (two sprites), "hideFreshBtnTip",
// "fUIMoveLenght" and "fDuration"; a tap on "View/TapArea" is a tap on the
// room; "MapBT" and "AlbumBT" (among "rightUI") open the story map and the
// album.
//
// Statics (OnDragging) are per runtime and reset when a page is made.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "engine/Graphic.h"
#include "engine/Material.h"
#include "engine/RectTransform.h"
#include "engine/RenderTexture.h"
#include "engine/Routine.h"
#include "level/LevelUI.h"
#include "story/PlotHooks.h"

class MissionTipBT;
class PlotFresh;
class MissionTalk;

// The sideways drag of the room. The page template's "contentScroll" names
// the lobby's DragScroll over the two pictures, which the page drives
// through this (PlotPage.h); without one, this stand-in keeps the reach and
// the switch and moves nothing.
class RoomDrag {
public:
    virtual ~RoomDrag() = default;
    // How far the room may go from the centre to either side.
    virtual void setMax(float max) { max_ = max; }
    virtual float MaxMv() const { return max_; }
    // Whether a touch may drag the room.
    virtual void setEnable(bool enable) { enabled_ = enable; }
    virtual bool enabled1() const { return enabled_; }
    // Back to the centre at once.
    virtual void ScrollToCenter() {}
    // The swing to both sides after a finished room.
    virtual void ShowAnim() {}
    // The drag hint's swing; closes UIMaskWindow when it ends. Returns the
    // reach whether it swings or not.
    virtual float ShowAnim2() { return max_; }
    // The room's place now (0 the centre).
    virtual float X() const { return 0; }

private:
    float max_ = 0;
    bool enabled_ = true;
};

class PlotMgr : public engine::Behaviour {
public:
    enum class EMMissionType : std::int32_t { Clearup = 0, Repair = 1, Add = 2, none = 3 };
    static constexpr float kPictureWidth = 768, kPictureHeight = 1024;
    static constexpr const char* kToolEffect = "FXPre/UI/fx_ui_daoju/fx_ui_DaoJu";
    static constexpr const char* kSmokeEffect = "FXPre/JiaYuan/JiaYuan-yanwu";
    static constexpr const char* kLightEffect = "FXPre/JiaYuan/JiaYuan-guang";
    static constexpr int kMaxPackLoads = 3;
    static constexpr engine::Vec3 kRoomPlace{1000, 0, 0};

    static PlotMgr* Instance() { return s_instance.Get(); }
    static bool& OnDragging();
    static PlotHooks& Hooks();
    // Null puts the defaults back.
    static void SetHooks(std::shared_ptr<PlotHooks> hooks);
    // The ticket window (through the lobby's windows).
    static void OpenTicketTip();
    // AdjustSdk.Plot1 / Plot2 / Plot3: the plot-1 step event of that number.
    static void SendPlotStep(std::int32_t n);

    void InitPlotScene(std::int32_t forceId);
    void InitMission(bool showTalk);
    std::vector<engine::GameObject*> SetItemResource(const std::string& strTableIndex, std::int32_t selectIndex,
                                                     bool isInit, bool checkLink);
    void setCompeletedMission(std::int32_t id);
    void CreateMissionTipBT(std::size_t missionListIndex, const std::string& tableIndex, engine::Vec3 pos,
                            std::int32_t consume, const std::string& strTip, std::int32_t tool, std::int32_t dir,
                            std::int32_t missionID);
    void CreateFreshTip(std::size_t freshListIndex, const std::string& tableIndex, engine::Vec3 pos,
                        std::int32_t plotId, std::int32_t missionId);
    void QuickHideAllMissionBT();
    void HideAllMissionBT();
    void forceHideAllFreshBT();
    void ShowAllMissions();
    void ShowAllFreshes();
    void ShowMissionOrFresh(bool showMission);
    void SetHideFreshBtnTip(bool statu);
    static EMMissionType GetMissionTypeByStr(const std::string& t);
    engine::GameObject* GetNewItemObjRef(const std::string& itemName);
    // The world point on the page of a picture-space point, through the
    // location marker (where the tips stand).
    engine::Vec3 PicturePoint(float x, float y);

    // ---- the decoration step ----
    void HideOtherMissionTipCB(std::int32_t plotID, std::int32_t missionID, std::int32_t selectIndex);
    void UpgradeItemCB(std::int32_t plotID, std::int32_t missionID);
    void UpgradeItemBy3select(std::int32_t plotID, std::int32_t missionID, std::int32_t selectIndex);
    engine::Routine ProcessUpgradeItem(std::int32_t plotID, std::int32_t missionID, std::int32_t selectIndex);
    void AddRepairEffectAction(engine::Vec3 pos, float delayTime);
    void AddClearupEffectAction(engine::Vec3 pos, float delayTime);
    void AddRepairEffectParticle(engine::Vec3 pos);
    void AddClearupEffectParticle(engine::Vec3 pos);
    void AddAddEffectParticle(engine::Vec3 pos);
    static float ParticleSystemLength(engine::GameObject* obj);
    std::vector<engine::Vec3> GetEffectPos(const std::string& tableIndex);
    std::vector<engine::Vec3> GetEffectAction(const std::string& tableIndex);

    // ---- the room's screenshot (PlotScreenshot.cpp) ----
    // Writes the room shown now as the screenshot of `plotId` (the current
    // plot when negative).
    void CapturePlotScene(std::int32_t plotId);

    // ---- design preview, glow and change (PlotDesign.cpp) ----
    void ShowItemOutLIne(std::int32_t plotID, std::int32_t missionID, std::int32_t selectIndex);
    void ChangeItemOutLine(std::int32_t plotID, std::int32_t missionID, std::int32_t selectIndex);
    void ClearTipItemSelect();
    void ItemMaterialEffect(engine::GameObject* tra, bool toggle);
    void OnFreshTipClick(std::int32_t plotID, std::int32_t missionID);
    engine::Routine ProcessChangeItem(std::int32_t plotID, std::int32_t missionID, std::int32_t selectIndex);
    std::vector<engine::Ref<engine::GameObject>> vecTipItemSelect, vecCurShowEffectItem;
    std::shared_ptr<engine::Material> materialSelectItem = std::make_shared<engine::Material>("SelectItem");
    float fLightStart = -0.1f, fLightEnd = 0.1f, fLightTime = 1;

    // ---- navigation and controls (PlotPage.cpp) ----
    static constexpr float kUnset = -3.4028235e38f;
    // The lobby shows page `PageIndex` now (LevelScene::EMPage as a number).
    void OnPageChange(std::int32_t PageIndex);
    // The pending start talks of the room, one after another.
    engine::Routine MissionStartTalk(std::map<std::string, std::string> talks);
    engine::Routine ShowPlotScrollGuid();
    // The lobby's controls back (true) or away for the decorating state.
    void ShowOrHideUI(bool bState, bool forceHideReturnbt);
    void OnSceneClickCB();
    // The back key with no window open: true when the page took it.
    bool CheckQuitPlotMgr();
    void OnReturnClick();
    bool ChangeToCurrScene();
    void jumpToSceneByPlotId(std::int32_t id);
    void OnHideClick();
    void OnMapClickCB();
    void OnAlbumClick();
    void OnScrollStart();
    void OnScrollEnd();
    // `mouse`: a point of the lobby canvas's world (screen pixels for its
    // overlay canvas). True when it falls on a story control, so the touch
    // must not drag the room.
    bool CheckTouchedFreshTip(engine::Vec3 mouse);
    // Whether a drag that begins on the house page moving `dx` screen
    // pixels sideways is the room's rather than the lobby's paged view's.
    bool HoldsPageDrag(float dx);
    void SetShowPlotMgrOnFirstGame();
    // The opening picture of the first game: true when it still stands and
    // its removal has begun; destroyBgFirstEnd finishes the removal.
    bool destroyBgFirst();
    void destroyBgFirstEnd();
    engine::Routine ShowLoadAssetErr(std::int32_t times);
    std::int32_t MinPlotCost() const;
    bool OnPloting() const { return bClearuping || !bCurUIState; }
    bool bIsClearupState() const { return !bCurUIState; }
    bool OnPloting2() const { return bClearuping; }
    // The side of a wipe's square cover in lobby canvas units.
    static float CoverSide();

    // ---- state, read by the later parts and the tests ----
    std::int32_t iCurPlotID = 0;
    bool bCurUIState = true;
    bool bClearuping = false;
    bool isCompeletedScene = false;
    bool showReward = false;
    bool freshshowflag = false;
    bool inited = false;
    std::int32_t compStatu = 0;
    float fPlotSceneScale = 1;
    float fClearupEffectTime = 0;
    std::int32_t preveIndex = -1;
    bool silent = false;
    bool OnReturningClick = false;
    float fDefaultTop = kUnset, fDefaultDown = kUnset, fDefaultLeft = kUnset, fDefaultRight = kUnset,
          fDefaultReturnBT = kUnset, fDefaultMapBT = kUnset;
    float fUIMoveLenght = 200;
    float fDuration = 0.3f;
    std::vector<engine::Ref<engine::RectTransform>> topUI, downUI, leftUI, rightUI;
    std::vector<engine::Ref<engine::GameObject>> objScale;
    // The opening picture of the first game, while it stands.
    engine::Ref<engine::GameObject> bgFirst;
    // Tips hidden (0) and shown (1): the hide button's two pictures.
    std::vector<std::string> hideFreshBtnFrame;
    std::map<std::int32_t, std::map<std::string, engine::Ref<engine::GameObject>>> dicPlotSceneItem;
    std::vector<engine::Ref<engine::GameObject>> vecClearupTip, vecFreshTip;
    std::map<std::int32_t, engine::Ref<engine::GameObject>> dicMisionTipObj, dicFreshTipObj;
    std::map<std::string, std::string> dicMissionStartTalk;
    std::vector<engine::Ref<engine::GameObject>> vecShowItem, vecHideItem;
    std::vector<engine::Vec3> vecPlayEffectPos;
    RoomDrag& contentScroll() { return *contentScroll_; }
    void SetContentScroll(std::shared_ptr<RoomDrag> drag) { contentScroll_ = drag ? std::move(drag) : std::make_shared<RoomDrag>(); }

    engine::GameObject* objScene() const { return objScene_.Get(); }
    engine::Camera* sceneCamera() const { return sceneCamera_.Get(); }
    const std::shared_ptr<engine::RenderTexture>& plotTex() const { return plotTex_; }
    engine::RawImage* contentImg() const { return contentImg_.Get(); }
    engine::RawImage* contentMirror() const { return contentMirror_.Get(); }
    engine::GameObject* objTalkBox() const { return objTalkBox_.Get(); }
    engine::GameObject* downloadRoot() const { return downloadRoot_.Get(); }
    engine::GameObject* objReturnBT() const { return objReturnBT_.Get(); }
    engine::GameObject* objHideBT() const { return objHideBT_.Get(); }
    engine::GameObject* scrollHandText() const { return scrollHandText_.Get(); }
    engine::GameObject* blackSwitch() const { return blackSwitch_.Get(); }
    engine::GameObject* bgBlack() const { return bgBlack_.Get(); }
    // The pack is missing for the plot shown: the stock picture stands.
    bool WaitingForPack() const { return waitingForPack_; }
    int PackLoadFailures() const { return packFailures_; }
    // A step routine is running.
    bool StepRunning() const { return stepRunning_; }

    void Load(const nlohmann::json& props) override;

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    std::shared_ptr<const engine::Prefab> LoadRoomTemplate(std::int32_t plot, bool& packMissing);
    void ShowPackMissing(std::int32_t plot);
    void LayoutPictures();
    // The world point in the room of a picture-space point.
    engine::Vec3 RoomPoint(float x, float y) const;
    void SetTipsActive(bool on);
    // The tip at pool place n (made from the template when the pool is
    // shorter), inactive, at `pos`.
    engine::GameObject* PoolTip(std::vector<engine::Ref<engine::GameObject>>& pool, engine::GameObject* tmpl,
                                std::size_t n, engine::Vec3 pos);
    engine::GameObject* MakeEffect(const char* path, engine::Vec3 pos);
    // The room's objects that a design column names (PlotDesign.cpp).
    std::vector<engine::GameObject*> DesignObjects(const std::string& cell);
    void Highlight(engine::GameObject* obj);
    // The pop of a piece that appears: down, over and back to its size.
    static void PopIn(engine::GameObject* obj);
    // Navigation's share of the page's making and ending (PlotPage.cpp).
    void LoadControls(const nlohmann::json& props);
    void BindControls();
    void EndControls();
    // Opens the cover's circle from `from` to `to` in 0.8 s after `delay`,
    // centred at (posX, posY); `done` runs when it ends.
    void Wipe(engine::GameObject* cover, float posX, float posY, float from, float to, float delay,
              std::function<void()> done);
    bool ThreeDesignOpen() const;
    bool TalkBoxOpen() const;

    std::string contentImgPath_, contentMirrorPath_, sceneRootPath_ = "UI/Plot/PlotSceneRoot", clearupTipPath_,
        freshTipPath_, talkBoxPath_, locationPath_, returnPath_, hidePath_, scrollHandPath_, downloadPath_;
    engine::Ref<engine::RawImage> contentImg_, contentMirror_;
    engine::Ref<engine::GameObject> sceneRoot_, sceneHolder_, objScene_, objClearupTipPrefab_, objFreshTipPrefab_,
        objTalkBox_, objTipSelectItemOutline_, objFXParent_, objLocation_, objReturnBT_, objHideBT_, scrollHandText_,
        downloadRoot_, blackSwitch_, bgBlack_, plotSelect_;
    std::string contentScrollPath_, blackSwitchPath_, bgBlackPath_, plotSelectPath_, hideTipPath_;
    std::vector<std::string> topPaths_, downPaths_, leftPaths_, rightPaths_, scalePaths_;
    engine::Ref<engine::Image> hideFreshBtnTip_;
    // Touches are off while the lobby's controls slide away; a newer slide
    // makes an older one's end moot.
    bool touchesOff_ = false;
    int slide_ = 0;
    engine::Ref<engine::Camera> sceneCamera_;
    std::shared_ptr<engine::RenderTexture> plotTex_;
    std::shared_ptr<RoomDrag> contentScroll_ = std::make_shared<RoomDrag>();
    bool waitingForPack_ = false;
    int packFailures_ = 0;
    bool packLoadWasRunning_ = false;
    float packRetry_ = 0;
    bool stepRunning_ = false;
    static inline StaticInstance<PlotMgr> s_instance;
};
