// The house page's design preview, the glow of the pieces a step will touch,
// and the change of a finished room's design.
//
// A preview shows the objects a design would show, glowing and pulsing, and
// hides what it would hide; it remembers every object it touched, in order,
// so that ending it puts the room back. A finished room keeps the hidden ones
// hidden: there the preview of the current design has hidden its own
// objects, and the confirmed design puts the right ones back.
#include <algorithm>

#include "data/CloudCopy.h"
#include "engine/Log.h"
#include "engine/Tween.h"
#include "framework/RecordManager.h"
#include "framework/StringUtils.h"
#include "story/MissionMgr.h"
#include "story/MissionTipBT.h"
#include "story/PlotData.h"
#include "story/PlotMgr.h"
#include "story/PlotTables.h"
#include "story/TableSnap.h"

using engine::Vec3;

namespace {

// Looks on the object itself first, then down its children, inactive ones included: Highlight asks
// before it switches the object on. A null object gives null, so callers can pass a dead
// reference's Get() straight in.
engine::Image* ImageOf(engine::GameObject* obj) {
    if (!obj) return nullptr;
    if (auto* img = obj->GetComponent<engine::Image>()) return img;
    return obj->GetComponentInChildren<engine::Image>(true);
}

// Maps a design number to the table column naming its objects; whatever is not 2 or 3, such as the
// 0 of a mission not passed, falls back to the first design's column.
data::PlotSelectType ShowColumn(std::int32_t design) {
    return design == 2 ? data::PlotSelectType::NewShow2
                       : design == 3 ? data::PlotSelectType::NewShow3 : data::PlotSelectType::NewShow1;
}

// Compares by object identity, so ItemMaterialEffect can refuse an object that is already glowing.
bool Holds(const std::vector<engine::Ref<engine::GameObject>>& list, const engine::GameObject* obj) {
    return std::any_of(list.begin(), list.end(), [obj](const auto& r) { return r.Get() == obj; });
}

// The glowing images share one material, so the running pulse is killed first; otherwise each
// further object would add another endless tween on the same lightness value. The restart also
// keeps the objects pulsing in step.
void Glow(engine::Material* m, float from, float to, float time) {
    engine::Tweens::Kill(m);
    m->SetFloat(engine::Material::kLightness, from);
    engine::Tweens::MaterialFloat(m, engine::Material::kLightness, to, time).SetLoops(-1, engine::LoopType::Yoyo);
}

}  // namespace

// Turns a table cell into room objects, in the cell's order. "sofa*lamp" is split at the star, and
// each part is looked up as "sofa", then as "sofa_new". Empty parts and names that lead to no
// object are dropped, so the result can be shorter than the cell.
std::vector<engine::GameObject*> PlotMgr::DesignObjects(const std::string& cell) {
    std::vector<engine::GameObject*> out;
    if (cell.empty()) return out;
    auto& names = dicPlotSceneItem[iCurPlotID];
    auto find = [&names](const std::string& name) -> engine::GameObject* {
        auto it = names.find(name);
        return it == names.end() ? nullptr : it->second.Get();
    };
    for (const auto& name : StringUtils::Split(cell, '*')) {
        if (name.empty()) continue;
        engine::GameObject* obj = find(name);
        if (!obj) obj = find(name + "_new");
        if (!obj) obj = GetNewItemObjRef(name + "_new");
        if (obj) out.push_back(obj);
    }
    return out;
}

// Two endless pulses run at once: the shared material's lightness, and this image's own alpha
// between 0.7 and 1. ClearTipItemSelect has to stop both. An object without an image is still
// switched on.
void PlotMgr::Highlight(engine::GameObject* obj) {
    if (!obj) return;
    if (engine::Image* img = ImageOf(obj)) {
        img->SetMaterial(materialSelectItem);
        Glow(materialSelectItem.get(), fLightStart, fLightEnd, fLightTime);
        engine::Tweens::Kill(img);
        img->SetColor({1, 1, 1, 0.7f});
        engine::Tweens::Color(img, engine::Color{1, 1, 1, 1}, 1).SetLoops(-1, engine::LoopType::Yoyo);
    }
    obj->SetActive(true);
}

// Scales to 0.9, 1.2 and 1 in 0.15 s each, 0.45 s together. Tweens already on the transform are
// killed first so that two pops do not pull at the same scale.
void PlotMgr::PopIn(engine::GameObject* obj) {
    obj->SetActive(true);
    engine::Transform* t = obj->transform();
    engine::Tweens::Kill(t);
    engine::Tweens::Sequence(t)
        .Append(engine::Tweens::Scale(t, Vec3{0.9f, 0.9f, 0}, 0.15f))
        .Append(engine::Tweens::Scale(t, Vec3{1.2f, 1.2f, 0}, 0.15f))
        .Append(engine::Tweens::Scale(t, Vec3{1, 1, 0}, 0.15f))
        .SetEase(engine::Ease::OutQuad);
}

