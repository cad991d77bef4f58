/*
 * Joins the story to the lobby. RegisterStory registers the component types, hands the lobby an
 * adapter through which it asks about the story, and adds a listener that builds the house page
 * each time the lobby scene loads. The adapter keeps no state of its own: it looks up the house
 * page, the missions or the hint at the moment of the call, so it can be installed before they
 * exist. Until there is a house page its answers fall back to false, null or -1.
 */
#include "story/StoryStart.h"

#include <memory>

#include "engine/ComponentRegistry.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Runtime.h"
#include "framework/ApplicationManager.h"
#include "framework/RecordManager.h"
#include "lobby/LevelScene.h"
#include "lobby/LobbyServices.h"
#include "story/AlbumWindow.h"
#include "story/MissionMgr.h"
#include "story/MissionTalk.h"
#include "story/MissionTipBT.h"
#include "story/PlotData.h"
#include "story/PlotMgr.h"
#include "story/PlotPage.h"
#include "story/PlotProgress.h"
#include "story/PlotSelect.h"
#include "story/PlotShow.h"
#include "story/PetDogRenameWindow.h"
#include "story/PlotGuideWindow.h"
#include "story/PlotSysUseTip.h"
#include "story/PuzzleUIWindow.h"
#include "story/PuzzleUnlockUIWindow.h"
#include "story/PlotRewardWindow.h"

namespace {

// The lobby's view of the story.
class StoryForLobby : public LobbyStory {
public:
    // Keeps the ids in the order the mission manager lists them. That call returns before the
    // first push_back, so if it throws, ids is still empty rather than half filled, and only the
    // log tells broken data from a plot without missions.
    std::vector<std::int32_t> MissionsOfPlot(std::int32_t plotId) override {
        std::vector<std::int32_t> ids;
        try {
            for (const auto& [id, name] : MissionMgr::Instance().GetMissionByPlotId(plotId)) ids.push_back(id);
        } catch (const std::exception& e) {
            // Broken shipped story data must not keep the player out of the
            // lobby: it reads as a story without missions, loudly.
            engine::Log::Error(std::string("the story's data is broken: ") + e.what());
        }
        return ids;
    }
    void PlotTableReplaced() override { MissionMgr::PlotTableReplaced(); }

    // ---- the house page (LevelScene::EMPage::LifeBox) ----
    bool TakesBackKey() override {
        PlotMgr* page = PlotMgr::Instance();
        return page && page->CheckQuitPlotMgr();
    }
    void OnLobbyPageChanged(std::int32_t page) override {
        if (PlotMgr* house = PlotMgr::Instance()) house->OnPageChange(page);
    }
    // The result tells whether there was a house page to take the request, not whether anything
    // was shown.
    bool SetShowPlotMgrOnFirstGame() override {
        PlotMgr* page = PlotMgr::Instance();
        if (!page) return false;
        page->SetShowPlotMgrOnFirstGame();
        return true;
    }
    bool IsPloting() override {
        const PlotMgr* page = PlotMgr::Instance();
        return page && page->OnPloting();
    }
    bool IsClearupState() override {
        const PlotMgr* page = PlotMgr::Instance();
        return page && page->bIsClearupState();
    }
    bool IsClearuping() override {
        const PlotMgr* page = PlotMgr::Instance();
        return page && page->bClearuping;
    }
    std::int32_t MinPlotCost() override {
        const PlotMgr* page = PlotMgr::Instance();
        // -1 means there is no house page to ask, so it must not be read as a cost.
        return page ? page->MinPlotCost() : -1;
    }
    bool HoldsPageDrag(float dx) override {
        PlotMgr* page = PlotMgr::Instance();
        return page && page->HoldsPageDrag(dx);
    }
    bool PlotTipCanShow() override { return PlotSysUseTip::IsCanShowTip(); }
    // The check above is static, but showing the tip needs the hint object, so without one this
    // does nothing.
    void ShowPlotTip() override {
        if (PlotSysUseTip* tip = PlotSysUseTip::Instance()) tip->Tip();
    }

    // ---- the story tutorial's mission buttons ----
    engine::GameObject* FirstMissionButton() override {
        PlotMgr* page = PlotMgr::Instance();
        if (!page) return nullptr;
        // The tutorial points at one button and a tap on any presses that one:
        // a button the room's rest leaves partly off the screen is pointed at
        // only when no other is wholly on it.
        engine::GameObject* first = nullptr;
        // Hidden tips and those without a MissionTipBT are passed over. The first button wholly on
        // the page wins at once, while first remembers the earliest usable one as a fallback. With
        // three tips, hidden, partly off and wholly on, the third is returned; were the third
        // partly off too, it would be the second.
        for (const auto& tip : page->vecClearupTip) {
            auto* bt = tip && tip->activeInHierarchy() ? tip->GetComponent<MissionTipBT>() : nullptr;
            if (!bt) continue;
            if (bt->ButtonOnPage()) return tip.Get();
            if (!first) first = tip.Get();
        }
        // Null when no tip is usable, so the caller must test the result.
        return first;
    }
    void HoldMissionButton(engine::GameObject* button) override {
        if (auto* bt = button ? button->GetComponent<MissionTipBT>() : nullptr) bt->setNotShowNormalState();
    }
    void PressMissionButton(engine::GameObject* button) override {
        if (auto* bt = button ? button->GetComponent<MissionTipBT>() : nullptr) bt->OnNormalStateClickCB();
    }
    // A null button, or one without a MissionTipBT, gets the base class's position, so the caller
    // has a position to work with in either case.
    engine::Vec3 MissionToolPos(engine::GameObject* button) override {
        auto* bt = button ? button->GetComponent<MissionTipBT>() : nullptr;
        return bt ? bt->GetPlotGuid3StartPos() : LobbyStory::MissionToolPos(button);
    }
    engine::Vec3 MissionItemPos(engine::GameObject* button) override {
        auto* bt = button ? button->GetComponent<MissionTipBT>() : nullptr;
        return bt ? bt->GetPlotGuid3EndPos() : LobbyStory::MissionItemPos(button);
    }

