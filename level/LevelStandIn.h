#pragma once
// What stands in the level scene for its controller until the controller
// is built: once the board has been built it opens the ready-go window with
// the level's goals, 0.2 s later, as the controller's start routine will;
// and it offers a back button to the lobby. The controller replaces it: it
// then opens the ready-go window itself through ReadyGoWindow::Open.
//
// Lives on the root of the template "UI/LevelStandIn/LevelStandIn" (a canvas
// with "Title" and "Back"), which the level scene's set-up places.
#include <cstdint>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "engine/Sprite.h"

class LevelStandIn : public engine::Behaviour {
public:
    static constexpr const char* Template = "UI/LevelStandIn/LevelStandIn";
    // Seconds between the board being built and the ready-go window.
    static constexpr float kReadyGoDelay = 0.2f;

    // The loaded level's goals as the ready-go window takes them: icons and
    // totals, one per goal kind.
    struct Goals {
        std::int32_t count = 0;
        std::vector<engine::SpritePtr> icons;
        std::vector<std::int32_t> nums;
    };
    static Goals LoadedLevelGoals();
    // The picture of a goal until the level's goal panel gives its own.
    static std::string GoalIcon(std::int32_t kind, const std::string& key);

    // Places the stand-in in the loaded level scene.
    static void Place();

protected:
    void Start() override;

private:
    engine::Routine OpenReadyGo();
};
