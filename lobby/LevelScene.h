#pragma once
// The lobby's controller, on the root object of the scene "LevelScene". For
// now the lobby is one page: the top bar with lives (and the time to the next
// one), gold and the story's tickets, the next level's number and a Play button that opens the
// play window, or says that no lives are left. Once per frame it regenerates
// lives and shows them, and it sends the lobby's breathing beat to the
// animated buttons.
//
// Template properties: paths of "Top_GoldText", "Top_TicketText", "Top_LifeText",
// "Top_LifeStateText", "LevelText" (texts), "lifeIcon",
// "lifeIconInfiniteLife" and "PlayButton" (with ButtonAnimation).
#include <cstdint>
#include <string>

#include "engine/GameObject.h"
#include "engine/Graphic.h"
#include "framework/Timer.h"
#include "level/LevelUI.h"

class LevelScene : public engine::Behaviour {
public:
    enum class EMPage : std::int32_t { Shop = 0, LifeBox = 1, Main = 2, Team = 3, Rank = 4, none = 5 };
    // Seconds between two beats of the breathing buttons.
    static constexpr float kBeat = 1.2f;

    static LevelScene* Instance() { return s_instance.Get(); }

    engine::Ref<engine::Text> Top_GoldText, Top_TicketText, Top_LifeText, Top_LifeStateText, LevelText;
    engine::Ref<engine::GameObject> lifeIcon, lifeIconInfiniteLife, PlayButton;
    EMPage selectBtnIndex = EMPage::Main;
    bool onNewUserGuiding = false;
    // The lobby's buttons take presses once its entry has run.
    bool initEnd = false;

    void OnClickPlay();
    void ShowGold();
    void ShowTicket();
    void ShowLives();

    void Load(const nlohmann::json& props) override;

protected:
    void Awake() override;
    void Start() override;
    void Update() override;

private:
    void OnGoldChange(const ObjectArray&) { ShowGold(); }
    void OnLifeChange(const ObjectArray&) { ShowLives(); }
    void OnTicketChange(const ObjectArray&) { ShowTicket(); }
    std::string goldPath_, ticketPath_, lifePath_, lifeStatePath_, levelPath_, lifeIconPath_, infinitePath_, playPath_;
    float beat_ = 0;
    int beatGroup_ = 0;
    static inline StaticInstance<LevelScene> s_instance;
};
