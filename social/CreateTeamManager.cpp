/*
 * Switches the three tabs of the team finder and loads the bad-word filter used by the create
 * form. Load records the object paths by position and Awake resolves them in the same order, binds
 * the tab buttons and hooks InitCreateTeam into the TeamManager. Each tab click empties both
 * result lists, prepares its own tab and then lets SetView show it.
 */
#include "social/CreateTeamManager.h"

#include "engine/Graphic.h"
#include "engine/Selectable.h"
#include "social/CreateTeamView.h"
#include "social/DBManager.h"
#include "social/TeamManager.h"
#include "social/TeamUI.h"

namespace {

// The order is binding: Awake assigns the path at index i to the field at index i. A new name
// needs its field at the same place there.
constexpr const char* kProps[] = {"randomTeamObj",  "createTeamObj",  "searchTeamObj",  "randomTeamInfo",
                                  "createTeamInfo", "searchTeamInfo", "randomTeamView", "createTeamView",
                                  "searchTeamView", "randomTeamParent", "searchTeamParent"};


}  // namespace

void CreateTeamManager::Load(const nlohmann::json& p) {
    Behaviour::Load(p);
    // A second Load would otherwise append after the old paths, and Awake would resolve the old
    // ones.
    paths_.clear();
    for (const char* k : kProps) paths_.push_back(levelui::PathProp(p, k));
    selectImage = levelui::PathListProp(p, "selectImage");
}

void CreateTeamManager::Awake() {
    s_instance.Set(this);
    engine::GameObject* self = gameObject();
    // Must stay in step with kProps; a swapped pair would compile and put the wrong object in each
    // field.
    engine::Ref<engine::GameObject>* fields[] = {&randomTeamObj,  &createTeamObj,  &searchTeamObj,  &randomTeamInfo,
                                                 &createTeamInfo, &searchTeamInfo, &randomTeamView, &createTeamView,
                                                 &searchTeamView, &randomTeamParent, &searchTeamParent};
    for (std::size_t i = 0; i < paths_.size() && i < std::size(fields); ++i)
        *fields[i] = engine::Ref<engine::GameObject>(levelui::Resolve(self, paths_[i]));
    engine::Ref<CreateTeamManager> me(this);
    social::OnClick(randomTeamObj.Get(), "", [me] {
        if (auto* m = me.Get()) m->OnClickRandomTeam();
    });
    social::OnClick(createTeamObj.Get(), "", [me] {
        if (auto* m = me.Get()) m->OnClickCreateTeam();
    });
    social::OnClick(searchTeamObj.Get(), "", [me] {
        if (auto* m = me.Get()) m->OnClickSearchTeam();
    });
    if (TeamManager* t = TeamManager::Instance()) {
        t->initCreateTeam = [me] {
            if (auto* m = me.Get()) m->InitCreateTeam();
        };
    }
}

void CreateTeamManager::OnDestroy() {
    // The hook is emptied so that TeamManager's test for it no longer finds this finder.
    if (TeamManager* t = TeamManager::Instance()) t->initCreateTeam = nullptr;
}

void CreateTeamManager::InitCreateTeam() {
    // The panel is shown first, then its first tab is selected, so the finder opens on the teams
    // to join whatever tab was used last.
    if (TeamManager* t = TeamManager::Instance()) t->ShowCreateTeam();
    OnClickRandomTeam();
    filter_.LoadAll();
    // Appended at each opening, as the list has always been; a repeated
    // name changes nothing.
    for (const auto& name : filter_.SourceNames()) Sources.push_back(name);
}

void CreateTeamManager::OnClickRandomTeam() {
    // Emptied before the request goes out, so the clearing cannot take away rows that its answer
    // brings.
    RemoveTransformObj(randomTeamParent.Get());
    RemoveTransformObj(searchTeamParent.Get());
    if (DBManager* db = DBManager::Instance()) db->GetRandomTeam();
    SetView(true, false, false);
}

void CreateTeamManager::OnClickCreateTeam() {
    RemoveTransformObj(randomTeamParent.Get());
    RemoveTransformObj(searchTeamParent.Get());
    // The form is reset at each click on this tab, so a half-typed name or description is
    // discarded.
    if (CreateTeamView* v = CreateTeamView::Instance()) v->InitCreateTeam();
    SetView(false, true, false);
}

void CreateTeamManager::OnClickSearchTeam() {
    RemoveTransformObj(randomTeamParent.Get());
    RemoveTransformObj(searchTeamParent.Get());
    SetView(false, false, true);
}

void CreateTeamManager::SetView(bool isShowRadom, bool isShowCreate, bool isShowSearch) {
    const bool shown[] = {isShowRadom, isShowCreate, isShowSearch};
    // The rows stand in the same order as the flags in shown; each holds one tab's button, info
    // and view.
    social::ShowTabs({{randomTeamObj.Get(), randomTeamInfo.Get(), randomTeamView.Get()},
                      {createTeamObj.Get(), createTeamInfo.Get(), createTeamView.Get()},
                      {searchTeamObj.Get(), searchTeamInfo.Get(), searchTeamView.Get()}},
                     shown, selectImage);
}

void CreateTeamManager::RemoveTransformObj(engine::GameObject* trs) {
    if (!trs) return;
    // The children are collected before the first is destroyed, so the index loop never walks a
    // list that is changing.
    std::vector<engine::GameObject*> kids;
    for (int i = 0; i < trs->transform()->childCount(); ++i) kids.push_back(trs->transform()->GetChild(i)->gameObject());
    for (auto* k : kids) engine::Destroy(k);
}