void PlotMgr::ShowItemOutLIne(std::int32_t plotID, std::int32_t missionID, std::int32_t selectIndex) {
    using data::PlotSelectType;
    // Forgets the last preview without undoing it, so a preview that is still up has to be ended
    // with ClearTipItemSelect first, as ChangeItemOutLine does.
    vecTipItemSelect.clear();
    const std::string key = TableSnap::GetTableIndex(plotID, missionID);
    const bool three = plottables::Select(key, PlotSelectType::Type) == "1";
    const std::string& link = plottables::Select(key, PlotSelectType::Link);
    std::int32_t design = selectIndex;
    // Without a choice of three the passed `selectIndex` is ignored: the mission shows design 1,
    // or its leader's. A leader not passed yet reads as 0 and gives 1.
    if (!three) {
        design = 1;
        if (!link.empty()) {
            // A follower shows the design its leader has chosen.
            const auto plot = StringUtils::ParseInt(plottables::Item(link, data::PlotItemType::PlotID)).value_or(0);
            const auto mission = StringUtils::ParseInt(plottables::Item(link, data::PlotItemType::MissionID)).value_or(0);
            const std::int32_t d = PlotData::MissionPassStatu(plot, mission);
            design = (d >= 1 && d <= 3) ? d : 1;
        }
    }
    const EMMissionType type = GetMissionTypeByStr(plottables::Item(key, data::PlotItemType::MissionType));
    // A clean-up step has no design to preview; the list stays empty, so ending the preview does
    // nothing.
    if (type == EMMissionType::Clearup) return;
    if (type != EMMissionType::Repair && type != EMMissionType::Add) {
        engine::Log::Error("PlotMgr::InitPlotScene(): 不需要做恢复处理的任务类型");
        return;
    }
    for (engine::GameObject* obj : DesignObjects(plottables::Select(key, ShowColumn(design)))) {
        vecTipItemSelect.emplace_back(obj);
        Highlight(obj);
    }
    if (const std::string& hide = plottables::Select(key, PlotSelectType::NewHide); !hide.empty()) {
        auto& names = dicPlotSceneItem[iCurPlotID];
        for (const auto& name : StringUtils::Split(hide, '*')) {
            if (name.empty()) continue;
            auto it = names.find(name);
            engine::GameObject* obj = it == names.end() ? nullptr : it->second.Get();
            // Hides and remembers just what is visible now. An object that was already off must
            // stay out of the list, or ending the preview would switch it on.
            if (obj && obj->activeSelf()) {
                obj->SetActive(false);
                vecTipItemSelect.emplace_back(obj);
            }
        }
    }
    // In a finished room the followers change together with their leader, so their objects for the
    // same design are previewed too.
    if (isCompeletedScene && three && !link.empty())
        for (const auto& linked : StringUtils::Split(link, '*')) {
            if (linked.empty()) continue;
            for (engine::GameObject* obj : DesignObjects(plottables::Select(linked, ShowColumn(design)))) {
                vecTipItemSelect.emplace_back(obj);
                Highlight(obj);
            }
        }
}

// The order matters: the old preview is undone while its list still exists, then the new one fills
// the list afresh.
void PlotMgr::ChangeItemOutLine(std::int32_t plotID, std::int32_t missionID, std::int32_t selectIndex) {
    ClearTipItemSelect();
    ShowItemOutLIne(plotID, missionID, selectIndex);
}

void PlotMgr::ClearTipItemSelect() {
    for (auto& r : vecTipItemSelect) {
        engine::GameObject* obj = r.Get();
        if (!obj) continue;
        // The active state tells what the preview did: an active object was shown by it and goes
        // off, an inactive one was hidden by it and comes back. An object both shown and then
        // hidden is listed twice; in an unfinished room the first entry switches it on and the
        // second off again, so it ends hidden.
        if (obj->activeSelf()) {
            if (engine::Image* img = ImageOf(obj)) {
                // The material is reached through the image, so its pulse is killed before the
                // image lets go of it.
                if (img->material()) engine::Tweens::Kill(img->material().get());
                engine::Tweens::Kill(img);
                img->SetColor({1, 1, 1, 1});
                img->SetMaterial(nullptr);
            }
            obj->SetActive(false);
        } else if (!isCompeletedScene) {
            obj->SetActive(true);
        }
    }
    vecTipItemSelect.clear();
}

// With `toggle` and an object it adds one glow; any other call ignores `tra` and removes the glow
// from everything added so far. Unlike Highlight it does not switch objects on, so one that is not
// visible in the room is skipped.
void PlotMgr::ItemMaterialEffect(engine::GameObject* tra, bool toggle) {
    if (toggle && tra) {
        engine::Image* img = ImageOf(tra);
        if (Holds(vecCurShowEffectItem, tra) || !img || !img->gameObject()->activeInHierarchy()) return;
        img->SetMaterial(materialSelectItem);
        Glow(materialSelectItem.get(), fLightStart, fLightEnd, fLightTime);
        vecCurShowEffectItem.emplace_back(tra);
        return;
    }
    for (auto& r : vecCurShowEffectItem)
        if (engine::Image* img = ImageOf(r.Get())) {
            if (img->material()) engine::Tweens::Kill(img->material().get());
            img->SetMaterial(nullptr);
        }
    vecCurShowEffectItem.clear();
}

