#pragma once
// The team finder: the no-team panel of the team page with its three tabs
// (teams to join, the create form, the search). It switches the tabs, asks
// for the list of teams to join and keeps the bad-word filter that checks
// every name and description the player types.
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "level/LevelUI.h"
#include "platform/BadWordFilter.h"

class CreateTeamManager : public engine::Behaviour {
public:
    static CreateTeamManager* Instance() { return s_instance.Get(); }

    engine::Ref<engine::GameObject> randomTeamObj, createTeamObj, searchTeamObj;
    engine::Ref<engine::GameObject> randomTeamInfo, createTeamInfo, searchTeamInfo;
    engine::Ref<engine::GameObject> randomTeamView, createTeamView, searchTeamView;
    engine::Ref<engine::GameObject> randomTeamParent, searchTeamParent;
    // The tab button's picture: [0] selected, [1] the others.
    std::vector<std::string> selectImage;
    // The filter's sources of bad words, by name.
    std::vector<std::string> Sources;

    void InitCreateTeam();
    void OnClickRandomTeam();
    void OnClickCreateTeam();
    void OnClickSearchTeam();
    void SetView(bool isShowRadom, bool isShowCreate, bool isShowSearch);
    static void RemoveTransformObj(engine::GameObject* trs);

    // The offending parts of `text` under every check of the named sources.
    std::vector<std::string> Check(const std::string& text) const { return filter_.GetAll(text, Sources); }

    void Load(const nlohmann::json& props) override;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    platform::BadWordFilter filter_;
    std::vector<std::string> paths_;
    static inline StaticInstance<CreateTeamManager> s_instance;
};
