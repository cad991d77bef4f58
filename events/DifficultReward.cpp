/*
 * Fills one reward cell from a RewardObj: the id picks the sprite path and the count becomes text
 * such as "+3"; if one child is absent, the other is still filled.
 */
#include "events/DifficultReward.h"

#include "level/LevelUI.h"

std::string DifficultReward::Icon(std::int32_t id) { return "Prop/target_icon_" + std::to_string(id) + "a"; }

void DifficultReward::Awake() {
    rewardNum = engine::Ref<engine::Text>(levelui::Find<engine::Text>(gameObject(), "rewardNum"));
    rewardImg = engine::Ref<engine::Image>(levelui::Find<engine::Image>(gameObject(), "rewardImg"));
}

void DifficultReward::Init(const RewardObj& reward) {
    // Init may come before this item's Awake when it was made inactive.
    if (!rewardNum || !rewardImg) Awake();
    if (engine::Text* num = rewardNum.Get()) {
        num->gameObject()->SetActive(true);
        levelui::SetText(num, "+" + std::to_string(reward.rewardNum));
    }
    // The native size is taken from the sprite in place, so SetSprite has to come first.
    if (engine::Image* img = rewardImg.Get()) {
        img->SetSprite(Icon(reward.rewardID));
        img->SetNativeSize();
    }
}