// Opens the design choice for a passed mission of a finished room. Scrolling, the page's buttons
// and the other tips go away first, then the current design is previewed and the panel opens.
// While isCompeletedScene is set, UpgradeItemBy3select leads a confirmed design to
// ProcessChangeItem.
void PlotMgr::OnFreshTipClick(std::int32_t plotID, std::int32_t missionID) {
    contentScroll().setEnable(false);
    ShowOrHideUI(false, true);
    for (auto& [m, r] : dicFreshTipObj)
        if (auto* f = r ? r->GetComponent<PlotFresh>() : nullptr) {
            // The hide animation ends later, so the callback holds a reference of its own and not
            // the map's entry, which may be cleared by then.
            const engine::Ref<engine::GameObject> go = r;
            f->Hide([go] { levelui::SetActive(go.Get(), false); });
        }
    SetHideFreshBtnTip(false);
    if (!dicPlotSceneItem.contains(plotID)) {
        engine::Log::Error("PlotMgr::UpgradeItemCB(): 新道具不存在1");
        contentScroll().setEnable(true);
        return;
    }
    const std::int32_t chosen = PlotData::MissionPassStatu(plotID, missionID);
    const std::string key = TableSnap::GetTableIndex(plotID, missionID);
    const EMMissionType type = GetMissionTypeByStr(plottables::Item(key, data::PlotItemType::MissionType));
    if (type == EMMissionType::Repair || type == EMMissionType::Add) ShowItemOutLIne(plotID, missionID, chosen);
    bClearuping = true;
    levelui::SetActive(objReturnBT_.Get(), false);
    levelui::SetActive(objHideBT_.Get(), false);
    Hooks().OpenThreeDesign(*this, key, plotID, missionID);
}

engine::Routine PlotMgr::ProcessChangeItem(std::int32_t plotID, std::int32_t missionID, std::int32_t selectIndex) {
    stepRunning_ = true;
    ItemMaterialEffect(nullptr, false);
    ClearTipItemSelect();
    vecPlayEffectPos.clear();
    vecShowItem.clear();
    vecHideItem.clear();
    // Read before PassMission stores the new choice; afterwards the old design could no longer be
    // told from the new one.
    const std::int32_t old = PlotData::MissionPassStatu(plotID, missionID);
    const std::string key = TableSnap::GetTableIndex(plotID, missionID);
    SetItemResource(key, selectIndex, false, true);
    // Followers are given the new design directly, with the link check off: the leader's stored
    // design is still the old one here, and the check would bring that back.
    for (const auto& linked : StringUtils::Split(plottables::Select(key, data::PlotSelectType::Link), '*'))
        if (!linked.empty()) SetItemResource(linked, selectIndex, false, false);
    // Confirming the current design changes nothing in the records, but ending the preview has
    // just hidden that design's objects. They are put back plainly, without pop, smoke or a new
    // screenshot.
    if (old == selectIndex) {
        for (auto& r : vecShowItem) levelui::SetActive(r.Get(), true);
        for (auto& r : vecHideItem) levelui::SetActive(r.Get(), false);
        bClearuping = false;
        OnDragging() = false;
        OnSceneClickCB();
        stepRunning_ = false;
        co_return;
    }
    for (auto& r : vecShowItem) {
        engine::GameObject* obj = r.Get();
        if (obj && !obj->activeSelf()) PopIn(obj);
    }
    for (auto& r : vecHideItem) levelui::SetActive(r.Get(), false);
    // The points are world points in the room already, as in the step.
    for (const Vec3& p : vecPlayEffectPos) AddRepairEffectParticle(p);
    bClearuping = false;
    OnDragging() = false;
    // The new design and the pass it counts as land together.
    RecordManager::WriteGroup([&] { MissionMgr::Instance().PassMission(plotID, missionID, selectIndex); });
    OnSceneClickCB();
    PlayerStateServices::CloudCopy().UpUserPlotInfo();
    contentScroll().setEnable(true);
    {
        // The stored unlocks may have changed, so the tips' frames are set again from the records.
        std::map<std::int32_t, engine::GameObject*> tips;
        for (auto& [m, r] : dicFreshTipObj) tips[m] = r.Get();
        PlotData::SetFreshTipImg(tips, plotID);
    }
    // Half a second outlasts the 0.45 s pop, so the screenshot shows the pieces at rest.
    co_await engine::WaitForSeconds{0.5f};
    Hooks().CapturePlotScene(plotID);
    co_await engine::NextFrame{};
    const std::string changed = "ScenePlotChg_" + std::to_string(plotID);
    if (!RecordManager::GetBoolRecord(PlotData::Table, changed, false)) RecordManager::SaveRecord(PlotData::Table, changed, true);
    co_await engine::NextFrame{};
    stepRunning_ = false;
}
