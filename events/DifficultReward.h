#pragma once
// One reward of the hard-level ladder: its icon and "+count". Used for the
// strip of the pack being worked toward and for the rewards of a pack as it
// opens.
//
// Children: "rewardImg" (image), "rewardNum" (text).
#include "engine/Graphic.h"
#include "level/LevelServices.h"

class DifficultReward : public engine::Behaviour {
public:
    engine::Ref<engine::Text> rewardNum;
    engine::Ref<engine::Image> rewardImg;

    void Init(const RewardObj& reward);
    // The icon of a reward id ("Prop/target_icon_8a" for gold).
    static std::string Icon(std::int32_t id);

protected:
    void Awake() override;
};