    // ---- the developer panel ----
    void ResetMissions() override { MissionMgr::Instance().Reset(); }
    // Goes through the static hooks and so needs no house page instance.
    void OpenPlotGuide() override { PlotMgr::Hooks().OpenPlotGuide(); }
    // Plays the story forward from its start, a round at a time. The plot record is cleaned and
    // the mission manager told and reset before the climb, so that it does not build on earlier
    // progress.
    void PassToPlot(std::int32_t plot) override {
        RecordManager::CleanRecord(PlotData::Table);
        MissionMgr::PlotTableReplaced();
        MissionMgr& missions = MissionMgr::Instance();
        missions.Reset();
        // The story's end (no mission left), or a round that passed nothing,
        // stops a plot the tree never reaches.
        while (missions.GetCurPoltID() != plot) {
            // Held by value, because passing missions can change the current list while the loop
            // below walks it, and the end of the round compares this list with the new one.
            const MissionMgr::MissionList current = missions.GetCurMission();
            if (current.empty()) break;
            // Read before anything is passed, so each mission of the round is passed under the
            // plot it was listed in, even if the story moves on halfway.
            const std::int32_t at = missions.GetCurPoltID();
            for (const auto& [id, name] : current) missions.PassMission(at, id, 1);
            // A round may stay in the same plot and still open new missions, which counts as
            // progress. Only the same plot with the same list means that nothing moved, and then
            // the loop would spin forever.
            if (missions.GetCurPoltID() == at && missions.GetCurMission() == current) break;
        }
    }
};

// The house page's template, made on the lobby's page 1 as the lobby loads.
constexpr const char* kHousePage = "UI/Plot/PlotPage";
constexpr const char* kHouseHolder = "LifeBoxPage";
constexpr const char* kStoryHint = "UI/Plot/PlotSysUseTip";
constexpr const char* kMainHolder = "MainPage";

// Called for each scene that loads, so other scenes are turned away first. A missing page holder
// is logged and ends the work, hint included; a missing main holder only means no hint.
void MakeHousePage(const std::string& scene) {
    if (scene != ApplicationManager::LevelScene) return;
    engine::GameObject* holder = engine::GameObject::Find(kHouseHolder);
    if (!holder) {
        engine::Log::Error("the lobby has no ->" + std::string(kHouseHolder) + "<-: no house page");
        return;
    }
    if (!engine::Instantiate(kHousePage, holder->transform()))
        engine::Log::Error("no house page template ->" + std::string(kHousePage) + "<-");
    // The hint that points from the main page to the house page.
    if (engine::GameObject* main = engine::GameObject::Find(kMainHolder)) {
        if (!engine::Instantiate(kStoryHint, main->transform()))
            engine::Log::Error("no story hint template ->" + std::string(kStoryHint) + "<-");
    }
}

}  // namespace

namespace story {

void RegisterStoryComponents() {
    using engine::ComponentRegistry;
    // The string is the key the registry finds a type by. It is separate from the C++ name, so
    // renaming a class does not call for a new key.
    ComponentRegistry::Register<PlotMgr>("PlotMgr");
    ComponentRegistry::Register<MissionTipBT>("MissionTipBT");
    ComponentRegistry::Register<NoEnoughTip>("NoEnoughTip");
    ComponentRegistry::Register<PlotFresh>("PlotFresh");
    ComponentRegistry::Register<MissionTalk>("MissionTalk");
    ComponentRegistry::Register<PlotProgress>("PlotProgress");
    ComponentRegistry::Register<PlotSelect>("PlotSelect");
    ComponentRegistry::Register<PlotShow>("PlotShow");
    ComponentRegistry::Register<PlotRewardWindow>("PlotRewardWindow");
    ComponentRegistry::Register<CircleWipe>("CircleWipe");
    ComponentRegistry::Register<AlbumWindow>("AlbumWindow");
    ComponentRegistry::Register<AlbumWindowItem>("AlbumWindowItem");
    ComponentRegistry::Register<PuzzleUIWindow>("PuzzleUIWindow");
    ComponentRegistry::Register<PuzzleScrollViewItem>("PuzzleScrollViewItem");
    ComponentRegistry::Register<PuzzleUnlockUIWindow>("PuzzleUnlockUIWindow");
    ComponentRegistry::Register<PlotGuideWindow>("PlotGuideWindow");
    ComponentRegistry::Register<PetDogRenameWindow>("PetDogRenameWindow");
    ComponentRegistry::Register<PlotSysUseTip>("PlotSysUseTip");
}

// Each call adds another scene listener. Two calls on one runtime would therefore make two house
// pages at every lobby load.
void RegisterStory() {
    RegisterStoryComponents();
    LobbyServices::SetStory(std::make_shared<StoryForLobby>());
    engine::Runtime::Get().sceneLoaded.Add([](const std::string& scene) { MakeHousePage(scene); });
}

}  // namespace story
