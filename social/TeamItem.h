#pragma once
// One team in a list of the team pages: its name, badge and member count,
// a mark when it is the player's own, and the buttons to join or look.
#include <string>

#include "engine/GameObject.h"
#include "level/LevelUI.h"
#include "social/Records.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

namespace social {
// Other players' texts as they are shown: trimmed, cut to `limit`
// characters (never inside a character), for fields with rich text off.
std::string PlainShown(const std::string& text, std::size_t limit);
// Rich text off on a field that shows what other players wrote.
void SetPlain(engine::Text* field, const std::string& text, std::size_t limit);
// The search of a team page: the trimmed text of the input field, behind
// the connectivity probe; an empty text sends nothing.
void SearchByName(engine::GameObject* inputField, bool fromMyTeam);
constexpr std::size_t kShownName = 20;
constexpr std::size_t kShownInfo = 120;
}  // namespace social

class TeamItem : public engine::Behaviour {
public:
    engine::Ref<engine::Text> teamNameText;
    engine::Ref<engine::Image> teamIcon;
    engine::Ref<engine::Text> userNumText;
    engine::Ref<engine::GameObject> isMyTeam;
    social::Team team;

    void InitTeam(const social::Team& t);
    void OnClickJoinTeam();
    void OnClickTeamInfo();

protected:
    void Awake() override;
};

// Rows of teams under `parent` from the row template `itemTemplate`, the
// old rows destroyed first.
void FillTeamRows(engine::GameObject* parent, const std::string& itemTemplate, const std::vector<social::Team>& teams);

// The finder's list of teams to join.
class RandomTeamView : public engine::Behaviour {
public:
    static RandomTeamView* Instance() { return s_instance.Get(); }
    std::string randomTeamItem;
    void RandomTeamCallBack(const std::vector<social::Team>& list);
    void Load(const nlohmann::json& props) override;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    static inline StaticInstance<RandomTeamView> s_instance;
};

// The finder's search by name.
class SearchTeamView : public engine::Behaviour {
public:
    static SearchTeamView* Instance() { return s_instance.Get(); }
    std::string searchTeamItem;
    engine::Ref<engine::GameObject> searchTeamNameInputField;
    void OnClickSearch();
    void SearchTeamCallBack(const std::vector<social::Team>& list);
    void Load(const nlohmann::json& props) override;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    std::string inputPath_;
    static inline StaticInstance<SearchTeamView> s_instance;
};
