#pragma once
// The create form of the team finder: name, description, badge, open or
// closed, required level, and the create button with its checks.
#include <cstdint>
#include <string>

#include "engine/GameObject.h"
#include "level/LevelUI.h"
#include "social/Records.h"

namespace engine {
class InputField;
class Image;
class Text;
}  // namespace engine

class CreateTeamView : public engine::Behaviour {
public:
    static constexpr std::int32_t kPrice = 1000;
    static constexpr std::int32_t kLevelStep = 50;
    // Longest name and description the fields take (characters).
    static constexpr int kNameLimit = 16;
    static constexpr int kInfoLimit = 100;

    static CreateTeamView* Instance() { return s_instance.Get(); }

    engine::Ref<engine::InputField> teamNameInputField, teamInfoInputField;
    engine::Ref<engine::Image> badgeIcon;
    engine::Ref<engine::Text> typeText, openLevelText, tipText;
    std::string teamInfo;
    std::string badge = "badge_1";
    bool isOpen = true;
    std::int32_t openLevel = 0;

    void InitCreateTeam();
    void UpBadgeIcon(const std::string& badgename);
    void OnClickSelectBadge();
    void OnClickLeftType();
    void OnClickRightType();
    void OnClickLeftOpenLvel();
    void OnClickRightOpenLvel();
    void OnClickCreateTeam();
    void ShowTip(const std::string& text);
    // The server made the team (the gold was taken before it was asked).
    void CreateTeamEnd(const social::Team& team, std::uint64_t veil);

    void Load(const nlohmann::json& props) override;

protected:
    void Awake() override;

private:
    void ShowType();
    std::string namePath_, infoPath_, badgePath_, typePath_, levelPath_, tipPath_;
    static inline StaticInstance<CreateTeamView> s_instance;
};
