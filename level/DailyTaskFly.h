#pragma once
// The flying icon of the daily task and the kitchen (the template
// "UI/DailyTaskWindow/DailyTaskFly"): a task picture with a count, or an
// ingredient with its sparkle. The level scene, the lobby's flights and the
// events' windows all fly it, so it lives with the lowest of them.
//
// Template properties: "baseImg", "numTxt", "particle" (paths from this
// object) and "sprites" (the seven task pictures, Monday first).
#include <string>
#include <vector>

#include "engine/Graphic.h"
#include "engine/GameObject.h"

class DailyTaskFly : public engine::Behaviour {
public:
    static constexpr const char* kTemplate = "UI/DailyTaskWindow/DailyTaskFly";

    engine::Ref<engine::Image> baseImg;
    engine::Ref<engine::Text> numTxt;
    engine::Ref<engine::GameObject> particle;
    std::vector<std::string> sprites;

    // The task picture of schedule day `index` (by index mod 7) and "+num",
    // no count for num 0 or less; the sparkle hidden.
    void SetStatu(std::int32_t index, std::int32_t num);
    // The kitchen ingredient `index` (1 to 15) with its sparkle, no count.
    void SetMyKitchenFlyPic(std::int32_t index);

    void Load(const nlohmann::json& props) override;

protected:
    void Awake() override;

private:
    std::string basePath_, numPath_, particlePath_;
};
