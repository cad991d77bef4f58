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
// "Pic" and "Text").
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

// The sideways drag of the room (the lobby's DragScroll). Until the lobby's
// drag is wired in, the page's own stand-in only keeps the range and centres
// the picture.
class RoomDrag {
public:
    virtual ~RoomDrag() = default;
    float MaxMv = 0;
    bool enabled1 = true;
    virtual void ScrollToCenter(engine::RectTransform* content) {
        if (content) content->SetAnchoredPosition({0, content->anchoredPosition().y});
    }
    virtual void ShowAnim() {}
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
    void SetHideFreshBtnTip(bool statu) { freshshowflag = statu; }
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

    // The opening picture of the first game: true when it still stands and
    // its removal has begun; destroyBgFirstEnd finishes the removal.
    bool destroyBgFirst() { return Hooks().destroyBgFirst(); }
    void destroyBgFirstEnd() { Hooks().destroyBgFirstEnd(); }

    // ---- the lobby's view of the page ----
    // The lobby now shows `page`: entering page 1 shows the tips.
    void OnLobbyPageChanged(std::int32_t page);
    // A step of the page is under way: the back key is the page's.
    bool TakesBackKey() const;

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

    std::string contentImgPath_, contentMirrorPath_, sceneRootPath_ = "UI/Plot/PlotSceneRoot", clearupTipPath_,
        freshTipPath_, talkBoxPath_, locationPath_, returnPath_, hidePath_, scrollHandPath_, downloadPath_;
    engine::Ref<engine::RawImage> contentImg_, contentMirror_;
    engine::Ref<engine::GameObject> sceneRoot_, sceneHolder_, objScene_, objClearupTipPrefab_, objFreshTipPrefab_,
        objTalkBox_, objTipSelectItemOutline_, objFXParent_, objLocation_, objReturnBT_, objHideBT_, scrollHandText_,
        downloadRoot_;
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
